#!/usr/bin/python3
"""`cmake --install` of a build into a scratch DESTDIR with prefix /usr.

    linux_install.py BUILD_DIR SOURCE_DIR VERSION
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from installed_tree import check_tree, kept_install_manifest

BUILD_DIR, SOURCE_DIR, VERSION = sys.argv[1:4]


class LinuxInstall(unittest.TestCase):
    def test_install_tree(self):
        with tempfile.TemporaryDirectory() as destdir, kept_install_manifest(BUILD_DIR):
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", "/usr"], check=True,
                           stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=destdir))
            self.assertEqual(sorted(p.name for p in Path(destdir).iterdir()), ["usr"])
            check_tree(self, Path(destdir) / "usr", SOURCE_DIR, VERSION)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
