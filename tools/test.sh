#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test; then runs the unit tests again under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; runs the fuzz targets
# briefly over their corpora; then cross-builds the
# Windows program and runs its tests under Wine. Extra arguments go to the
# first ctest run (for example -R unit).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
if [ -f tests/chromium/install.sh ]; then
  bash tests/chromium/install.sh
fi

jobs=$(nproc)
cmake -S . -B build -G Ninja -DVANU_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure "$@"

# The sanitizer builds need only the unit tests, which carry the threaded parts.
for sanitize in address,undefined thread; do
  dir=build-${sanitize%%,*}
  cmake -S . -B "$dir" -G Ninja -DVANU_WERROR=ON -DVANU_SANITIZE="$sanitize" \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  targets=$(cd tests/unit && ls test_*.cpp | sed 's/\.cpp$//')
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets
  ctest --test-dir "$dir" -L unit --output-on-failure -j"$jobs"
done

# The fuzz targets (clang, libFuzzer): each over its committed corpus, then a
# few seconds of fuzzing. Long runs are tools/fuzz.sh's.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVANU_FUZZ=ON -DVANU_WERROR=ON \
  -DVANU_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz -L fuzz --output-on-failure

# The Windows program: the core's, the program's and the Windows units under
# Wine, and the program itself in Xvfb.
bash tools/test-windows.sh
