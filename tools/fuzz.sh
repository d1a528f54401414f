#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 60), one after another, starting from its committed corpus in
# tests/fuzz/corpus/. Prints per target its executions, coverage (edges and
# features) and corpus size. What a run adds to the corpus stays in
# build-fuzz/corpus/; findings (crashes, leaks, timeouts, broken properties)
# are saved in build-fuzz/findings/<target>/ and make the script fail.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVANU_FUZZ=ON -DVANU_WERROR=ON \
  -DVANU_SANITIZE=address,undefined >/dev/null
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd tests/fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
fi
cmake --build "$dir" -j2 --target "${targets[@]/#/fuzz_}"

failed=()
printf '%-20s %12s %8s %8s %12s %s\n' target executions edges features corpus findings
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target findings=$dir/findings/$target log=$dir/logs/$target.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  dict=()
  if [ -f "tests/fuzz/$target.dict" ]; then dict=(-dict="tests/fuzz/$target.dict"); fi
  status=0
  # A generous per-input timeout: on a shared, loaded machine a niced run can
  # wait seconds for a processor, which is no hang.
  nice -n 10 "$dir/tests/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" \
    -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  size=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
  # A slow input on a loaded machine is kept but is no finding.
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  printf '%-20s %12s %8s %8s %12s %s\n' "$target" "${executions:-?}" "${edges:-?}" \
    "${features:-?}" "${size:-?}" "$found"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then failed+=("$target"); fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see $dir/findings/ and $dir/logs/)" >&2
  exit 1
fi
