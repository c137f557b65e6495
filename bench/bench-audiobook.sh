#!/usr/bin/env bash
# The whole shipped book as one audiobook and as chapter files in every format.
# 1. CPU time of the per-chapter export in each format against the WAV export (target: at most
#    1.5x each).
# 2. --audiobook book.m4b --jobs 2 against the pipeline a user would script: the espeak-ng program
#    speaking the transcript into one WAV in one process, then the ffmpeg program encoding that
#    WAV to M4B at the same bit rate; wall time side by side in one run (target: at most 0.6x).
# Usage: bench/bench-audiobook.sh <builddir>   (FORMATS="wav opus" to measure only some formats)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in espeak-ng ffmpeg ffprobe /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 1; }
done
voice=en-us     # the voice that stands in for the book's SAPI voice
bitrate=64k     # the M4B's AAC bit rate (export/writers/AudioFile.cpp)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs a command under /usr/bin/time; prints "wall-seconds cpu-seconds" (CPU of the children too).
measure() {
  if ! /usr/bin/time -f "%e %U %S" -o "$tmp/time" "$@" >"$tmp/out" 2>"$tmp/err"; then
    echo "failed: $*" >&2
    tail -5 "$tmp/err" >&2
    return 1
  fi
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$tmp/time"
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine slows every figure)"

echo "CPU of the per-chapter export, --jobs 2:"
wav_cpu=
for format in ${FORMATS:-wav opus ogg mp3 flac}; do
  rm -rf "$tmp/audio"
  read -r wall cpu < <(measure "$tool" --audio "$tmp/audio" --format "$format" --jobs 2 "$book")
  [ -n "$wav_cpu" ] || wav_cpu=$cpu
  awk -v f="$format" -v w="$wall" -v c="$cpu" -v base="$wav_cpu" -v size="$(du -sm "$tmp/audio" | cut -f1)" \
    'BEGIN { printf "  %-5s wall %6.2f s  CPU %6.2f s  %4.2fx the WAV export  %4d MB\n", f, w, c, c / base, size }'
done
echo "  target: every format at most 1.5x the WAV export's CPU"

"$tool" --transcript "$book" | sed -e 's/<[^>]*>//g' >"$tmp/book.txt"
peer() {
  espeak-ng -v "$voice" -l 100000 -w "$tmp/peer.wav" -f "$tmp/book.txt" &&
    ffmpeg -v error -y -i "$tmp/peer.wav" -c:a aac -b:a "$bitrate" "$tmp/peer.m4b"
}
export -f peer
export voice bitrate tmp
read -r peer_wall peer_cpu < <(measure bash -c peer)
read -r book_wall book_cpu < <(measure "$tool" --audiobook "$tmp/book.m4b" --jobs 2 "$book")
echo "The whole book to M4B:"
awk -v w="$peer_wall" -v c="$peer_cpu" -v a="$(duration "$tmp/peer.m4b")" \
  'BEGIN { printf "  espeak-ng -w, then ffmpeg   wall %6.2f s  CPU %6.2f s  audio %6.0f s\n", w, c, a }'
awk -v w="$book_wall" -v c="$book_cpu" -v a="$(duration "$tmp/book.m4b")" -v base="$peer_wall" \
  'BEGIN { printf "  pathwend-export --audiobook wall %6.2f s  CPU %6.2f s  audio %6.0f s  %4.2fx the pipeline\n", w, c, a, w / base }'
echo "  chapters: $(ffprobe -v error -show_chapters -of csv=p=0 "$tmp/book.m4b" | wc -l); target: at most 0.6x the pipeline's wall time"
