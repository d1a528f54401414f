"""One engine per profile. Two engines on one profile each keep a picture of
the site's cookies and local storage of their own, and each overwrites what
the other wrote: a login made in one is lost to the other. A second start for
the same user therefore hands itself over to the running program, which
brings its window to the front, and ends with status 0. Without a session bus
to hand over on, the profile's lock keeps the second engine out: it says why
and ends.

The loopback site's start page appends the run's mark to a list kept both in
a cookie and in local storage, reports what it sees every 300 ms, and appends
once more when the site asks it to.

Needs VANU_BINARY (the test build, whose start page is the loopback test
site) and dbus-daemon.
"""

import json
import os
import signal
import unittest

import harness
from observers import PATIENCE, SITE_PORT, ProgramTestCase, close_shared_desktop

TITLE = "瓦努"
EXIT_DIALOG_TITLE = "退出瓦努"
REFUSAL_TITLE = "Error"
PAGE = """<!doctype html><meta charset="utf-8"><title>profile</title><body>
<script>
const mark = %s;
function cookieRuns() {
  const found = document.cookie.match(/(?:^|; )runs=([^;]*)/);
  return found ? found[1] : "";
}
function append(entry) {
  const joined = (old) => old ? old + "." + entry : entry;
  localStorage.setItem("runs", joined(localStorage.getItem("runs") || ""));
  document.cookie = "runs=" + joined(cookieRuns()) + "; max-age=86400; path=/";
}
let again = false;
async function report(stage) {
  const answer = await fetch("/report?" + new URLSearchParams(
      {mark, stage, cookie: cookieRuns(), storage: localStorage.getItem("runs") || ""}));
  if ((await answer.text()) === "again" && !again) {
    again = true;
    append(mark + "+");
    report("again");
  }
}
if (!mark.startsWith("read")) append(mark);
report("wrote");
setInterval(() => report("now"), 300);
</script>"""


def network_processes(home):
    """The engine's network processes that run for the profile in `home`,
    also those whose program has ended."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().startswith("WebKitNetwork"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if b"HOME=" + home.encode() in f.read().split(b"\0"):
                    found.append(int(entry))
        except (OSError, ValueError):
            continue
    return found


class ProfileSite:
    """The loopback site: the start page of the run whose mark is next."""

    def __init__(self, case):
        self.next_mark = None
        self.asked_again = set()
        self.site = case.serve(self._respond)

    def _respond(self, path, query, _headers):
        if path == "/exeIndex.php":
            return (PAGE % json.dumps(self.next_mark)).encode(), []
        answer = b"again" if query.get("mark") in self.asked_again else b""
        return answer, [("Content-Type", "text/plain")]

    def reports(self, mark, stage=None):
        """What the page of the run `mark` reported, oldest first: dicts of
        stage, cookie and storage (the list of marks in each store)."""
        return [{"stage": q["stage"], "cookie": q.get("cookie", ""), "storage": q.get("storage", "")}
                for path, q, _ in self.site.requests
                if path == "/report" and q.get("mark") == mark and stage in (None, q["stage"])]

    def last_view(self, mark):
        found = self.reports(mark)
        return found[-1] if found else None


class OneEngineTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.profile_site = ProfileSite(self)

    def bus(self):
        bus = harness.SessionBus()
        self.addCleanup(bus.close)
        return bus

    def start_run(self, mark, bus=None, home=None):
        """Starts the program for `mark`'s run; returns it once its page has
        written, or once it has ended or put up a dialog of its own."""
        self.profile_site.next_mark = mark
        program = self.start(env=bus.env() if bus else None, home=home, suffix="-" + mark)
        harness.wait_until(
            lambda: self.profile_site.reports(mark, "wrote") or program.process.poll() is not None
            or self.recorder.windows(pid=program.pid, name=REFUSAL_TITLE),
            PATIENCE, f"run {mark} to write or to end")
        return program

    def quit(self, program):
        """Quits as a user does: the close button, then OK in the exit dialog.
        The window may be minimized."""
        window = harness.wait_until(lambda: self.recorder.windows(pid=program.pid, name=TITLE),
                                    PATIENCE, "the program's window")[-1]
        self.desktop.request_close(window)
        dialog = harness.wait_until(
            lambda: self.recorder.windows(pid=program.pid, name=EXIT_DIALOG_TITLE), PATIENCE,
            "the exit dialog")[-1]
        self.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), "key", "Return")
        self.assertEqual(program.wait_exit(PATIENCE), 0)

    def read_back(self, mark="read", home=None):
        """What a later run (whose mark starts with "read") finds in the
        profile: its first report."""
        later = self.start_run(mark, home=home)
        self.assertTrue(self.profile_site.reports(mark, "wrote"), later.stderr())
        found = self.profile_site.reports(mark)[0]
        self.quit(later)
        return found

    def setup_starts(self, program):
        """How often the set-up ran on this profile: its debug log is shared."""
        return program.log_lines().count("[native] setup start")

    def became_active(self, window):
        try:
            harness.wait_until(lambda: self.desktop.active_window() == window and
                               self.recorder.is_mapped(window), PATIENCE, "the window to come up")
            return True
        except TimeoutError:
            return False


class HandOverTest(OneEngineTestCase):

    def test_a_second_start_hands_over_and_the_stored_data_stays_whole(self):
        bus = self.bus()
        first = self.start_run("a", bus)
        window = first.main_window(PATIENCE)
        # Out of the way, so that coming back to the front is a change.
        self.desktop.x("xdotool", "windowminimize", "--sync", str(window))
        harness.wait_until(lambda: not self.recorder.is_mapped(window), PATIENCE, "the minimize")
        self.assertNotEqual(self.desktop.active_window(), window)

        second = self.start_run("b", bus)
        with self.subTest("the second start ends with 0 and writes nothing"):
            self.assertEqual(second.wait_exit(PATIENCE), 0, second.stderr())
            self.assertEqual(self.profile_site.reports("b"), [])
        with self.subTest("the running program's window comes to the front, focused"):
            self.assertTrue(self.became_active(window), self.desktop.active_window())
        for what, found, expected in (
                ("windows of the second start", self.recorder.windows(pid=second.pid), []),
                ("set-ups run on the profile", self.setup_starts(first), 1),
                ("network processes on the profile", len(network_processes(self.home)), 1)):
            with self.subTest(what):
                self.assertEqual(found, expected)

        # The first run writes again, after the second start.
        self.profile_site.asked_again.add("a")
        harness.wait_until(lambda: self.profile_site.reports("a", "again"), PATIENCE,
                           "the first run's second write")
        writers = [first, second]
        views = {mark: self.profile_site.last_view(mark) for mark in ("a", "b")}
        for program in writers:
            if program.process.poll() is None:
                self.quit(program)
        found = self.read_back()
        with self.subTest("every run's last view of the stores is what the profile kept",
                          views=views, kept=found):
            for store in ("cookie", "storage"):
                for mark, view in views.items():
                    if view is not None:
                        self.assertEqual(found[store], view[store], f"{store} of run {mark}")
            self.assertEqual(found["cookie"], "a.a+")


class ProfileLockTest(OneEngineTestCase):
    """The second engine on a profile with no bus to hand over on: none at
    all, or another session's."""

    CASES = [
        ("no session bus", False, "; without a session bus this start cannot hand over to it"),
        ("another session's bus", True, ", in another session"),
    ]

    def test_the_second_engine_on_a_profile_is_refused_and_says_why(self):
        for number, (case, with_buses, reason) in enumerate(self.CASES):
            with self.subTest(case):
                home = self.fresh_home()
                lock = os.path.join(home, ".local", "share", "com.vanu.app", "vanu.lock")
                a, b, c = (f"{name}{number}" for name in "abc")
                first = self.start_run(a, self.bus() if with_buses else None, home)
                second = self.start_run(b, self.bus() if with_buses else None, home)
                dialogs = self.recorder.windows(pid=second.pid, name=REFUSAL_TITLE)
                self.assertEqual(len(dialogs), 1, second.stderr())
                self.desktop.screenshot(f"refused-{'bus' if with_buses else 'nobus'}.png")
                self.assertEqual(self.recorder.windows(pid=second.pid), dialogs)
                self.desktop.x("xdotool", "windowactivate", "--sync", str(dialogs[0]), "key",
                               "Return")
                # The fatal path: its message on standard error, then an abort.
                self.assertEqual(second.wait_exit(PATIENCE), -signal.SIGABRT)
                self.assertEqual(second.stderr(), "error while running vanu application: another "
                                 f"vanu runs on this profile and holds {lock}{reason}\n")
                self.assertEqual(self.profile_site.reports(b), [])
                self.assertEqual(self.setup_starts(first), 1)
                self.assertEqual(len(network_processes(home)), 1)
                # Only this profile is refused: another one starts beside it.
                beside = self.start_run(c, self.bus() if with_buses else None)
                self.assertTrue(self.profile_site.reports(c, "wrote"), beside.stderr())
                # The lock goes with the program: the profile is free again.
                self.quit(first)
                self.quit(beside)
                found = self.read_back(f"read{number}", home)
                self.assertEqual((found["cookie"], found["storage"]), (a, a))


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
