#!/usr/bin/env bash
# The programs carry Debian's hardening as hardening-check reads it from the binaries: PIE, stack
# protector, fortified functions, read-only relocations, immediate binding.
#   hardening.sh PROGRAM...
set -euo pipefail
command -v hardening-check >/dev/null || { echo "FAIL: hardening-check is not installed (devscripts)"; exit 1; }
# Control flow protection marks a program only when every object it links carries the mark; the C
# start files of Debian 12's glibc do not, so no program linked there can have it.
options=()
readelf -n "$(cc -print-file-name=crt1.o)" | grep -q 'IBT' || options+=(--nocfprotection)
hardening-check "${options[@]}" "$@" && echo PASS
