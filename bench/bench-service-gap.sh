#!/usr/bin/env bash
# The silence between two sentences spoken through the desktop's speech service as two messages
# (as the reader sends them), against the silence its espeak-ng module leaves between the same two
# sentences of one message (target: within 1.15x). A private Speech Dispatcher plays into a private
# PulseAudio null sink, whose monitor is recorded; medians of several runs.
# Usage: bench/bench-service-gap.sh <builddir>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../tests/e2e"
bench="$build/bench/service_gap_bench"
[ -x "$bench" ] || { echo "missing $bench: build it first" >&2; exit 1; }
runs=5
tmp=$(mktemp -d)
cleanup() {
    [ -n "${PATHWEND_SPEECHD_DIR:-}" ] && "$tests/speech-service.sh" stop "$PATHWEND_SPEECHD_DIR" || true
    [ -n "${PATHWEND_PULSE_DIR:-}" ] && "$tests/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true
    rm -rf "$tmp"
}
trap cleanup EXIT
eval "$("$tests/pulse-null-sink.sh" start)"
eval "$("$tests/speech-service.sh" start)"

gap_of() { # separate|together -> ms
    parec -d nullsink.monitor --rate=16000 --channels=1 --format=s16le --latency-msec=20 >"$tmp/rec.raw" &
    local rec=$!
    sleep 0.3
    "$bench" speak "$1"
    sleep 0.5
    kill "$rec"; wait "$rec" 2>/dev/null || true
    "$bench" gap "$tmp/rec.raw"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

gap_of together >/dev/null # the module's first start is not measured
for _ in $(seq $runs); do gap_of together; done >"$tmp/together"
for _ in $(seq $runs); do gap_of separate; done >"$tmp/separate"
together=$(median <"$tmp/together")
separate=$(median <"$tmp/separate")
echo "silence between two sentences, one message:  ${together} ms (runs: $(tr '\n' ' ' <"$tmp/together"))"
echo "silence between two sentences, two messages: ${separate} ms (runs: $(tr '\n' ' ' <"$tmp/separate"))"
awk -v s="$separate" -v t="$together" 'BEGIN { r = s / t; printf "ratio %.2f (target within 1.15)\n", r; exit !(r <= 1.15) }'
