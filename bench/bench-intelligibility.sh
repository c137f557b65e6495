#!/usr/bin/env bash
# How well a listener can follow each installed voice, measured as an offline speech recogniser
# trained on human speech (pocketsphinx with its en-us model) hears it: 40 sentences of the book
# are spoken with every voice through the export (--audio, WAV), transcribed, and compared word
# by word with the book's text. Reports the word error rate per voice, lowest first; the default
# voice is marked.
# Usage: bench/bench-intelligibility.sh <builddir> [sentences]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-40}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in unrtf ffmpeg pocketsphinx_continuous python3; do
  command -v "$program" >/dev/null || { echo "$program is not installed (pocketsphinx, pocketsphinx-en-us)" >&2; exit 1; }
done
model=/usr/share/pocketsphinx/model/en-us
[ -d "$model/en-us" ] || { echo "pocketsphinx-en-us is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The sentences: every so many of the book's sentences of 8 to 30 words, taken from its plain text,
# one paragraph each, so the book's own pronunciation rules apply when they are spoken.
unrtf --text "$root/resources/Pathwend.rtf" 2>/dev/null | grep -v '^###' | python3 -c '
import re, sys
count = int(sys.argv[1])
text = sys.stdin.read()
sentences = [s.strip() for p in text.split("\n") for s in re.split(r"(?<=[.!?])\s+(?=[A-Z\"])", p)]
sentences = [s for s in sentences if 8 <= len(s.split()) <= 30 and "\"" not in s]
step = max(1, len(sentences) // count)
print("\n".join(sentences[::step][:count]))
' "$count" >"$tmp/book.txt"
echo "sentences: $(wc -l <"$tmp/book.txt"), words: $(wc -w <"$tmp/book.txt")"

default=$("$tool" --list-voices | head -n 1 | cut -f1)
"$tool" --list-voices | grep -P '^(festival:|flite:|en-us\t)' | cut -f1,2 >"$tmp/voices"
while IFS=$'\t' read -r voice engine; do
  out="$tmp/$voice"
  mkdir -p "$out"
  "$tool" --audio "$out" --format wav --voice "$voice" --jobs 2 "$tmp/book.txt" </dev/null 2>/dev/null
  ffmpeg -nostdin -loglevel error -i "$out"/*.wav -ar 16000 -ac 1 -c:a pcm_s16le "$out/16k.wav"
  pocketsphinx_continuous -infile "$out/16k.wav" -hmm "$model/en-us" -lm "$model/en-us.lm.bin" \
    -dict "$model/cmudict-en-us.dict" </dev/null 2>/dev/null >"$out/heard.txt"
  python3 - "$tmp/book.txt" "$out/heard.txt" "$voice" "$engine" "$default" <<'PY'
import re, sys
def words(path):
    return re.findall(r"[a-z']+", open(path).read().lower().replace("'s", " s"))
ref, hyp = words(sys.argv[1]), words(sys.argv[2])
# word-level edit distance
prev = list(range(len(hyp) + 1))
for i, r in enumerate(ref, 1):
    cur = [i] + [0] * len(hyp)
    for j, h in enumerate(hyp, 1):
        cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (r != h))
    prev = cur
mark = " (default)" if sys.argv[3] == sys.argv[5] else ""
print(f"{100.0 * prev[-1] / max(1, len(ref)):6.1f} % words wrong  {sys.argv[3]} ({sys.argv[4]}){mark}")
PY
done <"$tmp/voices" | sort -n
