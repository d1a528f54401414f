"""The page script in the real program: WebKitGTK runs it in every frame, and
its messages reach the beacon log service through both channels.

Needs VANU_BINARY (the test build, whose start page is the loopback site on
the test build's site port) and root: the test runs in a private network (see
page_site.private_network), where the site's port and the beacon port 8769
are its own. The program's start page redirects to the page each test chose;
page_watch.js reports from inside the pages.
"""

import re
import unittest

import page_site

# The page script's style texts.
SB_CSS = ("*{scrollbar-width:none !important;-ms-overflow-style:none !important;}"
          "::-webkit-scrollbar{width:0 !important;height:0 !important;display:none !important;}"
          "::-webkit-scrollbar-thumb,::-webkit-scrollbar-track{display:none !important;}")
THEATER_CSS = (".video-js.vanu-theater,#player-container-id.vanu-theater{position:fixed !important;"
               "top:0 !important;left:0 !important;width:100vw !important;height:100vh !important;"
               "max-width:none !important;z-index:2147483647 !important;background:#000 !important;"
               "margin:0 !important;}")
STYLE_TEXTS = {"sb": SB_CSS, "sb2": SB_CSS, "theater": THEATER_CSS}
# The start page's frameset: a 60 px navigation frame over the player's frame.
NAV_FRAME = (0, 0)
MAIN_FRAME = (0, 60)
# Every frame of the start page, and whether it is the top one.
START_PAGE_FRAMES = [("exeIndex.php", True), ("nav.html", False), ("main.html", False),
                     ("nested.html", False), ("nested2.html", False), ("slow", False)]
NORMAL_PLAYER = {"x": 20, "y": 20, "width": 480, "height": 270}  # player.css


class StartPageTest(page_site.PageTestCase):
    """One run on the start page's frameset, shared by the tests of the class."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shared = cls.run_for_class("exeIndex.php")
        cls.layouts = {page: cls.shared.layout(page) for page, _ in START_PAGE_FRAMES}

    def test_every_frame_and_the_splash_page_report_injected_once_per_channel(self):
        run = self.shared
        frames = [("[TOP:/splash.html] ", "/splash.html")]
        frames += [(run.prefix(page, top), run.path(page)) for page, top in START_PAGE_FRAMES]
        expected = {}
        for prefix, path in frames:
            expected[prefix + "INJECTED"] = 1
            expected[prefix + "FULLSCREEN-FIX installed @" + path] = 1
        run.assert_all_arrived(self, expected)
        # At document creation the documents are empty: nothing to enumerate.
        self.assertEqual([m for m in run.beacons.messages() if " FRAME-EL " in m], [])

    def test_every_frame_has_the_theater_and_both_scroll_bar_styles(self):
        for page, _ in START_PAGE_FRAMES:
            with self.subTest(page=page):
                styles = self.layouts[page]["styles"]
                self.assertEqual(sorted(s["mark"] for s in styles), ["sb", "sb2", "theater"])
                for style in styles:
                    self.assertEqual(style["text"], STYLE_TEXTS[style["mark"]])
                self.assertIn({"mark": "sb2", "parent": "HEAD", "text": SB_CSS}, styles)

    def test_f11_f12_and_the_context_menu_have_their_defaults_prevented(self):
        run = self.shared
        frames = [("main.html", MAIN_FRAME, self.layouts["main.html"]["rects"]["#intro"]),
                  # An empty spot of the navigation bar, right of its buttons.
                  ("nav.html", NAV_FRAME, {"x": 760, "y": 40, "width": 2, "height": 2})]
        for page, offset, spot in frames:
            with self.subTest(page=page):
                before = run.site.last_probe()
                run.click(spot, offset)  # gives the frame the focus
                run.keys("F11", "F12", "a")
                keys = [run.probe("key", page, after=before, condition=lambda d, k=k: d["key"] == k)
                        for k in ("F11", "F12", "a")]
                self.assertEqual([(k["data"]["key"], k["data"]["defaultPrevented"]) for k in keys],
                                 [("F11", True), ("F12", True), ("a", False)])
                run.click(spot, offset, button=3)
                menu = run.probe("contextmenu", page, after=before)
                self.assertTrue(menu["data"]["defaultPrevented"])
                self.desktop.x("xdotool", "key", "Escape")

    def test_in_the_frameset_the_control_gets_the_engines_full_screen(self):
        # Unlike the product's engine, WebKitGTK grants full screen to the
        # player in the frameset's frame: the frame element takes the view,
        # the player fills the frame's viewport (800 x 940, drawn where the
        # frame was), and the page script's fallback stays off.
        run = self.shared
        page, prefix = "main.html", run.prefix("main.html", top=False)
        top, top_at = run.prefix("exeIndex.php"), " @" + run.path("exeIndex.php")
        at = " @" + run.path(page)
        control = self.layouts[page]["rects"][".vjs-fullscreen-control"]
        entered = {prefix + "FULLSCREEN enter attempt": 1,
                   top + "FULLSCREEN-CHANGE active=<FRAME>main-frame " + top_at: 1,
                   prefix + "FULLSCREEN-CHANGE active=<DIV>player-container-id video-js "
                            "vjs-default-skin" + at: 1}
        left = {top + "FULLSCREEN-CHANGE active=NONE" + top_at: 1,
                prefix + "FULLSCREEN-CHANGE active=NONE" + at: 1}

        # On, then off by a second click on the control, where it is now.
        before = run.site.last_probe()
        run.click(control, MAIN_FRAME)
        full = run.probe("fullscreen", page, after=before, condition=lambda d: d["on"])["data"]
        self.assertEqual(full["viewport"], {"width": 800, "height": 940})
        self.assertEqual(full["player"], {"x": 0, "y": 0, "width": 800, "height": 940})
        run.assert_all_arrived(self, entered)
        # The fallback has its turn with full screen on: it stays off.
        run.probe("fallback-due", page, after=before)
        before = run.site.last_probe()
        run.click(full["control"], MAIN_FRAME)
        normal = run.probe("fullscreen", page, after=before, condition=lambda d: not d["on"])
        self.assertEqual(normal["data"]["player"], NORMAL_PLAYER)
        run.assert_all_arrived(self, {prefix + "FULLSCREEN exit": 1, **left})

        # On again, then off by Escape.
        before = run.site.last_probe()
        run.click(control, MAIN_FRAME)
        run.probe("fullscreen", page, after=before, condition=lambda d: d["on"])
        run.probe("fallback-due", page, after=before)
        before = run.site.last_probe()
        run.keys("Escape")
        normal = run.probe("fullscreen", page, after=before, condition=lambda d: not d["on"])
        self.assertEqual(normal["data"]["player"], NORMAL_PLAYER)
        run.assert_all_arrived(self, {**{m: 2 for m in entered}, **{m: 2 for m in left},
                                      prefix + "FULLSCREEN exit": 1})
        # The fallback had its turns and never came on (where the engine
        # refuses, the same turn brings it on: TheaterTest); the player's own
        # handler never ran.
        self.assertEqual([p for p in run.probes("player-state") if p["data"]["theater"]], [])
        self.assertEqual(run.probes("player-handler"), [])

    def test_window_open_without_arguments_is_logged_and_the_engine_still_asked(self):
        run = self.shared
        before = run.site.last_probe()
        run.click(self.layouts["nav.html"]["rects"]["#open-none"], NAV_FRAME)
        run.assert_arrived(self, run.prefix("nav.html", top=False) +
                           "window.open url=undefined name=undefined")
        # The engine's own window.open ran: the shell was asked, refused, and
        # the page got null.
        opened = run.probe("window-open", "nav.html", after=before)
        self.assertEqual(opened["data"], {"returned": False})
        run.program.wait_for_log_line(r"\[new_window\] url=about:blank allow=false$")

    def test_no_page_error_in_any_frame(self):
        self.assertEqual(self.shared.page_errors(), [])


class TheaterTest(page_site.PageTestCase):

    def test_where_the_engine_refuses_full_screen_the_control_toggles_theater(self):
        # The player's page in an iframe that may not go full screen (like the
        # product's engine in the frameset): the engine refuses, and the page
        # script's theater layout fills the frame's viewport (800 x 900).
        run = self.run_program("e2e/frame?src=" + self.site.url("main.html", "{token}"))
        page, prefix = "main.html", run.prefix("main.html", top=False)
        control = run.layout(page)["rects"][".vjs-fullscreen-control"]

        # On, then off by a second click on the control, where it is now.
        before = run.site.last_probe()
        run.click(control)
        theater = self.player_state(run, before, theater=True)
        self.assertEqual(theater["rect"], {"x": 0, "y": 0, "width": 800, "height": 900})
        self.assertEqual(theater["viewport"], {"width": 800, "height": 900})
        self.assertFalse(theater["fullscreen"])
        run.beacons.wait_for(prefix + "FULLSCREEN enter attempt")
        clicked = run.beacons.wait_matching(re.escape(prefix + "CLICK ") + ".*" + re.escape(
            "<button.vjs-fullscreen-control.vjs-control.vjs-button> =全屏"))
        self.assertTrue(clicked)
        # Theater is left only after the fallback's turn, which would bring it back.
        run.probe("fallback-due", page, after=before)
        before = run.site.last_probe()
        run.click(theater["control"])
        self.assertEqual(self.player_state(run, before, theater=False)["rect"], NORMAL_PLAYER)
        run.beacons.wait_for(prefix + "FULLSCREEN exit")

        # On again, then off by Escape, which sends nothing.
        before = run.site.last_probe()
        run.click(control)
        self.player_state(run, before, theater=True)
        run.probe("fallback-due", page, after=before)
        before = run.site.last_probe()
        run.keys("Escape")
        self.assertEqual(self.player_state(run, before, theater=False)["rect"], NORMAL_PLAYER)
        run.assert_all_arrived(self, {prefix + "FULLSCREEN enter attempt": 2,
                                      prefix + "FULLSCREEN exit": 1})
        self.assertEqual([m for m in run.beacons.messages() if "FULLSCREEN-CHANGE" in m], [])
        self.assertEqual(run.probes("player-handler"), [])
        self.assertTrue(all(p["data"]["handlerRuns"] == 0 for p in run.probes("player-state")))
        self.assertEqual(run.page_errors(), [])

    @staticmethod
    def player_state(run, after, theater):
        return run.probe("player-state", "main.html", after=after,
                         condition=lambda d: d["theater"] == theater)["data"]


class ScriptRunTest(page_site.PageTestCase):
    """Pages on which a second copy of the page script runs (page_watch.js)."""

    def test_frame_el_lists_the_top_windows_frames_in_document_order(self):
        # A fresh instance over a document that already has its four frames.
        run = self.run_program("frames-el.html?e2e-rerun=fresh")
        rerun = run.probe("rerun", "frames-el.html")["data"]
        site, p = run.site.url("", run.token).rstrip("/"), run.prefix("frames-el.html")
        expected = [
            p + "INJECTED",
            p + f"FRAME-EL #0 src={site}/blank.html id=f0 name=first",
            p + "FRAME-EL #1 src=(empty) id=f1 name=",
            p + f"FRAME-EL #2 src={site}/nested2.html id= name=third",
            p + "FRAME-EL #3 src=(empty) id= name=",
            p + "FULLSCREEN-FIX installed @" + run.path("frames-el.html"),
        ]
        # In order, each message as a beacon and then as a fetch.
        self.assertEqual(rerun["sent"], [[channel, m] for m in expected
                                         for channel in ("beacon", "fetch")])
        # INJECTED and FULLSCREEN-FIX come from both instances: the one the
        # program ran at the document's creation, then the page's copy.
        run.assert_all_arrived(self, dict(zip(expected, [2, 1, 1, 1, 1, 2])))

    def test_a_second_run_in_the_same_window_does_nothing(self):
        run = self.run_program("click.html?e2e-rerun=guarded")
        rerun = run.probe("rerun", "click.html")["data"]
        self.assertEqual({k: rerun[k] for k in ("sent", "sameOpen", "stylesBefore", "stylesAfter")},
                         {"sent": [], "sameOpen": True, "stylesBefore": 3, "stylesAfter": 3})
        p = run.prefix("click.html")
        run.assert_arrived(self, p + "INJECTED")
        # One listener, so one message per click.
        run.click(run.layout("click.html")["rects"]["#aria"])
        run.assert_arrived(self, p + "CLICK <button#aria> =关闭 / <body> =click-body / "
                                     "<html> =click-page")
        self.assertEqual(len([m for m in run.beacons.messages() if m.startswith(p)]), 3)


class MessagesTest(page_site.PageTestCase):

    def test_clicks_describe_the_target_and_up_to_five_ancestors(self):
        run = self.run_program("click.html")
        rects = run.layout("click.html")["rects"]
        p, outer = run.prefix("click.html"), " / <body> =click-body / <html> =click-page"
        landing = run.site.url("landing.html", run.token)
        cases = [
            ('button[title="x"] span', "CLICK <span.a.b> =text / <button> =x" + outer),
            ("#blank-class", "CLICK <div#blank-class.> =空白类名" + outer),
            ("#svg text", "CLICK <text> =svg-text / <svg#svg> =svg-text" + outer),
            ("#aria", "CLICK <button#aria> =关闭" + outer),
            ("#long", "CLICK <p#long> =" + "0123456789abcdefghij" * 3 + outer),
            ("#deep", "CLICK <span#deep> =深 / <div> =d6 / <div> =d5 / <div> =d4 / <div> =d3 / "
                      "<div> =d2"),
            # Last: the link's click goes on to navigate.
            ("#link", f"CLICK <a#link.nav-link> =去落地页 href={landing}" + outer),
        ]
        for selector, message in cases:
            with self.subTest(target=selector):
                run.click(rects[selector])
                run.assert_arrived(self, p + message)
        run.assert_arrived(self, run.prefix("landing.html") + "INJECTED")
        self.assertEqual(run.page_errors(), [])

    def test_the_121st_capped_message_is_sent_and_the_122nd_dropped(self):
        # 130 clicks dispatched by the page, 5 ms apart. Capped message 0 was
        # "FULLSCREEN-FIX installed", so cap-120 is the 121st.
        run = self.run_program("cap.html?clicks=130")
        run.probe("cap-done", "cap.html", timeout=60)
        p = run.prefix("cap.html")

        def click(n):
            return (f"{p}CLICK <button> =cap-{n:03d} / <div#buttons> =buttons / "
                    "<body> =cap-body / <html> =cap-page")
        run.assert_arrived(self, click(120))
        for n in range(1, 131):
            with self.subTest(click=n):
                times = 1 if n <= 120 else 0
                self.assertEqual(run.beacons.count(click(n)),
                                 {"beacon": times, "fetch": times, "other": 0})
        mine = [r for r in run.beacons.records() if r["message"].startswith(p)]
        self.assertEqual(len(mine), (1 + 121) * 2)  # INJECTED is not capped

    def test_a_page_gone_before_its_load_is_over_still_sends_what_it_made(self):
        # The page clicks its button and leaves while an image holds its load
        # open: its messages were still waiting for the load when it went.
        run = self.run_program("e2e/leave")
        p = run.prefix("e2e/leave")
        run.assert_arrived(self, run.prefix("landing.html") + "INJECTED")
        run.assert_all_arrived(self, {
            p + "INJECTED": 1,
            p + "FULLSCREEN-FIX installed @" + run.path("e2e/leave"): 1,
            p + "CLICK <button#bye> =再见 / <body> =再见 / <html> =再见": 1,
        })

    def test_the_control_without_a_player_sends_no_player_and_is_swallowed(self):
        run = self.run_program("noplayer.html")
        run.click(run.layout("noplayer.html")["rects"]["#fs"])
        run.assert_arrived(self, run.prefix("noplayer.html") + "FULLSCREEN no-player")
        self.assertEqual(run.probes("control-handler"), [])


class HostilePageTest(page_site.PageTestCase):
    """Pages that make the usual globals throw, freeze the prototypes or have
    no head: they load with no page error, and the script still works there."""

    # page: (has the player and the span-in-button, has a head)
    PAGES = {
        "hostile-overrides.html": (True, True),
        "hostile-frozen.html": (True, True),
        "nohead.html": (False, False),
        "nohead.xhtml": (False, False),
    }

    def check_page(self, page, full, head, in_frame):
        run = self.run_program(f"frameset?src={page}" if in_frame else page)
        offset = (0, 40) if in_frame else (0, 0)  # under the frameset's 40 px bar
        p = run.prefix(page, top=not in_frame)
        run.assert_all_arrived(self, {p + "INJECTED": 1,
                                      p + "FULLSCREEN-FIX installed @" + run.path(page): 1})
        layout = run.layout(page)
        self.assertEqual(layout["head"], "HEAD" if head else None)
        places = sorted((s["mark"], s["parent"].upper()) for s in layout["styles"])
        self.assertEqual([mark for mark, _ in places], ["sb", "sb2", "theater"])
        self.assertIn(("sb2", "HEAD" if head else "HTML"), places)
        rects = layout["rects"]
        before = run.site.last_probe()
        if full:
            run.click(rects['button[title="x"] span'], offset)
            run.beacons.wait_matching(re.escape(p + "CLICK <span.a.b> =text / <button> =x / <p> ="))
            run.click(rects[".vjs-fullscreen-control"], offset)
            run.beacons.wait_for(p + "FULLSCREEN enter attempt")
            # WebKitGTK grants full screen here: the player fills the viewport.
            full = run.probe("fullscreen", page, after=before, condition=lambda d: d["on"])["data"]
            viewport = full["viewport"]
            self.assertEqual(full["player"], {"x": 0, "y": 0, "width": viewport["width"],
                                              "height": viewport["height"]})
            self.assertEqual(run.probes("player-handler"), [])
        elif page == "nohead.html":
            run.click(rects["#fs"], offset)
            run.beacons.wait_for(p + "FULLSCREEN no-player")
        else:
            run.click(rects["#nohead"], offset)
        run.keys("F11")
        key = run.probe("key", page, after=before, condition=lambda d: d["key"] == "F11")
        self.assertTrue(key["data"]["defaultPrevented"])
        # A later report of the page first: its errors have had their turn.
        run.keys("shift")
        run.probe("key", page, after=before, condition=lambda d: d["key"] == "Shift")
        self.assertEqual(run.page_errors(), [])


def hostile_case(page, in_frame):
    return lambda self: self.check_page(page, *HostilePageTest.PAGES[page], in_frame)


for hostile_page in HostilePageTest.PAGES:
    for hostile_in_frame, where in ((False, "at_the_top"), (True, "in_a_frame")):
        name = re.sub(r"\W", "_", hostile_page)
        setattr(HostilePageTest, f"test_{name}_{where}",
                hostile_case(hostile_page, hostile_in_frame))


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
