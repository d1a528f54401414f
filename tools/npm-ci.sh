#!/usr/bin/env bash
# Installs a test folder's npm packages from its committed package-lock.json
# with `npm ci`. Idempotent and quiet: when node_modules already holds what
# the lock file names (a stamp of the lock file's hash, and CHECK, a file the
# install brings), it does nothing. Extra arguments go to `npm ci`.
#
#   tools/npm-ci.sh DIR CHECK [NPM-CI-OPTION...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 DIR CHECK [NPM-CI-OPTION...]" >&2
  exit 2
fi
cd "$1"
check=$2
shift 2

for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "tools/npm-ci.sh: $tool not found (Node.js 18 or later is needed; tools/install-deps.sh installs it)" >&2
    exit 1
  fi
done

stamp=node_modules/.vanu-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f "$check" ]; then
  exit 0
fi

npm ci --no-audit --no-fund --loglevel=error "$@" >/dev/null
echo "$want" > "$stamp"
