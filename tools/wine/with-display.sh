#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs a command with an X display: the caller's $DISPLAY when set, else a
# private Xvfb with openbox that ends with the command. The exit status is the
# command's.
#
#   tools/wine/with-display.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

. "$here/display.sh"
state=$(mktemp -d "${TMPDIR:-/tmp}/vanu-display.XXXXXX")
trap 'stop_display "$state"; rm -rf "$state"' EXIT
start_display "$state"
status=0
"$@" || status=$?
exit "$status"
