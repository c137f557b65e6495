#!/usr/bin/env bash
# The audio export of the whole shipped book to wav (one file per chapter, --jobs 1 and 2)
# against the espeak-ng program speaking the same text with the same voice into one wav file in
# one process, and into two in two processes side by side, one on each half of the text: wall
# time, the ratio to the one process, CPU, peak memory of the largest process, and the real-time
# factor (seconds of audio per second of wall time). Everything runs on two of the
# machine's cores (taskset), in RUNS rounds (3 unless set) that take turns, so that a change in
# the machine's load falls on both; the ratios end with their median and range.
# Usage: bench/bench-export.sh <builddir>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
[ -f "$book" ] || { echo "missing $book" >&2; exit 1; }
for program in espeak-ng soxi /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 1; }
done
# The voice that stands in for the book's SAPI voice, as speech/espeak/EspeakSsml.cpp maps it; the
# export is given it too, since it speaks with the most natural installed voice by default.
voice=en-us

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$root/bench/export-measure.sh"

# The same texts as plain text: the transcript without its tags, one text per line; -l makes
# every line end a clause, as every text ends a sentence for the voice.
"$tool" --transcript "$book" | sed -e 's/<[^>]*>//g' >"$tmp/book.txt"
halves "$tmp/book.txt" "$tmp/book.1.txt" "$tmp/book.2.txt"
words=$(wc -w <"$tmp/book.txt")

runs=${RUNS:-3}
two_cores
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine: $(nproc) cores, run on ${cpus[*]:-all of them}; load average $(load) (other work on the machine slows every figure)"
echo "book: $(wc -l <"$tmp/book.txt") texts, $words words"

report() { # label wall cpu rss audio base
  awk -v label="$1" -v wall="$2" -v cpu="$3" -v rss="$4" -v audio="$5" -v base="$6" 'BEGIN {
    printf "%-27s wall %6.2f s  %4.2fx espeak-ng  CPU %6.2f s  peak %5.1f MB  audio %6.0f s  real-time factor %4.0f\n",
           label, wall, wall / base, cpu, rss / 1024, audio, (wall > 0 ? audio / wall : 0) }'
}

declare -A ratios
for ((run = 1; run <= runs; run++)); do
  echo "round $run of $runs, load average $(load)"
  read -r espeak_wall espeak_cpu espeak_rss < <(measure "${cpus[@]}" espeak-ng -v "$voice" -l 100000 -w "$tmp/espeak.wav" -f "$tmp/book.txt")
  report "espeak-ng -w, 1 process" "$espeak_wall" "$espeak_cpu" "$espeak_rss" "$(audio_seconds "$tmp/espeak.wav")" "$espeak_wall"
  read -r two_wall two_cpu two_rss < <(measure "${cpus[@]}" bash -c "
    espeak-ng -v $voice -l 100000 -w '$tmp/half1.wav' -f '$tmp/book.1.txt' & first=\$!
    espeak-ng -v $voice -l 100000 -w '$tmp/half2.wav' -f '$tmp/book.2.txt' & second=\$!
    wait \$first && wait \$second")
  report "espeak-ng -w, 2 processes" "$two_wall" "$two_cpu" "$two_rss" "$(audio_seconds "$tmp"/half?.wav)" "$espeak_wall"
  for jobs in 1 2; do
    rm -rf "$tmp/audio"
    read -r wall cpu rss < <(measure "${cpus[@]}" "$tool" --audio "$tmp/audio" --format wav --jobs "$jobs" --no-cast --voice "$voice" "$book")
    report "pathwend-export --jobs $jobs" "$wall" "$cpu" "$rss" "$(audio_seconds "$tmp/audio"/*.wav)" "$espeak_wall"
    ratios[$jobs]+="$(awk -v a="$wall" -v b="$espeak_wall" 'BEGIN { printf "%.3f", a / b }') "
    ratios[two$jobs]+="$(awk -v a="$wall" -v b="$two_wall" 'BEGIN { printf "%.3f", a / b }') "
  done
done
echo "  $(ls "$tmp/audio" | wc -l) files, $(du -sh "$tmp/audio" | cut -f1); load average $(load)"
for jobs in 1 2; do
  for peer in "" two; do
    read -r median low high count < <(echo "${ratios[$peer$jobs]}" | tr ' ' '\n' | grep . | median_range)
    echo "--jobs $jobs against espeak-ng in $([ -z "$peer" ] && echo one process || echo two processes): median ${median}x, range ${low}x to ${high}x over $count rounds"
  done
done
echo "targets: --jobs 2 at most 0.6x one espeak-ng's wall time on 2 cores (0.5x is the floor) and 0.9x two's; peak under 150 MB"
