#!/usr/bin/python3
"""Where H.264 playback's CPU goes, by thread and library.

Plays the playback benchmark's clip (video.js, HLS, 30 frames/s, looped) in
each program in turn and samples its whole process tree and the X server
with perf for a stretch of playback. Prints, for each program, the CPU
seconds per second of media of each thread and library that takes at least
1% of the samples, largest first, with what each does where its name tells:
the engine's decoder threads, GStreamer's colour conversion, the page's
painting, the window's compositing, the kernel's page faults behind them.

    bench/video_profile.py [--build build] [--seconds 15] [--media hls-1080p]
                           [--programs vanu,MiniBrowser,Chromium]
"""

import argparse
import os
import subprocess
import tempfile

from benchlib import cpu_seconds, process_tree
from player_bench import PROGRAMS, ROOT, PlayerBench, player_page, stop
from video_playback import media_played, play_past_warm_up, timeupdates

# What a thread does, by the name the engines and GStreamer give it.
ROLES = {
    "multiqueue0:src": "H.264 decoding (libavcodec's threads carry this name)",
    "vqueue:src": "colour conversion to the video sink's format",
    "appsrc2:src": "media source samples into the player",
    "ReceiveQueue": "messages between the engine's processes",
    "WebKitWebProces": "the page: layout, scripts, painting video frames",
    "vanu-test": "the window: compositing the view",
    "MiniBrowser": "the window: compositing the view",
    "Xvfb": "the X server",
    "Media": "decoding (Chromium)",
    "chromium": "each process's main thread: the page, the browser (Chromium)",
    "VizCompositorTh": "compositing the window (Chromium)",
    "Compositor": "the page's compositing (Chromium)",
    "VideoFrameCompo": "handing video frames to the compositor (Chromium)",
    "Chrome_ChildIOT": "messages between the processes (Chromium)",
}


def record(bench, program, media, seconds, data):
    """CPU seconds per media second of the tree and the X server, with a perf
    recording of both in `data`."""
    mark = bench.site.probes(0)[0]
    process = bench.start(program, player_page(media, loop=True))
    try:
        mark = play_past_warm_up(bench, program, media, process, mark)
        pids = process_tree(process.pid) + [bench.servers[-1].pid]
        before = cpu_seconds(pids)
        subprocess.run(["perf", "record", "--quiet", "--freq", "499", "--output", data,
                        "--pid", ",".join(map(str, pids)), "--", "sleep", str(seconds)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cpu = cpu_seconds(pids) - before
        return cpu / max(media_played(timeupdates(bench, mark)), 1e-9)
    finally:
        stop(process)


def shares(data):
    """(share of samples, thread, library), largest first, from perf's report."""
    report = subprocess.run(["perf", "report", "--input", data, "--stdio", "--no-children",
                             "--sort", "comm,dso", "--percent-limit", "1", "-g", "none"],
                            check=True, capture_output=True, text=True).stdout
    rows = []
    for line in report.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        percent, thread, library = line.split(None, 2)
        rows.append((float(percent.rstrip("%")) / 100, thread, library.strip()))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--media", default="hls-1080p")
    parser.add_argument("--programs", default=",".join(PROGRAMS))
    args = parser.parse_args()

    with PlayerBench(args.build) as bench, tempfile.TemporaryDirectory() as scratch:
        bench.warm_up(args.media)
        for program in args.programs.split(","):
            data = os.path.join(scratch, program + ".data")
            total = record(bench, program, args.media, args.seconds, data)
            print(f"{program}, {args.media}: {total:.3f} CPU s per media s "
                  f"(the tree and the X server); by thread and library:")
            for share, thread, library in shares(data):
                print(f"  {share * total:6.3f}  {thread:<16} {library:<36} "
                      f"{ROLES.get(thread, '')}")


if __name__ == "__main__":
    main()
