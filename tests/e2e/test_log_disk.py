"""The debug log when it cannot be written: on a full disk, and with a file
that cannot be written, the program starts, shows its window, runs on and
ends normally through its exit dialog. On a full disk a line is dropped whole
rather than torn, and once there is room again the later lines come whole.

Runs as root in a private network and mount namespace (page_site.private_network),
where it mounts a small tmpfs as the program's home.
Needs VANU_BINARY (the test build, whose start page is on the build's site
port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import errno
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
import page_site
from observers import (DIALOG_TITLE, PATIENCE, SITE_PORT, ProgramTestCase,
                       close_shared_desktop)

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
NEXT_URL = f"http://127.0.0.1:{SITE_PORT}/next"
LOG_NAME = "vanu_debug.log"
# One link over the whole view; each page tells the site it has run.
PAGE = """<!doctype html><meta charset="utf-8"><title>log</title>
<body style="margin:0"><a href="/next" style="position:fixed;inset:0;display:block;background:#9ab"
>next</a><script>fetch("/ran?page=" + location.pathname)</script>"""
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
# Room left in the log file's last page on the full disk: some of the first
# lines fit, a longer one does not.
ROOM = 60
# Every line the program writes in these runs, whole.
WHOLE_LINES = {
    "[native] setup start",
    "[native] set_icon OK 512x512",
    "[native] navigate OK -> exeIndex.php",
} | {f"[native] {event} {url}"
     for event in ("[nav]", "[page:started]", "[page:finished]")
     for url in ("vanu://localhost/splash.html", START_URL, NEXT_URL)}


def run(*command):
    subprocess.run(command, check=True, capture_output=True)


class LogDiskTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.site = self.serve(lambda path, query, headers: (PAGE.encode(), []))

    def wait_ran(self, program, page):
        def ran():
            self.assertIsNone(program.process.poll(), "the program ended")
            return any(path == "/ran" and query.get("page") == page
                       for path, query, _ in list(self.site.requests))
        harness.wait_until(ran, PATIENCE, f"the page {page} to run")

    def quit_through_the_dialog(self, program, window):
        self.desktop.request_close(window)
        dialog = harness.wait_until(
            lambda: [w for w in self.recorder.windows(pid=program.pid, name=DIALOG_TITLE)
                     if self.recorder.is_mapped(w)], PATIENCE, "the exit dialog")[0]
        self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), "key", "Return")
        self.assertEqual(program.wait_exit(PATIENCE), 0)

    def read_log(self):
        with open(os.path.join(self.home, LOG_NAME), "rb") as f:
            return f.read()


class FullDiskTest(LogDiskTestCase):

    def mount_small_home(self):
        run("mount", "-t", "tmpfs", "-o", "size=1m,mode=0700", "vanu-e2e-full", self.home)
        self.addCleanup(run, "umount", "-l", self.home)

    def fill(self):
        """Fills the disk up to the last byte; returns the filler's path."""
        path = os.path.join(self.home, "filler")
        fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o600)
        try:
            for chunk in (b"\0" * 65536, b"\0" * 4096, b"\0"):
                while True:
                    try:
                        os.write(fd, chunk)
                    except OSError as error:
                        if error.errno != errno.ENOSPC:
                            raise
                        break
        finally:
            os.close(fd)
        self.assertEqual(os.statvfs(self.home).f_bfree, 0, "the disk is not full")
        return path

    def test_the_program_runs_on_a_full_disk_and_later_lines_are_whole(self):
        self.mount_small_home()
        # An earlier run's lines fill the file's last page but for ROOM bytes.
        earlier = b"[native] earlier run\n"
        earlier += b"[native] " + b"x" * (PAGE_SIZE - ROOM - len(earlier) - 10) + b"\n"
        with open(os.path.join(self.home, LOG_NAME), "wb") as f:
            f.write(earlier)
        filler = self.fill()

        # The session's runtime folder, apart from the home as on a desktop:
        # the engine's sandbox writes each web process's launch files there
        # (without one, into the home's cache folder, where they do not fit).
        runtime = tempfile.mkdtemp(prefix="vanu-e2e-runtime-")
        self.addCleanup(shutil.rmtree, runtime, True)
        program = self.start(env={"XDG_RUNTIME_DIR": runtime})
        window = program.main_window(PATIENCE)
        self.wait_ran(program, "/exeIndex.php")
        self.desktop.screenshot("full-disk.png")
        log = self.read_log()
        self.assertTrue(log.startswith(earlier))
        added = log[len(earlier):]
        # Lines that fit came in whole; the first that did not, and all after
        # it that did not, were dropped whole.
        self.assertTrue(added.endswith(b"\n"), added)
        lines = added.decode().splitlines()
        self.assertEqual(lines[0], "[native] setup start")
        self.assertTrue(set(lines) <= WHOLE_LINES, lines)
        self.assertNotIn(f"[native] [page:finished] {START_URL}", lines, "the disk was not full")

        os.remove(filler)
        self.click(window, 100, 100)
        self.wait_ran(program, "/next")
        program.wait_for_log_line(re.escape(f"[native] [page:finished] {NEXT_URL}") + "$", PATIENCE)
        self.quit_through_the_dialog(program, window)
        log = self.read_log()
        self.assertTrue(log.startswith(earlier + added))
        later = log[len(earlier + added):].decode()
        self.assertTrue(later.endswith("\n"), later)
        lines = later.splitlines()
        self.assertTrue(set(lines) <= WHOLE_LINES, lines)
        # (Which URL the start of a load names is the page-load observer's business.)
        self.assertEqual([re.sub(r"^(\[native\] \[page:started\]) .*", r"\1", line)
                          for line in lines],
                         [f"[native] [nav] {NEXT_URL}", "[native] [page:started]",
                          f"[native] [page:finished] {NEXT_URL}"])


class UnwritableLogTest(LogDiskTestCase):

    def test_the_program_runs_with_a_log_it_cannot_write(self):
        cases = ["a directory in its place", "a read-only file"]
        for case in cases:
            with self.subTest(case):
                self.home = self.fresh_home()
                path = os.path.join(self.home, LOG_NAME)
                if case == "a directory in its place":
                    os.mkdir(path)
                else:
                    with open(path, "wb") as f:
                        f.write(b"kept\n")
                    os.chmod(path, 0o444)
                    # The mode alone does not stop the super-user.
                    run("mount", "--bind", path, path)
                    run("mount", "-o", "remount,ro,bind", path)
                    self.addCleanup(run, "umount", "-l", path)
                    with self.assertRaises(OSError):
                        with open(path, "ab") as f:
                            f.write(b"test\n")
                program = self.start(suffix=f"-{cases.index(case)}")
                window = program.main_window(PATIENCE)
                self.wait_ran(program, "/exeIndex.php")
                self.click(window, 100, 100)
                self.wait_ran(program, "/next")
                self.quit_through_the_dialog(program, window)
                if os.path.isdir(path):
                    self.assertEqual(os.listdir(path), [])
                    os.rmdir(path)  # not a log to keep among the artifacts
                else:
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), b"kept\n")


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
