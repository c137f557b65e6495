#!/usr/bin/env bash
# The window on a small screen and under a dark style sheet, under Xvfb and through the X server:
# at QT_SCALE_FACTOR=2 on a 1280 x 800 screen the whole window is on the screen, also from a
# stored place beyond its edge, and Tab then Return reach and press Close. Under a style sheet
# that darkens every text view, the book keeps its light page (sampled from the screen).
#   screen-fit.sh BUILD_DIR SOURCE_DIR [DARK-SCREENSHOT.png] [SCALED-SCREENSHOT.png]
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
dark_shot=${3:-}
scaled_shot=${4:-}
. "$src/tests/e2e/session.sh" fit

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
start_display 1280x800
start_sound

# Starts the reader with the environment and arguments given (app, win).
start_reader() {
    (cd "$work" && exec env "$@") 2>>"$work/stderr" &
    app=$!
    pids+=($app)
    win=$(find_window 'Recitron for Tolliver' 60)
    [ -n "$win" ] || { cat "$work/stderr" >&2; fail "the window did not appear"; }
    # Mapped and placed: its geometry stops changing.
    local last="" now
    for _ in $(seq 100); do
        now=$(xdotool getwindowgeometry "$win" 2>/dev/null | tr -d '\n')
        [ -n "$now" ] && [ "$now" = "$last" ] && break
        last=$now
        sleep 0.1
    done
}
wait_closed() {
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "the window did not close $1"
    wait "$app" || fail "the reader failed $1"
}
# The window's place and size on the screen, in the screen's pixels: x y width height.
geometry() {
    xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

for stored in "" "[Metrics]\nLeft=1200\nTop=700\n"; do
    rm -f "$work/pathwend.INI"
    [ -n "$stored" ] && printf "$stored" >"$work/pathwend.INI"
    start_reader QT_SCALE_FACTOR=2 ./pathwend
    read -r x y w h < <(geometry)
    echo "scale factor 2${stored:+, stored place beyond the edge}: window at $x,$y, $w x $h on 1280 x 800"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] ||
        fail "the window is not wholly on the screen: $x,$y $w x $h"
    [ -n "$scaled_shot" ] && [ -z "$stored" ] && import -window root "$scaled_shot"
    # From Read (focused at the start), Tab through the buttons and links to Close, and Return.
    for _ in $(seq 15); do key "$win" Tab; done
    key "$win" Return
    wait_closed "after Return on Close at scale factor 2"
done
echo "Tab and Return reached and pressed Close"

# Every text view dark, as a dark desktop theme's style sheet makes it.
printf 'QTextEdit { background-color: #101010; color: #101010; }\nQWidget { background-color: #202020; color: #e0e0e0; }\n' \
    >"$work/dark.qss"
rm -f "$work/pathwend.INI"
start_reader ./pathwend -stylesheet dark.qss
read -r x y w h < <(geometry)
import -window root "$work/dark.png"
[ -n "$dark_shot" ] && cp "$work/dark.png" "$dark_shot"
# The page: a strip inside the book view, to the right of its centred title lines.
page=$(convert "$work/dark.png" -crop "40x300+$((x + 540))+$((y + 200))" -colorspace Gray -format '%[fx:mean]' info:)
echo "under a dark style sheet the book's page has a mean brightness of $page"
awk -v p="$page" 'BEGIN { exit !(p > 0.8) }' || fail "the book's page is dark under a dark style sheet ($page)"
key "$win" alt+c
wait_closed "under a dark style sheet"
echo PASS
