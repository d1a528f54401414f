"""Start-up as a user meets it: the splash page, the start page after it, the
window icon, and what the run writes to the debug log on the way.

Needs VANU_BINARY (the test build, whose start page is the loopback test site
on the build's site port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import glob
import os
import re
import time
import unittest

from PIL import Image
from Xlib import X, display

import harness
from observers import (DEFAULT_ICON_PNG, PATIENCE, PRODUCT_ICON_PNG, SETTLE, SITE_PORT,
                       ProgramTestCase, close_shared_desktop, icon_distance, icon_of_size, near,
                       shared_desktop)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
LOG_PREFIX = "[native] "
PRODUCT_ICON_SIZES = [128, 64, 48, 32, 16]
DEFAULT_ICON_SIZES = [32, 16]
# Mean difference per channel that still counts as the same artwork after the
# backend's and PIL's different scaling; the two artworks are further apart.
SAME_ICON = 6
OTHER_ICON = 15
# The splash page's own move to the start page, due 3 s after it loaded, with
# room for a slow machine.
FALLBACK_LIMIT = 15
# Colours that the test site's start page paints and the splash does not.
NAV_BAR = (0x16, 0x23, 0x4D)
PAGE_BACKGROUND = (0xF4, 0xF4, 0xF4)
PLAYER = (0x11, 0x11, 0x11)


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def messages(program):
    """The run's log lines without their tag; every line must carry it."""
    lines = program.log_lines()
    untagged = [line for line in lines if not line.startswith(LOG_PREFIX)]
    if untagged:
        raise AssertionError(f"log lines without the {LOG_PREFIX!r} tag: {untagged}")
    return [line[len(LOG_PREFIX):] for line in lines]


class StartUpLogTest(ProgramTestCase):

    def test_a_normal_run_logs_each_step_once(self):
        self.serve_test_site()
        program = self.start()
        program.main_window()
        for pattern in (r"set_icon OK", r"navigate OK", re.escape(f"[page:finished] {START_URL}")):
            program.wait_for_log_line(pattern, PATIENCE)
        # Room for a duplicate or a late failure line to show up.
        time.sleep(SETTLE)
        logged = messages(program)

        self.assertEqual(logged[0], "setup start")
        self.assertEqual(logged.count("setup start"), 1, logged)
        # Each worker writes exactly one line about its outcome, in either order.
        worker_lines = [m for m in logged if re.match(r"(navigate|url parse|set_icon|icon decode)\b", m)]
        self.assertCountEqual(worker_lines, ["set_icon OK 512x512", "navigate OK -> exeIndex.php"])
        # The start page is navigated to, starts and finishes loading, once
        # each and in this order.
        start_page = [m for m in logged if m.startswith(("[nav] ", "[page:")) and
                      m.endswith(f" {START_URL}")]
        self.assertEqual(start_page, [f"[nav] {START_URL}", f"[page:started] {START_URL}",
                                      f"[page:finished] {START_URL}"])


class StartUpViewTest(ProgramTestCase):

    def test_the_splash_shows_until_the_start_page_replaces_it(self):
        self.serve_test_site()
        # The start-up navigation waits until the test has seen the splash,
        # however slow the machine is; frames are read straight from the X
        # server, fast enough for the emblem's one second on the screen.
        release = os.path.join(self.home, "navigate-now")
        program = self.start(harness.held_start_navigation(self, until=release))
        window = program.main_window()

        # Frames taken before any navigation was seen by the view must show
        # the splash; look until one has its picture (it fades in).
        frames = []

        def splash_frame():
            shot = _grabber.frame(window)
            logged = messages(program)
            if "navigate OK -> exeIndex.php" in logged or f"[nav] {START_URL}" in logged:
                raise AssertionError(f"the view left the splash before it was seen: {frames}")
            frames.append(page_measures(shot))
            self.assertFalse(frames[-1]["site"], "the start page shows before the navigation")
            return shot if frames[-1]["splash"] else None
        shot = harness.wait_until(splash_frame, PATIENCE, "a frame of the splash page", interval=0)
        shot.save(harness.artifact_path("splash.png"))

        with open(release, "w"):
            pass
        program.wait_for_log_line(r"navigate OK -> exeIndex\.php$", PATIENCE)
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        after = []

        def site_frame():
            shot = _grabber.frame(window)
            after.append(page_measures(shot))
            return shot if after[-1]["site"] else None
        shot = harness.wait_until(site_frame, PATIENCE, "the start page on the screen", interval=0.2)
        shot.save(harness.artifact_path("start-page.png"))
        self.assertFalse(after[-1]["splash"])


class SplashFallbackTest(ProgramTestCase):

    def test_the_splash_page_goes_to_the_start_page_itself_when_no_navigation_comes(self):
        shim = os.environ.get("VANU_E2E_LOAD_REDIRECT")
        if not shim or not os.path.exists(shim):
            self.fail(f"VANU_E2E_LOAD_REDIRECT must name the preload module (got {shim!r})")
        self.serve_test_site()
        # The program's own start-up navigation is held back: only the splash
        # page's timer can move the view on.
        program = self.start(dict(LD_PRELOAD=shim, VANU_E2E_LOAD_FROM=START_URL,
                                  VANU_E2E_LOAD_TO=""))
        program.main_window()
        program.wait_for_log_line(r"setup start$", PATIENCE)
        started = time.monotonic()
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        # The fallback acts 3 s after the splash page has loaded; far later
        # means it did not.
        self.assertLess(time.monotonic() - started, FALLBACK_LIMIT)
        self.assertIn(f"load_redirect: held back {START_URL}", program.stderr())
        logged = messages(program)
        self.assertIn("navigate OK -> exeIndex.php", logged)
        self.assertEqual(logged.count(f"[nav] {START_URL}"), 1, logged)


class WindowIconTest(ProgramTestCase):

    def test_default_icon_until_the_product_icon_replaces_it(self):
        recorder = self.record()
        self.serve_test_site()
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(r"set_icon OK 512x512$", PATIENCE)
        harness.wait_until(lambda: sizes(self.icon_history(recorder, window)[-1]) == PRODUCT_ICON_SIZES,
                           PATIENCE, "the product icon on the window")
        # The icon belongs to the window, whatever page the view shows.
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        time.sleep(SETTLE)
        history = self.icon_history(recorder, window)

        self.assertEqual([sizes(icons) for icons in history], [DEFAULT_ICON_SIZES, PRODUCT_ICON_SIZES])
        default, product = history
        cases = [
            ("default", default, 32, DEFAULT_ICON_PNG, PRODUCT_ICON_PNG),
            ("product", product, 32, PRODUCT_ICON_PNG, DEFAULT_ICON_PNG),
            ("product", product, 128, PRODUCT_ICON_PNG, None),
        ]
        for name, icons, side, artwork, other in cases:
            with self.subTest(icon=name, side=side):
                argb = icon_of_size(icons, side)
                self.assertLess(icon_distance(argb, side, artwork), SAME_ICON)
                if other:
                    self.assertGreater(icon_distance(argb, side, other), OTHER_ICON)
        # What the window carries now, read by another tool.
        self.assertEqual([(w, h, tuple(argb)) for w, h, argb in self.desktop.icons(window)],
                         list(product))

    def icon_history(self, recorder, window):
        history = [icons for _, icons in recorder.history(window, "icon")]
        self.assertTrue(history, "the window never carried an icon")
        return history


class EngineEnvironmentTest(ProgramTestCase):
    """What the engine's web processes inherit from the program."""

    def web_process_environment(self, program):
        pid = harness.wait_until(lambda: harness.web_processes(program.pid), PATIENCE,
                                 "a web process")[0]
        with open(f"/proc/{pid}/environ", "rb") as f:
            entries = f.read().decode(errors="replace").split("\0")
        return dict(entry.split("=", 1) for entry in entries if "=" in entry)

    def test_the_web_processes_load_the_programs_own_media_plugin_first(self):
        self.serve_test_site()
        folder = os.path.join(os.path.dirname(self.binary), "..", "lib", "vanu", "gstreamer-1.0")
        self.assertTrue(os.path.isfile(os.path.join(folder, "libgstvanu.so")))
        program = self.start(env={"GST_PLUGIN_PATH": "/elsewhere"})
        environment = self.web_process_environment(program)
        self.assertEqual([os.path.realpath(p) for p in environment["GST_PLUGIN_PATH"].split(":")],
                         [os.path.realpath(folder), "/elsewhere"])
        # With a registry of its own, which other GStreamer programs leave alone.
        registry = os.path.relpath(environment["GST_REGISTRY"], program.home)
        self.assertRegex(registry, r"^\.cache/[^/]+/gstreamer-1\.0/registry\.bin$")

    def test_the_first_start_scans_the_media_plugins_before_any_page_plays(self):
        # No site: the splash, then the error page; neither plays anything,
        # so the registry can only come from the program's scan ahead.
        program = self.start()
        pattern = os.path.join(program.home, ".cache", "*", "gstreamer-1.0", "registry.bin")
        registry = harness.wait_until(lambda: glob.glob(pattern), PATIENCE, "GStreamer's registry")
        # GStreamer writes it whole under another name, then renames it.
        with open(registry[0], "rb") as f:
            self.assertIn(b"vanuh264parse", f.read())
        harness.wait_until(lambda: not [child for child in harness.descendants(program.pid)
                                         if process_state(child) == "Z"],
                           PATIENCE, "the scanning child reaped")

    @unittest.skipIf(glob.glob("/dev/dri/renderD*"), "this machine has a GPU render node")
    def test_without_a_gpu_the_engine_takes_the_renderer_that_copies_least(self):
        self.serve_test_site()
        # Unset, the program chooses; a user's own choice stands.
        for given, expected in ((None, "1"), ("0", "0")):
            with self.subTest(given=given):
                program = self.start(env={"WEBKIT_DISABLE_DMABUF_RENDERER": given},
                                     suffix=f"-{given}")
                environment = self.web_process_environment(program)
                self.assertEqual(environment.get("WEBKIT_DISABLE_DMABUF_RENDERER"), expected)
                program.close()


class FrameGrabber:
    """Pictures of a window's client area read straight from the X server:
    many times faster than a screenshot tool on a busy machine."""

    def __init__(self, display_name):
        self._display = display.Display(display_name)

    def frame(self, window):
        drawable = self._display.create_resource_object("window", window)
        geometry = drawable.get_geometry()
        image = drawable.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (geometry.width, geometry.height), image.data, "raw", "BGRX")

    def close(self):
        self._display.close()


_grabber = None


def setUpModule():
    # Connected before any program runs, like the desktop's recorder (see
    # observers.shared_desktop).
    global _grabber
    _grabber = FrameGrabber(shared_desktop().display)


def tearDownModule():
    if _grabber is not None:
        _grabber.close()
    close_shared_desktop()


def sizes(icons):
    return [w for w, h, _ in icons if w == h]


def page_measures(image):
    """Whether a picture of the view shows the splash page (white, with the
    red emblem in the middle of its upper half) or the test site's start page
    (navigation bar over the player frame)."""
    small = image.resize((image.width // 4, image.height // 4))
    pixels = list(small.getdata())
    white = sum(1 for p in pixels if min(p) > 235) / len(pixels)
    emblem = small.crop((small.width * 2 // 5, small.height // 5,
                         small.width * 3 // 5, small.height * 7 // 20))
    red = sum(1 for r, g, b in emblem.getdata() if r > 170 and g < 110 and b < 110)
    bar = [image.getpixel((x, y)) for x in range(0, image.width, 20) for y in (4, 55)]
    site = (sum(1 for p in bar if near(p, NAV_BAR)) >= 0.9 * len(bar)
            and near(image.getpixel((760, 100)), PAGE_BACKGROUND)
            and near(image.getpixel((200, 150)), PLAYER))
    return {"white": round(white, 3), "red": red, "splash": white > 0.75 and red > 0.5 * (
        emblem.width * emblem.height), "site": site}


if __name__ == "__main__":
    unittest.main(verbosity=2)
