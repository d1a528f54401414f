#!/usr/bin/env bash
# Installs the real video.js player of the video tests from the committed
# package-lock.json, with `npm ci`. Idempotent and quiet: when node_modules
# already holds what the lock file names, it does nothing. Only the player's
# browser build (node_modules/video.js/dist) is used, served by site.py; the
# package's own Node.js version requirement concerns its build tools, hence
# the engine check is off.
set -euo pipefail
cd "$(dirname "$0")"

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "tests/media/install.sh: $tool not found (Node.js 20 or later is needed)" >&2
    exit 1
  fi
done

stamp=node_modules/.vanu-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f node_modules/video.js/dist/video.min.js ]; then
  exit 0
fi

npm ci --no-audit --no-fund --engine-strict=false --loglevel=error >/dev/null
echo "$want" > "$stamp"
