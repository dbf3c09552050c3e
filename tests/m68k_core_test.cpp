// The interpreter's frame: table integrity, reset, register transfer, STOP
// state, cycle accounting and the exception frames every group relies on.
#include "m68k_fixture.h"
#include "m68k_internal.h"

TEST_F(CpuTest, OpcodeTableHasNoConflicts)
{
    EXPECT_EQ(m68k_table_conflicts, 0u);
}

TEST_F(CpuTest, ResetLoadsStackAndPcFromVectors)
{
    EXPECT_EQ(a(7), STACK);
    EXPECT_EQ(pc(), ORG);
    EXPECT_EQ(sr(), 0x2700u);
}

TEST_F(CpuTest, StackPointersFollowSupervisorAndMasterBits)
{
    m68k_set_reg(M68K_REG_USP, 0x5000);
    m68k_set_reg(M68K_REG_MSP, 0x6000);
    set_sr(0x0000);  // user
    EXPECT_EQ(a(7), 0x5000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
    set_sr(0x3000);  // supervisor, master
    EXPECT_EQ(a(7), 0x6000u);
    set_sr(0x2000);  // supervisor, interrupt
    EXPECT_EQ(a(7), STACK);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x5000u);
}

TEST_F(CpuTest, MoveCopiesAndSetsFlags)
{
    // move.l d1,d2 ; move.b d1,(a0)+ ; move.w (a0),d3
    code({0x2401, 0x10C1, 0x3610});
    set_d(1, 0x80000080);
    set_a(0, 0x3000);
    step();
    EXPECT_EQ(d(2), 0x80000080u);
    EXPECT_EQ(ccr(), 0x08u);  // N
    step();
    EXPECT_EQ(flatmem[0x3000], 0x80);
    EXPECT_EQ(a(0), 0x3001u);
    step();
    EXPECT_EQ(d(3) & 0xFFFF, 0x0000u);  // (0x3001) and (0x3002) are zero
    EXPECT_EQ(ccr(), 0x04u);            // Z
}

TEST_F(CpuTest, IllegalOpcodeTakesFormat0FrameAtTheInstruction)
{
    flatmem_write32(4 * 4, 0x2000);  // illegal instruction vector
    code({0x4AFC});
    set_ccr(0x1F);
    step();
    EXPECT_EQ(pc(), 0x2000u);
    EXPECT_EQ(a(7), STACK - 8);
    EXPECT_EQ(flatmem_read16(STACK - 8), 0x271Fu);      // old SR
    EXPECT_EQ(flatmem_read32(STACK - 6), ORG);          // the illegal instruction
    EXPECT_EQ(flatmem_read16(STACK - 2), 0x0010u);      // format 0, vector 4
}

TEST_F(CpuTest, OddProgramCounterIsAnAddressError)
{
    flatmem_write32(3 * 4, 0x2000);
    m68k_set_reg(M68K_REG_PC, 0x1001);
    step();
    EXPECT_EQ(pc(), 0x2000u);
    EXPECT_EQ(flatmem_read16(a(7) + 6), 0xA00Cu);  // format A, vector 3
    EXPECT_EQ(flatmem_read32(a(7) + 16), 0x1001u); // fault address
}

TEST_F(CpuTest, StoppedCpuConsumesTheBudget)
{
    code({0x2401});
    m68k_set_stopped(M68K_STOPPED);
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(pc(), ORG);
    m68k_set_stopped(0);
    step();
    EXPECT_EQ(pc(), ORG + 2);
}

TEST_F(CpuTest, AddressesLeaveTheCpuMaskedTo24Bits)
{
    // move.b d0,(a0) with a0 = 0xFF003000 writes 0x003000
    code({0x1080});
    set_d(0, 0x5A);
    set_a(0, 0xFF003000);
    step();
    EXPECT_EQ(flatmem[0x3000], 0x5A);
}

TEST_F(CpuTest, ResetCyclesArePendingUntilCleared)
{
    flatmem_write32(4, ORG);
    m68k_pulse_reset();
    EXPECT_GT(m68k_reset_cycles(), 0u);
    m68k_clear_reset_cycles();
    EXPECT_EQ(m68k_reset_cycles(), 0u);
    EXPECT_EQ(m68k_exception_cycles(24 + 3), 30u);
}
