#!/usr/bin/env bash
# Who may include whom: the two programs never include each other, the text pipeline and the voice
# know no window, a speech engine's folder knows only the top of speech/ and platform/, nothing but
# the table of engines includes an engine, and the top of speech/ names none.
# Usage: includes.sh SOURCE_DIR
set -u
src=$1
status=0

# Prints "file: path" for every quoted include under folder (recursively) whose path matches the
# extended regular expression forbidden.
includes() { (cd "$src" && grep -rHoE '^#include "[^"]+"' "$1" | sed 's/#include "\(.*\)"/ \1/'); }
refuse() {
    local folder=$1 forbidden=$2 why=$3
    local hits
    hits=$(includes "$folder" | grep -E ": ($forbidden)") || return 0
    echo "FAIL: $why:"
    echo "$hits"
    status=1
}

refuse window 'export/' "the window includes the export tool"
refuse export 'window/|platform/widgets/' "the export tool includes the window or its widgets"
for layer in platform rules reading speech resources; do
    [ "$layer" = platform ] && filter='window/|export/' || filter='window/|export/|platform/widgets/'
    refuse "$layer" "$filter" "$layer/ includes a program"
done
for engine in "$src"/speech/*/; do
    name=$(basename "$engine")
    hits=$(includes "speech/$name" | grep -E ": speech/[^/]+/" | grep -vE ": speech/$name/")
    [ -z "$hits" ] || { echo "FAIL: speech/$name includes another speech folder:"; echo "$hits"; status=1; }
    refuse "speech/$name" 'reading/|rules/|resources/|window/|export/' "speech/$name reaches past speech/ and platform/"
    # Only the folder itself, its tests, the files named after it (a benchmark of its own), the
    # fuzz targets of its translations and the table's registration include its headers.
    hits=$(includes . | grep -E ": speech/$name/" |
        grep -vE "^\./(speech|tests/speech)/$name/|^\./speech/EngineTable\.cpp:|^\./tests/fuzz/|^\./[^:]*/${name}_[^/:]*:")
    [ -z "$hits" ] || { echo "FAIL: speech/$name is included outside its folder:"; echo "$hits"; status=1; }
done

# The top of speech/ names no engine in its code (comments aside): it reaches the engines through
# the table (EngineTable.cpp registers them) and the speech service through SpeechService.h.
engines='[eE]speak|ESPEAK|[fF]estival|FESTIVAL|[fF]lite|FLITE|[pP]iper|PIPER|speechd|SpeechDispatcher|spd_'
for file in "$src"/speech/*.h "$src"/speech/*.cpp; do
    [ "$(basename "$file")" = EngineTable.cpp ] && continue
    hits=$(sed 's#//.*##' "$file" | grep -nE "$engines") || continue
    echo "FAIL: speech/$(basename "$file") names an engine:"
    echo "$hits"
    status=1
done

[ $status -eq 0 ] && echo PASS
exit $status
