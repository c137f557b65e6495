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

open_reader
xdotool windowfocus --sync "$win" 2>/dev/null || true
rate() { grep -i '^Rate=' "$work/pathwend.INI" 2>/dev/null | tr -d '\r' | cut -d= -f2; }
rate_is() { [ "$(rate)" = "$1" ]; }
# Each open menu is a window of the reader's own.
shown() { [ "$(windows)" = "$1" ]; }
# The context menu at X Y. Two right-clicks at one place, in less than the double-click time, would
# make a double click, which opens no menu: each menu is opened at a place of its own.
menu() {
    xdotool mousemove --window "$win" "$1" "$2" click 3
    wait_until 30 shown 2 || fail "the context menu did not open"
}

# The context menu: the last three items are Faster, Slower, Normal speed.
menu 200 200
xdotool key Up Up Up Return
wait_until 30 rate_is 200 || fail "Faster from the menu left the rate at '$(rate)'"
wait_until 30 shown 1 || fail "the context menu stayed open"
xdotool key --clearmodifiers ctrl+Up
wait_until 30 rate_is 225 || fail "Ctrl+Up left the rate at '$(rate)'"
echo "rate after Faster and Ctrl+Up: $(rate)"

# The Voice list, the current voice checked.
menu 250 250
xdotool key Up Up Up Up Up Right
wait_until 30 shown 3 || fail "the Voice list did not open"
[ -n "$shot" ] && import -window root "$shot"
xdotool key Escape Escape
wait_until 30 shown 1 || fail "the menus stayed open"

on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q 'org.mpris.MediaPlayer2.pathwend'
}
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    wait_until 30 on_bus || fail "the reader is not on the session bus"
    echo "on the bus as org.mpris.MediaPlayer2.pathwend"
fi
kill -0 "$app" 2>/dev/null || fail "the reader ended"
echo "settings file:"; cat "$work/pathwend.INI"
echo PASS
