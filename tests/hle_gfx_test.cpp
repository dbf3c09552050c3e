// graphics.library's display side: the copper instructions MakeVPort makes
// (layout, colours, plane pointers, user copper lists, every refusal), MrgCop
// and LoadView with the vertical-blank hook, colour maps and palettes,
// sprites, rasters and the small calls, driven from the host; and 68k guest
// programs whose pictures, taken by a script's shot directive, are compared
// with what their own bitmaps and palettes say the screen must show.
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "gfx_picture.h"
#include "guest_blobs.h"
#include "hle.h"
#include "hle_exec.h"
#include "hle_gfx.h"
#include "machine_harness.h"
#include "sched.h"
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Each host test writes structures into emulated memory by raw offset, enters a library vector
// with a made-up return address, and then reads back memory, registers, the free byte count or the
// stop message. The display tests follow the order the library needs: a ViewPort's list is made
// first, the View's hardware list is merged from it, the View is loaded, and the vertical blank
// hands the list to the copper. Fresh machines keep cases apart, but the captured log is one
// global that every new machine empties. The picture tests load a guest program, optionally
// overwrite its description table, run frames under a script and compare sampled pixels with a
// picture computed from the guest's own memory.
constexpr uint32_t GFX = 0xC05434;
constexpr uint32_t RET = 0x4FF0;          // host-driven calls return here
constexpr uint32_t DATA = 0xC40000;       // the host tests' structures, in slow RAM
constexpr uint32_t MEMHEADER = 0x400;
constexpr uint32_t COP2LC_BLANK = 0x474;

// GfxBase fields (AmigaOS offsets).
constexpr uint32_t ACTIVIEW = GFX + 0x22, LOFLIST = GFX + 0x32, SPRITE_RESERVED = GFX + 0xA6,
                   CHIPREV = GFX + 0xEC, MEMTYPE = GFX + 0xED;

// Copper instructions, worked out by hand.
constexpr uint32_t move(uint32_t reg, uint32_t value)
{
    // The register offset fills the high word and the value the low word, so move(0x08E, 0x0581)
    // is 0x008E0581. A value wider than 16 bits would spill into the register number, which is why
    // callers mask or shift addresses first.
    return reg << 16 | value;
}
constexpr uint32_t wait(uint32_t line)
{
    // The copper compares eight bits of the line, so wait(300) and wait(44) give the same
    // longword, 0x2C01FFFE. A test can tell them apart only by their place in the list, after or
    // before WAIT_PAST_255.
    return (line & 0xFF) << 24 | 0x0001FFFE;
}
constexpr uint32_t WAIT_PAST_255 = 0xFFDFFFFE;
constexpr uint32_t END = 0xFFFFFFFE;

// Global because the log hook is a plain function without a context argument. The Gfx constructor
// clears it, so a test that builds a second machine loses the lines of the first.
std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// A machine with the operating system built and the chips as the boot and
// the bootblock's return leave them (copper and bitplane DMA on, VERTB
// enabled). Host-driven calls run in supervisor mode on the system stack;
// guests run in user mode.
struct Gfx : MachineHarness {
    Gfx()
    {
        hle_build(m);
        m->paula.intena = INTF_INTEN | INTF_EXTER | INTF_VERTB | INTF_PORTS | INTF_SOFT;
        m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN | DMAF_BLTEN | DMAF_DSKEN | DMAF_BPLEN;
        custom_write(m, BPLCON3, 0x0C00, 0);
        custom_write(m, BPLCON4, 0x0011, 0);
        // Supervisor mode with interrupt mask 7, which keeps the maskable interrupts out of a
        // host-driven call while it is being stepped.
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = 0xC80000;
        // The stack pointer of the mode that is not active, here the user one. guest() exchanges
        // the two values because it starts in user mode, so the two places have to change
        // together.
        m->cpu.other_sp = 0xC014B2;
        m->log_fn = capture;
        log_lines.clear();
    }

    void guest(const uint8_t *blob, uint32_t size)
    {
        // Loads the program and enters it with SR 0: user mode, with an interrupt mask that lets
        // the vertical blank through. Nothing runs until a frame is run, so describe() can still
        // change the program's data after this.
        load(ORG, blob, size);
        m->cpu.sr = 0;
        m->cpu.a[7] = 0xC014B2;
        m->cpu.other_sp = 0xC80000;
        m->cpu.pc = ORG;
    }

    // Runs the dispatcher and the 68000 code it calls until the PC reaches
    // RET; false when it does not (parked, stopped, too long).
    bool finish(int limit = 100000)
    {
        // The limit counts steps, a step being one dispatch or one slice of interpreted code, and
        // running out of them is a failure. The stop flag is tested before the return address, so
        // a call that stopped the machine counts as failed wherever its PC ended.
        for (int i = 0; i < limit; i++) {
            if (m->fatal) return false;
            // The upper byte is dropped because the 68000 has 24 address lines.
            if ((m->cpu.pc & 0xFFFFFF) == RET) return true;
            if (hle_in_trap_range(m->cpu.pc)) {
                if (hle_dispatch(m)) return false;
            } else {
                interp_run(m, 1, UINT64_MAX);
            }
        }
        return false;
    }
    // A JSR from RET to graphics' vector -lvo with A6 = GfxBase.
    bool call(uint32_t lvo)
    {
        m->cpu.a[6] = GFX;
        // The return address is pushed by hand, as a JSR would do, and the callee's RTS takes it
        // off again, so A7 is balanced after a call that succeeds. The PC is set directly to the
        // vector's trap address: 216 gives 0xF010D8.
        m->cpu.a[7] -= 4;
        put32(m->cpu.a[7], RET);
        m->cpu.pc = 0xF01000 + lvo;
        return finish();
    }
    bool call(uint32_t lvo, std::initializer_list<std::pair<int, uint32_t>> regs)
    {
        // Numbers 0 to 7 are D0 to D7 and 8 to 15 are A0 to A7, so {9, VP} loads A1. Registers
        // that are not listed keep what the previous call left. A6 and A7 cannot usefully be
        // passed here, since the plain call() sets A6 and pushes on A7 afterwards.
        for (auto [r, v] : regs) (r < 8 ? m->cpu.d[r] : m->cpu.a[r - 8]) = v;
        return call(lvo);
    }

    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void put16(uint32_t a, uint16_t v) { mem_write16(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
    void fill(uint32_t a, uint32_t bytes, uint8_t v)
    {
        for (uint32_t i = 0; i < bytes; i++) put8(a + i, v);
    }
    // The free byte count in the memory header. Tests take it before and after a call to see
    // exactly how much was allocated or given back, with sizes rounded as round8 does.
    uint32_t mh_free() { return long_at(MEMHEADER + 28); }

    // A ViewPort's instructions: its DspIns buffer, Count longwords.
    std::vector<uint32_t> vport_list(uint32_t vp)
    {
        std::vector<uint32_t> out;
        uint32_t cl = long_at(vp + 8);
        // A ViewPort without a CopList gives an empty vector. The longwords are copied out, so a
        // list taken before a call can still be compared after the call has rewritten or kept the
        // buffer.
        if (!cl) return out;
        uint32_t buffer = long_at(cl + 20);
        for (uint32_t i = 0; i < word_at(cl + 28); i++) out.push_back(long_at(buffer + 4 * i));
        return out;
    }
    // The View's hardware list up to and including its end instruction.
    std::vector<uint32_t> view_list(uint32_t view)
    {
        std::vector<uint32_t> out;
        // Follows the View's cprlist pointer at offset 4 and then that structure's start pointer,
        // also at offset 4. MrgCop must have run on this View first; otherwise both steps read
        // from address 0 upwards.
        uint32_t a = long_at(long_at(view + 4) + 4);
        // The bound stops the walk over a list that lacks its end instruction. The result then has
        // 4096 entries and no END, so the comparison fails and the test does not hang.
        for (int i = 0; i < 4096; i++) {
            out.push_back(long_at(a + 4 * i));
            if (out.back() == END) break;
        }
        return out;
    }
};

uint32_t round8(uint32_t bytes)
{
    // Memory is handed out in blocks of 8 bytes, so a list of 31 longwords, 124 bytes, costs 128.
    // Zero stays zero.
    return (bytes + 7) & ~7u;
}

// ---------------------------------------------------------------------------
// A View of one ViewPort in slow RAM, built field by field.

constexpr uint32_t VIEW = DATA, VP = DATA + 0x40, RASINFO = DATA + 0x80, BITMAP = DATA + 0xA0,
                   COLORMAP = DATA + 0xD0, TABLE = DATA + 0x100, UCL = DATA + 0x200, COPLIST = DATA + 0x240,
                   COPINS = DATA + 0x300;

// Input values for build(). Positions and offsets are signed so that cases can move left or up;
// they are stored as two's complement words. The plane addresses differ in both halves, for
// example 0x2FFFE with 0x0002 and 0xFFFE, so swapped or cut pointer words show up in the list.
struct Screen {
    int16_t view_dx = 129, view_dy = 44;
    int16_t dx = 0, dy = 0, width = 320, height = 256;
    uint16_t modes = 0;
    uint16_t bytes_per_row = 40;
    uint8_t depth = 5;
    int16_t rx = 0, ry = 0;
    uint32_t planes[8] = {0x1A2B4, 0x20000, 0x2FFFE, 0x13570, 0x1FFFF0, 0x44440, 0x55550, 0x66660};
    int colours = -1;  // ColorMap entries; -1: no ColorMap
};

void build(Gfx &h, const Screen &s)
{
    // Clears the View, ViewPort, tables and user-list area, DATA to DATA + 0x3FF. This also zeroes
    // the ViewPort's CopList pointer, so build() belongs before MakeVPort: calling it afterwards
    // would lose the list and its memory.
    h.fill(DATA, 0x400, 0);
    h.put16(VIEW + 12, (uint16_t)s.view_dy);
    h.put16(VIEW + 14, (uint16_t)s.view_dx);
    h.put32(VIEW + 0, VP);
    // This byte comes out again as the value moved to register 0x104, so the lists expected below
    // contain move(0x104, 0x24).
    h.put8(VP + 34, 0x24);
    h.put16(VP + 24, (uint16_t)s.width);
    h.put16(VP + 26, (uint16_t)s.height);
    h.put16(VP + 28, (uint16_t)s.dx);
    h.put16(VP + 30, (uint16_t)s.dy);
    h.put16(VP + 32, s.modes);
    h.put32(VP + 36, RASINFO);
    h.put32(RASINFO + 4, BITMAP);
    h.put16(RASINFO + 8, (uint16_t)s.rx);
    h.put16(RASINFO + 10, (uint16_t)s.ry);
    h.put16(BITMAP + 0, s.bytes_per_row);
    h.put16(BITMAP + 2, 256);
    h.put8(BITMAP + 5, s.depth);
    for (int i = 0; i < 8; i++) h.put32(BITMAP + 8 + 4 * i, s.planes[i]);
    // Zero colours still attaches a ColorMap, one with no entries, while -1 leaves the pointer
    // null. Both give a list without colour MOVEs, by different routes.
    if (s.colours >= 0) {
        h.put32(VP + 4, COLORMAP);
        h.put16(COLORMAP + 2, (uint16_t)s.colours);
        h.put32(COLORMAP + 4, TABLE);
        // Gives every entry its own value, such as 0x0F33 for entry 3, so a colour loaded from the
        // wrong place is noticed.
        for (int i = 0; i < s.colours; i++) h.put16(TABLE + 2 * i, (uint16_t)(0x0F00 + 0x11 * i));
    }
}

bool make_vport(Gfx &h)
{
    return h.call(216, {{8, VIEW}, {9, VP}});
}

// The example View of the library's description: DyOffset 44, DxOffset 129,
// one 320 x 256 ViewPort of five planes, no colour map, no offsets.
TEST(GfxMakeVPort, FivePlaneViewPortGivesTheWholeList)
{
    Gfx h;
    Screen s;
    s.bytes_per_row = 44;  // a wider BitMap: both modulos 4
    build(h, s);
    ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
    const std::vector<uint32_t> expected = {
        wait(42),
        move(0x08E, 0x0581), move(0x100, 0x0200), move(0x104, 0x0024), move(0x090, 0x40C1),
        move(0x092, 0x0038), move(0x094, 0x00D0), move(0x102, 0), move(0x108, 4), move(0x10A, 4),
        move(0x0E0, 0x0001), move(0x0E2, 0xA2B4), move(0x0E4, 0x0002), move(0x0E6, 0x0000),
        move(0x0E8, 0x0002), move(0x0EA, 0xFFFE), move(0x0EC, 0x0001), move(0x0EE, 0x3570),
        move(0x0F0, 0x001F), move(0x0F2, 0xFFF0),
        wait(44), move(0x100, 0x5200),
        WAIT_PAST_255, wait(300), move(0x100, 0x0200),
    };
    EXPECT_EQ(h.vport_list(VP), expected);
    EXPECT_EQ(h.word_at(h.long_at(VP + 8) + 28), 25u);

    // Made again, the ViewPort keeps its CopList and buffer.
    uint32_t cl = h.long_at(VP + 8), buffer = h.long_at(cl + 20), free_before = h.mh_free();
    h.put16(VP + 26, 100);
    ASSERT_TRUE(make_vport(h));
    EXPECT_EQ(h.long_at(VP + 8), cl);
    EXPECT_EQ(h.long_at(cl + 20), buffer);
    EXPECT_EQ(h.mh_free(), free_before);
    EXPECT_EQ(h.vport_list(VP).size(), 24u) << "a ViewPort ending above line 255 needs no extra wait";
}

TEST(GfxMakeVPort, DisplayWindowFetchAndModulos)
{
    // With left = 129 + dx, the window ends at left + width, fetch starts at (left - 17) / 2, and
    // it stops 8 times (whole words - 1) later. A width of 200 has 12 whole words, so the stop is
    // 0x38 + 88 = 0x90, and the modulo is 40 - 200 / 8 = 15. A width of 352 needs 44 bytes of a
    // 40-byte row, giving -4, written 0xFFFC.
    struct Case {
        const char *what;
        int16_t dx, width;
        uint16_t bytes_per_row;
        uint16_t diwstrt, diwstop, ddfstrt, ddfstop, modulo;
    } cases[] = {
        {"the standard position", 0, 320, 40, 0x0581, 0x40C1, 0x38, 0xD0, 0},
        {"16 pixels right", 16, 320, 40, 0x0591, 0x40D1, 0x40, 0xD8, 0},
        {"far left: (16 - 17) / 2 rounds toward zero", -113, 320, 40, 0x0510, 0x4050, 0x00, 0x98, 0},
        {"a width of no whole words", 0, 200, 40, 0x0581, 0x4049, 0x38, 0x90, 15},
        {"a BitMap narrower than the display", 0, 352, 40, 0x0581, 0x40E1, 0x38, 0xE0, 0xFFFC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Gfx h;
        Screen s;
        s.dx = c.dx, s.width = c.width, s.bytes_per_row = c.bytes_per_row;
        build(h, s);
        ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
        std::vector<uint32_t> l = h.vport_list(VP);
        ASSERT_GE(l.size(), 10u);
        // Skips the opening WAIT and takes the nine MOVEs that come before the plane pointers.
        // This holds because the Screen here has no ColorMap; colour MOVEs would shift the range.
        const std::vector<uint32_t> setup(l.begin() + 1, l.begin() + 10);
        EXPECT_EQ(setup, (std::vector<uint32_t>{move(0x08E, c.diwstrt), move(0x100, 0x0200), move(0x104, 0x24),
                                                 move(0x090, c.diwstop), move(0x092, c.ddfstrt),
                                                 move(0x094, c.ddfstop), move(0x102, 0), move(0x108, c.modulo),
                                                 move(0x10A, c.modulo)}));
    }
}

TEST(GfxMakeVPort, PlanePointersFollowTheScrollOffsetsAndTheDepth)
{
    // A pointer is the plane's address plus ry rows of 44 bytes plus rx / 8 bytes: 3 rows and 32
    // pixels add 132 + 4. Two MOVEs load one plane, so depth 2 gives 4. BPLCON0 carries the depth
    // in its top four bits, which is why depth 8 gives 0x8200 although just six planes get
    // pointers.
    struct Case {
        const char *what;
        uint8_t depth;
        int16_t rx, ry;
        uint32_t first_plane;  // plane 1's pointer
        size_t pointers;
        uint16_t bplcon0;
    } cases[] = {
        {"scrolled down 3 rows and right 32 pixels", 2, 32, 3, 0x1A2B4 + 3 * 44 + 4, 4, 0x2200},
        {"scrolled up a row and left 16 pixels", 1, -16, -1, 0x1A2B4 - 44 - 2, 2, 0x1200},
        {"eight planes load six pointers", 8, 0, 0, 0x1A2B4, 12, 0x8200},
        {"no planes", 0, 0, 0, 0, 0, 0x0200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Gfx h;
        Screen s;
        s.depth = c.depth, s.rx = c.rx, s.ry = c.ry, s.bytes_per_row = 44, s.height = 100;
        build(h, s);
        ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
        std::vector<uint32_t> l = h.vport_list(VP);
        ASSERT_EQ(l.size(), 10 + c.pointers + 4);
        if (c.pointers) {
            EXPECT_EQ(l[10], move(0x0E0, c.first_plane >> 16));
            EXPECT_EQ(l[11], move(0x0E2, c.first_plane & 0xFFFF));
        }
        for (size_t i = 0; i < c.pointers; i++) EXPECT_EQ(l[10 + i] >> 16, 0x0E0 + 2 * i);
        EXPECT_EQ(l[10 + c.pointers], wait(44));
        EXPECT_EQ(l[11 + c.pointers], move(0x100, c.bplcon0));
        EXPECT_EQ(l[12 + c.pointers], wait(144));
    }
}

TEST(GfxMakeVPort, ColourMovesComeFirstAndStopAt32)
{
    for (int colours : {0, 4, 32, 64}) {
        SCOPED_TRACE(colours);
        Gfx h;
        Screen s;
        s.colours = colours;
        build(h, s);
        // The top four bits are not part of a 12-bit colour. Expecting 0xF123 back in the MOVE
        // pins down that MakeVPort copies the table word without masking it.
        h.put16(TABLE + 2, 0xF123);  // loaded as it stands
        ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
        std::vector<uint32_t> l = h.vport_list(VP);
        const int loaded = std::min(colours, 32);
        // The 25 are the five-plane list without colours. The colour MOVEs go in after the first
        // WAIT, so the window MOVE slides from index 1 to 1 + loaded, which the last check of the
        // loop uses.
        ASSERT_EQ(l.size(), 25u + (size_t)loaded);
        EXPECT_EQ(l[0], wait(42));
        for (int i = 0; i < loaded; i++)
            EXPECT_EQ(l[1 + i], move(0x180 + 2 * i, i == 1 ? 0xF123 : 0x0F00 + 0x11 * i)) << i;
        EXPECT_EQ(l[1 + loaded], move(0x08E, 0x0581));
    }
}

// A user copper list of two UCopLists, the first with two CopList blocks.
struct Ins {
    uint16_t op, a, b;
};
void user_lists(Gfx &h, const std::vector<std::vector<Ins>> &blocks, size_t first_of_second_list)
{
    // Writes the chained structures that MakeVPort walks from the ViewPort's offset 20.
    // first_of_second_list is the index of the block that opens the second UCopList; passing
    // blocks.size() means there is no second one. There is room for four blocks before COPINS. A
    // long list runs past DATA + 0x400, where VP2 and VP3 lie: 114 instructions end at DATA +
    // 0x5AC, so the two cannot be used together.
    const uint32_t ucl1 = UCL, ucl2 = UCL + 16;
    h.put32(VP + 20, ucl1);
    uint32_t ins = COPINS;
    for (size_t b = 0; b < blocks.size(); b++) {
        uint32_t cl = COPLIST + 0x30 * (uint32_t)b;
        // The last block of either list gets a null next pointer. Without that the blocks of the
        // second list would be reached through the first one's chain, and the test could not tell
        // whether a second list is dropped.
        bool last_of_list = b + 1 == first_of_second_list || b + 1 == blocks.size();
        h.put32(cl + 0, last_of_list ? 0 : cl + 0x30);
        h.put32(cl + 12, ins);
        h.put16(cl + 28, (uint16_t)blocks[b].size());
        for (const Ins &i : blocks[b]) {
            h.put16(ins, i.op), h.put16(ins + 2, i.a), h.put16(ins + 4, i.b);
            ins += 6;
        }
        if (b == 0) h.put32(ucl1 + 4, cl);
        if (b == first_of_second_list) {
            h.put32(ucl1 + 0, ucl2);
            h.put32(ucl2 + 4, cl);
        }
    }
}

TEST(GfxMakeVPort, UserCopperListsJoinTheViewPortsList)
{
    Gfx h;
    Screen s;
    s.depth = 1;
    build(h, s);
    user_lists(h,
               {
                   {{1, 0, 0}, {0, 0x180, 0x0F00}, {0, 0xF183, 0x00F0}},      // DestAddr masked to 0x182
                   {{1, 200, 0}, {0, 0x184, 0x0FF0}, {1, 230, 0}, {0, 0x186, 1}},  // lines 244, 274
                   {{0, 0x188, 2}, {1, 256, 255}, {0, 0x18A, 3}},             // the end WAIT
                   {{0, 0x18C, 4}},                                           // another list: dropped
               },
               3);
    ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
    std::vector<uint32_t> l = h.vport_list(VP);
    // Drops the ten fixed instructions and the two pointer MOVEs of the single plane. What remains
    // starts where the planes are switched on; the user's instructions follow and come before the
    // closing WAIT.
    const std::vector<uint32_t> tail(l.begin() + 12, l.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{wait(44), move(0x100, 0x1200),
                                            wait(44), move(0x180, 0x0F00), move(0x182, 0x00F0),
                                            wait(244), move(0x184, 0x0FF0), WAIT_PAST_255, wait(274), move(0x186, 1),
                                            move(0x188, 2),
                                            wait(300), move(0x100, 0x0200)}));
}

TEST(GfxMakeVPort, ExactlyTheLimitIsAccepted)
{
    // 14 instructions of its own (no planes, no colours, above line 255)
    // and 114 user MOVEs make 128.
    Gfx h;
    Screen s;
    s.depth = 0, s.height = 100;
    build(h, s);
    user_lists(h, {std::vector<Ins>(114, Ins{0, 0x180, 0})}, 1);
    ASSERT_TRUE(make_vport(h)) << h.m->fatal_msg;
    EXPECT_EQ(h.vport_list(VP).size(), 128u);
}

// Each refusal stops the machine with its message, and the ViewPort keeps the
// list it had.
TEST(GfxMakeVPort, RefusalsStopTheMachineAndKeepTheOldList)
{
    // A case changes one thing in a ViewPort that has just been accepted. For the limit, the list
    // has 25 instructions of its own and 4 colours, so 100 user MOVEs make 129, one too many. The
    // refused horizontal WAIT comes after a valid MOVE, so that refusal happens with part of the
    // user list already read.
    struct Case {
        const char *message;
        void (*change)(Gfx &h);
    } cases[] = {
        {"MakeVPort: ViewPort modes 0x8000 are not implemented", [](Gfx &h) { h.put16(VP + 32, 0x8000); }},
        {"MakeVPort: ViewPort modes 0x2000 are not implemented", [](Gfx &h) { h.put16(VP + 32, 0x2000); }},
        {"MakeVPort: ViewPort modes 0x4084 are not implemented", [](Gfx &h) { h.put16(VP + 32, 0x4084); }},
        {"MakeVPort: ViewPort modes 0x8080 are not implemented", [](Gfx &h) { h.put16(VP + 32, 0x8080); }},
        {"MakeVPort: EXTRA_HALFBRITE with 5 bitplanes", [](Gfx &h) { h.put16(VP + 32, 0x4080); }},
        {"MakeVPort: a horizontal RxOffset of 8 is not implemented", [](Gfx &h) { h.put16(RASINFO + 8, 8); }},
        {"MakeVPort: a horizontal RxOffset of -4 is not implemented",
         [](Gfx &h) { h.put16(RASINFO + 8, (uint16_t)-4); }},
        {"MakeVPort: a user copper WAIT at horizontal position 8 is not implemented",
         [](Gfx &h) { user_lists(h, {{{0, 0x180, 1}, {1, 10, 8}}}, 1); }},
        {"MakeVPort: user copper instruction 2 is not implemented",
         [](Gfx &h) { user_lists(h, {{{2, 0, 0}}}, 1); }},
        {"MakeVPort: user copper instruction 32768 is not implemented",
         [](Gfx &h) { user_lists(h, {{{0x8000, 0x180, 0}}}, 1); }},
        {"MakeVPort: more than 128 copper instructions",
         [](Gfx &h) { user_lists(h, {std::vector<Ins>(100, Ins{0, 0x180, 0})}, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Gfx h;
        Screen s;
        s.colours = 4;
        build(h, s);
        // Has to succeed first: it creates the old list that the refused second call on the same
        // machine must leave unchanged.
        ASSERT_TRUE(make_vport(h));
        const std::vector<uint32_t> before = h.vport_list(VP);
        c.change(h);
        EXPECT_FALSE(make_vport(h));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        EXPECT_EQ(h.vport_list(VP), before);
    }
}

TEST(GfxMakeVPort, RunningOutOfMemoryStopsTheMachine)
{
    struct Case {
        uint32_t leave;  // bytes left free
        const char *message;
    } cases[] = {
        {0, "MakeVPort: out of memory"},
        {40, "MakeVPort: out of memory"},  // the CopList, but no buffer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leave);
        Gfx h;
        build(h, Screen{});
        uint32_t all = h.mh_free();
        // Takes everything but the wanted remainder in a single block, with no memory type asked
        // for. It relies on the free memory being in one piece; if it were not, the allocation
        // would return 0 and the assertion would say so.
        ASSERT_NE(hle_alloc(h.m, all - c.leave, 0, 0), 0u);
        EXPECT_FALSE(make_vport(h));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        EXPECT_EQ(h.long_at(VP + 8), 0u);
        EXPECT_EQ(h.mh_free(), c.leave) << "a CopList without its buffer is given back";
    }
}

// ---------------------------------------------------------------------------
// MrgCop, LoadView and the vertical blank.

constexpr uint32_t VP2 = DATA + 0x400, VP3 = DATA + 0x440;

TEST(GfxMrgCop, JoinsTheViewPortsThatHaveListsAndEnds)
{
    Gfx h;
    build(h, Screen{});
    ASSERT_TRUE(make_vport(h));
    // A second ViewPort without a list, a third with a small one of its own.
    const uint32_t cl3 = DATA + 0x480, buffer3 = DATA + 0x4C0;
    // Chains the three ViewPorts through their next pointers. VP2 lies past the area build()
    // clears, and the test depends on its CopList pointer at offset 8 reading zero, since that is
    // what makes MrgCop pass over it.
    h.put32(VP + 0, VP2);
    h.put32(VP2 + 0, VP3);
    h.put32(VP3 + 8, cl3);
    h.put32(cl3 + 20, buffer3);
    h.put16(cl3 + 28, 2);
    h.put32(buffer3, wait(200));
    h.put32(buffer3 + 4, move(0x180, 0x0123));

    uint32_t free_before = h.mh_free();
    ASSERT_TRUE(h.call(210, {{9, VIEW}})) << h.m->fatal_msg;
    uint32_t cpr = h.long_at(VIEW + 4);
    ASSERT_NE(cpr, 0u);
    uint32_t list = h.long_at(cpr + 4);
    EXPECT_LT(list, 0x200000u) << "chip memory";
    // The size kept in the cprlist is the 25 and 2 instructions, one end instruction and three
    // spare. An empty View shows the same rule with 1 + 3 = 4.
    EXPECT_EQ(h.word_at(cpr + 8), 25u + 2 + 1 + 3);
    EXPECT_EQ(h.mh_free(), free_before - 16 - round8(31 * 4));
    std::vector<uint32_t> expected = h.vport_list(VP);
    expected.insert(expected.end(), {wait(200), move(0x180, 0x0123), END});
    EXPECT_EQ(h.view_list(VIEW), expected);
    EXPECT_EQ(h.long_at(h.long_at(VP + 8) + 16), list) << "CopPtr of the first";
    // The merged list has no separators, so the third ViewPort's instructions begin right behind
    // the first one's 25 longwords, 100 bytes in.
    EXPECT_EQ(h.long_at(cl3 + 16), list + 25 * 4) << "CopPtr of the third";

    // Merged again with a shorter list: the same buffer.
    h.put16(cl3 + 28, 1);
    ASSERT_TRUE(h.call(210, {{9, VIEW}}));
    EXPECT_EQ(h.long_at(cpr + 4), list);
    // The field records what the buffer can hold and not how much is used, so it stays 31 after
    // the list has shrunk by one.
    EXPECT_EQ(h.word_at(cpr + 8), 31u);
    // A longer one than the buffer holds: a new buffer, the old one given back.
    h.put16(cl3 + 28, 6);
    free_before = h.mh_free();
    ASSERT_TRUE(h.call(210, {{9, VIEW}}));
    EXPECT_EQ(h.word_at(cpr + 8), 25u + 6 + 1 + 3);
    // Now 25 + 6 + 1 = 32 longwords are needed and the buffer holds 31. The new one has 35, so 128
    // bytes come back and 144 go out, a net loss of 16.
    EXPECT_EQ(h.mh_free(), free_before + round8(31 * 4) - round8(35 * 4));
    EXPECT_EQ(h.view_list(VIEW).size(), 25u + 6 + 1);
}

TEST(GfxMrgCop, AViewWithoutListsGetsOnlyTheEnd)
{
    Gfx h;
    build(h, Screen{});
    // MakeVPort has not been called, so both ViewPorts in the chain lack a CopList and contribute
    // nothing.
    h.put32(VP + 0, VP2);
    ASSERT_TRUE(h.call(210, {{9, VIEW}}));
    EXPECT_EQ(h.view_list(VIEW), std::vector<uint32_t>{END});
    EXPECT_EQ(h.word_at(h.long_at(VIEW + 4) + 8), 4u);
}

TEST(GfxMrgCop, RunningOutOfMemoryStopsTheMachine)
{
    struct Case {
        uint32_t leave;
        const char *message;
    } cases[] = {
        {0, "MrgCop: out of memory"},
        {16, "MrgCop: out of chip memory"},  // the cprlist, but no list
    };
    for (const Case &c : cases) {
        Gfx h;
        build(h, Screen{});
        ASSERT_TRUE(make_vport(h));
        // Done after MakeVPort, so the ViewPort has its list and just MrgCop's own allocations can
        // fail. With 16 bytes left the cprlist fits exactly and the hardware list finds nothing.
        ASSERT_NE(hle_alloc(h.m, h.mh_free() - c.leave, 0, 0), 0u);
        EXPECT_FALSE(h.call(210, {{9, VIEW}}));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
    }
}

TEST(GfxLoadView, TheListRunsFromTheNextVerticalBlank)
{
    Gfx h;
    build(h, Screen{});
    ASSERT_TRUE(make_vport(h));
    ASSERT_TRUE(h.call(210, {{9, VIEW}}));
    const uint32_t list = h.long_at(h.long_at(VIEW + 4) + 4);

    ASSERT_TRUE(h.call(222, {{9, VIEW}}));
    EXPECT_EQ(h.long_at(ACTIVIEW), VIEW);
    EXPECT_EQ(h.long_at(LOFLIST), list);
    EXPECT_EQ(h.m->copper.cop2lc, COP2LC_BLANK) << "not before the vertical blank";
    // No frames run in this test, so the vertical-blank hook is called by hand. That separates
    // what LoadView does at once, the two GfxBase fields, from what waits for the blank.
    hle_gfx_vblank(h.m);
    EXPECT_EQ(h.m->copper.cop2lc, list);

    // A View without a cprlist only becomes the active one.
    ASSERT_TRUE(h.call(222, {{9, VP2}}));
    EXPECT_EQ(h.long_at(ACTIVIEW), VP2);
    // The old hardware list stays installed although ActiView has moved on, so the picture would
    // not change.
    EXPECT_EQ(h.long_at(LOFLIST), list);

    // LoadView(NULL) blanks at once, says so once, and the vertical blank
    // leaves COP2LC alone afterwards.
    ASSERT_TRUE(h.call(222, {{9, 0}}));
    ASSERT_TRUE(h.call(222, {{9, 0}}));
    EXPECT_EQ(h.long_at(ACTIVIEW), 0u);
    EXPECT_EQ(h.long_at(LOFLIST), 0u);
    EXPECT_EQ(h.m->copper.cop2lc, COP2LC_BLANK);
    hle_gfx_vblank(h.m);
    EXPECT_EQ(h.m->copper.cop2lc, COP2LC_BLANK);
    EXPECT_EQ(log_lines, std::vector<std::string>{"LoadView(NULL): ActiView cleared, COP2LC blank"});
}

// ---------------------------------------------------------------------------
// Colours.

TEST(GfxColours, SetRGB4PatchesTheTableTheViewPortsListAndTheLiveList)
{
    Gfx h;
    Screen s;
    s.colours = 16;
    build(h, s);
    ASSERT_TRUE(make_vport(h));
    const uint32_t buffer = h.long_at(h.long_at(VP + 8) + 20);

    // Before MrgCop only the ViewPort's own list; index 40 is colour 8.
    ASSERT_TRUE(h.call(288, {{8, VP}, {0, 40}, {1, 0x1A}, {2, 0x2B}, {3, 0x3C}}));
    EXPECT_EQ(h.word_at(TABLE + 16), 0x0ABCu);
    // The first 4 bytes skip the opening WAIT, and 32 is eight MOVEs of 4 bytes. The index is cut
    // to five bits before it is checked against the Count: 40 becomes 8 and is accepted with 16
    // entries. Of every component just the low four bits count, so 0x1A, 0x2B and 0x3C give
    // 0x0ABC.
    EXPECT_EQ(h.long_at(buffer + 4 + 32), move(0x190, 0x0ABC));

    ASSERT_TRUE(h.call(210, {{9, VIEW}}));
    const uint32_t live = h.long_at(h.long_at(VIEW + 4) + 4);
    ASSERT_TRUE(h.call(288, {{8, VP}, {0, 2}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(h.word_at(TABLE + 4), 0x0123u);
    EXPECT_EQ(h.long_at(buffer + 4 + 8), move(0x184, 0x0123));
    // The same offset works in the merged list because this ViewPort is the first one in it.
    EXPECT_EQ(h.long_at(live + 4 + 8), move(0x184, 0x0123));

    // Past the ColorMap's Count nothing changes, in the table or the lists.
    const std::vector<uint32_t> lists = h.view_list(VIEW);
    // Index 16 is the first one outside a ColorMap of 16 entries, so this tests the edge of the
    // range. The word behind the table was cleared by build() and must still be zero.
    ASSERT_TRUE(h.call(288, {{8, VP}, {0, 16}, {1, 15}, {2, 15}, {3, 15}}));
    EXPECT_EQ(h.word_at(TABLE + 32), 0u);
    EXPECT_EQ(h.view_list(VIEW), lists);
    // Nor without a ColorMap.
    h.put32(VP + 4, 0);
    ASSERT_TRUE(h.call(288, {{8, VP}, {0, 3}, {1, 15}, {2, 15}, {3, 15}}));
    EXPECT_EQ(h.view_list(VIEW), lists);
}

TEST(GfxColours, LoadRGB4Counts)
{
    // The count is the low 16 bits of D0, taken as unsigned and capped at 32: 0x00010002 loads 2,
    // and 0xFFFF loads 32 where a signed reading would load none.
    struct Case {
        uint32_t count;
        int loaded;
    } cases[] = {{0, 0}, {3, 3}, {32, 32}, {40, 32}, {0xFFFF, 32}, {0x00010002, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        Gfx h;
        Screen s;
        s.colours = 64;
        build(h, s);
        // The filler differs from every source value, 0 to 63, so an entry written past the
        // expected count, or one left out, is visible.
        for (int i = 0; i < 64; i++) h.put16(TABLE + 2 * i, 0xEEEE);
        for (int i = 0; i < 64; i++) h.put16(DATA + 0x600 + 2 * i, (uint16_t)i);
        ASSERT_TRUE(h.call(192, {{8, VP}, {9, DATA + 0x600}, {0, c.count}}));
        for (int i = 0; i < 64; i++) EXPECT_EQ(h.word_at(TABLE + 2 * i), i < c.loaded ? i : 0xEEEE) << i;
    }
}

TEST(GfxColours, ColorMapsAndGetRGB4)
{
    Gfx h;
    const uint32_t free_before = h.mh_free();
    ASSERT_TRUE(h.call(570, {{0, 0xFFFF0005}}));  // 16 bits: 5 entries
    const uint32_t cm = h.m->cpu.d[0];
    ASSERT_NE(cm, 0u);
    EXPECT_EQ(h.word_at(cm + 2), 5u);
    const uint32_t table = h.long_at(cm + 4);
    for (int i = 0; i < 5; i++) EXPECT_EQ(h.word_at(table + 2 * i), 0u);
    // The ColorMap itself takes 8 bytes, and its table of 5 words takes 10, rounded up to 16.
    EXPECT_EQ(h.mh_free(), free_before - 8 - 16);
    h.put16(table + 8, 0x0F0F);

    struct Get {
        uint32_t colormap, entry, result;
    } gets[] = {{cm, 4, 0x0F0F}, {cm, 5, 0xFFFFFFFF}, {cm, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0, 0xFFFFFFFF}};
    for (const Get &g : gets) {
        ASSERT_TRUE(h.call(582, {{8, g.colormap}, {0, g.entry}}));
        EXPECT_EQ(h.m->cpu.d[0], g.result) << g.entry;
    }

    ASSERT_TRUE(h.call(576, {{8, cm}}));
    EXPECT_EQ(h.mh_free(), free_before);
    ASSERT_TRUE(h.call(576, {{8, 0}}));

    // No room for the table: nothing is kept.
    ASSERT_NE(hle_alloc(h.m, h.mh_free() - 8, 0, 0), 0u);
    ASSERT_TRUE(h.call(570, {{0, 4}}));
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.mh_free(), 8u);
}

// ---------------------------------------------------------------------------
// Sprites.

TEST(GfxSprites, GetSpriteAndFreeSprite)
{
    // A bit set in the reserved byte is a sprite in use. With -1 the lowest clear bit is taken, so
    // 0x01 gives sprite 1 and leaves 0x03, and -3 acts the same way. A sprite already taken, or
    // number 8, gives -1 and leaves the byte alone.
    struct Case {
        uint8_t reserved;
        int16_t number;
        uint32_t result;
        uint8_t after;
    } cases[] = {
        {0x01, -1, 1, 0x03}, {0x00, -1, 0, 0x01}, {0xFF, -1, 0xFFFFFFFF, 0xFF}, {0x7F, -3, 7, 0xFF},
        {0x00, 3, 3, 0x08},  {0x08, 3, 0xFFFFFFFF, 0x08}, {0x00, 8, 0xFFFFFFFF, 0x00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "reserved " << (int)c.reserved << " number " << c.number);
        Gfx h;
        const uint32_t sprite = DATA;
        // A marker in the sprite's number field. It must survive a failed request and be replaced
        // by the number after a successful one. The 0xABCD put in the upper half of D0 checks that
        // just the low word is read.
        h.put16(sprite + 10, 0x5555);
        h.put8(SPRITE_RESERVED, c.reserved);
        ASSERT_TRUE(h.call(408, {{8, sprite}, {0, 0xABCD0000u | (uint16_t)c.number}}));
        EXPECT_EQ(h.m->cpu.d[0], c.result);
        EXPECT_EQ(h.byte_at(SPRITE_RESERVED), c.after);
        EXPECT_EQ(h.word_at(sprite + 10), c.result == 0xFFFFFFFF ? 0x5555 : c.result);
    }
    struct Free {
        int16_t number;
        uint8_t after;
    } frees[] = {{3, 0xF7}, {0, 0xFE}, {7, 0x7F}, {8, 0xFF}, {-1, 0xFF}};
    for (const Free &f : frees) {
        Gfx h;
        h.put8(SPRITE_RESERVED, 0xFF);
        ASSERT_TRUE(h.call(414, {{0, (uint16_t)f.number}}));
        EXPECT_EQ(h.byte_at(SPRITE_RESERVED), f.after) << f.number;
    }
}

// With a View, H = x + 129 - 1 plus the ViewPort's 16; without one, H is x. The first word holds
// the low byte of the start line and H / 2; the second holds the low byte of the end line, then
// bit 2 for a start past 255, bit 1 for an end past 255 and bit 0 for an odd H. The third case has
// H = 147, start 264 and end 304, giving 0x0849 and 0x3007.
TEST(GfxSprites, MoveSpriteWritesTheControlWords)
{
    struct Case {
        const char *what;
        bool view;          // ActiView is a View at 129, 44
        uint32_t viewport;  // 0 or a ViewPort at (16, 200)
        int16_t x, y;
        uint16_t height;
        uint16_t pos, ctl;
    } cases[] = {
        {"no View, no ViewPort", false, 0, 100, 50, 10, 0x3232, 0x3C00},
        {"inside the View", true, 0, 10, 20, 16, 0x4045, 0x5000},
        {"an odd position below line 255", true, VP, 3, 20, 40, 0x0849, 0x3007},
        {"ending below line 255", true, VP, 1, 10, 20, 0xFE48, 0x1203},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Gfx h;
        build(h, Screen{});
        h.put16(VP + 28, 16);
        h.put16(VP + 30, 200);
        if (c.view) h.put32(ACTIVIEW, VIEW);
        const uint32_t sprite = DATA + 0x600, data = 0x8000;
        h.put32(sprite, data);
        h.put16(sprite + 4, c.height);
        ASSERT_TRUE(h.call(426, {{8, c.viewport}, {9, sprite}, {0, (uint16_t)c.x}, {1, (uint16_t)c.y}}));
        EXPECT_EQ((int16_t)h.word_at(sprite + 6), c.x);
        EXPECT_EQ((int16_t)h.word_at(sprite + 8), c.y);
        EXPECT_EQ(h.word_at(data), c.pos);
        EXPECT_EQ(h.word_at(data + 2), c.ctl);
    }
}

// ChangeSprite points the system copper list at the new data, so sprite DMA
// shows it from the next frame on, where its control words put it.
TEST(GfxSprites, ChangeSpriteShowsTheSpriteFromTheNextFrame)
{
    Gfx h;
    build(h, Screen{});
    h.put32(ACTIVIEW, VIEW);
    const uint32_t sprite = DATA + 0x600, data = 0x30000;
    h.put16(sprite + 4, 2);   // two rows
    h.put16(sprite + 6, 40);  // x
    h.put16(sprite + 8, 30);  // y
    h.put16(sprite + 10, 2);  // sprite 2
    // Starts behind the two control words, which ChangeSprite is to fill in from the position and
    // height set above.
    h.words(data + 4, {0xC000, 0x0000, 0x8000, 0x8000, 0, 0});  // rows of colours 1, 1 and 3, then the end
    h.m->paula.dmacon |= DMAF_SPREN;
    custom_write(h.m, COLOR00 + 2 * 21, 0x0F00, 0);  // sprite 2's colour 1: bank 1 (BPLCON4), pair 1
    custom_write(h.m, COLOR00 + 2 * 23, 0x00F0, 0);
    ASSERT_TRUE(h.call(420, {{8, 0}, {9, sprite}, {10, data}}));
    EXPECT_EQ(h.long_at(sprite), data);
    // The system list has two pointer MOVEs, 8 bytes, for a sprite, so sprite 2 is 16 bytes in.
    // The value words take the high and low halves of 0x30000.
    EXPECT_EQ(h.word_at(0x42A + 16), 0x0003u);
    EXPECT_EQ(h.word_at(0x42E + 16), 0x0000u);
    // H = 40 + 129 - 1 = 168, V0 = 30 + 44 = 74, E = 76.
    EXPECT_EQ(h.word_at(data), 0x4A54u);
    EXPECT_EQ(h.word_at(data + 2), 0x4C00u);

    // Gives the CPU something harmless to run while the chips draw. SR still masks interrupts
    // here, so the picture depends on the copper list and sprite DMA and not on an interrupt
    // handler.
    h.words(MachineHarness::ORG, {0x60FE});  // the program: BRA.S to itself
    h.m->cpu.pc = MachineHarness::ORG;
    for (int i = 0; i < 3; i++) amiga_run_frame(h.m);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    auto at = [&](int lores, int line) { return h.m->frame[2 * (line - 25)][2 * (lores - 120)]; };
    // The sprite's x counts from the View's left edge, 129.
    EXPECT_EQ(at(169, 74), 0xFF0000u);
    EXPECT_EQ(at(170, 74), 0xFF0000u);
    EXPECT_EQ(at(171, 74), 0u);
    EXPECT_EQ(at(169, 75), 0x00FF00u);
    EXPECT_EQ(at(168, 75), 0u);
    EXPECT_EQ(at(169, 76), 0u);
    EXPECT_EQ(at(169, 73), 0u);

    // A sprite number past 7 leaves the system list alone.
    h.put16(sprite + 10, 8);
    ASSERT_TRUE(h.call(420, {{8, 0}, {9, sprite}, {10, 0x40000}}));
    EXPECT_EQ(h.word_at(0x42A + 16), 0x0003u);
    EXPECT_EQ(h.long_at(sprite), 0x40000u);
}

// ---------------------------------------------------------------------------
// Rasters, initialisation and the small calls.

TEST(GfxRasters, AllocRasterAndFreeRasterTakeWholeWordsPerRow)
{
    // A row is rounded up to 16 pixels: 17 pixels take 4 bytes, so three rows need 12. Width and
    // height are read as 16 bits, so 0x10140 by 0xFFFF0002 is 320 by 2, or 80 bytes. A width of
    // zero yields a null pointer and costs nothing, and FreeRaster has to accept that null pointer
    // again.
    struct Case {
        uint32_t width, height, bytes;
    } cases[] = {{320, 256, 10240}, {17, 3, 12}, {1, 1, 2}, {0x10140, 0xFFFF0002, 80}, {0, 10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Gfx h;
        const uint32_t free_before = h.mh_free();
        ASSERT_TRUE(h.call(492, {{0, c.width}, {1, c.height}}));
        const uint32_t planes = h.m->cpu.d[0];
        EXPECT_EQ(planes != 0, c.bytes != 0);
        EXPECT_LT(planes, 0x200000u);
        EXPECT_EQ(h.mh_free(), free_before - round8(c.bytes));
        ASSERT_TRUE(h.call(498, {{8, planes}, {0, c.width}, {1, c.height}})) << h.m->fatal_msg;
        EXPECT_EQ(h.mh_free(), free_before);
    }
}

TEST(GfxInit, InitCallsSetTheirFieldsAndClearTheRest)
{
    struct Field {
        uint32_t offset, value;
    };
    struct Case {
        const char *what;
        uint32_t lvo;
        int reg;  // 8 = A0, 9 = A1
        uint32_t size;
        std::vector<Field> bytes;  // nonzero bytes afterwards
    } cases[] = {
        {"InitView", 360, 9, 18, {{13, 44}, {15, 129}}},
        {"InitVPort", 204, 8, 40, {{34, 0x24}}},
        {"InitRastPort", 198, 9, 78, {{24, 0xFF}, {25, 0xFF}, {27, 0xFF}, {28, 1}, {34, 0xFF}, {35, 0xFF}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Gfx h;
        // The filler shows two things at once: fields the call must clear, and bytes behind the
        // structure that it must not touch. Expected bytes are big-endian, so the word 44 at
        // offset 12 appears at offset 13.
        h.fill(DATA, 0x100, 0xAA);
        ASSERT_TRUE(h.call(c.lvo, {{c.reg, DATA}}));
        for (uint32_t i = 0; i < 0x100; i++) {
            uint32_t expected = i < c.size ? 0 : 0xAA;
            for (const Field &f : c.bytes)
                if (f.offset == i) expected = f.value;
            EXPECT_EQ(h.byte_at(DATA + i), expected) << "byte " << i;
        }
    }
    // InitRastPort's note about the font, once.
    Gfx h;
    // Two calls on one new machine give one line. The loop above has already initialised a
    // RastPort on another machine, so the note must be remembered per machine and not for the
    // whole process.
    ASSERT_TRUE(h.call(198, {{9, DATA}}));
    ASSERT_TRUE(h.call(198, {{9, DATA + 0x100}}));
    EXPECT_EQ(log_lines, std::vector<std::string>{"InitRastPort: rp_Font left 0, there is no ROM font"});
}

TEST(GfxInit, InitBitMapLeavesThePlanes)
{
    Gfx h;
    h.fill(DATA, 48, 0xAA);
    // The depth is stored as a byte, so 0x105 becomes 5, and the width is cut to 0x131 = 305,
    // which rounds up to 20 words. The plane pointers from offset 8 on must keep their filler,
    // because the caller sets them.
    ASSERT_TRUE(h.call(390, {{8, DATA}, {0, 0x105}, {1, 0xFFFF0131}, {2, 0x200}}));
    EXPECT_EQ(h.word_at(DATA), 40u) << "305 pixels: 20 words";
    EXPECT_EQ(h.word_at(DATA + 2), 0x200u);
    EXPECT_EQ(h.byte_at(DATA + 4), 0u);
    EXPECT_EQ(h.byte_at(DATA + 5), 5u);
    EXPECT_EQ(h.word_at(DATA + 6), 0u);
    for (uint32_t i = 8; i < 48; i++) EXPECT_EQ(h.byte_at(DATA + i), 0xAAu) << i;
}

TEST(GfxSmallCalls, SetChipRevBlitterCallsAndVBeamPos)
{
    Gfx h;
    ASSERT_TRUE(h.call(888, {{0, 0xFFFFFFFF}}));
    EXPECT_EQ(h.m->cpu.d[0], 0x1Fu);
    EXPECT_EQ(h.byte_at(CHIPREV), 0x1Fu);
    EXPECT_EQ(h.byte_at(MEMTYPE), 3u);

    // WaitBlit, OwnBlitter and DisownBlitter in turn. They must return with D0 unchanged, since
    // callers may keep a value there across them.
    for (uint32_t lvo : {228u, 456u, 462u}) {
        ASSERT_TRUE(h.call(lvo, {{0, 0x12345678}}));
        EXPECT_EQ(h.m->cpu.d[0], 0x12345678u) << lvo;
    }

    h.m->cycles = 3 * SCHED_FRAME_UNITS + 300 * SCHED_LINE_UNITS + 200;
    ASSERT_TRUE(h.call(384));
    EXPECT_EQ(h.m->cpu.d[0], 300u);

    // A machine of its own, because a refusal stops the machine for good and finish() would then
    // fail on whatever is called next.
    Gfx refused;
    EXPECT_FALSE(refused.call(888, {{0, 0x0F}}));
    EXPECT_STREQ(refused.m->fatal_msg, "graphics SetChipRev(0x0000000F) is not implemented; only SETCHIPREV_BEST is");
}

TEST(GfxFreeVPortCopLists, GivesTheListBackAndLeavesUserLists)
{
    Gfx h;
    build(h, Screen{});
    h.put32(VP + 20, UCL);  // a UCopList with no blocks
    const uint32_t free_before = h.mh_free();
    ASSERT_TRUE(make_vport(h));
    ASSERT_NE(h.mh_free(), free_before);
    ASSERT_TRUE(h.call(540, {{8, VP}}));
    EXPECT_EQ(h.mh_free(), free_before);
    EXPECT_EQ(h.long_at(VP + 8), 0u);
    EXPECT_EQ(h.long_at(VP + 20), UCL);
    // The list pointer is already null, so the second call has nothing to free and the count must
    // not move.
    ASSERT_TRUE(h.call(540, {{8, VP}}));
    EXPECT_EQ(h.mh_free(), free_before);
}

// ---------------------------------------------------------------------------
// Guest programs and their pictures.

using namespace gfx_picture;

// Writes descriptions over the guest's own (the table after its first BRA.W).
void describe(Gfx &h, const std::vector<Desc> &views)
{
    // The longword behind the four-byte BRA.W is the table's address. Call this after guest(),
    // which would load the original table over it again, and before any frame runs, since the
    // program reads the table itself.
    const uint32_t a = h.long_at(MachineHarness::ORG + 4);
    const std::vector<uint8_t> bytes = table(views);
    for (size_t i = 0; i < bytes.size(); i++) h.put8(a + (uint32_t)i, bytes[i]);
}

// Runs the machine under a script, as a headless run does: a tick before
// every frame, and the picture a shot directive asks for sampled as the
// screenshot writer samples it.
std::map<std::string, Picture> run_script(Gfx &h, const char *text, int frames = 400)
{
    std::map<std::string, Picture> shots;
    ScriptState s;
    script_init(&s, text);
    // A frame is counted only when the script asks to run on, so shots take no time. The loop ends
    // at the frame limit, at the end of the script or when the machine stops; a refusal thus ends
    // it early. Using one shot name twice would append a second picture to the first.
    for (int i = 0; i < frames && !h.m->fatal;) {
        int r = script_tick(&s, h.m);
        if (r == SCRIPT_RUN) {
            amiga_run_frame(h.m);
            i++;
        } else if (r == SCRIPT_SHOT) {
            Picture &p = shots[s.shot_name];
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < 320; x++) p.push_back(denise_capture(h.m, x, y));
        } else {
            EXPECT_EQ(r, SCRIPT_END) << s.message;
            break;
        }
    }
    return shots;
}

Picture expected_picture(Gfx &h, const std::vector<RegChange> &changes = {})
{
    // Reads the guest's memory as it stands now, so call it after the run, when the program has
    // drawn its bitmaps and set its palettes.
    return expected([&](uint32_t a) { return h.byte_at(a); }, changes);
}

// Runs the guest to the shot and checks it has shown its View for frames.
Picture shown(Gfx &h)
{
    std::map<std::string, Picture> shots = run_script(h, "wait 60\nshot a\n");
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(R_READY), 1u);
    EXPECT_GE(h.long_at(R_FRAMES), 2u) << "the View has not been shown for a whole frame";
    // If the shot was never reached, indexing the map creates an empty picture, and the caller's
    // comparison then fails.
    return shots["a"];
}

TEST(GfxPictures, FivePlaneViewPort)
{
    Gfx h;
    h.guest(guest_hle_gfx_display, guest_hle_gfx_display_size);
    Picture got = shown(h);
    expect_same(got, expected_picture(h));
    // Five planes give 32 possible pixel values. Seeing that many colours shows that the picture
    // exercises every plane and palette entry, so the comparison above is not between two nearly
    // blank pictures.
    EXPECT_EQ(distinct(got), 32);

    // LoadView(NULL) blanks the next frame: colour 0 everywhere.
    hle_gfx_load_view(h.m, 0);
    std::map<std::string, Picture> after = run_script(h, "wait 2\nshot b\n");
    EXPECT_EQ(after["b"], Picture(320 * 256, rgb(0x000)));
}

TEST(GfxPictures, TwoViewPortsStackedWithTheirOwnPalettesAndDepths)
{
    Gfx h;
    h.guest(guest_hle_gfx_display, guest_hle_gfx_display_size);
    describe(h, stacked());
    Picture got = shown(h);
    expect_same(got, expected_picture(h));
    EXPECT_EQ(got[320 * 110 + 5], rgb(0x013)) << "the second ViewPort's border";
}

TEST(GfxPictures, ExtraHalfBriteViewPort)
{
    Gfx h;
    h.guest(guest_hle_gfx_display, guest_hle_gfx_display_size);
    describe(h, halfbrite());
    Picture got = shown(h);
    expect_same(got, expected_picture(h));
    // Five planes and 32 colour registers cannot give more than 32 colours, so a higher count
    // needs the sixth plane's halved values.
    EXPECT_GT(distinct(got), 32) << "the half-bright colours show";
}

TEST(GfxPictures, UserCopperListMergedIntoAViewPort)
{
    Gfx h;
    h.guest(guest_hle_gfx_ucop, guest_hle_gfx_ucop_size);
    Picture got = shown(h);
    // The expected picture takes the colour changes made by the user copper list as an extra
    // argument, because the bitmap and palette in memory do not contain them.
    expect_same(got, expected_picture(h, ucop_changes));
}

TEST(GfxPictures, RefusedModesStopTheGuest)
{
    std::vector<Refusal> cases(std::begin(refused_modes), std::end(refused_modes));
    cases.push_back({0x0480, 6, "MakeVPort: ViewPort modes 0x0480 are not implemented"});
    cases.push_back({0x4080, 5, "MakeVPort: EXTRA_HALFBRITE with 5 bitplanes"});
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.message);
        Gfx h;
        h.guest(guest_hle_gfx_display, guest_hle_gfx_display_size);
        describe(h, with_modes(c.modes, c.depth));
        // The shots are not needed. The run ends as soon as the machine stops, so the 60 frames
        // are an upper bound that is reached only if the mode was wrongly accepted.
        run_script(h, "wait 60\n");
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        EXPECT_EQ(h.long_at(R_READY), 0u);
        // The slot holds the guest's ViewPort, and offset 8 is its CopList pointer, the same field
        // vport_list() starts from.
        EXPECT_EQ(h.long_at(h.long_at(R_SLOTS) + 8), 0u) << "no list was made";
    }
}

// A loop of WaitTOF calls counts 100 frames in 100 frames, each return at
// the top of a frame (within its first two lines: a parked CPU sleeps a line
// at a time); a VERTB server of the program's own runs every frame.
TEST(GfxWaitTOF, ReturnsOncePerFrame)
{
    constexpr uint32_t TOFS = 0x3000, SERVED = 0x3004, LATEST = 0x3008;
    Gfx h;
    h.guest(guest_hle_gfx_tof, guest_hle_gfx_tof_size);
    // Three frames let the program start and install its server. The counters are then read as a
    // baseline, so what happens during start-up does not disturb the count of exactly 100.
    for (int i = 0; i < 3; i++) amiga_run_frame(h.m);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    ASSERT_GE(h.long_at(TOFS), 1u);
    const uint32_t tofs = h.long_at(TOFS), served = h.long_at(SERVED);
    for (int i = 0; i < 100; i++) amiga_run_frame(h.m);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(TOFS) - tofs, 100u);
    EXPECT_EQ(h.long_at(SERVED) - served, 100u);
    EXPECT_LE(h.long_at(LATEST), 1u) << "a WaitTOF returned below the top of the frame";
}

}  // namespace
