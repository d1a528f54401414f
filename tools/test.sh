#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test. Extra arguments go to ctest (for example -R unit).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
if [ -f tests/chromium/install.sh ]; then
  bash tests/chromium/install.sh
fi

cmake -S . -B build -G Ninja -DVANU_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure "$@"
