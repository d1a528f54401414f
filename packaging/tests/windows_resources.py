#!/usr/bin/python3
"""The Windows executable's resources, compiled by the MinGW-w64 resource
compiler and read back from the compiled .res file, or read back from a built
executable together with its PE headers.

    windows_resources.py RC_DIR BUILD_ICO REFERENCE_ICO VERSION [EXE]

RC_DIR holds vanu.rc and vanu.manifest; BUILD_ICO is the icon file the build
assembled, REFERENCE_ICO the one the artwork generator wrote; EXE is vanu.exe
of a Windows build.
"""

import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

RC_DIR, BUILD_ICO, REFERENCE_ICO = map(Path, sys.argv[1:4])
VERSION = sys.argv[4]
EXE = Path(sys.argv[5]) if len(sys.argv) > 5 else None

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_GROUP = 32512
ICON_SIZES = [32, 16, 24, 48, 64, 256]
STRINGS = {
    "CompanyName": "vanu",
    "FileDescription": "瓦努",
    "ProductName": "瓦努",
    "FileVersion": VERSION,
    "ProductVersion": VERSION,
}
UNICODE_CODE_PAGE = 1200
VOS_NT_WINDOWS32, VFT_APP = 0x00040004, 1
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
DPI_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# What a Windows machine has without anything installed.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "shell32.dll",
               "shlwapi.dll", "advapi32.dll", "msvcrt.dll",
               # The IP helper: the network's return, for the error page's retries.
               "iphlpapi.dll",
               # Common controls 6 (the manifest's): the hung page's task dialog.
               "comctl32.dll",
               # The system's random numbers: the bridge's per-run key.
               "bcrypt.dll"}


def align4(pos):
    return (pos + 3) & ~3


def utf16_string(data, pos):
    """A NUL-terminated UTF-16LE string at pos, and the position after its NUL."""
    end = pos
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def resource_id(data, pos):
    """A resource type or name: 0xFFFF and a number, or a string."""
    if data[pos:pos + 2] == b"\xff\xff":
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    return utf16_string(data, pos)


def read_res(data):
    """The resources of a .res file, {(type, name): bytes}, past its empty first record."""
    resources = {}
    pos = 0
    while pos < len(data):
        data_size, header_size = struct.unpack_from("<II", data, pos)
        kind, after = resource_id(data, pos + 8)
        name, after = resource_id(data, after)
        body = data[pos + header_size:pos + header_size + data_size]
        if pos == 0:
            assert (data_size, kind, name) == (0, 0, 0), "a .res file starts with an empty record"
        else:
            assert (kind, name) not in resources, (kind, name)
            resources[kind, name] = body
        pos = align4(pos + header_size + data_size)
    return resources


def read_version_node(data, pos=0):
    """One node of a version record: (key, value, children) and its end.

    A text value (type 1) counts its length in UTF-16 units, its NUL included,
    a binary one in bytes; a block has no value.
    """
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key, after = utf16_string(data, pos + 6)
    value_start = align4(after)
    if kind == 1:
        raw = data[value_start:value_start + 2 * value_length].decode("utf-16-le")
        assert value_length == 0 or raw.endswith("\0"), (key, raw)
        value, after = raw.removesuffix("\0"), value_start + 2 * value_length
    else:
        value, after = data[value_start:value_start + value_length], value_start + value_length
    children = []
    child = align4(after)
    while child < end:
        node, child_end = read_version_node(data, child)
        children.append(node)
        child = align4(child_end)
    return (key, value, children), end


def icon_image_size(image):
    """Side and bits per pixel of one icon image: a PNG or a bitmap with its mask."""
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        width, height, depth, colour = struct.unpack(">IIBB", image[16:26])
        assert colour == 6, "RGBA"
        assert width == height
        return width, depth * 4
    header, width, height, planes, bits = struct.unpack_from("<IiiHH", image)
    assert header == 40 and planes == 1
    assert height == 2 * width, "pixels and mask"
    return width, bits


def ico_images(data):
    """The images of an .ico file in directory order."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    assert (reserved, kind) == (0, 1)
    images = []
    for index in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * index + 8)
        images.append(data[offset:offset + size])
    return images


def fixed_version(version):
    """"0.1.0" as the four numbers of a fixed version."""
    numbers = [int(n) for n in version.split(".")]
    return tuple(numbers + [0] * (4 - len(numbers)))


class WindowsResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as scratch:
            res = Path(scratch) / "vanu.res"
            if EXE:
                # The resource section of the linked program, as a .res file.
                command = ["x86_64-w64-mingw32-windres", "-J", "coff", "-i", str(EXE)]
            else:
                # Only the build's icon file is on the include path, and the
                # compiler runs elsewhere, so the icon group is the build's.
                command = ["x86_64-w64-mingw32-windres", "--preprocessor=cpp",
                           "--preprocessor-arg=-xc", "--preprocessor-arg=-DRC_INVOKED",
                           "-I", str(BUILD_ICO.parent), "-I", str(RC_DIR),
                           "-i", str(RC_DIR / "vanu.rc")]
            subprocess.run(command + ["-O", "res", "-o", str(res)], check=True, cwd=scratch)
            cls.resources = read_res(res.read_bytes())

    def test_build_assembles_the_reference_icon_file(self):
        self.assertTrue(BUILD_ICO.read_bytes() == REFERENCE_ICO.read_bytes(),
                        f"{BUILD_ICO} differs from {REFERENCE_ICO}")

    def test_only_expected_resources(self):
        kinds = sorted({kind for kind, _ in self.resources})
        self.assertEqual(kinds, [RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST])
        self.assertEqual(len([k for k, _ in self.resources if k == RT_ICON]), len(ICON_SIZES))

    def test_icon_group(self):
        group = self.resources[RT_GROUP_ICON, ICON_GROUP]
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, len(ICON_SIZES)))
        file_images = ico_images(BUILD_ICO.read_bytes())
        for index, size in enumerate(ICON_SIZES):
            with self.subTest(entry=index, size=size):
                width, height, colours, _, planes, bits, length, image_id = struct.unpack_from(
                    "<BBBBHHIH", group, 6 + 14 * index)
                self.assertEqual((width or 256, height or 256), (size, size))
                self.assertEqual((colours, planes, bits), (0, 1, 32))
                image = self.resources[RT_ICON, image_id]
                self.assertEqual(length, len(image))
                self.assertEqual(icon_image_size(image), (size, 32))
                self.assertTrue(image == file_images[index], "not the icon file's image")

    def version_record(self):
        (key, fixed, children), end = read_version_node(self.resources[RT_VERSION, 1])
        self.assertEqual(key, "VS_VERSION_INFO")
        self.assertEqual(end, len(self.resources[RT_VERSION, 1]))
        return fixed, {name: (value, nodes) for name, value, nodes in children}

    def test_fixed_versions(self):
        fixed, _ = self.version_record()
        fields = struct.unpack("<13I", fixed)
        self.assertEqual(fields[0], 0xFEEF04BD)
        file_version = (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF)
        product_version = (fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16,
                           fields[5] & 0xFFFF)
        self.assertEqual(file_version, fixed_version(VERSION))
        self.assertEqual(product_version, fixed_version(VERSION))
        self.assertEqual((fields[8], fields[9]), (VOS_NT_WINDOWS32, VFT_APP))

    def test_strings(self):
        _, blocks = self.version_record()
        [(table, _, strings)] = blocks["StringFileInfo"][1]
        self.assertEqual(int(table[4:], 16), UNICODE_CODE_PAGE)
        self.assertEqual({name: value for name, value, _ in strings}, STRINGS)

    def test_translation_names_the_string_table(self):
        _, blocks = self.version_record()
        [(table, _, _)] = blocks["StringFileInfo"][1]
        [(name, value, _)] = blocks["VarFileInfo"][1]
        self.assertEqual(name, "Translation")
        self.assertEqual("%04X%04X" % struct.unpack("<HH", value), table.upper())

    def test_manifest_requests_common_controls_6(self):
        manifest = ElementTree.fromstring(self.resources[RT_MANIFEST, 1])
        identities = manifest.findall(
            f"{ASM_V1}dependency/{ASM_V1}dependentAssembly/{ASM_V1}assemblyIdentity")
        self.assertEqual([dict(identity.attrib) for identity in identities], [COMMON_CONTROLS])

    def test_manifest_makes_the_program_per_monitor_dpi_aware(self):
        manifest = ElementTree.fromstring(self.resources[RT_MANIFEST, 1])
        awareness = manifest.find(
            f"{ASM_V3}application/{ASM_V3}windowsSettings/{DPI_2016}dpiAwareness")
        self.assertIsNotNone(awareness)
        self.assertEqual(awareness.text.split(",")[0].strip(), "PerMonitorV2")


@unittest.skipUnless(EXE, "no executable given")
class ExecutableHeaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(EXE)],
                                     check=True, capture_output=True, text=True).stdout

    def test_64_bit_gui_program(self):
        self.assertRegex(self.headers, r"Magic\s+020b\s+\(PE32\+\)")
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")

    def test_imports_only_system_dlls(self):
        imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertIn("kernel32.dll", imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
