// The blitter. Register storage is here; the blit engine arrives with the
// display work.
#include "blitter.h"

#include "amiga.h"
#include "custom_regs.h"

// Pointer halves: the high half keeps 5 bits (2 MB of chip RAM), the low half
// is even.
static void set_pointer_half(uint32_t *p, uint32_t reg, uint16_t value)
{
    if (reg & 2) *p = (*p & 0x1F0000) | (value & 0xFFFE);
    else *p = (*p & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
}

void blit_write(Machine *m, uint32_t reg, uint16_t value)
{
    BlitState *b = &m->blit;
    switch (reg) {
    case BLTCON0: b->bltcon0 = value; break;
    case BLTCON1: b->bltcon1 = value; break;
    case BLTAFWM: b->bltafwm = value; break;
    case BLTALWM: b->bltalwm = value; break;
    case BLTCPTH: case BLTCPTL: set_pointer_half(&b->bltcpt, reg, value); break;
    case BLTBPTH: case BLTBPTL: set_pointer_half(&b->bltbpt, reg, value); break;
    case BLTAPTH: case BLTAPTL: set_pointer_half(&b->bltapt, reg, value); break;
    case BLTDPTH: case BLTDPTL: set_pointer_half(&b->bltdpt, reg, value); break;
    case BLTCMOD: b->bltcmod = (int16_t)(value & 0xFFFE); break;
    case BLTBMOD: b->bltbmod = (int16_t)(value & 0xFFFE); break;
    case BLTAMOD: b->bltamod = (int16_t)(value & 0xFFFE); break;
    case BLTDMOD: b->bltdmod = (int16_t)(value & 0xFFFE); break;
    case BLTCDAT: b->bltcdat = value; break;
    case BLTBDAT: b->bltbdat = value; break;
    case BLTADAT: b->bltadat = value; break;
    default: break;
    }
}

// The blit engine arrives with the display work.
void blit_start(Machine *, uint16_t) {}
