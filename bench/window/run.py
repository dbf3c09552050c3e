#!/usr/bin/env python3
"""Window-run benchmark: the demo disks in a window on a private Xvfb screen
for a fixed number of frames at the real frame rate.

  python3 bench/window/run.py --program build/tiltworksaga \
      --disks build/demo/TW1.adf build/demo/TW2.adf [--frames 1000]

Prints the main thread's CPU time as a share of one core, the other
threads' (Mesa's llvmpipe draws on the CPU here; with a GPU that time would
not be spent), and the loop period's median and 99th percentile, taken
from the times the main thread goes to sleep until its next frame (strace).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FRAME_MS = 20.031887


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    sys.exit("no free X display number")


def thread_times(pid):
    """CPU seconds per thread: {tid: (name, seconds)}."""
    ticks = os.sysconf("SC_CLK_TCK")
    out = {}
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
            name = text[text.index("(") + 1:text.rindex(")")]
            fields = text[text.rindex(")") + 2:].split()
            out[int(tid)] = (name, (int(fields[11]) + int(fields[12])) / ticks)
    except (FileNotFoundError, ProcessLookupError):
        pass
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--disks", nargs="+", required=True)
    ap.add_argument("--frames", type=int, default=1000)
    args = ap.parse_args()
    for tool in ("Xvfb", "strace"):
        if not shutil.which(tool):
            sys.exit("%s is needed (tools/install-deps.sh installs it)" % tool)

    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    work = tempfile.mkdtemp(prefix="embercove-window-bench-")
    try:
        script = os.path.join(work, "run.script")
        with open(script, "w") as f:
            f.write("wait %d\nquit\n" % args.frames)
        env = dict(os.environ, DISPLAY=":%d" % display, SDL_AUDIO_DRIVER="dummy")
        # strace starts the program with a seccomp filter, so that only the
        # sleeps stop it: the loop is timed without slowing its other calls.
        trace = os.path.join(work, "sleeps.txt")
        tracer = subprocess.Popen(["strace", "-f", "--seccomp-bpf", "-ttt", "-e", "trace=clock_nanosleep,nanosleep",
                                   "-o", trace, args.program, "--pref", os.path.join(work, "pref"),
                                   "--script", script] + args.disks,
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pid = None
        for _ in range(100):
            try:
                with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as f:
                    kids = f.read().split()
                if kids:
                    pid = int(kids[0])
                    break
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        if pid is None:
            sys.exit("the program did not start")
        first = last = None
        while tracer.poll() is None:
            sample = (time.monotonic(), thread_times(pid))
            if sample[1]:
                first = first or sample
                last = sample
            time.sleep(0.2)
        if tracer.returncode != 0 or not first or last is first:
            sys.exit("the window run failed (exit %s)" % tracer.returncode)
        wall = last[0] - first[0]
        main_cpu = last[1][pid][1] - first[1].get(pid, ("", 0))[1]
        other = sum(s for tid, (_, s) in last[1].items() if tid != pid)
        other -= sum(s for tid, (_, s) in first[1].items() if tid != pid)
        sleeps = []
        with open(trace) as f:
            for line in f:
                m = re.match(r"(\d+) +(\d+\.\d+) (clock_nanosleep|nanosleep)\(", line)
                if m and int(m.group(1)) == pid:
                    sleeps.append(float(m.group(2)))
        periods = sorted((b - a) * 1000 for a, b in zip(sleeps[10:], sleeps[11:]))
        print("frames %d in a window, %.1f s measured" % (args.frames, wall))
        print("main thread: %.1f %% of one core" % (100 * main_cpu / wall))
        print("other threads (GL driver, audio): %.1f %% of one core" % (100 * other / wall))
        if periods:
            p99 = periods[min(len(periods) - 1, int(0.99 * len(periods)))]
            print("loop period: median %.3f ms, 99th percentile %.3f ms (a frame is %.3f ms), %d periods" %
                  (statistics.median(periods), p99, FRAME_MS, len(periods)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
