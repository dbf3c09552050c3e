// The beam scheduler: line and position arithmetic, frame starts and the
// line-end work.
#include "custom_regs.h"
#include "machine_harness.h"
#include "sched.h"

#include <gtest/gtest.h>

TEST(Sched, LineAndPosition)
{
    struct Case {
        uint64_t t;
        int line, hpos;
    } cases[] = {
        {0, 0, 0},
        {453, 0, 226},
        {454, 1, 0},
        {142102ull * 7 + 454 * 5, 5, 0},
        {142102ull - 1, 312, 226},
        {142102ull, 0, 0},
    };
    for (const Case &c : cases) {
        // The null machine means both results must come from the time alone.
        EXPECT_EQ(sched_line(nullptr, c.t), c.line) << c.t;
        EXPECT_EQ(sched_hpos(nullptr, c.t), c.hpos) << c.t;
    }
}

TEST(Sched, VerticalBlankOncePerFrameAtLineZero)
{
    MachineHarness h;
    Machine *m = h.m;
    sched_catch_up(m, 1);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->paula.intreq & INTF_VERTB, INTF_VERTB);
    // Clearing the request by hand lets the later checks tell a new VERTB from the old one.
    m->paula.intreq = 0;
    // The target is exclusive for frame starts: reaching the boundary leaves frame 2 unbegun, and
    // one unit more begins it.
    sched_catch_up(m, SCHED_FRAME_UNITS);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->paula.intreq, 0);
    sched_catch_up(m, SCHED_FRAME_UNITS + 1);
    EXPECT_EQ(m->frame_count, 2u);
    EXPECT_EQ(m->paula.intreq & INTF_VERTB, INTF_VERTB);
    EXPECT_EQ(m->done, SCHED_FRAME_UNITS + 1);
}

TEST(Sched, CatchUpNeverGoesBackAndStopsOnFatal)
{
    MachineHarness h;
    Machine *m = h.m;
    sched_catch_up(m, 1000);
    sched_catch_up(m, 500);
    EXPECT_EQ(m->done, 1000u);
    amiga_fatal(m, "stop");
    sched_catch_up(m, 5000);
    EXPECT_EQ(m->done, 1000u);
}

TEST(Sched, AudioCarryKeepsTheOddUnit)
{
    MachineHarness h;
    Machine *m = h.m;
    // Three units are one pair with one left over; the fourth unit completes the second pair.
    sched_catch_up(m, 3);
    EXPECT_EQ(m->paula.cc_carry, 1u);
    sched_catch_up(m, 4);
    EXPECT_EQ(m->paula.cc_carry, 0u);
}

TEST(Sched, LineEndWorkRunsWhenTheLineCompletes)
{
    MachineHarness h;
    Machine *m = h.m;
    sched_catch_up(m, 453);
    EXPECT_EQ(m->cia_b.tod, 0u);  // horizontal sync counts CIA-B's time of day
    sched_catch_up(m, 454);
    EXPECT_EQ(m->cia_b.tod, 1u);
    // One call across two line ends must count both, from 1 to 3.
    sched_catch_up(m, 454 * 3);
    EXPECT_EQ(m->cia_b.tod, 3u);
}
