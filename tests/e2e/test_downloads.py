"""Downloads as a user meets them: what a page offers for download lands in
the user's download folder under a safe name, never over another file, with a
notice on the screen, and a download that breaks off leaves nothing under the
name it would have had.

Runs as root in a private network and mount namespace (page_site.private_network).
Needs VANU_BINARY (the test build, whose start page is on the build's site
port). Screenshots land in VANU_E2E_ARTIFACTS.
"""

import hashlib
import html
import http.server
import os
import re
import threading
import unittest
import urllib.parse

import harness
import page_site
from observers import PATIENCE, SITE_PORT, ProgramTestCase, close_shared_desktop

START_URL = f"http://127.0.0.1:{SITE_PORT}/exeIndex.php"
NOTICE_TITLE = "下载"
# Distinct bytes, so that a file cut short or put together wrongly shows.
PAYLOAD = hashlib.shake_256(b"vanu downloads").digest(300_000)
# A dropped download sends this much of the size it announces, then stops.
SENT_BEFORE_DROP = 100_000
FOLDER_NAME = "收到的文件"
FAKE_FILE_MANAGER = """#!/bin/sh
printf '%s\\n' "$@" >> "{record}"
"""


# The start page's links, one band of the view each: (href, the value of a
# `download` attribute or None).
LINKS = [
    ("/att?name=report.pdf", None),
    ("/att?name=" + urllib.parse.quote("视频 01.mp4"), None),
    ("/raw/table.dat", None),
    ("/raw/ignored.dat", "chosen.txt"),
    ("/att?name=" + urllib.parse.quote("../../x"), None),
    ("/att?name=" + urllib.parse.quote("/etc/passwd"), None),
    ("/att?name=.bashrc", None),
    ("/drop?name=broken.bin", None),
    ("/att?name=broken.bin", None),
]
BAND = 60


class DownloadSite:
    """The start page holds the LINKS, each a band across the view.

    /att?name=N   PAYLOAD as an attachment named N
    /raw/NAME     PAYLOAD in a type that no engine shows, without a name
    /drop?name=N  an attachment announced whole, cut off after SENT_BEFORE_DROP
                  bytes once `release` is set
    """

    def __init__(self):
        self.release = threading.Event()
        self.drops_started = threading.Semaphore(0)
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(url.query))
                if url.path == "/exeIndex.php":
                    self.page()
                elif url.path == "/att":
                    self.payload(attachment=query["name"])
                elif url.path.startswith("/raw/"):
                    self.payload()
                elif url.path == "/drop":
                    self.drop(query["name"])
                else:
                    self.send_error(404)

            def page(self):
                links = "".join(
                    f'<a href="{html.escape(href)}"'
                    + ("" if download is None else f' download="{html.escape(download)}"')
                    + f' style="position:fixed;left:0;right:0;top:{i * BAND}px;height:{BAND}px;'
                    f'background:#{"9ab" if i % 2 else "bcd"}">{html.escape(href)}</a>'
                    for i, (href, download) in enumerate(LINKS))
                body = ('<!doctype html><meta charset="utf-8"><title>downloads</title>'
                        f'<body style="margin:0">{links}').encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def head(self, length, attachment=None):
                self.send_response(200)
                self.send_header("Content-Type", "application/x-vanu-unshowable")
                self.send_header("Content-Length", str(length))
                self.send_header("Cache-Control", "no-store")
                if attachment is not None and attachment.isascii():
                    self.send_header("Content-Disposition", f'attachment; filename="{attachment}"')
                elif attachment is not None:
                    self.send_header("Content-Disposition", "attachment; filename*=UTF-8''"
                                     + urllib.parse.quote(attachment))
                self.end_headers()

            def payload(self, attachment=None):
                self.head(len(PAYLOAD), attachment)
                self.wfile.write(PAYLOAD)

            def drop(self, name):
                self.head(len(PAYLOAD), name)
                self.wfile.write(PAYLOAD[:SENT_BEFORE_DROP])
                self.wfile.flush()
                site.drops_started.release()
                site.release.wait(PATIENCE)
                self.close_connection = True
                self.connection.shutdown(2)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", SITE_PORT), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


class DownloadTestCase(ProgramTestCase):

    def setUp(self):
        super().setUp()
        self.recorder = self.record()
        self.site = DownloadSite()
        self.addCleanup(self.site.close)

    def start_on_page(self, env=None):
        program = self.start(env)
        window = program.main_window(PATIENCE)
        program.wait_for_log_line(re.escape(f"[page:finished] {START_URL}") + "$", PATIENCE)
        return program, window

    def private_folder(self):
        """A download folder named in the user's own user-dirs.dirs; the
        environment that points the program at it."""
        config = os.path.join(self.home, "config")
        os.makedirs(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as f:
            f.write(f'XDG_DOWNLOAD_DIR="$HOME/{FOLDER_NAME}"\n')
        return os.path.join(self.home, FOLDER_NAME), {"XDG_CONFIG_HOME": config}

    def download(self, window, href, download=None):
        """Follows the page's link to `href` with a real click."""
        self.click(window, 100, LINKS.index((href, download)) * BAND + BAND // 2)

    def wait_for_files(self, folder, names):
        """Waits until `folder` holds exactly `names` (hidden files too)."""
        def present():
            return sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        try:
            harness.wait_until(lambda: present() == sorted(names), PATIENCE,
                               f"exactly {sorted(names)} in {folder}")
        except TimeoutError as error:
            raise AssertionError(f"{error}; there are {present()}") from None

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def notices(self, program):
        return [w for w in self.recorder.windows(pid=program.pid, name=NOTICE_TITLE)
                if self.recorder.is_mapped(w)]

    def wait_for_notice(self, program, window):
        notice = harness.wait_until(lambda: self.notices(program), PATIENCE, "the download notice")
        self.assertEqual(len(notice), 1, "one notice per window")
        self.assertNotEqual(notice[0], window)
        transient_for = self.desktop.prop(notice[0], "WM_TRANSIENT_FOR") or ""
        self.assertIn(hex(window), transient_for, "the notice belongs to the main window")
        return notice[0]


class SavedDownloadsTest(DownloadTestCase):

    def test_the_same_attachment_twice_gives_two_whole_files_the_second_numbered(self):
        folder, env = self.private_folder()
        self.assertFalse(os.path.exists(folder))
        program, window = self.start_on_page(env)
        self.download(window, "/att?name=report.pdf")
        self.wait_for_files(folder, ["report.pdf"])
        notice = self.wait_for_notice(program, window)
        self.desktop.screenshot("notice-after-one.png")
        self.download(window, "/att?name=report.pdf")
        self.wait_for_files(folder, ["report.pdf", "report (1).pdf"])
        for name in ("report.pdf", "report (1).pdf"):
            self.assertEqual(self.read(os.path.join(folder, name)), PAYLOAD, name)
        self.assertEqual(self.notices(program), [notice])
        self.desktop.screenshot("notice-after-two.png")
        # Nothing was opened, the page is where it was, the program runs on:
        # each download's load ends under its own address and the start page
        # is not loaded again.
        self.assertIsNone(program.process.poll())
        attachment = urllib.parse.urljoin(START_URL, "/att?name=report.pdf")
        lines = program.log_lines()
        self.assertEqual(lines[-1], f"[native] [page:finished] {attachment}")
        self.assertEqual(lines.count(f"[native] [page:started] {START_URL}"), 1)

    def test_every_kind_of_download_lands_in_the_folder_under_a_safe_name(self):
        # No user-dirs.dirs: the folder is ~/Downloads, made on first use.
        folder = os.path.join(self.home, "Downloads")
        program, window = self.start_on_page()
        cases = [
            # (what the page offers, the link, its download attribute, the saved name)
            ("an attachment", "/att?name=" + urllib.parse.quote("视频 01.mp4"), None, "视频 01.mp4"),
            ("a type no engine shows", "/raw/table.dat", None, "table.dat"),
            ("a download link", "/raw/ignored.dat", "chosen.txt", "chosen.txt"),
            ("a name going up", "/att?name=" + urllib.parse.quote("../../x"), None, "x"),
            ("an absolute name", "/att?name=" + urllib.parse.quote("/etc/passwd"), None, "passwd"),
            ("a hidden name", "/att?name=.bashrc", None, "bashrc"),
        ]
        with open("/etc/passwd", "rb") as f:
            passwd = f.read()
        above = os.path.join(os.path.dirname(self.home), "x")
        self.assertFalse(os.path.exists(above))
        saved = []
        for what, href, attribute, name in cases:
            with self.subTest(what):
                self.download(window, href, attribute)
                saved.append(name)
                self.wait_for_files(folder, saved)
                self.assertEqual(self.read(os.path.join(folder, name)), PAYLOAD)
        self.wait_for_notice(program, window)
        for name in ("x", "passwd"):
            self.assertEqual([os.path.join(root, name) for root, _, files in os.walk(self.home)
                              if name in files], [os.path.join(folder, name)])
        self.assertFalse(os.path.exists(above))
        with open("/etc/passwd", "rb") as f:
            self.assertEqual(f.read(), passwd)

    def test_the_notice_opens_the_folder_and_never_the_file(self):
        folder, env = self.private_folder()
        record = os.path.join(self.home, "opened.txt")
        manager = os.path.join(self.home, "file-manager")
        with open(manager, "w", encoding="utf-8") as f:
            f.write(FAKE_FILE_MANAGER.format(record=record))
        os.chmod(manager, 0o755)
        data = os.path.join(self.home, "data")
        os.makedirs(os.path.join(data, "applications"))
        with open(os.path.join(data, "applications", "vanu-files.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Files\nExec={manager} %U\n"
                    "MimeType=inode/directory;application/x-vanu-unshowable;\n")
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ninode/directory=vanu-files.desktop\n"
                    "application/x-vanu-unshowable=vanu-files.desktop\n")
        program, window = self.start_on_page(dict(env, XDG_DATA_HOME=data))
        self.download(window, "/att?name=report.pdf")
        self.wait_for_files(folder, ["report.pdf"])
        notice = self.wait_for_notice(program, window)
        self.assertFalse(os.path.exists(record), "something was opened before the click")
        # The finished row's button, bottom right in the notice.
        _, _, width, height = self.desktop.geometry(notice)
        self.desktop.screenshot("notice-before-open.png")
        self.click(notice, width - 45, height - 28)
        harness.wait_until(lambda: os.path.exists(record), PATIENCE, "the folder to be opened")
        with open(record, encoding="utf-8") as f:
            opened = f.read().splitlines()
        # A file manager gets the folder as a path or as a file URI.
        self.assertEqual([urllib.parse.unquote(re.sub("^file://", "", item)) for item in opened],
                         [folder])


class BrokenDownloadTest(DownloadTestCase):

    def test_a_download_that_does_not_complete_leaves_nothing_under_its_name(self):
        folder, env = self.private_folder()
        program, window = self.start_on_page(env)
        for way in ("cancelled in the notice", "dropped by the server"):
            with self.subTest(way):
                self.download(window, "/drop?name=broken.bin")
                self.assertTrue(self.site.drops_started.acquire(timeout=PATIENCE))
                notice = self.wait_for_notice(program, window)
                # While the bytes come in, they are not under the final name.
                harness.wait_until(lambda: os.path.isdir(folder) and os.listdir(folder),
                                   PATIENCE, "the download to begin writing")
                self.assertNotIn("broken.bin", os.listdir(folder))
                self.desktop.screenshot(f"notice-while-{way.split()[0]}.png")
                if way == "cancelled in the notice":
                    # The running download's button, bottom right in the notice.
                    _, _, width, height = self.desktop.geometry(notice)
                    self.click(notice, width - 45, height - 28)
                else:
                    self.site.release.set()
                # The download is gone without a trace.
                self.wait_for_files(folder, [])
                self.desktop.screenshot(f"notice-after-{way.split()[0]}.png")
        # The same name is still free: a whole download takes it unnumbered.
        self.download(window, "/att?name=broken.bin")
        self.wait_for_files(folder, ["broken.bin"])
        self.assertEqual(self.read(os.path.join(folder, "broken.bin")), PAYLOAD)
        self.assertIsNone(program.process.poll())


def tearDownModule():
    close_shared_desktop()


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
