#!/usr/bin/python3
"""The page script's added cost per document, inside the engine.

Serves a page of 20 nested frames on loopback and runs page_script_cost, which
loads it again and again in a view with the page script and in one without.

    bench/page_script_cost.py [--build build] [--rounds 60]
"""

import argparse
import http.server
import os
import shutil
import subprocess
import tempfile
import threading

from benchlib import ENGINE_ENV, start_display

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEPTH = 20
PORT = 47890


class NestedFrames(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        depth = int(self.path.rsplit("=", 1)[1]) if "=" in self.path else DEPTH
        inner = f'<iframe src="/frame?d={depth - 1}"></iframe>' if depth > 0 else ""
        body = (f"<!doctype html><html><head><title>{depth}</title></head>"
                f"<body><p>frame {depth}</p>{inner}</body></html>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=60)
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), NestedFrames)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    name, servers = start_display()
    home = tempfile.mkdtemp(prefix="vanu-bench-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home)
    try:
        subprocess.run([os.path.join(args.build, "bench", "page_script_cost"),
                        f"http://127.0.0.1:{PORT}/frame?d={DEPTH}", str(DEPTH + 1),
                        str(args.rounds)], env=env, check=True, timeout=600,
                       stderr=subprocess.DEVNULL)
    finally:
        server.shutdown()
        for process in servers:
            process.terminate()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
