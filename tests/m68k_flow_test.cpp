// Program flow and system control: branches, DBcc/Scc/TRAPcc, calls and
// returns, exception frames, RTE, STOP/RESET, MOVEC/MOVES, privilege and
// trace. Expected values are worked out by hand from the 68020's documented
// behaviour; encodings checked with m68k-linux-gnu-as -m68020.
#include "m68k_fixture.h"
#include "m68k_internal.h"

#include <vector>

namespace {

using Words = std::vector<uint16_t>;

// Adds to the fixture what exception tests need: loading from run-time word lists, filling vector
// slots, dropping to user mode and checking stack frames. A test usually writes vectors and
// registers, loads code at ORG, steps, then compares PC, SR, A7 and the frame. CPU and memory are
// set up afresh per test, not per table row, so loops must restore SR before A7: the current SR
// decides which stack pointer A7 is.
class FlowTest : public CpuTest {
protected:
    // Kept apart from ORG and the stacks, so PC equal to HANDLER shows that an exception was
    // taken. Tests stop on arrival; no handler code is placed here.
    static constexpr uint32_t HANDLER = 0x2000;
    static constexpr uint32_t USER_STACK = 0x8000;

    // Does what code() does for a Words from a table, since code() accepts just an initializer
    // list. It changes memory and PC but not SR, A7 or flags, so those may be set before or after.
    // Words left by a longer previous row stay in memory behind a shorter one.
    void load(const Words &w, uint32_t at = ORG)
    {
        for (size_t i = 0; i < w.size(); i++) flatmem_write16(at + 2 * (uint32_t)i, w[i]);
        m68k_set_reg(M68K_REG_PC, at);
    }

    // The slot address uses VBR as it is at the time of the call, so a test that moves VBR must do
    // so first. With VBR 0x400, vector 37 lands at 0x400 + 37 * 4 = 0x494.
    void vector(unsigned v, uint32_t handler) { flatmem_write32(m68k_get_reg(M68K_REG_VBR) + v * 4, handler); }

    // User mode with the user stack at USER_STACK; the interrupt stack stays at STACK.
    void enter_user(uint32_t sr = 0)
    {
        // USP is filled in while the CPU is still in supervisor mode; the SR write then clears S
        // and A7 becomes USER_STACK. If the caller passes an SR with S set, the CPU stays in
        // supervisor mode and A7 is unchanged.
        m68k_set_reg(M68K_REG_USP, USER_STACK);
        set_sr(sr);
    }

    // Checks a format 0 frame at the active stack pointer.
    void expect_format0(uint32_t sr, uint32_t stacked_pc, unsigned vec)
    {
        // The frame is 8 bytes: SR at +0, PC at +2, and at +6 a word with the format in the top
        // four bits and the vector offset below. Format 0 leaves just the offset, so vector 8
        // reads 0x0020.
        uint32_t sp = a(7);
        EXPECT_EQ(flatmem_read16(sp), sr);
        EXPECT_EQ(flatmem_read32(sp + 2), stacked_pc);
        EXPECT_EQ(flatmem_read16(sp + 6), vec * 4);
    }

    // Checks a 12-byte format 2 frame at the active stack pointer. It extends format 0 by the
    // address of the instruction that caused the exception at +8, while the PC at +2 is where
    // execution would resume. Vector 7 gives the format word 0x2000 | 0x1C = 0x201C.
    void expect_format2(uint32_t sr, uint32_t stacked_pc, unsigned vec, uint32_t insn)
    {
        uint32_t sp = a(7);
        EXPECT_EQ(flatmem_read16(sp), sr);
        EXPECT_EQ(flatmem_read32(sp + 2), stacked_pc);
        EXPECT_EQ(flatmem_read16(sp + 6), 0x2000 | vec * 4);
        EXPECT_EQ(flatmem_read32(sp + 8), insn);
    }
};

// ---------------------------------------------------------------------------
// Branches.

struct BranchCase {
    Words code;
    // Flags before the branch, also expected unchanged after it. The bits are X 0x10, N 0x08, Z
    // 0x04, V 0x02, C 0x01.
    uint32_t ccr;
    uint32_t pc;
    int cycles;  // cache case: taken 6; not taken .B 4, .W/.L 6
};

// The base is the opcode address plus 2 for every displacement size, not the end of the
// instruction. A low opcode byte of 0x00 selects a word displacement and 0xFF a long one; other
// values are the displacement itself. So 0x6004 goes to 0x1002 + 4 = 0x1006, and 0x60FE to 0x1002
// - 2, back onto itself. An untaken branch must still skip its extension words.
TEST_F(FlowTest, BccTakesDisplacementFromOpcodePlusTwo)
{
    const BranchCase cases[] = {
        {{0x6004}, 0, ORG + 6, 6},                            // bra.s .+6
        {{0x60FE}, 0, ORG, 6},                                // bra.s . (displacement -2)
        {{0x6000, 0x0100}, 0, ORG + 2 + 0x100, 6},            // bra.w
        {{0x6000, 0xFF00}, 0, ORG + 2 - 0x100, 6},            // bra.w backwards
        {{0x60FF, 0x0001, 0x0000}, 0, ORG + 2 + 0x10000, 6},  // bra.l
        {{0x60FF, 0xFFFF, 0xFFF0}, 0, ORG + 2 - 0x10, 6},     // bra.l backwards
        {{0x6706}, 0x04, ORG + 8, 6},                         // beq.s, Z
        {{0x6706}, 0x00, ORG + 2, 4},                         // beq.s, not taken
        {{0x6600, 0x0010}, 0x04, ORG + 4, 6},                 // bne.w, not taken
        {{0x6600, 0x0010}, 0x00, ORG + 0x12, 6},              // bne.w
        {{0x65FF, 0x0000, 0x0020}, 0x00, ORG + 6, 6},         // bcs.l, not taken
        {{0x65FF, 0x0000, 0x0020}, 0x01, ORG + 0x22, 6},      // bcs.l
        {{0x6202}, 0x01, ORG + 2, 4},                         // bhi.s with C
        {{0x6202}, 0x10, ORG + 4, 6},                         // bhi.s (X is no condition)
        {{0x6C02}, 0x0A, ORG + 4, 6},                         // bge.s, N and V
        {{0x6D02}, 0x08, ORG + 4, 6},                         // blt.s, N alone
        {{0x6E02}, 0x04, ORG + 2, 4},                         // bgt.s, Z
        {{0x6F02}, 0x04, ORG + 4, 6},                         // ble.s, Z
        {{0x6B02}, 0x08, ORG + 4, 6},                         // bmi.s
        {{0x6902}, 0x00, ORG + 2, 4},                         // bvs.s, not taken
    };
    for (const BranchCase &c : cases) {
        // Names the row in any failure message, as the assertions below are shared by the whole
        // table.
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0] << " ccr " << c.ccr);
        load(c.code);
        set_ccr(c.ccr);
        EXPECT_EQ(step(), c.cycles);
        EXPECT_EQ(pc(), c.pc);
        EXPECT_EQ(ccr(), c.ccr);
        // BSR shares this opcode group as condition 1, so an unchanged A7 shows that a plain
        // branch pushes nothing.
        EXPECT_EQ(a(7), STACK);
    }
}

// Target and return address have different bases: the target counts from ORG + 2, the return
// address follows the last displacement word. For the long row the displacement is 0xFFFFFF00, so
// PC becomes 0x1002 - 0x100 = 0xF02 while 0x1006 is pushed.
TEST_F(FlowTest, BsrPushesTheAddressAfterTheDisplacement)
{
    struct Case {
        Words code;
        uint32_t pc, ret;
    };
    const Case cases[] = {
        {{0x6110}, ORG + 0x12, ORG + 2},                        // bsr.s
        {{0x6100, 0x0100}, ORG + 0x102, ORG + 4},               // bsr.w
        {{0x61FF, 0xFFFF, 0xFF00}, ORG + 2 - 0x100, ORG + 6},   // bsr.l
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0]);
        // The previous row left its return address on the stack; without this A7 would start 4
        // lower and the fixed STACK - 4 checks would fail.
        set_a(7, STACK);
        load(c.code);
        step();
        EXPECT_EQ(pc(), c.pc);
        EXPECT_EQ(a(7), STACK - 4);
        EXPECT_EQ(flatmem_read32(STACK - 4), c.ret);
    }
}

TEST_F(FlowTest, JmpAndJsrGoToTheControlAddress)
{
    struct Case {
        Words code;
        uint32_t pc;
        uint32_t ret;  // pushed return address, 0 for JMP
    };
    // PC-relative operands count from the extension word, so jsr 8(pc) goes to 0x1002 + 8 =
    // 0x100A. For jsr (sp) the target must be read before the push changes A7, otherwise PC would
    // be STACK - 4.
    const Case cases[] = {
        {{0x4E90}, 0x3000, ORG + 2},                 // jsr (a0)
        {{0x4EBA, 0x0008}, ORG + 2 + 8, ORG + 4},    // jsr 8(pc)
        {{0x4E97}, STACK, ORG + 2},                  // jsr (sp): the target is A7 before the push
        {{0x4EF0, 0x1400}, 0x3040, 0},               // jmp (a0,d1.w*4), d1.w = 0x10
        {{0x4EF9, 0x0012, 0x3456}, 0x123456, 0},     // jmp (xxx).l
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0]);
        set_a(7, STACK);
        set_a(0, 0x3000);
        // The upper word is set to expose an index taken as a long. With d1.w the address is
        // 0x3000 + 0x10 * 4 = 0x3040; all 32 bits would give a different one.
        set_d(1, 0xFFFF0010);
        load(c.code);
        step();
        EXPECT_EQ(pc(), c.pc);
        // Zero serves as the mark for JMP, which must leave A7 alone; no real return address in
        // the table is zero.
        if (c.ret) {
            EXPECT_EQ(a(7), STACK - 4);
            EXPECT_EQ(flatmem_read32(STACK - 4), c.ret);
        } else {
            EXPECT_EQ(a(7), STACK);
        }
    }
}

// RTD pops the 4-byte address first and then adds its signed displacement: from STACK - 4, #8 ends
// at STACK + 8 and #-4 ends back at STACK - 4. RTR pops a CCR word before the address, 6 bytes in
// all.
TEST_F(FlowTest, ReturnsPopTheirStackFrames)
{
    struct Case {
        Words code;
        uint32_t a7;   // after the return
        uint32_t sr;
    };
    // The stack holds a return address at STACK-4, preceded for RTR by a CCR word.
    const Case cases[] = {
        {{0x4E75}, STACK, 0x2700},               // rts
        {{0x4E74, 0x0008}, STACK + 8, 0x2700},   // rtd #8
        {{0x4E74, 0xFFFC}, STACK - 4, 0x2700},   // rtd #-4
        {{0x4E77}, STACK, 0x2715},               // rtr: CCR from the low 5 bits, SR's upper byte kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0] << " " << c.code.back());
        // Clears the flags per row so that the expected SR can be compared as a whole word.
        set_sr(0x2700);
        flatmem_write32(STACK - 4, 0x2468);
        bool rtr = c.code[0] == 0x4E77;
        // The upper bits are set on purpose: RTR may take just 0xFFF5 & 0x1F = 0x15. If the word
        // reached the upper byte of SR, the result would not be 0x2715. The other returns start
        // above this word and do not read it.
        flatmem_write16(STACK - 6, 0xFFF5);
        set_a(7, rtr ? STACK - 6 : STACK - 4);
        load(c.code);
        step();
        EXPECT_EQ(pc(), 0x2468u);
        EXPECT_EQ(a(7), c.a7);
        EXPECT_EQ(sr(), c.sr);
    }
}

// ---------------------------------------------------------------------------
// DBcc, Scc.

TEST_F(FlowTest, DbfRunsCountPlusOneTimesAndKeepsTheUpperWord)
{
    // The displacement -2 from ORG + 2 leads back to ORG, so the instruction is its own loop. The
    // low word goes 3, 2, 1, 0, 0xFFFF: three branches, then the fourth run falls through. The
    // decrement is 16 bits wide, so 0x1234 above it stays.
    load({0x51C8, 0xFFFE});  // dbf d0,.
    set_d(0, 0x12340003);
    int runs = 0, cycles = 0;
    // The limit keeps a DBcc that never expires from hanging the test run.
    while (pc() == ORG && runs < 100) {
        cycles += step();
        runs++;
    }
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(pc(), ORG + 4);
    EXPECT_EQ(d(0), 0x1234FFFFu);
    EXPECT_EQ(cycles, 3 * 6 + 10);  // branch 6 each, expired count 10
}

TEST_F(FlowTest, DbraLoopRunsItsBodyCountPlusOneTimes)
{
    // The DBRA sits at ORG + 2, so its base is ORG + 4 and the displacement -4 reaches the MOVE at
    // ORG. A count of 4 runs the body five times, moving A0 from 0x3000 to 0x3005.
    load({0x10C1, 0x51C8, 0xFFFC});  // loop: move.b d1,(a0)+ ; dbra d0,loop
    set_d(0, 4);
    set_a(0, 0x3000);
    for (int i = 0; i < 100 && pc() != ORG + 6; i++) step();
    EXPECT_EQ(a(0), 0x3005u);
    EXPECT_EQ(d(0), 0xFFFFu);
}

// The condition is tested first; if it holds, the loop ends and the counter is left alone.
// Otherwise the low word is decremented, and the branch is taken unless it became 0xFFFF. The last
// row goes from 0x00050000 to 0x0005FFFF, so no borrow may reach the upper word.
TEST_F(FlowTest, DbccStopsWithoutCountingWhenTheConditionHolds)
{
    struct Case {
        uint32_t ccr, d0_in, d0_out, pc;
        int cycles;
    };
    const Case cases[] = {
        {0x04, 0x00050002, 0x00050002, ORG + 4, 6},    // Z: condition true, no decrement
        {0x00, 0x00050002, 0x00050001, ORG - 0x10 + 2, 6},  // counts down and branches
        {0x00, 0x00050000, 0x0005FFFF, ORG + 4, 10},   // count expires
    };
    for (const Case &c : cases) {
        load({0x57C8, 0xFFF0});  // dbeq d0,.-0x0E
        set_ccr(c.ccr);
        set_d(0, c.d0_in);
        EXPECT_EQ(step(), c.cycles);
        EXPECT_EQ(d(0), c.d0_out);
        EXPECT_EQ(pc(), c.pc);
        EXPECT_EQ(ccr(), c.ccr);
    }
}

// Scc writes one byte, 0xFF if the condition holds and 0x00 if not, so the upper 24 bits of D1
// must survive. It writes in both cases, which is why sne with Z set turns the 0xAA in memory into
// 0x00 and still increments A0.
TEST_F(FlowTest, SccWritesAllOnesOrZeroAndKeepsFlags)
{
    struct Case {
        Words code;
        uint32_t ccr;
        uint32_t d1;      // D1 afterwards (starts 0x123456AA)
        uint32_t mem;     // byte at 0x3000 afterwards (starts 0xAA)
        uint32_t a0;
    };
    const Case cases[] = {
        {{0x50C1}, 0x00, 0x123456FF, 0xAA, 0x3000},  // st d1
        {{0x51C1}, 0x1F, 0x12345600, 0xAA, 0x3000},  // sf d1
        {{0x56D8}, 0x04, 0x123456AA, 0x00, 0x3001},  // sne (a0)+, Z
        {{0x56D8}, 0x00, 0x123456AA, 0xFF, 0x3001},  // sne (a0)+
        {{0x55E8, 0x0010}, 0x01, 0x123456AA, 0xAA, 0x3000},  // scs 16(a0): writes 0x3010
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0] << " ccr " << c.ccr);
        flatmem[0x3000] = 0xAA;
        // Cleared in each pass, so the check after the loop depends on the scs 16(a0) row being
        // the last one. A row added behind it would wipe the 0xFF.
        flatmem[0x3010] = 0;
        set_d(1, 0x123456AA);
        set_a(0, 0x3000);
        load(c.code);
        set_ccr(c.ccr);
        step();
        EXPECT_EQ(d(1), c.d1);
        EXPECT_EQ(flatmem[0x3000], c.mem);
        EXPECT_EQ(a(0), c.a0);
        EXPECT_EQ(ccr(), c.ccr);
    }
    EXPECT_EQ(flatmem[0x3010], 0xFF);
}

// Byte accesses through -(sp) move A7 by 2 instead of 1 to keep the stack word-aligned. The byte
// goes to the new A7, the high half of that word.
TEST_F(FlowTest, SccByteOnTheStackKeepsA7Even)
{
    // Preset to a nonzero value, since SF writes zero and the write would otherwise not be
    // visible.
    flatmem[STACK - 2] = 0xAA;
    load({0x51E7});  // sf -(sp)
    step();
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(flatmem[STACK - 2], 0x00);
}

// ---------------------------------------------------------------------------
// Traps.

TEST_F(FlowTest, TrapFromUserModeStacksFormat0OnTheInterruptStack)
{
    // Must come before vector(), which computes the slot from VBR. A nonzero base also shows that
    // the trap adds VBR to the vector offset.
    m68k_set_reg(M68K_REG_VBR, 0x400);
    vector(32 + 5, HANDLER);
    enter_user(0x0015);
    load({0x4E45});  // trap #5
    step();
    EXPECT_EQ(pc(), HANDLER);
    EXPECT_EQ(sr(), 0x2015u);  // supervisor, mask and flags kept
    EXPECT_EQ(a(7), STACK - 8);
    // The user SR is stacked as it was before S was set, and the PC is that of the next
    // instruction, so an RTE would resume after the TRAP.
    expect_format0(0x0015, ORG + 2, 32 + 5);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), USER_STACK);
}

// The operand words of TRAPcc are not used by the CPU but must be skipped whether or not it traps.
// For trapeq.w the next address is ORG + 4 either way: it becomes PC when the condition fails and
// the stacked PC when it holds.
TEST_F(FlowTest, TrapvAndTrapccStackFormat2WithTheInstructionAddress)
{
    struct Case {
        Words code;
        uint32_t ccr;
        bool traps;
        uint32_t next;
    };
    const Case cases[] = {
        {{0x4E76}, 0x02, true, ORG + 2},                       // trapv, V
        {{0x4E76}, 0x1D, false, ORG + 2},                      // trapv, everything but V
        {{0x57FA, 0x1234}, 0x04, true, ORG + 4},               // trapeq.w
        {{0x57FA, 0x1234}, 0x00, false, ORG + 4},
        {{0x51FB, 0x1234, 0x5678}, 0x00, false, ORG + 6},      // trapf.l
        {{0x50FB, 0x1234, 0x5678}, 0x00, true, ORG + 6},       // trapt.l
        {{0x50FC}, 0x00, true, ORG + 2},                       // trapt
        {{0x52FC}, 0x01, false, ORG + 2},                      // traphi, C
    };
    vector(7, HANDLER);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0] << " ccr " << c.ccr);
        // A trap in the previous row leaves a 12-byte frame behind, so SR and A7 are set anew for
        // each row.
        set_sr(0x2700);
        set_a(7, STACK);
        load(c.code);
        set_ccr(c.ccr);
        step();
        if (c.traps) {
            EXPECT_EQ(pc(), HANDLER);
            EXPECT_EQ(a(7), STACK - 12);
            expect_format2(0x2700 | c.ccr, c.next, 7, ORG);
        } else {
            EXPECT_EQ(pc(), c.next);
            EXPECT_EQ(a(7), STACK);
        }
    }
}

// ---------------------------------------------------------------------------
// RTE.

TEST_F(FlowTest, RteReturnsThroughEachFrameFormat)
{
    struct Case {
        // The top four bits select the format and thereby the frame size. The vector offset below
        // them does not affect the return.
        uint16_t format_word;
        uint32_t size;   // bytes popped
        uint16_t sr;     // restored
        uint32_t a7;     // active stack afterwards
    };
    const Case cases[] = {
        {0x0000, 8, 0x0008, USER_STACK},           // format 0 back to user mode
        {0x201C, 12, 0x0008, USER_STACK},          // format 2 (TRAPV)
        {0xA00C, 32, 0x0008, USER_STACK},          // format $A, short bus fault
        {0xB008, 92, 0x0008, USER_STACK},          // format $B, long bus fault
        {0x0080, 8, 0x2304, STACK},                // format 0 staying in supervisor
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format_word);
        // Some rows end in user mode. Supervisor mode has to be back before A7 is written below,
        // or the frame address would go into the user stack pointer.
        set_sr(0x2700);
        m68k_set_reg(M68K_REG_USP, USER_STACK);
        // The frame is placed so that its end is exactly STACK. Popping the right size then gives
        // ISP = STACK for each format; a 32-byte frame, for example, starts at 0xFFE0.
        uint32_t sp = STACK - c.size;
        // Filler for the whole frame; the next lines overwrite the first 8 bytes with SR, PC and
        // format word.
        for (uint32_t i = 0; i < c.size; i += 2) flatmem_write16(sp + i, 0x5555);
        flatmem_write16(sp, c.sr);
        flatmem_write32(sp + 2, 0x3000);
        flatmem_write16(sp + 6, c.format_word);
        set_a(7, sp);
        load({0x4E73});
        step();
        EXPECT_EQ(pc(), 0x3000u);
        EXPECT_EQ(sr(), c.sr);
        EXPECT_EQ(a(7), c.a7);
        EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
    }
}

TEST_F(FlowTest, RteThrowawayFrameContinuesOnTheStackItsSrSelects)
{
    // Interrupt stack: throwaway frame whose SR selects the master stack.
    flatmem_write16(STACK - 8, 0x3700);
    // The PC in a throwaway frame is not used. This value differs from the expected 0x3000, so
    // loading it by mistake would show.
    flatmem_write32(STACK - 6, 0xDEAD);
    // Format 1, the throwaway frame. RTE pops its 8 bytes, loads its SR and starts over with the
    // frame on the stack now active.
    flatmem_write16(STACK - 2, 0x1064);
    // Master stack: format 0 frame back to user mode.
    flatmem_write16(0x5FF8, 0x0004);
    flatmem_write32(0x5FFA, 0x3000);
    flatmem_write16(0x5FFE, 0x0000);
    m68k_set_reg(M68K_REG_MSP, 0x5FF8);
    m68k_set_reg(M68K_REG_USP, USER_STACK);
    set_a(7, STACK - 8);
    load({0x4E73});
    // Both frames are consumed by this single RTE. ISP goes from STACK - 8 to STACK and MSP from
    // 0x5FF8 to 0x6000 before user mode is entered.
    step();
    EXPECT_EQ(pc(), 0x3000u);
    EXPECT_EQ(sr(), 0x0004u);
    EXPECT_EQ(a(7), USER_STACK);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
    EXPECT_EQ(m68k_get_reg(M68K_REG_MSP), 0x6000u);
}

// The format must be checked before anything is popped or loaded: SR stays 0x2700 rather than the
// frame's 0x0000, and the rejected frame stays on the stack. The new format 0 frame holds the
// address of the RTE itself.
TEST_F(FlowTest, RteOfAnUnknownFormatIsAFormatError)
{
    vector(14, HANDLER);
    for (uint16_t format_word : {0x3000, 0x9000, 0xC000, 0xF018}) {
        SCOPED_TRACE(testing::Message() << std::hex << format_word);
        set_sr(0x2700);
        flatmem_write16(STACK - 8, 0x0000);
        flatmem_write32(STACK - 6, 0x3000);
        flatmem_write16(STACK - 2, format_word);
        set_a(7, STACK - 8);
        load({0x4E73});
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(sr(), 0x2700u);
        EXPECT_EQ(a(7), STACK - 16);  // the bad frame stays below the new one
        expect_format0(0x2700, ORG, 14);
        EXPECT_EQ(flatmem_read16(STACK - 2), format_word);
    }
}

// ---------------------------------------------------------------------------
// Privilege, STOP, RESET, NOP.

TEST_F(FlowTest, SystemInstructionsInUserModeArePrivilegeViolations)
{
    const Words cases[] = {
        {0x4E72, 0x2700},  // stop #$2700
        {0x4E73},          // rte
        {0x4E7A, 0x1000},  // movec sfc,d1
        {0x4E7B, 0x0801},  // movec d0,vbr
        {0x4E70},          // reset
        {0x0E10, 0x0800},  // moves.b d0,(a0)
        {0x0E90, 0x1000},  // moves.l (a0),d1
    };
    vector(8, HANDLER);
    for (const Words &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c[0]);
        // Supervisor mode comes first so that A7 means the interrupt stack; enter_user() then
        // switches away from it and leaves it at STACK for the exception to use.
        set_sr(0x2700);
        set_a(7, STACK);
        enter_user(0x0003);
        set_d(0, 0x12345678);
        set_d(1, 0);
        set_a(0, 0x3000);
        flatmem_write32(0x3000, 0);
        load(c);
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(sr(), 0x2003u);
        EXPECT_EQ(a(7), STACK - 8);
        // The stacked PC is the refused instruction itself, not the one after it.
        expect_format0(0x0003, ORG, 8);
        // The refused instruction must have no effect of its own. D0 holds 0x12345678, so a MOVEC
        // or MOVES write that got through would show up in VBR or at 0x3000.
        EXPECT_EQ(m68k_get_stopped(), 0u);
        EXPECT_EQ(m68k_get_reg(M68K_REG_VBR), 0u);
        EXPECT_EQ(d(1), 0u);
        EXPECT_EQ(flatmem_read32(0x3000), 0u);
    }
}

TEST_F(FlowTest, StopLoadsSrAndWaits)
{
    load({0x4E72, 0x2315});  // stop #$2315
    step();
    EXPECT_EQ(sr(), 0x2315u);
    EXPECT_EQ(pc(), ORG + 4);
    EXPECT_EQ(m68k_get_stopped(), M68K_STOPPED);
    // A stopped CPU uses up the whole cycle budget without executing anything, so the full 100 is
    // returned and PC stays behind the STOP.
    EXPECT_EQ(m68k_execute(100), 100);
    EXPECT_EQ(pc(), ORG + 4);
}

TEST_F(FlowTest, StopCanDropToUserMode)
{
    // The privilege check applies to the mode in which STOP starts. The new SR then clears S, so
    // A7 changes to USP and the interrupt stack pointer is kept in ISP.
    m68k_set_reg(M68K_REG_USP, USER_STACK);
    load({0x4E72, 0x0000});
    step();
    EXPECT_EQ(sr(), 0x0000u);
    EXPECT_EQ(a(7), USER_STACK);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
    EXPECT_EQ(m68k_get_stopped(), M68K_STOPPED);
}

TEST_F(FlowTest, ResetOnlyTakesTime)
{
    load({0x4E70});
    set_d(0, 0x11);
    // Flags and D0 get nonzero values so that a RESET instruction that reinitialised the CPU
    // itself would be noticed.
    set_ccr(0x1F);
    EXPECT_EQ(step(), 518);
    EXPECT_EQ(pc(), ORG + 2);
    EXPECT_EQ(sr(), 0x271Fu);
    EXPECT_EQ(d(0), 0x11u);
    EXPECT_EQ(a(7), STACK);
}

TEST_F(FlowTest, NopOnlyAdvances)
{
    load({0x4E71});
    set_ccr(0x15);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(pc(), ORG + 2);
    EXPECT_EQ(sr(), 0x2715u);
}

// ---------------------------------------------------------------------------
// MOVEC, MOVES.

TEST_F(FlowTest, MovecWritesAndReadsBackEachControlRegister)
{
    struct Case {
        uint16_t rc;
        int reg;          // M68K_REG_*
        uint32_t value, read_back;
    };
    // Narrow registers keep just their implemented bits: SFC and DFC have three, so 0xFFFFFFFD
    // reads back as 5 and 0x0E as 6. CAAR keeps bits 7-2, hence 0xFC.
    const Case cases[] = {
        {0x000, M68K_REG_SFC, 0xFFFFFFFD, 5},
        {0x001, M68K_REG_DFC, 0x0000000E, 6},
        {0x002, M68K_REG_CACR, 0xFFFFFFFF, 0x3},  // C and CE read as zero
        {0x002, M68K_REG_CACR, 0x0000000D, 0x1},  // E, CE, C: only E stays
        {0x801, M68K_REG_VBR, 0x12345678, 0x12345678},
        {0x802, M68K_REG_CAAR, 0xFFFFFFFF, 0xFC},
        {0x800, M68K_REG_USP, 0x00008002, 0x00008002},
        {0x803, M68K_REG_MSP, 0x00006000, 0x00006000},  // inactive while M = 0
        {0x804, M68K_REG_ISP, 0x00004000, 0x00004000},  // active: A7 itself
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rc << " " << c.value);
        set_a(7, STACK);
        set_d(0, c.value);
        set_d(1, 0);
        // In the extension word the low 12 bits name the control register and the top four the
        // general register: 0 is D0, 1 is D1.
        load({0x4E7B, (uint16_t)(0x0000 | c.rc), 0x4E7A, (uint16_t)(0x1000 | c.rc)});  // movec d0,rc ; movec rc,d1
        EXPECT_EQ(step(), 12);
        EXPECT_EQ(step(), 6);
        EXPECT_EQ(d(1), c.read_back);
        EXPECT_EQ(m68k_get_reg(c.reg), c.read_back);
        // With M = 0 the ISP row writes A7 directly; the other rows must leave it alone. This is
        // also why A7 is set again at the top of the loop.
        EXPECT_EQ(a(7), c.reg == M68K_REG_ISP ? 0x4000u : STACK);
        EXPECT_EQ(pc(), ORG + 8);
    }
}

TEST_F(FlowTest, MovecStackPointersFollowTheMasterBit)
{
    // M = 0: ISP is A7, MSP the saved slot.
    set_d(0, 0x4000);
    // The two values differ so that a mix-up of ISP and MSP shows. In the code words below, the
    // top digits A and B are A2 and A3.
    set_d(1, 0x6000);
    // movec d0,isp ; movec d1,msp ; movec isp,a2 ; movec msp,a3
    load({0x4E7B, 0x0804, 0x4E7B, 0x1803, 0x4E7A, 0xA804, 0x4E7A, 0xB803});
    step(4);
    EXPECT_EQ(a(7), 0x4000u);
    EXPECT_EQ(a(2), 0x4000u);
    EXPECT_EQ(a(3), 0x6000u);

    // M = 1: MSP is A7 now, ISP the saved slot.
    set_sr(0x3700);
    // Setting M stores the old A7 as ISP and loads the saved MSP, 0x6000 from the step above.
    EXPECT_EQ(a(7), 0x6000u);
    set_d(0, 0x4100);
    set_d(1, 0x6100);
    load({0x4E7B, 0x0804, 0x4E7B, 0x1803, 0x4E7A, 0xA804, 0x4E7A, 0xB803});
    step(4);
    EXPECT_EQ(a(7), 0x6100u);
    EXPECT_EQ(a(2), 0x4100u);
    EXPECT_EQ(a(3), 0x6100u);
    set_sr(0x2700);
    // Clearing M swaps back, so A7 takes the 0x4100 that was written to ISP while it was the
    // inactive slot.
    EXPECT_EQ(a(7), 0x4100u);

    // movec a7,usp ; movec usp,d4: USP is never A7 in supervisor mode.
    set_a(7, 0x4200);
    load({0x4E7B, 0xF800, 0x4E7A, 0x4800});
    step(2);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x4200u);
    EXPECT_EQ(d(4), 0x4200u);
    EXPECT_EQ(a(7), 0x4200u);
}

// Both directions are tried for each number. The register number has to be checked before D1 or a
// control register is touched, and the exception stacks the address of the MOVEC.
TEST_F(FlowTest, MovecOfAnUnknownControlRegisterIsIllegal)
{
    vector(4, HANDLER);
    for (uint16_t rc : {0x003, 0x004, 0x005, 0x100, 0x805, 0x808, 0xFFF}) {
        for (uint16_t op : {0x4E7A, 0x4E7B}) {
            SCOPED_TRACE(testing::Message() << std::hex << op << " " << rc);
            set_sr(0x2700);
            set_a(7, STACK);
            set_d(1, 0x77);
            load({op, (uint16_t)(0x1000 | rc)});
            step();
            EXPECT_EQ(pc(), HANDLER);
            EXPECT_EQ(d(1), 0x77u);
            expect_format0(0x2700, ORG, 4);
        }
    }
}

// Loads differ by destination: a data register keeps its upper bits, an address register is filled
// by sign extension. The byte 0x80 turns 0x11223344 into 0x11223380 in D1 but into 0xFFFFFF80 in
// A1. No transfer changes the flags.
TEST_F(FlowTest, MovesTransfersBetweenRegistersAndMemory)
{
    struct Case {
        Words code;
        uint32_t mem_in;   // long at 0x3000 before
        int reg;           // register (0-15) the instruction uses
        uint32_t reg_in, reg_out;
        uint32_t mem_out;  // long at 0x3000 after
        // Counted 0-7 for a(), unlike reg above, which runs through D0-D7 and A0-A7 as 0-15.
        int areg;          // address register of the EA and its final value
        uint32_t areg_out;
    };
    const Case cases[] = {
        {{0x0E10, 0x0800}, 0x11223344, 0, 0x12345678, 0x12345678, 0x78223344, 0, 0x3000},  // moves.b d0,(a0)
        {{0x0E10, 0x1000}, 0x80223344, 1, 0x11223344, 0x11223380, 0x80223344, 0, 0x3000},  // moves.b (a0),d1
        {{0x0E10, 0x9000}, 0x80223344, 9, 0x11223344, 0xFFFFFF80, 0x80223344, 0, 0x3000},  // moves.b (a0),a1
        {{0x0E58, 0x9000}, 0x80017777, 9, 0, 0xFFFF8001, 0x80017777, 0, 0x3002},           // moves.w (a0)+,a1
        {{0x0E6C, 0x2800, 0x1000}, 0x11223344, 2, 0xAAAABEEF, 0xAAAABEEF, 0xBEEF3344, 4, 0x2000},  // moves.w d2,$1000(a4)
        {{0x0EA3, 0xA800}, 0, 10, 0xCAFEF00D, 0xCAFEF00D, 0xCAFEF00D, 3, 0x3000},          // moves.l a2,-(a3)
        {{0x0E90, 0x3000}, 0xCAFEF00D, 3, 0, 0xCAFEF00D, 0xCAFEF00D, 0, 0x3000},           // moves.l (a0),d3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0] << " " << c.code[1]);
        // The three bases let each addressing mode reach the same long: (a0) directly, -(a3) as
        // 0x3004 - 4, and $1000(a4) as 0x2000 + 0x1000.
        set_a(0, 0x3000);
        set_a(3, 0x3004);
        set_a(4, 0x2000);
        flatmem_write32(0x3000, c.mem_in);
        // Passes the number straight to the register call, so this relies on the register
        // constants for D0-D7 and A0-A7 being 0-15.
        m68k_set_reg(c.reg, c.reg_in);
        load(c.code);
        set_ccr(0x0A);
        step();
        EXPECT_EQ(m68k_get_reg(c.reg), c.reg_out);
        EXPECT_EQ(flatmem_read32(0x3000), c.mem_out);
        EXPECT_EQ(a(c.areg), c.areg_out);
        EXPECT_EQ(ccr(), 0x0Au);
        EXPECT_EQ(pc(), ORG + 2 * (uint32_t)c.code.size());
    }
}

TEST_F(FlowTest, MovesWithNonzeroReservedBitsIsIllegal)
{
    vector(4, HANDLER);
    set_a(0, 0x3000);
    set_d(0, 0xFF);
    // The extension word 0x0801 is the valid 0x0800 (D0 to memory) with bit 0 set. The 0xFF in D0
    // must not reach memory.
    load({0x0E10, 0x0801});
    step();
    EXPECT_EQ(pc(), HANDLER);
    EXPECT_EQ(flatmem[0x3000], 0);
    expect_format0(0x2700, ORG, 4);
}

// ---------------------------------------------------------------------------
// Trace (T1).

TEST_F(FlowTest, TraceStacksFormat2WithTheNextAndTracedAddresses)
{
    struct Case {
        Words code;
        uint32_t next;
    };
    // The stacked PC is the address after the instruction has taken effect: the target for a taken
    // branch or call, the following instruction otherwise. The DBF row counts D0 from 1 to 0 and
    // so resumes at ORG, the same as the traced address.
    const Case cases[] = {
        {{0x6004}, ORG + 6},          // bra.s: the target
        {{0x6704}, ORG + 2},          // beq.s not taken
        {{0x4E71}, ORG + 2},          // nop
        {{0x51C8, 0xFFFE}, ORG},      // dbf d0,. with d0 = 1
        {{0x4E90}, 0x3000},           // jsr (a0)
    };
    vector(9, HANDLER);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0]);
        // T1, S and interrupt mask 7. The frame keeps this value, while the SR seen by the handler
        // has T1 cleared.
        set_sr(0xA700);
        set_a(7, STACK - 0x100);
        set_a(0, 0x3000);
        set_d(0, 1);
        load(c.code);
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(sr(), 0x2700u);
        expect_format2(0xA700, c.next, 9, ORG);
    }
}

// One step takes two exceptions. The trap stacks 8 bytes and clears T1, then the trace stacks 12
// more, with SR 0x2700 and the trap handler as the next address. The trace decision therefore has
// to rest on T1 as it was before the instruction, not on the SR after it.
TEST_F(FlowTest, TracedTrapIsTracedWithTheHandlerAddress)
{
    vector(33, HANDLER);
    vector(9, 0x2800);
    set_sr(0xA700);
    load({0x4E41});  // trap #1
    step();
    EXPECT_EQ(pc(), 0x2800u);
    EXPECT_EQ(a(7), STACK - 8 - 12);
    expect_format2(0x2700, HANDLER, 9, ORG);
    EXPECT_EQ(flatmem_read16(STACK - 8), 0xA700u);
    EXPECT_EQ(flatmem_read32(STACK - 6), ORG + 2);
    EXPECT_EQ(flatmem_read16(STACK - 2), 33u * 4);
}

TEST_F(FlowTest, TracedRteWithAFormatErrorIsTracedWithTheHandlerAddress)
{
    vector(14, HANDLER);
    vector(9, 0x2800);
    set_sr(0xA700);
    flatmem_write16(STACK - 8, 0x0000);
    flatmem_write32(STACK - 6, 0x3000);
    flatmem_write16(STACK - 2, 0x7000);
    set_a(7, STACK - 8);
    load({0x4E73});
    step();
    EXPECT_EQ(pc(), 0x2800u);
    // Three frames lie on the stack: the rejected one (8 bytes), the format error (8) and the
    // trace (12), so A7 is STACK - 28. The format error frame still holds SR with T1 set and the
    // address of the RTE.
    EXPECT_EQ(a(7), STACK - 16 - 12);
    expect_format2(0x2700, HANDLER, 9, ORG);
    EXPECT_EQ(flatmem_read16(STACK - 16), 0xA700u);
    EXPECT_EQ(flatmem_read32(STACK - 14), ORG);
    EXPECT_EQ(flatmem_read16(STACK - 10), 14u * 4);
}

// These instructions are never executed, so there is nothing to trace: just one 8-byte frame is
// stacked. Vector 9 points elsewhere, which makes a wrong trace visible in PC.
TEST_F(FlowTest, NoTraceAfterAnIllegalInstructionOrPrivilegeViolation)
{
    vector(4, HANDLER);
    vector(8, HANDLER);
    vector(9, 0x2800);
    struct Case {
        Words code;
        uint32_t sr;
        unsigned vec;
    };
    const Case cases[] = {
        {{0x4AFC}, 0xA700, 4},         // illegal
        {{0x4E7A, 0x1003}, 0xA700, 4}, // movec of an unknown register
        {{0x4E73}, 0x8000, 8},         // rte in user mode
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code[0]);
        set_sr(0x2700);
        set_a(7, STACK);
        // The first two rows have S set in their SR and stay in supervisor mode; 0x8000 in the
        // last row enters user mode with T1 on.
        enter_user(c.sr);
        load(c.code);
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(a(7), STACK - 8);
        expect_format0(c.sr, ORG, c.vec);
    }
}

// STOP still loads its operand into SR, so the trace frame shows 0xA015 and the address after the
// STOP. The CPU must not remain stopped, or the handler would not run.
TEST_F(FlowTest, TracedStopTakesTheTraceInsteadOfStopping)
{
    vector(9, HANDLER);
    set_sr(0xA700);
    load({0x4E72, 0xA015});  // stop #$A015
    step();
    EXPECT_EQ(m68k_get_stopped(), 0u);
    EXPECT_EQ(pc(), HANDLER);
    expect_format2(0xA015, ORG + 4, 9, ORG);
}

// T1 is clear when the RTE starts and set by the SR it restores, so the first step ends without a
// trace. The NOP starts with T1 set and is traced in the second step. Its frame begins at STACK -
// 12 because the RTE has popped its own 8 bytes.
TEST_F(FlowTest, RteIntoTracedCodeTracesTheNextInstructionNotTheRte)
{
    vector(9, HANDLER);
    flatmem_write16(STACK - 8, 0x8000);  // user mode, T1
    flatmem_write32(STACK - 6, 0x3000);
    flatmem_write16(STACK - 2, 0x0000);
    flatmem_write16(0x3000, 0x4E71);     // nop
    m68k_set_reg(M68K_REG_USP, USER_STACK);
    set_a(7, STACK - 8);
    load({0x4E73});
    step();
    EXPECT_EQ(pc(), 0x3000u);
    EXPECT_EQ(sr(), 0x8000u);
    step();
    EXPECT_EQ(pc(), HANDLER);
    EXPECT_EQ(a(7), STACK - 12);
    expect_format2(0x8000, 0x3002, 9, 0x3000);
}

// ---------------------------------------------------------------------------
// Encodings that must stay illegal.

TEST_F(FlowTest, UnassignedEncodingsAreIllegalInstructions)
{
    std::vector<unsigned> ops = {0x4AFC, 0x4E78, 0x4E79, 0x4E7C, 0x4E7D, 0x4E7E, 0x4E7F};
    for (unsigned op = 0x4848; op <= 0x484F; op++) ops.push_back(op);  // BKPT
    for (unsigned op = 0x06C0; op <= 0x06FF; op++) ops.push_back(op);  // RTM, CALLM
    // Mode 7 with register 5-7 is left over: 0 and 1 are the absolute addresses of Scc, and 2-4
    // are the TRAPcc forms.
    for (unsigned cc = 0; cc < 16; cc++)
        for (unsigned r = 5; r < 8; r++) ops.push_back(0x50F8 | cc << 8 | r);  // no Scc/TRAPcc here
    for (unsigned ea = 0; ea < 64; ea++) {
        int k = m68k_ea_kind(ea);
        // A negative kind marks an encoding without an addressing mode and must be tested first,
        // since the kind is used as a shift count. The mask then tells whether JMP and JSR accept
        // that mode.
        if (k < 0 || !((EAM_CONTROL >> k) & 1)) {
            ops.push_back(0x4EC0 | ea);  // JMP
            ops.push_back(0x4E80 | ea);  // JSR
        }
    }
    for (unsigned op : ops) {
        SCOPED_TRACE(testing::Message() << std::hex << op);
        // Looks at the dispatch table instead of executing the opcode, so no operands, stack or
        // vectors are needed.
        EXPECT_EQ(m68k_handlers[op], &m68k_illegal);
    }
    // Sizes 0-2 are byte, word and long in bits 7-6. Size 1 with the immediate mode 0x3C, for
    // example, gives opcode 0x0E7C.
    for (unsigned size = 0; size < 3; size++)  // MOVES to Dn/An or PC-relative/immediate
        for (unsigned ea : {0x00u, 0x08u, 0x3Au, 0x3Bu, 0x3Cu}) {
            SCOPED_TRACE(testing::Message() << std::hex << (0x0E00 | size << 6 | ea));
            EXPECT_EQ(m68k_handlers[0x0E00 | size << 6 | ea], &m68k_illegal);
        }
}

// Complements the table check by executing a breakpoint opcode: the exception uses vector 4 and
// stacks the address of the BKPT itself.
TEST_F(FlowTest, BkptTakesTheIllegalInstructionException)
{
    vector(4, HANDLER);
    load({0x484B});  // bkpt #3
    step();
    EXPECT_EQ(pc(), HANDLER);
    expect_format0(0x2700, ORG, 4);
}

}  // namespace
