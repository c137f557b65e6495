#!/usr/bin/env bash
# End to end through the desktop's speech service under key echo, as a screen reader gives it:
# the real window under Xvfb with [Voice] Engine=speech-dispatcher, a private Speech Dispatcher
# (espeak-ng module) playing into a private PulseAudio null sink, and a book of a long sentence and
# a short one. While the long one is read a second client says "left alt" at the service's
# "message" priority every four seconds, each cutting the reader's sentence short. The sentence
# still ends and the short one follows; every piece of it the service speaks after a cut goes on
# from the word cut, and no word begins more than two of them.
#   service-key-echo.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" e2e-key-echo

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
printf '%s\r\n%s\r\n' \
    "The boats that came up the river from the sea waited at the bend below the town for the tide to turn, and their crews sat on the wall and watched the water go by while the gulls cried over the mud and the light went out of the sky above the hills." \
    "Then the tide turned." \
    >"$work/Pathwend.rtf"
printf '[Voice]\r\nEngine=speech-dispatcher\r\n' >"$work/pathwend.INI"

start_display
start_sound
start_logged_service
# The texts the service spoke, one a line: the reader's without their marks, the echo as ECHO.
spoken() { service_spoken | sed 's/^ *//; s/^left alt.*/ECHO/'; }
turned() { spoken | grep -q "tide turned"; }

open_reader
key "$win" alt+r
wait_until 60 eval 'spoken | grep -q boats' || fail "the reader's sentence was not spoken"
echoes=0
until turned; do
    [ "$echoes" -lt 30 ] || fail "the long sentence did not end under key echo: $(spoken)"
    sleep 4
    spd-say -w -P message "left alt" || fail "spd-say failed"
    echoes=$((echoes + 1))
done
close_reader
echo "the service spoke, under $echoes key echoes:"
spoken | sed 's/^/  /'
mapfile -t texts < <(spoken | grep -v ECHO | grep -v "tide turned")
[ "${#texts[@]}" -ge 3 ] || fail "the key echo cut the sentence short fewer than twice"
# Each piece after the first is the end of the one before (or the same, cut before its first word).
for ((i = 1; i < ${#texts[@]}; i++)); do
    [ "${#texts[i]}" -le "${#texts[i - 1]}" ] && [[ ${texts[i - 1]} == *"${texts[i]}" ]] ||
        fail "piece $i did not go on from a word of the one before: '${texts[i]}'"
done
# No word begins three pieces: it would have been heard three times.
for ((i = 2; i < ${#texts[@]}; i++)); do
    [ "${texts[i]}" != "${texts[i - 2]}" ] || fail "three pieces begin with the same word: '${texts[i]}'"
done
echo PASS
