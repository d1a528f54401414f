#!/usr/bin/python3
""""重新加载" on a hung page, on the stand-in engine as unkind as the engine:
a navigation into the hung page waits for its renderer, and only the end of
that renderer, a real process that the shell finds among the engine's
processes by the main frame's id and ends, or the page answering again, ends
the hang. The engine may report the renderer's end before or after the start
of the shell's fresh load: each test runs in both orders.
"""

import unittest

import test_engine_faults as faults
import test_engine_glue as glue
from wine_harness import wait_until

TITLE = glue.TITLE
WAIT = faults.WAIT
RELOAD = faults.RELOAD
ORDERS = ("exit_first", "navigation_first")
ENDED = "[hung page] the page's renderer was ended; loading it again"
NOT_FOUND = "[hung page] the page's renderer was not found; loading it again"

setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


def ours(navigations):
    """The navigations of the shell and the page, not the engine's own error page."""
    return [n for n in navigations if n["cause"] != "engine error page"]


class HungPageReloadTest(faults.FaultSession):
    def question(self):
        return glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"]

    def hang_until_asked(self, **switches):
        self.page = self.view()["source"]
        self.stand_in.call("hang", interval_ms=700, **switches)
        self.expect_within(self.question, 30, "the question about the hung page")

    def renderers(self):
        return self.view()["renderers"]

    def settle(self):
        """A navigation after everything the answer set going, whose end in
        the log marks that all before it has been told."""
        marker = faults.SITE + "after-the-reload"
        self.go_to(marker)
        log = self.session.log()
        return log[:log.index(f"[page:finished] {marker}")]

    def test_reload_ends_the_renderer_and_loads_the_page_once_exit_first(self):
        self.check_reload("exit_first")

    def test_reload_ends_the_renderer_and_loads_the_page_once_navigation_first(self):
        self.check_reload("navigation_first")

    def check_reload(self, order):
        self.hang_until_asked(renderer_end=order)
        hung = self.renderers()[-1]
        before = len(self.session.navigations())
        log_before = len(self.session.log())
        glue.PREFIX.probe_buttons(TITLE, RELOAD, click=True)
        # The process itself is gone: its watch saw it end, by the shell's hand.
        ended = self.expect_within(
            lambda: [r for r in self.renderers() if r["id"] == hung["id"] and "exit_code" in r],
            30, "the hung renderer's end")
        self.assertEqual(ended[0]["exit_code"], 1)
        self.expect_within(lambda: [n for n in self.session.navigations()[before:]
                                    if n["uri"] == self.page], 30, "the page loaded again")
        self.expect_within(lambda: not self.question(), 30, "the question gone")
        log = self.settle()[log_before:]
        after = ours(self.session.navigations()[before:])
        # Once, in a new renderer; neither the shell's error page nor a second load.
        self.assertEqual([(n["uri"], n["success"]) for n in after],
                         [(self.page, True), (faults.SITE + "after-the-reload", True)], after)
        self.assertEqual(log.count(f"[page:started] {self.page}"), 1, log)
        self.assertIn(ENDED, log)
        self.assertNotIn(NOT_FOUND, log)
        self.assertNotIn("exit_code", self.renderers()[-1])
        self.assertNotEqual(self.renderers()[-1]["id"], hung["id"])
        self.assertFalse(self.question())

    def test_renderer_not_found_leaves_the_question_while_the_page_hangs_exit_first(self):
        self.check_renderer_not_found("exit_first")

    def test_renderer_not_found_leaves_the_question_while_the_page_hangs_navigation_first(self):
        self.check_renderer_not_found("navigation_first")

    def check_renderer_not_found(self, order):
        # The engine lists the renderer, but not with the view's main frame.
        self.hang_until_asked(renderer_end=order, renderer_listed=False)
        hung = self.renderers()[-1]
        before = len(self.session.navigations())
        glue.PREFIX.probe_buttons(TITLE, RELOAD, click=True)
        self.expect_within(lambda: NOT_FOUND in self.session.log(), 30,
                           "the renderer not found, in the log")
        # The page still hangs: the load waits for it, and the question comes back.
        seen = self.view()["unresponsive_reports"]
        wait_until(lambda: self.view()["unresponsive_reports"] >= seen + 2, 30,
                   "more reports of the hang")
        self.expect_within(self.question, 30, "the question asked again")
        self.assertEqual(self.view()["waiting_navigations"], 1)
        self.assertEqual(ours(self.session.navigations()[before:]), [])
        self.assertEqual(self.renderers()[-1], hung)
        self.assertNotIn(ENDED, self.session.log())
        # The page answers again: the load that waited shows it, once.
        self.stand_in.call("unhang")
        self.expect_within(lambda: not self.question(), 30, "the question gone")
        self.settle()
        after = ours(self.session.navigations()[before:])
        self.assertEqual([n["uri"] for n in after],
                         [self.page, faults.SITE + "after-the-reload"], after)


if __name__ == "__main__":
    unittest.main(verbosity=2)
