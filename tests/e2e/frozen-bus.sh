#!/usr/bin/env bash
# Under a session bus whose daemon is stopped (SIGSTOP: it takes connections and answers nothing)
# the window still appears within three seconds and closes on SIGTERM with 0; a SIGTERM sent
# before the window is up ends the reader just as well. Then the same under a stopped
# accessibility bus behind a session bus that answers.
#   frozen-bus.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" frozen-bus
start_display
cp "$build/pathwend" "$build/pathwend-engines.so" "$src/resources/Pathwend.rtf" "$work/"
mkdir -m 700 "$work/data"

# A bus daemon on a socket of its own, its pid in the variable named $2, stopped.
frozen_bus() {
    dbus-daemon --session --address="unix:path=$1" --nofork --print-pid=3 3>"$work/bus.pid" >/dev/null 2>&1 &
    pids+=($!)
    wait_until 60 test -S "$1" || fail "the bus daemon did not start"
    wait_until 60 test -s "$work/bus.pid" || fail "the bus daemon gave no pid"
    printf -v "$2" %s "$(cat "$work/bus.pid")"
    : >"$work/bus.pid"
    kill -STOP "${!2}"
}
# Starts the reader on the bus at $1; took: milliseconds until its window was mapped.
start_reader() {
    local started; started=$(now)
    (cd "$work" && DBUS_SESSION_BUS_ADDRESS="$1" XDG_DATA_HOME="$work/data" HOME="$work" \
        XDG_CONFIG_HOME="$work/config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec ./pathwend) 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver' 60)
    [ -n "$win" ] || fail "the window did not appear: $(cat "$work/stderr")"
    took=$(($(now) - started))
}
# SIGTERM to $1 (default: the reader), which must end the reader ($app: it or its tracer) with 0.
term_and_wait() {
    kill -TERM "${2:-$app}"
    wait_until 30 ended || fail "the reader did not end on SIGTERM $1"
    local status=0
    wait "$app" || status=$?
    [ "$status" = 0 ] || fail "the reader ended with $status on SIGTERM $1: $(cat "$work/stderr")"
}

frozen_bus "$work/session-bus" session
start_reader "unix:path=$work/session-bus"
echo "window up in $took ms under a stopped session bus"
term_and_wait "under a stopped session bus"

# SIGTERM while the reader still waits for the bus.
(cd "$work" && DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus" XDG_DATA_HOME="$work/data" \
    HOME="$work" XDG_CONFIG_HOME="$work/config" exec strace -qq -e trace=connect -o "$work/trace" ./pathwend) \
    2>>"$work/stderr" &
app=$!
pids+=($app)
wait_until 60 grep -q session-bus "$work/trace" || fail "the reader never asked the bus: $(cat "$work/stderr")"
# strace ends with its program's status.
term_and_wait "while waiting for the bus" "$(pgrep -o -P "$app" || true)"

# An accessibility bus that is stopped, behind a session bus that answers and names it: the
# desktop's launcher starts the bus daemon, which is then stopped.
dbus-daemon --session --address="unix:path=$work/live-bus" --nofork >/dev/null 2>&1 &
pids+=($!)
wait_until 60 test -S "$work/live-bus" || fail "the second bus daemon did not start"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/live-bus" /usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
pids+=($launcher)
a11y_address() {
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/live-bus" dbus-send --session --print-reply \
        --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
wait_until 60 a11y_address || fail "the accessibility bus did not start"
# The launcher's bus daemon, found without a pipe: under pipefail a pgrep cut short by head would
# end the script with no word.
a11y_daemon() { a11y=$(pgrep -o -x dbus-daemon -P "$launcher"); }
wait_until 60 a11y_daemon || fail "the accessibility bus daemon was not found"
pids+=($a11y)
kill -STOP "$a11y"
start_reader "unix:path=$work/live-bus"
echo "window up in $took ms under a stopped accessibility bus"
term_and_wait "under a stopped accessibility bus"
echo PASS
