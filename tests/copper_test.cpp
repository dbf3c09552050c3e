// The copper: WAIT and SKIP comparisons with their masks, MOVE timing slot by
// slot, slots taken by bitplane DMA, the stop on protected registers,
// restarts and strobes, DMA switching, and a whole list over frames.
#include "copper.h"
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "guest_blobs.h"
#include "machine_harness.h"
#include "sched.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LIST0 = 0x20000;
constexpr uint32_t LIST1 = 0x21000;
constexpr uint32_t LIST2 = 0x22000;
constexpr uint16_t END1 = 0xFFFF, END2 = 0xFFFE;  // WAIT for a position never reached
constexpr int LINE_END = 227;                    // the catch-up passes 227 at the line end

std::vector<std::string> log_lines;
void capture(const char *line) { log_lines.push_back(line); }
// The copper's own reports (a MOVE that gets through may make its chip report).
std::vector<std::string> copper_reports()
{
    std::vector<std::string> out;
    for (const std::string &l : log_lines)
        if (l.rfind("copper", 0) == 0) out.push_back(l);
    return out;
}

void put(Machine *m, uint32_t address, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        mem_chip_write16(m, address, w);
        address += 2;
    }
}

// Both halves of COP1LC (reg COP1LCH) or COP2LC (reg COP2LCH), as the CPU writes them.
void set_lc(Machine *m, uint32_t reg, uint32_t list)
{
    custom_write(m, reg, (uint16_t)(list >> 16), 0);
    custom_write(m, reg + 2, (uint16_t)list, 0);
}

void copper_dma(Machine *m) { custom_write(m, DMACON, SETCLR | DMAF_DMAEN | DMAF_COPEN, 0); }

// COP1LC = list and a COPJMP1 strobe while the beam stands at colour clock x.
void start_at(Machine *m, uint32_t list, int x)
{
    set_lc(m, COP1LCH, list);
    custom_write(m, COPJMP1, 0, 0);
    m->copper.cop_x = x;
}

struct Slot {
    int line, x;
    bool operator==(const Slot &o) const { return line == o.line && x == o.x; }
};
std::ostream &operator<<(std::ostream &os, const Slot &s)
{
    return os << "(" << s.line << ", 0x" << std::hex << s.x << std::dec << ")";
}

// Runs the copper one colour clock at a time over `lines` lines from `line`
// (later lines start at clock 0, as the scheduler starts them) and notes the
// colour clock of every change of COP2LC, the register the test lists write.
std::vector<Slot> cop2lc_writes(Machine *m, int line, int lines)
{
    std::vector<Slot> out;
    uint32_t last = m->copper.cop2lc;
    for (int l = line; l < line + lines; l++) {
        if (l != line) m->copper.cop_x = 0;
        for (int h = 1; h <= LINE_END; h++) {
            copper_run(m, l, h);
            if (m->copper.cop2lc != last) {
                out.push_back({l - line, h - 1});  // the slot just run
                last = m->copper.cop2lc;
            }
        }
    }
    return out;
}

}  // namespace

// A WAIT is fetched in two slots, takes a third to start and then compares
// at every even colour clock; the MOVE after it is fetched from the slot
// after the one where the wait ended, so it writes 4 clocks after that slot.
// Started at clock 0 the first comparison is at clock 6.
TEST(Copper, WaitComparisons)
{
    struct Case {
        uint16_t ir1, ir2;
        int line, start;
        Slot write;  // line offset and colour clock of the MOVE after the WAIT; -1 = none in two lines
    } cases[] = {
        {0x2C07, 0xFFFE, 300, 0, {0, 0x0A}},   // 300 & 0xFF = 0x2C, h 0x07 as 0x06: ends at 6, fetch from 8
        {0x1001, 0xFFFE, 300, 0, {0, 0x0A}},   // line 0x10 is behind line 300 in 8 bits
        {0x2C41, 0xFFFE, 0x2C, 0, {0, 0x44}},  // ends at 0x40
        {0x2C41, 0xFFFE, 0x2B, 0, {1, 0x44}},  // a later line: nothing more on this one
        {0x2C41, 0xFFFE, 0x2D, 0, {0, 0x0A}},  // an earlier line: ends at once
        {0x2C41, 0xFFFE, 0x2C, 0x50, {0, 0x5A}},  // position already passed: first comparison at 0x56
        {0x0041, 0xFFFE, 256, 0, {0, 0x44}},   // line 256 is 0 in 8 bits
        {0xFFDF, 0xFFFE, 255, 0, {1, 0x00}},   // ends at 0xDE; fetches at 0xE2 (not 0xE0) and next line's 0
        {0x2CE1, 0xFFFE, 0x2C, 0, {1, 0x00}},  // ends at 0xE0 (a WAIT compares there)
        {0x2CE3, 0xFFFE, 0x2C, 0, {1, 0x04}},  // clock 226 compares as 0; ends at the next line's first slot
        {0x2CE3, 0xFFE2, 0x2C, 0, {1, 0x04}},  // even a mask that would match 0xE2 at clock 226
        // Horizontal masks.
        {0x2CE1, 0xFF00, 0x2C, 0, {0, 0x0A}},  // no horizontal bits compared
        {0x2C47, 0xFFFE, 0x2C, 0, {0, 0x4A}},  // 0x46
        {0x2C47, 0xFFF0, 0x2C, 0, {0, 0x44}},  // mask 0xF0: 0x40 <= 0x40 & 0xF0
        {0x2C09, 0xFF0E, 0x2C, 0x10, {0, 0x1C}},  // mask 0x0E: 0x16 gives 6, 0x18 gives 8
        // Vertical masks; bit 7 always takes part.
        {0x5041, 0x0FFE, 0x45, 0, {0, 0x0A}},  // mask 0x8F: 0x00 < 0x05
        {0x3541, 0x0FFE, 0x45, 0, {0, 0x44}},  // 0x05 = 0x05, then the horizontal position
        {0x0041, 0x00FE, 0x2C, 0, {0, 0x44}},  // mask 0x80: 0x00 = 0x00
        {0x8041, 0x00FE, 0x90, 0, {0, 0x44}},  // 0x80 = 0x80
        {0xAC41, 0x00FE, 0x2C, 0, {-1, -1}},   // 0x80 > 0x00 on both lines
        // The blitter-finished bit changes nothing: blits finish at once.
        {0x5041, 0x8FFE, 0x45, 0, {0, 0x0A}},
        {0x3541, 0x8FFE, 0x45, 0, {0, 0x44}},
        {0x2C41, 0x7FFE, 0x2C, 0, {0, 0x44}},
        {0x2C41, 0x7FFE, 0x2B, 0, {1, 0x44}},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        put(m, LIST0, {c.ir1, c.ir2, COP2LCL, 0x0002, END1, END2});
        copper_dma(m);
        start_at(m, LIST0, c.start);
        std::vector<Slot> writes = cop2lc_writes(m, c.line, 2);
        Slot got = writes.empty() ? Slot{-1, -1} : writes[0];
        EXPECT_EQ(got, c.write) << std::hex << c.ir1 << " " << c.ir2 << " line " << std::dec << c.line;
        EXPECT_LE(writes.size(), 1u);
    }
}

// SKIP compares at the slot of its second word, with the WAIT masks but
// without the clamp past clock 225, and skips the next instruction.
TEST(Copper, SkipComparisons)
{
    struct Case {
        uint16_t ir1, ir2;
        int line, start;
        bool skipped;
    } cases[] = {
        {0x2C41, 0xFFFF, 0x2C, 0x3E, true},   // compares at 0x40
        {0x2C41, 0xFFFF, 0x2C, 0x3C, false},  // at 0x3E
        {0x2C41, 0xFFFF, 0x2D, 0x00, true},
        {0x2C41, 0xFFFF, 0x2B, 0xD0, false},
        {0x1001, 0xFFFF, 300, 0x00, true},    // 8 bits of the line: 0x2C > 0x10
        {0x2D01, 0xFFFF, 300, 0x00, false},
        {0x2CE3, 0xFFFF, 0x2C, 0xDE, true},   // second word at 0xE2 (0xE0 is no slot); no clamp
        {0x2CE3, 0xFFFF, 0x2C, 0xDA, false},  // at 0xDC
        {0x2CFF, 0xFF01, 0x2C, 0x00, true},   // no horizontal bits compared
        {0x2C47, 0xFFF1, 0x2C, 0x3E, true},   // mask 0xF0: 0x40 >= 0x40
        {0x2C47, 0xFFFF, 0x2C, 0x3E, false},  // mask 0xFE: 0x40 < 0x46
        {0x5041, 0x0FFF, 0x45, 0x00, true},   // mask 0x8F: 0x05 > 0x00
        {0xD041, 0x0FFF, 0x45, 0x00, false},  // bit 7 always compared: 0x05 < 0x80
        {0x5041, 0x8FFF, 0x45, 0x00, true},   // the blitter-finished bit changes nothing
        {0x2C41, 0x7FFF, 0x2C, 0x3C, false},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        put(m, LIST0, {c.ir1, c.ir2, COP2LCL, 0x0002, END1, END2});
        copper_dma(m);
        start_at(m, LIST0, c.start);
        copper_run(m, c.line, LINE_END);
        m->copper.cop_x = 0;  // a SKIP late on the line leaves the rest to the next
        copper_run(m, c.line + 1, LINE_END);
        EXPECT_EQ(m->copper.cop2lc, c.skipped ? 0u : 2u) << std::hex << c.ir1 << " " << c.ir2 << " at " << c.start;
        EXPECT_EQ(m->copper.cop_state, COPPER_WAITING);  // reached the final WAIT either way
    }
}

// A MOVE takes two slots: it writes in the slot of its second word, 4 colour
// clocks after the previous one. The slot at 0xE0 is never the copper's;
// an instruction left unfinished at the line end goes on at the next line.
TEST(Copper, ConsecutiveMovesTakeTwoSlotsEach)
{
    struct Case {
        int start;
        std::vector<Slot> writes;
    } cases[] = {
        {0x00, {{0, 0x02}, {0, 0x06}, {0, 0x0A}, {0, 0x0E}, {0, 0x12}}},
        {0x64, {{0, 0x66}, {0, 0x6A}, {0, 0x6E}, {0, 0x72}, {0, 0x76}}},
        {0xD4, {{0, 0xD6}, {0, 0xDA}, {0, 0xDE}, {1, 0x00}, {1, 0x04}}},  // fetches at 0xDC, 0xDE, 0xE2, next line 0
        {0xD8, {{0, 0xDA}, {0, 0xDE}, {1, 0x00}, {1, 0x04}, {1, 0x08}}},  // the third MOVE starts at 0xE2, not 0xE0
        {0xDA, {{0, 0xDC}, {0, 0xE2}, {1, 0x02}, {1, 0x06}, {1, 0x0A}}},  // a second word at 0xE2 instead of 0xE0
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        put(m, LIST0, {COP2LCL, 2, COP2LCL, 4, COP2LCL, 6, COP2LCL, 8, COP2LCL, 10, END1, END2});
        copper_dma(m);
        start_at(m, LIST0, c.start);
        EXPECT_EQ(cop2lc_writes(m, 0x40, 2), c.writes) << "start 0x" << std::hex << c.start;
        EXPECT_EQ(m->copper.cop2lc, 10u);
    }
}

// A COLOR00 write made by the copper at colour clock 100 lands there: the
// display draws up to lores position 200 with the old colour, from 201 with
// the new one. Run through the scheduler from the frame start.
TEST(Copper, MoveLandsAtItsColourClock)
{
    MachineHarness h;
    Machine *m = h.m;
    constexpr int LINE = 0x40;
    put(m, LIST0, {(LINE << 8) | 0x61, 0xFFFE, COLOR00, 0x0F00, END1, END2});  // WAIT ends at 0x60; MOVE at 0x62/0x64
    custom_write(m, COLOR00, 0x0005, 0);
    set_lc(m, COP1LCH, LIST0);
    copper_dma(m);
    uint64_t line_start = LINE * SCHED_LINE_UNITS;
    sched_catch_up(m, line_start + 2 * 100);  // up to, not including, colour clock 100
    EXPECT_EQ(m->copper.cop_x, 100);
    EXPECT_EQ(m->denise.palette[0], 0x000055u);
    sched_catch_up(m, line_start + 2 * 101);  // the slot at 100 has run
    EXPECT_EQ(m->copper.cop_x, 102);
    EXPECT_EQ(m->denise.palette[0], 0xFF0000u);
    sched_catch_up(m, line_start + SCHED_LINE_UNITS);  // the line is finished and stored
    const uint32_t *row = m->frame[2 * (LINE - 25)];
    int col200 = 2 * (200 - 120);
    EXPECT_EQ(row[col200], 0x000055u);
    EXPECT_EQ(row[col200 + 1], 0x000055u);
    EXPECT_EQ(row[col200 + 2], 0xFF0000u);  // lores position 201
    EXPECT_EQ(row[col200 + 3], 0xFF0000u);
}

// Without the scheduler: the display is drawn up to the copper's position
// (2 x 100 + 1 lores positions) before the value changes.
TEST(Copper, DisplayWriteIsDrawnUpToTheCopperPosition)
{
    MachineHarness h;
    Machine *m = h.m;
    put(m, LIST0, {COLOR00, 0x0F00, END1, END2});
    copper_dma(m);
    denise_begin_line(m, 0x40);
    start_at(m, LIST0, 98);
    copper_run(m, 0x40, 100);
    EXPECT_EQ(m->denise.palette[0], 0u);
    copper_run(m, 0x40, 101);
    EXPECT_EQ(m->denise.palette[0], 0xFF0000u);
    EXPECT_EQ(m->denise.render_x, 201u);
    EXPECT_EQ(m->copper.cop_x, 102);
}

// Bitplane DMA (fetch mode 0) takes copper slots inside the fetch window:
// lores 5 planes the slots 6 mod 8 from DDFSTRT, 6 planes also 2 mod 8;
// hires 3 planes 2 mod 4, 4 planes every slot.
TEST(Copper, BitplaneDmaTakesSlots)
{
    struct Case {
        uint16_t bplcon0, ddfstrt, ddfstop, fmode;
        int line;
        std::vector<Slot> writes;
    } cases[] = {
        {0x4200, 0x38, 0xD0, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {0, 0x42}}},  // 4 planes: free
        {0x5200, 0x38, 0xD0, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x40}, {0, 0x44}}},  // 0x3E taken
        {0x6200, 0x38, 0xD0, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3C}, {0, 0x44}, {0, 0x4C}}},  // 0x3A, 0x3E, 0x42, ...
        {0x6200, 0x38, 0xD0, 3, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {0, 0x42}}},  // wide fetch: free
        {0x6200, 0x38, 0xD0, 0, 0x20, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {0, 0x42}}},  // above the window
        {0x6200, 0x48, 0xD0, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {0, 0x42}}},  // window from 0x48
        {0xB200, 0x3C, 0xD4, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {0, 0x44}}},  // hires 3: from 0x40, 0x42, 0x46, ... taken
        {0xC200, 0x3C, 0xD4, 0, 0x40, {{0, 0x32}, {0, 0x36}, {0, 0x3A}, {0, 0x3E}, {1, 0x00}}},  // hires 4: 0x40-0xDE taken, 0xE0 unused
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        put(m, LIST0, {COP2LCL, 2, COP2LCL, 4, COP2LCL, 6, COP2LCL, 8, COP2LCL, 10, END1, END2});
        custom_write(m, DMACON, SETCLR | DMAF_DMAEN | DMAF_COPEN | DMAF_BPLEN, 0);
        custom_write(m, BPLCON0, c.bplcon0, 0);
        custom_write(m, DDFSTRT, c.ddfstrt, 0);
        custom_write(m, DDFSTOP, c.ddfstop, 0);
        custom_write(m, FMODE, c.fmode, 0);
        custom_write(m, DIWSTRT, 0x2C81, 0);
        custom_write(m, DIWSTOP, 0x2CC1, 0);  // lines 0x2C-299
        denise_begin_line(m, c.line);
        start_at(m, LIST0, 0x30);
        // Two lines: hires 4-plane fetching leaves the copper only 0xE2 and the
        // next line's first clocks, before its fetch window.
        std::vector<Slot> writes = cop2lc_writes(m, c.line, 2);
        EXPECT_EQ(writes, c.writes) << std::hex << c.bplcon0 << " " << c.ddfstrt << " fmode " << c.fmode;
    }
}

// A MOVE below 0x040 always stops the copper; below 0x080 only the danger
// bit (COPCON bit 1) lets it through. Only bits 8-1 of the first word name
// the register.
TEST(Copper, ProtectedMovesStopTheCopper)
{
    struct Case {
        uint16_t ir1;
        uint16_t copcon;
        bool stops;
    } cases[] = {
        {0x0000, 0, true}, {0x0000, 2, true},
        {0x002E, 2, true},                      // COPCON itself: the copper cannot free itself
        {0x003E, 2, true},
        {0x0040, 0, true}, {0x0040, 2, false},  // BLTCON0
        {0x0058, 0, true}, {0x0058, 2, false},  // BLTSIZE
        {0x007E, 0, true}, {0x007E, 2, false},  // DSKSYNC
        {0x0080, 0, false},                     // COP1LCH
        {0xFE40, 0, true}, {0xFE40, 2, false},  // upper bits ignored: 0x040
        {0x0E96, 0, false},                     // 0x096 DMACON (a clear of nothing)
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        log_lines.clear();
        m->log_fn = capture;
        put(m, LIST0, {c.ir1, 0x0000, COP2LCL, 0x0002, END1, END2});
        copper_dma(m);
        custom_write(m, COPCON, c.copcon, 0);
        start_at(m, LIST0, 0);
        copper_run(m, 0x40, LINE_END);
        unsigned reg = c.ir1 & 0x1FE;
        if (c.stops) {
            EXPECT_EQ(m->copper.cop_state, COPPER_STOPPED) << std::hex << c.ir1;
            EXPECT_EQ(m->copper.cop_pc, LIST0 + 4);
            EXPECT_EQ(m->copper.cop2lc, 0u);
            char expected[64];
            snprintf(expected, sizeof expected, "copper stopped on a MOVE to 0x%03X", reg);
            EXPECT_EQ(copper_reports(), std::vector<std::string>{expected});
        } else {
            EXPECT_EQ(m->copper.cop_state, COPPER_WAITING) << std::hex << c.ir1;
            EXPECT_EQ(m->copper.cop2lc, 2u);
            EXPECT_TRUE(copper_reports().empty());
        }
    }
}

// A stopped copper stays stopped for the rest of the frame; the next frame
// start runs the list again and the stop is not reported a second time.
TEST(Copper, StopLastsUntilTheRestartAndReportsOnce)
{
    MachineHarness h;
    Machine *m = h.m;
    log_lines.clear();
    m->log_fn = capture;
    put(m, LIST0, {COP2LCL, 0x0100, BLTSIZE, 0x0041, COP2LCL, 0x0200, END1, END2});
    set_lc(m, COP1LCH, LIST0);
    copper_dma(m);
    for (int frame = 0; frame < 3; frame++) {
        custom_write(m, COP2LCL, 0, 0);
        sched_catch_up(m, (uint64_t)frame * SCHED_FRAME_UNITS + 1);  // frame start: restart at COP1LC
        sched_catch_up(m, (uint64_t)frame * SCHED_FRAME_UNITS + 300 * SCHED_LINE_UNITS);
        EXPECT_EQ(m->copper.cop_state, COPPER_STOPPED);
        EXPECT_EQ(m->copper.cop_pc, LIST0 + 8);
        EXPECT_EQ(m->copper.cop2lc, 0x100u);  // the MOVE after the stop never ran
    }
    EXPECT_EQ(copper_reports(), std::vector<std::string>{"copper stopped on a MOVE to 0x058"});
    bool key_noted = false;
    for (uint32_t i = 0; i < m->log_key_count; i++) key_noted |= m->log_keys[i] == 0x70000058u;
    EXPECT_TRUE(key_noted);
}

// Every frame start restarts the copper at COP1LC as it stands then; a new
// COP1LC alone does not move a running copper.
TEST(Copper, FrameStartRestartsAtCop1lc)
{
    MachineHarness h;
    Machine *m = h.m;
    put(m, LIST0, {COP2LCL, 0x0100, 0x0000, 0x0000});  // the MOVE to 0x000 stops it
    put(m, LIST1, {COP2LCL, 0x0200, END1, END2});
    set_lc(m, COP1LCH, LIST0);
    copper_dma(m);
    sched_catch_up(m, 10 * SCHED_LINE_UNITS);
    EXPECT_EQ(m->copper.cop2lc, 0x100u);
    EXPECT_EQ(m->copper.cop_state, COPPER_STOPPED);

    custom_write(m, COP2LCL, 0, 0);
    set_lc(m, COP1LCH, LIST1);
    sched_catch_up(m, SCHED_FRAME_UNITS - 1);
    EXPECT_EQ(m->copper.cop2lc, 0u);
    EXPECT_EQ(m->copper.cop_pc, LIST0 + 8);

    sched_catch_up(m, SCHED_FRAME_UNITS + 2 * 2);  // line 0, clocks 0-1: first word only
    EXPECT_EQ(m->copper.cop2lc, 0u);
    EXPECT_EQ(m->copper.cop_pc, LIST1);
    sched_catch_up(m, SCHED_FRAME_UNITS + 2 * 3);  // the slot at 2 writes
    EXPECT_EQ(m->copper.cop2lc, 0x200u);
    EXPECT_EQ(m->copper.cop_pc, LIST1 + 4);
    sched_catch_up(m, SCHED_FRAME_UNITS + 5 * SCHED_LINE_UNITS);
    EXPECT_EQ(m->copper.cop_state, COPPER_WAITING);
    EXPECT_EQ(m->copper.cop_pc, LIST1 + 8);
}

// COPJMP1/COPJMP2 written or read by the CPU, or written by the copper itself,
// restart it at COP1LC/COP2LC from the next slot, whatever it was doing.
TEST(Copper, JumpStrobes)
{
    enum How { CPU_WRITE, CPU_READ, COPPER_MOVE };
    struct Case {
        How how;
        uint32_t reg;
        uint16_t waiting_on;   // the instruction the copper stands on: a WAIT, or a protected MOVE (stopped)
        int strobe_at;         // beam position of the CPU's strobe
        uint16_t intreq;       // which list ran: list 1 sets SOFT, list 2 TBE
        int write_at;
    } cases[] = {
        {CPU_WRITE, COPJMP2, 0xFF01, 0x40, INTF_TBE, 0x42},
        {CPU_READ, COPJMP2, 0xFF01, 0x40, INTF_TBE, 0x42},
        {CPU_WRITE, COPJMP1, 0xFF01, 0x40, INTF_SOFT, 0x42},
        {CPU_READ, COPJMP1, 0xFF01, 0x40, INTF_SOFT, 0x42},
        {CPU_WRITE, COPJMP2, 0x0000, 0x40, INTF_TBE, 0x42},  // a stopped copper
        {CPU_WRITE, COPJMP2, 0x0000, 0x41, INTF_TBE, 0x44},  // strobed at an odd clock: the next slot is even
        {COPPER_MOVE, COPJMP2, 0, 0, INTF_TBE, 0x06},      // MOVE COPJMP2 writes at 2; list 2 fetches at 4 and 6
        {COPPER_MOVE, COPJMP1, 0, 0, INTF_SOFT, 0x06},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        Machine *m = h.m;
        constexpr int LINE = 0x40;
        put(m, LIST1, {INTREQ, SETCLR | INTF_SOFT, END1, END2});
        put(m, LIST2, {INTREQ, SETCLR | INTF_TBE, END1, END2});
        if (c.how == COPPER_MOVE) put(m, LIST0, {(uint16_t)c.reg, 0, END1, END2});
        else put(m, LIST0, {c.waiting_on, 0xFFFE, END1, END2});
        set_lc(m, COP2LCH, LIST2);
        copper_dma(m);
        start_at(m, LIST0, 0);
        set_lc(m, COP1LCH, LIST1);
        copper_run(m, LINE, c.strobe_at);
        if (c.how == CPU_WRITE) custom_write(m, c.reg, 0, 0);
        if (c.how == CPU_READ) {
            EXPECT_EQ(custom_read(m, c.reg), 0);
        }
        copper_run(m, LINE, c.write_at);
        EXPECT_EQ(m->paula.intreq, 0) << std::hex << c.reg << " " << c.how;
        copper_run(m, LINE, c.write_at + 1);
        EXPECT_EQ(m->paula.intreq, c.intreq) << std::hex << c.reg << " " << c.how;
    }
}

// Without COPEN or DMAEN the copper keeps pace with the beam, so switched on
// mid-line it resumes at the beam's position; a copper that switches itself
// off stops at once.
TEST(Copper, DmaSwitchesTheCopper)
{
    MachineHarness h;
    Machine *m = h.m;
    put(m, LIST0, {COP2LCL, 2, DMACON, DMAF_COPEN, COP2LCL, 4, END1, END2});
    start_at(m, LIST0, 0);
    custom_write(m, DMACON, SETCLR | DMAF_COPEN, 0);  // DMAEN still off
    copper_run(m, 0x40, 0x95);
    EXPECT_EQ(m->copper.cop_x, 0x96);
    EXPECT_EQ(m->copper.cop2lc, 0u);
    custom_write(m, DMACON, SETCLR | DMAF_DMAEN, 0);
    copper_run(m, 0x40, 0x98);  // first word at 0x96
    EXPECT_EQ(m->copper.cop2lc, 0u);
    copper_run(m, 0x40, 0x99);  // second word and the write at 0x98
    EXPECT_EQ(m->copper.cop2lc, 2u);
    copper_run(m, 0x40, LINE_END);  // its MOVE to DMACON at 0x9C ends it
    EXPECT_EQ(m->paula.dmacon & DMAF_COPEN, 0);
    EXPECT_EQ(m->copper.cop_pc, LIST0 + 8);  // nothing fetched after it
    EXPECT_EQ(m->copper.cop_x, 228);
    EXPECT_EQ(m->copper.cop2lc, 2u);
}

// A guest program points COP1LC at its list, strobes COPJMP1 and turns on
// copper DMA; each frame the list sets colours, raises COPER on line 0x60
// and, through COPJMP2 and the usual PAL wrap, on line 300. The guest polls
// INTREQR and notes the beam for each.
TEST(Copper, GuestListRunsEveryFrame)
{
    MachineHarness h;
    Machine *m = h.m;
    h.load(MachineHarness::ORG, guest_copper_frame, guest_copper_frame_size);
    for (int f = 0; f < 4; f++) ASSERT_EQ(amiga_run_frame(m), 0);
    // The first call covers line 0 of frame 1, each later one a whole frame.
    uint32_t count = h.long_at(0x2000);
    ASSERT_EQ(count, 6u);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t beam = h.long_at(0x2100 + 4 * i);  // VPOSR:VHPOSR
        int line = (int)((beam >> 16 & 1) << 8 | (beam >> 8 & 0xFF));
        int hpos = (int)(beam & 0xFF);
        EXPECT_EQ(line, i % 2 ? 300 : 0x60) << i;
        EXPECT_GT(hpos, 4) << i;  // the MOVE to INTREQ writes at clock 4
        EXPECT_LT(hpos, 40) << i;
    }
    EXPECT_EQ(m->denise.palette[0], 0xFF0000u);
    EXPECT_EQ(m->denise.palette[1], 0x00FF00u);
    EXPECT_EQ(m->denise.palette[2], 0x0000FFu);
    EXPECT_EQ(m->denise.palette[3], 0u);  // skipped by the SKIP
    EXPECT_EQ(m->copper.cop2lc, h.long_at(0x2008));
    EXPECT_EQ(m->copper.cop1lc, h.long_at(0x200C));
    // The call ends in line 0 of the next frame: restarted at list 1, the
    // copper waits for line 0x60 again.
    EXPECT_EQ(m->copper.cop_state, COPPER_WAITING);
    EXPECT_EQ(m->copper.cop_ir1, 0x6001);
    EXPECT_EQ(m->copper.cop_pc, h.long_at(0x200C) + 8);
    EXPECT_EQ(m->paula.dmacon, DMAF_DMAEN | DMAF_COPEN);
}

// The CPU runs past the copper's quiet moves and the copper reads its words
// later: the words it reads ahead are watched, so a run in slices must draw
// what a run that brings the chips up to date before every instruction draws.
TEST(Copper, ListRewrittenByTheCpuReadsAsIfTheChipsRanBeforeEveryInstruction)
{
    constexpr uint32_t FRAMES = 20;
    MachineHarness sliced, stepped;
    for (MachineHarness *h : {&sliced, &stepped}) h->load(MachineHarness::ORG, guest_copper_rewrite, guest_copper_rewrite_size);
    std::set<uint32_t> colours;
    int differing = 0;
    for (uint32_t f = 0; f < FRAMES; f++) {
        ASSERT_EQ(amiga_run_frame(sliced.m), 0);
        interp_bind(stepped.m);
        while (stepped.m->frame_count < sliced.m->frame_count) interp_run(stepped.m, 1, UINT64_MAX);
        // The frame just ended: one colour per line of the list, as the copper read it.
        for (int line = 0x31; line < 0x30 + 200; line++) {
            int row = 2 * (line - 25);
            colours.insert(sliced.m->frame[row][100]);
            differing += std::memcmp(sliced.m->frame[row], stepped.m->frame[row], sizeof sliced.m->frame[row]) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours.size(), 1000u) << "the CPU's writes reach the copper";
}
