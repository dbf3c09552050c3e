"""Test-case generation for the differential test against qemu-m68k.

A case is one instruction (or a short fixed sequence) with all sixteen
registers, the condition codes and a private scratch memory area set up in
advance. Every addressing mode is built by choosing where the operand must
land (inside the case's scratch area, its low-memory slot for absolute short
addresses, or its constant pool next to the code for PC-relative forms) and
solving for the register and displacement values that reach it, so that
random 32-bit index values, displacements and bases all stay valid.

Cases never trap under Linux: no division by zero, CHK within bounds, TRAPcc
and TRAPV only with a false condition, no privileged instructions. The
condition-code bits the 68020 leaves undefined are recorded in `mask`.

Where qemu 7.2 is known to depart from the documented 68020 behaviour the
generator stays out of its way (each place says why); those corners belong to
the hand-worked tests:
  - memory ASL/ASR/LSL/LSR: arithmetic or logical chosen from opcode bit 3,
    and no V from ASL (QEMU_SHIFT_MEM_KINDS);
  - byte (A7)+ / -(A7) stepping by 1 in ADDX, SUBX, ABCD, SBCD, TAS, CAS;
  - signed division of the most negative dividend by -1 (qemu itself dies);
  - LINK A7 / UNLK A7 (not arbitrated);
  - BFFFO on a register field with an offset register outside 0-31;
  - BCD arithmetic on non-BCD bytes (informational group only);
  - PACK, UNPK, CMP2, CHK2 (SIGILL in qemu's 68020 model).
"""

import random

# Memory layout shared with harness.py (all addresses fixed at link time).
DATA_BASE = 0x100000      # per-case blocks
BLOCK = 272               # bytes per case block
B_INIT, B_RESULT, B_CCR, B_PATH, B_TRAP, B_CCRIN, B_NEXT, B_SCRATCH = 0, 64, 128, 130, 132, 134, 136, 144
SCRATCH = 128             # scratch bytes per case; A7 starts at scratch+120
STACK_OFF = 120
OPERAND_LIMIT = 96        # operands live in scratch[0:96], the stack below +120
CUR_BLOCK = 0x1F00        # low-memory word holding the running case's block address
LOW_BASE, LOW_END = 0x2000, 0x8000   # absolute-short operand slots
POOL = 64                 # constant-pool bytes in the text section

X, N, Z, V, C = 0x10, 8, 4, 2, 1

CONDS = ["t", "f", "hi", "ls", "cc", "cs", "ne", "eq", "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"]

EDGE = {
    1: [0, 1, 2, 0x0F, 0x10, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF],
    2: [0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF],
    4: [0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFE, 0x7FFFFFFF,
        0x80000000, 0x80000001, 0xFFFF0000, 0xFFFF8000, 0xFFFFFFFE, 0xFFFFFFFF],
}

SUFFIX = {1: "b", 2: "w", 4: "l"}
M32 = 0xFFFFFFFF

# Effective-address kinds and the sets instructions accept.
ALL = ("dn", "an", "ai", "pi", "pd", "di", "ix", "aw", "al", "pcdi", "pcix", "imm")
DATA = tuple(k for k in ALL if k != "an")
MEM = tuple(k for k in DATA if k != "dn")
CTL = ("ai", "di", "ix", "aw", "al", "pcdi", "pcix")
ALT = ("dn", "an", "ai", "pi", "pd", "di", "ix", "aw", "al")
DALT = tuple(k for k in ALT if k != "an")
MALT = tuple(k for k in DALT if k != "dn")
CALT = ("ai", "di", "ix", "aw", "al")


class Retry(Exception):
    """The random choices cannot be satisfied; draw the case again."""


def cond_true(cc, ccr):
    x, n, z, v, c = (ccr >> 4) & 1, (ccr >> 3) & 1, (ccr >> 2) & 1, (ccr >> 1) & 1, ccr & 1
    return [True, False, not c and not z, c or z, not c, c, not z, z, not v, v, not n, n,
            n == v, n != v, not z and n == v, z or n != v][cc]


def sext(v, size):
    bits = size * 8
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def h(v):
    """A signed number as the assembler wants it."""
    return "-0x%x" % -v if v < 0 else "0x%x" % v


class Addr:
    """An address: a number, or a label in the text section plus an offset."""

    def __init__(self, sym, off):
        self.sym, self.off = sym, off

    def __add__(self, k):
        if self.sym:
            return Addr(self.sym, sext((self.off + k) & M32, 4))
        return Addr(None, (self.off + k) & M32)

    def __sub__(self, k):
        return self + (-k)

    def expr(self):
        if self.sym is None:
            return "0x%x" % (self.off & M32)
        return self.sym + ("+" + h(self.off) if self.off >= 0 else h(self.off))

    def value(self):
        assert self.sym is None
        return self.off & M32


class LowAllocator:
    """Hands out absolute-short slots in low memory, batch wide."""

    def __init__(self):
        self.next = LOW_BASE
        self.ranges = []   # (start, end, case number)

    def alloc(self, n, case_no):
        start = self.next + (self.next & 1)
        if start + n > LOW_END:
            raise Retry()
        self.next = start + n
        self.ranges.append((start, start + n, case_no))
        return start


class Case:
    def __init__(self, n, rng, low):
        self.n, self.rng, self.low_alloc = n, rng, low
        self.block = DATA_BASE + n * BLOCK
        self.scr = self.block + B_SCRATCH
        self.regs = [None] * 16
        self.scratch = bytearray(self.fill(SCRATCH))
        self.slots = {}            # scratch offset -> 4-byte symbolic value
        self.used = []             # reserved scratch ranges
        self.low = []              # (address, bytearray, {offset: expr})
        self.pool = None           # bytearray; pool label is P<n>
        self.pool_slots = {}
        self.pool_used = []
        self.lines = []            # instruction(s) under test; {T} is the taken label
        self.ccr = rng.randrange(32)
        self.mask = 0
        self.branch = None         # None, "fwd" or "back"
        self.group = None
        self.no_a7 = False         # A7 must stay the case's stack pointer
        self.pinned = set()        # registers whose value is still to be adjusted
        self.no_a7_base = False    # keep A7 out of address-register operands
        self.display = None        # text for reports when lines are raw words

    # -- values -------------------------------------------------------------
    def fill(self, n):
        r = self.rng
        out = bytearray(r.randbytes(n))
        for i in range(n):
            if r.random() < 0.3:
                out[i] = r.choice(EDGE[1])
        return out

    def val(self, size):
        """A 32-bit value whose low `size` bytes are an edge or random value."""
        r = self.rng
        bits = size * 8
        x = r.random()
        if x < 0.45:
            low = r.choice(EDGE[size])
        elif x < 0.55:
            low = r.randrange(-16, 17) & ((1 << bits) - 1)
        else:
            low = r.getrandbits(bits)
        if size == 4:
            return low
        y = r.random()
        high = 0 if y < 0.25 else (M32 if y < 0.5 else r.getrandbits(32))
        return (high & ~((1 << bits) - 1) & M32) | low

    # -- registers ------------------------------------------------------------
    def free(self, regs):
        out = [r for r in regs if self.regs[r] is None and not (r == 15 and self.no_a7)]
        if not out:
            raise Retry()
        return out

    def dreg(self, value=None):
        r = self.rng.choice(self.free(range(8)))
        self.regs[r] = value if value is not None else self.val(4)
        return r

    def areg(self, value=None, allow_a7=True):
        choices = range(8, 16) if allow_a7 and self.rng.random() < 0.12 else range(8, 15)
        r = self.rng.choice(self.free(choices))
        self.regs[r] = value if value is not None else self.val(4)
        return r

    def anyreg(self, value=None):
        r = self.rng.choice(self.free(range(15)))
        self.regs[r] = value if value is not None else self.val(4)
        return r

    def index_reg(self, fresh=False):
        """An index register: sometimes one already holding a value."""
        r = self.rng
        taken = [i for i in range(16) if self.regs[i] is not None and not isinstance(self.regs[i], Addr)
                 and i not in self.pinned and i != 15]
        if taken and r.random() < 0.25 and not fresh:
            i = r.choice(taken)
        else:
            i = r.choice(self.free(range(16)))
            if i == 15:
                self.regs[15] = self.scr + STACK_OFF
            else:
                self.regs[i] = self.val(r.choice((2, 4)))
        return i

    @staticmethod
    def rname(r):
        return ("d%d" if r < 8 else "a%d") % (r & 7)

    # -- memory -------------------------------------------------------------
    def scratch_loc(self, n, limit=OPERAND_LIMIT):
        r = self.rng
        if n > limit:
            raise Retry()
        for _ in range(40):
            off = r.randrange(0, limit - n + 1)
            if n > 1 and r.random() < 0.8:
                off &= ~1
            if all(off + n <= a or off >= b for a, b in self.used):
                self.used.append((off, off + n))
                return Addr(None, self.scr + off)
        raise Retry()

    def low_loc(self, n):
        a = self.low_alloc.alloc(n + 4, self.n)
        self.low.append((a, self.fill(n + 4), {}))
        return Addr(None, a + self.rng.choice((0, 2)))

    def pool_loc(self, n):
        if self.pool is None:
            self.pool = self.fill(POOL)
        for _ in range(40):
            off = self.rng.randrange(0, POOL - n + 1)
            if all(off + n <= a or off >= b for a, b in self.pool_used):
                self.pool_used.append((off, off + n))
                return Addr("P%d" % self.n, off)
        raise Retry()

    def loc(self, n, region):
        return {"scr": self.scratch_loc, "low": self.low_loc, "pool": self.pool_loc}[region](n)

    def store(self, addr, value, n):
        """Writes an n-byte value (int, or Addr for a pointer) at addr."""
        if addr.sym is not None:
            off = addr.off
            if isinstance(value, Addr) and value.sym is not None:
                self.pool_slots[off] = value.expr()
                return
            v = value.value() if isinstance(value, Addr) else value
            self.pool[off:off + n] = (v & ((1 << (8 * n)) - 1)).to_bytes(n, "big")
            return
        a = addr.value()
        if self.scr <= a < self.scr + SCRATCH:
            buf, off, slots = self.scratch, a - self.scr, self.slots
        else:
            for base, buf, slots in self.low:
                if base <= a < base + len(buf):
                    off = a - base
                    break
            else:
                raise AssertionError("store outside the case's memory")
        if isinstance(value, Addr) and value.sym is not None:
            slots[off] = value.expr()
            return
        v = value.value() if isinstance(value, Addr) else value
        buf[off:off + n] = (v & ((1 << (8 * n)) - 1)).to_bytes(n, "big")

    def load(self, addr, n):
        if addr.sym is not None:
            return int.from_bytes(self.pool[addr.off:addr.off + n], "big")
        a = addr.value()
        if self.scr <= a < self.scr + SCRATCH:
            return int.from_bytes(self.scratch[a - self.scr:a - self.scr + n], "big")
        for base, buf, _ in self.low:
            if base <= a < base + len(buf):
                return int.from_bytes(buf[a - base:a - base + n], "big")
        raise AssertionError("load outside the case's memory")

    # -- effective addresses --------------------------------------------------
    def ea(self, kinds, size, value=None, access="r", nbytes=None, target=None):
        """Builds one operand of a kind drawn from `kinds`.

        access: "r" read, "w" written, "rw" both, "ctl" address only (LEA, JMP...).
        value: the operand value to place (default random). For "ctl", target is
        the address to reach (None: any address, not accessed).
        Returns (assembler text, operand value or None)."""
        r = self.rng
        kind = r.choice(list(kinds))
        before = [x is not None for x in self.regs]
        if kind == "dn":
            v = value if value is not None else self.val(size)
            if value is not None and size < 4:
                v = (self.val(4) & ~((1 << (8 * size)) - 1) | value) & M32
            reg = self.dreg(v)
            self.last_kind, self.last_regs = kind, {reg}
            return self.rname(reg), v & ((1 << (8 * size)) - 1)
        if kind == "an":
            v = value if value is not None else self.val(size)
            if value is not None and size < 4:
                v = (self.val(4) & ~((1 << (8 * size)) - 1) | value) & M32
            reg = self.areg(v, allow_a7=False)
            self.last_kind, self.last_regs = kind, {reg}
            return self.rname(reg), v & ((1 << (8 * size)) - 1)
        if kind == "imm":
            v = value if value is not None else self.val(size) & ((1 << (8 * size)) - 1)
            self.last_kind, self.last_regs = kind, set()
            return "#0x%x" % v, v
        n = nbytes or size
        # Where the operand lives.
        if access == "ctl":
            if target is not None:
                addr = target
            elif kind in ("pcdi", "pcix"):
                if self.pool is None:
                    self.pool = self.fill(POOL)
                addr = Addr("P%d" % self.n, r.randrange(-2000, 2000))
            elif kind == "aw":
                addr = Addr(None, sext(r.getrandbits(16), 2))
            elif r.random() < 0.5:
                addr = Addr(None, self.val(4))
            else:
                addr = Addr(None, self.scr + r.randrange(0, OPERAND_LIMIT))
            if kind == "aw" and (addr.sym is not None or not (addr.value() < 0x8000 or addr.value() >= 0xFFFF8000)):
                raise Retry()
        else:
            region = "low" if kind == "aw" else "pool" if kind in ("pcdi", "pcix") else "scr"
            addr = self.loc(n, region)
            if value is not None:
                self.store(addr, value, size)
        text = self.ea_text(kind, addr, size, access, n)
        self.last_kind = kind
        self.last_regs = {i for i in range(16) if self.regs[i] is not None and not before[i]}
        v = None if access == "ctl" else self.load(addr, size)
        return text, v

    def base_reg(self, value):
        """An address register for a base, given its value. A7 only when free."""
        reg = self.areg(value, allow_a7=not (self.no_a7 or self.no_a7_base))
        return reg

    def ea_text(self, kind, addr, size, access, n=None):
        r = self.rng
        if kind == "ai":
            return "(%s)" % self.rname(self.base_reg(addr))
        if kind == "pi":
            return "(%s)+" % self.rname(self.base_reg(addr))
        if kind == "pd":
            reg = self.base_reg(None)
            step = 2 if size == 1 and reg == 15 and (n or 1) == 1 else (n or size)
            self.regs[reg] = addr + step
            return "-(%s)" % self.rname(reg)
        if kind == "di":
            d = sext(r.getrandbits(16), 2) if r.random() < 0.6 else r.randrange(-64, 64)
            return "(%s,%s)" % (h(d), self.rname(self.base_reg(addr - d)))
        if kind == "aw":
            return "(0x%x).w" % (addr.value() & 0xFFFF)
        if kind == "al":
            return "(%s).l" % addr.expr()
        if kind == "pcdi":
            return "(%s,pc)" % addr.expr()
        if kind == "ix":
            return self.ix_text(addr, access)
        if kind == "pcix":
            return self.pcix_text(addr, access)
        raise AssertionError(kind)

    def index(self, small=False):
        """Index register, size and scale; returns (text, effective value)."""
        r = self.rng
        reg = self.index_reg(fresh=small)
        if small:
            if self.regs[reg] is None or reg == 15 or isinstance(self.regs[reg], Addr):
                raise Retry()
        size = r.choice(("w", "l"))
        scale = r.choice((1, 2, 4, 8))
        v = self.regs[reg]
        if isinstance(v, Addr):
            v = v.value()
        if small:
            k = r.randrange(-6, 7)
            v = (self.regs[reg] & 0xFFFF0000) | (k & 0xFFFF) if size == "w" else k & M32
            self.regs[reg] = v
        eff = (sext(v, 2) if size == "w" else v) * scale
        return "%s.%s*%d" % (self.rname(reg), size, scale), eff & M32

    def pointer(self):
        """A 4-byte pointer slot for memory-indirect forms (read only)."""
        return self.loc(4, "scr")

    def disp(self, sizes=("", "w", "l")):
        """A base or outer displacement: text suffix and value."""
        r = self.rng
        s = r.choice(sizes)
        if s == "":
            return "", 0, ""
        if s == "w":
            v = sext(r.getrandbits(16), 2) if r.random() < 0.6 else r.randrange(-64, 64)
        else:
            v = sext(self.val(4), 4)
        return s, v, "%s.%s" % (h(v), s)

    def ix_text(self, addr, access):
        r = self.rng
        form = r.choices(("brief", "full", "pre", "post", "noidx", "zbase", "zbase_mi"),
                         (45, 12, 12, 12, 7, 6, 6))[0]
        if form == "brief":
            idx, eff = self.index()
            d8 = r.randrange(-128, 128)
            base = self.base_reg(addr - d8 - eff)
            return "(%s,%s,%s)" % (h(d8), self.rname(base), idx)
        if form == "full":
            idx, eff = self.index()
            _, bd, bdt = self.disp(("w", "l"))
            base = self.base_reg(addr - bd - eff)
            return "(%s,%s,%s)" % (bdt, self.rname(base), idx)
        if form == "zbase":
            if addr.sym is not None:
                raise Retry()
            idx, eff = self.index()
            bd = sext((addr.value() - eff) & M32, 4)
            return "(%s.l,%s)" % (h(bd), idx)
        # Memory indirect: a pointer in scratch, read first.
        p = self.pointer()
        _, od, odt = self.disp()
        if form == "zbase_mi":
            idx, eff = self.index()
            self.store(p, addr - od - eff, 4)
            return "([%s.l],%s%s)" % (h(sext(p.value(), 4)), idx, "," + odt if odt else "")
        bs, bd, bdt = self.disp()
        if form == "pre":
            idx, eff = self.index()
            base = self.base_reg(p - bd - eff)
            self.store(p, addr - od, 4)
            inner = "%s%s,%s" % (bdt + "," if bdt else "", self.rname(base), idx)
            return "([%s]%s)" % (inner, "," + odt if odt else "")
        if form == "post":
            idx, eff = self.index()
            base = self.base_reg(p - bd)
            self.store(p, addr - od - eff, 4)
            inner = "%s%s" % (bdt + "," if bdt else "", self.rname(base))
            return "([%s],%s%s)" % (inner, idx, "," + odt if odt else "")
        base = self.base_reg(p - bd)
        self.store(p, addr - od, 4)
        inner = "%s%s" % (bdt + "," if bdt else "", self.rname(base))
        return "([%s]%s)" % (inner, "," + odt if odt else "")

    def pcix_text(self, addr, access):
        """PC-relative indexed forms; the assembler works out the displacement
        from the label, so the operand (or the pointer) sits in the pool."""
        r = self.rng
        form = r.choices(("brief", "pre", "post", "noidx"), (50, 17, 17, 16))[0]
        if form == "brief":
            if addr.sym is None:
                raise Retry()
            idx, eff = self.index(small=True)
            return "(%s,pc,%s)" % ((addr - sext(eff, 4)).expr(), idx)
        p = self.loc(4, "pool")
        _, od, odt = self.disp()
        if form == "pre":
            idx, eff = self.index()
            self.store(p, addr - od, 4)
            return "([%s,pc,%s]%s)" % ((p - sext(eff, 4)).expr(), idx, "," + odt if odt else "")
        if form == "post":
            idx, eff = self.index()
            self.store(p, addr - od - eff, 4)
            return "([%s,pc],%s%s)" % (p.expr(), idx, "," + odt if odt else "")
        self.store(p, addr - od, 4)
        return "([%s,pc]%s)" % (p.expr(), "," + odt if odt else "")

    # -- finishing ------------------------------------------------------------
    def finish(self):
        """Random values for every register not set by the operands."""
        for i in range(16):
            if self.regs[i] is None:
                self.regs[i] = self.scr + STACK_OFF if i == 15 else self.val(4)

    def reg_expr(self, i):
        v = self.regs[i]
        return v.expr() if isinstance(v, Addr) else "0x%x" % (v & M32)


# ---------------------------------------------------------------------------
# Instruction groups. Each function fills a Case: its lines, registers, memory,
# CCR and mask of undefined flags.

def sz(c, sizes=(1, 2, 4)):
    return c.rng.choice(sizes)


def no_byte_an(kinds, size):
    return tuple(k for k in kinds if not (size == 1 and k == "an"))


def g_move(c):
    s = sz(c)
    src, _ = c.ea(no_byte_an(ALL, s), s)
    dst, _ = c.ea(DALT, s, access="w")
    c.lines = ["move.%s %s,%s" % (SUFFIX[s], src, dst)]


def g_move_same(c):
    """MOVE and friends with the same address register on both sides."""
    r = c.rng
    s = sz(c)
    mode = r.choice(("pi", "pd"))
    reg = c.areg(None)
    step = 2 if s == 1 and reg == 15 else s
    loc = c.scratch_loc(2 * step + 4)
    if mode == "pi":
        c.regs[reg] = loc
        op = "(%s)+" % c.rname(reg)
    else:
        c.regs[reg] = loc + 2 * step
        op = "-(%s)" % c.rname(reg)
    c.lines = ["move.%s %s,%s" % (SUFFIX[s], op, op)]


def g_movea(c):
    s = sz(c, (2, 4))
    src, _ = c.ea(ALL, s)
    c.lines = ["movea.%s %s,%s" % (SUFFIX[s], src, c.rname(c.areg()))]


def g_moveq(c):
    c.lines = ["moveq #%s,%s" % (h(sext(c.val(1), 1)), c.rname(c.dreg()))]


def reglist(mask):
    return "/".join(Case.rname(i) for i in range(16) if mask >> i & 1)


def g_movem_base(c):
    """MOVEM with its address register in the list ((An)+ loads, -(An) stores)."""
    r = c.rng
    s = sz(c, (2, 4))
    reg = c.areg(None)
    mask = (r.getrandbits(16) | 1 << reg)
    count = bin(mask).count("1")
    loc = c.scratch_loc(count * s)
    if r.random() < 0.5:
        c.regs[reg] = loc
        c.lines = ["movem.%s (%s)+,%s" % (SUFFIX[s], c.rname(reg), reglist(mask))]
    else:
        c.regs[reg] = loc + count * s
        c.lines = ["movem.%s %s,-(%s)" % (SUFFIX[s], reglist(mask), c.rname(reg))]


def g_movep(c):
    r = c.rng
    s = sz(c, (2, 4))
    n = 2 * s - 1
    loc = c.scratch_loc(n)
    d = r.randrange(-0x8000, 0x8000) if r.random() < 0.5 else r.randrange(-32, 32)
    an = c.areg(loc - d)
    dn = c.dreg()
    if r.random() < 0.5:
        c.lines = ["movep.%s %s,(%s,%s)" % (SUFFIX[s], c.rname(dn), h(d), c.rname(an))]
    else:
        c.lines = ["movep.%s (%s,%s),%s" % (SUFFIX[s], h(d), c.rname(an), c.rname(dn))]


def g_lea(c):
    ea, _ = c.ea(CTL, 4, access="ctl")
    c.lines = ["lea %s,%s" % (ea, c.rname(c.areg()))]


def g_pea(c):
    c.no_a7 = True
    ea, _ = c.ea(CTL, 4, access="ctl")
    c.lines = ["pea %s" % ea]


def g_clr(c):
    s = sz(c)
    ea, _ = c.ea(DALT, s, access="w")
    c.lines = ["clr.%s %s" % (SUFFIX[s], ea)]


def g_exg(c):
    r = c.rng
    kind = r.choice(("dd", "aa", "da"))
    a = c.dreg() if kind[0] == "d" else c.areg()
    b = c.dreg() if kind[1] == "d" else c.areg()
    if r.random() < 0.1 and kind != "da":
        b = a
    c.lines = ["exg %s,%s" % (c.rname(a), c.rname(b))]


def g_swap(c):
    c.lines = ["swap %s" % c.rname(c.dreg())]


def g_ext(c):
    c.lines = ["%s %s" % (c.rng.choice(("ext.w", "ext.l", "extb.l")), c.rname(c.dreg()))]


# LINK A7 and UNLK A7 are left to the hand-worked tests: Motorola's operation
# text (SP - 4 -> SP; An -> (SP) and An -> SP; (SP) -> An; SP + 4 -> SP) and
# qemu 7.2 disagree on which A7 value is pushed or kept.

def g_link(c):
    r = c.rng
    reg = c.areg(allow_a7=False)
    if r.random() < 0.5:
        d = sext(c.val(2), 2)
        c.lines = ["link.w %s,#%s" % (c.rname(reg), h(d))]
    else:
        d = sext(c.val(4), 4)
        c.lines = ["link.l %s,#%s" % (c.rname(reg), h(d))]


def g_unlk(c):
    reg = c.areg(c.scratch_loc(4), allow_a7=False)
    c.lines = ["unlk %s" % c.rname(reg)]


def g_tst(c):
    s = sz(c)
    ea, _ = c.ea(no_byte_an(ALL, s), s)
    c.lines = ["tst.%s %s" % (SUFFIX[s], ea)]


def g_move_ccr(c):
    if c.rng.random() < 0.5:
        ea, _ = c.ea(DATA, 2)
        c.lines = ["move.w %s,ccr" % ea]
    else:
        ea, _ = c.ea(DALT, 2, access="w")
        c.lines = ["move.w ccr,%s" % ea]


def arith_two_way(name, allow_an=True):
    def gen(c):
        s = sz(c)
        if c.rng.random() < 0.55:
            kinds = no_byte_an(ALL if allow_an else DATA, s)
            ea, _ = c.ea(kinds, s)
            c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], ea, c.rname(c.dreg()))]
        else:
            dn = c.dreg()
            ea, _ = c.ea(MALT, s, access="rw")
            c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], c.rname(dn), ea)]
    return gen


def ea_to_areg(name):
    def gen(c):
        s = sz(c, (2, 4))
        ea, _ = c.ea(ALL, s)
        c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], ea, c.rname(c.areg()))]
    return gen


def imm_to_ea(name, kinds=DALT, access="rw"):
    def gen(c):
        s = sz(c)
        v = c.val(s) & ((1 << (8 * s)) - 1)
        ea, _ = c.ea(kinds, s, access=access)
        c.lines = ["%s.%s #0x%x,%s" % (name, SUFFIX[s], v, ea)]
    return gen


def quick(name):
    def gen(c):
        s = sz(c)
        kinds = ALT if s > 1 else DALT
        ea, _ = c.ea(kinds, s, access="rw")
        c.lines = ["%s.%s #%d,%s" % (name, SUFFIX[s], c.rng.randrange(1, 9), ea)]
    return gen


# qemu 7.2 steps A7 by 1, not 2, for byte -(A7)/(A7)+ in ADDX, SUBX, ABCD,
# SBCD, TAS and CAS; those groups keep A7 out of byte operands.

def extended(name, mask=0):
    """ADDX/SUBX/ABCD/SBCD: Dy,Dx or -(Ay),-(Ax), sometimes with Ay = Ax."""
    def gen(c):
        r = c.rng
        s = 1 if name in ("abcd", "sbcd") else sz(c)
        c.no_a7_base = s == 1
        op = name if name in ("abcd", "sbcd") else "%s.%s" % (name, SUFFIX[s])
        c.mask = mask
        if r.random() < 0.5:
            a, b = c.dreg(), c.dreg()
            if r.random() < 0.1:
                b = a
            if name in ("abcd", "sbcd"):
                c.regs[a] = (c.regs[a] & ~0xFF) | bcd_byte(c)
                c.regs[b] = (c.regs[b] & ~0xFF) | bcd_byte(c)
            c.lines = ["%s %s,%s" % (op, c.rname(a), c.rname(b))]
            return
        if r.random() < 0.15:
            reg = c.areg(None, allow_a7=s > 1)
            step = s
            loc = c.scratch_loc(2 * step)
            c.regs[reg] = loc + 2 * step
            if name in ("abcd", "sbcd"):
                c.store(loc, bcd_byte(c), 1)
                c.store(loc + step, bcd_byte(c), 1)
            c.lines = ["%s -(%s),-(%s)" % (op, c.rname(reg), c.rname(reg))]
            return
        src, _ = c.ea(("pd",), s, value=bcd_byte(c) if name in ("abcd", "sbcd") else None)
        dst, _ = c.ea(("pd",), s, access="rw", value=bcd_byte(c) if name in ("abcd", "sbcd") else None)
        c.lines = ["%s %s,%s" % (op, src, dst)]
    return gen


def bcd_byte(c):
    if getattr(c, "nonbcd", False):
        return c.rng.getrandbits(8)
    return c.rng.randrange(10) << 4 | c.rng.randrange(10)


def g_cmpi(c):
    s = sz(c)
    v = c.val(s) & ((1 << (8 * s)) - 1)
    ea, _ = c.ea(tuple(k for k in DATA if k != "imm"), s)
    c.lines = ["cmpi.%s #0x%x,%s" % (SUFFIX[s], v, ea)]


def g_cmpm(c):
    r = c.rng
    s = sz(c)
    if r.random() < 0.2:
        reg = c.areg(None)
        step = 2 if s == 1 and reg == 15 else s
        c.regs[reg] = c.scratch_loc(2 * step)
        c.lines = ["cmpm.%s (%s)+,(%s)+" % (SUFFIX[s], c.rname(reg), c.rname(reg))]
        return
    a, _ = c.ea(("pi",), s)
    b, _ = c.ea(("pi",), s)
    c.lines = ["cmpm.%s %s,%s" % (SUFFIX[s], a, b)]


def unary(name, kinds=DALT):
    def gen(c):
        s = sz(c)
        ea, _ = c.ea(kinds, s, access="rw")
        c.lines = ["%s.%s %s" % (name, SUFFIX[s], ea)]
    return gen


def g_mul_w(c):
    name = c.rng.choice(("mulu", "muls"))
    ea, _ = c.ea(DATA, 2)
    c.lines = ["%s.w %s,%s" % (name, ea, c.rname(c.dreg()))]


def g_mul_l(c):
    r = c.rng
    name = r.choice(("mulu", "muls"))
    ea, _ = c.ea(DATA, 4)
    dl = c.dreg()
    if r.random() < 0.5:
        c.lines = ["%s.l %s,%s" % (name, ea, c.rname(dl))]
    else:
        dh = c.dreg()
        c.lines = ["%s.l %s,%s:%s" % (name, ea, c.rname(dh), c.rname(dl))]


def divisor(c, size):
    r = c.rng
    while True:
        v = c.val(size) & ((1 << (8 * size)) - 1)
        if r.random() < 0.3:
            v = r.choice((1, 2, 3, 7, 10, (1 << (8 * size)) - 1, 1 << (8 * size - 1)))
        if v:
            return v


def tdiv(a, b):
    """Signed division truncating toward zero, as DIVS does."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def g_div_w(c):
    r = c.rng
    signed = r.random() < 0.5
    d = divisor(c, 2)
    ea, _ = c.ea(DATA, 2, value=d)
    dn = c.dreg()
    if r.random() < 0.4:    # dividends that give in-range quotients
        q = r.getrandbits(15 if signed else 16)
        c.regs[dn] = (q * (sext(d, 2) if signed else d) + r.randrange(abs(sext(d, 2) if signed else d))) & M32
    x = c.regs[dn]
    if signed and x == 0x80000000 and d == 0xFFFF:
        raise Retry()   # qemu-m68k 7.2 itself dies (host SIGFPE) on this one
    if signed:
        q = tdiv(sext(x, 4), sext(d, 2))
        over = not -0x8000 <= q <= 0x7FFF
    else:
        over = x // d > 0xFFFF
    if over:
        c.mask = N | Z
    c.lines = ["%s.w %s,%s" % ("divs" if signed else "divu", ea, c.rname(dn))]


def g_div_l(c):
    r = c.rng
    signed = r.random() < 0.5
    form = r.choice(("32", "64", "rem"))
    d = divisor(c, 4)
    ea, _ = c.ea(DATA, 4, value=d)
    dq = c.dreg()
    name = "divs" if signed else "divu"
    dv = sext(d, 4) if signed else d
    # qemu-m68k 7.2 itself dies (host SIGFPE) dividing the most negative
    # dividend by -1; those cases are left to the hand-worked tests.
    if signed and dv == -1 and c.regs[dq] == 0x80000000 and form != "64":
        raise Retry()
    if form == "32":
        x = sext(c.regs[dq], 4) if signed else c.regs[dq]
        q = tdiv(x, dv) if signed else x // dv
        over = signed and not -0x80000000 <= q <= 0x7FFFFFFF
        text = "%s.l %s,%s" % (name, ea, c.rname(dq))
    else:
        dr = c.dreg()
        if form == "64":
            if r.random() < 0.4:
                q = r.getrandbits(31 if signed else 32)
                x = q * dv + (r.randrange(abs(dv)) if dv else 0)
                c.regs[dr] = (x >> 32) & M32
                c.regs[dq] = x & M32
            x = (c.regs[dr] << 32) | c.regs[dq]
            if signed:
                x = x - (1 << 64) if x >> 63 else x
                if x == -(1 << 63) and dv == -1:
                    raise Retry()
            q = tdiv(x, dv) if signed else x // dv
            if signed:
                over = not -0x80000000 <= q <= 0x7FFFFFFF
            else:
                over = q > M32
            text = "%s.l %s,%s:%s" % (name, ea, c.rname(dr), c.rname(dq))
        else:
            x = sext(c.regs[dq], 4) if signed else c.regs[dq]
            q = tdiv(x, dv) if signed else x // dv
            over = signed and not -0x80000000 <= q <= 0x7FFFFFFF
            text = "%sl.l %s,%s:%s" % (name, ea, c.rname(dr), c.rname(dq))
    if over:
        c.mask = N | Z
    c.lines = [text]


def bcd_group(name):
    def gen(c):
        if name == "nbcd":
            c.mask = N | V
            ea, _ = c.ea(DALT, 1, access="rw", value=bcd_byte(c))
            c.lines = ["nbcd %s" % ea]
            return
        extended(name, N | V)(c)
    return gen


def g_bcd_nonbcd(c):
    c.nonbcd = True
    bcd_group(c.rng.choice(("abcd", "sbcd", "nbcd")))(c)


def g_chk(c):
    r = c.rng
    s = sz(c, (2, 4))
    bound = r.randrange(0, 0x8000 if s == 2 else 0x80000000)
    if r.random() < 0.3:
        bound = r.choice((0, 1, 0x7FFF if s == 2 else 0x7FFFFFFF))
    ea, _ = c.ea(DATA, s, value=bound)
    v = r.choice((0, bound, r.randrange(0, bound + 1)))
    dn = c.dreg()
    c.regs[dn] = (c.regs[dn] & ~0xFFFF) | v if s == 2 else v
    c.mask = N | Z | V | C
    c.lines = ["chk.%s %s,%s" % (SUFFIX[s], ea, c.rname(dn))]


def g_tas(c):
    c.no_a7_base = True
    ea, _ = c.ea(DALT, 1, access="rw")
    c.lines = ["tas %s" % ea]


def g_cas(c):
    r = c.rng
    s = sz(c)
    c.no_a7_base = s == 1
    dc, du = c.dreg(), c.dreg()
    c.pinned.add(dc)
    ea, cur = c.ea(MALT, s, access="rw")
    if r.random() < 0.5:   # make the compare succeed
        c.regs[dc] = (c.regs[dc] & ~((1 << (8 * s)) - 1) | cur) & M32
    c.lines = ["cas.%s %s,%s,%s" % (SUFFIX[s], c.rname(dc), c.rname(du), ea)]


def g_cas2(c):
    r = c.rng
    s = sz(c, (2, 4))
    dc1, dc2, du1, du2 = c.dreg(), c.dreg(), c.dreg(), c.dreg()
    l1, l2 = c.scratch_loc(s), c.scratch_loc(s)
    r1 = c.anyreg(l1)
    r2 = c.anyreg(l2)
    m = (1 << (8 * s)) - 1
    if r.random() < 0.6:
        c.regs[dc1] = (c.regs[dc1] & ~m) | c.load(l1, s)
    if r.random() < 0.6:
        c.regs[dc2] = (c.regs[dc2] & ~m) | c.load(l2, s)
    c.lines = ["cas2.%s %s:%s,%s:%s,(%s):(%s)" % (SUFFIX[s], c.rname(dc1), c.rname(dc2), c.rname(du1),
                                                    c.rname(du2), c.rname(r1), c.rname(r2))]


def logic_two_way(name):
    def gen(c):
        s = sz(c)
        if c.rng.random() < 0.55:
            ea, _ = c.ea(DATA, s)
            c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], ea, c.rname(c.dreg()))]
        else:
            dn = c.dreg()
            ea, _ = c.ea(MALT, s, access="rw")
            c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], c.rname(dn), ea)]
    return gen


def g_eor(c):
    s = sz(c)
    dn = c.dreg()
    ea, _ = c.ea(DALT, s, access="rw")
    c.lines = ["eor.%s %s,%s" % (SUFFIX[s], c.rname(dn), ea)]


def g_ccr_imm(c):
    name = c.rng.choice(("andi", "ori", "eori"))
    c.lines = ["%s.b #0x%x,ccr" % (name, c.rng.getrandbits(8))]


def shift_count(c):
    r = c.rng
    x = r.random()
    if x < 0.5:
        k = r.choice((0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63))
    else:
        k = r.randrange(64)
    return (r.getrandbits(26) << 6 | k) if r.random() < 0.3 else k


# qemu 7.2 decodes the memory forms of ASL/ASR/LSL/LSR as arithmetic or
# logical from opcode bit 3, which there belongs to the EA mode, and never sets
# V for ASL to memory. Its answers are right only for these modes (and, for
# ASL, for operands whose top two bits are equal); the rest of those forms is
# covered by the hand-worked tests.
QEMU_SHIFT_MEM_KINDS = {"asl": ("ai", "pd", "ix"), "asr": ("ai", "pd", "ix"),
                        "lsl": ("pi", "di", "aw", "al"), "lsr": ("pi", "di", "aw", "al")}


def shift(name):
    def gen(c):
        r = c.rng
        x = r.random()
        if x < 0.2:
            value = None
            if name == "asl":
                value = c.val(2) & 0x3FFF | (0xC000 if r.random() < 0.5 else 0)
            ea, _ = c.ea(QEMU_SHIFT_MEM_KINDS.get(name, MALT), 2, access="rw", value=value)
            c.lines = ["%s.w %s" % (name, ea)]
            return
        s = sz(c)
        dst = c.dreg()
        if x < 0.55:
            c.lines = ["%s.%s #%d,%s" % (name, SUFFIX[s], r.randrange(1, 9), c.rname(dst))]
        else:
            cnt = c.dreg(shift_count(c))
            if r.random() < 0.05:
                cnt = dst
            c.lines = ["%s.%s %s,%s" % (name, SUFFIX[s], c.rname(cnt), c.rname(dst))]
    return gen


def bitnum(c):
    r = c.rng
    k = r.randrange(32)
    return (r.getrandbits(27) << 5 | k) if r.random() < 0.4 else k


def bitop(name):
    def gen(c):
        r = c.rng
        dyn = r.random() < 0.5
        to_reg = r.random() < 0.4
        if to_reg:
            dst = c.dreg()
            src = c.rname(c.dreg(bitnum(c))) if dyn else "#%d" % r.randrange(32)
            c.lines = ["%s %s,%s" % (name, src, c.rname(dst))]
            return
        src = c.rname(c.dreg(bitnum(c))) if dyn else "#%d" % r.randrange(8)
        if name == "btst":
            kinds = MEM if dyn else tuple(k for k in MEM if k != "imm")
        else:
            kinds = MALT
        ea, _ = c.ea(kinds, 1, access="r" if name == "btst" else "rw")
        c.lines = ["%s %s,%s" % (name, src, ea)]
    return gen


def bf_ea(c, reads_only):
    """A bit-field memory operand whose address is 16 bytes into a 48-byte area."""
    r = c.rng
    kinds = CTL if reads_only else CALT
    kind = r.choice(kinds)
    region = "low" if kind == "aw" else "pool" if kind in ("pcdi", "pcix") else "scr"
    area = c.loc(48, region) if region != "scr" else c.scratch_loc(48)
    addr = area + 16
    return c.ea_text(kind, addr, 1, "r" if reads_only else "rw")


def bitfield(name):
    reads_only = name in ("bftst", "bfextu", "bfexts", "bfffo")

    def gen(c):
        r = c.rng
        width = r.choice((1, 8, 16, 31, 32, r.randrange(1, 33)))
        if r.random() < 0.5:
            wtxt = "%d" % width
        else:
            wtxt = c.rname(c.dreg(((r.getrandbits(27) << 5) | (width & 31)) if r.random() < 0.4 else width & 31))
        if r.random() < 0.35:
            off = r.randrange(32)
            # BFFFO on a register field with an offset register outside 0-31
            # is not arbitrated: qemu reports the offset modulo 32 plus the bit
            # position, our CPU the full offset plus the position.
            high = 0 if name == "bfffo" else r.getrandbits(27) << 5
            otxt = "%d" % off if r.random() < 0.5 else c.rname(c.dreg(high | off))
            ea = c.rname(c.dreg())
        else:
            if r.random() < 0.5:
                otxt = "%d" % r.randrange(32)
            else:
                otxt = c.rname(c.dreg(r.randrange(-128, 128) & M32))
            ea = bf_ea(c, reads_only)
        field = "{%s:%s}" % (otxt, wtxt)
        if name in ("bfextu", "bfexts", "bfffo"):
            c.lines = ["%s %s%s,%s" % (name, ea, field, c.rname(c.dreg()))]
        elif name == "bfins":
            c.lines = ["bfins %s,%s%s" % (c.rname(c.dreg()), ea, field)]
        else:
            c.lines = ["%s %s%s" % (name, ea, field)]
    return gen


def g_scc(c):
    cc = c.rng.randrange(16)
    ea, _ = c.ea(DALT, 1, access="w")
    c.lines = ["s%s %s" % (CONDS[cc], ea)]


# -- flow -------------------------------------------------------------------

def target(c):
    return Addr("T%d" % c.n, 0)


def g_bcc(c):
    r = c.rng
    cc = r.randrange(2, 16)
    c.branch = r.choice(("fwd", "back"))
    c.lines = ["b%s.%s {T}" % (CONDS[cc], r.choice("swl"))]


def g_bra(c):
    r = c.rng
    c.branch = r.choice(("fwd", "back"))
    c.lines = ["bra.%s {T}" % r.choice("swl")]


def g_bsr(c):
    r = c.rng
    c.branch = r.choice(("fwd", "back"))
    c.lines = ["bsr.%s {T}" % r.choice("swl")]


def g_dbcc(c):
    r = c.rng
    cc = r.randrange(16)
    c.branch = r.choice(("fwd", "back"))
    cnt = r.choice((0, 1, 2, 0xFFFF, 0x8000, r.getrandbits(16)))
    dn = c.dreg((r.getrandbits(16) << 16) | cnt)
    c.lines = ["db%s %s,{T}" % (CONDS[cc], c.rname(dn))]


def jump(name):
    def gen(c):
        c.no_a7 = name == "jsr"
        c.branch = c.rng.choice(("fwd", "back"))
        kinds = tuple(k for k in CTL if k != "aw")
        ea, _ = c.ea(kinds, 4, access="ctl", target=target(c))
        c.lines = ["%s %s" % (name, ea)]
    return gen


def g_rts(c):
    r = c.rng
    c.branch = r.choice(("fwd", "back"))
    sp = c.scr + STACK_OFF - 8
    c.regs[15] = Addr(None, sp)
    kind = r.choice(("rts", "rtr", "rtd"))
    if kind == "rtr":
        c.store(Addr(None, sp), c.rng.getrandbits(16), 2)
        c.store(Addr(None, sp + 2), target(c), 4)
        c.lines = ["rtr"]
    else:
        c.store(Addr(None, sp), target(c), 4)
        c.lines = ["rts"] if kind == "rts" else ["rtd #%s" % h(sext(c.val(2), 2))]


def g_trapcc(c):
    r = c.rng
    if r.random() < 0.2:
        c.ccr &= ~V
        c.lines = ["trapv"]
        return
    while True:
        cc = r.randrange(1, 16)
        if not cond_true(cc, c.ccr):
            break
    form = r.choice(("", ".w", ".l"))
    if form == "":
        c.lines = ["trap%s" % CONDS[cc]]
    else:
        c.lines = ["trap%s%s #0x%x" % (CONDS[cc], form, r.getrandbits(16 if form == ".w" else 32))]


def g_nop(c):
    c.lines = ["nop"]


# -- raw extension words ----------------------------------------------------

def g_ea_full(c):
    """MOVE <ea>,Dn with every valid brief and full extension-word form, encoded
    by hand: base and index suppress, all scales, null/word/long base and
    outer displacements, memory indirect pre- and post-indexed, An and PC."""
    r = c.rng
    s = sz(c)
    pc = r.random() < 0.3
    dn = c.dreg()
    op = {1: 1, 2: 3, 4: 2}[s] << 12 | dn << 9 | (0x3B if pc else 0x30)
    lbl = "X%d" % c.n
    wl, scale = r.getrandbits(1), r.randrange(4)
    if r.random() < 0.2:
        # Brief format.
        xreg = c.index_reg()
        d8 = r.randrange(-128, 128)
        if pc:
            if xreg == 15:
                raise Retry()
            k = r.randrange(-4, 5)
            c.regs[xreg] = (c.regs[xreg] & 0xFFFF0000 | k & 0xFFFF) if not wl else k & M32
            eff = k << scale
            loc = c.pool_loc(s)
            ext = "0x%04x + ((%s - %s - %s) & 0xff)" % (xreg << 12 | wl << 11 | scale << 9, loc.expr(), h(eff), lbl)
            c.lines = [".word 0x%04x" % op, "%s: .word %s" % (lbl, ext)]
        else:
            xv = c.regs[xreg].value() if isinstance(c.regs[xreg], Addr) else c.regs[xreg]
            eff = ((sext(xv, 2) if not wl else xv) << scale) & M32
            loc = c.scratch_loc(s)
            an = c.base_reg(loc - d8 - eff)
            ext = xreg << 12 | wl << 11 | scale << 9 | (d8 & 0xFF)
            c.lines = [".word 0x%04x" % (op | (an & 7)), "%s: .word 0x%04x" % (lbl, ext)]
        c.display = "move.%s (d8=%s,%s,%s.%s*%d),d%d [brief]" % (SUFFIX[s], h(d8) if not pc else "?", "pc" if pc else "an",
                                                           Case.rname(xreg), "wl"[wl], 1 << scale, dn)
        return
    bs, is_ = r.getrandbits(1), r.getrandbits(1)
    bdsize = r.choice((1, 2, 3))
    iis = r.choice((0, 1, 2, 3) if is_ else (0, 1, 2, 3, 5, 6, 7))
    mi, post, odsize = iis != 0, iis >= 5, iis & 3
    if (bs or pc) and bdsize == 1:
        raise Retry()   # nothing left to steer the address with
    xreg = c.index_reg() if not is_ else r.randrange(16)
    xv = c.regs[xreg] if c.regs[xreg] is not None else 0
    if isinstance(xv, Addr):
        xv = xv.value()
    eff = 0 if is_ else ((sext(xv, 2) if not wl else xv) << scale) & M32
    first_eff = 0 if post else eff
    # The first address (operand, or pointer for memory indirect) and the operand.
    if bs:
        if bdsize == 2:
            if first_eff:
                raise Retry()
            first = c.low_loc(4 if mi else s)
            if first.value() >= 0x8000:
                raise Retry()
        else:
            first = c.scratch_loc(4 if mi else s)
    elif pc:
        first = c.pool_loc(4 if mi else s) if bdsize == 2 or r.random() < 0.5 else c.scratch_loc(4 if mi else s)
    else:
        first = c.scratch_loc(4 if mi else s)
    operand = c.scratch_loc(s) if mi else first
    an = 0
    bd_line = None
    if bs:
        bd = sext(first.value(), 2) if bdsize == 2 else sext((first.value() - first_eff) & M32, 4)
        an = r.randrange(8)
    elif pc:
        if first.sym is not None:
            rel = "%s - %s - %s" % (first.expr(), h(sext(first_eff, 4)), lbl)
            if bdsize == 2:
                if not -0x4000 < sext(first_eff, 4) < 0x4000:
                    raise Retry()
                bd_line = ".word (%s) & 0xffff" % rel
            else:
                bd_line = ".long %s" % rel
        else:
            if bdsize == 2:
                raise Retry()
            # bd = target - eff - (address of the extension word); the long sits 2 bytes after it.
            blk = "B%d" % c.n
            bd_line = ".long %s + %s - ." % (blk, h(sext((first.value() - first_eff - c.block + 2) & M32, 4)))
        bd = None
    else:
        bd = 0 if bdsize == 1 else sext(c.val(2), 2) if bdsize == 2 else sext(c.val(4), 4)
        an = c.base_reg(first - bd - first_eff) & 7
    ext = xreg << 12 | wl << 11 | scale << 9 | 0x100 | bs << 7 | is_ << 6 | bdsize << 4 | iis
    lines = [".word 0x%04x" % (op | (an if not pc else 0)), "%s: .word 0x%04x" % (lbl, ext)]
    if bd_line:
        lines.append(bd_line)
    elif bdsize == 2:
        lines.append(".word 0x%04x" % (bd & 0xFFFF))
    elif bdsize == 3:
        lines.append(".long 0x%08x" % (bd & M32))
    if mi:
        od = 0 if odsize == 1 else sext(c.val(2), 2) if odsize == 2 else sext(c.val(4), 4)
        c.store(first, operand - od - (eff if post else 0), 4)
        if odsize == 2:
            lines.append(".word 0x%04x" % (od & 0xFFFF))
        elif odsize == 3:
            lines.append(".long 0x%08x" % (od & M32))
    c.lines = lines
    form = ["no memory indirect", "pre-indexed", "pre-indexed", "pre-indexed", "?", "post-indexed",
            "post-indexed", "post-indexed"][iis] if not is_ else ["no memory indirect", "indirect",
                                                                  "indirect", "indirect"][iis]
    c.display = "move.%s ([full] %s base%s, %s, bd %s, od %s, %s.%s*%d),d%d" % (
        SUFFIX[s], "pc" if pc else "an", " suppressed" if bs else "", form, ["", "null", "word", "long"][bdsize],
        ["none", "null", "word", "long"][odsize] if mi else "none", Case.rname(xreg) if not is_ else "index suppressed",
        "wl"[wl], 1 << scale, dn)


GROUPS = {
    # data movement
    "move": ("move", g_move), "move_same_an": ("move", g_move_same), "movea": ("move", g_movea),
    "moveq": ("move", g_moveq), "movem": ("move", lambda c: g_movem_simple(c)),
    "movem_base_in_list": ("move", g_movem_base), "movep": ("move", g_movep),
    "lea": ("move", g_lea), "pea": ("move", g_pea), "clr": ("move", g_clr), "exg": ("move", g_exg),
    "swap": ("move", g_swap), "ext": ("move", g_ext), "link": ("move", g_link), "unlk": ("move", g_unlk),
    "tst": ("move", g_tst), "move_ccr": ("move", g_move_ccr), "ea_full": ("move", g_ea_full),
    # arithmetic
    "add": ("arith", arith_two_way("add")), "sub": ("arith", arith_two_way("sub")),
    "adda": ("arith", ea_to_areg("adda")), "suba": ("arith", ea_to_areg("suba")),
    "addi": ("arith", imm_to_ea("addi")), "subi": ("arith", imm_to_ea("subi")),
    "addq": ("arith", quick("addq")), "subq": ("arith", quick("subq")),
    "addx": ("arith", extended("addx")), "subx": ("arith", extended("subx")),
    "cmp": ("arith", lambda c: g_cmp(c)), "cmpa": ("arith", ea_to_areg("cmpa")),
    "cmpi": ("arith", g_cmpi), "cmpm": ("arith", g_cmpm),
    "neg": ("arith", unary("neg")), "negx": ("arith", unary("negx")),
    "mul_w": ("arith", g_mul_w), "mul_l": ("arith", g_mul_l),
    "div_w": ("arith", g_div_w), "div_l": ("arith", g_div_l),
    "abcd": ("arith", bcd_group("abcd")), "sbcd": ("arith", bcd_group("sbcd")),
    "nbcd": ("arith", bcd_group("nbcd")), "bcd_nonbcd": ("arith", g_bcd_nonbcd),
    "chk": ("arith", g_chk), "tas": ("arith", g_tas), "cas": ("arith", g_cas), "cas2": ("arith", g_cas2),
    # logic, shifts, bits
    "and": ("logic", logic_two_way("and")), "or": ("logic", logic_two_way("or")), "eor": ("logic", g_eor),
    "andi": ("logic", imm_to_ea("andi")), "ori": ("logic", imm_to_ea("ori")),
    "eori": ("logic", imm_to_ea("eori")), "ccr_imm": ("logic", g_ccr_imm), "not": ("logic", unary("not")),
    "asl": ("logic", shift("asl")), "asr": ("logic", shift("asr")), "lsl": ("logic", shift("lsl")),
    "lsr": ("logic", shift("lsr")), "rol": ("logic", shift("rol")), "ror": ("logic", shift("ror")),
    "roxl": ("logic", shift("roxl")), "roxr": ("logic", shift("roxr")),
    "btst": ("logic", bitop("btst")), "bchg": ("logic", bitop("bchg")),
    "bclr": ("logic", bitop("bclr")), "bset": ("logic", bitop("bset")),
    "bftst": ("logic", bitfield("bftst")), "bfextu": ("logic", bitfield("bfextu")),
    "bfexts": ("logic", bitfield("bfexts")), "bfffo": ("logic", bitfield("bfffo")),
    "bfchg": ("logic", bitfield("bfchg")), "bfclr": ("logic", bitfield("bfclr")),
    "bfset": ("logic", bitfield("bfset")), "bfins": ("logic", bitfield("bfins")),
    "scc": ("logic", g_scc),
    # flow
    "bcc": ("flow", g_bcc), "bra": ("flow", g_bra), "bsr": ("flow", g_bsr), "dbcc": ("flow", g_dbcc),
    "jmp": ("flow", jump("jmp")), "jsr": ("flow", jump("jsr")), "rts_rtr_rtd": ("flow", g_rts),
    "trapcc_trapv": ("flow", g_trapcc), "nop": ("flow", g_nop),
}


# Groups whose reference answers are not Motorola-defined: BCD arithmetic on
# bytes that are not valid BCD. They only run when asked for by name and are
# meant for looking at, not as pass/fail checks.
INFORMATIONAL = {"bcd_nonbcd"}


def g_cmp(c):
    s = sz(c)
    ea, _ = c.ea(no_byte_an(ALL, s), s)
    c.lines = ["cmp.%s %s,%s" % (SUFFIX[s], ea, c.rname(c.dreg()))]


def g_movem_simple(c):
    r = c.rng
    s = sz(c, (2, 4))
    x = r.random()
    mask = 0xFFFF if x < 0.1 else (1 << r.randrange(16)) if x < 0.25 else (r.getrandbits(16) or 1)
    count = bin(mask).count("1")
    to_mem = r.random() < 0.5
    kinds = CALT + ("pd",) if to_mem else CTL + ("pi",)
    ea, _ = c.ea(kinds, s, access="w" if to_mem else "r", nbytes=count * s)
    if c.last_kind in ("pi", "pd"):
        # The base register in the list is movem_base_in_list's business.
        for i in c.last_regs:
            mask &= ~(1 << i)
        if not mask:
            raise Retry()
    lst = reglist(mask)
    c.lines = ["movem.%s %s,%s" % (SUFFIX[s], lst, ea) if to_mem else "movem.%s %s,%s" % (SUFFIX[s], ea, lst)]


def make_case(group, n, rng, low):
    """Draws one case of `group` as case number n of its batch."""
    fn = GROUPS[group][1]
    for _ in range(200):
        state = rng.getstate()
        c = Case(n, rng, low)
        c.group = group
        try:
            fn(c)
        except Retry:
            rng.setstate(state)
            rng.random()
            continue
        c.finish()
        return c
    raise RuntimeError("cannot draw a case for group %s" % group)
