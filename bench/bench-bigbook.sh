#!/usr/bin/env bash
# The reader with a generated 50 MB book: time until its window first shows the book, and peak
# memory. Runs on Qt's offscreen platform with PATHWEND_EXIT_AFTER_SHOW set (the reader quits right
# after its first paint), from a copy in a temporary folder so that no settings file of the build
# is written.
# Usage: bench/bench-bigbook.sh <builddir> [megabytes]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-50}
runs=3
reader="$build/pathwend"
generator="$build/bench/rtf_bench"
for exe in "$reader" "$generator"; do
  [ -x "$exe" ] || { echo "missing $exe: build it first" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$reader" "$tmp/pathwend"
"$generator" generate "$tmp/Pathwend.rtf" $((megabytes * 1024 * 1024)) >/dev/null
export QT_QPA_PLATFORM=offscreen PATHWEND_EXIT_AFTER_SHOW=1

echo "book: $(stat -c %s "$tmp/Pathwend.rtf") bytes"
for run in $(seq "$runs"); do
  (cd "$tmp" && /usr/bin/time -f "run $run: %e s to the first paint, %U s user, %M KiB peak" ./pathwend 2>&1 >/dev/null |
    grep '^run ')
done
