// The blitter: area copies with minterms, shifts, masks and fills, and line
// drawing. A blit runs to completion inside the BLTSIZE write.
#pragma once

#include <cstdint>

struct BlitState {
    uint16_t bltcon0;   // BLTCON0: ASH 15-12, USEA-USED 11-8, minterm 7-0
    uint16_t bltcon1;   // BLTCON1: BSH 15-12, SIGN, SUD/EFE, SUL/IFE, AUL/FCI, SING/DESC, LINE
    uint16_t bltafwm;   // first-word mask for A
    uint16_t bltalwm;   // last-word mask for A
    uint32_t bltapt;    // channel pointers: high half in bits 20-16, low half even;
    uint32_t bltbpt;    // the low half of bltapt is also the line error term
    uint32_t bltcpt;
    uint32_t bltdpt;
    int16_t bltamod;    // modulos, stored with bit 0 cleared
    int16_t bltbmod;
    int16_t bltcmod;
    int16_t bltdmod;
    uint16_t bltadat;   // data registers (also the last words a blit read)
    uint16_t bltbdat;
    uint16_t bltcdat;
    uint16_t prev_a;    // previous masked A word and B word, for the barrel shifts
    uint16_t prev_b;
    uint32_t bzero;     // 1 while every result word of the last blit was zero
};
static_assert(sizeof(BlitState) == 48, "blitter block layout is part of the save state");

// BLTCON0 bits.
inline constexpr uint16_t BC0F_SRCA = 1 << 11;   // USEA
inline constexpr uint16_t BC0F_SRCB = 1 << 10;   // USEB
inline constexpr uint16_t BC0F_SRCC = 1 << 9;    // USEC
inline constexpr uint16_t BC0F_DEST = 1 << 8;    // USED
inline constexpr int BC0_ASH_SHIFT = 12;         // ASH in bits 15-12, the minterm in 7-0

// BLTCON1 bits; area mode and line mode give bits 1-4 different meanings.
inline constexpr uint16_t BC1F_LINE = 1 << 0;
inline constexpr uint16_t BC1F_DESC = 1 << 1;    // area: descending
inline constexpr uint16_t BC1F_SING = 1 << 1;    // line: one dot per row
inline constexpr uint16_t BC1F_FCI = 1 << 2;     // area: fill carry in
inline constexpr uint16_t BC1F_AUL = 1 << 2;     // line
inline constexpr uint16_t BC1F_IFE = 1 << 3;     // area: inclusive fill
inline constexpr uint16_t BC1F_SUL = 1 << 3;     // line
inline constexpr uint16_t BC1F_EFE = 1 << 4;     // area: exclusive fill
inline constexpr uint16_t BC1F_SUD = 1 << 4;     // line
inline constexpr uint16_t BC1F_SIGN = 1 << 6;    // line: sign of the error term
inline constexpr int BC1_BSH_SHIFT = 12;         // BSH in bits 15-12

struct Machine;

// Stores a write to a blitter register (0x040-0x056, 0x060-0x066, 0x070-0x074).
void blit_write(Machine *m, uint32_t reg, uint16_t value);
// A BLTSIZE write: runs the whole blit (height bits 15-6, 0 = 1024; width in
// words bits 5-0, 0 = 64), leaves the registers as the chip would and raises
// the BLIT interrupt.
void blit_start(Machine *m, uint16_t size);
