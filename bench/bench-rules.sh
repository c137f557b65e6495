#!/usr/bin/env bash
# The rule chains: ReplaceAll linearity, then both chains over the book (or a generated text),
# then the position maps' share of the chains' time and their time on a paragraph of ellipses.
# Usage: bench/bench-rules.sh [build dir] [book file]
set -euo pipefail
build=${1:-build}
exe="$build/bench/rules_bench"
if [ ! -x "$exe" ]; then
  echo "rules_bench is not built in $build" >&2
  exit 1
fi
shift || true
"$exe" "$@"
