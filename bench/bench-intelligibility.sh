#!/usr/bin/env bash
# How well a listener can follow each installed voice, measured as an offline speech recogniser
# trained on human speech (pocketsphinx with its en-us model) hears it: sentences of the book are
# spoken with every voice through the export (--audio, WAV), transcribed, and compared word by
# word with the book's text. Reports the word error rate per voice, lowest first; the default
# voice is marked. Where Festival's and Flite's own programs are installed, the same sentences are
# also spoken by them (text2wave with the HTS voice, flite with slt and rms) as yardsticks: what
# the engines give without this program.
# Usage: bench/bench-intelligibility.sh <builddir> [sentences] [voices]
#   sentences: how many (default 80); voices: a Perl pattern the names must match (default all),
#   e.g. 'festival|text2wave'.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-80}
only=${3:-.}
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

# The sentences: evenly spread over the book's sentences of 6 to 30 words, narration and speech
# alike, one paragraph each, so the book's own pronunciation rules apply when they are spoken. A
# title's full stop ("Mr. Spurling") does not end a sentence; a sentence cut from a longer speech
# gets the quotation marks it lacks, so it is still heard as speech.
unrtf --text "$root/resources/Pathwend.rtf" 2>/dev/null | grep -v '^###' | python3 -c '
import re, sys
count = int(sys.argv[1])
titles = r"(?<!\bMr\.)(?<!\bMrs\.)(?<!\bDr\.)(?<!\bSt\.)(?<!\b[A-Z]\.)"
cut = re.compile(titles + r"(?<=[.!?])[\"]?\s+(?=[A-Z\"])")
sentences = []
for paragraph in sys.stdin.read().split("\n"):
    starts = [0] + [m.end() for m in cut.finditer(paragraph)] + [len(paragraph)]
    for begin, end in zip(starts, starts[1:]):
        s = paragraph[begin:end].strip()
        if paragraph[:begin].count("\"") % 2: s = "\"" + s
        if paragraph[:end].count("\"") % 2: s = s + "\""
        sentences.append(s)
sentences = [s for s in sentences if 6 <= len(s.split()) <= 30]
step = len(sentences) / count
print("\n".join(sentences[int(i * step)] for i in range(min(count, len(sentences)))))
' "$count" >"$tmp/book.txt"
echo "sentences: $(wc -l <"$tmp/book.txt"), words: $(wc -w <"$tmp/book.txt"), with speech: $(grep -c '"' "$tmp/book.txt")"

default=$("$tool" --list-voices | head -n 1 | cut -f1)
{
  "$tool" --list-voices | grep -P '^(festival:|flite:|en-us\t)' | cut -f1,2
  if command -v text2wave >/dev/null && [ -d /usr/share/festival/voices/us/cmu_us_slt_arctic_hts ]; then
    printf 'text2wave:cmu_us_slt_arctic_hts\tFestival program\n'
  fi
  if command -v flite >/dev/null; then printf 'flite-program:%s\tFlite program\n' slt rms; fi
} | grep -P "^[^\t]*($only)" >"$tmp/voices" || true

# Speaks the sentences with one voice into $out/spoken.wav.
speak() { # voice out
  case "$1" in
  text2wave:*)
    text2wave -eval "(voice_${1#text2wave:})" -o "$2/spoken.wav" "$tmp/book.txt" </dev/null >/dev/null 2>&1 ;;
  flite-program:*)
    flite -voice "${1#flite-program:}" -f "$tmp/book.txt" -o "$2/spoken.wav" </dev/null >/dev/null 2>&1 ;;
  *)
    "$tool" --audio "$2" --format wav --voice "$1" --jobs 2 "$tmp/book.txt" </dev/null 2>/dev/null
    mv "$2"/*.wav "$2/spoken.wav" ;;
  esac
}

while IFS=$'\t' read -r voice engine; do
  out="$tmp/${voice//[:\/]/_}"
  mkdir -p "$out"
  speak "$voice" "$out"
  ffmpeg -nostdin -loglevel error -i "$out/spoken.wav" -ar 16000 -ac 1 -c:a pcm_s16le "$out/16k.wav"
  pocketsphinx_continuous -infile "$out/16k.wav" -hmm "$model/en-us" -lm "$model/en-us.lm.bin" \
    -dict "$model/cmudict-en-us.dict" </dev/null 2>/dev/null >"$out/heard.txt"
  [ -z "${PATHWEND_KEEP_HEARD:-}" ] || cp "$out/heard.txt" "$PATHWEND_KEEP_HEARD/${voice//[:\/]/_}.txt"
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
[ -z "${PATHWEND_KEEP_HEARD:-}" ] || cp "$tmp/book.txt" "$PATHWEND_KEEP_HEARD/book.txt"
