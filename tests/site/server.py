#!/usr/bin/env python3
"""Loopback test site for vanu: behaves, towards the shell, like the real site.

Its start page /exeIndex.php is a frameset whose sub-frame holds a video-js
style player, with pop-up links, window.open calls, nested and slow frames;
other pages are hostile to injected scripts. tests/site/README.md lists the
pages. Python 3 standard library only.

Run it:      tests/site/server.py [--port 47801] [--verbose]
             tests/site/server.py --port 47802 --tls-cert C --tls-key K   (HTTPS)
Import it:   from server import start_site
             with start_site(47801) as site: ... site.url("/exeIndex.php") ...

Dynamic routes (everything else is a file under www/):
  /slow?ms=N&page=NAME&stage=headers|body
        serves www/NAME (default slow.html) after N ms (default 1500, at most
        30000); stage=body sends the headers at once and delays only the body.
  /frameset?src=PAGE
        a frameset with a 40 px bar frame over PAGE (a relative URL), the
        setting of the real site's player, for any page.
  /probe   (POST a JSON body, or GET with a query)
        records what a page reports about itself (site.js: siteReport).
  /probes?since=N&token=T
        the recorded probes as JSON: {"next": N, "probes": [...]}.
  /u/<token>/...
        any path of the site under a prefix of the test's choosing; the pages
        use relative URLs, so a whole frame tree stays under it. The page
        script reports location.pathname, so a test tells its own messages
        from any other by the prefix. Probes posted there carry the token.

Text files may use @SITE_HTTP@, @SITE_HTTPS@ and @SITE_ORIGIN@: the origins of
the site over HTTP and HTTPS, and of this server.
"""

import argparse
import html
import json
import os
import re
import signal
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

HOST = "127.0.0.1"
DEFAULT_PORT = 47801
DEFAULT_TLS_PORT = 47802
WWW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "www")

CONTENT_TYPES = {
    ".php": "text/html; charset=utf-8",
    ".html": "text/html; charset=utf-8",
    ".xhtml": "application/xhtml+xml; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
}
TEMPLATED = {".php", ".html", ".xhtml", ".js", ".css"}
TOKEN_PREFIX = re.compile(r"^/u/([A-Za-z0-9_.-]{1,64})(/.*)$")
SAFE_FRAME_SRC = re.compile(r"^[A-Za-z0-9_.-]+(\?[A-Za-z0-9_.=&%-]*)?$")
MAX_DELAY_MS = 30000


class SiteServer(ThreadingHTTPServer):
    """The site on one port, HTTP or HTTPS; start it with start_site()."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port=DEFAULT_PORT, *, tls_cert=None, tls_key=None, verbose=False,
                 peer_port=None, www=WWW):
        super().__init__((HOST, port), SiteHandler)
        self.port = self.server_address[1]
        self.tls = None
        if tls_cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(tls_cert, tls_key)
        self.scheme = "https" if self.tls else "http"
        self.verbose = verbose
        self.www = www
        if self.tls:
            http_port, https_port = peer_port or DEFAULT_PORT, self.port
        else:
            http_port, https_port = self.port, peer_port or DEFAULT_TLS_PORT
        self.templates = {
            b"@SITE_HTTP@": ("http://%s:%d" % (HOST, http_port)).encode(),
            b"@SITE_HTTPS@": ("https://%s:%d" % (HOST, https_port)).encode(),
            b"@SITE_ORIGIN@": self.origin.encode(),
        }
        self._probes = []
        self._probes_lock = threading.Lock()
        self._thread = None

    @property
    def origin(self):
        return "%s://%s:%d" % (self.scheme, HOST, self.port)

    def url(self, path="/exeIndex.php", token=None):
        """Absolute URL of a path of the site, under /u/<token>/ if a token is given."""
        if not path.startswith("/"):
            path = "/" + path
        return self.origin + ("/u/" + token if token else "") + path

    # Probes: what pages report about themselves (site.js).
    def add_probe(self, token, entry):
        with self._probes_lock:
            entry["seq"] = len(self._probes)
            entry["token"] = token
            entry["time"] = time.time()
            self._probes.append(entry)

    def probes(self, since=0, token=None):
        with self._probes_lock:
            found = [p for p in self._probes[since:] if token is None or p["token"] == token]
            return len(self._probes), found

    # TLS: the handshake runs in the connection's own thread, not in accept().
    def get_request(self):
        sock, addr = self.socket.accept()
        if self.tls:
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        if self.verbose:
            super().handle_error(request, client_address)

    # Life cycle.
    def start(self):
        self._thread = threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.1},
                                        name="test-site-%d" % self.port, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._thread:
            self.shutdown()
            self._thread.join()
            self._thread = None
        self.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start_site(port=DEFAULT_PORT, **options):
    """Starts the site on 127.0.0.1:port in a background thread and returns the
    SiteServer; stop it with .stop() or use it as a context manager. Port 0
    picks a free port (see .port). Options: tls_cert, tls_key, verbose,
    peer_port (the port of the other scheme's site, for absolute links), www."""
    return SiteServer(port, **options).start()


class SiteHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "vanu-test-site"
    sys_version = ""

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        if self.server.verbose:
            sys.stderr.write("%s %s\n" % (self.log_date_time_string(), format % args))

    # Helpers.
    def _answer(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _read_body(self):
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            length = 0
        return self.rfile.read(min(length, 1 << 20)) if length > 0 else b""

    def _route(self):
        parts = urlsplit(self.path)
        token, path = None, parts.path
        m = TOKEN_PREFIX.match(path)
        if m:
            token, path = m.group(1), m.group(2)
        return token, path, parse_qs(parts.query)

    def _file(self, name):
        """Bytes and content type of www/name, or None if there is no such file."""
        full = os.path.normpath(os.path.join(self.server.www, name.lstrip("/")))
        if not full.startswith(os.path.join(self.server.www, "")) or not os.path.isfile(full):
            return None
        ext = os.path.splitext(full)[1].lower()
        with open(full, "rb") as f:
            data = f.read()
        if ext in TEMPLATED:
            for key, value in self.server.templates.items():
                data = data.replace(key, value)
        return data, CONTENT_TYPES.get(ext, "application/octet-stream")

    # Methods.
    def do_GET(self):
        token, path, query = self._route()
        if path == "/slow":
            self._slow(query)
        elif path == "/frameset":
            self._frameset(query)
        elif path == "/probe":
            fields = {k: v[-1] for k, v in query.items()}
            self._probe(token, fields.pop("kind", None), fields.pop("page", None), fields)
        elif path == "/probes":
            self._list_probes(query)
        elif path == "/favicon.ico":
            self._answer(204)  # no icon, and no 404 in the engine's console either
        else:
            found = self._file("exeIndex.php" if path == "/" else path)
            if found is None:
                self._answer(404, b"not found\n")
            else:
                self._answer(200, *found)

    do_HEAD = do_GET

    def do_POST(self):
        token, path, _ = self._route()
        body = self._read_body()
        if path != "/probe":
            self._answer(404, b"not found\n")
            return
        try:
            report = json.loads(body.decode("utf-8")) if body else {}
        except ValueError:
            report = None
        if not isinstance(report, dict):
            report = {"data": body.decode("utf-8", errors="replace")}
        self._probe(token, report.get("kind"), report.get("page"), report.get("data"))

    def do_OPTIONS(self):
        self._answer(204, headers=[
            ("Access-Control-Allow-Origin", self.headers.get("Origin") or "*"),
            ("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
            ("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers") or "*"),
        ])

    # Routes.
    def _slow(self, query):
        try:
            ms = max(0, min(int(query.get("ms", ["1500"])[-1]), MAX_DELAY_MS))
        except ValueError:
            ms = 1500
        found = self._file(query.get("page", ["slow.html"])[-1])
        if found is None:
            self._answer(404, b"not found\n")
            return
        body, content_type = found
        if query.get("stage", ["headers"])[-1] != "body":
            time.sleep(ms / 1000.0)
            self._answer(200, body, content_type)
            return
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.flush()
        time.sleep(ms / 1000.0)
        if self.command != "HEAD":
            self.wfile.write(body)

    def _frameset(self, query):
        src = query.get("src", ["main.html"])[-1]
        if not SAFE_FRAME_SRC.match(src):
            self._answer(400, b"src must be a relative page name\n")
            return
        page = ("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head><meta charset=\"utf-8\">"
                "<title>frameset: %s</title></head>\n"
                "<frameset rows=\"40,*\" frameborder=\"0\" border=\"0\">\n"
                "  <frame src=\"bar.html\" name=\"bar\" id=\"bar-frame\" scrolling=\"no\" noresize>\n"
                "  <frame src=\"%s\" name=\"content\" id=\"content-frame\">\n"
                "</frameset>\n</html>\n") % (html.escape(src), html.escape(src, quote=True))
        self._answer(200, page.encode(), CONTENT_TYPES[".html"])

    def _probe(self, token, kind, page, data):
        entry = {"kind": kind, "page": page, "data": data, "referer": self.headers.get("Referer")}
        self.server.add_probe(token, entry)
        self._answer(204, headers=[("Access-Control-Allow-Origin", "*")])

    def _list_probes(self, query):
        try:
            since = max(0, int(query.get("since", ["0"])[-1]))
        except ValueError:
            since = 0
        token = query.get("token", [None])[-1]
        next_seq, found = self.server.probes(since, token)
        body = json.dumps({"next": next_seq, "probes": found}, ensure_ascii=False).encode()
        self._answer(200, body, "application/json", [("Access-Control-Allow-Origin", "*")])


def main(argv=None):
    parser = argparse.ArgumentParser(description="Loopback test site for vanu (127.0.0.1 only).")
    parser.add_argument("--port", type=int, default=None,
                        help="port (default %d, or %d with --tls-cert)" % (DEFAULT_PORT, DEFAULT_TLS_PORT))
    parser.add_argument("--host", default=HOST, choices=[HOST], help="always 127.0.0.1")
    parser.add_argument("--tls-cert", metavar="PEM", help="serve HTTPS with this certificate (chain)")
    parser.add_argument("--tls-key", metavar="PEM", help="the certificate's private key")
    parser.add_argument("--peer-port", type=int, default=None,
                        help="port of the site over the other scheme, used in the pages' absolute links "
                             "(default %d for HTTPS links, %d for HTTP links)" % (DEFAULT_TLS_PORT, DEFAULT_PORT))
    parser.add_argument("--verbose", action="store_true", help="log every request to standard error")
    args = parser.parse_args(argv)
    if bool(args.tls_cert) != bool(args.tls_key):
        parser.error("--tls-cert and --tls-key go together")
    port = args.port if args.port is not None else (DEFAULT_TLS_PORT if args.tls_cert else DEFAULT_PORT)
    try:
        site = SiteServer(port, tls_cert=args.tls_cert, tls_key=args.tls_key, verbose=args.verbose,
                          peer_port=args.peer_port)
    except (OSError, ssl.SSLError) as e:
        print("test site: cannot start on %s:%d: %s" % (HOST, port, e), file=sys.stderr)
        return 1
    print("test site: serving %s (start page %s)" % (site.origin, site.url()), file=sys.stderr, flush=True)
    try:
        site.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        site.server_close()
    return 0


def _interrupt(signum, frame):
    raise KeyboardInterrupt


if __name__ == "__main__":
    signal.signal(signal.SIGINT, _interrupt)
    signal.signal(signal.SIGTERM, _interrupt)
    sys.exit(main())
