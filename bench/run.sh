#!/usr/bin/env bash
# The benchmark suite: builds what it measures, then prints every figure next
# to its reference measured in the same run, with its target.
#
#   bench/run.sh [--soak-minutes N]   (default 3; 30 for the full soak)
set -euo pipefail
cd "$(dirname "$0")/.."

soak_minutes=3
while [ $# -gt 0 ]; do
  case "$1" in
    --soak-minutes) soak_minutes="$2"; shift 2 ;;
    *) echo "usage: bench/run.sh [--soak-minutes N]" >&2; exit 2 ;;
  esac
done

bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target bench

echo "== hot paths"
/usr/bin/python3 bench/micro.py --build build
echo "== start-up of the splash page"
/usr/bin/python3 bench/startup.py --build build 2>/dev/null
echo "== a minute on the site, idle"
/usr/bin/python3 bench/site_memory.py --build build 2>/dev/null
echo "== the page script in the engine"
/usr/bin/python3 bench/page_script_cost.py --build build
echo "== a clicked video: how soon its first frame shows (cold, warm, after a restart)"
/usr/bin/python3 bench/video_start.py --build build 2>/dev/null
echo "== where vanu's time to the first frame goes, beside Chromium's"
/usr/bin/python3 bench/video_steps.py --build build 2>/dev/null
echo "== H.264 playback at 720p and 1080p: CPU and dropped frames"
/usr/bin/python3 bench/video_playback.py --build build 2>/dev/null
echo "== the engine's sandbox: start-up and 720p playback CPU, with it and without"
/usr/bin/python3 bench/sandbox_cost.py --build build 2>/dev/null
echo "== where 1080p playback's CPU goes"
/usr/bin/python3 bench/video_profile.py --build build 2>/dev/null
echo "== walking the test site"
/usr/bin/python3 bench/soak.py --build build --minutes "$soak_minutes" 2>/dev/null
