#!/usr/bin/env bash
# Cross-builds vanu.exe for 64-bit Windows into build-windows/ with MinGW-w64,
# with the WebView2 SDK's WebView2Loader.dll beside it: the two files a
# Windows machine with the WebView2 runtime needs. Installs what is missing
# first; the SDK is restored with dotnet on the first configure only.
#
#   tools/build-windows.sh [TARGET...]    (default: vanu)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows

bash tools/install-deps.sh
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVANU_WERROR=ON >/dev/null
targets=("${@:-vanu}")
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

loader=$(sed -n 's/^VANU_WEBVIEW2_LOADER_DLL:INTERNAL=//p' "$build/CMakeCache.txt")
mapfile -t programs < <(find "$build" -name vanu.exe -not -path '*/CMakeFiles/*')
if [ ! -f "$loader" ] || [ ${#programs[@]} -ne 1 ]; then
  echo "build-windows: expected one vanu.exe and the WebView2 loader (${loader:-not configured})" >&2
  exit 1
fi
cmake -E copy_if_different "$loader" "$(dirname "${programs[0]}")"
echo "${programs[0]}"
echo "$(dirname "${programs[0]}")/WebView2Loader.dll"
