#!/usr/bin/env bash
# The window's engine with each engine's voice into a private PulseAudio null sink: Read to first
# sound, the gap between two sentences against the voice's own pause, Stop to silence and the CPU
# while idle (voice_gap_bench); for each installed neural voice also minutes of reading, sentence
# after sentence, with its CPU and the resident memory after it. Targets: first sound within
# 0.5 s, the gap within 1.1x the voice's own, silence within 0.3 s of Stop, no CPU while idle.
# Usage: bench/bench-voice-gap.sh <builddir> [runs] [minutes]   (minutes of reading: default 3)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
minutes=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
tests="$here/../tests/e2e"
bench="$build/bench/voice_gap_bench"
[ -x "$bench" ] || { echo "missing $bench: build it first" >&2; exit 1; }
tmp=$(mktemp -d)
trap '[ -n "${PATHWEND_PULSE_DIR:-}" ] && "$tests/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true; rm -rf "$tmp"' EXIT
. "$here/neural-setup.sh"
eval "$("$tests/pulse-null-sink.sh" start)"
status=0
for voice in $("$build/pathwend-export" --list-voices | cut -f1 | grep '^piper:' || true); do
  "$bench" "$voice" "$runs" "$minutes" || status=$?
done
for voice in flite:rms festival:cmu_us_slt_arctic_hts flite:slt en-us; do
  "$bench" "$voice" "$runs" || status=$?
done
exit $status
