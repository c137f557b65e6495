#!/usr/bin/env bash
# How the pronunciation lexicon serves each engine that takes phonemes. The book's sentences in
# which a respelling of the sentence rules fires are spoken by each voice (lexicon_speak_bench)
# three ways: as the rules leave them with the lexicon in force ("book"), the same without the
# lexicon ("unaided", the engines reading the respelled letters), and as plain English, the
# sentence before the sentence rules ("plain"). A Whisper model (bench/whisper-hear.py) transcribes
# each, and the word error against the book's words is reported per voice and way: with the
# lexicon the book's sentences should be heard at least as well as the plain ones. Last, per
# engine, the lexicon's entries said with other phones than the lexicon's (lexicon_bench), with the
# lexicon and without it.
# Usage: bench/bench-lexicon.sh <builddir> [sentences] [voices...]
#   sentences: how many (default 30, evenly spread; 0 for all); voices as --list-voices names them
#   (default: flite:rms festival:cmu_us_slt_arctic_hts en-us piper:en_US-ljspeech-medium).
#   WHISPER names the model (default openai/whisper-base). PATHWEND_BENCH_VOICES is the folder of
#   the Piper voices (default .deps/voices), PATHWEND_ONNXRUNTIME the runtime library (default the
#   one scripts/install-onnxruntime.sh fetched). PATHWEND_KEEP_HEARD=DIR keeps the sentences, the rows
#   that fire and what Whisper heard of each recording (DIR/VOICE/WAY.heard).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-30}
shift $(($# > 2 ? 2 : $#))
voices=("$@")
[ ${#voices[@]} -gt 0 ] || voices=(flite:rms festival:cmu_us_slt_arctic_hts en-us piper:en_US-ljspeech-medium)
root=$(cd "$(dirname "$0")/.." && pwd)
whisper=${WHISPER:-openai/whisper-base}
voice_folder=${PATHWEND_BENCH_VOICES:-$root/.deps/voices}
runtime=${PATHWEND_ONNXRUNTIME:-$(ls "$root"/.deps/onnxruntime/lib/libonnxruntime.so.* 2>/dev/null | head -n 1)}
for tool in lexicon_speak_bench lexicon_bench; do
  [ -x "$build/bench/$tool" ] || { echo "missing $build/bench/$tool: build the benchmarks first" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/python-env.sh"

"$build/bench/lexicon_speak_bench" "$tmp" "$count" "$voice_folder" "$runtime" "${voices[@]}"
echo "sentences: $(wc -l <"$tmp/book.txt"), words: $(wc -w <"$tmp/book.txt"), rows firing: $(wc -l <"$tmp/rows.txt")"

bench_python whisper torch transformers soundfile
pairs=()
for dir in "$tmp"/*/; do
  for way in book unaided plain; do
    [ -s "$dir/$way.wav" ] && pairs+=("$dir/$way.wav" "$dir/$way.heard")
  done
done
"$python" "$root/bench/whisper-hear.py" "$whisper" "$tmp/book.txt" "$tmp/book-normal.txt" "${pairs[@]}" \
  </dev/null >"$tmp/whisper.log" 2>&1 || { grep -v -i warn "$tmp/whisper.log" | tail -3; exit 1; }

# Word error: the edit distance between the book's words and the words heard, over the book's.
python3 - "$tmp" <<'PY'
import os, re, sys
tmp = sys.argv[1]
def words(text):
    return re.findall(r"[a-z0-9']+", text.lower())
def distance(a, b):
    row = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, y in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (x != y))
    return row[-1]
book = words(open(os.path.join(tmp, "book-normal.txt")).read())
print(f"word error heard by Whisper over {len(book)} words (lower is better):")
print(f"{'voice':36} {'book':>7} {'unaided':>8} {'plain':>7}  book <= plain")
for voice in sorted(d for d in os.listdir(tmp) if os.path.isdir(os.path.join(tmp, d))):
    rates = {}
    for way in ("book", "unaided", "plain"):
        heard = os.path.join(tmp, voice, way + ".heard")
        if os.path.exists(heard):
            rates[way] = 100.0 * distance(book, words(open(heard).read())) / len(book)
    if len(rates) < 3: continue
    verdict = "yes" if rates["book"] <= rates["plain"] else "no"
    print(f"{voice:36} {rates['book']:6.1f}% {rates['unaided']:7.1f}% {rates['plain']:6.1f}%  {verdict}")
PY

if [ -n "${PATHWEND_KEEP_HEARD:-}" ]; then
  mkdir -p "$PATHWEND_KEEP_HEARD"
  (cd "$tmp" && cp --parents book.txt book-normal.txt rows.txt */*.heard "$PATHWEND_KEEP_HEARD/")
fi

echo "lexicon entries said with other phones than the lexicon's, per engine:"
paste <("$build/bench/lexicon_bench" | grep 'said otherwise' | sed 's/ said otherwise/ with the lexicon/') \
      <("$build/bench/lexicon_bench" --unaided | grep 'said otherwise' | sed 's/^[^:]*: / /; s/ said otherwise/ without/')
