"""The window on screens that hold it and on screens that do not: the real
program under Xvfb and openbox, each case on a screen of its own size.

Needs VANU_BINARY (the test build, whose start page is the loopback site on
the test build's site port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import unittest

from Xlib import Xatom, display

import harness
from monitors_desktop import MonitorsDesktop

SITE_PORT = harness.SITE_PORT
PATIENCE = 60

# Reports the page's own measures on load and on every click.
MEASURING_PAGE = b"""<!doctype html><meta charset="utf-8"><title>measure</title>
<body style="margin:0;height:%(height)s">
<script>
  function report(what) {
    fetch('/report?what=' + what + '&width=' + innerWidth + '&height=' + innerHeight +
          '&scale=' + (window.visualViewport ? visualViewport.scale : 1));
  }
  addEventListener('click', function () { report('probe'); });
  addEventListener('load', function () { report('load'); });
</script>"""
PAGE = MEASURING_PAGE % {b"height": b"100vh"}
# A page that scrolls, as a site's long lists do.
LONG_PAGE = MEASURING_PAGE % {b"height": b"300vh"}


class ScreenFitTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.binary = harness.binary_path()

    def start_on(self, screen, env, name, page=PAGE):
        return self.start_on_desktop(harness.Desktop(screen=f"{screen[0]}x{screen[1]}x24"), env,
                                     name, page)

    def start_on_desktop(self, desktop, env, name, page=PAGE):
        self.addCleanup(desktop.close)
        # A site of each run's own: reports of one run never count for another.
        if getattr(self, "site", None):
            self.site.close()
        self.site = harness.LoopbackSite(SITE_PORT, lambda *_: (page, []))
        self.addCleanup(self.site.close)
        home = harness.fresh_home()
        program = harness.Program(self.binary, home, desktop=desktop, env=env, name=name)
        self.addCleanup(program.close)
        return desktop, program

    def frame(self, desktop, window):
        """The frame's x, y, width and height on the screen, in its pixels."""
        x, y, width, height = desktop.geometry(window)
        left, right, top, bottom = desktop.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def page_measures(self, desktop, window):
        """innerWidth, innerHeight and the visual viewport's scale, measured
        by the page on a click into it."""
        harness.wait_until(lambda: self.reports("load"), PATIENCE, "the page to load")
        x, y, width, height = desktop.geometry(window)

        def measured():
            # A click while the splash page's own fallback loads the page
            # again is lost with the page it reached: click again.
            probes = len(self.reports("probe"))
            desktop.x("xdotool", "mousemove", "--sync", str(x + width // 2),
                      str(y + height // 2), "click", "1")
            try:
                return harness.wait_until(lambda: self.reports("probe")[probes:], 5, "a probe")
            except TimeoutError:
                return None
        report = harness.wait_until(measured, PATIENCE, "the page to measure itself",
                                    interval=0)[-1]
        return int(report["width"]), int(report["height"]), float(report["scale"])

    def reports(self, what):
        return [q for p, q, _ in self.site.requests if p == "/report" and q.get("what") == what]

    def test_window_fits_screens_that_cannot_hold_it(self):
        cases = [
            # The most common laptop screen.
            ((1366, 768), {}),
            # 1600 x 2000 pixels at GDK's scale of 2 on a screen 1400 high.
            ((2600, 1400), {"GDK_SCALE": "2"}),
        ]
        for screen, env in cases:
            with self.subTest(screen=screen, env=env):
                name = "fit-%dx%d%s" % (screen + ("-scale2" if env else "",))
                desktop, program = self.start_on(screen, env, name)
                window = program.main_window()

                harness.wait_until(lambda: self.frame_inside(desktop, window, screen), PATIENCE,
                                   "the frame to lie inside the screen")
                width, height = desktop.size(window)
                self.assertEqual(width * 5, height * 4, (width, height))
                self.assertLess(height, 1000 * int(env.get("GDK_SCALE", "1")))
                # The page lays out at 800 x 1000 all the same, only smaller.
                self.assertEqual(self.page_measures(desktop, window), (800, 1000, 1.0))
                desktop.screenshot(f"{name}.png")

    def test_window_fits_again_when_a_panel_takes_room(self):
        screen = (1366, 768)
        desktop, program = self.start_on(screen, {}, "fit-panel")
        window = program.main_window()
        harness.wait_until(lambda: self.frame_inside(desktop, window, screen), PATIENCE,
                           "the frame to lie inside the screen")
        before = desktop.size(window)
        panel = Panel(desktop, screen, height=120)
        self.addCleanup(panel.close)
        harness.wait_until(lambda: work_area(desktop)[3] == screen[1] - 120, PATIENCE,
                           "the window manager to take the panel's room off the work area")
        harness.wait_until(lambda: self.frame_inside(desktop, window, (screen[0], screen[1] - 120)),
                           PATIENCE, "the frame to lie inside the smaller work area")
        width, height = desktop.size(window)
        self.assertLess(height, before[1])
        self.assertEqual(width * 5, height * 4, (width, height))
        self.assertEqual(self.page_measures(desktop, window), (800, 1000, 1.0))
        desktop.screenshot("fit-panel.png")

    def test_window_fits_again_when_the_screen_changes_size(self):
        # A new resolution, or a laptop's lid closed on its large monitor:
        # the one monitor the window is on becomes smaller, then large again.
        full = (1600, 1400)
        desktop, program = self.start_on(full, {}, "fit-screen-change", page=LONG_PAGE)
        window = program.main_window()
        harness.wait_until(lambda: desktop.frame_extents(window)[2] > 0, PATIENCE,
                           "the window to be framed")
        self.assertEqual(desktop.size(window), (800, 1000))
        cases = [
            # Smaller than the window: the largest size in its aspect that fits.
            ((1366, 768), lambda size: self.fitted(size) and size[1] < 1000),
            # Large again: the window's own size at zoom 1.
            (full, lambda size: size == (800, 1000)),
        ]
        for screen, wanted in cases:
            with self.subTest(screen=screen):
                desktop.resize_screen(*screen)
                harness.wait_until(lambda: desktop.screen_size() == screen, PATIENCE,
                                   "the screen to take its new size")
                try:
                    harness.wait_until(lambda: self.frame_inside(desktop, window, screen) and
                                       wanted(desktop.size(window)), PATIENCE,
                                       "the window to fit the screen")
                except TimeoutError as error:
                    self.fail(f"{error}: its frame is {self.frame(desktop, window)}")
                self.assertEqual(self.page_measures(desktop, window), (800, 1000, 1.0))
                desktop.screenshot("fit-screen-change-%dx%d.png" % screen)

    def test_window_fits_the_monitor_it_is_moved_to(self):
        desktop = MonitorsDesktop(["1600x1200", "1368x768"])
        desktop, program = self.start_on_desktop(desktop, {}, "fit-monitors", page=LONG_PAGE)
        window = program.main_window()
        large, small = desktop.monitors()
        harness.wait_until(lambda: self.frame_inside(desktop, window, large), PATIENCE,
                           "the window to open on the large monitor")
        self.assertEqual(desktop.size(window), (800, 1000))
        cases = [
            (small, lambda size: self.fitted(size) and size[1] < 1000),
            (large, lambda size: size == (800, 1000)),
        ]
        for monitor, wanted in cases:
            with self.subTest(monitor=monitor):
                # Dragged there by its title bar: the top-left corner inside.
                desktop.x("xdotool", "windowmove", str(window), str(monitor[0] + 100),
                          str(monitor[1]))
                try:
                    harness.wait_until(lambda: self.frame_inside(desktop, window, monitor) and
                                       wanted(desktop.size(window)), PATIENCE,
                                       "the window to fit the monitor")
                except TimeoutError as error:
                    self.fail(f"{error}: its frame is {self.frame(desktop, window)}")
                self.assertEqual(self.page_measures(desktop, window), (800, 1000, 1.0))
                desktop.screenshot("fit-monitors-%d.png" % monitor[0])

    @staticmethod
    def fitted(size):
        width, height = size
        return width * 5 == height * 4

    def frame_inside(self, desktop, window, area):
        """Whether the frame lies inside `area`: (width, height) from the
        origin, or (left, top, right, bottom)."""
        left, top, right, bottom = area if len(area) == 4 else (0, 0, *area)
        x, y, width, height = self.frame(desktop, window)
        return (desktop.frame_extents(window)[2] > 0 and x >= left and y >= top
                and x + width <= right and y + height <= bottom)

    def test_window_keeps_its_size_where_the_screen_holds_it(self):
        desktop, program = self.start_on((1600, 1400), {}, "fit-1600x1400")
        window = program.main_window()
        harness.wait_until(lambda: desktop.frame_extents(window)[2] > 0, PATIENCE,
                           "the window to be framed")
        self.assertEqual(desktop.size(window), (800, 1000))
        self.assertEqual(self.page_measures(desktop, window), (800, 1000, 1.0))
        # At zoom 1 the page's 800 CSS pixels fill the 800 pixels of the view.
        self.assertEqual(desktop.size(window), (800, 1000))


class Panel:
    """A dock along the bottom of the screen that reserves its height there,
    as a desktop's panel does."""

    def __init__(self, desktop, screen, height):
        self._display = display.Display(desktop.display)
        root = self._display.screen().root
        self._window = root.create_window(0, screen[1] - height, screen[0], height, 0,
                                          self._display.screen().root_depth)
        atom = self._display.intern_atom
        self._window.change_property(atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32,
                                     [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom, then the start and end of each.
        self._window.change_property(atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                                     [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen[0] - 1])
        self._window.map()
        self._display.sync()

    def close(self):
        self._display.close()


def work_area(desktop):
    """x, y, width, height of the window manager's work area."""
    out = desktop.x("xprop", "-root", "_NET_WORKAREA")
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4])


if __name__ == "__main__":
    unittest.main(verbosity=2)
