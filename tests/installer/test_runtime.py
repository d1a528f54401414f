#!/usr/bin/python3
"""The engine runtime step of a silent install, against a loopback stand-in
for the bootstrapper's server: a missing runtime makes the installer fetch
the bootstrapper and run it with the silent arguments; a download that fails
or is no program is reported and never run; a runtime already there, per
machine or per user, means no request at all; and the download rule of the
product refuses the plain HTTP that only the test build takes, on the first
address and on every redirect."""

import os
import unittest
import urllib.request

from installer_harness import (BOOTSTRAPPER_URL, FETCHER, RUNTIME_DOWNLOADING, RUNTIME_FOUND,
                               RUNTIME_INSTALLED, RUNTIME_RUNNING, STANDIN, STILL_MISSING,
                               BootstrapperServer, Desktop, InstallerPrefix, artifact_path,
                               read_bytes, windows_path)

FAILED_DOWNLOAD = "未能下载 WebView2 运行时安装程序："
NOT_A_PROGRAM = FAILED_DOWNLOAD + "下载的文件不是 Windows 程序，未运行它（not a Windows executable）"


def without_pe_signature(program):
    offset = int.from_bytes(program[0x3C:0x40], "little")
    return program[:offset] + b"NE\0\0" + program[offset + 4:]


class RuntimeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One prefix for the cases: each install is an upgrade over the last.
        cls.desktop = Desktop()
        cls.prefix = InstallerPrefix(cls.desktop)
        cls.server = BootstrapperServer()
        cls.standin = read_bytes(STANDIN)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.prefix.close()
        cls.desktop.close()

    def setUp(self):
        self.prefix.remove_runtime()
        self.server.reset()
        self.record = artifact_path("bootstrapper-arguments.txt")
        if os.path.exists(self.record):
            os.remove(self.record)

    def install(self, installs_runtime=False):
        self.prefix.install(env={"VANU_STANDIN_RECORD": windows_path(self.record),
                                 "VANU_STANDIN_INSTALLS": "1" if installs_runtime else "0"})
        self.assertTrue(os.path.exists(self.prefix.default_install_dir("vanu.exe")))
        return self.prefix.install_log()

    def bootstrapper_arguments(self):
        """What the stand-in recorded, or None when it never ran."""
        if not os.path.exists(self.record):
            return None
        with open(self.record, encoding="utf-8") as record:
            return record.read().splitlines()

    def test_missing_runtime_is_fetched_and_its_bootstrapper_run_silently(self):
        # (the stand-in installs the runtime, the runtime step's last lines)
        cases = [
            (True, [RUNTIME_INSTALLED]),
            (False, ["WebView2 运行时安装程序已结束，退出代码 1。", STILL_MISSING]),
        ]
        for installs, last_lines in cases:
            with self.subTest(installs_runtime=installs):
                self.setUp()
                self.server.answer(200, self.standin)
                log = self.install(installs_runtime=installs)
                self.assertEqual(self.server.requests, [self.server.path])
                self.assertEqual(self.bootstrapper_arguments(), ["/silent", "/install"])
                self.assertEqual(log[1:], [RUNTIME_DOWNLOADING, RUNTIME_RUNNING,
                                           *(["WebView2 运行时安装程序已结束，退出代码 0。"]
                                             if installs else []), *last_lines])

    def test_failed_download_is_reported_and_nothing_is_run(self):
        cases = [
            ("not found", (404, b"Not found"),
             FAILED_DOWNLOAD + "下载服务器返回了错误（HTTP 404）"),
            ("a web page", (200, b"<!DOCTYPE html><title>Sign in to the network</title>"),
             NOT_A_PROGRAM),
            ("MZ without a PE signature", (200, without_pe_signature(self.standin)),
             NOT_A_PROGRAM),
        ]
        for label, answer, reason in cases:
            with self.subTest(label):
                self.setUp()
                self.server.answer(*answer)
                log = self.install(installs_runtime=True)
                self.assertEqual(self.server.requests, [self.server.path])
                self.assertIsNone(self.bootstrapper_arguments())
                self.assertEqual(log[1:], [RUNTIME_DOWNLOADING, reason, STILL_MISSING])

    def test_runtime_already_there_is_not_downloaded(self):
        # (where the runtime is registered, its version, fetched): a version
        # of "" or 0.0.0.0 is what a removed runtime leaves behind.
        cases = [
            ("machine", "120.0.2210.91", False),
            ("user", "119.0.2151.97", False),
            ("machine", "0.0.0.0", True),
            ("user", "", True),
            ("user", "0.0.0.0", True),
        ]
        for where, version, fetched in cases:
            with self.subTest(where=where, version=version):
                self.setUp()
                self.server.answer(200, self.standin)
                self.prefix.set_runtime(where, version)
                log = self.install()
                if fetched:
                    # The same server, the same prefix: a request could have come.
                    self.assertEqual(self.server.requests, [self.server.path])
                    self.assertEqual(self.bootstrapper_arguments(), ["/silent", "/install"])
                    self.assertEqual(log[1], RUNTIME_DOWNLOADING)
                else:
                    self.assertEqual(self.server.requests, [])
                    self.assertIsNone(self.bootstrapper_arguments())
                    self.assertEqual(log[1:], [f"{RUNTIME_FOUND}{version}。"])

    def test_download_rule_of_the_product_and_of_the_test_build(self):
        """The fetcher alone: the product's rule refuses plain HTTP, even on
        loopback, before asking; the test build's takes it, and follows a
        redirect only to an address it takes too."""
        output = artifact_path("fetched.exe")
        moved = "/moved/MicrosoftEdgeWebview2Setup.exe"
        # 127.1 is 127.0.0.1 to the resolver, but not the address the rule names.
        elsewhere = f"http://127.1:{self.server.port}{moved}"
        test_rule = ["--allow-loopback-http"]
        # (rule, redirect to, exit status, detail, paths asked)
        cases = [
            ([], None, 3, "address not accepted", []),
            (test_rule, None, 0, "fetched", [self.server.path]),
            (test_rule, moved, 0, "fetched", [self.server.path, moved]),
            (test_rule, elsewhere, 3, "address not accepted", [self.server.path]),
        ]
        for rule, redirect, status, detail, asked in cases:
            with self.subTest(rule=rule, redirect=redirect):
                self.setUp()
                self.server.answer(200, self.standin, path=moved)
                if redirect:
                    self.server.answer(302, headers={"Location": redirect})
                else:
                    self.server.answer(200, self.standin)
                if os.path.exists(output):
                    os.remove(output)
                result = self.prefix.run(FETCHER, *rule, BOOTSTRAPPER_URL, windows_path(output))
                self.assertEqual(result, (status, detail))
                self.assertEqual(self.server.requests, asked)
                self.assertEqual(read_bytes(output) if os.path.exists(output) else None,
                                 self.standin if status == 0 else None)
        # The refused redirect's target would have reached the same server.
        self.server.reset()
        self.server.answer(200, self.standin, path=moved)
        with urllib.request.urlopen(elsewhere, timeout=30) as answer:
            self.assertEqual(answer.read(), self.standin)
        self.assertEqual(self.server.requests, [moved])


if __name__ == "__main__":
    unittest.main(verbosity=2)
