#!/usr/bin/python3
"""Start-up benchmark of the splash page.

Prints, for vanu, WebKitGTK's own MiniBrowser and Chromium in an application
window (--app) opening the same splash page side by side in one run, in turns:
seconds from exec to the first frame that shows the splash image, and the peak
resident memory of the whole process tree, with the ratios vanu / MiniBrowser
and vanu / Chromium. All run in the same Xvfb under openbox, each on an idle
machine, each with its profile kept from run to run.

    bench/startup.py [--build build] [--runs 7] [--reference other-build]

With --reference, the program of another build (an older commit, say) runs in
the same turns with a profile of its own, and the ratio of the two is printed:
that is how a change's cost to start-up shows apart from the machine's load.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from Xlib import X, display as xdisplay

from benchlib import (ENGINE_ENV, chromium_command, process_tree, resident_bytes, start_display,
                      stop, wait_until_idle)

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
    wait_until_idle()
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
        stop(process)
    time.sleep(0.5)  # let the screen clear before the next run
    return first_frame, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--reference", help="another build whose program runs in the same turns")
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
        "Chromium --app": chromium_command(os.path.join(home, "chromium"),
                                           "file://" + os.path.join(site, "splash.html")),
    }
    envs = {label: env for label in contenders}
    if args.reference:
        reference = os.path.join(args.reference, "src", "vanu")
        if not os.path.exists(reference):
            sys.exit(f"no program at {reference}")
        contenders["reference"] = [reference]
        os.mkdir(os.path.join(home, "reference"))
        envs["reference"] = dict(env, HOME=os.path.join(home, "reference"))
    results = {label: ([], []) for label in contenders}
    try:
        for _ in range(args.runs):
            for label, command in contenders.items():
                seconds, peak = measure(command, envs[label], screen)
                if seconds is not None:
                    results[label][0].append(seconds)
                results[label][1].append(peak)
    finally:
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)

    def median(values):
        return statistics.median(values) if values else float("nan")

    medians = {label: [median(values) for values in found] for label, found in results.items()}
    vanu_time, vanu_mem = medians["vanu"]
    print(f"runs: {args.runs} each, medians")
    print("exec to first splash frame: " + ", ".join(
        f"{label} {seconds:.3f} s" for label, (seconds, _) in medians.items()))
    for label, target in (("MiniBrowser", 1.0), ("Chromium --app", 1.0)):
        ratio = vanu_time / medians[label][0]
        print(f"  vanu / {label} {ratio:.2f} (target <= {target:.2f}: "
              f"{'met' if ratio <= target else 'NOT met'})")
    if args.reference:
        print(f"  vanu / reference {vanu_time / medians['reference'][0]:.2f}")
    print("peak memory of the process tree: " + ", ".join(
        f"{label} {peak / 2**20:.1f} MiB" for label, (_, peak) in medians.items()))
    print(f"  vanu / MiniBrowser {vanu_mem / medians['MiniBrowser'][1]:.2f} (target <= 0.90), "
          f"vanu / Chromium --app {vanu_mem / medians['Chromium --app'][1]:.2f}")


if __name__ == "__main__":
    main()
