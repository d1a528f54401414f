"""The engine's sandbox: every web process runs in a mount namespace of its
own, where the user's home is out of sight; where the sandbox cannot start,
the program says so and ends, unless the user has allowed it to run without.

The user's home here is a folder outside /tmp (which the sandbox replaces
with an empty one of its own), so that a web process outside the sandbox
would see the planted file, as the run without the sandbox shows.

The failing sandbox is bubblewrap as it fails where unprivileged user
namespaces are refused (sandbox_launcher.py); mounting it needs root, as CI
has.

Needs VANU_BINARY (the test build). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import os
import re
import shutil
import tempfile
import unittest

import harness
import sandbox_launcher
from observers import PATIENCE, SITE_PORT, ProgramTestCase, close_shared_desktop

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
PAGE = b"""<!doctype html><meta charset="utf-8"><title>sandbox</title><body>sandbox"""
PLANTED = "planted-secret.txt"
ENGINE_SWITCH = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"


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
        if not sandbox_launcher.can_mount():
            self.skipTest("mounting the refusing bubblewrap needs root")
        folder = tempfile.mkdtemp(prefix="vanu-e2e-bwrap-")
        self.addCleanup(shutil.rmtree, folder, True)
        return sandbox_launcher.write_launcher(folder, self.binary, refusing=True)

    def start_with(self, binary, env=None, suffix=""):
        name = f"{type(self).__name__}.{self.id().split('.')[-1]}{suffix}"
        program = harness.Program(binary, self.home, desktop=self.desktop, env=env, name=name)
        self.addCleanup(program.close)
        return program


class SandboxedTest(SandboxTestCase):

    def test_each_web_process_has_its_own_mount_namespace_without_the_home(self):
        # The engine's own switch turns its sandbox off without a word (see
        # the test with leave below); without the user's leave it is not heard.
        for env in ({}, {ENGINE_SWITCH: "1"}):
            with self.subTest(env=env):
                program = self.start_with(self.binary, env=env, suffix=str(len(env)))
                web = self.start_on_site(program)
                self.assertTrue(sees(program.pid, self.planted), "the program sees the file")
                spaces = [mount_namespace(pid) for pid in web]
                for pid, space in zip(web, spaces):
                    self.assertNotEqual(space, mount_namespace(program.pid), f"web process {pid}")
                    self.assertFalse(sees(pid, self.planted), f"web process {pid} sees the file")
                self.assertEqual(len(set(spaces)), len(spaces), "web processes share a namespace")
                self.assertNotIn("sandbox", "\n".join(program.log_lines()))
                program.close()

    def test_the_engines_own_switch_with_leave_runs_unsandboxed_and_says_so(self):
        program = self.start_with(self.binary, env={ENGINE_SWITCH: "1",
                                                    "VANU_ALLOW_UNSANDBOXED": "1"})
        web = self.start_on_site(program)
        said = f"sandbox OFF: {ENGINE_SWITCH} turns the engine's sandbox off"
        self.assertIn(said, program.stderr())
        self.assertTrue(program.log_lines()[0].startswith("[native] " + said), program.log_lines())
        for pid in web:
            self.assertEqual(mount_namespace(pid), mount_namespace(program.pid))
            self.assertTrue(sees(pid, self.planted), f"web process {pid}")


class RefusedSandboxTest(SandboxTestCase):

    def test_without_leave_it_says_why_in_an_error_dialog_and_ends(self):
        program = self.start_with(self.refusing_launcher())
        dialog = program.main_window(PATIENCE)
        self.assertEqual(self.desktop.utf8_name(dialog), "Error")
        self.desktop.screenshot("refused-sandbox-dialog.png")
        reason = ("sandbox ERR: the engine's sandbox cannot start: /usr/bin/bwrap failed: "
                  + sandbox_launcher.REFUSAL)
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
                + sandbox_launcher.REFUSAL)
        self.assertIn(said, program.stderr())
        self.assertTrue(program.log_lines()[0].startswith("[native] " + said), program.log_lines())
        for pid in web:
            self.assertEqual(mount_namespace(pid), mount_namespace(program.pid))
            self.assertTrue(sees(pid, self.planted), f"web process {pid}")


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
