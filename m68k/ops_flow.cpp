// Program flow and system control: Bcc/BRA/BSR, DBcc, Scc, TRAPcc, TRAPV,
// JMP/JSR, RTS/RTR/RTD/RTE, TRAP, NOP, STOP, RESET, MOVEC and MOVES.
//
// Left unregistered on purpose, so they take the illegal instruction
// exception: ILLEGAL (0x4AFC) itself; BKPT (0x4848-0x484F), because with no
// breakpoint hardware answering the acknowledge cycle the 68020 takes the
// illegal instruction exception; and CALLM/RTM (0x06C0-0x06FF), which the
// 68EC020 does not have.
#include "m68k_internal.h"

#include <utility>

namespace {

template <unsigned CC> inline bool cond() { return m68k_cond<CC>(); }

// ---------------------------------------------------------------------------
// Bcc, BRA, BSR. D is the displacement size: 1 = the opcode's low byte,
// 2 = a word after it (low byte 0x00), 4 = a long word (low byte 0xFF). The
// displacement is relative to the opcode's address + 2, which is PC before
// the displacement words are fetched.

template <int D> inline uint32_t branch_target(uint32_t op)
{
    uint32_t base = m68k.pc;
    if constexpr (D == 1) return base + (uint32_t)(int8_t)op;
    else if constexpr (D == 2) return base + (uint32_t)(int16_t)fetch16();
    else return base + fetch32();
}

// Cache-case timings: a taken branch takes 6 cycles; not taken, the short
// form takes 4 and the word and long forms 6.
template <int D> constexpr unsigned bcc_not_taken_cycles = D == 1 ? 4 : 6;
constexpr unsigned BCC_TAKEN_CYCLES = 6;
constexpr unsigned BSR_CYCLES = 7;

template <unsigned CC, int D> void op_bcc(uint32_t op)
{
    if (cond<CC>()) {
        m68k.pc = branch_target<D>(op);
        m68k.cycles += BCC_TAKEN_CYCLES - bcc_not_taken_cycles<D>;
    } else if constexpr (D != 1) {
        m68k.pc += D;
    }
}

template <int D> void op_bsr(uint32_t op)
{
    uint32_t target = branch_target<D>(op);
    push32(m68k.pc);
    m68k.pc = target;
}

// ---------------------------------------------------------------------------
// DBcc, Scc, TRAPcc, TRAPV.

// Condition false: Dn.W counts down and the branch is taken unless it
// reached -1. Condition true: nothing but skipping the displacement.
template <unsigned CC> void op_dbcc(uint32_t op)
{
    if (cond<CC>()) {
        m68k.pc += 2;
        return;
    }
    uint32_t &r = dreg(op & 7);
    uint32_t count = (r - 1) & 0xFFFF;
    r = (r & 0xFFFF0000u) | count;
    if (count != 0xFFFF) {
        uint32_t base = m68k.pc;
        m68k.pc = base + (uint32_t)(int16_t)fetch16();
    } else {
        m68k.pc += 2;
        m68k.cycles += 4;  // the expired count takes 10 instead of 6
    }
}

template <unsigned CC, int K> void op_scc(uint32_t op)
{
    ea_write<K, 1>(op & 7, cond<CC>() ? 0xFF : 0);
}

// W operand bytes (0, 2 or 4) follow the opcode; they are for the trap
// handler to read, so the CPU only skips them. The stacked PC is the next
// instruction.
template <unsigned CC, int W> void op_trapcc(uint32_t)
{
    m68k.pc += W;
    if (cond<CC>()) m68k_trap_format2(VEC_TRAPV);
}

void op_trapv(uint32_t)
{
    if (flag_v()) m68k_trap_format2(VEC_TRAPV);
}

// ---------------------------------------------------------------------------
// JMP, JSR and the returns.

template <int K> void op_jmp(uint32_t op)
{
    m68k.pc = ea_control_address<K>(op & 7);
}

template <int K> void op_jsr(uint32_t op)
{
    uint32_t target = ea_control_address<K>(op & 7);
    if constexpr (K == EA_IX || K == EA_PCIX) {
        if (m68k.ea_fault) return;  // reserved extension word: illegal, nothing pushed
    }
    push32(m68k.pc);
    m68k.pc = target;
}

void op_rts(uint32_t) { m68k.pc = pop32(); }

void op_rtr(uint32_t)
{
    m68k_set_ccr(pop16());
    m68k.pc = pop32();
}

void op_rtd(uint32_t)
{
    uint32_t d = (uint32_t)(int16_t)fetch16();
    m68k.pc = pop32();
    m68k.dar[15] += d;
}

// RTE: the format word decides the frame's length. SR is restored after the
// frame is popped so that a change of S or M leaves the old stack pointer
// past the frame. A throwaway frame (format 1) only supplies SR: the CPU
// continues with the frame on the stack that SR selects. Formats $A and $B
// are bus fault frames; our bus never faults, so returning to the stacked PC
// is all there is to do. Any other format is a format error, taken with the
// frame left in place; like TRAP, it is an exception during the instruction,
// so a traced RTE is still followed by the trace exception.
constexpr unsigned RTE_CYCLES = 24;

void op_rte(uint32_t)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    for (;;) {
        uint32_t sp = m68k.dar[15];
        uint32_t sr = rd16(sp);
        uint32_t pc = rd32(sp + 2);
        unsigned format = rd16(sp + 6) >> 12;
        uint32_t size;
        switch (format) {
        case 0x0: size = 8; break;
        case 0x1: size = 8; m68k.cycles += 12; break;
        case 0x2: size = 12; m68k.cycles += 2; break;
        case 0xA: size = 32; m68k.cycles += 12; break;
        case 0xB: size = 92; m68k.cycles += 42; break;
        default:
            m68k_exception_format0(VEC_FORMAT_ERROR, m68k.ppc);
            return;
        }
        m68k.dar[15] = sp + size;
        m68k_set_sr(sr);
        if (format != 1) {
            m68k.pc = pc;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// TRAP, STOP, RESET.

void op_trap(uint32_t op) { m68k_exception_format0(VEC_TRAP_BASE + (op & 15), m68k.pc); }

void op_nop(uint32_t) {}

// STOP #imm: SR from the immediate, PC at the next instruction, then wait
// for an interrupt. Traced, the trace exception that follows ends the wait
// at once, so the CPU does not stop at all.
void op_stop(uint32_t)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    uint32_t sr = fetch16();
    uint32_t traced = m68k.t1;
    m68k_set_sr(sr);
    if (!traced) m68k_stop(M68K_STOPPED);
}

// RESET asserts the reset line for 512 clocks; the machine's devices are not
// reset through it here, so only the time remains.
constexpr unsigned RESET_BASE_CYCLES = 4;
constexpr unsigned RESET_CYCLES = 518;

void op_reset(uint32_t)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    m68k.cycles += RESET_CYCLES - RESET_BASE_CYCLES;
}

// ---------------------------------------------------------------------------
// MOVEC. The extension word holds the general register (bits 15-12) and the
// control register code (bits 11-0). Both directions are privileged, so S is
// set: USP is always the saved slot, and M picks which of MSP and ISP is A7.
// CACR keeps E and F (bits 0, 1); C and CE (bits 3, 2) are commands to clear
// the cache or one entry and read as zero. CAAR has only its index bits 7-2.

void op_movec_to_rn(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    uint32_t ext = fetch16();
    uint32_t v;
    switch (ext & 0xFFF) {
    case 0x000: v = m68k.sfc; break;
    case 0x001: v = m68k.dfc; break;
    case 0x002: v = m68k.cacr; break;
    case 0x800: v = m68k.usp; break;
    case 0x801: v = m68k.vbr; break;
    case 0x802: v = m68k.caar; break;
    case 0x803: v = m68k.m ? m68k.dar[15] : m68k.msp; break;
    case 0x804: v = m68k.m ? m68k.isp : m68k.dar[15]; break;
    default: m68k_illegal(op); return;
    }
    m68k.dar[ext >> 12] = v;
}

void op_movec_to_rc(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    uint32_t ext = fetch16();
    uint32_t v = m68k.dar[ext >> 12];
    switch (ext & 0xFFF) {
    case 0x000: m68k.sfc = v & 7; break;
    case 0x001: m68k.dfc = v & 7; break;
    case 0x002: m68k.cacr = v & 3; break;
    case 0x800: m68k.usp = v; break;
    case 0x801: m68k.vbr = v; break;
    case 0x802: m68k.caar = v & 0xFC; break;
    case 0x803: (m68k.m ? m68k.dar[15] : m68k.msp) = v; break;
    case 0x804: (m68k.m ? m68k.isp : m68k.dar[15]) = v; break;
    default: m68k_illegal(op); return;
    }
}

// ---------------------------------------------------------------------------
// MOVES: a normal memory access here, since SFC/DFC select nothing on this
// machine's bus. Extension word: register in bits 15-12, direction in bit 11
// (1 = register to memory), bits 10-0 zero. Loads into An are sign-extended.
// A register stored through itself with (An)+ or -(An) stores its value from
// before the address update.

template <int S, int K> void op_moves(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    uint32_t ext = fetch16();
    if (ext & 0x7FF) {
        m68k_illegal(op);
        return;
    }
    unsigned rn = ext >> 12;
    uint32_t v = m68k.dar[rn];
    uint32_t addr = ea_address<K, S>(op & 7);
    if constexpr (K == EA_IX) {
        if (m68k.ea_fault) return;
    }
    if (ext & 0x800) {
        wr<S>(addr, v);
    } else {
        v = rd<S>(addr);
        if (rn >= 8) m68k.dar[rn] = (uint32_t)sext<S>(v);
        else write_dreg<S>(rn, v);
    }
}

// ---------------------------------------------------------------------------
// Registration.

template <unsigned CC> void register_condition()
{
    // Line 6: BRA (CC 0), BSR (the "false" slot, CC 1), Bcc.
    for (unsigned d = 0; d < 256; d++) {
        unsigned op = 0x6000 | CC << 8 | d;
        if constexpr (CC == 1) {
            M68kHandler h = d == 0 ? &op_bsr<2> : d == 0xFF ? &op_bsr<4> : &op_bsr<1>;
            m68k_set_op(op, h, BSR_CYCLES);
        } else if (d == 0) {
            m68k_set_op(op, &op_bcc<CC, 2>, bcc_not_taken_cycles<2>);
        } else if (d == 0xFF) {
            m68k_set_op(op, &op_bcc<CC, 4>, bcc_not_taken_cycles<4>);
        } else {
            m68k_set_op(op, &op_bcc<CC, 1>, bcc_not_taken_cycles<1>);
        }
    }
    // Line 5 with size field 3: DBcc is mode 1, TRAPcc mode 7 registers 2-4,
    // Scc the data alterable modes.
    unsigned base = 0x50C0 | CC << 8;
    for (unsigned r = 0; r < 8; r++) m68k_set_op(base | 8 | r, &op_dbcc<CC>, 6);
    m68k_set_ea_ops<EAM_DATA_ALT>(base, [](auto k) { return &op_scc<CC, decltype(k)::value>; }, 4, m68k_cea_cycles);
    m68k_set_op(base | 0x3A, &op_trapcc<CC, 2>, 6);
    m68k_set_op(base | 0x3B, &op_trapcc<CC, 4>, 8);
    m68k_set_op(base | 0x3C, &op_trapcc<CC, 0>, 4);
}

template <int S> void register_moves(unsigned size_field)
{
    m68k_set_ea_ops<EAM_MEMORY_ALT>(0x0E00 | size_field << 6, [](auto k) { return &op_moves<S, decltype(k)::value>; },
                                    7, m68k_cea_cycles);
}

template <unsigned... CC> void register_conditions(std::integer_sequence<unsigned, CC...>)
{
    (register_condition<CC>(), ...);
}

}  // namespace

void m68k_register_flow()
{
    register_conditions(std::make_integer_sequence<unsigned, 16>{});

    m68k_set_ea_ops<EAM_CONTROL>(0x4EC0, [](auto k) { return &op_jmp<decltype(k)::value>; }, 2, m68k_cea_cycles);
    m68k_set_ea_ops<EAM_CONTROL>(0x4E80, [](auto k) { return &op_jsr<decltype(k)::value>; }, 5, m68k_cea_cycles);

    for (unsigned n = 0; n < 16; n++) m68k_set_op(0x4E40 | n, op_trap, 4);
    m68k_set_op(0x4E70, op_reset, RESET_BASE_CYCLES);
    m68k_set_op(0x4E71, op_nop, 2);
    m68k_set_op(0x4E72, op_stop, 8);
    m68k_set_op(0x4E73, op_rte, RTE_CYCLES);
    m68k_set_op(0x4E74, op_rtd, 10);
    m68k_set_op(0x4E75, op_rts, 10);
    m68k_set_op(0x4E76, op_trapv, 4);
    m68k_set_op(0x4E77, op_rtr, 14);
    m68k_set_op(0x4E7A, op_movec_to_rn, 6);
    m68k_set_op(0x4E7B, op_movec_to_rc, 12);

    m68k_for_sizes([](auto s, unsigned size_field) { register_moves<decltype(s)::value>(size_field); });
}
