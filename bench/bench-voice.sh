#!/usr/bin/env bash
# Changing the voice or the speed between sentences, on a private PulseAudio server with a null
# sink: five sentences with a change before the third against the same five without it.
# Usage: bench/bench-voice.sh <builddir> [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/voice_switch_bench"
[ -x "$bench" ] || { echo "missing $bench: build the voice_switch_bench target first" >&2; exit 1; }
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }

eval "$("$here/../tests/e2e/pulse-null-sink.sh" start)"
trap '"$here/../tests/e2e/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR"' EXIT
"$bench" "$runs"
