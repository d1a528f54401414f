"""The engine's sandbox: every web process runs in a mount namespace of its
own, where the user's home is out of sight; where the sandbox cannot start,
the program says so and ends, unless the user has allowed it to run without.

The user's home here is a folder outside /tmp (which the sandbox replaces
with an empty one of its own), so that a web process outside the sandbox
would see the planted file, as the run without the sandbox shows.

The failing sandbox is bubblewrap as it fails where unprivileged user
namespaces are refused: a stand-in with its message and status, mounted over
/usr/bin/bwrap (the program the engine runs) in a mount namespace of the
program's own, so that both the program's probe and the engine meet it.
That needs root, as CI has.

Needs VANU_BINARY (the test build). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import os
import re
import shutil
import stat
import tempfile
import unittest

import harness
from observers import PATIENCE, SITE_PORT, ProgramTestCase, close_shared_desktop

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
PAGE = b"""<!doctype html><meta charset="utf-8"><title>sandbox</title><body>sandbox"""
PLANTED = "planted-secret.txt"
# What bubblewrap 0.8 says and does where the kernel refuses it a user namespace.
REFUSING_BWRAP = """#!/bin/sh
echo "bwrap: No permissions to creating new namespace, likely because the kernel does not \
allow non-privileged user namespaces. On e.g. debian this can be enabled with \
'sysctl kernel.unprivileged_userns_clone=1'." >&2
exit 1
"""
# Runs the program in a mount namespace of its own where the stand-in is
# /usr/bin/bwrap; each step execs the next, so the program keeps the pid.
REFUSING_LAUNCHER = """#!/bin/sh
exec unshare --mount --propagation private sh -c \
'mount --bind "$0" /usr/bin/bwrap && exec "$1"' "{bwrap}" "{binary}"
"""


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


def sees(pid, path):
    """Whether the process `pid` finds `path` in its own view of the files,
    read from outside through /proc/PID/root."""
    return os.path.exists(f"/proc/{pid}/root{path}")


class SandboxTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.site = self.serve(lambda *_: (PAGE, []))
        # A home outside /tmp, with a file in it that pages must not reach.
        os.makedirs(harness.ARTIFACTS, exist_ok=True)
        self.home = tempfile.mkdtemp(prefix="home-", dir=harness.ARTIFACTS)
        self.addCleanup(shutil.rmtree, self.home, True)
        self.planted = os.path.join(self.home, PLANTED)
        with open(self.planted, "w") as f:
            f.write("the user's own\n")

    def start_on_site(self, program):
        program.main_window(PATIENCE)
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}"), PATIENCE)
        return harness.wait_until(lambda: harness.web_processes(program.pid), PATIENCE,
                                  "a web process")

    def refusing_launcher(self):
        """A program to start instead of the binary: the binary, meeting the
        refusing bubblewrap."""
        if os.geteuid() != 0:
            self.skipTest("mounting the refusing bubblewrap needs root")
        folder = tempfile.mkdtemp(prefix="vanu-e2e-bwrap-")
        self.addCleanup(shutil.rmtree, folder, True)
        bwrap = os.path.join(folder, "bwrap")
        launcher = os.path.join(folder, "launch")
        for path, text in ((bwrap, REFUSING_BWRAP),
                           (launcher, REFUSING_LAUNCHER.format(bwrap=bwrap, binary=self.binary))):
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, stat.S_IRWXU)
        return launcher

    def start_with(self, binary, env=None):
        name = f"{type(self).__name__}.{self.id().split('.')[-1]}"
        program = harness.Program(binary, self.home, desktop=self.desktop, env=env, name=name)
        self.addCleanup(program.close)
        return program


class SandboxedTest(SandboxTestCase):

    def test_each_web_process_has_its_own_mount_namespace_without_the_home(self):
        program = self.start_with(self.binary)
        web = self.start_on_site(program)
        self.assertTrue(sees(program.pid, self.planted), "the program itself sees the file")
        spaces = [mount_namespace(pid) for pid in web]
        for pid, space in zip(web, spaces):
            self.assertNotEqual(space, mount_namespace(program.pid), f"web process {pid}")
            self.assertFalse(sees(pid, self.planted), f"web process {pid} sees the home's file")
        self.assertEqual(len(set(spaces)), len(spaces), "web processes share a namespace")
        self.assertNotIn("sandbox", "\n".join(program.log_lines()))


class RefusedSandboxTest(SandboxTestCase):

    def test_without_leave_it_says_why_in_an_error_dialog_and_ends(self):
        program = self.start_with(self.refusing_launcher())
        dialog = program.main_window(PATIENCE)
        self.assertEqual(self.desktop.utf8_name(dialog), "Error")
        self.desktop.screenshot("refused-sandbox-dialog.png")
        reason = ("sandbox ERR: the engine's sandbox cannot start: /usr/bin/bwrap failed: "
                  "bwrap: No permissions to creating new namespace")
        self.assertIn(reason, program.stderr())
        self.assertTrue(program.log_lines()[0].startswith("[native] " + reason),
                        program.log_lines())
        self.assertIn("VANU_ALLOW_UNSANDBOXED=1", program.log_lines()[0])
        self.assertEqual(harness.web_processes(program.pid), [])
        self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), "key", "Return")
        self.assertNotEqual(program.wait_exit(PATIENCE), 0)
        self.assertNotIn("setup start", "\n".join(program.log_lines()))
        self.assertIn("the engine's sandbox cannot start", program.stderr().splitlines()[-1])

    def test_with_leave_it_runs_unsandboxed_and_says_so(self):
        program = self.start_with(self.refusing_launcher(), env={"VANU_ALLOW_UNSANDBOXED": "1"})
        web = self.start_on_site(program)
        self.assertEqual(self.desktop.utf8_name(program.main_window(PATIENCE)), "瓦努")
        said = ("sandbox OFF: the engine's sandbox cannot start: /usr/bin/bwrap failed: "
                "bwrap: No permissions to creating new namespace")
        self.assertIn(said, program.stderr())
        self.assertTrue(program.log_lines()[0].startswith("[native] " + said), program.log_lines())
        for pid in web:
            self.assertEqual(mount_namespace(pid), mount_namespace(program.pid))
            self.assertTrue(sees(pid, self.planted), f"web process {pid}")


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
