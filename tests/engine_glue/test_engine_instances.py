#!/usr/bin/python3
"""One program per profile on Windows, the engine told of the window's place
after every fit, under Wine against the stand-in engine, on the harness of
test_engine_glue.py: a later start on the same profile hands over to the
running program and ends with 0; an engine that refuses the folder because
another version with other options holds it is told as such; the engine
hears where the window is after the start's fit, on a large and on a small
screen.
"""

import os
import subprocess
import unittest

import test_engine_glue as glue
from wine_harness import Desktop, Prefix, WineProgram, press, program_path, wait_until, x_window

TITLE = glue.TITLE

# One engine set-up (the Wine prefix, the stand-in) for the module, as the glue module's.
setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


class SecondStartTest(glue.GlueTestCase):
    def test_second_start_brings_the_running_window_back_and_ends(self):
        session = glue.GlueSession("first-start")
        self.addCleanup(session.close)
        ours = x_window(glue.DESKTOP, TITLE)
        glue.DESKTOP.x("xdotool", "windowminimize", "--sync", str(ours))
        wait_until(lambda: glue.PREFIX.probe("window", TITLE)["iconic"], 30, "the window minimized")

        log_before = len(session.log())
        second = WineProgram(glue.PREFIX, program_path("VANU_GLUE_EXE"), name="second-start")
        self.addCleanup(second.close)
        try:
            code = second.wait_exit(timeout=120)
        except subprocess.TimeoutExpired:
            self.fail("the second start runs on beside the first")
        self.assertEqual(code, 0, second.stderr())
        self.expect_within(lambda: not glue.PREFIX.probe("window", TITLE)["iconic"], 30,
                           "the first window restored")
        self.expect_within(lambda: glue.PREFIX.probe("window", TITLE)["foreground"], 30,
                           "the first window in front")
        # The second start set nothing up: no window, no engine, no log line.
        self.assertNotIn("setup start", session.log()[log_before:])
        self.assertEqual(len(session.stand_in.state()["controllers"]), 1)
        # The first runs on as before.
        session.stand_in.bridge("log_msg", body={"msg": "after the second start"})
        self.expect_within(lambda: "after the second start" in session.log(), 30,
                           "the first program's bridge still answering")

    def test_other_version_on_the_folder_is_told_as_such(self):
        # "fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE) if a running
        # instance using the same user data folder exists, and the
        # Environment objects have different EnvironmentOptions": the
        # reference says so of the view's creation; the environment's is
        # taken the same way.
        for refused in ("VANU_STANDIN_CONTROLLER_RESULT", "VANU_STANDIN_ENVIRONMENT_RESULT"):
            with self.subTest(refused=refused):
                self._start_beside_another_version(refused)

    def _start_beside_another_version(self, refused):
        stand_in = glue.StandIn()
        self.addCleanup(stand_in.close)
        os.environ["VANU_STANDIN_CONTROL"] = str(stand_in.port)
        os.environ[refused] = "8007139F"
        self.addCleanup(os.environ.pop, refused, None)
        program = WineProgram(glue.PREFIX, program_path("VANU_GLUE_EXE"), name="other-version")
        self.addCleanup(program.close)
        stand_in.accept()
        try:
            dialog = glue.PREFIX.wait_for("dialog", "Error", timeout=120)
        except TimeoutError:
            self.fail("no dialog titled Error for a folder held by another version")
        text = "\n".join(dialog["texts"])
        self.assertIn("另一个版本的瓦努正在运行", text)
        self.assertIn("请先关闭正在运行的瓦努", text)
        self.assertNotIn("could not be started", text)
        press(glue.DESKTOP, x_window(glue.DESKTOP, "Error"), "Return")
        # One dialog only: a second would keep the program from ending.
        self.assertNotEqual(program.wait_exit(), 0)
        self.assertIn("0x8007139f", program.stderr().lower())
        os.environ.pop(refused, None)


class PositionNoticeTest(glue.GlueTestCase):
    """NotifyParentWindowPositionChanged "tells WebView that the main WebView
    parent (or any ancestor) HWND moved": after every fit the engine must
    have heard where the window is, with the bounds it then has."""

    def assert_told_of_the_last_placement(self, stand_in):
        controller = stand_in.controller()
        self.assertTrue(controller["notices"], "no NotifyParentWindowPositionChanged")
        last = controller["notices"][-1]
        self.assertEqual(last["after_placements"], controller["placements"],
                         "bounds set after the last notice")
        self.assertEqual(last["bounds"], controller["bounds"])
        self.assertEqual(last["origin"], controller["parent_origin"])

    def test_start_fit_is_told_to_the_engine(self):
        for screen in (None, "1366x768x24"):  # None: the module's large screen
            with self.subTest(screen=screen):
                prefix = glue.PREFIX
                if screen:
                    desktop = Desktop(screen=screen)
                    self.addCleanup(desktop.close)
                    prefix = Prefix(desktop)
                    self.addCleanup(prefix.close)
                session = glue.GlueSession(f"notice-{screen or 'large'}", prefix)
                self.addCleanup(session.close)
                self.assert_told_of_the_last_placement(session.stand_in)
                session.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
