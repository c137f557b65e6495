#!/usr/bin/env bash
# Who may include whom: the two programs never include each other, the text pipeline and the voice
# know no window, and a speech engine's folder knows only the top of speech/ and platform/.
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
done

[ $status -eq 0 ] && echo PASS
exit $status
