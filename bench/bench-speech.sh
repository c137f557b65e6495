#!/usr/bin/env bash
# The voice component against the espeak-ng program on a private PulseAudio server with a null
# sink: first audible sample, a paragraph sentence by sentence, CPU while speaking and idle; then
# follow along on the same server: each word told against heard, a paragraph with the marks on.
# Usage: bench/bench-speech.sh <builddir> [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/speech_bench"
[ -x "$bench" ] || { echo "missing $bench: build the speech_bench target first" >&2; exit 1; }
for tool in espeak-ng parec pulseaudio; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

eval "$("$here/../tests/e2e/pulse-null-sink.sh" start)"
trap '"$here/../tests/e2e/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR"' EXIT
status=0
"$bench" "$runs" || status=$?
"$build/bench/wordtiming_bench" "$runs" || status=$?
exit $status
