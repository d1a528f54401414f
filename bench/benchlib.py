"""Pieces shared by the benchmarks: a virtual display, and the memory and CPU
time of a process together with everything it started."""

import os
import signal
import subprocess
import time

# No GPU under Xvfb: software rendering, no DMA-BUF.
ENGINE_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "LIBGL_ALWAYS_SOFTWARE": "1"}
CHROMIUM = "/usr/bin/chromium"


def chromium_command(profile, url, *flags):
    """Chromium opening `url` in an application window, as vanu's: no tab
    strip or address bar to draw beside the page (in a normal window they
    cost its first figures a good part on a small machine), and nothing that
    reaches beyond the loopback site."""
    return [CHROMIUM, "--no-sandbox", f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--password-store=basic",
            "--window-size=800,1000", *flags, f"--app={url}"]


def stop(process):
    """Asks the program to end, as a desktop would (Chromium then keeps its
    profile clean for the next start, without a crash notice), and ends what
    is left of it, started in a session of its own, after 3 s."""
    process.terminate()
    try:
        process.wait(3)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def process_tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def resident_bytes(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            pass
    return total


def resident_by_process(pids):
    """Resident bytes per process name; processes of one name are added up."""
    totals = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        size = resident_bytes([pid])
        if size:
            totals[name] = totals.get(name, 0) + size
    return totals


def cpu_seconds(pids):
    """User and system CPU time used so far by the processes."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


def busy_share(window=0.2):
    """The share of all processors' time spent busy over `window` seconds."""
    def sample():
        with open("/proc/stat") as f:
            fields = [int(v) for v in f.readline().split()[1:]]
        return sum(fields), fields[3] + fields[4]  # total, idle + iowait
    total0, idle0 = sample()
    time.sleep(window)
    total1, idle1 = sample()
    return 1 - (idle1 - idle0) / max(1, total1 - total0)


def wait_until_idle(threshold=0.15, timeout=15):
    """Until the machine is idle again (what the previous run left, such as a
    browser's shutdown or its cache writes, would slow the next one): at most
    `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while busy_share() > threshold and time.monotonic() < deadline:
        pass


def start_display():
    number = 200 + os.getpid() % 300
    name = f":{number}"
    xvfb = subprocess.Popen(["Xvfb", name, "-screen", "0", "1280x1200x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            break
        time.sleep(0.05)
    env = dict(os.environ, DISPLAY=name)
    wm = subprocess.Popen(["openbox"], env=env, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return name, [wm, xvfb]


