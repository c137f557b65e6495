#!/usr/bin/env bash
# The book view (offscreen): loading a generated 1 MB RTF book, its layout, a font change, and
# the per-call cost of the selection and search operations of the read loop near the end of the
# text. Fails when one of those calls costs a millisecond or more: they must not grow with the book.
# Usage: bench/bench-viewload.sh [build dir] [megabytes]
set -euo pipefail
build=${1:-build}
exe="$build/bench/viewload_bench"
if [ ! -x "$exe" ]; then
  echo "viewload_bench is not built in $build" >&2
  exit 1
fi
out=$(QT_QPA_PLATFORM=offscreen "$exe" "${2:-1}" 2>/dev/null)
echo "$out"
echo "$out" | awk '/ us$/ && $(NF-1) >= 1000 { print "too slow: " $0; slow = 1 } END { exit slow }'
