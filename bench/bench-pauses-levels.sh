#!/usr/bin/env bash
# The pauses heard for each <silence> and at a sentence's and a paragraph's end, and each voice's
# level as made and as heard (pauses_levels_bench, every voice offered, the neural ones from
# .deps/ when there); then the narrator's and the dialogue's level over chapters IV and IX and the
# level step at each switch of voice (book_levels_bench). No sound device.
# Usage: bench/bench-pauses-levels.sh [build dir]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
for exe in pauses_levels_bench book_levels_bench; do
  [ -x "$build/bench/$exe" ] || { echo "$exe is not built in $build" >&2; exit 1; }
done
runtime=$(ls "$root"/.deps/onnxruntime/lib/libonnxruntime.so.* 2>/dev/null | head -1 || true)
PATHWEND_VOICE_FOLDER=${PATHWEND_VOICE_FOLDER:-$root/.deps/voices} PATHWEND_ONNXRUNTIME=${PATHWEND_ONNXRUNTIME:-$runtime} \
  "$build/bench/pauses_levels_bench"
for chapter in 4 9; do
  "$build/bench/book_levels_bench" "$chapter"
done
