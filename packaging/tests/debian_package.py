#!/usr/bin/python3
"""The Debian package that `cpack -G DEB` builds from a build directory.

    debian_package.py BUILD_DIR SOURCE_DIR VERSION
"""

import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from installed_tree import check_tree, kept_install_manifest

BUILD_DIR, SOURCE_DIR, VERSION = sys.argv[1:4]

# Control fields whose whole value is given.
FIELDS = {
    "Package": "vanu",
    "Version": VERSION,
    "Maintainer": "vanu developers <dev@vanu.app>",
}
SUMMARY = "瓦努 - 远程 H5 桌面壳"
# Libraries the program links directly; dpkg-shlibdeps must have found them.
LINKED = ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libbrotli1", "libspng0"]
# What the engine needs to play the site's videos and give them sound, and a
# font for the Chinese texts, each a group of alternatives.
RECOMMENDED = [["gstreamer1.0-libav"], ["gstreamer1.0-plugins-bad"], ["gstreamer1.0-pulseaudio"],
               ["fonts-noto-cjk", "fonts-wqy-zenhei"]]


def deb_field(deb, name):
    return subprocess.run(["dpkg-deb", "--field", str(deb), name], check=True,
                          capture_output=True, text=True).stdout.rstrip("\n")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        out = Path(cls.scratch.name)
        with kept_install_manifest(BUILD_DIR):
            subprocess.run(["cpack", "-G", "DEB", "--config", f"{BUILD_DIR}/CPackConfig.cmake",
                            "-B", str(out / "cpack")], check=True, stdout=subprocess.DEVNULL)
        debs = list((out / "cpack").glob("*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_file_name(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True,
                              capture_output=True, text=True).stdout.strip()
        self.assertEqual(self.deb.name, f"vanu_{VERSION}_{arch}.deb")

    def test_control_fields(self):
        for name, value in FIELDS.items():
            with self.subTest(name):
                self.assertEqual(deb_field(self.deb, name), value)

    def test_recommends_the_media_plugins_and_a_cjk_font(self):
        # "a, b | c" to [["a"], ["b", "c"]]
        groups = [[re.match(r"\s*([^\s(]+)", name).group(1) for name in group.split("|")]
                  for group in deb_field(self.deb, "Recommends").split(",")]
        self.assertEqual(sorted(groups), sorted(RECOMMENDED))

    def test_description_starts_with_the_summary(self):
        self.assertEqual(deb_field(self.deb, "Description").split("\n")[0], SUMMARY)

    def test_depends_on_the_linked_libraries(self):
        # "libfoo (>= 1.0), libbar" to the package names
        depends = re.findall(r"(?:^|,)\s*([^\s,(]+)", deb_field(self.deb, "Depends"))
        for library in LINKED:
            with self.subTest(library):
                self.assertIn(library, depends)

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", str(self.deb)],
                                capture_output=True, text=True)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout + result.stderr)

    def test_contents(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "--extract", str(self.deb), root], check=True)
            self.assertEqual(sorted(p.name for p in Path(root).iterdir()), ["usr"])
            check_tree(self, Path(root) / "usr", SOURCE_DIR, VERSION)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
