#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vanu needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libgstreamer1.0-dev libbrotli-dev libspng-dev
  nlohmann-json3-dev
  # the start-up check of the engine's SQLite stores in the profile
  libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets: clang with libFuzzer and the sanitizers' runtimes (tools/fuzz.sh)
  clang libclang-rt-14-dev
  # running without a display, and looking at the result
  xvfb openbox xdotool x11-utils imagemagick
  # end-to-end tests; private session buses for the one-engine and media-control
  # tests; xrandr changes a test screen's size at run time
  python3 python3-pil openssl ca-certificates libnss3-tools dbus-daemon x11-xserver-utils
  # the window on two monitors: Xorg with virtual outputs
  xserver-xorg-core xserver-xorg-video-dummy
  # benchmarks, and perf for where playback's CPU goes (bench/video_profile.py)
  python3-numpy python3-xlib linux-perf
  # window tests: closing by the window manager, and a font for the Chinese title
  wmctrl fonts-wqy-zenhei
  # window tests: a desktop drag source
  python3-gi gir1.2-gtk-3.0
  # start-up, pop-up and exit tests: X window events and properties as they happen
  python3-xlib
  # packaging tests: desktop entry, AppStream metadata, Windows resources
  desktop-file-utils appstream binutils-mingw-w64-x86-64 lintian
  # page-script tests in Chromium (tests/chromium); Node.js is added below
  chromium
  # page-script end-to-end tests: each runs in a private network namespace
  iproute2
  # Wayland tests: a headless compositor, its screenshots, a virtual keyboard
  sway grim wtype
  # tools/under-cpu-load.sh: busy processors beside a test run
  stress-ng
  # video: the engine's GStreamer decoders for H.264/AAC/MP3 (libav) and the
  # MSE/HLS parsers and AV1 (bad); PulseAudio's null sink gives headless
  # playback a clock that runs at real speed; ffmpeg makes the test media
  gstreamer1.0-libav gstreamer1.0-plugins-bad gstreamer1.0-pulseaudio
  pulseaudio ffmpeg
  # Windows cross-build: MinGW-w64 with posix threads (std::thread), zlib.
  # The WebView2 SDK comes from NuGet through the machine's dotnet.
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  # Windows installer (makensis, with its 64-bit stubs)
  nsis
  # Windows tests under Wine: the 64-bit loader (/usr/lib/wine/wine64), its
  # preloader, and Wine's own fonts for dialogs
  wine64 wine64-preloader fonts-wine
)

# Node.js and npm for the Chromium tests' playwright-core and the video tests'
# player: Debian's (Node 18) when the machine has no Node; a Node installed
# otherwise (NodeSource's 20, say, which brings its own npm) is left alone,
# since Debian's nodejs would replace it.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
elif ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
