"""The view's policies as a user meets them: links and scripts of a page that
navigate or ask for a new window, the policies' lines in the debug log, and
the pages and windows that do or do not appear.

Needs VANU_BINARY (the test build, whose start page is on the build's site
port). The HTTPS address that pop-ups go to is a loopback listener with a
throwaway certificate: the engine refuses it, so the pop-up shows an error
page, but it opens and connects all the same.
"""

import re
import time
import unittest

import harness
from observers import (DIALOG_TITLE, HTTPS_PORT, PATIENCE, SETTLE, SITE_PORT, ProgramTestCase,
                       TlsListener, close_shared_desktop)

HTTPS = f"https://127.0.0.1:{HTTPS_PORT}"
HTTP = f"http://127.0.0.1:{SITE_PORT}"
START_URL = f"{HTTP}/exeIndex.php"

# (what the page does, its argument, the URL the policy must be handed, allowed)
# The cases sit on the page in this order, four to a row.
PAGE_CASES = [
    ("link", f"{HTTPS}/landing?from=link-https", f"{HTTPS}/landing?from=link-https", True),
    ("link", f"{HTTP}/landing?from=link-http", f"{HTTP}/landing?from=link-http", False),
    ("open", f"{HTTPS}/landing?from=open-https", f"{HTTPS}/landing?from=open-https", True),
    ("open", f"{HTTP}/landing?from=open-http", f"{HTTP}/landing?from=open-http", False),
    ("open", None, "about:blank", False),
    ("link", f"HTTPS://127.0.0.1:{HTTPS_PORT}/landing?from=upper-link",
     f"{HTTPS}/landing?from=upper-link", True),
    ("open", f"HTTPS://127.0.0.1:{HTTPS_PORT}/landing?from=upper-open",
     f"{HTTPS}/landing?from=upper-open", True),
    ("open", "data:text/html,<p>data</p>", "data:text/html,<p>data</p>", False),
    ("blob", None, re.compile(re.escape(f"blob:{HTTP}/") + r"[0-9a-f-]+"), False),
    ("open", "javascript:void(0)", "javascript:void(0)", False),
]
CASE_WIDTH, CASE_HEIGHT = 180, 50


def case_box(index):
    return 10 + (index % 4) * 195, 10 + (index // 4) * 60


def popup_page():
    items = []
    for index, (kind, target, _, _) in enumerate(PAGE_CASES):
        left, top = case_box(index)
        style = (f"position:absolute;left:{left}px;top:{top}px;width:{CASE_WIDTH}px;"
                 f"height:{CASE_HEIGHT}px;margin:0;padding:0;border:0;display:block;background:#ccd")
        if kind == "link":
            items.append(f'<a style="{style}" href="{target}" target="_blank">{index}</a>')
        elif kind == "open":
            argument = "" if target is None else repr(target)
            items.append(f'<button style="{style}" onclick="window.open({argument})">{index}</button>')
        else:
            items.append(f'<button style="{style}" onclick="openBlob()">{index}</button>')
    return ("<!doctype html><meta charset='utf-8'><title>pop-ups</title>"
            "<script>function openBlob() { window.open(URL.createObjectURL("
            "new Blob(['<p>blob</p>'], {type: 'text/html'}))); }</script>"
            "<body style='margin:0'>" + "".join(items)).encode()


# The test site's navigation frame, 60 px at the window's top: item i spans
# x = 10 + 128 i to 130 + 128 i, y = 15 to 45.
SITE_CASES = [
    (f"{HTTPS}/landing.html?from=blank-https", True),
    (f"{HTTP}/landing.html?from=blank-http", False),
    (f"{HTTPS}/landing.html?from=open-https", True),
    (f"{HTTP}/landing.html?from=open-http", False),
    ("about:blank", False),
]


class PopUpTest(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.tls = TlsListener(HTTPS_PORT)
        self.addCleanup(self.tls.close)

    def test_a_page_gets_a_window_only_for_an_https_address(self):
        site = self.serve(lambda *_: (popup_page(), []))
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        for index, (kind, target, url, allowed) in enumerate(PAGE_CASES):
            with self.subTest(kind=kind, target=target):
                left, top = case_box(index)
                self.check_pop_up(program, window, (left + CASE_WIDTH // 2, top + CASE_HEIGHT // 2),
                                  url, allowed)
        # Nothing that the policy denied was fetched by anyone.
        self.assertEqual([path for path in site.paths() if path != "/exeIndex.php"], [])

    def test_a_frame_of_the_test_site_gets_a_window_only_for_an_https_address(self):
        self.serve_test_site()
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        for index, (url, allowed) in enumerate(SITE_CASES):
            with self.subTest(url=url):
                self.check_pop_up(program, window, (70 + 128 * index, 30), url, allowed)

    def check_pop_up(self, program, window, point, url, allowed):
        """Clicks `point` of the main window and checks the one policy line
        and the pop-up window, if any; closes the pop-up again."""
        before = len(program.log_lines())
        connections = self.tls.connections
        self.click(window, *point)
        line = harness.wait_until(lambda: new_window_lines(program, before), PATIENCE,
                                  "the policy's line")
        self.assertEqual(len(line), 1, line)
        expected = url if isinstance(url, re.Pattern) else re.compile(re.escape(url))
        self.assertRegex(line[0], r"^\[native\] \[new_window\] url=" + expected.pattern +
                         " allow=" + ("true" if allowed else "false") + "$")

        if not allowed:
            time.sleep(SETTLE)
            self.assertEqual(self.desktop.visible_windows_of(program.pid), [window])
            self.assertEqual(self.tls.connections, connections)
            return
        popups = harness.wait_until(lambda: self.others(program, window), PATIENCE, "the pop-up")
        time.sleep(SETTLE)
        self.assertEqual(self.others(program, window), popups)
        self.assertEqual(len(popups), 1)
        self.assertNotEqual(self.desktop.utf8_name(popups[0]), DIALOG_TITLE)
        # The pop-up went for the address that was allowed.
        harness.wait_until(lambda: self.tls.connections > connections, PATIENCE,
                           "the pop-up to connect to the HTTPS address")
        self.desktop.screenshot(f"{self.id().split('.')[-1]}-popup-{before:03d}.png", popups[0])

        # Closing the pop-up closes it alone: no exit confirmation, no exit.
        self.desktop.request_close(popups[0])
        harness.wait_until(lambda: not self.others(program, window), PATIENCE,
                           "the pop-up to close")
        time.sleep(SETTLE)
        self.assertIsNone(program.process.poll())
        self.assertEqual(self.desktop.visible_windows_of(program.pid), [window])
        self.assertEqual(len(new_window_lines(program, before)), 1)

    def others(self, program, window):
        return [w for w in self.desktop.visible_windows_of(program.pid) if w != window]


# (what the page does, its argument, the URL the policy must be handed, who
# must be reached). "link" and "script" navigate the page itself, "frame" a
# frame of it; every page of the site is this page again, so the cases follow
# one another. The last case leaves the site.
NAVIGATION_CASES = [
    ("link", "/landing?via=link", f"{HTTP}/landing?via=link", "site"),
    ("link", f"HTTP://127.0.0.1:{SITE_PORT}/Landing?via=upper", f"{HTTP}/Landing?via=upper", "site"),
    ("script", "/landing?via=script", f"{HTTP}/landing?via=script", "site"),
    ("frame", f"{HTTPS}/landing?via=frame", f"{HTTPS}/landing?via=frame", "tls"),
    ("frame", "data:text/html,<p>frame</p>", "data:text/html,<p>frame</p>", None),
    ("link", "about:blank", "about:blank", None),
]


def navigation_page():
    items = []
    for index, (kind, target, _, _) in enumerate(NAVIGATION_CASES):
        left, top = case_box(index)
        style = (f"position:absolute;left:{left}px;top:{top}px;width:{CASE_WIDTH}px;"
                 f"height:{CASE_HEIGHT}px;margin:0;padding:0;border:0;display:block;background:#cdc")
        if kind == "script":
            items.append(f'<button style="{style}" onclick="location.assign({target!r})">{index}</button>')
        else:
            frame = ' target="frame"' if kind == "frame" else ""
            items.append(f'<a style="{style}" href="{target}"{frame}>{index}</a>')
    return ("<!doctype html><meta charset='utf-8'><title>navigation</title><body style='margin:0'>" +
            "".join(items) + "<iframe name='frame' src='about:blank' style='position:absolute;"
            "left:10px;top:400px;width:400px;height:200px'></iframe>").encode()


class NavigationTest(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.tls = TlsListener(HTTPS_PORT)
        self.addCleanup(self.tls.close)

    def test_every_navigation_is_allowed_and_logged(self):
        site = self.serve(lambda *_: (navigation_page(), []))
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        time.sleep(SETTLE)
        for index, (kind, target, url, reached) in enumerate(NAVIGATION_CASES):
            with self.subTest(kind=kind, target=target):
                before = len(program.log_lines())
                requests, connections = len(site.requests), self.tls.connections
                left, top = case_box(index)
                self.click(window, left + CASE_WIDTH // 2, top + CASE_HEIGHT // 2)
                nav = f"[native] [nav] {url}"
                harness.wait_until(lambda: nav in program.log_lines()[before:], PATIENCE,
                                   f"the line {nav!r}")
                # The navigation went ahead: whoever serves the address is asked.
                if reached == "site":
                    harness.wait_until(lambda: len(site.requests) > requests, PATIENCE,
                                       "the site to be asked")
                    path = url[len(HTTP):]
                    self.assertEqual(site.requests[-1][0], path.split("?")[0])
                elif reached == "tls":
                    harness.wait_until(lambda: self.tls.connections > connections, PATIENCE,
                                       "the HTTPS address to be asked")
                if kind == "frame":
                    time.sleep(SETTLE)
                    # A frame's navigation is not a load of the page.
                    self.assertEqual(program.log_lines()[before:], [nav])
                    continue
                finished = f"[native] [page:finished] {url}"
                harness.wait_until(lambda: finished in program.log_lines()[before:], PATIENCE,
                                   f"the line {finished!r}")
                time.sleep(SETTLE)
                added = program.log_lines()[before:]
                self.assertEqual(added[0], nav)
                # (The new page's own frame adds a line of its own, "[nav] about:blank".)
                self.assertEqual([line for line in added if "[page:" in line],
                                 [f"[native] [page:started] {url}", finished],
                                 "each line of a page load carries the loading page's URL")


def new_window_lines(program, since):
    return [line for line in program.log_lines()[since:] if "[new_window] " in line]


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
