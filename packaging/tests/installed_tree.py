"""What an install of vanu under a prefix must hold, and the checks of one.

Both the plain install and the Debian package lay out the same tree, so both
tests run these checks on it.
"""

import configparser
import contextlib
import gzip
import os
import re
import struct
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# Each installed file under the prefix, and the source file it is a copy of
# (None for what the build makes: the program, the compressed changelog).
INSTALLED = {
    "bin/vanu": None,
    "lib/vanu/gstreamer-1.0/libgstvanu.so": None,
    "share/applications/com.vanu.app.desktop": "packaging/linux/com.vanu.app.desktop",
    "share/metainfo/com.vanu.app.metainfo.xml": "packaging/linux/com.vanu.app.metainfo.xml",
    "share/icons/hicolor/32x32/apps/com.vanu.app.png": "icons/32x32.png",
    "share/icons/hicolor/128x128/apps/com.vanu.app.png": "icons/128x128.png",
    "share/icons/hicolor/256x256/apps/com.vanu.app.png": "icons/128x128@2x.png",
    "share/icons/hicolor/512x512/apps/com.vanu.app.png": "icons/512x512.png",
    "share/doc/vanu/copyright": "packaging/linux/copyright",
    "share/doc/vanu/changelog.gz": None,
}

IDENTIFIER = "com.vanu.app"
PROGRAM = "vanu"


@contextlib.contextmanager
def kept_install_manifest(build_dir):
    """Installing, cpack included, rewrites the build's install_manifest.txt,
    the list a user uninstalls by; a test's install must leave it as it was."""
    manifest = Path(build_dir) / "install_manifest.txt"
    before = manifest.read_bytes() if manifest.exists() else None
    try:
        yield
    finally:
        if before is None:
            manifest.unlink(missing_ok=True)
        else:
            manifest.write_bytes(before)


def files_under(root):
    return sorted(str(path.relative_to(root)) for path in Path(root).rglob("*")
                  if not path.is_dir())


def png_size(data):
    """Width and height from a PNG's header chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def run_quietly(case, command):
    """Runs a validator, which must exit 0, and returns what it printed."""
    result = subprocess.run(command, capture_output=True, text=True)
    case.assertEqual(result.returncode, 0, result.stdout + result.stderr)
    return result.stdout + result.stderr


def check_tree(case, usr, source_dir, version):
    """Runs every check of an installed tree; usr is the /usr of that tree."""
    usr, source_dir = Path(usr), Path(source_dir)

    with case.subTest("exactly the expected files"):
        case.assertEqual(files_under(usr), sorted(INSTALLED))

    for installed, source in INSTALLED.items():
        if source is None:
            continue
        with case.subTest("a copy of its source", file=installed):
            case.assertTrue((usr / installed).read_bytes() == (source_dir / source).read_bytes(),
                            f"differs from {source}")

    with case.subTest("the changelog is the source's, compressed"):
        changelog = (usr / "share/doc/vanu/changelog.gz").read_bytes()
        case.assertEqual(gzip.decompress(changelog),
                         (source_dir / "packaging/linux/changelog").read_bytes())

    program = usr / "bin" / PROGRAM
    with case.subTest("the program is an executable"):
        case.assertTrue(os.access(program, os.X_OK))
        case.assertEqual(program.read_bytes()[:4], b"\x7fELF")

    icons = sorted((usr / "share/icons/hicolor").glob("*/apps/*.png"))
    case.assertTrue(icons)
    for icon in icons:
        folder = icon.parent.parent.name
        with case.subTest("an icon has the size its folder claims", folder=folder):
            width, height = map(int, re.fullmatch(r"(\d+)x(\d+)", folder).groups())
            case.assertEqual(png_size(icon.read_bytes()), (width, height))

    desktop_file = usr / "share/applications" / f"{IDENTIFIER}.desktop"
    metainfo_file = usr / "share/metainfo" / f"{IDENTIFIER}.metainfo.xml"

    with case.subTest("desktop-file-validate"):
        case.assertEqual(run_quietly(case, ["desktop-file-validate", str(desktop_file)]), "")
    with case.subTest("appstreamcli validate"):
        run_quietly(case, ["appstreamcli", "validate", "--no-net", "--strict", "--pedantic",
                           str(metainfo_file)])

    entry = read_desktop_entry(desktop_file)
    with case.subTest("the desktop entry starts the installed program"):
        case.assertEqual(entry["Exec"], PROGRAM)
    with case.subTest("the desktop entry names the installed icons"):
        case.assertEqual({icon.stem for icon in icons}, {entry["Icon"]})
        case.assertEqual(entry["Icon"], IDENTIFIER)
    with case.subTest("the desktop entry matches the window"):
        # The program names its windows after its identifier (the X11 class
        # and the Wayland app id), as the entry's own name does.
        case.assertEqual(entry["StartupWMClass"], IDENTIFIER)
    with case.subTest("the desktop entry shows the product name"):
        case.assertEqual((entry["Name"], entry["Name[zh_CN]"]), ("瓦努", "瓦努"))

    metainfo = ElementTree.parse(metainfo_file).getroot()
    with case.subTest("the metadata describes this application"):
        case.assertEqual(metainfo.get("type"), "desktop-application")
        case.assertEqual(metainfo.findtext("id"), IDENTIFIER)
        case.assertEqual(metainfo.findtext("name"), "瓦努")
        case.assertEqual(metainfo.findtext("developer_name"), "vanu")
        case.assertEqual(metainfo.findtext("project_license"), "MIT")
    with case.subTest("the metadata launches the installed desktop entry"):
        case.assertEqual(metainfo.findtext("launchable[@type='desktop-id']"), desktop_file.name)
        case.assertEqual(metainfo.findtext("provides/binary"), PROGRAM)
    with case.subTest("the metadata's release is this version"):
        releases = metainfo.findall("releases/release")
        case.assertEqual([r.get("version") for r in releases], [version])
        case.assertEqual(releases[0].get("date"), "2026-12-15")
