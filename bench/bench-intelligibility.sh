#!/usr/bin/env bash
# How well a listener can follow each installed voice, measured as an offline speech recogniser
# trained on human speech (pocketsphinx with its en-us model) hears it: sentences of the book are
# spoken with every voice through the export (--audio, WAV), transcribed, and compared word by
# word with the book's text. Reports the word error rate per voice, lowest first, the default
# voice marked, and how far the default lies from each other voice, with its 95 % interval. Where
# Festival's and Flite's own programs are installed, the same sentences are also spoken by them
# (text2wave with the HTS voice, flite with slt and rms) as yardsticks: what the engines give
# without this program.
# Usage: bench/bench-intelligibility.sh <builddir> [sentences] [voices]
#   sentences: how many (default 320); voices: a Perl pattern the names must match (default all),
#   e.g. 'festival|text2wave'.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-320}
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
  printf '%s\t%s\t%s\n' "$voice" "$engine" "$out/heard.txt"
done <"$tmp/voices" >"$tmp/heard"

# Each voice's rate; then the default against every other voice, sentence by sentence: the heard
# words are aligned with the book's, each error counted to its sentence, and the sentences drawn
# again with replacement (2000 times) give the difference's 95 % interval. An interval that holds
# 0 means this set of sentences cannot tell the two voices apart.
python3 - "$tmp/book.txt" "$tmp/heard" "$default" <<'PY'
import random, re, sys
def words(text):
    return re.findall(r"[a-z']+", text.lower().replace("'s", " s"))
sentences = [words(line) for line in open(sys.argv[1]).read().splitlines()]
ref = [w for s in sentences for w in s]
owner = [i for i, s in enumerate(sentences) for _ in s]
def errors(path):
    """The word-level edit distance, each edit counted to the sentence of its book word."""
    hyp = words(open(path).read())
    d = [list(range(len(hyp) + 1))]
    for i, r in enumerate(ref, 1):
        row = [i] + [0] * len(hyp)
        for j, h in enumerate(hyp, 1):
            row[j] = min(d[i - 1][j] + 1, row[j - 1] + 1, d[i - 1][j - 1] + (r != h))
        d.append(row)
    count = [0] * len(sentences)
    i, j = len(ref), len(hyp)
    while i > 0 or j > 0:
        if i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            count[owner[i - 1]] += ref[i - 1] != hyp[j - 1]
            i, j = i - 1, j - 1
        elif i > 0 and d[i][j] == d[i - 1][j] + 1:
            count[owner[i - 1]] += 1
            i -= 1
        else:
            count[owner[max(i - 1, 0)]] += 1
            j -= 1
    return count
voices = [line.split("\t") for line in open(sys.argv[2]).read().splitlines()]
counts = {voice: errors(path) for voice, _, path in voices}
total = len(ref)
for voice, engine, _ in sorted(voices, key=lambda v: sum(counts[v[0]])):
    mark = " (default)" if voice == sys.argv[3] else ""
    print(f"{100.0 * sum(counts[voice]) / total:6.1f} % words wrong  {voice} ({engine}){mark}")
default = counts.get(sys.argv[3])
if default:
    random.seed(1)
    draws = [[random.randrange(len(sentences)) for _ in sentences] for _ in range(2000)]
    sizes = [sum(len(sentences[i]) for i in draw) for draw in draws]
    for voice, _, _ in voices:
        if voice == sys.argv[3]: continue
        other = counts[voice]
        diffs = sorted(100.0 * sum(default[i] - other[i] for i in draw) / size for draw, size in zip(draws, sizes))
        print(f"default - {voice}: {100.0 * (sum(default) - sum(other)) / total:+.1f} points"
              f" (95 %: {diffs[50]:+.1f} .. {diffs[1949]:+.1f})")
PY
[ -z "${PATHWEND_KEEP_HEARD:-}" ] || { cp "$tmp/book.txt" "$PATHWEND_KEEP_HEARD/book.txt"; cp "$tmp/heard" "$PATHWEND_KEEP_HEARD/"; }
