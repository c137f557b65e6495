#!/usr/bin/env bash
# Festival's HTS voice on 40 of the book's sentences: real-time factor, first sample of a long
# sentence, peak memory, and the same samples in every process; then the voice's memory over the
# book's first 400 sentences said one after another (festival_memory_bench): half a minute for
# what the window reaches in many minutes of reading.
# Usage: bench/bench-festival.sh <builddir> [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/festival_synth_bench"
memory="$build/bench/festival_memory_bench"
for b in "$bench" "$memory"; do
  [ -x "$b" ] || { echo "missing $b: build the $(basename "$b") target first" >&2; exit 1; }
done
transcript=$(mktemp)
trap 'rm -f "$transcript"' EXIT
"$build/pathwend-export" --transcript "$here/../resources/Pathwend.rtf" >"$transcript"
for process in $(seq "$runs"); do
  echo "-- process $process"
  /usr/bin/time -f "peak memory: %M kB" "$bench" "$transcript" "$runs"
done
echo "-- memory over the book"
"$memory" "$transcript" 400
