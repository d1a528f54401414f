#!/usr/bin/env bash
# Installs the npm packages of the Chromium tests (playwright-core only) from
# the committed package-lock.json. The browser is Debian's chromium
# (tools/install-deps.sh); playwright-core never downloads one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../tools/npm-ci.sh" "$here" node_modules/playwright-core/package.json
