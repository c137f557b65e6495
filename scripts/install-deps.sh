#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the benchmarks need and this machine lacks.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  clang libclang-rt-14-dev llvm
  qt6-base-dev libgl-dev
  libespeak-ng-dev espeak-ng-data espeak-ng
  flite1-dev
  libsndfile1-dev libpulse-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation
  pulseaudio pulseaudio-utils sox libsox-fmt-all
  libspeechd-dev speech-dispatcher speech-dispatcher-espeak-ng
  unrtf
  desktop-file-utils appstream man-db dpkg-dev file
  dbus-daemon dbus-bin
  libavformat-dev libavcodec-dev libavfilter-dev libswresample-dev libavutil-dev ffmpeg
  libtag1-dev libzip-dev epubcheck default-jre-headless lintian
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 playerctl stress-ng strace
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
