"""A site's permission requests as a user meets them: a prompt of the
program's own, answered with real input; the page sees the answer; the
answer holds for that origin for the rest of the run, and a prompt whose page
goes away closes, its request denied.

Runs as root in a private network and mount namespace (page_site.private_network).
Needs VANU_BINARY (the test build, whose start page is on the build's site
port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import re
import subprocess
import time
import unittest

import harness
import page_site
from observers import (PATIENCE, SETTLE, SITE_PORT, ProgramTestCase, close_shared_desktop,
                       picture_difference)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
OTHER_ORIGIN = f"http://localhost:{SITE_PORT}"
PROMPT_TITLE = "权限请求"
# A click on the band at the top makes the page ask, as pages ask after a
# gesture; the rest of the view is one link. The page reports what it sees to
# /report; `ask` names what it asks for, in this order: notifications, then
# the position.
ASK_BAND = 100
PAGE = """<!doctype html><meta charset="utf-8"><title>permissions</title>
<body style="margin:0"><div id="ask" style="position:fixed;left:0;right:0;top:0;height:{band}px;
background:#cba">ask</div><a href="{next}" style="position:fixed;left:0;right:0;top:{band}px;
bottom:0;display:block;background:#9ab">next</a><script>
const report = (what, value) => fetch("/report?" + new URLSearchParams({{page: location.pathname,
                                                                        what, value}}));
async function ask(wanted) {{
  if (wanted.includes("notifications")) {{
    const answer = await Notification.requestPermission();
    report("notifications", answer + " " + Notification.permission);
  }}
  if (wanted.includes("geolocation")) {{
    navigator.geolocation.getCurrentPosition(() => report("geolocation", "position"),
        error => report("geolocation", "error " + error.code), {{timeout: 30000}});
  }}
}}
document.getElementById("ask").onclick = () => ask({ask});
</script>"""
PERMISSION_DENIED = "error 1"
# A GTK dialog of the same kind, texts and buttons, to compare the prompt with:
#   python3 -c REFERENCE_PROMPT QUESTION
REFERENCE_PROMPT = """
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
dialog = Gtk.MessageDialog(message_type=Gtk.MessageType.QUESTION, buttons=Gtk.ButtonsType.NONE,
                           text=sys.argv[1], secondary_text="是否允许？")
dialog.set_title("权限请求")
dialog.add_buttons("拒绝", Gtk.ResponseType.REJECT, "允许", Gtk.ResponseType.ACCEPT)
dialog.set_default_response(Gtk.ResponseType.REJECT)
dialog.connect("delete-event", lambda *_: True)
dialog.present()
Gtk.main()
"""


class PermissionTestCase(ProgramTestCase):
    # path -> (what the page asks for, where its link leads)
    PAGES = {}

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.site = self.serve(self.respond)

    def respond(self, path, query, headers):
        if path not in self.PAGES:
            return b"", [("Content-Type", "text/plain")]
        wanted, link = self.PAGES[path]
        return PAGE.format(band=ASK_BAND, next=link,
                           ask=repr(list(wanted)).replace("'", '"')).encode(), []

    def reports(self, page, what):
        return [query["value"] for path, query, _ in list(self.site.requests)
                if path == "/report" and query.get("page") == page and query.get("what") == what]

    def wait_report(self, program, page, what):
        def reported():
            self.assertIsNone(program.process.poll(), "the program ended")
            return self.reports(page, what)
        return harness.wait_until(reported, PATIENCE, f"{page} to report {what}")[0]

    def prompts_ever(self, program):
        return self.recorder.windows(pid=program.pid, name=PROMPT_TITLE)

    def open_prompts(self, program):
        return [w for w in self.prompts_ever(program) if self.recorder.is_mapped(w)]

    def wait_prompt(self, program, count_before):
        """The prompt that comes up as the program's `count_before + 1`-th."""
        def new_prompt():
            self.assertIsNone(program.process.poll(), "the program ended")
            prompts = self.prompts_ever(program)
            if len(prompts) > count_before and self.recorder.is_mapped(prompts[count_before]):
                return prompts[count_before]
            return None
        return harness.wait_until(new_prompt, PATIENCE, "a permission prompt")

    def assert_prompt_reads(self, prompt, question, name):
        """The prompt's texts are drawn, not readable: a GTK dialog with the
        expected ones must look the same, down to the pixel."""
        reference = subprocess.Popen(
            ["/usr/bin/python3", "-c", REFERENCE_PROMPT, question],
            env=self.desktop.env(**harness.ENGINE_ENV), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(harness.end_process_group, reference)
        expected_window = harness.wait_until(
            lambda: self.desktop.visible_windows_of(reference.pid), PATIENCE,
            "the reference prompt")[0]
        pictures = []
        # No button under the pointer: a hovered one is drawn lighter.
        self.desktop.x("xdotool", "mousemove", "--sync", "0", "0")
        for window, suffix in ((prompt, ""), (expected_window, "-reference")):
            self.desktop.x("xdotool", "windowactivate", "--sync", str(window))
            time.sleep(SETTLE)  # the focus change redraws the dialog
            pictures.append(self.desktop.screenshot(f"{name}{suffix}.png", window))
        harness.end_process_group(reference)
        difference = picture_difference(*pictures)
        self.assertIsNotNone(difference, f"sizes differ: {pictures[0].size}, {pictures[1].size}")
        self.assertLess(difference, 1.0)

    def answer(self, prompt, way):
        """A click on one of the prompt's buttons, Deny on the left and Allow on
        the right, or a key."""
        self.desktop.x("xdotool", "windowactivate", "--sync", str(prompt))
        if way in ("Return", "Escape"):
            self.desktop.x("xdotool", "key", way)
            return
        _, _, width, height = self.desktop.geometry(prompt)
        self.click(prompt, width * 3 // 4 if way == "allow" else width // 4, height - 17)

    def start_on_page(self):
        program = self.start()
        window = program.main_window(PATIENCE)
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        return program, window

    def ask(self, window):
        """A click on the page's band that makes it ask."""
        self.click(window, 200, ASK_BAND // 2)

    def follow_link(self, program, window, url, avoid=None):
        """Clicks the page's link where no prompt covers it and waits for the next page."""
        self.click(window, *self.point_outside(window, avoid))
        program.wait_for_log_line(re.escape(f"[page:finished] {url}") + "$", PATIENCE)

    def point_outside(self, window, other):
        x, y, width, height = self.desktop.geometry(window)
        if other is None:
            return 40, height - 40
        ox, oy, owidth, oheight = self.desktop.geometry(other)
        left, right, top, bottom = self.desktop.frame_extents(other)
        for px, py in ((40, height - 40), (width - 40, height - 40),
                       (40, ASK_BAND + 40), (width - 40, ASK_BAND + 40)):
            sx, sy = x + px, y + py
            if not (ox - left <= sx < ox + owidth + right and oy - top <= sy < oy + oheight + bottom):
                return px, py
        self.fail("the prompt covers every corner of the page's link")


class AnswersTest(PermissionTestCase):
    PAGES = {
        "/exeIndex.php": (["notifications", "geolocation"], "/again"),
        "/again": (["notifications", "geolocation"], f"{OTHER_ORIGIN}/other"),
        "/other": (["geolocation"], "/exeIndex.php"),
    }

    def test_the_answers_reach_the_page_and_hold_for_the_origin(self):
        cases = [
            # (answer to notifications, to the position, what the page then sees)
            ("allow", "deny", "granted granted", lambda seen: seen == PERMISSION_DENIED),
            # Without a position source the engine reports an allowed request
            # as a position that is unavailable, never as refused.
            ("deny", "allow", "denied denied", lambda seen: seen in ("position", "error 2")),
        ]
        for notifications, geolocation, notified, located in cases:
            with self.subTest(notifications=notifications, geolocation=geolocation):
                self.site.requests.clear()
                self.home = self.fresh_home()
                program, window = self.start_on_page()
                self.ask(window)
                prompt = self.wait_prompt(program, 0)
                self.assert_prompt_reads(prompt, "127.0.0.1 请求显示通知",
                                         f"prompt-{notifications}-notifications")
                self.answer(prompt, notifications)
                self.assertEqual(self.wait_report(program, "/exeIndex.php", "notifications"),
                                 notified)
                prompt = self.wait_prompt(program, 1)
                self.assert_prompt_reads(prompt, "127.0.0.1 请求获取您的位置",
                                         f"prompt-{geolocation}-location")
                self.answer(prompt, geolocation)
                seen = self.wait_report(program, "/exeIndex.php", "geolocation")
                self.assertTrue(located(seen), seen)
                harness.wait_until(lambda: not self.open_prompts(program), PATIENCE,
                                   "the prompts to close")

                # The same origin asks again, from another page: no prompt.
                self.follow_link(program, window, f"http://127.0.0.1:{SITE_PORT}/again")
                self.ask(window)
                self.assertEqual(self.wait_report(program, "/again", "notifications"), notified)
                self.assertEqual(self.wait_report(program, "/again", "geolocation"), seen)
                self.assertEqual(len(self.prompts_ever(program)), 2)

                # Another origin is asked for itself; Escape denies without
                # remembering anything.
                self.follow_link(program, window, f"{OTHER_ORIGIN}/other")
                self.ask(window)
                prompt = self.wait_prompt(program, 2)
                if notifications == "allow":
                    self.assert_prompt_reads(prompt, "localhost 请求获取您的位置", "prompt-other-site")
                self.answer(prompt, "Escape")
                self.assertEqual(self.wait_report(program, "/other", "geolocation"),
                                 PERMISSION_DENIED)
                self.assertEqual(len(self.prompts_ever(program)), 3)
                self.assertIsNone(program.process.poll())
                program.close()


class PageGoneTest(PermissionTestCase):
    PAGES = {
        "/exeIndex.php": (["geolocation"], "/quiet"),
        "/quiet": ([], "/exeIndex.php"),
    }

    def test_a_prompt_closes_when_its_page_goes_away_and_nothing_is_remembered(self):
        program, window = self.start_on_page()
        self.ask(window)
        prompt = self.wait_prompt(program, 0)
        # The main window stays usable while the prompt is up.
        self.follow_link(program, window, f"http://127.0.0.1:{SITE_PORT}/quiet", avoid=prompt)
        harness.wait_until(lambda: not self.recorder.is_mapped(prompt), PATIENCE,
                           "the prompt to close")
        self.assertEqual(self.reports("/exeIndex.php", "geolocation"), [])
        # Back on the asking page: asked again, since nothing was answered.
        self.follow_link(program, window, START_URL)
        self.ask(window)
        self.answer(self.wait_prompt(program, 1), "Return")
        self.assertEqual(self.wait_report(program, "/exeIndex.php", "geolocation"),
                         PERMISSION_DENIED)
        self.assertEqual(len(self.prompts_ever(program)), 2)
        self.assertIsNone(program.process.poll())


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
