#!/usr/bin/env bash
# The book to an M4B audiobook with --jobs N and a natural voice, against the pipeline a user would
# script with the engine's own program: Festival's text2wave with the same voice speaking the
# transcript in one process, then ffmpeg to M4B; and the same for Flite's slt against the flite
# program. Side by side in one run: wall time, the ratio, CPU, and the peak memory of the largest
# process (for the export: one worker).
# Each pair runs RUNS times (3 unless set), taking turns, on two of the machine's cores with
# --jobs 2 (JOBS to change it); the median and the range of the ratios close the report.
# Usage: bench/bench-voices.sh <builddir> [chapters]   (chapters: only the first N, for a short run)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
chapters=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in text2wave flite ffmpeg soxi /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed (festival, flite, ffmpeg, sox)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/export-measure.sh"
jobs=${JOBS:-2}
runs=${RUNS:-3}
two_cores

# The book, or its first chapters.
if [ -n "$chapters" ]; then
  first_chapters "$book" "$chapters" "$tmp/book.rtf"
  book="$tmp/book.rtf"
fi
"$tool" --transcript "$book" | sed -e 's/<[^>]*>//g' >"$tmp/book.txt"
echo "machine: $(nproc) cores, run on ${cpus[*]:-all of them} with --jobs $jobs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "book: $(wc -l <"$tmp/book.txt") texts, $(wc -w <"$tmp/book.txt") words"

report() { # label wall cpu rss base
  awk -v label="$1" -v wall="$2" -v cpu="$3" -v rss="$4" -v base="$5" 'BEGIN {
    printf "%-44s wall %7.2f s  %5.2fx  CPU %7.2f s  peak %6.1f MB\n", label, wall, wall / base, cpu, rss / 1024 }'
}
peer() { # wav-command... : the engine's program to one WAV, then ffmpeg to M4B
  measure "${cpus[@]}" bash -c "$1 && ffmpeg -loglevel error -y -i '$tmp/peer.wav' -c:a aac -b:a 64k '$tmp/peer.m4b'"
}

# One round of a pair: label, the peer's command, the export's voice, the engine; the ratio goes
# to the engine's list.
pair() {
  local pw pc pr ew ec er
  read -r pw pc pr < <(peer "$2")
  report "$1 + ffmpeg" "$pw" "$pc" "$pr" "$pw"
  rm -f "$tmp/book.m4b"
  read -r ew ec er < <(measure "${cpus[@]}" "$tool" --audiobook "$tmp/book.m4b" --jobs "$jobs" --voice "$3" "$book")
  report "pathwend-export --audiobook --jobs $jobs ($3)" "$ew" "$ec" "$er" "$pw"
  echo "  audio $(soxi -D "$tmp/peer.wav" 2>/dev/null | cut -d. -f1) s by the peer; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v e="$ew" -v p="$pw" 'BEGIN { printf "%.3f\n", e / p }' >>"$tmp/ratios-$4"
}
for round in $(seq "$runs"); do
  echo "round $round"
  pair "text2wave (HTS slt)" "text2wave -eval '(voice_cmu_us_slt_arctic_hts)' -o '$tmp/peer.wav' '$tmp/book.txt'" \
    festival:cmu_us_slt_arctic_hts festival
  pair "flite -voice slt" "flite -voice slt -f '$tmp/book.txt' -o '$tmp/peer.wav'" flite:slt flite
done
for engine in festival flite; do
  sort -n "$tmp/ratios-$engine" | awk -v engine="$engine" '{ r[NR] = $1 } END {
    printf "%s: the export at %.2fx its peer (median of %d; %.2f to %.2f)\n", engine, r[int((NR + 1) / 2)], NR, r[1], r[NR] }'
done
echo "target: each export at most 0.6x of its peer's wall time"
