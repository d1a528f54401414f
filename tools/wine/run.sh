#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Runs a Windows program in a prefix made by make-prefix.sh. Its standard
# output and error are this command's, console and GUI programs alike, and so
# is its exit status: the Windows exit code's low byte, or 1 where that byte
# alone would read 0, so any failure stays one (abort() gives 3, an unhandled
# exception such as 0xC0000005 gives 5 after a backtrace on standard error).
#
#   tools/wine/run.sh PREFIX PROGRAM.exe [ARGS...]
#
# PROGRAM may be a Linux path. Arguments pass unchanged, so a file argument
# is best given as a Windows path: Z: is the Linux root (Z:\tmp\x is /tmp/x).
# Lines the program writes through the C runtime's text streams end in CRLF.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
if [ ! -d "$1/drive_c" ]; then
  echo "run: $1 is no Wine prefix; make one with tools/wine/make-prefix.sh" >&2
  exit 2
fi
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX
shift
exec "$WINELOADER" "$@"
