#!/usr/bin/env python3
"""Whole-machine benchmark: each workload's disks run headless for a fixed
number of frames, then the CPU loop against qemu-m68k (bench/cpu/run.py).

  python3 bench/machine/run.py --program build/tiltworksaga \
      --workload demo build/demo/TW1.adf build/demo/TW2.adf \
      --workload busy build/bench/busy/TW1.adf build/bench/busy/TW2.adf \
      [--frames 3000] [--repeat 3] [--m68k-run build/m68k-run]

Prints, per workload and for the best of its runs: emulated frames per
second and that as a multiple of real time (50 frames per second), emulated
instructions per second and per frame, and the program's peak memory
(maximum resident set of the run). The run's statistics line gives the frame
and instruction counts. Ends with one line of every workload's multiple of
real time.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAL_FRAMES_PER_SECOND = 50


def run_once(program, disks, frames, pref):
    """One headless run: (seconds, frames, instructions, peak kB, library calls)."""
    start = time.perf_counter()
    child = subprocess.Popen([program, "--headless", "--frames", str(frames), "--pref", pref] + disks,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    output = child.stdout.read()
    child.stdout.close()
    # wait4 gives this child's own resource use, so each workload's peak is its own.
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s: the run failed (exit %d):\n%s" % (" ".join(disks), child.returncode, output))
    stats = re.search(r"^frames (\d+), instructions (\d+),", output, re.M)
    if not stats:
        sys.exit("no statistics line in the output:\n" + output)
    # The statistics' call-count lines: "  graphics -426: 1101 calls".
    calls = [(m.group(1), int(m.group(2))) for m in re.finditer(r"^  (\S+ -\d+): (\d+) calls$", output, re.M)]
    return seconds, int(stats.group(1)), int(stats.group(2)), usage.ru_maxrss, calls


def measure(name, program, disks, frames, repeat):
    """Best of `repeat` runs; prints the workload's block and returns its multiple of real time."""
    best = None
    peak_kb = 0
    with tempfile.TemporaryDirectory() as pref:
        for _ in range(repeat):
            result = run_once(program, disks, frames, pref)
            peak_kb = max(peak_kb, result[3])
            if best is None or result[0] < best[0]:
                best = result
    seconds, done, insns, _, calls = best
    fps = done / seconds
    multiple = fps / PAL_FRAMES_PER_SECOND
    print("%-28s %d frames in %.3f s (best of %d)" % (name + ", headless", done, seconds, repeat))
    print("emulated frames per second   %.0f  = %.1fx real time" % (fps, multiple))
    print("emulated instructions        %.1f million per second" % (insns / seconds / 1e6))
    print("instructions per frame       %.0f" % (insns / done))
    print("peak memory                  %.1f MB (maximum resident set)" % (peak_kb / 1024))
    if calls:
        total = sum(n for _, n in calls)
        busiest = sorted(calls, key=lambda c: -c[1])[:6]
        print("library calls per frame      %.1f (%s)" % (total / done,
              ", ".join("%s %.2f" % (call, n / done) for call, n in busiest)))
    print()
    sys.stdout.flush()
    return multiple


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--workload", nargs="+", action="append", required=True, metavar=("NAME", "DISK"),
                        help="a name and its disk images; repeat for more workloads")
    parser.add_argument("--frames", type=int, default=3000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--m68k-run", help="also run the CPU loop against qemu-m68k")
    args = parser.parse_args()
    for workload in args.workload:
        if len(workload) < 2:
            parser.error("--workload %s: no disk images" % workload[0])

    multiples = [(w[0], measure(w[0], args.program, w[1:], args.frames, args.repeat)) for w in args.workload]
    code = 0
    if args.m68k_run:
        cpu = [sys.executable, os.path.join(HERE, "..", "cpu", "run.py"), "--m68k-run", args.m68k_run]
        code = subprocess.call(cpu)
        print()
    print("real time: " + ", ".join("%s %.1fx" % (name, m) for name, m in multiples))
    sys.exit(code)


if __name__ == "__main__":
    main()
