"""The site's videos in the real program: the real video.js player in the
frameset's content frame plays each format the site may use, with sound into
a PulseAudio null sink, at the wall clock's speed; its own full-screen control,
clicked for real, goes through the page script; the desktop's media controls
(MPRIS, on a private session bus) name the program and the page, and pause
and resume the video.

Needs VANU_BINARY, VANU_MEDIA_DIR (the clips of tests/media/make_media.py,
video.js installed by tests/media/install.sh: the CTest fixture media_prepare
does both) and root, like test_page_script.py: a private network of its own.
"""

import json
import os
import re
import sys
import unittest

from gi.repository import Gio, GLib

import harness
import page_site
import sound_server

sys.path.insert(0, os.path.join(page_site.REPO, "tests", "media"))
import media_site  # noqa: E402  (the test site's video routes)

MEDIA_DIR = os.environ.get("VANU_MEDIA_DIR", "")
# The player page in the content frame under the /frameset's 40 px bar.
CONTENT_FRAME = (0, 40)
PLAYER_NORMAL = {"x": 20, "y": 20, "width": 480, "height": 270}  # vjs.html
# The format table: clip, and whether video.js feeds it through MSE (its own
# HLS engine) rather than handing the file to the engine.
FORMATS = {"mp4": False, "hls-ts": True, "hls-fmp4": True, "webm": False}
PLAYED = 1.5  # seconds of media that count as playing
# The program's identifier: the engine names the media controls' player on
# the bus after it, and it is the name of the program's desktop entry.
IDENTIFIER = "com.vanu.app"
PLAYER_TITLE = "播放"  # vjs.html's title
# The engine's Safari-like user agent with Chromium's browser tokens.
CHROMIUM_FAMILY = re.compile(r"^Mozilla/5\.0 \(X11; Linux x86_64\) AppleWebKit/(\d+(?:\.\d+)*) "
                             r"\(KHTML, like Gecko\) Chrome/\d+\.0\.0\.0 Safari/\1$")


def player_page(media, loop=False):
    """The /frameset with the player page of `media` in its content frame."""
    return "frameset?src=vjs.html%3Fmedia%3D" + media + ("%26loop%3D1" if loop else "")


class MediaControls:
    """The MPRIS players on a session bus, as a desktop's media controls see them."""

    PATH = "/org/mpris/MediaPlayer2"
    PREFIX = "org.mpris.MediaPlayer2."

    def __init__(self, bus):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            bus.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, name, path, interface, method, args=None, reply="()"):
        return self.connection.call_sync(name, path, interface, method, args,
                                         GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 10000,
                                         None).unpack()

    def players(self):
        names = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "ListNames", reply="(as)")[0]
        return [name for name in names if name.startswith(self.PREFIX)]

    def owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")[0]

    def properties(self, name, interface):
        return self.call(name, self.PATH, "org.freedesktop.DBus.Properties", "GetAll",
                         GLib.Variant("(s)", (interface,)), "(a{sv})")[0]

    def player(self, name, method):
        self.call(name, self.PATH, self.PREFIX + "Player", method)


class WatchedMediaHandler(page_site.WatchedSiteHandler, media_site.MediaRoutes):
    """The end-to-end site (page_watch.js in every page, the start page's
    redirect) with the video routes, which keep the user agent of each
    request for media or the player in `server.user_agents`."""

    def _ranged(self, path):
        self.server.user_agents.append(self.headers.get("User-Agent"))
        super()._ranged(path)


def clock_rates(playback, span=1.0):
    """Over every stretch of at least `span` seconds of the page's clock
    between two timeupdates: media seconds per wall-clock second, lowest and
    highest."""
    samples = [(p["wall"], p["currentTime"]) for p in playback if p["event"] == "timeupdate"]
    rates = [(t1 - t0) / (w1 - w0) for i, (w0, t0) in enumerate(samples)
             for w1, t1 in samples[i + 1:] if w1 - w0 >= span and t1 >= t0]
    return (min(rates), max(rates)) if rates else None


class VideoTest(page_site.PageTestCase):

    @classmethod
    def setUpClass(cls):
        if not os.path.isdir(os.path.join(MEDIA_DIR, "mp4")):
            raise RuntimeError(f"VANU_MEDIA_DIR must hold make_media.py's clips (got {MEDIA_DIR!r})")
        super().setUpClass()
        cls.site.server.RequestHandlerClass = WatchedMediaHandler
        cls.site.server.media_dir = MEDIA_DIR
        cls.site.server.user_agents = []
        cls.sound = sound_server.SoundServer()
        cls.addClassCleanup(cls.sound.close)
        # Inherited by every program this class starts (harness.Desktop.env).
        os.environ["PULSE_SERVER"] = cls.sound.address
        cls.addClassCleanup(os.environ.pop, "PULSE_SERVER", None)

    def playback(self, run, after=-1):
        return [p["data"] for p in run.probes("playback", "vjs.html", after=after)]

    def wait_played(self, run, seconds, after=-1):
        """The first playback probe past `seconds` of media with frames decoded."""
        def past(data):
            if data.get("error") or data["event"] == "play-refused":
                raise AssertionError(f"the player failed: {data}")
            return data["event"] == "timeupdate" and data["currentTime"] > seconds \
                and (data["frames"] or 0) > 0
        return run.probe("playback", "vjs.html", after=after, condition=past, timeout=90)["data"]

    def check_plays_at_real_speed(self, media, through_mse):
        run = self.run_program(player_page(media))
        played = self.wait_played(run, PLAYED)
        self.assertEqual(played["mse"], through_mse)
        self.assertFalse(played["muted"])
        # The engine plays the sound into the server: that is its clock.
        self.assertEqual(len(self.sound.streams()), 1)
        self.wait_played(run, 3.0)
        slowest, fastest = clock_rates(self.playback(run))
        # Never faster than the wall clock (a sink without a clock of its own
        # gave 5x), and at real speed for a second at least: slower stretches
        # are the machine's load, not the clock.
        self.assertLess(fastest, 1.15)
        self.assertGreater(fastest, 0.85)
        self.assertGreater(slowest, 0)
        self.assertRegex(played["userAgent"], CHROMIUM_FAMILY)
        self.assertEqual(run.page_errors(), [])

    def test_the_engine_answers_for_every_format_of_the_site(self):
        run = self.run_program(player_page("mp4"))
        support = run.probe("codecs", "vjs.html")["data"]
        self.assertEqual(support["mse"], {"H.264 in fMP4": True, "AAC in fMP4": True,
                                          "VP9 in WebM": True})
        for format_name, answer in support["playable"].items():
            with self.subTest(format=format_name):
                self.assertIn(answer, ("maybe", "probably"))
        # The engine's requests for the player and the clip carry the user
        # agent that the page sees.
        user_agent = self.wait_played(run, 0)["userAgent"]
        self.assertRegex(user_agent, CHROMIUM_FAMILY)
        self.assertEqual(set(self.site.server.user_agents), {user_agent})

    # hls-marked is red for its first segment; its stream starts at ffmpeg's
    # 1.4 s plus two B-frames at 30 frames/s and the player sets minus that as
    # the buffers' timestamp offset. Left to itself the engine drops that
    # first segment (its first key frame lands a fraction of a microsecond
    # before 0) and, once the segment is kept, freezes on the frames that
    # decode before 0: Chromium shows them all (tests/media/chromium.test.mjs).
    def test_the_video_is_shown_from_its_first_frame_on(self):
        run = self.run_program(player_page("hls-marked"))
        start = run.probe("start", "vjs.html", timeout=90)["data"]
        self.assertLess(start["presentedMediaTime"], 0.1, start)
        red, green, blue = start["presentedColour"]
        self.assertGreater(red, 200, start)
        self.assertLess(max(green, blue), 60, start)
        # On past the first segment: of 4 s at 30 frames/s, most shown (the
        # frozen engine showed 9 to 16 and dropped the rest).
        played = self.wait_played(run, 4.0)
        self.assertGreater(played["frames"] - played["dropped"], 60, played)
        self.assertEqual(run.page_errors(), [])

    def test_the_players_own_full_screen_control_with_real_clicks_and_escape(self):
        run = self.run_program(player_page("mp4", loop=True))
        self.wait_played(run, 0.5)
        layout = run.probe("player-layout", "vjs.html")["data"]
        self.assertGreater(layout["control"]["width"], 0)
        self.assertEqual(layout["player"], PLAYER_NORMAL)
        page, prefix = "vjs.html", run.prefix("vjs.html", top=False)
        top, top_at = run.prefix("frameset"), " @" + run.path("frameset")
        at = " @" + re.escape(run.path(page))
        player_change = re.escape(prefix) + r"FULLSCREEN-CHANGE active=<DIV>player-container-id " \
            r"[^@]*\bvideo-js\b[^@]*" + at + "$"
        frame_change = top + "FULLSCREEN-CHANGE active=<FRAME>content-frame " + top_at
        left = [top + "FULLSCREEN-CHANGE active=NONE" + top_at,
                prefix + "FULLSCREEN-CHANGE active=NONE @" + run.path(page)]

        def full_screen(on, after):
            return run.probe("fullscreen", page, after=after, condition=lambda d: d["on"] == on)

        def page_ran_on(entered, seconds):
            # A playback probe that arrived `seconds` after `entered` did:
            # the page's own timers of that age have run by then.
            harness.wait_until(
                lambda: [p for p in run.probes("playback", page, after=entered["seq"])
                         if p["time"] > entered["time"] + seconds], 30,
                "the page to play on")

        for leave in ("control", "Escape"):
            with self.subTest(leave=leave):
                before = run.site.last_probe()
                run.click(layout["control"], CONTENT_FRAME)
                entered = full_screen(True, before)
                full = entered["data"]
                # The engine's full screen: the frame takes the view, the
                # player fills the frame's viewport.
                self.assertEqual(full["player"], {"x": 0, "y": 0, **full["viewport"]})
                self.assertEqual(full["viewport"]["width"], 800)
                # The page script's 250 ms fallback has passed by then.
                page_ran_on(entered, 0.4)
                before = run.site.last_probe()
                if leave == "control":
                    run.click(full["control"], CONTENT_FRAME)
                else:
                    run.keys("Escape")
                normal = full_screen(False, before)["data"]
                # Back in place: the fallback's theater layout never came on.
                self.assertEqual(normal["player"], PLAYER_NORMAL)

        # Two enter attempts, one exit by the control, none by Escape; every
        # change seen in the top document and in the player's frame.
        run.assert_all_arrived(self, {prefix + "FULLSCREEN enter attempt": 2,
                                      prefix + "FULLSCREEN exit": 1, frame_change: 2,
                                      **{message: 2 for message in left}})
        changes = [m for m in run.beacons.messages() if re.match(player_change, m)]
        self.assertEqual(len(changes), 2, run.beacons.messages())
        # The clip played on through all of it.
        self.wait_played(run, 0, after=run.site.last_probe())
        self.assertEqual(run.page_errors(), [])

    def test_the_desktops_media_controls_name_the_program_and_pause_and_resume_the_video(self):
        bus = harness.SessionBus()
        self.addCleanup(bus.close)
        run = self.run_program(player_page("mp4", loop=True), env=bus.env())
        self.wait_played(run, 0.5)
        controls = MediaControls(bus)
        players = harness.wait_until(controls.players, 30, "a player on the session bus")
        self.assertEqual(len(players), 1, players)
        name = players[0]
        # The program's own: its web processes, in the engine's sandbox, reach
        # the bus through the engine's D-Bus proxy, which holds the name.
        owner = controls.owner(name)
        self.assertIn(owner, harness.descendants(run.program.pid))
        with open(f"/proc/{owner}/comm") as f:
            self.assertEqual(f.read().strip(), "xdg-dbus-proxy")
        self.assertTrue(name.startswith(MediaControls.PREFIX + IDENTIFIER + "."), name)
        shown = controls.properties(name, MediaControls.PREFIX[:-1])
        playing = controls.properties(name, MediaControls.PREFIX + "Player")
        with open(harness.artifact_path("media-controls.json"), "w", encoding="utf-8") as f:
            json.dump({"name": name, "org.mpris.MediaPlayer2": shown,
                       "org.mpris.MediaPlayer2.Player": playing}, f, ensure_ascii=False, indent=1)
        # The name the controls show. It would be "瓦努", but the engine
        # (WebKitGTK 2.50) turns each byte of a name past ASCII into "?"; so
        # the program sets none, and the engine shows the identifier.
        self.assertEqual(shown["Identity"], IDENTIFIER)
        # The engine leaves the desktop entry empty whatever the program sets
        # (program name, registered application id, an installed entry); an
        # engine that fills it must name the program's.
        self.assertIn(shown["DesktopEntry"], ("", IDENTIFIER))
        # The title of the page in whose frame the video plays.
        self.assertEqual(playing["Metadata"]["xesam:title"], PLAYER_TITLE)
        self.assertEqual(playing["PlaybackStatus"], "Playing")

        seen = {}
        # Each probe is a request of its own and may arrive late: one from
        # before the command (a "playing" as the loop starts over, say) is
        # told apart by the page's own clock.
        since = 0.0
        for method, paused, status in (("Pause", True, "Paused"), ("Play", False, "Playing")):
            with self.subTest(method):
                before = run.site.last_probe()
                controls.player(name, method)
                event = "pause" if paused else "playing"
                seen[method] = run.probe("playback", "vjs.html", after=before, timeout=30,
                                         condition=lambda data, event=event, since=since:
                                         data["event"] == event and data["wall"] > since)
                since = seen[method]["data"]["wall"]
                self.assertEqual(seen[method]["data"]["paused"], paused)
                harness.wait_until(lambda status=status: controls.properties(
                    name, MediaControls.PREFIX + "Player")["PlaybackStatus"] == status, 30,
                    f"the player's status {status}")
        # On from where it stood, and playing: the media time moves again.
        stood = seen["Pause"]["data"]["currentTime"]
        self.assertAlmostEqual(seen["Play"]["data"]["currentTime"], stood, delta=0.3)
        run.probe("playback", "vjs.html", after=seen["Play"]["seq"], timeout=30,
                  condition=lambda data: data["event"] == "timeupdate" and not data["paused"]
                  and abs(data["currentTime"] - stood) > 0.2)
        self.assertEqual(run.page_errors(), [])


def format_case(media, through_mse):
    return lambda self: self.check_plays_at_real_speed(media, through_mse)


for format_media, format_through_mse in FORMATS.items():
    setattr(VideoTest, "test_{}_plays_in_the_player_at_real_speed".format(
        format_media.replace("-", "_")), format_case(format_media, format_through_mse))


if __name__ == "__main__":
    page_site.private_network()
    unittest.main(verbosity=2)
