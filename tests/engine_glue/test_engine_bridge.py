#!/usr/bin/python3
"""The page bridge's door and body on the Windows program, under Wine,
against the stand-in engine with the engine's reported behaviour: the
registration's allowed origins enforced for requests with an Origin; a
form's POST as a navigation (document context, no Origin, "always
allowed"); a cross-origin POST whose Content is null, as the engine's
public feedback reports it ("Empty request body for a cross-origin POST
request").

Tests named in KNOWN_GAPS check behaviours today's backend gets wrong, as in
test_engine_glue.py.
"""

import functools
import json
import unittest

import test_engine_glue as glue

# The bridge's own scheme, where the packaged pages' calls went before they
# moved under their own origin: a page may still aim a form at it.
BRIDGE_SCHEME = "vanu-ipc://localhost/"

# Behaviours the backend gets wrong today, by test name.
KNOWN_GAPS = set()

gap = functools.partial(glue.gap, known=KNOWN_GAPS)


# One engine set-up (the Wine prefix, the stand-in) for the module, as the glue module's.
setUpModule = glue.setUpModule
tearDownModule = glue.tearDownModule


class BridgeTest(glue.GlueTestCase):
    """One program run on its start page, a remote page."""

    @classmethod
    def setUpClass(cls):
        cls.session = glue.GlueSession("bridge")
        cls.stand_in = cls.session.stand_in

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def tearDown(self):
        # The backend kept to the engine's rules while it answered.
        notes = self.stand_in.state()["notes"]
        for kind in ("off_thread", "unimplemented", "reentrant_dispatch", "failed_handlers",
                     "deferrals_dropped", "deferrals_completed_twice"):
            self.assertNotIn(kind, notes, notes.get(kind))

    def addresses(self):
        """Every address a page may aim at the bridge: the program's own and
        the bridge's scheme."""
        return sorted({self.stand_in.bridge_address(), BRIDGE_SCHEME})

    def popup(self, name):
        """A window the remote page opened under a name: a form may target it."""
        report = self.stand_in.call("new_window", uri=f"https://popup.example/{name}",
                                    user_initiated=True)
        self.assertEqual(report["page_gets"], "the new view")
        return report["new_view"]

    @gap
    def test_gap_a_form_post_to_the_bridge_reaches_no_native_code(self):
        # <form method=post enctype=text/plain action="..."> makes a valid
        # JSON body; its request has no Origin, which "No-origin requests
        # ... are always allowed" lets through the registration.
        # One assertion stops the table: a known gap's failure must reach its
        # wrapper, which a subTest would keep to itself.
        named = self.popup("named-window")
        for address in self.addresses():
            for target, view in (("top", 0), ("frame", 0), ("new_window", 0), ("top", named)):
                what = f"{target} of view {view or 'main'} to {address}"
                marker = f"form post into the {what}"
                body = json.dumps({"msg": marker})
                report = self.stand_in.call("form_post", uri=address + "log_msg", body=body,
                                            target=target, **({"view": view} if view else {}))
                if target == "new_window":
                    # Its own window is the new-window policy's: HTTPS only.
                    self.assertEqual(report["page_gets"], "a window that never loads", what)
                elif target == "frame":
                    self.assertTrue(report["cancelled"], f"{what}: {report}")
                else:
                    self.assertEqual(report.get("cancelled_at"), 0, f"{what}: {report}")
                self.assertNotIn(marker, self.session.log(), what)

    @gap
    def test_gap_a_document_request_to_the_bridge_is_never_vouched_for(self):
        # Should a navigation get past the view's events, its request still
        # has no Origin: only a script's fetch is one that the registration's
        # allowed origins cover.
        for address in self.addresses():
            marker = f"document request to {address}"
            answer = self.stand_in.call(
                "request", uri=address + "log_msg", method="POST", context="document",
                headers={"Content-Type": "text/plain"}, body=json.dumps({"msg": marker}),
                **{"from": "https://remote.example/form"})
            if answer["filtered"]:
                response = answer["response"]
                self.assertNotEqual(response["status"], 200,
                                    f"{address}: {glue.body_of(response)}")
                self.assertFalse(answer["content_read"], address)
            self.assertNotIn(marker, self.session.log(), address)

    @gap
    def test_gap_a_call_as_the_bridge_script_makes_it_arrives_with_its_arguments(self):
        message = "a packaged page's call with its arguments 瓦努"
        answer = self.stand_in.bridge("log_msg", body={"msg": message})
        self.assertNotIn("refused_by_engine", answer)
        response = answer["response"]
        self.assertEqual(response["status"], 200, glue.body_of(response))
        self.assertEqual(glue.body_of(response), b"null")
        self.expect_within(lambda: message in self.session.log(), 30, "the message in the log")

    @gap
    def test_gap_a_call_whose_body_the_engine_lost_fails_and_the_log_says_so(self):
        # Wherever the bridge listens, the engine may hand over a POST
        # without its body, as reported; the page's arguments are not bad.
        answer = self.stand_in.bridge("log_msg", body={"msg": "a body the engine lost"},
                                      content_null=True)
        response = answer["response"]
        self.assertNotEqual(response["status"], 200)
        text = json.loads(glue.body_of(response))
        self.assertNotIn("invalid args", text)
        self.assertIn("body", text)
        self.expect_within(lambda: "log_msg ERR: " in self.session.log(), 30,
                           "the failure in the log")
        self.assertNotIn("a body the engine lost", self.session.log())

    def test_a_remote_pages_post_that_the_engine_does_not_check_reaches_no_native_code(self):
        # As reported, the engine lets a script's no-cors or keepalive request
        # past the registration's allowed origins, with no Origin at all: only
        # the key that the program puts in its own pages vouches for a call.
        cases = [  # what, the request's own settings
            ("no-cors", {"mode": "no-cors"}),
            ("keepalive", {"keepalive": True}),
            ("no-cors with a guessed key", {"mode": "no-cors",
                                           "headers": {"X-Vanu-Bridge-Key": "0" * 64}}),
        ]
        refusal = 'bridge ERR: refused a call that no packaged page vouched for: "log_msg"'
        for what, settings in cases:
            with self.subTest(what):
                before = self.session.log().count(refusal)
                marker = f"a remote page's {what} POST"
                headers = dict({"Content-Type": "text/plain"}, **settings.pop("headers", {}))
                answer = self.stand_in.call(
                    "request", uri=self.stand_in.bridge_address() + "log_msg", method="POST",
                    context="fetch", headers=headers, body=json.dumps({"msg": marker}),
                    **{"from": "https://remote.example/page"}, **settings)
                self.assertTrue(answer["filtered"], "the engine let it through, as reported")
                self.assertEqual(answer["response"]["status"], 400)
                self.assertFalse(answer["content_read"])
                self.expect_within(lambda: self.session.log().count(refusal) > before, 30,
                                   "the refusal in the log")
                self.assertNotIn(marker, self.session.log())

    def test_a_call_without_the_key_is_refused_whatever_its_origin_says(self):
        marker = "a call with the packaged pages' origin but no key"
        answer = self.stand_in.bridge("log_msg", body={"msg": marker}, key=False)
        self.assertEqual(answer["response"]["status"], 400)
        self.assertFalse(answer["content_read"])
        self.assertNotIn(marker, self.session.log())

    def test_a_raw_call_whose_body_the_engine_lost_fails_and_the_log_says_so(self):
        # As reported, the engine hands over binary bodies as null: bytes the
        # page sent are lost, not an empty call.
        answer = self.stand_in.bridge("log_msg?body=raw", body="raw bytes the engine lost",
                                      binary=True)
        response = answer["response"]
        self.assertEqual(response["status"], 500)
        self.assertEqual(json.loads(glue.body_of(response)),
                         "the engine handed over the call without its body")
        self.expect_within(
            lambda: "log_msg ERR: the engine handed over the call without its body"
            in self.session.log(), 30, "the failure in the log")

    @gap
    def test_gap_channels_the_program_does_not_use_are_off(self):
        settings = self.stand_in.controller()["view"]["settings"]
        # Both default to TRUE; the bridge needs neither.
        self.assertIs(settings.get("IsWebMessageEnabled"), False)
        self.assertIs(settings.get("AreHostObjectsAllowed"), False)
        # "AllowedOrigins must be set for even for same origin POST requests."
        environment = self.stand_in.state()["notes"]["environments_asked"][0]
        schemes = {s["name"]: s for s in environment["schemes"]}
        self.assertEqual(schemes["vanu"]["allowed_origins"], [glue.LOCAL_ORIGIN])


if __name__ == "__main__":
    unittest.main(verbosity=2)
