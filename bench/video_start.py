#!/usr/bin/python3
"""How soon the player page shows its video.

Opens the test site's player page (the frameset, video.js in its content
frame playing 720p H.264/AAC HLS in 2 s segments) in the test build of vanu,
in MiniBrowser and in Chromium, in turns, rotated each round. The page reports
(vjs-play.js, probe "start"), in ms after its own navigation started: its
DOMContentLoaded, its first media request, the first `playing`, the first
animation frame by which the playback quality counts a frame shown, and the
first requestVideoFrameCallback (where the engine calls it back), with the
first shown frame's media time and centre colour.
Prints the median of the rounds for each program, and vanu / MiniBrowser.

    bench/video_start.py [--build build] [--rounds 7] [--media hls-720p]
"""

import argparse
import os
import statistics

from player_bench import PROGRAMS, ROOT, PlayerBench, player_page, rotated, stop

STEPS = (("domContentLoaded", "DOMContentLoaded"), ("firstMediaRequest", "first media request"),
         ("playing", "first playing"), ("firstPresented", "first frame shown"),
         ("firstFrame", "first video frame callback"))


def measure(bench, program, media):
    mark = bench.site.probes(0)[0]
    process = bench.start(program, player_page(media))
    try:
        return bench.probe("start", mark, process)["data"]
    finally:
        stop(process)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(value):
    return "-" if value is None else f"{value:.0f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--media", default="hls-720p")
    args = parser.parse_args()

    runs = {program: [] for program in PROGRAMS}
    with PlayerBench(args.build) as bench:
        bench.warm_up(args.media)
        for round_number in range(args.rounds):
            for program in rotated(round_number):
                runs[program].append(measure(bench, program, args.media))

    print(f"ms after the player page's navigation starts ({args.media}, median of "
          f"{args.rounds}; target: vanu <= 1.0 x MiniBrowser at every step)")
    print(f"  {'step':<22}" + "".join(f"{p:>13}" for p in PROGRAMS) + "   vanu/MiniBrowser")
    for key, label in STEPS:
        figures = {p: median([run.get(key) for run in runs[p]]) for p in PROGRAMS}
        vanu, mini = figures["vanu"], figures["MiniBrowser"]
        ratio = f"{vanu / mini:.2f} {'met' if vanu <= mini else 'NOT met'}" \
            if vanu is not None and mini else "-"
        print(f"  {label:<22}" + "".join(f"{ms(figures[p]):>13}" for p in PROGRAMS)
              + f"   {ratio}")
    # The rounds themselves, for how far apart they lie: on a small machine a
    # step swings by tens of ms from round to round.
    for key, label in STEPS[:2]:
        print(f"  {label}, each round, lowest first: " + "; ".join(
            f"{p} " + " ".join(ms(run.get(key)) for run in sorted(
                runs[p], key=lambda run, key=key: run.get(key) or 0)) for p in PROGRAMS))
    print("  first frame shown: media time s (colour at its centre), each round")
    for program in PROGRAMS:
        print(f"    {program:<12} " + "; ".join(
            f"{run.get('presentedMediaTime'):.3f} {run.get('presentedColour')}"
            for run in runs[program]))


if __name__ == "__main__":
    main()
