#!/usr/bin/env python3
"""Keeps the shell's rooms in their floors and the core free of every platform.

Each room of src/shell/, src/app/ and the entry point names the rooms it may
include; an include of any other room fails the build, whether it runs up a
floor or sideways. The core rooms and src/app/ may include no header outside
the C++ standard library and the vendored libraries the core is built on, even
where the compiler would find it by itself (MinGW has <windows.h> on its
default include path). Only the backends and the operating system's own code
(a room's posix/ and windows/ folders) include platform headers.

    tools/check-boundary.py SRC_DIR [STAMP]
"""

import pathlib
import re
import sys

# The floors, from the ground up: each room may include itself and these.
GROUND = {"base"}
FORMATS = GROUND | {"formats"}
SERVICES = FORMATS | {
    "os", "assets", "downloads", "site_permissions", "browsing", "screens", "sandbox",
    "start_checks"
}
CORE = SERVICES | {"load", "bridge", "runtime"}
RULES = {
    "base": set(),
    "formats": GROUND,
    "os": FORMATS,
    "assets": FORMATS,
    "downloads": FORMATS,
    "site_permissions": GROUND,
    "browsing": GROUND,
    "screens": GROUND,
    "sandbox": GROUND,
    "start_checks": FORMATS,
    "load": FORMATS | {"assets"},
    "bridge": FORMATS | {"assets"},
    "runtime": SERVICES | {"load", "bridge"},
    # Above the core, side by side: neither backend nor the program sees another.
    "gtk": CORE,
    "webview2": CORE,
    "app": CORE,
    # The assembler: the program, the core and the backend factory it declares.
    "main": CORE | {"app"},
}
CORE_ROOMS = tuple(sorted(CORE))
# Each backend and the operating-system code it runs with.
BACKENDS = {"gtk": "posix", "webview2": "windows"}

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
PLATFORM_FOLDERS = ("posix", "windows")


def sources(src):
    """(path, room, its platform or None) for every checked file."""
    shell = src / "shell"
    for room in CORE_ROOMS + tuple(BACKENDS):
        for path in sorted((shell / room).glob("**/*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            inner = path.relative_to(shell / room).parts
            platform = BACKENDS.get(room)
            if len(inner) > 1 and inner[0] in PLATFORM_FOLDERS:
                platform = inner[0]
            yield path, room, platform
    for path in sorted((src / "app").glob("*")):
        if path.suffix in (".h", ".cpp"):
            yield path, "app", None
    yield src / "main.cpp", "main", None


def room_of(header):
    """The room a quoted include names, or None when it names none."""
    parts = header.split("/")
    if parts[0] == "app":
        return "app"
    if parts[0] == "shell" and len(parts) >= 3 and parts[1] in RULES:
        return parts[1]
    return None


def fault(kind, header, room, platform):
    """Why this include is out of bounds for `room`, or None."""
    if kind == "<":
        if platform or header in STANDARD or header in VENDORED:
            return None
        return "is outside the shell's core"
    target = room_of(header)
    if target is None:
        return "names no room of the shell"
    if target == room:
        return None
    if target in RULES[room]:
        # Another room's platform code is for code of the same platform only.
        inner = header.split("/")[2:]
        if len(inner) > 1 and inner[0] in PLATFORM_FOLDERS and inner[0] != platform:
            return f"is {inner[0]} code of {target}/"
        return None
    allowed = ", ".join(sorted(RULES[room])) or "no other room"
    return f"is in {target}/, which {room} may not include (it may include {allowed})"


def main():
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path, room, platform in sources(src):
        text = path.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            kind, header = match.groups()
            why = fault(kind, header, room, platform)
            if why:
                line = text.count("\n", 0, match.start()) + 1
                closing = ">" if kind == "<" else '"'
                faults.append(f"{path}:{line}: {kind}{header}{closing} {why}")
    if faults:
        print("\n".join(faults), file=sys.stderr)
        print("each room includes only the standard library, the vendored libraries and the "
              "rooms below it that its rule names (tools/check-boundary.py)", file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        pathlib.Path(sys.argv[2]).touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
