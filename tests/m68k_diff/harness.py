"""Builds a batch of cases into one program, runs it under qemu-m68k and under
m68k-run, and compares the results case by case.

Memory map (the same for both runs; only the small start-up/exit code at
$1000 differs):
  $1000   start-up and exit code (tail_elf.s for Linux, tail_flat.s for m68k-run)
  $1F00   the running case's block address (read by the trap/signal handlers)
  $2000-$7FFF  absolute-short operand slots
  $10000  the cases' code, with their PC-relative constant pools
  $100000 one 272-byte block per case: initial registers, result registers,
          CCR out, branch-taken flag, exception word, CCR in, next case's
          code address, 128 bytes of scratch memory

Each case: store its block address at $1F00, set the CCR, load D0-A7 with
MOVEM, run the instruction, store the CCR (MOVE from CCR, legal in user mode
on the 68020) and D0-A7 back into the block. The Linux build writes the low
slots and all blocks to stdout and exits; its signal handler reports the case
that raised a signal (a generator error: cases must not trap) so it can be
skipped. The flat build for m68k-run (user mode) points vectors 2-63 at a
handler that writes the exception's format/vector word into the case's block
and resumes with the next case through RTE, so an unimplemented instruction
is reported against its case instead of stopping the run; it ends at ILLEGAL.
"""

import os
import random
import re
import shutil
import subprocess
import tempfile

import cases as C

AS = ["m68k-linux-gnu-as", "-m68020", "--register-prefix-optional"]
LD = "m68k-linux-gnu-ld"
OBJCOPY = "m68k-linux-gnu-objcopy"
QEMU = ["qemu-m68k", "-cpu", "m68020"]
TOOLS = [AS[0], LD, OBJCOPY, "m68k-linux-gnu-nm", QEMU[0]]

LOW_DUMP = (C.LOW_BASE, C.LOW_END - C.LOW_BASE)
MAX_INSNS = 20_000_000

LINK_SCRIPT = """ENTRY(_start)
SECTIONS
{
  . = 0x1000;
  .lowtext : { tail_*.o(.text) }
  ASSERT(. <= 0x1f00, "start-up code too long")
  . = 0x1f00;
  .lowdata : { main.o(.lowdata) }
  . = 0x10000;
  .text : { main.o(.text) }
  ASSERT(. <= 0x100000, "batch code too long")
  . = 0x100000;
  .data : { main.o(.data) }
  /DISCARD/ : { *(.comment) *(.note*) *(.gnu*) }
}
"""

# Linux: install the signal handler, run, write the results, exit.
TAIL_ELF = """ .text
 .globl _start, finish
_start:
 jmp (init).l
finish:
 jmp (done).l
init:
""" + "".join(""" move.l #174,d0
 moveq #%d,d1
 move.l #act,d2
 moveq #0,d3
 moveq #8,d4
 trap #0
""" % sig for sig in (4, 5, 7, 8, 11)) + """ jmp (begin).l
done:
 lea (0x1ff0).w,sp
 move.l #0x%x,d2
 move.l #0x%x,d3
 bsr.w out
 move.l #0x100000,d2
 move.l #data_end-0x100000,d3
 bsr.w out
 moveq #1,d0
 moveq #0,d1
 trap #0
out:
 moveq #4,d0
 moveq #1,d1
 trap #0
 tst.l d0
 ble.w fail
 add.l d0,d2
 sub.l d0,d3
 bne.w out
 rts
fail:
 moveq #1,d0
 moveq #3,d1
 trap #0
sig:
 move.l 4(sp),(0x1f08).w
 move.l (0x1f00).w,(0x1f0c).w
 move.l #0x53494721,(0x1f04).w
 moveq #4,d0
 moveq #2,d1
 move.l #0x1f04,d2
 moveq #12,d3
 trap #0
 moveq #1,d0
 moveq #99,d1
 trap #0
 .even
act: .long sig, 0x40000000, 0, 0, 0
""" % LOW_DUMP

# m68k-run: vectors 2-63 to the handler, run, stop at ILLEGAL.
TAIL_FLAT = """ .text
 .globl _start, finish
_start:
 jmp (init).l
finish:
 jmp (done).l
init:
""" + "".join(" move.l #handler,(0x%x).w\n" % (v * 4) for v in range(2, 64)) + """ jmp (begin).l
done:
 illegal
handler:
 btst #5,(sp)
 bne.w done
 movea.l (0x1f00).w,a0
 move.w (6,sp),(132,a0)
 move.l (136,a0),(2,sp)
 rte
"""

VECTOR_NAMES = {2: "bus error", 3: "address error", 4: "illegal instruction", 5: "zero divide", 6: "CHK",
                7: "TRAPcc/TRAPV", 8: "privilege violation", 9: "trace", 10: "line 1010", 11: "line 1111",
                14: "format error"}

SIGNALS = {4: "SIGILL", 5: "SIGTRAP", 7: "SIGBUS", 8: "SIGFPE", 11: "SIGSEGV"}


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


# ---------------------------------------------------------------------------
# Assembly

def emit_bytes(out, buf, slots):
    i = 0
    n = len(buf)
    run = []
    while i < n:
        if i in slots:
            if run:
                out.append(" .byte " + ",".join("0x%02x" % b for b in run))
                run = []
            out.append(" .long " + slots[i])
            i += 4
            continue
        run.append(buf[i])
        if len(run) == 16:
            out.append(" .byte " + ",".join("0x%02x" % b for b in run))
            run = []
        i += 1
    if run:
        out.append(" .byte " + ",".join("0x%02x" % b for b in run))


def case_code(c, out):
    n, b = c.n, c.block
    taken = [" move.w ccr,(0x%x).l" % (b + C.B_CCR),
             " movem.l d0-d7/a0-a7,(0x%x).l" % (b + C.B_RESULT),
             " move.w #1,(0x%x).l" % (b + C.B_PATH)]
    out.append("C%d:" % n)
    if c.pool is not None or c.branch == "back":
        out.append(" bra.w S%d" % n)
    if c.pool is not None:
        out.append("P%d:" % n)
        emit_bytes(out, c.pool, c.pool_slots)
    if c.branch == "back":
        out.append("T%d:" % n)
        out += taken
        out.append(" bra.w E%d" % n)
    out.append("S%d:" % n)
    out.append(" move.l #0x%x,(0x%x).w" % (b, C.CUR_BLOCK))
    out.append(" move.w #%d,ccr" % c.ccr)
    out.append(" movem.l (0x%x).l,d0-d7/a0-a7" % b)
    if not getattr(c, "skip", False):
        for line in c.lines:
            out.append((line if line.endswith(":") or ":" in line.split()[0] else " " + line).replace("{T}", "T%d" % n))
    out.append(" move.w ccr,(0x%x).l" % (b + C.B_CCR))
    out.append(" movem.l d0-d7/a0-a7,(0x%x).l" % (b + C.B_RESULT))
    if c.branch == "fwd":
        out.append(" bra.w E%d" % n)
        out.append("T%d:" % n)
        out += taken
    out.append("E%d:" % n)


def batch_source(cs, low):
    """The assembly source; also sets each case's first and last line number."""
    out = [" .text", " .globl begin", "begin:"]
    for c in cs:
        c.first_line = len(out) + 1
        case_code(c, out)
        c.last_line = len(out)
    out.append(" jmp (finish).l")
    out.append(" .data")
    for i, c in enumerate(cs):
        out.append("B%d:" % c.n)
        out.append(" .long " + ",".join(c.reg_expr(r) for r in range(16)))
        out.append(" .fill 16,4,0")
        out.append(" .word 0xffff,0,0,%d" % c.ccr)
        out.append(" .long %s,0" % ("C%d" % cs[i + 1].n if i + 1 < len(cs) else "finish"))
        emit_bytes(out, c.scratch, c.slots)
    out.append(" .globl data_end")
    out.append("data_end:")
    # Low memory: the control words, then the absolute-short slots.
    out.append(' .section .lowdata,"aw"')
    out.append(" .fill 0x%x,1,0" % (C.LOW_BASE - C.CUR_BLOCK))
    pos = C.LOW_BASE
    slots = sorted(((a, buf, s) for c in cs for a, buf, s in c.low), key=lambda t: t[0])
    for a, buf, s in slots:
        if a > pos:
            out.append(" .fill 0x%x,1,0" % (a - pos))
        emit_bytes(out, buf, s)
        pos = a + len(buf)
    if C.LOW_END > pos:
        out.append(" .fill 0x%x,1,0" % (C.LOW_END - pos))
    return "\n".join(out) + "\n"


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


class BuildError(Exception):
    def __init__(self, text, lines=()):
        super().__init__(text)
        self.lines = lines   # main.s line numbers the assembler rejected


def build(workdir, source):
    def step(cmd):
        p = run(cmd, cwd=workdir)
        if p.returncode != 0:
            err = p.stderr.decode(errors="replace")
            lines = [int(m) for m in re.findall(r"^main\.s:(\d+): Error", err, re.M)]
            raise BuildError("%s failed:\n%s" % (" ".join(cmd[:2]), err[:3000]), lines)

    with open(os.path.join(workdir, "main.s"), "w") as f:
        f.write(source)
    with open(os.path.join(workdir, "link.ld"), "w") as f:
        f.write(LINK_SCRIPT)
    with open(os.path.join(workdir, "tail_elf.s"), "w") as f:
        f.write(TAIL_ELF)
    with open(os.path.join(workdir, "tail_flat.s"), "w") as f:
        f.write(TAIL_FLAT)
    step(AS + ["-o", "main.o", "main.s"])
    step(AS + ["-o", "tail_elf.o", "tail_elf.s"])
    step(AS + ["-o", "tail_flat.o", "tail_flat.s"])
    common = [LD, "-z", "max-page-size=0x1000", "--no-warn-rwx-segments", "-T", "link.ld"]
    step(common + ["-o", "batch.elf", "tail_elf.o", "main.o"])
    step(common + ["-o", "flat.elf", "tail_flat.o", "main.o"])
    step([OBJCOPY, "-O", "binary", "flat.elf", "batch.bin"])


# ---------------------------------------------------------------------------
# Running

def run_qemu(workdir):
    p = run(QEMU + ["./batch.elf"], cwd=workdir, timeout=120)
    if p.returncode == 99 and len(p.stderr) >= 12 and p.stderr[-12:-8] == b"SIG!":
        sig = int.from_bytes(p.stderr[-8:-4], "big")
        block = int.from_bytes(p.stderr[-4:], "big")
        return None, (sig, block)
    if p.returncode != 0:
        raise BuildError("qemu-m68k exited with %d: %s" % (p.returncode, p.stderr.decode(errors="replace")[:500]))
    return p.stdout, None


def run_ours(workdir, m68k_run, data_len):
    cmd = [m68k_run, "--user", "--max", str(MAX_INSNS), "--dump", "%X:%X" % LOW_DUMP,
           "--dump", "%X:%X" % (C.DATA_BASE, data_len), "batch.bin"]
    p = run(cmd, cwd=workdir, timeout=300)
    text = p.stdout.decode(errors="replace").split("\n")
    if len(text) < 3 or not text[0].startswith("D0="):
        raise BuildError("m68k-run failed (%d): %s" % (p.returncode, p.stderr.decode(errors="replace")[:500]))
    raw = bytes.fromhex("".join(text[3:]))
    status = None
    if p.returncode != 0:
        status = "m68k-run stopped with status %d (%s); last state: %s" % (
            p.returncode, p.stderr.decode(errors="replace").strip(), text[2])
    return raw, status


# ---------------------------------------------------------------------------
# Comparing

FLAG_NAMES = "XNZVC"


def flags(ccr):
    return "".join(FLAG_NAMES[i] if ccr >> (4 - i) & 1 else "-" for i in range(5)) + " (%02X)" % ccr


def regs_line(vals):
    return " ".join("%s%d=%08X" % ("DA"[i // 8], i % 8, vals[i]) for i in range(16))


def words(buf, off, n):
    return [int.from_bytes(buf[off + 4 * i:off + 4 * i + 4], "big") for i in range(n)]


def describe(c):
    if c.display:
        return c.display
    return "; ".join(l.replace("{T}", "target") for l in c.lines)


def hexrun(b):
    return " ".join("%02X" % x for x in b)


def compare_case(c, q, o, qlow, olow, low_ranges):
    """Returns a list of difference lines, empty when the case matches."""
    base = c.n * C.BLOCK
    qb, ob = q[base:base + C.BLOCK], o[base:base + C.BLOCK]
    diffs = []
    trap = int.from_bytes(ob[C.B_TRAP:C.B_TRAP + 2], "big")
    ours_ccr = int.from_bytes(ob[C.B_CCR:C.B_CCR + 2], "big")
    if trap:
        v = (trap & 0xFFF) // 4
        diffs.append("ours: took exception vector %d (%s)%s" % (
            v, VECTOR_NAMES.get(v, "TRAP #%d" % (v - 32) if 32 <= v < 48 else "?"),
            " - instruction not implemented?" if v == 4 else ""))
        return diffs
    if ours_ccr == 0xFFFF:
        diffs.append("ours: the case did not run to its end (the run stopped before it)")
        return diffs
    qr, orr = words(qb, C.B_RESULT, 16), words(ob, C.B_RESULT, 16)
    for i in range(16):
        if qr[i] != orr[i]:
            diffs.append("%s%d: ours %08X qemu %08X" % ("DA"[i // 8], i % 8, orr[i], qr[i]))
    qc = int.from_bytes(qb[C.B_CCR:C.B_CCR + 2], "big")
    if (qc ^ ours_ccr) & 0xFFFF & ~c.mask:
        note = " (ignoring undefined %s)" % "".join(FLAG_NAMES[i] for i in range(5) if c.mask >> (4 - i) & 1) \
            if c.mask else ""
        diffs.append("CCR: ours %s qemu %s%s" % (flags(ours_ccr), flags(qc), note))
    qp, op = qb[C.B_PATH:C.B_PATH + 2], ob[C.B_PATH:C.B_PATH + 2]
    if qp != op:
        diffs.append("branch: ours %s, qemu %s" % ("taken" if op[1] else "not taken", "taken" if qp[1] else "not taken"))
    # Scratch memory, shown as runs of differing bytes.
    diffs += mem_diffs("scratch", C.DATA_BASE + base + C.B_SCRATCH, qb[C.B_SCRATCH:], ob[C.B_SCRATCH:], c.scratch)
    for start, end, owner in low_ranges:
        if owner == c.n:
            off = start - C.LOW_BASE
            init = next((buf for a, buf, _ in c.low if a == start), None)
            diffs += mem_diffs("low", start, qlow[off:off + end - start], olow[off:off + end - start], init)
    if diffs:
        diffs += operands_before(c)
    other = [i for i in list(range(0, C.B_RESULT)) + list(range(C.B_NEXT, C.B_SCRATCH)) if qb[i] != ob[i]]
    if other:
        diffs.append("block header overwritten at +%s" % ",".join("%X" % i for i in other[:8]))
    return diffs


def operands_before(c):
    """The operand memory the case set up (pointers resolved by the linker are
    shown as ??)."""
    out = []
    for start, end in sorted(c.used):
        if end <= start:
            continue
        b = [("%02X" % c.scratch[i]) if not any(o <= i < o + 4 for o in c.slots) else "??"
             for i in range(start, min(end, start + 16))]
        out.append("memory before %06X (scratch+%d): %s%s" % (c.scr + start, start, " ".join(b),
                                                                " ..." if end - start > 16 else ""))
    for a, buf, s in c.low:
        b = [("%02X" % buf[i]) if not any(o <= i < o + 4 for o in s) else "??" for i in range(min(len(buf), 16))]
        out.append("memory before %06X (low): %s" % (a, " ".join(b)))
    return out


def mem_diffs(name, addr, qm, om, init):
    out = []
    i = 0
    n = min(len(qm), len(om))
    while i < n:
        if qm[i] == om[i]:
            i += 1
            continue
        j = i
        while j < n and (qm[j] != om[j] or (j + 1 < n and qm[j + 1] != om[j + 1])):
            j += 1
        was = (" (was %s)" % hexrun(init[i:j])) if init is not None else ""
        out.append("memory %06X (%s+%d): ours %s qemu %s%s" % (addr + i, name, i, hexrun(om[i:j]), hexrun(qm[i:j]), was))
        i = j
    return out


def incomplete(data, n):
    """The case started (or should have) but never stored its results."""
    b = data[n * C.BLOCK:(n + 1) * C.BLOCK]
    return b[C.B_CCR:C.B_CCR + 2] == b"\xff\xff" and b[C.B_TRAP:C.B_TRAP + 2] == b"\0\0"


def code_labels(workdir):
    p = run(["m68k-linux-gnu-nm", "flat.elf"], cwd=workdir)
    out = {}
    for line in p.stdout.decode().split("\n"):
        parts = line.split()
        if len(parts) == 3:
            out[parts[2]] = int(parts[0], 16)
    return out


def patch_jump(workdir, at, to):
    """Overwrites the start of a case in the flat image with JMP (to).L."""
    path = os.path.join(workdir, "batch.bin")
    with open(path, "r+b") as f:
        f.seek(at - 0x1000)
        f.write(bytes([0x4E, 0xF9]) + to.to_bytes(4, "big"))


# ---------------------------------------------------------------------------
# One batch, end to end.

def make_batch(seed, index, groups):
    rng = random.Random("%s:%d" % (seed, index))
    low = C.LowAllocator()
    return [C.make_case(g, n, rng, low) for n, g in enumerate(groups)], low


def run_batch(args):
    """args: (seed, batch index, list of group names, m68k-run path, keep dir or None).
    Returns a dict with per-group counts and mismatch records."""
    seed, index, groups, m68k_run, keep = args
    cs, low = make_batch(seed, index, groups)
    workdir = tempfile.mkdtemp(prefix="m68kdiff%d_" % index, dir=keep)
    result = {"index": index, "cases": {}, "mismatches": [], "skipped": [], "error": None}
    for c in cs:
        result["cases"][c.group] = result["cases"].get(c.group, 0) + 1
    try:
        for attempt in range(50):
            try:
                build(workdir, batch_source(cs, low))
            except BuildError as e:
                # The assembler rejects a few valid-looking operands (a PC-relative
                # indexed form whose 8-bit displacement comes out as 0): draw those
                # cases again.
                bad = {c.n for c in cs for line in e.lines if c.first_line <= line <= c.last_line}
                if not bad:
                    raise
                for n in bad:
                    rng = random.Random("%s:%d:%d:%d" % (seed, index, n, attempt))
                    cs[n] = C.make_case(cs[n].group, n, rng, low)
                continue
            qout, sig = run_qemu(workdir)
            if sig is None:
                break
            signo, block = sig
            n = (block - C.DATA_BASE) // C.BLOCK
            bad = cs[n] if 0 <= n < len(cs) else None
            if bad is None or getattr(bad, "skip", False):
                raise BuildError("qemu-m68k raised signal %d outside a case" % signo)
            bad.skip = True
            result["skipped"].append((bad.group, describe(bad), SIGNALS.get(signo, str(signo))))
        else:
            raise BuildError("too many cases raised signals under qemu")
        data_len = len(cs) * C.BLOCK
        qlow, qdata = qout[:LOW_DUMP[1]], qout[LOW_DUMP[1]:]
        if len(qdata) != data_len:
            raise BuildError("qemu-m68k wrote %d bytes, expected %d" % (len(qout), LOW_DUMP[1] + data_len))
        # A case that does not come back (a wrong jump or return, a runaway)
        # would spoil the rest of the run: it is reported, jumped over in the
        # flat image (same layout, so every other byte stays as qemu ran it)
        # and the run repeated.
        runaway = {}
        labels = None
        for _ in range(40):
            oraw, status = run_ours(workdir, m68k_run, data_len)
            olow, odata = oraw[:LOW_DUMP[1]], oraw[LOW_DUMP[1]:]
            if len(odata) != data_len:
                raise BuildError("m68k-run dumped %d bytes, expected %d" % (len(oraw), LOW_DUMP[1] + data_len))
            lost = next((c.n for c in cs if not getattr(c, "skip", False) and c.n not in runaway
                         and incomplete(odata, c.n)), None)
            if lost is None:
                break
            runaway[lost] = status or "the run went on elsewhere"
            labels = labels or code_labels(workdir)
            patch_jump(workdir, labels["C%d" % lost],
                       labels["C%d" % (lost + 1)] if lost + 1 < len(cs) else labels["finish"])
        else:
            raise BuildError("too many cases did not come back")
        if status and not runaway:
            result["error"] = "batch %d: %s" % (index, status)
        for c in cs:
            if getattr(c, "skip", False):
                continue
            if c.n in runaway:
                d = ["ours: did not come back from this instruction (a wrong jump or return?); "
                     "m68k-run: %s" % runaway[c.n]] + operands_before(c)
            else:
                d = compare_case(c, qdata, odata, qlow, olow, low.ranges)
            if d:
                init = words(qdata[c.n * C.BLOCK:], C.B_INIT, 16)
                result["mismatches"].append({
                    "group": c.group, "insn": describe(c), "init": regs_line(init),
                    "ccr": flags(c.ccr), "diffs": d, "batch": index, "case": c.n})
    except (BuildError, subprocess.TimeoutExpired) as e:
        result["error"] = "batch %d: %s" % (index, e)
    finally:
        if keep is None:
            shutil.rmtree(workdir, ignore_errors=True)
    return result
