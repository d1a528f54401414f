#!/usr/bin/env bash
# Installs the npm packages of the Chromium tests (playwright-core only) from
# the committed package-lock.json, with `npm ci`. Idempotent and quiet: when
# node_modules already holds what the lock file names, it does nothing.
# The browser is Debian's chromium (tools/install-deps.sh); playwright-core
# never downloads one.
set -euo pipefail
cd "$(dirname "$0")"

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "tests/chromium/install.sh: $tool not found (Node.js 20 or later is needed)" >&2
    exit 1
  fi
done

stamp=node_modules/.vanu-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f node_modules/playwright-core/package.json ]; then
  exit 0
fi

npm ci --no-audit --no-fund --loglevel=error >/dev/null
echo "$want" > "$stamp"
