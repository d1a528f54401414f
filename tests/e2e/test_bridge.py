"""The page bridge end to end: the real test build, its real engine and log.

A packaged page reaches the program's commands and the shell's granted
operations; the toolbar page's nav() gets its refusal; a hostile remote page
tries every way it has to reach the bridge and gets nowhere.

How the packaged test page gets into the main view: the test build carries
tests/packaged/bridge-test.html, but nothing in the program opens it, and no
remote page can (the packaged pages' scheme is registered local, so the
engine refuses a remote page's navigation to it: the attack page's
"top-navigation" shows this on every run). So the test preloads
load_redirect.cpp, which turns the program's own start-up navigation into one
to that page. The program is otherwise untouched.

Needs VANU_BINARY (the test build) and VANU_E2E_LOAD_REDIRECT (the preload
module); CTest sets both. Artifacts land in VANU_E2E_ARTIFACTS, among them
attacks.txt, the table of attacks and their outcomes.
"""

import http.server
import json
import os
import re
import secrets
import threading
import unittest
import urllib.parse

import harness

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ATTACK_PAGE = os.path.join(REPO, "tests", "site", "www", "bridge-attacks.html")
SITE_PORT = harness.SITE_PORT
START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
TEST_PAGE = "vanu://localhost/bridge-test.html"
TITLE = "瓦努"
# Every bridge request and answer, as the shell reports them on standard output.
BRIDGE_DEBUG = {"G_MESSAGES_DEBUG": "vanu-bridge"}
REQUEST_LINE = re.compile(
    r"bridge request: (\S+) (vanu-ipc://\S+) origin=(\S+) window=(\S+)")
ANSWER_LINE = re.compile(r"bridge answer: (\d+) (vanu-ipc://\S+) (.*)")


def toolbar_console_errors(program):
    """What the toolbar page wrote to its console with console.error; the
    engine writes it to standard error as "URL:LINE:COLUMN: CONSOLE ERROR text"."""
    return [line for line in program.stderr().splitlines()
            if re.match(r"^vanu://localhost/toolbar\.html:\d+:\d+: CONSOLE ERROR ", line)]


def bridge_traffic(program):
    """[(method, uri, origin, window)], [(status, uri, answer)] from the program's output."""
    text = program.stdout()
    return ([m.groups() for m in REQUEST_LINE.finditer(text)],
            [(int(m.group(1)), m.group(2), m.group(3)) for m in ANSWER_LINE.finditer(text)])


BridgeTestCase = harness.ProgramTestCase


class PackagedPageTest(BridgeTestCase):
    """bridge-test.html in the main window: it reports through log_msg, each
    report one log line "BRIDGE-TEST <kind> <JSON>"."""

    def setUp(self):
        super().setUp()
        shim = os.environ.get("VANU_E2E_LOAD_REDIRECT")
        if not shim or not os.path.exists(shim):
            self.fail(f"VANU_E2E_LOAD_REDIRECT must name the preload module (got {shim!r})")
        self.program = self.start(dict(BRIDGE_DEBUG, LD_PRELOAD=shim,
                                       VANU_E2E_LOAD_FROM=START_URL, VANU_E2E_LOAD_TO=TEST_PAGE))
        self.window = self.program.main_window()

    def report(self, kind, timeout=60):
        line = self.program.wait_for_log_line(
            rf"^\[[^\]]+\] BRIDGE-TEST ({kind}|toolbar-error) ", timeout)
        self.assertNotIn("BRIDGE-TEST toolbar-error", line)
        return json.loads(line.split(f"BRIDGE-TEST {kind} ", 1)[1])

    def test_packaged_page_reaches_its_commands_and_nothing_more(self):
        results = self.report("results")
        value = {name: r.get("value") for name, r in results.items() if r["ok"]}
        error = {name: r.get("error") for name, r in results.items() if not r["ok"]}
        with self.subTest("log_msg answers null"):
            for name in ("log-empty", "log-breaks", "log-unicode", "log-extra-keys"):
                self.assertIn(name, value, error.get(name))
                self.assertIsNone(value[name], name)
        with self.subTest("granted shell operations"):
            self.assertEqual(value.get("window-title"), TITLE, error.get("window-title"))
            self.assertEqual(value.get("app-version"), "0.1.0")
            self.assertEqual(value.get("app-name"), TITLE)
            self.assertEqual(value.get("app-identifier"), "com.vanu.app")
        with self.subTest("refusals"):
            self.assertEqual(error.get("nav"), "Command nav not found")
            self.assertEqual(error.get("tray-tooltip"),
                             "Command shell.tray.set_tooltip not found")
            self.assertEqual(error.get("dialog-open"), "Command shell.dialog.open not found")
            self.assertEqual(error.get("unknown-module"), "Command shell.shell.open not found")
            self.assertEqual(error.get("case-variant"), "Command LOG_MSG not found")
            self.assertEqual(error.get("trailing-blank"), "Command log_msg  not found")
        with self.subTest("invalid arguments name msg and log_msg"):
            for name in ("msg-number", "msg-missing", "msg-array-body", "msg-raw-body"):
                self.assertIn(name, error, value.get(name))
                self.assertIn("`msg`", error[name])
                self.assertIn("`log_msg`", error[name])
            self.assertIn("invalid type", error["msg-number"])
            self.assertIn("missing", error["msg-missing"])
            self.assertIn("kind", error.get("dialog-bad-kind", ""))
            self.assertEqual(error.get("too-large"), "the request body is larger than 16 MiB")

        with self.subTest("the log holds the messages byte for byte"):
            with open(self.program.log_path, "rb") as f:
                log = f.read()
            tag = log.split(b" ", 1)[0]  # the native-side tag of the first line
            for message in (b"", b"a\nb\r\nc", "瓦努 ✓".encode(), b"extra keys"):
                self.assertIn(b"\n" + tag + b" " + message + b"\n", log, message)
            for refused in (b"] 5\n", b"] raw\n", b"] case\n", b"] blank\n", b"] too large "):
                self.assertNotIn(refused, log)

        with self.subTest("every call came from the packaged page of window vanu"):
            requests, answers = bridge_traffic(self.program)
            self.assertGreaterEqual(len(requests), len(results) - 1)
            for method, uri, origin, window in requests:
                self.assertEqual((method, origin, window), ("POST", "vanu://localhost", "vanu"), uri)
            asked = {uri for _, uri, _, _ in requests}
            self.assertTrue(all(uri in asked for _, uri, _ in answers))

    def test_toolbar_back_button_gets_the_not_found_refusal_in_its_console(self):
        frame = self.report("toolbar-frame")
        x, y, _, _ = self.desktop.geometry(self.window)
        # The toolbar's layout: 30 px buttons 8 px apart, flush
        # right behind 12 px of padding; back is the first of three.
        back = (x + round(frame["x"] + frame["width"] - 12 - 3 * 30 - 2 * 8 + 15),
                y + round(frame["y"] + frame["height"] / 2))
        self.desktop.screenshot("toolbar.png", self.window)
        self.assertEqual(toolbar_console_errors(self.program), [], "errors before the click")
        self.desktop.x("xdotool", "mousemove", str(back[0]), str(back[1]), "click", "1")
        errors = harness.wait_until(lambda: toolbar_console_errors(self.program), 30,
                                    "the toolbar's console error")
        self.assertEqual(len(errors), 1, errors)
        self.assertTrue(errors[0].endswith(" CONSOLE ERROR Command nav not found"), errors[0])
        self.desktop.x("xdotool", "mousemove", str(x + frame["next_x"]), str(y + frame["next_y"]),
                       "click", "1")

        # The page's alert and confirm are native boxes that never block it.
        dialogs = DialogWatcher(self.desktop, self.program.pid, self.window)
        confirm = dialogs.next()
        self.assertEqual(self.report("confirm-open"), {"thenable": "function"})
        self.assertEqual(self.desktop.utf8_name(confirm), "瓦努桥测试")
        dialogs.press(confirm, "Escape")
        self.assertIs(self.report("confirm-answer"), False)
        dialogs.press(dialogs.next(), "Return")
        self.assertIs(self.report("alert-answer"), True)

        # A box whose page has gone: its late answer goes nowhere, harmlessly.
        late = dialogs.next()
        self.report("late-open")
        self.report("after-leaving")
        after = dialogs.next()
        dialogs.press(late, "Return")
        dialogs.press(after, "Return")
        self.assertIs(self.report("after-answer"), True)
        self.assertIsNone(self.program.process.poll())


class DialogWatcher:
    """The program's windows other than the main one, as they come."""

    def __init__(self, desktop, pid, main):
        self.desktop, self.pid, self.seen = desktop, pid, {main}

    def next(self, timeout=30):
        def new_window():
            fresh = [w for w in self.desktop.visible_windows_of(self.pid) if w not in self.seen]
            return fresh[0] if fresh else None
        window = harness.wait_until(new_window, timeout, "a message box")
        self.seen.add(window)
        return window

    def press(self, window, key):
        self.desktop.x("xdotool", "windowactivate", "--sync", str(window), "key", key)
        harness.wait_until(lambda: window not in self.desktop.visible_windows_of(self.pid), 10,
                           "the message box to close")


class AttackSite:
    """The hostile site on the start page's port: /exeIndex.php is the attack
    page, /report records its outcomes, /redirect answers 307 to `to`."""

    def __init__(self, port, token):
        with open(ATTACK_PAGE, encoding="utf-8") as f:
            self.page = f.read().replace("@TOKEN@", token).encode()
        self.reports = {}
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.answer()

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                self.answer()

            def answer(self):
                url = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(url.query))
                if url.path == "/redirect":
                    self.send_response(307)
                    self.send_header("Location", query.get("to", "/"))
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                if url.path == "/report":
                    site.reports[query.get("attack")] = query.get("outcome")
                body = site.page if url.path == "/exeIndex.php" else b""
                self.send_response(200 if body else 204)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        self.server = harness.wait_until(
            lambda: _bind(port, Handler), 120, f"port {port} to be free", interval=0.5)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def _bind(port, handler):
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        return None


class RemoteAttackTest(BridgeTestCase):

    def test_a_hostile_remote_page_reaches_neither_the_bridge_nor_the_log(self):
        token = secrets.token_hex(8)
        site = AttackSite(SITE_PORT, token)
        self.addCleanup(site.close)
        program = self.start(BRIDGE_DEBUG)
        window = program.main_window()
        harness.wait_until(lambda: "click-me" in site.reports, 120, "the attacks to be over")
        x, y, _, _ = self.desktop.geometry(window)
        for name, at in json.loads(site.reports["click-me"]).items():
            self.desktop.x("xdotool", "mousemove", str(x + at["x"]), str(y + at["y"]), "click", "1")
            harness.wait_until(lambda: name in site.reports, 30, f"the page to report {name}")
        harness.wait_until(lambda: "done" in site.reports, 60, "the attack page to finish")

        requests, answers = bridge_traffic(program)
        table = attack_table(site.reports, requests, answers)
        with open(harness.artifact_path("attacks.txt"), "w", encoding="utf-8") as f:
            f.write(table)
        print("\n" + table)

        log = program.log_lines()
        # The navigation policy logs the frames' addresses, which may carry the
        # token; nothing else may.
        written = [line for line in log if token in line and not re.match(
            r"^\[\w+\] \[(nav|new_window|page:\w+)\] ", line)]
        self.assertFalse(written, "an attack reached the log")
        self.assertEqual(site.reports["bridge-object"], "window.__VANU__ is undefined")
        # Every request that reached the bridge was refused before any command ran.
        for method, uri, origin, window_label in requests:
            self.assertNotEqual(origin, "vanu://localhost", uri)
        for status, uri, answer in answers:
            self.assertIn(status, (400, 403), uri)
            if status == 400:
                self.assertRegex(answer, r'^"Command \S+ not allowed by ACL"$', uri)
        self.assertEqual(len(answers), len(requests))
        # And the log says so, once for each call that named a command.
        refused = [line for line in log if "bridge ERR: refused a call that no packaged page "
                   "vouched for: " in line]
        self.assertEqual(len(refused), len([a for s, _, a in answers if s == 400]), refused)
        # No packaged page was opened, in the window or in a pop-up.
        self.assertFalse([line for line in log if re.search(
            r"\[(nav|page:\w+)\] vanu://(?!localhost/splash\.html$)", line)])
        self.assertEqual(self.desktop.visible_windows_of(program.pid), [window])
        self.assertTrue(site.reports["top-navigation-after"].startswith("still on http://"))
        # window.open of a packaged page or of the bridge: refused by the engine
        # or by the new-window policy (which allows only HTTPS).
        opened = [line.split("] ", 1)[1] for line in log if "[new_window] " in line]
        # A form aimed at a window it names asks for one the same way.
        self.assertEqual(sorted(opened), [
            "[new_window] url=vanu-ipc://localhost/log_msg?attack=form-post-new-window allow=false",
            "[new_window] url=vanu-ipc://localhost/log_msg?attack=window-open-bridge allow=false",
            "[new_window] url=vanu://localhost/bridge-test.html allow=false"])
        self.assertEqual(site.reports["window-open-packaged-page"], "window.open returned null")
        self.assertEqual(site.reports["window-open-bridge"], "window.open returned null")


class EnginePopupTest(BridgeTestCase):
    """An allowed pop-up is the engine's own window with a view related to
    the opener's: the page gets its handle, the pop-up its opener, and the
    pop-up goes when the page closes it. It is no shell window, so nothing in
    it could pass the bridge's window check."""

    PAGE = b"""<!doctype html><meta charset="utf-8"><title>opener</title>
<button id="open" style="position:fixed;left:100px;top:100px;width:300px;height:80px">open</button>
<script>
  function report(what) { return fetch('/report?what=' + encodeURIComponent(what)); }
  document.getElementById('open').onclick = function () {
    var popup = window.open('https://127.0.0.1:@PORT@/popup.html');
    report(popup ? 'handle opener=' + (popup.opener === window) : 'null').then(function () {
      setTimeout(function () { popup.close(); report('closed'); }, 3000);
    });
  };
</script>"""

    def test_an_allowed_pop_up_has_its_opener_and_goes_when_closed(self):
        reports = []
        page = self.PAGE.replace(b"@PORT@", str(SITE_PORT + 1).encode())

        def respond(path, query, _headers):
            if path == "/report":
                reports.append(query.get("what"))
            return page, []
        site = harness.LoopbackSite(SITE_PORT, respond)
        self.addCleanup(site.close)
        program = self.start(BRIDGE_DEBUG)
        window = program.main_window()
        program.wait_for_log_line(r"\[page:finished\] http://127\.0\.0\.1:\d+/exeIndex\.php$", 60)
        x, y, _, _ = self.desktop.geometry(window)
        self.desktop.x("xdotool", "mousemove", str(x + 250), str(y + 140), "click", "1")
        harness.wait_until(lambda: reports, 30, "the page to report its pop-up")
        self.assertEqual(reports[0], "handle opener=true")
        popup = harness.wait_until(
            lambda: next((w for w in self.desktop.visible_windows_of(program.pid) if w != window),
                         None), 30, "the pop-up window")
        self.assertNotEqual(self.desktop.utf8_name(popup), TITLE)
        harness.wait_until(lambda: "closed" in reports, 30, "the page to close its pop-up")
        harness.wait_until(lambda: self.desktop.visible_windows_of(program.pid) == [window], 10,
                           "the pop-up to go")
        self.assertIsNone(program.process.poll())
        self.assertEqual(bridge_traffic(program), ([], []))


def attack_table(reports, requests, answers):
    """One line per attack: what the page saw, and what reached the bridge."""
    arrived = {}
    for method, uri, origin, window in requests:
        name = urllib.parse.parse_qs(urllib.parse.urlsplit(uri).query).get("attack", ["?"])[0]
        arrived.setdefault(name, []).append(f"{method} origin={origin} window={window}")
    for status, uri, answer in answers:
        name = urllib.parse.parse_qs(urllib.parse.urlsplit(uri).query).get("attack", ["?"])[0]
        arrived.setdefault(name, []).append(f"answered {status} {answer}")
    lines = []
    for name in sorted(n for n in reports if n != "click-me"):
        bridge = "; ".join(arrived.pop(name, [])) or "never reached the bridge"
        lines.append(f"{name}\n    page:   {reports[name]}\n    bridge: {bridge}")
    for name, seen in sorted(arrived.items()):
        lines.append(f"{name}\n    page:   (no report)\n    bridge: {'; '.join(seen)}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    unittest.main(verbosity=2)
