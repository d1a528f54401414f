"""A Wayland desktop for end-to-end tests: a headless sway, software rendered.

sway refuses to run as root. Started by root (a CI machine, or the root of a
private user namespace), it runs in a user namespace of its own whose only
user is an ordinary one, mapped onto the caller: it cannot become root there,
and the files it makes are the caller's. Its runtime folder (the Wayland and
IPC sockets) is a private folder of the fixture's own; there is no Xwayland.

WaylandDesktop offers what harness.Program needs of a desktop (env(),
visible_windows_of()), so the program runs on it as on the X11 one; the
windows are sway's container ids. swaymsg gives the window tree, grim the
screenshots, wtype a virtual keyboard.

The headless seat has no keyboard of its own. A wtype that waits all along
gives it one before any client starts, so that every client has its keyboard
from the start. wtype builds its keymap from the keys it is given, in order,
and a press that came with a keymap other than the one a GTK window started
with reached the window but not its key bindings (Escape did not close a
dialog). So every wtype here names the same keys first, releasing them, and
all of them share one keymap. GTK did not act on the last key of such a
keymap either (Return, when it came last), hence a spare one at the end.
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile

from PIL import Image, ImageChops

import harness

# An ordinary user's ids, for sway's namespace.
SWAY_USER = 1000
SCREEN = (1920, 1440)
CONFIG = f"""xwayland disable
output * resolution {SCREEN[0]}x{SCREEN[1]}
"""
KEYS = ("Escape", "Return", "Tab", "space")
KEYMAP = [argument for key in KEYS + ("F24",) for argument in ("-p", key)]


class WaylandDesktop:
    """One headless sway with its own runtime folder."""

    def __init__(self):
        self._sway = None
        self._keyboard = None
        self.runtime = tempfile.mkdtemp(prefix="vanu-e2e-wayland-")
        os.chmod(self.runtime, 0o700)
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        config = os.path.join(self.runtime, "sway.config")
        with open(config, "w") as f:
            f.write(CONFIG)
        command = ["sway", "--config", config]
        if os.geteuid() == 0:
            command = ["unshare", f"--map-user={SWAY_USER}", f"--map-group={SWAY_USER}"] + command
        env = self._base_env()
        env.update(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                   XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime)
        with open(harness.artifact_path("sway.stderr.txt"), "ab") as stderr:
            self._sway = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                          stdout=stderr, stderr=stderr, start_new_session=True)
        self.wayland_display, self.swaysock = harness.wait_until(
            self._sockets, 30, "sway's Wayland and IPC sockets")
        harness.wait_until(self._outputs_active, 30, "sway's output")
        # A day's wait, for as long as the desktop runs.
        self._keyboard = subprocess.Popen(["wtype", *KEYMAP, "-s", "86400000"], env=self.env(),
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, start_new_session=True)
        harness.wait_until(self._has_keyboard, 30, "the seat's keyboard")

    def _sockets(self):
        if self._sway.poll() is not None:
            raise RuntimeError(f"sway ended at start ({self._sway.returncode}); "
                               f"see {harness.artifact_path('sway.stderr.txt')}")
        displays = [os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                    if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return (displays[0], ipc[0]) if displays and ipc else None

    def _outputs_active(self):
        return any(output.get("active") for output in self.msg("-t", "get_outputs"))

    def _has_keyboard(self):
        if self._keyboard.poll() is not None:
            raise RuntimeError(f"wtype ended at start ({self._keyboard.returncode})")
        return any(any(device["type"] == "keyboard" for device in seat["devices"])
                   for seat in self.msg("-t", "get_seats"))

    @staticmethod
    def _base_env():
        return {k: v for k, v in os.environ.items()
                if not k.startswith(("XDG_", "WAYLAND_", "SWAY")) and k != "DISPLAY"}

    def env(self, **extra):
        """The environment of a client of this desktop: Wayland only, no DISPLAY."""
        env = self._base_env()
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.wayland_display,
                   SWAYSOCK=self.swaysock, GDK_BACKEND="wayland")
        env.update(extra)
        return env

    def msg(self, *arguments, check=True):
        """swaymsg's answer, decoded from JSON."""
        result = subprocess.run(["swaymsg", "--raw", *arguments], env=self.env(),
                                capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(arguments)} failed ({result.returncode}): "
                               f"{result.stdout.strip()} {result.stderr.strip()}")
        return json.loads(result.stdout) if result.stdout.strip() else None

    def command(self, criteria, command):
        """Runs one sway command on the windows that `criteria` select (for
        example "con_id=7"); true when sway carried it out."""
        return all(reply.get("success") for reply in self.msg(f"[{criteria}] {command}",
                                                             check=False))

    # Windows

    def views(self):
        """Every application window in the tree, tiled or floating."""
        found = []

        def visit(node):
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                visit(child)
        visit(self.msg("-t", "get_tree"))
        return found

    def view(self, con_id):
        return next((v for v in self.views() if v["id"] == con_id), None)

    def visible_windows_of(self, pid):
        return [v["id"] for v in self.views() if v["pid"] == pid and v.get("visible")]

    def size(self, con_id):
        """The size of the window's content, inside sway's border and title
        bar. A floating window keeps the size its own surface takes."""
        rect = self.view(con_id)["window_rect"]
        return rect["width"], rect["height"]

    # Input and pictures

    def press_in(self, con_id, key):
        """Focuses a window, then presses and releases one of KEYS on a
        virtual keyboard."""
        if key not in KEYS:
            raise ValueError(f"{key} is not among the keyboard's keys {KEYS}")
        if not self.command(f"con_id={con_id}", "focus"):
            raise RuntimeError(f"sway cannot focus window {con_id}")
        harness.wait_until(lambda: self.view(con_id)["focused"], 30, f"window {con_id} to have focus")
        subprocess.run(["wtype", *KEYMAP, "-k", key], env=self.env(), check=True, timeout=30,
                       capture_output=True)

    def screenshot(self, name):
        path = harness.artifact_path(name)
        subprocess.run(["grim", path], env=self.env(), check=True, timeout=60,
                       capture_output=True)
        with Image.open(path) as image:
            return image.convert("RGB")

    def close(self):
        harness.end_process_group(self._keyboard)
        harness.end_process_group(self._sway)
        shutil.rmtree(self.runtime, ignore_errors=True)


def extent_of(image, colour, box=None):
    """Width and height of the smallest rectangle holding every pixel of
    `colour` (within `box`, left, top, right, bottom, when given); None when
    there is none."""
    if box:
        image = image.crop(box)
    solid = Image.new("RGB", image.size, colour)
    same = ImageChops.difference(image, solid).convert("L").point(lambda v: 255 if v == 0 else 0)
    bounds = same.getbbox()
    return None if bounds is None else (bounds[2] - bounds[0], bounds[3] - bounds[1])
