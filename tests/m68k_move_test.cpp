// Data movement: MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, CLR, EXG, SWAP, EXT,
// EXTB, LINK, UNLK, TST and the SR/CCR/USP moves. Encodings come from
// m68k-linux-gnu-as -m68020; expected values are worked out by hand from the
// 68020's documented behaviour (MOVEM's -(An)/(An)+ register-in-list cases
// were also checked under qemu-m68k -cpu m68020).
#include "m68k_fixture.h"

#include <array>

namespace {

struct Words {
    std::array<uint16_t, 8> w;
    unsigned n;      // words placed at the code address
    unsigned len;    // length of the instruction in words
};

// A register check: index 0-7 = D0-D7, 8-15 = A0-A7, -1 = none.
struct RegCheck {
    int reg;
    uint32_t value;
};

}  // namespace

class MoveTest : public CpuTest {
public:
    static constexpr uint32_t CODE = ORG;

protected:
    void place(const Words &c)
    {
        for (unsigned i = 0; i < c.n; i++) flatmem_write16(ORG + 2 * i, c.w[i]);
        m68k_set_reg(M68K_REG_PC, ORG);
    }

    void expect_reg(const RegCheck &r)
    {
        if (r.reg < 0) return;
        EXPECT_EQ(m68k_get_reg(M68K_REG_D0 + r.reg), r.value) << "register " << r.reg;
    }
};

// ---------------------------------------------------------------------------
// Register operations and flags, from one fixed register file.

struct RegCase {
    const char *name;
    Words code;
    uint32_t ccr_in;
    RegCheck r1, r2;
    uint32_t ccr_out;
};

static const RegCase reg_cases[] = {
    {"movea.w d3,a0 sign-extends, no flags", {{0x3043}, 1, 1}, 0x1F, {8, 0xFFFF8000}, {-1, 0}, 0x1F},
    {"movea.w d0,a2", {{0x3440}, 1, 1}, 0x00, {10, 0x00005678}, {-1, 0}, 0x00},
    {"movea.l d1,a3", {{0x2641}, 1, 1}, 0x04, {11, 0x80FF7F80}, {-1, 0}, 0x04},
    {"moveq #-1,d2", {{0x74FF}, 1, 1}, 0x13, {2, 0xFFFFFFFF}, {-1, 0}, 0x18},
    {"moveq #0,d0", {{0x7000}, 1, 1}, 0x0B, {0, 0}, {-1, 0}, 0x04},
    {"exg d0,d1", {{0xC141}, 1, 1}, 0x1F, {0, 0x80FF7F80}, {1, 0x12345678}, 0x1F},
    {"exg a0,a1", {{0xC149}, 1, 1}, 0x00, {8, 0xFEDCBA98}, {9, 0x00003000}, 0x00},
    {"exg d0,a1", {{0xC189}, 1, 1}, 0x00, {0, 0xFEDCBA98}, {9, 0x12345678}, 0x00},
    {"swap d0", {{0x4840}, 1, 1}, 0x1F, {0, 0x56781234}, {-1, 0}, 0x10},
    {"swap d2 zero", {{0x4842}, 1, 1}, 0x03, {2, 0}, {-1, 0}, 0x04},
    {"swap d3 negative", {{0x4843}, 1, 1}, 0x00, {3, 0x8000FFFF}, {-1, 0}, 0x08},
    {"ext.w d1", {{0x4881}, 1, 1}, 0x13, {1, 0x80FFFF80}, {-1, 0}, 0x18},
    {"ext.w d2 zero", {{0x4882}, 1, 1}, 0x00, {2, 0}, {-1, 0}, 0x04},
    {"ext.l d3", {{0x48C3}, 1, 1}, 0x00, {3, 0xFFFF8000}, {-1, 0}, 0x08},
    {"ext.l d0", {{0x48C0}, 1, 1}, 0x0F, {0, 0x00005678}, {-1, 0}, 0x00},
    {"extb.l d1", {{0x49C1}, 1, 1}, 0x00, {1, 0xFFFFFF80}, {-1, 0}, 0x08},
    {"extb.l d0", {{0x49C0}, 1, 1}, 0x1F, {0, 0x00000078}, {-1, 0}, 0x10},
    {"clr.b d0 keeps X", {{0x4200}, 1, 1}, 0x1B, {0, 0x12345600}, {-1, 0}, 0x14},
    {"clr.w d0", {{0x4240}, 1, 1}, 0x0B, {0, 0x12340000}, {-1, 0}, 0x04},
    {"clr.l d1", {{0x4281}, 1, 1}, 0x08, {1, 0}, {-1, 0}, 0x04},
    {"tst.b d1", {{0x4A01}, 1, 1}, 0x13, {1, 0x80FF7F80}, {-1, 0}, 0x18},
    {"tst.w d2", {{0x4A42}, 1, 1}, 0x0B, {-1, 0}, {-1, 0}, 0x04},
    {"tst.l d1", {{0x4A81}, 1, 1}, 0x00, {-1, 0}, {-1, 0}, 0x08},
    {"tst.w a2 (low word zero)", {{0x4A4A}, 1, 1}, 0x00, {-1, 0}, {-1, 0}, 0x04},
    {"tst.l a2", {{0x4A8A}, 1, 1}, 0x04, {-1, 0}, {-1, 0}, 0x00},
    {"tst.b #$80", {{0x4A3C, 0x0080}, 2, 2}, 0x00, {-1, 0}, {-1, 0}, 0x08},
    {"tst.l (2,pc)", {{0x4ABA, 0x0002, 0x8234, 0x5678}, 4, 2}, 0x1F, {-1, 0}, {-1, 0}, 0x18},
    {"move.w #$ffe5,ccr", {{0x44FC, 0xFFE5}, 2, 2}, 0x00, {-1, 0}, {-1, 0}, 0x05},
    {"move.w d1,ccr", {{0x44C1}, 1, 1}, 0x1F, {-1, 0}, {-1, 0}, 0x00},
    {"move.w d0,ccr", {{0x44C0}, 1, 1}, 0x00, {-1, 0}, {-1, 0}, 0x18},
    {"move.w ccr,d0", {{0x42C0}, 1, 1}, 0x1B, {0, 0x1234001B}, {-1, 0}, 0x1B},
    {"move.w sr,d0", {{0x40C0}, 1, 1}, 0x04, {0, 0x12342704}, {-1, 0}, 0x04},
};

TEST_F(MoveTest, RegisterOperationsAndFlags)
{
    for (const RegCase &c : reg_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_d(0, 0x12345678);
        set_d(1, 0x80FF7F80);
        set_d(2, 0);
        set_d(3, 0xFFFF8000);
        set_a(0, 0x3000);
        set_a(1, 0xFEDCBA98);
        set_a(2, 0x00010000);
        set_ccr(c.ccr_in);
        place(c.code);
        step();
        EXPECT_EQ(pc(), ORG + 2 * c.code.len);
        EXPECT_EQ(ccr(), c.ccr_out);
        expect_reg(c.r1);
        expect_reg(c.r2);
    }
}

// ---------------------------------------------------------------------------
// MOVEM in both directions.

struct MemCheck {
    uint32_t address;  // 0 = none
    uint32_t value;
};

struct MovemCase {
    const char *name;
    Words code;
    std::array<RegCheck, 4> regs;
    std::array<MemCheck, 3> mem;
};

static const MovemCase movem_cases[] = {
    // Mask reversed for -(An): D0 = bit 15, D1 = bit 14, A1 = bit 6. A1 in the
    // list is stored as its initial value less 4 (the 68020 rule).
    {"movem.l d0/d1/a1,-(a1)", {{0x48E1, 0xC040}, 2, 2},
     {{{9, 0x3FF4}, {-1, 0}, {-1, 0}, {-1, 0}}},
     {{{0x3FF4, 0x11111111}, {0x3FF8, 0x22222222}, {0x3FFC, 0x00003FFC}}}},
    {"movem.w d0/d1/a1,-(a1)", {{0x48A1, 0xC040}, 2, 2},
     {{{9, 0x3FFA}, {-1, 0}, {-1, 0}, {-1, 0}}},
     {{{0x3FF8, 0x00001111}, {0x3FFC, 0x22223FFE}, {0, 0}}}},
    {"movem.l d0/d1,(6,a1)", {{0x48E9, 0x0003, 0x0006}, 3, 3},
     {{{9, 0x4000}, {-1, 0}, {-1, 0}, {-1, 0}}},
     {{{0x4002, 0}, {0x4006, 0x11111111}, {0x400A, 0x22222222}}}},
    // Word loads are sign-extended into data registers too.
    {"movem.w (a2)+,d0/d1/a3", {{0x4C9A, 0x0803}, 2, 2},
     {{{0, 0xFFFF8001}, {1, 0x00007FFE}, {11, 0x00001234}, {10, 0x3006}}},
     {}},
    // A2 is loaded from memory, then replaced by the incremented address.
    {"movem.l (a2)+,d0/a2", {{0x4CDA, 0x0401}, 2, 2},
     {{{0, 0x80017FFE}, {10, 0x3008}, {-1, 0}, {-1, 0}}},
     {}},
    {"movem.l (a2),d0/d1", {{0x4CD2, 0x0003}, 2, 2},
     {{{0, 0x80017FFE}, {1, 0x1234FFFF}, {10, 0x3000}, {-1, 0}}},
     {}},
    // The PC base is the displacement word's address, after the mask.
    {"movem.l (2,pc),d0/d1", {{0x4CFA, 0x0003, 0x0002, 0x1234, 0x5678, 0x9ABC, 0xDEF0}, 7, 3},
     {{{0, 0x12345678}, {1, 0x9ABCDEF0}, {-1, 0}, {-1, 0}}},
     {}},
};

TEST_F(MoveTest, Movem)
{
    for (const MovemCase &c : movem_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_d(0, 0x11111111);
        set_d(1, 0x22222222);
        set_a(1, 0x4000);
        set_a(2, 0x3000);
        flatmem_write32(0x3000, 0x80017FFE);
        flatmem_write32(0x3004, 0x1234FFFF);
        place(c.code);
        step();
        EXPECT_EQ(pc(), ORG + 2 * c.code.len);
        for (const RegCheck &r : c.regs) expect_reg(r);
        for (const MemCheck &m : c.mem) {
            if (!m.address) continue;
            EXPECT_EQ(flatmem_read32(m.address), m.value) << std::hex << "address " << m.address;
        }
    }
}

TEST_F(MoveTest, MovemTimeGrowsWithTheRegisterCount)
{
    // movem.l (a2),d0 ; movem.l (a2),d0-d7
    code({0x4CD2, 0x0001, 0x4CD2, 0x00FF});
    set_a(2, 0x3000);
    int one = step();
    int eight = step();
    EXPECT_GT(eight, one);
}

// ---------------------------------------------------------------------------
// MOVEP: every other byte, high byte first; the other bytes are untouched.

TEST_F(MoveTest, MovepMovesAlternateBytes)
{
    // movep.l d1,(4,a2) ; movep.w d1,(13,a2) ; movep.w (-2,a3),d4 ; movep.l (1,a2),d5
    code({0x03CA, 0x0004, 0x038A, 0x000D, 0x090B, 0xFFFE, 0x0B4A, 0x0001});
    for (uint32_t i = 0x3000; i < 0x3020; i++) flatmem[i] = 0xEE;
    set_d(1, 0x12345678);
    set_d(4, 0xAAAABBBB);
    set_d(5, 0);
    set_a(2, 0x3000);
    set_a(3, 0x3006);
    set_ccr(0x15);
    step(2);
    const uint8_t expect[] = {0xEE, 0xEE, 0xEE, 0xEE, 0x12, 0xEE, 0x34, 0xEE, 0x56, 0xEE, 0x78,
                              0xEE, 0xEE, 0x56, 0xEE, 0x78, 0xEE};
    for (unsigned i = 0; i < sizeof expect; i++) EXPECT_EQ(flatmem[0x3000 + i], expect[i]) << "byte " << i;
    flatmem[0x3001] = 0x9A;
    flatmem[0x3003] = 0xBC;
    flatmem[0x3005] = 0xDE;
    flatmem[0x3007] = 0xF0;
    step(2);
    EXPECT_EQ(d(4), 0xAAAA1234u);  // bytes at $3004 and $3006
    EXPECT_EQ(d(5), 0x9ABCDEF0u);
    EXPECT_EQ(ccr(), 0x15u);
    EXPECT_EQ(pc(), ORG + 16);
}

// ---------------------------------------------------------------------------
// LINK and UNLK.

TEST_F(MoveTest, LinkAndUnlink)
{
    // link.w a6,#-8 ; unlk a6 ; link.l a5,#-100000
    code({0x4E56, 0xFFF8, 0x4E5E, 0x480D, 0xFFFE, 0x7960});
    set_a(6, 0xCAFEBABE);
    set_a(5, 0x01020304);
    step();
    EXPECT_EQ(a(7), STACK - 12);
    EXPECT_EQ(a(6), STACK - 4);
    EXPECT_EQ(flatmem_read32(STACK - 4), 0xCAFEBABEu);
    step();
    EXPECT_EQ(a(7), STACK);
    EXPECT_EQ(a(6), 0xCAFEBABEu);
    set_a(7, 0x100000);
    step();
    EXPECT_EQ(a(5), 0x0FFFFCu);
    EXPECT_EQ(a(7), 0x0FFFFCu - 100000);
    EXPECT_EQ(flatmem_read32(0x0FFFFC), 0x01020304u);
    EXPECT_EQ(pc(), ORG + 12);
}

// ---------------------------------------------------------------------------
// LEA and PEA, including the 68020 extension-word forms.

struct LeaCase {
    const char *name;
    Words code;
    int reg;
    uint32_t value;
};

static const LeaCase lea_cases[] = {
    {"lea (6,a0),a1", {{0x43E8, 0x0006}, 2, 2}, 9, 0x3006},
    // Brief format, word index: $8000 sign-extended, scaled by 2.
    {"lea (2,a0,d3.w*2),a1", {{0x43F0, 0x3202}, 2, 2}, 9, 0xFFFF3002},
    // Memory indirect post-indexed: ($3008) + d1*4 + 16.
    {"lea ([8,a0],d1.l*4,16),a2", {{0x45F0, 0x1D26, 0x0008, 0x0010}, 4, 4}, 10, 0x5000 + 12 + 16},
    // Memory indirect pre-indexed: ($3008 + d1*4) + 16.
    {"lea ([8,a0,d1.l*4],16),a2", {{0x45F0, 0x1D22, 0x0008, 0x0010}, 4, 4}, 10, 0x6000 + 16},
    // Base suppressed, long displacement, long index scaled by 8.
    {"lea ($40000,d1.l*8),a3", {{0x47F0, 0x1FB0, 0x0004, 0x0000}, 4, 4}, 11, 0x40000 + 24},
    {"lea ($12345678).l,a4", {{0x49F9, 0x1234, 0x5678}, 3, 3}, 12, 0x12345678},
    {"lea (-4,pc),a5", {{0x4BFA, 0xFFFC}, 2, 2}, 13, MoveTest::CODE - 2},
};

TEST_F(MoveTest, LoadEffectiveAddress)
{
    for (const LeaCase &c : lea_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_a(0, 0x3000);
        set_d(1, 3);
        set_d(3, 0xFFFF8000);
        flatmem_write32(0x3008, 0x5000);
        flatmem_write32(0x3014, 0x6000);
        set_ccr(0x1F);
        place(c.code);
        step();
        EXPECT_EQ(m68k_get_reg(M68K_REG_D0 + c.reg), c.value);
        EXPECT_EQ(pc(), ORG + 2 * c.code.len);
        EXPECT_EQ(ccr(), 0x1Fu);
    }
}

TEST_F(MoveTest, PushEffectiveAddress)
{
    // pea (4,a0) ; pea (a7)
    code({0x4868, 0x0004, 0x4857});
    set_a(0, 0x3000);
    step(2);
    EXPECT_EQ(a(7), STACK - 8);
    EXPECT_EQ(flatmem_read32(STACK - 4), 0x3004u);
    EXPECT_EQ(flatmem_read32(STACK - 8), STACK - 4);  // A7 before the push
}

// ---------------------------------------------------------------------------
// Memory operands of CLR, TST and the CCR/SR moves.

TEST_F(MoveTest, ClearTestAndStatusMovesOnMemory)
{
    // clr.l -(a0) ; clr.b (a0)+ ; tst.w (a0)+ ; move.w ccr,(a0) ; move.w sr,-(a7)
    code({0x42A0, 0x4218, 0x4A58, 0x42D0, 0x40E7});
    set_a(0, 0x3004);
    flatmem_write32(0x3000, 0xFFFFFFFF);
    flatmem_write32(0x3004, 0xFFFFFFFF);
    set_ccr(0x1F);
    step();
    EXPECT_EQ(a(0), 0x3000u);
    EXPECT_EQ(flatmem_read32(0x3000), 0u);
    EXPECT_EQ(ccr(), 0x14u);
    flatmem[0x3001] = 0x80;
    step(2);  // clr.b clears $3000; tst.w reads the misaligned word at $3001
    EXPECT_EQ(a(0), 0x3003u);
    EXPECT_EQ(flatmem[0x3000], 0x00);
    EXPECT_EQ(ccr(), 0x18u);
    set_ccr(0x0A);
    step(2);
    EXPECT_EQ(flatmem_read16(0x3003), 0x000Au);
    EXPECT_EQ(a(7), STACK - 2);
    EXPECT_EQ(flatmem_read16(STACK - 2), 0x270Au);
}

// ---------------------------------------------------------------------------
// Supervisor-only moves.

TEST_F(MoveTest, SupervisorMovesSrAndUsp)
{
    // move a3,usp ; move usp,a4 ; move.w #$0015,sr
    code({0x4E63, 0x4E6C, 0x46FC, 0x0015});
    set_a(3, 0x8000);
    step(2);
    EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x8000u);
    EXPECT_EQ(a(4), 0x8000u);
    EXPECT_EQ(a(7), STACK);
    step();
    EXPECT_EQ(sr(), 0x0015u);
    EXPECT_EQ(a(7), 0x8000u);  // now on the user stack
    EXPECT_EQ(m68k_get_reg(M68K_REG_ISP), STACK);
}

struct PrivilegeCase {
    const char *name;
    Words code;
};

static const PrivilegeCase privilege_cases[] = {
    {"move.w sr,d0", {{0x40C0}, 1, 1}},
    {"move.w #$2700,sr", {{0x46FC, 0x2700}, 2, 2}},
    {"move.w (a0)+,sr", {{0x46D8}, 1, 1}},
    {"move a3,usp", {{0x4E63}, 1, 1}},
    {"move usp,a3", {{0x4E6B}, 1, 1}},
};

TEST_F(MoveTest, PrivilegedMovesTrapInUserMode)
{
    for (const PrivilegeCase &c : privilege_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        flatmem_write32(8 * 4, 0x2000);  // privilege violation vector
        m68k_set_reg(M68K_REG_USP, 0x8000);
        set_d(0, 0x12345678);
        set_a(0, 0x3000);
        set_a(3, 0x4000);
        place(c.code);
        set_sr(0x0013);  // user mode; A7 = USP
        step();
        EXPECT_EQ(pc(), 0x2000u);
        EXPECT_EQ(sr() & 0x2000, 0x2000u);
        EXPECT_EQ(a(7), STACK - 8);
        EXPECT_EQ(flatmem_read16(STACK - 8), 0x0013u);  // old SR
        EXPECT_EQ(flatmem_read32(STACK - 6), ORG);      // the instruction itself
        EXPECT_EQ(flatmem_read16(STACK - 2), 0x0020u);  // format 0, vector 8
        EXPECT_EQ(m68k_get_reg(M68K_REG_USP), 0x8000u);
        EXPECT_EQ(d(0), 0x12345678u);
        EXPECT_EQ(a(0), 0x3000u);  // no (An)+ side effect
        EXPECT_EQ(a(3), 0x4000u);
    }
}

// ---------------------------------------------------------------------------
// Encodings outside the documented forms are illegal instructions.

TEST_F(MoveTest, UndefinedMoveEncodingsAreIllegal)
{
    static const uint16_t ops[] = {
        0x1040,  // movea.b
        0x7100,  // moveq with bit 8 set
        0x4A08,  // tst.b a0
        0x4248,  // clr.w a0
        0x44C8,  // move a0,ccr
        0x42FA,  // move ccr,(d16,pc)
        0x41C0,  // lea d0,a0
        0x4858,  // pea (a0)+
        0x4CA0,  // movem.w -(a0),<list>
        0x48D8,  // movem.l <list>,(a0)+
    };
    for (uint16_t op : ops) {
        SCOPED_TRACE(op);
        SetUp();
        flatmem_write32(4 * 4, 0x2000);
        code({op, 0x0000, 0x0000});
        step();
        EXPECT_EQ(pc(), 0x2000u);
        EXPECT_EQ(flatmem_read16(STACK - 2), 0x0010u);
    }
}
