#!/usr/bin/python3
"""The Windows program's glue to the engine, under Wine, against the stand-in
engine (tests/webview2_standin/): the real main.cpp, app and backend, with
the stand-in's WebView2Loader.dll beside them. The test drives the stand-in
over its control channel (a loopback connection) and reads what the backend
did to it, and the program's log.

Tests named in KNOWN_GAPS check behaviours today's backend gets wrong: each
must fail today, and passes once the backend work that fixes it takes its
name out of the list.
"""

import base64
import functools
import json
import os
import re
import socket
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from wine_harness import (Desktop, Prefix, WineProgram, artifact_path, press,  # noqa: E402
                          program_path, wait_until, x_window)

TITLE = "瓦努"
QUIT_TITLE = "退出瓦努"
PAGES = os.environ["VANU_PAGES_DIR"]
FRONTEND = os.environ["VANU_FRONTEND_DIR"]
START_URL = "http://127.0.0.1:47801/exeIndex.php"
LOCAL_ORIGIN = "vanu://localhost"
PACKAGED_PAGE = LOCAL_ORIGIN + "/index.html"

# Behaviours the backend gets wrong today, by test name.
KNOWN_GAPS = set()


def gap(test, known=KNOWN_GAPS):
    """A test of a known gap passes while it fails on an assertion, and fails
    once the behaviour is right, until its name leaves `known`. Any other
    error stays an error."""
    @functools.wraps(test)
    def run(self):
        if test.__name__ not in known:
            return test(self)
        try:
            test(self)
        except AssertionError as failure:
            print(f"\nknown gap, fails as expected: {test.__name__}: {failure}", file=sys.stderr)
            return
        self.fail(f"{test.__name__} passes now: take it out of KNOWN_GAPS")
    return run


class StandIn:
    """The test's end of the control channel: the stand-in connects to it
    when the backend creates the engine's environment."""

    def __init__(self):
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        self.port = self._server.getsockname()[1]
        self._connection = None
        self._lines = None
        self._next_id = 0
        self._bridge = None

    def accept(self, timeout=120):
        self._server.settimeout(timeout)
        self._connection, _ = self._server.accept()
        self._lines = self._connection.makefile("rb")

    def call(self, op, timeout=60, **args):
        self._next_id += 1
        command = dict(args, op=op, id=self._next_id)
        self._connection.settimeout(timeout)
        self._connection.sendall((json.dumps(command) + "\n").encode())
        while True:
            line = self._lines.readline()
            if not line:
                raise ConnectionError(f"the stand-in hung up during {op}")
            answer = json.loads(line)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise RuntimeError(f"{op}: {answer['error']}")
                return answer

    def state(self):
        return self.call("state")

    def controller(self, index=0):
        return self.state()["controllers"][index]

    def bridge_address(self):
        """Where the program's bridge script, the first script of every
        document, sends its calls."""
        if self._bridge is None:
            script = self.call("scripts")["scripts"][0]
            self._bridge = re.search(r"['\"](vanu[a-z-]*://localhost/[^'\"]*)['\"]",
                                     script).group(1)
        return self._bridge

    def bridge_key(self):
        """This run's bridge key, where a packaged page finds it: in the page
        as the program serves it."""
        page = self.call("request", uri=PACKAGED_PAGE, method="GET", context="document")
        return key_in(body_of(page["response"]))

    def bridge(self, command, origin=LOCAL_ORIGIN, method="POST", body=None,
               sender=PACKAGED_PAGE, context="fetch", key=True, **more):
        """A call as the bridge script of the page at `sender` makes it; with
        this run's key unless `key` is False."""
        headers = {"Content-Type": "text/plain;charset=UTF-8"}
        if origin is not None:
            headers["Origin"] = origin
        if key:
            headers["X-Vanu-Bridge-Key"] = self.bridge_key()
        return self.call("request", uri=self.bridge_address() + command, method=method,
                         headers=headers, body=json.dumps(body) if body is not None else "",
                         context=context, **{"from": sender}, **more)

    def close(self):
        for closable in (self._lines, self._connection, self._server):
            if closable is not None:
                closable.close()


def headers_of(response):
    return {name.lower(): value for name, value in response["headers"]}


def body_of(response):
    return base64.b64decode(response["body"])


KEY_MARKUP = re.compile(rb'<meta name="vanu-bridge-key" content="([0-9a-f]{64})">')


def key_in(page):
    """The bridge key the program put in a packaged page it served."""
    found = KEY_MARKUP.findall(page)
    assert len(found) == 1, f"{len(found)} bridge keys in the page"
    return found[0].decode()


def without_key(page):
    return KEY_MARKUP.sub(b"", page)


def setUpModule():
    global DESKTOP, PREFIX
    DESKTOP = Desktop()
    try:
        PREFIX = Prefix(DESKTOP)
    except BaseException:
        DESKTOP.close()
        raise


def tearDownModule():
    PREFIX.close()
    DESKTOP.close()


class GlueSession:
    """One run of the program on the stand-in, settled on its start page."""

    def __init__(self, name, prefix=None):
        self.prefix = prefix or PREFIX
        self.stand_in = StandIn()
        self.report = artifact_path(f"{name}.objects.json")
        if os.path.exists(self.report):
            os.remove(self.report)
        self.log_start = len(self.prefix.log_text())
        os.environ["VANU_STANDIN_CONTROL"] = str(self.stand_in.port)
        os.environ["VANU_STANDIN_REPORT"] = "Z:" + self.report.replace("/", "\\")
        self.program = WineProgram(self.prefix, program_path("VANU_GLUE_EXE"), name=name)
        try:
            self.stand_in.accept()
            # The splash, then the start page the program goes on to.
            wait_until(lambda: self.navigation(START_URL), 120, "the start page to load")
            self.started = self.stand_in.controller()
        except BaseException:
            self.close()
            raise

    def log(self):
        return self.prefix.log_text()[self.log_start:]

    def navigations(self, index=0):
        controllers = self.stand_in.state()["controllers"]
        return controllers[index]["view"]["navigations"] if len(controllers) > index else []

    def navigation(self, uri, index=0):
        found = [n for n in self.navigations(index) if n["uri"] == uri]
        return found[-1] if found else None

    def close(self):
        self.program.close()
        self.stand_in.close()


class GlueTestCase(unittest.TestCase):
    def expect_within(self, condition, timeout, what):
        """Waits for a state; its absence is a failed assertion."""
        try:
            return wait_until(condition, timeout, what, interval=0.2)
        except TimeoutError:
            self.fail(f"{what}: not within {timeout} s")


class EngineGlueTest(GlueTestCase):
    """One program run shared by checks that leave it as they found it."""

    @classmethod
    def setUpClass(cls):
        cls.session = GlueSession("glue")
        cls.stand_in = cls.session.stand_in

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_splash_and_packaged_files_served_with_their_bytes_and_types(self):
        splash = self.session.navigation("vanu://localhost/splash.html")
        self.assertTrue(splash["success"])
        self.assertEqual(splash["cause"], "Navigate")
        response = splash["document"]["response"]
        # The packaged pages as built, with this run's bridge key in each.
        key = key_in(body_of(response))
        with open(os.path.join(PAGES, "splash.html"), "rb") as page:
            self.assertEqual(without_key(body_of(response)), page.read())
        self.assertEqual(response["status"], 200)
        self.assertTrue(headers_of(response)["content-type"].startswith("text/html"))

        cases = [  # path, status, content type, the file served
            ("startup.png", 200, "image/png", os.path.join(FRONTEND, "startup.png")),
            ("toolbar.html", 200, "text/html", os.path.join(PAGES, "toolbar.html")),
            ("toolbar", 200, "text/html", os.path.join(PAGES, "toolbar.html")),
            # Any other path gets the packaged index page.
            ("no-such-page.html", 200, "text/html", os.path.join(PAGES, "index.html")),
        ]
        for path, status, content_type, file in cases:
            with self.subTest(path=path):
                answer = self.stand_in.call("request", uri="vanu://localhost/" + path,
                                            method="GET", context="image")
                response = answer["response"]
                self.assertEqual(response["status"], status)
                self.assertTrue(headers_of(response)["content-type"].startswith(content_type))
                served = body_of(response)
                if content_type == "text/html":
                    self.assertEqual(key_in(served), key)
                    self.assertEqual(headers_of(response)["cache-control"], "no-store")
                with open(file, "rb") as expected:
                    self.assertEqual(without_key(served), expected.read())

    def test_scripts_settings_filters_and_schemes_in_place_before_the_first_page(self):
        first = self.session.navigations()[0]
        self.assertEqual(first["uri"], "vanu://localhost/splash.html")
        # The bridge script and the page script, before the first document.
        self.assertEqual(first["scripts"], 2)
        self.assertGreaterEqual(first["request_handlers"], 1)
        controller = self.stand_in.controller()
        view = controller["view"]
        self.assertEqual(view["settings"], {"AreDevToolsEnabled": False,
                                            "IsZoomControlEnabled": False,
                                            "IsStatusBarEnabled": False,
                                            "IsScriptEnabled": True,
                                            "IsWebMessageEnabled": False,
                                            "AreHostObjectsAllowed": False,
                                            "IsBuiltInErrorPageEnabled": False,
                                            "IsPinchZoomEnabled": False})
        self.assertFalse(controller["allow_external_drop"])
        # The bridge listens under the packaged pages' scheme.
        self.assertEqual([f["uri"] for f in view["filters"]], ["vanu://*"])
        environment = self.stand_in.state()["notes"]["environments_asked"][0]
        self.assertIn("--autoplay-policy=no-user-gesture-required", environment["arguments"])
        self.assertRegex(environment["target_version"], r"^\d+\.\d+\.\d+\.\d+$")
        schemes = {s["name"]: s for s in environment["schemes"]}
        self.assertEqual(list(schemes), ["vanu"])
        self.assertEqual(schemes["vanu"]["allowed_origins"], [LOCAL_ORIGIN])
        self.assertTrue(schemes["vanu"]["secure"] and schemes["vanu"]["authority"])
        # The view fills the window's client area (800 x 1000 at 96 dpi).
        self.assertEqual(controller["bounds"], [0, 0, 800, 1000])

    @gap
    def test_bridge_call_from_the_packaged_pages_is_answered(self):
        message = "glue bridge call 瓦努"
        answer = self.stand_in.bridge("log_msg", body={"msg": message})
        response = answer["response"]
        self.assertEqual(response["status"], 200)
        self.assertEqual(body_of(response), b"null")
        headers = headers_of(response)
        self.assertEqual(headers["access-control-allow-origin"], LOCAL_ORIGIN)
        self.assertEqual(headers["cache-control"], "no-store")
        self.assertEqual(headers["content-type"], "application/json")
        self.assertTrue(answer["content_read"])
        wait_until(lambda: message in self.session.log(), 30, "the message in the log")

    def test_bridge_refuses_what_the_packaged_pages_did_not_send(self):
        cases = [  # what, origin, method, the page that sends it
            # The engine refuses it itself: its origin is not the one the
            # registration allows.
            ("a remote page's fetch", "https://remote.example", "POST",
             "https://remote.example/page"),
            ("a GET, as an image or frame sends", LOCAL_ORIGIN, "GET", PACKAGED_PAGE),
            ("a GET without an origin, as a link sends", None, "GET", PACKAGED_PAGE),
        ]
        for what, origin, method, sender in cases:
            with self.subTest(what):
                marker = f"refused call {what}"
                answer = self.stand_in.bridge("log_msg", origin=origin, method=method,
                                              body={"msg": marker}, sender=sender)
                if "refused_by_engine" not in answer:
                    response = answer["response"]
                    self.assertEqual(response["status"], 400)
                    self.assertNotEqual(body_of(response), b"null")
                    # Decided without reading the body.
                    self.assertFalse(answer["content_read"])
                self.assertNotIn(marker, self.session.log())
        unknown = self.stand_in.bridge("no_such_command", body={})["response"]
        self.assertEqual(unknown["status"], 400)
        self.assertIn(b"no_such_command", body_of(unknown))

    @gap
    def test_a_post_whose_origin_header_is_not_there_yet_is_the_packaged_pages(self):
        # The request "may be missing some headers that are added by network
        # stack at a later time"; the scheme's one allowed origin, which the
        # engine enforces, and "POST requests always contain an Origin header"
        # vouch for it.
        message = "glue bridge call without its Origin header"
        answer = self.stand_in.bridge("log_msg", origin=None, body={"msg": message})
        self.assertEqual(answer["response"]["status"], 200)
        self.assertTrue(answer["content_read"])
        wait_until(lambda: message in self.session.log(), 30, "the message in the log")

    def test_preflight_passes_for_the_packaged_pages_only(self):
        for origin, status in ((LOCAL_ORIGIN, 204), ("https://remote.example", 403)):
            with self.subTest(origin=origin):
                answer = self.stand_in.bridge("log_msg", origin=origin, method="OPTIONS",
                                              sender=origin + "/")
                if status != 204 and "refused_by_engine" in answer:
                    continue  # the registration's allowed origins kept it from the program
                response = answer["response"]
                self.assertEqual(response["status"], status)
                headers = headers_of(response)
                self.assertEqual(headers["access-control-allow-origin"], LOCAL_ORIGIN)
                if status == 204:
                    self.assertEqual(headers["access-control-allow-methods"], "POST")
                    self.assertEqual(headers["access-control-allow-headers"],
                                     "Content-Type, X-Vanu-Bridge-Key")
                    self.assertEqual(body_of(response), b"")

    def test_page_navigation_is_logged_and_allowed(self):
        # The program's policy refuses no navigation; it logs each.
        uri = "http://127.0.0.1:47801/logged-navigation"
        report = self.stand_in.call("navigate", uri=uri, user_initiated=True)
        self.assertTrue(report["success"])
        self.assertNotIn("cancelled_at", report)
        self.assertFalse(report["document"]["filtered"])
        wait_until(lambda: f"[page:finished] {uri}" in self.session.log(), 30,
                   "the finished line")
        log = self.session.log()
        self.assertIn(f"[nav] {uri}", log)
        self.assertIn(f"[page:started] {uri}", log)

    def test_popups_allowed_for_https_only(self):
        cases = [  # uri, allowed
            ("https://popup.example/allowed", True),
            ("http://popup.example/refused", False),
            ("vanu://localhost/toolbar.html", False),
        ]
        for uri, allowed in cases:
            with self.subTest(uri=uri):
                report = self.stand_in.call("new_window", uri=uri, user_initiated=True)
                line = f"[new_window] url={uri} allow={'true' if allowed else 'false'}"
                wait_until(lambda: line in self.session.log(), 30, "the new-window line")
                if allowed:
                    self.assertNotEqual(report["page_gets"], "a window that never loads")
                else:
                    # The reference gives no way to hand the page null: the
                    # nearest is a window object that never loads.
                    self.assertTrue(report["handled"])
                    self.assertEqual(report["page_gets"], "a window that never loads")

    def test_render_process_end_reloads_the_page_other_ends_do_not(self):
        before = self.session.navigations()
        page = [n for n in before if n["success"]][-1]["uri"]
        for kind in ("gpu_exited", "utility_exited", "frame_render_exited", "render_exited"):
            self.stand_in.call("process_failed", kind=kind)
        # The shell's error page stands in for the page, which is loaded again
        # at its address at once, as on Linux.
        # The engine's own error page comes and goes among them.
        def ours(navigations):
            return [n for n in navigations if n["cause"] != "engine error page"]
        reloads = self.expect_within(
            lambda: [n for n in ours(self.session.navigations()[len(before):])
                     if n["uri"] == page],
            30, "the page to be loaded again")
        after = ours(self.session.navigations()[len(before):])
        # Once, for the render process; the other kinds left the page alone.
        self.assertEqual(len(reloads), 1, after)
        self.assertTrue(reloads[0]["success"])
        self.assertEqual([n["cause"] for n in after if n["uri"] != page], ["NavigateToString"])

    @gap
    def test_gap_answer_headers_are_newline_delimited(self):
        # CreateWebResourceResponse: "the raw response header string delimited by newline".
        answer = self.stand_in.bridge("log_msg", body={"msg": "delimiter check"})
        raw = answer["response"]["raw_headers"]
        self.assertIn("\n", raw)
        self.assertNotIn("\r", raw, "header lines end in CRLF")

    @gap
    def test_gap_view_has_the_focus_from_the_start(self):
        moves = self.session.started["focus_moves"]
        self.assertTrue(moves, "no MoveFocus at start-up")
        self.assertEqual(set(moves), {0}, "COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC")

    @gap
    def test_gap_activation_moves_focus_into_the_view(self):
        other = WineProgram(PREFIX, os.environ["VANU_WINDOW_PROBE"], "plain", "另一个窗口",
                            name="other-window")
        self.addCleanup(other.close)
        other_id = x_window(DESKTOP, "另一个窗口")
        ours = x_window(DESKTOP, TITLE)
        before = len(self.stand_in.controller()["focus_moves"])
        DESKTOP.x("xdotool", "windowactivate", "--sync", str(other_id))
        DESKTOP.x("xdotool", "windowactivate", "--sync", str(ours))
        wait_until(lambda: PREFIX.probe("window", TITLE)["foreground"], 30,
                   "the window to be active again")
        self.expect_within(lambda: len(self.stand_in.controller()["focus_moves"]) > before, 10,
                           "MoveFocus on activation")

    @gap
    def test_gap_window_move_is_told_to_the_view(self):
        ours = x_window(DESKTOP, TITLE)
        before = self.stand_in.controller()["position_notices"]
        DESKTOP.x("xdotool", "windowmove", "--sync", str(ours), "137", "59")
        self.expect_within(lambda: self.stand_in.controller()["position_notices"] > before, 10,
                           "NotifyParentWindowPositionChanged after a move")

    @gap
    def test_gap_minimized_window_hides_the_view(self):
        ours = x_window(DESKTOP, TITLE)
        self.addCleanup(lambda: DESKTOP.x("xdotool", "windowactivate", "--sync", str(ours),
                                          check=False))
        DESKTOP.x("xdotool", "windowminimize", "--sync", str(ours))
        wait_until(lambda: PREFIX.probe("window", TITLE)["iconic"], 30, "the window minimized")
        self.expect_within(lambda: not self.stand_in.controller()["visible"], 10,
                           "put_IsVisible(FALSE) while minimized")
        DESKTOP.x("xdotool", "windowactivate", "--sync", str(ours))
        wait_until(lambda: not PREFIX.probe("window", TITLE)["iconic"], 30, "the window restored")
        self.expect_within(lambda: self.stand_in.controller()["visible"], 10,
                           "put_IsVisible(TRUE) once restored")

    @gap
    def test_gap_popup_is_a_view_of_the_shell_with_its_scripts(self):
        uri = "https://popup.example/own-window"
        report = self.stand_in.call("new_window", uri=uri, user_initiated=True)
        self.assertEqual(report["page_gets"], "the new view")
        main = self.stand_in.controller()
        when_set = report["new_view_when_set"]
        # "AddScriptToExecuteOnDocumentCreated has to be called and completed
        # before setting NewWindow."
        self.assertEqual(when_set["script_lengths"], main["view"]["script_lengths"])
        self.assertEqual(when_set["settings"], main["view"]["settings"])
        for event in ("NavigationStarting", "FrameNavigationStarting", "NavigationCompleted",
                      "NewWindowRequested"):
            self.assertEqual(when_set["handlers"][event], 1, event)
        # "add_WebResourceRequested have to be called after setting NewWindow."
        self.assertEqual(when_set["handlers"]["WebResourceRequested"], 0)
        popup = [c for c in self.stand_in.state()["controllers"]
                 if c["view"]["number"] == report["new_view"]][0]
        self.assertNotEqual(popup["parent"], main["parent"], "a window of its own")
        self.assertFalse(popup["allow_external_drop"])
        self.assertEqual([f["uri"] for f in popup["view"]["filters"]], ["vanu://*"])
        # Its pages go through the program's policies and log as the main view's.
        wait_until(lambda: f"[page:finished] {uri}" in self.session.log(), 30,
                   "the pop-up's page in the log")
        self.assertIn(f"[nav] {uri}", self.session.log())
        self.assertIn(f"[page:started] {uri}", self.session.log())
        # Its own pop-ups too: HTTPS only.
        refused = "http://popup.example/from-the-popup"
        inner = self.stand_in.call("new_window", view=report["new_view"], uri=refused,
                                   user_initiated=True)
        self.assertEqual(inner["page_gets"], "a window that never loads")
        self.assertIn(f"[new_window] url={refused} allow=false", self.session.log())
        # The frame shows the page's title and goes when the page closes itself.
        PREFIX.wait_for("window", f"page {uri}")
        self.stand_in.call("close_window", view=report["new_view"])
        self.expect_within(
            lambda: not [c for c in self.stand_in.state()["controllers"]
                         if c["view"]["number"] == report["new_view"] and not c["closed"]],
            30, "the pop-up closed by its page")
        self.assertFalse(PREFIX.probe("window", f"page {uri}")["found"])

    @gap
    def test_gap_popup_without_a_gesture_is_refused(self):
        # "The Microsoft Edge popup blocker is disabled for WebView": the
        # program refuses what Linux's engine refuses by itself.
        views = len(self.stand_in.state()["controllers"])
        uri = "https://popup.example/no-gesture"
        report = self.stand_in.call("new_window", uri=uri, user_initiated=False)
        self.assertEqual(report["page_gets"], "a window that never loads")
        self.assertEqual(len(self.stand_in.state()["controllers"]), views)

    @gap
    def test_gap_remote_page_cannot_frame_a_packaged_page(self):
        self.assertTrue(self.stand_in.controller()["view"]["source"].startswith("http://"))
        report = self.stand_in.call("navigate_frame", uri="vanu://localhost/toolbar.html")
        served = (not report["cancelled"] and report["document"].get("response", {})
                  .get("status", 500) < 400)
        self.assertFalse(served, "a remote page's frame got the packaged toolbar")

    @gap
    def test_gap_redirect_is_logged_once(self):
        first = "http://127.0.0.1:47801/redirect-from"
        final = "http://127.0.0.1:47801/redirect-to"
        report = self.stand_in.call("navigate", uri=first, redirects=[final], user_initiated=True)
        self.assertTrue(report["success"])
        wait_until(lambda: "[page:finished] " in self.session.log().split(f"[nav] {first}")[-1],
                   30, "the finished line")
        attempt = self.session.log().split(f"[nav] {first}")[-1]
        self.assertEqual(attempt.count("[page:started]"), 1, attempt)
        self.assertEqual(attempt.count("[page:finished]"), 1, attempt)


class ZoomTest(GlueTestCase):
    """The view's zoom keeps the page at 800 x 1000 CSS pixels in a fitted window."""

    def test_zoom_told_to_the_engine_fits_the_client_area(self):
        cases = [(None, 1.0), ((1366, 768), None)]  # None: the module's large screen
        for screen, zoom in cases:
            with self.subTest(screen=screen):
                desktop, prefix = DESKTOP, PREFIX
                if screen:
                    desktop = Desktop(screen=f"{screen[0]}x{screen[1]}x24")
                    self.addCleanup(desktop.close)
                    prefix = Prefix(desktop)
                    self.addCleanup(prefix.close)
                session = GlueSession("zoom-%s" % ("x".join(map(str, screen)) if screen else "large"), prefix)
                self.addCleanup(session.close)
                width, height = prefix.wait_for("window", TITLE)["client"]
                controller = session.stand_in.controller()
                self.assertEqual(controller["bounds"], [0, 0, width, height])
                self.assertAlmostEqual(controller["zoom_factor"], zoom or width / 800, places=9)
                # innerWidth x innerHeight: the bounds at the zoom, at 96 DPI.
                self.assertAlmostEqual(width / controller["zoom_factor"], 800, places=6)
                self.assertAlmostEqual(height / controller["zoom_factor"], 1000, places=6)
                if screen:
                    self.assertLess(height, 1000)
                session.close()


    def test_fitted_zoom_comes_back_after_the_engine_resets_it(self):
        # The engine is reported to set the zoom back to 100 % when a
        # navigation is cancelled, as every navigation to the bridge is.
        desktop = Desktop(screen="1366x768x24")
        self.addCleanup(desktop.close)
        prefix = Prefix(desktop)
        self.addCleanup(prefix.close)
        session = GlueSession("zoom-after-cancel", prefix)
        self.addCleanup(session.close)
        width, _ = prefix.wait_for("window", TITLE)["client"]
        fitted = width / 800
        self.assertLess(fitted, 1.0, "the window is fitted on this screen")
        report = session.stand_in.call("navigate", uri=session.stand_in.bridge_address() + "log_msg",
                                       user_initiated=True)
        self.assertEqual(report.get("cancelled_at"), 0, "the navigation to the bridge went ahead")
        self.expect_within(lambda: session.stand_in.controller()["engine_zooms"] == 1, 30,
                           "the engine's own zoom change")
        self.assertAlmostEqual(session.stand_in.controller()["zoom_factor"], fitted, places=9)


class BrowserProcessEndTest(GlueTestCase):
    """The engine's browser process ends: every view is closed for good."""

    def setUp(self):
        self.session = GlueSession("browser-end")
        self.addCleanup(self.session.close)

    @gap
    def test_gap_browser_process_end_is_recovered(self):
        stand_in = self.session.stand_in
        stand_in.call("process_failed", kind="browser_exited")
        self.expect_within(
            lambda: [c for c in stand_in.state()["controllers"]
                     if not c["closed"] and any(n["success"] for n in c["view"]["navigations"])],
            30, "a new view, loaded, after the browser process ended")


class EngineFailureTest(GlueTestCase):
    """The engine fails to start for a reason other than a missing runtime."""

    def test_engine_failure_is_told_in_a_dialog(self):
        stand_in = StandIn()
        self.addCleanup(stand_in.close)
        os.environ["VANU_STANDIN_CONTROL"] = str(stand_in.port)
        os.environ["VANU_STANDIN_ENVIRONMENT_RESULT"] = "80070005"  # access denied
        self.addCleanup(os.environ.pop, "VANU_STANDIN_ENVIRONMENT_RESULT")
        log_start = len(PREFIX.log_text())
        program = WineProgram(PREFIX, program_path("VANU_GLUE_EXE"), name="engine-failure")
        self.addCleanup(program.close)
        stand_in.accept()
        # A program started from the desktop has no standard error: the user
        # learns of it from the dialog.
        try:
            dialog = PREFIX.wait_for("dialog", "Error", timeout=120)
        except TimeoutError:
            self.fail("no dialog titled Error for a failed engine start")
        text = "\n".join(dialog["texts"])
        self.assertIn("could not be started", text)
        self.assertIn("creating the WebView2 environment failed: 0x80070005", text)
        self.assertTrue(program.alive(), "the process ended before the dialog was answered")
        press(DESKTOP, x_window(DESKTOP, "Error"), "Return")
        self.assertNotEqual(program.wait_exit(), 0)
        self.assertIn("0x80070005", program.stderr())
        self.assertEqual(PREFIX.log_text()[log_start:], "[native] setup start\n")


class ObjectLifetimeTest(GlueTestCase):
    """Every engine object the backend was handed is released by the end."""

    def test_every_object_released_when_the_program_ends(self):
        session = GlueSession("lifetime")
        self.addCleanup(session.close)
        stand_in = session.stand_in
        stand_in.bridge("log_msg", body={"msg": "lifetime"})
        stand_in.bridge("log_msg", origin="https://remote.example", body={"msg": "x"})
        stand_in.bridge("log_msg", method="OPTIONS")
        stand_in.call("new_window", uri="http://popup.example/refused", user_initiated=True)
        stand_in.call("new_window", uri="https://popup.example/lifetime", user_initiated=True)
        stand_in.call("navigate", uri="http://127.0.0.1:47801/again", user_initiated=True)
        state = stand_in.state()
        notes = state["notes"]
        for kind in ("off_thread", "unimplemented", "deferrals_dropped",
                     "deferrals_completed_twice", "failed_handlers", "reentrant_dispatch"):
            self.assertNotIn(kind, notes, notes.get(kind))
        # The count sees the objects it is to see released.
        for kind in ("WebResourceRequestedEventArgs", "Deferral", "WebResourceResponse",
                     "NavigationStartingEventArgs", "NewWindowRequestedEventArgs"):
            self.assertGreater(state["created"][kind], 0, kind)

        DESKTOP.request_close(x_window(DESKTOP, TITLE))
        PREFIX.wait_for("dialog", QUIT_TITLE)
        press(DESKTOP, x_window(DESKTOP, QUIT_TITLE), "Return")
        self.assertEqual(session.program.wait_exit(), 0)
        with open(session.report, encoding="utf-8") as report:
            live = json.load(report)["live"]
        # The environment is the program's for its whole run; nothing else may outlive the window.
        self.assertEqual({kind: n for kind, n in live.items() if n != 0}, {"Environment": 1})


if __name__ == "__main__":
    unittest.main(verbosity=2)
