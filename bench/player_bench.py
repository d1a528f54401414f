"""The setting of the video benchmarks: the test site's frameset with the real
video.js player (tests/media) in its content frame, sound into a PulseAudio
null sink, a virtual display, and the three programs that open the player
page: the test build of vanu (whose start page sends it there), WebKitGTK's
MiniBrowser (the bare engine) and Debian's Chromium (the reference)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# stop: for the benchmarks that start programs with PlayerBench.start.
from benchlib import ENGINE_ENV, chromium_command, start_display, stop, wait_until_idle  # noqa: F401

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PROGRAMS = ("vanu", "MiniBrowser", "Chromium")
# vanu's user agent (src/shell/browsing/site_user_agent.cpp), which MiniBrowser sends
# too: with the engine's own, video.js takes its Safari path.
ENGINE_USER_AGENT = ("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                     "Chrome/140.0.0.0 Safari/605.1.15")
for folder in ("tests/media", "tests/e2e"):
    sys.path.insert(0, os.path.join(ROOT, folder))
os.environ.setdefault("VANU_E2E_ARTIFACTS", tempfile.mkdtemp(prefix="vanu-bench-logs-"))
import media_site  # noqa: E402
import sound_server  # noqa: E402
from site_memory import site_port  # noqa: E402


def player_page(media, loop=False):
    return "/frameset?src=vjs.html%3Fmedia%3D" + media + ("%26loop%3D1" if loop else "")


class StartPageToPlayer(media_site.MediaRoutes):
    """The start page of the test build sends it to the player page that the
    bench chose last (server.player_page)."""

    def do_GET(self):
        if self.path == "/exeIndex.php":
            self._answer(302, headers=[("Location", self.server.player_page)])
        else:
            super().do_GET()

    do_HEAD = do_GET


class PlayerBench:
    """The site, sound and display, while in a `with` block."""

    def __init__(self, build):
        self.build = build

    def __enter__(self):
        media = os.path.join(self.build, "bench-media")
        subprocess.run([os.path.join(ROOT, "tests", "media", "install.sh")], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "media", "make_media.py"),
                        media, "--bench"], check=True)
        self.site = media_site.start_media_site(site_port(self.build), media, StartPageToPlayer)
        self.sound = sound_server.SoundServer()
        self.display, self.servers = start_display()
        self.home = tempfile.mkdtemp(prefix="vanu-bench-")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        self.env.update(ENGINE_ENV, DISPLAY=self.display, HOME=self.home,
                        PULSE_SERVER=self.sound.address)
        return self

    def __exit__(self, *_):
        self.site.stop()
        self.sound.close()
        for server in self.servers:
            server.terminate()
        shutil.rmtree(self.home, ignore_errors=True)

    def command(self, program, page, home=None):
        """The command line with which `program` opens `page` (a site path),
        its profile in `home` (default: the bench's)."""
        self.site.player_page = page
        if program == "vanu":
            return [os.path.join(self.build, "tests", "vanu-test")]
        if program == "MiniBrowser":
            return [MINIBROWSER, "--autoplay-policy=allow", "--geometry=800x1000",
                    f"--user-agent={ENGINE_USER_AGENT}", self.site.url(page)]
        # Sound without a gesture, as vanu and MiniBrowser allow it.
        return chromium_command(os.path.join(home or self.home, "chromium"), self.site.url(page),
                                "--autoplay-policy=no-user-gesture-required")

    def start(self, program, page, extra_env=None, home=None):
        wait_until_idle()
        env = dict(self.env, **(extra_env or {}))
        if home:
            env["HOME"] = home
        if program == "vanu":
            # It chooses its renderer itself, as installed; MiniBrowser is
            # given the one that costs least on this machine.
            env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        return subprocess.Popen(self.command(program, page, home), env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def warm_up(self, media):
        """One run of each program until its first frame, not counted: the
        first run in the fresh home waits for GStreamer's plugin scan, and
        the first of each program for its files to come from the disk."""
        for program in PROGRAMS:
            mark = self.site.probes(0)[0]
            process = self.start(program, player_page(media))
            try:
                self.probe("start", mark, process, timeout=120)
            finally:
                stop(process)

    def probe(self, kind, since, process, timeout=60):
        """The first probe of `kind` after number `since`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and process.poll() is None:
            _, probes = self.site.probes(since)
            for probe in probes:
                if probe["kind"] == kind:
                    return probe
            time.sleep(0.1)
        raise RuntimeError(f"no {kind} probe from {process.args[0]}")


def rotated(round_number):
    """The programs in the order of round `round_number`: each comes first once
    in three rounds."""
    shift = round_number % len(PROGRAMS)
    return PROGRAMS[shift:] + PROGRAMS[:shift]
