#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Makes a fresh 64-bit Wine prefix in DIR (new or empty), quietly: no Mono or
# Gecko prompts, Wine's own messages in DIR/make-prefix.log. It reports
# Windows 10; a CJK font is linked behind Wine's UI fonts so Chinese text in
# titles and message boxes shows as characters, not boxes; and crashes print
# a backtrace to standard error instead of opening Wine's crash dialog, which
# would wait for a click.
#
#   tools/wine/make-prefix.sh [--persistent] DIR
#
# With --persistent the prefix's wineserver keeps running until
# `WINEPREFIX=DIR wineserver -k`: programs then start without a server
# start-up each, and parallel starts never race to launch one. Without it the
# command returns once Wine has written the prefix to disk and stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/env.sh"

persistent=0
if [ "${1:-}" = --persistent ]; then
  persistent=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: $0 [--persistent] DIR" >&2
  exit 2
fi
if [ -e "$1" ] && [ -n "$(ls -A "$1")" ]; then
  echo "make-prefix: $1 is not empty; a prefix here must be fresh" >&2
  exit 1
fi
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX
log=$WINEPREFIX/make-prefix.log

cjk_font_file=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
cjk_font_face="WenQuanYi Zen Hei"
if [ ! -f "$cjk_font_file" ]; then
  echo "make-prefix: $cjk_font_file is missing; run tools/install-deps.sh" >&2
  exit 1
fi

# Some processes started here (wineserver, services) outlive this script:
# they must not hold the caller's pipes open, or a caller reading to the end
# of output (ctest, $(...)) waits for the prefix to end.
quietly() {
  "$@" </dev/null >>"$log" 2>&1
}

# A REG_MULTI_SZ value in .reg syntax: UTF-16LE bytes as hex(7).
multi_sz() {
  printf '%s\0\0' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 |
    tr -s ' \n' ',' | sed 's/^,//; s/,$//'
}

# regedit reads hex(7) data as UTF-16 only from a UTF-16 file (with BOM).
reg_file() {
  printf '\xff\xfe'
  sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE
}

# Wine draws dialogs with these faces; font linking falls back to the CJK
# face for characters they lack.
cjk_link=$(multi_sz "$(basename "$cjk_font_file"),$cjk_font_face")
{
  echo "Windows Registry Editor Version 5.00"
  echo
  echo "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]"
  for face in "Tahoma" "Tahoma Bold" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" \
    "Segoe UI" "Arial" "Lucida Sans Unicode"; do
    echo "\"$face\"=hex(7):$cjk_link"
  done
  echo
  # Windows 10, as the program's users have (Wine 8 starts at Windows 7).
  echo "[HKEY_CURRENT_USER\\Software\\Wine]"
  echo "\"Version\"=\"win10\""
  echo
  echo "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]"
  echo "\"ShowCrashDialog\"=dword:00000000"
} | reg_file >"$WINEPREFIX/vanu-prefix.reg"

if [ "$persistent" = 1 ]; then
  quietly "$WINESERVER" -p
fi
# The first program in an empty prefix makes Wine set the prefix up (the
# equivalent of wineboot -i) before it runs; an explicit wineboot -i on top
# would start a second services.exe, after which COM's RpcSs never starts and
# every desktop start-up waits 10 s for it.
if ! quietly "$WINELOADER" regedit /S 'Z:'"${WINEPREFIX//\//\\}"'\vanu-prefix.reg'; then
  echo "make-prefix: setting up the prefix failed; see $log" >&2
  exit 1
fi
ln -s "$cjk_font_file" "$WINEPREFIX/drive_c/windows/Fonts/"

if [ "$persistent" = 0 ]; then
  quietly "$WINESERVER" -w
fi
