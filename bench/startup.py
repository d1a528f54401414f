#!/usr/bin/python3
"""Start-up benchmark of the splash page.

Prints, for vanu and for WebKitGTK's own MiniBrowser opening the same splash
page side by side in one run: seconds from exec to the first frame that shows
the splash image, and the peak resident memory of the whole process tree, each
with the ratio vanu / MiniBrowser. Both run in the same Xvfb under openbox.

    bench/startup.py [--build build] [--runs 5]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from Xlib import X, display as xdisplay

from benchlib import ENGINE_ENV, process_tree, resident_bytes, start_display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
SETTLE_SECONDS = 1.5  # memory is followed this long after the first frame
TIMEOUT_SECONDS = 20


def shows_splash_image(screen):
    """True once the red emblem covers a good part of the screen: more than a
    title-bar icon could, and only once the fade-in is well under way."""
    root = screen.root
    geometry = root.get_geometry()
    raw = root.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    pixels = np.frombuffer(raw, dtype=np.uint8).reshape(geometry.height, geometry.width, 4)
    sample = pixels[::3, ::3]
    blue, green, red = sample[..., 0], sample[..., 1], sample[..., 2]
    return int(np.count_nonzero((red > 170) & (green < 110) & (blue < 110))) > 400


def measure(command, env, screen):
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    first_frame = None
    peak = 0
    try:
        while time.monotonic() - start < TIMEOUT_SECONDS:
            peak = max(peak, resident_bytes(process_tree(process.pid)))
            now = time.monotonic()
            if first_frame is None and shows_splash_image(screen):
                first_frame = now - start
            if first_frame is not None and now - start > first_frame + SETTLE_SECONDS:
                break
            time.sleep(0.01)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    time.sleep(0.5)  # let the screen clear before the next run
    return first_frame, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    vanu = os.path.join(args.build, "src", "vanu")
    pages = os.path.join(args.build, "src", "vanu_generated", "frontend")
    if not os.path.exists(vanu):
        sys.exit(f"no program at {vanu}: build it first (cmake --build {args.build})")

    home = tempfile.mkdtemp(prefix="vanu-bench-")
    site = os.path.join(home, "site")
    shutil.copytree(pages, site)
    shutil.copy(os.path.join(ROOT, "frontend", "startup.png"), site)
    name, servers = start_display()
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home)
    screen = xdisplay.Display(name).screen()

    contenders = {
        "vanu": [vanu],
        "MiniBrowser": [MINIBROWSER, "file://" + os.path.join(site, "splash.html")],
    }
    results = {label: ([], []) for label in contenders}
    try:
        for _ in range(args.runs):
            for label, command in contenders.items():
                seconds, peak = measure(command, env, screen)
                if seconds is not None:
                    results[label][0].append(seconds)
                results[label][1].append(peak)
    finally:
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)

    def median(values):
        return statistics.median(values) if values else float("nan")

    vanu_time, vanu_mem = (median(v) for v in results["vanu"])
    mini_time, mini_mem = (median(v) for v in results["MiniBrowser"])
    print(f"runs: {args.runs} each, medians")
    print(f"exec to first splash frame: vanu {vanu_time:.3f} s, MiniBrowser {mini_time:.3f} s, "
          f"ratio {vanu_time / mini_time:.2f} (target <= 1.00)")
    print(f"peak memory of the process tree: vanu {vanu_mem / 2**20:.1f} MiB, MiniBrowser "
          f"{mini_mem / 2**20:.1f} MiB, ratio {vanu_mem / mini_mem:.2f} (target <= 0.90)")


if __name__ == "__main__":
    main()
