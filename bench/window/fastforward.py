#!/usr/bin/env python3
"""Fast-forward benchmark: the demo disks in a window on a private Xvfb
screen. Fast forward (Page Down) is held for two seconds of wall time, and the
frames the game advanced are read from the frame counter (the "shot ...
(frame N, ...)" lines of F12 screenshots taken just before and just after);
then the normal pace is measured the same way over four seconds. The same
build's headless run gives the machine's own speed on this host for scale.

  python3 bench/window/fastforward.py --program build/tiltworksaga \
      --disks build/demo/TW1.adf build/demo/TW2.adf

Figures are ratios to real time (50 frames a second, 20.031887 ms a frame).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FRAME_S = 0.020031887
HOLD_S = 2.0
NORMAL_S = 4.0


def free_display():
    for n in range(90, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    sys.exit("no free X display number")


def frames_in(path, count):
    """The frame numbers of the first `count` shot lines, waiting for them."""
    for _ in range(200):
        with open(path) as f:
            found = [int(m.group(1)) for m in re.finditer(r"^shot .* \(frame (\d+),", f.read(), re.M)]
        if len(found) >= count:
            return found
        time.sleep(0.05)
    sys.exit("the program printed only %d shot lines" % len(found))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--disks", nargs="+", required=True)
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is needed (tools/install-deps.sh installs it)" % tool)

    work = tempfile.mkdtemp(prefix="embercove-ff-bench-")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=":%d" % display, SDL_AUDIO_DRIVER="dummy")
    out_path = os.path.join(work, "out")
    try:
        start = time.monotonic()
        subprocess.run([args.program, "--headless", "--frames", "1500", "--pref", os.path.join(work, "hpref")] +
                       args.disks, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        headless = 1500 * FRAME_S / (time.monotonic() - start)

        with open(out_path, "w") as out:
            prog = subprocess.Popen([args.program, "--pref", os.path.join(work, "pref"),
                                     "--shot-dir", os.path.join(work, "shots")] + args.disks,
                                    env=env, stdout=out, stderr=subprocess.DEVNULL)
        window = ""
        for _ in range(100):
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tiltworks AGA$"], env=env,
                                    capture_output=True, text=True).stdout.split()
            if window:
                window = window[0]
                break
            time.sleep(0.1)
        if not window:
            sys.exit("no window")
        time.sleep(3.0)  # booted and running at its pace
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=False)
        xdo = ["xdotool", "key", "F12", "keydown", "Next", "sleep", str(HOLD_S), "keyup", "Next", "key", "F12",
               "sleep", str(NORMAL_S), "key", "F12"]
        subprocess.run(xdo, env=env, check=True)
        before, after, later = frames_in(out_path, 3)[:3]
        prog.terminate()
        prog.wait()
        fast = (after - before) * FRAME_S / HOLD_S
        normal = (later - after) / NORMAL_S
        print("headless run on this host: %.1f x real time" % headless)
        print("fast forward held %.0f s: %d frames, %.1f x real time (%.0f %% of the headless speed)" %
              (HOLD_S, after - before, fast, 100 * fast / headless))
        print("after release: %d frames in %.0f s, %.2f frames a second (real time: %.2f)" %
              (later - after, NORMAL_S, normal, 1 / FRAME_S))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
