// The copper. Register storage is here; the instruction engine arrives with
// the display work.
#include "copper.h"

#include "amiga.h"
#include "custom_regs.h"

void copper_write(Machine *m, uint32_t reg, uint16_t value)
{
    CopperState *c = &m->copper;
    uint32_t *lc = (reg & 4) ? &c->cop2lc : &c->cop1lc;
    if (reg & 2) *lc = (*lc & 0x1F0000) | (value & 0xFFFE);
    else *lc = (*lc & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
}

void copper_restart(Machine *m, int which)
{
    CopperState *c = &m->copper;
    c->cop_state = 0;
    c->cop_pc = which == 1 ? c->cop1lc : c->cop2lc;
}

// The instruction engine arrives with the display work.
void copper_run(Machine *, int, int) {}
