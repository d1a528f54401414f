#!/usr/bin/python3
"""What the engine's sandbox costs: start-up and 720p playback CPU.

Runs one build of vanu with the sandbox and without it, in interleaved
rounds (the order turns each round): without it means the program's probe
and the engine meet a bubblewrap that fails as it does where unprivileged
user namespaces are refused, and VANU_ALLOW_UNSANDBOXED=1 lets the program
run on (tests/e2e/sandbox_launcher.py; both run through the same launcher,
which needs root). Prints medians, each with the ratio sandbox / none
(target <= 1.05):

- seconds from exec to the first frame that shows the splash image (as
  bench/startup.py measures it), of the product build;
- CPU seconds of the whole process tree per second of media played, for 720p
  H.264/AAC HLS in the test site's video.js player with sound into a
  PulseAudio null sink (as bench/video_playback.py measures it), of the test
  build.

    bench/sandbox_cost.py [--build build] [--runs 7] [--rounds 3] [--seconds 20]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

from Xlib import display as xdisplay

from benchlib import ENGINE_ENV, start_display
from player_bench import ROOT, PlayerBench, player_page, stop
import startup
import video_playback

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import sandbox_launcher  # noqa: E402

VARIANTS = ("sandbox", "none")
UNSANDBOXED_ENV = {"VANU_ALLOW_UNSANDBOXED": "1"}


def launchers(folder, binary):
    return {"sandbox": sandbox_launcher.write_launcher(folder, binary, refusing=False),
            "none": sandbox_launcher.write_launcher(folder, binary, refusing=True)}


def turned(round_number):
    return VARIANTS if round_number % 2 == 0 else VARIANTS[::-1]


def variant_env(variant):
    return UNSANDBOXED_ENV if variant == "none" else {}


def startup_times(build, runs, folder):
    vanu = os.path.join(build, "src", "vanu")
    commands = launchers(os.path.join(folder, "startup"), vanu)
    home = tempfile.mkdtemp(prefix="vanu-bench-")
    name, servers = start_display()
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update(ENGINE_ENV, DISPLAY=name, HOME=home)
    screen = xdisplay.Display(name).screen()
    times = {variant: [] for variant in VARIANTS}
    try:
        for variant in VARIANTS:  # not counted: files from the disk, the fresh home
            startup.measure([commands[variant]], dict(env, **variant_env(variant)), screen)
        for round_number in range(runs):
            for variant in turned(round_number):
                seconds, _ = startup.measure([commands[variant]],
                                             dict(env, **variant_env(variant)), screen)
                if seconds is not None:
                    times[variant].append(seconds)
    finally:
        for server in servers:
            server.terminate()
        shutil.rmtree(home, ignore_errors=True)
    return times


class SandboxPlayerBench(PlayerBench):
    """The player bench with the test build through the two launchers."""

    def __init__(self, build, commands):
        super().__init__(build)
        self.commands = commands

    def command(self, program, page, home=None):
        self.site.player_page = page
        return [self.commands[program]]

    def warm_up(self, media):
        for variant in VARIANTS:
            mark = self.site.probes(0)[0]
            process = self.start(variant, player_page(media), variant_env(variant))
            try:
                self.probe("start", mark, process, timeout=120)
            finally:
                stop(process)


def playback_cpu(build, rounds, seconds, folder):
    commands = launchers(os.path.join(folder, "playback"), os.path.join(build, "tests",
                                                                         "vanu-test"))
    cpu = {variant: [] for variant in VARIANTS}
    with SandboxPlayerBench(build, commands) as bench:
        # As installed, the program chooses its renderer itself.
        bench.env.pop("WEBKIT_DISABLE_DMABUF_RENDERER", None)
        bench.warm_up("hls-720p")
        for round_number in range(rounds):
            for variant in turned(round_number):
                result = video_playback.measure(bench, variant, "hls-720p", seconds,
                                                variant_env(variant))
                cpu[variant].append(result["cpu"])
    return cpu


def report(what, unit, figures):
    sandbox, none = (statistics.median(figures[v]) for v in VARIANTS)
    ratio = sandbox / none
    print(f"{what}: sandbox {sandbox:.3f} {unit}, none {none:.3f} {unit}, ratio {ratio:.3f} "
          f"({'met' if ratio <= 1.05 else 'NOT met'}, target <= 1.05); runs: "
          + "; ".join(f"{v} " + ", ".join(f"{x:.3f}" for x in figures[v]) for v in VARIANTS))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    if not sandbox_launcher.can_mount():
        sys.exit("the run without the sandbox mounts a failing bubblewrap: run as root")
    for program in (os.path.join(args.build, "src", "vanu"),
                    os.path.join(args.build, "tests", "vanu-test")):
        if not os.path.exists(program):
            sys.exit(f"no program at {program}: build it first (cmake --build {args.build})")

    folder = tempfile.mkdtemp(prefix="vanu-bench-sandbox-")
    try:
        os.makedirs(os.path.join(folder, "startup"))
        os.makedirs(os.path.join(folder, "playback"))
        times = startup_times(args.build, args.runs, folder)
        cpu = playback_cpu(args.build, args.rounds, args.seconds, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"medians of {args.runs} start-ups and {args.rounds} playbacks of "
          f"{args.seconds:.0f} s each, interleaved")
    report("exec to first splash frame", "s", times)
    report("720p playback CPU per media second", "s/s", cpu)


if __name__ == "__main__":
    main()
