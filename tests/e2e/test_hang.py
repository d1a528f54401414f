"""A page that hangs: once the engine finds the web process unresponsive, the
program asks, in a dialog of the window titled with the product's name,
whether to wait or to reload; the question comes down when the page answers
again, "等待" keeps it quiet while the page is still hung, and "重新加载"
loads the page again in a new web process.

The page is the test site's busy.html, whose loop keeps the web process busy;
the engine notices a hang when a key for the view goes unanswered, so the
test presses keys in the view. The program's start-up navigation is turned to it by the
load-redirect preload.

Needs VANU_BINARY (the test build) and VANU_E2E_LOAD_REDIRECT.
"""

import os
import re
import unittest

import harness
from observers import (PATIENCE, SITE_PORT, TITLE, ProgramTestCase, close_shared_desktop,
                       start_test_site)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
MESSAGE_WAIT_LABEL = "等待"


class HangTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.site = start_test_site(SITE_PORT)
        self.addCleanup(self.site.stop)
        self.shim = os.environ.get("VANU_E2E_LOAD_REDIRECT")
        if not self.shim or not os.path.exists(self.shim):
            self.fail(f"VANU_E2E_LOAD_REDIRECT must name the preload module (got {self.shim!r})")

    def start_busy(self, ms=None):
        """The program on busy.html, its loop begun; returns the program, its
        window and the page's address."""
        token = self.id().split(".")[-1][:40]
        page = self.site.url("/busy.html" + (f"?ms={ms}" if ms else ""), token=token)
        self.token = token
        program = self.start(dict(LD_PRELOAD=self.shim, VANU_E2E_LOAD_FROM=START_URL,
                                  VANU_E2E_LOAD_TO=page))
        window = program.main_window(PATIENCE)
        self.wait_probes("busy-start", 1)
        return program, window, page

    def probes(self, kind):
        return [p for p in self.site.probes(token=self.token)[1] if p["kind"] == kind]

    def wait_probes(self, kind, count):
        harness.wait_until(lambda: len(self.probes(kind)) >= count, PATIENCE,
                           f"{count} {kind} probe(s)")

    def questions(self, program, window):
        """Every question window the program has put up, in order."""
        return [w for w in self.recorder.windows(pid=program.pid, name=TITLE) if w != window]

    def open_questions(self, program, window):
        return [w for w in self.questions(program, window) if self.recorder.is_mapped(w)]

    def poke_until_asked(self, program, window, asked_before=0):
        """Clicks into the view, which the hung page leaves unanswered, until
        a question comes up; returns it."""
        def asked():
            self.assertIsNone(program.process.poll(), "the program ended")
            questions = self.open_questions(program, window)
            if questions:
                return questions[0]
            self.poke(window)
            return None
        question = harness.wait_until(asked, PATIENCE, "the question", interval=1.0)
        self.assertEqual(len(self.questions(program, window)), asked_before + 1)
        return question

    def poke(self, window):
        """A key for the view, which the engine expects an answer to (a
        click alone does not make it check), and a click, which the page
        reports once it answers again. Each click at another point: the
        pointer's move there is waited for, and a move to where it is would
        never come."""
        self.pokes = getattr(self, "pokes", 0) + 1
        self.desktop.x("xdotool", "windowactivate", "--sync", str(window), "key", "a")
        self.click(window, 380 + 20 * (self.pokes % 2), 500)

    def answer(self, question, button):
        """A click on one of the two buttons, which share the bottom row:
        "等待" on the left, "重新加载" on the right."""
        self.desktop.x("xdotool", "windowactivate", "--sync", str(question))
        _, _, width, height = self.desktop.geometry(question)
        x = width // 4 if button == MESSAGE_WAIT_LABEL else width * 3 // 4
        self.click(question, x, height - 17)

    def assert_modal_question(self, question, window):
        self.assertEqual(self.desktop.utf8_name(question), TITLE)
        self.assertEqual(self.desktop.prop(question, "WM_TRANSIENT_FOR"),
                         f"window id # {hex(window)}")
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.wm_state(question))


class HangTest(HangTestCase):

    def test_the_question_comes_down_when_the_page_answers_again(self):
        program, window, _ = self.start_busy(ms=12000)
        question = self.poke_until_asked(program, window)
        self.assert_modal_question(question, window)
        self.desktop.screenshot("hang-question.png")
        self.wait_probes("busy-end", 1)
        harness.wait_until(lambda: not self.recorder.is_mapped(question), PATIENCE,
                           "the question to come down")
        # The view is back: the clicks it held are the page's now.
        self.wait_probes("busy-click", 1)
        self.assertEqual(len(self.questions(program, window)), 1)

    def test_wait_keeps_it_quiet_until_the_page_recovers(self):
        program, window, _ = self.start_busy(ms=30000)
        question = self.poke_until_asked(program, window)
        self.answer(question, MESSAGE_WAIT_LABEL)
        harness.wait_until(lambda: not self.recorder.is_mapped(question), PATIENCE,
                           "the question to go")
        # Still hung, and poked as before: no second question.
        def ended_or_asked():
            self.poke(window)
            return self.probes("busy-end") or len(self.questions(program, window)) > 1
        harness.wait_until(ended_or_asked, PATIENCE, "the loop to end", interval=1.0)
        self.assertEqual(len(self.questions(program, window)), 1, "asked again after 等待")
        self.wait_probes("busy-click", 1)

    def test_reload_loads_the_page_again_in_a_new_web_process(self):
        program, window, page = self.start_busy()
        hung = harness.web_processes(program.pid)
        question = self.poke_until_asked(program, window)
        finished = re.escape(f"[page:finished] {page}")
        self.assertEqual(len([l for l in program.log_lines() if re.search(finished, l)]), 1)
        self.answer(question, "重新加载")
        self.wait_probes("busy-start", 2)
        harness.wait_until(
            lambda: len([l for l in program.log_lines() if re.search(finished, l)]) == 2,
            PATIENCE, "the page's second load in the log")
        # Once each: an error page in between would be a load of its own.
        started = [l for l in program.log_lines() if f"[page:started] {page}" in l]
        self.assertEqual(len(started), 2, program.log_lines())
        self.assertFalse(self.recorder.is_mapped(question))
        harness.wait_until(lambda: not set(hung) & set(harness.web_processes(program.pid)),
                           PATIENCE, "the hung web process to end")


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
