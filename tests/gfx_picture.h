// What the graphics guests (tests/guest/hle_gfx_view.i) must put on the
// screen, worked out from their own descriptions, planes and palettes alone,
// for the tests that run them in a machine of their own and for those that
// run them in the real program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace gfx_picture {

// The guests' result area and the layout of their descriptions and slots.
inline constexpr uint32_t RES = 0x70000, R_ALLOCABS = RES + 0, R_VIEWS = RES + 8, R_SLOTS = RES + 12,
                          R_READY = RES + 20, R_FRAMES = RES + 24;
inline constexpr uint32_t DESC_SIZE = 92, DESC_PALETTE = 28, SLOT_SIZE = 92, SLOT_BITMAP = 52;

// One ViewPort as a guest is told to build it.
struct Desc {
    int16_t dx, dy, width, height;
    uint16_t bm_width, bm_height, depth, modes;
    int16_t rx, ry;
    uint16_t colours, seed;
    std::vector<uint16_t> palette;  // up to 32
};

// The description table's bytes: the count, then each description.
inline std::vector<uint8_t> table(const std::vector<Desc> &views)
{
    std::vector<uint8_t> out;
    auto word = [&](uint16_t w) {
        out.push_back((uint8_t)(w >> 8));
        out.push_back((uint8_t)w);
    };
    word((uint16_t)views.size());
    for (const Desc &d : views) {
        for (uint16_t w : {(uint16_t)d.dx, (uint16_t)d.dy, (uint16_t)d.width, (uint16_t)d.height, d.bm_width,
                           d.bm_height, d.depth, d.modes, (uint16_t)d.rx, (uint16_t)d.ry, d.colours, d.seed})
            word(w);
        word(0), word(0);  // no user copper list
        for (size_t i = 0; i < 32; i++) word(i < d.palette.size() ? d.palette[i] : 0);
    }
    return out;
}

using Picture = std::vector<uint32_t>;  // 320 x 256 colours 0xRRGGBB, row by row
using Memory = std::function<uint8_t(uint32_t)>;

inline uint32_t rgb(uint16_t c)
{
    return (c >> 8 & 0xF) * 0x110000u + (c >> 4 & 0xF) * 0x1100u + (c & 0xF) * 0x11u;
}

// A colour register change a user copper list makes, from a line on.
struct RegChange {
    int line;
    int reg;
    uint16_t value;
};

// The 320 x 256 picture a script shot takes (lines 42-297, low-resolution
// pixels 120-439): a View at the standard place (left edge 129, top line
// 44); each ViewPort's colours loaded two lines above it and kept until the
// next ViewPort's (from the previous frame above the first); its planes shown
// inside its rectangle, colour 0 everywhere else. Six planes are
// extra-half-brite: colours 32-63 are 0-31 at half brightness.
inline Picture expected(const Memory &mem, std::vector<RegChange> changes = {})
{
    auto w16 = [&](uint32_t a) { return (uint16_t)(mem(a) << 8 | mem(a + 1)); };
    auto l32 = [&](uint32_t a) { return (uint32_t)w16(a) << 16 | w16(a + 2); };
    const uint32_t views = l32(R_VIEWS), slots = l32(R_SLOTS);
    struct Vp {
        int x0, y0, width, height, depth, rx, ry, bpr;
        uint32_t planes[8];
    };
    std::vector<Vp> vps;
    for (int i = 0; i < w16(views); i++) {
        const uint32_t d = views + 2 + DESC_SIZE * (uint32_t)i;
        Vp v;
        v.x0 = 129 + (int16_t)w16(d);
        v.y0 = 44 + (int16_t)w16(d + 2);
        v.width = (int16_t)w16(d + 4);
        v.height = (int16_t)w16(d + 6);
        v.bpr = (w16(d + 8) + 15) / 16 * 2;
        v.depth = w16(d + 12);
        v.rx = (int16_t)w16(d + 16);
        v.ry = (int16_t)w16(d + 18);
        for (int p = 0; p < 8; p++) v.planes[p] = l32(slots + SLOT_SIZE * (uint32_t)i + SLOT_BITMAP + 8 + 4 * p);
        vps.push_back(v);
        const int colours = std::min<int>(w16(d + 20), 32);
        for (int c = 0; c < colours; c++) changes.push_back({v.y0 - 2, c, w16(d + DESC_PALETTE + 2 * (uint32_t)c)});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const RegChange &a, const RegChange &b) { return a.line < b.line; });
    uint16_t regs[32] = {};
    for (const RegChange &c : changes) regs[c.reg] = c.value;  // as the frame before left them

    Picture p;
    size_t next = 0;
    for (int y = 0; y < 256; y++) {
        const int line = 42 + y;
        for (; next < changes.size() && changes[next].line <= line; next++) regs[changes[next].reg] = changes[next].value;
        const Vp *on = nullptr;
        for (const Vp &v : vps)
            if (line >= v.y0 && line < v.y0 + v.height) on = &v;
        for (int x = 0; x < 320; x++) {
            const int lores = 120 + x;
            int index = 0;
            if (on && lores >= on->x0 && lores < on->x0 + on->width) {
                const int bx = lores - on->x0 + on->rx, by = line - on->y0 + on->ry;
                for (int pl = 0; pl < on->depth; pl++) {
                    const uint8_t byte = mem(on->planes[pl] + (uint32_t)(by * on->bpr + bx / 8));
                    index |= (byte >> (7 - bx % 8) & 1) << pl;
                }
            }
            uint32_t colour = rgb(regs[index & 31]);
            if (index >= 32) colour = colour >> 1 & 0x7F7F7F;
            p.push_back(colour);
        }
    }
    return p;
}

inline void expect_same(const Picture &got, const Picture &want)
{
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] == want[i]) continue;
        if (++wrong <= 8)
            ADD_FAILURE() << "pixel (" << i % 320 << ", " << i / 320 << "): 0x" << std::hex << got[i]
                          << ", expected 0x" << want[i];
    }
    EXPECT_EQ(wrong, 0) << "pixels differ";
}

inline int distinct(const Picture &p)
{
    std::vector<uint32_t> c(p);
    std::sort(c.begin(), c.end());
    return (int)(std::unique(c.begin(), c.end()) - c.begin());
}

// The user copper list of tests/guest/hle_gfx_ucop.s, whose ViewPort's top
// line is 44: what it changes, line by line.
inline const std::vector<RegChange> ucop_changes = {
    {44 + 64, 0, 0x0F00}, {44 + 64, 1, 0x00F0}, {44 + 128, 0, 0x000F}, {44 + 220, 2, 0x0FF0}, {44 + 240, 0, 0x0FFF},
};

// Palettes of the tests' descriptions.
inline const std::vector<uint16_t> grey = {0x000, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777,
                                           0x888, 0x999, 0xAAA, 0xBBB, 0xCCC, 0xDDD, 0xEEE, 0xFFF};
inline const std::vector<uint16_t> warm = {0x200, 0xF00, 0xF80, 0xFF0, 0x840, 0xC60, 0xFA8, 0x420};

// Two ViewPorts stacked: three planes and eight colours above, four planes
// and sixteen colours below, scrolled inside a larger BitMap 16 pixels in
// from the left, with a border colour of its own.
inline std::vector<Desc> stacked()
{
    std::vector<uint16_t> bright(grey);
    bright[0] = 0x013;
    return {
        {0, 0, 320, 100, 320, 100, 3, 0, 0, 0, 8, 0x1111, warm},
        {16, 104, 320, 150, 352, 170, 4, 0, 16, 10, 16, 0x7777, bright},
    };
}

// One ViewPort of six planes in EXTRA_HALFBRITE mode.
inline std::vector<Desc> halfbrite()
{
    std::vector<uint16_t> palette;
    for (int i = 0; i < 32; i++) palette.push_back((uint16_t)(0x0F0F ^ (0x111 * (i % 16)) ^ (i >= 16 ? 0xF00 : 0)));
    return {{0, 0, 320, 256, 320, 256, 6, 0x0080, 0, 0, 32, 0x4242, palette}};
}

// A small ViewPort in the given modes.
inline std::vector<Desc> with_modes(uint16_t modes, uint16_t depth)
{
    return {{0, 0, 320, 64, 320, 64, depth, modes, 0, 0, 16, 1, grey}};
}

// The modes MakeVPort refuses, with the messages that name them.
struct Refusal {
    uint16_t modes, depth;
    const char *message;
};
inline const Refusal refused_modes[] = {
    {0x8000, 4, "MakeVPort: ViewPort modes 0x8000 are not implemented"},  // HIRES
    {0x0004, 4, "MakeVPort: ViewPort modes 0x0004 are not implemented"},  // LACE
    {0x0800, 6, "MakeVPort: ViewPort modes 0x0800 are not implemented"},  // HAM
    {0x0400, 4, "MakeVPort: ViewPort modes 0x0400 are not implemented"},  // DUALPF
};

}  // namespace gfx_picture
