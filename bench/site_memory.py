#!/usr/bin/python3
"""Memory after a minute on the site.

Runs the test build of vanu and WebKitGTK's MiniBrowser, one after the other,
each for 60 s on the loopback test site's start page, and prints the resident
memory of each whole process tree at the end, with the ratio vanu / MiniBrowser.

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

from benchlib import ENGINE_ENV, process_tree, resident_bytes, start_display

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


def memory_after(command, env, seconds):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(seconds)
        return resident_bytes(process_tree(process.pid))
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
        vanu = memory_after([os.path.join(args.build, "tests", "vanu-test")], env, args.seconds)
        mini = memory_after([MINIBROWSER, f"http://127.0.0.1:{port}/exeIndex.php"], env,
                            args.seconds)
    finally:
        site.stop()
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)
    print(f"memory of the process tree after {args.seconds:.0f} s on the test site: "
          f"vanu {vanu / 2**20:.1f} MiB, MiniBrowser {mini / 2**20:.1f} MiB, "
          f"ratio {vanu / mini:.2f} (target <= 1.10)")


if __name__ == "__main__":
    main()
