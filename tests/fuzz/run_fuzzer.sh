#!/bin/sh
# One bounded fuzz run: new inputs go to a throw-away folder (the committed seeds are only read),
# a crashing input is kept under the build folder's artifacts/ for the report.
# run_fuzzer.sh <fuzzer> <seed folder> <runs> <seconds> <max input length> <artifact prefix>
set -u
fuzzer=$1 seeds=$2 runs=$3 seconds=$4 max_len=$5 artifacts=$6
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$(dirname "$artifacts")"
"$fuzzer" -runs="$runs" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "$seeds"
