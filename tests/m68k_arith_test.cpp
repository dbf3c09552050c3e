// Integer arithmetic: results and condition codes at the edges, the extended
// (X) forms, multiply and divide in all widths, BCD, PACK/UNPK, the bounds
// checks and their trap frames, and compare-and-swap. Encodings were checked
// with m68k-linux-gnu-as -m68020; expected values are worked out by hand.
#include "m68k_fixture.h"

namespace {

constexpr uint32_t HANDLER = 0x2000;
constexpr uint32_t DATA = 0x3000;

// CCR bits.
constexpr uint32_t X = 0x10, N = 0x08, Z = 0x04, V = 0x02, C = 0x01;

class ArithTest : public CpuTest {
protected:
    // Points the vectors of interest at HANDLER.
    void SetUp() override
    {
        CpuTest::SetUp();
        for (unsigned v : {4u, 5u, 6u}) flatmem_write32(v * 4, HANDLER);
    }

    // The format-2 frame of a trap taken from user code at ORG: SR, stacked
    // PC, format/vector word, instruction address.
    void expect_format2_frame(unsigned vector, uint32_t next_pc, uint32_t ccr)
    {
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(a(7), STACK - 12);
        EXPECT_EQ(flatmem_read16(STACK - 12), 0x2700u | ccr);
        EXPECT_EQ(flatmem_read32(STACK - 10), next_pc);
        EXPECT_EQ(flatmem_read16(STACK - 6), 0x2000u | vector * 4);
        EXPECT_EQ(flatmem_read32(STACK - 4), ORG);
    }
};

// One register-to-register instruction: op d1,d0 (or op d0).
struct AluCase {
    uint16_t op;
    uint32_t ccr_in, d0, d1;
    uint32_t result, ccr;
};

void PrintTo(const AluCase &c, std::ostream *os)
{
    *os << std::hex << "op " << c.op << " d0 " << c.d0 << " d1 " << c.d1 << " ccr " << c.ccr_in;
}

class AluTable : public ArithTest, public ::testing::WithParamInterface<AluCase> {};

TEST_P(AluTable, ResultAndFlags)
{
    const AluCase &c = GetParam();
    code({c.op});
    set_d(0, c.d0);
    set_d(1, c.d1);
    set_ccr(c.ccr_in);
    step();
    EXPECT_EQ(d(0), c.result);
    EXPECT_EQ(ccr(), c.ccr);
    EXPECT_EQ(pc(), ORG + 2);
}

// add.S d1,d0 = D001|size<<6; sub = 9001; cmp = B001; neg d0 = 4400|size<<6.
INSTANTIATE_TEST_SUITE_P(
    AddSubCmpNeg, AluTable,
    ::testing::Values(
        // ADD.B
        AluCase{0xD001, 0, 0x7F, 0x01, 0x80, N | V},
        AluCase{0xD001, 0, 0x12345601, 0xFF, 0x12345600, X | Z | C},
        AluCase{0xD001, 0, 0x80, 0x80, 0x00, X | Z | V | C},
        AluCase{0xD001, X | C, 0, 0, 0, Z},
        // ADD.W
        AluCase{0xD041, 0, 0x12347FFF, 0x0001, 0x12348000, N | V},
        AluCase{0xD041, 0, 0xFFFF, 0x0001, 0x0000, X | Z | C},
        // ADD.L
        AluCase{0xD081, 0, 0x7FFFFFFF, 1, 0x80000000, N | V},
        AluCase{0xD081, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, X | N | C},
        AluCase{0xD081, 0, 0x80000000, 0x80000000, 0, X | Z | V | C},
        // SUB.B: d0 - d1
        AluCase{0x9001, 0, 0x00, 0x01, 0xFF, X | N | C},
        AluCase{0x9001, 0, 0x80, 0x01, 0x7F, V},
        AluCase{0x9001, 0, 0x7F, 0xFF, 0x80, X | N | V | C},
        AluCase{0x9001, X, 0x55, 0x55, 0x00, Z},
        // SUB.W, SUB.L
        AluCase{0x9041, 0, 0xAAAA0000, 0x0001, 0xAAAAFFFF, X | N | C},
        AluCase{0x9081, 0, 0x80000000, 1, 0x7FFFFFFF, V},
        AluCase{0x9081, 0, 1, 0xFFFFFFFF, 2, X | C},
        // CMP: like SUB without the write and without touching X
        AluCase{0xB001, X, 0x80, 0x01, 0x80, X | V},
        AluCase{0xB041, X, 0x8000, 0x8000, 0x8000, X | Z},
        AluCase{0xB081, 0, 0, 1, 0, N | C},
        AluCase{0xB081, X | Z, 0x7FFFFFFF, 0x80000000, 0x7FFFFFFF, X | N | V | C},
        // NEG
        AluCase{0x4400, 0, 0x80, 0, 0x80, X | N | V | C},
        AluCase{0x4400, X | C, 0, 0, 0, Z},
        AluCase{0x4400, 0, 0x01, 0, 0xFF, X | N | C},
        AluCase{0x4440, 0, 0x8000, 0, 0x8000, X | N | V | C},
        AluCase{0x4480, 0, 0x7FFFFFFF, 0, 0x80000001, X | N | C},
        AluCase{0x4480, 0, 0x80000000, 0, 0x80000000, X | N | V | C}));

// ADDX/SUBX/NEGX: X is the carry in; Z is only ever cleared.
INSTANTIATE_TEST_SUITE_P(
    Extended, AluTable,
    ::testing::Values(
        AluCase{0xD181, X | Z, 0xFFFFFFFF, 0, 0, X | Z | C},      // addx.l: zero keeps Z set
        AluCase{0xD181, X, 0xFFFFFFFF, 0, 0, X | C},              // ... and keeps it clear
        AluCase{0xD101, Z, 0x01, 0x01, 0x02, 0},                  // addx.b: nonzero clears Z
        AluCase{0xD101, X, 0x7F, 0x00, 0x80, N | V},              // carry in makes the overflow
        AluCase{0x9101, X | Z, 0x01, 0x00, 0x00, Z},              // subx.b 1 - 0 - 1
        AluCase{0x9101, X | Z, 0x00, 0x00, 0xFF, X | N | C},      // subx.b 0 - 0 - 1
        AluCase{0x9141, X | Z, 0x8000, 0x0000, 0x7FFF, V},        // subx.w
        AluCase{0x4040, Z, 0, 0, 0, Z},                           // negx.w 0, X clear
        AluCase{0x4040, X | Z, 0, 0, 0xFFFF, X | N | C},          // negx.w 0, X set
        AluCase{0x4080, 0, 0x80000000, 0, 0x80000000, X | N | V | C}));

// MULU/MULS .W: 16 x 16 -> 32. X unchanged, V and C cleared.
INSTANTIATE_TEST_SUITE_P(
    MultiplyWord, AluTable,
    ::testing::Values(
        AluCase{0xC0C1, X | V | C, 0x1234FFFF, 0xFFFF, 0xFFFE0001, X | N},  // mulu.w
        AluCase{0xC0C1, 0, 0x00010000, 0x1234, 0, Z},
        AluCase{0xC1C1, 0, 0xFFFF, 0x8000, 0x00008000, 0},                  // muls.w -1 * -32768
        AluCase{0xC1C1, 0, 0x0003, 0xFFFE, 0xFFFFFFFA, N}));                // muls.w 3 * -2

// DIVU/DIVS .W: remainder:quotient; overflow leaves Dn and sets V.
INSTANTIATE_TEST_SUITE_P(
    DivideWord, AluTable,
    ::testing::Values(
        AluCase{0x80C1, C, 100003, 10, 0x00032710, 0},            // 10000 r 3
        AluCase{0x80C1, 0, 0x0000FFFF, 0xFFFF, 0x00000001, 0},
        AluCase{0x80C1, Z | C, 0x00100000, 1, 0x00100000, V},     // quotient > 0xFFFF
        AluCase{0x81C1, 0, 0xFFFFFFF9, 2, 0xFFFFFFFD, N},         // -7 / 2 = -3 r -1
        AluCase{0x81C1, 0, 7, 0xFFFE, 0x0001FFFD, N},             // 7 / -2 = -3 r 1
        AluCase{0x81C1, 0, 0xFFFF8000, 1, 0x00008000, N},         // -32768 fits
        AluCase{0x81C1, 0, 0x00008000, 1, 0x00008000, V},         // 32768 does not
        AluCase{0x81C1, N, 0x80000000, 0xFFFF, 0x80000000, N | V},
        AluCase{0x81C1, 0, 3, 7, 0x00030000, Z}));

// ABCD/SBCD d1,d0 and NBCD d0. N and V are undefined: only X, Z and C are
// compared.
class BcdTable : public ArithTest, public ::testing::WithParamInterface<AluCase> {};

TEST_P(BcdTable, ResultAndDecimalCarry)
{
    const AluCase &c = GetParam();
    code({c.op});
    set_d(0, c.d0);
    set_d(1, c.d1);
    set_ccr(c.ccr_in);
    step();
    EXPECT_EQ(d(0), c.result);
    EXPECT_EQ(ccr() & (X | Z | C), c.ccr);
}

INSTANTIATE_TEST_SUITE_P(
    Bcd, BcdTable,
    ::testing::Values(
        AluCase{0xC101, Z, 0x45, 0x38, 0x83, 0},                  // abcd: digit carry
        AluCase{0xC101, Z, 0x99, 0x01, 0x00, X | Z | C},
        AluCase{0xC101, X, 0x50, 0x49, 0x00, X | C},              // 50 + 49 + 1
        AluCase{0xC101, X | Z, 0xFF12, 0x07, 0xFF20, 0},          // only the low byte
        AluCase{0x8101, Z, 0x00, 0x01, 0x99, X | C},              // sbcd
        AluCase{0x8101, Z, 0x45, 0x38, 0x07, 0},
        AluCase{0x8101, X | Z, 0x10, 0x00, 0x09, 0},
        AluCase{0x8101, Z, 0x38, 0x38, 0x00, Z},
        AluCase{0x4800, Z, 0x01, 0, 0x99, X | C},                 // nbcd
        AluCase{0x4800, Z, 0x00, 0, 0x00, Z},
        AluCase{0x4800, X | Z, 0x00, 0, 0x99, X | C},
        AluCase{0x4800, 0, 0x50, 0, 0x50, X | C}));

// ---------------------------------------------------------------------------

TEST_F(ArithTest, MultiplyLong)
{
    struct Case {
        uint16_t ext;
        uint32_t dl, dh, src;
        uint32_t rl, rh, ccr;
    } cases[] = {
        // mulu.l d1,d0 (32-bit result): V on overflow, N/Z from the low long
        {0x0000, 0x10000, 0, 0x10000, 0, 0, Z | V},
        {0x0000, 0xFFFF, 0, 0x10001, 0xFFFFFFFF, 0, N},
        // muls.l d1,d0
        {0x0800, 0xFFFFFFFF, 0, 0xFFFFFFFF, 1, 0, 0},
        {0x0800, 0x8000, 0, 0x10000, 0x80000000, 0, N | V},  // +2^31 does not fit
        {0x0800, 0xFFFF8000, 0, 0x10000, 0x80000000, 0, N},  // -2^31 does
        // mulu.l d1,d2:d0 (64-bit result in d2:d0)
        {0x0402, 0xFFFFFFFF, 0x55, 0xFFFFFFFF, 0x00000001, 0xFFFFFFFE, N},
        {0x0402, 0, 0x55, 0x12345678, 0, 0, Z},
        // muls.l d1,d2:d0
        {0x0C02, 0xFFFFFFFE, 0, 3, 0xFFFFFFFA, 0xFFFFFFFF, N},
        {0x0C02, 0x80000000, 0, 0x80000000, 0, 0x40000000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        SCOPED_TRACE(c.dl);
        code({0x4C01, c.ext});
        set_d(0, c.dl);
        set_d(1, c.src);
        set_d(2, c.dh);
        set_ccr(X | C);
        step();
        EXPECT_EQ(d(0), c.rl);
        EXPECT_EQ(d(2), c.rh);
        EXPECT_EQ(ccr(), X | c.ccr);
    }
}

TEST_F(ArithTest, DivideLong)
{
    struct Case {
        uint16_t ext;
        uint32_t dq, dr, src;
        uint32_t q, r, ccr;
    } cases[] = {
        // divu.l d1,d0: quotient only
        {0x0000, 0xFFFFFFFF, 0x77, 0x10, 0x0FFFFFFF, 0x77, 0},
        // divs.l d1,d0: the one overflow of 32 / 32
        {0x0800, 0x80000000, 0x77, 0xFFFFFFFF, 0x80000000, 0x77, V},
        // divsl.l d1,d2:d0: 32 / 32 with the remainder in d2, sign of the dividend
        {0x0802, 0xFFFFFFF9, 0x77, 2, 0xFFFFFFFD, 0xFFFFFFFF, N},
        {0x0802, 7, 0x77, 0xFFFFFFFE, 0xFFFFFFFD, 1, N},
        // divu.l d1,d2:d0: 64 / 32
        {0x0402, 0x00000001, 0x00000001, 2, 0x80000000, 1, N},
        {0x0402, 0, 2, 2, 0, 2, V},  // quotient needs 33 bits
        {0x0402, 5, 0, 7, 0, 5, Z},
        // divs.l d1,d2:d0: 64 / 32
        {0x0C02, 0xFFFFFFF9, 0xFFFFFFFF, 2, 0xFFFFFFFD, 0xFFFFFFFF, N},
        {0x0C02, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, V},  // +2^31
        {0x0C02, 0x80000001, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, 0, 0},
        {0x0C02, 0, 0x00000001, 0x00000002, 0, 0x00000001, V},  // 2^32 / 2 = +2^31 again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ext);
        SCOPED_TRACE(c.dq);
        code({0x4C41, c.ext});
        set_d(0, c.dq);
        set_d(1, c.src);
        set_d(2, c.dr);
        set_ccr(X | C);
        step();
        EXPECT_EQ(d(0), c.q);
        EXPECT_EQ(d(2), c.r);
        EXPECT_EQ(ccr(), X | c.ccr);
    }
}

TEST_F(ArithTest, DivisionByZeroTrapsWithTheNextPcAndClearsC)
{
    // divu.w d1,d0 with d1 = 0
    code({0x80C1});
    set_d(0, 0x1234);
    set_d(1, 0);
    set_ccr(X | N | Z | V | C);
    step();
    expect_format2_frame(5, ORG + 2, X | N | Z | V);
    EXPECT_EQ(d(0), 0x1234u);
}

TEST_F(ArithTest, DivisionByZeroLongStacksPcAfterTheImmediate)
{
    // divu.l #0,d0
    code({0x4C7C, 0x0000, 0x0000, 0x0000});
    set_ccr(C);
    step();
    expect_format2_frame(5, ORG + 8, 0);
}

TEST_F(ArithTest, ReservedExtensionBitsAreIllegal)
{
    // muls.l with bit 15 of the extension word set
    code({0x4C01, 0x8800});
    set_d(0, 3);
    step();
    EXPECT_EQ(pc(), HANDLER);
    EXPECT_EQ(flatmem_read32(STACK - 6), ORG);
    EXPECT_EQ(flatmem_read16(STACK - 2), 4u * 4);
    EXPECT_EQ(d(0), 3u);
}

TEST_F(ArithTest, MultiPrecisionAddAndSubtractThroughMemory)
{
    // addx.l -(a0),-(a1) twice: 0x00000001_FFFFFFFF + 0x00000000_00000001
    code({0xD388, 0xD388});
    flatmem_write32(DATA, 0x00000000);
    flatmem_write32(DATA + 4, 0x00000001);
    flatmem_write32(DATA + 8, 0x00000001);
    flatmem_write32(DATA + 12, 0xFFFFFFFF);
    set_a(0, DATA + 8);
    set_a(1, DATA + 16);
    set_ccr(Z);
    step(2);
    EXPECT_EQ(flatmem_read32(DATA + 8), 0x00000002u);
    EXPECT_EQ(flatmem_read32(DATA + 12), 0x00000000u);
    EXPECT_EQ(a(0), DATA);
    EXPECT_EQ(a(1), DATA + 8);
    EXPECT_EQ(ccr(), 0u);  // the high long is nonzero: Z cleared

    // subx.w -(a0),-(a1): 0x0000 - 0x0000 - 0 keeps Z
    code({0x9348});
    flatmem_write32(DATA, 0);
    set_a(0, DATA + 2);
    set_a(1, DATA + 4);
    set_ccr(Z);
    step();
    EXPECT_EQ(ccr(), Z);
}

TEST_F(ArithTest, AddressArithmeticUsesTheWholeRegisterAndLeavesFlags)
{
    // addq.w #8,a0 ; subq.l #1,a1 ; adda.w d1,a0 ; cmpa.w d1,a2
    code({0x5048, 0x5389, 0xD0C1, 0xB4C1});
    set_a(0, 0x0000FFFC);
    set_a(1, 0);
    set_a(2, 0xFFFF8000);
    set_d(1, 0x12348000);
    set_ccr(X | N | V | C);
    step(3);
    EXPECT_EQ(a(0), 0x00010004u - 0x8000u);
    EXPECT_EQ(a(1), 0xFFFFFFFFu);
    EXPECT_EQ(ccr(), X | N | V | C);
    step();
    EXPECT_EQ(ccr(), X | Z);  // 0x8000 sign-extends to a2
}

TEST_F(ArithTest, MemoryOperandsAndImmediates)
{
    // add.w d1,(a0)+ ; sub.l (a0)+,d0 ; addi.b #$80,d0 ; subi.l #1,(a0)
    code({0xD358, 0x9098, 0x0600, 0x0080, 0x0490, 0x0000, 0x0001});
    flatmem_write16(DATA, 0x7FFF);
    flatmem_write32(DATA + 2, 0x00000010);
    flatmem_write32(DATA + 6, 0);
    set_a(0, DATA);
    set_d(1, 1);
    set_d(0, 0x100);
    step();
    EXPECT_EQ(flatmem_read16(DATA), 0x8000u);
    EXPECT_EQ(ccr(), N | V);
    step();
    EXPECT_EQ(d(0), 0xF0u);
    EXPECT_EQ(a(0), DATA + 6);
    step();
    EXPECT_EQ(d(0), 0x70u);
    EXPECT_EQ(ccr(), X | V | C);
    step();
    EXPECT_EQ(flatmem_read32(DATA + 6), 0xFFFFFFFFu);
    EXPECT_EQ(ccr(), X | N | C);
}

TEST_F(ArithTest, CompareForms)
{
    // cmpm.b (a0)+,(a1)+ ; cmpi.w #$1234,(12,pc)
    code({0xB308, 0x0C7A, 0x1234, 0x000C});
    flatmem[DATA] = 0x01;
    flatmem[DATA + 8] = 0x80;
    flatmem_write16(ORG + 6 + 12, 0x1234);  // PC base: the displacement word
    set_a(0, DATA);
    set_a(1, DATA + 8);
    step();
    EXPECT_EQ(ccr(), V);  // 0x80 - 0x01
    EXPECT_EQ(a(0), DATA + 1);
    EXPECT_EQ(a(1), DATA + 9);
    step();
    EXPECT_EQ(ccr(), Z);
}

TEST_F(ArithTest, BcdMemoryChain)
{
    // abcd -(a0),-(a1) twice: 1299 + 0001 = 1300
    code({0xC308, 0xC308});
    flatmem[DATA] = 0x00;
    flatmem[DATA + 1] = 0x01;
    flatmem[DATA + 2] = 0x12;
    flatmem[DATA + 3] = 0x99;
    set_a(0, DATA + 2);
    set_a(1, DATA + 4);
    set_ccr(Z);
    step(2);
    EXPECT_EQ(flatmem[DATA + 2], 0x13);
    EXPECT_EQ(flatmem[DATA + 3], 0x00);
    EXPECT_EQ(ccr() & (X | Z | C), 0u);
}

TEST_F(ArithTest, PackAndUnpack)
{
    // pack d0,d1,#0 ; unpk d0,d2,#$3030 ; pack -(a0),-(a1),#$CFD0 ; unpk -(a0),-(a1),#$3030
    code({0x8340, 0x0000, 0x8580, 0x3030, 0x8348, 0xCFD0, 0x8388, 0x3030});
    set_d(0, 0xFFFF0304);
    set_d(1, 0xAAAAAAAA);
    set_d(2, 0xBBBBBBBB);
    set_ccr(X | N | Z | V | C);
    step(2);
    EXPECT_EQ(d(1), 0xAAAAAA34u);
    EXPECT_EQ(d(2), 0xBBBB3034u);  // low byte of d0 is 0x04 -> digits 0 and 4
    flatmem[DATA] = '7';
    flatmem[DATA + 1] = '3';
    set_a(0, DATA + 2);
    set_a(1, DATA + 0x11);
    step();
    EXPECT_EQ(flatmem[DATA + 0x10], 0x73);
    EXPECT_EQ(a(0), DATA);
    EXPECT_EQ(a(1), DATA + 0x10);
    set_a(0, DATA + 0x11);
    set_a(1, DATA + 0x22);
    step();
    EXPECT_EQ(flatmem[DATA + 0x20], '7');
    EXPECT_EQ(flatmem[DATA + 0x21], '3');
    EXPECT_EQ(a(0), DATA + 0x10);
    EXPECT_EQ(a(1), DATA + 0x20);
    EXPECT_EQ(ccr(), X | N | Z | V | C);
}

TEST_F(ArithTest, ChkInBounds)
{
    // chk.w d1,d0 ; chk.l d1,d0
    code({0x4181, 0x4101});
    set_d(0, 0x00010005);  // word 5
    set_d(1, 10);
    step();
    EXPECT_EQ(pc(), ORG + 2);
    set_d(0, 10);
    step();
    EXPECT_EQ(pc(), ORG + 4);
}

TEST_F(ArithTest, ChkTraps)
{
    struct Case {
        uint16_t op;
        uint32_t dn, bound, n;
    } cases[] = {
        {0x4181, 0xFFFF, 10, 1},         // chk.w: negative
        {0x4181, 11, 10, 0},             // chk.w: above the bound
        {0x4181, 1, 0xFFFF, 0},          // chk.w: bound -1
        {0x4101, 0x00010000, 0xFFFF, 0}, // chk.l sees all 32 bits
        {0x4101, 0x80000000, 10, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dn);
        SetUp();
        code({c.op});
        set_d(0, c.dn);
        set_d(1, c.bound);
        set_ccr(X);
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(flatmem_read16(STACK - 12) & (X | N), X | c.n << 3);
        EXPECT_EQ(flatmem_read32(STACK - 10), ORG + 2);
        EXPECT_EQ(flatmem_read16(STACK - 6), 0x2018u);
        EXPECT_EQ(flatmem_read32(STACK - 4), ORG);
    }
}

TEST_F(ArithTest, Cmp2Bounds)
{
    struct Case {
        uint16_t op, ext;   // cmp2.S (a0),Rn
        uint32_t bounds[2]; // as laid out in memory (longs)
        uint32_t rn;        // value in d1 or a1
        uint32_t zc;        // expected Z and C
    } cases[] = {
        // byte, unsigned range $10..$20
        {0x00D0, 0x1000, {0x10200000, 0}, 0x10, Z},
        {0x00D0, 0x1000, {0x10200000, 0}, 0x15, 0},
        {0x00D0, 0x1000, {0x10200000, 0}, 0x20, Z},
        {0x00D0, 0x1000, {0x10200000, 0}, 0x21, C},
        {0x00D0, 0x1000, {0x10200000, 0}, 0x0F, C},
        {0x00D0, 0x1000, {0x10200000, 0}, 0x90, C},
        {0x00D0, 0x1000, {0x10200000, 0}, 0xFFFFFF15, 0},  // only the low byte of Dn
        // byte, lower > upper unsigned: signed range -16..16
        {0x00D0, 0x1000, {0xF0100000, 0}, 0x00, 0},
        {0x00D0, 0x1000, {0xF0100000, 0}, 0xF5, 0},
        {0x00D0, 0x1000, {0xF0100000, 0}, 0xF0, Z},
        {0x00D0, 0x1000, {0xF0100000, 0}, 0x11, C},
        {0x00D0, 0x1000, {0xF0100000, 0}, 0x80, C},
        {0x00D0, 0x1000, {0xF0100000, 0}, 0xEF, C},
        // word bounds for an address register: sign-extended, 32-bit compare
        {0x02D0, 0x9000, {0xFFF00010, 0}, 0xFFFFFFF8, 0},
        {0x02D0, 0x9000, {0xFFF00010, 0}, 0x0000FFF8, C},
        {0x02D0, 0x9000, {0x00108000, 0}, 0x00000100, 0},   // $10..$FFFF8000: unsigned
        {0x02D0, 0x9000, {0x10008000, 0}, 0xFFFF9000, C},
        // long
        {0x04D0, 0x1000, {0x00001000, 0x80000000}, 0x90000000, C},
        {0x04D0, 0x1000, {0x00001000, 0x80000000}, 0x7FFFFFFF, 0},
        {0x04D0, 0x1000, {0x00001000, 0x80000000}, 0x80000000, Z},
        {0x04D0, 0x1000, {0x80000000, 0x00001000}, 0xFFFFFFFF, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rn);
        SCOPED_TRACE(c.bounds[0]);
        code({c.op, c.ext});
        flatmem_write32(DATA, c.bounds[0]);
        flatmem_write32(DATA + 4, c.bounds[1]);
        set_a(0, DATA);
        set_d(1, c.rn);
        set_a(1, c.rn);
        set_ccr(X | N | V);
        step();
        EXPECT_EQ(ccr(), X | N | V | c.zc);
        EXPECT_EQ(pc(), ORG + 4);
    }
}

TEST_F(ArithTest, Chk2TrapsOnlyWhenOutOfBounds)
{
    // chk2.b (a0),d1 twice
    code({0x00D0, 0x1800, 0x00D0, 0x1800});
    flatmem_write16(DATA, 0x1020);
    set_a(0, DATA);
    set_d(1, 0x20);
    step();
    EXPECT_EQ(pc(), ORG + 4);
    EXPECT_EQ(ccr(), Z);
    set_d(1, 0x21);
    step();
    EXPECT_EQ(pc(), HANDLER);
    EXPECT_EQ(flatmem_read16(STACK - 12) & C, C);
    EXPECT_EQ(flatmem_read32(STACK - 10), ORG + 8);
    EXPECT_EQ(flatmem_read16(STACK - 6), 0x2018u);
    EXPECT_EQ(flatmem_read32(STACK - 4), ORG + 4);
}

TEST_F(ArithTest, CompareAndSwap)
{
    // cas.w d1,d2,(a0)
    code({0x0CD0, 0x0081});
    flatmem_write16(DATA, 0x1234);
    set_a(0, DATA);
    set_d(1, 0xFFFF1234);
    set_d(2, 0x5555ABCD);
    step();
    EXPECT_EQ(flatmem_read16(DATA), 0xABCDu);
    EXPECT_EQ(ccr(), Z);
    EXPECT_EQ(d(1), 0xFFFF1234u);

    // not equal: the operand is loaded into Dc, flags of operand - Dc
    code({0x0CD0, 0x0081});
    set_d(1, 0xFFFF0001);
    step();
    EXPECT_EQ(flatmem_read16(DATA), 0xABCDu);
    EXPECT_EQ(d(1), 0xFFFFABCDu);
    EXPECT_EQ(ccr(), N);

    // cas.l d1,d2,(a0)+ updates the address once
    code({0x0ED8, 0x0081});
    flatmem_write32(DATA, 7);
    set_a(0, DATA);
    set_d(1, 7);
    step();
    EXPECT_EQ(flatmem_read32(DATA), 0x5555ABCDu);
    EXPECT_EQ(a(0), DATA + 4);
}

TEST_F(ArithTest, CompareAndSwapTwo)
{
    struct Case {
        uint16_t ext1;
        uint32_t dc1, dc2;
        uint32_t m1, m2, d0, d1, ccr;
    } cases[] = {
        // cas2.l d0:d1,d2:d3,(a0):(a1)
        {0x8080, 0x11, 0x22, 0xAA, 0xBB, 0x11, 0x22, Z},         // both match: both written
        {0x8080, 0x11, 0x23, 0x11, 0x22, 0x11, 0x22, C | N},     // second differs: both loaded
        {0x8080, 0x10, 0x22, 0x11, 0x22, 0x11, 0x22, 0},         // first differs
        // cas2.l d0:d0,...: the same Dc twice, memory operand 1 wins
        {0x8080, 0x10, 0x10, 0x11, 0x22, 0x11, 0x10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dc2);
        bool same = c.dc1 == c.dc2;
        code({0x0EFC, c.ext1, uint16_t(same ? 0x90C0 : 0x90C1)});
        flatmem_write32(DATA, 0x11);
        flatmem_write32(DATA + 0x10, 0x22);
        set_a(0, DATA);
        set_a(1, DATA + 0x10);
        set_d(0, c.dc1);
        set_d(1, same ? 0x10 : c.dc2);
        set_d(2, 0xAA);
        set_d(3, 0xBB);
        step();
        EXPECT_EQ(flatmem_read32(DATA), c.m1);
        EXPECT_EQ(flatmem_read32(DATA + 0x10), c.m2);
        EXPECT_EQ(d(0), c.d0);
        EXPECT_EQ(d(1), c.d1);
        EXPECT_EQ(ccr(), c.ccr);
    }
}

TEST_F(ArithTest, InvalidEncodingsStayIllegal)
{
    // add.b a0,d0 ; cmp.b a0,d0 ; addq.b #1,a0 ; cmpi.b #0,#0 ; cas.b on #imm ;
    // cmp2.b on d0 ; mulu.w a0,d0
    for (uint16_t op : {0xD008, 0xB008, 0x5208, 0x0C3C, 0x0AFC, 0x00C0, 0xC0C8}) {
        SCOPED_TRACE(op);
        SetUp();
        code({op, 0, 0});
        step();
        EXPECT_EQ(pc(), HANDLER);
        EXPECT_EQ(flatmem_read16(STACK - 2), 4u * 4);
    }
}

}  // namespace
