// CPU glue: register transfer, stop conditions, cycles to units with the odd
// cycle carried, and interrupt entry.
#include "custom.h"
#include "custom_regs.h"
#include "interp.h"
#include "machine_harness.h"
#include "mem.h"

#include "m68k.h"

#include <gtest/gtest.h>

// moveq #1,d0 repeated; its cycle count comes from the interpreter's table.
static void fill_moveq(MachineHarness &h, int count)
{
    for (int i = 0; i < count; i++) h.words(MachineHarness::ORG + 2 * i, {0x7001});
}

TEST(Interp, CyclesBecomeUnitsWithTheOddCycleCarried)
{
    MachineHarness h;
    fill_moveq(h, 100);
    unsigned c = m68k_base_cycles(0x7001);
    uint64_t expected_units = 0;
    unsigned carry = 0;
    for (int i = 1; i <= 100; i++) {
        interp_run(h.m, 1, UINT64_MAX);
        unsigned t = c + carry;
        expected_units += t / 2;
        carry = t % 2;
        ASSERT_EQ(h.m->cycles, expected_units) << i;
    }
    EXPECT_EQ(h.m->cycles * 2 + h.m->half_cycle, 100u * c);
    EXPECT_EQ(h.m->insns, 100u);
}

TEST(Interp, RegistersRoundTripThroughTheInterpreter)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    for (int i = 0; i < 8; i++) c.d[i] = 0x11111111u * (i + 1);
    for (int i = 0; i < 7; i++) c.a[i] = 0x01010100u * (i + 1);
    c.a[7] = 0x7000;
    c.other_sp = 0x6000;
    c.sr = 0x0000;  // user mode: a[7] is USP, other_sp the supervisor stack
    c.x = 1;
    c.z = 1;
    c.pc = 0x1234;
    interp_run(h.m, 0, UINT64_MAX);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x7000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), 0x6000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x0014u);
    EXPECT_EQ(c.a[7], 0x7000u);
    EXPECT_EQ(c.other_sp, 0x6000u);
    EXPECT_EQ(c.d[7], 0x88888888u);
    EXPECT_EQ(c.pc, 0x1234u);
    EXPECT_EQ(c.x, 1);
    EXPECT_EQ(c.z, 1);
}

// The fatal report's register lines: the status register carries the flag
// bytes in its low bits.
TEST(Interp, RegisterReportLines)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    for (int i = 0; i < 8; i++) c.d[i] = 0x10000000u * (i + 1) + 0xD0u + i;
    for (int i = 0; i < 8; i++) c.a[i] = 0x00A00000u + 0x100u * i;
    c.pc = 0x00C0FFEE;
    c.sr = 0x2700;
    c.x = 1;
    c.z = 1;
    c.c = 1;
    h.m->frame_count = 1234;
    char out[INTERP_REPORT_MAX];
    interp_register_report(h.m, out, sizeof out);
    EXPECT_STREQ(out, "  PC C0FFEE SR 2715  frame 1234\n"
                      "  D 100000D0 200000D1 300000D2 400000D3 500000D4 600000D5 700000D6 800000D7\n"
                      "  A 00A00000 00A00100 00A00200 00A00300 00A00400 00A00500 00A00600 00A00700\n");
}

TEST(Interp, TrapRangePcReturnsAtOnce)
{
    MachineHarness h;
    h.m->cpu.pc = 0xF00010;
    interp_run(h.m, 1000, UINT64_MAX);
    EXPECT_EQ(h.m->insns, 0u);
    EXPECT_EQ(h.m->cpu.pc, 0xF00010u);
}

TEST(Interp, HookStopsALaterInstructionButNotTheFirst)
{
    MachineHarness h;
    fill_moveq(h, 10);
    uint32_t hooked = MachineHarness::ORG + 4;
    int64_t bit = interp_hook_bit(hooked);
    h.m->hook_bits[bit / 32] |= 1u << (bit % 32);
    h.m->hook_count = 1;
    interp_run(h.m, 1000, UINT64_MAX);
    EXPECT_EQ(h.m->cpu.pc, hooked);  // stopped before the hooked instruction
    EXPECT_EQ(h.m->insns, 2u);
    interp_run(h.m, 1000, 100);      // a batch starting on it executes it
    EXPECT_GT(h.m->insns, 2u);
}

TEST(Interp, HookBitIndex)
{
    EXPECT_EQ(interp_hook_bit(0x000100), 0x80);
    EXPECT_EQ(interp_hook_bit(0xC00000), 0x100000);
    EXPECT_EQ(interp_hook_bit(0xC7FFFE), 0x13FFFF);
    EXPECT_EQ(interp_hook_bit(0x200000), -1);
    EXPECT_EQ(interp_hook_bit(0x000101), -1);
}

TEST(Interp, StopsAtTheLimit)
{
    MachineHarness h;
    fill_moveq(h, 100);
    interp_run(h.m, 1000, 10);
    EXPECT_GE(h.m->cycles, 10u);
    EXPECT_LT(h.m->insns, 100u);
}

TEST(Interp, InterruptFromUserModeUsesTheSupervisorStack)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    c.sr = 0x0000;
    c.n = 1;
    c.a[7] = 0x7000;      // user stack
    c.other_sp = 0x9000;  // supervisor stack
    c.pc = 0x4444;
    h.vector(24 + 3, 0x5000);
    interp_interrupt(h.m, 3);
    EXPECT_EQ(c.a[7], 0x9000u - 8);
    EXPECT_EQ(c.other_sp, 0x7000u);
    EXPECT_EQ(h.word_at(0x9000 - 8), 0x0008);           // old SR
    EXPECT_EQ(h.long_at(0x9000 - 6), 0x4444u);          // old PC
    EXPECT_EQ(h.word_at(0x9000 - 2), (24 + 3) * 4);     // format 0, vector offset
    EXPECT_EQ(c.pc, 0x5000u);
    EXPECT_EQ(c.sr, 0x2300);
    EXPECT_EQ(c.n, 1);                                  // flags unchanged
    EXPECT_EQ(h.m->cycles, 15u);
}

TEST(Interp, InterruptEndsStopAndClearsTrace)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    c.sr = 0xA000;  // trace, supervisor
    c.stopped = 1;
    h.vector(24 + 6, 0x5000);
    interp_interrupt(h.m, 6);
    EXPECT_EQ(c.stopped, 0);
    EXPECT_EQ(c.sr, 0x2600);
    EXPECT_EQ(c.ipl_seen, 6);
}

TEST(Interp, NowDatesAnAccessAtTheEndOfItsInstruction)
{
    MachineHarness h;
    h.m->cycles = 100;
    EXPECT_EQ(amiga_now(h.m), 100u);
    // move.w d0,$dff180: the catch-up before the write sees the instruction's end.
    h.words(MachineHarness::ORG, {0x33C0, 0x00DF, 0xF180});
    interp_run(h.m, 1, UINT64_MAX);
    EXPECT_EQ(h.m->done, 100u + m68k_base_cycles(0x33C0) / 2);
}

// Each machine runs on its own memory and registers, whichever ran last.
TEST(Interp, TwoMachinesSteppedAlternatelyKeepTheirOwnResults)
{
    MachineHarness a, b;
    // loop: move.l d0,$2000 ; addq.l #1,d0 (subq.l in b) ; bra.s loop
    a.words(MachineHarness::ORG, {0x23C0, 0x0000, 0x2000, 0x5280, 0x60F6});
    b.words(MachineHarness::ORG, {0x23C0, 0x0000, 0x2000, 0x5380, 0x60F6});
    for (int round = 0; round < 50; round++) {
        interp_run(a.m, 30, UINT64_MAX);
        interp_run(b.m, 30, UINT64_MAX);
    }
    EXPECT_EQ(a.m->insns, 1500u);
    EXPECT_EQ(b.m->insns, 1500u);
    EXPECT_EQ(a.m->cpu.d[0], 500u);
    EXPECT_EQ(b.m->cpu.d[0], 0u - 500u);
    EXPECT_EQ(a.long_at(0x2000), 499u);  // stored before the last count
    EXPECT_EQ(b.long_at(0x2000), 0u - 499u);
}

// Every register of the CPU survives the transfers, the stack pointers by
// the S and M bits that select them.
TEST(Interp, SystemRegistersRoundTrip)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    c.sr = 0x3000;  // supervisor on the master stack
    c.a[7] = 0x7000;      // MSP
    c.other_sp = 0x6000;  // USP
    c.msp = 0x5000;       // the interrupt stack, not selected
    c.vbr = 0x4000;
    c.cacr = 1;
    c.sfc = 5;
    c.dfc = 2;
    interp_run(h.m, 0, UINT64_MAX);
    EXPECT_EQ(m68k_get_reg(M68K_REG_MSP), 0x7000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x6000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), 0x5000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_VBR), 0x4000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR) & 0xF700, 0x3000u);
    // move #$4000,sr: user mode with T0 set; the user stack is now A7.
    h.words(MachineHarness::ORG, {0x46FC, 0x4000});
    c.pc = MachineHarness::ORG;
    interp_run(h.m, 1, UINT64_MAX);
    EXPECT_EQ(c.sr, 0x4000);
    EXPECT_EQ(c.a[7], 0x6000u);
    EXPECT_EQ(c.other_sp, 0x5000u);  // supervisor mode would use the interrupt stack
    EXPECT_EQ(c.msp, 0x7000u);
    EXPECT_EQ(c.vbr, 0x4000u);
    EXPECT_EQ(c.cacr, 1u);
    EXPECT_EQ(c.sfc, 5);
    EXPECT_EQ(c.dfc, 2);
}

// With M set the frame goes on the master stack and a throwaway frame on
// the interrupt stack, where the handler runs; the vector comes through VBR.
TEST(Interp, InterruptOnTheMasterStackLeavesAThrowawayFrame)
{
    MachineHarness h;
    CpuState &c = h.m->cpu;
    c.sr = 0x3000;
    c.a[7] = 0x7000;  // MSP
    c.msp = 0x9000;   // ISP
    c.vbr = 0x4000;
    c.pc = 0x4444;
    mem_write32(h.m, 0x4000 + (24 + 2) * 4, 0x5000);
    interp_interrupt(h.m, 2);
    EXPECT_EQ(c.sr, 0x2200);
    EXPECT_EQ(c.pc, 0x5000u);
    EXPECT_EQ(c.a[7], 0x9000u - 8);
    EXPECT_EQ(c.msp, 0x7000u - 8);
    EXPECT_EQ(h.word_at(0x7000 - 8), 0x3000);               // on the master stack: format 0
    EXPECT_EQ(h.word_at(0x7000 - 2), (24 + 2) * 4);
    EXPECT_EQ(h.word_at(0x9000 - 8), 0x3000);               // throwaway: the same SR, S set
    EXPECT_EQ(h.long_at(0x9000 - 6), 0x4444u);
    EXPECT_EQ(h.word_at(0x9000 - 2), 0x1000 | (24 + 2) * 4);
}
