#!/usr/bin/env bash
# The manual pages and the programs' --help say the same: every option one lists the other lists
# too. Everything is read from the files themselves (the programs' --help, the pages, the sources),
# so an option, a key, a setting or an environment variable added anywhere is checked as well:
#   options:      `<program> --help` and packaging/<program>.1, both ways;
#   keys:         the shortcuts the window's sources set (Qt::CTRL | Qt::Key_X) and the buttons'
#                 underlined letters (&X) are in pathwend.1 and in `pathwend --help`;
#   settings:     the keys the sources read or write in the settings file are in pathwend.1;
#   environment:  the variables the sources read are in a manual page.
#   manpages.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
status=0
problem() { echo "FAIL: $*"; status=1; }

options() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }
for program in pathwend pathwend-export; do
    help=$("$build/$program" --help) || { problem "$program --help failed"; continue; }
    page=$(sed 's/\\-/-/g' "$src/packaging/$program.1")
    from_help=$(options <<<"$help")
    from_page=$(options <<<"$page")
    [ -n "$from_help" ] || problem "$program --help lists no options"
    for o in $(comm -23 <(echo "$from_help") <(echo "$from_page")); do problem "$program --help lists $o, $program.1 does not"; done
    for o in $(comm -13 <(echo "$from_help") <(echo "$from_page")); do problem "$program.1 lists $o, $program --help does not"; done
done

window_sources=$(find "$src/window" "$src/resources" -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h')
page=$(cat "$src/packaging/pathwend.1")
help=$("$build/pathwend" --help)
keys=$( (grep -ho 'Qt::CTRL | Qt::Key_[A-Za-z0-9]*' $window_sources | sed 's/.*Key_/Ctrl+/'
         grep -ho '"[^"&]*&[A-Za-z]' "$src/resources/PathwendLayout.h" | sed 's/.*&/Alt+/' | tr a-z A-Z | sed 's/ALT/Alt/') | sort -u)
[ -n "$keys" ] || problem "no keys found in the sources"
for k in $keys; do
    grep -qF -- "$k" <<<"$page" || problem "the key $k is not in pathwend.1"
    grep -qF -- "$k" <<<"$help" || problem "the key $k is not in pathwend --help"
done

# Settings: the keys of Read/Write calls with a literal name, and the *Key constants of the sources.
settings=$( (grep -rhoE '(Read|Write)(Integer|String)\([A-Za-z]+, "[A-Za-z]+"' "$src/window" "$src/export" "$src/speech" | sed 's/.*"\(.*\)"/\1/'
             grep -rhoE '[A-Za-z]+Key = "[A-Za-z]+"' "$src/window" "$src/export" "$src/speech" | sed 's/.*"\(.*\)"/\1/') | sort -u)
[ -n "$settings" ] || problem "no settings found in the sources"
for s in $settings; do
    grep -qE "(^|[ ,])$s(,|\$| )" <<<"$page" || problem "the setting $s is not in pathwend.1"
done

# Environment: what the programs' sources read (getenv, qEnvironmentVariable*, qgetenv).
env_vars=$(grep -rhoE '(getenv|qEnvironmentVariable[A-Za-z]*|qgetenv)\("[A-Z_]+"' \
               "$src/window" "$src/export" "$src/platform" "$src/speech" "$src/reading" | sed 's/.*"\(.*\)"/\1/' | sort -u)
[ -n "$env_vars" ] || problem "no environment variables found in the sources"
for v in $env_vars; do
    cat "$src/packaging/"*.1 | grep -qE "^\.B $v\$" || problem "the environment variable $v is not in a manual page"
done
[ $status -eq 0 ] && echo PASS
exit $status
