#!/usr/bin/env python3
"""The build's boundary check: it passes the project's own sources and fails a
core or program file that includes a platform header or a backend's header."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check-boundary.py"


def check(src):
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


class BoundaryCheck(unittest.TestCase):
    def test_the_project_passes(self):
        result = check(ROOT / "src")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_platform_include_fails(self):
        cases = [
            ("shell/runtime/dispatcher.cpp", "#include <windows.h>"),
            ("shell/bridge/bridge.cpp", "#include <glib.h>"),
            ("shell/load/error_page.cpp", "#include <webkit2/webkit2.h>"),
            ("shell/os/fatal.cpp", "#include <unistd.h>"),
            ("app/setup.cpp", '#include "shell/gtk/shell_window.h"'),
            ("app/setup.cpp", '#include "shell/os/windows/wide_text.h"'),
            ("shell/formats/url.cpp", '#include "app/embedded.h"'),
        ]
        for relative, include in cases:
            with self.subTest(file=relative, include=include), tempfile.TemporaryDirectory() as tmp:
                src = pathlib.Path(tmp) / "src"
                shutil.copytree(ROOT / "src", src)
                target = src / relative
                target.write_text(include + "\n" + target.read_text(encoding="utf-8"),
                                  encoding="utf-8")
                result = check(src)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{target}:1:", result.stderr)

    def test_backends_may_include_their_platform(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            shutil.copytree(ROOT / "src", src)
            target = src / "shell" / "gtk" / "gtk_backend.cpp"
            target.write_text("#include <gtk/gtk.h>\n" + target.read_text(encoding="utf-8"),
                              encoding="utf-8")
            self.assertEqual(check(src).returncode, 0)


if __name__ == "__main__":
    unittest.main()
