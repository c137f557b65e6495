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

start_reader() {
    (cd "$work" && exec ./pathwend) 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver')
    [ -n "$win" ] || fail "the window did not appear"
    sleep 1
}
closed_within() {
    for _ in $(seq $(($1 * 10))); do kill -0 "$app" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}
# Pixels of the bar under the word being heard, in a shot of the screen.
word_bar_pixels() {
    import -window root "$work/shot.png"
    convert "$work/shot.png" -fuzz 4% -fill black +opaque 'rgb(220,0,90)' -fill white -opaque 'rgb(220,0,90)' \
        -format '%[fx:round(mean*w*h)]' info:
}

# Through the service.
start_reader
quiet_before=$(seconds)
key "$win" alt+r
sleep 8
speech=$(rms "$quiet_before" 8)
echo "speech through the service after Read: RMS $speech"
loud "$speech" || fail "nothing was heard through the service (RMS $speech)"
[ -n "$shots" ] && import -window root "$shots/service-reading.png"
marked=0
for _ in $(seq 6); do
    [ "$(word_bar_pixels)" -gt 20 ] && marked=1 && break
    sleep 0.4
done
[ "$marked" = 1 ] || fail "no word was marked while the service spoke"

key "$win" alt+s
stopped=$(seconds)
sleep 20
last=$(speech_ends "$stopped" 20)
echo "speech ended within ${last} s of Stop"
[ "$last" -le 16 ] || fail "speech went on ${last} s after Stop"

# The service freezes in the middle of a sentence (the daemon and its module): the click on Close
# does not wait for the sentence.
key "$win" alt+r
sleep 4
frozen=$(cat "$service_dir/pid")
kill -STOP "$frozen"
pkill -STOP -f "sd_espeak-ng.*$service_dir" || true
sleep 3
key "$win" alt+c
asked=$(now)
closed_within 5 || fail "the window did not close while the service was frozen"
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
start_reader
key "$win" alt+r
box=$(find_window '^Pathwend$')
[ -n "$box" ] || fail "no question box when the service is missing"
[ -n "$shots" ] && import -window root "$shots/service-missing.png"
quiet_before=$(seconds)
key "$box" Return # Yes, the default button
sleep 6
speech=$(rms "$quiet_before" 6)
echo "speech with the built-in engine after Yes: RMS $speech"
loud "$speech" || fail "nothing was heard after choosing the built-in engine (RMS $speech)"
key "$win" alt+c # waits for the end of the sentence being spoken
closed_within 20 || fail "the window did not close"
grep -qi '^Engine=speech-dispatcher' "$work/pathwend.INI" || fail "the engine setting was changed"
echo PASS
