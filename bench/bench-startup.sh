#!/usr/bin/env bash
# Start-up of the reader until its window shows the shipped book, against a bare Qt window of the
# same size with an empty text view (target: within 1.5x), and the reader's peak memory with a
# generated 1 MB book loaded.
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
runs=9
reader="$build/pathwend"
bare="$build/bench/bare_window_bench"
generator="$build/bench/rtf_bench"
for exe in "$reader" "$bare" "$generator"; do
  [ -x "$exe" ] || { echo "missing $exe: build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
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
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  platform="Xvfb"
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen"
fi
export PATHWEND_EXIT_AFTER_SHOW=1

# Runs "$@" in directory $1 once; appends "wall cpu" (CPU = user + system), in milliseconds, to
# the file named by $2.
time_once() {
  local dir=$1 out=$2
  shift 2
  local start end cpu
  start=$EPOCHREALTIME
  cpu=$( { TIMEFORMAT='%3U %3S'; time (cd "$dir" && "$@" >/dev/null 2>&1); } 2>&1)
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%d %d\n", (e - s) * 1000, (t[1] + t[2]) * 1000 }' >>"$out"
}
# "best median" of the wall times, then of the CPU times, in a file of time_once lines.
summary() {
  local w c
  w=$(awk '{ print $1 }' "$1" | sort -n | awk '{ a[NR] = $1 } END { print a[1], a[int((NR + 1) / 2)] }')
  c=$(awk '{ print $2 }' "$1" | sort -n | awk '{ a[NR] = $1 } END { print a[1], a[int((NR + 1) / 2)] }')
  echo "$w $c"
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
run_installed() { env XDG_CONFIG_HOME="$tmp/config" "$installed"; }

# One unmeasured run of each warms the file cache. Then the three take turns, so that a change in
# the machine's load while the benchmark runs falls on all of them alike.
(cd "$book_dir" && "$tmp/pathwend" >/dev/null 2>&1) || true
"$bare" >/dev/null 2>&1 || true
(cd "$tmp/elsewhere" && run_installed >/dev/null 2>&1) || true
for _ in $(seq "$runs"); do
  time_once "$book_dir" "$tmp/ours.times" "$tmp/pathwend"
  time_once "$tmp" "$tmp/bare.times" "$bare"
  time_once "$tmp/elsewhere" "$tmp/installed.times" run_installed
done
read -r ours_wall ours_wall_median ours_cpu ours_cpu_median < <(summary "$tmp/ours.times")
read -r bare_wall bare_wall_median bare_cpu bare_cpu_median < <(summary "$tmp/bare.times")
read -r inst_wall inst_wall_median inst_cpu inst_cpu_median < <(summary "$tmp/installed.times")
echo "platform: $platform, $runs runs each; book: $(stat -c %s "$book_dir/Pathwend.rtf") bytes"
echo "pathwend with the shipped book: wall $ours_wall ms best, $ours_wall_median ms median; CPU $ours_cpu ms best, $ours_cpu_median ms median"
echo "bare Qt window, empty view:     wall $bare_wall ms best, $bare_wall_median ms median; CPU $bare_cpu ms best, $bare_cpu_median ms median"
awk -v o="$ours_wall" -v b="$bare_wall" -v oc="$ours_cpu" -v bc="$bare_cpu" 'BEGIN {
  printf "ratio pathwend / bare: %.2fx wall, %.2fx CPU (best of each; target: within 1.5x)\n", o / b, oc / (bc > 0 ? bc : 1)
}'
echo "installed pathwend ($installed, book from $prefix/share/pathwend): wall $inst_wall ms best, $inst_wall_median ms median; CPU $inst_cpu ms best, $inst_cpu_median ms median"
awk -v o="$inst_wall" -v b="$bare_wall" -v oc="$inst_cpu" -v bc="$bare_cpu" 'BEGIN {
  printf "ratio installed pathwend / bare: %.2fx wall, %.2fx CPU (best of each; target: within 1.5x)\n", o / b, oc / (bc > 0 ? bc : 1)
}'

mkdir -p "$tmp/big"
"$generator" generate "$tmp/big/Pathwend.rtf" $((1024 * 1024)) >/dev/null
peak() { (cd "$1" && /usr/bin/time -f %M "${@:2}" 2>&1 >/dev/null | tail -1); }
echo "peak memory, pathwend with a generated $(stat -c %s "$tmp/big/Pathwend.rtf")-byte book: $(peak "$tmp/big" "$tmp/pathwend") KiB"
echo "peak memory, pathwend with the shipped book: $(peak "$book_dir" "$tmp/pathwend") KiB"
echo "peak memory, bare Qt window: $(peak "$tmp" "$bare") KiB"
