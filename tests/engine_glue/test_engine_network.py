#!/usr/bin/python3
"""The network between the page and what it reaches, on the Windows program
under Wine, against the stand-in engine.

A proxy that asks for a login the user does not give: the engine ends the
navigation with VALID_PROXY_AUTHENTICATION_REQUIRED, and, as the reference
says, "HTTP response status code in this case is 407". Nothing of the site
came: the shell's error page must stand in, with its retry, not the proxy's
blank answer.

Local network access: the page script's beacons go from the remote site to
the loopback log service. This SDK names no permission kind for it, so the
engine can ask only with a kind the SDK does not name (the stand-in takes
any value); the shell allows the log service's origin quietly and leaves
every other request to the engine.
"""

import json
import re
import unittest

import test_engine_glue as glue

# COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, by its
# place in the SDK's enumeration.
PROXY_LOGIN_REQUIRED = 18
PAGE = "http://127.0.0.1:47801/behind-a-proxy"
LOG_SERVICE = "http://127.0.0.1:8769"
# COREWEBVIEW2_PERMISSION_KIND: UNKNOWN_PERMISSION, CAMERA; and a value past
# the last one this SDK names (PERSISTENT_STORAGE, 13).
UNKNOWN_KIND, CAMERA, NEWER_KIND = 0, 2, 14

setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


def failure_of(html):
    """The failure the shell's error page shows, from its script literal."""
    found = re.search(r"var failure = (\{.*?\});", html)
    return json.loads(found.group(1)) if found else None


class NetworkTest(glue.GlueTestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = glue.GlueSession("network")
        cls.stand_in = cls.session.stand_in

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_a_cancelled_proxy_login_shows_the_error_page_whose_retry_loads_again(self):
        before = len(self.stand_in.controller()["view"]["strings_navigated"])
        report = self.stand_in.call("navigate", uri=PAGE, user_initiated=True,
                                    fail_status=PROXY_LOGIN_REQUIRED, http_status=407)
        self.assertFalse(report["success"])

        def error_pages():
            pages = self.stand_in.controller()["view"]["strings_navigated"][before:]
            return [failure_of(page) for page in pages]
        pages = self.expect_within(error_pages, 30, "the shell's error page")
        self.assertEqual(len(pages), 1, pages)
        failure = pages[0]
        self.assertEqual((failure["kind"], failure["url"]), ("failed", PAGE), failure)
        # No timer tries again on its own: every try would ask for the login.
        self.assertIsNone(failure["retryIn"])
        # Its retry is the page's own location.replace(url), which the shell lets go.
        again = self.stand_in.call("navigate", uri=failure["url"])
        self.assertNotIn("cancelled_at", again)
        self.assertTrue(again["success"], again)


    def test_only_the_log_services_origin_reaches_the_local_network_unasked(self):
        cases = [  # what, the origin the request names, its kind, the answer
            ("the log service, a kind newer than the SDK", LOG_SERVICE, NEWER_KIND, "allow"),
            ("the log service, the engine's unknown kind", LOG_SERVICE, UNKNOWN_KIND, "allow"),
            ("the log service with its root's slash", LOG_SERVICE + "/", NEWER_KIND, "allow"),
            # Nothing wider: the engine asks the user, as it would.
            ("the site itself, which may mean any device", "https://h5.example.test",
             NEWER_KIND, "default"),
            ("another loopback port", "http://127.0.0.1:8770", NEWER_KIND, "default"),
            ("a private address", "http://192.168.1.1", NEWER_KIND, "default"),
            ("the log service asking for the camera", LOG_SERVICE, CAMERA, "default"),
        ]
        for what, origin, kind, state in cases:
            with self.subTest(what):
                answer = self.stand_in.call("permission", uri=origin, kind=kind)
                self.assertEqual(answer["state"], state)
        handlers = self.stand_in.controller()["view"]["handlers"]
        self.assertEqual(handlers["PermissionRequested"], 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
