#!/usr/bin/python3
"""A proxy that asks for a login the user does not give, on the Windows
program under Wine, against the stand-in engine: the engine ends the
navigation with VALID_PROXY_AUTHENTICATION_REQUIRED, and, as the reference
says, "HTTP response status code in this case is 407". Nothing of the site
came: the shell's error page must stand in, with its retry, not the proxy's
blank answer.
"""

import json
import re
import unittest

import test_engine_glue as glue

# COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, by its
# place in the SDK's enumeration.
PROXY_LOGIN_REQUIRED = 18
PAGE = "http://127.0.0.1:47801/behind-a-proxy"

setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


def failure_of(html):
    """The failure the shell's error page shows, from its script literal."""
    found = re.search(r"var failure = (\{.*?\});", html)
    return json.loads(found.group(1)) if found else None


class ProxyLoginTest(glue.GlueTestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = glue.GlueSession("proxy_login")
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
