#!/usr/bin/env bash
# RTF reader against `unrtf --text` on the same generated 1 MB book-like file (best of several runs).
# Usage: bench/bench-rtf.sh <builddir>
set -euo pipefail
build=${1:-build}
bench="$build/bench/rtf_bench"
runs=5
[ -x "$bench" ] || { echo "missing $bench: build the rtf_bench target first" >&2; exit 1; }
command -v unrtf >/dev/null || { echo "unrtf is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
file="$tmp/book.rtf"
"$bench" generate "$file" $((1024 * 1024))
echo "file: $(stat -c %s "$file") bytes"

# Whole processes are compared by CPU time (user + system, best of $runs): on a machine shared with
# other work the wall time mostly measures waiting for a core.
best_process_cpu_ms() {
  local best="" t
  for _ in $(seq "$runs"); do
    t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

ours_line=$("$bench" parse "$file" 20)
ours_ms=${ours_line%% ms*}
ours_process_ms=$(best_process_cpu_ms "$bench" parse "$file" 1)
unrtf_ms=$(best_process_cpu_ms unrtf --text "$file")

echo "ours, in process:  $ours_line"
echo "ours, process:     $ours_process_ms ms CPU (best of $runs; start-up, read, parse)"
echo "unrtf --text:      $unrtf_ms ms CPU (best of $runs; start-up, read, parse, print)"
awk -v u="$unrtf_ms" -v o="$ours_ms" -v p="$ours_process_ms" 'BEGIN {
  printf "ratio unrtf / ours: %.1fx per parse, %.1fx per process (target: at least 3x)\n", u / o, u / (p > 0 ? p : 1)
}'
