#!/usr/bin/env bash
# End to end, as a crash or a power loss would end a pass: under Xvfb, speaking into a private
# PulseAudio null sink, keys through the X server. Ctrl+PageDown goes to the first chapter and Read
# reads on; the place in the settings file follows the paragraphs as they are heard. The reader is
# killed (SIGKILL) at once after a paragraph's place was stored: the settings file is whole, and
# the next run reads on from that paragraph, not from where the pass began.
#   crash.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
. "$src/tests/e2e/session.sh" crash

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
start_display
start_sound

open_reader
key "$win" ctrl+Next
key "$win" alt+r
began=$(next_place "")
second=$(next_place "$began")
third=$(next_place "$second")
kill -9 "$app"
wait "$app" 2>/dev/null || true
echo "places stored while reading: $began (where the pass began), $second, $third"
[ "$second" -gt "$began" ] && [ "$third" -gt "$second" ] || fail "the stored place did not move on"
# Whole: every line is a section, a key or blank, and the place and the book are there.
bad=$(tr -d '\r' <"$work/pathwend.INI" | grep -cvE '^(\[[A-Za-z]+\]|[A-Za-z]+=[-0-9a-f]*|)$' || true)
[ "$bad" = 0 ] || fail "the settings file is not whole: $(cat "$work/pathwend.INI")"
[ "$(reading_setting Position)" = "$third" ] && [ -n "$(reading_setting Book)" ] ||
    fail "the settings file lost the place: $(cat "$work/pathwend.INI")"

# The next run reads on from that paragraph.
open_reader
start=$(seconds)
key "$win" alt+r
wait_for_speech "$start"
key "$win" alt+s
close_reader
after=$(reading_setting Position)
echo "stored place after the restart, Read and Stop: $after"
[ -n "$after" ] && [ "$after" -ge "$third" ] && [ $((after - third)) -lt 2000 ] ||
    fail "reading did not go on from the stored paragraph ($third -> $after)"
echo PASS
