#!/usr/bin/python3
"""Makes the video tests' media with Debian's ffmpeg, into a folder:

    tests/media/make_media.py OUT_DIR [--bench]

The clips are 4 s of a moving test picture with a tone, small (320 x 180), so
that they are made in seconds. Every name in CLIPS is one case of the tests'
table and the folder of its files (OUT_DIR/NAME/FILE); "hls-marked" is red
for its first two seconds (its first segment), so that a test sees whether
its start is shown.
--bench adds the benchmarks' 30 s of H.264/AAC at 30 frames per second, 720p
at 3 Mb/s and 1080p at 6 Mb/s, in HLS with 2 s segments, as the site serves,
and "hls-720p-marked": 10 s of the 720p clip whose lower quarter is a band of
FRAME_BITS stripes, each green where its bit of the frame's number is set and
blue where not (lowest bit on the left), so that a screen capture tells which
frame it shows. A clip whose folder is there is not made again: each is made
in a folder of its own and renamed when complete.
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
HLS_2S = ["-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
          "-hls_segment_filename", "{dir}/segment%03d.ts"]
RED_START = ["-vf", "drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='lt(t,2)'"]
BENCH_RATE = 30
FRAME_BITS = 10  # frame numbers up to 1023: 34 s at 30 frames/s


def frame_number_band(bits=FRAME_BITS):
    """ffmpeg's filters for the band of stripes that carries each frame's number."""
    band = "y=ih*3/4:h=ih/4:t=fill"
    boxes = [f"drawbox=x=0:w=iw:{band}:color=0x0000ff"]
    boxes += [f"drawbox=x=iw*{bit}/{bits}:w=iw/{bits}:{band}:color=0x00ff00"
              f":enable='mod(floor(n/{1 << bit}),2)'" for bit in range(bits)]
    return ["-vf", ",".join(boxes)]


# name: (file the player opens, ffmpeg output options, clip seconds, picture size[,
# frames per second])
CLIPS = {
    "mp4": ("h264-aac.mp4", H264_AAC + ["-movflags", "+faststart"], SECONDS, SIZE),
    "hls-ts": ("index.m3u8", H264_AAC + HLS + ["-hls_segment_filename", "{dir}/segment%03d.ts"],
               SECONDS, SIZE),
    "hls-fmp4": ("index.m3u8",
                 H264_AAC + HLS + ["-hls_segment_type", "fmp4", "-hls_fmp4_init_filename",
                                   "init.mp4", "-hls_segment_filename", "{dir}/segment%03d.m4s"],
                 SECONDS, SIZE),
    "webm": ("vp9-opus.webm", VP9_OPUS, SECONDS, SIZE),
    # At 30 frames/s, two B-frames put the first picture at 1.4 s + 1/15 s: an
    # offset of minus that is no whole number of nanoseconds.
    "hls-marked": ("index.m3u8", H264_AAC + ["-g", str(2 * BENCH_RATE)] + RED_START + HLS_2S,
                   3 * 2, SIZE, BENCH_RATE),
}
BENCH_H264 = H264_AAC + ["-g", str(2 * BENCH_RATE)] + HLS_2S
BENCH_CLIPS = {
    "hls-720p": ("index.m3u8", BENCH_H264 + ["-b:v", "3M", "-maxrate", "3M", "-bufsize", "6M"],
                   30, "1280x720", BENCH_RATE),
    "hls-1080p": ("index.m3u8", BENCH_H264 + ["-b:v", "6M", "-maxrate", "6M", "-bufsize", "12M"],
                    30, "1920x1080", BENCH_RATE),
    "hls-720p-marked": ("index.m3u8", BENCH_H264 + ["-b:v", "3M", "-maxrate", "3M", "-bufsize", "6M"]
                        + frame_number_band(), 10, "1280x720", BENCH_RATE),
}


def make(out_dir, name, clip):
    target, options, seconds, size, *rate = clip
    rate = rate[0] if rate else RATE
    folder = os.path.join(out_dir, name)
    if os.path.isdir(folder):
        return
    partial = folder + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    subprocess.run([
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}",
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
