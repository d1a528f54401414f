"""A profile and a session that survive damage: a store the engine keeps in
the profile that a power cut or a bad disk has left unreadable, a bus that the
environment names but that is gone, a profile folder that cannot be made.

The loopback site's start page (test_one_engine's) appends the run's mark to
a list kept both in a cookie and in local storage, and reports what it sees.

Needs VANU_BINARY (the test build, whose start page is the loopback test
site). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

import harness
from observers import PATIENCE, SITE_PORT, close_shared_desktop
from test_one_engine import REFUSAL_TITLE, OneEngineTestCase

DATA = os.path.join(".local", "share", "com.vanu.app")
COOKIES = os.path.join(DATA, "cookies.sqlite")
LOCAL_STORAGE = os.path.join(DATA, "localstorage", f"http_127.0.0.1_{SITE_PORT}.localstorage")
# What a bad disk leaves: the size of a database, none of its content.
GARBAGE = bytes(range(256)) * 32


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


class DamagedStoreTest(OneEngineTestCase):

    CASES = [("cookies", COOKIES, "cookie"), ("local storage", LOCAL_STORAGE, "storage")]

    def test_a_damaged_store_is_set_aside_and_a_new_login_survives_two_restarts(self):
        for number, (case, store, kept_in) in enumerate(self.CASES):
            with self.subTest(case):
                home = self.fresh_home()
                path = os.path.join(home, store)
                os.makedirs(os.path.dirname(path))
                with open(path, "wb") as f:
                    f.write(GARBAGE)
                login = f"login{number}"
                first = self.start_run(login, home=home)
                self.assertTrue(self.profile_site.reports(login, "wrote"), first.stderr())
                said = first.wait_for_log_line(r"store ERR: ", PATIENCE)
                aside = re.fullmatch(
                    re.escape(f"[native] store ERR: {path}: not an SQLite database; set aside as ")
                    + r"(\S+), the engine starts anew", said)
                self.assertIsNotNone(aside, said)
                self.assertRegex(aside.group(1), re.escape(os.path.basename(path)) +
                                 r"\.damaged-\d{8}-\d{6}$")
                with open(os.path.join(os.path.dirname(path), aside.group(1)), "rb") as f:
                    self.assertEqual(f.read(), GARBAGE, "the damaged store is kept as it was")
                self.quit(first)
                for restart in (1, 2):
                    found = self.read_back(f"read{number}-{restart}", home)
                    self.assertEqual(found[kept_in], login, f"restart {restart}")
                log = first.log_lines()
                self.assertEqual(len([line for line in log if "store ERR" in line]), 1, log)


def gone_folder():
    """A folder that was and is no more."""
    folder = tempfile.mkdtemp(prefix="vanu-e2e-gone-bus-")
    os.rmdir(folder)
    return folder


class BusTestCase(OneEngineTestCase):

    def assert_loads_in_the_sandbox(self, mark, env, bus_lines):
        """Starts a run with `env`: its page loads, every web process runs in
        the sandbox, and the debug log's "bus ERR" lines are `bus_lines`
        (patterns). Returns the run."""
        self.profile_site.next_mark = mark
        program = self.start(env=env, home=self.fresh_home(), suffix="-" + mark)
        harness.wait_until(lambda: self.profile_site.reports(mark, "wrote") or
                           program.process.poll() is not None, PATIENCE,
                           "the page to load or the program to end")
        self.assertIsNone(program.process.poll(), program.stderr())
        web = harness.wait_until(lambda: harness.web_processes(program.pid), PATIENCE,
                                 "a web process")
        for pid in web:
            self.assertNotEqual(mount_namespace(pid), mount_namespace(program.pid),
                                f"web process {pid} runs outside the sandbox")
        said = [line for line in program.log_lines() if "bus ERR" in line]
        self.assertEqual(len(said), len(bus_lines), program.log_lines())
        for line, pattern in zip(said, bus_lines):
            self.assertRegex(line, pattern)
        self.quit(program)
        return program


class GoneBusTest(BusTestCase):
    """A bus address in the environment whose socket's folder is gone."""

    CASES = [
        ("the session bus", "DBUS_SESSION_BUS_ADDRESS", {}),
        # The accessibility bridge left on, as on a user's desktop.
        ("the accessibility bus", "AT_SPI_BUS_ADDRESS", {"NO_AT_BRIDGE": None}),
    ]

    def test_the_site_loads_in_the_sandbox_and_the_log_says_so_once(self):
        for number, (case, variable, env) in enumerate(self.CASES):
            with self.subTest(case):
                address = f"unix:path={gone_folder()}/bus"
                self.assert_loads_in_the_sandbox(f"bus{number}", {variable: address, **env}, [
                    "^" + re.escape(f"[native] bus ERR: {variable} names a bus that is gone "
                                    f"({address}); ")])


class DesktopFoundBusTest(BusTestCase):
    """Buses that no variable names but that the desktop's other ways lead to:
    the session bus at $XDG_RUNTIME_DIR/bus, the accessibility bus that the
    session bus's launcher (org.a11y.Bus) names, the X root window's
    AT_SPI_BUS. The accessibility bridge is left on, as on a user's desktop."""

    STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_bus_standin.py")
    GONE_LAUNCHED = (r"^\[native\] bus ERR: the session bus's accessibility bus launcher names a "
                     r"bus that is gone \(unix:path=%s/bus\); accessibility goes without that bus$")

    def runtime_folder(self):
        folder = tempfile.mkdtemp(prefix="vanu-e2e-runtime-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def launcher(self, bus, address):
        """The stand-in launcher on `bus`, once it answers with `address`."""
        standin = subprocess.Popen(["/usr/bin/python3", self.STANDIN, address],
                                   env={**os.environ, **bus.env()}, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(standin.stdout.close)
        self.addCleanup(harness.end_process_group, standin)
        self.assertEqual(standin.stdout.readline(), "ready\n")
        answer = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
             "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
            env={**os.environ, **bus.env()}, capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(answer.stdout.strip(), f"('{address}',)", answer.stderr)

    def test_a_launcher_naming_a_gone_accessibility_bus_is_survived_on_either_session_bus(self):
        for number, found_by in enumerate(("its address", "the runtime folder")):
            with self.subTest(found_by):
                runtime = self.runtime_folder()
                if found_by == "its address":
                    bus = self.bus()
                    env = bus.env()
                else:
                    bus = harness.SessionBus(socket=os.path.join(runtime, "bus"))
                    self.addCleanup(bus.close)
                    env = {}
                gone = gone_folder()
                self.assertFalse(os.path.exists(gone))
                self.launcher(bus, f"unix:path={gone}/bus")
                self.assert_loads_in_the_sandbox(
                    f"launched{number}", {"XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": None, **env},
                    [self.GONE_LAUNCHED % re.escape(gone)])

    def test_a_stale_session_bus_socket_in_the_runtime_folder_is_survived_unsaid(self):
        runtime = self.runtime_folder()
        stale = os.path.join(runtime, "bus")
        with socket.socket(socket.AF_UNIX) as listener:
            listener.bind(stale)
        with socket.socket(socket.AF_UNIX) as caller, self.assertRaises(ConnectionRefusedError):
            caller.connect(stale)
        self.assert_loads_in_the_sandbox("stale", {"XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": None},
                                         [])

    def test_a_gone_accessibility_bus_on_the_root_window_is_survived_unsaid(self):
        gone = gone_folder()
        self.desktop.x("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                       f"unix:path={gone}/bus")
        self.addCleanup(self.desktop.x, "xprop", "-root", "-remove", "AT_SPI_BUS")
        self.assertIn(f'"unix:path={gone}/bus"', self.desktop.x("xprop", "-root", "AT_SPI_BUS"))
        self.assertFalse(os.path.exists(gone))
        self.assert_loads_in_the_sandbox("root", {"NO_AT_BRIDGE": None}, [])


class ProfileFolderTest(OneEngineTestCase):

    def test_a_profile_folder_below_a_file_is_refused_in_a_dialog(self):
        blocker = os.path.join(self.home, "a-file")
        with open(blocker, "w") as f:
            f.write("not a folder\n")
        folder = os.path.join(blocker, "data", "com.vanu.app")
        reason = f"cannot make {folder}: Not a directory"
        self.profile_site.next_mark = "refused"
        program = self.start(env={"XDG_DATA_HOME": os.path.join(blocker, "data")})
        dialogs = harness.wait_until(
            lambda: self.recorder.windows(pid=program.pid, name=REFUSAL_TITLE) or
            program.process.poll() is not None, PATIENCE, "the Error dialog")
        self.assertIsInstance(dialogs, list, program.stderr())
        self.desktop.screenshot("profile-folder-refused.png", dialogs[0])
        self.assertEqual(self.recorder.windows(pid=program.pid), dialogs, "no other window")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(dialogs[0]), "key", "Return")
        self.assertEqual(program.wait_exit(PATIENCE), -signal.SIGABRT)
        self.assertEqual(program.stderr(),
                         f"error while running vanu application: cannot use the profile: {reason}\n")
        self.assertEqual(program.log_lines(), [f"[native] profile ERR: {reason}"])
        self.assertEqual(self.profile_site.reports("refused"), [])


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
