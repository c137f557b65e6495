#!/usr/bin/env bash
# End to end through the desktop's speech service beside another program that speaks through it,
# as a screen reader does: the real window under Xvfb with [Voice] Engine=speech-dispatcher, a
# private Speech Dispatcher (espeak-ng module) playing into a private PulseAudio null sink, and a
# book of a long sentence, a short one and a long one. In the middle of the first a second client
# (spd-say) sends a message at the service's "message" priority, which cancels the reader's text
# message. The reader's sentence goes on from the word where it was cut once that message has been
# heard: while it is spoken the reader's word mark is gone, it comes back on that word (or one just
# after it), never on the words heard before, and the service speaks the rest of the long sentence
# before the short one, nothing skipped. In the third the same happens, and Stop is pressed while the other program speaks: the sentence is not
# spoken after that message, and the next Read begins with it.
#   service-interrupted.sh BUILD_DIR SOURCE_DIR [SCREENSHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
shots=${3:-}
. "$src/tests/e2e/session.sh" e2e-interrupted

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
printf '%s\r\n%s\r\n%s\r\n' \
    "The boats that came up the river from the sea waited at the bend below the town for the tide to turn, and their crews sat on the wall and watched the water go by." \
    "Then the tide turned." \
    "The ferry left the bank at noon with the carts and the cattle of the farms upriver, and it took the better part of an hour to cross." \
    >"$work/Pathwend.rtf"
printf '[Voice]\r\nEngine=speech-dispatcher\r\n' >"$work/pathwend.INI"

start_display
start_sound
start_logged_service

# Where the bar under the word being heard starts in a shot of the book view ("X Y"), empty when
# no word is marked. Only the view's inside is looked at: the window's colour is chosen at random.
word_bar_at() {
    import -window root "$work/shot.png"
    convert "$work/shot.png" -crop "$view" +repage -fuzz 4% -fill black +opaque 'rgb(220,0,90)' -fill white -opaque 'rgb(220,0,90)' \
        -trim -format '%X %Y %w' info: 2>/dev/null | awk '$3 > 3 { sub(/^\+/, "", $1); sub(/^\+/, "", $2); print $1, $2 }'
}
# Waits up to $1 seconds for a word mark; sets at to where it starts.
wait_for_word_mark() {
    local until=$(($(now) + $1 * 1000))
    at=""
    while [ -z "$at" ] && [ "$(now)" -lt "$until" ]; do at=$(word_bar_at); done
    [ -n "$at" ]
}
# How often the service was given a text of the reader's that holds $1 (spoken or held back).
given() { grep -c "Queueing message |.*$1.*| with priority 3" "$service_log" || true; }
# Milliseconds from the end of the message before to the service's handing the $1-th text (the
# reader's or another program's) to its output module.
sent_after_end() {
    python3 - "$service_log" "$1" <<'PY'
import re, sys
stamp = re.compile(r"^\[\w+ \w+ +\d+ (\d+):(\d+):(\d+) \d+ : (\d+)\]")
ended, sent = None, 0
for line in open(sys.argv[1], errors="replace"):
    m = stamp.match(line)
    if not m:
        continue
    t = (int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3])) * 1000 + int(m[4]) / 1000
    if "while speaking: |702 END" in line:
        ended = t
    elif "Command sent to output module: |<speak>" in line:
        sent += 1
        if sent == int(sys.argv[2]):
            print(round(t - ended))
PY
}
# The texts the service spoke, one a line: the reader's sentences without their marks, the other
# program's message as OTHER.
spoken() { service_spoken | sed 's/^Another program speaks.*/OTHER/'; }

open_reader
eval "$(xdotool getwindowgeometry --shell "$win")"
view=580x560+$((X + 4))+$((Y + 4))
key "$win" alt+r
wait_for_word_mark 15 || fail "no word was marked while the service spoke"
first_word=$at
echo "first word marked at $first_word"
# Some words later, in the middle of the long sentence.
until=$(($(now) + 10000))
while [ "$(now)" -lt "$until" ]; do at=$(word_bar_at); [ -n "$at" ] && [ "$at" != "$first_word" ] && break; done
[ -n "$at" ] && [ "$at" != "$first_word" ] || fail "the word mark did not move on"
sleep 2

cut_at=$(word_bar_at)
spd-say -w -P message "Another program speaks." &
other=$!
pids+=("$other")
# While the other message is spoken the reader's sentence waits, its word mark gone; once the
# message has ended, the sentence goes on from the word where it was cut.
gone=0 marked_during=""
while kill -0 "$other" 2>/dev/null; do
    at=$(word_bar_at)
    if [ -z "$at" ]; then gone=$((gone + 1)); elif [ "$gone" -gt 0 ]; then marked_during=$at; else cut_at=$at; fi
    [ "$gone" = 1 ] && [ -n "$shots" ] && import -window root "$shots/service-interrupted.png"
done
wait "$other" || fail "spd-say failed"
echo "word mark at $cut_at when the other program spoke; shots without a mark while it spoke: $gone"
[ "$gone" -gt 0 ] || fail "the word mark stayed while the other program spoke"
heard_from=$(seconds)
[ -n "$marked_during" ] && at=$marked_during || wait_for_word_mark 10 ||
    fail "no word was marked after the other program's message"
echo "after the other program's message the word mark is at $at"
# The last shot before the cut may come a word early, the first after it a word late: the mark is
# back at the word cut short or after it, never on a word heard before.
read -r x y <<<"$at"
read -r cut_x cut_y <<<"$cut_at"
[ "$y" -gt "$cut_y" ] || { [ "$y" = "$cut_y" ] && [ "$x" -ge "$cut_x" ]; } ||
    fail "the sentence did not go on from the word cut: the mark at $at after the other program spoke, at $cut_at before"
wait_for_speech "$heard_from"

# The short sentence comes only after the rest of the long one, then the third.
for _ in $(seq 300); do spoken | grep -q ferry && break; sleep 0.1; done
spoken | grep -q ferry || fail "the third sentence was not spoken"
sleep 1
spd-say -w -P message "Another program speaks, and the reader waits until it has ended." &
other=$!
pids+=("$other")
for _ in $(seq 100); do [ "$(given cross)" -ge 2 ] && break; sleep 0.05; done
[ "$(given cross)" -ge 2 ] || fail "the third sentence was not given to the service again"
key "$win" alt+s
stopped_at=$(now)
wait "$other" || fail "spd-say failed"
echo "the other program's message ended $(($(now) - stopped_at)) ms after Stop"
sleep 1.5 # a sentence sent again would be spoken at once
[ "$(spoken | grep -c cross)" = 1 ] || fail "the sentence was spoken after Stop"
[ "$(spoken | tail -n 1)" = OTHER ] || fail "the service spoke after the other program's message: $(spoken | tail -n 1)"
key "$win" alt+r
for _ in $(seq 100); do [ "$(spoken | grep -c ferry)" = 2 ] && break; sleep 0.1; done
close_reader
echo "the service spoke:"
spoken | sed 's/^/  /'
echo "the service spoke the rest of the first sentence $(sent_after_end 3) ms after the other program's message ended"
mapfile -t texts < <(spoken)
rest=${texts[2]# }
[ "${#texts[@]}" -ge 4 ] && [ "${texts[1]}" = OTHER ] && [ "${#rest}" -lt "${#texts[0]}" ] &&
    [[ ${texts[0]} == *"$rest" ]] && [[ ${texts[3]} == *"tide turned." ]] ||
    fail "the service did not speak the rest of the long sentence, from the word cut, before the short one"
[ "${#texts[@]}" = 7 ] && [[ ${texts[4]} == *ferry* ]] && [ "${texts[5]}" = OTHER ] && [ "${texts[6]}" = "${texts[4]}" ] ||
    fail "Read after Stop did not begin with the sentence stopped"
echo PASS
