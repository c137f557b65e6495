#!/usr/bin/env bash
# Fuzzes one target for a number of seconds, starting from its seed corpus.
# New inputs go to WORK/corpus and faults to WORK/artifacts; the seed folder is never written.
# Usage: run-fuzzer.sh TARGET SECONDS WORK SEEDS
set -euo pipefail
target=$1 seconds=$2 work=$3 seeds=$4
mkdir -p "$work/corpus" "$work/artifacts"
exec "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
