#!/usr/bin/python3
"""CPU time of 720p H.264 playback.

Runs the test build of vanu and WebKitGTK's MiniBrowser, in turns, on the same
page: the test site's frameset with the real video.js player playing 20 s of
1280 x 720 H.264/AAC (made by tests/media/make_media.py) in a loop, with sound
into a PulseAudio null sink. Once playback runs, it counts the CPU time of
each whole process tree over a stretch of playback and prints CPU seconds per
second of media played, for both, with the ratio vanu / MiniBrowser (the
median of the rounds).

    bench/video_playback.py [--build build] [--seconds 15] [--rounds 2]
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

from benchlib import ENGINE_ENV, cpu_seconds, process_tree, start_display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PLAYER_PAGE = "/frameset?src=vjs.html%3Fmedia%3Dbench-720p%26loop%3D1"
for folder in ("tests/media", "tests/e2e"):
    sys.path.insert(0, os.path.join(ROOT, folder))
os.environ.setdefault("VANU_E2E_ARTIFACTS", tempfile.mkdtemp(prefix="vanu-bench-logs-"))
import media_site  # noqa: E402
import sound_server  # noqa: E402
from site_memory import site_port  # noqa: E402


class StartPageToPlayer(media_site.MediaRoutes):
    """The start page of the test build sends it to the player page."""

    def do_GET(self):
        if self.path == "/exeIndex.php":
            self._answer(302, headers=[("Location", PLAYER_PAGE)])
        else:
            super().do_GET()

    do_HEAD = do_GET


def media_played(site, since):
    """Seconds of media played by the probes after number `since` (a loop
    back to the start counts the time up to it no more)."""
    _, probes = site.probes(since)
    times = [p["data"]["currentTime"] for p in probes
             if p["kind"] == "playback" and p["data"].get("event") == "timeupdate"]
    return sum(max(0.0, b - a) for a, b in zip(times, times[1:]))


def measure(command, env, site, seconds):
    """CPU seconds per media second of the process tree of `command`."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        start = site.probes(0)[0]
        deadline = time.monotonic() + 60
        while media_played(site, start) < 2.0:  # playing for a while: warmed up
            if time.monotonic() > deadline or process.poll() is not None:
                raise RuntimeError(f"{command[0]} did not play the clip")
            time.sleep(0.2)
        mark, cpu_before = site.probes(0)[0], cpu_seconds(process_tree(process.pid))
        time.sleep(seconds)
        cpu = cpu_seconds(process_tree(process.pid)) - cpu_before
        return cpu / media_played(site, mark)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()

    media = os.path.join(args.build, "bench-media")
    subprocess.run([os.path.join(ROOT, "tests", "media", "install.sh")], check=True)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "media", "make_media.py"),
                    media, "--bench"], check=True)
    port = site_port(args.build)
    site = media_site.start_media_site(port, media, StartPageToPlayer)
    sound = sound_server.SoundServer()
    name, servers = start_display()
    home = tempfile.mkdtemp(prefix="vanu-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home, PULSE_SERVER=sound.address)
    commands = {
        "vanu": [os.path.join(args.build, "tests", "vanu-test")],
        "MiniBrowser": [MINIBROWSER, "--autoplay-policy=allow", "--geometry=800x1000",
                        site.url(PLAYER_PAGE)],
    }
    figures = {browser: [] for browser in commands}
    try:
        for _ in range(args.rounds):
            for browser, command in commands.items():
                figures[browser].append(measure(command, env, site, args.seconds))
    finally:
        site.stop()
        sound.close()
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)
    vanu, mini = (statistics.median(figures[b]) for b in ("vanu", "MiniBrowser"))
    print(f"CPU seconds per second of 720p H.264/AAC playback in video.js (median of "
          f"{args.rounds}): vanu {vanu:.3f}, MiniBrowser {mini:.3f}, ratio {vanu / mini:.2f} "
          f"(target <= 1.05); rounds: "
          + "; ".join(f"{b} " + ", ".join(f"{x:.3f}" for x in figures[b]) for b in figures))


if __name__ == "__main__":
    main()
