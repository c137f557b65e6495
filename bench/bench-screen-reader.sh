#!/usr/bin/env bash
# One voice at a time beside a screen reader: a real Orca and the reader speaking through one
# private Speech Dispatcher, 60 seconds of reading while a key is pressed every four seconds
# (tests/e2e/orca.sh), pinned to two cores. Reports the seconds during which the service's output
# module was handed a text while it still spoke another (target 0), and how many texts of each
# were spoken; median and range of three runs.
# Usage: bench/bench-screen-reader.sh <builddir> [CORES]    (CORES for taskset, 4,5 unless given)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cores=${2:-4,5}
command -v orca >/dev/null || { echo "bench-screen-reader: orca is not installed" >&2; exit 1; }
overlaps=() readers=() orcas=()
for run in 1 2 3; do
    line=$(taskset -c "$cores" dbus-run-session -- "$here/../tests/e2e/orca.sh" "$build" "$here/.." 60 2>/dev/null |
        grep "one at a time: overlap") || { echo "bench-screen-reader: run $run failed" >&2; exit 1; }
    read -r reader orca overlap < <(sed -E 's/.*spoke ([0-9]+) texts of the reader and ([0-9]+) of Orca.*overlap ([0-9.]+) s/\1 \2 \3/' <<<"$line")
    echo "run $run: overlap $overlap s, $reader texts of the reader, $orca of Orca"
    overlaps+=("$overlap") readers+=("$reader") orcas+=("$orca")
done
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "median %s, range %s..%s", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
echo "overlap of the two voices (s): $(stats "${overlaps[@]}")"
echo "texts of the reader: $(stats "${readers[@]}"); of Orca: $(stats "${orcas[@]}")"
