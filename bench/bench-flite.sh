#!/usr/bin/env bash
# Flite's voices through the synthesizer interface, each in a process of its own: real-time
# factor of 40 of the book's sentences, time to the first samples of its longest sentence, and
# peak memory.
# Usage: bench/bench-flite.sh <builddir> [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
bench="$build/bench/flite_synth_bench"
tool="$build/pathwend-export"
for exe in "$bench" "$tool"; do
  [ -x "$exe" ] || { echo "missing $exe: build flite_synth_bench and pathwend-export first" >&2; exit 1; }
done
transcript=$(mktemp)
trap 'rm -f "$transcript"' EXIT
"$tool" --transcript "$root/resources/Pathwend.rtf" >"$transcript"
status=0
for voice in slt rms awb kal; do
  "$bench" "$transcript" "$voice" "$runs" || status=$?
done
exit $status
