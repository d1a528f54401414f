"""What the start-up, pop-up and exit tests watch, beside harness.py.

- XRecorder keeps, from the moment it starts, every top-level window that
  appears on a display, with the history of its name, icon and map state, so a
  test sees changes that happen faster than it could poll (the default icon
  lives for about 0.3 s) and windows that came and went.
- TlsListener is an HTTPS endpoint on 127.0.0.1 with a throwaway self-signed
  certificate; the engine refuses the certificate, so it counts connections.
- ReferenceDialog puts up a GTK message dialog of the test's own on the same
  display, to compare the program's dialog with.
- ProgramTestCase: one desktop (and recorder) per file, one fresh HOME per test.
"""

import errno
import os
import select
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import traceback

from PIL import Image
from Xlib import X, display, error

import harness

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PRODUCT_ICON_PNG = os.path.join(REPO, "icons", "512x512.png")
DEFAULT_ICON_PNG = os.path.join(REPO, "icons", "32x32.png")
TITLE = "瓦努"
DIALOG_TITLE = "退出瓦努"
DIALOG_MESSAGE = "确定要退出瓦努吗？"
SITE_PORT = harness.SITE_PORT
HTTPS_PORT = 47822
# Long enough for the window manager and the program to act on a request;
# used only where the right outcome is that nothing changes.
SETTLE = 1.5
# Generous: two cores, and other builds running beside the tests.
PATIENCE = 60


_desktop = None
_recorder = None


def shared_desktop():
    """One desktop for all the tests of a file, with its XRecorder;
    close_shared_desktop() ends both."""
    global _desktop, _recorder
    if _desktop is None:
        try:
            _desktop = harness.Desktop()
        except RuntimeError:
            # Seen once: openbox ended at start without a word. A desktop that
            # cannot come up is not what these tests are about; try once more.
            _desktop = harness.Desktop()
        # Connected before any program runs: a connection made later may get
        # the X client slot of a program that has just ended, and was seen to
        # be closed by the server along with that program's last windows.
        _recorder = XRecorder(_desktop.display)
    return _desktop


def shared_recorder():
    shared_desktop()
    return _recorder


def close_shared_desktop():
    global _desktop, _recorder
    if _recorder is not None:
        _recorder.close()
        _recorder = None
    if _desktop is not None:
        _desktop.close()
        _desktop = None


class ProgramTestCase(harness.ProgramTestCase):
    """The file's shared desktop, watched by its recorder from the start."""

    @classmethod
    def make_desktop(cls):
        return shared_desktop()

    def record(self):
        """The XRecorder of the desktop, which has watched it from the start."""
        return shared_recorder()

    def serve(self, respond):
        site = harness.LoopbackSite(SITE_PORT, respond)
        self.addCleanup(site.close)
        return site

    def serve_test_site(self):
        """The loopback test site as the start page, its HTTPS links aimed at HTTPS_PORT."""
        site = start_test_site(SITE_PORT, peer_port=HTTPS_PORT)
        self.addCleanup(site.stop)
        return site

    def click(self, window, x, y):
        """A left click at (x, y) of `window`'s client area."""
        left, top, _, _ = self.desktop.geometry(window)
        self.desktop.x("xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click", "1")


class XRecorder:
    """Records the top-level windows of a display as they come and change.

    For each window: a list of (time, what, value) with `what` one of "name"
    (_NET_WM_NAME), "icon" (_NET_WM_ICON, parsed by parse_icons), "pid",
    "mapped" (True or False) and "destroyed". A property is recorded each time
    its value changes. The server may give a new window the id of one that is
    gone; each keeps its own record, and queries by id mean the latest."""

    WATCHED = ("_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PID")

    def __init__(self, display_name):
        self._display = display.Display(display_name)
        # Windows may go away between an event and the next request about them.
        self._display.set_error_handler(lambda *_: None)
        self._atoms = {self._display.intern_atom(name): name for name in self.WATCHED}
        self._lock = threading.Lock()
        self._records = []  # (id, history), in the order the windows appeared
        self._latest = {}  # id -> history of the latest window with that id
        self._stop = False
        self.failure = None
        self._recent = []
        root = self._display.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._display.sync()
        for child in root.query_tree().children:
            self._track(child.id)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    # Queries

    def _check(self):
        if self.failure:
            raise RuntimeError(f"the X recorder stopped: {self.failure}")

    def windows(self, pid=None, name=None, mapped_ever=True):
        """Ids of the recorded windows, in the order they appeared."""
        self._check()
        with self._lock:
            found = []
            for window, history in self._records:
                if pid is not None and self._last(history, "pid") != pid:
                    continue
                if name is not None and not any(w == "name" and v == name for _, w, v in history):
                    continue
                if mapped_ever and not any(w == "mapped" and v for _, w, v in history):
                    continue
                found.append(window)
            return found

    def history(self, window, what):
        self._check()
        with self._lock:
            return [(t, v) for t, w, v in self._latest.get(window, []) if w == what]

    def is_mapped(self, window):
        self._check()
        with self._lock:
            history = self._latest.get(window, [])
            return bool(self._last(history, "mapped")) and self._last(history, "destroyed") is None

    @staticmethod
    def _last(history, what):
        return next((v for _, w, v in reversed(history) if w == what), None)

    # Recording

    def _note(self, window, what, value):
        with self._lock:
            history = self._latest.get(window)
            if history is None or (what != "destroyed" and self._last(history, what) == value):
                return
            history.append((time.monotonic(), what, value))

    def _track(self, window_id):
        window = self._display.create_resource_object("window", window_id)
        window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        with self._lock:
            history = []
            self._records.append((window_id, history))
            self._latest[window_id] = history
        # Read what was set before the events were asked for.
        for atom in self._atoms:
            self._read(window, atom)
        try:
            mapped = window.get_attributes().map_state != X.IsUnmapped
        except error.XError:
            return
        if mapped:
            self._note(window_id, "mapped", True)

    def _read(self, window, atom):
        try:
            prop = window.get_full_property(atom, X.AnyPropertyType)
        except error.XError:
            return
        if prop is None:
            return
        name = self._atoms[atom]
        if name == "_NET_WM_NAME":
            value = bytes(prop.value).decode("utf-8", errors="replace")
            self._note(window.id, "name", value)
        elif name == "_NET_WM_ICON":
            self._note(window.id, "icon", parse_icons(list(prop.value)))
        elif name == "_NET_WM_PID" and len(prop.value):
            self._note(window.id, "pid", int(prop.value[0]))

    def _handle(self, event):
        self._recent = (self._recent + [(round(time.monotonic(), 3), event.__class__.__name__,
                                         getattr(getattr(event, "window", None), "id", None))])[-30:]
        if event.type == X.CreateNotify:
            self._track(event.window.id)
            return
        window = getattr(event, "window", None)
        with self._lock:
            known = window is not None and window.id in self._latest
        if not known:
            return
        if event.type == X.PropertyNotify and event.atom in self._atoms:
            self._read(window, event.atom)
        elif event.type == X.MapNotify:
            self._note(window.id, "mapped", True)
        elif event.type == X.UnmapNotify:
            self._note(window.id, "mapped", False)
        elif event.type == X.DestroyNotify:
            self._note(window.id, "mapped", False)
            self._note(window.id, "destroyed", True)

    def _run(self):
        fd = self._display.fileno()
        try:
            while not self._stop:
                while self._display.pending_events():
                    self._handle(self._display.next_event())
                select.select([fd], [], [], 0.05)
        except Exception:  # reported to whoever asks next, not lost in a thread
            self.failure = (traceback.format_exc() + "\nlast events: " + repr(self._recent) +
                            f"\nown base: {self._display.display.info.resource_id_base:#x}")

    def close(self):
        self._stop = True
        self._thread.join(timeout=5)
        try:
            self._display.close()
        except Exception:  # the display may be gone already
            pass


def parse_icons(values):
    """_NET_WM_ICON values as a tuple of (width, height, ARGB tuple), in order."""
    icons = []
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons.append((width, height, tuple(values[2:2 + width * height])))
        values = values[2 + width * height:]
    return tuple(icons)


def icon_of_size(icons, side):
    return next((argb for width, height, argb in icons if (width, height) == (side, side)), None)


def icon_distance(argb, side, png_path):
    """Mean difference per colour channel between an ARGB icon and the artwork
    scaled to `side`, both laid over white, so that the shape counts too."""
    with Image.open(png_path) as source:
        expected = source.convert("RGBA")
    if expected.size != (side, side):
        expected = expected.resize((side, side), Image.LANCZOS)
    total = 0
    for value, (r, g, b, a) in zip(argb, expected.getdata()):
        alpha = (value >> 24) & 255
        got = [((value >> shift) & 255) * alpha / 255 + 255 - alpha for shift in (16, 8, 0)]
        want = [channel * a / 255 + 255 - a for channel in (r, g, b)]
        total += sum(abs(x - y) for x, y in zip(got, want))
    return total / (3 * side * side)


class TlsListener:
    """HTTPS on 127.0.0.1:port with a self-signed certificate made for the run.
    `connections` counts the TCP connections; `requests` keeps the request
    lines of those whose client accepted the certificate."""

    def __init__(self, port):
        self.connections = 0
        self.requests = []
        self._folder = tempfile.mkdtemp(prefix="vanu-e2e-tls-")
        cert, key = os.path.join(self._folder, "cert.pem"), os.path.join(self._folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True, timeout=60)
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(cert, key)

        def bound():
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                sock.bind(("127.0.0.1", port))
            except OSError:
                sock.close()
                return None
            return sock
        self._socket = harness.wait_until(bound, 120, f"port {port} to be free", interval=0.5)
        self._socket.listen(16)
        self._socket.settimeout(0.2)
        self._stop = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stop:
            try:
                connection, _ = self._socket.accept()
            except (socket.timeout, OSError):
                continue
            self.connections += 1
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        connection.settimeout(10)
        try:
            with self._context.wrap_socket(connection, server_side=True) as tls:
                line = tls.makefile("rb").readline(4096)
                self.requests.append(line.decode("latin-1").strip())
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
                            b"Connection: close\r\n\r\nok")
        except (OSError, ssl.SSLError):
            pass
        finally:
            connection.close()

    def close(self):
        self._stop = True
        self._thread.join(timeout=5)
        self._socket.close()
        shutil.rmtree(self._folder, ignore_errors=True)


class ReferenceDialog:
    """A GTK message dialog with the given texts, information kind and OK and
    Cancel buttons, put up by reference_dialog.py on `desktop`."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference_dialog.py")

    def __init__(self, desktop, message, title):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", self.SCRIPT, message, title], env=desktop.env(**harness.ENGINE_ENV),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.window = harness.wait_until(lambda: self._window(desktop), 30, "the reference dialog")
        except BaseException:
            self.close()
            raise

    def _window(self, desktop):
        if self.process.poll() is not None:
            raise RuntimeError("the reference dialog ended at start")
        windows = desktop.visible_windows_of(self.process.pid)
        return windows[0] if windows else None

    def close(self):
        harness.end_process_group(self.process)


def picture_difference(first, second):
    """None when the pictures differ in size, else the mean difference per
    channel."""
    if first.size != second.size:
        return None
    total = sum(abs(a - b) for p, q in zip(first.getdata(), second.getdata()) for a, b in zip(p, q))
    return total / (3 * first.width * first.height)


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def start_test_site(port, **options):
    """tests/site's server on 127.0.0.1:port, once the port is free."""
    site_folder = os.path.join(REPO, "tests", "site")
    if site_folder not in sys.path:
        sys.path.insert(0, site_folder)
    import server  # noqa: E402 - the test site's own module

    def started():
        try:
            return server.start_site(port, **options)
        except OSError as failure:
            if failure.errno != errno.EADDRINUSE:
                raise
            return None
    return harness.wait_until(started, 120, f"port {port} to be free", interval=0.5)
