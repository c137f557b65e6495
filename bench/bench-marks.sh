#!/usr/bin/env bash
# Where the chapter marks of the one-file audiobooks land, on the whole book: for each chapter, its
# first sample is found in the book as FFmpeg decodes it (edit list and encoder delay honoured) by
# matching the chapter's own WAV file (the same voice, the same mastering) against the decoded
# audio; each mark is then compared with it, as ffprobe gives the mark (on the container's
# timeline) and as mpv lists it (on its playback timeline, which starts at the first sample).
# Also the decoded length against the chapters' (the book ends with its last sample) and the M4B's
# iTunSMPB. The voice is espeak-ng's en-us, which speaks the whole book in seconds.
# Target: every mark within 1 ms of its chapter's first sample, in ffprobe and in mpv.
# Usage: bench/bench-marks.sh <builddir> [chapters]   (chapters: only the first N)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(cd "${1:-build}" && pwd)/pathwend-export
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
book=$root/resources/Pathwend.rtf
for program in ffmpeg ffprobe mpv exiftool python3; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed (ffmpeg, mpv, libimage-exiftool-perl)"; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/export-measure.sh"
. "$root/bench/python-env.sh"
bench_python numpy numpy || { echo "skipped: numpy could not be installed"; exit 0; }
if [ -n "${2:-}" ]; then
  first_chapters "$book" "$2" "$tmp/book.rtf"
  book=$tmp/book.rtf
fi
"$tool" --audio "$tmp/chapters" --format wav --voice en-us "$book" >/dev/null 2>&1
cat >"$tmp/chapters.lua" <<'LUA'
mp.register_event("file-loaded", function()
  for _, c in ipairs(mp.get_property_native("chapter-list")) do print(string.format("mark %.6f", c.time)) end
  mp.command("quit")
end)
LUA
cat >"$tmp/marks.py" <<'PY'
import glob, json, os, subprocess, sys, wave
import numpy as np
book, folder, script = sys.argv[1:4]
def samples(path):
    with wave.open(path) as w:
        return w.getframerate(), np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(np.float64)
files = sorted(glob.glob(os.path.join(folder, "*.wav")))
rate, _ = samples(files[0])
pcm = subprocess.run(["ffmpeg", "-v", "error", "-i", book, "-f", "s16le", "-ac", "1", "-ar", str(rate), "-"],
                     capture_output=True, check=True).stdout
decoded = np.frombuffer(pcm, dtype=np.int16).astype(np.float64)
probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-show_streams", "-select_streams", "a:0",
                                   "-of", "json", book], capture_output=True, check=True).stdout)
start = float(probe["streams"][0].get("start_time", 0))  # the first sample on the container's timeline
ffprobe = [float(c["start_time"]) for c in probe["chapters"]]
listed = subprocess.run(["mpv", "--no-config", "--no-video", "--ao=null", "--script=" + script, book],
                        capture_output=True, text=True).stdout
mpv = [float(line.split()[-1]) for line in listed.splitlines() if "mark " in line]
worst_ffprobe = worst_mpv = 0.0
end = 0
for k, path in enumerate(files):
    _, chapter = samples(path)
    onset = int(np.argmax(np.abs(chapter) > 16))       # the voice's first sound, after the head pause
    window = chapter[onset:onset + rate // 2]
    low = max(0, end + onset - rate // 10)
    found = low + int(np.argmax(np.correlate(decoded[low:end + onset + rate // 10 + len(window)], window, "valid"))) - onset
    first = found / rate
    off_ffprobe = (ffprobe[k] - start - first) * 1000 if k < len(ffprobe) else float("inf")
    off_mpv = (mpv[k] - first) * 1000 if k < len(mpv) else float("inf")
    worst_ffprobe, worst_mpv = max(worst_ffprobe, abs(off_ffprobe)), max(worst_mpv, abs(off_mpv))
    print(f"    {os.path.basename(path)[:-4][:44]:44s} first sample at {first:9.3f} s   ffprobe {off_ffprobe:+7.3f} ms   mpv {off_mpv:+7.3f} ms")
    end = found + len(chapter)
print(f"    worst: ffprobe {worst_ffprobe:.3f} ms, mpv {worst_mpv:.3f} ms over {len(files)} marks (container's first sample at {start * 1000:.3f} ms)")
print(f"    decoded {len(decoded) / rate:.4f} s, the chapters {end / rate:.4f} s: {(len(decoded) - end) / rate * 1000:+.3f} ms")
PY
for kind in m4b mp3; do
  "$tool" --audiobook "$tmp/book.$kind" --voice en-us "$book" >/dev/null 2>&1
  echo "$kind:"
  "$python" "$tmp/marks.py" "$tmp/book.$kind" "$tmp/chapters" "$tmp/chapters.lua"
done
echo "  the M4B's iTunSMPB (priming, padding, samples): $(exiftool -s3 -iTunSMPB "$tmp/book.m4b")"
# The LAME extension of the first frame's Info header: the encoder's name, then 12 bits of delay
# and 12 of padding, 21 bytes on.
echo "  the MP3's Info tag: $(python3 - "$tmp/book.mp3" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = 0
if data[:3] == b"ID3":
    at = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]) + (10 if data[5] & 0x10 else 0)
frame = data[at:at + 2000]
info = max(frame.find(b"Info"), frame.find(b"Xing"))
flags = int.from_bytes(frame[info + 4:info + 8], "big")
lame = info + 8 + 4 * bool(flags & 1) + 4 * bool(flags & 2) + 100 * bool(flags & 4) + 4 * bool(flags & 8)
d = frame[lame + 21:lame + 24]
print(frame[lame:lame + 9].decode("latin-1").strip("\0 "), "delay", (d[0] << 4) | (d[1] >> 4),
      "padding", ((d[1] & 15) << 8) | d[2], "(the decoder's 529 included)")
PY
)"
echo "target: every mark within 1 ms of its chapter's first sample"
