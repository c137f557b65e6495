#!/usr/bin/env bash
# The headless transcript: time and peak memory of `pathwend-export --transcript` over the shipped
# book and over a generated book holding about 5 MB of text, and the paragraph fetch's cost per
# paragraph from the start of that book to its end (it must stay flat).
# Usage: bench/bench-transcript.sh <builddir>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
fetch="$build/bench/transcript_bench"
generate="$build/bench/rtf_bench" # writes book-like RTF of a given size
for exe in "$tool" "$fetch" "$generate"; do
  [ -x "$exe" ] || { echo "missing $exe: build pathwend-export, transcript_bench and rtf_bench first" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One transcript run under /usr/bin/time -v: wall time, CPU time, peak memory, lines printed.
transcript() {
  local label=$1 book=$2
  if ! /usr/bin/time -v "$tool" --transcript "$book" >"$tmp/out" 2>"$tmp/time"; then
    echo "$label: pathwend-export failed:" >&2
    cat "$tmp/time" >&2
    return 1
  fi
  awk -v label="$label" -v bytes="$(stat -c %s "$book")" -v lines="$(wc -l <"$tmp/out")" -F': ' '
    /Elapsed \(wall clock\)/ { wall = $2 }
    /User time/ { user = $2 }
    /System time/ { sys = $2 }
    /Maximum resident set size/ { rss = $2 }
    END {
      printf "%s: %d bytes, %d texts; wall %s, CPU %.2f s, peak memory %.1f MB\n",
             label, bytes, lines, wall, user + sys, rss / 1024
    }' "$tmp/time"
}

book="$root/resources/Pathwend.rtf"
if [ ! -f "$book" ]; then
  echo "(resources/Pathwend.rtf not found: a generated 1 MB book stands in for it)"
  book="$tmp/Pathwend.rtf"
  "$generate" generate "$book" $((1024 * 1024))
fi
transcript "shipped book" "$book"

big="$tmp/big.rtf"
"$generate" generate "$big" $((25 * 1024 * 1024 / 4)) # RTF markup: about 5 MB of text
transcript "generated book" "$big"

echo "paragraph fetch along the generated book:"
"$fetch" "$big" 1000
