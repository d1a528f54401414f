"""Pages that cannot be shown: the shell's error page in the view, its retries
(by itself for an unreachable host, never for a bad certificate, by a real
click always), the page-load log of failed attempts, and the view surviving
the death of the engine's web process.

Runs in network and mount namespaces of its own (page_site.private_network),
so the site's port, the HTTPS port and the beacon port are its own. Needs
VANU_BINARY (the test build, whose start page is the loopback site).
"""

import os
import re
import signal
import subprocess
import threading
import time
import unittest

import page_site

page_site.private_network()

import harness  # noqa: E402
from observers import (PATIENCE, SITE_PORT, ProgramTestCase, TlsListener,  # noqa: E402
                       close_shared_desktop, near)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
SPLASH_URL = "vanu://localhost/splash.html"
TLS_PORT = 47823
TLS_URL = f"https://127.0.0.1:{TLS_PORT}/secure"
LOG_PREFIX = "[native] "
# The error page's colours: its background and its retry button.
ERROR_BACKGROUND = (0x0C, 0x14, 0x30)
RETRY_BUTTON = (0xE0, 0x36, 0x3A)
# The test pages' own background, unlike the error page's and the splash's.
SITE_GREEN = (0x2E, 0x7D, 0x32)
SITE_PAGE = ("<!doctype html><html><body style='margin:0;background:#2e7d32'>"
             "<h1 style='color:#fff'>site</h1></body></html>").encode()
# Where the right outcome is that no retry comes, the test waits at least
# this long, and several times what it saw the retry take in the same run.
RETRY_WAIT = 10


def messages(program):
    return [line[len(LOG_PREFIX):] for line in program.log_lines() if line.startswith(LOG_PREFIX)]


def page_lines(program):
    return [m for m in messages(program) if m.startswith("[page:")]


def attempts(program, url):
    """How many loads of `url` have finished, by the page-load log."""
    return page_lines(program).count(f"[page:finished] {url}")


def error_page_measures(image):
    """Whether a picture of the view shows the error page: its dark blue
    covers most of the view and its red retry button is there (the engine's
    own error text is black on white). Also where that button is."""
    small = image.resize((image.width // 4, image.height // 4))
    pixels = list(small.getdata())
    dark = sum(1 for p in pixels if near(p, ERROR_BACKGROUND, 10)) / len(pixels)
    button = [(x, y) for x in range(0, image.width, 4) for y in range(0, image.height, 4)
              if near(image.getpixel((x, y)), RETRY_BUTTON, 14)]
    centre = None
    if button:
        centre = (sum(x for x, _ in button) // len(button), sum(y for _, y in button) // len(button))
    return {"error_page": dark > 0.8 and len(button) > 40, "dark": round(dark, 3),
            "button": centre}


def site_shown(image):
    pixels = list(image.resize((image.width // 4, image.height // 4)).getdata())
    return sum(1 for p in pixels if near(p, SITE_GREEN, 10)) / len(pixels) > 0.8


class LoadFailureTestCase(ProgramTestCase):

    def wait_for_error_page(self, window, name):
        shots = []

        def shown():
            shot = self.desktop.screenshot(f"{name}-{len(shots):02d}.png", window)
            shots.append(error_page_measures(shot))
            return shots[-1]["error_page"] and shots[-1]
        return harness.wait_until(shown, PATIENCE, f"the error page ({name}): {shots[-3:]}",
                                  interval=0.3)

    def wait_for_site(self, window, name):
        count = [0]

        def shown():
            count[0] += 1
            return site_shown(self.desktop.screenshot(f"{name}-{count[0]:02d}.png", window))
        harness.wait_until(shown, PATIENCE, f"the site's page ({name})", interval=0.3)

    def click_retry(self, window, measures):
        x, y = measures["button"]
        self.click(window, x, y)

    def beacons(self):
        log = page_site.BeaconLog(os.path.join(self.home, "beacons.jsonl"))
        self.addCleanup(log.close)
        return log


class UnreachableHostTest(LoadFailureTestCase):

    def test_the_start_page_arrives_by_itself_once_the_site_comes_up(self):
        program = self.start()
        window = program.main_window()
        # Two attempts fail before the site is there: the second came by itself.
        harness.wait_until(lambda: attempts(program, START_URL) >= 2, PATIENCE,
                           "two failed attempts at the start page")
        self.wait_for_error_page(window, "unreachable")
        site = self.serve(lambda path, query, headers: (SITE_PAGE, []))
        harness.wait_until(lambda: "/exeIndex.php" in site.paths(), PATIENCE,
                           "an attempt that reaches the site")
        self.wait_for_site(window, "arrived")
        harness.wait_until(lambda: page_lines(program)[-1] == f"[page:finished] {START_URL}",
                           PATIENCE, "the end of the successful load")

        lines = page_lines(program)
        self.assertEqual(lines[:2], [f"[page:started] {SPLASH_URL}",
                                     f"[page:finished] {SPLASH_URL}"])
        # Each attempt, failed or not, is one started and one finished line for
        # the address tried; neither the splash page nor the error page shows up.
        tried = lines[2:]
        self.assertEqual(tried, [f"[page:started] {START_URL}", f"[page:finished] {START_URL}"]
                         * (len(tried) // 2), lines)
        self.assertGreaterEqual(len(tried) // 2, 3, lines)
        # Every attempt is a navigation the policy saw.
        self.assertEqual(messages(program).count(f"[nav] {START_URL}"), len(tried) // 2)

    def test_the_retry_button_tries_again_at_once(self):
        program = self.start()
        window = program.main_window()
        harness.wait_until(lambda: attempts(program, START_URL) >= 4, PATIENCE * 2,
                           "four failed attempts at the start page")
        # The next automatic attempt is 16 s away; the click comes first.
        measures = self.wait_for_error_page(window, "before-click")
        before = attempts(program, START_URL)
        site = self.serve(lambda path, query, headers: (SITE_PAGE, []))
        clicked = time.monotonic()
        self.click_retry(window, measures)
        harness.wait_until(lambda: "/exeIndex.php" in site.paths(), PATIENCE,
                           "the attempt of the click")
        self.assertLess(time.monotonic() - clicked, 10, "the attempt came with the timer")
        self.wait_for_site(window, "after-click")
        self.assertEqual(attempts(program, START_URL), before + 1)


class NetworkBackTest(LoadFailureTestCase):

    def test_the_view_tries_again_when_the_system_reports_the_network_back(self):
        # The namespace starts without a default route: the system counts
        # the network as gone.
        subprocess.run(["ip", "route", "flush", "table", "main", "exact", "0.0.0.0/0"],
                       check=False, capture_output=True)
        program = self.start()
        program.main_window()
        harness.wait_until(lambda: attempts(program, START_URL) >= 4, PATIENCE * 2,
                           "four failed attempts at the start page")
        # The timer's next attempt is 16 s away.
        fourth = time.monotonic()
        site = self.serve(lambda path, query, headers: (SITE_PAGE, []))
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default"], check=False,
                        capture_output=True)
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        harness.wait_until(lambda: "/exeIndex.php" in site.paths(), PATIENCE,
                           "the attempt when the network came back")
        self.assertLess(time.monotonic() - fourth, 10, "the attempt came with the timer")
        harness.wait_until(lambda: attempts(program, START_URL) == 5, PATIENCE,
                           "the end of the fifth attempt")
        self.assertEqual(site.paths().count("/exeIndex.php"), 1)


class InsecureSiteTest(LoadFailureTestCase):

    def test_a_bad_certificate_is_never_tried_again_by_itself(self):
        tls = TlsListener(TLS_PORT)
        self.addCleanup(tls.close)
        program = self.start()
        window = program.main_window()
        # While the site is away the view tries again by itself: time the gap.
        harness.wait_until(lambda: attempts(program, START_URL) >= 1, PATIENCE,
                           "the first failed attempt")
        first_failure = time.monotonic()
        harness.wait_until(lambda: attempts(program, START_URL) >= 2, PATIENCE,
                           "the second attempt, by itself")
        retry_gap = time.monotonic() - first_failure
        # The site comes up and sends the view on to an HTTPS page whose
        # certificate the engine cannot trust.
        redirect = f"<script>location.replace({TLS_URL!r})</script>".encode()
        self.serve(lambda path, query, headers: (redirect, []))
        harness.wait_until(lambda: attempts(program, TLS_URL) == 1, PATIENCE,
                           "the failed load of the HTTPS page")
        measures = self.wait_for_error_page(window, "insecure")
        connections = tls.connections
        self.assertGreater(connections, 0)
        # Several times the gap that brought the unreachable host's retry.
        time.sleep(max(RETRY_WAIT, 4 * retry_gap))
        self.assertEqual(tls.connections, connections, "tried again by itself")
        self.assertEqual(attempts(program, TLS_URL), 1)
        self.assertEqual(tls.requests, [], "the certificate was accepted")

        self.click_retry(window, measures)
        harness.wait_until(lambda: attempts(program, TLS_URL) == 2, PATIENCE,
                           "the attempt of the click")
        self.assertGreater(tls.connections, connections)
        self.wait_for_error_page(window, "insecure-again")
        self.assertEqual(tls.requests, [])
        lines = page_lines(program)
        self.assertEqual(lines[-4:], [f"[page:started] {TLS_URL}", f"[page:finished] {TLS_URL}"] * 2)
        self.assertFalse([m for m in lines[2:] if "about:" in m or "vanu:" in m], lines)


class EngineEndTest(LoadFailureTestCase):

    def kill_web_processes(self, program):
        pids = harness.wait_until(lambda: harness.web_processes(program.pid), PATIENCE,
                                  "the engine's web process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        return pids

    def test_the_page_comes_back_once_and_then_waits_for_the_user(self):
        beacons = self.beacons()
        injected = "[TOP:/exeIndex.php] INJECTED"
        self.serve(lambda path, query, headers: (SITE_PAGE, []))
        program = self.start()
        window = program.main_window()
        beacons.wait_for(injected, timeout=PATIENCE)
        self.wait_for_site(window, "first")
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        shown = len(page_lines(program))

        # First death: the page is loaded again, with its page script.
        first = self.kill_web_processes(program)
        reloaded = time.monotonic()
        harness.wait_until(lambda: attempts(program, START_URL) == 2, PATIENCE,
                           "the reload after the first death")
        reload_took = time.monotonic() - reloaded
        beacons.wait_for(injected, times=2, timeout=PATIENCE)
        self.wait_for_site(window, "reloaded")
        self.assertFalse(set(first) & set(harness.web_processes(program.pid)))

        # Second death within a moment: the error page waits for the user,
        # longer than the first reload took.
        self.kill_web_processes(program)
        measures = self.wait_for_error_page(window, "ended-twice")
        time.sleep(max(RETRY_WAIT, 3 * reload_took))
        self.assertEqual(attempts(program, START_URL), 2, page_lines(program))
        self.assertEqual(beacons.count(injected)["beacon"], 2)

        self.click_retry(window, measures)
        harness.wait_until(lambda: attempts(program, START_URL) == 3, PATIENCE,
                           "the attempt of the click")
        beacons.wait_for(injected, times=3, timeout=PATIENCE)
        self.wait_for_site(window, "after-click")
        # The window, its policies and its log went on throughout; neither
        # the error page nor the splash page shows up in the log.
        self.assertEqual(len(self.desktop.visible_windows_of(program.pid)), 1)
        lines = page_lines(program)
        self.assertEqual(lines[shown:], [f"[page:started] {START_URL}",
                                         f"[page:finished] {START_URL}"] * 2, lines)
        self.assertEqual(messages(program).count(f"[nav] {START_URL}"), 3)


class CancelledLoadTest(LoadFailureTestCase):

    def test_a_load_given_up_for_another_is_no_failure(self):
        slow_asked = threading.Event()
        release = threading.Event()
        self.addCleanup(release.set)
        # The start page sets out for /slow, whose answer is held back, and
        # goes to /landing instead at a key press.
        start = (b"<!doctype html><body style='background:#2e7d32'><script>"
                 b"addEventListener('keydown', function () { location.href = '/landing'; });"
                 b"location.href = '/slow';</script>")

        def respond(path, query, headers):
            if path == "/slow":
                slow_asked.set()
                release.wait(PATIENCE)
                return SITE_PAGE, []
            return (SITE_PAGE if path == "/landing" else start), []
        self.serve(respond)
        program = self.start()
        window = program.main_window()
        landing = f"http://127.0.0.1:{SITE_PORT}/landing"
        harness.wait_until(slow_asked.is_set, PATIENCE, "the request for /slow")
        self.click(window, 400, 500)
        self.desktop.x("xdotool", "key", "a")
        program.wait_for_log_line(re.escape(f"[page:finished] {landing}") + "$", PATIENCE)
        self.wait_for_site(window, "landing")
        slow = f"http://127.0.0.1:{SITE_PORT}/slow"
        lines = page_lines(program)
        self.assertEqual(lines[lines.index(f"[page:started] {slow}"):],
                         [f"[page:started] {slow}", f"[page:finished] {slow}",
                          f"[page:started] {landing}", f"[page:finished] {landing}"])


class PrivateErrorPageTest(LoadFailureTestCase):

    def test_a_remote_page_cannot_open_the_packaged_error_page(self):
        packaged = "vanu://localhost/error.html"
        links = (f"<a href='{packaged}' style='position:fixed;left:0;top:0;width:400px;"
                 f"height:300px;background:#2e7d32'>error</a>"
                 f"<a href='/landing' style='position:fixed;left:0;top:400px;width:400px;"
                 f"height:300px;background:#2e7d32'>landing</a>")
        page = f"<!doctype html><html><body style='margin:0;background:#2e7d32'>{links}</body></html>"

        def respond(path, query, headers):
            if path == "/landing":
                return b"<!doctype html><title>landing</title><body style='background:#00f'>", []
            return page.encode(), []
        self.serve(respond)
        program = self.start()
        window = program.main_window()
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        self.wait_for_site(window, "links")
        self.click(window, 200, 150)
        # A click on a plain link of the same page does navigate.
        self.click(window, 200, 550)
        program.wait_for_log_line(re.escape(f"[page:finished] http://127.0.0.1:{SITE_PORT}/landing")
                                  + "$", PATIENCE)
        logged = messages(program)
        self.assertFalse([m for m in logged if packaged in m], logged)
        after_start = logged[logged.index(f"[page:finished] {START_URL}"):]
        self.assertFalse([m for m in after_start if "vanu:" in m], logged)


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
