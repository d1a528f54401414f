"""Installer harness: the test build of the installer in a fresh Wine prefix,
with a loopback stand-in for the server of the engine runtime's bootstrapper.

An InstallerPrefix is a wine_harness Prefix with the installer's places in
it (install folder, Start menu, data folder, debug log) and the registry read
back through `reg export`. A BootstrapperServer answers the test build's
bootstrapper address on 127.0.0.1 with whatever the test sets and records
every request.
"""

import getpass
import http.server
import os
import subprocess
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from wine_harness import Desktop, Prefix, artifact_path, program_path, wait_until  # noqa: E402,F401

INSTALLER = program_path("VANU_INSTALLER")
PREVIOUS_INSTALLER = program_path("VANU_PREVIOUS_INSTALLER")
INSTALLED_PROGRAM = program_path("VANU_INSTALLED_PROGRAM")
PREVIOUS_PROGRAM = program_path("VANU_PREVIOUS_PROGRAM")
LOADER = program_path("VANU_WEBVIEW2_LOADER")
STANDIN = program_path("VANU_BOOTSTRAPPER_STANDIN")
FETCHER = program_path("VANU_FETCH_BOOTSTRAPPER")
BOOTSTRAPPER_URL = os.environ["VANU_TEST_BOOTSTRAPPER_URL"]

UNINSTALL_LIST = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL_KEY = UNINSTALL_LIST + r"\com.vanu.app"
RUNTIME_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
# Where the runtime's installer registers it: per machine (64-bit Windows)
# and per user.
RUNTIME_KEYS = {
    "machine": "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\" + RUNTIME_CLIENT,
    "user": "HKEY_CURRENT_USER\\Software\\" + RUNTIME_CLIENT,
}
PRODUCT = "瓦努"
# The installer's lines (its details, and install.log).
RUNTIME_FOUND = "已找到 WebView2 运行时，版本 "
RUNTIME_DOWNLOADING = "未找到 WebView2 运行时，正在下载其安装程序：" + BOOTSTRAPPER_URL
RUNTIME_RUNNING = "正在运行 WebView2 运行时安装程序……"
RUNTIME_INSTALLED = "WebView2 运行时已安装，版本 120.0.2210.91。"
STILL_MISSING = ("WebView2 运行时仍未安装，瓦努需要它才能运行。瓦努已安装；请从 "
                 "https://developer.microsoft.com/microsoft-edge/webview2/ 下载并安装 WebView2 运行时。")


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def windows_path(path):
    """A Linux path as the prefix's programs see it (Z: is the Linux root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def parse_reg_export(text):
    """{key: {value name: value}} from a .reg file's text: strings and dwords."""
    keys, values = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], {})
        elif values is not None and line.startswith('"'):
            name, _, data = line[1:].partition('"=')
            if data.startswith("dword:"):
                values[name] = int(data[len("dword:"):], 16)
            else:
                values[name] = data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    return keys


class InstallerPrefix(Prefix):
    """A fresh prefix with the installer's places named."""

    def user_dir(self, *parts):
        return os.path.join(self.path, "drive_c", "users", getpass.getuser(), *parts)

    def local_app_data(self, *parts):
        return self.user_dir("AppData", "Local", *parts)

    def default_install_dir(self, *parts):
        return self.local_app_data("Programs", "vanu", *parts)

    def shortcut(self):
        return self.user_dir("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                             "Programs", PRODUCT + ".lnk")

    def to_linux(self, path):
        """A C: path of the prefix as a Linux path."""
        drive, _, rest = path.partition(":\\")
        assert drive.upper() == "C", path
        return os.path.join(self.path, "drive_c", *rest.split("\\"))

    def run(self, program, *args, env=None, timeout=300):
        """Runs a program to its end; returns (exit status, standard output)."""
        result = subprocess.run(self.command(program, *args), env={**self.env(), **(env or {})},
                                capture_output=True, timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8", errors="replace")

    def install(self, installer=INSTALLER, *args, env=None):
        """A silent install, which ends when the installer has finished."""
        status, _ = self.run(installer, "/S", *args, env=env)
        if status != 0:
            raise AssertionError(f"the silent install ended with {status}")

    def registry(self, key):
        """The key and its subkeys as {key: {name: value}}, or None without the key."""
        out = artifact_path("reg-export.reg")
        if os.path.exists(out):
            os.remove(out)
        status, _ = self.run("reg", "export", key, windows_path(out), "/y")
        if status != 0:
            return None
        with open(out, encoding="utf-16") as exported:
            return parse_reg_export(exported.read())

    def uninstall_entry(self):
        keys = self.registry(UNINSTALL_KEY)
        return None if keys is None else keys[UNINSTALL_KEY]

    def set_runtime(self, where, version):
        self.run_and_wait(["reg", "add", RUNTIME_KEYS[where], "/v", "pv", "/t", "REG_SZ",
                           "/d", version, "/f"])

    def remove_runtime(self):
        for key in RUNTIME_KEYS.values():
            self.run("reg", "delete", key, "/f")

    def install_log(self, install_dir=None):
        path = os.path.join(install_dir or self.default_install_dir(), "install.log")
        with open(path, encoding="utf-16") as log:
            return log.read().splitlines()

    def files(self):
        """Every file and folder under drive_c, less the user's temporary folder
        (Wine's C:\\users\\NAME\\Temp, Windows' AppData\\Local\\Temp): the
        uninstaller runs from a copy of itself there, which it cannot remove
        while it runs, and nothing there is installed."""
        drive = os.path.join(self.path, "drive_c")
        temp = {self.user_dir("Temp"), self.user_dir("AppData", "Local", "Temp")}
        found = set()
        for folder, subfolders, names in os.walk(drive):
            if folder in temp:
                subfolders.clear()
                continue
            for name in subfolders + names:
                found.add(os.path.relpath(os.path.join(folder, name), drive))
        return found


class BootstrapperServer:
    """Serves on 127.0.0.1 at the test build's bootstrapper port: `answers`
    maps a path to (status, body, headers), and the bootstrapper's path is
    set with answer(); other paths get 404. Every request's path is recorded."""

    def __init__(self):
        url = urllib.parse.urlsplit(BOOTSTRAPPER_URL)
        assert url.hostname == "127.0.0.1", BOOTSTRAPPER_URL
        self.port = url.port
        self.path = url.path
        self.answers = {}
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the base class's name)
                server.requests.append(self.path)
                status, body, headers = server.answers.get(self.path, (404, b"", {}))
                self.send_response(status)
                for name, value in {"Content-Type": "application/octet-stream",
                                    "Content-Length": str(len(body)), **headers}.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def answer(self, status, body=b"", headers=None, path=None):
        self.answers[path or self.path] = (status, body, headers or {})

    def reset(self):
        self.answers.clear()
        self.requests.clear()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
