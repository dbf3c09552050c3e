// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, CLR, EXG, SWAP,
// EXT/EXTB, LINK/UNLK, TST, and the moves to and from SR, CCR and USP.
#include "m68k_internal.h"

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

void m68k_register_move()
{
    register_move<1>(1);
    register_move<2>(3);
    register_move<4>(2);
}
