#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Ends a run's Wine set-up made by ctest-emulator.sh: every process in its
# prefix, its wineserver and its display, then removes it all.
#
#   tools/wine/end-run.sh DIR              at once
#   tools/wine/end-run.sh DIR PID START    once process PID, started at START
#                                          (/proc/PID/stat field 22), is gone
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"
. "$here/display.sh"
. "$here/process.sh"

if [ $# -ne 1 ] && [ $# -ne 3 ]; then
  echo "usage: $0 DIR [PID START]" >&2
  exit 2
fi
dir=$1

if [ $# -eq 3 ]; then
  # The run's owner (ctest, or the one program) offers no event for its end
  # to a process that is not its parent; a check a second is cheap, and
  # nobody waits for the clean-up.
  while [ "$(process_start "$2")" = "$3" ]; do
    sleep 1
  done
fi

if [ -d "$dir/prefix" ]; then
  WINEPREFIX=$dir/prefix "$WINESERVER" -k 2>/dev/null
fi
stop_display "$dir/x11"
rm -rf "$dir"
# The lock serialises the run's set-up among its programs; after the run
# none is left to take it.
if [ $# -eq 3 ]; then
  rm -f "$dir.lock"
fi
