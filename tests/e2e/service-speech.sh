#!/usr/bin/env bash
# End to end through the desktop's speech service: the real window under Xvfb with
# [Voice] Engine=speech-dispatcher, a private Speech Dispatcher (espeak-ng module) playing into a
# private PulseAudio null sink. Read is pressed, speech is heard on the sink and the word being
# heard is marked in the view; Stop silences it. Read again, the service is frozen mid-sentence
# (SIGSTOP), and Alt+C still ends the program within a second. The service the test started is
# ended with no module left behind.
# Then the service is missing and cannot be started: Read shows the cause and offers the built-in
# engine, and Yes reads on with it.
#   service-speech.sh BUILD_DIR SOURCE_DIR [SCREENSHOT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
shots=${3:-}
. "$src/tests/e2e/session.sh" e2e-service

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
printf '[Voice]\r\nEngine=speech-dispatcher\r\n' >"$work/pathwend.INI"

start_display
start_sound
eval "$("$src/tests/e2e/speech-service.sh" start)"
service_dir=$PATHWEND_SPEECHD_DIR

# Whether the bar under the word being heard is in a shot of the screen.
word_marked() { [ "$(mark_pixels 'rgb(220,0,90)' 4%)" -gt 20 ]; }

# Through the service.
open_reader
quiet_before=$(seconds)
key "$win" alt+r
wait_for_speech "$quiet_before" "through the service"
echo "speech through the service after Read: RMS $level"
[ -n "$shots" ] && import -window root "$shots/service-reading.png"
wait_until 30 word_marked || fail "no word was marked while the service spoke"

key "$win" alt+s
stopped=$(seconds)
# Silence cannot be waited for: once the pass has ended (its sentence mark gone) nothing more is
# given to the service, and the seconds from the one Stop was pressed in are listened to until
# four in a row are silent (twenty at most).
wait_until 60 sentence_mark gone || fail "the sentence stayed marked after Stop"
last=$(speech_ends "$stopped" 20 4)
echo "speech ended within ${last} s of Stop"
[ "$last" -le 16 ] || fail "speech went on ${last} s after Stop"

# The service freezes in the middle of a sentence (the daemon and its module): the click on Close
# does not wait for the sentence. It is frozen once speech is heard, and Close is pressed once the
# sink has gone silent.
from=$(seconds)
key "$win" alt+r
wait_for_speech "$from" "after Read again"
frozen=$(cat "$service_dir/pid")
kill -STOP "$frozen"
pkill -STOP -f "sd_espeak-ng.*$service_dir" || true
wait_for_silence "$(seconds)" "with the service frozen"
key "$win" alt+c
asked=$(now)
wait_until 5 ended || fail "the window did not close while the service was frozen"
took=$(($(now) - asked))
echo "closed $took ms after Alt+C with the service frozen"
[ "$took" -le 1000 ] || fail "Close took $took ms with the service frozen"
kill -CONT "$frozen"
pkill -CONT -f "sd_espeak-ng.*$service_dir" || true

"$src/tests/e2e/speech-service.sh" stop "$service_dir"
unset PATHWEND_SPEECHD_DIR
pgrep -f "$service_dir" >/dev/null && fail "the service or its module outlived the test"

# No service, and none can be started for this address: the cause and the offer.
export SPEECHD_ADDRESS="unix_socket:$work/no-service/socket"
open_reader
key "$win" alt+r
box=$(find_window '^Pathwend$')
[ -n "$box" ] || fail "no question box when the service is missing"
[ -n "$shots" ] && import -window root "$shots/service-missing.png"
quiet_before=$(seconds)
key "$box" Return # Yes, the default button
wait_for_speech "$quiet_before" "after choosing the built-in engine"
echo "speech with the built-in engine after Yes: RMS $level"
close_reader
grep -qi '^Engine=speech-dispatcher' "$work/pathwend.INI" || fail "the engine setting was changed"
echo PASS
