#!/usr/bin/env bash
# Installs the real video.js player of the video tests from the committed
# package-lock.json. Only the player's browser build
# (node_modules/video.js/dist) is used, served by the media site; the
# package's own Node.js version requirement concerns its build tools, hence
# the engine check is off.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../tools/npm-ci.sh" "$here" node_modules/video.js/dist/video.min.js \
  --engine-strict=false
