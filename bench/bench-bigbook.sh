#!/usr/bin/env bash
# The reader and the export tool with the largest books they take: a generated book-like RTF of
# the given size, a book of empty paragraphs as many as the paragraph limit allows (its bytes
# are few, its paragraphs are what costs), books of one unbroken word of 1 and 10 million letters
# and a book of one paragraph of the given size (the length of a word and of a paragraph are
# what costs the layout). For each: the window's time to its first paint and its
# peak memory (PATHWEND_EXIT_AFTER_SHOW: the reader quits right after its first paint), how long a
# SIGTERM sent while the view is laying the book out takes to end the window, and the export
# tool's transcript (or its "no text to speak") with its time and peak memory. Median and range of
# the runs. Runs on Qt's offscreen platform from a copy in a temporary folder, so that no
# settings file of the build is written.
# Usage: bench/bench-bigbook.sh <builddir> [megabytes] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
megabytes=${2:-15} # the generator overshoots a little; the size limit is 16 MB
runs=${3:-3}
reader="$build/pathwend"
exporter="$build/pathwend-export"
generator="$build/bench/rtf_bench"
for exe in "$reader" "$exporter" "$generator"; do
  [ -x "$exe" ] || { echo "missing $exe: build it first" >&2; exit 1; }
done
limit=$(sed -n 's/.*BookParagraphLimit = \([0-9'"'"']*\);.*/\1/p' "$(dirname "$0")/../platform/RtfReader.h" | tr -d "'")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$reader" "$tmp/pathwend"
cp "$build/pathwend-engines.so" "$tmp/" # the speech engines, opened from beside the program
export QT_QPA_PLATFORM=offscreen

# Median and range of the numbers on stdin: "median M (A..B)".
summary() { sort -g | awk '{ v[NR] = $1 } END { printf "median %s (%s..%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

# Seconds (with fractions) since the epoch.
now() { date +%s.%N; }

bench_book() {
  local name=$1 book=$2
  cp "$book" "$tmp/Pathwend.rtf"
  echo "$name: $(stat -c %s "$book") bytes, $(grep -c '' "$book") lines"
  local paint=() memory=() term=() export_s=() export_mb=()
  for _ in $(seq "$runs"); do
    read -r seconds kib < <(cd "$tmp" && PATHWEND_EXIT_AFTER_SHOW=1 /usr/bin/time -f "%e %M" ./pathwend 2>&1 >/dev/null | tail -1)
    paint+=("$seconds") memory+=("$((kib / 1024))")
    # SIGTERM a little after the first paint, while the rest of the book is laid out.
    (cd "$tmp" && exec ./pathwend >/dev/null 2>&1) &
    local pid=$!
    sleep "$(awk -v s="$seconds" 'BEGIN { print s + 0.3 }')"
    local sent
    sent=$(now)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    term+=("$(awk -v a="$sent" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')")
    read -r seconds kib < <(/usr/bin/time -f "%e %M" "$exporter" --transcript "$book" 2>&1 >/dev/null | tail -1)
    export_s+=("$seconds") export_mb+=("$((kib / 1024))")
  done
  echo "  window: first paint $(printf '%s\n' "${paint[@]}" | summary) s, peak $(printf '%s\n' "${memory[@]}" | summary) MB"
  echo "  window: SIGTERM during the layout answered in $(printf '%s\n' "${term[@]}" | summary) s"
  echo "  export --transcript: $(printf '%s\n' "${export_s[@]}" | summary) s, peak $(printf '%s\n' "${export_mb[@]}" | summary) MB"
}

"$generator" generate "$tmp/book.rtf" $((megabytes * 1024 * 1024)) >/dev/null
bench_book "book-like RTF of $megabytes MB" "$tmp/book.rtf"
{ printf '{\\rtf1\\ansi\n'; awk -v n=$((limit - 1)) 'BEGIN { for (i = 0; i < n; i++) print "\\par" }'; printf '}\n'; } >"$tmp/empty.rtf"
bench_book "$limit empty paragraphs (the paragraph limit)" "$tmp/empty.rtf"
for letters in 1000000 10000000; do
  { printf '{\\rtf1\\ansi First.\\par '; head -c "$letters" /dev/zero | tr '\0' a; printf '.\\par Last.\\par}'; } >"$tmp/word.rtf"
  bench_book "one word of $letters letters" "$tmp/word.rtf"
done
{ printf '{\\rtf1\\ansi First.\\par '; awk -v n=$((megabytes * 1024 * 1024 / 5)) 'BEGIN { for (i = 0; i < n; i++) printf "word " }'; printf '\\par Last.\\par}'; } >"$tmp/paragraph.rtf"
bench_book "one paragraph of $megabytes MB" "$tmp/paragraph.rtf"
