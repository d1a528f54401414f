#!/usr/bin/python3
"""Installing over an older build: the new program replaces the old one in
the folder the old install chose, and the user's data, the engine's data
folder and the debug log, stays as it was through the upgrade and through
the uninstall after it."""

import os
import unittest

from installer_harness import (INSTALLED_PROGRAM, PREVIOUS_PROGRAM, Desktop, InstallerPrefix,
                               PREVIOUS_INSTALLER, read_bytes, wait_until)

CUSTOM_DIR = "C:\\Apps\\瓦努"


class UpgradeTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)
        self.prefix = InstallerPrefix(self.desktop)
        self.addCleanup(self.prefix.close)
        self.prefix.set_runtime("user", "120.0.2210.91")

    def plant(self, path, content):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(content)
        return path

    def user_data(self):
        """The planted files with their contents and modification times."""
        return {path: (read_bytes(path), os.stat(path).st_mtime_ns) for path in self.planted}

    def test_upgrade_keeps_the_data_folder_and_the_log(self):
        prefix = self.prefix
        self.assertNotEqual(read_bytes(PREVIOUS_PROGRAM), read_bytes(INSTALLED_PROGRAM))
        # /D must come last and unquoted.
        prefix.install(PREVIOUS_INSTALLER, "/D=" + CUSTOM_DIR)
        install_dir = prefix.to_linux(CUSTOM_DIR)
        self.assertEqual(prefix.uninstall_entry()["DisplayVersion"], "0.0.9")
        self.assertEqual(read_bytes(os.path.join(install_dir, "vanu.exe")),
                         read_bytes(PREVIOUS_PROGRAM))

        self.planted = [
            self.plant(prefix.local_app_data("com.vanu.app", "EBWebView", "Default", "Cookies"),
                       b"a login the user keeps"),
            self.plant(prefix.user_dir("vanu_debug.log"), "[native] setup start\n".encode()),
        ]
        kept = self.user_data()

        prefix.install()
        entry = prefix.uninstall_entry()
        self.assertEqual((entry["DisplayVersion"], entry["InstallLocation"]), ("0.1.0", CUSTOM_DIR))
        self.assertEqual(read_bytes(os.path.join(install_dir, "vanu.exe")),
                         read_bytes(INSTALLED_PROGRAM))
        self.assertFalse(os.path.exists(prefix.default_install_dir()))
        self.assertEqual(self.user_data(), kept)

        status, _ = prefix.run(CUSTOM_DIR + "\\uninstall.exe", "/S")
        self.assertEqual(status, 0)
        wait_until(lambda: not os.path.exists(install_dir), 120, "the install folder to go")
        wait_until(lambda: prefix.uninstall_entry() is None, 60, "the uninstall entry to go")
        self.assertEqual(self.user_data(), kept)
        self.assertTrue(os.path.isdir(prefix.local_app_data("com.vanu.app")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
