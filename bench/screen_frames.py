"""What the virtual display shows, read without the page's help: where the
list page's link is (videos.html, magenta), and which frame of the marked
clip (make_media.py's hls-720p-marked) is on screen, from the number that its
band of green and blue stripes carries."""

import os
import sys
import time

import numpy as np
from Xlib import X, display as xdisplay
from Xlib.ext import xtest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "media"))
from make_media import FRAME_BITS  # noqa: E402

MIN_BAND_WIDTH = 300  # screen pixels: the player shows the clip 480 wide


def channels(pixels):
    """Red, green and blue of an X image's BGRX pixels, as ints."""
    return (pixels[..., 2].astype(np.int16), pixels[..., 1].astype(np.int16),
            pixels[..., 0].astype(np.int16))


class Screen:
    """The display's root window: captures and clicks."""

    def __init__(self, name):
        self.display = xdisplay.Display(name)
        self.root = self.display.screen().root
        geometry = self.root.get_geometry()
        self.size = (geometry.width, geometry.height)

    def capture(self, box=None):
        x, y, width, height = box or (0, 0, *self.size)
        raw = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 4)

    def click(self, x, y):
        """A left click at (x, y); returns once the X server has it."""
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def find_link(self, timeout=30):
        """The rectangle (x, y, width, height) of the list page's link, once
        shown: the magenta area's bounds, when it fills them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            red, green, blue = channels(self.capture())
            ys, xs = np.nonzero((red > 200) & (green < 60) & (blue > 200))
            if len(xs) > 200 * 200:
                box = (int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1),
                       int(ys.max() - ys.min() + 1))
                if len(xs) > 0.9 * box[2] * box[3]:
                    return box
            time.sleep(0.05)
        raise RuntimeError("the list page's link never showed")


def frame_number(pixels):
    """The number of the marked clip's frame in `pixels`, or None when none
    shows: a row of green and blue at least MIN_BAND_WIDTH wide, unbroken,
    read stripe by stripe at the stripes' middles."""
    red, green, blue = channels(pixels)
    is_green = (green > 150) & (red < 100) & (blue < 100)
    is_blue = (blue > 150) & (red < 100) & (green < 100)
    band = is_green | is_blue
    rows = [row for row in np.nonzero(band.sum(axis=1) >= MIN_BAND_WIDTH)[0]
            if unbroken(band[row])]
    if len(rows) < 4:
        return None
    row = rows[len(rows) // 2]
    xs = np.nonzero(band[row])[0]
    left, width = xs.min(), xs.max() - xs.min() + 1
    stripe = width / FRAME_BITS
    number = 0
    for bit in range(FRAME_BITS):
        middle = int(left + (bit + 0.5) * stripe)
        if is_green[row, middle - int(stripe / 4):middle + int(stripe / 4)].mean() > 0.5:
            number |= 1 << bit
    return number


def unbroken(row):
    xs = np.nonzero(row)[0]
    return len(xs) >= 0.97 * (xs.max() - xs.min() + 1)


def watch_for_frame(screen, box, since, timeout=30):
    """From the click at monotonic time `since`: the first capture of `box`
    in which a frame of the marked clip shows, as (ms after the click at the
    capture's end, the frame's number, ms between captures)."""
    captures = 0
    while time.monotonic() - since < timeout:
        pixels = screen.capture(box)
        now = time.monotonic()
        captures += 1
        number = frame_number(pixels)
        if number is not None:
            return (now - since) * 1000, number, (now - since) * 1000 / captures
    return None, None, None
