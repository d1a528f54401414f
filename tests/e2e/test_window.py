"""The main window as a user meets it: the real program under Xvfb and openbox.

Needs VANU_BINARY (the test build, whose start page is the loopback site on
the test build's site port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import io
import math
import os
import re
import secrets
import shutil
import signal
import struct
import unittest
import wave

from PIL import Image
from Xlib import display

import harness

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINDOW_ICON_PNG = os.path.join(REPO, "icons", "512x512.png")
DESKTOP_ENTRY = os.path.join(REPO, "packaging", "linux", "com.vanu.app.desktop")
TITLE = "瓦努"
INNER_SIZE = (800, 1000)
# The start page of the test build.
SITE_PORT = harness.SITE_PORT
# Generous: two cores, and other work running beside the tests.
PATIENCE = 60
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


ProgramTestCase = harness.ProgramTestCase


class ControlWindow:
    """A plain window of the test's own, which the window manager resizes and
    maximizes on request: the same request sent to it after the program's
    window shows that the window manager has dealt with the first."""

    SIZE = (300, 200)

    def __init__(self, desktop):
        self.desktop = desktop
        self._display = display.Display(desktop.display)
        self.id = None

    def place_beside(self, window):
        """Puts it, not maximized, on the right of `window`, clear of its
        frame. Mapped on first use, when the window manager is long past
        its own start."""
        if self.id is None:
            self._map()
        self.restore()
        x, y, width, _ = self.desktop.geometry(window)
        self.desktop.x("xdotool", "windowmove", "--sync", str(self.id), str(x + width + 100),
                       str(y))

    def _map(self):
        screen = self._display.screen()
        control = screen.root.create_window(
            0, 0, *self.SIZE, 0, screen.root_depth, background_pixel=screen.white_pixel)
        control.set_wm_name("control")
        control.map()
        self._display.sync()
        self.id = control.id
        harness.wait_until(lambda: self.desktop.frame_extents(self.id)[2] > 0, PATIENCE,
                           "the control window to be managed")

    def restore(self):
        """Takes back a maximization, once the window manager has it."""
        self.desktop.x("wmctrl", "-i", "-r", hex(self.id), "-b",
                       "remove,maximized_vert,maximized_horz")
        harness.wait_until(lambda: not MAXIMIZED & self.desktop.wm_state(self.id), PATIENCE,
                           "the control window to be restored")

    def close(self):
        self._display.close()


class WindowAtStartTest(ProgramTestCase):

    def test_first_log_line_of_every_run_is_setup_start(self):
        earlier = 0
        for run in range(2):
            with self.subTest(run=run):
                program = self.start(suffix=f"-{run}")
                program.main_window()
                # The line is written before the window is built, so it is
                # there as soon as the window is.
                lines = program.log_lines()
                self.assertGreater(len(lines), earlier)
                self.assertRegex(lines[earlier], r"^\[[^\]\s]+\] setup start$")
                program.close()
                earlier = len(program.log_lines())

    def test_title_is_the_product_name(self):
        program = self.start()
        window = program.main_window()
        self.assertEqual(self.desktop.utf8_name(window), TITLE)

    def test_client_area_is_800_by_1000_logical_pixels(self):
        cases = [
            ({}, (800, 1000)),
            ({"GDK_SCALE": "2"}, (1600, 2000)),
        ]
        for env, physical in cases:
            with self.subTest(env=env):
                program = self.start(env=env, suffix="-".join(env.values()))
                window = program.main_window()
                self.assertEqual(self.desktop.size(window), physical)
                program.close()

    def test_window_class_is_the_one_the_desktop_entry_names(self):
        # On X11, docks and task bars find the entry, and its icon, by WM_CLASS.
        program = self.start()
        window = program.main_window()
        instance, _ = re.findall(r'"([^"]*)"', self.desktop.prop(window, "WM_CLASS"))
        self.assertEqual(instance, desktop_entry()["StartupWMClass"])

    def test_comes_up_focused_and_neither_maximized_nor_full_screen(self):
        program = self.start()
        window = program.main_window()
        active = harness.wait_until(self.desktop.active_window, 10, "an active window")
        self.assertEqual(active, window)
        state = self.desktop.wm_state(window)
        for unwanted in ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN"):
            self.assertNotIn(unwanted, state)


class FixedSizeTest(ProgramTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Connected before any program runs on the desktop: its connection
        # cannot take the place of one that has just ended.
        cls.control = ControlWindow(cls.desktop)
        cls.addClassCleanup(cls.control.close)

    def test_size_hints_fix_the_size(self):
        program = self.start()
        window = program.main_window()
        hints = self.desktop.size_hints(window)
        self.assertEqual(hints.get("minimum"), INNER_SIZE)
        self.assertEqual(hints.get("maximum"), INNER_SIZE)

    def test_resize_requests_leave_the_size_unchanged(self):
        program = self.start()
        window = program.main_window()
        self.control.place_beside(window)
        requests = [
            (lambda w: ("xdotool", "windowsize", str(w), "500", "600"), (500, 600)),
            (lambda w: ("xdotool", "windowsize", str(w), "1200", "1400"), (1200, 1400)),
            (lambda w: ("wmctrl", "-i", "-r", hex(w), "-e", "0,-1,-1,640,480"), (640, 480)),
        ]
        for request, size in requests:
            with self.subTest(request=request(window)[:2]):
                self.desktop.x(*request(window))
                # The window manager takes requests in order: once the control
                # window has its new size, the program's request was dealt with.
                self.desktop.x(*request(self.control.id))
                harness.wait_until(lambda: self.desktop.size(self.control.id) == size, PATIENCE,
                                   "the control window to be resized")
                self.assertEqual(self.desktop.size(window), INNER_SIZE)

    def test_window_manager_offers_no_maximize(self):
        program = self.start()
        window = program.main_window()
        actions = self.desktop.allowed_actions(window)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertIn("_NET_WM_ACTION_MINIMIZE", actions)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", actions)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_VERT", actions)

    def test_maximize_requests_leave_the_window_as_it_is(self):
        program = self.start()
        window = program.main_window()
        self.control.place_beside(window)
        attempts = [
            ("_NET_WM_STATE request", self._request_maximized_state),
            ("double-click on the title bar", self._double_click_title_bar),
        ]
        for name, attempt in attempts:
            with self.subTest(attempt=name):
                self.control.restore()
                attempt(window)
                # The same attempt on the control window maximizes it; once it
                # has, the window manager has dealt with the program's too.
                attempt(self.control.id)
                harness.wait_until(lambda: MAXIMIZED <= self.desktop.wm_state(self.control.id),
                                   PATIENCE, "the control window to be maximized")
                self.assertEqual(self.desktop.size(window), INNER_SIZE)
                self.assertFalse(MAXIMIZED & self.desktop.wm_state(window))

    def _request_maximized_state(self, window):
        self.desktop.x("wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz")

    def _double_click_title_bar(self, window):
        x, y, width, _ = self.desktop.geometry(window)
        _, _, top, _ = self.desktop.frame_extents(window)
        self.assertGreater(top, 0, "the window has no title bar")
        self.desktop.x("xdotool", "mousemove", str(x + width // 2), str(y - top // 2),
                       "click", "--repeat", "2", "--delay", "80", "1")


class ViewTest(ProgramTestCase):

    def test_view_shows_the_splash_page(self):
        # The start-up navigation waits for good: on a slow machine a
        # screenshot could otherwise miss the splash's picture as it fades.
        program = self.start(harness.held_start_navigation(self, until=os.path.join(
            self.home, "never")))
        window = program.main_window()
        program.wait_for_log_line(r"\[page:finished\] vanu://localhost/splash\.html")
        seen = []

        def splash_seen():
            shot = self.desktop.screenshot(f"splash-{len(seen):02d}.png", window)
            seen.append(splash_measures(shot))
            return is_splash(seen[-1])
        harness.wait_until(splash_seen, 30, "the splash picture", interval=0.05)

    def test_window_carries_the_product_icon(self):
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(r"set_icon OK 512x512$")
        # The line is written when the icon is handed to the main loop, which
        # sets it a moment later: until then the window shows the 32-pixel
        # default icon.
        def product_icon():
            icons = self.desktop.icons(window)
            return icons if any(w >= 64 for w, _, _ in icons) else None
        icons = harness.wait_until(product_icon, 10, "an icon of 64 pixels or more")
        sizes = [(w, h) for w, h, _ in icons]
        self.assertIn((32, 32), sizes)
        width, height, argb = max(icons, key=lambda icon: icon[0] * icon[1])
        with Image.open(WINDOW_ICON_PNG) as source:
            expected = source.convert("RGBA").resize((width, height), Image.LANCZOS)
        self.assertLess(mean_colour_difference(argb, expected), 12)


class StartUpFailureTest(unittest.TestCase):

    def test_failure_before_the_loop_writes_one_line_and_no_log(self):
        home = harness.fresh_home()
        self.addCleanup(shutil.rmtree, home, True)
        program = harness.Program(harness.binary_path(), home, display=unused_display(),
                                  name="no-display")
        self.addCleanup(program.close)
        status = program.wait_exit(60)
        self.assertEqual(status, -signal.SIGABRT)
        lines = program.stderr().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].strip())
        self.assertFalse(os.path.exists(program.log_path))


class LoginSurvivesRestartTest(ProgramTestCase):

    def test_login_cookie_comes_back_after_a_restart(self):
        issued = []

        def start_page(path, _query, headers):
            if path != "/exeIndex.php" or login_cookie(headers):
                return b"<!doctype html><title>site</title>", []
            issued.append(secrets.token_hex(8))
            return b"<!doctype html><title>site</title>", [
                ("Set-Cookie", f"vanu_login={issued[-1]}; Max-Age=86400; Path=/; HttpOnly")]

        site = harness.LoopbackSite(SITE_PORT, start_page)
        self.addCleanup(site.close)

        def start_page_cookies():
            return [login_cookie(h) for p, _, h in site.requests if p == "/exeIndex.php"]

        first = self.start(suffix="-first")
        window = first.main_window()
        harness.wait_until(start_page_cookies, 60, "the start page to be requested")
        self.assertEqual(start_page_cookies()[0], None, "a fresh profile sent a login cookie")
        # The user quits once the page has loaded, so its answer, cookie and
        # all, has reached the engine; a request only seen by the site has not.
        first.wait_for_log_line(r"\[page:finished\] http://127\.0\.0\.1:\d+/exeIndex\.php$", 60)
        self.quit_through_the_dialog(first, window)
        self.assertEqual(first.wait_exit(30), 0)

        second = self.start(suffix="-second")
        second.main_window()
        harness.wait_until(lambda: len(start_page_cookies()) > 1, 60, "the start page again")
        self.assertEqual(start_page_cookies()[1], issued[0])

    def quit_through_the_dialog(self, program, window):
        self.desktop.request_close(window)
        dialog = harness.wait_until(
            lambda: next((w for w in self.desktop.visible_windows_of(program.pid) if w != window),
                         None), 30, "the exit confirmation")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), "key", "Return")


class FileDropTest(ProgramTestCase):

    DROP_PAGE = b"""<!doctype html><meta charset="utf-8"><title>drop</title>
<body style="margin:0;height:100vh">
<script>
  addEventListener('dragover', function (e) { e.preventDefault(); });
  addEventListener('drop', function (e) {
    e.preventDefault();
    var types = Array.prototype.join.call(e.dataTransfer.types, ' ');
    fetch('/dropped?types=' + encodeURIComponent(types) +
          '&files=' + e.dataTransfer.files.length);
  });
</script>"""

    def test_files_dropped_from_the_desktop_never_reach_the_page(self):
        site = harness.LoopbackSite(SITE_PORT, lambda *_: (self.DROP_PAGE, []))
        self.addCleanup(site.close)
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(r"\[page:finished\] http://127\.0\.0\.1:\d+/exeIndex\.php$")
        x, y, width, height = self.desktop.geometry(window)
        target = (x + width // 2, y + height // 2)
        dropped_file = os.path.join(self.home, "dropped.txt")
        with open(dropped_file, "w") as f:
            f.write("a file from the desktop\n")

        # Plain text goes to the page, which shows that a drag gets there.
        self.drop_text(site, target, window, drops=1)
        self.assertTrue(self.drag_from_source("files", dropped_file, target, window))
        # Drops reach the page in order: once a text drop after the file's
        # has arrived, the file's would have too.
        self.drop_text(site, target, window, drops=2)
        self.assertEqual(len(self.drops(site)), 2, self.drops(site))
        for drop in self.drops(site):
            self.assertNotIn("Files", drop["types"])
            self.assertEqual(drop["files"], "0")
        self.assertFalse([line for line in program.log_lines() if "[nav] file:" in line])

    def drop_text(self, site, target, window, drops):
        """Drops text on the page until the page has seen `drops` drops."""
        harness.wait_until(
            lambda: self.drag_from_source("text", "plain words", target, window, accepted=True)
            and self.drops_within(site, drops, 5), 60, "a text drop to reach the page",
            interval=0)

    def drag_from_source(self, kind, value, target, window, accepted=False):
        source = harness.DragSource(self.desktop, kind, value)
        try:
            return source.drag_to(target, window, accepted)
        finally:
            source.close()

    def drops_within(self, site, drops, timeout):
        try:
            return harness.wait_until(lambda: len(self.drops(site)) >= drops, timeout, "a drop")
        except TimeoutError:
            return None

    @staticmethod
    def drops(site):
        return [query for path, query, _ in site.requests if path == "/dropped"]


class AutoplayTest(ProgramTestCase):

    PAGE = b"""<!doctype html><meta charset="utf-8"><title>autoplay</title>
<script>
  new Audio('/tone.wav').play().then(
    function () { fetch('/autoplay?result=playing'); },
    function (e) { fetch('/autoplay?result=' + encodeURIComponent(e.name)); });
</script>"""

    def test_media_plays_without_a_user_gesture(self):
        tone = tone_wav()

        def respond(path, _query, _headers):
            if path == "/tone.wav":
                return tone, [("Content-Type", "audio/wav")]
            return self.PAGE, []

        site = harness.LoopbackSite(SITE_PORT, respond)
        self.addCleanup(site.close)
        program = self.start()
        program.main_window()
        result = harness.wait_until(
            lambda: next((q["result"] for p, q, _ in site.requests if p == "/autoplay"), None),
            60, "the page to report on playing")
        # Without an audio device the engine may fail to play for other
        # reasons; the autoplay policy is what must not refuse it.
        self.assertNotEqual(result, "NotAllowedError")


class NoZoomNoDeveloperToolsTest(ProgramTestCase):

    PAGE = b"""<!doctype html><meta charset="utf-8"><title>input</title>
<body style="margin:0;height:100vh">
<script>
  function report(what) {
    fetch('/report?what=' + what + '&width=' + innerWidth + '&height=' + innerHeight +
          '&scale=' + (window.visualViewport ? visualViewport.scale : 1) +
          '&ratio=' + devicePixelRatio);
  }
  // Input without Ctrl is a marker: the engine hands input to the page in
  // order, so once the page has the marker it is done with what came before.
  addEventListener('wheel', function (e) { report(e.ctrlKey ? 'wheel' : 'mark'); });
  addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.key === 'F12') report('key');
    else if (e.key === 'm') report('mark');
  });
  addEventListener('click', function () { report('probe'); });
  addEventListener('load', function () { report('load'); });
</script>"""

    def test_keys_and_ctrl_wheel_neither_zoom_nor_open_developer_tools(self):
        site = harness.LoopbackSite(SITE_PORT, lambda *_: (self.PAGE, []))
        self.addCleanup(site.close)
        program = self.start()
        window = program.main_window()
        harness.wait_until(lambda: self.reports(site, "load"), 60, "the page to load")
        x, y, width, height = self.desktop.geometry(window)
        self.desktop.x("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
        inputs = [
            ("wheel", ("keydown", "ctrl", "click", "--repeat", "5", "--delay", "50", "4",
                       "keyup", "ctrl")),
            ("wheel", ("keydown", "ctrl", "click", "--repeat", "5", "--delay", "50", "5",
                       "keyup", "ctrl")),
            ("key", ("key", "ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0")),
            ("key", ("key", "F12", "ctrl+shift+i", "ctrl+shift+j", "ctrl+shift+c")),
        ]
        markers = {"wheel": ("click", "5"), "key": ("key", "m")}
        for kind, command in inputs:
            with self.subTest(input=" ".join(command)):
                seen = len(self.reports(site, kind))
                self.desktop.x("xdotool", *command)
                # The page saw the input, so the engine had its chance to act on it.
                harness.wait_until(lambda: len(self.reports(site, kind)) > seen, PATIENCE,
                                   "the page to see the input")
                marks = len(self.reports(site, "mark"))
                self.desktop.x("xdotool", *markers[kind])
                harness.wait_until(lambda: len(self.reports(site, "mark")) > marks, PATIENCE,
                                   "the page to see the marker after the input")
                probes = len(self.reports(site, "probe"))
                self.desktop.x("xdotool", "click", "1")
                harness.wait_until(lambda: len(self.reports(site, "probe")) > probes, 20,
                                   "the page to measure itself")
                self.assertEqual(self.desktop.visible_windows_of(program.pid), [window])
                after = self.reports(site, "probe")[-1]
                self.assertEqual((after["width"], after["height"]), ("800", "1000"))
                self.assertEqual((after["scale"], after["ratio"]), ("1", "1"))

    @staticmethod
    def reports(site, what):
        return [q for p, q, _ in site.requests if p == "/report" and q.get("what") == what]


def desktop_entry():
    """The keys of the installed desktop entry's main group."""
    with open(DESKTOP_ENTRY, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def tone_wav():
    """One second of a quiet 440 Hz tone, 8 kHz mono 16-bit PCM."""
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(b"".join(
            struct.pack("<h", int(3000 * math.sin(2 * math.pi * 440 * i / 8000)))
            for i in range(8000)))
    return buffer.getvalue()


def login_cookie(headers):
    found = re.search(r"(?:^|;\s*)vanu_login=([^;]+)", headers.get("Cookie", ""))
    return found.group(1) if found else None


def splash_measures(image):
    """White share of the picture, red pixel count and the red centroid as
    fractions of width and height."""
    small = image.resize((image.width // 4, image.height // 4))
    pixels = list(small.getdata())
    white = sum(1 for r, g, b in pixels if r > 235 and g > 235 and b > 235)
    reds = [(i % small.width, i // small.width) for i, (r, g, b) in enumerate(pixels)
            if r > 170 and g < 110 and b < 110]
    if not reds:
        return {"white": white / len(pixels), "red": 0}
    return {"white": white / len(pixels), "red": len(reds),
            "x": sum(x for x, _ in reds) / len(reds) / small.width,
            "y": sum(y for _, y in reds) / len(reds) / small.height}


def is_splash(measures):
    """A white page with the red emblem centred in its upper third."""
    return (measures["white"] > 0.75 and measures["red"] > 150
            and 0.4 < measures["x"] < 0.6 and measures["y"] < 1 / 3)


def mean_colour_difference(argb, expected):
    """Mean difference per colour channel over the opaque pixels."""
    total = count = 0
    for value, (r, g, b, a) in zip(argb, expected.getdata()):
        if a < 128 or (value >> 24) < 128:
            continue
        total += abs(((value >> 16) & 255) - r) + abs(((value >> 8) & 255) - g) + abs((value & 255) - b)
        count += 3
    return total / count if count else float("inf")


def unused_display():
    taken = set(os.listdir("/tmp/.X11-unix")) if os.path.isdir("/tmp/.X11-unix") else set()
    number = next(n for n in range(990, 2000)
                  if f"X{n}" not in taken and not os.path.exists(f"/tmp/.X{n}-lock"))
    return f":{number}"


if __name__ == "__main__":
    unittest.main(verbosity=2)
