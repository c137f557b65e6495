#!/usr/bin/env bash
# Start-up of the reader until its window shows the shipped book, against a bare Qt window of the
# same size with an empty text view (target: within 1.2x), with a session bus and without one, and
# the reader's peak memory with a generated 1 MB book loaded.
# Both programs run on one Xvfb server (Qt's offscreen platform when Xvfb is missing) with
# PATHWEND_EXIT_AFTER_SHOW set: a switch for this benchmark only, which makes them quit right after
# their first paint. The reader runs as a copy in a temporary folder, so that the settings file it
# writes at exit is not the one beside the build's executable.
# The installed program is measured too: the one under <prefix> when given (/usr for the Debian
# package), else the build installed into a temporary prefix with `cmake --install`. It starts in a
# folder without the book, so it finds the installed one.
# Usage: bench/bench-startup.sh <builddir> [<prefix>]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
prefix=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
book_dir="$here/../resources"
runs=11
reader="$build/pathwend"
bare="$build/bench/bare_window_bench"
generator="$build/bench/rtf_bench"
for exe in "$reader" "$bare" "$generator"; do
  [ -x "$exe" ] || { echo "missing $exe: build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb_pid=""
bus_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
cp "$reader" "$tmp/pathwend"
if [ -z "$prefix" ]; then
  prefix="$tmp/prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi
installed="$prefix/bin/pathwend"
[ -x "$installed" ] || { echo "missing $installed" >&2; exit 1; }
mkdir -p "$tmp/elsewhere"

if command -v Xvfb >/dev/null; then
  display=90
  while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  platform="Xvfb"
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen"
fi
export PATHWEND_EXIT_AFTER_SHOW=1

# Runs "$@" in directory $1 once; appends "wall cpu paint" in milliseconds to the file named by $2:
# the time until the program ended, its CPU time (user + system), and the time until its window
# first painted (what a user waits for; the program prints the moment).
time_once() {
  local dir=$1 out=$2
  shift 2
  local start end cpu
  start=$EPOCHREALTIME
  cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$dir" && "$@" >"$tmp/painted" 2>/dev/null); } 2>&1)
  end=$EPOCHREALTIME
  local painted
  painted=$(awk '$1 == "painted" { print $2; exit }' "$tmp/painted")
  awk -v s="$start" -v e="$end" -v c="$cpu" -v p="${painted:-0}" 'BEGIN {
    split(c, t, " "); printf "%d %d %d\n", (e - s) * 1000, (t[1] + t[2]) * 1000, (p > 0 ? p / 1000 - s * 1000 : -1) }' >>"$out"
}
# "best median" of column $2 of a file of time_once lines.
best_median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ a[NR] = $1 } END { print a[1], a[int((NR + 1) / 2)] }'
}
# "best median" of the wall times, then of the CPU times, then of the times to the first paint.
summary() {
  echo "$(best_median "$1" 1) $(best_median "$1" 2) $(best_median "$1" 3)"
}

# The installed program, as a user starts it: outside the folder of the book, in the user's own
# environment but for its settings, which go to a config folder that holds links to everything
# else of the user's (the sound server's cookie, fonts' settings, ...), so that the settings it
# writes at exit are not the user's and everything else is found as usual.
user_config=${XDG_CONFIG_HOME:-$HOME/.config}
mkdir -p "$tmp/config"
for entry in "$user_config"/* "$user_config"/.[!.]*; do
  [ -e "$entry" ] && [ "$(basename "$entry")" != pathwend ] && ln -s "$entry" "$tmp/config/"
done

# One unmeasured run of each warms the file cache. Then the three take turns, so that a change in
# the machine's load while the benchmark runs falls on all of them alike. Each round runs in the
# environment given: with a session bus, and without one (no address, and a runtime folder
# without a bus socket), where nothing may start one.
round() {
  local label=$1 t="$tmp/$2"
  shift 2
  mkdir -p "$t"
  (cd "$book_dir" && env "$@" "$tmp/pathwend" >/dev/null 2>&1) || true
  env "$@" "$bare" >/dev/null 2>&1 || true
  (cd "$tmp/elsewhere" && env "$@" XDG_CONFIG_HOME="$tmp/config" "$installed" >/dev/null 2>&1) || true
  for _ in $(seq "$runs"); do
    time_once "$book_dir" "$t/ours.times" env "$@" "$tmp/pathwend"
    time_once "$tmp" "$t/bare.times" env "$@" "$bare"
    time_once "$tmp/elsewhere" "$t/installed.times" env "$@" XDG_CONFIG_HOME="$tmp/config" "$installed"
  done
  read -r ours_wall ours_wall_median ours_cpu ours_cpu_median ours_paint ours_paint_median < <(summary "$t/ours.times")
  read -r bare_wall bare_wall_median bare_cpu bare_cpu_median bare_paint bare_paint_median < <(summary "$t/bare.times")
  read -r inst_wall inst_wall_median inst_cpu inst_cpu_median inst_paint inst_paint_median < <(summary "$t/installed.times")
  echo "$label (best / median of $runs, ms):"
  echo "  pathwend with the shipped book: window $ours_paint / $ours_paint_median; to exit $ours_wall / $ours_wall_median; CPU $ours_cpu / $ours_cpu_median"
  echo "  bare Qt window, empty view:     window $bare_paint / $bare_paint_median; to exit $bare_wall / $bare_wall_median; CPU $bare_cpu / $bare_cpu_median"
  echo "  installed pathwend:             window $inst_paint / $inst_paint_median; to exit $inst_wall / $inst_wall_median; CPU $inst_cpu / $inst_cpu_median"
  awk -v o="$ours_paint" -v om="$ours_paint_median" -v i="$inst_paint" -v im="$inst_paint_median" \
      -v b="$bare_paint" -v bm="$bare_paint_median" 'BEGIN {
    printf "  window shown, pathwend / bare: %.2fx best, %.2fx median; installed / bare: %.2fx best, %.2fx median (target: within 1.2x)\n", o / b, om / bm, i / b, im / bm
  }'
}
echo "platform: $platform, $runs runs each; book: $(stat -c %s "$book_dir/Pathwend.rtf") bytes; installed: $installed"
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$tmp/bus.address" 4>"$tmp/bus.pid" </dev/null >/dev/null 2>&1
  bus_address=$(head -n 1 "$tmp/bus.address")
  bus_pid=$(head -n 1 "$tmp/bus.pid")
  round "with a session bus" bus DBUS_SESSION_BUS_ADDRESS="$bus_address"
fi
mkdir -p "$tmp/runtime"
round "without a session bus" nobus -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$tmp/runtime"

mkdir -p "$tmp/big"
"$generator" generate "$tmp/big/Pathwend.rtf" $((1024 * 1024)) >/dev/null
peak() { (cd "$1" && /usr/bin/time -f %M "${@:2}" 2>&1 >/dev/null | tail -1); }
echo "peak memory, pathwend with a generated $(stat -c %s "$tmp/big/Pathwend.rtf")-byte book: $(peak "$tmp/big" "$tmp/pathwend") KiB"
echo "peak memory, pathwend with the shipped book: $(peak "$book_dir" "$tmp/pathwend") KiB"
echo "peak memory, bare Qt window: $(peak "$tmp" "$bare") KiB"
