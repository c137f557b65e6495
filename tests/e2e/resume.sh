#!/usr/bin/env bash
# End to end, as a listener would: under Xvfb, speaking into a private PulseAudio null sink, keys
# through the X server. Ctrl+PageDown goes to the first chapter; Read, then Stop: the voice goes
# quiet at once. Close; the place is in the settings file. Start again and Read: reading goes on
# from that sentence, and Alt+Left twice early in it goes back two sentences, heard at once; Stop
# and Close keep that place.
#   resume.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" resume

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
start_display
start_sound

# First run: read from the first chapter until a paragraph after the one the pass began at has
# been stored, then Stop.
open_reader
key "$win" ctrl+Next
start=$(seconds)
key "$win" alt+r
wait_for_speech "$start"
began=$(next_place "")
next_place "$began" >/dev/null
key "$win" alt+s
stopped=$(seconds)
# Silence cannot be waited for: once the pass has ended (its sentence mark gone), the three seconds
# from the one Stop was pressed in are listened to.
wait_until 60 sentence_mark gone || fail "the sentence stayed marked after Stop"
last=$(speech_ends "$stopped" 3)
echo "speech ended within ${last} s of the second Stop was pressed in"
[ "$last" -le 2 ] || fail "speech went on after Stop"
close_reader
first=$(reading_setting Position)
echo "stored place after Stop: $first"
[ -n "$first" ] && [ "$first" -gt 0 ] || fail "no place stored: $(cat "$work/pathwend.INI")"

# Second run: the caret is back; Read goes on there, and Alt+Left early in that sentence goes back.
open_reader
import -window root "$work/restored.png"
key "$win" alt+r
wait_until 60 sentence_mark shown || fail "no sentence was marked after Read"
key "$win" alt+Left
key "$win" alt+Left
back=$(seconds)
wait_for_speech "$back"
key "$win" alt+s
close_reader
second=$(reading_setting Position)
echo "stored place after Read, Alt+Left and Stop: $second"
[ -n "$second" ] && [ "$second" -gt 0 ] && [ "$second" -lt "$first" ] ||
    fail "Alt+Left did not go back from the stored place ($first -> $second)"
[ $((first - second)) -lt 2000 ] || fail "reading did not go on from the stored place ($first -> $second)"
echo PASS
