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
static constexpr int32_t COPPER_LINE_SLOTS = 227;    // slots run up to this colour clock on a line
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

// SKIP compares like WAIT but without the end-of-line clamp: whether the
// beam has reached the position, so that the next instruction is skipped.
static bool skip_reached(uint16_t ir1, uint16_t ir2, int line, int x)
{
    uint32_t vm = vertical_mask(ir2), hm = horizontal_mask(ir2);
    uint32_t cur_v = (uint32_t)line & vm, wait_v = (uint32_t)(ir1 >> 8) & vm;
    uint32_t cur_h = (uint32_t)x & hm, wait_h = ir1 & hm;
    return cur_v > wait_v || (cur_v == wait_v && cur_h >= wait_h);
}

static void copper_skip(CopperState *c, int line)
{
    if (skip_reached(c->cop_ir1, c->cop_ir2, line, c->cop_x)) c->cop_pc = (c->cop_pc + 4) & MEM_CHIP_DMA_MASK;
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

// The copper's own registers, read ahead from chip RAM by copper_due.
struct Ahead {
    uint32_t pc, state;
    uint16_t ir1, ir2;
    int32_t x;
    uint32_t lo, hi;  // the words read so far
    int words;
};

// Reads the instruction word at `a` ahead; false when the copper's reading
// ahead has to stop first (its word limit, or the list wrapping in chip RAM).
static bool read_ahead(const Machine *m, Ahead *a, uint32_t address, uint16_t *word)
{
    address &= MEM_CHIP_DMA_MASK;
    if (a->words == COPPER_AHEAD_WORDS || (a->words > 0 && address < a->lo)) return false;
    if (a->words == 0) a->lo = address;
    *word = mem_chip16(m, address);
    a->words += 1;
    if (address + 2 > a->hi) a->hi = address + 2;
    return true;
}

// Runs the copper's slots on a copy of its registers, as copper_run would,
// until it reaches something the CPU has to be stopped for.
int copper_due(const Machine *m, int line, uint32_t *read_lo, uint32_t *read_hi)
{
    const CopperState *c = &m->copper;
    *read_lo = *read_hi = 0;
    const uint16_t dma = DMAF_DMAEN | DMAF_COPEN;
    if ((m->paula.dmacon & dma) != dma || c->cop_state == COPPER_STOPPED) return INT32_MAX;
    Ahead a{c->cop_pc, c->cop_state, c->cop_ir1, c->cop_ir2, c->cop_x, 0, 0, 0};
    int due = INT32_MAX;
    while (a.x < COPPER_LINE_SLOTS) {
        if (a.state == COPPER_WAITING) {
            // Only WAITs on whole positions are predicted; masked ones are stepped.
            uint32_t vm = vertical_mask(a.ir2), hm = horizontal_mask(a.ir2);
            if (vm != 0xFF || hm != 0xFE) {
                due = a.x;
                break;
            }
            uint32_t cur_v = (uint32_t)line & vm, wait_v = (uint32_t)(a.ir1 >> 8) & vm;
            int wait_h = a.ir1 & hm;
            if (wait_v > cur_v || (wait_v == cur_v && wait_h > COPPER_LAST_HPOS)) break;  // nothing more on this line
            if (a.x > COPPER_LAST_HPOS) {
                due = a.x;
                break;
            }
            if (wait_v == cur_v && wait_h > a.x) a.x = wait_h;
            a.state = COPPER_FETCH1;
            a.x += 2;
            continue;
        }
        if (a.x == COPPER_NO_SLOT || denise_copper_blocked(m, a.x)) {
            a.x += 2;
            continue;
        }
        if (a.state == COPPER_WAIT_START) {
            a.state = COPPER_WAITING;
        } else if (a.state == COPPER_FETCH1) {
            if (!read_ahead(m, &a, a.pc, &a.ir1)) {
                due = a.x;
                break;
            }
            a.state = COPPER_FETCH2;
        } else {
            if (!read_ahead(m, &a, a.pc + 2, &a.ir2)) {
                due = a.x;
                break;
            }
            a.state = COPPER_FETCH1;
            a.pc = (a.pc + 4) & MEM_CHIP_DMA_MASK;
            if (!(a.ir1 & 1)) {
                // The MOVE lands in this slot.
                uint32_t reg = a.ir1 & CUSTOM_REG_MASK;
                if (!denise_quiet_write(m, reg, a.ir2)) {
                    due = a.x;
                    break;
                }
            } else if (!(a.ir2 & 1)) {
                a.state = COPPER_WAIT_START;
            } else if (skip_reached(a.ir1, a.ir2, line, a.x)) {
                a.pc = (a.pc + 4) & MEM_CHIP_DMA_MASK;
            }
        }
        a.x += 2;
    }
    *read_lo = a.lo;
    *read_hi = a.hi;
    return due;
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
            } else if (vm == 0xFF && hm == 0xFE && c->cop_x <= COPPER_LAST_HPOS && (int)wait_h <= COPPER_LAST_HPOS) {
                // The same line further on: the slots up to the position, or
                // up to hpos, would only compare.
                c->cop_x = (int)wait_h < hpos ? (int)wait_h : next_slot(hpos);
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
