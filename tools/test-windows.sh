#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into build-windows/ and runs
# them with ctest under Wine: a fresh Wine prefix for the run (see
# tools/wine/ctest-emulator.sh) and, without $DISPLAY, a private Xvfb display
# with openbox. Extra arguments go to ctest (for example -R unit).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows

bash tools/install-deps.sh
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVANU_WERROR=ON -DVANU_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
tools/wine/with-display.sh ctest --test-dir "$build" --output-on-failure "$@"
