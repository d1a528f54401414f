# shellcheck shell=bash
# Sourced by the Wine helpers beside it: which binaries run 64-bit programs,
# and a Wine that stays quiet and never offers to install Mono or Gecko.
#
# Debian's wine64 package installs the 64-bit loader as /usr/lib/wine/wine64;
# /usr/bin/wine (package wine) is a wrapper that looks for the 32-bit loader
# first. The wine64-preloader beside the loader is picked up by itself.

wine_loader=/usr/lib/wine/wine64
wine_server=/usr/lib/wine/wineserver64
if [ ! -x "$wine_loader" ] || [ ! -x "$wine_server" ]; then
  echo "wine: $wine_loader or $wine_server is missing; run tools/install-deps.sh" >&2
  exit 127
fi

export WINELOADER=$wine_loader
export WINESERVER=$wine_server
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# mscoree and mshtml off: no prompts for Mono and Gecko, which the prefix
# never needs (WebView2 brings its own engine).
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
