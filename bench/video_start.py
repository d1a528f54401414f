#!/usr/bin/python3
"""How soon a clicked video shows its first frame.

In every round, each program (the test build of vanu, MiniBrowser, Chromium
as an application window; rotated each round) starts in a home of its own,
fresh, at the list page (videos.html in the test site's frameset), and plays
the marked 720p clip (H.264/AAC HLS, 2 s segments, each frame's number in a
band of stripes) three times, each by a real click on the list's link once
the machine is idle:

  cold     the first video after installing (the fresh home)
  warm     a second video in the same program
  restart  the first video after the program started again in that home

Two kinds of figure come from each video:
- on screen, no page help: ms from the click to the first screen capture in
  which a frame of the clip shows, and which frame that was (0: the first);
- from the page (vjs-play.js, probe "start"), in ms after the player page's
  navigation start: DOMContentLoaded, the load event, the manifest request,
  the first segment's end, the first `playing`, the first animation frame by
  which the playback quality counts a frame shown, the first
  requestVideoFrameCallback; and the click's distance to that start.
Prints the rounds and the median of each figure, with vanu / Chromium against
the target (<= 1.5 now, <= 1.0 the goal) and vanu / MiniBrowser.

    bench/video_start.py [--build build] [--rounds 7] [--media hls-720p-marked]
"""

import argparse
import os
import shutil
import statistics
import tempfile
import time

from benchlib import wait_until_idle
from player_bench import PROGRAMS, ROOT, PlayerBench, rotated, stop
from screen_frames import Screen, watch_for_frame

CASES = ("cold", "warm", "restart")
TARGET_NOW, TARGET_GOAL = 1.5, 1.0
# (key, label): page figures in ms after the player page's navigation start.
STEPS = (("screenAfterClick", "on screen, after the click"),
         ("clickToNavigation", "click to navigation start"),
         ("screen", "on screen"),
         ("domContentLoaded", "DOMContentLoaded"),
         ("loadEvent", "load event"),
         ("manifestRequest", "manifest request"),
         ("firstSegmentEnd", "first segment received"),
         ("playing", "first playing"),
         ("firstPresented", "first frame (quality)"),
         ("firstFrame", "first frame (callback)"))


def list_page(media):
    return "/frameset?src=videos.html%3Fmedia%3D" + media


def click_video(bench, screen, process, since):
    """Clicks the list's link once the list (probe "list" after number
    `since`) shows and the machine is idle; the figures of that video."""
    bench.probe("list", since, process, timeout=120)
    wait_until_idle()
    box = screen.find_link()
    mark = bench.site.probes(0)[0]
    screen.click(box[0] + box[2] // 2, box[1] + box[3] // 2)
    clicked, clicked_epoch = time.monotonic(), time.time() * 1000
    shown, number, interval = watch_for_frame(screen, box, clicked)
    page = bench.probe("start", mark, process)["data"]
    figures = dict(page, screenAfterClick=shown, shownFrame=number, captureInterval=interval)
    requests = page.get("requests") or {}
    figures["manifestRequest"] = (requests.get("index.m3u8") or [None])[0]
    figures["firstSegmentEnd"] = (requests.get("segment000.ts") or [None, None])[1]
    if page.get("timeOrigin"):
        figures["clickToNavigation"] = page["timeOrigin"] - clicked_epoch
        if shown is not None:
            figures["screen"] = shown - figures["clickToNavigation"]
    return figures, bench.site.probes(0)[0]


def one_round(bench, screen, program, media, extra_env=None):
    """The three videos of `program` in a fresh home: {case: figures}."""
    home = tempfile.mkdtemp(prefix="vanu-bench-home-")
    try:
        found = {}
        process = bench.start(program, list_page(media), extra_env, home=home)
        try:
            since = bench.site.probes(0)[0]
            found["cold"], since = click_video(bench, screen, process, since)
            found["warm"], _ = click_video(bench, screen, process, since)
        finally:
            stop(process)
        since = bench.site.probes(0)[0]
        process = bench.start(program, list_page(media), extra_env, home=home)
        try:
            found["restart"], _ = click_video(bench, screen, process, since)
        finally:
            stop(process)
        return found
    finally:
        shutil.rmtree(home, ignore_errors=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(value):
    return "-" if value is None else f"{value:.0f}"


def ratio(vanu, other, target=None):
    if vanu is None or not other:
        return "-"
    value = vanu / other
    if target is None:
        return f"{value:.2f}"
    verdict = "goal met" if value <= TARGET_GOAL else "met" if value <= target else "NOT met"
    return f"{value:.2f} {verdict}"


def print_case(case, runs):
    print(f"  {case}: ms (median of {len(runs['vanu'])}); after the player page's navigation "
          "start unless said")
    print(f"    {'step':<28}" + "".join(f"{p:>12}" for p in PROGRAMS)
          + "   vanu/Chromium (<= 1.5, goal 1.0)   vanu/MiniBrowser")
    for key, label in STEPS:
        figures = {p: median([run.get(key) for run in runs[p]]) for p in PROGRAMS}
        line = f"    {label:<28}" + "".join(f"{ms(figures[p]):>12}" for p in PROGRAMS)
        if key != "clickToNavigation":
            line += (f"   {ratio(figures['vanu'], figures['Chromium'], TARGET_NOW):<33}"
                     f"  {ratio(figures['vanu'], figures['MiniBrowser'])}")
        print(line)
    print("    each round, on screen after the click ms (frame shown first), first playing ms:")
    for program in PROGRAMS:
        print(f"      {program:<12} " + "; ".join(
            f"{ms(run.get('screenAfterClick'))} (#{run.get('shownFrame')}) "
            f"{ms(run.get('playing'))}" for run in runs[program]))
    interval = median([run.get("captureInterval") for p in PROGRAMS for run in runs[p]])
    print(f"    screen captures every {ms(interval)} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--media", default="hls-720p-marked")
    args = parser.parse_args()

    runs = {case: {program: [] for program in PROGRAMS} for case in CASES}
    with PlayerBench(args.build) as bench:
        screen = Screen(bench.display)
        for round_number in range(args.rounds):
            for program in rotated(round_number):
                for case, figures in one_round(bench, screen, program, args.media).items():
                    runs[case][program].append(figures)

    print(f"a clicked video's first frame ({args.media}; cold: a fresh home, warm: a second "
          "video in the same program, restart: the first after starting again)")
    for case in CASES:
        print_case(case, runs[case])


if __name__ == "__main__":
    main()
