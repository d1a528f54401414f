#!/usr/bin/env bash
# Makes the Windows installer, build-windows/vanu_VERSION_x64-setup.exe, with
# NSIS from the Windows build, which it brings up to date first
# (tools/build-windows.sh). Prints the installer's path.
#
#   tools/build-installer.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build-windows

bash tools/build-windows.sh vanu-installer >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/vanu_${version}_x64-setup.exe
if [ ! -f "$installer" ]; then
  echo "build-installer: $installer was not made" >&2
  exit 1
fi
echo "$installer"
