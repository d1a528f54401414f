#!/usr/bin/python3
"""Memory after a minute on the site, and CPU while it sits idle there.

Runs the test build of vanu and WebKitGTK's MiniBrowser, one after the other,
on the loopback test site's start page, and prints for each whole process
tree: the resident memory 60 s after the start, and the CPU time used while
the window sits idle from 10 s to 70 s after the start, each with its
comparison to MiniBrowser.

    bench/site_memory.py [--build build] [--seconds 60]
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from benchlib import ENGINE_ENV, cpu_seconds, process_tree, resident_bytes, start_display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
sys.path.insert(0, os.path.join(ROOT, "tests", "site"))
import server as test_site  # noqa: E402


def site_port(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("VANU_TEST_SITE_PORT:"):
                return int(line.split("=", 1)[1])
    return 47801


IDLE_FROM = 10  # seconds after the start: loaded, splash page gone


def memory_and_idle_cpu(command, env, seconds):
    """Resident bytes `seconds` after the start, and the CPU seconds used over
    the `seconds` that follow IDLE_FROM."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    start = time.monotonic()

    def until(moment):
        time.sleep(max(0.0, start + moment - time.monotonic()))
    try:
        until(IDLE_FROM)
        cpu_before = cpu_seconds(process_tree(process.pid))
        until(seconds)
        memory = resident_bytes(process_tree(process.pid))
        until(IDLE_FROM + seconds)
        return memory, cpu_seconds(process_tree(process.pid)) - cpu_before
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    port = site_port(args.build)
    site = test_site.start_site(port)
    name, servers = start_display()
    home = tempfile.mkdtemp(prefix="vanu-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home)
    try:
        vanu, vanu_cpu = memory_and_idle_cpu([os.path.join(args.build, "tests", "vanu-test")],
                                             env, args.seconds)
        mini, mini_cpu = memory_and_idle_cpu(
            [MINIBROWSER, "--geometry=800x1000", f"http://127.0.0.1:{port}/exeIndex.php"], env,
            args.seconds)
    finally:
        site.stop()
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)
    print(f"memory of the process tree after {args.seconds:.0f} s on the test site: "
          f"vanu {vanu / 2**20:.1f} MiB, MiniBrowser {mini / 2**20:.1f} MiB, "
          f"ratio {vanu / mini:.2f} (target <= 0.90)")
    # Target: at most MiniBrowser's share of one core plus one percentage point.
    vanu_share, mini_share = (100 * cpu / args.seconds for cpu in (vanu_cpu, mini_cpu))
    print(f"CPU of the process tree idle on the start page for {args.seconds:.0f} s: "
          f"vanu {vanu_share:.2f} % of one core, MiniBrowser {mini_share:.2f} %, difference "
          f"{vanu_share - mini_share:+.2f} points (target <= +1.00)")


if __name__ == "__main__":
    main()
