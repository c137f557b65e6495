#!/usr/bin/env bash
# The cast: words in the right kind of voice, attribution shares and distinct voices
# (cast_bench), and the time the whole-book export takes with the cast against --no-cast (the
# two-voice reading), WAV with captions, two workers, pinned to two cores: 3 runs of each,
# alternating, the median and range of the ratio.
# Usage: bench/bench-cast.sh <builddir> [cores, default 0,1]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cores=${2:-0,1}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
stats="$build/bench/cast_bench"
if ! [ -x "$tool" ] || ! [ -x "$stats" ]; then
  echo "missing pathwend-export or cast_bench in $build: build them first" >&2
  exit 1
fi
book="$root/resources/Pathwend.rtf"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$stats" "$book"

seconds() { # one export, its wall time
  local out="$tmp/out-$1-$2"
  local start end
  start=$(date +%s.%N)
  taskset -c "$cores" "$tool" --audio "$out" --format wav --captions --jobs 2 $3 "$book" 2>/dev/null
  end=$(date +%s.%N)
  rm -rf "$out"
  echo "$end - $start" | bc
}
ratios=()
for run in 1 2 3; do
  plain=$(seconds plain "$run" --no-cast)
  cast=$(seconds cast "$run" "")
  ratio=$(echo "scale=4; $cast / $plain" | bc)
  echo "run $run: cast ${cast} s, --no-cast ${plain} s, ratio $ratio"
  ratios+=("$ratio")
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "cast against --no-cast: median %.3f (range %.3f to %.3f) of the time; goal at most 1.05\n", r[2], r[1], r[3] }'
