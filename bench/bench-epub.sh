#!/usr/bin/env bash
# The read-along EPUB of the whole shipped book (--jobs one per core) against the pipeline a
# user would script without it: the espeak-ng program speaking the transcript into one wav file
# in one process, then ffmpeg encoding that wav to MP3 at the bit rate of the book's audio.
# Both run here one after the other; the report gives wall and CPU time and their ratio.
# Usage: bench/bench-epub.sh <builddir>
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in espeak-ng ffmpeg ffprobe soxi unzip /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 1; }
done
voice=en-us # the book's SAPI voice, as speech/espeak/EspeakSsml.cpp maps it

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/export-measure.sh"

"$tool" --transcript "$book" | sed -e 's/<[^>]*>//g' >"$tmp/book.txt"
cores=$(nproc)
echo "machine: $cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine slows every figure)"
echo "book: $(wc -l <"$tmp/book.txt") texts, $(wc -w <"$tmp/book.txt") words"

read -r epub_wall epub_cpu epub_rss < <(measure "$tool" --epub "$tmp/book.epub" --jobs "$cores" "$book")
unzip -q -d "$tmp/epub" "$tmp/book.epub" 'EPUB/audio/*'
epub_audio=$(audio_seconds "$tmp"/epub/EPUB/audio/*.mp3)
bitrate=$(ffprobe -v error -show_entries format=bit_rate -of default=nw=1:nk=1 "$tmp/epub/EPUB/audio/chapter-01.mp3")
kbps=$(( (bitrate + 500) / 1000 ))

cat >"$tmp/peer.sh" <<PEER
espeak-ng -v $voice -l 100000 -w "$tmp/espeak.wav" -f "$tmp/book.txt" &&
ffmpeg -v error -y -i "$tmp/espeak.wav" -codec:a libmp3lame -b:a ${kbps}k "$tmp/espeak.mp3"
PEER
read -r peer_wall peer_cpu peer_rss < <(measure sh "$tmp/peer.sh")
peer_audio=$(audio_seconds "$tmp/espeak.mp3")

report() { # label wall cpu rss audio
  awk -v label="$1" -v wall="$2" -v cpu="$3" -v rss="$4" -v audio="$5" -v base="$peer_wall" 'BEGIN {
    printf "%-36s wall %6.2f s  %4.2fx the peer  CPU %6.2f s  peak %5.1f MB  audio %6.0f s\n",
           label, wall, wall / base, cpu, rss / 1024, audio }'
}
report "espeak-ng -w, then ffmpeg to MP3" "$peer_wall" "$peer_cpu" "$peer_rss" "$peer_audio"
report "pathwend-export --epub --jobs $cores" "$epub_wall" "$epub_cpu" "$epub_rss" "$epub_audio"
echo "  $(du -h "$tmp/book.epub" | cut -f1) book, MP3 at ${kbps} kbit/s"
echo "target: at most 0.65x the peer's wall time on 2 cores"
