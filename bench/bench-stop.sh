#!/usr/bin/env bash
# How soon the window answers Stop, Close and a sentence step back during a pass, through the real
# engines into a private PulseAudio null sink: the built-in voices a listener who chose nothing
# hears (the neural ones where installed), then the speech service.
# Usage: bench/bench-stop.sh <builddir> [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
tests="$root/tests/e2e"
bench="$build/bench/stop_bench"
[ -x "$bench" ] || { echo "missing $bench: build it first" >&2; exit 1; }
tmp=$(mktemp -d)
cleanup() {
    rm -rf "$tmp"
    [ -n "${PATHWEND_SPEECHD_DIR:-}" ] && "$tests/speech-service.sh" stop "$PATHWEND_SPEECHD_DIR" || true
    [ -n "${PATHWEND_PULSE_DIR:-}" ] && "$tests/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true
}
trap cleanup EXIT
. "$here/neural-setup.sh"
eval "$("$tests/pulse-null-sink.sh" start)"
status=0
"$bench" builtin "$runs" || status=$?
eval "$("$tests/speech-service.sh" start)"
"$bench" service "$runs" || status=$?
exit $status
