// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, CLR, EXG, SWAP,
// EXT/EXTB, LINK/UNLK, TST, and the moves to and from SR, CCR and USP.
#include "m68k_internal.h"

#include <bit>

// MOVE <ea>,<ea>: flags from the value moved.
template <int S, int SK, int DK> static void op_move(uint32_t op)
{
    uint32_t v = ea_read<SK, S>(op & 7);
    flags_logic<S>(v);
    ea_write<DK, S>((op >> 9) & 7, v);
}

// The destination field is register-then-mode in bits 11-6.
template <int S> static void register_move(unsigned size_field)
{
    m68k_for_kinds<EAM_DATA_ALT>([&](auto dk) {
        constexpr int DK = decltype(dk)::value;
        for (unsigned ea = 0; ea < 64; ea++) {
            if (m68k_ea_kind(ea) != DK) continue;
            unsigned base = size_field << 12 | (ea & 7) << 9 | (ea >> 3) << 6;
            unsigned cycles = 2 + (DK == EA_DN ? 0 : m68k_cea_cycles[DK] + 1);
            m68k_set_ea_ops<S == 1 ? EAM_DATA : EAM_ALL>(
                base, [](auto sk) { return &op_move<S, decltype(sk)::value, DK>; }, cycles, m68k_fea_cycles);
        }
    });
}

// MOVEA <ea>,An: the whole register, a word source sign-extended; no flags.
template <int S, int K> static void op_movea(uint32_t op)
{
    areg((op >> 9) & 7) = (uint32_t)sext<S>(ea_read<K, S>(op & 7));
}

// MOVEQ #d8,Dn: the byte sign-extended to 32 bits.
static void op_moveq(uint32_t op)
{
    uint32_t v = (uint32_t)(int8_t)op;
    dreg((op >> 9) & 7) = v;
    flags_logic<4>(v);
}

// ---------------------------------------------------------------------------
// MOVEM. The register mask follows the opcode, before the EA's own extension
// words. Normal order is D0..D7, A0..A7 at increasing addresses (mask bit 0 =
// D0). Each register moved costs extra time.

constexpr int MOVEM_STORE_CYCLES = 3;
constexpr int MOVEM_LOAD_CYCLES = 4;

// Registers to memory, control-alterable modes.
template <int S, int K> static void op_movem_store(uint32_t op)
{
    uint32_t mask = fetch16();
    uint32_t a = ea_control_address<K>(op & 7);
    m68k.cycles += std::popcount(mask) * MOVEM_STORE_CYCLES;
    for (; mask; mask &= mask - 1) {
        wr<S>(a, m68k.dar[std::countr_zero(mask)]);
        a += S;
    }
}

// Registers to -(An): the mask is reversed (bit 0 = A7 ... bit 15 = D0) and
// the registers are stored downwards from A7 to D0. When An itself is in the
// list the 68020 stores its initial value less the operand size.
template <int S> static void op_movem_store_pd(uint32_t op)
{
    uint32_t mask = fetch16();
    unsigned r = op & 7;
    uint32_t a = areg(r);
    m68k.cycles += std::popcount(mask) * MOVEM_STORE_CYCLES;
    for (; mask; mask &= mask - 1) {
        unsigned reg = 15 - std::countr_zero(mask);
        a -= S;
        wr<S>(a, reg == 8 + r ? areg(r) - S : m68k.dar[reg]);
    }
    areg(r) = a;
}

// Memory to registers, control modes and (An)+. Words are sign-extended into
// the whole register, data registers included. With (An)+ the register ends
// past the last operand read, whatever was loaded into it from the list.
template <int S, int K> static void op_movem_load(uint32_t op)
{
    uint32_t mask = fetch16();
    uint32_t a;
    if constexpr (K == EA_PI) a = areg(op & 7);
    else a = ea_control_address<K>(op & 7);
    m68k.cycles += std::popcount(mask) * MOVEM_LOAD_CYCLES;
    for (; mask; mask &= mask - 1) {
        m68k.dar[std::countr_zero(mask)] = (uint32_t)sext<S>(rd<S>(a));
        a += S;
    }
    if constexpr (K == EA_PI) areg(op & 7) = a;
}

// ---------------------------------------------------------------------------
// MOVEP: bytes of Dx, high first, to or from every other byte at d16(Ay).
// Flags unchanged.

template <int S> static void op_movep_load(uint32_t op)
{
    uint32_t a = areg(op & 7) + (uint32_t)(int16_t)fetch16();
    uint32_t v = 0;
    for (int i = 0; i < S; i++) v = v << 8 | rd8(a + 2 * i);
    write_dreg<S>((op >> 9) & 7, v);
}

template <int S> static void op_movep_store(uint32_t op)
{
    uint32_t a = areg(op & 7) + (uint32_t)(int16_t)fetch16();
    uint32_t v = dreg((op >> 9) & 7);
    for (int i = 0; i < S; i++) wr8(a + 2 * i, v >> (8 * (S - 1 - i)));
}

// ---------------------------------------------------------------------------
// Addresses.

template <int K> static void op_lea(uint32_t op) { areg((op >> 9) & 7) = ea_control_address<K>(op & 7); }

// The address is computed before the push, so PEA (A7) pushes the old A7.
template <int K> static void op_pea(uint32_t op) { push32(ea_control_address<K>(op & 7)); }

// ---------------------------------------------------------------------------
// Single-operand and register operations.

// CLR: N=0 Z=1 V=0 C=0, X unchanged. The 68020 writes without reading first.
template <int S, int K> static void op_clr(uint32_t op)
{
    ea_write<K, S>(op & 7, 0);
    flags_logic<4>(0);
}

template <int S, int K> static void op_tst(uint32_t op) { flags_logic<S>(ea_read<K, S>(op & 7)); }

// EXG Rx,Ry: Rx is in bits 11-9, Ry in bits 2-0; RX/RY select the bank
// (0 = data, 8 = address).
template <unsigned RX, unsigned RY> static void op_exg(uint32_t op)
{
    uint32_t &x = m68k.dar[RX + ((op >> 9) & 7)];
    uint32_t &y = m68k.dar[RY + (op & 7)];
    uint32_t t = x;
    x = y;
    y = t;
}

static void op_swap(uint32_t op)
{
    uint32_t &r = dreg(op & 7);
    r = r << 16 | r >> 16;
    flags_logic<4>(r);
}

// EXT.W (byte to word), EXT.L (word to long), EXTB.L (byte to long).
template <int From, int To> static void op_ext(uint32_t op)
{
    unsigned r = op & 7;
    uint32_t v = (uint32_t)sext<From>(dreg(r));
    write_dreg<To>(r, v);
    flags_logic<To>(v);
}

// LINK An,#d: SP-4 -> SP; An -> (SP); SP -> An; SP+d -> SP. For LINK A7 the
// register is read after the decrement, so the decremented value is pushed.
template <int S> static void op_link(uint32_t op)
{
    unsigned r = op & 7;
    uint32_t d = S == 2 ? (uint32_t)(int16_t)fetch16() : fetch32();
    m68k.dar[15] -= 4;
    wr32(m68k.dar[15], areg(r));
    areg(r) = m68k.dar[15];
    m68k.dar[15] += d;
}

// UNLK An: An -> SP; (SP) -> An; SP+4 -> SP. For UNLK A7 the loaded value
// wins over the increment.
static void op_unlk(uint32_t op)
{
    unsigned r = op & 7;
    uint32_t sp = areg(r);
    m68k.dar[15] = sp + 4;
    areg(r) = rd32(sp);
}

// ---------------------------------------------------------------------------
// Status register, condition codes and the user stack pointer. The SR moves
// and MOVE USP are privileged on the 68020; a violation happens before any
// operand is touched.

template <int K> static void op_move_from_sr(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    ea_write<K, 2>(op & 7, m68k_get_sr());
}

template <int K> static void op_move_to_sr(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    m68k_set_sr(ea_read<K, 2>(op & 7));
}

// MOVE from CCR (68010 and later): the CCR zero-extended to a word.
template <int K> static void op_move_from_ccr(uint32_t op) { ea_write<K, 2>(op & 7, m68k_get_ccr()); }

// MOVE to CCR: a word operand of which the low byte is used.
template <int K> static void op_move_to_ccr(uint32_t op) { m68k_set_ccr(ea_read<K, 2>(op & 7)); }

// MOVE An,USP (bit 3 clear) and MOVE USP,An (bit 3 set). In supervisor mode
// the user stack pointer is the inactive slot.
template <bool ToAn> static void op_move_usp(uint32_t op)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    if constexpr (ToAn) areg(op & 7) = m68k.usp;
    else m68k.usp = areg(op & 7);
}

// ---------------------------------------------------------------------------
// Registration.

// Control-alterable kinds plus -(An) for MOVEM to memory; control plus (An)+
// for MOVEM from memory.
constexpr unsigned EAM_MOVEM_STORE = EAM_CONTROL_ALT | (1u << EA_PD);
constexpr unsigned EAM_MOVEM_LOAD = EAM_CONTROL | (1u << EA_PI);

template <int S> static void register_movem(unsigned size_bit)
{
    m68k_set_ea_ops<EAM_MOVEM_STORE>(
        0x4880 | size_bit << 6,
        [](auto k) {
            constexpr int K = decltype(k)::value;
            if constexpr (K == EA_PD) return &op_movem_store_pd<S>;
            else return &op_movem_store<S, K>;
        },
        4, m68k_cea_cycles);
    m68k_set_ea_ops<EAM_MOVEM_LOAD>(
        0x4C80 | size_bit << 6, [](auto k) { return &op_movem_load<S, decltype(k)::value>; }, 8,
        m68k_cea_cycles);
}

void m68k_register_move()
{
    register_move<1>(1);
    register_move<2>(3);
    register_move<4>(2);

    for (unsigned r = 0; r < 8; r++) {
        m68k_set_ea_ops<EAM_ALL>(
            0x3040 | r << 9, [](auto k) { return &op_movea<2, decltype(k)::value>; }, 2, m68k_fea_cycles);
        m68k_set_ea_ops<EAM_ALL>(
            0x2040 | r << 9, [](auto k) { return &op_movea<4, decltype(k)::value>; }, 2, m68k_fea_cycles);
        for (unsigned d = 0; d < 256; d++) m68k_set_op(0x7000 | r << 9 | d, op_moveq, 2);

        // MOVEP: 0000 xxx1 oo00 1yyy; opmode 1oo in bits 8-6.
        for (unsigned y = 0; y < 8; y++) {
            unsigned base = r << 9 | 0x0108 | y;
            m68k_set_op(base | 0x0000, op_movep_load<2>, 11);
            m68k_set_op(base | 0x0040, op_movep_load<4>, 17);
            m68k_set_op(base | 0x0080, op_movep_store<2>, 11);
            m68k_set_op(base | 0x00C0, op_movep_store<4>, 17);
        }

        m68k_set_ea_ops<EAM_CONTROL>(
            0x41C0 | r << 9, [](auto k) { return &op_lea<decltype(k)::value>; }, 0, m68k_cea_cycles);

        // EXG: opmode 01000 Dx,Dy; 01001 Ax,Ay; 10001 Dx,Ay.
        for (unsigned y = 0; y < 8; y++) {
            m68k_set_op(0xC140 | r << 9 | y, op_exg<0, 0>, 2);
            m68k_set_op(0xC148 | r << 9 | y, op_exg<8, 8>, 2);
            m68k_set_op(0xC188 | r << 9 | y, op_exg<0, 8>, 2);
        }

        m68k_set_op(0x4840 | r, op_swap, 4);
        m68k_set_op(0x4880 | r, op_ext<1, 2>, 4);
        m68k_set_op(0x48C0 | r, op_ext<2, 4>, 4);
        m68k_set_op(0x49C0 | r, op_ext<1, 4>, 4);
        m68k_set_op(0x4E50 | r, op_link<2>, 5);
        m68k_set_op(0x4808 | r, op_link<4>, 6);
        m68k_set_op(0x4E58 | r, op_unlk, 6);
        m68k_set_op(0x4E60 | r, op_move_usp<false>, 2);
        m68k_set_op(0x4E68 | r, op_move_usp<true>, 2);
    }

    register_movem<2>(0);
    register_movem<4>(1);
    m68k_set_ea_ops<EAM_CONTROL>(
        0x4840, [](auto k) { return &op_pea<decltype(k)::value>; }, 3, m68k_cea_cycles);

    m68k_for_sizes([](auto s, unsigned size_field) {
        constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_DATA_ALT>(
            0x4200 | size_field << 6, [](auto k) { return &op_clr<S, decltype(k)::value>; }, 3, m68k_cea_cycles);
        m68k_set_ea_ops<S == 1 ? EAM_DATA : EAM_ALL>(
            0x4A00 | size_field << 6, [](auto k) { return &op_tst<S, decltype(k)::value>; }, 2, m68k_fea_cycles);
    });

    m68k_set_ea_ops<EAM_DATA_ALT>(
        0x40C0, [](auto k) { return &op_move_from_sr<decltype(k)::value>; }, 4, m68k_cea_cycles);
    m68k_set_ea_ops<EAM_DATA_ALT>(
        0x42C0, [](auto k) { return &op_move_from_ccr<decltype(k)::value>; }, 4, m68k_cea_cycles);
    m68k_set_ea_ops<EAM_DATA>(
        0x44C0, [](auto k) { return &op_move_to_ccr<decltype(k)::value>; }, 4, m68k_fea_cycles);
    m68k_set_ea_ops<EAM_DATA>(
        0x46C0, [](auto k) { return &op_move_to_sr<decltype(k)::value>; }, 8, m68k_fea_cycles);
}
