// Integer arithmetic: ADD, SUB, CMP and their A/I/Q/X/M forms, NEG, NEGX,
// MULU/MULS, DIVU/DIVS (word, long and 64-bit forms), the BCD instructions
// ABCD, SBCD, NBCD, PACK and UNPK, CHK, CHK2/CMP2, CAS and CAS2.
//
// Where Motorola leaves condition codes undefined the choices are:
// - DIVU/DIVS overflow: V set, C and Z cleared, N unchanged; division by zero
//   clears C and leaves N, Z and V unchanged.
// - CHK: N = Dn < 0 (so cleared when in bounds), C = Dn > bound as unsigned
//   numbers (the borrow of bound - Dn), Z and V unchanged.
// - CHK2/CMP2: N and V unchanged.
// - ABCD/SBCD/NBCD: N is bit 7 of the result; V is set when the decimal
//   correction changed bit 7 from 0 to 1 (ABCD) or from 1 to 0 (SBCD, NBCD).
// - MULU.L/MULS.L and DIVU.L/DIVS.L 64-bit forms naming one register for both
//   halves: the multiply leaves the low half there, the divide the quotient.
#include "m68k_internal.h"

namespace {

// Reserved (must-be-zero) bits of the extension words.
constexpr uint32_t MULDIV_EXT_RESERVED = 0x83F8;  // bits 15, 9-3
constexpr uint32_t CAS_EXT_RESERVED = 0xFE38;     // bits 15-9, 5-3
constexpr uint32_t CAS2_EXT_RESERVED = 0x0E38;    // bits 11-9, 5-3
constexpr uint32_t CHK2_EXT_RESERVED = 0x07FF;    // bits 10-0

// ---------------------------------------------------------------------------
// ADD, SUB, CMP.

template <bool Sub, int S> inline uint32_t addsub(uint32_t src, uint32_t dst)
{
    if constexpr (Sub) return alu_sub<S>(src, dst);
    else return alu_add<S>(src, dst);
}

// ADDX, SUBX, NEGX: X is the carry in, and Z can only be cleared so that a
// multi-precision chain tests zero over all its parts.
template <bool Sub, int S> inline uint32_t addsubx(uint32_t src, uint32_t dst)
{
    uint32_t z = m68k.zres;
    uint32_t r = Sub ? alu_sub<S>(src, dst, m68k.x) : alu_add<S>(src, dst, m68k.x);
    m68k.zres |= z;
    return r;
}

// ADD/SUB <ea>,Dn
template <bool Sub, int S, int K> void op_addsub_to_dn(uint32_t op)
{
    uint32_t src = ea_read<K, S>(op & 7);
    unsigned r = (op >> 9) & 7;
    write_dreg<S>(r, addsub<Sub, S>(src, dreg(r)));
}

// ADD/SUB Dn,<ea>
template <bool Sub, int S, int K> void op_addsub_to_ea(uint32_t op)
{
    uint32_t src = dreg((op >> 9) & 7);
    EaOperand<K, S> dst(op & 7);
    dst.write(addsub<Sub, S>(src, dst.read()));
}

// ADDA/SUBA: the source is sign-extended and the whole register changes; no
// flags. The EA is evaluated first, so (An)+ on the same register counts.
template <bool Sub, int S, int K> void op_addsuba(uint32_t op)
{
    uint32_t src = (uint32_t)sext<S>(ea_read<K, S>(op & 7));
    uint32_t &an = areg((op >> 9) & 7);
    an = Sub ? an - src : an + src;
}

// ADDI/SUBI #imm,<ea>: the immediate precedes the destination's extension words.
template <bool Sub, int S, int K> void op_addsubi(uint32_t op)
{
    uint32_t src = ea_read<EA_IMM, S>(0);
    EaOperand<K, S> dst(op & 7);
    dst.write(addsub<Sub, S>(src, dst.read()));
}

// ADDQ/SUBQ #1..8,<ea> (0 encodes 8).
template <bool Sub, int S, int K> void op_addsubq(uint32_t op)
{
    uint32_t src = (((op >> 9) - 1) & 7) + 1;
    EaOperand<K, S> dst(op & 7);
    dst.write(addsub<Sub, S>(src, dst.read()));
}

// ADDQ/SUBQ to An: the whole register, whatever the size, and no flags.
template <bool Sub> void op_addsubq_an(uint32_t op)
{
    uint32_t src = (((op >> 9) - 1) & 7) + 1;
    uint32_t &an = areg(op & 7);
    an = Sub ? an - src : an + src;
}

// ADDX/SUBX Dy,Dx
template <bool Sub, int S> void op_addsubx_reg(uint32_t op)
{
    unsigned rx = (op >> 9) & 7;
    write_dreg<S>(rx, addsubx<Sub, S>(dreg(op & 7), dreg(rx)));
}

// ADDX/SUBX -(Ay),-(Ax): source first.
template <bool Sub, int S> void op_addsubx_mem(uint32_t op)
{
    uint32_t src = rd<S>(ea_address<EA_PD, S>(op & 7));
    uint32_t a = ea_address<EA_PD, S>((op >> 9) & 7);
    wr<S>(a, addsubx<Sub, S>(src, rd<S>(a)));
}

// CMP <ea>,Dn
template <int S, int K> void op_cmp(uint32_t op)
{
    uint32_t src = ea_read<K, S>(op & 7);
    alu_cmp<S>(src, dreg((op >> 9) & 7));
}

// CMPA: source sign-extended, 32-bit compare.
template <int S, int K> void op_cmpa(uint32_t op)
{
    uint32_t src = (uint32_t)sext<S>(ea_read<K, S>(op & 7));
    alu_cmp<4>(src, areg((op >> 9) & 7));
}

// CMPI #imm,<ea> (the 68020 also allows PC-relative operands).
template <int S, int K> void op_cmpi(uint32_t op)
{
    uint32_t src = ea_read<EA_IMM, S>(0);
    alu_cmp<S>(src, ea_read<K, S>(op & 7));
}

// CMPM (Ay)+,(Ax)+
template <int S> void op_cmpm(uint32_t op)
{
    uint32_t src = rd<S>(ea_address<EA_PI, S>(op & 7));
    uint32_t dst = rd<S>(ea_address<EA_PI, S>((op >> 9) & 7));
    alu_cmp<S>(src, dst);
}

// NEG, NEGX
template <bool Extend, int S, int K> void op_neg(uint32_t op)
{
    EaOperand<K, S> dst(op & 7);
    uint32_t v = dst.read();
    dst.write(Extend ? addsubx<true, S>(v, 0) : alu_sub<S>(v, 0));
}

// ---------------------------------------------------------------------------
// Multiply and divide.

// MULU.W/MULS.W <ea>,Dn: 16 x 16 -> 32.
template <bool Signed, int K> void op_mulw(uint32_t op)
{
    uint32_t src = ea_read<K, 2>(op & 7);
    uint32_t &dn = dreg((op >> 9) & 7);
    uint32_t r = Signed ? (uint32_t)((int32_t)(int16_t)src * (int16_t)dn) : src * (dn & 0xFFFF);
    dn = r;
    flags_logic<4>(r);
}

// MULU.L/MULS.L <ea>,Dl (32-bit result, V on overflow) or <ea>,Dh:Dl.
template <int K> void op_mull(uint32_t op)
{
    uint32_t ext = fetch16();
    if (ext & MULDIV_EXT_RESERVED) {
        m68k_illegal(op);
        return;
    }
    uint32_t src = ea_read<K, 4>(op & 7);
    unsigned dl = (ext >> 12) & 7;
    bool is_signed = ext & 0x800;
    uint64_t p = is_signed ? (uint64_t)((int64_t)(int32_t)src * (int32_t)dreg(dl))
                           : (uint64_t)src * dreg(dl);
    uint32_t lo = (uint32_t)p, hi = (uint32_t)(p >> 32);
    m68k.c = 0;
    if (ext & 0x400) {
        dreg(ext & 7) = hi;
        dreg(dl) = lo;
        m68k.nres = hi;
        m68k.zres = hi | lo;
        m68k.vres = 0;
    } else {
        dreg(dl) = lo;
        flags_nz<4>(lo);
        set_flag_v(is_signed ? hi != (uint32_t)((int32_t)lo >> 31) : hi != 0);
    }
}

// Quotient overflow: the destination stays as it was.
inline void div_overflow()
{
    set_flag_v(1);
    m68k.c = 0;
    set_flag_z(0);
}

// Division by zero: C cleared, then the trap with the next instruction's
// address stacked (the whole EA has been read by then).
inline void div_by_zero()
{
    m68k.c = 0;
    m68k_trap_format2(VEC_ZERO_DIVIDE);
}

inline void div_result_flags(uint32_t q, uint32_t msb)
{
    set_flag_n((q & msb) != 0);
    m68k.zres = q;
    m68k.vres = 0;
    m68k.c = 0;
}

// DIVU.W/DIVS.W <ea>,Dn: 32 / 16 -> remainder:quotient in the two halves.
// The remainder takes the sign of the dividend (truncating division).
template <bool Signed, int K> void op_divw(uint32_t op)
{
    uint32_t src = ea_read<K, 2>(op & 7);
    uint32_t &dn = dreg((op >> 9) & 7);
    if (src == 0) {
        div_by_zero();
        return;
    }
    uint32_t q, r;
    if constexpr (Signed) {
        int32_t a = (int32_t)dn, b = (int16_t)src;
        if (a == INT32_MIN && b == -1) {
            div_overflow();
            return;
        }
        int32_t sq = a / b;
        if (sq != (int16_t)sq) {
            div_overflow();
            return;
        }
        q = (uint32_t)sq;
        r = (uint32_t)(a % b);
    } else {
        q = dn / src;
        if (q > 0xFFFF) {
            div_overflow();
            return;
        }
        r = dn % src;
    }
    dn = r << 16 | (q & 0xFFFF);
    div_result_flags(q, 0x8000);
}

// DIVU.L/DIVS.L <ea>,Dq (Dr = Dq) and DIVUL.L/DIVSL.L <ea>,Dr:Dq: 32 / 32;
// with extension bit 10, the 64-bit dividend Dr:Dq. The remainder goes to Dr,
// then the quotient to Dq.
template <int K> void op_divl(uint32_t op)
{
    uint32_t ext = fetch16();
    if (ext & MULDIV_EXT_RESERVED) {
        m68k_illegal(op);
        return;
    }
    uint32_t src = ea_read<K, 4>(op & 7);
    if (src == 0) {
        div_by_zero();
        return;
    }
    unsigned dq = (ext >> 12) & 7, dr = ext & 7;
    bool wide = ext & 0x400;
    uint64_t dividend = wide ? (uint64_t)dreg(dr) << 32 | dreg(dq) : dreg(dq);
    uint32_t q, r;
    if (ext & 0x800) {
        int64_t a = wide ? (int64_t)dividend : (int64_t)(int32_t)dividend;
        int64_t b = (int32_t)src;
        if (b == -1) {
            // -a must fit in 32 bits; avoids the host's overflow on INT64_MIN / -1.
            if (a < -(int64_t)INT32_MAX || a > (int64_t)INT32_MAX + 1) {
                div_overflow();
                return;
            }
            q = (uint32_t)-a;
            r = 0;
        } else {
            int64_t sq = a / b;
            if (sq != (int32_t)sq) {
                div_overflow();
                return;
            }
            q = (uint32_t)sq;
            r = (uint32_t)(a % b);
        }
    } else {
        uint64_t uq = dividend / src;
        if (uq >> 32) {
            div_overflow();
            return;
        }
        q = (uint32_t)uq;
        r = (uint32_t)(dividend % src);
    }
    dreg(dr) = r;
    dreg(dq) = q;
    div_result_flags(q, 0x80000000);
}

// ---------------------------------------------------------------------------
// BCD. Each digit whose binary sum carried out (or exceeds 9, for addition)
// is corrected by 6; X and C are the decimal carry out of the high digit.

inline uint32_t bcd_add(uint32_t s, uint32_t d)
{
    uint32_t bin = s + d + m68k.x;
    uint32_t carries = ((s & d) | (~bin & s) | (~bin & d)) & 0x88;  // binary carry out of each digit
    uint32_t over9 = (((bin + 0x66) ^ bin) & 0x110) >> 1;            // digit above 9
    uint32_t fix = carries | over9;
    uint32_t r = bin + fix - (fix >> 2);                              // 0x08 -> 6, 0x80 -> 0x60
    m68k.c = m68k.x = ((carries | (bin & ~r)) >> 7) & 1;
    set_flag_v(((~bin & r) >> 7) & 1);
    set_flag_n((r >> 7) & 1);
    m68k.zres |= r & 0xFF;
    return r & 0xFF;
}

inline uint32_t bcd_sub(uint32_t s, uint32_t d)
{
    uint32_t bin = d - s - m68k.x;
    uint32_t borrows = ((~d & s) | (bin & ~d) | (bin & s)) & 0x88;   // binary borrow out of each digit
    uint32_t r = bin - (borrows - (borrows >> 2));
    m68k.c = m68k.x = ((borrows | (~bin & r)) >> 7) & 1;
    set_flag_v(((bin & ~r) >> 7) & 1);
    set_flag_n((r >> 7) & 1);
    m68k.zres |= r & 0xFF;
    return r & 0xFF;
}

template <bool Sub> inline uint32_t bcd(uint32_t s, uint32_t d) { return Sub ? bcd_sub(s, d) : bcd_add(s, d); }

// ABCD/SBCD Dy,Dx
template <bool Sub> void op_bcd_reg(uint32_t op)
{
    unsigned rx = (op >> 9) & 7;
    write_dreg<1>(rx, bcd<Sub>(dreg(op & 7) & 0xFF, dreg(rx) & 0xFF));
}

// ABCD/SBCD -(Ay),-(Ax)
template <bool Sub> void op_bcd_mem(uint32_t op)
{
    uint32_t src = rd8(ea_address<EA_PD, 1>(op & 7));
    uint32_t a = ea_address<EA_PD, 1>((op >> 9) & 7);
    wr8(a, bcd<Sub>(src, rd8(a)));
}

// NBCD <ea>: 0 - <ea> - X in decimal.
template <int K> void op_nbcd(uint32_t op)
{
    EaOperand<K, 1> dst(op & 7);
    dst.write(bcd_sub(dst.read(), 0));
}

// PACK: (word + adjustment) -> digits from bits 11-8 and 3-0 into a byte.
inline uint32_t pack(uint32_t w) { return ((w >> 4) & 0xF0) | (w & 0x0F); }
// UNPK: byte digits spread to bits 11-8 and 3-0, plus the adjustment.
inline uint32_t unpk(uint32_t b, uint32_t adj) { return (((b & 0xF0) << 4) | (b & 0x0F)) + adj; }

// PACK Dx,Dy,#adj and UNPK Dx,Dy,#adj; no flags change.
void op_pack_reg(uint32_t op)
{
    uint32_t adj = fetch16();
    write_dreg<1>((op >> 9) & 7, pack(dreg(op & 7) + adj));
}

void op_unpk_reg(uint32_t op)
{
    uint32_t adj = fetch16();
    write_dreg<2>((op >> 9) & 7, unpk(dreg(op & 7), adj));
}

// PACK -(Ax),-(Ay),#adj: two source bytes (the word just below Ax), one
// destination byte.
void op_pack_mem(uint32_t op)
{
    uint32_t adj = fetch16();
    uint32_t &ax = areg(op & 7);
    ax -= 2;
    uint32_t w = rd8(ax) << 8 | rd8(ax + 1);
    wr8(ea_address<EA_PD, 1>((op >> 9) & 7), pack(w + adj));
}

// UNPK -(Ax),-(Ay),#adj: one source byte, two destination bytes.
void op_unpk_mem(uint32_t op)
{
    uint32_t adj = fetch16();
    uint32_t w = unpk(rd8(ea_address<EA_PD, 1>(op & 7)), adj);
    uint32_t &ay = areg((op >> 9) & 7);
    ay -= 2;
    wr8(ay, w >> 8);
    wr8(ay + 1, w);
}

// ---------------------------------------------------------------------------
// Bounds checks.

// CHK <ea>,Dn: traps (vector 6, format 2) if Dn < 0 or Dn > bound, signed.
template <int S, int K> void op_chk(uint32_t op)
{
    uint32_t bound = ea_read<K, S>(op & 7);
    uint32_t v = dreg((op >> 9) & 7) & size_mask<S>;
    uint32_t n = (v >> (size_bits<S> - 1)) & 1;
    set_flag_n(n);
    m68k.c = v > bound;
    if (n || sext<S>(v) > sext<S>(bound)) m68k_trap_format2(VEC_CHK);
}

// CHK2/CMP2 <ea>,Rn: the bounds pair (lower, then upper) at the address. The
// bounds' own order picks the comparison: lower <= upper as unsigned numbers
// means an unsigned range, otherwise the range is signed. Flipping the sign
// bits of all three values turns the signed compare into an unsigned one.
// An address register is compared in full against sign-extended bounds.
template <int S, int K> void op_chk2(uint32_t op)
{
    uint32_t ext = fetch16();
    if (ext & CHK2_EXT_RESERVED) {
        m68k_illegal(op);
        return;
    }
    uint32_t a = ea_control_address<K>(op & 7);
    uint32_t lo = rd<S>(a), hi = rd<S>(a + S);
    uint32_t v = m68k.dar[ext >> 12], flip;
    if (ext & 0x8000) {
        lo = (uint32_t)sext<S>(lo);
        hi = (uint32_t)sext<S>(hi);
        flip = lo > hi ? 0x80000000u : 0;
    } else {
        v &= size_mask<S>;
        flip = lo > hi ? size_msb<S> : 0;
    }
    set_flag_z(v == lo || v == hi);
    m68k.c = (v ^ flip) < (lo ^ flip) || (v ^ flip) > (hi ^ flip);
    if ((ext & 0x800) && m68k.c) m68k_trap_format2(VEC_CHK);
}

// ---------------------------------------------------------------------------
// Compare and swap.

// CAS Dc,Du,<ea>: equal -> Du written to the operand, else the operand
// loaded into Dc; flags as CMP <ea> - Dc.
template <int S, int K> void op_cas(uint32_t op)
{
    uint32_t ext = fetch16();
    if (ext & CAS_EXT_RESERVED) {
        m68k_illegal(op);
        return;
    }
    EaOperand<K, S> dst(op & 7);
    uint32_t v = dst.read();
    unsigned dc = ext & 7;
    alu_cmp<S>(dreg(dc), v);
    if (flag_z()) dst.write(dreg((ext >> 6) & 7));
    else write_dreg<S>(dc, v);
}

// CAS2 Dc1:Dc2,Du1:Du2,(Rn1):(Rn2): both operands must match for both to be
// updated; otherwise both are loaded, operand 1 last so that it wins when
// Dc1 and Dc2 are the same register.
template <int S> void op_cas2(uint32_t op)
{
    uint32_t ext1 = fetch16();
    uint32_t ext2 = fetch16();
    if ((ext1 | ext2) & CAS2_EXT_RESERVED) {
        m68k_illegal(op);
        return;
    }
    uint32_t a1 = m68k.dar[ext1 >> 12], a2 = m68k.dar[ext2 >> 12];
    uint32_t v1 = rd<S>(a1), v2 = rd<S>(a2);
    unsigned dc1 = ext1 & 7, dc2 = ext2 & 7;
    alu_cmp<S>(dreg(dc1), v1);
    if (flag_z()) alu_cmp<S>(dreg(dc2), v2);
    if (flag_z()) {
        wr<S>(a1, dreg((ext1 >> 6) & 7));
        wr<S>(a2, dreg((ext2 >> 6) & 7));
    } else {
        write_dreg<S>(dc2, v2);
        write_dreg<S>(dc1, v1);
    }
}

// ---------------------------------------------------------------------------
// Registration. Cycle counts are the 68020 cache-case figures; operand fetch
// costs come from the FEA table.

constexpr unsigned EAM_NOT_IMM = EAM_DATA & ~(1u << EA_IMM);

template <int S> constexpr unsigned source_kinds = S == 1 ? EAM_DATA : EAM_ALL;  // no byte reads of An

template <bool Sub> void register_addsub(unsigned line)
{
    for (unsigned r = 0; r < 8; r++) {
        unsigned base = line | r << 9;
        m68k_for_sizes([&](auto s, unsigned sz) {
            constexpr int S = decltype(s)::value;
            m68k_set_ea_ops<source_kinds<S>>(
                base | sz << 6, [](auto k) { return &op_addsub_to_dn<Sub, S, decltype(k)::value>; }, 2,
                m68k_fea_cycles);
            m68k_set_ea_ops<EAM_MEMORY_ALT>(
                base | 0x100 | sz << 6, [](auto k) { return &op_addsub_to_ea<Sub, S, decltype(k)::value>; }, 4,
                m68k_fea_cycles);
            for (unsigned ry = 0; ry < 8; ry++) {
                m68k_set_op(base | 0x100 | sz << 6 | ry, &op_addsubx_reg<Sub, S>, 2);
                m68k_set_op(base | 0x108 | sz << 6 | ry, &op_addsubx_mem<Sub, S>, 10);
            }
        });
        m68k_set_ea_ops<EAM_ALL>(base | 0x0C0, [](auto k) { return &op_addsuba<Sub, 2, decltype(k)::value>; }, 2,
                                 m68k_fea_cycles);
        m68k_set_ea_ops<EAM_ALL>(base | 0x1C0, [](auto k) { return &op_addsuba<Sub, 4, decltype(k)::value>; }, 2,
                                 m68k_fea_cycles);
    }
    // ADDI/SUBI and ADDQ/SUBQ.
    unsigned imm_base = Sub ? 0x0400 : 0x0600;
    m68k_for_sizes([&](auto s, unsigned sz) {
        constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_DATA_ALT>(
            imm_base | sz << 6, [](auto k) { return &op_addsubi<Sub, S, decltype(k)::value>; }, 2, m68k_fea_cycles);
        for (unsigned q = 0; q < 8; q++) {
            unsigned base = 0x5000 | q << 9 | (Sub ? 0x100 : 0) | sz << 6;
            m68k_set_ea_ops<EAM_DATA_ALT>(
                base, [](auto k) { return &op_addsubq<Sub, S, decltype(k)::value>; }, 2, m68k_fea_cycles);
            if constexpr (S != 1)
                for (unsigned r = 0; r < 8; r++) m68k_set_op(base | 010 | r, &op_addsubq_an<Sub>, 2);
        }
    });
}

void register_compare()
{
    for (unsigned r = 0; r < 8; r++) {
        unsigned base = 0xB000 | r << 9;
        m68k_for_sizes([&](auto s, unsigned sz) {
            constexpr int S = decltype(s)::value;
            m68k_set_ea_ops<source_kinds<S>>(
                base | sz << 6, [](auto k) { return &op_cmp<S, decltype(k)::value>; }, 2, m68k_fea_cycles);
            for (unsigned ry = 0; ry < 8; ry++) m68k_set_op(base | 0x108 | sz << 6 | ry, &op_cmpm<S>, 8);
        });
        m68k_set_ea_ops<EAM_ALL>(base | 0x0C0, [](auto k) { return &op_cmpa<2, decltype(k)::value>; }, 4,
                                 m68k_fea_cycles);
        m68k_set_ea_ops<EAM_ALL>(base | 0x1C0, [](auto k) { return &op_cmpa<4, decltype(k)::value>; }, 4,
                                 m68k_fea_cycles);
    }
    m68k_for_sizes([&](auto s, unsigned sz) {
        [[maybe_unused]] constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_NOT_IMM>(
            0x0C00 | sz << 6, [](auto k) { return &op_cmpi<S, decltype(k)::value>; }, 2, m68k_fea_cycles);
    });
}

void register_negate()
{
    m68k_for_sizes([&](auto s, unsigned sz) {
        [[maybe_unused]] constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_DATA_ALT>(
            0x4000 | sz << 6, [](auto k) { return &op_neg<true, S, decltype(k)::value>; }, 2, m68k_fea_cycles);
        m68k_set_ea_ops<EAM_DATA_ALT>(
            0x4400 | sz << 6, [](auto k) { return &op_neg<false, S, decltype(k)::value>; }, 2, m68k_fea_cycles);
    });
}

void register_muldiv()
{
    for (unsigned r = 0; r < 8; r++) {
        m68k_set_ea_ops<EAM_DATA>(0xC0C0 | r << 9, [](auto k) { return &op_mulw<false, decltype(k)::value>; }, 27,
                                  m68k_fea_cycles);
        m68k_set_ea_ops<EAM_DATA>(0xC1C0 | r << 9, [](auto k) { return &op_mulw<true, decltype(k)::value>; }, 27,
                                  m68k_fea_cycles);
        m68k_set_ea_ops<EAM_DATA>(0x80C0 | r << 9, [](auto k) { return &op_divw<false, decltype(k)::value>; }, 42,
                                  m68k_fea_cycles);
        m68k_set_ea_ops<EAM_DATA>(0x81C0 | r << 9, [](auto k) { return &op_divw<true, decltype(k)::value>; }, 54,
                                  m68k_fea_cycles);
    }
    m68k_set_ea_ops<EAM_DATA>(0x4C00, [](auto k) { return &op_mull<decltype(k)::value>; }, 43, m68k_fea_cycles);
    m68k_set_ea_ops<EAM_DATA>(0x4C40, [](auto k) { return &op_divl<decltype(k)::value>; }, 84, m68k_fea_cycles);
}

void register_bcd()
{
    for (unsigned rx = 0; rx < 8; rx++) {
        for (unsigned ry = 0; ry < 8; ry++) {
            unsigned regs = rx << 9 | ry;
            m68k_set_op(0xC100 | regs, &op_bcd_reg<false>, 4);
            m68k_set_op(0xC108 | regs, &op_bcd_mem<false>, 14);
            m68k_set_op(0x8100 | regs, &op_bcd_reg<true>, 4);
            m68k_set_op(0x8108 | regs, &op_bcd_mem<true>, 14);
            m68k_set_op(0x8140 | regs, &op_pack_reg, 6);
            m68k_set_op(0x8148 | regs, &op_pack_mem, 13);
            m68k_set_op(0x8180 | regs, &op_unpk_reg, 8);
            m68k_set_op(0x8188 | regs, &op_unpk_mem, 13);
        }
    }
    m68k_set_ea_ops<EAM_DATA_ALT>(0x4800, [](auto k) { return &op_nbcd<decltype(k)::value>; }, 6, m68k_fea_cycles);
}

void register_checks()
{
    for (unsigned r = 0; r < 8; r++) {
        m68k_set_ea_ops<EAM_DATA>(0x4180 | r << 9, [](auto k) { return &op_chk<2, decltype(k)::value>; }, 8,
                                  m68k_fea_cycles);
        m68k_set_ea_ops<EAM_DATA>(0x4100 | r << 9, [](auto k) { return &op_chk<4, decltype(k)::value>; }, 8,
                                  m68k_fea_cycles);
    }
    m68k_for_sizes([&](auto s, unsigned sz) {
        [[maybe_unused]] constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_CONTROL>(sz << 9 | 0x00C0, [](auto k) { return &op_chk2<S, decltype(k)::value>; }, 18,
                                     m68k_cea_cycles);
    });
}

void register_cas()
{
    m68k_for_sizes([&](auto s, unsigned sz) {
        [[maybe_unused]] constexpr int S = decltype(s)::value;
        m68k_set_ea_ops<EAM_MEMORY_ALT>((sz + 1) << 9 | 0x08C0,
                                        [](auto k) { return &op_cas<S, decltype(k)::value>; }, 13,
                                        m68k_cea_cycles);
    });
    m68k_set_op(0x0CFC, &op_cas2<2>, 25);
    m68k_set_op(0x0EFC, &op_cas2<4>, 25);
}

}  // namespace

void m68k_register_arith()
{
    register_addsub<false>(0xD000);
    register_addsub<true>(0x9000);
    register_compare();
    register_negate();
    register_muldiv();
    register_bcd();
    register_checks();
    register_cas();
}
