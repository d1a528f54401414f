"""The program on a Wayland desktop: a native Wayland window (no X11 at all),
named after its desktop entry, fixed at 800 x 1000, asking before it quits.

Runs on a headless sway (wayland_desktop.py). Needs VANU_BINARY (the test
build). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import os
import shutil
import subprocess
import unittest

import harness
import wayland_desktop
from wayland_desktop import WaylandDesktop, extent_of

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DESKTOP_ENTRY = os.path.join(REPO, "packaging", "linux", "com.vanu.app.desktop")
# Wayland desktops find a window's entry, and with it its icon, by the app id:
# the entry's file name without ".desktop".
APP_ID = os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")]
TITLE = "瓦努"
DIALOG_TITLE = "退出瓦努"
INNER_SIZE = (800, 1000)
PATIENCE = 60
# The start page fills the view with one colour, found again in screenshots.
PAGE_COLOUR = (255, 0, 255)
PAGE = b"""<!doctype html><meta charset="utf-8"><title>colour</title>
<body style="margin:0;height:100vh;background:#ff00ff">"""
# What GTK paints a window's background with, in its default theme.
GTK_BACKGROUND = (246, 245, 244)
# Outer size asked for the resizable window: neither its tiled nor its floating size.
CONTROL_FRAME = (500, 400)


class WaylandTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.binary = harness.binary_path()
        cls.desktop = WaylandDesktop()
        cls.addClassCleanup(cls.desktop.close)

    def start(self):
        home = harness.fresh_home()
        self.addCleanup(shutil.rmtree, home, True)
        name = f"{type(self).__name__}.{self.id().split('.')[-1]}"
        # The harness's engine settings ask GTK for X11; this desktop has none.
        program = harness.Program(self.binary, home, desktop=self.desktop,
                                  env={"GDK_BACKEND": "wayland"}, name=name)
        self.addCleanup(program.close)
        return program, program.main_window(PATIENCE)

    def test_a_native_wayland_window_named_after_the_desktop_entry(self):
        program, window = self.start()
        view = self.desktop.view(window)
        self.assertNotIn("DISPLAY", self.environment_of(program))
        self.assertEqual(view["shell"], "xdg_shell")
        self.assertEqual(view["app_id"], APP_ID)
        self.assertEqual(view["name"], TITLE)
        self.desktop.screenshot("wayland-window.png")

    def test_the_window_is_800_by_1000_and_refuses_a_resize(self):
        site = harness.LoopbackSite(harness.SITE_PORT, lambda *_: (PAGE, []))
        self.addCleanup(site.close)
        program, window = self.start()
        # sway floats a window whose size is fixed, at the size it asks for.
        self.assertEqual(self.desktop.view(window)["type"], "floating_con")
        self.assertEqual(self.desktop.size(window), INNER_SIZE)
        harness.wait_until(lambda: self.page_extent() == INNER_SIZE, PATIENCE,
                           "the page to fill 800 x 1000 pixels")

        # The same command resizes a window that may be resized. It goes
        # second, so once it has taken effect the first one has been dealt with.
        control = self.resizable_window()
        self.desktop.command(f"con_id={window}", "resize set 1000 px 1200 px")
        # Whole on the screen, beside the page, where its picture can be measured.
        self.assertTrue(self.desktop.command(
            f"con_id={control}", f"resize set {CONTROL_FRAME[0]} px {CONTROL_FRAME[1]} px, "
            "move position 20 px 1000 px"))
        harness.wait_until(lambda: self.frame_size(control) == CONTROL_FRAME, PATIENCE,
                           "sway to resize the resizable window")
        self.wait_until_painted(control, "the resizable window to fill its new size")
        self.assertEqual(self.frame_size(control), CONTROL_FRAME)
        self.assertEqual(self.page_extent("wayland-after-resize.png"), INNER_SIZE)
        self.assertIsNone(program.process.poll())

    def page_extent(self, name="wayland-page.png"):
        return extent_of(self.desktop.screenshot(name), PAGE_COLOUR)

    def frame_size(self, window):
        """The size of the floating window with sway's title bar and border,
        which is what "resize set" sets."""
        view = self.desktop.view(window)
        return view["rect"]["width"], view["rect"]["height"] + view["deco_rect"]["height"]

    def wait_until_painted(self, window, what):
        """Waits until `window` paints exactly the size sway gives it: its
        program has answered every size sway asked for until then."""
        harness.wait_until(lambda: self.painted_size(window) == self.desktop.size(window),
                           PATIENCE, what)

    def painted_size(self, window):
        """The size of what `window` paints in its own background colour,
        within the place sway gives it."""
        view = self.desktop.view(window)
        x = view["rect"]["x"] + view["window_rect"]["x"]
        y = view["rect"]["y"] + view["window_rect"]["y"]
        # Half a window's size around it, so that a larger picture would show.
        box = (max(x - 400, 0), max(y - 400, 0), x + view["window_rect"]["width"] + 400,
               y + view["window_rect"]["height"] + 400)
        return extent_of(self.desktop.screenshot("wayland-resizable.png"), GTK_BACKGROUND, box)

    def test_on_a_small_output_the_window_fits_the_output(self):
        # A client sees no work area on Wayland: GDK gives the output's whole
        # size, and the window fits that. sway's title bar is not counted.
        output = (1366, 768)
        self.desktop.msg(f"output * resolution {output[0]}x{output[1]}")
        self.addCleanup(self.desktop.msg,
                        f"output * resolution {wayland_desktop.SCREEN[0]}x{wayland_desktop.SCREEN[1]}")
        harness.wait_until(lambda: self.output_size() == output, PATIENCE, "the smaller output")
        _, window = self.start()
        harness.wait_until(lambda: self.desktop.size(window)[1] <= output[1], PATIENCE,
                           "the window to fit the output")
        width, height = self.desktop.size(window)
        self.assertEqual(width * 5, height * 4, (width, height))
        self.assertLessEqual(width, output[0])
        self.desktop.screenshot("wayland-small-output.png")

    def output_size(self):
        rect = self.desktop.msg("-t", "get_outputs")[0]["rect"]
        return rect["width"], rect["height"]

    def test_a_close_request_asks_cancel_keeps_the_window_ok_ends_the_program(self):
        program, window = self.start()
        program.wait_for_log_line(r"navigate OK", PATIENCE)

        self.desktop.press_in(self.ask(program, window), "Escape")
        harness.wait_until(lambda: not self.dialogs(program), PATIENCE, "the dialog to go")
        self.assertIsNone(program.process.poll(), "the program ended on Cancel")
        self.assertEqual(self.desktop.visible_windows_of(program.pid), [window])

        dialog = self.ask(program, window)
        self.desktop.screenshot("wayland-exit-dialog.png")
        self.desktop.press_in(dialog, "Return")
        self.assertEqual(program.wait_exit(PATIENCE), 0)

    def ask(self, program, window):
        """Closes the window as a compositor does and returns the dialog that
        the request opens."""
        self.assertEqual(self.dialogs(program), [])
        self.assertTrue(self.desktop.command(f"con_id={window}", "kill"))
        dialogs = harness.wait_until(lambda: self.dialogs(program), PATIENCE,
                                     "the exit confirmation")
        self.assertEqual(len(dialogs), 1, dialogs)
        self.assertNotEqual(dialogs[0], window)
        self.assertIsNone(program.process.poll(), "the program ended without asking")
        return dialogs[0]

    def dialogs(self, program):
        return [view["id"] for view in self.desktop.views()
                if view["pid"] == program.pid and view["name"] == DIALOG_TITLE]

    def resizable_window(self):
        """A GTK window of another program that may be resized, floating."""
        process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "drag_source.py"), "text",
             "resizable"], env=self.desktop.env(**{**harness.ENGINE_ENV, "GDK_BACKEND": "wayland"}),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(harness.end_process_group, process)
        window = harness.wait_until(lambda: self.desktop.visible_windows_of(process.pid), PATIENCE,
                                    "the resizable window")[0]
        # sway tiles it first, at the size of the screen. A floating window
        # takes the size of each picture its program sends, so a picture of
        # the tiled size sent late, by a program slowed down, can undo a resize
        # asked for after it. Each step waits until the window shows what sway
        # asked for before; as the sizes differ, no older picture is to come.
        self.wait_until_painted(window, "the resizable window to fill its tile")
        tiled = self.desktop.size(window)
        self.assertTrue(self.desktop.command(f"con_id={window}", "floating enable"))
        harness.wait_until(lambda: self.desktop.view(window)["type"] == "floating_con", PATIENCE,
                           "the resizable window to float")
        self.wait_until_painted(window, "the resizable window to take its floating size")
        self.assertNotEqual(self.desktop.size(window), tiled)
        return window

    @staticmethod
    def environment_of(program):
        with open(f"/proc/{program.pid}/environ", "rb") as f:
            return {entry.split(b"=", 1)[0].decode() for entry in f.read().split(b"\0") if entry}


if __name__ == "__main__":
    unittest.main(verbosity=2)
