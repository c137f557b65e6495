#!/usr/bin/env bash
# Start-up of the reader until its window shows the shipped book, against the floor: Qt alone
# showing the same book (book_window_bench: a window of the reader's size whose read-only text
# view is given the book as HTML, made here by `unrtf --html` with its fonts and colours, before it
# first shows). Target: within 1.15x, with a session bus and without one, the median of 11
# interleaved pairs (the reader's run and the floor's right after it). Shown beside them, for where
# the time goes: a bare Qt window with an empty view, and the installed program. Then, where
# valgrind is installed, the instructions of each from exec to its first paint (callgrind; they
# repeat from run to run where times on a shared machine do not), with the objects that take
# them, and the reader's peak memory with a generated 1 MB book loaded.
# Every program runs on one Xvfb server (Qt's offscreen platform when Xvfb is missing) with
# PATHWEND_EXIT_AFTER_SHOW set: a switch for this benchmark only, which makes them print the moment
# their first paint is complete and quit. The reader runs as a copy in a temporary folder, so that
# the settings file it writes at exit is not the one beside the build's executable.
# The installed program is measured too: the one under <prefix> when given (/usr for the Debian
# package), else the build installed into a temporary prefix with `cmake --install`. It starts in a
# folder without the book, so it finds the installed one.
# Usage: bench/bench-startup.sh <builddir> [<prefix>]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
prefix=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
book_dir="$here/../resources"
runs=${PATHWEND_BENCH_RUNS:-11}
reader="$build/pathwend"
floor="$build/bench/book_window_bench"
bare="$build/bench/bare_window_bench"
generator="$build/bench/rtf_bench"
for exe in "$reader" "$floor" "$bare" "$generator"; do
  [ -x "$exe" ] || { echo "missing $exe: build it first" >&2; exit 1; }
done
command -v unrtf >/dev/null || { echo "unrtf is missing (scripts/install-deps.sh bench installs it)" >&2; exit 1; }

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
cp "$build/pathwend-engines.so" "$tmp/" # the speech engines, opened from beside the program
unrtf --html "$book_dir/Pathwend.rtf" >"$tmp/Pathwend.html" 2>/dev/null
if [ -z "$prefix" ]; then
  prefix="$tmp/prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi
installed="$prefix/bin/pathwend"
[ -x "$installed" ] || { echo "missing $installed" >&2; exit 1; }
mkdir -p "$tmp/elsewhere"

if command -v Xvfb >/dev/null; then
  # Xvfb picks a free display itself, so that benchmarks and tests running beside this one keep theirs.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
  platform="Xvfb"
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen"
fi
export PATHWEND_EXIT_AFTER_SHOW=1

# Runs "$@" in directory $1 once; appends "wall cpu paint" in milliseconds to the file named by $2:
# the time until the program ended, its CPU time (user + system), and the time until its first
# paint was complete (what a user waits for; the program prints the moment).
time_once() {
  local dir=$1 out=$2
  shift 2
  local start end cpu
  start=$EPOCHREALTIME
  cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$dir" && "$@" >"$tmp/painted" 2>/dev/null || true); } 2>&1)
  end=$EPOCHREALTIME
  local painted
  painted=$(awk '$1 == "painted" { print $2; exit }' "$tmp/painted")
  awk -v s="$start" -v e="$end" -v c="$cpu" -v p="${painted:-0}" 'BEGIN {
    split(c, t, " "); printf "%.1f %d %.1f\n", (e - s) * 1000, (t[1] + t[2]) * 1000, (p > 0 ? p / 1000 - s * 1000 : -1) }' >>"$out"
}
# "median (lowest..highest)" of the numbers on stdin.
median_range() {
  sort -g | awk '{ v[NR] = $1 } END { printf "%s (%s..%s)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
column() { awk -v c="$2" '{ print $c }' "$1"; }
# "first paint; to exit; CPU" of a file of time_once lines, each as median (range).
summary() {
  echo "window $(column "$1" 3 | median_range); to exit $(column "$1" 1 | median_range); CPU $(column "$1" 2 | median_range)"
}
load() { cut -d ' ' -f 1 /proc/loadavg; }

# The installed program, as a user starts it: outside the folder of the book, in the user's own
# environment but for its settings, which go to a config folder that holds links to everything
# else of the user's (the sound server's cookie, fonts' settings, ...), so that the settings it
# writes at exit are not the user's and everything else is found as usual.
user_config=${XDG_CONFIG_HOME:-$HOME/.config}
mkdir -p "$tmp/config"
for entry in "$user_config"/* "$user_config"/.[!.]*; do
  [ -e "$entry" ] && [ "$(basename "$entry")" != pathwend ] && ln -s "$entry" "$tmp/config/"
done

# One unmeasured run of each warms the file cache. Then they take turns, the floor right after the
# reader, so that a change in the machine's load while the benchmark runs falls on all of them
# alike. Each round runs in the environment given: with a session bus, and without one (no
# address, and a runtime folder without a bus socket), where nothing may start one. The reader
# stays off the bus by itself there; the Qt programs are given an address that is refused at once,
# or libdbus would try to autolaunch a bus for them, which the reader never pays for.
round() {
  local label=$1 t="$tmp/$2" qt_env=$3
  shift 3
  mkdir -p "$t"
  (cd "$book_dir" && env "$@" "$tmp/pathwend" >/dev/null 2>&1) || true
  env "$@" $qt_env "$floor" "$tmp/Pathwend.html" >/dev/null 2>&1 || true
  env "$@" $qt_env "$bare" >/dev/null 2>&1 || true
  (cd "$tmp/elsewhere" && env "$@" XDG_CONFIG_HOME="$tmp/config" "$installed" >/dev/null 2>&1) || true
  local load_before
  load_before=$(load)
  for _ in $(seq "$runs"); do
    time_once "$book_dir" "$t/ours.times" env "$@" "$tmp/pathwend"
    time_once "$tmp" "$t/floor.times" env "$@" $qt_env "$floor" "$tmp/Pathwend.html"
    time_once "$tmp" "$t/bare.times" env "$@" $qt_env "$bare"
    time_once "$tmp/elsewhere" "$t/installed.times" env "$@" XDG_CONFIG_HOME="$tmp/config" "$installed"
  done
  echo "$label ($runs runs each, ms, median (range); load average $load_before before, $(load) after):"
  echo "  pathwend with the shipped book: $(summary "$t/ours.times")"
  echo "  floor, Qt showing the book:     $(summary "$t/floor.times")"
  echo "  bare Qt window, empty view:     $(summary "$t/bare.times")"
  echo "  installed pathwend:             $(summary "$t/installed.times")"
  local ratio
  for ratio in ours installed; do
    paste -d ' ' <(column "$t/$ratio.times" 3) <(column "$t/floor.times" 3) |
      awk '{ printf "%.3f\n", $1 / $2 }' >"$t/$ratio.ratios"
  done
  echo "  window shown against the floor, pair by pair: pathwend $(median_range <"$t/ours.ratios")x," \
       "installed $(median_range <"$t/installed.ratios")x (target: within 1.15x)"
}

# Instructions from exec to the end of the first paint: callgrind writes its counts out as the
# program marks its first paint, then again at exit; the first part is the one wanted. The lowest of
# three runs: under callgrind a paint comes so late that Qt's timers may lay out more text before it.
#   instructions NAME DIR [VARIABLE=VALUE | -u VARIABLE]... -- PROGRAM [ARGUMENT]...
instructions() {
  local name=$1 dir=$2 environment=()
  shift 2
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  local best=0 part count
  for _ in 1 2 3; do
    rm -f "$tmp/cg.$name".[0-9]*
    (cd "$dir" && env "${environment[@]}" valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.$name.%p" \
        --dump-before='*QuitAfterFirstPaint::MarkPainted*' "$@" >/dev/null 2>&1) || true
    part=$(ls "$tmp/cg.$name".*.1 2>/dev/null | head -n 1)
    [ -n "$part" ] || continue
    count=$(awk '/^summary:/ { print $2 }' "$part")
    if [ "$best" = 0 ] || [ "$count" -lt "$best" ]; then best=$count; cp "$part" "$tmp/cg.$name"; fi
  done
  echo "$best"
}
# Self instructions of each object (library or program) in a callgrind file: "count object".
by_object() {
  awk 'function named(s,   id) {
         if (!match(s, /^\([0-9]+\)/)) return s
         id = substr(s, 1, RLENGTH); if (length(s) > RLENGTH) name[id] = substr(s, RLENGTH + 2); return name[id]
       }
       /^ob=/ { ob = named(substr($0, 4)); next }
       /^cob=/ { named(substr($0, 5)); next }
       /^calls=/ { call = 1; next }
       /^[0-9+*-]/ { if (call) { call = 0; next } if (split($0, f, " ") >= 2) cost[ob] += f[2] }
       END { for (o in cost) { n = split(o, p, "/"); print cost[o], p[n] } }' "$1"
}
count_round() {
  local label=$1 qt_env=$2
  shift 2
  local ours floor_count bare_count
  ours=$(instructions ours "$book_dir" "$@" -- "$tmp/pathwend")
  floor_count=$(instructions floor "$tmp" "$@" $qt_env -- "$floor" "$tmp/Pathwend.html")
  bare_count=$(instructions bare "$tmp" "$@" $qt_env -- "$bare")
  awk -v l="$label" -v o="$ours" -v f="$floor_count" -v b="$bare_count" 'BEGIN {
    printf "instructions to the first paint, %s: pathwend %.1fM, floor %.1fM (%.2fx), bare window %.1fM\n", l, o / 1e6, f / 1e6, (f > 0 ? o / f : 0), b / 1e6 }'
}

echo "platform: $platform; book: $(stat -c %s "$book_dir/Pathwend.rtf") bytes of RTF, $(stat -c %s "$tmp/Pathwend.html") of HTML; installed: $installed"
mkdir -p "$tmp/runtime"
chmod 700 "$tmp/runtime"
no_bus=(-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$tmp/runtime")
refused_bus="DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null"
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$tmp/bus.address" 4>"$tmp/bus.pid" </dev/null >/dev/null 2>&1
  bus_address=$(head -n 1 "$tmp/bus.address")
  bus_pid=$(head -n 1 "$tmp/bus.pid")
  round "with a session bus" bus "" DBUS_SESSION_BUS_ADDRESS="$bus_address"
fi
round "without a session bus" nobus "$refused_bus" "${no_bus[@]}"

if command -v valgrind >/dev/null; then
  [ -n "$bus_pid" ] && count_round "with a session bus" "" DBUS_SESSION_BUS_ADDRESS="$bus_address"
  count_round "without a session bus" "$refused_bus" "${no_bus[@]}"
  echo "where they go without a bus (self instructions of each object, millions; the largest differences):"
  join -a 1 -a 2 -e 0 -o 0,1.1,2.1 -1 2 -2 2 <(by_object "$tmp/cg.ours" | sort -k 2,2) \
      <(by_object "$tmp/cg.floor" | sort -k 2,2) |
    awk '{ d = $2 - $3; printf "%d %-36s pathwend %7.1f  floor %7.1f\n", (d < 0 ? -d : d), $1, $2 / 1e6, $3 / 1e6 }' |
    sort -rn | head -n 10 | cut -d ' ' -f 2- | sed 's/^/  /'
fi

mkdir -p "$tmp/big"
"$generator" generate "$tmp/big/Pathwend.rtf" $((1024 * 1024)) >/dev/null
peak() { (cd "$1" && /usr/bin/time -f %M "${@:2}" 2>&1 >/dev/null | tail -1); }
echo "peak memory, pathwend with a generated $(stat -c %s "$tmp/big/Pathwend.rtf")-byte book: $(peak "$tmp/big" "$tmp/pathwend") KiB"
echo "peak memory, pathwend with the shipped book: $(peak "$book_dir" "$tmp/pathwend") KiB"
echo "peak memory, floor with the shipped book: $(peak "$tmp" "$floor" "$tmp/Pathwend.html") KiB"
