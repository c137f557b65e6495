#!/usr/bin/env bash
# Installs, with apt-get, what the asked make targets need and this machine lacks:
#   scripts/install-deps.sh [TARGET...]     (the Makefile passes its goals; none: `build`)
# build, run and package need the compilers and the libraries, run the fonts and the link opener,
# package Debian's packaging tools; test, bench and the sanitizer builds the whole test tool chain,
# bench also the yardsticks it measures against.
#
# A package counts as installed when dpkg's status says installed, triggers-pending or
# triggers-awaiting: its files are in place and it is configured; only a trigger of another
# package (man-db, ldconfig, ...) has not run yet, as while another apt run is at work. Any other
# state (unpacked, half-configured, half-installed, config-files) is left to apt-get, which
# finishes the configuration or the install.
#
# While another apt run or a software centre holds dpkg's lock, this waits for it, saying which
# process holds it, at most PATHWEND_LOCK_WAIT seconds (default 600), then looks again.
set -euo pipefail

build=(
  cmake ninja-build g++ pkg-config ccache dpkg-dev
  qt6-base-dev libgl-dev
  libespeak-ng-dev espeak-ng-data
  libsndfile1-dev libpulse-dev libasound2-dev libspeechd-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswresample-dev libavutil-dev
  libtag1-dev libzip-dev
  festival-dev libestools-dev flite1-dev libsoxr-dev festvox-us-slt-hts
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
)
run=(fonts-liberation fonts-dejavu-core xdg-utils qt6-qpa-plugins)
package=(debhelper devscripts lintian desktop-file-utils appstream)
tests=(
  libgtest-dev libgmock-dev espeak-ng
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation
  pulseaudio pulseaudio-utils sox libsox-fmt-all
  speech-dispatcher speech-dispatcher-espeak-ng
  unrtf
  desktop-file-utils appstream man-db file lintian reuse devscripts
  dbus-daemon dbus-bin ffmpeg epubcheck default-jre-headless libimage-exiftool-perl
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 orca playerctl stress-ng strace
  python3-pip python3-venv
)
checked=(clang libclang-rt-14-dev llvm)
# The benchmarks' yardsticks: the engines' own programs, an offline speech recogniser, and
# valgrind to count the instructions of a start-up.
yardsticks=(festival flite pocketsphinx pocketsphinx-en-us valgrind)

packages=("${build[@]}")
# ONNX Runtime, which Debian 12 does not package, comes by scripts/install-onnxruntime.sh: its
# headers for every build, its library and the tests' neural voice for the tests.
onnxruntime=(headers)
for target in "$@"; do
  case $target in
    run) packages+=("${run[@]}") ;;
    package) packages+=("${package[@]}") ;;
    bench) packages+=("${run[@]}" "${tests[@]}" "${yardsticks[@]}"); onnxruntime=(headers runtime voices) ;;
    test | san-* | tsan-* | fuzz) packages+=("${tests[@]}" "${checked[@]}"); onnxruntime=(headers runtime voices) ;;
  esac
done
# After the packages (or at once when none is missing): what apt cannot bring.
trap '[ $? -eq 0 ] && "$(dirname "$0")/install-onnxruntime.sh" "${onnxruntime[@]}"' EXIT

# The lock files of dpkg and apt, in the order apt takes them.
read -r -a locks <<<"${PATHWEND_DPKG_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock /var/lib/apt/lists/lock}"
wait_limit=${PATHWEND_LOCK_WAIT:-600}

missing() {
  local usable
  usable=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
           awk '$2 == "installed" || $2 == "triggers-pending" || $2 == "triggers-awaiting" { print $1 }' | sort -u || true)
  comm -23 <(printf '%s\n' "${packages[@]}" | sort -u) <(echo "$usable")
}

# "PID (command)" of each process holding a lock on the file (from /proc/locks: its POSIX and
# OFD locks, which apt and dpkg take, and flock locks alike), nothing when it is free.
holders() {
  local inode pid
  inode=$(stat -c %i "$1" 2>/dev/null) || return 0
  for pid in $(awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":"); if (id[n] == inode) print $5 }' /proc/locks | sort -u); do
    echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "not visible here"))"
  done
}

# Waits until no lock file is held, saying who holds it; fails after wait_limit seconds.
wait_for_locks() {
  local start=$SECONDS said="" file who
  while :; do
    who=""
    for file in "${locks[@]}"; do
      who=$(holders "$file" | paste -sd, -)
      [ -z "$who" ] || break
    done
    [ -n "$who" ] || return 0
    if [ "$said" != "$file $who" ]; then
      echo "install-deps: waiting for the package manager: $file is held by $who" >&2
      said="$file $who"
    fi
    if [ $((SECONDS - start)) -ge "$wait_limit" ]; then
      echo "install-deps: gave up after ${wait_limit}s: $file is still held by $who" >&2
      return 1
    fi
    sleep 1
  done
}

mapfile -t absent < <(missing)
[ ${#absent[@]} -eq 0 ] && exit 0
# Another apt run may be installing them right now: after it, look again.
wait_for_locks
mapfile -t absent < <(missing)
[ ${#absent[@]} -eq 0 ] && exit 0
echo "installing: ${absent[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt waits too, should another run take the lock between the look above and its own start.
apt_wait=(-o "DPkg::Lock::Timeout=$wait_limit")
$sudo apt-get "${apt_wait[@]}" update -qq
$sudo apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${absent[@]}"
