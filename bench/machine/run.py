#!/usr/bin/env python3
"""Whole-machine benchmark: the demo disks run headless for a fixed number of
frames, then the CPU loop against qemu-m68k (bench/cpu/run.py).

  python3 bench/machine/run.py --program build/tiltworksaga \
      --disks build/demo/TW1.adf build/demo/TW2.adf [--frames 3000] [--repeat 3]

Prints, for the best of the runs: emulated frames per second and that as a
multiple of real time (50 frames per second), emulated instructions per
second, and the program's peak memory (maximum resident set). The run's
statistics line gives the frame and instruction counts.
"""

import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAL_FRAMES_PER_SECOND = 50


def run_once(program, disks, frames, pref):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    done = subprocess.run([program, "--headless", "--frames", str(frames), "--pref", pref] + disks,
                          capture_output=True, text=True)
    seconds = time.perf_counter() - start
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if done.returncode != 0:
        sys.exit("the run failed (exit %d):\n%s%s" % (done.returncode, done.stdout, done.stderr))
    stats = re.search(r"^frames (\d+), instructions (\d+),", done.stdout, re.M)
    if not stats:
        sys.exit("no statistics line in the output:\n" + done.stdout)
    # ru_maxrss of the children is the largest of any child so far.
    return seconds, int(stats.group(1)), int(stats.group(2)), max(peak_kb, before)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--disks", nargs="+", required=True)
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--m68k-run", help="also run the CPU loop against qemu-m68k")
    args = parser.parse_args()

    best = None
    with tempfile.TemporaryDirectory() as pref:
        for _ in range(args.repeat):
            result = run_once(args.program, args.disks, args.frames, pref)
            if best is None or result[0] < best[0]:
                best = result
    seconds, frames, insns, peak_kb = best
    fps = frames / seconds
    print("demo, headless               %d frames in %.3f s (best of %d)" % (frames, seconds, args.repeat))
    print("emulated frames per second   %.0f  = %.1fx real time" % (fps, fps / PAL_FRAMES_PER_SECOND))
    print("emulated instructions        %.1f million per second" % (insns / seconds / 1e6))
    print("peak memory                  %.1f MB (maximum resident set)" % (peak_kb / 1024))
    sys.stdout.flush()
    if args.m68k_run:
        cpu = [sys.executable, os.path.join(HERE, "..", "cpu", "run.py"), "--m68k-run", args.m68k_run]
        sys.exit(subprocess.call(cpu))


if __name__ == "__main__":
    main()
