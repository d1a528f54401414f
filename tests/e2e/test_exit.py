"""Quitting as a user meets it: a close request asks first, in a dialog of its
own; only OK ends the program, and nothing of this reaches the debug log.

Needs VANU_BINARY (the test build, whose start page is on the build's site
port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import os
import re
import unittest

import harness
from observers import (DIALOG_MESSAGE, DIALOG_TITLE, PATIENCE, SITE_PORT, TITLE,
                       ProgramTestCase, ReferenceDialog, close_shared_desktop, picture_difference)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
NEXT_URL = f"http://127.0.0.1:{SITE_PORT}/next"
# The start page is one link over the whole view, so any click on the page
# follows it.
PAGE = b"""<!doctype html><meta charset="utf-8"><title>exit</title>
<body style="margin:0"><a href="/next" style="position:fixed;inset:0;display:block;background:#9ab"
>next</a>"""


class ExitTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.site = self.serve(lambda *_: (PAGE, []))

    def start_settled(self, suffix=""):
        """A run in a home of its own, on the start page, with both start-up
        workers done; returns it, its window and its log so far."""
        program = self.start(suffix=suffix, home=self.fresh_home())
        window = program.main_window(PATIENCE)
        for pattern in (r"set_icon OK", r"navigate OK", re.escape(f"[page:finished] {START_URL}")):
            program.wait_for_log_line(pattern, PATIENCE)
        # Every start-up step is logged: the run logs nothing more until
        # something happens to it, which the tests compare against this.
        return program, window, program.log_lines()

    def open_dialogs(self, program):
        return [w for w in self.recorder.windows(pid=program.pid, name=DIALOG_TITLE)
                if self.recorder.is_mapped(w)]

    def dialogs_ever(self, program):
        return self.recorder.windows(pid=program.pid, name=DIALOG_TITLE)

    def wait_open_dialogs(self, program, count):
        def reached():
            self.assertIsNone(program.process.poll(), "the program ended")
            dialogs = self.open_dialogs(program)
            return (dialogs,) if len(dialogs) == count else None
        return harness.wait_until(reached, PATIENCE, f"{count} open exit dialog(s)")[0]

    def ask(self, program, window, already=0):
        """Sends a close request and returns the dialog that it opens."""
        before = set(self.dialogs_ever(program))
        self.desktop.request_close(window)
        dialogs = self.wait_open_dialogs(program, already + 1)
        new = [d for d in dialogs if d not in before]
        self.assertEqual(len(new), 1, dialogs)
        self.assertEqual(self.desktop.utf8_name(new[0]), DIALOG_TITLE)
        return new[0]

    def answer(self, dialog, way):
        """Answers `dialog` as a user would: a key, a click on a button, or the
        close button of the dialog's own title bar."""
        if way in ("Return", "Escape"):
            self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), "key", way)
        elif way in ("click OK", "click Cancel"):
            # Two dialogs come up at the same place; bring this one to the top.
            self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog))
            # The two buttons share the bottom row: Cancel on the left, OK on the right.
            _, _, width, height = self.desktop.geometry(dialog)
            x = width * 3 // 4 if way == "click OK" else width // 4
            self.click(dialog, x, height - 17)
        elif way == "close the dialog":
            self.desktop.request_close(dialog)
        else:
            raise ValueError(way)

    def assert_ends(self, program, dialogs):
        """The program ends with status 0 after OK, having shown `dialogs`
        exit dialogs in all; another dialog instead of the end fails at once."""
        harness.wait_until(lambda: program.process.poll() is not None or
                           len(self.dialogs_ever(program)) > dialogs, PATIENCE, "the program to end")
        self.assertEqual(len(self.dialogs_ever(program)), dialogs, "another exit dialog came up")
        self.assertEqual(program.wait_exit(PATIENCE), 0)

    def assert_still_asks(self, program, window, open_before):
        """After an answer that must not end the program: the next close
        request still opens a dialog, so the answer has been dealt with, and
        the program, its window and the other dialogs are still there.
        Returns the new dialog."""
        dialog = self.ask(program, window, already=len(open_before))
        self.assertEqual(self.open_dialogs(program), open_before + [dialog])
        self.assert_still_running(program, window)
        return dialog

    def assert_still_running(self, program, window):
        self.assertIsNone(program.process.poll(), "the program ended")
        self.assertTrue(self.recorder.is_mapped(window), "the main window went away")
        self.assertIn(window, self.desktop.visible_windows_of(program.pid))


class ExitDialogTest(ExitTestCase):

    def test_a_close_request_asks_in_a_dialog_of_its_own(self):
        program, window, _ = self.start_settled()
        dialog = self.ask(program, window)
        self.assertNotEqual(dialog, window)
        self.assert_still_running(program, window)
        # The message is drawn, not readable; a GTK dialog of the same kind,
        # texts and buttons must look the same, down to the pixel, each
        # pictured while it is the active window. A dialog may still be
        # drawing its focus when pictured: look again until they agree.
        reference = ReferenceDialog(self.desktop, DIALOG_MESSAGE, DIALOG_TITLE)
        self.addCleanup(reference.close)
        pictures = []

        def alike():
            shown = self.active_picture(dialog, "exit-dialog.png")
            expected = self.active_picture(reference.window, "exit-dialog-reference.png")
            pictures[:] = [shown, expected, picture_difference(shown, expected)]
            return pictures[2] is not None and pictures[2] < 1.0
        try:
            harness.wait_until(alike, PATIENCE, "the two dialogs to look alike", interval=0.2)
        except TimeoutError:
            if not pictures:
                raise
        shown, expected, difference = pictures
        self.assertIsNotNone(difference, f"sizes differ: {shown.size} and {expected.size}")
        self.assertLess(difference, 1.0)

    def active_picture(self, window, name):
        self.desktop.x("xdotool", "windowactivate", "--sync", str(window))
        harness.wait_until(lambda: self.desktop.active_window() == window, PATIENCE,
                           "the window to become active")
        return self.desktop.screenshot(name, window)


class DeclineTest(ExitTestCase):

    def test_declining_keeps_the_program_and_the_next_close_asks_again(self):
        program, window, settled = self.start_settled()
        declines = ["click Cancel", "Escape", "close the dialog"]
        dialog = self.ask(program, window)
        for way in declines:
            with self.subTest(way=way):
                self.answer(dialog, way)
                self.wait_open_dialogs(program, 0)
                dialog = self.assert_still_asks(program, window, [])
        self.answer(dialog, "Return")
        self.assert_ends(program, len(declines) + 1)
        self.assertEqual(program.log_lines(), settled)


class ConfirmTest(ExitTestCase):

    def test_ok_ends_the_program_without_a_second_dialog(self):
        for way in ("Return", "click OK"):
            with self.subTest(way=way):
                program, window, settled = self.start_settled(suffix=f"-{way.replace(' ', '-')}")
                self.answer(self.ask(program, window), way)
                self.assert_ends(program, 1)
                self.assertEqual(program.log_lines(), settled)

    def test_two_close_requests_open_two_independent_dialogs(self):
        cases = [
            # (the answers, in order, to the first and second dialog)
            ("cancel the first, then OK the second", [(0, "Escape"), (1, "Return")]),
            ("cancel the second, then OK the first", [(1, "click Cancel"), (0, "click OK")]),
            ("OK the first while the second waits", [(0, "Return")]),
        ]
        for name, answers in cases:
            with self.subTest(case=name):
                program, window, settled = self.start_settled(suffix=f"-{len(answers)}-{answers[0][0]}")
                dialogs = [self.ask(program, window), None]
                dialogs[1] = self.ask(program, window, already=1)
                for index, way in answers[:-1]:
                    self.answer(dialogs[index], way)
                    # The other dialog stays, and so does the program; a third
                    # dialog shows the answer dealt with and waits with it.
                    self.assertEqual(self.wait_open_dialogs(program, 1), [dialogs[1 - index]])
                    self.assert_still_asks(program, window, [dialogs[1 - index]])
                self.answer(dialogs[answers[-1][0]], answers[-1][1])
                self.assert_ends(program, len(answers) + 1)
                self.assertEqual(program.log_lines(), settled)

    def test_the_main_window_stays_usable_while_the_dialog_is_open(self):
        program, window, settled = self.start_settled()
        dialog = self.ask(program, window)
        self.click(window, *self.point_outside(window, dialog))
        harness.wait_until(lambda: "/next" in self.site.paths(), PATIENCE, "the click to reach the site")
        program.wait_for_log_line(re.escape(f"[page:finished] {NEXT_URL}") + "$", PATIENCE)
        self.assertEqual(self.open_dialogs(program), [dialog])
        self.answer(dialog, "Return")
        self.assert_ends(program, 1)
        # Only the click's navigation was logged, none of the exit path. (The
        # URL of the load's start is the page-load observer's business.)
        added = program.log_lines()[len(settled):]
        self.assertEqual(program.log_lines()[:len(settled)], settled)
        self.assertEqual([re.sub(r"^(\[native\] \[page:started\]) .*", r"\1", line) for line in added],
                         [f"[native] [nav] {NEXT_URL}", "[native] [page:started]",
                          f"[native] [page:finished] {NEXT_URL}"])

    def point_outside(self, window, dialog):
        """A point of the main window's client area that the dialog and its
        frame do not cover, relative to the main window."""
        x, y, width, height = self.desktop.geometry(window)
        dx, dy, dwidth, dheight = self.desktop.geometry(dialog)
        left, right, top, bottom = self.desktop.frame_extents(dialog)
        for px, py in ((40, 40), (width - 40, 40), (40, height - 40), (width - 40, height - 40)):
            sx, sy = x + px, y + py
            if not (dx - left <= sx < dx + dwidth + right and dy - top <= sy < dy + dheight + bottom):
                return px, py
        self.fail("the dialog covers every corner of the main window")


class EarlyExitTest(ExitTestCase):

    def test_quitting_before_the_start_page_ends_the_program_without_navigating(self):
        # The worker's 1.8 s delay lasts minutes here, so the quit below falls
        # inside it however slow the machine is.
        program = self.start(harness.held_start_navigation(self, nanoseconds=600 * 10**9))
        window = harness.wait_until(lambda: self.mapped_window(program), PATIENCE,
                                    "the main window", interval=0.01)
        program.wait_for_log_line(r"set_icon OK 512x512$", PATIENCE)
        self.desktop.request_close(window)
        dialog = harness.wait_until(lambda: self.open_dialogs(program), PATIENCE,
                                    "the exit dialog", interval=0.01)[0]
        self.answer(dialog, "Return")
        # The process ends with the worker still asleep: nothing waits for it.
        self.assertEqual(program.wait_exit(PATIENCE), 0)
        lines = program.log_lines()
        self.assertEqual(lines[0], "[native] setup start")
        self.assertIn("[native] set_icon OK 512x512", lines)
        # The worker never looked for the window. (The splash page's own
        # fallback may still have moved the view on meanwhile.)
        self.assertEqual([line for line in lines if re.search(r"\] (navigate|url parse)", line)],
                         [])

    def mapped_window(self, program):
        windows = [w for w in self.recorder.windows(pid=program.pid, name=TITLE)
                   if self.recorder.is_mapped(w)]
        return windows[0] if windows else None


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
