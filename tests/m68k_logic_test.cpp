// Logic, shift and bit instructions: AND/OR/EOR/NOT and the immediate forms
// (also to CCR and SR), every shift and rotate at the boundary counts, the
// bit operations on registers and memory, the 68020 bit fields and TAS.
// Expected values follow Motorola's documented 68020 behaviour, worked out by
// hand; the shift and bit-field tables were cross-checked under
// qemu-m68k -cpu m68020 (BFFFO on a register with an offset above 31 excepted:
// see that row).
#include "m68k_fixture.h"

#include <cstdint>

namespace {

constexpr uint32_t BUF = 0x3000;

// ---------------------------------------------------------------------------
// Shifts and rotates: Dy = D1 shifted by the count in D0, so counts up to 63
// reach the instruction. Types as encoded in bits 4-3.

enum { AS = 0, LS = 1, ROX = 2, RO = 3 };
enum { R = 0, L = 1 };

struct ShiftCase {
    unsigned type, left, size, count, x_in;
    uint32_t result, ccr;
};

// Inputs: .B 0x...B1, .W 0x...9C31, .L 0xC6A59C31; the upper bits of D1 must
// survive the byte and word forms. CCR in: X as given, N Z V C all set.
const uint32_t SHIFT_INPUT[5] = {0, 0x123456B1, 0x12349C31, 0, 0xC6A59C31};

const ShiftCase SHIFT_CASES[] = {
    {AS, L, 1, 0, 1, 0x123456B1, 0x18}, {AS, L, 1, 1, 1, 0x12345662, 0x13}, {AS, L, 1, 7, 1, 0x12345680, 0x0A},
    {AS, L, 1, 8, 1, 0x12345600, 0x17}, {AS, L, 1, 9, 1, 0x12345600, 0x06}, {AS, L, 1, 63, 1, 0x12345600, 0x06},
    {AS, R, 1, 0, 1, 0x123456B1, 0x18}, {AS, R, 1, 1, 1, 0x123456D8, 0x19}, {AS, R, 1, 7, 1, 0x123456FF, 0x08},
    {AS, R, 1, 8, 1, 0x123456FF, 0x19}, {AS, R, 1, 9, 1, 0x123456FF, 0x19}, {AS, R, 1, 63, 1, 0x123456FF, 0x19},
    {LS, L, 1, 0, 1, 0x123456B1, 0x18}, {LS, L, 1, 1, 1, 0x12345662, 0x11}, {LS, L, 1, 7, 1, 0x12345680, 0x08},
    {LS, L, 1, 8, 1, 0x12345600, 0x15}, {LS, L, 1, 9, 1, 0x12345600, 0x04}, {LS, L, 1, 63, 1, 0x12345600, 0x04},
    {LS, R, 1, 0, 1, 0x123456B1, 0x18}, {LS, R, 1, 1, 1, 0x12345658, 0x11}, {LS, R, 1, 7, 1, 0x12345601, 0x00},
    {LS, R, 1, 8, 1, 0x12345600, 0x15}, {LS, R, 1, 9, 1, 0x12345600, 0x04}, {LS, R, 1, 63, 1, 0x12345600, 0x04},
    {RO, L, 1, 0, 1, 0x123456B1, 0x18}, {RO, L, 1, 1, 1, 0x12345663, 0x11}, {RO, L, 1, 7, 1, 0x123456D8, 0x18},
    {RO, L, 1, 8, 1, 0x123456B1, 0x19}, {RO, L, 1, 9, 1, 0x12345663, 0x11}, {RO, L, 1, 63, 1, 0x123456D8, 0x18},
    {RO, R, 1, 0, 1, 0x123456B1, 0x18}, {RO, R, 1, 1, 1, 0x123456D8, 0x19}, {RO, R, 1, 7, 1, 0x12345663, 0x10},
    {RO, R, 1, 8, 1, 0x123456B1, 0x19}, {RO, R, 1, 9, 1, 0x123456D8, 0x19}, {RO, R, 1, 63, 1, 0x12345663, 0x10},
    {ROX, L, 1, 0, 1, 0x123456B1, 0x19}, {ROX, L, 1, 1, 1, 0x12345663, 0x11}, {ROX, L, 1, 7, 1, 0x123456EC, 0x08},
    {ROX, L, 1, 8, 1, 0x123456D8, 0x19}, {ROX, L, 1, 9, 1, 0x123456B1, 0x19}, {ROX, L, 1, 63, 1, 0x123456B1, 0x19},
    {ROX, L, 1, 0, 0, 0x123456B1, 0x08}, {ROX, L, 1, 1, 0, 0x12345662, 0x11}, {ROX, L, 1, 7, 0, 0x123456AC, 0x08},
    {ROX, L, 1, 8, 0, 0x12345658, 0x11}, {ROX, L, 1, 9, 0, 0x123456B1, 0x08}, {ROX, L, 1, 63, 0, 0x123456B1, 0x08},
    {ROX, R, 1, 0, 1, 0x123456B1, 0x19}, {ROX, R, 1, 1, 1, 0x123456D8, 0x19}, {ROX, R, 1, 7, 1, 0x123456C7, 0x08},
    {ROX, R, 1, 8, 1, 0x12345663, 0x11}, {ROX, R, 1, 9, 1, 0x123456B1, 0x19}, {ROX, R, 1, 63, 1, 0x123456B1, 0x19},
    {ROX, R, 1, 0, 0, 0x123456B1, 0x08}, {ROX, R, 1, 1, 0, 0x12345658, 0x11}, {ROX, R, 1, 7, 0, 0x123456C5, 0x08},
    {ROX, R, 1, 8, 0, 0x12345662, 0x11}, {ROX, R, 1, 9, 0, 0x123456B1, 0x08}, {ROX, R, 1, 63, 0, 0x123456B1, 0x08},
    {AS, L, 2, 0, 1, 0x12349C31, 0x18}, {AS, L, 2, 1, 1, 0x12343862, 0x13}, {AS, L, 2, 15, 1, 0x12348000, 0x0A},
    {AS, L, 2, 16, 1, 0x12340000, 0x17}, {AS, L, 2, 17, 1, 0x12340000, 0x06}, {AS, L, 2, 63, 1, 0x12340000, 0x06},
    {AS, R, 2, 0, 1, 0x12349C31, 0x18}, {AS, R, 2, 1, 1, 0x1234CE18, 0x19}, {AS, R, 2, 15, 1, 0x1234FFFF, 0x08},
    {AS, R, 2, 16, 1, 0x1234FFFF, 0x19}, {AS, R, 2, 17, 1, 0x1234FFFF, 0x19}, {AS, R, 2, 63, 1, 0x1234FFFF, 0x19},
    {LS, L, 2, 0, 1, 0x12349C31, 0x18}, {LS, L, 2, 1, 1, 0x12343862, 0x11}, {LS, L, 2, 15, 1, 0x12348000, 0x08},
    {LS, L, 2, 16, 1, 0x12340000, 0x15}, {LS, L, 2, 17, 1, 0x12340000, 0x04}, {LS, L, 2, 63, 1, 0x12340000, 0x04},
    {LS, R, 2, 0, 1, 0x12349C31, 0x18}, {LS, R, 2, 1, 1, 0x12344E18, 0x11}, {LS, R, 2, 15, 1, 0x12340001, 0x00},
    {LS, R, 2, 16, 1, 0x12340000, 0x15}, {LS, R, 2, 17, 1, 0x12340000, 0x04}, {LS, R, 2, 63, 1, 0x12340000, 0x04},
    {RO, L, 2, 0, 1, 0x12349C31, 0x18}, {RO, L, 2, 1, 1, 0x12343863, 0x11}, {RO, L, 2, 15, 1, 0x1234CE18, 0x18},
    {RO, L, 2, 16, 1, 0x12349C31, 0x19}, {RO, L, 2, 17, 1, 0x12343863, 0x11}, {RO, L, 2, 63, 1, 0x1234CE18, 0x18},
    {RO, R, 2, 0, 1, 0x12349C31, 0x18}, {RO, R, 2, 1, 1, 0x1234CE18, 0x19}, {RO, R, 2, 15, 1, 0x12343863, 0x10},
    {RO, R, 2, 16, 1, 0x12349C31, 0x19}, {RO, R, 2, 17, 1, 0x1234CE18, 0x19}, {RO, R, 2, 63, 1, 0x12343863, 0x10},
    {ROX, L, 2, 0, 1, 0x12349C31, 0x19}, {ROX, L, 2, 1, 1, 0x12343863, 0x11}, {ROX, L, 2, 15, 1, 0x1234E70C, 0x08},
    {ROX, L, 2, 16, 1, 0x1234CE18, 0x19}, {ROX, L, 2, 17, 1, 0x12349C31, 0x19}, {ROX, L, 2, 63, 1, 0x12341CE1, 0x11},
    {ROX, L, 2, 0, 0, 0x12349C31, 0x08}, {ROX, L, 2, 1, 0, 0x12343862, 0x11}, {ROX, L, 2, 15, 0, 0x1234A70C, 0x08},
    {ROX, L, 2, 16, 0, 0x12344E18, 0x11}, {ROX, L, 2, 17, 0, 0x12349C31, 0x08}, {ROX, L, 2, 63, 0, 0x123414E1, 0x11},
    {ROX, R, 2, 0, 1, 0x12349C31, 0x19}, {ROX, R, 2, 1, 1, 0x1234CE18, 0x19}, {ROX, R, 2, 15, 1, 0x123470C7, 0x00},
    {ROX, R, 2, 16, 1, 0x12343863, 0x11}, {ROX, R, 2, 17, 1, 0x12349C31, 0x19}, {ROX, R, 2, 63, 1, 0x12348639, 0x19},
    {ROX, R, 2, 0, 0, 0x12349C31, 0x08}, {ROX, R, 2, 1, 0, 0x12344E18, 0x11}, {ROX, R, 2, 15, 0, 0x123470C5, 0x00},
    {ROX, R, 2, 16, 0, 0x12343862, 0x11}, {ROX, R, 2, 17, 0, 0x12349C31, 0x08}, {ROX, R, 2, 63, 0, 0x12348629, 0x19},
    {AS, L, 4, 0, 1, 0xC6A59C31, 0x18}, {AS, L, 4, 1, 1, 0x8D4B3862, 0x19}, {AS, L, 4, 31, 1, 0x80000000, 0x0A},
    {AS, L, 4, 32, 1, 0x00000000, 0x17}, {AS, L, 4, 33, 1, 0x00000000, 0x06}, {AS, L, 4, 63, 1, 0x00000000, 0x06},
    {AS, R, 4, 0, 1, 0xC6A59C31, 0x18}, {AS, R, 4, 1, 1, 0xE352CE18, 0x19}, {AS, R, 4, 31, 1, 0xFFFFFFFF, 0x19},
    {AS, R, 4, 32, 1, 0xFFFFFFFF, 0x19}, {AS, R, 4, 33, 1, 0xFFFFFFFF, 0x19}, {AS, R, 4, 63, 1, 0xFFFFFFFF, 0x19},
    {LS, L, 4, 0, 1, 0xC6A59C31, 0x18}, {LS, L, 4, 1, 1, 0x8D4B3862, 0x19}, {LS, L, 4, 31, 1, 0x80000000, 0x08},
    {LS, L, 4, 32, 1, 0x00000000, 0x15}, {LS, L, 4, 33, 1, 0x00000000, 0x04}, {LS, L, 4, 63, 1, 0x00000000, 0x04},
    {LS, R, 4, 0, 1, 0xC6A59C31, 0x18}, {LS, R, 4, 1, 1, 0x6352CE18, 0x11}, {LS, R, 4, 31, 1, 0x00000001, 0x11},
    {LS, R, 4, 32, 1, 0x00000000, 0x15}, {LS, R, 4, 33, 1, 0x00000000, 0x04}, {LS, R, 4, 63, 1, 0x00000000, 0x04},
    {RO, L, 4, 0, 1, 0xC6A59C31, 0x18}, {RO, L, 4, 1, 1, 0x8D4B3863, 0x19}, {RO, L, 4, 31, 1, 0xE352CE18, 0x18},
    {RO, L, 4, 32, 1, 0xC6A59C31, 0x19}, {RO, L, 4, 33, 1, 0x8D4B3863, 0x19}, {RO, L, 4, 63, 1, 0xE352CE18, 0x18},
    {RO, R, 4, 0, 1, 0xC6A59C31, 0x18}, {RO, R, 4, 1, 1, 0xE352CE18, 0x19}, {RO, R, 4, 31, 1, 0x8D4B3863, 0x19},
    {RO, R, 4, 32, 1, 0xC6A59C31, 0x19}, {RO, R, 4, 33, 1, 0xE352CE18, 0x19}, {RO, R, 4, 63, 1, 0x8D4B3863, 0x19},
    {ROX, L, 4, 0, 1, 0xC6A59C31, 0x19}, {ROX, L, 4, 1, 1, 0x8D4B3863, 0x19}, {ROX, L, 4, 31, 1, 0xF1A9670C, 0x08},
    {ROX, L, 4, 32, 1, 0xE352CE18, 0x19}, {ROX, L, 4, 33, 1, 0xC6A59C31, 0x19}, {ROX, L, 4, 63, 1, 0x78D4B386, 0x00},
    {ROX, L, 4, 0, 0, 0xC6A59C31, 0x08}, {ROX, L, 4, 1, 0, 0x8D4B3862, 0x19}, {ROX, L, 4, 31, 0, 0xB1A9670C, 0x08},
    {ROX, L, 4, 32, 0, 0x6352CE18, 0x11}, {ROX, L, 4, 33, 0, 0xC6A59C31, 0x08}, {ROX, L, 4, 63, 0, 0x58D4B386, 0x00},
    {ROX, R, 4, 0, 1, 0xC6A59C31, 0x19}, {ROX, R, 4, 1, 1, 0xE352CE18, 0x19}, {ROX, R, 4, 31, 1, 0x1A9670C7, 0x11},
    {ROX, R, 4, 32, 1, 0x8D4B3863, 0x19}, {ROX, R, 4, 33, 1, 0xC6A59C31, 0x19}, {ROX, R, 4, 63, 1, 0x352CE18F, 0x00},
    {ROX, R, 4, 0, 0, 0xC6A59C31, 0x08}, {ROX, R, 4, 1, 0, 0x6352CE18, 0x11}, {ROX, R, 4, 31, 0, 0x1A9670C5, 0x11},
    {ROX, R, 4, 32, 0, 0x8D4B3862, 0x19}, {ROX, R, 4, 33, 0, 0xC6A59C31, 0x08}, {ROX, R, 4, 63, 0, 0x352CE18B, 0x00},
};

TEST_F(CpuTest, ShiftsAndRotatesByRegisterCount)
{
    for (const ShiftCase &t : SHIFT_CASES) {
        unsigned sz = t.size == 1 ? 0 : t.size == 2 ? 1 : 2;
        // 1110 ccc d ss 1 tt rrr: count in D0, operand D1
        uint16_t op = (uint16_t)(0xE000 | t.left << 8 | sz << 6 | 0x20 | t.type << 3 | 1);
        code({op});
        set_d(0, t.count);
        set_d(1, SHIFT_INPUT[t.size]);
        set_ccr(t.x_in ? 0x1F : 0x0F);
        step();
        SCOPED_TRACE(testing::Message() << "type " << t.type << (t.left ? " left" : " right") << " size "
                                        << t.size << " count " << t.count << " x " << t.x_in);
        EXPECT_EQ(d(1), t.result);
        EXPECT_EQ(ccr(), t.ccr);
        EXPECT_EQ(pc(), ORG + 2);
    }
}

// Immediate counts (field 0 means 8) and the memory forms (a word shifted by
// one). CCR in: X as given, N Z V C clear.
TEST_F(CpuTest, ShiftsByImmediateCountAndInMemory)
{
    const struct {
        uint16_t op;
        uint32_t in, x_in, out, ccr;
    } regs[] = {
        {0xE149, 0x12349C31, 1, 0x12343100, 0x00},  // lsl.w #8,d1: last out is bit 8
        {0xE281, 0xC6A59C31, 0, 0xE352CE18, 0x19},  // asr.l #1,d1
        {0xE651, 0x12349C31, 1, 0x12347386, 0x00},  // roxr.w #3,d1: X enters bit 15 first
        {0xE119, 0x12345681, 0, 0x12345681, 0x09},  // rol.b #8,d1: C = bit 0, X kept
    };
    for (const auto &t : regs) {
        code({t.op});
        set_d(1, t.in);
        set_ccr(t.x_in << 4);
        step();
        EXPECT_EQ(d(1), t.out) << std::hex << t.op;
        EXPECT_EQ(ccr(), t.ccr) << std::hex << t.op;
    }

    const struct {
        uint16_t op, disp;
        uint32_t a0_in, addr, in, x_in, out, ccr, a0_out, len;
    } mems[] = {
        {0xE1D0, 0, BUF, BUF, 0x4000, 0, 0x8000, 0x0A, BUF, 2},               // asl.w (a0): sign changed
        {0xE4E0, 0, BUF + 2, BUF, 0x0001, 1, 0x8000, 0x19, BUF, 2},           // roxr.w -(a0)
        {0xE2D8, 0, BUF, BUF, 0x0001, 0, 0x0000, 0x15, BUF + 2, 2},           // lsr.w (a0)+
        {0xE7E8, 2, BUF, BUF + 2, 0x8001, 0, 0x0003, 0x01, BUF, 4},           // rol.w 2(a0)
    };
    for (const auto &t : mems) {
        code({t.op, t.disp});
        set_a(0, t.a0_in);
        flatmem_write16(t.addr, t.in);
        set_ccr(t.x_in << 4);
        step();
        EXPECT_EQ(flatmem_read16(t.addr), t.out) << std::hex << t.op;
        EXPECT_EQ(ccr(), t.ccr) << std::hex << t.op;
        EXPECT_EQ(a(0), t.a0_out) << std::hex << t.op;
        EXPECT_EQ(pc(), ORG + t.len) << std::hex << t.op;
    }
}

// ---------------------------------------------------------------------------
// AND, OR, EOR, NOT and the immediate forms: N and Z from the result, V and
// C cleared, X kept. A0 points at a long in memory.

TEST_F(CpuTest, LogicOperations)
{
    const struct {
        uint16_t w[4];
        uint32_t len, a0, d0, d1, mem, ccr_in;
        uint32_t d1_out, mem_out, ccr_out, a0_out;
    } cases[] = {
        // and.b d0,d1
        {{0xC200}, 2, BUF, 0x0F0F0FF0, 0xFFFFFF8F, 0, 0x1F, 0xFFFFFF80, 0, 0x18, BUF},
        // and.l (a0),d1
        {{0xC290}, 2, BUF, 0, 0x0F0F0F0F, 0xF0F0F0F0, 0x13, 0, 0xF0F0F0F0, 0x14, BUF},
        // or.w d1,(a0)
        {{0x8350}, 2, BUF, 0, 0x00008001, 0x0F00ABCD, 0x03, 0x00008001, 0x8F01ABCD, 0x08, BUF},
        // or.l (a0)+,d1
        {{0x8298}, 2, BUF, 0, 0x80000000, 0x00000001, 0x07, 0x80000001, 0x00000001, 0x08, BUF + 4},
        // eor.l d0,d1
        {{0xB181}, 2, BUF, 0xFFFF0000, 0x12345678, 0, 0x00, 0xEDCB5678, 0, 0x08, BUF},
        // eor.b d1,(a0)
        {{0xB310}, 2, BUF, 0, 0x000000FF, 0xFF123456, 0x10, 0x000000FF, 0x00123456, 0x14, BUF},
        // and.w d1,-(a0): the word at BUF+2
        {{0xC360}, 2, BUF + 4, 0, 0x00008F00, 0x1234F0F0, 0x00, 0x00008F00, 0x12348000, 0x08, BUF + 2},
        // not.b (a0)+
        {{0x4618}, 2, BUF, 0, 0, 0xFF000000, 0x1B, 0, 0x00000000, 0x14, BUF + 1},
        // not.l d1
        {{0x4681}, 2, BUF, 0, 0x0000FFFF, 0, 0x00, 0xFFFF0000, 0, 0x08, BUF},
        // andi.w #$0FF0,d1
        {{0x0241, 0x0FF0}, 4, BUF, 0, 0x1234F00F, 0, 0x00, 0x12340000, 0, 0x04, BUF},
        // ori.l #$80000001,(a0)
        {{0x0090, 0x8000, 0x0001}, 6, BUF, 0, 0, 0x00FF0000, 0x10, 0, 0x80FF0001, 0x18, BUF},
        // eori.b #$FF,d1
        {{0x0A01, 0x00FF}, 4, BUF, 0, 0x12345600, 0, 0x03, 0x123456FF, 0, 0x08, BUF},
        // andi.l #$FFFF0000,4(a0): the immediate comes before the displacement
        {{0x02A8, 0xFFFF, 0x0000, 0x0004}, 8, BUF - 4, 0, 0, 0x12345678, 0x00, 0, 0x12340000, 0x00, BUF - 4},
    };
    for (const auto &t : cases) {
        code({t.w[0], t.w[1], t.w[2], t.w[3]});
        set_a(0, t.a0);
        set_d(0, t.d0);
        set_d(1, t.d1);
        flatmem_write32(BUF, t.mem);
        set_ccr(t.ccr_in);
        step();
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << t.w[0]);
        EXPECT_EQ(d(1), t.d1_out);
        EXPECT_EQ(flatmem_read32(BUF), t.mem_out);
        EXPECT_EQ(ccr(), t.ccr_out);
        EXPECT_EQ(a(0), t.a0_out);
        EXPECT_EQ(pc(), ORG + t.len);
    }
}

TEST_F(CpuTest, LogicImmediateToCcr)
{
    const struct {
        uint16_t op, imm;
        uint32_t ccr_in, ccr_out;
    } cases[] = {
        {0x023C, 0x001B, 0x1F, 0x1B},  // andi.b #$1B,ccr
        {0x003C, 0x0011, 0x02, 0x13},  // ori.b #$11,ccr
        {0x0A3C, 0x001F, 0x0A, 0x15},  // eori.b #$1F,ccr
    };
    for (const auto &t : cases) {
        code({t.op, t.imm});
        set_ccr(t.ccr_in);
        step();
        EXPECT_EQ(sr(), 0x2700u | t.ccr_out) << std::hex << t.op;
        EXPECT_EQ(pc(), ORG + 4);
    }
}

TEST_F(CpuTest, LogicImmediateToSrSwitchesStacks)
{
    m68k_set_reg(M68K_REG_USP, 0x5000);
    m68k_set_reg(M68K_REG_MSP, 0x6000);

    code({0x007C, 0x1000});  // ori.w #$1000,sr: master stack
    step();
    EXPECT_EQ(sr(), 0x3700u);
    EXPECT_EQ(a(7), 0x6000u);

    code({0x0A7C, 0x1000});  // eori.w #$1000,sr: back to the interrupt stack
    step();
    EXPECT_EQ(sr(), 0x2700u);
    EXPECT_EQ(a(7), STACK);

    code({0x027C, 0xDFFF});  // andi.w #$DFFF,sr: user mode
    set_ccr(0x1F);
    step();
    EXPECT_EQ(sr(), 0x071Fu);
    EXPECT_EQ(a(7), 0x5000u);
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
}

TEST_F(CpuTest, LogicImmediateToSrIsPrivileged)
{
    flatmem_write32(8 * 4, 0x2000);  // privilege violation vector
    const uint16_t ops[] = {0x007C, 0x027C, 0x0A7C};  // ori, andi, eori #$2000,sr
    for (uint16_t op : ops) {
        set_sr(0x2700);
        set_a(7, STACK);
        m68k_set_reg(M68K_REG_USP, 0x5000);
        code({op, 0x2000});
        set_sr(0x0005);
        step();
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        EXPECT_EQ(pc(), 0x2000u);
        EXPECT_EQ(sr(), 0x2005u);
        EXPECT_EQ(a(7), STACK - 8);
        EXPECT_EQ(flatmem_read16(STACK - 8), 0x0005u);  // old SR
        EXPECT_EQ(flatmem_read32(STACK - 6), ORG);      // the instruction itself
        EXPECT_EQ(flatmem_read16(STACK - 2), 0x0020u);  // format 0, vector 8
        EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x5000u);
    }
}

// ---------------------------------------------------------------------------
// BTST, BCHG, BCLR, BSET: a register operand is a long (bit number modulo
// 32), memory a byte (modulo 8). Only Z changes: set when the bit was zero.

TEST_F(CpuTest, BitOperationsOnRegistersAndMemory)
{
    const struct {
        uint16_t w[2];
        uint32_t len, d0, d1, mem, ccr_in;
        uint32_t d1_out, mem_out, ccr_out, a0_out;
    } cases[] = {
        {{0x0101}, 2, 33, 0x00000002, 0, 0x1F, 0x00000002, 0, 0x1B, BUF},                  // btst d0,d1: bit 1
        {{0x0101}, 2, 31, 0x7FFFFFFF, 0, 0x00, 0x7FFFFFFF, 0, 0x04, BUF},                  // btst d0,d1: bit 31
        {{0x0110}, 2, 9, 0, 0x02, 0x04, 0, 0x02, 0x00, BUF},                               // btst d0,(a0): bit 1
        {{0x013C, 0x0080}, 4, 15, 0, 0, 0x04, 0, 0, 0x00, BUF},                            // btst d0,#$80: bit 7
        {{0x013C, 0x0080}, 4, 14, 0, 0, 0x00, 0, 0, 0x04, BUF},                            // btst d0,#$80: bit 6
        {{0x0841, 0x0023}, 4, 0, 0x0000000F, 0, 0x04, 0x00000007, 0, 0x00, BUF},           // bchg #35,d1
        {{0x0150}, 2, 15, 0, 0x00, 0x00, 0, 0x80, 0x04, BUF},                              // bchg d0,(a0): bit 7
        {{0x0890, 0x0009}, 4, 0, 0, 0x02, 0x1F, 0, 0x00, 0x1B, BUF},                       // bclr #9,(a0): bit 1
        {{0x0181}, 2, 0xFFFFFFE0, 0xFFFFFFFF, 0, 0x04, 0xFFFFFFFE, 0, 0x00, BUF},          // bclr d0,d1: bit 0
        {{0x01D8}, 2, 0x104, 0, 0x00, 0x0B, 0, 0x10, 0x0F, BUF + 1},                       // bset d0,(a0)+: bit 4
        {{0x08C1, 0x001F}, 4, 0, 0, 0, 0x00, 0x80000000, 0, 0x04, BUF},                    // bset #31,d1
    };
    for (const auto &t : cases) {
        code({t.w[0], t.w[1]});
        set_a(0, BUF);
        set_d(0, t.d0);
        set_d(1, t.d1);
        flatmem[BUF] = (uint8_t)t.mem;
        flatmem[BUF + 1] = 0x5A;
        set_ccr(t.ccr_in);
        step();
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << t.w[0] << " d0 " << t.d0);
        EXPECT_EQ(d(1), t.d1_out);
        EXPECT_EQ(flatmem[BUF], t.mem_out);
        EXPECT_EQ(flatmem[BUF + 1], 0x5A);
        EXPECT_EQ(ccr(), t.ccr_out);
        EXPECT_EQ(a(0), t.a0_out);
        EXPECT_EQ(pc(), ORG + t.len);
    }
}

TEST_F(CpuTest, StaticBtstReadsPcRelative)
{
    // btst #3,(2,pc) / btst #4,(2,pc): the displacement is relative to its
    // own address, so both test the byte $08 after the instruction.
    for (uint16_t bit : {3, 4}) {
        code({0x083A, bit, 0x0002, 0x0800});
        set_ccr(0);
        step();
        EXPECT_EQ(ccr(), bit == 3 ? 0x00u : 0x04u);
        EXPECT_EQ(pc(), ORG + 6);
    }
}

// ---------------------------------------------------------------------------
// Bit fields. Offset 0 is the most significant bit; on a register the field
// wraps from bit 0 to bit 31, in memory a register offset is signed and moves
// the byte address by offset/8 rounded down. D0 holds offsets, D3 widths,
// D2 the other register operand, D1 the register operand; memory is the eight
// bytes at BUF. CCR in: X V C set.

struct BitFieldCase {
    uint16_t op, ext;
    uint32_t a0, d0, d1, d2, d3;
    uint64_t mem;
    uint32_t d1_out, d2_out;
    uint64_t mem_out;
    uint32_t ccr;
};

const BitFieldCase BITFIELD_CASES[] = {
    // bfextu d1{#28:#8},d2: bits 3-0 then 31-28
    {0xE9C1, 0x2708, BUF, 0, 0x9000000A, 0, 0, 0, 0x9000000A, 0x000000A9, 0, 0x18},
    // bfexts d1{d0:d3},d2: offset -4 is 28 modulo 32, width 40 is 8
    {0xEBC1, 0x2823, BUF, (uint32_t)-4, 0x9000000A, 0, 40, 0, 0x9000000A, 0xFFFFFFA9, 0, 0x18},
    // bfffo d1{d0:d3},d2: offset 40 (8 in the register), first one 7 bits in.
    // The result is the instruction's offset plus 7 (qemu gives 8 + 7).
    {0xEDC1, 0x2823, BUF, 40, 0x00010000, 0, 16, 0, 0x00010000, 47, 0, 0x10},
    // bfffo d1{#4:#8},d2: empty field gives offset + width
    {0xEDC1, 0x2108, BUF, 0, 0xF00FFFFF, 0, 0, 0, 0xF00FFFFF, 12, 0, 0x14},
    // bfchg d1{#30:#4}: bits 1, 0, 31, 30; flags from the old field 0110
    {0xEAC1, 0x0784, BUF, 0, 0x80000001, 0, 0, 0, 0x40000002, 0, 0, 0x10},
    // bfset d1{#0:#0}: width 32, flags from the old (zero) field
    {0xEEC1, 0x0000, BUF, 0, 0x00000000, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0x14},
    // bfins d2,d1{#26:#12}: the low 12 bits of d2, wrapped; flags from them
    {0xEFC1, 0x268C, BUF, 0, 0x12345678, 0xFFFFFABC, 0, 0, 0xF234566A, 0xFFFFFABC, 0, 0x18},
    // bfclr d1{d0:d3}: register width 0 means 32
    {0xECC1, 0x0823, BUF, 5, 0x80000000, 0, 0, 0, 0x00000000, 0, 0, 0x10},
    // bfextu (a0){d0:#12},d2: offset -3 is byte a0-1, bit 5
    {0xE9D0, 0x280C, BUF + 4, (uint32_t)-3, 0, 0, 0, 0x000000053C800000, 0, 0x00000A79, 0x000000053C800000, 0x18},
    // bfexts (a0){d0:d3},d2: offset 100 is byte a0+12, bit 4
    {0xEBD0, 0x2823, BUF - 12, 100, 0, 0, 8, 0x0F70000000000000, 0, 0xFFFFFFF7, 0x0F70000000000000, 0x18},
    // bfins d2,(a0){#7:#0}: 32 bits from bit 7 span five bytes
    {0xEFD0, 0x21C0, BUF, 0, 0, 0x89ABCDEF, 0, 0xFFFFFFFFFFFFFFFF, 0, 0x89ABCDEF, 0xFF13579BDFFFFFFF, 0x18},
    // bfextu (a0){#7:#0},d2: and back
    {0xE9D0, 0x21C0, BUF, 0, 0, 0, 0, 0xFF13579BDFFFFFFF, 0, 0x89ABCDEF, 0xFF13579BDFFFFFFF, 0x18},
    // bfffo (a0){#5:#20},d2: first one at offset 18
    {0xEDD0, 0x2154, BUF, 0, 0, 0, 0, 0xF800200000000000, 0, 18, 0xF800200000000000, 0x10},
    // bfclr (a0){d0:#16}: offset -12 is byte a0-2, bit 4
    {0xECD0, 0x0810, BUF + 4, (uint32_t)-12, 0, 0, 0, 0xFFFFFFFFFFFFFFFF, 0, 0, 0xFFFFF0000FFFFFFF, 0x18},
    // bftst (a0){#1:#8}
    {0xE8D0, 0x0048, BUF, 0, 0, 0, 0, 0x007F000000000000, 0, 0, 0x007F000000000000, 0x14},
    // bfffo (a0){d0:#16},d2: a negative offset counts too: -3 + 12
    {0xEDD0, 0x2810, BUF + 4, (uint32_t)-3, 0, 0, 0, 0x0000000000400000, 0, 9, 0x0000000000400000, 0x10},
    // bfchg (a0){d0:#4}: offset 31 is byte a0+3, bit 7, into the next byte
    {0xEAD0, 0x0804, BUF, 31, 0, 0, 0, 0x0000000140000000, 0, 0, 0x00000000A0000000, 0x18},
};

TEST_F(CpuTest, BitFields)
{
    for (const BitFieldCase &t : BITFIELD_CASES) {
        code({t.op, t.ext});
        set_a(0, t.a0);
        set_d(0, t.d0);
        set_d(1, t.d1);
        set_d(2, t.d2);
        set_d(3, t.d3);
        flatmem_write32(BUF - 4, 0x11111111);
        flatmem_write32(BUF, (uint32_t)(t.mem >> 32));
        flatmem_write32(BUF + 4, (uint32_t)t.mem);
        flatmem_write32(BUF + 8, 0x22222222);
        set_ccr(0x13);
        step();
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << t.op << " " << t.ext);
        EXPECT_EQ(d(1), t.d1_out);
        EXPECT_EQ(d(2), t.d2_out);
        EXPECT_EQ(((uint64_t)flatmem_read32(BUF) << 32) | flatmem_read32(BUF + 4), t.mem_out);
        EXPECT_EQ(flatmem_read32(BUF - 4), 0x11111111u);
        EXPECT_EQ(flatmem_read32(BUF + 8), 0x22222222u);
        EXPECT_EQ(ccr(), t.ccr);
        EXPECT_EQ(pc(), ORG + 4);
    }
}

// ---------------------------------------------------------------------------

TEST_F(CpuTest, TasTestsThenSetsBit7)
{
    code({0x4AD0, 0x4AC0});  // tas (a0) ; tas d0
    set_a(0, BUF);
    flatmem[BUF] = 0x00;
    set_d(0, 0x12345681);
    set_ccr(0x13);
    step();
    EXPECT_EQ(flatmem[BUF], 0x80);
    EXPECT_EQ(ccr(), 0x14u);
    step();
    EXPECT_EQ(d(0), 0x12345681u);
    EXPECT_EQ(ccr(), 0x18u);
}

TEST_F(CpuTest, InvalidLogicEncodingsAreIllegal)
{
    flatmem_write32(4 * 4, 0x2000);
    // btst #n,#imm; bset #n,#imm; asr.w #imm (memory form); bftst #imm;
    // bfchg (d16,pc); tas (d16,pc)
    const uint16_t ops[] = {0x083C, 0x08FC, 0xE0FC, 0xE8FC, 0xEAFA, 0x4AFA};
    for (uint16_t op : ops) {
        set_sr(0x2700);
        set_a(7, STACK);
        code({op, 0, 0});
        step();
        EXPECT_EQ(pc(), 0x2000u) << std::hex << op;
        EXPECT_EQ(flatmem_read16(STACK - 2), 0x0010u) << std::hex << op;
    }
}

}  // namespace
