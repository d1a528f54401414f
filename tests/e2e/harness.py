"""End-to-end harness: the real program on a virtual X display under openbox.

A Desktop is one Xvfb server with openbox as its window manager. A Program is
one run of the program's binary on it, with HOME pointed at a folder of the
test's own (so the debug log and the browser data land there) and its
standard error captured. A Program gets no session bus unless the test gives
it one, a SessionBus of its own: on a bus shared with other runs a start
would hand itself over to another test's program. Everything started here is
ended by close(), also when a test fails.

The binary comes from the environment variable VANU_BINARY (CTest sets it).
Screenshots and the logs of each run go to VANU_E2E_ARTIFACTS (default:
./e2e-artifacts).
"""

import errno
import http.server
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

from PIL import Image

SCREEN = "2600x2400x24"
# The port of the test build's start page (the build's VANU_TEST_SITE_PORT).
SITE_PORT = int(os.environ.get("VANU_TEST_SITE_PORT", "47801"))
ARTIFACTS = os.environ.get("VANU_E2E_ARTIFACTS") or os.path.join(os.getcwd(), "e2e-artifacts")

# What WebKit needs to draw under Xvfb: no GPU, no DMA-BUF. Set for the child
# only; the program itself sets no environment variable.
ENGINE_ENV = {
    "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
    "LIBGL_ALWAYS_SOFTWARE": "1",
    "NO_AT_BRIDGE": "1",
    "GDK_BACKEND": "x11",
}


def binary_path(variable="VANU_BINARY"):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"{variable} must name the program to test (got {path!r})")
    return path


def wait_until(condition, timeout, what, interval=0.1):
    """Polls `condition` until it returns a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"gave up waiting for {what} after {timeout} s")
        time.sleep(interval)


def end_process_group(process, grace=3.0):
    """Ends a child started in a session of its own, with everything it started there."""
    if process is None or process.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


def descendants(pid):
    """The pids of every process below `pid`, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def web_processes(pid):
    def comm(child):
        try:
            with open(f"/proc/{child}/comm") as f:
                return f.read().strip()
        except OSError:
            return ""
    return [child for child in descendants(pid) if comm(child) == "WebKitWebProces"]


# The start-up navigation worker's delay, which tests stretch with the
# preload module of stretch_sleep.cpp.
NAVIGATION_DELAY_NS = 1_800_000_000


def held_start_navigation(test, until=None, nanoseconds=None):
    """The environment for a program whose start-up navigation waits until
    the file `until` exists, or `nanoseconds`, however slow the machine is."""
    shim = os.environ.get("VANU_E2E_STRETCH_SLEEP")
    if not shim or not os.path.exists(shim):
        test.fail(f"VANU_E2E_STRETCH_SLEEP must name the preload module (got {shim!r})")
    env = dict(LD_PRELOAD=shim, VANU_E2E_STRETCH_SLEEP_FROM=str(NAVIGATION_DELAY_NS))
    if until is not None:
        env["VANU_E2E_STRETCH_SLEEP_UNTIL"] = until
    else:
        env["VANU_E2E_STRETCH_SLEEP_TO"] = str(nanoseconds)
    return env


def artifact_path(name):
    os.makedirs(ARTIFACTS, exist_ok=True)
    return os.path.join(ARTIFACTS, name)


class WindowManagerEnded(RuntimeError):
    """openbox quit before it managed the display."""


class Desktop:
    """An Xvfb display with openbox managing its windows; `screen` is Xvfb's
    WIDTHxHEIGHTxDEPTH."""

    SERVER_LOG = "xvfb.stderr.txt"

    def __init__(self, screen=SCREEN):
        self.screen = screen
        self._server = None
        self._openbox = None
        self._home = tempfile.mkdtemp(prefix="vanu-e2e-wm-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _server_command(self, displayfd):
        return ["Xvfb", "-displayfd", displayfd, "-screen", "0", self.screen, "-nolisten", "tcp"]

    def _start(self):
        self._start_server()
        self._start_window_manager()

    def _start_server(self):
        # The server picks a free display number itself and writes it to the pipe.
        read_end, write_end = os.pipe()
        try:
            with open(artifact_path(self.SERVER_LOG), "ab") as stderr:
                self._server = subprocess.Popen(
                    self._server_command(str(write_end)), pass_fds=(write_end,),
                    stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
            os.close(write_end)
            write_end = None
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("the X server ended before it named its display")
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()

    def _start_window_manager(self):
        # On a busy machine openbox now and then quits silently while it
        # starts, while other displays start beside it; a second start works.
        for attempt in range(3):
            with open(artifact_path("openbox.stderr.txt"), "ab") as stderr:
                self._openbox = subprocess.Popen(
                    ["openbox", "--sm-disable"], env=self.env(HOME=self._home),
                    stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
            try:
                wait_until(self._window_manager_ready, 20, "openbox to manage the display")
                return
            except WindowManagerEnded:
                if attempt == 2:
                    raise

    def _window_manager_ready(self):
        status = self._openbox.poll()
        if status is not None:
            with open(artifact_path("openbox.stderr.txt"), "a", encoding="utf-8") as stderr:
                stderr.write(f"openbox ended at start with status {status}\n")
            raise WindowManagerEnded("openbox ended at start")
        out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in out

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def x(self, *command, check=True):
        """Runs an X11 tool on this display and returns its standard output."""
        result = subprocess.run(command, env=self.env(LC_ALL="C.UTF-8"), capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    # The screen

    def resize_screen(self, width, height):
        """Gives the screen another size at run time through RandR, as a new
        resolution or another monitor does; no larger than the size it
        started with, which is the largest Xvfb allows."""
        outputs = self.x("xrandr")
        output = re.search(r"^(\S+) connected", outputs, re.MULTILINE).group(1)
        mode = f"{width}x{height}"
        if not re.search(rf"^\s+{mode}\s", outputs, re.MULTILINE):
            # Xvfb takes any timings: only the size counts.
            self.x("xrandr", "--newmode", mode, "0", str(width), "0", "0", "0", str(height), "0",
                   "0", "0")
            self.x("xrandr", "--addmode", output, mode)
        self.x("xrandr", "--output", output, "--mode", mode)

    def screen_size(self):
        """The screen's width and height as the X server has them now."""
        match = re.search(r"current (\d+) x (\d+)", self.x("xrandr"))
        return int(match.group(1)), int(match.group(2))

    # Windows

    def visible_windows_of(self, pid):
        out = self.x("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
        return [int(line) for line in out.split()]

    def geometry(self, window):
        """The client area of `window`: x, y on the screen, width, height."""
        out = self.x("xwininfo", "-id", str(window))
        fields = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            fields[key] = int(re.search(re.escape(key) + r":\s+(-?\d+)", out).group(1))
        return (fields["Absolute upper-left X"], fields["Absolute upper-left Y"],
                fields["Width"], fields["Height"])

    def size(self, window):
        return self.geometry(window)[2:]

    def prop(self, window, name):
        """The text xprop prints for one property, without the name; None when unset."""
        out = self.x("xprop", "-id", str(window), name, check=False)
        if "not found" in out or "no such atom" in out or not out.strip():
            return None
        return out.split("=", 1)[1].strip() if "=" in out else out.split(":", 1)[1].strip()

    def utf8_name(self, window):
        value = self.prop(window, "_NET_WM_NAME")
        return None if value is None else value.strip('"')

    def size_hints(self, window):
        """WM_NORMAL_HINTS as {"minimum": (w, h), "maximum": (w, h), ...}."""
        out = self.x("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        return {m.group(1): (int(m.group(2)), int(m.group(3)))
                for m in re.finditer(r"program specified (\w+) size: (\d+) by (\d+)", out)}

    def allowed_actions(self, window):
        value = self.prop(window, "_NET_WM_ALLOWED_ACTIONS") or ""
        return {a.strip() for a in value.split(",") if a.strip()}

    def wm_state(self, window):
        value = self.prop(window, "_NET_WM_STATE") or ""
        return {s.strip() for s in value.split(",") if s.strip()}

    def active_window(self):
        out = self.x("xprop", "-root", "_NET_ACTIVE_WINDOW")
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match and int(match.group(1), 16) else None

    def icons(self, window):
        """_NET_WM_ICON as a list of (width, height, [ARGB value per pixel])."""
        out = self.x("xprop", "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n", "-id",
                     str(window), "_NET_WM_ICON", check=False)
        if "=" not in out:
            return []
        values = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
        icons = []
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons.append((width, height, values[2:2 + width * height]))
            values = values[2 + width * height:]
        return icons

    def frame_extents(self, window):
        """left, right, top, bottom of the decoration that openbox puts around it."""
        value = self.prop(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def drag(self, start, end, steps=20, begun=None, answered=None):
        """A left-button drag from one screen point to another, moved in
        steps so that both ends see the pointer pass; each move waits until
        the pointer is there. `begun` and `answered` are states of the drag
        that it waits for when given: the drag has begun (after the steps),
        and the target has answered for the end point (before the button is
        released). The button is released also when a wait fails."""
        (x0, y0), (x1, y1) = start, end
        self.x("xdotool", "mousemove", "--sync", str(x0), str(y0))
        self.x("xdotool", "mousedown", "1")
        try:
            for step in range(1, steps + 1):
                self.x("xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * step // steps),
                       str(y0 + (y1 - y0) * step // steps))
            if begun:
                wait_until(begun, 10, "the drag to begin", interval=0.02)
            # One move more once the drag is under way: the target hears of
            # the end point whatever the drag began with.
            self.x("xdotool", "mousemove", "--sync", str(x1 + 2), str(y1 + 2))
            if answered:
                wait_until(answered, 10, "the drop target to answer", interval=0.02)
        finally:
            self.x("xdotool", "mouseup", "1")

    def request_close(self, window):
        """What the title-bar close button does: a _NET_CLOSE_WINDOW request,
        which openbox turns into WM_DELETE_WINDOW for the program."""
        self.x("wmctrl", "-i", "-c", hex(window))

    # Pictures

    def screenshot(self, name, window="root"):
        """A picture of the whole screen, or of one window's client area,
        saved as `name` among the artifacts."""
        path = artifact_path(name)
        self.x("import", "-window", str(window), path)
        with Image.open(path) as image:
            return image.convert("RGB")

    def close(self):
        end_process_group(self._openbox)
        end_process_group(self._server)
        shutil.rmtree(self._home, ignore_errors=True)


class Program:
    """One run of the program on a Desktop (or on no display at all)."""

    def __init__(self, binary, home, *, desktop=None, display=None, env=None, name="run"):
        self.home = home
        self.name = name
        self.desktop = desktop
        self.log_path = os.path.join(home, "vanu_debug.log")
        self.stderr_path = artifact_path(f"{name}.stderr.txt")
        self.stdout_path = artifact_path(f"{name}.stdout.txt")
        child_env = desktop.env() if desktop else {
            k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        if display is not None:
            child_env["DISPLAY"] = display
        child_env.update(ENGINE_ENV)
        child_env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        child_env["HOME"] = home
        child_env.update(env or {})
        # None in `env` takes a variable away.
        child_env = {k: v for k, v in child_env.items() if v is not None}
        with open(self.stderr_path, "wb") as stderr, open(self.stdout_path, "wb") as stdout:
            self.process = subprocess.Popen(
                [binary], env=child_env, cwd=home, stdin=subprocess.DEVNULL,
                stdout=stdout, stderr=stderr, start_new_session=True)

    @property
    def pid(self):
        return self.process.pid

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stdout(self):
        """What the program wrote to standard output; GLib's debug messages
        (G_MESSAGES_DEBUG) go there."""
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def log_lines(self):
        try:
            with open(self.log_path, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_log_line(self, pattern, timeout=30):
        """The first line of the debug log that matches `pattern` (a regex)."""
        regex = re.compile(pattern)

        def found():
            self._check_alive(f"a log line matching {pattern!r}")
            return next((line for line in self.log_lines() if regex.search(line)), None)
        return wait_until(found, timeout, f"a log line matching {pattern!r}")

    def main_window(self, timeout=30):
        """The program's visible top-level window once it is on the screen."""
        def single():
            self._check_alive("the window")
            windows = self.desktop.visible_windows_of(self.pid)
            return windows[0] if len(windows) == 1 else None
        return wait_until(single, timeout, "the program's window")

    def _check_alive(self, what):
        if self.process.poll() is not None:
            raise AssertionError(
                f"the program ended ({self.process.returncode}) while waiting for {what}; "
                f"stderr: {self.stderr()!r}")

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the program still runs after {timeout} s") from None

    def close(self):
        end_process_group(self.process)
        if os.path.exists(self.log_path):
            shutil.copy(self.log_path, artifact_path(f"{self.name}.vanu_debug.log"))


class SessionBus:
    """A private session bus: dbus-daemon with the system's session
    configuration, listening on a socket of its own."""

    def __init__(self, socket=None):
        """Listens in a folder of its own, or at `socket` where given."""
        self._folder = tempfile.mkdtemp(prefix="vanu-e2e-bus-")
        address = f"unix:path={socket}" if socket else f"unix:dir={self._folder}"
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address",
             f"--address={address}"], stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon ended before it named its address")

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        end_process_group(self.process)
        self.process.stdout.close()
        shutil.rmtree(self._folder, ignore_errors=True)


class DragSource:
    """drag_source.py on a Desktop: a window in the top-left corner whose
    drags offer files or plain text."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")

    def __init__(self, desktop, kind, value):
        self.desktop = desktop
        self.events = []
        self.process = subprocess.Popen(
            ["/usr/bin/python3", self.SCRIPT, kind, value], env=desktop.env(**ENGINE_ENV),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self._reader = threading.Thread(target=self._read_events, daemon=True)
        self._reader.start()
        try:
            self.window = wait_until(self._window, 20, "the drag source window")
            desktop.x("xdotool", "windowmove", "--sync", str(self.window), "40", "40")
        except BaseException:
            self.close()
            raise

    def _read_events(self):
        for line in self.process.stdout:
            self.events.append(line.strip())

    def _window(self):
        if self.process.poll() is not None:
            raise RuntimeError("the drag source ended at start")
        windows = self.desktop.visible_windows_of(self.process.pid)
        return windows[0] if windows else None

    def drag_to(self, target, window, accepted=False):
        """Drags from the middle of the window to the point `target` and
        drops there once the drag is over `window` (the X window there) and,
        if `accepted`, that window has accepted it; true when a drag left the
        window, got there and is over."""
        x, y, width, height = self.desktop.geometry(self.window)

        def arrived():
            over = [int(e.split()[1]) for e in self.events if e.startswith("over ")]
            actions = [int(e.split()[1]) for e in self.events if e.startswith("action ")]
            return (over and over[-1] == window and
                    (not accepted or (actions and actions[-1] != 0)))

        try:
            self.desktop.drag((x + width // 2, y + height // 2), target,
                              begun=lambda: "begin" in self.events, answered=arrived)
            wait_until(lambda: "end" in self.events, 10, "the drag to end")
        except TimeoutError:
            return False
        return True

    def close(self):
        end_process_group(self.process)
        # The reader ends at the end of the output, then the pipe can go.
        self._reader.join(10)
        self.process.stdout.close()


class LoopbackSite:
    """An HTTP server on 127.0.0.1 for one test. `respond(path, query, headers)`
    returns (body, extra headers), HTML unless the headers name a Content-Type;
    every request is kept in `requests` as (path, query, headers)."""

    def __init__(self, port, respond):
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(url.query))
                site.requests.append((url.path, query, self.headers))
                body, headers = respond(url.path, query, self.headers)
                self.send_response(200)
                if not any(name.lower() == "content-type" for name, _ in headers):
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

        def bound():
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
            except OSError as error:
                if error.errno != errno.EADDRINUSE:
                    raise
                return None
        # Another suite may be using the port for a while; CTest keeps its own
        # suites apart, a developer's other runs may not.
        self.server = wait_until(bound, 120, f"port {port} to be free", interval=0.5)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def paths(self):
        return [path for path, _, _ in self.requests]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def fresh_home(prefix="vanu-e2e-home-"):
    return tempfile.mkdtemp(prefix=prefix)


class ProgramTestCase(unittest.TestCase):
    """One desktop for the class; each test starts runs of its own, in a
    fresh HOME, and everything is ended after the test."""

    @classmethod
    def setUpClass(cls):
        cls.binary = binary_path()
        cls.desktop = cls.make_desktop()

    @classmethod
    def make_desktop(cls):
        desktop = Desktop()
        cls.addClassCleanup(desktop.close)
        return desktop

    def setUp(self):
        self.home = self.fresh_home()

    def fresh_home(self):
        home = fresh_home()
        self.addCleanup(shutil.rmtree, home, True)
        return home

    def start(self, env=None, home=None, suffix=""):
        name = f"{type(self).__name__}.{self.id().split('.')[-1]}{suffix}"
        program = Program(self.binary, home or self.home, desktop=self.desktop, env=env,
                          name=name)
        self.addCleanup(program.close)
        return program
