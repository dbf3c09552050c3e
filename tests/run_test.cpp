// The frame loop with guest programs: frames, cycles and instruction counts,
// vertical-blank interrupts, the one-instruction interrupt delay, STOP and
// the fatal latch.
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "machine_harness.h"
#include "sched.h"

#include "m68k.h"

#include <gtest/gtest.h>

TEST(Run, FramesAdvanceTheClockByWholeFrames)
{
    MachineHarness h;
    h.load(MachineHarness::ORG, guest_run_loop, guest_run_loop_size);
    for (uint32_t f = 1; f <= 5; f++) {
        ASSERT_EQ(amiga_run_frame(h.m), 0);
        EXPECT_EQ(h.m->frame_count, f);
        // The loop stops within the line in which the next frame began.
        EXPECT_GE(h.m->cycles, (f - 1) * SCHED_FRAME_UNITS);
        EXPECT_LT(h.m->cycles, (f - 1) * SCHED_FRAME_UNITS + SCHED_LINE_UNITS + 64);
    }
    // Every pass of the two-instruction loop costs the same CPU cycles: measure
    // one pass on a fresh machine; the frames then hold a whole number of them.
    MachineHarness one;
    one.load(MachineHarness::ORG, guest_run_loop, guest_run_loop_size);
    interp_run(one.m, 2, UINT64_MAX);
    uint64_t pass = one.m->cycles * 2 + one.m->half_cycle;
    uint64_t cycles2 = h.m->cycles * 2 + h.m->half_cycle;
    EXPECT_EQ(cycles2, h.m->insns / 2 * pass + (h.m->insns & 1) * m68k_base_cycles(0x5280));
    EXPECT_EQ(h.m->cpu.d[0], h.m->insns / 2 + (h.m->insns & 1));
}

TEST(Run, VerticalBlankHandlerCountsFrames)
{
    MachineHarness h;
    h.load(MachineHarness::ORG, guest_run_vertb, guest_run_vertb_size);
    for (int f = 0; f < 10; f++) ASSERT_EQ(amiga_run_frame(h.m), 0);
    // Installed during frame 1; the VERTBs of frames 2-9 are taken (frame 10 begins
    // as the tenth call ends, its interrupt waits for the next call).
    EXPECT_EQ(h.long_at(0x2000), 8u);
    EXPECT_GT(h.long_at(0x2004), 10000u);
}

TEST(Run, InterruptIsTakenOneInstructionLate)
{
    MachineHarness h;
    h.load(MachineHarness::ORG, guest_run_delay, guest_run_delay_size);
    // The first call ends as frame 1 begins, one line in; the second runs it.
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.long_at(0x2000), 1u);  // k+1 ran
    EXPECT_EQ(h.long_at(0x2004), 0u);  // k+2 did not
}

TEST(Run, StoppedCpuWakesAtTheNextVerticalBlank)
{
    MachineHarness h;
    // stop #$2000 ; bra.s * ; handler: move.l #1,$2000 ; move.w #$7fff,$dff09a ; rte
    h.words(MachineHarness::ORG, {0x4E72, 0x2000, 0x60FE});
    h.words(0x3000, {0x23FC, 0x0000, 0x0001, 0x0000, 0x2000, 0x33FC, 0x7FFF, 0x00DF, 0xF09A, 0x4E73});
    h.vector(24 + 3, 0x3000);
    custom_write(h.m, INTENA, 0xC020, 0);
    ASSERT_EQ(amiga_run_frame(h.m), 0);  // frame 1 begins at time 0: VERTB is pending at once
    EXPECT_EQ(h.long_at(0x2000), 1u);
    EXPECT_EQ(h.m->cpu.stopped, 0);
    EXPECT_EQ(h.m->cpu.pc, MachineHarness::ORG + 4u);
}

TEST(Run, StoppedCpuIdlesWholeLines)
{
    MachineHarness h;
    h.words(MachineHarness::ORG, {0x4E72, 0x2700});  // stop with everything masked
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.m->cpu.stopped, 1);
    EXPECT_EQ(h.m->insns, 1u);
    EXPECT_EQ(h.m->cycles % SCHED_LINE_UNITS, 0u);
}

TEST(Run, FatalStopsTheFrame)
{
    MachineHarness h;
    h.words(MachineHarness::ORG, {0x60FE});
    amiga_fatal(h.m, "already broken");
    EXPECT_NE(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.m->insns, 0u);
    EXPECT_EQ(h.m->done, 0u);
}

TEST(Run, FatalDuringAFrameStopsItAtOnce)
{
    MachineHarness h;
    // moveq #0,d0 ; loop: addq.l #1,d0 ; cmp.l #5000,d0 ; bne.s loop ;
    // then a jump into the trap range at a vector no library implements.
    h.words(MachineHarness::ORG, {0x7000, 0x5280, 0x0C80, 0x0000, 0x1388, 0x66F6, 0x4EF9, 0x00F0, 0x0000});
    ASSERT_EQ(amiga_run_frame(h.m), 0);  // frame 1 begins one line in
    EXPECT_NE(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.m->cpu.d[0], 5000u);
    EXPECT_EQ(h.m->frame_count, 1u);
    EXPECT_LT(h.m->cycles, SCHED_FRAME_UNITS);
    EXPECT_STREQ(h.m->fatal_msg, "exec.library LVO -0 (0x000) is not implemented, called from 0x000000");
}

// A double fault halts the CPU for good: interrupts do not wake it, the
// frames run on without instructions.
TEST(Run, DoubleFaultHaltsThroughInterrupts)
{
    MachineHarness h;
    // jmp $1101: an odd PC, whose address-error handler is odd as well
    h.words(MachineHarness::ORG, {0x4EF9, 0x0000, 0x1101});
    h.vector(3, 0x3001);
    // handler: addq.l #1,$2000 ; move.w #$20,$dff09c ; rte
    h.words(0x3000, {0x52B9, 0x0000, 0x2000, 0x33FC, 0x0020, 0x00DF, 0xF09C, 0x4E73});
    h.vector(24 + 3, 0x3000);
    h.m->cpu.sr = 0x2000;
    custom_write(h.m, INTENA, 0xC020, 0);
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.m->cpu.halted, 1);
    uint64_t insns = h.m->insns;
    for (int f = 0; f < 5; f++) ASSERT_EQ(amiga_run_frame(h.m), 0);
    EXPECT_EQ(h.m->frame_count, 6u);
    EXPECT_EQ(h.m->insns, insns);
    EXPECT_EQ(h.m->cpu.halted, 1);
    EXPECT_EQ(h.m->cpu.stopped, 0);
    EXPECT_EQ(h.long_at(0x2000), 0u);
    interp_interrupt(h.m, 3);
    EXPECT_EQ(h.m->cpu.halted, 1);
    EXPECT_NE(h.m->cpu.pc, 0x3000u);
}
