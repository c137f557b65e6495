#!/usr/bin/env bash
# The export of the shipped book with each engine against that engine's own program, on the same
# two pinned cores:
#   espeak-ng (--voice en-us)            chapter WAV files   against espeak-ng -w
#   Flite (flite:rms)                    one M4B audiobook   against flite, then ffmpeg to M4B
#   Festival (cmu_us_slt_arctic_hts)     one M4B audiobook   against text2wave, then ffmpeg to M4B
#   Piper (en_US-ljspeech-medium)        one M4B audiobook   against piper (piper-tts), then ffmpeg
# Each peer runs as one process on the whole text and as two processes side by side, each on one
# half of the text (cut between texts at half its characters), each half into a file of its own
# (no join: the peer's script is spared that step). The peer's text is the transcript with its
# markup taken out, one text a line; the peer's M4B is encoded as the export encodes it (FFmpeg's
# AAC encoder, 64 kbit/s, its fast coder), so that the same output format is compared.
# Every round runs, per engine, the export (--jobs 2), the one-process and the two-process peer in
# turn, so that a change in the machine's load falls on all three. Reported: wall time, CPU time
# (of every process), peak memory of the largest process, seconds of audio written and CPU per
# second of audio; then per engine the ratios of the export to each peer, median and range.
# Targets: the export at most 0.9x the two-process peer's wall time, and at most 1.05x its CPU
# per second of audio.
# Usage: bench/bench-audiobook.sh <builddir> [chapters]
#   chapters: only the preface and the first N chapters (default: the whole book)
#   ENGINES="espeak flite festival piper" (the default) picks the engines; RUNS (3) the rounds;
#   PIPER_CHAPTERS (2) bounds the neural voice's book (it takes about twice Festival's CPU a second of audio);
#   CORES=6,7 names the two cores (default: two of those this process may use);
#   FORMATS="wav opus ogg mp3 flac" also measures the CPU of the per-chapter export with the
#   default voices in each format against the WAV export (target: at most 1.5x each).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
chapters=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in espeak-ng ffmpeg ffprobe soxi /usr/bin/time python3; do
  command -v "$program" >/dev/null || { echo "$program is not installed (espeak-ng, ffmpeg, sox)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/export-measure.sh"
runs=${RUNS:-3}
engines=${ENGINES:-espeak flite festival piper}
two_cores
[ "${#cpus[@]}" -gt 0 ] || echo "note: taskset is missing or this process may use only two cores; run unpinned"
aac=(-c:a aac -b:a 64k -aac_coder fast) # as export/writers/AudioFile.cpp encodes the M4B

# The texts each engine speaks: the book (or its first chapters), as RTF for the export and as
# plain text, whole and in halves, for the peers.
texts() { # name rtf
  "$tool" --transcript "$2" | sed -e 's/<[^>]*>//g' >"$tmp/$1.txt"
  halves "$tmp/$1.txt" "$tmp/$1.1.txt" "$tmp/$1.2.txt"
}
part=$book
if [ -n "$chapters" ]; then
  first_chapters "$book" "$chapters" "$tmp/book.rtf"
  part=$tmp/book.rtf
fi
texts book "$part"

# The engines that can speak here: their export arguments, their book, and the peer's program.
declare -A voice rtf kind
available() { "$tool" --list-voices | grep -q "^$1	" && ! "$tool" --list-voices | grep -q "^$1	.*not installed"; }
for engine in $engines; do
  case $engine in
    espeak) voice[$engine]=en-us; kind[$engine]=wav ;;
    flite) command -v flite >/dev/null || { echo "skipped flite: the flite program is missing"; continue; }
      voice[$engine]=flite:rms; kind[$engine]=m4b ;;
    festival) command -v text2wave >/dev/null || { echo "skipped festival: text2wave is missing"; continue; }
      voice[$engine]=festival:cmu_us_slt_arctic_hts; kind[$engine]=m4b ;;
    piper)
      . "$root/bench/neural-setup.sh"
      . "$root/bench/python-env.sh"
      model=${XDG_DATA_HOME:-$HOME/.local/share}/pathwend/voices/en_US-ljspeech-medium.onnx
      available piper:en_US-ljspeech-medium ||
        { echo "skipped piper: the voice cannot speak here (pathwend-export --get-voice en_US-ljspeech-medium)"; continue; }
      bench_python piper piper-tts || { echo "skipped piper: piper-tts could not be installed"; continue; }
      # piper's ONNX Runtime makes a thread for each core of the machine and pins them past
      # taskset; it gets PIPER_THREADS threads instead.
      cat >"$tmp/sized-piper.py" <<'PY'
import os, sys, onnxruntime
from piper.__main__ import main
made = onnxruntime.SessionOptions
def sized():
    options = made()
    options.intra_op_num_threads = int(os.environ["PIPER_THREADS"])
    return options
onnxruntime.SessionOptions = sized
sys.argv[0] = "piper"
main()
PY
      voice[$engine]=piper:en_US-ljspeech-medium; kind[$engine]=m4b
      first_chapters "$book" "${PIPER_CHAPTERS:-2}" "$tmp/piper.rtf"
      texts piper "$tmp/piper.rtf"
      rtf[$engine]=$tmp/piper.rtf
      continue ;;
    *) echo "unknown engine $engine (espeak, flite, festival, piper)" >&2; exit 1 ;;
  esac
  available "${voice[$engine]}" || { echo "skipped $engine: the voice ${voice[$engine]} cannot speak here"; unset "voice[$engine]"; continue; }
  rtf[$engine]=$part
done

# The engine's own program speaking text into wav; threads: piper's (the others have one).
speak() { # engine text wav threads
  case $1 in
    espeak) echo "espeak-ng -v en-us -l 100000 -w '$3' -f '$2'" ;;
    flite) echo "flite -voice rms -f '$2' -o '$3'" ;;
    festival) echo "text2wave -eval '(voice_cmu_us_slt_arctic_hts)' -o '$3' '$2' </dev/null" ;;
    piper) echo "PIPER_THREADS=$4 '$python' '$tmp/sized-piper.py' --model '$model' -i '$2' -f '$3' >/dev/null 2>&1" ;;
  esac
}
# The peer's whole job for one text: its program, then ffmpeg to M4B where the export writes one.
peer_job() { # engine text out-stem threads
  local job
  job=$(speak "$1" "$2" "$3.wav" "$4")
  [ "${kind[$1]}" = wav ] || job="$job && ffmpeg -loglevel error -y -i '$3.wav' ${aac[*]} '$3.m4b' && rm '$3.wav'"
  echo "$job"
}
# Seconds of audio in the files given (WAV through sox, the rest through ffprobe).
seconds() {
  local total=0 f s
  for f in "$@"; do
    case $f in
      *.wav) s=$(soxi -D "$f") ;;
      *) s=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f") ;;
    esac
    total=$(awk -v a="$total" -v b="$s" 'BEGIN { printf "%.3f", a + b }')
  done
  echo "$total"
}

report() { # engine label wall cpu rss audio
  awk -v e="$1" -v label="$2" -v wall="$3" -v cpu="$4" -v rss="$5" -v audio="$6" 'BEGIN {
    printf "  %-8s %-34s wall %7.2f s  CPU %7.2f s  peak %6.1f MB  audio %6.0f s  CPU/audio %6.4f\n",
           e, label, wall, cpu, rss / 1024, audio, (audio > 0 ? cpu / audio : 0) }'
  echo "$3 $4 $5 $6" >>"$tmp/$1.$(echo "$2" | cut -d' ' -f1)"
}

round() { # engine
  local e=$1 w c r text=$tmp/book out=$tmp/files
  [ "$e" != piper ] || text=$tmp/piper
  rm -rf "$out" && mkdir "$out"
  local args=(--jobs 2 --no-cast --voice "${voice[$e]}")
  if [ "${kind[$e]}" = wav ]; then
    read -r w c r < <(measure "${cpus[@]}" "$tool" --audio "$out/book" --format wav "${args[@]}" "${rtf[$e]}")
    report "$e" "export --audio --format wav --jobs 2" "$w" "$c" "$r" "$(seconds "$out"/book/*.wav)"
  else
    read -r w c r < <(measure "${cpus[@]}" "$tool" --audiobook "$out/book.m4b" "${args[@]}" "${rtf[$e]}")
    report "$e" "export --audiobook .m4b --jobs 2" "$w" "$c" "$r" "$(seconds "$out/book.m4b")"
  fi
  rm -rf "$out" && mkdir "$out"
  read -r w c r < <(measure "${cpus[@]}" bash -c "$(peer_job "$e" "$text.txt" "$out/one" 2)")
  report "$e" "one process" "$w" "$c" "$r" "$(seconds "$out"/one.*)"
  read -r w c r < <(measure "${cpus[@]}" bash -c "{ $(peer_job "$e" "$text.1.txt" "$out/half1" 1); } & first=\$!
    { $(peer_job "$e" "$text.2.txt" "$out/half2" 1); } & second=\$!; wait \$first && wait \$second")
  report "$e" "two processes on halves" "$w" "$c" "$r" "$(seconds "$out"/half1.* "$out"/half2.*)"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "machine: $(nproc) cores, run on ${cpus[*]:-all of them}; load average $(load) (other work on the machine slows every figure)"
echo "book: $([ -n "$chapters" ] && echo "the preface and the first $chapters chapters" || echo "the whole book"), $(wc -l <"$tmp/book.txt") texts, $(wc -w <"$tmp/book.txt") words"
[ -z "${voice[piper]:-}" ] || echo "piper's book: the preface and the first ${PIPER_CHAPTERS:-2} chapters, $(wc -w <"$tmp/piper.txt") words; piper-tts $("$python" -m pip show piper-tts 2>/dev/null | awk '/^Version/ { print $2 }'), one ONNX Runtime thread a process in the two-process peer and in the export's workers, two in the one-process peer"
for ((r = 1; r <= runs; r++)); do
  echo "round $r of $runs, load average $(load)"
  for e in $engines; do [ -z "${voice[$e]:-}" ] || round "$e"; done
done

echo "the export against each peer (median of $runs, range):"
for e in $engines; do
  [ -z "${voice[$e]:-}" ] || [ ! -f "$tmp/$e.export" ] && continue
  for peer in one two; do
    paste -d' ' "$tmp/$e.export" "$tmp/$e.$peer" >"$tmp/pairs"
    read -r wm wl wh _ < <(awk '{ print $1 / $5 }' "$tmp/pairs" | median_range)
    read -r cm cl ch _ < <(awk '{ print ($2 / $4) / ($6 / $8) }' "$tmp/pairs" | median_range)
    read -r mm ml mh _ < <(awk '{ print $3 / $7 }' "$tmp/pairs" | median_range)
    printf "  %-8s vs %-3s process%s  wall %.2fx (%.2f-%.2f)  CPU per second of audio %.2fx (%.2f-%.2f)  peak memory %.1fx (%.1f-%.1f)\n" \
      "$e" "$peer" "$([ $peer = one ] && echo ' ' || echo es)" "$wm" "$wl" "$wh" "$cm" "$cl" "$ch" "$mm" "$ml" "$mh"
  done
done
echo "targets: wall at most 0.90x the two-process peer's, CPU per second of audio at most 1.05x its; load average $(load)"

[ -n "${FORMATS:-}" ] || exit 0
echo "CPU of the per-chapter export with the default voices, --jobs 2:"
for format in $FORMATS; do
  rm -rf "$tmp/files" && mkdir "$tmp/files"
  read -r w c r < <(measure "${cpus[@]}" "$tool" --audio "$tmp/files/book" --format "$format" --jobs 2 "$part")
  [ -n "${wav_cpu:-}" ] || wav_cpu=$c
  awk -v f="$format" -v w="$w" -v c="$c" -v base="$wav_cpu" -v size="$(du -sm "$tmp/files" | cut -f1)" \
    'BEGIN { printf "  %-5s wall %6.2f s  CPU %6.2f s  %4.2fx the first format'"'"'s  %4d MB\n", f, w, c, c / base, size }'
done
echo "  target: every format at most 1.5x the WAV export's CPU (the first format named: wav)"
