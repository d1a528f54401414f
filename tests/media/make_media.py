#!/usr/bin/python3
"""Makes the video tests' media with Debian's ffmpeg, into a folder:

    tests/media/make_media.py OUT_DIR [--bench]

The clips are 4 s of a moving test picture with a tone, small (320 x 180), so
that they are made in seconds. Every name in CLIPS is one case of the tests'
table and the folder of its files (OUT_DIR/NAME/FILE); --bench adds the
benchmark's 20 s of 720p H.264/AAC. A clip whose folder is there is not made
again: each is made in a folder of its own and renamed when complete.
"""

import argparse
import os
import shutil
import subprocess
import sys

SECONDS = 4
SIZE = "320x180"
RATE = 25

H264_AAC = ["-c:v", "libx264", "-preset", "veryfast", "-profile:v", "main", "-pix_fmt", "yuv420p",
            "-g", str(RATE), "-c:a", "aac", "-b:a", "96k"]
VP9_OPUS = ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k",
            "-g", str(RATE), "-c:a", "libopus", "-b:a", "64k"]
HLS = ["-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod"]

# name: (file the player opens, ffmpeg output options, clip seconds, picture size)
CLIPS = {
    "mp4": ("h264-aac.mp4", H264_AAC + ["-movflags", "+faststart"], SECONDS, SIZE),
    "hls-ts": ("index.m3u8", H264_AAC + HLS + ["-hls_segment_filename", "{dir}/segment%03d.ts"],
               SECONDS, SIZE),
    "hls-fmp4": ("index.m3u8",
                 H264_AAC + HLS + ["-hls_segment_type", "fmp4", "-hls_fmp4_init_filename",
                                   "init.mp4", "-hls_segment_filename", "{dir}/segment%03d.m4s"],
                 SECONDS, SIZE),
    "webm": ("vp9-opus.webm", VP9_OPUS, SECONDS, SIZE),
}
BENCH_CLIPS = {
    "bench-720p": ("h264-720p.mp4", H264_AAC + ["-b:v", "2500k", "-movflags", "+faststart"],
                   20, "1280x720"),
}


def make(out_dir, name, clip):
    target, options, seconds, size = clip
    folder = os.path.join(out_dir, name)
    if os.path.isdir(folder):
        return
    partial = folder + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    subprocess.run([
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={RATE}:duration={seconds}",
        "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}",
        *[o.replace("{dir}", partial) for o in options], os.path.join(partial, target),
    ], check=True)
    os.rename(partial, folder)
    print(f"made {name}/{target}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--bench", action="store_true", help="the benchmark's 720p clip too")
    args = parser.parse_args()
    out_dir = os.path.abspath(args.out_dir)
    os.makedirs(out_dir, exist_ok=True)
    clips = dict(CLIPS, **(BENCH_CLIPS if args.bench else {}))
    for name, clip in clips.items():
        make(out_dir, name, clip)


if __name__ == "__main__":
    main()
