#!/usr/bin/env bash
# Festival's HTS voice on 40 of the book's sentences: real-time factor, first sample of a long
# sentence, peak memory, and the same samples in every process.
# Usage: bench/bench-festival.sh <builddir> [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/festival_synth_bench"
[ -x "$bench" ] || { echo "missing $bench: build the festival_synth_bench target first" >&2; exit 1; }
transcript=$(mktemp)
trap 'rm -f "$transcript"' EXIT
"$build/pathwend-export" --transcript "$here/../resources/Pathwend.rtf" >"$transcript"
for process in $(seq "$runs"); do
  echo "-- process $process"
  /usr/bin/time -f "peak memory: %M kB" "$bench" "$transcript" "$runs"
done
