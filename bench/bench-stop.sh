#!/usr/bin/env bash
# How soon the window answers Stop, Close and a sentence step back during a pass, through the real
# engines into a private PulseAudio null sink: espeak-ng, then the speech service.
# Usage: bench/bench-stop.sh <builddir> [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../tests/e2e"
bench="$build/bench/stop_bench"
[ -x "$bench" ] || { echo "missing $bench: build it first" >&2; exit 1; }
cleanup() {
    [ -n "${PATHWEND_SPEECHD_DIR:-}" ] && "$tests/speech-service.sh" stop "$PATHWEND_SPEECHD_DIR" || true
    [ -n "${PATHWEND_PULSE_DIR:-}" ] && "$tests/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true
}
trap cleanup EXIT
eval "$("$tests/pulse-null-sink.sh" start)"
status=0
"$bench" espeak "$runs" || status=$?
eval "$("$tests/speech-service.sh" start)"
"$bench" service "$runs" || status=$?
exit $status
