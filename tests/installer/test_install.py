#!/usr/bin/python3
"""A silent install puts the program, its loader, the uninstaller, the log,
the Start-menu shortcut and the uninstall entry in place, and nothing else;
the uninstall that the entry names, run silently, takes exactly that away."""

import os
import re
import unittest

from installer_harness import (INSTALLED_PROGRAM, LOADER, PRODUCT, RUNTIME_FOUND,
                               UNINSTALL_LIST, Desktop, InstallerPrefix, read_bytes, wait_until)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.prefix = InstallerPrefix(self.desktop)
        self.addCleanup(self.prefix.close)
        # A runtime is there: this install has nothing to download.
        self.prefix.set_runtime("machine", "120.0.2210.91")

    def test_silent_install_then_silent_uninstall_leaves_the_prefix_as_it_was(self):
        prefix = self.prefix
        files_before = prefix.files()
        uninstall_before = prefix.registry(UNINSTALL_LIST)

        prefix.install()
        install_dir = prefix.default_install_dir()
        added = prefix.files() - files_before
        expected = {os.path.relpath(path, os.path.join(prefix.path, "drive_c")) for path in [
            prefix.local_app_data("Programs"), install_dir,
            *(os.path.join(install_dir, name)
              for name in ("vanu.exe", "WebView2Loader.dll", "uninstall.exe", "install.log")),
            prefix.shortcut()]}
        self.assertEqual(added, expected)
        self.assertEqual(files_before - prefix.files(), set())
        self.assertEqual(read_bytes(os.path.join(install_dir, "vanu.exe")),
                         read_bytes(INSTALLED_PROGRAM))
        self.assertEqual(read_bytes(os.path.join(install_dir, "WebView2Loader.dll")),
                         read_bytes(LOADER))
        self.assertTrue(read_bytes(os.path.join(install_dir, "uninstall.exe")).startswith(b"MZ"))
        log = prefix.install_log()
        self.assertIn(RUNTIME_FOUND + "120.0.2210.91。", log)

        windows_dir = "C:\\users\\" + os.path.basename(prefix.user_dir()) + \
            "\\AppData\\Local\\Programs\\vanu"
        self.assertIn(f"{PRODUCT} 0.1.0 已安装到 {windows_dir}。", log)
        # The shortcut's link data names the program it starts.
        shortcut = read_bytes(prefix.shortcut())
        self.assertTrue(shortcut.startswith(b"\x4c\x00\x00\x00"), "not a shell link")
        self.assertIn((windows_dir + "\\vanu.exe").encode("utf-16-le"), shortcut)

        entry = prefix.uninstall_entry()
        size_kib = sum(os.path.getsize(os.path.join(install_dir, name))
                       for name in os.listdir(install_dir)) // 1024
        self.assertLessEqual(abs(entry.pop("EstimatedSize") - size_kib), 1)
        self.assertEqual(entry, {
            "DisplayName": PRODUCT,
            "DisplayVersion": "0.1.0",
            "Publisher": "vanu",
            "DisplayIcon": windows_dir + "\\vanu.exe,0",
            "InstallLocation": windows_dir,
            "UninstallString": f'"{windows_dir}\\uninstall.exe"',
            "QuietUninstallString": f'"{windows_dir}\\uninstall.exe" /S',
            "NoModify": 1,
            "NoRepair": 1,
        })

        # What a script does: run the quiet command the entry names. The
        # uninstaller hands over to a copy of itself and returns at once, so
        # the test waits for the state the copy leaves.
        program, arguments = re.fullmatch(r'"([^"]+)" (.*)', entry["QuietUninstallString"]).groups()
        status, _ = prefix.run(program, *arguments.split())
        self.assertEqual(status, 0)
        wait_until(lambda: prefix.uninstall_entry() is None, 120, "the uninstall entry to go")
        try:
            wait_until(lambda: prefix.files() == files_before, 60, "the installed files to go")
        except TimeoutError:
            self.assertEqual(prefix.files() ^ files_before, set(),
                             "left or removed by the uninstall")
        self.assertEqual(prefix.registry(UNINSTALL_LIST), uninstall_before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
