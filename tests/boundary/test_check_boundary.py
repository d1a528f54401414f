#!/usr/bin/env python3
"""The build's boundary check: it passes the project's own sources and fails a
file that includes a platform header outside the backends and the operating
system's code, or a room that its room's rule does not name: up a floor,
sideways, or into another platform's code."""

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


def check_with(relative, include, tmp):
    """The check over a copy of the sources with `include` put first in `relative`."""
    src = pathlib.Path(tmp) / "src"
    shutil.copytree(ROOT / "src", src)
    target = src / relative
    target.write_text(include + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
    return target, check(src)


class BoundaryCheck(unittest.TestCase):
    def test_the_project_passes(self):
        result = check(ROOT / "src")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_include_out_of_bounds_fails(self):
        cases = [
            # a platform header in the core or the program
            ("shell/base/dispatcher.cpp", "#include <windows.h>"),
            ("shell/bridge/call_routing.cpp", "#include <glib.h>"),
            ("shell/load/error_page.cpp", "#include <webkit2/webkit2.h>"),
            ("shell/base/fatal.cpp", "#include <unistd.h>"),
            # up a floor
            ("shell/base/origins.cpp", '#include "shell/formats/url.h"'),
            ("shell/formats/url.cpp", '#include "shell/runtime/window.h"'),
            ("shell/os/posix/threads.cpp", '#include "shell/bridge/call_routing.h"'),
            ("shell/bridge/call_routing.cpp", '#include "shell/runtime/context.h"'),
            ("shell/formats/url.cpp", '#include "app/embedded.h"'),
            ("shell/runtime/application.cpp", '#include "shell/gtk/shell_window.h"'),
            # sideways
            ("shell/load/error_page.cpp", '#include "shell/bridge/call_routing.h"'),
            ("shell/bridge/call_routing.cpp", '#include "shell/load/error_page.h"'),
            ("shell/assets/asset_server.cpp", '#include "shell/downloads/download_names.h"'),
            ("shell/gtk/gtk_backend.cpp", '#include "shell/webview2/engine.h"'),
            ("shell/gtk/gtk_backend.cpp", '#include "app/setup.h"'),
            ("app/setup.cpp", '#include "shell/gtk/shell_window.h"'),
            # another platform's code, or a room's platform code from outside it
            ("app/setup.cpp", '#include "shell/os/windows/wide_text.h"'),
            ("shell/gtk/gtk_backend.cpp", '#include "shell/os/windows/wide_text.h"'),
            # no room at all
            ("shell/bridge/call_routing.cpp", '#include "elsewhere/thing.h"'),
        ]
        for relative, include in cases:
            with self.subTest(file=relative, include=include), tempfile.TemporaryDirectory() as tmp:
                target, result = check_with(relative, include, tmp)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{target}:1:", result.stderr)

    def test_an_include_the_rules_name_passes(self):
        cases = [
            ("shell/gtk/gtk_backend.cpp", "#include <gtk/gtk.h>"),
            ("shell/os/posix/threads.cpp", "#include <pthread.h>"),
            ("shell/webview2/engine.cpp", '#include "shell/os/windows/wide_text.h"'),
            ("shell/runtime/application.cpp", '#include "shell/load/error_page.h"'),
            ("shell/load/error_page.cpp", '#include "shell/assets/packaged_assets.h"'),
            ("main.cpp", '#include "app/setup.h"'),
        ]
        for relative, include in cases:
            with self.subTest(file=relative, include=include), tempfile.TemporaryDirectory() as tmp:
                _, result = check_with(relative, include, tmp)
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
