#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: the build packaged with CPack into a
# temporary folder, then lintian with its default checks must report no error and no warning.
#   lintian.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/install-deps.sh installs it)"; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/pathwend_*.deb)
# Errors and warnings fail; information and pedantic tags are only shown.
report=$(lintian --display-info "$deb" 2>&1) || true
echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
    echo "FAIL: lintian reports errors or warnings on $(basename "$deb")"
    exit 1
fi
echo PASS
