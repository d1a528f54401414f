#!/usr/bin/python3
"""What H.264 playback costs: CPU and dropped frames.

Runs the test build of vanu, MiniBrowser and Chromium, in turns, rotated each
round, on the same page: the test site's frameset with the real video.js
player playing 30 s of H.264/AAC HLS at 30 frames/s (720p at 3 Mb/s, 1080p at
6 Mb/s, 2 s segments: tests/media/make_media.py) with sound into a PulseAudio
null sink. Once 2 s have played, it counts over a stretch of playback: the CPU
time of each program's whole process tree (and of the X server apart) per
second of media played, the frames per second and the frames dropped
(getVideoPlaybackQuality). Prints the medians of the rounds, with vanu's CPU
against Chromium's (target <= 1.5x) and against MiniBrowser's, and the
dropped frames against Chromium's (target: no more).

    bench/video_playback.py [--build build] [--seconds 20] [--rounds 3]
                            [--sizes 720p,1080p]
"""

import argparse
import os
import statistics
import sys
import time

from benchlib import cpu_seconds, process_tree
from player_bench import PROGRAMS, ROOT, PlayerBench, player_page, rotated, stop

WARM_UP = 2.0  # seconds of media played before the count starts


def timeupdates(bench, since):
    _, probes = bench.site.probes(since)
    return [p["data"] for p in probes
            if p["kind"] == "playback" and p["data"].get("event") == "timeupdate"]


def media_played(samples):
    """Seconds of media between the samples (a loop back to the start counts
    the time up to it no more)."""
    times = [s["currentTime"] for s in samples]
    return sum(max(0.0, b - a) for a, b in zip(times, times[1:]))


def play_past_warm_up(bench, program, media, process, mark):
    """Waits until `process` has played WARM_UP seconds of `media` since probe
    number `mark`; the number of the last probe then."""
    deadline = time.monotonic() + 90
    while media_played(timeupdates(bench, mark)) < WARM_UP:
        if time.monotonic() > deadline or process.poll() is not None:
            raise RuntimeError(f"{program} did not play {media}")
        time.sleep(0.2)
    return bench.site.probes(0)[0]


def measure(bench, program, media, seconds, extra_env=None):
    """CPU s per media s of the process tree and of the X server, frames shown
    per media s and frames dropped, over `seconds` of playback."""
    mark = bench.site.probes(0)[0]
    process = bench.start(program, player_page(media, loop=True), extra_env)
    x_server = bench.servers[-1].pid
    try:
        mark = play_past_warm_up(bench, program, media, process, mark)
        cpu_before = cpu_seconds(process_tree(process.pid))
        x_before = cpu_seconds([x_server])
        time.sleep(seconds)
        cpu = cpu_seconds(process_tree(process.pid)) - cpu_before
        x_cpu = cpu_seconds([x_server]) - x_before
        samples = timeupdates(bench, mark)
        played = media_played(samples)
        if played <= 0:
            raise RuntimeError(f"{program} played none of {media} in {seconds} s")
        first, last = samples[0], samples[-1]
        return {"cpu": cpu / played, "x": x_cpu / played,
                "shown": ((last["frames"] - last["dropped"]) - (first["frames"] - first["dropped"]))
                / media_played([first, last]) if last["currentTime"] > first["currentTime"]
                else None,
                "dropped": last["dropped"] - first["dropped"]}
    finally:
        stop(process)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def figure(value, width, decimals):
    return f"{'-':>{width}}" if value is None else f"{value:>{width}.{decimals}f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--sizes", default="720p,1080p")
    args = parser.parse_args()

    sizes = args.sizes.split(",")
    runs = {(size, p): [] for size in sizes for p in PROGRAMS}
    failures = []
    with PlayerBench(args.build) as bench:
        bench.warm_up("hls-" + sizes[0])
        for round_number in range(args.rounds):
            for size in sizes:
                for program in rotated(round_number):
                    try:
                        runs[size, program].append(
                            measure(bench, program, "hls-" + size, args.seconds))
                    except RuntimeError as error:  # counted as missing, said below
                        print(f"{size} {program}: {error}", file=sys.stderr)
                        failures.append(f"{size} {program}")

    if failures:
        print("runs that did not play (left out): " + ", ".join(failures))
    print(f"H.264/AAC HLS in video.js, {args.seconds:.0f} s counted, median of {args.rounds} "
          f"(targets: vanu CPU <= 1.5 x Chromium's, dropped frames <= Chromium's)")
    # frames/s: total less dropped frames of the playback quality per media
    # second; the engine counts a frame when it is buffered, Chromium when
    # it is decoded.
    print(f"  {'':<18}{'CPU s/s':>9}{'X server':>10}{'frames/s':>9}{'dropped':>9}")
    for size in sizes:
        figures = {p: {k: median([r[k] for r in runs[size, p]])
                       for k in ("cpu", "x", "shown", "dropped")} for p in PROGRAMS}
        for program in PROGRAMS:
            f = figures[program]
            print(f"  {size + ' ' + program:<18}{figure(f['cpu'], 9, 3)}{figure(f['x'], 10, 3)}"
                  f"{figure(f['shown'], 9, 2)}{figure(f['dropped'], 9, 0)}")
        vanu, mini, chromium = (figures[p] for p in PROGRAMS)
        if None in (vanu["cpu"], mini["cpu"], chromium["cpu"]):
            continue
        cpu_ratio = vanu["cpu"] / chromium["cpu"]
        print(f"  {size}: vanu CPU {cpu_ratio:.2f} x Chromium's "
              f"({'met' if cpu_ratio <= 1.5 else 'NOT met'}, target <= 1.5), "
              f"{vanu['cpu'] / mini['cpu']:.2f} x MiniBrowser's; dropped {vanu['dropped']:.0f} "
              f"against Chromium's {chromium['dropped']:.0f} "
              f"({'met' if vanu['dropped'] <= chromium['dropped'] else 'NOT met'}); rounds: "
              + "; ".join(f"{p} " + ", ".join(f"{r['cpu']:.2f}" for r in runs[size, p])
                          for p in PROGRAMS))


if __name__ == "__main__":
    main()
