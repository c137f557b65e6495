#!/usr/bin/env bash
# An installed copy, as a user gets it: the build is installed into a temporary prefix with
# `cmake --install`, then
#   files:  every file of an install is there, and the desktop entry and the AppStream metadata
#           pass desktop-file-validate and `appstreamcli validate --pedantic --no-net` silently;
#   window: the installed window is started under Xvfb from a folder without the book, with HOME at
#           a temporary folder; the book must load, and the bookmark and the position must land in
#           $HOME/.config/pathwend/pathwend.INI and nowhere else. pathwend-export finds the book too.
#   installed.sh files|window BUILD_DIR
set -euo pipefail
check=$1
build=$(cd "$2" && pwd)
. "$(dirname "$0")/../e2e/session.sh" installed

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
app_id=org.example.recitron.pathwend

if [ "$check" = files ]; then
    for f in bin/pathwend bin/pathwend-export lib/pathwend/speech/pathwend-engines.so share/pathwend/Pathwend.rtf share/pathwend/Pathwend.pls \
        "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
        share/man/man1/pathwend.1.gz share/man/man1/pathwend-export.1.gz \
        share/doc/pathwend/copyright share/doc/pathwend/changelog.gz; do
        [ -s "$prefix/$f" ] || fail "$f is not installed"
    done
    for size in 16 22 24 32 48 64 128 256; do
        icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}px icon"
    done
    grep -qx 'Exec=pathwend' "$prefix/share/applications/$app_id.desktop" || fail "Exec is not pathwend"
    grep -qx "Icon=$app_id" "$prefix/share/applications/$app_id.desktop" || fail "Icon is not $app_id"
    out=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    out=$(appstreamcli validate --pedantic --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
        fail "appstreamcli validate: $out"
    [ "$(echo "$out" | grep -cv -e '^$' -e 'Validation was successful')" -eq 0 ] || fail "appstreamcli validate: $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/pathwend.1.gz" 2>"$work/man.err" |
        grep -q 'share/pathwend/Pathwend.rtf' || fail "pathwend.1 does not render"
    [ ! -s "$work/man.err" ] || fail "man warnings: $(cat "$work/man.err")"
    echo PASS
    exit 0
fi

[ "$check" = window ] || fail "unknown check $check"
home="$work/home"
cwd="$work/elsewhere"
mkdir -p "$home" "$cwd"
touch "$work/installed"

# Without the book in the working directory, pathwend-export finds the installed one.
(cd "$cwd" && env -u XDG_CONFIG_HOME HOME="$home" "$prefix/bin/pathwend-export" --transcript) >"$work/transcript" ||
    fail "pathwend-export did not find the book"
[ "$(wc -l <"$work/transcript")" -gt 1000 ] || fail "the transcript is short: $(wc -l <"$work/transcript") lines"

start_display

(cd "$cwd" && exec env -u XDG_CONFIG_HOME HOME="$home" "$prefix/bin/pathwend") 2>"$work/stderr" &
app=$!
pids+=($app)
# The window is waited for as long as the program runs (a loaded machine may make it slow; two
# minutes bound a hang). An error at start-up (no book) is shown in a box before the window.
win=""
for _ in $(seq 1200); do
    win=$(xdotool search --onlyvisible --name 'Recitron for Tolliver' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    xdotool search --onlyvisible --name '^pathwend$' >/dev/null 2>&1 && fail "an error box appeared at start-up"
    kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$work/stderr")"
    sleep 0.1
done
[ -n "$win" ] || fail "the window did not appear in two minutes: $(cat "$work/stderr")"
xdotool windowfocus --sync "$win" 2>/dev/null || true
# Into the book view, to the end of the book, Set Bookmark, then Close: the X server hands the
# keys to the window in this order, so each is handled before the next.
xdotool mousemove --window "$win" 300 300 click 1
xdotool key --clearmodifiers ctrl+End
xdotool key --clearmodifiers alt+b
xdotool key --clearmodifiers alt+c
for _ in $(seq 1200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the window did not close"
wait "$app" || fail "the program ended with status $?: $(cat "$work/stderr")"

ini="$home/.config/pathwend/pathwend.INI"
[ -f "$ini" ] || fail "no $ini; stderr: $(cat "$work/stderr")"
echo "settings file:"; cat "$ini"
cursor=$(tr -d '\r' <"$ini" | awk -F= 'tolower($1) == "cursor" { print $2 }')
# The bookmark's caret is at the end of the book: its text was loaded.
[ "${cursor:-0}" -gt 100000 ] || fail "the bookmark's caret is at ${cursor:-nothing}: no book in the view"
tr -d '\r' <"$ini" | grep -q '^Left=-\?[0-9]' || fail "no window position in the settings file"
# Nothing is written into the installation or the working directory, and no other file holds
# settings (caches such as fontconfig's may come and go under HOME).
written=$(find "$prefix" "$cwd" -newer "$work/installed" 2>/dev/null)
[ -z "$written" ] || fail "written into the installation or the working directory: $written"
others=$(find "$work" -type f ! -path "$ini" -newer "$work/installed" -exec grep -l -i -e '^\[metrics\]' -e '^\[bookmarks\]' {} + || true)
[ -z "$others" ] || fail "settings written elsewhere: $others"
echo PASS
