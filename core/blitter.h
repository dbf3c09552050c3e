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

struct Machine;

// Stores a write to a blitter register (0x040-0x056, 0x060-0x066, 0x070-0x074).
void blit_write(Machine *m, uint32_t reg, uint16_t value);
// A BLTSIZE write: runs the whole blit.
void blit_start(Machine *m, uint16_t size);
