#!/usr/bin/env bash
# Beside a real Orca (its debug log), on a private session bus (run under dbus-run-session) with
# at-spi2-core's bus, the real window under Xvfb, a private Speech Dispatcher that both speak
# through and a PulseAudio null sink:
#  - Orca says it runs (ScreenReaderEnabled), so the reader, with no engine set, speaks through
#    the same service, and Orca speaks the status line's message saying so, unasked;
#  - Set Bookmark's message reaches Orca as a notification inside the status bar, and Orca speaks
#    it, though the focus is on a button;
#  - reading while keys are pressed every four seconds (Orca speaks each focus it moves to): the
#    service hands its output module one text at a time, the reader's sentences go on from the
#    word cut and reading moves on. The overlap of the two voices (seconds during which the
#    module was handed a text while it still spoke another) is printed and must be 0.
#   orca.sh BUILD_DIR SOURCE_DIR [SECONDS]    (SECONDS of reading with keys, 24 unless given)
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
session=${3:-24}
. "$src/tests/e2e/session.sh" e2e-orca
command -v orca >/dev/null || fail "orca is not installed"

cp "$build/pathwend" "$build/pathwend-engines.so" "$src/resources/Pathwend.rtf" "$work/"
start_display
start_sound
start_logged_service
start_a11y_bus
orca_log=$work/orca.log
# Orca's own settings stay in the work folder; its speech goes to the private service.
(export HOME=$work/orca-home GSETTINGS_BACKEND=memory
 mkdir -p "$HOME" && exec orca --replace --debug-file="$orca_log") >"$work/orca.out" 2>&1 &
orca=$!
pids+=($orca)
# What the service has spoken (its log is written at once; Orca's debug log only in blocks).
said() { service_spoken | grep -q "^$1"; }
wait_until 120 said "Screen reader on" || fail "Orca did not start: $(tail -n 5 "$work/orca.out")"
# What a desktop session's settings say while Orca is on (the launcher's settings are in memory here).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null ||
    fail "ScreenReaderEnabled could not be set"

open_reader
wait_until 60 said "A screen reader is running, so the reader speaks through the same speech service" ||
    fail "Orca did not speak the reader's first message: $(service_spoken | tail -n 5)"
key "$win" alt+b
wait_until 60 said "Bookmark set in " || fail "Orca did not speak Set Bookmark's message: $(service_spoken | tail -n 5)"

key "$win" alt+r
wait_until 60 grep -q '<mark name="w' "$service_log" ||
    fail "the reader did not speak through the service"
presses=0
until=$(($(now) + session * 1000))
while [ "$(now)" -lt "$until" ]; do
    sleep 4
    if [ $((presses % 2)) = 0 ]; then key "$win" Tab; else key "$win" shift+Tab; fi
    presses=$((presses + 1))
done
key "$win" alt+s
sleep 2
close_reader
kill "$orca"
wait_until 30 eval '! kill -0 "$orca" 2>/dev/null' || fail "Orca did not end"
# Orca's debug log: the notification that showed, and what Orca spoke of it.
for message in "A screen reader is running" "Bookmark set in "; do
    grep -m 1 "OBJECT EVENT: object:state-changed:showing (1, 0, \[notification | $message" "$orca_log" ||
        fail "Orca's log has no notification \"$message...\""
    grep -m 1 "SPEECH OUTPUT: '$message" "$orca_log" || fail "Orca's log does not say it spoke \"$message...\""
done | sed 's/^/  Orca: /'

# The reader's texts carry word marks named w0, w1, ...; Orca's its own.
python3 - "$service_log" <<'PY'
import re, sys
stamp = re.compile(r"^\[\w+ \w+ +\d+ (\d+):(\d+):(\d+) \d+ : (\d+)\]")
texts, speaking, overlap, sends = [], None, 0.0, 0
for line in open(sys.argv[1], errors="replace"):
    m = stamp.match(line)
    if not m:
        continue
    t = (int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3])) + int(m[4]) / 1e6
    if "Command sent to output module: |<speak>" in line:
        sends += 1
        if speaking is not None:
            overlap += t - speaking
        speaking = t
        texts.append(("reader" if 'name="w' in line else "orca", re.sub(r"<[^>]*>", "", line.split("|", 1)[1])))
    elif "while speaking: |702 END" in line or "while speaking: |703 STOP" in line:
        if speaking is not None:
            speaking = None
reader = [t for who, t in texts if who == "reader"]
orca = [t for who, t in texts if who == "orca"]
print(f"the service spoke {len(reader)} texts of the reader and {len(orca)} of Orca, one at a time: "
      f"overlap {overlap:.2f} s")
for who, t in texts[-12:]:
    print(f"  {who}: {t.strip()[:90]}")
if overlap > 0:
    sys.exit("FAIL: the service was handed a text while it spoke another")
if len(reader) < 2 or len(orca) < 2:
    sys.exit("FAIL: the reader and Orca did not both speak")
PY
echo PASS
