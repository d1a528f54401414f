#!/usr/bin/env bash
# Cross-builds vanu.exe for 64-bit Windows into build-windows/ with MinGW-w64;
# the build puts the WebView2 SDK's WebView2Loader.dll beside it: the two
# files a Windows machine with the WebView2 runtime needs. Installs what is
# missing first; the SDK is restored with dotnet on the first configure only.
# Prints the two files' paths.
#
#   tools/build-windows.sh [MORE_TARGET...]    (vanu always; "all" for everything)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows

bash tools/install-deps.sh
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DVANU_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vanu "$@"

for file in "$build/src/vanu.exe" "$build/src/WebView2Loader.dll"; do
  if [ ! -f "$file" ]; then
    echo "build-windows: $file was not made" >&2
    exit 1
  fi
  echo "$file"
done
