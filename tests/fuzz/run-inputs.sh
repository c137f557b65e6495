#!/usr/bin/env bash
# Runs a fuzz target once on every file of the given folders; fails on the first fault.
# Usage: run-inputs.sh TARGET FOLDER...
set -euo pipefail
target=$1
shift
files=()
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f ! -name '.*' -print0 | sort -z)
done
echo "$(basename "$target"): ${#files[@]} inputs"
[ ${#files[@]} -eq 0 ] || "$target" -timeout=20 -rss_limit_mb=2048 "${files[@]}"
