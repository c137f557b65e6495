#!/usr/bin/env bash
# End to end, as a person would use it: the real window under Xvfb, speaking into a private
# PulseAudio null sink. Read is pressed, the sink's monitor is recorded and measured with sox
# (speech present), screenshots taken while it speaks show the spoken sentence's mark moving on,
# Stop is pressed (silence follows at once), the window is closed and its position is found in
# the settings file beside the executable. With VOICE, the settings file chooses that narrator
# (otherwise the default voice reads); a neural voice is taken from PATHWEND_TEST_VOICES, spoken
# with the runtime PATHWEND_ONNXRUNTIME names.
#   window-speech.sh BUILD_DIR SOURCE_DIR [VOICE]
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
voice=${3:-}
. "$src/tests/e2e/session.sh" e2e

# The executable is copied so that its settings file is a fresh one of our own.
cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
[ -z "$voice" ] || printf '[Voice]\r\nNarrator=%s\r\n' "$voice" >"$work/pathwend.INI"
if [[ $voice == piper:* ]]; then
    mkdir -p "$work/data/pathwend"
    ln -s "${PATHWEND_TEST_VOICES:?}" "$work/data/pathwend/voices"
    export XDG_DATA_HOME=$work/data
fi

start_display
start_sound # recorded from the start

(cd "$work" && exec ./pathwend) 2>"$work/stderr" &
app=$!
pids+=($app)
win=$(find_window 'Recitron for Tolliver')
[ -n "$win" ] || fail "the window did not appear"
sleep 1

# Where the sentence's amber bar is in a screenshot of the screen: "left,top,right,bottom", or "none".
sentence_bar() {
    import -window root "$1"
    convert "$1" txt:- | awk '/#F0A000/ { split($1, p, /[,:]/); x = p[1]; y = p[2];
        if (!n || x < l) l = x; if (x > r) r = x; if (!n || y < t) t = y; if (y > b) b = y; n++ }
        END { if (n) print l "," t "," r "," b; else print "none" }'
}

since_read() { awk -v start="$read_at" -v now="$(date +%s.%N)" 'BEGIN { print now - start }'; }
quiet_before=$(seconds)
key "$win" alt+r
read_at=$(date +%s.%N)
# The mark of a sentence being heard (the title's one word is under its word's mark, and a
# paragraph's pause follows it), then the mark moved on: each looked for until 7 s after Read.
sleep 1
first=$(sentence_bar "$work/shot1.png")
while [ "$first" = none ] && awk -v t="$(since_read)" 'BEGIN { exit !(t < 7) }'; do
    sleep 0.3
    first=$(sentence_bar "$work/shot1.png")
done
second=$(sentence_bar "$work/shot2.png")
while { [ "$second" = none ] || [ "$second" = "$first" ]; } && awk -v t="$(since_read)" 'BEGIN { exit !(t < 7) }'; do
    sleep 0.3
    second=$(sentence_bar "$work/shot2.png")
done
# Stop comes 8 s after Read, screenshots or not.
sleep "$(awk -v start="$read_at" -v now="$(date +%s.%N)" 'BEGIN { r = 8 - (now - start); print (r > 0 ? r : 0) }')"
echo "sentence mark at $first, then at $second"
[ "$first" != none ] && [ "$second" != none ] || fail "no sentence mark while speaking"
[ "$first" != "$second" ] || fail "the sentence mark did not move on"
speech=$(rms "$quiet_before" 8)
echo "speech after Read: RMS $speech"
loud "$speech" || fail "nothing was heard after Read (RMS $speech)"

key "$win" alt+s
stopped=$(seconds)
# Stop cuts the sentence being spoken: the sink is silent from the second after it on.
sleep 5
last=$(speech_ends "$stopped" 5)
echo "speech ended within ${last} s of the second Stop was pressed in"
[ "$last" -le 2 ] || fail "speech went on ${last} s after Stop"

key "$win" alt+c
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window did not close"
grep -qi '^\[Metrics\]' "$work/pathwend.INI" || fail "no [Metrics] in the settings file"
[ -z "$voice" ] || ! grep -q "voice" "$work/stderr" || fail "the voice $voice was not used: $(cat "$work/stderr")"
grep -qi '^Left=-\?[0-9]' "$work/pathwend.INI" && grep -qi '^Top=-\?[0-9]' "$work/pathwend.INI" ||
    fail "no Left/Top in the settings file"
echo "settings file:"; cat "$work/pathwend.INI"
echo PASS
