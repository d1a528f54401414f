#!/usr/bin/python3
"""Where the time to a clicked video's first frame goes, step by step, in vanu
and in Chromium in the same run (the clicks of bench/video_start.py, warm and
after a restart; the cold case only adds the first start's own work).

The steps of the page come from the player page (vjs-play.js, probe "start"):
its script's start, the player script's and the manifest's requests, the
first segment, the first append to a source buffer and its end, `playing`.
vanu's web processes also write GStreamer's log (GST_DEBUG, the
categories below), whose times count from each process's GStreamer start,
which is when its log file was made: the first pipeline, the append
pipelines, the plugins loaded on the way (libav's decoders, PulseAudio's
sink), the decoders, the sinks ready and the pipeline playing. Each step is
in ms after the player page's navigation start, median of the rounds.

    bench/video_steps.py [--build build] [--rounds 5] [--media hls-720p-marked]
"""

import argparse
import glob
import os
import re
import statistics
import subprocess
import tempfile

from player_bench import ROOT, PlayerBench
from screen_frames import Screen
from video_start import ms, one_round

PROGRAMS = ("vanu", "Chromium")
CASES = ("warm", "restart")
GST_DEBUG = "GST_INIT:4,GST_PLUGIN_LOADING:4,GST_ELEMENT_FACTORY:4,GST_STATES:4,pulse:4"
PAGE_STEPS = (("scriptRan", "player page's script runs"),
              ("playerScriptEnd", "video.js received"),
              ("manifestRequest", "manifest request"),
              ("firstSegmentEnd", "first segment received"),
              ("firstAppend", "first append"),
              ("firstAppendEnded", "first append done"),
              ("playing", "first playing"),
              ("screen", "first frame on screen"))
# (label, category, pattern of the first line that marks the step)
ENGINE_STEPS = (("GStreamer started", "GST_INIT", r"initialized GStreamer successfully"),
                ("playback pipeline made", "GST_ELEMENT_FACTORY", r'creating element "playbin3"'),
                ("append pipeline made", "GST_STATES", r"<append-pipeline-video.*PLAYING"),
                ("libav's plugin loaded", "GST_PLUGIN_LOADING", r"libgstlibav\.so\" loaded"),
                ("H.264 decoder made", "GST_ELEMENT_FACTORY", r'creating element "avdec_h264"'),
                ("PulseAudio plugin loaded", "GST_PLUGIN_LOADING", r"libgstpulseaudio\.so\" loaded"),
                ("sound stream set up", "pulse", r"negotiated to"),
                ("video sink ready", "GST_STATES", r"<videoconvert\d+> completed state change to PAUSED"),
                ("pipeline playing", "GST_STATES", r"<webkitvideosink\d+> completed state change to PLAYING"))
# time, pid, thread, level, category, file:line:function:<object>, message
LINE = re.compile(r"(\d+):(\d+):(\d+\.\d+)\s+\d+\s+\S+\s+\w+\s+(\S+)\s+(\S+\s+.*)")


def engine_log(folder):
    """Every GStreamer log line of the web processes: (epoch ms, category,
    "place message"); a log's times count from its file's making."""
    lines = []
    for path in glob.glob(os.path.join(folder, "gst-*.log")):
        made = float(subprocess.check_output(["stat", "-c", "%.9W", path]).decode())
        with open(path, errors="replace") as f:
            for line in f:
                found = LINE.match(line)
                if found:
                    hours, minutes, seconds, category, message = found.groups()
                    elapsed = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
                    lines.append(((made + elapsed) * 1000, category, message))
    return sorted(lines)


def engine_steps(lines, origin, until):
    """ms after `origin` (epoch ms) of each engine step's first line before
    `until` ms."""
    steps = {}
    for label, category, pattern in ENGINE_STEPS:
        for when, line_category, message in lines:
            if (origin <= when <= origin + until and line_category == category
                    and re.search(pattern, message)):
                steps[label] = when - origin
                break
    return steps


def vanu_round(bench, screen, media):
    with tempfile.TemporaryDirectory(prefix="vanu-gst-log-") as folder:
        env = {"GST_DEBUG": GST_DEBUG, "GST_DEBUG_NO_COLOR": "1",
               "GST_DEBUG_FILE": os.path.join(folder, "gst-%p-%r.log")}
        found = one_round(bench, screen, "vanu", media, env)
        lines = engine_log(folder)
    for figures in found.values():
        figures.update(engine_steps(lines, figures["timeOrigin"], figures.get("screen") or 5000))
    return found


def print_steps(case, runs, rounds):
    """The steps of both programs in the order of their times."""
    print(f"  {case}: ms after the player page's navigation start (median of {rounds})")
    print(f"    {'step':<30}" + "".join(f"{p:>10}" for p in PROGRAMS))
    rows = []
    for key, label in list(PAGE_STEPS) + [(label, label) for label, _, _ in ENGINE_STEPS]:
        figures = [statistics.median(values) if values else None for values in (
            [run[key] for run in runs[p] if run.get(key) is not None] for p in PROGRAMS)]
        if any(f is not None for f in figures):
            rows.append((figures[0] if figures[0] is not None else figures[1], label, figures))
    for _, label, figures in sorted(rows, key=lambda row: row[0]):
        print(f"    {label:<30}" + "".join(f"{ms(f):>10}" for f in figures))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--media", default="hls-720p-marked")
    args = parser.parse_args()

    runs = {case: {program: [] for program in PROGRAMS} for case in CASES}
    with PlayerBench(args.build) as bench:
        screen = Screen(bench.display)
        for round_number in range(args.rounds):
            for program in PROGRAMS[round_number % 2:] + PROGRAMS[:round_number % 2]:
                found = (vanu_round(bench, screen, args.media) if program == "vanu"
                         else one_round(bench, screen, program, args.media))
                for case in CASES:
                    figures = found[case]
                    figures["playerScriptEnd"] = ((figures.get("requests") or {})
                                                  .get("video.min.js") or [None, None])[1]
                    runs[case][program].append(figures)

    for case in CASES:
        print_steps(case, runs[case], args.rounds)


if __name__ == "__main__":
    main()
