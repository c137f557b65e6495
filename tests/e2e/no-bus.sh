#!/usr/bin/env bash
# Without a session bus (no address, and no bus socket in $XDG_RUNTIME_DIR) the reader shows its
# window, stays off the bus and says nothing: nothing in it runs dbus-launch, which libdbus would
# use to autolaunch a bus daemon through the X server.
#   no-bus.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" no-bus
command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps.sh installs it)"
start_display
mkdir -m 700 "$work/runtime"
cp "$src/resources/Pathwend.rtf" "$work/"
# The window quits after its first paint, then everything deferred to after it has had its turn.
(cd "$work" && env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" HOME="$work" \
    XDG_CONFIG_HOME="$work/config" PATHWEND_EXIT_AFTER_SHOW=1 \
    strace -f -qq -e trace=execve -o "$work/trace" "$build/pathwend" >"$work/out" 2>"$work/err") ||
    fail "the reader failed: $(cat "$work/err")"
grep -q '^painted ' "$work/out" || fail "the window did not paint: $(cat "$work/err")"
! grep -q 'dbus-launch' "$work/trace" || fail "the reader tried to autolaunch a bus: $(grep dbus-launch "$work/trace" | head -n 1)"
[ ! -s "$work/err" ] || fail "the reader said something: $(cat "$work/err")"
echo PASS
