#!/usr/bin/env bash
# End to end with a sound server that stops answering, as a person meets it: the private
# PulseAudio server of pulse-null-sink.sh is stopped (SIGSTOP) before start-up and in the middle
# of a sentence. And the ways the window is closed during a sentence: from its frame (cut short at
# once) and by SIGTERM during a pass, as at logout (the position saved, exit code 0).
#   stalled-server.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" stall

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"

start_display
start_sound
server=$(cat "$PATHWEND_PULSE_DIR/runtime/pid")

# Starts the reader; sets app and win once its window is there, and shown the milliseconds it took.
start() {
    local t0; t0=$(now)
    (cd "$work" && exec ./pathwend) 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver' 6)
    [ -n "$win" ] || fail "the window did not appear"
    shown=$(( $(now) - t0 ))
}
# Waits up to $1 tenths of a second for the reader to end; sets status to its exit code.
wait_end() {
    for _ in $(seq "$1"); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && return 1
    status=0
    wait "$app" || status=$?
}

echo "== server stopped before start-up"
kill -STOP "$server"
start
echo "window shown after ${shown} ms"
[ "$shown" -le 2000 ] || fail "the window took ${shown} ms with a stopped server"
t0=$(now)
(cd "$work" && timeout 30 "$build/pathwend-export" --audio "$work/out" --format wav \
    "$src/tests/export/fixtures/three-chapters.rtf" 2>/dev/null) || fail "the export failed"
took=$(( $(now) - t0 ))
echo "export of three chapters took ${took} ms"
[ "$took" -le 5000 ] || fail "the export took ${took} ms with a stopped server"
key "$win" alt+c
wait_end 20 || fail "the window did not close"
kill -CONT "$server"

echo "== server stopped during a sentence, then Alt+C"
start
key "$win" alt+r
sleep 2.5
kill -STOP "$server"
sleep 1
t0=$(now)
key "$win" alt+c
wait_end 50 || fail "the window did not close with a stopped server"
took=$(( $(now) - t0 ))
echo "Alt+C ended the program after ${took} ms (exit code $status)"
[ "$took" -le 1000 ] || fail "Alt+C took ${took} ms"
kill -CONT "$server"

echo "== server stopped during a sentence: the error, then Read again once it answers"
start
key "$win" alt+r
sleep 2.5
kill -STOP "$server"
t0=$(now)
for _ in $(seq 200); do [ "$(windows)" -ge 2 ] && break; sleep 0.05; done
took=$(( $(now) - t0 ))
[ "$(windows)" -ge 2 ] || fail "no error box after ${took} ms"
echo "error box after ${took} ms"
[ "$took" -ge 5000 ] && [ "$took" -le 7000 ] || fail "the error came after ${took} ms, not 5 to 7 s"
kill -CONT "$server"
xdotool key --clearmodifiers Return
sleep 0.5
from=$(seconds)
key "$win" alt+r
sleep 4
speech=$(rms "$from" 4)
echo "speech after Read on the answering server: RMS $speech"
loud "$speech" || fail "nothing was heard once the server answered again"

echo "== SIGTERM during a pass"
sleep 2
kill -TERM "$app"
wait_end 30 || fail "SIGTERM did not end the program"
echo "exit code after SIGTERM: $status"
[ "$status" -eq 0 ] || fail "exit code $status after SIGTERM"
grep -qi '^Left=-\?[0-9]' "$work/pathwend.INI" || fail "no position saved"
cat "$work/pathwend.INI"

echo "== the frame's close during a sentence"
start
key "$win" alt+r
sleep 2.5
t0=$(now)
"$src/tests/e2e/wm-close.py" "$win"
wait_end 50 || fail "the frame's close did not end the program"
took=$(( $(now) - t0 ))
echo "the frame's close ended the program after ${took} ms (exit code $status)"
[ "$took" -le 1000 ] || fail "the sentence was not cut short: the frame's close took ${took} ms"
echo PASS
