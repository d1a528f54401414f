#!/usr/bin/python3
"""Memory growth over a long walk through the test site.

Runs the test build of vanu with its start page sent to a walker page that
loads, one after the other, the site's start-page frameset (nested and slow
frames, the player), a 720p clip playing in video.js, the click, frame-list
and cap pages, each for a few seconds and each as a new top-level document.
Memory is sampled as each lap begins, so every sample sees the same page
being left: the walk's memory swings by tens of MiB between a text page and
the playing clip, and a sample taken at an arbitrary moment measures where
the walk happens to be rather than growth. Prints the resident memory of the
whole process tree, and of each of its processes, at the end of the first lap
(the start) and of the last, with the growth (target <= 10 %), and the
lowest lap of the last third of the walk.

    bench/soak.py [--build build] [--minutes 30] [--dwell 4]
"""

import argparse
import html
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from benchlib import ENGINE_ENV, process_tree, resident_by_process, start_display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for folder in ("tests/media", "tests/e2e"):
    sys.path.insert(0, os.path.join(ROOT, folder))
os.environ.setdefault("VANU_E2E_ARTIFACTS", tempfile.mkdtemp(prefix="vanu-bench-logs-"))
import media_site  # noqa: E402
import sound_server  # noqa: E402
from site_memory import site_port  # noqa: E402

WALK = [
    "/exeIndex.php",
    "/frameset?src=vjs.html%3Fmedia%3Dbench-720p%26loop%3D1",
    "/click.html",
    "/frames-el.html",
    "/cap.html?clicks=130",
    "/frameset?src=main.html",
]


class Walker(media_site.MediaRoutes):
    """/exeIndex.php without a query starts the walk; /soak?step=N shows step
    N of WALK in a frame and goes on to step N + 1 after the dwell."""

    def do_GET(self):
        if self.path == "/exeIndex.php":
            self._answer(302, headers=[("Location", "/soak?step=0")])
        elif self.path.startswith("/soak?step="):
            step = int(self.path.rsplit("=", 1)[1])
            if step and step % len(WALK) == 0:
                self.server.laps.put(step // len(WALK))
            target = WALK[step % len(WALK)]
            # The frameset page takes the real start page's own address.
            target = target.replace("/exeIndex.php", "/exeIndex.php?lap")
            page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>soak</title></head>'
                    '<body style="margin:0"><iframe src="%s" style="border:0;width:100%%;'
                    'height:990px"></iframe><script>setTimeout(function () {'
                    'location.replace("/soak?step=%d");}, %d);</script></body></html>'
                    ) % (html.escape(target, quote=True), step + 1, self.server.dwell_ms)
            self._answer(200, page.encode(), "text/html; charset=utf-8")
        else:
            super().do_GET()

    do_HEAD = do_GET


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--dwell", type=float, default=4, help="seconds per page")
    args = parser.parse_args()

    media = os.path.join(args.build, "bench-media")
    subprocess.run([os.path.join(ROOT, "tests", "media", "install.sh")], check=True)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "media", "make_media.py"),
                    media, "--bench"], check=True)
    site = media_site.start_media_site(site_port(args.build), media, Walker)
    site.dwell_ms = int(args.dwell * 1000)
    site.laps = queue.Queue()
    sound = sound_server.SoundServer()
    name, servers = start_display()
    home = tempfile.mkdtemp(prefix="vanu-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home, PULSE_SERVER=sound.address)
    process = subprocess.Popen([os.path.join(args.build, "tests", "vanu-test")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    deadline = time.monotonic() + args.minutes * 60
    samples = []  # (lap, {process name: bytes}) as each lap ends
    try:
        while time.monotonic() < deadline or len(samples) < 2:
            try:
                lap = site.laps.get(timeout=3 * args.dwell * len(WALK) + 30)
            except queue.Empty:
                if process.poll() is not None:
                    sys.exit("vanu ended during the walk")
                sys.exit("the walk stopped: no lap ended in time")
            samples.append((lap, resident_by_process(process_tree(process.pid))))
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        site.stop()
        sound.close()
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)

    (first_lap, first), (last_lap, last) = samples[0], samples[-1]
    totals = [sum(sample.values()) for _, sample in samples]
    start, end = totals[0], totals[-1]
    growth = (end - start) / start * 100
    print(f"memory of the process tree walking the test site for {args.minutes:g} min "
          f"({last_lap} laps): after lap {first_lap} {start / 2**20:.1f} MiB, after lap "
          f"{last_lap} {end / 2**20:.1f} MiB, growth {growth:+.1f} % (target <= 10 %): "
          f"{'met' if growth <= 10 else 'missed'}")
    for name in sorted(set(first) | set(last)):
        before, after = first.get(name, 0), last.get(name, 0)
        print(f"  {name}: {before / 2**20:.1f} -> {after / 2**20:.1f} MiB "
              f"({(after - before) / 2**20:+.1f})")
    # The engine's collections bring the walk back down now and then; the
    # lowest lap of the last third shows where it settles between them.
    settled = min(totals[-max(1, len(totals) // 3):])
    print(f"  lowest of the last third of the laps: {settled / 2**20:.1f} MiB "
          f"({(settled - start) / start * 100:+.1f} % on lap {first_lap})")
    print("  whole tree by lap (MiB): " + " ".join(f"{total / 2**20:.0f}" for total in totals))


if __name__ == "__main__":
    main()
