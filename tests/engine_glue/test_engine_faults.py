#!/usr/bin/python3
"""The Windows program against the engine's reported behaviour, as the
stand-in engine models it behind its control channel: navigations that become
downloads, a page that hangs, failed frame processes, failures of a kind that
cannot be read, the browser process's end with its user data folder still
held, and a pop-up queued across a restart. The harness is the one of
test_engine_glue.py; tests named in KNOWN_GAPS check what today's backend gets
wrong, as there.
"""

import functools
import ntpath
import os
import unittest

import test_engine_glue as glue
from harness import SCREEN
from wine_harness import wait_until

TITLE = glue.TITLE
SITE = "http://127.0.0.1:47801/"
WAIT = "等待"
RELOAD = "重新加载"

# Behaviours the backend gets wrong today, by test name.
KNOWN_GAPS = set()

gap = functools.partial(glue.gap, known=KNOWN_GAPS)


# One engine set-up (the Wine prefix, the stand-in) for the module, as the glue module's.
setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


def downloads_folder():
    return os.path.join(os.path.dirname(glue.PREFIX.log_path()), "Downloads")


class FaultSession(glue.GlueTestCase):
    """A fresh program run per test: each leaves the engine changed."""

    def setUp(self):
        self.session = glue.GlueSession(self.id().rsplit(".", 1)[-1])
        self.addCleanup(self.session.close)
        self.stand_in = self.session.stand_in

    def tearDown(self):
        # "Such reentrancy isn't supported in WebView2 and would leave the
        # event handler in the stack indefinitely."
        notes = self.stand_in.state()["notes"]
        self.assertNotIn("reentrant_dispatch", notes, notes.get("reentrant_dispatch"))

    def go_to(self, uri):
        report = self.stand_in.call("navigate", uri=uri, user_initiated=True)
        self.assertTrue(report["success"])
        self.expect_within(lambda: f"[page:finished] {uri}" in self.session.log(), 30,
                           "the page's end in the log")

    def view(self):
        return self.stand_in.controller()["view"]


class DownloadTest(FaultSession):
    # The engine may end the download's navigation, aborted, before or after
    # it tells of the download: the test runs in each order.
    @gap
    def test_gap_download_keeps_the_site_and_is_saved_under_a_clean_new_name(self):
        self.check_download("download_first")

    def test_download_told_after_its_aborted_navigation_keeps_the_site(self):
        self.check_download("failure_first")

    def check_download(self, order):
        site = SITE + "download-from"
        self.go_to(site)
        link = SITE + "files/report"
        # A right-to-left mark would show "exe" as "fdp".
        suggested = "年度报告\u202efdp.exe"
        existing = os.path.join(downloads_folder(), "年度报告fdp.exe")
        os.makedirs(downloads_folder(), exist_ok=True)
        with open(existing, "wb") as taken:
            taken.write(b"the user's own file")
        self.addCleanup(os.remove, existing)
        before = len(self.session.navigations())
        report = self.stand_in.call("download", uri=link, suggested=suggested, content="PDF",
                                    order=order)
        download = report["download"]
        saved = ntpath.basename(download["result_file_path"])
        self.addCleanup(lambda: os.path.exists(os.path.join(downloads_folder(), saved))
                        and os.remove(os.path.join(downloads_folder(), saved)))
        # The reported completion: failed, CONNECTION_ABORTED (9), no HTTP status.
        self.assertEqual(report["error_status"], 9)
        self.assertFalse(download["handled"], "the engine's own download UI shows it")
        self.assertEqual(saved, "年度报告fdp (1).exe")
        with open(existing, "rb") as kept:
            self.assertEqual(kept.read(), b"the user's own file")
        # Nothing stood in for the site, nothing is tried again: the next page
        # the user opens is the next navigation.
        after_link = SITE + "after-download"
        self.go_to(after_link)
        causes = [(n["cause"], n["uri"]) for n in self.session.navigations()[before:]]
        self.assertEqual(causes, [("download", link), ("page", after_link)])
        attempt = self.session.log().split(f"[nav] {link}")[-1].split(f"[nav] {after_link}")[0]
        self.assertEqual(attempt.count(f"[page:started] {link}"), 1, attempt)
        self.assertEqual(attempt.count(f"[page:finished] {link}"), 1, attempt)


class HangTest(FaultSession):
    def hang_until_asked(self):
        self.page = self.view()["source"]
        self.stand_in.call("hang", interval_ms=700)
        question = self.expect_within(
            lambda: (lambda found: found if found["found"] else None)(
                glue.PREFIX.probe_buttons(TITLE, RELOAD)),
            30, "the question about the hung page")
        self.assertIn(WAIT, question["texts"])
        self.assertIn("此页面无响应。您可以等待它恢复响应，或重新加载此页面。", question["texts"])
        return question

    def reports(self):
        return self.view()["unresponsive_reports"]

    @gap
    def test_gap_hung_page_is_asked_about_once_and_reloaded_on_request(self):
        self.hang_until_asked()
        # "raised every few seconds": still one question.
        seen = self.reports()
        wait_until(lambda: self.reports() >= seen + 3, 30, "more reports of the hang")
        self.assertEqual(glue.PREFIX.probe_buttons(TITLE, RELOAD)["count"], 1)
        before = len(self.session.navigations())
        glue.PREFIX.probe_buttons(TITLE, RELOAD, click=True)
        reload = self.expect_within(
            lambda: [n for n in self.session.navigations()[before:]
                     if n["uri"] == self.page and n["cause"] != "engine error page"],
            30, "the page loaded again")
        self.assertTrue(reload[0]["success"])
        self.expect_within(lambda: not glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"], 30,
                           "the question gone")

    def test_navigation_waits_for_the_hung_page_and_its_document_ends_the_question(self):
        # A navigation into a hung page ends no hang: it waits for the page,
        # and the question stays.
        self.hang_until_asked()
        uri = SITE + "after-the-hang"
        self.assertTrue(self.stand_in.call("navigate", uri=uri, user_initiated=True)["waiting"])
        seen = self.reports()
        wait_until(lambda: self.reports() >= seen + 2, 30, "more reports of the hang")
        self.assertTrue(glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"])
        self.assertIsNone(self.session.navigation(uri))
        # The page answers again; the document that waited ends the question.
        self.stand_in.call("unhang")
        self.expect_within(lambda: f"[page:finished] {uri}" in self.session.log(), 30,
                           "the page's end in the log")
        self.expect_within(lambda: not glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"], 30,
                           "the question gone")

    def test_question_goes_when_the_reports_stop(self):
        # The engine reports nothing when the page answers again; its silence does.
        self.hang_until_asked()
        self.stand_in.call("unhang")
        self.expect_within(lambda: not glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"], 30,
                           "the question gone once the reports stopped")

    @gap
    def test_gap_hung_page_waited_for_is_not_asked_about_again_at_once(self):
        self.hang_until_asked()
        glue.PREFIX.probe_buttons(TITLE, WAIT, click=True)
        self.expect_within(lambda: not glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"], 30,
                           "the question gone")
        seen = self.reports()
        wait_until(lambda: self.reports() >= seen + 3, 30, "more reports of the hang")
        self.assertFalse(glue.PREFIX.probe_buttons(TITLE, RELOAD)["found"],
                         "asked again right after the user chose to wait")
        self.stand_in.call("unhang")


class ProcessFailureTest(FaultSession):
    @gap
    def test_gap_crashed_frame_is_reloaded_once_in_30_s(self):
        player = "https://player.example/embed/42"
        for _ in range(2):
            self.stand_in.call("frame_process_failed", sources=[player])
        scripts = [s for s in self.view()["executed_scripts"] if player in s]
        # Once: a frame that crashes again at once would only crash again.
        self.assertEqual(len(scripts), 1, self.view()["executed_scripts"])
        self.assertFalse(self.stand_in.controller()["closed"])

    @gap
    def test_gap_failure_of_unreadable_kind_is_no_browser_exit(self):
        self.stand_in.call("unreadable_process_failure")
        # A restart would have asked for a second environment by the time a
        # navigation after it has ended.
        self.go_to(SITE + "after-unreadable-failure")
        state = self.stand_in.state()
        self.assertEqual(len(state["notes"]["environments_asked"]), 1)
        self.assertFalse(state["controllers"][0]["closed"])

    @gap
    def test_gap_engine_error_page_is_off(self):
        # "When disabled, a blank page is displayed": the engine's own page
        # never shows before the shell's.
        self.assertIs(self.view()["settings"].get("IsBuiltInErrorPageEnabled"), False)

    @gap
    def test_gap_browser_end_waits_for_the_data_folder(self):
        self.browser_end_restarts(exited_first=False)

    def test_browser_exit_heard_before_the_views_restarts_once(self):
        # "The order is not guaranteed": BrowserProcessExited may come first.
        self.browser_end_restarts(exited_first=True)

    def browser_end_restarts(self, exited_first):
        self.stand_in.call("process_failed", kind="browser_exited", release_ms=3000,
                           exited_first=exited_first)
        self.expect_within(
            lambda: [c for c in self.stand_in.state()["controllers"]
                     if not c["closed"] and any(n["success"] for n in c["view"]["navigations"])],
            60, "a new view, loaded, after the browser process ended")
        notes = self.stand_in.state()["notes"]
        self.assertNotIn("environments_refused", notes)
        self.assertEqual(len(notes["environments_asked"]), 2)
        self.assertIn("browser_processes_exited", notes)

    def recovered(self):
        return self.expect_within(
            lambda: [c for c in self.stand_in.state()["controllers"]
                     if not c["closed"] and any(n["success"] for n in c["view"]["navigations"])],
            60, "a new view, loaded, after the browser process ended")

    def test_browser_ending_again_within_30_s_is_told_not_restarted(self):
        self.browser_ends_again(exited_first=False)

    def test_browser_ending_again_exit_first_is_told_not_restarted(self):
        self.browser_ends_again(exited_first=True)

    def browser_ends_again(self, exited_first):
        self.stand_in.call("process_failed", kind="browser_exited", release_ms=500,
                           exited_first=exited_first)
        self.recovered()
        self.stand_in.call("process_failed", kind="browser_exited", release_ms=500,
                           exited_first=exited_first)
        # The core's engine-end guard, as for a page's reload on Linux.
        try:
            dialog = glue.PREFIX.wait_for("dialog", "Error", timeout=60)
        except TimeoutError:
            self.fail("no dialog for a browser process that ended again at once")
        self.assertIn("ended again right after a restart", "\n".join(dialog["texts"]))
        self.assertEqual(len(self.stand_in.state()["notes"]["environments_asked"]), 2)

    def test_folder_never_let_go_is_tried_after_a_time_limit(self):
        # BrowserProcessExited never comes: the engine is started all the
        # same after a while, and the user hears of the failure.
        self.stand_in.call("process_failed", kind="browser_exited", release_ms=600000)
        try:
            dialog = glue.PREFIX.wait_for("dialog", "Error", timeout=60)
        except TimeoutError:
            self.fail("no new start, and no dialog, while the folder stayed held")
        self.assertIn("could not be started", "\n".join(dialog["texts"]))
        notes = self.stand_in.state()["notes"]
        self.assertEqual(len(notes["environments_refused"]), 1)
        self.assertNotIn("browser_processes_exited", notes)

    def popup_across_a_restart_is_dropped(self, order):
        self.stand_in.call("new_window", uri="https://popup.example/across-restart",
                           user_initiated=True, **{order: True})
        self.expect_within(
            lambda: [c for c in self.stand_in.state()["controllers"]
                     if not c["closed"] and any(n["success"] for n in c["view"]["navigations"])],
            60, "a new view, loaded, after the browser process ended")
        # The main window's view, then its replacement: none for the pop-up.
        self.assertEqual(len(self.stand_in.state()["notes"]["controllers_asked"]), 2)

    @gap
    def test_gap_popup_queued_across_a_restart_is_dropped(self):
        # The request is held for its window when the browser process ends.
        self.popup_across_a_restart_is_dropped("then_browser_exits")

    def test_popup_asked_for_after_the_browser_ended_is_dropped(self):
        # The engine reports the end first, then a request it had queued.
        self.popup_across_a_restart_is_dropped("browser_exits_first")


class PopupSizeTest(FaultSession):
    @gap
    def test_gap_popup_takes_the_size_its_page_asks_for_within_the_work_area(self):
        # Sizes in logical pixels are physical ones at 96 dpi.
        self.assertEqual(glue.PREFIX.probe("window", TITLE)["dpi"], 96)
        cases = [  # what the page asks for, the page area it gets
            ("sized", {"width": 520, "height": 410}, (520, 410)),
            ("unsized", {}, (800, 600)),
            # A page area whose window fits the screen, frame and all.
            ("too big", {"width": 9000, "height": 9000}, None),
        ]
        for what, asked, expected in cases:
            uri = f"https://popup.example/{what.replace(' ', '-')}"
            report = self.stand_in.call("new_window", uri=uri, user_initiated=True, **asked)
            self.assertEqual(report["page_gets"], "the new view")
            window = glue.PREFIX.wait_for("window", f"page {uri}")
            width, height = window["client"]
            outer_width, outer_height = window["outer"]
            if expected is not None:
                self.assertEqual((width, height), expected, what)
            else:
                screen_width, screen_height = (int(side) for side in SCREEN.split("x")[:2])
                self.assertLessEqual(outer_width, screen_width, what)
                self.assertLessEqual(outer_height, screen_height, what)
                # The whole width, less the frame's borders.
                self.assertGreater(width, screen_width - 50, "clamped, not the default")
            self.stand_in.call("close_window", view=report["new_view"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
