#!/usr/bin/env python3
"""Keeps the shell's core and the program's pieces free of every platform.

The core rooms of src/shell/ and src/app/ may include only the C++ standard
library, the vendored libraries the core is built on, and headers of the core
rooms (and, for src/app, of src/app). A toolkit, engine, GLib or Windows header
there fails the build, even where the compiler would find it by itself (MinGW
has <windows.h> on its default include path).

    tools/check-boundary.py SRC_DIR [STAMP]
"""

import pathlib
import re
import sys

CORE_ROOMS = ("runtime", "bridge", "assets", "load", "formats", "downloads",
              "site_permissions", "browsing", "os")

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())

# What the core is built on, on both platforms.
VENDORED = {"nlohmann/json.hpp", "ada.h", "brotli/decode.h", "spng.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def core_files(src):
    shell = src / "shell"
    for room in CORE_ROOMS:
        folder = shell / room
        # The operating system's own code lives in os/posix and os/windows.
        pattern = "*" if room == "os" else "**/*"
        for path in sorted(folder.glob(pattern)):
            if path.suffix in (".h", ".cpp"):
                yield path


def allowed(kind, header, from_app):
    if kind == "<":
        return header in STANDARD or header in VENDORED
    parts = header.split("/")
    if parts[0] == "app":
        return from_app
    if parts[0] != "shell" or len(parts) < 3:
        return False
    if parts[1] == "os":
        return len(parts) == 3
    return parts[1] in CORE_ROOMS


def main():
    src = pathlib.Path(sys.argv[1])
    files = [(path, False) for path in core_files(src)]
    files += [(path, True) for path in sorted((src / "app").glob("*")) if path.suffix in (".h", ".cpp")]
    files.append((src / "main.cpp", True))
    faults = []
    for path, from_app in files:
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            kind, header = match.groups()
            if not allowed(kind, header, from_app):
                line = text.count("\n", 0, match.start()) + 1
                closing = ">" if kind == "<" else '"'
                faults.append(f"{path}:{line}: {kind}{header}{closing} is outside the shell's core")
    if faults:
        print("\n".join(faults), file=sys.stderr)
        print("the core and the program's pieces include only the standard library, the "
              "vendored libraries and the core's own headers", file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
