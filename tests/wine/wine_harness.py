"""Wine harness: Windows programs of the build in a fresh Wine prefix, shown on
the end-to-end harness's Xvfb display under openbox.

A Prefix is one fresh WINEPREFIX (made by tools/wine/make-prefix.sh) whose
wineserver runs until close(). A WineProgram is one run of a Windows program in
it, with standard output and error captured. probe() asks window_probe.exe,
run in the same prefix, what Windows knows about a window.
"""

import getpass
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Desktop, artifact_path, end_process_group, wait_until  # noqa: E402,F401

TOOLS = os.environ["VANU_WINE_TOOLS"]
PROBE = os.environ["VANU_WINDOW_PROBE"]


def program_path(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{variable} must name the program to test (got {path!r})")
    return path


class Prefix:
    """A fresh Wine prefix; `dpi` sets the scale the system reports (96 = 1.0)."""

    def __init__(self, desktop, dpi=96):
        self.desktop = desktop
        self.path = tempfile.mkdtemp(prefix="vanu-wine-")
        # Wine's services outlive this call: they must not hold the test's output open.
        with open(artifact_path("make-prefix.txt"), "ab") as out:
            subprocess.run(["bash", os.path.join(TOOLS, "make-prefix.sh"), "--persistent",
                            self.path], check=True, env=desktop.env(), stdin=subprocess.DEVNULL,
                           stdout=out, stderr=out, timeout=300)
        if dpi != 96:
            # Where Wine keeps the system's scale, and where Windows does.
            for key in (r"HKCC\Software\Fonts", r"HKCU\Control Panel\Desktop"):
                self.run_and_wait(["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD",
                                   "/d", str(dpi), "/f"])

    def env(self):
        return self.desktop.env(WINEPREFIX=self.path)

    def command(self, program, *args):
        return ["bash", os.path.join(TOOLS, "run.sh"), self.path, program, *args]

    def run_and_wait(self, command, timeout=120):
        result = subprocess.run(self.command(*command), env=self.env(), capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("utf-8")

    def probe(self, kind, title):
        """What window_probe.exe reports about the window or dialog titled so."""
        return json.loads(self.run_and_wait([PROBE, kind, title]))

    def probe_buttons(self, title, button, click=False):
        """The windows titled so with a control labelled `button`: their
        count and the first one's texts; with `click`, that control clicked."""
        return json.loads(self.run_and_wait([PROBE, "buttons", title, button]
                                            + (["click"] if click else [])))

    def wait_for(self, kind, title, timeout=60):
        return wait_until(lambda: (lambda found: found if found["found"] else None)(
            self.probe(kind, title)), timeout, f"the {kind} titled {title!r}", interval=0.3)

    def log_path(self):
        """Wine's USERPROFILE, where the program keeps its debug log."""
        return os.path.join(self.path, "drive_c", "users", getpass.getuser(), "vanu_debug.log")

    def log_text(self):
        try:
            with open(self.log_path(), encoding="utf-8") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def close(self):
        subprocess.run(["bash", "-c", '. "$0/env.sh"; "$WINESERVER" -k', TOOLS],
                       env=self.env(), capture_output=True, timeout=60)
        shutil.rmtree(self.path, ignore_errors=True)


class WineProgram:
    """One run of a Windows program in a Prefix."""

    def __init__(self, prefix, program, *args, name="run"):
        self.prefix = prefix
        self.stdout_path = artifact_path(f"{name}.stdout.txt")
        self.stderr_path = artifact_path(f"{name}.stderr.txt")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(prefix.command(program, *args), env=prefix.env(),
                                            stdout=out, stderr=err, start_new_session=True)

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as err:
            return err.read()

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=60):
        return self.process.wait(timeout=timeout)

    def close(self):
        end_process_group(self.process)


def x_window(desktop, title, timeout=60):
    """The X window that Wine shows for the top-level window titled so."""
    def find():
        out = desktop.x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", check=False)
        windows = [int(line) for line in out.split()]
        return windows[0] if windows else None
    return wait_until(find, timeout, f"an X window titled {title!r}")


def press(desktop, window, key):
    """A real key press in `window`, after making it the active one."""
    desktop.x("xdotool", "windowactivate", "--sync", str(window), "key", key)
