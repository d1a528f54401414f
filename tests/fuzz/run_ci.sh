#!/usr/bin/env bash
# One fuzz target in CI: every file of its committed corpus once, then a short
# run that starts from that corpus. New inputs and findings go to SCRATCH.
# Usage: run_ci.sh TARGET CORPUS SCRATCH SECONDS [-dict=FILE]
set -euo pipefail
target=$1 corpus=$2 scratch=$3 seconds=$4
shift 4
rm -rf "$scratch"
mkdir -p "$scratch/new" "$scratch/findings"
files=("$corpus"/*)
if [ ! -e "${files[0]}" ]; then
  echo "no corpus in $corpus" >&2
  exit 1
fi
"$target" "$@" "${files[@]}"
"$target" "$@" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
  -artifact_prefix="$scratch/findings/" -print_final_stats=1 "$scratch/new" "$corpus"
