#!/usr/bin/env bash
# The window for a screen reader and the keyboard alone, through the desktop's real accessibility
# interface: at-spi2-core's bus is started on a private session bus and the reader runs with
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 under Xvfb, speaking into a private null sink. A pyatspi
# client (atspi-client.py) checks the tree and follows the focus while keys are pressed through the
# X server. A second run of the client reads beside it as a screen reader would listen. Then the
# accessibility bus goes away under the running window, which must still read
# and close; and a second run starts under a bus that hangs (stopped), and must start, read and
# close as well. A screenshot shows the focus mark on a link.
#   accessibility.sh BUILD_DIR SOURCE_DIR [SCREENSHOT.png]      (under dbus-run-session)
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
shot=${3:-}
. "$src/tests/e2e/session.sh" access
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run under dbus-run-session"

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
# The desktop's URL handler, as the reader finds it on PATH: it notes what it is given.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

start_display
start_sound

# The accessibility bus (start_a11y_bus) as a desktop session starts it; the registry comes with
# its first client.
# Starts the reader (app, win); took: how many milliseconds its window took to appear.
start_reader() {
    local started; started=$(now)
    (cd "$work" && PATH="$work/bin:$PATH" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec ./pathwend) 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver' 90)
    [ -n "$win" ] || { cat "$work/stderr" >&2; fail "the window did not appear"; }
    took=$(($(now) - started))
}
# Alt+R must be heard; Alt+S and Alt+C must close the window.
read_and_close() {
    local from; from=$(seconds)
    key "$win" alt+r
    for _ in $(seq 300); do [ "$(seconds)" -ge $((from + 6)) ] && break; sleep 0.1; done
    local level; level=$(rms "$from" 6)
    loud "$level" || fail "nothing was heard after Alt+R $1 (RMS $level)"
    key "$win" alt+s
    key "$win" alt+c
    for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "the window did not close $1"
    wait "$app" || fail "the reader failed $1"
    echo "read (RMS $level) and closed $1"
}

start_a11y_bus
start_reader
echo "window up in $took ms under a running accessibility bus"
xdotool windowfocus --sync "$win" 2>/dev/null || true
/usr/bin/python3 "$src/tests/e2e/atspi-client.py" "$work/opened" || fail "the accessibility client failed"

if [ -n "$shot" ]; then # the focus mark on the first link: Read left the focus in the view
    for _ in 1 2 3 4 5; do key "$win" Tab; done
    sleep 0.5
    import -window root "$shot"
fi

# Reading beside a screen reader: no selection or focus event, the caret on the sentence heard.
/usr/bin/python3 "$src/tests/e2e/atspi-client.py" "$work/opened" reading || fail "reading beside a screen reader failed"
# Every action heard: a second window, on a book with chapters, for a client that follows the
# status bar.
key "$win" alt+c
for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || fail "the reader failed closing before the status bar's run"
rm -f "$work/pathwend.INI"
start_reader
xdotool windowfocus --sync "$win" 2>/dev/null || true
/usr/bin/python3 "$src/tests/e2e/atspi-client.py" actions-heard || fail "the status bar's client failed"

# The accessibility bus goes away under the running window.
kill "$a11y"
for _ in $(seq 100); do kill -0 "$a11y" 2>/dev/null || break; sleep 0.05; done
key "$win" Tab
read_and_close "after the accessibility bus went away"

# A bus that hangs: its launcher is stopped and answers nothing.
start_a11y_bus
kill -STOP "$a11y"
start_reader
echo "window up in $took ms under a hung accessibility bus"
read_and_close "under a hung accessibility bus"
kill -CONT "$a11y"
echo PASS
