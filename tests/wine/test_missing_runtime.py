#!/usr/bin/python3
"""vanu.exe where no WebView2 runtime is installed: the shell's own "Error"
dialog with its three statements, then, once the user has closed it, the
fatal end of the set-up with nothing in the log after "setup start"."""

import unittest

from wine_harness import Desktop, Prefix, WineProgram, press, program_path, x_window

STATEMENTS = [
    "WebView2 Runtime was not found",
    "https://developer.microsoft.com/microsoft-edge/webview2/",
    "installed for another user account only",
]


class MissingRuntimeTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.prefix = Prefix(self.desktop)
        self.addCleanup(self.prefix.close)

    def test_error_dialog_then_fatal_end_with_only_the_setup_line_logged(self):
        program = WineProgram(self.prefix, program_path("VANU_EXE"), name="missing-runtime")
        self.addCleanup(program.close)

        dialog = self.prefix.wait_for("dialog", "Error")
        text = "\n".join(dialog["texts"])
        for statement in STATEMENTS:
            self.assertIn(statement, text)
        self.assertIn("OK", dialog["texts"])
        # The set-up hook has run, and the process waits on the dialog.
        self.assertEqual(self.prefix.log_text(), "[native] setup start\n")
        self.assertTrue(program.alive(), "the process ended before the dialog was answered")
        self.desktop.screenshot("error-dialog.png")

        press(self.desktop, x_window(self.desktop, "Error"), "Return")
        status = program.wait_exit()
        self.assertNotEqual(status, 0)
        self.assertEqual(program.stderr(),
                         "failed to build vanu window: the WebView2 Runtime was not found\n")
        self.assertEqual(self.prefix.log_text(), "[native] setup start\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
