// The copper: fetches MOVE, WAIT and SKIP instructions from chip RAM, one
// word per bus slot, and carries them out in step with the beam. Slots are the
// even colour clocks of a line; the scheduler resets `cop_x` at every line
// start and restarts the list at COP1LC at every frame start.
#include "copper.h"

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "mem.h"

static constexpr int32_t COPPER_NO_SLOT = 0xE0;      // the copper never uses the slot at 224
static constexpr int32_t COPPER_LAST_HPOS = 225;     // a WAIT sees later positions as 0
static constexpr uint32_t COPPER_PROTECTED = 0x040;  // a MOVE below this always stops the copper
static constexpr uint32_t COPPER_DANGER = 0x080;     // below this only with COPCON's CDANG set

void copper_write(Machine *m, uint32_t reg, uint16_t value)
{
    CopperState *c = &m->copper;
    custom_set_pointer_half((reg & 4) ? &c->cop2lc : &c->cop1lc, reg, value);
}

void copper_restart(Machine *m, int which)
{
    CopperState *c = &m->copper;
    c->cop_state = COPPER_FETCH1;
    c->cop_pc = which == 1 ? c->cop1lc : c->cop2lc;
}

// The first slot at or after colour clock hpos. The scheduler's segments end
// on any colour clock, but the copper only ever uses the even ones.
static int32_t next_slot(int hpos)
{
    return (hpos + 1) & ~1;
}

// Only 8 bits of the line take part; bit 7 cannot be masked. The blitter-
// finished bit (bit 15 of the second word) only lands on that bit: blits
// finish at once, so waiting for the blitter never waits.
static uint32_t vertical_mask(uint16_t ir2)
{
    return (uint32_t)(ir2 >> 8) | 0x80;
}

static uint32_t horizontal_mask(uint16_t ir2)
{
    return ir2 & 0xFE;
}

// A MOVE below 0x040 always stops the copper, below 0x080 unless the danger
// bit allows it; the stop lasts until the next restart.
static void copper_move(Machine *m, CopperState *c)
{
    uint32_t reg = c->cop_ir1 & CUSTOM_REG_MASK;
    if (reg < COPPER_PROTECTED || (reg < COPPER_DANGER && !c->cop_danger)) {
        c->cop_state = COPPER_STOPPED;
        amiga_log_once(m, LOG_KEY_COPPER + reg, "copper stopped on a MOVE to 0x%03X", reg);
        return;
    }
    // The write lands at the copper's position; it may restart the copper
    // itself (COPJMP1/2), which takes effect from the next slot.
    custom_write(m, reg, c->cop_ir2, 1);
    c->cop_x += 2;
}

// SKIP compares like WAIT but without the end-of-line clamp, and skips the
// next instruction when the beam has reached the position.
static void copper_skip(CopperState *c, int line)
{
    uint32_t vm = vertical_mask(c->cop_ir2), hm = horizontal_mask(c->cop_ir2);
    uint32_t cur_v = (uint32_t)line & vm, wait_v = (uint32_t)(c->cop_ir1 >> 8) & vm;
    uint32_t cur_h = (uint32_t)c->cop_x & hm, wait_h = c->cop_ir1 & hm;
    if (cur_v > wait_v || (cur_v == wait_v && cur_h >= wait_h))
        c->cop_pc = (c->cop_pc + 4) & MEM_CHIP_DMA_MASK;
    c->cop_x += 2;
}

// One slot: fetch a word, or start a WAIT. The second word of an instruction
// is executed in the slot that fetches it.
static void copper_slot(Machine *m, CopperState *c, int line)
{
    if (c->cop_state == COPPER_WAIT_START) {
        c->cop_state = COPPER_WAITING;
        c->cop_x += 2;
        return;
    }
    if (c->cop_state == COPPER_FETCH1) {
        c->cop_ir1 = mem_chip16(m, c->cop_pc);
        c->cop_state = COPPER_FETCH2;
        c->cop_x += 2;
        return;
    }
    c->cop_ir2 = mem_chip16(m, c->cop_pc + 2);
    c->cop_state = COPPER_FETCH1;
    c->cop_pc = (c->cop_pc + 4) & MEM_CHIP_DMA_MASK;
    if (!(c->cop_ir1 & 1)) {
        copper_move(m, c);
    } else if (!(c->cop_ir2 & 1)) {
        c->cop_state = COPPER_WAIT_START;
        c->cop_x += 2;
    } else {
        copper_skip(c, line);
    }
}

int copper_due(const Machine *m, int line)
{
    const CopperState *c = &m->copper;
    const uint16_t dma = DMAF_DMAEN | DMAF_COPEN;
    if ((m->paula.dmacon & dma) != dma || c->cop_state == COPPER_STOPPED) return INT32_MAX;
    if (c->cop_state != COPPER_WAITING) return c->cop_x;
    // Only WAITs on whole positions are predicted; masked ones are stepped.
    uint32_t vm = vertical_mask(c->cop_ir2), hm = horizontal_mask(c->cop_ir2);
    if (vm != 0xFF || hm != 0xFE) return c->cop_x;
    uint32_t cur_v = (uint32_t)line & vm, wait_v = (uint32_t)(c->cop_ir1 >> 8) & vm;
    if (wait_v < cur_v) return c->cop_x;
    int wait_h = c->cop_ir1 & hm;
    if (wait_v > cur_v || wait_h > COPPER_LAST_HPOS) return INT32_MAX;
    return wait_h > c->cop_x ? wait_h : c->cop_x;
}

void copper_run(Machine *m, int line, int hpos)
{
    CopperState *c = &m->copper;
    const uint16_t dma = DMAF_DMAEN | DMAF_COPEN;
    while (c->cop_x < hpos && !m->fatal) {
        // Checked at every slot: a MOVE to DMACON may switch the copper off.
        // Without its DMA the copper keeps pace with the beam.
        if ((m->paula.dmacon & dma) != dma) {
            c->cop_x = next_slot(hpos);
            return;
        }
        if (c->cop_state == COPPER_STOPPED) {
            c->cop_x = next_slot(hpos);
            return;
        }
        if (c->cop_state == COPPER_WAITING) {
            uint32_t vm = vertical_mask(c->cop_ir2), hm = horizontal_mask(c->cop_ir2);
            uint32_t cur_v = (uint32_t)line & vm, wait_v = (uint32_t)(c->cop_ir1 >> 8) & vm;
            uint32_t cur_h = c->cop_x <= COPPER_LAST_HPOS ? (uint32_t)c->cop_x & hm : 0;
            uint32_t wait_h = c->cop_ir1 & hm;
            if (wait_v < cur_v || (wait_v == cur_v && wait_h <= cur_h)) {
                c->cop_state = COPPER_FETCH1;
                c->cop_x += 2;
            } else if (wait_v != cur_v) {
                // A later line: nothing more can happen on this one.
                c->cop_x = next_slot(hpos);
                return;
            } else {
                c->cop_x += 2;
            }
            continue;
        }
        // Fetching needs the bus: the slot at 224 is never the copper's, and
        // bitplane DMA may take others.
        if (c->cop_x == COPPER_NO_SLOT || denise_copper_blocked(m, c->cop_x)) {
            c->cop_x += 2;
            continue;
        }
        copper_slot(m, c, line);
    }
}
