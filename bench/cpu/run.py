#!/usr/bin/env python3
"""CPU benchmark: the same integer loop (loop.s) on our interpreter through
m68k-run and on qemu-m68k -cpu m68020, timed in one run.

  python3 bench/cpu/run.py [--m68k-run build/m68k-run] [--repeat 3]

Prints the instruction count (m68k-run's INSNS from one stepped run), the
best wall time and MIPS of our CPU run in large batches (m68k-run --fast) and
of qemu (from the same count), the stepped run's figures, and the ratios
ours/qemu. Both sides end by reporting D0-D7/A0-A7; they must agree, or the
count would not apply to qemu.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
AS = ["m68k-linux-gnu-as", "-m68020", "--register-prefix-optional"]

LINK = """ENTRY(_start)
SECTIONS
{
  . = 0x1000;
  .lowtext : { tail_*.o(.text) }
  . = 0x1f00;
  .lowdata : { tail_*.o(.lowdata) }
  . = 0x10000;
  .text : { loop.o(.text) }
  . = 0x20000;
  .data : { loop.o(.data) }
  /DISCARD/ : { *(.comment) *(.note*) *(.gnu*) }
}
"""

# Linux: write D0-D7/A0-A7 to stdout and exit.
TAIL_ELF = """ .text
 .globl _start, finish
_start:
 jmp (begin).l
finish:
 movem.l d0-d7/a0-a7,(0x1f00).w
 moveq #4,d0
 moveq #1,d1
 move.l #0x1f00,d2
 moveq #64,d3
 trap #0
 moveq #1,d0
 moveq #0,d1
 trap #0
 .section .lowdata,"aw"
 .fill 64,1,0
"""

TAIL_FLAT = """ .text
 .globl _start, finish
_start:
 jmp (begin).l
finish:
 illegal
"""


def sh(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit("%s failed: %s" % (cmd[0], p.stderr.decode(errors="replace")))
    return p


def timed(cmd, cwd):
    t = time.perf_counter()
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return time.perf_counter() - t, p


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--m68k-run", default=os.path.join(HERE, "..", "..", "build", "m68k-run"))
    ap.add_argument("--repeat", type=int, default=3, help="runs per side; the best time counts")
    a = ap.parse_args()
    for tool in (AS[0], "m68k-linux-gnu-ld", "m68k-linux-gnu-objcopy", "qemu-m68k"):
        if not shutil.which(tool):
            sys.exit("bench_cpu: %s is not installed" % tool)
    runner = os.path.abspath(a.m68k_run)
    work = tempfile.mkdtemp(prefix="bench_cpu_")
    try:
        shutil.copy(os.path.join(HERE, "loop.s"), work)
        for name, text in (("link.ld", LINK), ("tail_elf.s", TAIL_ELF), ("tail_flat.s", TAIL_FLAT)):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        for src in ("loop", "tail_elf", "tail_flat"):
            sh(AS + ["-o", src + ".o", src + ".s"], work)
        ld = ["m68k-linux-gnu-ld", "-z", "max-page-size=0x1000", "--no-warn-rwx-segments", "-T", "link.ld"]
        sh(ld + ["-o", "loop.elf", "tail_elf.o", "loop.o"], work)
        sh(ld + ["-o", "flat.elf", "tail_flat.o", "loop.o"], work)
        sh(["m68k-linux-gnu-objcopy", "-O", "binary", "flat.elf", "loop.bin"], work)

        # One stepped run (one instruction per m68k_execute call) gives the exact
        # instruction count and the final registers; the timed runs use --fast
        # (large batches), which measures the CPU rather than m68k-run's loop.
        step_time, p = timed([runner, "--max", "10000000000", "loop.bin"], work)
        if p.returncode != 0:
            sys.exit("m68k-run did not reach the end of the loop (status %d): %s\n%s" % (
                p.returncode, p.stderr.decode(errors="replace"), p.stdout.decode(errors="replace")))
        lines = p.stdout.decode().split("\n")
        insns = int(lines[2].split("INSNS=")[1])
        ours_regs = [int(x.split("=")[1], 16) for x in (lines[0] + " " + lines[1]).split()]
        ours, qemu = [], []
        qout = None
        for _ in range(max(1, a.repeat)):
            t, p = timed([runner, "--fast", "--max", "100000000000", "loop.bin"], work)
            if p.returncode != 0:
                sys.exit("m68k-run --fast failed (status %d): %s" % (p.returncode, p.stderr.decode(errors="replace")))
            ours.append(t)
            t, p = timed(["qemu-m68k", "-cpu", "m68020", "./loop.elf"], work)
            if p.returncode != 0:
                sys.exit("qemu-m68k failed: %s" % p.stderr.decode(errors="replace"))
            qemu.append(t)
            qout = p.stdout
        qemu_regs = [int.from_bytes(qout[i:i + 4], "big") for i in range(0, 64, 4)]
        to, tq = min(ours), min(qemu)
        print("instructions                  %d (m68k-run INSNS)" % insns)
        print("ours, CPU in batches (--fast) %.3f s  %.1f MIPS" % (to, insns / to / 1e6))
        print("ours, m68k-run stepping       %.3f s  %.1f MIPS" % (step_time, insns / step_time / 1e6))
        print("qemu-m68k -cpu m68020         %.3f s  %.1f MIPS" % (tq, insns / tq / 1e6))
        print("ratio ours/qemu               %.3f (batches)  %.3f (stepping)" % (tq / to, tq / step_time))
        if ours_regs[:15] != qemu_regs[:15]:
            print("WARNING: the final registers differ, so qemu ran a different path:")
            print("  ours %s" % " ".join("%08X" % v for v in ours_regs))
            print("  qemu %s" % " ".join("%08X" % v for v in qemu_regs))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
