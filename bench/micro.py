#!/usr/bin/python3
"""Runs the micro benchmarks and prints each figure next to its reference.

    bench/micro.py [--build build]
"""

import argparse
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# label, benchmark, reference label, reference benchmark, target ratio (or None)
PAIRS = [
    ("packaged asset served, startup.png", "ServeAsset/startup_png",
     "reading the uncompressed file", "ReadUncompressedFile/startup_png", 2.0),
    ("its first request, which decompresses it", "DecompressAsset/startup_png",
     "reading the uncompressed file", "ReadUncompressedFile/startup_png", None),
    ("packaged asset served, index.html", "ServeAsset/index_html",
     "reading the uncompressed file", "ReadUncompressedFile/index_html", 2.0),
    ("one DebugLog line", "DebugLogLine",
     "one buffered write of the same line", "BufferedWrite", None),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench", "micro_benchmarks")
    output = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                            check=True, capture_output=True, text=True).stdout
    times = {b["name"]: b["real_time"] for b in json.loads(output)["benchmarks"]}
    for label, name, reference_label, reference, target in PAIRS:
        ours, theirs = times[name], times[reference]
        goal = f" (target <= {target:.1f})" if target else ""
        print(f"{label}: {ours:.2f} µs; {reference_label}: {theirs:.3f} µs; "
              f"ratio {ours / theirs:.2f}{goal}")


if __name__ == "__main__":
    main()
