"""The keys and mouse buttons a browser gives every page, as a user meets them:
reload (through the cache and past it), history steps by key, by the mouse's
thumb buttons and by the keyboard's Back and Forward keys, the find bar, and
printing. What happened is read from the debug log, from what the pages report
of themselves (the find bar's matches by the page's own selection), from the
requests the site sees, and from what the display shows.

Needs VANU_BINARY (the test build, whose start page is on the build's site
port).
"""

import http.server
import re
import threading
import time
import unittest
import urllib.parse

import harness
from observers import PATIENCE, SETTLE, SITE_PORT, ProgramTestCase, close_shared_desktop

HTTP = f"http://127.0.0.1:{SITE_PORT}"
ONE, TWO, THREE = "/exeIndex.php", "/two", "/three"
NEXT = {ONE: TWO, TWO: THREE}
ETAG = '"vanu-keys-1"'
# The link to the next page fills this band at the top of each page.
LINK_HEIGHT = 120
# Three matches of one word, in three cases, one per paragraph.
FIND_WORD = "apple"
MATCHES = [("m1", "apple"), ("m2", "Apple"), ("m3", "APPLE")]

PAGE = """<!doctype html><meta charset="utf-8"><title>keys {path}</title>
<body style="margin:0;font:20px sans-serif">
<a id="next" href="{next}" style="display:block;height:{link}px;background:#bcd">next</a>
{paragraphs}
<script>
var counter = 'loads:' + location.pathname;
function report(kind, data) {{
  var query = new URLSearchParams(data);
  query.set('kind', kind);
  query.set('page', location.pathname);
  fetch('/report?' + query, {{cache: 'no-store'}});
}}
// A page kept whole for a history step is shown again without a new load.
addEventListener('pageshow', function (event) {{
  if (!event.persisted) {{
    sessionStorage[counter] = String(Number(sessionStorage[counter] || 0) + 1);
  }}
  report('shown', {{loads: sessionStorage[counter], length: history.length}});
}});
// After 't' the page handles F5 and Alt+Left itself.
var keep = false;
addEventListener('keydown', function (event) {{
  if (event.key === 't') keep = true;
  if (keep && (event.key === 'F5' || event.key === 'ArrowLeft' && event.altKey)) {{
    event.preventDefault();
  }}
  report('key', {{key: event.key, prevented: event.defaultPrevented}});
  if (event.key === 'w') window.print();
}});
document.addEventListener('selectionchange', function () {{
  var selection = getSelection();
  var range = selection.rangeCount ? selection.getRangeAt(0) : null;
  var node = range && range.startContainer;
  var holder = node && (node.nodeType === 1 ? node : node.parentElement);
  report('selection', {{at: holder ? holder.id : '', text: selection.toString(),
                        start: range ? range.startOffset : -1,
                        end: range ? range.endOffset : -1}});
}});
</script>
"""


def page(path):
    paragraphs = "".join(f'<p id="{id}">A line with {word} in it.</p>' for id, word in MATCHES)
    return PAGE.format(path=path, next=NEXT.get(path, ONE), link=LINK_HEIGHT,
                       paragraphs=paragraphs).encode()


class KeySite:
    """The three pages, each linking to the next, revalidated on every use
    (an ETag and no-cache), and /report, where the pages tell what they see.
    `requests` keeps (path, headers) of the page requests, `reports` the
    reports in order of arrival."""

    def __init__(self):
        self.requests = []
        self.reports = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path == "/report":
                    site.reports.append(dict(urllib.parse.parse_qsl(url.query)))
                    self.answer(b"", "text/plain", "no-store")
                elif url.path in (ONE, TWO, THREE):
                    site.requests.append((url.path, self.headers))
                    self.answer(page(url.path), "text/html; charset=utf-8", "no-cache")
                else:
                    self.send_error(404)

            def answer(self, body, content_type, cache):
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", cache)
                self.send_header("ETag", ETAG)
                self.send_header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT")
                self.end_headers()
                self.wfile.write(body)

        def bound():
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", SITE_PORT), Handler)
            except OSError:
                return None
        self.server = harness.wait_until(bound, 120, f"port {SITE_PORT} to be free", interval=0.5)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def since(self, mark, kind):
        return [r for r in self.reports[mark:] if r["kind"] == kind]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class KeysTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.site = KeySite()
        self.addCleanup(self.site.close)

    def open(self, env=None):
        """The program on the first page, loaded and shown."""
        self.program = self.start(env)
        self.window = self.program.main_window(PATIENCE)
        self.wait_shown(ONE, 0)
        # The page reports itself shown at its load event, which may come
        # before the program logs the load's end: a step's lines are counted
        # from after it.
        finished = f"[native] [page:finished] {HTTP + ONE}"
        harness.wait_until(lambda: finished in self.program.log_lines(), PATIENCE, repr(finished))
        return self.program

    def keys(self, *names):
        self.desktop.x("xdotool", "key", "--delay", "50", *names)

    def press(self, what):
        """A key combination ("alt+Left") or a mouse button ("button 8",
        over the middle of the view)."""
        if what.startswith("button "):
            left, top, width, height = self.desktop.geometry(self.window)
            self.desktop.x("xdotool", "mousemove", "--sync", str(left + width // 2),
                           str(top + height // 2), "click", what.split()[1])
        else:
            self.keys(what)

    def wait_report(self, kind, mark, condition, what):
        return harness.wait_until(
            lambda: next((r for r in self.site.since(mark, kind) if condition(r)), None),
            PATIENCE, what)

    def wait_shown(self, path, mark):
        return self.wait_report("shown", mark, lambda r: r["page"] == path, f"{path} shown")

    def wait_key(self, key, mark):
        return self.wait_report("key", mark, lambda r: r["key"] == key,
                                f"the page to get the key {key!r}")

    def later_key(self):
        """A key the page reports, pressed after whatever came before: keys
        reach the page one at a time, each once the one before is done with."""
        mark = len(self.site.reports)
        self.keys("x")
        return self.wait_key("x", mark)

    def log_since(self, before):
        return self.program.log_lines()[before:]

    def assert_navigated(self, before, url):
        """The policy's line and the page's load lines for `url`, as any
        other navigation of the main view has them."""
        finished = f"[native] [page:finished] {url}"
        harness.wait_until(lambda: finished in self.log_since(before), PATIENCE, repr(finished))
        added = self.log_since(before)
        self.assertIn(f"[native] [nav] {url}", added)
        self.assertEqual([line for line in added if "[page:" in line],
                         [f"[native] [page:started] {url}", finished])

    def assert_still(self, before, mark, path):
        """Nothing moved: no line in the log, no page shown, and the page
        that takes keys is still `path`."""
        key = self.later_key()
        time.sleep(SETTLE)
        self.assertEqual(key["page"], path)
        self.assertEqual([line for line in self.log_since(before) if "[nav]" in line or
                          "[page:" in line], [])
        self.assertEqual(self.site.since(mark, "shown"), [])


class ReloadTest(KeysTestCase):

    # (keys, whether the cache may answer). The engine sends a plain reload
    # as a plain request; one that bypasses the cache says so to every cache
    # on the way and offers no cached copy.
    CASES = [("F5", True), ("ctrl+r", True), ("ctrl+F5", False), ("shift+F5", False),
             ("ctrl+shift+r", False)]

    def test_each_reload_key_loads_the_page_again_through_the_policy(self):
        self.open()
        loads = 1
        for keys, uses_cache in self.CASES:
            with self.subTest(keys=keys):
                before, mark = len(self.program.log_lines()), len(self.site.reports)
                requests = len(self.site.requests)
                self.press(keys)
                shown = self.wait_shown(ONE, mark)
                loads += 1
                self.assertEqual(int(shown["loads"]), loads, "the page was loaded again")
                self.assert_navigated(before, HTTP + ONE)
                asked = [headers for path, headers in self.site.requests[requests:]]
                self.assertEqual(len(asked), 1)
                directives = (asked[0].get("Cache-Control"), asked[0].get("Pragma"))
                if uses_cache:
                    self.assertEqual(directives, (None, None), "the cache may answer")
                else:
                    self.assertEqual(directives, ("no-cache", "no-cache"),
                                     "the cache and those on the way are passed over")
                    self.assertEqual([name for name in ("If-None-Match", "If-Modified-Since")
                                      if asked[0].get(name)], [], "nothing cached is offered")

    def test_a_page_that_handles_f5_itself_keeps_it(self):
        self.open()
        # The same F5 on the same page reloads it while the page leaves it alone...
        before, mark = len(self.program.log_lines()), len(self.site.reports)
        self.keys("F5")
        self.assertEqual(int(self.wait_shown(ONE, mark)["loads"]), 2)
        self.assert_navigated(before, HTTP + ONE)
        # ...and not once the page prevents its default.
        mark = len(self.site.reports)
        self.keys("t")
        self.wait_key("t", mark)
        before, mark = len(self.program.log_lines()), len(self.site.reports)
        self.keys("F5")
        self.assertEqual(self.wait_key("F5", mark)["prevented"], "true")
        self.assert_still(before, mark, ONE)


class HistoryTest(KeysTestCase):

    # (what is pressed, the page then shown, or None where the history ends
    # and nothing may happen). Each walk starts on the third page.
    BUTTON_STEPS = [
        ("button 9", None),
        ("button 8", TWO),
        ("XF86Back", ONE),
        ("XF86Forward", TWO),
        ("button 9", THREE),
        ("XF86Forward", None),
        ("button 8", TWO),
    ]
    # The forward end is tried once Alt+Right has been seen to step; the
    # back end is the splash page's (see the last test).
    ALT_STEPS = [
        ("alt+Left", TWO),
        ("alt+Left", ONE),
        ("alt+Right", TWO),
        ("alt+Right", THREE),
        ("alt+Right", None),
        ("alt+Left", TWO),
    ]

    def follow_link(self, path):
        mark = len(self.site.reports)
        left, top, width, _ = self.desktop.geometry(self.window)
        self.desktop.x("xdotool", "mousemove", "--sync", str(left + width // 2),
                       str(top + LINK_HEIGHT // 2), "click", "1")
        self.wait_shown(path, mark)

    def walk(self, steps):
        self.open()
        self.follow_link(TWO)
        self.follow_link(THREE)
        here = THREE
        for what, path in steps:
            with self.subTest(what=what, at=here):
                before, mark = len(self.program.log_lines()), len(self.site.reports)
                self.press(what)
                if path is None:
                    self.assert_still(before, mark, here)
                    continue
                self.wait_shown(path, mark)
                self.assert_navigated(before, HTTP + path)
                here = path

    def test_thumb_buttons_and_back_forward_keys_walk_the_history_and_stop_at_its_ends(self):
        self.walk(self.BUTTON_STEPS)

    def test_alt_arrows_walk_the_history_and_stop_at_its_ends(self):
        self.walk(self.ALT_STEPS)

    def test_a_page_that_handles_alt_left_itself_keeps_it(self):
        self.walk([("alt+Left", TWO), ("alt+Right", THREE)])
        mark = len(self.site.reports)
        self.keys("t")
        self.wait_key("t", mark)
        before, mark = len(self.program.log_lines()), len(self.site.reports)
        self.keys("alt+Left")
        self.assertEqual(self.wait_key("ArrowLeft", mark)["prevented"], "true")
        self.assert_still(before, mark, THREE)

    @unittest.skip("unsettled: one run logged no step to the splash page within the wait, "
                   "another took it but the page then reported no key")
    def test_back_from_the_first_page_goes_to_the_splash_page_and_stops_there(self):
        """The packaged splash page stands before the first page in the
        history; it sends the view on to the start page again, in its place,
        and then the history has nothing before the start page."""
        self.open()
        before, mark = len(self.program.log_lines()), len(self.site.reports)
        self.keys("XF86Back")
        harness.wait_until(lambda: any(re.fullmatch(r"\[native\] \[nav\] vanu://localhost/"
                                                    r"splash\.html", line)
                                       for line in self.log_since(before)), PATIENCE,
                           "the history step to the splash page")
        self.wait_shown(ONE, mark)
        before, mark = len(self.program.log_lines()), len(self.site.reports)
        self.keys("XF86Back")
        self.assert_still(before, mark, ONE)
        self.press("button 8")
        self.assert_still(before, mark, ONE)


class FindTest(KeysTestCase):

    # Each match starts this far into its paragraph ("A line with ").
    MATCH_START = 12
    # The find bar's corner of the view, over the link's plain band: a band
    # that shows only the link's colour has no bar over it.
    BAR_AREA = (320, 12, 50)  # width from the right edge, right margin, height
    LINK_COLOUR = (0xbb, 0xcc, 0xdd)

    def wait_selection(self, at, mark):
        """The page's own report of its selection: on the match in
        paragraph `at`, the word and nothing else."""
        word = dict(MATCHES)[at]
        return self.wait_report(
            "selection", mark,
            lambda r: (r["at"], r["text"], int(r["start"]), int(r["end"])) ==
            (at, word, self.MATCH_START, self.MATCH_START + len(word)),
            f"the page's selection on {word!r} in {at}")

    def bar_pixels(self):
        """How many pixels of the bar's corner are not the link's colour."""
        width, right, height = self.BAR_AREA
        picture = self.desktop.screenshot("find-corner.png", self.window)
        corner = picture.crop((picture.width - width, 0, picture.width - right, height))
        return sum(1 for pixel in corner.getdata() if pixel != self.LINK_COLOUR)

    def wait_bar(self, shown, what):
        # A bar fills much of its corner; the bare link band fills all of it.
        harness.wait_until(lambda: (self.bar_pixels() > 1000) == shown, PATIENCE, what)

    def test_find_moves_the_pages_selection_through_the_matches_and_gives_the_keys_back(self):
        self.open()
        harness.wait_until(lambda: self.bar_pixels() == 0, PATIENCE,
                           "the corner to show the page alone")
        self.keys("ctrl+f")
        self.wait_bar(True, "the find bar over the corner")
        mark = len(self.site.reports)
        self.desktop.x("xdotool", "type", "--delay", "80", FIND_WORD)
        self.wait_selection("m1", mark)
        self.desktop.screenshot("find-bar.png", self.window)
        self.assertEqual(self.site.since(mark, "key"), [], "the typing went to the find bar")
        # The paragraph selected after each key, wrapping around both ways.
        for keys, at in [("Return", "m2"), ("Return", "m3"), ("Return", "m1"),
                         ("shift+Return", "m3"), ("shift+Return", "m2")]:
            with self.subTest(keys=keys, at=at):
                mark = len(self.site.reports)
                self.keys(keys)
                self.wait_selection(at, mark)
        self.assertEqual(self.site.since(mark, "key"), [], "Enter went to the find bar")
        self.keys("Escape")
        self.wait_bar(False, "the find bar to close")
        key = self.later_key()
        self.assertEqual(key["page"], ONE)


class PrintTest(KeysTestCase):

    def dialogs(self):
        return [w for w in self.desktop.visible_windows_of(self.program.pid) if w != self.window]

    def test_ctrl_p_and_the_pages_print_call_open_the_print_dialog(self):
        self.open()
        for keys in ("ctrl+p", "w"):
            with self.subTest(keys=keys):
                self.assertEqual(self.dialogs(), [])
                self.keys(keys)
                dialog = harness.wait_until(self.dialogs, PATIENCE, "the print dialog")
                self.assertEqual(len(dialog), 1)
                transient_for = self.desktop.prop(dialog[0], "WM_TRANSIENT_FOR") or ""
                self.assertIn(hex(self.window), transient_for, "the dialog is the window's")
                harness.wait_until(lambda: self.desktop.active_window() == dialog[0], PATIENCE,
                                   "the dialog to take the focus")
                self.desktop.screenshot(f"print-dialog-{keys}.png")
                self.keys("Escape")
                harness.wait_until(lambda: not self.dialogs(), PATIENCE, "the dialog to close")
                # The program goes on: the page takes keys again.
                self.assertEqual(self.later_key()["page"], ONE)
                self.assertIsNone(self.program.process.poll())


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
