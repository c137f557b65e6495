#!/usr/bin/env bash
# The book to an M4B audiobook with --jobs N and a natural voice, against the pipeline a user would
# script with the engine's own program: Festival's text2wave with the same voice speaking the
# transcript in one process, then ffmpeg to M4B, and the same in two processes side by side, one
# on each half of the text (each half its own M4B); and the same for Flite's slt against the flite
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
halves "$tmp/book.txt" "$tmp/book.1.txt" "$tmp/book.2.txt"
echo "machine: $(nproc) cores, run on ${cpus[*]:-all of them} with --jobs $jobs; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "book: $(wc -l <"$tmp/book.txt") texts, $(wc -w <"$tmp/book.txt") words"

report() { # label wall cpu rss base
  awk -v label="$1" -v wall="$2" -v cpu="$3" -v rss="$4" -v base="$5" 'BEGIN {
    printf "%-44s wall %7.2f s  %5.2fx  CPU %7.2f s  peak %6.1f MB\n", label, wall, wall / base, cpu, rss / 1024 }'
}
# The engine's program (a command with IN and OUT for the text and the WAV) speaking text, then
# ffmpeg to M4B.
peer_job() { # command text stem
  local job=${1//IN/$2}
  echo "${job//OUT/$3.wav} && ffmpeg -loglevel error -y -i '$3.wav' -c:a aac -b:a 64k '$3.m4b'"
}
peer() { # command: one process on the whole text
  measure "${cpus[@]}" bash -c "$(peer_job "$1" "'$tmp/book.txt'" "$tmp/peer")"
}
peers() { # command: two processes side by side, one on each half
  measure "${cpus[@]}" bash -c "{ $(peer_job "$1" "'$tmp/book.1.txt'" "$tmp/half1"); } & first=\$!
    { $(peer_job "$1" "'$tmp/book.2.txt'" "$tmp/half2"); } & second=\$!; wait \$first && wait \$second"
}

# One round of a pair: label, the peer's command, the export's voice, the engine; the ratios to
# one and to two processes go to the engine's lists.
pair() {
  local pw pc pr tw tc tr ew ec er
  read -r pw pc pr < <(peer "$2")
  report "$1 + ffmpeg" "$pw" "$pc" "$pr" "$pw"
  read -r tw tc tr < <(peers "$2")
  report "$1 + ffmpeg, 2 processes on halves" "$tw" "$tc" "$tr" "$pw"
  rm -f "$tmp/book.m4b"
  read -r ew ec er < <(measure "${cpus[@]}" "$tool" --audiobook "$tmp/book.m4b" --jobs "$jobs" --no-cast --voice "$3" "$book")
  report "pathwend-export --audiobook --jobs $jobs ($3)" "$ew" "$ec" "$er" "$pw"
  echo "  audio $(soxi -D "$tmp/peer.wav" 2>/dev/null | cut -d. -f1) s by the peer; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  awk -v e="$ew" -v p="$pw" 'BEGIN { printf "%.3f\n", e / p }' >>"$tmp/ratios-$4"
  awk -v e="$ew" -v p="$tw" 'BEGIN { printf "%.3f\n", e / p }' >>"$tmp/ratios-two-$4"
}
for round in $(seq "$runs"); do
  echo "round $round"
  pair "text2wave (HTS slt)" "text2wave -eval '(voice_cmu_us_slt_arctic_hts)' -o 'OUT' IN </dev/null" \
    festival:cmu_us_slt_arctic_hts festival
  pair "flite -voice slt" "flite -voice slt -f IN -o 'OUT'" flite:slt flite
done
for engine in festival flite; do
  for peer in "" two-; do
    read -r median low high count < <(median_range <"$tmp/ratios-$peer$engine")
    echo "$engine: the export at ${median}x its peer in $([ -z "$peer" ] && echo one process || echo two processes) (median of $count; $low to $high)"
  done
done
echo "target: each export at most 0.6x of its one-process peer's wall time and 0.9x of its two-process peer's"
