"""The program started in a mount namespace of its own where /usr/bin/bwrap,
the bubblewrap that the engine runs, is either itself or a stand-in that
fails as bubblewrap 0.8 fails where the kernel refuses unprivileged user
namespaces: its message, status 1. Both the program's probe and the engine
meet it. Mounting needs root.

test_sandbox.py uses it for the refusal, bench/sandbox_cost.py for the cost
of the sandbox against the same build without it (both through the launcher,
so that they pay for it alike).
"""

import os
import stat

REAL_BWRAP = "/usr/bin/bwrap"
REFUSAL = ("bwrap: No permissions to creating new namespace, likely because the kernel does "
           "not allow non-privileged user namespaces. On e.g. debian this can be enabled with "
           "'sysctl kernel.unprivileged_userns_clone=1'.")
REFUSING_BWRAP = f"""#!/bin/sh
echo "{REFUSAL}" >&2
exit 1
"""
# Each step execs the next, so the program keeps the launcher's pid.
LAUNCHER = """#!/bin/sh
exec unshare --mount --propagation private sh -c \
'mount --bind "$0" {real} && exec "$1"' "{bwrap}" "{binary}"
"""


def can_mount():
    return os.geteuid() == 0


def write_launcher(folder, binary, refusing):
    """A program in `folder` that starts `binary` meeting the refusing
    bubblewrap, or the real one when not `refusing`; returns its path."""
    bwrap = REAL_BWRAP
    if refusing:
        bwrap = os.path.join(folder, "bwrap")
        write_program(bwrap, REFUSING_BWRAP)
    launcher = os.path.join(folder, "launch-refusing" if refusing else "launch")
    write_program(launcher, LAUNCHER.format(real=REAL_BWRAP, bwrap=bwrap, binary=binary))
    return launcher


def write_program(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, stat.S_IRWXU)
