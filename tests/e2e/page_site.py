"""What the end-to-end tests of the page script run the program against.

- private_network(): the test process and everything it starts live in a
  network namespace of their own, whose only interface is a loopback of its
  own, and in a mount namespace of their own with X sockets of its own. The
  fixed ports (the test site's and the beacon port 8769) are then free
  whatever else runs on the machine, and no request can leave the machine.
  Needs root (unshare).
- Site: the loopback test site (tests/site/server.py), HTTP or HTTPS, with
  additions for the tests: /exeIndex.php (the program's start page) answers
  with a redirect to the page a test chose; every page carries page_watch.js
  first, which reports what happens inside the page as probes;
  /e2e/page_script.js is the page script's source, for pages that run it
  again; /e2e/frame?src=URL holds URL in an iframe that may not go full screen;
  /e2e/leave clicks its button while it loads and goes on to landing.html
  before its load is over (an image of it is held back); /e2e/settle is an
  empty page, framed on F9 by page_watch.js (Run.settle).
- BeaconLog: tools/beacon-log on 127.0.0.1:8769, its messages read back with
  the channel that carried each (sendBeacon or fetch).
"""

import html
import json
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "site"))
import server  # noqa: E402  (the test site, tests/site/server.py)

WATCH_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_watch.js")
PAGE_SCRIPT = os.path.join(REPO, "src", "page", "page_script.js")
BEACON_LOG = os.path.join(REPO, "tools", "beacon-log")
BEACON_PORT = 8769  # fixed in the page script
SITE_PORT = harness.SITE_PORT
NAMESPACE_MARK = "VANU_E2E_PRIVATE_NETWORK"
WATCH_TAG = b'<script src="/e2e/watch.js"></script>'
# A page that makes a message and is gone before its load is over: the image
# is held back by the site for 30 s, the click and the navigation come at once.
LEAVE_PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>leave</title></head>'
              '<body><button id="bye">再见</button><img src="../slow?ms=30000&amp;page=blank.html">'
              '<script>document.getElementById("bye").click();'
              'location.replace("../landing.html");</script></body></html>').encode()
# Time for stray late messages to show up before counting, where no later
# known message can be made (other test files).
SETTLE = 1.0


def private_network():
    """Runs this test program again inside new network and mount namespaces,
    unless it already runs there, and brings their loopback up. Call it first
    thing; whatever the test mounts from then on is seen by it alone."""
    if os.environ.get(NAMESPACE_MARK) != "1":
        env = dict(os.environ, **{NAMESPACE_MARK: "1"})
        try:
            os.execvpe("unshare", ["unshare", "--mount", "--net", "--", sys.executable,
                                   *sys.argv], env)
        except OSError as error:
            raise SystemExit(f"cannot start unshare for a private network: {error}") from None
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    # X servers of this namespace and of others would take the same display
    # numbers (each namespace has its own abstract sockets) and replace each
    # other's socket files, which the engine's sandboxed web processes, with
    # no network of their own, need: this namespace keeps its own.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "vanu-x11", "/tmp/.X11-unix"],
                   check=True)


class WatchedSiteHandler(server.SiteHandler):
    def do_GET(self):
        _, path, query = self._route()
        if self.path == "/exeIndex.php" and self.server.start_redirect:
            self._answer(302, headers=[("Location", self.server.start_redirect)])
        elif path == "/e2e/watch.js":
            self._source(WATCH_JS)
        elif path == "/e2e/page_script.js":
            self._source(PAGE_SCRIPT)
        elif path == "/e2e/frame":
            self._frame(query)
        elif path == "/e2e/leave":
            self._answer(200, LEAVE_PAGE, "text/html; charset=utf-8")
        elif path == "/e2e/settle":
            self._answer(200, b"<!DOCTYPE html><title>settle</title>", "text/html; charset=utf-8")
        else:
            super().do_GET()

    do_HEAD = do_GET

    def _source(self, path):
        with open(path, "rb") as f:
            self._answer(200, f.read(), "text/javascript; charset=utf-8")

    def _frame(self, query):
        """A plain page holding one frame (an iframe that may not go full
        screen) of an address on this machine: /e2e/frame?src=URL."""
        src = query.get("src", [""])[-1]
        if not re.match(r"^https?://127\.0\.0\.1:\d+/", src):
            self._answer(400, b"src must be an address of the test site\n")
            return
        page = ('<!DOCTYPE html><html><head>' + WATCH_TAG.decode() +
                '<meta charset="utf-8"><title>frame</title></head>'
                '<body style="margin:0"><iframe src="%s" allow="fullscreen \'none\'" '
                'style="border:0;width:100%%;height:900px"></iframe></body></html>'
                ) % html.escape(src, quote=True)
        self._answer(200, page.encode(), "text/html; charset=utf-8")

    def _frameset(self, query):
        """The site's frameset, carrying page_watch.js like the site's files."""
        answer = self._answer

        def watched(status, body=b"", *rest):
            if status == 200:
                body = body.replace(b"<head>", b"<head>" + WATCH_TAG, 1)
            answer(status, body, *rest)
        self._answer = watched
        try:
            super()._frameset(query)
        finally:
            del self._answer

    def _file(self, name):
        found = super()._file(name)
        if found is None or not re.match(rb"(text/html|application/xhtml)", found[1].encode()):
            return found
        body, content_type = found
        # First in the head. Where the source has no head, first in the body,
        # so that the page's tree is the one it makes itself. Comments may
        # name tags too: they are blanked out for the search.
        source = re.sub(rb"<!--.*?-->", lambda m: b" " * len(m.group()), body, flags=re.S)
        for tag in (b"head", b"body", b"html"):
            anchor = re.search(rb"<" + tag + rb"(\s[^>]*)?>", source)
            if anchor:
                return body[:anchor.end()] + WATCH_TAG + body[anchor.end():], content_type
        return body, content_type


class Site:
    """The test site on 127.0.0.1:`port`, HTTPS when given a certificate."""

    def __init__(self, port, peer_port=None, tls_cert=None, tls_key=None):
        self.server = server.SiteServer(port, peer_port=peer_port, tls_cert=tls_cert,
                                        tls_key=tls_key)
        self.server.RequestHandlerClass = WatchedSiteHandler
        self.server.start_redirect = None
        self.server.start()

    def url(self, path, token):
        return self.server.url(path, token=token)

    def start_at(self, url):
        """Where the program's start page sends it from now on."""
        self.server.start_redirect = url

    def probes(self, token, kind=None, page=None, after=-1):
        """The probes under `token`, of `kind`, from `page` (a path ending),
        recorded after the probe numbered `after`."""
        _, found = self.server.probes(0, token)
        return [p for p in found if p["seq"] > after and (kind is None or p["kind"] == kind)
                and (page is None or (p["page"] or "").endswith("/" + page))]

    def last_probe(self):
        """The number of the latest probe, for `after`."""
        return self.server.probes(0)[0] - 1

    def wait_probe(self, token, kind, page=None, after=-1, condition=lambda data: True,
                   timeout=30):
        """The first probe of `kind` (from `page`, after `after`) whose data
        meets `condition`."""
        def found():
            return next((p for p in self.probes(token, kind, page, after)
                         if condition(p["data"])), None)
        return harness.wait_until(found, timeout, f"a {kind!r} probe from {page or 'a page'}")

    def close(self):
        self.server.stop()


class BeaconLog:
    """tools/beacon-log on 127.0.0.1:8769, writing JSON lines to `path`."""

    def __init__(self, path):
        self.path = path
        self.stderr_path = harness.artifact_path("beacon-log.stderr.txt")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                [sys.executable, BEACON_LOG, "--port", str(BEACON_PORT), "--quiet", "--jsonl",
                 self.path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                start_new_session=True)
        harness.wait_until(self._listening, 20, "beacon-log to listen")

    def _listening(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if self.process.poll() is not None:
            raise RuntimeError(f"beacon-log ended at start: {text}")
        return "listening" in text

    def records(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def messages(self, channel="beacon"):
        return [r["message"] for r in self.records() if r["channel"] == channel]

    def count(self, message):
        """How often `message` arrived, per channel."""
        counts = {"beacon": 0, "fetch": 0, "other": 0}
        for record in self.records():
            if record["message"] == message:
                counts[record["channel"]] += 1
        return counts

    def wait_for(self, message, times=1, timeout=30):
        """Waits until `message` arrived `times` times through each channel."""
        def arrived():
            counts = self.count(message)
            return counts["beacon"] >= times and counts["fetch"] >= times
        try:
            harness.wait_until(arrived, timeout, repr(message))
        except TimeoutError:
            raise AssertionError(f"{message!r} arrived {self.count(message)}; messages: "
                                 f"{self.messages()}") from None

    def wait_matching(self, pattern, timeout=30):
        """The first message (through the beacon channel) that matches `pattern`."""
        regex = re.compile(pattern)
        return harness.wait_until(
            lambda: next((m for m in self.messages() if regex.search(m)), None), timeout,
            f"a message matching {pattern!r}")

    def close(self):
        harness.end_process_group(self.process)
        if os.path.exists(self.path):
            with open(self.path, "rb") as source, open(harness.artifact_path("beacons.jsonl"),
                                                       "ab") as copy:
                copy.write(source.read())


class Run:
    """One run of the program on the desktop, its start page redirected to a
    page of the test's (a path of the site, or an address), under a token of
    its own ("{token}" in the address stands for it), with a beacon log of its
    own. The pages report their probes to `probes` (default: the site).
    `env` is added to the program's environment."""

    def __init__(self, case, path, probes, add_cleanup, name, env=None):
        self.site = probes or case.site
        self.desktop = case.desktop
        self.token = "t" + secrets.token_hex(5)
        path = path.replace("{token}", self.token)
        case.site.start_at(path if "://" in path else case.site.url(path, self.token))
        self.beacons = BeaconLog(os.path.join(case.folder, f"beacons-{self.token}.jsonl"))
        add_cleanup(self.beacons.close)
        home = harness.fresh_home()
        add_cleanup(shutil.rmtree, home, True)
        self.program = harness.Program(case.binary, home, desktop=self.desktop, env=env,
                                       name=name)
        add_cleanup(self.program.close)
        self.window = self.program.main_window()

    def path(self, page):
        return f"/u/{self.token}/{page}"

    def prefix(self, page, top=True):
        """What each message of the page script in `page` starts with."""
        return f"[{'TOP' if top else 'FRAME'}:{self.path(page)}] "

    def probe(self, kind, page=None, **options):
        return self.site.wait_probe(self.token, kind, page, **options)

    def probes(self, kind=None, page=None, after=-1):
        return self.site.probes(self.token, kind, page, after)

    def layout(self, page):
        """What page_watch.js saw of `page` after its load."""
        return self.probe("layout", page, timeout=60)["data"]

    def click(self, rect, offset=(0, 0), button=1):
        """A real click in the middle of `rect`, a rectangle in the viewport
        of a frame whose top-left corner is at `offset` in the window."""
        x, y, _, _ = self.desktop.geometry(self.window)
        x += offset[0] + rect["x"] + rect["width"] / 2
        y += offset[1] + rect["y"] + rect["height"] / 2
        self.desktop.x("xdotool", "mousemove", str(round(x)), str(round(y)), "click", str(button))

    def keys(self, *names):
        self.desktop.x("xdotool", "key", "--delay", "50", *names)

    def assert_arrived(self, test, message, times=1):
        """Waits for `message`, then asserts it arrived exactly `times` times
        through each channel."""
        self.assert_all_arrived(test, {message: times})

    def settle(self):
        """Makes a later known message and waits for it: F9 has page_watch.js
        in the focused frame add a frame whose page script reports INJECTED.
        What the program sent before it has then had its turn to arrive. The
        key is pressed again if the page that took it went away first."""
        marker = f"[FRAME:/u/{self.token}/e2e/settle] INJECTED"
        for _ in range(3):
            before = self.beacons.count(marker)
            self.keys("F9")

            def arrived():
                now = self.beacons.count(marker)
                return now["beacon"] > before["beacon"] and now["fetch"] > before["fetch"]
            try:
                harness.wait_until(arrived, 20, "the settle frame's INJECTED")
                return
            except TimeoutError:
                continue
        raise AssertionError(f"{marker!r} never arrived: no later known message")

    def assert_all_arrived(self, test, expected):
        """The same for each message: times of `expected` (message: times)."""
        for message, times in expected.items():
            self.beacons.wait_for(message, times)
        self.settle()
        for message, times in expected.items():
            with test.subTest(message=message):
                test.assertEqual(self.beacons.count(message),
                                 {"beacon": times, "fetch": times, "other": 0})

    def page_errors(self):
        return [p["page"] + ": " + p["data"]["message"] for p in self.probes("page-error")]


class PageTestCase(unittest.TestCase):
    """The desktop, a scratch folder and the HTTP test site on the test
    build's site port are shared by the tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.binary = harness.binary_path()
        cls.folder = tempfile.mkdtemp(prefix="vanu-e2e-page-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.desktop = harness.Desktop()
        cls.addClassCleanup(cls.desktop.close)
        cls.site = Site(SITE_PORT)
        cls.addClassCleanup(cls.site.close)

    def run_program(self, path, probes=None, env=None):
        """A run for this test, ended after it."""
        return Run(self, path, probes, self.addCleanup, self.id().split(".")[-1], env)

    @classmethod
    def run_for_class(cls, path, probes=None):
        """A run shared by the tests of the class, ended after them."""
        return Run(cls, path, probes, cls.addClassCleanup, cls.__name__)
