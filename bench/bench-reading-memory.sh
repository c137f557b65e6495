#!/usr/bin/env bash
# The window's memory while it reads: the real window under Xvfb reads the book from its start
# into a private PulseAudio null sink for MINUTES (default 25) with the default voices (no neural
# voice in its voice folder), its resident set sampled every 30 s. Reports the samples, and the
# growth from the fifth minute to the end. Target: at most 5 MB after the first 5 minutes. The
# samples swing by some MB with what is being said (a long sentence's samples are held while it is
# heard), so the report also gives the highest sample after the fifth minute and the median of the
# last five minutes against that of minutes 5 to 10.
# Usage: bench/bench-reading-memory.sh <builddir> [minutes]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
minutes=${2:-25}
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/tests/e2e/session.sh" bench-memory

cp "$build/pathwend" "$build/pathwend-engines.so" "$work/"
cp "$src/resources/Pathwend.rtf" "$work/"
export XDG_DATA_HOME=$work/data # no neural voice: Flite narrates, Festival's voice speaks the quotes
start_display
start_sound
open_reader
key "$win" alt+r
wait_for_speech 0 "after Read"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status"; }
samples=()
start=$SECONDS
for ((i = 0; i <= minutes * 2; i++)); do
    while [ $((SECONDS - start)) -lt $((i * 30)) ]; do sleep 1; done
    kill -0 "$app" 2>/dev/null || fail "the reader ended after $((SECONDS - start)) s"
    samples+=("$(rss_kb)")
    printf '%5.1f min  %6d KB\n' "$(awk -v s=$((i * 30)) 'BEGIN { print s / 60 }')" "${samples[-1]}"
done
at5=${samples[10]:-${samples[-1]}}
end=${samples[-1]}
echo "RSS at the first sentence $((samples[0] / 1024)) MB, at 5 min $((at5 / 1024)) MB, at $minutes min $((end / 1024)) MB"
echo "growth after the fifth minute: $(((end - at5) / 1024)) MB (target: at most 5 MB)"
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
if [ "${#samples[@]}" -gt 20 ]; then
    highest=$(printf '%s\n' "${samples[@]:10}" | sort -n | tail -n 1)
    early=$(median "${samples[@]:10:11}")
    late=$(median "${samples[@]: -11}")
    echo "highest after the fifth minute $((highest / 1024)) MB ($(((highest - at5) / 1024)) MB above the fifth minute's);" \
        "median of minutes 5-10 $((early / 1024)) MB, of the last five $((late / 1024)) MB ($(((late - early) / 1024)) MB)"
fi
key "$win" alt+s
close_reader
