#!/usr/bin/env bash
# Brings ONNX Runtime, which speaks the neural voices, into a private folder of the source tree
# (.deps/onnxruntime) on a machine whose Debian has no package of it (Debian 12):
#   scripts/install-onnxruntime.sh [headers|runtime|voices]...
# headers  the C and C++ API headers, from Debian 13's libonnxruntime-dev, fetched with apt-get
#          from a private list of Debian's archive and unpacked (nothing is installed system-wide)
# runtime  the runtime library, from the onnxruntime wheel on PyPI, fetched with pip
# voices   the neural voice the tests speak with (en_US-ljspeech-medium), fetched once from the
#          model hub with its own client (huggingface_hub in a private environment) and kept
# Where the system has the headers already (Debian 13: apt install libonnxruntime-dev), `headers`
# does nothing. Each part is skipped when its files are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=${PATHWEND_DEPS:-$root/.deps}
ort=$deps/onnxruntime
# The runtime the tests run with; the reader itself takes any release from 1.21 on.
wheel_version=${PATHWEND_ORT_WHEEL:-1.21.1}
hub_repo=rhasspy/piper-voices
test_voice=en/en_US/ljspeech/medium/en_US-ljspeech-medium

headers() {
  [ -f /usr/include/onnxruntime/onnxruntime_c_api.h ] && return 0
  [ -f "$ort/usr/include/onnxruntime/onnxruntime_c_api.h" ] && return 0
  local apt=$ort/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" \
    >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
              -o APT::Sandbox::User=root)
  echo "install-onnxruntime: fetching the headers (libonnxruntime-dev)"
  apt-get "${opts[@]}" update -qq
  (cd "$apt" && apt-get "${opts[@]}" download libonnxruntime-dev >/dev/null)
  dpkg-deb -x "$apt"/libonnxruntime-dev_*.deb "$ort"
}

runtime() {
  compgen -G "$ort/lib/libonnxruntime.so.*" >/dev/null && return 0
  echo "install-onnxruntime: fetching the runtime (onnxruntime $wheel_version from PyPI)"
  local wheels=$ort/wheel
  mkdir -p "$wheels" "$ort/lib"
  python3 -m pip download -q --no-deps --only-binary=:all: -d "$wheels" "onnxruntime==$wheel_version"
  python3 - "$wheels" "$ort/lib" <<'PY'
import glob, os, sys, zipfile
wheel = glob.glob(os.path.join(sys.argv[1], "onnxruntime-*.whl"))[0]
with zipfile.ZipFile(wheel) as z:
    for name in z.namelist():
        base = os.path.basename(name)
        if base.startswith("libonnxruntime.so."):
            with z.open(name) as src, open(os.path.join(sys.argv[2], base), "wb") as dst:
                dst.write(src.read())
PY
}

voices() {
  local voices=$deps/voices name
  name=$(basename "$test_voice")
  [ -f "$voices/$name.onnx" ] && [ -f "$voices/$name.onnx.json" ] && return 0
  echo "install-onnxruntime: fetching the test voice $name from $hub_repo"
  local venv=$deps/hub
  [ -x "$venv/bin/python" ] || python3 -m venv "$venv"
  "$venv/bin/python" -c 'import huggingface_hub' 2>/dev/null || "$venv/bin/pip" install -q huggingface_hub
  mkdir -p "$voices"
  "$venv/bin/python" - "$hub_repo" "$test_voice" "$voices" <<'PY'
import os, shutil, sys
from huggingface_hub import hf_hub_download
repo, voice, folder = sys.argv[1:]
for suffix in (".onnx", ".onnx.json"):
    path = hf_hub_download(repo, voice + suffix)
    target = os.path.join(folder, os.path.basename(voice) + suffix)
    shutil.copyfile(path, target + ".part")
    os.replace(target + ".part", target)
PY
}

for part in "${@:-headers}"; do
  "$part"
done
