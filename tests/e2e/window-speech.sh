#!/usr/bin/env bash
# End to end, as a person would use it: the real window under Xvfb, speaking into a private
# PulseAudio null sink. Read is pressed, the sink's monitor is recorded and measured with sox
# (speech present), screenshots taken while it speaks show the spoken sentence's mark moving on,
# Stop is pressed (silence follows within two sentences), the window is closed and its position
# is found in the settings file beside the executable.
#   window-speech.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pathwend-e2e.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${PATHWEND_PULSE_DIR:-}" ] && "$src/tests/e2e/pulse-null-sink.sh" stop "$PATHWEND_PULSE_DIR" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The executable is copied so that its settings file is a fresh one of our own.
cp "$build/pathwend" "$work/pathwend"
cp "$src/resources/Pathwend.rtf" "$work/"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
eval "$("$src/tests/e2e/pulse-null-sink.sh" start)"

# Record the sink from the start, with a short latency so the first sentence is not held back.
parec -d nullsink.monitor --rate=16000 --channels=1 --format=s16le --latency-msec=20 >"$work/rec.raw" &
pids+=($!)

(cd "$work" && exec ./pathwend) 2>"$work/stderr" &
app=$!
pids+=($app)
win=""
for _ in $(seq 100); do
    win=$(xdotool search --name 'Recitron for Tolliver' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || fail "the window did not appear"
sleep 1
key() { xdotool windowfocus --sync "$win" 2>/dev/null || true; xdotool key --clearmodifiers "$1"; }
seconds() { echo $(( $(stat -c %s "$work/rec.raw") / 32000 )); }
# RMS amplitude of the recording from second $1 for $2 seconds.
rms() { sox -t raw -r 16000 -e signed -b 16 -c 1 "$work/rec.raw" -n trim "$1" "$2" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
loud() { awk -v r="$1" 'BEGIN { exit !(r > 0.01) }'; }

# Where the sentence's amber bar is in a screenshot of the screen: "left,top,right,bottom", or "none".
sentence_bar() {
    import -window root "$1"
    convert "$1" txt:- | awk '/#F0A000/ { split($1, p, /[,:]/); x = p[1]; y = p[2];
        if (!n || x < l) l = x; if (x > r) r = x; if (!n || y < t) t = y; if (y > b) b = y; n++ }
        END { if (n) print l "," t "," r "," b; else print "none" }'
}

quiet_before=$(seconds)
key alt+r
read_at=$(date +%s.%N)
sleep 2
first=$(sentence_bar "$work/shot1.png")
sleep 3
second=$(sentence_bar "$work/shot2.png")
# Stop comes 8 s after Read, screenshots or not.
sleep "$(awk -v start="$read_at" -v now="$(date +%s.%N)" 'BEGIN { r = 8 - (now - start); print (r > 0 ? r : 0) }')"
echo "sentence mark at $first, then at $second"
[ "$first" != none ] && [ "$second" != none ] || fail "no sentence mark while speaking"
[ "$first" != "$second" ] || fail "the sentence mark did not move on"
speech=$(rms "$quiet_before" 8)
echo "speech after Read: RMS $speech"
loud "$speech" || fail "nothing was heard after Read (RMS $speech)"

key alt+s
stopped=$(seconds)
# The sentence being spoken is finished and at most one more follows; after them the sink must
# stay silent. The preface's sentences are short of 10 s each.
sleep 24
last=0
for t in $(seq 0 23); do loud "$(rms $((stopped + t)) 1)" && last=$((t + 1)); done
echo "speech ended within ${last} s of Stop"
[ "$last" -le 20 ] || fail "speech went on ${last} s after Stop"

key alt+c
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window did not close"
grep -qi '^\[Metrics\]' "$work/pathwend.INI" || fail "no [Metrics] in the settings file"
grep -qi '^Left=-\?[0-9]' "$work/pathwend.INI" && grep -qi '^Top=-\?[0-9]' "$work/pathwend.INI" ||
    fail "no Left/Top in the settings file"
echo "settings file:"; cat "$work/pathwend.INI"
echo PASS
