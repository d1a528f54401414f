#!/usr/bin/env bash
# Builds the program and starts it. Without a display it starts one (Xvfb with
# openbox), saves screenshots of the splash page and of the page after it, and
# closes the program again.
#
#   tools/run.sh              the shipped program, opening the product site
#   tools/run.sh --test-site  the test build, opening the loopback test site
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
program=vanu
if [ "${1:-}" = "--test-site" ]; then
  program=vanu-test
fi
cmake --build build -j"$(nproc)" --target "$program"
binary=$root/build/src/vanu
[ "$program" = vanu-test ] && binary=$root/build/tests/vanu-test

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ "$program" = vanu-test ]; then
  /usr/bin/python3 tests/site/server.py &
  pids+=($!)
fi

if [ -n "${DISPLAY:-}" ]; then
  "$binary"
  exit $?
fi

shots=$root/out/screenshots
mkdir -p "$shots"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1200x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox &
pids+=($!)
sleep 0.5

# Software rendering: a virtual display has no GPU.
WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1 "$binary" &
app=$!
pids+=($app)
sleep 1.2
import -window root "$shots/1-splash.png"
sleep 4
import -window root "$shots/2-after-splash.png"
echo "screenshots: $shots/1-splash.png $shots/2-after-splash.png"
echo "debug log: ${HOME}/vanu_debug.log"
