#!/usr/bin/env bash
# How well a listener can follow each installed voice, measured as two offline speech recognisers
# trained on human speech hear it: pocketsphinx with its en-us model, and a Whisper model
# (transformers on the CPU, in a private Python environment; the stronger ear). Sentences of the
# book are spoken with every voice through the export (--audio, WAV; the neural voices too),
# transcribed, and compared word by word with the book's text. Reports, for each ear, the word
# error rate per voice, lowest first, the default voice (the first of --list-voices) marked, how
# far the default lies from each other voice, with its 95 % interval, and whether the default is
# the installed voice heard best. Where Festival's and Flite's own programs are installed, the same
# sentences are also spoken by them (text2wave with the HTS voice, flite with slt and rms) as
# yardsticks: what the engines give without this program.
# Usage: bench/bench-intelligibility.sh <builddir> [sentences] [voices]
#   sentences: how many (default 320); voices: a Perl pattern the names must match (default all),
#   e.g. 'festival|text2wave'. WHISPER names the Whisper model on the model hub (default
#   openai/whisper-base; openai/whisper-small hears better, three times slower); WHISPER=none
#   leaves that ear out, as does a model that cannot be fetched.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-320}
only=${3:-.}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
whisper=${WHISPER:-openai/whisper-base}
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in unrtf ffmpeg pocketsphinx_continuous python3; do
  command -v "$program" >/dev/null || { echo "$program is not installed (pocketsphinx, pocketsphinx-en-us)" >&2; exit 1; }
done
model=/usr/share/pocketsphinx/model/en-us
[ -d "$model/en-us" ] || { echo "pocketsphinx-en-us is not installed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/neural-setup.sh"
. "$root/bench/python-env.sh"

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
  "$tool" --list-voices | grep -P '^(piper:|festival:|flite:|en-us\t)' | cut -f1,2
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
    "$tool" --audio "$2" --format wav --voice "$1" --dialogue-voice "$1" --no-cast --jobs 2 "$tmp/book.txt" </dev/null 2>/dev/null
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
  printf '%s\t%s\tpocketsphinx\t%s\t%s\n' "$voice" "$engine" "$out/heard.txt" "$tmp/book.txt"
done <"$tmp/voices" >"$tmp/heard"

# The second ear hears every recording in one process, which loads the model once.
if [ "$whisper" != none ] && bench_python whisper torch transformers soundfile; then
  whisper_args=()
  while IFS=$'\t' read -r voice engine _; do
    out="$tmp/${voice//[:\/]/_}"
    whisper_args+=("$out/16k.wav" "$out/whisper.txt")
    printf '%s\t%s\t%s\t%s\t%s\n' "$voice" "$engine" "${whisper#*/}" "$out/whisper.txt" "$tmp/book-whisper.txt" >>"$tmp/heard-whisper"
  done <"$tmp/heard"
  if "$python" "$root/bench/whisper-hear.py" "$whisper" "$tmp/book.txt" "$tmp/book-whisper.txt" "${whisper_args[@]}" \
       </dev/null >"$tmp/whisper.log" 2>&1; then
    cat "$tmp/heard-whisper" >>"$tmp/heard"
  else
    echo "Whisper ($whisper) did not hear them, left out:"
    grep -v -i warn "$tmp/whisper.log" | tail -3
  fi
elif [ "$whisper" != none ]; then
  echo "Whisper left out: its Python packages could not be installed"
fi

# For each ear, each voice's rate; then the default against every other voice, sentence by
# sentence: the heard words are aligned with the book's (as that ear's normaliser wrote them),
# each error counted to its sentence, and the sentences drawn again with replacement (2000 times)
# give the difference's 95 % interval. An interval that holds 0 means this set of sentences cannot
# tell the two voices apart. The engines' own programs are yardsticks, not installed voices.
python3 - "$tmp/heard" "$default" <<'PY'
import random, re, sys
def words(text):
    return re.findall(r"[a-z0-9']+", text.lower().replace("'s", " s"))
def errors(sentences, path):
    """The word-level edit distance, each edit counted to the sentence of its book word."""
    ref = [w for s in sentences for w in s]
    owner = [i for i, s in enumerate(sentences) for _ in s]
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
rows = [line.split("\t") for line in open(sys.argv[1]).read().splitlines()]
chosen = sys.argv[2]
best = {}
for ear in dict.fromkeys(row[2] for row in rows):
    voices = [row for row in rows if row[2] == ear]
    sentences = [words(line) for line in open(voices[0][4]).read().splitlines()]
    total = sum(len(s) for s in sentences)
    counts = {voice: errors(sentences, path) for voice, _, _, path, _ in voices}
    print(f"heard by {ear}:")
    for voice, engine, *_ in sorted(voices, key=lambda v: sum(counts[v[0]])):
        mark = " (default)" if voice == chosen else ""
        print(f"{100.0 * sum(counts[voice]) / total:6.1f} % words wrong  {voice} ({engine}){mark}")
    installed = [v for v in counts if not v.startswith(("text2wave:", "flite-program:"))]
    best[ear] = min(installed, key=lambda v: sum(counts[v]))
    default = counts.get(chosen)
    if not default: continue
    random.seed(1)
    draws = [[random.randrange(len(sentences)) for _ in sentences] for _ in range(2000)]
    sizes = [sum(len(sentences[i]) for i in draw) for draw in draws]
    for voice, *_ in voices:
        if voice == chosen: continue
        other = counts[voice]
        diffs = sorted(100.0 * sum(default[i] - other[i] for i in draw) / size for draw, size in zip(draws, sizes))
        print(f"default - {voice}: {100.0 * (sum(default) - sum(other)) / total:+.1f} points"
              f" (95 %: {diffs[50]:+.1f} .. {diffs[1949]:+.1f})")
for ear, voice in best.items():
    verdict = "yes" if voice == chosen else f"no, {voice} is"
    print(f"the default ({chosen}) is the installed voice {ear} hears best: {verdict}")
PY
# PATHWEND_KEEP_HEARD=DIR keeps the sentences and what each ear heard of each voice, for a look at
# the words it got wrong: DIR/book*.txt, DIR/VOICE/heard.txt (pocketsphinx) and whisper.txt.
if [ -n "${PATHWEND_KEEP_HEARD:-}" ]; then
  cp "$tmp"/book*.txt "$PATHWEND_KEEP_HEARD/"
  while IFS=$'\t' read -r voice _ _ heard _; do
    mkdir -p "$PATHWEND_KEEP_HEARD/${voice//[:\/]/_}"
    cp "$heard" "$PATHWEND_KEEP_HEARD/${voice//[:\/]/_}/"
  done <"$tmp/heard"
fi
