#!/usr/bin/env bash
# The listener's controls as a person uses them: the real window under Xvfb on a private session
# bus. A right-click opens the book view's context menu, Faster is chosen from it with the
# keyboard, Ctrl+Up is pressed, and the settings file must hold the new rate; the window is on the
# bus as a media player. A screenshot of the menu with its Voice list open is taken.
#   voice-menu.sh BUILD_DIR SOURCE_DIR [SCREENSHOT.png]
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
shot=${3:-}
. "$src/tests/e2e/session.sh" voice

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"

start_display

(cd "$work" && exec ./pathwend) 2>"$work/stderr" &
app=$!
pids+=($app)
win=$(find_window 'Recitron for Tolliver')
[ -n "$win" ] || fail "the window did not appear"
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || true
rate() { grep -i '^Rate=' "$work/pathwend.INI" 2>/dev/null | tr -d '\r' | cut -d= -f2; }
menu() { xdotool mousemove --window "$win" 200 200 click 3; sleep 0.7; }

# The context menu: the last three items are Faster, Slower, Normal speed.
menu
xdotool key Up Up Up Return
sleep 0.5
[ "$(rate)" = 200 ] || fail "Faster from the menu left the rate at '$(rate)'"
xdotool key --clearmodifiers ctrl+Up
sleep 0.5
[ "$(rate)" = 225 ] || fail "Ctrl+Up left the rate at '$(rate)'"
echo "rate after Faster and Ctrl+Up: $(rate)"

# The Voice list, the current voice checked.
menu
xdotool key Up Up Up Up Up Right
sleep 0.7
[ -n "$shot" ] && import -window root "$shot"
xdotool key Escape Escape
sleep 0.3

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q 'org.mpris.MediaPlayer2.pathwend' ||
        fail "the reader is not on the session bus"
    echo "on the bus as org.mpris.MediaPlayer2.pathwend"
fi
kill -0 "$app" 2>/dev/null || fail "the reader ended"
echo "settings file:"; cat "$work/pathwend.INI"
echo PASS
