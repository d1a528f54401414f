#!/usr/bin/python3
"""The Windows program's window on the backend built without views: its fixed
size at three scales, its styles, its icons, and the exit confirmation."""

import json
import os
import unittest

from PIL import Image

from wine_harness import (Desktop, Prefix, WineProgram, artifact_path, press, program_path,
                          wait_until, x_window)

TITLE = "瓦努"
QUIT_TITLE = "退出瓦努"
ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons")


def argb_pixels(path, size):
    with Image.open(path) as image:
        image = image.convert("RGBA").resize((size, size), Image.LANCZOS)
        return [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in image.getdata()]


def distance(pixels, reference):
    """Mean difference per channel between two ARGB pixel lists."""
    total = 0
    for p, q in zip(pixels, reference):
        total += sum(abs(((p >> s) & 0xFF) - ((q >> s) & 0xFF)) for s in (0, 8, 16, 24))
    return total / (4 * len(reference))


class FrameTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def start(self, dpi=96, name="frame"):
        prefix = Prefix(self.desktop, dpi=dpi)
        self.addCleanup(prefix.close)
        program = WineProgram(prefix, program_path("VANU_FRAME_EXE"), name=name)
        self.addCleanup(program.close)
        return prefix, program

    def test_client_area_is_800_by_1000_logical_pixels_at_every_scale(self):
        for dpi, expected in ((96, [800, 1000]), (120, [1000, 1250]), (144, [1200, 1500])):
            with self.subTest(dpi=dpi):
                prefix, _ = self.start(dpi, name=f"scale-{dpi}")
                window = prefix.wait_for("window", TITLE)
                self.assertEqual(window["dpi"], dpi)
                self.assertEqual(window["client"], expected)

    def test_fixed_decorated_window_that_cannot_be_maximized(self):
        prefix, _ = self.start()
        window = prefix.wait_for("window", TITLE)
        self.assertTrue(window["caption"] and window["system_menu"] and window["minimize_box"])
        self.assertFalse(window["thick_frame"], "the border must not resize the window")
        self.assertFalse(window["maximize_box"])
        self.assertTrue(window["visible"] and window["foreground"])
        self.assertFalse(window["zoomed"] or window["iconic"])
        x_id = x_window(self.desktop, TITLE)
        hints = self.desktop.size_hints(x_id)
        self.assertEqual(hints.get("minimum"), (800, 1000))
        self.assertEqual(hints.get("maximum"), (800, 1000))
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", self.desktop.allowed_actions(x_id))

        # The window manager's maximize request, which an ordinary window obeys.
        plain = WineProgram(prefix, os.environ["VANU_WINDOW_PROBE"], "plain", "普通窗口",
                            name="plain-window")
        self.addCleanup(plain.close)
        plain_id = x_window(self.desktop, "普通窗口")
        for target in (x_id, plain_id):
            self.desktop.x("wmctrl", "-i", "-r", hex(target), "-b",
                           "add,maximized_vert,maximized_horz")
        wait_until(lambda: prefix.probe("window", "普通窗口")["zoomed"], 30,
                   "the ordinary window to be maximized")
        window = prefix.probe("window", TITLE)
        self.assertFalse(window["zoomed"])
        self.assertEqual(window["client"], [800, 1000])

    def test_default_icon_until_the_product_icon_replaces_it(self):
        prefix, _ = self.start()
        x_id = x_window(self.desktop, TITLE)
        default = argb_pixels(os.path.join(ICONS, "32x32.png"), 32)
        product = argb_pixels(os.path.join(ICONS, "512x512.png"), 32)

        def icon_32():
            for width, height, pixels in self.desktop.icons(x_id):
                if (width, height) == (32, 32):
                    return pixels
            return None

        first = wait_until(icon_32, 30, "a 32x32 window icon")
        if "set_icon OK" not in prefix.log_text():
            self.assertLess(distance(first, default), distance(first, product),
                            "the first icon is the default one")
        wait_until(lambda: "set_icon OK 512x512" in prefix.log_text(), 30, "the icon worker")
        replaced = wait_until(
            lambda: (lambda p: p if p and distance(p, product) < distance(p, default) else None)(
                icon_32()), 30, "the product icon in the title bar")
        self.assertLess(distance(replaced, product), 12)
        self.desktop.screenshot("product-icon.png")

    def test_icons_follow_the_window_to_a_monitor_of_another_scale(self):
        prefix, _ = self.start()
        prefix.wait_for("window", TITLE)
        wait_until(lambda: "set_icon OK 512x512" in prefix.log_text(), 30, "the icon worker")
        x_id = x_window(self.desktop, TITLE)

        def sizes():
            return sorted({(width, height) for width, height, _ in self.desktop.icons(x_id)})

        self.assertEqual(wait_until(sizes, 30, "the window's icons"), [(16, 16), (32, 32)])
        # A move to a monitor at 200 %: the big and small icons at 64 and 32 pixels.
        prefix.run_and_wait([os.environ["VANU_WINDOW_PROBE"], "dpi", TITLE, "192"])
        try:
            wait_until(lambda: sizes() == [(32, 32), (64, 64)], 30, "icons for 192 dpi",
                       interval=0.3)
        except TimeoutError:
            self.fail(f"icons after WM_DPICHANGED to 192 dpi: {sizes()}")

    def test_close_asks_first_cancel_keeps_the_window_ok_ends_with_status_0(self):
        prefix, program = self.start()
        prefix.wait_for("window", TITLE)
        x_id = x_window(self.desktop, TITLE)

        self.desktop.request_close(x_id)
        dialog = prefix.wait_for("dialog", QUIT_TITLE)
        self.assertEqual(sorted(dialog["texts"]), sorted(["确定要退出瓦努吗？", "OK", "Cancel"]))
        self.desktop.screenshot("quit-dialog.png")
        press(self.desktop, x_window(self.desktop, QUIT_TITLE), "Escape")
        wait_until(lambda: not prefix.probe("dialog", QUIT_TITLE)["found"], 30,
                   "the dialog to go on Escape")
        self.assertTrue(program.alive())
        self.assertTrue(prefix.probe("window", TITLE)["found"])

        # Two close requests, two dialogs: Cancel on one leaves the other.
        def dialogs():
            out = self.desktop.x("xdotool", "search", "--onlyvisible", "--name",
                                 f"^{QUIT_TITLE}$", check=False)
            return [int(line) for line in out.split()]

        self.desktop.request_close(x_id)
        (first,) = wait_until(lambda: dialogs() if len(dialogs()) == 1 else None, 30,
                              "a quit dialog")
        self.desktop.request_close(x_id)
        second = wait_until(lambda: [d for d in dialogs() if d != first] or None, 30,
                            "a second quit dialog")[0]
        press(self.desktop, first, "Escape")
        wait_until(lambda: dialogs() == [second], 30, "one dialog to remain")
        self.assertTrue(program.alive())

        press(self.desktop, second, "Return")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.stderr(), "")


class ScreenFitTest(unittest.TestCase):
    """Screens that cannot hold the window at their scale: it fits their work area."""

    def test_frame_fits_the_work_area_at_every_scale(self):
        cases = [((1366, 768), 96, 1000), ((1920, 1080), 120, 1250), ((1920, 1080), 144, 1500)]
        for screen, dpi, full_height in cases:
            with self.subTest(screen=screen, dpi=dpi):
                desktop = Desktop(screen=f"{screen[0]}x{screen[1]}x24")
                self.addCleanup(desktop.close)
                prefix = Prefix(desktop, dpi=dpi)
                self.addCleanup(prefix.close)
                program = WineProgram(prefix, program_path("VANU_FRAME_EXE"),
                                      name=f"fit-{screen[0]}x{screen[1]}-{dpi}")
                self.addCleanup(program.close)
                window = prefix.wait_for("window", TITLE)
                left, top, right, bottom = window["frame"]
                work_left, work_top, work_right, work_bottom = window["work"]
                self.assertEqual(window["dpi"], dpi)
                self.assertTrue(work_left <= left and work_top <= top and right <= work_right
                                and bottom <= work_bottom, window)
                width, height = window["client"]
                self.assertEqual(width * 5, height * 4, window)
                self.assertLess(height, full_height)
                self.assertFalse(window["thick_frame"] or window["maximize_box"])
                name = f"fit-{screen[0]}x{screen[1]}-{dpi}"
                desktop.screenshot(f"{name}.png")
                with open(artifact_path(f"{name}.json"), "w") as record:
                    json.dump(window, record)


if __name__ == "__main__":
    unittest.main(verbosity=2)
