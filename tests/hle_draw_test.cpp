// graphics.library's drawing, driven from the host: every drawing call over
// tables of pens, draw modes, masks, bitmap depths 1 to 8 and clips (Layer
// bounds on and off the bitmap, clip Regions, an empty Region), with the
// bitplanes in chip RAM compared byte for byte against a plain reference
// drawing of the test's own; text in two fonts the test builds; regions,
// user copper lists, every refusal, what the bus does with planes outside
// chip RAM, and a guest program that draws end to end.
#include "guest_blobs.h"
#include "hle.h"
#include "hle_exec.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Library bases that call() puts in A6. Most tests follow one path: set_up() fills the window with
// noise and writes the structures, call() runs one library vector to its return, the reference
// repeats the work on a Model, and same_window() compares every byte, so a stray write beside the
// target shows as well as a wrong pixel. The order matters: set_up() copies the noise into the
// Model, so it comes before both drawings.
constexpr uint32_t GFX = 0xC05434, LAYERS = 0xC068D8;
constexpr uint32_t RET = 0x4FF0;        // host-driven calls return here
// The exec memory header. Its free-byte count at offset 28 is what mh_free() reads, and the region
// tests use it to prove that blocks are given back.
constexpr uint32_t MEMHEADER = 0x400;

// The test's structures, in slow RAM.
constexpr uint32_t DATA = 0xC40000;
// set_up() zeroes DATA up to DATA + 0x900, so everything before STRING is lost at each call, while
// STRING and FONT keep their contents. RRS has 16 bytes per rectangle; the 65th, at DATA + 0x800,
// falls on the scratch rectangle of region_call(), so the two cannot be used together.
constexpr uint32_t RP = DATA, BM = DATA + 0x100, SRC_BM = DATA + 0x140, LAYER = DATA + 0x200,
                   REGION = DATA + 0x300, RRS = DATA + 0x400, STRING = DATA + 0x900, FONT = DATA + 0x1000;

// The bitplanes, in a window of chip RAM that every case compares whole.
constexpr uint32_t WIN = 0x20000, WIN_SIZE = 0x2400;
// Eight planes of 0x200 bytes fill WIN + 0x100 to WIN + 0x1100, and the source planes fill WIN +
// 0x1200 to WIN + 0x2200. The gaps before, between and after them hold noise that must survive.
// The largest target here, 96 x 32, needs 12 * 32 = 0x180 bytes per plane, which fits the stride.
constexpr uint32_t PLANE0 = WIN + 0x100, SRC_PLANE0 = WIN + 0x1200, PLANE_STRIDE = 0x200;

// RastPort, BitMap, Layer, Region and TextFont offsets (AmigaOS layouts).
enum : uint32_t {
    RP_LAYER = 0, RP_BITMAP = 4, RP_AREAPTRN = 8, RP_MASK = 24, RP_FGPEN = 25, RP_BGPEN = 26, RP_DRAWMODE = 28,
    RP_LINEPTRN = 34, RP_CPX = 36, RP_CPY = 38, RP_FONT = 52, RP_ALGOSTYLE = 56, RP_TXHEIGHT = 58, RP_TXWIDTH = 60,
    RP_TXBASELINE = 62, RP_TXSPACING = 64,
};
// Bits, not a list of values: the reference treats a mode as COMPLEMENT when its low two bits
// equal 2, so 3 draws with the pen. Modes with bit 2 set are refused, as the DrawRefusals table
// shows.
enum : uint8_t { JAM1 = 0, JAM2 = 1, COMPLEMENT = 2, INVERSVID = 4 };

// graphics' vectors by the magnitude of their offsets.
enum : uint32_t {
    // Kept positive because call() adds them to the start of the library's trap range; RECT_FILL
    // is entered at 0xF01000 + 306 = 0xF01132.
    TEXT_LENGTH = 54, TEXT = 60, SET_FONT = 66, SET_RAST = 234, MOVE = 240, DRAW = 246, BLT_CLEAR = 300,
    RECT_FILL = 306, READ_PIXEL = 318, WRITE_PIXEL = 324, SET_APEN = 342, SET_BPEN = 348, SET_DRMD = 354,
    CBUMP = 366, CMOVE = 372, CWAIT = 378, AND_RECT = 504, OR_RECT = 510, NEW_REGION = 516, CLEAR_RECT = 522,
    CLEAR_REGION = 528, DISPOSE_REGION = 534, BLT_BITMAP_RASTPORT = 606, BLT_BITMAP = 30,
};

// A global because log_fn is a plain function pointer with no room for an object. Each Draw clears
// it on construction, so with two machines in one test the second wipes the lines of the first.
std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// Shared by set_up() and make_font(), which both seed it before drawing numbers, so their results
// do not depend on what ran earlier. The seed must not be 0: the shifts and exclusive ors below
// would then give 0 for ever.
uint32_t rng_state;
// A 32-bit xorshift generator. From state 1 the first shift gives 0x2001, the second changes
// nothing, and the third gives 0x42021, which is both the result and the next state.
uint32_t rng()
{
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 17;
    rng_state ^= rng_state << 5;
    return rng_state;
}

// A machine with the operating system built; host-driven calls run in
// supervisor mode on the system stack.
struct Draw : MachineHarness {
    Draw()
    {
        hle_build(m);
        // The supervisor bit plus interrupt mask 7. The active stack pointer is therefore the
        // supervisor one, and other_sp holds the user one; the guest program test swaps the two
        // because it starts in user mode.
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = 0xC80000;
        m->cpu.other_sp = 0xC014B2;
        // Installed after hle_build(), so log_lines starts with what the calls themselves log.
        m->log_fn = capture;
        log_lines.clear();
    }

    // Runs trap handlers one after another until the PC is back at RET. False means a fatal stop,
    // a PC outside the trap range, a nonzero result from hle_dispatch(), or the limit used up. The
    // return is noticed at the start of the next round, so a call that takes n dispatches needs a
    // limit of at least n + 1.
    bool finish(int limit = 1000)
    {
        for (int i = 0; i < limit; i++) {
            // Tested before the PC, so a call that stopped the machine counts as failed even if
            // the PC already stands at RET.
            if (m->fatal) return false;
            // The 68000 has 24 address lines, so the top byte of the PC is dropped before
            // comparing.
            if ((m->cpu.pc & 0xFFFFFF) == RET) return true;
            if (!hle_in_trap_range(m->cpu.pc)) return false;
            if (hle_dispatch(m)) return false;
        }
        return false;
    }
    // A JSR from RET to vector -lvo of graphics (or layers) with its base in A6.
    bool call(uint32_t lvo, std::initializer_list<std::pair<int, uint32_t>> regs = {}, bool layers = false)
    {
        // Registers are numbered 0 to 7 for D0 to D7 and 8 to 15 for A0 to A7, so {9, RP} loads
        // A1. Registers not listed keep what the previous call left in them. A6 is written after
        // this loop, so an entry for 14 would be lost.
        for (auto [r, v] : regs) (r < 8 ? m->cpu.d[r] : m->cpu.a[r - 8]) = v;
        m->cpu.a[6] = layers ? LAYERS : GFX;
        // Pushes RET as a JSR would push its return address; that is how finish() recognises the
        // end and why the messages of missing vectors name 0x004FF0 as the caller.
        m->cpu.a[7] -= 4;
        mem_write32(m, m->cpu.a[7], RET);
        m->cpu.pc = (layers ? 0xF06000 : 0xF01000) + lvo;
        return finish();
    }
    uint32_t d0() const { return m->cpu.d[0]; }

    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void put16(uint32_t a, uint16_t v) { mem_write16(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
    uint32_t mh_free() { return long_at(MEMHEADER + 28); }
};

// ---------------------------------------------------------------------------
// The reference: chip RAM's window as host bytes, drawn on pixel by pixel.

struct Model {
    std::vector<uint8_t> mem = std::vector<uint8_t>(WIN_SIZE);

    uint8_t &byte(uint32_t a)
    {
        // An address outside the window fails the test but does not end it; the access then goes
        // to a throwaway byte, so a wrong reference cannot corrupt host memory.
        EXPECT_TRUE(a >= WIN && a < WIN + WIN_SIZE) << "the reference left its window at " << std::hex << a;
        static uint8_t outside;
        return a >= WIN && a < WIN + WIN_SIZE ? mem[a - WIN] : outside;
    }
    // Bit x of the row of bytes starting at `row`, most significant first.
    int bit(uint32_t row, int x) { return byte(row + (uint32_t)(x >> 3)) >> (7 - (x & 7)) & 1; }
    // x may be negative or run past the row, and then reaches the neighbouring bytes: x = -5 gives
    // x >> 3 = -1 and x & 7 = 3, so mask 0x10 in the byte before `row`. The BltBitMap cases with
    // positions left of a row depend on this. Any nonzero v sets the bit.
    void set_bit(uint32_t row, int x, int v)
    {
        uint8_t &b = byte(row + (uint32_t)(x >> 3));
        uint8_t m = (uint8_t)(0x80 >> (x & 7));
        b = v ? (uint8_t)(b | m) : (uint8_t)(b & ~m);
    }
};

// Both corners belong to the rectangle. One with x1 < x0 or y1 < y0 holds no pixels. The line
// tests use the same type for two end points, where any order is valid.
struct Rect {
    int x0, y0, x1, y1;
};

// A clip as the test describes it: Layer bounds (screen coordinates) and a
// clip Region's rectangles in layer coordinates.
struct Clip {
    const char *name;
    bool layer;
    Rect bounds;
    // Separate from `rects` because a clip Region with no rectangles draws nothing, while no
    // Region at all leaves the Layer bounds as the only limit.
    bool region;
    std::vector<Rect> rects;

    Clip(const char *name_, bool layer_ = false, Rect bounds_ = {}, bool region_ = false, std::vector<Rect> rects_ = {})
        : name(name_), layer(layer_), bounds(bounds_), region(region_), rects(std::move(rects_))
    {
    }
};

// Entry 0 must stay the one without a layer, because Target uses it as its default. In the fifth
// entry the first two rectangles share (5,3)-(9,5): a COMPLEMENT drawing that handled each
// rectangle in turn would flip those pixels twice, and the reference flips them once. Its fourth
// rectangle lies wholly outside the Layer bounds.
const Clip clips[] = {
    {"no layer"},
    {"a layer inside the bitmap", true, {5, 3, 40, 16}},
    {"a layer partly off the top left", true, {-6, -3, 30, 12}},
    {"a layer reaching past the bitmap", true, {10, 2, 100, 50}},
    {"a clip region of overlapping rectangles", true, {4, 2, 44, 18}, true,
     {{0, 0, 9, 5}, {5, 3, 20, 8}, {30, 10, 60, 40}, {-5, -5, -1, -1}, {12, 12, 12, 12}}},
    {"an empty clip region", true, {4, 2, 44, 18}, true, {}},
};

// The bitmap being drawn on, as the reference sees it.
struct Target {
    int width, rows, depth;
    // set_up() writes this to the RastPort, but pixel() does not apply it: the caller passes the
    // planes to touch, since SetRast disregards the Mask and the other pen drawings obey it.
    uint8_t mask = 0xFF;
    const Clip *clip = &clips[0];
    // The distance between planes. The bus tests shrink it to 0, 1, 3 or 6 bytes so that the
    // planes share memory.
    uint32_t plane_step = PLANE_STRIDE;

    // Rows are rounded up to whole 16-bit words: a width of 48 gives 6 bytes, and 49 would give 8.
    int bpr() const { return (width + 15) / 16 * 2; }
    uint32_t plane(int p) const { return PLANE0 + plane_step * (uint32_t)p; }
    uint32_t row(int p, int y) const { return plane(p) + (uint32_t)(y * bpr()); }
    int x_off() const { return clip->layer ? clip->bounds.x0 : 0; }
    int y_off() const { return clip->layer ? clip->bounds.y0 : 0; }

    // Whether a pixel at layer coordinates (x, y) is drawn.
    bool inside(int x, int y) const
    {
        // Layer coordinates become bitmap coordinates by adding the corner of the Layer. In a
        // layer at (5, 3), pixel (0, 0) is bitmap pixel (5, 3).
        const int bx = x + x_off(), by = y + y_off();
        // The right limit is the row's bytes times 8, not `width`; the two agree for the widths
        // used here, which are multiples of 16. This test is needed even with a layer, because
        // Layer bounds may reach past the bitmap or start at negative positions.
        if (bx < 0 || by < 0 || bx >= bpr() * 8 || by >= rows) return false;
        if (clip->layer && (bx < clip->bounds.x0 || bx > clip->bounds.x1 || by < clip->bounds.y0 || by > clip->bounds.y1))
            return false;
        if (!clip->region) return true;
        // Region rectangles are in layer coordinates, so they are compared with x and y rather
        // than bx and by. One match is enough, and with an empty list the loop falls through to
        // false.
        for (const Rect &r : clip->rects)
            if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) return true;
        return false;
    }
    // Pixel (x, y) in layer coordinates, when inside, in the planes of `planes`.
    void pixel(Model &md, int x, int y, int pen, bool complement, uint32_t planes) const
    {
        if (!inside(x, y)) return;
        const int bx = x + x_off(), by = y + y_off();
        // Planes are handled from 0 upwards, each read and written before the next. That order
        // decides the result when planes share bytes. With pen 5, depth 3 and every plane
        // selected, planes 0 and 2 are set and plane 1 is cleared.
        for (int p = 0; p < depth; p++) {
            if (!(planes >> p & 1)) continue;
            const uint32_t row = this->row(p, by);
            md.set_bit(row, bx, complement ? !md.bit(row, bx) : pen >> p & 1);
        }
    }
};

// Fresh noise in the window, the RastPort, BitMap, Layer and Region of the
// target written field by field, and the same noise in the model.
void set_up(Draw &h, Model &md, const Target &t, uint32_t seed, int fg = 1, int bg = 0, uint8_t mode = JAM1)
{
    rng_state = seed;
    uint8_t *win = mem_ram(h.m, WIN);
    for (uint32_t i = 0; i < WIN_SIZE; i++) win[i] = (uint8_t)(rng() >> 7);
    // Machine and model start from the same noise, which shows both bits wrongly set and bits
    // wrongly left alone; a blank background would hide one of the two.
    std::memcpy(md.mem.data(), win, WIN_SIZE);
    // Everything not written below stays zero: no layer, no area pattern, no font, plain text
    // style and a current position of (0, 0). Tests that need another value, or a second BitMap at
    // SRC_BM, must write it after this call.
    for (uint32_t a = DATA; a < DATA + 0x900; a += 4) h.put32(a, 0);
    h.put32(RP + RP_BITMAP, BM);
    h.put8(RP + RP_MASK, t.mask);
    h.put8(RP + RP_FGPEN, (uint8_t)fg);
    h.put8(RP + RP_BGPEN, (uint8_t)bg);
    h.put8(RP + RP_DRAWMODE, mode);
    // A solid line. Draw refuses a pattern such as 0xF0F0, so the zero left by the clearing would
    // not do.
    h.put16(RP + RP_LINEPTRN, 0xFFFF);
    h.put16(BM + 0, (uint16_t)t.bpr());
    h.put16(BM + 2, (uint16_t)t.rows);
    h.put8(BM + 5, (uint8_t)t.depth);
    // The eight pointers are filled whatever the depth, so a call that drew in planes at or above
    // the depth would land in the window, where the comparison finds it.
    for (int p = 0; p < 8; p++) h.put32(BM + 8 + 4 * (uint32_t)p, t.plane(p));
    if (t.clip->layer) {
        h.put32(RP + RP_LAYER, LAYER);
        h.put16(LAYER + 16, (uint16_t)t.clip->bounds.x0);
        h.put16(LAYER + 18, (uint16_t)t.clip->bounds.y0);
        h.put16(LAYER + 20, (uint16_t)t.clip->bounds.x1);
        h.put16(LAYER + 22, (uint16_t)t.clip->bounds.y1);
    }
    // The Region hangs off the Layer, so a Clip with `region` set also needs `layer` set;
    // otherwise the RastPort's layer pointer stays zero and leads to nothing.
    if (t.clip->region) {
        // The Region's own origin is added to its rectangles' bounds.
        const int ox = -2, oy = 1;
        h.put32(LAYER + 126, REGION);
        h.put16(REGION + 0, (uint16_t)ox);
        h.put16(REGION + 2, (uint16_t)oy);
        // `link` is where the next pointer goes: first the list head in the Region, then the Next
        // field at offset 0 of each rectangle. With no rectangles the head stays 0, the empty
        // Region. The Prev links are left at 0.
        uint32_t link = REGION + 8;
        for (size_t i = 0; i < t.clip->rects.size(); i++) {
            const uint32_t rr = RRS + 16 * (uint32_t)i;
            const Rect &r = t.clip->rects[i];
            h.put32(link, rr);
            // Stored relative to the Region's origin of (-2, 1): a left edge of 0 is written as 2,
            // and 2 + -2 gives 0 again. Drawing that skipped the origin would be off by two
            // columns and one row.
            h.put16(rr + 8, (uint16_t)(r.x0 - ox));
            h.put16(rr + 10, (uint16_t)(r.y0 - oy));
            h.put16(rr + 12, (uint16_t)(r.x1 - ox));
            h.put16(rr + 14, (uint16_t)(r.y1 - oy));
            link = rr;
        }
    }
}

// The window as the machine left it against the model, with the first
// difference named.
::testing::AssertionResult same_window(Draw &h, const Model &md)
{
    const uint8_t *win = mem_ram(h.m, WIN);
    // Covers the gaps and the source planes as well as the target, so drawing outside the bitmap
    // and damage to a source are found too.
    for (uint32_t i = 0; i < WIN_SIZE; i++) {
        if (win[i] == md.mem[i]) continue;
        char text[96];
        std::snprintf(text, sizeof text, "byte 0x%06X is 0x%02X, the reference drew 0x%02X", WIN + i, win[i], md.mem[i]);
        return ::testing::AssertionFailure() << text;
    }
    return ::testing::AssertionSuccess();
}

struct Pens {
    int fg, bg;
    uint8_t mode, mask;
};
// Pens use bits above most of the depths, which must have no effect. Some masks choose no plane at
// small depths: 0xF0 leaves a bitmap of 4 planes or fewer untouched. RectFill, WritePixel and Draw
// are expected not to use the background pen.
const Pens pens[] = {
    {0x00, 0x01, JAM1, 0xFF}, {0xFF, 0x00, JAM2, 0xFF},       {0x5A, 0xA5, JAM1, 0xFF},
    {0xA5, 0x3C, JAM2, 0x3C}, {0x13, 0x00, COMPLEMENT, 0xFF}, {0x77, 0x11, COMPLEMENT, 0x0F},
    {0x81, 0x7E, JAM2 | COMPLEMENT, 0xF0},  // both bits: not COMPLEMENT, drawn with the pen
};

std::string describe(const Target &t, const Pens &p)
{
    return std::string(t.clip->name) + ", depth " + std::to_string(t.depth) + ", pen " + std::to_string(p.fg) +
           ", mode " + std::to_string(p.mode) + ", mask " + std::to_string(p.mask);
}

// ---------------------------------------------------------------------------
// RectFill, SetRast, WritePixel, ReadPixel, Draw.

TEST(DrawRectFill, GoldenOverPensModesDepthsAndClips)
{
    // Besides ordinary rectangles these include two with reversed corners, which draw nothing, one
    // wholly outside, one far larger than the bitmap, and edges on and beside byte borders:
    // columns 8 to 15 fill exactly one byte, while 7 to 16 touch three.
    const Rect rects[] = {
        {3, 2, 20, 9},    {-10, -4, 5, 3},  {40, 15, 70, 30}, {60, 0, 80, 5},  {-20, -20, -1, -1},
        {10, 5, 9, 8},    {10, 5, 12, 4},   {7, 7, 7, 7},     {-100, -100, 200, 200},
        {8, 0, 15, 19},   {7, 0, 16, 0},    {0, 19, 47, 19},
    };
    Draw h;
    for (int depth = 1; depth <= 8; depth++) {
        for (const Clip &clip : clips) {
            for (const Pens &p : pens) {
                Target t{48, 20, depth, p.mask, &clip};
                for (const Rect &r : rects) {
                    SCOPED_TRACE(describe(t, p) + ", rect " + std::to_string(r.x0) + "," + std::to_string(r.y0) +
                                 " to " + std::to_string(r.x1) + "," + std::to_string(r.y1));
                    Model md;
                    // One machine serves all the combinations; this call restores the window and
                    // the structures, so no case depends on the one before.
                    set_up(h, md, t, 0x1234567u + (uint32_t)depth, p.fg, p.bg, p.mode);
                    ASSERT_TRUE(h.call(RECT_FILL, {{9, RP}, {0, (uint32_t)r.x0}, {1, (uint32_t)r.y0},
                                                   {2, (uint32_t)r.x1}, {3, (uint32_t)r.y1}}))
                        << h.m->fatal_msg;
                    // Both edges are included. The loops visit the whole rectangle and leave
                    // clipping to pixel(); with reversed corners they do not run at all.
                    for (int y = r.y0; y <= r.y1; y++)
                        for (int x = r.x0; x <= r.x1; x++)
                            t.pixel(md, x, y, p.fg, (p.mode & 3) == COMPLEMENT, p.mask);
                    ASSERT_TRUE(same_window(h, md));
                }
            }
        }
    }
}

// SetRast fills the whole clip bounds in every plane: neither the clip
// region nor the Mask counts.
TEST(DrawSetRast, FillsTheBoundsInEveryPlane)
{
    Draw h;
    for (int depth = 1; depth <= 8; depth++) {
        for (const Clip &clip : clips) {
            for (int pen : {0, 0xFF, 0x96, 0x03}) {
                Target t{48, 20, depth, 0x0F, &clip};
                SCOPED_TRACE(std::string(clip.name) + ", depth " + std::to_string(depth) + ", pen " +
                             std::to_string(pen));
                Model md;
                // COMPLEMENT is set here, and the Mask is 0x0F, so that a SetRast obeying either
                // would differ from the reference.
                set_up(h, md, t, 0xBEEF, 1, 0, COMPLEMENT);
                // The upper bits of D0 are set on purpose: the low byte alone is the pen.
                ASSERT_TRUE(h.call(SET_RAST, {{9, RP}, {0, 0xFFFFFF00u | (uint32_t)pen}})) << h.m->fatal_msg;
                // The expected result is an ordinary fill with the Region taken away and every
                // plane selected. `all` points at this local copy, so it is good only within the
                // same round. The range -100 to 99 covers the bitmap in each layer's coordinates.
                Clip bounds_only = clip;
                bounds_only.region = false;
                Target all = t;
                all.clip = &bounds_only;
                for (int y = -100; y < 100; y++)
                    for (int x = -100; x < 100; x++) all.pixel(md, x, y, pen, false, 0xFF);
                ASSERT_TRUE(same_window(h, md));
            }
        }
    }
}

TEST(DrawPixels, WritePixelAndReadPixelOverPensModesDepthsAndClips)
{
    const std::pair<int, int> points[] = {{0, 0}, {47, 19}, {48, 0}, {-1, 5}, {10, 20}, {13, 7},
                                          {2, 3}, {12, 12}, {-3, -2}, {35, 9}, {100, 100}};
    Draw h;
    for (int depth = 1; depth <= 8; depth++) {
        for (const Clip &clip : clips) {
            for (const Pens &p : pens) {
                Target t{48, 20, depth, p.mask, &clip};
                for (auto [x, y] : points) {
                    SCOPED_TRACE(describe(t, p) + ", point " + std::to_string(x) + "," + std::to_string(y));
                    Model md;
                    set_up(h, md, t, 0x51 + (uint32_t)x * 7 + (uint32_t)y, p.fg, p.bg, p.mode);
                    // ReadPixel first: the pen of all planes below the depth, Mask or not.
                    int pen = 0;
                    // The model is addressed in bitmap coordinates, hence the offsets. Plane p
                    // supplies bit p of the pen: bits 1, 0, 1 in planes 0, 1, 2 make pen 5.
                    if (t.inside(x, y))
                        for (int pl = 0; pl < depth; pl++)
                            pen |= md.bit(t.row(pl, y + t.y_off()), x + t.x_off()) << pl;
                    // The window is compared once, after both calls, so a write made by ReadPixel
                    // would also be caught there unless WritePixel covered it.
                    ASSERT_TRUE(h.call(READ_PIXEL, {{9, RP}, {0, (uint32_t)x}, {1, (uint32_t)y}}));
                    EXPECT_EQ(h.d0(), t.inside(x, y) ? (uint32_t)pen : 0xFFFFFFFFu);

                    ASSERT_TRUE(h.call(WRITE_PIXEL, {{9, RP}, {0, (uint32_t)x}, {1, (uint32_t)y}})) << h.m->fatal_msg;
                    // The result says whether the point was inside the clip, not whether a bit
                    // changed: with a Mask that selects no plane of the bitmap an inside point
                    // still gives 0.
                    EXPECT_EQ(h.d0(), t.inside(x, y) ? 0u : 0xFFFFFFFFu);
                    t.pixel(md, x, y, p.fg, (p.mode & 3) == COMPLEMENT, p.mask);
                    ASSERT_TRUE(same_window(h, md));
                }
            }
        }
    }
}

// The reference line: the all-octant rule, walked with its own variables.
std::vector<std::pair<int, int>> line_points(int x0, int y0, int x1, int y1)
{
    std::vector<std::pair<int, int>> out;
    const int ax = x1 > x0 ? x1 - x0 : x0 - x1, ay = y1 > y0 ? y1 - y0 : y0 - y1;
    // Equal coordinates give a step of -1, which is harmless: when ax is 0 the first test below
    // fails for each point, and when ay is 0 the second does, so that coordinate does not move.
    const int stepx = x1 > x0 ? 1 : -1, stepy = y1 > y0 ? 1 : -1;
    int e = ax - ay, x = x0, y = y0;
    while (true) {
        out.push_back({x, y});
        if (x == x1 && y == y1) return out;
        // Both tests must see the error as it was before either update. For (0,0) to (3,1), e
        // starts at 2: twice = 4 steps x and leaves e = 1; twice = 2 steps x and y and leaves e =
        // 3; twice = 6 steps x to the end. The points are (0,0), (1,0), (2,1), (3,1).
        const int twice = e + e;
        if (twice > -ay) e -= ay, x += stepx;
        if (twice < ax) e += ax, y += stepy;
    }
}

// Checks the reference itself, without a machine, since the golden line test is worth no more than
// line_points().
TEST(DrawLines, TheWorkedExampleOfTheRule)
{
    EXPECT_EQ(line_points(0, 0, 3, 1), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
}

TEST(DrawLines, GoldenOverPensModesDepthsAndClips)
{
    // Contains one line in both directions, because the rule need not pick the same pixels
    // backwards, plus vertical, horizontal, single-point and wholly invisible lines, and some that
    // enter and leave the bitmap.
    const Rect lines[] = {
        {0, 0, 3, 1},    {2, 2, 40, 9},   {40, 9, 2, 2},   {5, 18, 9, 0},   {30, 0, 30, 19}, {0, 10, 47, 10},
        {-20, -5, 60, 25}, {47, 0, 0, 19}, {10, 10, 10, 10}, {-5, 3, -30, 8}, {20, 25, 5, -12}, {3, 3, 4, 17},
    };
    Draw h;
    for (int depth = 1; depth <= 8; depth++) {
        for (const Clip &clip : clips) {
            for (const Pens &p : pens) {
                Target t{48, 20, depth, p.mask, &clip};
                for (const Rect &l : lines) {
                    SCOPED_TRACE(describe(t, p) + ", line " + std::to_string(l.x0) + "," + std::to_string(l.y0) +
                                 " to " + std::to_string(l.x1) + "," + std::to_string(l.y1));
                    Model md;
                    set_up(h, md, t, 0xC0FFEE, p.fg, p.bg, p.mode);
                    // set_up() has put the current position back to (0, 0), so Move must supply
                    // the start of each line.
                    ASSERT_TRUE(h.call(MOVE, {{9, RP}, {0, (uint32_t)l.x0}, {1, (uint32_t)l.y0}}));
                    ASSERT_TRUE(h.call(DRAW, {{9, RP}, {0, (uint32_t)l.x1}, {1, (uint32_t)l.y1}})) << h.m->fatal_msg;
                    for (auto [x, y] : line_points(l.x0, l.y0, l.x1, l.y1))
                        t.pixel(md, x, y, p.fg, (p.mode & 3) == COMPLEMENT, p.mask);
                    ASSERT_TRUE(same_window(h, md));
                    // The position moves to the unclipped end point, even when the line is partly
                    // or wholly invisible.
                    EXPECT_EQ((int16_t)h.word_at(RP + RP_CPX), l.x1);
                    EXPECT_EQ((int16_t)h.word_at(RP + RP_CPY), l.y1);
                }
            }
        }
    }
}

TEST(DrawPens, SetPensModeMoveAndFont)
{
    Draw h;
    ASSERT_TRUE(h.call(SET_APEN, {{9, RP}, {0, 0x1234}}));
    ASSERT_TRUE(h.call(SET_BPEN, {{9, RP}, {0, 0x5678}}));
    ASSERT_TRUE(h.call(SET_DRMD, {{9, RP}, {0, 0x0102}}));
    EXPECT_EQ(h.byte_at(RP + RP_FGPEN), 0x34u);
    EXPECT_EQ(h.byte_at(RP + RP_BGPEN), 0x78u);
    EXPECT_EQ(h.byte_at(RP + RP_DRAWMODE), 0x02u);
    // Coordinates are the low words of D0 and D1: 0xABCD0007 gives 7, and 0xFFFFFFFE gives 0xFFFE,
    // which is -2.
    ASSERT_TRUE(h.call(MOVE, {{9, RP}, {0, 0xABCD0007}, {1, 0xFFFFFFFE}}));
    EXPECT_EQ(h.word_at(RP + RP_CPX), 7u);
    EXPECT_EQ(h.word_at(RP + RP_CPY), 0xFFFEu);

    h.put16(FONT + 20, 9);  // YSize, XSize, Baseline
    h.put16(FONT + 24, 7);
    h.put16(FONT + 26, 6);
    // Made nonzero first so that SetFont's clearing of the style can be seen; the same is done
    // again before the call with no font.
    h.put8(RP + RP_ALGOSTYLE, 3);
    ASSERT_TRUE(h.call(SET_FONT, {{9, RP}, {8, FONT}}));
    EXPECT_EQ(h.long_at(RP + RP_FONT), FONT);
    EXPECT_EQ(h.word_at(RP + RP_TXHEIGHT), 9u);
    EXPECT_EQ(h.word_at(RP + RP_TXWIDTH), 7u);
    EXPECT_EQ(h.word_at(RP + RP_TXBASELINE), 6u);
    EXPECT_EQ(h.byte_at(RP + RP_ALGOSTYLE), 0u);
    // No font: only the pointer and the style change.
    h.put8(RP + RP_ALGOSTYLE, 3);
    ASSERT_TRUE(h.call(SET_FONT, {{9, RP}, {8, 0}}));
    EXPECT_EQ(h.long_at(RP + RP_FONT), 0u);
    EXPECT_EQ(h.word_at(RP + RP_TXHEIGHT), 9u);
    EXPECT_EQ(h.byte_at(RP + RP_ALGOSTYLE), 0u);
}

// ---------------------------------------------------------------------------
// BltBitMapRastPort and BltBitMap.

struct Source {
    int width, rows, depth;
    int bpr() const { return (width + 15) / 16 * 2; }
    uint32_t plane(int p) const { return SRC_PLANE0 + PLANE_STRIDE * (uint32_t)p; }
};

void source_bitmap(Draw &h, uint32_t at, const Source &s)
{
    h.put16(at + 0, (uint16_t)s.bpr());
    h.put16(at + 2, (uint16_t)s.rows);
    h.put8(at + 5, (uint8_t)s.depth);
    // Pointers beyond the source's depth still lead to noise. A blit that used them, instead of
    // taking the missing planes as 0, would differ from the reference.
    for (int p = 0; p < 8; p++) h.put32(at + 8 + 4 * (uint32_t)p, s.plane(p));
}

TEST(DrawBltBitMapRastPort, GoldenOverMintermsMasksDepthsAndClips)
{
    // The source is not clipped: the blit from (-6, -2) reads the bytes that lie before the source
    // plane. The destination is clipped like other drawing. A width of 0 or a negative height
    // draws nothing and still returns 1.
    struct Blit {
        int xs, ys, xd, yd, w, h;
    } blits[] = {
        {0, 0, 0, 0, 48, 20}, {3, 2, 10, 4, 21, 9},  {13, 5, -7, -3, 30, 12}, {40, 10, 30, 12, 30, 15},
        {-6, -2, 2, 1, 12, 6}, {0, 0, 60, 30, 10, 10}, {5, 5, 5, 5, 0, 7},     {5, 5, 5, 5, 7, -1},
        {1, 1, 9, 0, 1, 1},
    };
    // The high four bits are a truth table for source and destination bits: 0xC0 copies the
    // source, 0x30 its inverse, 0x50 inverts the destination, 0x60 is exclusive or, 0x80 and, 0xE0
    // or, 0x00 clears, 0xF0 sets, and 0x20 keeps the destination where the source is 0.
    const uint8_t minterms[] = {0xC0, 0x30, 0x50, 0x60, 0x80, 0xE0, 0x00, 0xF0, 0x20};
    Draw h;
    for (int depth : {1, 2, 3, 5, 8}) {
        for (int s_depth : {depth, depth > 1 ? depth - 1 : 1, 8}) {
            for (const Clip &clip : clips) {
                for (uint8_t mask : {(uint8_t)0xFF, (uint8_t)0x2D}) {
                    for (uint8_t mt : minterms) {
                        Target t{48, 20, depth, mask, &clip};
                        const Source src{64, 24, s_depth};
                        for (const Blit &b : blits) {
                            SCOPED_TRACE(std::string(clip.name) + ", depth " + std::to_string(depth) + " from " +
                                         std::to_string(s_depth) + ", mask " + std::to_string(mask) + ", minterm " +
                                         std::to_string(mt) + ", blit " + std::to_string(b.xs) + "," +
                                         std::to_string(b.ys) + " to " + std::to_string(b.xd) + "," +
                                         std::to_string(b.yd) + " size " + std::to_string(b.w) + "x" +
                                         std::to_string(b.h));
                            Model md;
                            set_up(h, md, t, 0xFACE + (uint32_t)mt, 3, 0, JAM2);
                            // Must follow set_up(), whose clearing of the structures includes
                            // SRC_BM.
                            source_bitmap(h, SRC_BM, src);
                            h.m->cpu.d[0] = 0x55;
                            ASSERT_TRUE(h.call(BLT_BITMAP_RASTPORT,
                                               {{8, SRC_BM}, {0, (uint32_t)b.xs}, {1, (uint32_t)b.ys}, {9, RP},
                                                {2, (uint32_t)b.xd}, {3, (uint32_t)b.yd}, {4, (uint32_t)b.w},
                                                {5, (uint32_t)b.h}, {6, mt}}))
                                << h.m->fatal_msg;
                            EXPECT_EQ(h.d0(), 1u);
                            for (int j = 0; j < b.h; j++)
                                for (int i = 0; i < b.w; i++) {
                                    const int x = b.xd + i, y = b.yd + j;
                                    if (!t.inside(x, y)) continue;
                                    for (int p = 0; p < depth; p++) {
                                        if (!(mask >> p & 1)) continue;
                                        // A destination plane with no source plane sees source
                                        // bits of 0 and is still written, so minterm 0xC0 clears
                                        // it and 0x30 fills it with ones.
                                        const int s = p < s_depth ? md.bit(src.plane(p) + (uint32_t)((b.ys + j) *
                                                                                                     src.bpr()),
                                                                           b.xs + i)
                                                                  : 0;
                                        const uint32_t row = t.row(p, y + t.y_off());
                                        const int d = md.bit(row, x + t.x_off());
                                        // Minterm bit 4 answers for s = 0 and d = 0, bit 5 for d
                                        // alone, bit 6 for s alone, bit 7 for both. With 0x60, s =
                                        // 1 and d = 0 pick bit 6 and give 1; s = 1 and d = 1 pick
                                        // bit 7 and give 0. Each target pixel is visited once, so
                                        // d is its value before the blit.
                                        md.set_bit(row, x + t.x_off(), mt >> (4 + 2 * s + d) & 1);
                                    }
                                }
                            ASSERT_TRUE(same_window(h, md));
                        }
                    }
                }
            }
        }
    }
}

// A BitMap for BltBitMap's tables: planes in the window, `stride` bytes per
// row, `rows` rows.
struct Bm {
    uint32_t at;
    int stride, rows, depth;
    // The step is added modulo 2^32, so a negative one cast to unsigned places later planes below
    // plane 0; the test of overlapping strides uses this.
    uint32_t plane0, plane_step;
    uint32_t plane(int p) const { return plane0 + plane_step * (uint32_t)p; }
};

void write_bitmap(Draw &h, const Bm &b)
{
    h.put16(b.at + 0, (uint16_t)b.stride);
    h.put16(b.at + 2, (uint16_t)b.rows);
    h.put8(b.at + 5, (uint8_t)b.depth);
    for (int p = 0; p < 8; p++) h.put32(b.at + 8 + 4 * (uint32_t)p, b.plane(p));
}

// The reference copy: each plane done before the next, every destination
// bit from the source and destination as they were before that plane (what
// a copy done in the safe direction gives, overlapping or not).
void reference_blt(Model &md, const Bm &s, const Bm &d, int xs, int ys, int xd, int yd, int w, int h, uint8_t mt,
                   uint8_t planes)
{
    const int depth = std::min({s.depth, d.depth, 8});
    for (int p = 0; p < depth; p++) {
        if (!(planes >> p & 1)) continue;
        // A copy of the whole window per selected plane keeps the source bits as they were, so
        // loop order cannot matter even when source and destination overlap. Taking it afresh lets
        // a later plane see what earlier ones wrote.
        Model before = md;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                const uint32_t srow = s.plane(p) + (uint32_t)((ys + j) * s.stride);
                const uint32_t drow = d.plane(p) + (uint32_t)((yd + j) * d.stride);
                // There is no clipping here: a position outside the row runs on into neighbouring
                // memory. With 8 bytes per row, xd = -5 in row 2 is column 59 of row 1, and column
                // 64 of a row is column 0 of the next.
                const int sb = before.bit(srow, xs + i), db = before.bit(drow, xd + i);
                md.set_bit(drow, xd + i, mt >> (4 + 2 * sb + db) & 1);
            }
    }
}

TEST(DrawBltBitMap, GoldenOverMintermsMasksDepthsAndOverlaps)
{
    const Bm a{BM, 8, 20, 5, WIN + 0x200, 0x200};      // 64 x 20, planes 0x200 apart
    const Bm b{SRC_BM, 6, 24, 8, WIN + 0x1200, 0x100}; // 48 x 24, another stride
    struct Case {
        const char *what;
        // With one bitmap for both, a move to the right or down overwrites source bits that a
        // plain forward copy has yet to read, and a move left or up does the same to a backward
        // copy. Both directions are therefore in the table.
        bool same;  // source and destination are both `a`
        int xs, ys, xd, yd, w, h;
    } cases[] = {
        {"moved 3 pixels right inside one bitmap", true, 2, 1, 5, 1, 40, 15},
        {"moved 5 pixels left", true, 9, 2, 4, 2, 50, 12},
        {"moved a row down and 17 right", true, 0, 3, 17, 4, 33, 14},
        {"moved a row up and 6 left", true, 20, 5, 14, 4, 40, 15},
        {"onto itself", true, 4, 4, 4, 4, 30, 10},
        {"between bitmaps of different strides", false, 1, 2, 7, 3, 37, 17},
        {"word aligned", false, 16, 0, 32, 0, 16, 20},
        {"one pixel", false, 33, 7, 3, 9, 1, 1},
        {"partly left of the destination rows", false, 0, 0, -5, 2, 20, 8},
        {"past the end of the destination rows", false, 0, 0, 50, 2, 30, 5},
        {"source left of its rows", false, -9, 4, 0, 4, 25, 6},
        {"zero width", false, 0, 0, 0, 0, 0, 5},
        {"negative height", false, 0, 0, 0, 0, 5, -2},
    };
    // 0xA0 gives back the destination unchanged and 0x10 is 1 where both bits are 0; planes
    // handled with 0xA0 still count in the result.
    const uint8_t minterms[] = {0xC0, 0x00, 0x50, 0x30, 0x60, 0x80, 0xE0, 0xA0, 0x10};
    Draw h;
    for (const Case &c : cases) {
        for (uint8_t mt : minterms) {
            for (uint8_t planes : {(uint8_t)0xFF, (uint8_t)0x15, (uint8_t)0x00}) {
                for (int depth : {1, 3, 5}) {
                    SCOPED_TRACE(std::string(c.what) + ", minterm " + std::to_string(mt) + ", planes " +
                                 std::to_string(planes) + ", depth " + std::to_string(depth));
                    Model md;
                    set_up(h, md, Target{48, 20, 1}, 0x77 + (uint32_t)mt);
                    Bm src = c.same ? a : b, dst = a;
                    dst.depth = depth;
                    // These replace the BitMap written by set_up(), which is called here for its
                    // noise. The destination's depth byte is then corrected alone; when both
                    // bitmaps are `a`, the source in memory gets that depth too.
                    write_bitmap(h, a);
                    if (!c.same) write_bitmap(h, b);
                    h.put8(dst.at + 5, (uint8_t)depth);
                    ASSERT_TRUE(h.call(BLT_BITMAP, {{8, src.at}, {0, (uint32_t)c.xs}, {1, (uint32_t)c.ys}, {9, dst.at},
                                                    {2, (uint32_t)c.xd}, {3, (uint32_t)c.yd}, {4, (uint32_t)c.w},
                                                    {5, (uint32_t)c.h}, {6, mt}, {7, planes}, {10, 0x12345}}))
                        << h.m->fatal_msg;
                    // The result is the number of planes copied: those below both depths and
                    // chosen by `planes`. With planes 0x15, depth 3 gives 2 (planes 0 and 2) and
                    // depth 5 gives 3. An empty size gives 0.
                    const int used = std::min(src.depth, dst.depth);
                    int expect = 0;
                    if (c.w > 0 && c.h > 0)
                        for (int p = 0; p < used; p++) expect += planes >> p & 1;
                    EXPECT_EQ(h.d0(), (uint32_t)expect);
                    if (c.w > 0 && c.h > 0) reference_blt(md, src, dst, c.xs, c.ys, c.xd, c.yd, c.w, c.h, mt, planes);
                    ASSERT_TRUE(same_window(h, md));
                }
            }
        }
    }
}

// Words are fetched and stored in chip RAM, wrapped there: a BitMap whose
// planes are given as slow-RAM addresses is drawn at the chip addresses
// they wrap to.
TEST(DrawBltBitMap, WorksInChipRamWrapped)
{
    Draw h;
    Model md;
    set_up(h, md, Target{48, 20, 1}, 99);
    const Bm src{SRC_BM, 8, 10, 1, WIN + 0x1000, 0};
    // 0xC20200 is six times 2 MB plus 0x20200, so it wraps to WIN + 0x200 in chip RAM. `dst_chip`
    // names that place directly for the reference, whose model holds nothing but the window.
    const Bm dst{BM, 8, 10, 1, 0xC00000 + WIN + 0x200, 0};  // slow RAM's address
    const Bm dst_chip{BM, 8, 10, 1, WIN + 0x200, 0};
    write_bitmap(h, src);
    write_bitmap(h, dst);
    std::vector<uint8_t> slow(0x200);
    std::memcpy(slow.data(), mem_ram(h.m, 0xC00000 + WIN + 0x200), slow.size());
    ASSERT_TRUE(h.call(BLT_BITMAP, {{8, SRC_BM}, {0, 3}, {1, 0}, {9, BM}, {2, 9}, {3, 1}, {4, 40}, {5, 8}, {6, 0xC0},
                                    {7, 0xFF}}));
    EXPECT_EQ(h.d0(), 1u);
    reference_blt(md, src, dst_chip, 3, 0, 9, 1, 40, 8, 0xC0, 0xFF);
    EXPECT_TRUE(same_window(h, md));
    EXPECT_EQ(std::memcmp(slow.data(), mem_ram(h.m, 0xC00000 + WIN + 0x200), slow.size()), 0)
        << "slow RAM is not written";
}

TEST(DrawBltBitMap, OverlappingPlanesOfDifferentStridesStop)
{
    Draw h;
    Model md;
    set_up(h, md, Target{48, 20, 1}, 5);
    // Plane 0s apart, plane 1s overlapping: plane 0 is copied, then the call stops.
    const Bm src{SRC_BM, 8, 20, 2, WIN + 0x200, 0x400};
    // Plane 1 of the source takes WIN + 0x600 to 0x6A0 at 8 bytes per row, and plane 1 of the
    // destination WIN + 0x650 to 0x6C8 at 6. As the strides differ, the distance between a source
    // row and its target row changes from row to row, so one copying direction need not suit all
    // rows.
    const Bm dst{BM, 6, 20, 2, WIN + 0xE00, (uint32_t)-0x7B0};  // plane 1 at WIN + 0x650
    write_bitmap(h, src);
    write_bitmap(h, dst);
    EXPECT_FALSE(h.call(BLT_BITMAP, {{8, SRC_BM}, {0, 0}, {1, 0}, {9, BM}, {2, 0}, {3, 0}, {4, 32}, {5, 20},
                                     {6, 0xC0}, {7, 0xFF}}));
    EXPECT_STREQ(h.m->fatal_msg, "BltBitMap between overlapping planes of strides 8 and 6");
    EXPECT_EQ(h.d0(), 0u);
    Bm one = dst;
    one.depth = 1;
    // Plane 0 alone is expected to change, so the reference gets a destination of depth 1.
    reference_blt(md, src, one, 0, 0, 0, 0, 32, 20, 0xC0, 0x01);
    EXPECT_TRUE(same_window(h, md));
}

// ---------------------------------------------------------------------------
// BltClear.

TEST(DrawBltClear, ClearsTheCountOrRowsTimesBytes)
{
    // With bit 1 of the flags set, the count is rows in the high word times bytes in the low word:
    // 0x0003000A is 3 * 10 = 30 bytes. Without it, the count is plain bytes. Bit 0 makes no
    // difference to what is cleared.
    struct Case {
        uint32_t count, flags, bytes;
    } cases[] = {{100, 0, 100}, {100, 1, 100}, {0x0003000A, 2, 30}, {0x0003000A, 3, 30}, {0, 0, 0}, {0x00050000, 2, 0},
                 {0x1FF, 0, 0x1FF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        Draw h;
        Model md;
        set_up(h, md, Target{48, 20, 1}, 3);
        // An odd start address and an odd count such as 0x1FF check that the clearing is exact to
        // the byte, not rounded to words.
        ASSERT_TRUE(h.call(BLT_CLEAR, {{9, WIN + 0x101}, {0, c.count}, {1, c.flags}}));
        for (uint32_t i = 0; i < c.bytes; i++) md.byte(WIN + 0x101 + i) = 0;
        EXPECT_TRUE(same_window(h, md));
    }
}

// ---------------------------------------------------------------------------
// Text, in two fonts of the test's own.

struct Glyph {
    // `offset` is the glyph's first bit column in the font's strip. `space` is the advance after
    // the glyph and `kern` the shift before it; both may be negative, and both count for
    // proportional fonts alone.
    int offset, width, space, kern;
    std::vector<std::vector<int>> bits;  // [row][column]
};

struct Font {
    bool proportional;
    int xsize, ysize, baseline;
    uint8_t lo, hi;
    std::vector<Glyph> glyphs;  // hi - lo + 2: the last is for undefined characters
    int modulo;

    // Characters outside lo to hi share the last glyph. In the fixed font, 'C' is glyph 2 and '?'
    // is glyph 26, the extra one.
    const Glyph &glyph(uint8_t ch) const { return glyphs[ch >= lo && ch <= hi ? ch - lo : hi - lo + 1]; }
    int advance(uint8_t ch) const { return proportional ? glyph(ch).space : xsize; }
    int kern(uint8_t ch) const { return proportional ? glyph(ch).kern : 0; }
};

// Glyphs of pseudo-random bits laid side by side in one strip of rows; the
// fixed font has no spacing or kerning tables and glyphs up to 8 wide, the
// proportional one glyphs 0 to 9 wide, spacings and kernings that vary.
Font make_font(bool proportional, uint32_t seed)
{
    Font f;
    f.proportional = proportional;
    f.xsize = proportional ? 7 : 8;
    f.ysize = proportional ? 9 : 8;
    f.baseline = proportional ? 7 : 6;
    f.lo = proportional ? '0' : 'A';
    f.hi = 'Z';
    rng_state = seed;
    int offset = 0;
    // One more glyph than there are characters: 27 in the fixed font, 44 in the proportional one.
    for (int g = 0; g < f.hi - f.lo + 2; g++) {
        Glyph gl;
        gl.width = proportional ? (g == 3 ? 0 : 1 + g % 9) : (g % 5 == 0 ? 6 : 8);
        // The proportional advance is the width less one, equal or plus one. Glyph 0 has width 1,
        // space 0 and kern -1, so printing '0' moves the position back by one pixel, a case that
        // Text must handle.
        gl.space = proportional ? gl.width + g % 3 - 1 : f.xsize;
        gl.kern = proportional ? g % 4 - 1 : 0;
        gl.offset = offset;
        offset += gl.width + g % 2;  // some glyphs have a gap after them
        gl.bits.assign((size_t)f.ysize, std::vector<int>((size_t)gl.width));
        // About two bits in three are set. A glyph of width 0 has empty rows and draws nothing,
        // but its spacing and kerning still count.
        for (auto &row : gl.bits)
            for (int &b : row) b = (rng() >> 11) % 3 != 0;
        f.glyphs.push_back(gl);
    }
    f.modulo = (offset + 15) / 16 * 2;
    return f;
}

// The TextFont in emulated memory.
void write_font(Draw &h, const Font &f, uint32_t at)
{
    const uint32_t data = at + 0x100, loc = at + 0x800, space = at + 0xA00, kern = at + 0xB00;
    // The glyph bits are merged into their bytes with or, since neighbouring glyphs share bytes,
    // so remains of an earlier font must be wiped first.
    for (uint32_t i = 0; i < 0xC00; i++) h.put8(at + i, 0);
    h.put16(at + 20, (uint16_t)f.ysize);
    h.put8(at + 23, f.proportional ? 0x20 : 0);
    h.put16(at + 24, (uint16_t)f.xsize);
    h.put16(at + 26, (uint16_t)f.baseline);
    h.put8(at + 32, f.lo);
    h.put8(at + 33, f.hi);
    h.put32(at + 34, data);
    h.put16(at + 38, (uint16_t)f.modulo);
    h.put32(at + 40, loc);
    // The fixed font gets null table pointers. Its spacing and kerning values are still stored
    // below, but nothing in the TextFont leads to them.
    h.put32(at + 44, f.proportional ? space : 0);
    h.put32(at + 48, f.proportional ? kern : 0);
    for (size_t g = 0; g < f.glyphs.size(); g++) {
        const Glyph &gl = f.glyphs[g];
        // One long per glyph: bit offset in the high word, width in the low word. A glyph at
        // offset 13 and 8 wide is 0x000D0008.
        h.put32(loc + 4 * (uint32_t)g, (uint32_t)gl.offset << 16 | (uint32_t)gl.width);
        h.put16(space + 2 * (uint32_t)g, (uint16_t)gl.space);
        h.put16(kern + 2 * (uint32_t)g, (uint16_t)gl.kern);
        for (int r = 0; r < f.ysize; r++)
            for (int j = 0; j < gl.width; j++)
                if (gl.bits[(size_t)r][(size_t)j]) {
                    const uint32_t a = data + (uint32_t)(r * f.modulo) + (uint32_t)((gl.offset + j) / 8);
                    h.put8(a, (uint8_t)(h.byte_at(a) | 0x80 >> ((gl.offset + j) % 8)));
                }
    }
}

// Adds spacing for each character, the last included. The sum can be negative, and TextLength is
// then compared with its low 16 bits.
int reference_length(const Font &f, const std::string &s, int spacing)
{
    int total = 0;
    for (char ch : s) total += f.advance((uint8_t)ch) + f.kern((uint8_t)ch) + spacing;
    return total;
}

// The reference text: the JAM2 background across the whole length, then
// each glyph's set bits; the new cp_x.
int reference_text(Model &md, const Target &t, const Font &f, const std::string &s, int cx, int cy, int spacing,
                   const Pens &p)
{
    const int top = cy - f.baseline;
    const int total = reference_length(f, s, spacing);
    // The background is painted in one go before any glyph. Painted glyph by glyph, it would erase
    // parts of the previous character wherever kerning or a short advance lets two glyphs overlap.
    // A total of 0 or less paints none.
    if (p.mode & JAM2)
        for (int x = cx; x < cx + total; x++)
            for (int r = 0; r < f.ysize; r++) t.pixel(md, x, top + r, p.bg, false, p.mask);
    int x = cx;
    for (char c : s) {
        const uint8_t ch = (uint8_t)c;
        const Glyph &g = f.glyph(ch);
        // Kerning moves the position before the glyph is drawn, and the advance and spacing after.
        // In COMPLEMENT, glyphs that overlap flip the shared pixels once each. At the end x equals
        // cx plus reference_length().
        x += f.kern(ch);
        for (int r = 0; r < f.ysize; r++)
            for (int j = 0; j < g.width; j++)
                if (g.bits[(size_t)r][(size_t)j]) t.pixel(md, x + j, top + r, p.fg, (p.mode & 3) == COMPLEMENT, p.mask);
        x += f.advance(ch) + spacing;
    }
    return x;
}

const Clip text_clips[] = {
    {"no layer"},
    {"a layer", true, {8, 4, 80, 26}},
    {"a layer with a clip region", true, {8, 4, 80, 26}, true, {{0, 0, 30, 10}, {20, 5, 70, 30}, {50, -5, 90, 3}}},
};

TEST(DrawText, GoldenInTwoFontsAtEveryEdge)
{
    const Font fonts[] = {make_font(false, 0x3141), make_font(true, 0x2718)};
    // Holds characters the fonts lack: '?', '[' and '@' are outside the fixed font, while the
    // proportional one, from '0' to 'Z', lacks just '['.
    const std::string strings[] = {"AB", "HELLO", "A?Z[@", "Q0W9E8R7T", ""};
    const std::pair<int, int> positions[] = {{10, 12}, {-6, 14}, {70, 12}, {90, 20}, {20, 3},
                                             {20, 34}, {-30, -9}, {30, 200}, {2, 9}};
    const Pens text_pens[] = {{1, 0, JAM1, 0xFF}, {0x5A, 0xA5, JAM2, 0xFF}, {0x3C, 0x0F, COMPLEMENT, 0xFF},
                              {0xF3, 0x2E, JAM2, 0x1F}};
    Draw h;
    for (size_t fi = 0; fi < 2; fi++) {
        const Font &f = fonts[fi];
        for (int depth : {1, 3, 8}) {
            for (const Clip &clip : text_clips) {
                for (const Pens &p : text_pens) {
                    for (int spacing : {0, 2, -1}) {
                        Target t{96, 32, depth, p.mask, &clip};
                        for (const std::string &s : strings) {
                            for (auto [cx, cy] : positions) {
                                SCOPED_TRACE((fi ? "proportional, " : "fixed, ") + describe(t, p) + ", spacing " +
                                             std::to_string(spacing) + ", \"" + s + "\" at " + std::to_string(cx) +
                                             "," + std::to_string(cy));
                                Model md;
                                set_up(h, md, t, 0x600D + (uint32_t)cx, p.fg, p.bg, p.mode);
                                write_font(h, f, FONT);
                                // The pointer is written directly rather than through SetFont, so
                                // the RastPort's text height, width and baseline stay 0; the
                                // expected drawing follows the TextFont's own fields.
                                h.put32(RP + RP_FONT, FONT);
                                h.put16(RP + RP_TXSPACING, (uint16_t)spacing);
                                // No end mark is written, and bytes of an earlier, longer string
                                // may follow; the count in D0 is what ends the text.
                                for (size_t i = 0; i < s.size(); i++) h.put8(STRING + (uint32_t)i, (uint8_t)s[i]);
                                h.put16(RP + RP_CPX, (uint16_t)cx);
                                h.put16(RP + RP_CPY, (uint16_t)cy);

                                // TextLength comes first and must leave the current position
                                // alone, or Text would start in the wrong place and the final cp_x
                                // would differ.
                                ASSERT_TRUE(h.call(TEXT_LENGTH, {{9, RP}, {8, STRING}, {0, (uint32_t)s.size()}}));
                                EXPECT_EQ(h.d0(), (uint32_t)(uint16_t)reference_length(f, s, spacing));
                                ASSERT_TRUE(h.call(TEXT, {{9, RP}, {8, STRING}, {0, (uint32_t)s.size()}}))
                                    << h.m->fatal_msg;
                                const int end = reference_text(md, t, f, s, cx, cy, spacing, p);
                                ASSERT_TRUE(same_window(h, md));
                                EXPECT_EQ((int16_t)h.word_at(RP + RP_CPX), s.empty() ? cx : end);
                                EXPECT_EQ((int16_t)h.word_at(RP + RP_CPY), cy);
                            }
                        }
                    }
                }
            }
        }
    }
}

// "AB" in JAM2 in an 8-wide font at (10, 20) with baseline 6: the background
// covers columns 10 to 25 of rows 14 on, and cp_x ends at 26.
TEST(DrawText, TheWorkedExample)
{
    Draw h;
    Font f = make_font(false, 1);
    // Blank glyphs leave the background as the one thing drawn. Their strip offsets now overlap,
    // which does not matter while the bits are 0.
    for (Glyph &g : f.glyphs) {
        g.width = 8;
        g.bits.assign((size_t)f.ysize, std::vector<int>(8, 0));
    }
    write_font(h, f, FONT);
    Model md;
    const Target t{96, 32, 2};
    set_up(h, md, t, 8, 1, 2, JAM2);
    h.put32(RP + RP_FONT, FONT);
    h.put16(RP + RP_CPX, 10);
    h.put16(RP + RP_CPY, 20);
    h.put16(STRING, 'A' << 8 | 'B');
    ASSERT_TRUE(h.call(TEXT, {{9, RP}, {8, STRING}, {0, 2}}));
    EXPECT_EQ(h.word_at(RP + RP_CPX), 26u);
    for (int y = 14; y < 22; y++)
        for (int x = 10; x <= 25; x++) {
            // The background pen is 2, binary 10, so plane 0 is cleared and plane 1 set. The
            // baseline of 6 puts the top at 20 - 6 = 14, and 8 rows end at 21.
            md.set_bit(t.row(0, y), x, 0);
            md.set_bit(t.row(1, y), x, 1);
        }
    EXPECT_TRUE(same_window(h, md));
    // The count is a signed word, so 0xFFFF means -1 and measures nothing.
    ASSERT_TRUE(h.call(TEXT_LENGTH, {{9, RP}, {8, STRING}, {0, 0xFFFF}}));
    EXPECT_EQ(h.d0(), 0u) << "a negative count";
}

// ---------------------------------------------------------------------------
// Regions.

std::vector<Rect> region_rects(Draw &h, uint32_t region, Rect *bounds = nullptr)
{
    // Walks the list and returns the rectangles in absolute coordinates, adding the Region's
    // origin to each, so the tests need not care how the origin moves as rectangles come and go.
    // The cap of 300 ends the walk if the links form a loop.
    std::vector<Rect> out;
    const int ox = (int16_t)h.word_at(region), oy = (int16_t)h.word_at(region + 2);
    if (bounds) *bounds = {ox, oy, (int16_t)h.word_at(region + 4), (int16_t)h.word_at(region + 6)};
    uint32_t prev = 0;
    for (uint32_t rr = h.long_at(region + 8); rr && out.size() < 300; rr = h.long_at(rr)) {
        EXPECT_EQ(h.long_at(rr + 4), prev) << "Prev links";
        out.push_back({ox + (int16_t)h.word_at(rr + 8), oy + (int16_t)h.word_at(rr + 10),
                       ox + (int16_t)h.word_at(rr + 12), oy + (int16_t)h.word_at(rr + 14)});
        prev = rr;
    }
    return out;
}

// gtest needs this to compare vectors of rectangles, and the operator below to print them when
// they differ.
bool operator==(const Rect &a, const Rect &b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}
std::ostream &operator<<(std::ostream &o, const Rect &r)
{
    return o << "(" << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1 << ")";
}

bool region_call(Draw &h, uint32_t lvo, uint32_t region, Rect r)
{
    const uint32_t rect = DATA + 0x800;
    h.put16(rect, (uint16_t)r.x0), h.put16(rect + 2, (uint16_t)r.y0);
    h.put16(rect + 4, (uint16_t)r.x1), h.put16(rect + 6, (uint16_t)r.y1);
    // 0x5555 in D0 marks a result left alone: AndRectRegion must return with it intact, while
    // OrRectRegion and ClearRectRegion must replace it with 1.
    return h.call(lvo, {{8, region}, {9, rect}, {0, 0x5555}});
}

TEST(DrawRegions, OperationsCutAndKeepRectanglesInOrder)
{
    struct Step {
        uint32_t lvo;
        Rect r;
    };
    // The order in `rects` is part of the expectation. A cut rectangle is replaced by its pieces
    // above, below, left and right of the hole; the side pieces span the hole's rows alone, so
    // pieces do not overlap. A rectangle added by OrRectRegion goes after what remains of the old
    // ones. An empty Region has bounds of zero.
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<Rect> rects;
        Rect bounds;
    } cases[] = {
        {"ClearRectRegion of the middle leaves four pieces",
         {{OR_RECT, {0, 0, 29, 29}}, {CLEAR_RECT, {10, 10, 19, 19}}},
         {{0, 0, 29, 9}, {0, 20, 29, 29}, {0, 10, 9, 19}, {20, 10, 29, 19}},
         {0, 0, 29, 29}},
        {"OrRectRegion of an invalid rectangle on an empty region", {{OR_RECT, {5, 5, 4, 9}}}, {}, {0, 0, 0, 0}},
        {"OrRectRegion cuts what it covers and adds itself",
         {{OR_RECT, {0, 0, 9, 9}}, {OR_RECT, {5, 5, 14, 14}}},
         {{0, 0, 9, 4}, {0, 5, 4, 9}, {5, 5, 14, 14}},
         {0, 0, 14, 14}},
        {"disjoint rectangles are kept as they are",
         {{OR_RECT, {-20, -10, -11, -1}}, {OR_RECT, {30, 40, 31, 41}}},
         {{-20, -10, -11, -1}, {30, 40, 31, 41}},
         {-20, -10, 31, 41}},
        {"AndRectRegion keeps the intersections",
         {{OR_RECT, {0, 0, 9, 9}}, {OR_RECT, {20, 0, 29, 9}}, {OR_RECT, {40, 40, 49, 49}}, {AND_RECT, {5, 2, 24, 30}}},
         {{5, 2, 9, 9}, {20, 2, 24, 9}},
         {5, 2, 24, 9}},
        {"AndRectRegion with nothing in common empties",
         {{OR_RECT, {0, 0, 9, 9}}, {AND_RECT, {10, 10, 20, 20}}},
         {},
         {0, 0, 0, 0}},
        {"ClearRectRegion of everything empties",
         {{OR_RECT, {3, 3, 9, 9}}, {CLEAR_RECT, {0, 0, 100, 100}}},
         {},
         {0, 0, 0, 0}},
        {"ClearRectRegion of an edge",
         {{OR_RECT, {0, 0, 9, 9}}, {CLEAR_RECT, {-5, -5, 3, 20}}},
         {{4, 0, 9, 9}},
         {4, 0, 9, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Draw h;
        const uint32_t free_before = h.mh_free();
        ASSERT_TRUE(h.call(NEW_REGION));
        const uint32_t region = h.d0();
        ASSERT_NE(region, 0u);
        for (const Step &s : c.steps) {
            ASSERT_TRUE(region_call(h, s.lvo, region, s.r)) << h.m->fatal_msg;
            if (s.lvo != AND_RECT) EXPECT_EQ(h.d0(), 1u);
            else EXPECT_EQ(h.d0(), 0x5555u);
        }
        Rect bounds;
        EXPECT_EQ(region_rects(h, region, &bounds), c.rects);
        EXPECT_EQ(bounds, c.bounds);
        // The Region itself takes 16 bytes of the free memory and each rectangle another 16, so
        // rectangles that were cut away or replaced must have been freed.
        EXPECT_EQ(h.mh_free(), free_before - 16 - 16 * (uint32_t)c.rects.size());

        // ClearRegion frees the rectangles but keeps the Region, which must remain usable; a
        // rectangle is then added so that DisposeRegion has both kinds of block to free.
        ASSERT_TRUE(h.call(CLEAR_REGION, {{8, region}}));
        EXPECT_EQ(h.long_at(region + 8), 0u);
        EXPECT_EQ(h.mh_free(), free_before - 16);
        ASSERT_TRUE(region_call(h, OR_RECT, region, {1, 2, 3, 4}));
        ASSERT_TRUE(h.call(DISPOSE_REGION, {{8, region}}));
        EXPECT_EQ(h.mh_free(), free_before);
    }
}

TEST(DrawRegions, MoreThan64RectanglesStopAndLeaveTheRegion)
{
    Draw h;
    ASSERT_TRUE(h.call(NEW_REGION));
    const uint32_t region = h.d0();
    // Columns 3i and 3i + 1 leave a gap before the next rectangle, so none of them cuts or
    // replaces another and the count grows by one each time.
    for (int i = 0; i < 64; i++) ASSERT_TRUE(region_call(h, OR_RECT, region, {3 * i, 0, 3 * i + 1, 1}));
    const std::vector<Rect> before = region_rects(h, region);
    ASSERT_EQ(before.size(), 64u);
    EXPECT_FALSE(region_call(h, OR_RECT, region, {500, 0, 501, 1}));
    EXPECT_STREQ(h.m->fatal_msg, "graphics: a Region of more than 64 rectangles");
    EXPECT_EQ(region_rects(h, region), before);

    // Splitting one rectangle in four also counts.
    Draw k;
    ASSERT_TRUE(k.call(NEW_REGION));
    const uint32_t r2 = k.d0();
    // 61 rectangles plus the large one make 62. Clearing a hole in the large one would turn it
    // into four, giving 65, so the call is refused although it removes area, and the list keeps
    // its 62.
    for (int i = 0; i < 61; i++) ASSERT_TRUE(region_call(k, OR_RECT, r2, {3 * i, 0, 3 * i + 1, 1}));
    ASSERT_TRUE(region_call(k, OR_RECT, r2, {0, 10, 20, 30}));
    EXPECT_FALSE(region_call(k, CLEAR_RECT, r2, {5, 15, 6, 16}));
    EXPECT_STREQ(k.m->fatal_msg, "graphics: a Region of more than 64 rectangles");
    EXPECT_EQ(region_rects(k, r2).size(), 62u);
}

TEST(DrawRegions, NewRegionWithoutMemoryGivesZero)
{
    Draw h;
    // Takes all the free memory as one block, so nothing is left for the Region; NewRegion reports
    // this with 0 and does not stop the machine.
    ASSERT_NE(hle_alloc(h.m, h.mh_free(), 0, 0), 0u);
    ASSERT_TRUE(h.call(NEW_REGION));
    EXPECT_EQ(h.d0(), 0u);
}

// InstallClipRegion gives the old region back; drawing through the layer
// then keeps inside the new one.
TEST(DrawLayers, InstallClipRegionAndDrawThroughIt)
{
    Draw h;
    Model md;
    const Clip clip = {"a layer", true, {4, 2, 44, 18}};
    Target t{48, 20, 3, 0xFF, &clip};
    set_up(h, md, t, 42, 5, 0, JAM1);
    // A made-up old region, so the pointer that InstallClipRegion hands back can be recognised.
    h.put32(LAYER + 126, 0xABCDE0);
    ASSERT_TRUE(h.call(NEW_REGION));
    const uint32_t region = h.d0();
    ASSERT_TRUE(region_call(h, OR_RECT, region, {2, 1, 12, 6}));
    ASSERT_TRUE(region_call(h, OR_RECT, region, {20, 4, 50, 9}));
    ASSERT_TRUE(h.call(174, {{8, LAYER}, {9, region}}, true));
    EXPECT_EQ(h.d0(), 0xABCDE0u);
    EXPECT_EQ(h.long_at(LAYER + 126), region);
    // The fill is larger than the layer, so its visible shape comes from the two rectangles, cut
    // by the Layer bounds.
    ASSERT_TRUE(h.call(RECT_FILL, {{9, RP}, {0, 0}, {1, 0}, {2, 100}, {3, 100}}));
    const Clip with_region = {"", true, {4, 2, 44, 18}, true, {{2, 1, 12, 6}, {20, 4, 50, 9}}};
    Target r = t;
    r.clip = &with_region;
    for (int y = 0; y <= 100; y++)
        for (int x = 0; x <= 100; x++) r.pixel(md, x, y, 5, false, 0xFF);
    EXPECT_TRUE(same_window(h, md));

    // Installing a null region returns the current one and removes the clip. With no Layer the
    // result is 0.
    ASSERT_TRUE(h.call(174, {{8, LAYER}, {9, 0}}, true));
    EXPECT_EQ(h.d0(), region);
    EXPECT_EQ(h.long_at(LAYER + 126), 0u);
    ASSERT_TRUE(h.call(174, {{8, 0}, {9, region}}, true));
    EXPECT_EQ(h.d0(), 0u) << "no Layer";
}

// ---------------------------------------------------------------------------
// User copper lists.

TEST(DrawUserCopper, CMoveCWaitAndCBumpFillTheBlock)
{
    Draw h;
    // The user list points at the block through offset 8. In the block, offset 12 is the start of
    // the instructions, 16 the place for the next one, 28 the count and 30 the maximum; each
    // instruction is three words, 6 bytes.
    const uint32_t ucl = DATA + 0x600, cl = DATA + 0x620, ins = DATA + 0x680;
    h.put32(ucl + 8, cl);
    h.put32(cl + 12, ins);
    h.put32(cl + 16, ins);
    h.put16(cl + 30, 3);  // MaxCount
    ASSERT_TRUE(h.call(CWAIT, {{9, ucl}, {0, 0x10020}, {1, 0}}));
    ASSERT_TRUE(h.call(CBUMP, {{9, ucl}}));
    ASSERT_TRUE(h.call(CMOVE, {{9, ucl}, {0, 0xDFF180}, {1, 0x10F00}}));
    ASSERT_TRUE(h.call(CBUMP, {{9, ucl}}));
    EXPECT_EQ(h.word_at(cl + 28), 2u);
    EXPECT_EQ(h.long_at(cl + 16), ins + 12);
    // The first word is 1 for a wait and 0 for a move, then come two operands cut to 16 bits:
    // 0x10020 becomes 0x0020, and register address 0xDFF180 becomes 0xF180.
    const uint16_t expected[] = {1, 0x0020, 0, 0, 0xF180, 0x0F00};
    for (int i = 0; i < 6; i++) EXPECT_EQ(h.word_at(ins + 2 * (uint32_t)i), expected[i]) << i;
    // A third CMove overwrites nothing yet: it waits at CopPtr for its bump.
    ASSERT_TRUE(h.call(CMOVE, {{9, ucl}, {0, 0x182}, {1, 0x00F0}}));
    EXPECT_EQ(h.word_at(ins + 14), 0x0182u);
    // The third bump, with the count at 2 and the maximum at 3, stops the machine and leaves the
    // count as it was.
    EXPECT_FALSE(h.call(CBUMP, {{9, ucl}}));
    EXPECT_STREQ(h.m->fatal_msg, "CBump past a CopList block's MaxCount (3) is not implemented");
    EXPECT_EQ(h.word_at(cl + 28), 2u);
}

// ---------------------------------------------------------------------------
// Refusals and the vectors that do not exist.

TEST(DrawRefusals, EachStopsTheMachineAndDrawsNothing)
{
    struct Case {
        const char *message;
        // Each entry makes one change to a setup that is otherwise complete, so the message is due
        // to that change. The lambdas capture nothing and so convert to plain function pointers.
        void (*change)(Draw &h);
        uint32_t lvo;
    } cases[] = {
        {"graphics: a RastPort with no BitMap", [](Draw &h) { h.put32(RP + RP_BITMAP, 0); }, RECT_FILL},
        {"graphics: a RastPort with no BitMap", [](Draw &h) { h.put32(RP + RP_BITMAP, 0); }, SET_RAST},
        {"graphics: a RastPort with no BitMap", [](Draw &h) { h.put32(RP + RP_BITMAP, 0); }, READ_PIXEL},
        {"graphics: a RastPort with no BitMap", [](Draw &h) { h.put32(RP + RP_BITMAP, 0); }, BLT_BITMAP_RASTPORT},
        {"graphics RectFill in draw mode 0x05 (INVERSVID) is not implemented",
         [](Draw &h) { h.put8(RP + RP_DRAWMODE, 5); }, RECT_FILL},
        {"graphics WritePixel in draw mode 0x04 (INVERSVID) is not implemented",
         [](Draw &h) { h.put8(RP + RP_DRAWMODE, 4); }, WRITE_PIXEL},
        {"graphics Draw in draw mode 0x06 (INVERSVID) is not implemented",
         [](Draw &h) { h.put8(RP + RP_DRAWMODE, 6); }, DRAW},
        {"graphics Text in draw mode 0x05 (INVERSVID) is not implemented",
         [](Draw &h) { h.put8(RP + RP_DRAWMODE, 5); }, TEXT},
        {"graphics Draw with a line pattern (0xF0F0) is not implemented",
         [](Draw &h) { h.put16(RP + RP_LINEPTRN, 0xF0F0); }, DRAW},
        {"graphics RectFill with an area pattern is not implemented", [](Draw &h) { h.put32(RP + RP_AREAPTRN, 0x3000); },
         RECT_FILL},
        {"graphics Text with no font: Kickstart's ROM font (topaz) is not in this runtime",
         [](Draw &h) { h.put32(RP + RP_FONT, 0); }, TEXT},
        {"graphics Text with algorithmic style 0x02 is not implemented", [](Draw &h) { h.put8(RP + RP_ALGOSTYLE, 2); },
         TEXT},
        {"graphics: a Region of more than 64 rectangles",
         [](Draw &h) {
             // Links 65 rectangles, the last ending the list, one more than the limit of 64 that
             // OrRectRegion also keeps.
             for (uint32_t i = 0; i < 65; i++) h.put32(RRS + 16 * i, i < 64 ? RRS + 16 * (i + 1) : 0);
             h.put32(REGION + 8, RRS);
         },
         RECT_FILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Draw h;
        Model md;
        const Clip clip = {"", true, {0, 0, 47, 19}, true, {{0, 0, 47, 19}}};
        Target t{48, 20, 2, 0xFF, &clip};
        set_up(h, md, t, 17, 3, 0, JAM1);
        write_font(h, make_font(false, 2), FONT);
        h.put32(RP + RP_FONT, FONT);
        h.put16(STRING, 'A' << 8 | 'B');
        h.put32(SRC_BM, 0x00060010);
        h.put8(SRC_BM + 5, 1);
        h.put32(SRC_BM + 8, SRC_PLANE0);
        c.change(h);
        // One set of registers suits all these calls: D0 to D3 are the corners (2, 1) and (30, 9)
        // for RectFill, D0 is the count for Text, and BltBitMapRastPort takes a 10 x 5 area from
        // (2, 1) to (30, 9).
        EXPECT_FALSE(h.call(c.lvo, {{9, RP}, {8, c.lvo == TEXT ? STRING : SRC_BM}, {0, 2}, {1, 1}, {2, 30}, {3, 9},
                                    {4, 10}, {5, 5}, {6, 0xC0}}));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        EXPECT_TRUE(same_window(h, md));
    }

    Draw h;
    EXPECT_FALSE(h.call(BLT_CLEAR, {{9, WIN}, {0, 100}, {1, 0x00AA0004}}));
    EXPECT_STREQ(h.m->fatal_msg, "BltClear with a fill value (V36) is not implemented");
}

TEST(DrawRefusals, VectorsLeftOutAreNotImplemented)
{
    struct Case {
        uint32_t lvo;
        bool layers;
        const char *message;
    } cases[] = {
        {330, false, "graphics.library LVO -330 (0x14A) is not implemented, called from 0x004FF0"},  // Flood
        {396, false, "graphics.library LVO -396 (0x18C) is not implemented, called from 0x004FF0"},  // ScrollRaster
        {552, false, "graphics.library LVO -552 (0x228) is not implemented, called from 0x004FF0"},  // ClipBlit
        {258, false, "graphics.library LVO -258 (0x102) is not implemented, called from 0x004FF0"},  // AreaDraw
        {180, false, "graphics.library LVO -180 (0x0B4) is not implemented, called from 0x004FF0"},  // DrawEllipse
        {36, true, "layers.library LVO -36 (0x024) is not implemented, called from 0x004FF0"},
        {168, true, "layers.library LVO -168 (0x0A8) is not implemented, called from 0x004FF0"},
    };
    for (const Case &c : cases) {
        // A new machine for each vector, because a fatal stop ends the use of the old one.
        Draw h;
        EXPECT_FALSE(h.call(c.lvo, {}, c.layers));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
    }
}

// ---------------------------------------------------------------------------
// The bus: pixels go through it, so planes may lie in slow RAM, and a plane
// running off the end of chip RAM draws what lies in RAM and reaches nothing
// else.

TEST(DrawBus, PlanesInSlowRamAndPastTheEndOfChipRam)
{
    Draw h;
    Model md;
    set_up(h, md, Target{48, 20, 1}, 4, 1, 0, JAM1);
    const uint32_t slow_plane = 0xC50000;
    for (uint32_t i = 0; i < 120; i++) h.put8(slow_plane + i, 0);
    h.put8(BM + 5, 2);
    h.put32(BM + 8, slow_plane);
    // 16 rows of 6 bytes are 0x60 bytes, which reach exactly 0x200000. The bits expected to be 0
    // in this plane rely on the end of chip RAM being zero in a new machine; the slow plane is
    // cleared explicitly.
    h.put32(BM + 12, 0x1FFFA0);  // rows 16 on lie past chip RAM
    h.put8(RP + RP_FGPEN, 3);
    ASSERT_TRUE(h.call(RECT_FILL, {{9, RP}, {0, 2}, {1, 0}, {2, 40}, {3, 19}})) << h.m->fatal_msg;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 48; x++) {
            const bool on = x >= 2 && x <= 40;
            EXPECT_EQ(h.byte_at(slow_plane + (uint32_t)(6 * y + x / 8)) >> (7 - x % 8) & 1, on ? 1 : 0) << x << "," << y;
            if (y < 16) {
                EXPECT_EQ(h.byte_at(0x1FFFA0 + (uint32_t)(6 * y + x / 8)) >> (7 - x % 8) & 1, on ? 1 : 0);
            }
        }
    // Row 16 starts at the first address past chip RAM, and the write there is logged and dropped
    // without stopping the call.
    EXPECT_TRUE(std::find(log_lines.begin(), log_lines.end(), "write to unmapped 0x200000") != log_lines.end());
    EXPECT_TRUE(same_window(h, md));
}

// Planes that share bytes within a row are drawn in the pixels' order, each
// pixel's planes in turn: the last write to a shared bit wins.
TEST(DrawBus, PlanesSharingBytesAreDrawnPixelByPixel)
{
    Draw h;
    // At 0 bytes apart the four planes are the same bits: with JAM1 the bit of plane 3 wins, and
    // with COMPLEMENT four flips cancel out. At 1 byte, column 0 of plane 1 is column 8 of plane
    // 0. At 6, a full row, each plane is the one before it moved down by a row.
    for (uint32_t step : {1u, 3u, 0u, 6u}) {
        for (int pen : {1, 2, 0x55, 0x0E}) {
            for (uint8_t mode : {JAM1, COMPLEMENT}) {
                SCOPED_TRACE(testing::Message() << "planes " << step << " bytes apart, pen " << pen << ", mode "
                                                << (int)mode);
                Target t{48, 20, 4};
                t.plane_step = step;
                Model md;
                set_up(h, md, t, 0x99 + step, pen, 0, mode);
                ASSERT_TRUE(h.call(RECT_FILL, {{9, RP}, {0, 3}, {1, 2}, {2, 37}, {3, 11}})) << h.m->fatal_msg;
                // Here the loop order is part of the expected result: rows from the top, pixels
                // from the left, and planes in turn within each pixel.
                for (int y = 2; y <= 11; y++)
                    for (int x = 3; x <= 37; x++) t.pixel(md, x, y, pen, mode == COMPLEMENT, 0xFF);
                ASSERT_TRUE(same_window(h, md));
            }
        }
    }
}

// A bitmap far larger than memory: the work is counted, and the call ends
// with the framework's step limit instead of holding the host.
TEST(DrawBus, AnAbsurdBitmapEndsAtTheStepLimit)
{
    Draw h;
    Model md;
    set_up(h, md, Target{48, 20, 8}, 4);
    // 65534 bytes times 65535 rows is about 4.29 thousand million bytes in each of eight planes,
    // far over the limit of 4194304 steps.
    h.put16(BM + 0, 0xFFFE);
    h.put16(BM + 2, 0xFFFF);
    EXPECT_FALSE(h.call(SET_RAST, {{9, RP}, {0, 0x55}}));
    EXPECT_STREQ(h.m->fatal_msg, "an operating-system call took more than 4194304 steps through guest memory");
}

// Drawing takes emulated time: a step per plane byte written.
TEST(DrawBus, AFillCostsTimeByTheBytesItWrites)
{
    Draw h;
    Model md;
    set_up(h, md, Target{48, 20, 5}, 4);
    const uint64_t before = h.m->cycles;
    ASSERT_TRUE(h.call(RECT_FILL, {{9, RP}, {0, 4}, {1, 0}, {2, 19}, {3, 9}}));
    // Columns 4 to 19 touch bytes 0, 1 and 2 of each row, so partly covered bytes cost as much as
    // full ones: 3 * 10 * 5 = 150 cycles.
    EXPECT_EQ(h.m->cycles - before, (uint64_t)3 * 10 * 5) << "3 bytes of 10 rows in 5 planes";
}

// ---------------------------------------------------------------------------
// A guest program draws through graphics and layers itself.

constexpr uint32_t G_RES = 0x70000, G_PLANES = 0x30000, G_SRC = 0x34000, G_FONT = 0x38000;

TEST(DrawGuest, AProgramDrawsThroughTheLibraries)
{
    Draw h;
    const Font f = make_font(true, 0x1F2E);
    write_font(h, f, G_FONT);
    h.load(MachineHarness::ORG, guest_hle_draw_calls, guest_hle_draw_calls_size);
    // User mode, so A7 is now the user stack and other_sp the supervisor one, the reverse of the
    // constructor's setting.
    h.m->cpu.sr = 0;
    h.m->cpu.a[7] = 0xC014B2;
    h.m->cpu.other_sp = 0xC80000;
    h.m->cpu.pc = MachineHarness::ORG;
    // Runs at most five frames and ends early on a fatal stop or the guest's finished flag. The
    // fatal state is asserted first, so a refusal shows its own message rather than a missing
    // flag.
    for (int i = 0; i < 5 && !h.m->fatal && h.long_at(G_RES) != 1; i++) amiga_run_frame(h.m);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    ASSERT_EQ(h.long_at(G_RES), 1u) << "the guest has not finished";

    // What the guest did, drawn by the reference on the same start: planes
    // cleared by BltClear, a source pattern of its own.
    const int W = 64, R = 32, BPR = 8, DEPTH = 3;
    // The three planes lie one after another, 8 * 32 = 256 bytes each, the layout compared at
    // G_PLANES at the end. The steps below must stay in the guest's order, since later drawing
    // covers or inverts earlier pixels.
    std::vector<uint8_t> planes((size_t)(BPR * R * DEPTH), 0);
    auto bit = [&](int p, int x, int y) -> int { return planes[(size_t)(p * BPR * R + y * BPR + x / 8)] >> (7 - x % 8) & 1; };
    auto set = [&](int p, int x, int y, int v) {
        uint8_t &b = planes[(size_t)(p * BPR * R + y * BPR + x / 8)];
        b = v ? (uint8_t)(b | 0x80 >> (x % 8)) : (uint8_t)(b & ~(0x80 >> (x % 8)));
    };
    auto in_bitmap = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < R; };
    auto pen_at = [&](int x, int y, int pen) {
        if (in_bitmap(x, y))
            for (int p = 0; p < DEPTH; p++) set(p, x, y, pen >> p & 1);
    };
    // SetAPen 5, RectFill (4, 3)-(40, 20).
    for (int y = 3; y <= 20; y++)
        for (int x = 4; x <= 40; x++) pen_at(x, y, 5);
    // SetAPen 2, Move (0, 31), Draw (63, 0).
    for (auto [x, y] : line_points(0, 31, 63, 0)) pen_at(x, y, 2);
    // SetDrMd COMPLEMENT, WritePixel (10, 10): its result in the result area.
    for (int p = 0; p < DEPTH; p++) set(p, 10, 10, !bit(p, 10, 10));
    // SetDrMd JAM2, pens 6 on 1, Text "A1Z" at (30, 27).
    {
        const std::string s = "A1Z";
        // The font's baseline is 7 and its height 9, so the text covers rows 20 to 28, overlapping
        // the rectangle and the line drawn before it.
        const int top = 27 - f.baseline, total = reference_length(f, s, 0);
        for (int x = 30; x < 30 + total; x++)
            for (int r = 0; r < f.ysize; r++) pen_at(x, top + r, 1);
        int x = 30;
        for (char c : s) {
            const Glyph &g = f.glyph((uint8_t)c);
            x += f.kern((uint8_t)c);
            for (int r = 0; r < f.ysize; r++)
                for (int j = 0; j < g.width; j++)
                    if (g.bits[(size_t)r][(size_t)j]) pen_at(x + j, top + r, 6);
            x += f.advance((uint8_t)c);
        }
        EXPECT_EQ(h.long_at(G_RES + 8), (uint32_t)total) << "TextLength";
    }
    // BltBitMap from the source (one plane of 0xF0F0 rows) to (20, 22),
    // 16 x 4, minterm 0x60 (exclusive or), planes 0 and 2.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 16; x++)
            for (int p : {0, 2}) {
                // 0xF0 sets the first four pixels of each byte. Plane 2 has no source plane, so
                // its source bit is 0 and the exclusive or leaves it as it was.
                const int s = p == 0 ? (x % 8 < 4) : 0;
                set(p, 20 + x, 22 + y, bit(p, 20 + x, 22 + y) ^ s);
            }
    EXPECT_EQ(h.long_at(G_RES + 12), 1u) << "BltBitMap copied one plane: the source has one";
    // InstallClipRegion of (0, 0)-(15, 7) into the layer at (32, 0) and
    // SetRast-free RectFill of the whole layer with pen 7: only the region.
    for (int y = 0; y <= 7; y++)
        for (int x = 0; x <= 15; x++) pen_at(32 + x, y, 7);
    EXPECT_EQ(h.long_at(G_RES + 4), 0u) << "WritePixel's result";
    // Pen 7 sets the three planes, so reading a pixel filled through the layer gives 7.
    EXPECT_EQ(h.long_at(G_RES + 16), 7u) << "ReadPixel through the layer";

    for (int p = 0; p < DEPTH; p++)
        for (int i = 0; i < BPR * R; i++)
            ASSERT_EQ(h.byte_at(G_PLANES + (uint32_t)(p * BPR * R + i)), planes[(size_t)(p * BPR * R + i)])
                << "plane " << p << " byte " << i;
}

}  // namespace
