#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into build-windows/ and runs
# them with ctest under Wine: a fresh Wine prefix for the run (see
# tools/wine/ctest-emulator.sh) and, without $DISPLAY, a private Xvfb display
# with openbox. Extra arguments go to ctest (for example -R unit).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build-windows.sh all >/dev/null
tools/wine/with-display.sh ctest --test-dir build-windows --output-on-failure "$@"
