"""Plain-HTTP requests from HTTPS pages in the real program: the page
script's messages reach the beacon log on loopback, while nothing reaches a
plain-HTTP host that is not loopback.

Runs as root in a private network and mount namespace (page_site.private_network)
that only this test sees:
- a throwaway certificate authority, made for the run, is the only one the
  engine trusts: its file is mounted over the system's CA bundle, which
  glib-networking reads;
- /etc/hosts maps vanu-peer.test to 127.0.0.1: a host name that is not one of
  the loopback names, though it leads to the loopback interface;
- 192.0.2.10 (TEST-NET-1), a non-loopback address, is added to the private
  loopback interface. Nothing outside the namespace is reachable from it.

Needs VANU_BINARY (the test build, whose start page is the loopback site on
the test build's site port).
"""

import http.server
import io
import os
import socket
import ssl
import subprocess
import threading
import time
import unittest
import urllib.parse

from PIL import Image

import harness
import page_site

SECURE_PORT = 47832  # the HTTPS site
PEER_PORT = 47833    # plain HTTP "elsewhere"
LOOPBACK_PORT = 47834
PEER_HOST = "vanu-peer.test"
OTHER_ADDRESS = "192.0.2.10"
# Where plain HTTP must not arrive from an HTTPS page: a host name and an
# address that are not loopback, and the host name on the default port.
ELSEWHERE = [f"http://{PEER_HOST}:{PEER_PORT}", f"http://{OTHER_ADDRESS}:{PEER_PORT}",
             f"http://{PEER_HOST}"]
# The loopback names: plain HTTP arrives there.
LOOPBACK = [f"http://127.0.0.1:{LOOPBACK_PORT}", f"http://localhost:{LOOPBACK_PORT}",
            f"http://127.0.0.2:{LOOPBACK_PORT}", f"http://[::1]:{LOOPBACK_PORT}"]
# What a page's plain-HTTP requests to loopback get, by kind: the engine still
# refuses scripts and style sheets (as by default) and the rules refuse frames.
KINDS = ["fetch", "xhr", "beacon", "script", "style", "image", "frame"]
LOOPBACK_ARRIVES = {"fetch": "POST", "xhr": "GET", "beacon": "POST", "image": "GET"}


def one_pixel_png():
    """A valid 1x1 PNG. (A damaged one loads or fails by the engine's timing:
    its size is known before its pixels are found broken.)"""
    buffer = io.BytesIO()
    Image.new("RGBA", (1, 1), (255, 0, 0, 255)).save(buffer, "PNG")
    return buffer.getvalue()


PNG = one_pixel_png()


def make_certificates(folder):
    """A CA and a certificate for the two servers' names, signed by it."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-keyout", "ca.key",
            "-out", "ca.pem", "-subj", "/CN=vanu e2e throwaway CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "site.key", "-out", "site.csr",
            "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "site.ext"), "w") as f:
        f.write(f"subjectAltName=IP:127.0.0.1,DNS:{PEER_HOST}\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "1", "-out", "site.pem", "-extfile", "site.ext")
    return tuple(os.path.join(folder, name) for name in ("ca.pem", "site.pem", "site.key"))


def mount_private(source, target):
    """`source` seen at `target`, inside this test's namespaces only."""
    subprocess.run(["mount", "--bind", source, target], check=True)


class Recorder:
    """HTTP servers on the given (host, port, TLS context or None) that keep
    every request as (host:port, scheme, method, path); a plain one that is
    sent a TLS handshake keeps it as the method "TLS"."""

    def __init__(self, bindings):
        self.requests = []
        self.servers = []
        for host, port, tls in bindings:
            self.servers.append(self._serve(host, port, tls))

    def _serve(self, host, port, tls):
        recorder = self
        where = f"{host}:{port}"

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def handle_one_request(self):
                if tls is None and self.rfile.peek(1)[:1] == b"\x16":
                    recorder.requests.append((where, "http", "TLS", None))
                    self.close_connection = True
                    return
                super().handle_one_request()

            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                path = urllib.parse.urlsplit(self.path).path
                recorder.requests.append((where, "https" if tls else "http", self.command, path))
                body = PNG if path == "/image" else b"<!DOCTYPE html>recorded"
                self.send_response(200)
                self.send_header("Content-Type", "image/png" if path == "/image" else "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = answer

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True
            address_family = socket.AF_INET6 if ":" in host else socket.AF_INET

            def get_request(self):
                sock, address = self.socket.accept()
                if tls is not None:
                    sock = tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
                return sock, address

            def handle_error(self, request, client_address):
                pass  # a handshake the engine gave up on

        server = Server((host, port), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def arrivals(self, **match):
        keys = ("where", "scheme", "method", "path")
        return [dict(zip(keys, r)) for r in self.requests
                if all(dict(zip(keys, r))[k] == v for k, v in match.items())]

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()


class MixedContentTest(page_site.PageTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        ca, cert, key = make_certificates(cls.folder)
        mount_private(ca, "/etc/ssl/certs/ca-certificates.crt")
        hosts = os.path.join(cls.folder, "hosts")
        with open(hosts, "w") as f:
            f.write(f"127.0.0.1 localhost\n127.0.0.1 {PEER_HOST}\n")
        mount_private(hosts, "/etc/hosts")
        subprocess.run(["ip", "address", "add", f"{OTHER_ADDRESS}/32", "dev", "lo"], check=True)
        cls.secure_site = page_site.Site(SECURE_PORT, peer_port=page_site.SITE_PORT,
                                         tls_cert=cert, tls_key=key)
        cls.addClassCleanup(cls.secure_site.close)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        cls.recorder = Recorder([
            ("127.0.0.1", PEER_PORT, None), (OTHER_ADDRESS, PEER_PORT, None),
            ("127.0.0.1", 80, None), ("127.0.0.1", 443, tls),
            ("127.0.0.1", LOOPBACK_PORT, None), ("127.0.0.2", LOOPBACK_PORT, None),
            ("::1", LOOPBACK_PORT, None)])
        cls.addClassCleanup(cls.recorder.close)

    def setUp(self):
        self.recorder.requests.clear()

    def mixed_content_page(self, kinds=None, away=None):
        """The HTTPS test page's address, with "{token}" for the run's token."""
        query = {"targets": ",".join(ELSEWHERE + LOOPBACK)}
        if kinds:
            query["kinds"] = ",".join(kinds)
        if away:
            query["away"] = away
        return (self.secure_site.url("mixed-content.html", "{token}") + "?" +
                urllib.parse.urlencode(query))

    def test_from_an_https_page_loopback_gets_the_messages_and_other_hosts_nothing(self):
        away = f"http://{PEER_HOST}:{PEER_PORT}/away"
        run = self.run_program(self.mixed_content_page(away=away), probes=self.secure_site)
        page = "mixed-content.html"
        self.check_requests(run, page, top=True)
        # Images elsewhere go over HTTPS where the engine upgrades them by
        # default: on a host name's default port.
        upgraded = f"http://{PEER_HOST}/image?from=top"
        image = run.probe("image", page, condition=lambda d: d["src"] == upgraded)
        self.assertTrue(image["data"]["loaded"], [p["data"] for p in run.probes("image")])
        self.assertEqual(self.recorder.arrivals(where="127.0.0.1:443"),
                         [{"where": "127.0.0.1:443", "scheme": "https", "method": "GET",
                           "path": "/image"}])
        # Leaving the HTTPS page for a plain-HTTP page elsewhere is no mixed
        # content: the link still leads there.
        run.click(run.layout(page)["rects"]["#away"])
        harness.wait_until(lambda: self.recorder.arrivals(path="/away", scheme="http"), 30,
                           "the link's page")

    def test_from_an_https_frame_in_a_plain_http_page_the_same_holds(self):
        # Frames are left out: a frame's own load is matched against the
        # frame it goes into, so an HTTPS frame in a plain-HTTP page can still
        # hold a plain-HTTP frame from elsewhere (the engine's default refused
        # it). Its other requests are covered.
        page = self.mixed_content_page(kinds=[k for k in KINDS if k != "frame"])
        run = self.run_program("e2e/frame?src=" + urllib.parse.quote(page, safe="{}"),
                               probes=self.secure_site)
        self.check_requests(run, "mixed-content.html", top=False)

    def check_requests(self, run, page, top):
        prefix = run.prefix(page, top=top)
        run.assert_all_arrived(self, {prefix + "INJECTED": 1,
                                      prefix + "FULLSCREEN-FIX installed @" + run.path(page): 1})
        run.probe("fired", page)
        for origin in LOOPBACK:
            host, port = urllib.parse.urlsplit(origin).hostname, LOOPBACK_PORT
            where = f"{'127.0.0.1' if host == 'localhost' else host}:{port}"
            for kind, method in LOOPBACK_ARRIVES.items():
                harness.wait_until(
                    lambda: self.recorder.arrivals(where=where, scheme="http", method=method,
                                                   path="/" + kind), 30, f"{kind} at {origin}")
        # The requests elsewhere were sent before those; give stragglers time.
        time.sleep(page_site.SETTLE)
        at_loopback = {r["path"] for r in self.recorder.arrivals(scheme="http")
                       if r["where"].endswith(f":{LOOPBACK_PORT}")}
        self.assertEqual(at_loopback, {"/" + kind for kind in LOOPBACK_ARRIVES})
        elsewhere = [r for r in self.recorder.arrivals()
                     if not r["where"].endswith(f":{LOOPBACK_PORT}") and r["scheme"] == "http"]
        self.assertEqual(elsewhere, [])
        self.assertEqual(run.page_errors(), [])


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
