// The copper: the display coprocessor that runs MOVE, WAIT and SKIP lists from
// chip RAM in step with the beam.
#pragma once

#include <cstdint>

// Values of `cop_state`.
enum CopperPhase : uint32_t {
    COPPER_FETCH1 = 0,    // fetch the first word of the next instruction
    COPPER_WAITING = 1,   // comparing the beam with a WAIT position
    COPPER_STOPPED = 2,   // stopped until the next restart
    COPPER_FETCH2 = 3,    // fetch the second word and execute
    COPPER_WAIT_START = 4 // a WAIT takes one more slot before it compares
};

struct CopperState {
    uint32_t cop1lc;     // COP1LC: high half in bits 20-16, low half even
    uint32_t cop2lc;     // COP2LC
    uint32_t cop_pc;     // address of the next instruction word
    uint16_t cop_ir1;    // first word of the current instruction
    uint16_t cop_ir2;    // second word
    int32_t cop_x;       // horizontal position in colour clocks, reset every line
    uint32_t cop_state;  // a CopperPhase
    uint8_t cop_danger;  // COPCON bit 1 (CDANG): MOVEs to 0x040-0x07E allowed
};
static_assert(sizeof(CopperState) == 28, "copper block layout is part of the save state");

struct Machine;

// Stores a write to COP1LCH/L, COP2LCH/L (register offsets 0x080-0x086).
void copper_write(Machine *m, uint32_t reg, uint16_t value);
// Restarts the copper at COP1LC (which = 1) or COP2LC (which = 2).
void copper_restart(Machine *m, int which);
// Runs the copper up to colour clock hpos of the given line.
void copper_run(Machine *m, int line, int hpos);
// Most instruction words copper_due reads ahead.
inline constexpr int COPPER_AHEAD_WORDS = 64;

// The earliest position on this line (colour clock) at which the copper may
// do something the CPU can notice: a MOVE to any register but the display's
// quiet ones (denise_quiet_write), a WAIT of a kind not worth predicting, or
// its reading ahead running out; INT32_MAX when there is none on this line.
// The instruction words it read ahead to find that lie in chip RAM
// [*read_lo, *read_hi) (empty when lo equals hi): a CPU write there before
// then has to bring the copper up to date first.
int copper_due(const Machine *m, int line, uint32_t *read_lo, uint32_t *read_hi);
