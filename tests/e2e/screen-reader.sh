#!/usr/bin/env bash
# Beside a screen reader: the session's AT-SPI says one runs (org.a11y.Status ScreenReaderEnabled,
# as Orca sets it), on a private session bus (run under dbus-run-session) with at-spi2-core's bus,
# the real window under Xvfb, a private Speech Dispatcher and a PulseAudio null sink. With no
# engine chosen in the settings the reader speaks through the speech service, so the screen
# reader's messages and the book come one at a time from one queue, and the status line says so;
# an engine the listener chose (the built-in espeak-ng voice) is kept, and the status line says that.
#   screen-reader.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" e2e-screen-reader

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
printf '%s\r\n%s\r\n' "The boats waited at the bend below the town for the tide." "Then the tide turned." \
    >"$work/Pathwend.rtf"

start_display
start_sound
start_logged_service
start_a11y_bus
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null ||
    fail "ScreenReaderEnabled could not be set"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# No engine chosen: the speech service reads.
open_reader
said=$(/usr/bin/python3 "$src/tests/e2e/atspi-client.py" status "A screen reader is running") ||
    fail "the status line did not say which engine reads"
echo "status line: $said"
[[ $said == *"speech service"* ]] || fail "the status line did not name the speech service: $said"
key "$win" alt+r
wait_until 60 eval 'service_spoken | grep -q boats' || fail "the book was not read through the speech service"
echo "read through the speech service: $(service_spoken | head -n 1)"
close_reader

# The listener's own choice stands.
printf '[Voice]\r\nEngine=espeak-ng\r\n' >"$work/pathwend.INI"
: >"$service_log"
open_reader
said=$(/usr/bin/python3 "$src/tests/e2e/atspi-client.py" status "A screen reader is running") ||
    fail "the status line did not say which engine reads"
echo "status line: $said"
[[ $said == *"its own voices"* ]] || fail "the status line did not name the reader's own voices: $said"
from=$(seconds)
key "$win" alt+r
wait_for_speech "$from" "with the reader's own voices"
! service_spoken | grep -q boats || fail "the speech service read though the listener chose the built-in voices"
close_reader
echo PASS
