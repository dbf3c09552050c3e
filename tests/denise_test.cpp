// The display: bitplane fetch geometry, the display window, mid-line register
// changes, the palette, extra-half-brite, sprites, interlace, copper slot
// blocking, the once-only reports, and whole frames compared with a small
// reference model written here from the bitplane data and palette.
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "machine_harness.h"
#include "sched.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

static std::vector<std::string> log_lines;
static void capture(const char *line) { log_lines.push_back(line); }

constexpr uint64_t LINE = 454;
constexpr uint64_t FRAME = 454 * 313;
constexpr uint32_t COLOR05 = COLOR00 + 10;
constexpr uint32_t COLOR18 = COLOR00 + 36;
constexpr uint16_t DMA_ON = 0x8000 | DMAF_DMAEN | DMAF_BPLEN;
constexpr uint16_t DMA_ALL = DMA_ON | DMAF_SPREN;

// 12-bit colour register value as the 24-bit colour it shows.
static uint32_t rgb12(uint16_t v)
{
    return ((v >> 8) & 15) * 17u << 16 | ((v >> 4) & 15) * 17u << 8 | (v & 15) * 17u;
}

struct Rng {
    uint32_t s = 0x12345678;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

struct Display : MachineHarness {
    Display() { m->log_fn = capture; }

    void w(uint32_t reg, uint16_t value) { custom_write(m, reg, value, 0); }
    void poke(uint32_t address, uint16_t value)
    {
        m->chip[address] = (uint8_t)(value >> 8);
        m->chip[address + 1] = (uint8_t)value;
    }
    uint8_t peek8(uint32_t address) { return m->chip[address]; }
    void plane_pointer(int plane, uint32_t address)
    {
        w(bplpth(plane), (uint16_t)(address >> 16));
        w(bplpth(plane) + 2, (uint16_t)address);
    }
    void sprite_pointer(int sprite, uint32_t address)
    {
        w(sprpth(sprite), (uint16_t)(address >> 16));
        w(sprpth(sprite) + 2, (uint16_t)address);
    }
    // Runs the chips to time t, in steps of `step` units (as the CPU's
    // per-instruction catch-ups do) or in one go.
    void run_to(uint64_t t, uint64_t step = 0)
    {
        while (m->cycles < t) {
            m->cycles = step && m->cycles + step < t ? m->cycles + step : t;
            sched_catch_up(m, m->cycles);
        }
    }
    // The colour of lores position i, half h, of a line of the last frame.
    uint32_t at(int line, int i, int h = 0) { return m->frame[2 * (line - 25)][2 * (i - 120) + h]; }
};

// Compares every pixel of the picture (both rows of each line) with the
// reference; reports the first few differences.
static void expect_frame(Machine *m, const std::function<uint32_t(int line, int i, int h)> &ref)
{
    int bad = 0;
    for (int line = 25; line <= 312; line++) {
        for (int col = 0; col < FRAME_WIDTH; col++) {
            uint32_t want = ref(line, 120 + col / 2, col & 1);
            for (int row = 2 * (line - 25); row <= 2 * (line - 25) + 1; row++) {
                if (m->frame[row][col] == want) continue;
                if (++bad <= 5)
                    ADD_FAILURE() << "line " << line << " col " << col << " row " << row << ": got " << std::hex
                                  << m->frame[row][col] << " want " << want;
            }
        }
    }
    EXPECT_EQ(bad, 0);
}

// ---------------------------------------------------------------------------
// Bitplane fetch geometry.

TEST(Denise, FetchWidthsAndFirstPixels)
{
    // One plane; data pixel 16 (word 1, leftmost bit) is the marker. The fetch
    // width shows in how far the pointer moves on the first window line
    // (with the modulo, added even when the fetch ends past the line).
    struct Case {
        bool hires;
        uint16_t fmode, ddfstrt, ddfstop;
        int planes;
        int words;   // per plane and line
        int first;   // lores position of data pixel 0; 0 = nothing drawn
    } cases[] = {
        {false, 0, 0x38, 0xD0, 1, 20, 129},
        {true, 0, 0x3C, 0xD4, 1, 40, 129},
        {false, 3, 0x38, 0xB8, 1, 20, 129},
        {false, 1, 0x38, 0xC8, 1, 20, 129},
        {false, 2, 0x38, 0xC8, 1, 20, 129},
        {true, 1, 0x38, 0xD0, 1, 40, 129},
        {true, 3, 0x38, 0xC8, 1, 40, 129},
        {true, 0, 0x38, 0xD0, 1, 40, 121},
        {false, 0, 0x30, 0xD0, 1, 21, 113},
        {false, 0, 0x3C, 0xD0, 1, 20, 145},   // off the fetch unit: one unit later
        {false, 3, 0x30, 0xB8, 1, 24, 129},   // wide unit: 16 pixels are scrolled off
        {true, 1, 0x00, 0xFC, 1, 64, 0},      // at most 64 words
        {false, 0, 0x38, 0x30, 1, 0, 0},      // stop before start: no fetch
        {true, 0, 0x3C, 0xD4, 5, 0, 0},       // five hires planes need a wide fetch
        {false, 0, 0x38, 0xD0, 8, 20, 129},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, DMA_ON);
        d.w(DIWSTRT, 0x2C50);   // window 80-511: the whole picture
        d.w(DIWSTOP, 0x2CFF);
        d.w(DDFSTRT, c.ddfstrt);
        d.w(DDFSTOP, c.ddfstop);
        d.w(FMODE, c.fmode);
        d.w(BPL1MOD, 0x100);
        uint16_t bpu = c.planes == 8 ? 0x0010 : (uint16_t)(c.planes << 12);
        d.w(BPLCON0, (uint16_t)((c.hires ? 0x8000 : 0) | bpu | 0x0200));
        d.w(COLOR00, 0x000);
        d.w(COLOR01, 0xFFF);
        d.poke(0x10002, 0x8000);
        for (int p = 0; p < 8; p++) d.plane_pointer(p, 0x10000 + 0x1000 * (uint32_t)p);
        d.run_to(45 * LINE);   // through line 44, the first window line
        uint32_t modulo = c.words ? 0x100 : 0;   // added once the line's fetch is over
        EXPECT_EQ(d.m->denise.bplpt[0], 0x10000u + 2 * (uint32_t)c.words + modulo)
            << c.hires << " " << c.fmode << " " << std::hex << c.ddfstrt << " " << c.ddfstop;
        d.run_to(FRAME);
        int marker = c.hires ? c.first + 8 : c.first + 16;   // lores position of pixel 16
        for (int col = 0; col < FRAME_WIDTH; col++) {
            bool lit = d.m->frame[2 * (44 - 25)][col] == 0xFFFFFF;
            int left = 2 * (marker - 120);   // a lores pixel is two columns wide
            bool want = c.first != 0 && (col == left || (!c.hires && col == left + 1));
            EXPECT_EQ(lit, want) << "col " << col << " " << c.hires << " " << c.fmode << " " << std::hex << c.ddfstrt;
        }
    }
}

// Hires with DDFSTRT 0x39 fetches at 0x40 but shows data from 121: what was
// drawn before the fetch keeps the background, however finely the line is
// brought up to date.
TEST(Denise, PixelsDrawnBeforeTheFetchKeepTheBackground)
{
    struct Case {
        uint64_t step;
        int first_lit;   // first lores position in colour 1
    } cases[] = {{0, 121}, {2, 127}, {LINE, 121}};
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, DMA_ON);
        d.w(DIWSTRT, 0x2C50);
        d.w(DIWSTOP, 0x2CFF);
        d.w(DDFSTRT, 0x39);
        d.w(DDFSTOP, 0xD0);
        d.w(BPLCON0, 0x9200);
        d.w(COLOR01, 0xFFF);
        d.poke(0x10000, 0xFFFF);
        d.plane_pointer(0, 0x10000);
        d.run_to(44 * LINE);
        d.run_to(45 * LINE, c.step);
        d.run_to(FRAME);
        for (int i = 120; i < 129; i++)
            EXPECT_EQ(d.at(44, i), i >= c.first_lit ? 0xFFFFFFu : 0u) << "step " << c.step << " i " << i;
    }
}

TEST(Denise, DisplayWindowDecoding)
{
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        int hstart, hstop, vstart, vstop;
    } cases[] = {
        {{{DIWSTRT, 0x2C81}, {DIWSTOP, 0xF4C1}}, 129, 449, 44, 244},
        {{{DIWSTRT, 0x2C81}, {DIWSTOP, 0x2CC1}}, 129, 449, 44, 300},
        {{{DIWSTRT, 0x2C81}, {DIWSTOP, 0x10A0}, {DIWHIGH, 0x2100}}, 129, 416, 44, 272},
        {{{DIWSTRT, 0x3010}, {DIWSTOP, 0x2040}, {DIWHIGH, 0x2120}}, 272, 320, 48, 288},
        // DIWHIGH counts only until DIWSTRT or DIWSTOP is written again.
        {{{DIWHIGH, 0x2100}, {DIWSTRT, 0x2C81}, {DIWSTOP, 0x90A0}}, 129, 416, 44, 144},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(BPLCON0, 0x0201);   // ECSENA with BRDRBLNK: a black border
        d.w(BPLCON3, 0x0020);
        d.w(COLOR00, 0xF00);
        for (auto [reg, value] : c.writes) d.w(reg, value);
        d.run_to(FRAME);
        expect_frame(d.m, [&](int line, int i, int) {
            bool inside = line >= c.vstart && line < c.vstop && i >= c.hstart && i < c.hstop;
            return inside ? 0xFF0000u : 0u;
        });
    }
}

// ---------------------------------------------------------------------------
// Mid-line changes.

TEST(Denise, ColourChangeAtColourClock100LandsAtPosition201)
{
    for (int from_copper = 0; from_copper < 2; from_copper++) {
        Display d;
        d.w(COLOR00, 0x00F);
        if (from_copper) {
            d.run_to(100 * LINE + 2);
            d.m->copper.cop_x = 100;
        } else {
            d.run_to(100 * LINE + 200);   // the CPU at colour clock 100
        }
        custom_write(d.m, COLOR00, 0xF00, from_copper);
        d.run_to(FRAME);
        EXPECT_EQ(d.at(100, 200), 0x0000FFu) << from_copper;
        EXPECT_EQ(d.at(100, 201), 0xFF0000u) << from_copper;
        EXPECT_EQ(d.at(99, 300), 0x0000FFu) << from_copper;
        EXPECT_EQ(d.at(101, 150), 0xFF0000u) << from_copper;
    }
}

// A line fetches only the planes BPLCON0 asks for then; a hires line given
// a fifth plane after its fetch shows no playfield from there on.
TEST(Denise, PlaneCountChangesBetweenAndWithinLines)
{
    for (bool hires : {false, true}) {
        Display d;
        d.w(DMACON, DMA_ON);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(DDFSTRT, hires ? 0x3C : 0x38);
        d.w(DDFSTOP, hires ? 0xD4 : 0xD0);
        d.w(BPLCON0, hires ? 0xC200 : 0x4200);
        d.w(COLOR00, 0x00F);
        d.w(COLOR03, 0xF00);
        d.w(COLOR00 + 30, 0xFFF);   // COLOR15
        for (uint32_t a = 0; a < 0x10000; a += 2) d.poke(0x10000 + a, 0xFFFF);
        for (int p = 0; p < 4; p++) d.plane_pointer(p, 0x10000 + 0x4000 * (uint32_t)p);
        if (hires) {
            d.run_to(120 * LINE + 2 * 150);   // after the fetch
            d.w(BPLCON0, 0xD200);
            d.run_to(FRAME);
            EXPECT_EQ(d.at(119, 300), 0xFFFFFFu);
            EXPECT_EQ(d.at(120, 300, 1), 0xFFFFFFu);
            EXPECT_EQ(d.at(120, 301), 0x0000FFu);
            EXPECT_EQ(d.at(121, 200), 0x0000FFu);
        } else {
            d.run_to(100 * LINE + 2);   // before the fetch
            d.w(BPLCON0, 0x2200);
            d.run_to(FRAME);
            EXPECT_EQ(d.at(99, 200), 0xFFFFFFu);
            EXPECT_EQ(d.at(100, 200), 0xFF0000u);
        }
    }
}

// ---------------------------------------------------------------------------
// Palette.

TEST(Denise, ColourRegisterWrites)
{
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        int index;
        uint32_t colour;
    } cases[] = {
        {{{COLOR01, 0x0123}}, 1, 0x112233},
        {{{COLOR01, 0x0123}, {BPLCON3, 0x0200}, {COLOR01, 0x0ABC}}, 1, 0x1A2B3C},   // LOCT
        {{{BPLCON3, 0x6000}, {COLOR00 + 10, 0x0F0F}}, 101, 0xFF00FF},              // bank 3
        {{{BPLCON3, 0x6000}, {COLOR00 + 10, 0x0F0F}, {BPLCON3, 0x6200}, {COLOR00 + 10, 0x0123}}, 101, 0xF102F3},
        {{{BPLCON3, 0xE000}, {COLOR31, 0x0FED}}, 255, 0xFFEEDD},                   // bank 7
        {{{COLOR01, 0x0123}, {BPLCON2, 0x0100}, {COLOR01, 0x0FFF}}, 1, 0x112233},  // RDRAM: ignored
        {{{COLOR01, 0x0123}, {BPLCON3, 0x0200}, {COLOR01, 0x0ABC}, {BPLCON3, 0}, {COLOR01, 0x0456}}, 1, 0x445566},
    };
    for (const Case &c : cases) {
        Display d;
        for (auto [reg, value] : c.writes) d.w(reg, value);
        EXPECT_EQ(d.m->denise.palette[c.index], c.colour) << c.index;
    }
}

TEST(Denise, ExtraHalfBrite)
{
    constexpr uint32_t ENTRY5 = 0xF1D3B5, ENTRY25 = 0x123456, ENTRY0 = 0x00FF00;
    constexpr uint32_t HALF5 = 0x78695A;   // each channel halved on its own
    struct Case {
        uint16_t bplcon0, bplcon2, bplcon4, fmode;
        int index;   // the pixel's bitplane index
        uint32_t colour;
    } cases[] = {
        {0x6200, 0, 0, 0, 0x25, HALF5},
        {0x6200, 0x0200, 0, 0, 0x25, ENTRY25},      // KILLEHB
        {0x6200, 0, 0x2000, 0, 0x05, HALF5},        // BPLAM makes it 0x25
        {0x6200, 0, 0x2300, 0, 0x06, HALF5},        // BPLAM flips low bits too: 0x25
        {0x6200, 0, 0x6000, 0, 0x05, HALF5},        // BPLAM bit 6 as well: 0x65 halves entry 5
        {0x6A00, 0, 0, 0, 0x25, ENTRY25},           // HAM
        {0x6600, 0, 0, 0, 0x25, ENTRY25},           // dual playfield
        {0x5200, 0, 0x2000, 0, 0x05, ENTRY25},      // five planes
        {0x6210, 0, 0, 0, 0x25, ENTRY0},            // BPU3 with BPU 6: no planes
        {0xE200, 0, 0, 1, 0x25, HALF5},             // hires with a wide fetch
        {0xE200, 0, 0, 0, 0x25, ENTRY0},            // hires, 16-bit fetch: six planes not fetched
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, DMA_ON);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(DDFSTRT, 0x38);
        d.w(DDFSTOP, 0xD0);
        d.w(FMODE, c.fmode);
        d.w(BPLCON2, c.bplcon2);
        d.w(BPLCON4, c.bplcon4);
        d.w(BPLCON0, c.bplcon0);
        d.w(COLOR00, 0x0F0);
        d.w(COLOR05, 0x0FDB);   // entry 5, then its low nibbles
        d.w(BPLCON3, 0x0200);
        d.w(COLOR05, 0x0135);
        d.w(BPLCON3, 0x2000);   // entry 0x25 in bank 1
        d.w(COLOR05, 0x0135);
        d.w(BPLCON3, 0x2200);
        d.w(COLOR05, 0x0246);
        d.w(BPLCON3, 0);
        for (int p = 0; p < 6; p++) {
            uint32_t base = 0x10000 + 0x4000 * (uint32_t)p;
            for (uint32_t a = 0; a < 0x4000; a += 2) d.poke(base + a, (c.index >> p) & 1 ? 0xFFFF : 0);
            d.plane_pointer(p, base);
        }
        d.run_to(FRAME);
        EXPECT_EQ(d.m->denise.palette[5], ENTRY5);
        EXPECT_EQ(d.m->denise.palette[0x25], ENTRY25);
        EXPECT_EQ(d.at(100, 200), c.colour) << std::hex << c.bplcon0 << " " << c.bplcon2 << " " << c.bplcon4;
    }
}

// ---------------------------------------------------------------------------
// Sprites.

TEST(Denise, SpriteArming)
{
    // Sprite 0 from the CPU: shown on every line while armed, at lores 145-160.
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        uint32_t colour;
    } cases[] = {
        {{{SPR0POS, 0x6448}, {SPR0CTL, 0x7000}, {SPR0DATA, 0xFFFF}}, 0x111111},
        {{{SPR0POS, 0x6448}, {SPR0CTL, 0x7000}, {SPR0DATA, 0xFFFF}, {SPR0CTL, 0x7000}}, 0x0000FF},
        {{{SPR0POS, 0x6448}, {SPR0CTL, 0x7000}, {SPR0DATB, 0xFFFF}}, 0x0000FF},
        {{{SPR0POS, 0x6448}, {SPR0CTL, 0x7000}, {SPR0DATB, 0xFFFF}, {SPR0DATA, 0xFFFF}}, 0x333333},
        {{{SPR0POS, 0x6448}, {SPR0DATA, 0xFFFF}, {SPR0POS, 0x6448}}, 0x111111},
        {{{SPR0DATA, 0xFFFF}, {SPR0POS, 0x6448}, {SPR0CTL, 0}}, 0x0000FF},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR00, 0x00F);
        d.w(COLOR17, 0x111);
        d.w(COLOR19, 0x333);
        for (auto [reg, value] : c.writes) d.w(reg, value);
        d.run_to(FRAME);
        EXPECT_EQ(d.at(100, 150), c.colour);
        EXPECT_EQ(d.at(200, 145, 0), c.colour);
        EXPECT_EQ(d.at(200, 160, 1), c.colour);
        EXPECT_EQ(d.at(200, 144, 1), 0x0000FFu);
        EXPECT_EQ(d.at(200, 161, 0), 0x0000FFu);
    }
}

// A solid sprite armed by the CPU at horizontal position 200, in each width
// and resolution: the picture columns it covers.
TEST(Denise, SpriteWidthsAndResolutions)
{
    struct Case {
        uint16_t fmode, bplcon3, bplcon0, ctl;
        int first_col, last_col;
    } cases[] = {
        {0x0, 0x00, 0x0200, 0x0000, 162, 193},   // lores, 16: lores 201-216
        {0x0, 0x00, 0x0200, 0x0001, 164, 195},   // H0 set: one lores pixel on
        {0x4, 0x00, 0x0200, 0x0000, 162, 225},   // 32 pixels
        {0x8, 0x00, 0x0200, 0x0000, 162, 225},
        {0xC, 0x00, 0x0200, 0x0000, 162, 289},   // 64 pixels
        {0x0, 0x80, 0x0200, 0x0000, 162, 177},   // hires sprites: 16 hires pixels
        {0x0, 0x80, 0x0200, 0x0010, 163, 178},   // fine position: one hires pixel on
        {0x0, 0x80, 0x0200, 0x0008, 162, 177},   // the super-hires bit does not count
        {0xC, 0x80, 0x0200, 0x0000, 162, 225},
        {0x0, 0x00, 0x0240, 0x0000, 162, 177},   // super-hires mode: hires sprites
        {0x0, 0xC0, 0x0200, 0x0000, 162, 169},   // super-hires: every other pixel shown
        {0x0, 0xC0, 0x0200, 0x0008, 163, 170},
        {0x4, 0xC0, 0x0200, 0x0018, 164, 179},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON0, c.bplcon0);
        d.w(BPLCON3, c.bplcon3);
        d.w(FMODE, c.fmode);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR17, 0xFFF);
        d.w(SPR0POS, 0x3064);
        d.w(SPR0CTL, c.ctl);
        d.w(SPR0DATA, 0xFFFF);
        d.run_to(FRAME);
        for (int col = 0; col < FRAME_WIDTH; col++) {
            bool lit = d.m->frame[150][col] == 0xFFFFFF;
            EXPECT_EQ(lit, col >= c.first_col && col <= c.last_col)
                << "col " << col << " fmode " << c.fmode << " bplcon3 " << std::hex << c.bplcon3 << " ctl " << c.ctl;
        }
    }
}

// Single pixels of hires and super-hires sprites: a hires sprite pixel is one
// picture column; of two super-hires pixels only the first (even) one shows.
TEST(Denise, SpritePixelsInFinerResolutions)
{
    struct Case {
        uint16_t bplcon3, ctl, data;
        std::vector<int> cols;
    } cases[] = {
        {0x80, 0x0000, 0x8001, {162, 177}},
        {0x80, 0x0010, 0x4002, {164, 177}},
        {0xC0, 0x0000, 0xC000, {162}},
        {0xC0, 0x0000, 0x4000, {}},
        {0xC0, 0x0000, 0x2002, {163, 169}},
        {0xC0, 0x0000, 0x0001, {}},
        {0xC0, 0x0008, 0x4000, {163}},
        {0x00, 0x0000, 0x8001, {162, 163, 192, 193}},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON3, c.bplcon3);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR17, 0xFFF);
        d.w(SPR0POS, 0x3064);
        d.w(SPR0CTL, c.ctl);
        d.w(SPR0DATA, c.data);
        d.run_to(FRAME);
        std::vector<int> lit;
        for (int col = 0; col < FRAME_WIDTH; col++)
            if (d.m->frame[150][col] == 0xFFFFFF) lit.push_back(col);
        EXPECT_EQ(lit, c.cols) << std::hex << c.bplcon3 << " " << c.ctl << " " << c.data;
    }
}

// Wide sprites by DMA: the first word of a row is leftmost; control words and
// rows are a whole fetch unit apart.
TEST(Denise, WideSpriteRowsByDma)
{
    for (int words : {1, 2, 4}) {
        Display d;
        uint32_t unit = 2 * (uint32_t)words;
        d.w(DMACON, DMA_ALL);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(FMODE, words == 1 ? 0 : words == 2 ? 0x4 : 0xC);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR17, 0xFFF);
        d.w(COLOR18, 0xF00);
        uint32_t base = 0x20000;
        d.poke(base, 0x5064);            // line 80, H 200
        d.poke(base + unit, 0x5200);     // stop at 82
        for (int row = 0; row < 2; row++) {
            uint32_t at = base + (uint32_t)(row + 1) * 2 * unit;
            for (int k = 0; k < words; k++) {
                d.poke(at + 2 * (uint32_t)k, (uint16_t)(0x8000 >> k));          // data: pixel 17k
                d.poke(at + unit + 2 * (uint32_t)k, (uint16_t)(0x0001 << k));   // datb: pixel 16k+15-k
            }
        }
        d.sprite_pointer(0, base);
        d.run_to(FRAME);
        for (int line = 79; line <= 82; line++) {
            for (int i = 190; i < 280; i++) {
                uint32_t want = 0;
                int m = i - 201;
                if (line >= 80 && line < 82 && m >= 0 && m < 16 * words) {
                    int k = m / 16;
                    if (m == 17 * k) want = 0xFFFFFF;
                    if (m == 16 * k + 15 - k) want = 0xFF0000;
                }
                EXPECT_EQ(d.at(line, i), want) << "words " << words << " line " << line << " i " << i;
            }
        }
    }
}

// A sprite whose list has ended starts again from its pointer when the CPU
// writes its position or control word.
TEST(Denise, PositionWriteRestartsAnIdleDmaSprite)
{
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        int first_line;   // 0 = never shown
    } cases[] = {
        {{{SPR0POS, 0x6464}}, 100},
        {{{SPR0CTL, 0x0004}}, 256},   // vertical start bit 8
        {{}, 0},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, DMA_ALL);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR17, 0xFFF);
        for (uint32_t r = 0; r < 300; r++) d.poke(0x20004 + 4 * r, 0xFFFF);   // after an empty list
        d.sprite_pointer(0, 0x20000);
        d.run_to(50 * LINE);
        EXPECT_EQ(d.m->denise.sprites[0].state, 0u);
        for (auto [reg, value] : c.writes) d.w(reg, value);
        for (int line : {99, 100, 150, 255, 256, 300}) {
            d.run_to((uint64_t)line * LINE + 10);
            bool shown = c.first_line && line >= c.first_line;
            EXPECT_EQ(d.m->denise.sprites[0].armed, shown ? 1u : 0u) << "line " << line << " first " << c.first_line;
        }
        d.run_to(FRAME);
        EXPECT_EQ(d.at(150, 205), c.first_line == 100 ? 0xFFFFFFu : 0u);
    }
}

// Pairs, attachment, colour banks and border sprites, one pixel each.
TEST(Denise, SpritePairsBanksAndBorder)
{
    // Sprites from the CPU at H 200 (lores 201-216); the pixel looked at is 205.
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        int index;   // palette entry expected; -1 = the border colour
    } cases[] = {
        {{{SPR0DATA, 0xFFFF}, {SPR0DATB + 8, 0xFFFF}, {SPR0DATA + 8, 0}}, 17},     // even sprite over odd
        {{{SPR0DATB + 8, 0xFFFF}, {SPR0DATA + 8, 0}}, 34},                           // odd alone, OSPRM bank
        {{{SPR0CTL + 8, 0x0080}, {SPR0DATA, 0xFFFF}, {SPR0DATB + 8, 0xFFFF}, {SPR0DATA + 8, 0}}, 41},  // attached 1 + 4*2
        {{{SPR0CTL + 8, 0x0080}, {SPR0DATB + 8, 0xFFFF}, {SPR0DATA + 8, 0}}, 40},  // attached, even unarmed
        {{{SPR0DATA + 16, 0xFFFF}, {SPR0DATA + 24, 0xFFFF}}, 21},                  // pair 1: even sprite 2
        {{{SPR0DATA + 16, 0xFFFF}, {SPR0DATA + 8, 0xFFFF}}, 33},                   // pair 0 before pair 1
        {{{SPR0DATA + 56, 0xFFFF}}, 45},                                            // sprite 7
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON4, 0x0012);   // even sprites from 16, odd ones from 32
        Rng rng;
        for (int bank = 0; bank < 2; bank++) {
            d.w(BPLCON3, (uint16_t)(bank << 13));
            for (int k = 0; k < 32; k++) d.w(COLOR00 + 2 * (uint32_t)k, (uint16_t)(rng.next() & 0xFFF));
        }
        d.w(BPLCON3, 0);
        for (int n = 0; n < 8; n++) d.w(sprpos(n), 0x3064);
        for (auto [reg, value] : c.writes) d.w(reg, value);
        d.run_to(FRAME);
        EXPECT_EQ(d.at(150, 205), d.m->denise.palette[c.index]) << c.index;
    }

    // A sprite across the window's left edge shows over the border only with
    // ECSENA and BRDSPRT.
    struct Border {
        uint16_t bplcon0, bplcon3;
        bool over_border;
    } borders[] = {{0x0200, 0x0000, false}, {0x0201, 0x0000, false}, {0x0200, 0x0002, false}, {0x0201, 0x0002, true}};
    for (const Border &b : borders) {
        Display d;
        d.w(DIWSTRT, 0x2CD0);   // window from 208
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON0, b.bplcon0);
        d.w(BPLCON3, b.bplcon3);
        d.w(BPLCON4, 0x0011);
        d.w(COLOR00, 0x00F);
        d.w(COLOR17, 0xFFF);
        d.w(SPR0POS, 0x3064);
        d.w(SPR0DATA, 0xFFFF);
        d.run_to(FRAME);
        EXPECT_EQ(d.at(150, 205), b.over_border ? 0xFFFFFFu : 0x0000FFu) << b.bplcon0 << " " << b.bplcon3;
        EXPECT_EQ(d.at(150, 210), 0xFFFFFFu);
        EXPECT_EQ(d.at(30, 205), b.over_border ? 0xFFFFFFu : 0x0000FFu);   // above the window
    }
}

// Border sprites at both ends of the line: one cut by the picture's left
// edge (lores 120), one running past its right edge, drawn in one run that
// spans the whole line, so the sprite buffer is used from the first drawn
// position to the last. (The fuzz build's UndefinedBehaviorSanitizer caught
// that buffer being addressed from below its start.)
TEST(Denise, BorderSpritesAtBothEndsOfTheLine)
{
    Display d;
    d.w(DIWSTRT, 0x2C81);
    d.w(DIWSTOP, 0x2CC1);
    d.w(BPLCON0, 0x0201);   // ECSENA
    d.w(BPLCON3, 0x0002);   // BRDSPRT
    d.w(BPLCON4, 0x0011);
    d.w(COLOR00, 0x00F);
    d.w(COLOR17, 0xFFF);
    d.w(COLOR00 + 2 * 21, 0xF00);
    d.w(SPR0POS, 0x303B);   // H 118: lores 119-134
    d.w(SPR0DATA, 0xFFFF);
    d.w(SPR0POS + 16, 0x30E0);   // sprite 2 at H 448: lores 449-464
    d.w(SPR0DATA + 16, 0xFFFF);
    d.run_to(FRAME);
    EXPECT_EQ(d.at(150, 120), 0xFFFFFFu);
    EXPECT_EQ(d.at(150, 134, 1), 0xFFFFFFu);
    EXPECT_EQ(d.at(150, 135), 0x0000FFu);
    EXPECT_EQ(d.at(150, 448, 1), 0x0000FFu);
    EXPECT_EQ(d.at(150, 449), 0xFF0000u);
    EXPECT_EQ(d.at(150, 454, 1), 0xFF0000u);   // the picture's last pixel
}

// ---------------------------------------------------------------------------
// Interlace and the captured field.

TEST(Denise, InterlaceFillsAlternateRows)
{
    Display d;
    d.w(BPLCON0, 0x0204);
    std::vector<uint16_t> vposr;
    const uint16_t colours[] = {0xF00, 0x0F0, 0x00F};
    for (int k = 0; k < 3; k++) {
        d.w(COLOR00, colours[k]);
        d.run_to(FRAME * (uint64_t)k + 100 * LINE);
        vposr.push_back((uint16_t)custom_read(d.m, VPOSR));
        d.run_to(FRAME * (uint64_t)(k + 1));
        // The first field fills odd rows, the next even rows.
        int odd = k % 2 == 0 ? 1 : 0;
        uint32_t mine = rgb12(colours[k]), other = k == 0 ? 0 : rgb12(colours[k - 1]);
        for (int row = 0; row < FRAME_HEIGHT; row += 97) {
            EXPECT_EQ(d.m->frame[row][300], row % 2 == odd ? mine : other) << "frame " << k << " row " << row;
        }
        d.run_to(FRAME * (uint64_t)(k + 1) + 2);   // the next frame starts: the field is captured
        EXPECT_EQ(denise_capture(d.m, 0, 0), d.m->frame[34 + odd][0]);
        EXPECT_EQ(denise_capture(d.m, 0, 0), mine) << k;
    }
    EXPECT_EQ(vposr[0] & 0x8000, 0);        // odd field: short frame
    EXPECT_EQ(vposr[1] & 0x8000, 0x8000);
    EXPECT_EQ(vposr[2] & 0x8000, 0);

    // Without interlace both rows of a line are filled and row 34 is captured.
    d.w(BPLCON0, 0x0200);
    d.w(COLOR00, 0xFF0);
    d.run_to(FRAME * 5);
    EXPECT_EQ(d.m->frame[34][0], 0xFFFF00u);
    EXPECT_EQ(d.m->frame[35][0], 0xFFFF00u);
    d.run_to(FRAME * 5 + 2);
    d.m->frame[34][0] = 0x123456;
    EXPECT_EQ(denise_capture(d.m, 0, 0), 0x123456u);
    // The field no longer changes: LOF stays as it was.
    int lof = custom_read(d.m, VPOSR) & 0x8000;
    d.run_to(FRAME * 6 + 2);
    EXPECT_EQ(custom_read(d.m, VPOSR) & 0x8000, lof);
}

TEST(Denise, CaptureStaysInsideThePicture)
{
    Display d;
    d.m->frame[0][0] = 1;
    d.m->frame[575][668] = 2;
    d.m->frame[574][668] = 3;
    struct Case {
        int x, y;
        uint32_t colour;
    } cases[] = {{0, -17, 1}, {334, 270, 3}, {-1, 0, 0}, {335, 0, 0}, {0, -18, 0}, {0, 271, 0},
                 {0x40000000, 0, 0}, {0, -0x40000000, 0}};
    for (const Case &c : cases) EXPECT_EQ(denise_capture(d.m, c.x, c.y), c.colour) << c.x << " " << c.y;
}

// The block may come from a state file: out-of-range line positions and
// fetch values draw within the line.
TEST(Denise, BlockValuesFromAStateFileStayInBounds)
{
    Display d;
    d.w(DIWSTRT, 0x2C50);
    d.w(DIWSTOP, 0x2CFF);
    d.w(BPLCON0, 0x1200);
    d.w(COLOR01, 0xFFF);
    d.run_to(100 * LINE + 10);
    DeniseState *s = &d.m->denise;
    std::memset(s->plane_words, 0xFF, sizeof(s->plane_words));
    s->fetch_state = 1;
    s->fetch_words = 100000;
    s->fetch_x = 0xFFFFFFF0;
    s->scroll_base = 0x80000000;
    s->due_x = 0xFFFF;
    denise_end_line(d.m);
    s->render_x = 0;
    s->due_x = 0xFFFF;
    denise_end_line(d.m);
    EXPECT_EQ(s->render_x, 0xFFFFu);
    EXPECT_EQ(d.m->frame[2 * (100 - 25)][0], 0u);   // drawn, with no pixel of data in reach
}

// ---------------------------------------------------------------------------
// Copper slots taken by bitplane DMA.

TEST(Denise, CopperSlotsTakenByBitplanes)
{
    struct Case {
        uint16_t bplcon0, ddfstrt, ddfstop, fmode, dmacon;
        int line, a;
        bool taken;
    } cases[] = {
        {0x6200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 2, true},    // lores sixth plane
        {0x6200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 6, true},    // fifth plane
        {0x6200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 4, false},
        {0x6200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38, false},
        {0x5200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 2, false},
        {0x5200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 6, true},
        {0x4200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 6, false},
        {0x0210, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 2, true},    // eight planes
        {0x5200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 8 * 19 + 6, true},   // last unit
        {0x5200, 0x38, 0xD0, 0, DMA_ON, 100, 0x38 + 8 * 20 + 6, false},  // past the fetch
        {0x5200, 0x38, 0xD0, 0, DMA_ON, 100, 0x36, false},
        {0xC200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x40, true},        // hires fourth plane
        {0xC200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x42, true},        // third
        {0xC200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x41, false},
        {0xB200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x40, false},
        {0xB200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x42, true},
        {0xD200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x42, false},       // five hires planes: none
        {0xC200, 0x3C, 0xD4, 0, DMA_ON, 100, 0x3C, false},
        {0x6200, 0x38, 0xD0, 1, DMA_ON, 100, 0x38 + 2, false},   // wide fetch
        {0x6200, 0x38, 0xD0, 0, 0x8000 | DMAF_DMAEN, 100, 0x38 + 2, false},
        {0x6200, 0x38, 0xD0, 0, DMA_ON, 30, 0x38 + 2, false},    // above the window
        {0x6200, 0xD8, 0xD0, 0, DMA_ON, 100, 0xD8 + 2, false},   // start after stop
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, c.dmacon);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(BPLCON0, c.bplcon0);
        d.w(DDFSTRT, c.ddfstrt);
        d.w(DDFSTOP, c.ddfstop);
        d.w(FMODE, c.fmode);
        denise_begin_line(d.m, c.line);
        EXPECT_EQ(denise_copper_blocked(d.m, c.a), c.taken)
            << std::hex << c.bplcon0 << " " << c.ddfstrt << " a " << c.a << " line " << std::dec << c.line;
    }
}

// ---------------------------------------------------------------------------
// What is not drawn is reported once.

TEST(Denise, ReportsOnce)
{
    struct Case {
        std::function<void(Display &)> act;
        const char *text;
    } cases[] = {
        {[](Display &d) { d.w(BPLCON3, 0x00C0); }, "BPLCON3 0x00C0: super-hires sprites show the first pixel of each pair"},
        {[](Display &d) { d.w(FMODE, 0x4003); }, "FMODE 0x4003: scan doubling is not drawn"},
        {[](Display &d) { d.w(BPL1DAT, 1); }, "display register 0x110 write ignored"},
        {[](Display &d) { d.w(CLXCON2, 1); }, "display register 0x10E write ignored"},
        {[](Display &d) {
             d.w(FMODE, 0x000C);
             d.w(SPR0DATA, 1);
         },
         "sprite data write with 64-bit sprites: the word is repeated across the image"},
        {[](Display &d) {
             d.w(BPLCON0, 0x6A00);
             d.run_to(d.m->cycles + 100 * LINE);
         },
         "BPLCON0 0x6A00: HAM and dual playfield render as a single playfield"},
        {[](Display &d) {
             d.w(BPLCON0, 0x1240);
             d.run_to(d.m->cycles + 100 * LINE);
         },
         "BPLCON0 0x1240: super-hires bitplanes are not drawn"},
        {[](Display &d) {
             d.w(DMACON, DMA_ON);
             d.w(FMODE, 3);
             d.w(BPLCON0, 0x1200);
             d.plane_pointer(0, 0x10002);
             d.run_to(d.m->cycles + 100 * LINE);
         },
         "bitplane pointer 0x010002 is not aligned to its 8-byte fetch: read as consecutive words"},
        {[](Display &d) {  // hires with FMODE 0 fetches two words at a time
             d.w(DMACON, DMA_ON);
             d.w(BPLCON0, 0x9200);
             d.plane_pointer(0, 0x10002);
             d.run_to(d.m->cycles + 100 * LINE);
         },
         "bitplane pointer 0x010002 is not aligned to its 4-byte fetch: read as consecutive words"},
        {[](Display &d) {
             d.w(DMACON, DMA_ALL);
             d.w(FMODE, 4);
             d.sprite_pointer(0, 0x20002);
             d.run_to(d.m->cycles + FRAME);
         },
         "sprite pointer 0x020002 is not aligned to its 4-byte fetch: read as consecutive words"},
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(DDFSTRT, 0x38);
        d.w(DDFSTOP, 0xD0);
        log_lines.clear();
        c.act(d);
        c.act(d);
        ASSERT_EQ(log_lines.size(), 1u) << c.text;
        EXPECT_EQ(log_lines[0], c.text);
    }

    // Plain 16-bit fetches have no alignment to keep.
    Display d;
    d.w(DIWSTRT, 0x2C81);
    d.w(DIWSTOP, 0x2CC1);
    d.w(DMACON, DMA_ALL);
    d.w(BPLCON0, 0x1200);
    d.w(DDFSTRT, 0x38);
    d.w(DDFSTOP, 0xD0);
    d.plane_pointer(0, 0x10002);
    d.sprite_pointer(0, 0x20002);
    log_lines.clear();
    d.run_to(FRAME);
    EXPECT_TRUE(log_lines.empty()) << log_lines[0];
}

// ---------------------------------------------------------------------------
// The pointer sprite.

TEST(Denise, PointerIsTheCentreOfTheSpritesSetPixels)
{
    // An 11 x 11 cross; its centre is column 5, row 5 of the sprite.
    struct Case {
        uint8_t mask;
        uint16_t dmacon;
        int vstart;
        bool found;
        int x, y;
    } cases[] = {
        {0x01, DMA_ALL, 100, true, 0x91 + 5 - 120, 100 + 5 - 25},
        {0x00, DMA_ALL, 100, false, 0, 0},
        {0x01, DMA_ON, 100, false, 0, 0},     // sprite DMA off
        {0x01, DMA_ALL, 30, false, 0, 0},     // wholly above the window
        {0x01, DMA_ALL, 40, true, 0x91 + 5 - 120, 40 + (4 + 10) / 2 - 25},   // rows 0-3 clipped
        {0x01, DMA_ALL, 0, false, 0, 0},      // no control words
        {0x01, DMA_ALL, 295, true, 0x91 + 5 - 120, 295 + (0 + 4) / 2 - 25},  // rows 5-10 below the window
    };
    for (const Case &c : cases) {
        Display d;
        d.w(DMACON, c.dmacon);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        uint32_t base = 0x30000;
        if (c.vstart) {
            int stop = c.vstart + 11;
            d.poke(base, (uint16_t)((c.vstart & 0xFF) << 8 | 0x48));   // H 0x90
            d.poke(base + 2, (uint16_t)((stop & 0xFF) << 8 | ((c.vstart >> 8) & 1) << 2 | ((stop >> 8) & 1) << 1));
        }
        for (int row = 0; row < 11; row++) {
            d.poke(base + 4 + 4 * (uint32_t)row, row == 5 ? 0xFFE0 : 0x0400);
            d.poke(base + 6 + 4 * (uint32_t)row, row == 5 ? 0x0400 : 0x0000);
        }
        d.m->denise.pointer_sprite_addr = base;
        int x = -1, y = -1;
        EXPECT_EQ(denise_pointer_sprite(d.m, c.mask, &x, &y), c.found) << c.vstart;
        if (c.found) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
        // The game draws no pointer with sprites.
        EXPECT_FALSE(denise_pointer(d.m, &x, &y));
    }
}

// ---------------------------------------------------------------------------
// Whole frames against the reference model.

// Bit k of a plane row in memory (0 outside the row's `width` pixels).
static int plane_bit(Display &d, uint32_t row_address, int k, int width)
{
    if (k < 0 || k >= width) return 0;
    return (d.peek8(row_address + (uint32_t)k / 8) >> (7 - k % 8)) & 1;
}

TEST(Denise, GoldenFivePlaneLoresScreen)
{
    // 320 x 256, five planes, odd planes scrolled by 3 and even ones by 2,
    // rows of 44 bytes for odd planes and 48 for even ones (the modulos).
    Display d;
    Rng rng;
    const int stride[2] = {44, 48};
    const int scroll[2] = {3, 2};
    uint16_t colour[32];
    d.w(DMACON, DMA_ON);
    d.w(DIWSTRT, 0x2C81);
    d.w(DIWSTOP, 0x2CC1);
    d.w(DDFSTRT, 0x38);
    d.w(DDFSTOP, 0xD0);
    d.w(BPLCON0, 0x5200);
    d.w(BPLCON1, 0x0023);
    d.w(BPL1MOD, 4);
    d.w(BPL2MOD, 8);
    for (int k = 0; k < 32; k++) {
        colour[k] = (uint16_t)(rng.next() & 0xFFF);
        d.w(COLOR00 + 2 * (uint32_t)k, colour[k]);
    }
    for (int p = 0; p < 5; p++) {
        uint32_t base = 0x10000 + 0x4000 * (uint32_t)p;
        for (uint32_t a = 0; a < 0x4000; a++) d.m->chip[base + a] = (uint8_t)rng.next();
        d.plane_pointer(p, base);
    }
    d.run_to(FRAME);
    expect_frame(d.m, [&](int line, int i, int) {
        if (line < 44 || line >= 300 || i < 129 || i >= 449) return rgb12(colour[0]);
        int index = 0;
        for (int p = 0; p < 5; p++) {
            uint32_t row = 0x10000 + 0x4000 * (uint32_t)p + (uint32_t)((line - 44) * stride[p & 1]);
            index |= plane_bit(d, row, i - 129 - scroll[p & 1], 320) << p;
        }
        return rgb12(colour[index]);
    });
}

TEST(Denise, GoldenEightPlaneAgaScreen)
{
    // 320 x 256, eight planes with the 64-bit fetch, a 24-bit 256-colour
    // palette loaded bank by bank (high nibbles, then LOCT low nibbles),
    // BPLAM 0x5A, odd planes scrolled by 18 and even ones by 37.
    Display d;
    Rng rng;
    uint32_t palette[256];
    const int scroll[2] = {18, 37};
    d.w(DMACON, DMA_ON);
    d.w(DIWSTRT, 0x2C81);
    d.w(DIWSTOP, 0x2CC1);
    d.w(DDFSTRT, 0x38);
    d.w(DDFSTOP, 0xB8);
    d.w(FMODE, 3);
    d.w(BPLCON0, 0x0210);
    d.w(BPLCON1, 0x8452);
    d.w(BPLCON4, 0x5A00);
    for (int bank = 0; bank < 8; bank++) {
        for (int k = 0; k < 32; k++) palette[32 * bank + k] = rng.next() & 0xFFFFFF;
        d.w(BPLCON3, (uint16_t)(bank << 13));
        for (int k = 0; k < 32; k++) {
            uint32_t c = palette[32 * bank + k];
            d.w(COLOR00 + 2 * (uint32_t)k, (uint16_t)(((c >> 20) & 15) << 8 | ((c >> 12) & 15) << 4 | ((c >> 4) & 15)));
        }
        d.w(BPLCON3, (uint16_t)(bank << 13 | 0x0200));
        for (int k = 0; k < 32; k++) {
            uint32_t c = palette[32 * bank + k];
            d.w(COLOR00 + 2 * (uint32_t)k, (uint16_t)(((c >> 16) & 15) << 8 | ((c >> 8) & 15) << 4 | (c & 15)));
        }
    }
    for (int p = 0; p < 8; p++) {
        uint32_t base = 0x20000 + 0x2800 * (uint32_t)p;
        for (uint32_t a = 0; a < 0x2800; a++) d.m->chip[base + a] = (uint8_t)rng.next();
        d.plane_pointer(p, base);
    }
    d.run_to(FRAME);
    expect_frame(d.m, [&](int line, int i, int) {
        if (line < 44 || line >= 300 || i < 129 || i >= 449) return palette[0];
        int index = 0;
        for (int p = 0; p < 8; p++) {
            uint32_t row = 0x20000 + 0x2800 * (uint32_t)p + (uint32_t)((line - 44) * 40);
            index |= plane_bit(d, row, i - 129 - scroll[p & 1], 320) << p;
        }
        return palette[index ^ 0x5A];
    });
}

TEST(Denise, GoldenHiresScreenWithSprites)
{
    // 640 x 256 hires, four planes; eight lores sprites by DMA, pairs 0 and 1
    // in front of the playfield (PF2P = 2), pairs 2 and 3 behind it, sprites
    // 6 and 7 attached, even sprites in bank 1 and odd ones in bank 2.
    Display d;
    Rng rng;
    uint32_t palette[64];
    d.w(DMACON, DMA_ALL);
    d.w(DIWSTRT, 0x2C81);
    d.w(DIWSTOP, 0x2CC1);
    d.w(DDFSTRT, 0x3C);
    d.w(DDFSTOP, 0xD4);
    d.w(BPLCON0, 0xC200);
    d.w(BPLCON2, 0x0010);
    d.w(BPLCON4, 0x0012);
    for (int bank = 0; bank < 2; bank++) {
        d.w(BPLCON3, (uint16_t)(bank << 13));
        for (int k = 0; k < 32; k++) {
            uint16_t v = (uint16_t)(rng.next() & 0xFFF);
            palette[32 * bank + k] = rgb12(v);
            d.w(COLOR00 + 2 * (uint32_t)k, v);
        }
    }
    d.w(BPLCON3, 0);
    for (int p = 0; p < 4; p++) {
        uint32_t base = 0x30000 + 0x5000 * (uint32_t)p;
        for (uint32_t a = 0; a < 0x5000; a++) d.m->chip[base + a] = (uint8_t)rng.next();
        d.plane_pointer(p, base);
    }

    // Sprite images: horizontal position, first line, line after the last.
    struct Image {
        int h, v, e;
        uint32_t rows;   // address of the first row
    };
    struct Sprite {
        std::vector<Image> images;
    } sprites[8] = {
        {{{0x80, 60, 120, 0}}},
        {{{0x88, 70, 130, 0}}},
        {{{0xC0, 80, 200, 0}, {0xC3, 200, 220, 0}}},   // the second image starts where the first ends
        {{{0x181, 90, 150, 0}}},
        {{{0x100, 50, 250, 0}}},
        {{{0x1B8, 100, 160, 0}}},                      // across the window's right edge
        {{{0x140, 120, 180, 0}}},
        {{{0x144, 125, 185, 0}}},                      // attached to sprite 6
    };
    for (int n = 0; n < 8; n++) {
        uint32_t at = 0x60000 + 0x1000 * (uint32_t)n;
        d.sprite_pointer(n, at);
        for (Image &im : sprites[n].images) {
            int attach = n == 7 ? 0x80 : 0;
            d.poke(at, (uint16_t)((im.v & 0xFF) << 8 | ((im.h >> 1) & 0xFF)));
            d.poke(at + 2, (uint16_t)((im.e & 0xFF) << 8 | attach | ((im.v >> 8) & 1) << 2 | ((im.e >> 8) & 1) << 1 |
                                      (im.h & 1)));
            im.rows = at + 4;
            for (int r = 0; r < im.e - im.v; r++) {
                d.poke(at + 4 + 4 * (uint32_t)r, (uint16_t)rng.next());
                d.poke(at + 6 + 4 * (uint32_t)r, (uint16_t)rng.next());
            }
            at += 4 + 4 * (uint32_t)(im.e - im.v);
        }
        d.poke(at, 0);
        d.poke(at + 2, 0);
    }
    // 2-bit value of sprite n at lores position i of a line.
    auto sprite_value = [&](int n, int line, int i) {
        for (const Image &im : sprites[n].images) {
            if (line < im.v || line >= im.e) continue;
            int k = i - (im.h + 1);
            if (k < 0 || k >= 16) return 0;
            uint32_t row = im.rows + 4 * (uint32_t)(line - im.v);
            return plane_bit(d, row + 2, k, 16) << 1 | plane_bit(d, row, k, 16);
        }
        return 0;
    };

    d.run_to(FRAME);
    expect_frame(d.m, [&](int line, int i, int h) {
        if (line < 44 || line >= 300 || i < 129 || i >= 449) return palette[0];
        int q = 0;
        for (int p = 0; p < 4; p++) {
            uint32_t row = 0x30000 + 0x5000 * (uint32_t)p + (uint32_t)((line - 44) * 80);
            q |= plane_bit(d, row, 2 * (i - 129) + h, 640) << p;
        }
        for (int pair = 0; pair < 4; pair++) {
            int ve = sprite_value(2 * pair, line, i), vo = sprite_value(2 * pair + 1, line, i);
            int s = 0;
            if (pair == 3) s = ve || vo ? 32 + ve + 4 * vo : 0;
            else s = ve ? 16 + 4 * pair + ve : vo ? 32 + 4 * pair + vo : 0;
            if (!s) continue;
            return q == 0 || pair < 2 ? palette[s] : palette[q];
        }
        return palette[q];
    });
}

TEST(Denise, GoldenGradientChangedLineByLine)
{
    // One lores plane over a COLOR00 gradient that changes on every line at a
    // different colour clock, written by the CPU while the beam runs. Caught
    // up in one go per write, and in steps as fine as the CPU's.
    for (uint64_t step : {uint64_t{0}, uint64_t{3}}) {
        Display d;
        Rng rng;
        d.w(DMACON, DMA_ON);
        d.w(DIWSTRT, 0x2C81);
        d.w(DIWSTOP, 0x2CC1);
        d.w(DDFSTRT, 0x38);
        d.w(DDFSTOP, 0xD0);
        d.w(BPLCON0, 0x1200);
        d.w(COLOR00, 0x000);
        d.w(COLOR01, 0xFFF);
        for (uint32_t a = 0; a < 40 * 256; a++) d.m->chip[0x10000 + a] = (uint8_t)rng.next();
        d.plane_pointer(0, 0x10000);
        auto colour_of = [](int line) { return line < 25 ? 0 : (uint16_t)((line * 0x13) & 0xFFF); };
        auto hpos_of = [](int line) { return 40 + (line * 7) % 180; };
        for (int line = 25; line <= 312; line++) {
            d.run_to((uint64_t)line * LINE + 2 * (uint64_t)hpos_of(line), step);
            d.w(COLOR00, colour_of(line));
        }
        d.run_to(FRAME, step);
        expect_frame(d.m, [&](int line, int i, int) {
            uint32_t background = rgb12(colour_of(i < 2 * hpos_of(line) + 1 ? line - 1 : line));
            if (line < 44 || line >= 300 || i < 129 || i >= 449) return background;
            uint32_t row = 0x10000 + 40 * (uint32_t)(line - 44);
            return plane_bit(d, row, i - 129, 320) ? 0xFFFFFFu : background;
        });
    }
}
