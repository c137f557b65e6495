#!/usr/bin/env bash
# The manual pages and the programs' --help say the same: every option one lists the other lists
# too. Everything is read from the files themselves (the programs' --help, the pages, the sources),
# so an option, a key, a setting or an environment variable added anywhere is checked as well:
#   options:      `<program> --help` and packaging/<program>.1, both ways;
#   keys:         the shortcuts the window's sources set (Qt::CTRL | Qt::Key_X) and the buttons'
#                 underlined letters (&X) are in pathwend.1 and in `pathwend --help`;
#   settings:     the keys the sources read or write in the settings file are in pathwend.1;
#   environment:  the variables the sources read are in a manual page, and those of a page are in
#                 its program's --help;
#   help:         the keys of pathwend.1's KEYS and the settings entries of its SETTINGS are in
#                 `pathwend --help`, and those --help lists are in the page;
#   pages:        a synopsis names each form once, and .TH carries an ISO date (which mandoc reads);
#   version:      `<program> --version` prints the version of debian/changelog;
#   AppStream:    the metadata's programs are the two built, its release is the change log's (version
#                 and date), it names each of the export's modes, and its Stop is the manual page's;
#   addresses:    one homepage and one maintainer in the metadata, debian/ and CPack's settings, and
#                 each screenshot a picture of docs/ under the homepage.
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
    grep -qhE "^\.B $v\$" "$src/packaging/"*.1 || problem "the environment variable $v is not in a manual page"
done
# A manual page's section as plain text: its lines from .SH NAME to the next .SH, without the
# font macros' names and with \- as -.
section() { awk -v name="$2" '/^\.SH /{on = ($2 == name)} on && !/^\.SH /' "$1" |
            sed -e 's/\\-/-/g' -e 's/^\.\(B\|BR\|I\|IR\|RB\|BI\|TP\|PP\|br\)\( \|$\)//' -e 's/"//g'; }

for program in pathwend pathwend-export; do
    help=$("$build/$program" --help)
    for v in $(section "$src/packaging/$program.1" ENVIRONMENT | grep -xE '[A-Z_]+'); do
        grep -qw -- "$v" <<<"$help" || problem "$program.1 names the environment variable $v, $program --help does not"
    done
    dups=$(section "$src/packaging/$program.1" SYNOPSIS | grep -E "^$program( |$)" | sort | uniq -d)
    [ -z "$dups" ] || problem "$program.1's synopsis repeats: $dups"
    grep -qE '^\.TH [A-Z-]+ 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$src/packaging/$program.1" ||
        problem "$program.1's .TH has no ISO date: $(head -n 1 "$src/packaging/$program.1")"
done

# Keys: the KEYS section's tags (Alt+R, Ctrl+Home, Tab, Menu, ...) and the keys --help lists.
help=$("$build/pathwend" --help)
key_words() { grep -oE '\b((Alt|Ctrl|Shift)\+[A-Za-z0-9+]+|Tab|Menu|Enter|Space|Media keys)\b' | sort -u; }
page_keys=$(section "$src/packaging/pathwend.1" KEYS | key_words)
help_keys=$(awk '/^Keys:/{on = 1} /^$/{on = 0} on' <<<"$help" | key_words)
[ -n "$page_keys" ] || problem "no keys found in pathwend.1"
for k in $(comm -23 <(echo "$page_keys" | tr ' ' _) <(echo "$help_keys" | tr ' ' _)); do problem "pathwend.1 lists the key ${k/_/ }, pathwend --help does not"; done
for k in $(comm -13 <(echo "$page_keys" | tr ' ' _) <(echo "$help_keys" | tr ' ' _)); do problem "pathwend --help lists the key ${k/_/ }, pathwend.1 does not"; done

# Settings entries: "[Section] Key, Key" in the page's SETTINGS and in --help, as Section.Key.
entries() { grep -oE '^ *\[[A-Za-z]+\]( [A-Za-z]+,?)+' | sed 's/^ *//' |
            awk '{section = $1; for (i = 2; i <= NF; ++i) { sub(",", "", $i); print section "." $i }}' | sort -u; }
page_entries=$(section "$src/packaging/pathwend.1" SETTINGS | entries)
help_entries=$(entries <<<"$help")
[ -n "$page_entries" ] || problem "no settings entries found in pathwend.1"
for e in $(comm -23 <(echo "$page_entries") <(echo "$help_entries")); do problem "pathwend.1 lists the setting $e, pathwend --help does not"; done
for e in $(comm -13 <(echo "$page_entries") <(echo "$help_entries")); do problem "pathwend --help lists the setting $e, pathwend.1 does not"; done

# The version and the date of the release, from the change log.
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
date=$(date -u -d "@$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)" +%F)
for program in pathwend pathwend-export; do
    out=$("$build/$program" --version) || problem "$program --version failed"
    [ "$out" = "$program $version" ] || problem "$program --version says '$out', the change log $version"
done

metainfo=$(cat "$src"/packaging/*.metainfo.xml)
binaries=$(grep -oE '<binary>[^<]+</binary>' <<<"$metainfo" | sed 's/<[^>]*>//g' | sort | paste -sd' ')
[ "$binaries" = "pathwend pathwend-export" ] || problem "the metadata provides '$binaries'"
grep -qF "<release version=\"$version\" date=\"$date\">" <<<"$metainfo" ||
    problem "the metadata has no release $version of $date"
# Each mode of the export (the forms of its usage) by the words the metadata says it with; a new
# mode fails here until it has its words and the metadata says them.
declare -A mode_words=([--audiobook]="audiobook file" [--audio]="audio files" [--epub]="EPUB book"
                       [--transcript]="transcript" [--speakers]="who speaks each quotation" [--list-voices]=""
                       [--help]="" [--version]="")
text=$(tr -s ' \n' ' ' <<<"$metainfo")
for mode in $("$build/pathwend-export" --help | grep -oE '^ *(usage: )?pathwend-export --[a-z-]+' | grep -oE -- '--[a-z-]+$'); do
    [ -n "${mode_words[$mode]+set}" ] || { problem "the export's mode $mode has no words for the metadata"; continue; }
    [ -z "${mode_words[$mode]}" ] || grep -qF -- "${mode_words[$mode]}" <<<"$text" ||
        problem "the metadata does not name the export's $mode (\"${mode_words[$mode]}\")"
done
# What Stop does, as the manual page says it.
stop=$(section "$src/packaging/pathwend.1" DESCRIPTION | tr -s ' \n' ' ' | grep -oE 'Stop cuts [^;.]*')
[ -n "$stop" ] || problem "pathwend.1 does not say what Stop does"
grep -qF -- "$stop" <<<"$text" || problem "the metadata does not say '$stop'"

homepage=$(grep -oP '<url type="homepage">\K[^<]+' <<<"$metainfo")
maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
for place in "debian/control:Homepage: $homepage" "debian/copyright:Source: $homepage" \
             ".reuse/dep5:Source: $homepage" "packaging/CMakeLists.txt:HOMEPAGE \"$homepage\"" \
             "packaging/CMakeLists.txt:CONTACT \"$maintainer\"" "debian/copyright:Upstream-Contact: $maintainer" \
             "debian/changelog: -- $maintainer  "; do
    grep -qF -- "${place#*:}" "$src/${place%%:*}" || problem "${place%%:*} does not have '${place#*:}'"
done
for image in $(grep -oP '<image>\K[^<]+' <<<"$metainfo"); do
    [[ $image == "$homepage"* ]] || problem "the screenshot $image is not under the homepage $homepage"
    [ -s "$src/docs/${image##*/}" ] || problem "the screenshot $image is not a picture of docs/"
done

[ $status -eq 0 ] && echo PASS
exit $status
