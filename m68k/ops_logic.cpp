// Logic, shifts and bits: AND, OR, EOR, NOT, ANDI/ORI/EORI (also to CCR and
// SR), the register and memory shifts and rotates, BTST/BCHG/BCLR/BSET, the
// 68020 bit-field instructions and TAS.
#include "m68k_internal.h"

#include <bit>

namespace {

// ---------------------------------------------------------------------------
// AND, OR, EOR, NOT and the immediate forms.

enum LogicOp { AND_OP, OR_OP, EOR_OP };

template <int O> inline uint32_t logic(uint32_t a, uint32_t b)
{
    if constexpr (O == AND_OP) return a & b;
    else if constexpr (O == OR_OP) return a | b;
    else return a ^ b;
}

// <ea>,Dn
template <int O, int S, int K> void op_logic_to_dn(uint32_t op)
{
    uint32_t src = ea_read<K, S>(op & 7);
    unsigned r = (op >> 9) & 7;
    uint32_t res = logic<O>(src, dreg(r)) & size_mask<S>;
    flags_logic<S>(res);
    write_dreg<S>(r, res);
}

// Dn,<ea>
template <int O, int S, int K> void op_logic_to_ea(uint32_t op)
{
    uint32_t src = dreg((op >> 9) & 7);
    EaOperand<K, S> dst(op & 7);
    uint32_t res = logic<O>(src, dst.read()) & size_mask<S>;
    flags_logic<S>(res);
    dst.write(res);
}

// #imm,<ea>: the immediate precedes the destination's extension words.
template <int O, int S, int K> void op_logic_imm(uint32_t op)
{
    uint32_t src = ea_read<EA_IMM, S>(0);
    EaOperand<K, S> dst(op & 7);
    uint32_t res = logic<O>(src, dst.read()) & size_mask<S>;
    flags_logic<S>(res);
    dst.write(res);
}

template <int S, int K> void op_not(uint32_t op)
{
    EaOperand<K, S> dst(op & 7);
    uint32_t res = ~dst.read() & size_mask<S>;
    flags_logic<S>(res);
    dst.write(res);
}

// The immediate is the low byte of the extension word.
template <int O> void op_logic_ccr(uint32_t)
{
    uint32_t imm = fetch16() & 0xFF;
    m68k_set_ccr(logic<O>(imm, m68k_get_ccr()));
}

// Privileged. A change of S or M switches the active stack pointer.
template <int O> void op_logic_sr(uint32_t)
{
    if (!m68k.s) {
        m68k_privilege_violation();
        return;
    }
    uint32_t imm = fetch16();
    m68k_set_sr(logic<O>(imm, m68k_get_sr()));
}

// ---------------------------------------------------------------------------
// Shifts and rotates. The type field: 0 arithmetic, 1 logical, 2 rotate
// through X, 3 rotate.

enum ShiftType { SH_AS, SH_LS, SH_ROX, SH_RO };

// Shifts v (size S) by cnt (0..63) and sets the flags. X and C take the last
// bit shifted out; a zero count clears C and leaves X alone (ROXx: C = X).
template <int S, int T, bool L> inline uint32_t shift_value(uint32_t v, unsigned cnt)
{
    constexpr unsigned n = size_bits<S>;
    constexpr uint32_t mask = size_mask<S>;
    uint32_t r = v;
    m68k.vres = 0;
    if constexpr (T == SH_AS || T == SH_LS) {
        if (cnt == 0) {
            m68k.c = 0;
        } else if constexpr (L) {
            // Counts beyond the size shift everything out: result 0, last bit 0.
            uint64_t w = (uint64_t)v << cnt;
            r = (uint32_t)w & mask;
            m68k.c = m68k.x = (uint32_t)(w >> n) & 1;
            if constexpr (T == SH_AS) {
                // V: the sign bit changed at some point, i.e. the top cnt+1
                // bits were not all equal (all n bits plus the zeros shifted
                // in when the count reaches the size).
                if (cnt >= n) {
                    set_flag_v(v != 0);
                } else {
                    uint32_t top = (mask << (n - 1 - cnt)) & mask;
                    set_flag_v((v & top) != 0 && (v & top) != top);
                }
            }
        } else {
            // Right: ASR fills with the sign, LSR with zeros.
            int64_t w = T == SH_AS ? (int64_t)sext<S>(v) : (int64_t)v;
            r = (uint32_t)(w >> cnt) & mask;
            m68k.c = m68k.x = (uint32_t)(w >> (cnt - 1)) & 1;
        }
    } else if constexpr (T == SH_RO) {
        if (cnt == 0) {
            m68k.c = 0;
        } else {
            unsigned k = cnt & (n - 1);
            if (k) r = (L ? (v << k) | (v >> (n - k)) : (v >> k) | (v << (n - k))) & mask;
            m68k.c = L ? r & 1 : r >> (n - 1);
        }
    } else {
        // ROXx: X sits above the operand's top bit in a ring of n+1 bits.
        unsigned k = cnt % (n + 1);
        if (k) {
            constexpr uint64_t ring = (2ull << n) - 1;
            uint64_t w = (uint64_t)m68k.x << n | v;
            w = (L ? (w << k) | (w >> (n + 1 - k)) : (w >> k) | (w << (n + 1 - k))) & ring;
            r = (uint32_t)w & mask;
            m68k.x = (uint32_t)(w >> n) & 1;
        }
        m68k.c = m68k.x;
    }
    flags_nz<S>(r);
    return r;
}

// 1110 ccc d ss i tt rrr: count 1-8 (0 = 8) or Dc modulo 64.
template <int S, int T, bool L, bool RegCount> void op_shift_reg(uint32_t op)
{
    unsigned cnt = RegCount ? dreg((op >> 9) & 7) & 63 : (((op >> 9) + 7) & 7) + 1;
    unsigned r = op & 7;
    write_dreg<S>(r, shift_value<S, T, L>(dreg(r) & size_mask<S>, cnt));
}

// Memory forms: a word shifted by one.
template <int T, bool L, int K> void op_shift_mem(uint32_t op)
{
    EaOperand<K, 2> dst(op & 7);
    dst.write(shift_value<2, T, L>(dst.read(), 1));
}

// ---------------------------------------------------------------------------
// BTST, BCHG, BCLR, BSET. A data register operand is a long (bit number
// modulo 32), a memory operand a byte (modulo 8). Only Z changes.

enum BitOp { B_TST, B_CHG, B_CLR, B_SET };

template <int B, int K> inline void bit_op(unsigned reg, uint32_t bitnum)
{
    constexpr int S = K == EA_DN ? 4 : 1;
    uint32_t bit = 1u << (bitnum & (S * 8 - 1));
    if constexpr (B == B_TST) {
        m68k.zres = ea_read<K, S>(reg) & bit;
    } else {
        EaOperand<K, S> dst(reg);
        uint32_t v = dst.read();
        m68k.zres = v & bit;
        if constexpr (B == B_CHG) v ^= bit;
        else if constexpr (B == B_CLR) v &= ~bit;
        else v |= bit;
        dst.write(v);
    }
}

// Bit number in Dn (bits 11-9).
template <int B, int K> void op_bit_dynamic(uint32_t op)
{
    bit_op<B, K>(op & 7, dreg((op >> 9) & 7));
}

// Bit number in the extension word, which precedes the operand's own.
template <int B, int K> void op_bit_static(uint32_t op)
{
    uint32_t bitnum = fetch16();
    bit_op<B, K>(op & 7, bitnum);
}

// ---------------------------------------------------------------------------
// Bit fields. The extension word holds the offset (bits 10-6, or Do in bits
// 8-6 when bit 11 is set: a signed long) and the width (bits 4-0, or Dw in
// bits 2-0 when bit 5 is set: modulo 32); width 0 means 32. Offset 0 is the
// most significant bit of a register or of the byte at the address.

enum BfOp { BF_TST, BF_EXTU, BF_CHG, BF_EXTS, BF_CLR, BF_FFO, BF_SET, BF_INS };

template <int T, int K> void op_bitfield(uint32_t op)
{
    uint32_t ext = fetch16();
    int32_t offset = (ext & 0x800) ? (int32_t)dreg((ext >> 6) & 7) : (int32_t)((ext >> 6) & 31);
    unsigned width = ((((ext & 0x20) ? dreg(ext & 7) : ext) - 1) & 31) + 1;
    uint32_t fmask = (uint32_t)((1ull << width) - 1);
    constexpr bool writes = T == BF_CHG || T == BF_CLR || T == BF_SET || T == BF_INS;

    uint32_t field;
    uint32_t insert = 0;
    if constexpr (T == BF_INS) insert = dreg((ext >> 12) & 7) & fmask;

    if constexpr (K == EA_DN) {
        // The field runs down from bit 31 - offset and wraps around the register.
        uint32_t &d = dreg(op & 7);
        unsigned o = (uint32_t)offset & 31;
        field = std::rotl(d, (int)o) >> (32 - width);
        if constexpr (writes) {
            uint32_t nf = T == BF_CHG ? ~field : T == BF_CLR ? 0 : T == BF_SET ? ~0u : insert;
            uint32_t m = std::rotr(fmask << (32 - width), (int)o);
            d = (d & ~m) | (std::rotr((nf & fmask) << (32 - width), (int)o) & m);
        }
    } else {
        // The byte address moves by offset/8 rounded down; the field then
        // starts 0-7 bits into that byte and covers up to 5 bytes.
        uint32_t a = ea_control_address<K>(op & 7) + (uint32_t)(offset >> 3);
        unsigned bo = (uint32_t)offset & 7;
        unsigned nb = (bo + width + 7) >> 3;
        uint64_t raw = 0;
        for (unsigned i = 0; i < nb; i++) raw = raw << 8 | rd8(a + i);
        unsigned sh = nb * 8 - bo - width;
        field = (uint32_t)(raw >> sh) & fmask;
        if constexpr (writes) {
            uint32_t nf = T == BF_CHG ? ~field : T == BF_CLR ? 0 : T == BF_SET ? ~0u : insert;
            raw = (raw & ~((uint64_t)fmask << sh)) | ((uint64_t)(nf & fmask) << sh);
            for (unsigned i = nb; i-- > 0; raw >>= 8) wr8(a + i, (uint32_t)raw);
        }
    }

    // N and Z from the field (BFINS: from the inserted value); V, C cleared.
    uint32_t f = T == BF_INS ? insert : field;
    set_flag_n((f >> (width - 1)) & 1);
    m68k.zres = f;
    m68k.vres = 0;
    m68k.c = 0;

    if constexpr (T == BF_EXTU) {
        dreg((ext >> 12) & 7) = field;
    } else if constexpr (T == BF_EXTS) {
        dreg((ext >> 12) & 7) = (uint32_t)((int32_t)(field << (32 - width)) >> (32 - width));
    } else if constexpr (T == BF_FFO) {
        // Offset of the first set bit, counted from the instruction's offset;
        // offset + width when the field is zero.
        unsigned lead = field ? (unsigned)std::countl_zero(field) - (32 - width) : width;
        dreg((ext >> 12) & 7) = (uint32_t)offset + lead;
    }
}

// ---------------------------------------------------------------------------
// TAS: flags from the byte, then bit 7 set, as one read-modify-write.

template <int K> void op_tas(uint32_t op)
{
    EaOperand<K, 1> dst(op & 7);
    uint32_t v = dst.read();
    flags_logic<1>(v);
    dst.write(v | 0x80);
}

// ---------------------------------------------------------------------------
// Registration.

constexpr unsigned EAM_DN = 1u << EA_DN;

template <int... I, typename F> void for_ints(std::integer_sequence<int, I...>, F f)
{
    (f(std::integral_constant<int, I>{}), ...);
}

// AND (line C), OR (line 8), EOR (line B) and their immediate forms in line 0.
template <int O> void register_logic(unsigned line, unsigned imm_base)
{
    m68k_for_sizes([&](auto s, unsigned sz) {
        constexpr int S = decltype(s)::value;
        constexpr unsigned long_extra = S == 4 ? 2 : 0;
        for (unsigned r = 0; r < 8; r++) {
            unsigned base = line | r << 9 | sz << 6;
            if constexpr (O != EOR_OP) {
                m68k_set_ea_ops<EAM_DATA>(
                    base, [](auto k) { return &op_logic_to_dn<O, S, decltype(k)::value>; }, 2, m68k_fea_cycles);
                m68k_set_ea_ops<EAM_MEMORY_ALT>(
                    base | 0x100, [](auto k) { return &op_logic_to_ea<O, S, decltype(k)::value>; }, 4,
                    m68k_fea_cycles);
            } else {
                m68k_set_ea_ops<EAM_DN>(
                    base | 0x100, [](auto k) { return &op_logic_to_ea<O, S, decltype(k)::value>; }, 2, nullptr);
                m68k_set_ea_ops<EAM_MEMORY_ALT>(
                    base | 0x100, [](auto k) { return &op_logic_to_ea<O, S, decltype(k)::value>; }, 4,
                    m68k_fea_cycles);
            }
        }
        m68k_set_ea_ops<EAM_DN>(
            imm_base | sz << 6, [](auto k) { return &op_logic_imm<O, S, decltype(k)::value>; }, 2 + long_extra,
            nullptr);
        m68k_set_ea_ops<EAM_MEMORY_ALT>(
            imm_base | sz << 6, [](auto k) { return &op_logic_imm<O, S, decltype(k)::value>; }, 4 + long_extra,
            m68k_fea_cycles);
    });
    m68k_set_op(imm_base | 0x3C, &op_logic_ccr<O>, 12);
    m68k_set_op(imm_base | 0x7C, &op_logic_sr<O>, 12);
}

void register_shifts()
{
    // Register forms. Cache-case times do not depend on the count (the 68020
    // shifts with a barrel shifter).
    m68k_for_sizes([](auto s, unsigned sz) {
        constexpr int S = decltype(s)::value;
        for_ints(std::make_integer_sequence<int, 4>{}, [&](auto t) {
            constexpr int T = decltype(t)::value;
            for_ints(std::make_integer_sequence<int, 4>{}, [&](auto f) {
                constexpr bool L = (decltype(f)::value & 1) != 0;
                constexpr bool R = (decltype(f)::value & 2) != 0;
                unsigned cycles = T == SH_ROX ? 12 : T == SH_RO || (T == SH_AS && L) ? 8 : R ? 6 : 4;
                for (unsigned c = 0; c < 8; c++)
                    for (unsigned r = 0; r < 8; r++)
                        m68k_set_op(0xE000 | c << 9 | (L ? 0x100 : 0) | sz << 6 | (R ? 0x20 : 0) | T << 3 | r,
                                    &op_shift_reg<S, T, L, R>, cycles);
            });
        });
    });
    // Memory forms: 1110 0tt d 11 <ea>.
    for_ints(std::make_integer_sequence<int, 8>{}, [](auto tf) {
        constexpr int T = decltype(tf)::value >> 1;
        constexpr bool L = (decltype(tf)::value & 1) != 0;
        m68k_set_ea_ops<EAM_MEMORY_ALT>(
            0xE0C0 | T << 9 | (L ? 0x100 : 0), [](auto k) { return &op_shift_mem<T, L, decltype(k)::value>; },
            T == SH_ROX ? 6 : 5, m68k_fea_cycles);
    });
}

void register_bits()
{
    for_ints(std::make_integer_sequence<int, 4>{}, [](auto b) {
        constexpr int B = decltype(b)::value;
        constexpr unsigned reg_cycles = B == B_TST ? 4 : 6;
        // Dynamic: 0000 ddd1 bb <ea>; BTST also takes an immediate operand.
        constexpr unsigned dyn_mem = B == B_TST ? EAM_MEMORY : EAM_MEMORY_ALT;
        for (unsigned r = 0; r < 8; r++) {
            unsigned base = r << 9 | 0x100 | B << 6;
            m68k_set_ea_ops<EAM_DN>(base, [](auto k) { return &op_bit_dynamic<B, decltype(k)::value>; },
                                    reg_cycles, nullptr);
            m68k_set_ea_ops<dyn_mem>(base, [](auto k) { return &op_bit_dynamic<B, decltype(k)::value>; },
                                     reg_cycles, m68k_fea_cycles);
        }
        // Static: 0000 1000 bb <ea> + bit number word; no immediate operand.
        constexpr unsigned st_mem = B == B_TST ? EAM_MEMORY & ~(1u << EA_IMM) : EAM_MEMORY_ALT;
        m68k_set_ea_ops<EAM_DN>(0x0800 | B << 6, [](auto k) { return &op_bit_static<B, decltype(k)::value>; },
                                reg_cycles, nullptr);
        m68k_set_ea_ops<st_mem>(0x0800 | B << 6, [](auto k) { return &op_bit_static<B, decltype(k)::value>; },
                                reg_cycles, m68k_fea_cycles);
    });
}

// Cache-case times of TST EXTU CHG EXTS CLR FFO SET INS on a register and in memory.
constexpr uint8_t bf_reg_cycles[8] = {6, 8, 12, 8, 12, 18, 12, 10};
constexpr uint8_t bf_mem_cycles[8] = {13, 15, 16, 15, 16, 24, 16, 17};

void register_bitfields()
{
    // 1110 1ttt 11 <ea>: Dn or control modes; the writing ones need control
    // alterable modes.
    for_ints(std::make_integer_sequence<int, 8>{}, [](auto t) {
        constexpr int T = decltype(t)::value;
        constexpr bool writes = T == BF_CHG || T == BF_CLR || T == BF_SET || T == BF_INS;
        constexpr unsigned mem = writes ? EAM_CONTROL_ALT : EAM_CONTROL;
        unsigned base = 0xE8C0 | T << 8;
        m68k_set_ea_ops<EAM_DN>(base, [](auto k) { return &op_bitfield<T, decltype(k)::value>; }, bf_reg_cycles[T],
                                nullptr);
        m68k_set_ea_ops<mem>(base, [](auto k) { return &op_bitfield<T, decltype(k)::value>; }, bf_mem_cycles[T],
                             m68k_cea_cycles);
    });
}

}  // namespace

void m68k_register_logic()
{
    register_logic<OR_OP>(0x8000, 0x0000);
    register_logic<AND_OP>(0xC000, 0x0200);
    register_logic<EOR_OP>(0xB000, 0x0A00);

    m68k_for_sizes([](auto s, unsigned sz) {
        using SC = decltype(s);
        m68k_set_ea_ops<EAM_DN>(0x4600 | sz << 6, [](auto k) { return &op_not<SC::value, decltype(k)::value>; },
                                2, nullptr);
        m68k_set_ea_ops<EAM_MEMORY_ALT>(
            0x4600 | sz << 6, [](auto k) { return &op_not<SC::value, decltype(k)::value>; }, 4, m68k_fea_cycles);
    });

    register_shifts();
    register_bits();
    register_bitfields();

    m68k_set_ea_ops<EAM_DN>(0x4AC0, [](auto k) { return &op_tas<decltype(k)::value>; }, 4, nullptr);
    m68k_set_ea_ops<EAM_MEMORY_ALT>(0x4AC0, [](auto k) { return &op_tas<decltype(k)::value>; }, 12,
                                    m68k_fea_cycles);
}
