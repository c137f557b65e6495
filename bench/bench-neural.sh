#!/usr/bin/env bash
# The neural voice in the export: the book to an M4B audiobook with --jobs 2 and Piper's
# en_US-ljspeech-medium (narrator and dialogue alike), against the pipeline a user would script with
# the engine's own program: piper (the piper-tts package, in a private Python environment) speaking
# the transcript's plain text with the same voice file into one WAV in one process, then ffmpeg to
# M4B (AAC, 64k); and the same in two processes side by side, one ONNX Runtime thread each, one on
# each half of the text (each half its own M4B). Side by side on the same two cores (taskset), RUNS rounds (3 unless set) taking
# turns: wall time, the ratio, CPU, audio, and the peak memory of each kind of process (the
# export's largest worker and its main process; piper and ffmpeg). Each round also runs the export
# with 2 ONNX Runtime threads a worker (PATHWEND_ONNX_THREADS), with --jobs 2 and with --jobs 1;
# the round of the whole book only the pair. Both run with the same ONNX Runtime: piper's own (its
# onnxruntime package's library) unless PATHWEND_ONNXRUNTIME names another.
# Left to itself, piper's ONNX Runtime makes a thread for every core of the machine and pins each
# to its core, past taskset; it is given as many threads as the cores it runs on, the pool it would
# make on a machine of that size.
# Then the real-time factor of every installed neural voice and of piper: seconds of CPU for a
# second of audio, one thread on one core, over the preface and the first chapter.
# Usage: bench/bench-neural.sh <builddir> [chapters]
#   chapters: the rounds speak only the preface and the first N chapters (default 3), and one more
#   round the whole book (FULL=0 leaves it out); 0 or all: every round the whole book.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
chapters=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$build/pathwend-export"
book="$root/resources/Pathwend.rtf"
[ -x "$tool" ] || { echo "missing $tool: build pathwend-export first" >&2; exit 1; }
for program in ffmpeg ffprobe soxi /usr/bin/time python3; do
  command -v "$program" >/dev/null || { echo "$program is not installed (ffmpeg, sox)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$root/bench/export-measure.sh"
runtime_named=${PATHWEND_ONNXRUNTIME:-}
. "$root/bench/neural-setup.sh"
. "$root/bench/python-env.sh"
voice=en_US-ljspeech-medium
model=${XDG_DATA_HOME:-$HOME/.local/share}/pathwend/voices/$voice.onnx
"$tool" --list-voices | grep -q "^piper:$voice	" ||
  { echo "skipped: the voice piper:$voice cannot speak here (pathwend-export --get-voice $voice)"; exit 0; }
bench_python piper piper-tts || { echo "skipped: piper-tts could not be installed"; exit 0; }
# Both speak with one runtime: the export with the library of piper's own onnxruntime, unless
# PATHWEND_ONNXRUNTIME names one.
if [ -z "$runtime_named" ]; then
  peer_runtime=$(compgen -G "$("$python" -c 'import onnxruntime, os; print(os.path.dirname(onnxruntime.__file__))')/capi/libonnxruntime.so.*" | head -n 1 || true)
  [ -z "$peer_runtime" ] || export PATHWEND_ONNXRUNTIME=$peer_runtime
fi
runs=${RUNS:-3}
two_cores
# One core for the real-time factor: the first of the two (on a machine of two, the first).
one_core=()
if [ "${#cpus[@]}" -gt 0 ]; then one_core=(taskset -c "${cpus[2]%%[,-]*}")
elif command -v taskset >/dev/null; then one_core=(taskset -c "$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status | cut -d, -f1 | cut -d- -f1)")
fi
cores=$("${cpus[@]}" nproc)

# The peer: piper's own program, its ONNX Runtime given PIPER_THREADS threads, by default as many
# as the cores it may run on.
cat >"$tmp/sized-piper.py" <<'PY'
import os, sys, onnxruntime
from piper.__main__ import main
made = onnxruntime.SessionOptions
def sized():
    options = made()
    options.intra_op_num_threads = int(os.environ.get("PIPER_THREADS") or len(os.sched_getaffinity(0)))
    return options
onnxruntime.SessionOptions = sized
sys.argv[0] = "piper"
main()
PY

# Until killed, every 0.2 s: "pid parent name peak-KB" of each process with this run's folder in
# its command line (the export's workers are forks of it, piper and ffmpeg are handed its files),
# but for the wrappers that only start them.
watch_memory() { # out
  local pid
  while :; do
    for pid in $(pgrep -f -- "$tmp/" || true); do
      awk -v pid="$pid" '/^PPid/ { parent = $2 } /^Name/ { name = $2 } /^VmHWM/ { peak = $2 }
        END { if (peak && name !~ /^(time|taskset|bash)$/) print pid, parent, name, peak }' "/proc/$pid/status" 2>/dev/null || true
    done
    sleep 0.2
  done >"$1"
}
# "kind MB, ..." for each kind: worker (a process forked by one of the same name), piper (Python)
# or the process's name.
peaks() { # watch-file
  awk '{ peak[$1] = $4; name[$1] = $3; parent[$1] = $2 }
    END { for (p in peak) { kind = name[parent[p]] == name[p] ? "worker" : name[p] ~ /^python/ ? "piper" : name[p]
                            if (peak[p] > most[kind]) most[kind] = peak[p] }
          for (k in most) printf "%s %.0f MB, ", k, most[k] / 1024 }' "$1" | sed 's/, $//'
}
# Runs a command as measure does, watching its memory: prints "wall cpu peaks...".
run() { # command...
  local watcher wall cpu
  watch_memory "$tmp/memory" &
  watcher=$!
  read -r wall cpu _ < <(measure "$@") || { kill "$watcher"; return 1; }
  kill "$watcher"
  wait "$watcher" 2>/dev/null || true
  echo "$wall $cpu $(peaks "$tmp/memory")"
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

peer() { # book.txt
  PIPER_THREADS= run "${cpus[@]}" bash -c "'$python' '$tmp/sized-piper.py' --model '$model' -i '$1' -f '$tmp/peer.wav' &&
    ffmpeg -loglevel error -y -i '$tmp/peer.wav' -c:a aac -b:a 64k '$tmp/peer.m4b'"
}
peers() { # book.txt: two processes, one on each half
  halves "$1" "$tmp/half1.txt" "$tmp/half2.txt"
  one() { echo "'$python' '$tmp/sized-piper.py' --model '$model' -i '$tmp/half$1.txt' -f '$tmp/half$1.wav' &&
    ffmpeg -loglevel error -y -i '$tmp/half$1.wav' -c:a aac -b:a 64k '$tmp/half$1.m4b'"; }
  PIPER_THREADS=1 run "${cpus[@]}" bash -c "{ $(one 1); } & first=\$!; { $(one 2); } & second=\$!; wait \$first && wait \$second"
}
ours() { # threads jobs book
  rm -f "$tmp/book.m4b"
  PATHWEND_ONNX_THREADS=$1 run "${cpus[@]}" "$tool" --audiobook "$tmp/book.m4b" --jobs "$2" \
    --voice "piper:$voice" --dialogue-voice "piper:$voice" --no-cast "$3"
}
report() { # label wall cpu base audio peaks...
  local label=$1 wall=$2 cpu=$3 base=$4 audio=$5
  shift 5
  awk -v label="$label" -v wall="$wall" -v cpu="$cpu" -v base="$base" -v audio="$audio" -v peaks="$*" 'BEGIN {
    printf "  %-40s wall %7.2f s  %5.2fx  CPU %7.2f s  audio %5.0f s  peak: %s\n", label, wall, wall / base, cpu, audio, peaks }'
}

# One round: the peer, then the export each way given ("threads jobs"); each ratio to its list.
round() { # book.rtf book.txt list-suffix way...
  local pw pc pp tw tc tp w c p label way threads jobs
  read -r pw pc pp < <(peer "$2")
  report "piper ($cores threads) + ffmpeg" "$pw" "$pc" "$pw" "$(duration "$tmp/peer.m4b")" "$pp"
  read -r tw tc tp < <(peers "$2")
  report "2 x piper (1 thread) + ffmpeg on halves" "$tw" "$tc" "$pw" \
    "$(awk -v a="$(duration "$tmp/half1.m4b")" -v b="$(duration "$tmp/half2.m4b")" 'BEGIN { print a + b }')" "$tp"
  for way in "${@:4}"; do
    read -r threads jobs <<<"$way"
    read -r w c p < <(ours "$threads" "$jobs" "$1")
    label="pathwend-export --jobs $jobs, $threads thread$([ "$threads" = 1 ] || echo s)"
    report "$label" "$w" "$c" "$pw" "$(duration "$tmp/book.m4b")" "$p"
    awk -v e="$w" -v b="$pw" 'BEGIN { printf "%.3f\n", e / b }' >>"$tmp/ratios-$threads-$jobs$3"
    awk -v e="$w" -v b="$tw" 'BEGIN { printf "%.3f\n", e / b }' >>"$tmp/two-$threads-$jobs$3"
    awk -v c="$c" 'BEGIN { printf "%.2f\n", c }' >>"$tmp/cpu-$threads-$jobs$3"
  done
  echo "  load average $(cut -d' ' -f1-3 /proc/loadavg)"
}
summary() { # list-suffix
  local way
  for way in 1-2 2-2 2-1; do
    [ -f "$tmp/ratios-$way$1" ] || continue
    paste "$tmp/ratios-$way$1" "$tmp/cpu-$way$1" | sort -n | awk -v way="$way" '{ r[NR] = $1; c[NR] = $2 }
      END { split(way, w, "-"); m = int((NR + 1) / 2)
            printf "  --jobs %d, %d thread%s a worker: %.2fx piper + ffmpeg (median of %d; %.2f to %.2f), CPU %.0f s at the median\n",
                   w[2], w[1], w[1] == 1 ? "" : "s", r[m], NR, r[1], r[NR], c[m] }'
    read -r median low high count < <(median_range <"$tmp/two-$way$1")
    echo "    and ${median}x two piper processes on halves (median of $count; $low to $high)"
  done
}

"$tool" --transcript "$book" | sed -e 's/<[^>]*>//g' >"$tmp/whole.txt"
part=$book
if [ "$chapters" != 0 ] && [ "$chapters" != all ]; then
  first_chapters "$book" "$chapters" "$tmp/part.rtf"
  part=$tmp/part.rtf
fi
"$tool" --transcript "$part" | sed -e 's/<[^>]*>//g' >"$tmp/part.txt"
echo "machine: $(nproc) cores, run on ${cpus[*]:-all of them}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "voice: piper:$voice ($model); piper-tts $("$python" -m pip show piper-tts | awk '/^Version/ { print $2 }'); the export's runtime $PATHWEND_ONNXRUNTIME"
echo "rounds: $([ "$part" = "$book" ] && echo "the whole book" || echo "the preface and the first $chapters chapters"), $(wc -l <"$tmp/part.txt") texts, $(wc -w <"$tmp/part.txt") words"
for r in $(seq "$runs"); do
  echo "round $r"
  round "$part" "$tmp/part.txt" "" "1 2" "2 2" "2 1"
done
echo "against the pipeline (target: at most 0.6x its wall time):"
summary ""
if [ "$part" != "$book" ] && [ "${FULL:-1}" != 0 ]; then
  echo "the whole book, once: $(wc -l <"$tmp/whole.txt") texts, $(wc -w <"$tmp/whole.txt") words"
  round "$book" "$tmp/whole.txt" "-whole" "1 2"
fi

# The real-time factor, one thread on one core: the preface and chapter 1 into WAV.
first_chapters "$book" 1 "$tmp/short.rtf"
"$tool" --transcript "$tmp/short.rtf" | sed -e 's/<[^>]*>//g' >"$tmp/short.txt"
echo "real-time factor, one thread on one core, the preface and chapter 1 ($(wc -w <"$tmp/short.txt") words):"
rtf() { # label wall cpu audio peaks...
  awk -v label="$1" -v cpu="$3" -v audio="$4" 'BEGIN {
    printf "  %-34s %.3f s of CPU a second of audio (CPU %6.1f s, audio %5.0f s)\n", label, cpu / audio, cpu, audio }'
}
for neural in $("$tool" --list-voices | grep -v "not installed" | cut -f1 | grep "^piper:"); do
  rm -rf "$tmp/short"
  read -r w c _ < <(PATHWEND_ONNX_THREADS=1 run "${one_core[@]}" "$tool" --audio "$tmp/short" --format wav --jobs 1 \
    --voice "$neural" --dialogue-voice "$neural" --no-cast "$tmp/short.rtf")
  rtf "$neural" "$w" "$c" "$(audio_seconds "$tmp/short"/*.wav)"
done
read -r w c _ < <(PIPER_THREADS=1 run "${one_core[@]}" "$python" "$tmp/sized-piper.py" --model "$model" -i "$tmp/short.txt" -f "$tmp/peer.wav")
rtf "piper ($voice)" "$w" "$c" "$(audio_seconds "$tmp/peer.wav")"
