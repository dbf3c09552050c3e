// The console and the system requester: a guest running as the Initial CLI's
// Process opens a CON: window through dos, prints to it and reads typed
// lines from it, and calls EasyRequestArgs. Every picture is compared pixel
// by pixel in the Workbench screen's two bitplanes with a reference drawn
// here from the expected layout and the font's own bitmap. Also: the copper
// list and View, the frame picture, scrolling, line input with its limits,
// answers by click, by key and by disk, dos's volume request, and every
// refusal with its message.
#include "device_guest.h"
#include "guest_blobs.h"
#include "denise.h"
#include "hle_con.h"
#include "hle_exec.h"
#include "hle_font8.h"
#include "hle_gfx.h"
#include "script.h"
#include "state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t DOSBASE = 0xC06414;
// The tests read the long at GFXBASE + 0x22 to see which View is loaded at the moment, so they can
// tell the console's View from a game's.
constexpr uint32_t GFXBASE = 0xC05434;

// The guest's mailbox (hle_con_calls.s).
constexpr uint32_t CALL = 0x2500;
// The fields lie back to back: nine longs of registers from 0x250C take 0x24 bytes and end exactly
// at CALL_OUT, 0x2530. Another register would overwrite the result.
constexpr uint32_t CALL_LIB = 0x2504;
constexpr uint32_t CALL_LVO = 0x2508;
constexpr uint32_t CALL_REGS = 0x250C;
// The guest leaves D0 in this long and D1 in the one after it.
constexpr uint32_t CALL_OUT = 0x2530;

// The test's own structures.
constexpr uint32_t NAME = BUF;
// The gaps between these addresses are the buffer sizes: 256 bytes for a name, 768 for bytes to
// write, 512 for input. A longer test string would run into the next area without any error.
constexpr uint32_t DATA = BUF + 0x100;
// A read must ask for at most 256 bytes if the upper half matters: the save state test keeps its
// file handle at INPUT + 0x100.
constexpr uint32_t INPUT = BUF + 0x400;
constexpr uint32_t EASY = BUF + 0x600;
constexpr uint32_t EASY_TEXT = BUF + 0x620;
constexpr uint32_t IDCMP = BUF + 0x800;
constexpr uint32_t ARGS = BUF + 0x810;
// ARGS has room for twelve longs before the argument texts start.
constexpr uint32_t ARG_TEXT = BUF + 0x840;

// The guest reads these numbers from CALL_LIB to pick the library base, so they must agree with
// its assembly source.
enum Lib : uint32_t { DOS = 0, INTUITION = 1 };
// Library vector offsets are negative; post() stores them as 32-bit two's complement.
constexpr int32_t OPEN = -30, CLOSE = -36, READ = -42, WRITE = -48, LOCK = -84, EASY_REQUEST_ARGS = -588;
constexpr uint32_t MODE_OLDFILE = 1005;

// One row is 640 / 8 = 80 bytes, so one plane takes 80 * 256 = 20480 bytes, the distance between
// the two planes used below.
constexpr int W = 640, H = 256;
// A pen's bit 0 comes from the first plane and its bit 1 from the second. The copper list test
// checks the colours behind them: 0xAAA, 0x000, 0xFFF and 0x68B.
constexpr int GREY = 0, BLACK = 1, WHITE = 2, BLUE = 3;

// ---------------------------------------------------------------------------
// The reference picture.

struct Picture {
    // One byte per pixel, cleared to 0, which is GREY. A fresh picture is therefore already the
    // empty screen background.
    std::array<uint8_t, W * H> px{};

    // Pixels outside the screen are dropped, so the drawing helpers need no clipping of their own.
    void set(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < W && y < H) px[(size_t)(y * W + x)] = (uint8_t)c;
    }
    int at(int x, int y) const { return px[(size_t)(y * W + x)]; }
    // Both corners are included, and a rectangle whose end lies before its start draws nothing.
    // All the layout numbers below count on this.
    void rect(int x0, int y0, int x1, int y1, int c)
    {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) set(x, y, c);
    }
    void box(int x0, int y0, int x1, int y1, int c)
    {
        rect(x0, y0, x1, y0, c), rect(x0, y1, x1, y1, c), rect(x0, y0, x0, y1, c), rect(x1, y0, x1, y1, c);
    }
    // The font's own bitmap; characters outside 0x20..0x7F show the box.
    void glyph(int x, int y, uint8_t ch, bool opaque)
    {
        // The table starts at the space and its entry 95 is the box. 0x7F - 0x20 is also 95, so
        // 0x7F shows the box through the normal path.
        const uint8_t *g = hle_font8[ch >= 0x20 && ch <= 0x7F ? ch - 0x20 : 95];
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                // The top bit of each font byte is the leftmost pixel. Clear bits become GREY for
                // console cells, which replace what was there, and stay untouched for titles and
                // labels, which lie on a coloured background.
                if (g[r] & (0x80 >> c)) set(x + c, y + r, BLACK);
                else if (opaque) set(x + c, y + r, GREY);
            }
    }
    void text(int x, int y, const std::string &s)
    {
        for (size_t k = 0; k < s.size(); k++) glyph(x + 8 * (int)k, y, (uint8_t)s[k], false);
    }
    // Two overlapping rectangles. The front one is filled before its outline is drawn, and both
    // come after the back one, because the fill has to hide the back one's corner.
    void depth(int x, int y)
    {
        box(x, y, x + 10, y + 4, BLACK);
        rect(x + 4, y + 2, x + 14, y + 6, WHITE);
        box(x + 4, y + 2, x + 14, y + 6, BLACK);
    }
    // Draws by overpainting, so the order counts: the blue body first, then the edges, then the
    // grey inside. `border` is the width of the right border: 18 for a window, 4 for a requester.
    // For the window 20/30/300/100 the inside runs from (24, 41) to (301, 126), which is 278 by 86
    // pixels.
    void frame(int l, int t, int r, int b, int border, const std::string &title)
    {
        rect(l, t, r, b, BLUE);
        rect(l, t, r, t, WHITE), rect(l, t, l, b, WHITE);
        // These start one pixel in, so the top right and bottom left corners keep the white of the
        // line before.
        rect(r, t + 1, r, b, BLACK), rect(l + 1, b, r, b, BLACK);
        rect(l + 3, t + 10, r, t + 10, BLACK);
        rect(l + 3, t + 11, l + 3, b - 2, BLACK);
        rect(r - border + 1, t + 11, r - border + 1, b - 2, WHITE);
        rect(l + 4, b - 1, r - border + 1, b - 1, WHITE);
        rect(l + 4, t + 11, r - border, b - 3, GREY);
        text(l + 5, t + 1, title);
        // The black and white pair separates the title from the depth gadget, which covers r - 18
        // to r - 4.
        rect(r - 23, t + 1, r - 23, t + 9, BLACK), rect(r - 22, t + 1, r - 22, t + 9, WHITE);
        depth(r - 18, t + 2);
    }
};

// The title bar takes rows 0 to 9 and its black line row 10, so 11 is the first row a window may
// use. The rest stays at the picture's initial grey.
Picture workbench()
{
    Picture p;
    p.rect(0, 0, 639, 9, WHITE);
    p.rect(0, 10, 639, 10, BLACK);
    p.text(5, 1, "Workbench Screen");
    // The grey field has to come after the white bar and before the depth gadget that stands on
    // it.
    p.rect(618, 0, 638, 9, GREY);
    p.rect(639, 0, 639, 9, BLACK);
    p.depth(621, 2);
    return p;
}

struct Win {
    int x, y, w, h;
    std::string title;
    // 22 is the left border of 4 plus the right border of 18; a partial cell does not count. 640
    // gives 618 / 8 = 77 columns, 300 gives 278 / 8 = 34.
    int columns() const { return (w - 22) / 8; }
    // 14 is the 11 rows above the inside plus the 3 below it: 245 gives 231 / 8 = 28 lines, 100
    // gives 86 / 8 = 10.
    int lines() const { return (h - 14) / 8; }
    // The text origin must match the inside that Picture::frame() fills, l + 4 and t + 11. For the
    // boot window at 0/11 that is (4, 22).
    int text_x() const { return x + 4; }
    int text_y() const { return y + 11; }
};

// The window with its gadgets, as it opens (without the cursor).
void window(Picture &p, const Win &w)
{
    // Right and bottom are the last pixels inside the window, hence the - 1.
    const int r = w.x + w.w - 1, b = w.y + w.h - 1;
    p.frame(w.x, w.y, r, b, 18, w.title);
    // A second separator and gadget, to the left of the depth gadget that frame() has already
    // drawn.
    p.rect(r - 46, w.y + 1, r - 46, w.y + 9, BLACK), p.rect(r - 45, w.y + 1, r - 45, w.y + 9, WHITE);
    p.box(r - 40, w.y + 2, r - 28, w.y + 8, BLACK);
    p.rect(r - 39, w.y + 3, r - 34, w.y + 5, WHITE);
    p.rect(r - 17, b - 9, r - 1, b - 9, WHITE);
    const int widths[] = {11, 9, 7, 5, 3, 1};
    // Steps of falling width that all end at column r - 4, so they form a triangle with a straight
    // right side. They take rows b - 7 to b - 2; the black line drawn next covers the last of
    // them.
    for (int i = 0; i < 6; i++) p.rect(r - 4 - widths[i] + 1, b - 7 + i, r - 4, b - 7 + i, WHITE);
    p.rect(r - 14, b - 2, r - 4, b - 2, BLACK);
}

// The text grid: every cell of `rows` opaque, the cursor cell blue (col < 0:
// no cursor).
void grid(Picture &p, const Win &w, const std::vector<std::string> &rows, int col, int row)
{
    // Cells that are not listed keep the grey of the window's inside, so a case names only the
    // text it expects. A blank inside a row is drawn as an opaque space, with the same result.
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t c = 0; c < rows[r].size(); c++)
            p.glyph(w.text_x() + 8 * (int)c, w.text_y() + 8 * (int)r, (uint8_t)rows[r][c], true);
    // The cursor is painted last and hides the whole cell, including a character below it.
    if (col >= 0) p.rect(w.text_x() + 8 * col, w.text_y() + 8 * row, w.text_x() + 8 * col + 7, w.text_y() + 8 * row + 7, BLUE);
}

// ---------------------------------------------------------------------------

struct Con : DeviceGuest {
    // Loads the guest program that waits on the mailbox. Each Con is a machine of its own, so
    // nothing carries over from one test or case to the next.
    Con() { start(guest_hle_con_calls, guest_hle_con_calls_size); }

    // D0-D4, A0-A3.
    using Regs = std::array<uint32_t, 9>;
    // Hands one library call to the guest without running it. The nine values are D0 to D4 in
    // places 0 to 4 and A0 to A3 in places 5 to 8; those left out of the braces are zero. Tests
    // use this directly when the call is expected to wait.
    void post(Lib lib, int32_t lvo, Regs r)
    {
        put32(CALL_LIB, lib);
        put32(CALL_LVO, (uint32_t)lvo);
        for (uint32_t i = 0; i < 9; i++) put32(CALL_REGS + 4 * i, r[i]);
        // A marker in place of the last call's D0, so a call that does not return cannot pass for
        // one that gave the same result as before.
        put32(CALL_OUT, 0xDEADDEAD);
        // The flag goes last, when the request is complete. The guest sets it back to 0 when the
        // call has returned, which is what done() looks for.
        put32(CALL, 1);
    }
    bool done() { return long_at(CALL) == 0; }
    // Makes the call and returns its D0; 0xDEADDEAD when it did not return.
    uint32_t call(Lib lib, int32_t lvo, Regs r, int frames_max = 10)
    {
        post(lib, lvo, r);
        // Stops as soon as the guest has answered or the machine has stopped with a message, so a
        // refused call does not use up all its frames.
        for (int i = 0; i < frames_max && !done() && !m->fatal; i++) amiga_run_frame(m);
        return long_at(CALL_OUT);
    }
    // Writes the string with its end zero and returns its address, so a call can build its
    // argument in place.
    uint32_t text(uint32_t at, const std::string &s)
    {
        for (size_t i = 0; i < s.size(); i++) mem_write8(m, at + (uint32_t)i, (uint8_t)s[i]);
        mem_write8(m, at + (uint32_t)s.size(), 0);
        return at;
    }
    uint32_t open(const std::string &name) { return call(DOS, OPEN, {0, text(NAME, name), MODE_OLDFILE}); }
    // The length comes from the string, so the zero that text() appends is not written to the
    // console. The bytes must fit in the 768 from DATA to INPUT.
    uint32_t write(uint32_t fh, const std::string &bytes)
    {
        text(DATA, bytes);
        return call(DOS, WRITE, {0, fh, DATA, (uint32_t)bytes.size()});
    }
    std::string read_back(uint32_t n)
    {
        std::string s;
        for (uint32_t i = 0; i < n; i++) s += (char)byte_at(INPUT + i);
        return s;
    }
    // Presses and releases raw keys, one event a frame.
    void key(uint8_t code, bool release)
    {
        // A frame runs after each event, so the machine takes the press in before the release
        // follows.
        amiga_key(m, code, release);
        frames(1);
    }
    // Each key goes down and up before the next. A modifier that must stay down for another key is
    // sent with key() instead.
    void type(std::initializer_list<uint8_t> codes)
    {
        for (uint8_t c : codes) key(c, false), key(c, true);
    }

    // The Workbench screen as it stands.
    Picture screen()
    {
        Picture p;
        // The address exists once the Workbench screen has been opened, by a window or by a
        // requester.
        const uint32_t planes = m->hle.con.planes;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // The leftmost pixel is the top bit of its byte. Pixel 13 of a row is in byte 1,
                // bit 7 - 5 = 2.
                const uint32_t at = planes + (uint32_t)(y * 80 + x / 8);
                const int bit = 7 - (x & 7);
                // Joins the two planes into one pen number. The second plane gives the value 2,
                // which is why its bit is shifted once more.
                p.set(x, y, (byte_at(at) >> bit & 1) | (byte_at(at + 20480) >> bit & 1) << 1);
            }
        return p;
    }
    void run_script(const char *script)
    {
        ScriptState s;
        script_init(&s, script);
        int r = SCRIPT_RUN;
        // Each tick is followed by a frame, except the one that ends the script. The tests
        // therefore run a few frames after a script, to let the guest receive the answer.
        for (int i = 0; i < 300 && (r = script_tick(&s, m)) == SCRIPT_RUN && !m->fatal; i++) amiga_run_frame(m);
        // A failed ASSERT leaves only this function; the calling test goes on and reports its own
        // checks as well.
        ASSERT_EQ(r, SCRIPT_END) << s.message;
    }
};

// The first differing pixel, or "" when the pictures agree.
std::string differ(const Picture &got, const Picture &want)
{
    // Counts every difference but formats only the first, in reading order. The tests compare the
    // result with "", so a failure prints the place and the two pens.
    int count = 0;
    char first[96] = "";
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (got.at(x, y) != want.at(x, y) && count++ == 0)
                snprintf(first, sizeof first, "(%d, %d) is %d, expected %d", x, y, got.at(x, y), want.at(x, y));
    return count ? std::to_string(count) + " pixels differ, first " + first : "";
}

// Raw keys of letters and of the keys the tests type.
constexpr uint8_t K_A = 0x20, K_B = 0x35, K_C = 0x33, K_H = 0x25, K_I = 0x17, K_V = 0x34, K_1 = 0x01;
// These are key positions, not characters. The release is a separate argument of amiga_key(), so
// the codes need no release bit.
constexpr uint8_t K_SPACE = 0x40, K_BACKSPACE = 0x41, K_RETURN = 0x44, K_LSHIFT = 0x60, K_LAMIGA = 0x66;

const Win BOOT = {0, 11, 640, 245, "Boot"};
// The window of most output and input tests: 34 columns and 10 lines, with the text starting at
// pixel (24, 41).
const Win SMALL = {20, 30, 300, 100, "Test"};

// ---------------------------------------------------------------------------
// The font.

TEST(ConFont, TheSpaceIsEmptyAndTheBoxStandsForEveryCharacterOutsideThePrintableRange)
{
    const uint8_t box[8] = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0x00};
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(hle_font8[0][r], 0);
        EXPECT_EQ(hle_font8[95][r], box[r]);
    }
    // The comparison is by address: the lookup has to return the box's own table entry, not just
    // an equal picture.
    for (int ch : {0x00, 0x1F, 0x80, 0xE9, 0xFF}) EXPECT_EQ(hle_font8_glyph((uint8_t)ch), hle_font8[95]) << ch;
    for (int ch = 0x21; ch < 0x7F; ch++) {
        int bits = 0;
        for (int r = 0; r < 8; r++) bits |= hle_font8[ch - 0x20][r];
        EXPECT_NE(bits, 0) << "glyph of " << (char)ch << " is empty";
        // Each glyph is compared with all those before it, the space included, so each pair is
        // checked once and no two characters can be confused.
        for (int i = 0; i < ch - 0x20; i++)
            EXPECT_NE(memcmp(hle_font8[i], hle_font8[ch - 0x20], 8), 0) << (char)ch << " looks like " << (char)(i + 0x20);
    }
    // Row 7 is the lowest of a cell and belongs to descenders. Capitals, digits and the other
    // letters tested must leave it empty, or lines set 8 pixels apart would touch.
    for (char ch : std::string("gjpqy")) EXPECT_NE(hle_font8[ch - 0x20][7], 0) << ch << " has a descender";
    for (char ch : std::string("AZaz09")) EXPECT_EQ(hle_font8[ch - 0x20][7], 0) << ch << " sits on the baseline";
}

// ---------------------------------------------------------------------------
// The Workbench screen and the window.

TEST(ConWindow, TheFirstWindowOpensTheWorkbenchScreenWithItsCopperListViewAndFrame)
{
    Con h;
    const uint32_t fh = h.open("CON:0/11/640/245/Boot");
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    ASSERT_NE(fh, 0u);
    EXPECT_EQ(h.long_at(CALL_OUT + 4), fh) << "D1 as well";
    EXPECT_EQ(h.log_count("console: the Workbench screen is open"), 1u);
    EXPECT_EQ(h.log_count("console: window 0,11 640x245 \"Boot\", 77 columns and 28 lines"), 1u);
    const ConsoleState &s = h.m->hle.con;
    EXPECT_EQ(s.text_x, 4u);
    EXPECT_EQ(s.text_y, 22u);
    // The fetch mode 3 set in the copper list reads 64 bits at a time, so the planes must start on
    // an 8-byte boundary.
    EXPECT_EQ(s.planes % 8, 0u);

    Picture want = workbench();
    window(want, BOOT);
    grid(want, BOOT, {}, 0, 0);
    EXPECT_EQ(differ(h.screen(), want), "");

    // The copper list: the fixed moves, the plane pointers; below the screen
    // the fetch mode and BPLCON3 back to their reset values (for the game's
    // screen that may follow); the end.
    const std::vector<std::pair<uint16_t, uint16_t>> moves = {
        {0x08E, 0x2C81}, {0x090, 0x2CC1}, {0x1E4, 0x2100}, {0x092, 0x0038}, {0x094, 0x00D8}, {0x100, 0xA200},
        {0x102, 0x0000}, {0x104, 0x0224}, {0x106, 0x0C40}, {0x10C, 0x0011}, {0x108, 0xFFF8}, {0x10A, 0xFFF8},
        {0x1FC, 0x0003}, {0x180, 0x0AAA}, {0x182, 0x0000}, {0x184, 0x0FFF}, {0x186, 0x068B},
        {0x0E0, (uint16_t)(s.planes >> 16)}, {0x0E2, (uint16_t)s.planes},
        {0x0E4, (uint16_t)((s.planes + 20480) >> 16)}, {0x0E6, (uint16_t)(s.planes + 20480)},
        {0xFFDF, 0xFFFE}, {0x2C01, 0xFFFE}, {0x1FC, 0x0000}, {0x106, 0x0C00}, {0xFFFF, 0xFFFE},
    };
    for (size_t i = 0; i < moves.size(); i++) {
        EXPECT_EQ(h.word_at(s.coplist + 4 * (uint32_t)i), moves[i].first) << i;
        EXPECT_EQ(h.word_at(s.coplist + 4 * (uint32_t)i + 2), moves[i].second) << i;
    }
    // The View lies 256 bytes into the copper list's block. The list itself is 26 instructions or
    // 104 bytes here, and grows when the pointer's instructions are added.
    EXPECT_EQ(s.view, s.coplist + 256);
    const uint32_t cpr = h.long_at(s.view + 4);
    // A View is 18 bytes long and its copper list header follows directly: 256 + 18 = 274. The
    // header holds the list's address at + 4 and its instruction count at + 8.
    EXPECT_EQ(cpr, s.coplist + 274);
    EXPECT_EQ(h.long_at(cpr + 4), s.coplist);
    EXPECT_EQ(h.word_at(cpr + 8), moves.size());
    EXPECT_EQ(h.word_at(s.view + 12), 44);
    EXPECT_EQ(h.word_at(s.view + 14), 129);
    EXPECT_EQ(h.long_at(GFXBASE + 0x22), s.view) << "ActiView";
    EXPECT_EQ(h.m->paula.dmacon & 0x300, 0x300u) << "DMAEN and BPLEN";

    // The frame picture shows the screen from the next frame: 640 hires
    // pixels from lores position 129 of line 44, each line two rows. The
    // copper runs as the boot leaves it.
    h.m->paula.dmacon |= DMAF_COPEN;
    h.frames(2);
    // The four palette entries with each 4-bit part doubled: 0x68B becomes 0x6688BB.
    const uint32_t rgb[4] = {0xAAAAAA, 0x000000, 0xFFFFFF, 0x6688BB};
    int wrong = 0;
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x++)
            wrong += (h.m->frame[(44 - 25) * 2 + 2 * y][(129 - 120) * 2 + x] & 0xFFFFFF) != rgb[want.at(x, y)];
    EXPECT_EQ(wrong, 0);
}

TEST(ConWindow, CloseClearsTheWindowAndLeavesTheScreen)
{
    Con h;
    const uint32_t fh = h.open("CON:20/30/300/100/Test");
    h.write(fh, "Some text");
    // dos gives -1 for success. The window must be gone from the picture afterwards, text
    // included, while the screen with its title bar stays open.
    EXPECT_EQ(h.call(DOS, CLOSE, {0, fh}), 0xFFFFFFFFu);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(differ(h.screen(), workbench()), "");
    EXPECT_EQ(h.m->hle.con.open, 0);
    EXPECT_NE(h.open("CON:40/40/200/60/Again"), 0u) << "a new window after the first closed";
    Picture want = workbench();
    window(want, {40, 40, 200, 60, "Again"});
    grid(want, {40, 40, 200, 60, "Again"}, {}, 0, 0);
    EXPECT_EQ(differ(h.screen(), want), "");
}

// ---------------------------------------------------------------------------
// Output.

struct OutputCase {
    const char *what;
    std::string bytes;
    std::vector<std::string> rows;
    // The cursor is also not shown after a character in the last column, because it then stands
    // behind the row until the next character wraps.
    int col, row;  // the cursor; col -1 = not shown
};

TEST(ConOutput, EachControlCharacterAndSequenceDrawsTheExpectedCells)
{
    const std::string csi = "\x9b";
    // As many characters as the test window has columns, for the two cases at the right edge.
    const std::string full(34, 'a');
    // Where a hex escape is followed by a digit or letter, the literal is split, as in "\x0b" "C":
    // without the split the C would become part of the escape. Positions in sequences count from
    // 1, the expected ones from 0: "5;10H" puts the X in row 4, column 9 and leaves the cursor in
    // column 10. Tab stops are 8 columns apart, so a tab in column 33 passes the last column and
    // goes to the next row.
    const std::vector<OutputCase> cases = {
        {"text", "Hello, World!", {"Hello, World!"}, 13, 0},
        {"carriage return", "AB\rC", {"CB"}, 1, 0},
        {"backspace", "AB\bC", {"AC"}, 2, 0},
        {"backspace in column 0", "\bA", {"A"}, 1, 0},
        {"tab", "A\tB", {"A       B"}, 9, 0},
        {"tab past the last column", std::string(33, 'x') + "\ty", {std::string(33, 'x'), "y"}, 1, 1},
        {"line feed and vertical tab", "A\nB\x0b" "C", {"AC", "B"}, 2, 0},
        {"vertical tab on row 0", "\x0b" "A", {"A"}, 1, 0},
        {"form feed", "AB\nCD\x0c" "E", {"E"}, 1, 0},
        {"bell and other ignored bytes", "A\x07\x01\x85\x9a\x9c\x9f" "B", {"AB"}, 2, 0},
        {"characters outside the font", "\xe9\xa0\xff", {"\xe9\xa0\xff"}, 3, 0},
        {"ESC c", "A\x1b" "cB", {"AB"}, 2, 0},
        {"CSI row;column H", csi + "5;10HX", {"", "", "", "", "         X"}, 10, 4},
        {"CSI H", "ABC" + csi + "HX", {"XBC"}, 1, 0},
        {"ESC [ as CSI", "\x1b[2;3HQ", {"", "  Q"}, 3, 1},
        {"CSI ;column H", csi + ";5HQ", {"    Q"}, 5, 0},
        {"a fifth parameter", csi + "2;3;4;5;6HQ", {"", "  Q"}, 3, 1},
        {"CSI H clamped", csi + "99;99HQ", {"", "", "", "", "", "", "", "", "", std::string(33, ' ') + "Q"}, -1, 9},
        {"CSI 3 A on row 0", "A" + csi + "3AB", {"AB"}, 2, 0},
        {"CSI B, C and D", csi + "3B" + csi + "4CX" + csi + "2DY", {"", "", "", "   YX"}, 4, 3},
        {"CSI A", "\n\n\nA" + csi + "2AB", {"", " B", "", "A"}, 2, 1},
        {"CSI C clamped", csi + "99CZ", {std::string(33, ' ') + "Z"}, -1, 0},
        {"CSI D clamped", "AB" + csi + "9DC", {"CB"}, 1, 0},
        {"CSI J", "ABCDEF\nGHIJ\nKLM" + csi + "1;3H" + csi + "J", {"AB"}, 2, 0},
        {"CSI K", "ABCDEF\nGHIJ\nKLM" + csi + "2;2H" + csi + "K", {"ABCDEF", "G", "KLM"}, 1, 1},
        {"CSI 0 space p hides the cursor", "AB" + csi + "0 p", {"AB"}, -1, 0},
        {"CSI space p shows it", "AB" + csi + "0 p" + csi + " pC", {"ABC"}, 3, 0},
        {"p without the space", "AB" + csi + "0pC", {"ABC"}, 3, 0},
        {"CSI m is ignored", csi + "1mA" + csi + "0;33mB", {"AB"}, 2, 0},
        {"exactly a row", full, {full}, -1, 0},
        {"the next character wraps", full + "b", {full, "b"}, 1, 1},
    };
    for (const OutputCase &c : cases) {
        SCOPED_TRACE(c.what);
        Con h;
        const uint32_t fh = h.open("CON:20/30/300/100/Test");
        // Write must report every byte as written, including control bytes that draw nothing.
        ASSERT_EQ(h.write(fh, c.bytes), c.bytes.size());
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        Picture want = workbench();
        window(want, SMALL);
        grid(want, SMALL, c.rows, c.col, c.row);
        EXPECT_EQ(differ(h.screen(), want), "");
        // A sequence that left the parser halfway would swallow the start of the next Write.
        EXPECT_EQ(h.m->hle.con.esc, 0) << "the parser is back in its normal state";
    }
}

TEST(ConOutput, UnknownSequencesAreLoggedOncePerCommandAndTheLogKeepsEveryWrite)
{
    Con h;
    const uint32_t fh = h.open("CON:20/30/300/100/Test");
    // Two sequences ending in m and one in q: the second m must add nothing to the log, although
    // its parameter differs.
    h.write(fh, "\x9b" "1m\x9b" "0m\x9b" "5q");
    EXPECT_EQ(h.log_count("console: CSI sequence ending 'm' ignored"), 1u);
    EXPECT_EQ(h.log_count("console: CSI sequence ending 'q' ignored"), 1u);
    h.write(fh, "Hello\n");
    EXPECT_EQ(h.log_count("dos: console: Hello"), 1u);
}

TEST(ConOutput, AWindowScrolledByMoreLinesThanItHoldsShowsTheLastOnes)
{
    // 34 columns and 4 lines each; the second's text area starts and ends
    // inside bytes of the planes.
    for (const Win &w : {Win{20, 30, 300, 46, "Scroll"}, Win{1, 30, 301, 46, "Odd"}}) {
        SCOPED_TRACE(w.title);
        Con h;
        const uint32_t fh = h.open("CON:" + std::to_string(w.x) + "/" + std::to_string(w.y) + "/" +
                                   std::to_string(w.w) + "/" + std::to_string(w.h) + "/" + w.title);
        ASSERT_EQ(h.m->hle.con.lines, 4u);
        ASSERT_EQ(h.m->hle.con.columns, 34u);
        // Eight rows in a window of four. "seven " and 28 of the 34 eights fill a row of 34; the
        // other 6 and "nine" make the last row, 10 characters long. The first four rows are
        // scrolled out within this one Write.
        h.write(fh, "one\ntwo\nthree\nfour\nfive\nsix\nseven " + std::string(34, '8') + "nine");
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        Picture want = workbench();
        window(want, w);
        grid(want, w, {"five", "six", "seven " + std::string(28, '8'), "888888nine"}, 10, 3);
        EXPECT_EQ(differ(h.screen(), want), "");
        EXPECT_EQ(h.m->hle.con.row, 3u);
        // The rows move up by one and the new bottom row has to come out empty, with the cursor at
        // its start.
        h.write(fh, "\n");
        EXPECT_EQ(h.m->hle.con.row, 3u) << "a line feed on the last line scrolls and stays there";
        Picture scrolled = workbench();
        window(scrolled, w);
        grid(scrolled, w, {"six", "seven " + std::string(28, '8'), "888888nine", ""}, 0, 3);
        EXPECT_EQ(differ(h.screen(), scrolled), "");
    }
}

// ---------------------------------------------------------------------------
// Input.

TEST(ConInput, AReaderWaitsForReturnAndGetsTheEchoedLine)
{
    Con h;
    const uint32_t fh = h.open("CON:20/30/300/100/Test");
    // Posted and not called, because the read cannot return before a line has been typed.
    h.post(DOS, READ, {0, fh, INPUT, 80});
    h.frames(3);
    EXPECT_FALSE(h.done()) << "no line yet";
    EXPECT_EQ(h.m->hle.con.waiting, 1);
    // Shift stays down for the H alone, so the line also shows that later keys are lower case
    // again.
    h.key(K_LSHIFT, false);
    h.type({K_H});
    h.key(K_LSHIFT, true);
    // The a is taken back and replaced by b, so the line is "Hi 1b" and its line feed: 6 bytes.
    h.type({K_I, K_SPACE, K_1, K_A, K_BACKSPACE, K_B});
    EXPECT_FALSE(h.done());
    h.type({K_RETURN});
    h.frames(2);
    ASSERT_TRUE(h.done());
    EXPECT_EQ(h.long_at(CALL_OUT), 6u);
    EXPECT_EQ(h.long_at(CALL_OUT + 4), 6u);
    EXPECT_EQ(h.read_back(6), "Hi 1b\n");
    EXPECT_EQ(h.m->hle.con.line_ready, 0);
    Picture want = workbench();
    window(want, SMALL);
    // Return is echoed too, which moves the cursor to the start of the second row.
    grid(want, SMALL, {"Hi 1b"}, 0, 1);
    EXPECT_EQ(differ(h.screen(), want), "");
}

TEST(ConInput, BackspaceMovesTheCursorOntoTheCellWithoutClearingIt)
{
    Con h;
    const uint32_t fh = h.open("CON:20/30/300/100/Test");
    // Typed with no read waiting: the console collects and echoes the line all the same, and the
    // later read gets it at once.
    h.type({K_A, K_B, K_BACKSPACE});
    EXPECT_EQ(h.m->hle.con.line_len, 1u);
    Picture want = workbench();
    window(want, SMALL);
    grid(want, SMALL, {"ab"}, 1, 0);  // the cursor block covers the b
    EXPECT_EQ(differ(h.screen(), want), "");
    // The c goes into the cell the backspace left, so it replaces the b in the line as well as in
    // the picture.
    h.type({K_C, K_RETURN});
    EXPECT_EQ(h.call(DOS, READ, {0, fh, INPUT, 80}), 3u);
    EXPECT_EQ(h.read_back(3), "ac\n");
}

TEST(ConInput, ALineHoldsAtMost127CharactersAndIsReadInParts)
{
    Con h;
    const uint32_t fh = h.open("CON:20/30/300/100/Test");
    // Three more than fit. The 127 that are kept and the line feed make the length of 128 checked
    // next.
    for (int i = 0; i < 130; i++) h.type({K_A});
    h.type({K_RETURN});
    EXPECT_EQ(h.m->hle.con.line_len, 128u);
    h.type({K_B});
    EXPECT_EQ(h.m->hle.con.line_len, 128u) << "nothing more until the line has been read";
    EXPECT_EQ(h.call(DOS, READ, {0, fh, INPUT, 64}), 64u);
    EXPECT_EQ(h.read_back(64), std::string(64, 'a'));
    // The first read takes 64 of the 128 bytes. The line stays ready until its last byte is
    // fetched; the second read gets the other 63 letters and the line feed.
    EXPECT_EQ(h.m->hle.con.line_ready, 1);
    EXPECT_EQ(h.call(DOS, READ, {0, fh, INPUT, 64}), 64u);
    EXPECT_EQ(h.read_back(64), std::string(63, 'a') + "\n");
    EXPECT_EQ(h.m->hle.con.line_ready, 0);
    h.post(DOS, READ, {0, fh, INPUT, 64});
    h.frames(3);
    EXPECT_FALSE(h.done()) << "the next read waits for the next line";
}

// ---------------------------------------------------------------------------
// Refusals.

TEST(ConRefusals, EachStopsTheMachineWithItsMessage)
{
    struct Refusal {
        // Runs on a fresh machine and brings it to the refusal. The message is compared after it
        // returns.
        std::function<void(Con &)> setup;
        std::string message;
    };
    // The windows miss the limits narrowly. Row 10 is the title bar's line, 1 + 640 is one column
    // too far and 200 + 57 one row too far. Width 29 leaves 7 pixels and height 20 leaves 6, each
    // less than one cell of 8.
    const std::vector<Refusal> refusals = {
        {[](Con &h) { h.open("CON:0/10/640/100/x"); },
         "console: the window of \"CON:0/10/640/100/x\" does not fit the Workbench screen"},
        {[](Con &h) { h.open("CON:0/11/640/100"); }, "console: \"CON:0/11/640/100\" is not CON:x/y/width/height/title"},
        {[](Con &h) { h.open("CON:a/11/640/100/x"); }, "console: \"CON:a/11/640/100/x\" is not CON:x/y/width/height/title"},
        {[](Con &h) { h.open("CON:1/11/640/100/x"); },
         "console: the window of \"CON:1/11/640/100/x\" does not fit the Workbench screen"},
        {[](Con &h) { h.open("CON:0/200/640/57/x"); },
         "console: the window of \"CON:0/200/640/57/x\" does not fit the Workbench screen"},
        {[](Con &h) { h.open("CON:0/11/29/100/x"); },
         "console: the window of \"CON:0/11/29/100/x\" does not fit the Workbench screen"},
        {[](Con &h) { h.open("CON:0/11/100/20/x"); },
         "console: the window of \"CON:0/11/100/20/x\" does not fit the Workbench screen"},
        {[](Con &h) { h.open("CON:-1/11/100/50/x"); },
         "console: the window of \"CON:-1/11/100/50/x\" does not fit the Workbench screen"},
        {[](Con &h) {
             h.open("CON:0/11/100/50/one");
             h.open("con:0/100/100/50/two");
         },
         "console: a second CON: window (\"con:0/100/100/50/two\") is not implemented"},
        {[](Con &h) { hle_con_read(h.m, INPUT, 4); }, "console: Read with no CON: window open"},
        {[](Con &h) {
             // The long at offset 28 of the memory header is its count of free bytes. The loop
             // brings it to 40000 or less, which is below the 2 * 20480 = 40960 bytes the two
             // planes need.
             for (uint32_t free = h.long_at(0x400 + 28); free > 40000; free = h.long_at(0x400 + 28))
                 ASSERT_NE(hle_alloc(h.m, free - 100, MEMF_CHIP, 0), 0u);
             h.open("CON:0/11/100/50/x");
         },
         "console: no chip memory for the Workbench screen"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        Con h;
        r.setup(h);
        EXPECT_EQ(std::string(h.m->fatal_msg), r.message);
    }
}

TEST(ConRefusals, AnOpenWindowTakesTheNameInAnyCaseAndAnEmptyTitle)
{
    Con h;
    const uint32_t fh = h.open("con:0/11/100/50/");
    EXPECT_NE(fh, 0u) << h.m->fatal_msg;
    // (100 - 22) / 8 = 9 and (50 - 14) / 8 = 4, both rounded down.
    EXPECT_EQ(h.log_count("console: window 0,11 100x50 \"\", 9 columns and 4 lines"), 1u);
    EXPECT_EQ(h.call(DOS, -216, {0, fh}), 0xFFFFFFFFu) << "IsInteractive";
}

// ---------------------------------------------------------------------------
// The requester.

struct Gadget {
    int x, w;
    std::string label;
};
struct Layout {
    const char *title;  // 0: the default title
    // The strings as the guest passes them, with `%s`, line feeds and bars. `lines` and `boxes`
    // are what must appear on the screen, so the formatting is checked too. The refusal cases
    // leave the expected part at its defaults.
    std::string body, gadgets;
    int width = 0, height = 0;
    std::vector<std::string> lines = {};
    std::vector<Gadget> boxes = {};
};

// The requester as the layout says it looks, over `under`.
Picture requester(Picture p, const Layout &l)
{
    // Text starts at row 19 and a gap of 8 follows it, so the gadgets of a requester with three
    // lines begin at 24 + 27 = 51. They are 14 rows high, and the requester's height is 8 times
    // the lines plus 52.
    const int top = 8 * (int)l.lines.size() + 27;
    p.frame(0, 0, l.width - 1, l.height - 1, 4, l.title ? l.title : "System Request");
    for (size_t i = 0; i < l.lines.size(); i++) p.text(12, 19 + 8 * (int)i, l.lines[i]);
    for (const Gadget &g : l.boxes) {
        // White above and to the left, black below and to the right. The black lines stop short so
        // that the bottom left and top right corners stay white.
        p.rect(g.x, top, g.x + g.w - 1, top, WHITE), p.rect(g.x, top, g.x, top + 13, WHITE);
        p.rect(g.x + 1, top + 13, g.x + g.w - 2, top + 13, BLACK);
        p.rect(g.x + g.w - 1, top + 1, g.x + g.w - 1, top + 13, BLACK);
        p.text(g.x + 8, top + 3, g.label);
    }
    return p;
}

// The longest line sets the width here: 20 characters are 160 pixels, plus 12 on each side make
// 184. A gadget is its label plus 16 pixels, so "Retry" takes 56 and "Cancel" 64; the first stands
// at the left margin, the last ends at the right one.
const Layout RETRY = {nullptr, "Please insert volume\n%s\nin any drive", "Retry|Cancel", 184, 76,
                      {"Please insert volume", "Disk2", "in any drive"}, {{12, 56, "Retry"}, {108, 64, "Cancel"}}};
// Wider than the text needs, 88 + 24 = 112, since the default title of 14 characters has to fit.
// The one gadget is centred: (144 - 32) / 2 = 56.
const Layout ONE = {nullptr, "Hello there", "OK", 144, 60, {"Hello there"}, {{56, 32, "OK"}}};
// The gadgets set the width: 40 + 32 + 56 with two gaps of 8 are 144, plus 24 for the margins give
// 168.
const Layout THREE = {"Question", "Save the game?\nReally?", "Yes|No|Maybe", 168, 68,
                      {"Save the game?", "Really?"}, {{12, 40, "Yes"}, {60, 32, "No"}, {100, 56, "Maybe"}}};

struct Req : Con {
    // The EasyStruct and its texts; the one argument is "Disk2".
    void ask(const Layout &l, uint32_t idcmp_flags = 0, bool with_idcmp = false)
    {
        // The texts are packed one after the other from here, each with its end zero; `at` moves
        // past the last one. They have 480 bytes before the IDCMP long.
        uint32_t at = EASY_TEXT;
        auto str = [&](const std::string &s) {
            uint32_t a = text(at, s);
            at += (uint32_t)s.size() + 1;
            return a;
        };
        // The EasyStruct is five longs, 20 bytes: its size, flags, title, body and gadget texts. A
        // title of 0 selects the default one.
        put32(EASY, 20);
        put32(EASY + 4, 0);
        put32(EASY + 8, l.title ? str(l.title) : 0);
        put32(EASY + 12, str(l.body));
        put32(EASY + 16, str(l.gadgets));
        put32(ARGS, text(ARG_TEXT, "Disk2"));
        put32(IDCMP, idcmp_flags);
        // A0, the window, is 0; A1 is the EasyStruct, A2 the address of the flags or 0, A3 the
        // arguments. The call waits for an answer, so it is posted and a few frames let the
        // requester appear.
        post(INTUITION, EASY_REQUEST_ARGS, {0, 0, 0, 0, 0, 0, EASY, with_idcmp ? IDCMP : 0, ARGS});
        frames(3);
    }
};

TEST(ConRequester, OneTwoAndThreeGadgetsAreDrawnAsLaidOutAndTheScreenComesBack)
{
    for (const Layout *l : {&ONE, &RETRY, &THREE}) {
        SCOPED_TRACE(l->gadgets);
        Req h;
        const uint32_t fh = h.open("CON:0/11/640/245/Boot");
        h.write(fh, "Text under the requester\n");
        // The text from the Write lies where the requester will be, so the restored picture has to
        // bring it back and not just an empty window.
        const Picture before = h.screen();
        const uint32_t view = h.long_at(GFXBASE + 0x22);
        h.ask(*l);
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_FALSE(h.done());
        EXPECT_EQ(h.m->hle.con.req_width, (uint32_t)l->width);
        EXPECT_EQ(h.m->hle.con.req_height, (uint32_t)l->height);
        EXPECT_EQ(differ(h.screen(), requester(before, *l)), "");
        EXPECT_EQ(h.long_at(GFXBASE + 0x22), view) << "the Workbench screen's View stays";
        h.type({K_LAMIGA});  // a lone left Amiga answers nothing
        EXPECT_FALSE(h.done());
        // Left Amiga is held while B is typed; B stands for the last gadget, whose number is 0.
        h.key(K_LAMIGA, false);
        h.type({K_B});
        h.key(K_LAMIGA, true);
        h.frames(2);
        ASSERT_TRUE(h.done());
        EXPECT_EQ(h.long_at(CALL_OUT), 0u);
        EXPECT_EQ(differ(h.screen(), before), "") << "the covered pixels are restored";
        EXPECT_EQ(h.long_at(GFXBASE + 0x22), view);
        // The save area for the covered pixels is given up together with the requester.
        EXPECT_EQ(h.m->hle.con.req_save, 0u);
    }
}

TEST(ConRequester, TheRequesterShowsOnTheWorkbenchScreenAndGivesTheGamesViewBack)
{
    Req h;
    // A free address in the guest's memory stands for a View that a game has loaded. No CON:
    // window is open, so the requester has to open the Workbench screen itself.
    const uint32_t game_view = 0x7000;
    hle_gfx_init_view(h.m, game_view);
    hle_gfx_load_view(h.m, game_view);
    h.ask(RETRY);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    const ConsoleState &s = h.m->hle.con;
    EXPECT_EQ(h.long_at(GFXBASE + 0x22), s.view);
    EXPECT_EQ(differ(h.screen(), requester(workbench(), RETRY)), "");
    EXPECT_EQ(h.log_count("intuition: EasyRequestArgs \"System Request\": Please insert volume / Disk2 / in any drive "
                          "[Retry|Cancel]"),
              1u);
    // The pointer sprite and its colours join the copper list.
    const uint32_t sprite = s.pointer_sprite;
    ASSERT_NE(sprite, 0u);
    for (uint32_t line = 0; line < 11; line++) {
        EXPECT_EQ(h.word_at(sprite + 12 + 4 * line), line == 5 ? 0xFFE0 : 0x0400) << line;
        EXPECT_EQ(h.word_at(sprite + 14 + 4 * line), line == 5 ? 0x0400 : 0) << line;
    }
    // The block starts with an empty sprite, has the pointer's control words at + 8 and its 11
    // lines from + 12. 12 + 11 * 4 = 56, where the end mark stands.
    EXPECT_EQ(h.long_at(sprite), 0u);
    EXPECT_EQ(h.long_at(sprite + 56), 0u);
    // The 21 instructions up to the plane pointers stay as they were. Two colour moves and 16
    // moves for the eight sprite pointers are inserted there, and the two waits and the closing
    // moves follow 72 bytes on.
    const uint32_t after_planes = s.coplist + 21 * 4;
    EXPECT_EQ(h.long_at(after_planes), 0x01A20E44u);
    EXPECT_EQ(h.long_at(after_planes + 4), 0x01A60EECu);
    EXPECT_EQ(h.word_at(after_planes + 10), (uint16_t)((sprite + 8) >> 16));
    EXPECT_EQ(h.word_at(after_planes + 14), (uint16_t)(sprite + 8));
    // The last of the 16 moves, for sprite 7: it points to the empty sprite at the start of the
    // block, so this channel shows nothing.
    EXPECT_EQ(h.word_at(after_planes + 18 + 4 * 7 * 2 - 4), (uint16_t)sprite);
    EXPECT_EQ(h.long_at(after_planes + 8 + 4 * 16), 0xFFDFFFFEu);
    EXPECT_EQ(h.long_at(after_planes + 8 + 4 * 20), 0xFFFFFFFEu);
    EXPECT_NE(h.m->paula.dmacon & 0x20, 0) << "SPREN";
    // The pointer at (0, 0): h = 123, v = 39, stop 50.
    EXPECT_EQ(h.word_at(sprite + 8), 0x273D);
    EXPECT_EQ(h.word_at(sprite + 10), 0x3201);
    int x = 0, y = 0;
    EXPECT_EQ(hle_con_pointer(h.m, &x, &y), 1);
    EXPECT_EQ(x, 129);
    EXPECT_EQ(y, 44);
    // The host pointer stands for the requester's while it waits.
    ASSERT_TRUE(denise_pointer(h.m, &x, &y));
    EXPECT_EQ(x, 129 - 120);
    EXPECT_EQ(y, 44 - 25);

    // Cancel covers columns 108 to 171 and rows 51 to 64. Its answer is 0 since it is the last
    // gadget.
    h.run_script("click 120 58\n");
    h.frames(2);
    ASSERT_TRUE(h.done());
    EXPECT_EQ(h.long_at(CALL_OUT), 0u) << "Cancel";
    // The View that was loaded before the requester must be back, or the game would go on behind
    // the Workbench screen.
    EXPECT_EQ(h.long_at(GFXBASE + 0x22), game_view);
    EXPECT_EQ(h.long_at(sprite + 8), 0u) << "the pointer is hidden";
    EXPECT_EQ(hle_con_pointer(h.m, &x, &y), 0);
    EXPECT_EQ(h.log_count("intuition: EasyRequestArgs answered 0"), 1u);
}

TEST(ConRequester, AScriptsClickAnswersWithTheGadgetsNumber)
{
    struct Click {
        const Layout *layout;
        const char *script;
        uint32_t answer;
    };
    // Gadgets count 1, 2 and so on from the left, and the last one gives 0, so a single gadget
    // gives 0 too. Several clicks hit an edge pixel: (171, 64) is the last of Cancel, (12, 43) the
    // first of Yes and (91, 56) the last of No.
    const std::vector<Click> clicks = {
        {&RETRY, "click 20 58\n", 1},   {&RETRY, "click 171 64\n", 0}, {&ONE, "click 60 40\n", 0},
        {&THREE, "click 12 43\n", 1},   {&THREE, "click 91 56\n", 2},  {&THREE, "click 155 50\n", 0},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.script);
        Req h;
        h.ask(*c.layout);
        h.run_script("click 5 5\n");  // on no gadget
        // In the layout with three gadgets, Yes ends at column 51 and No starts at 60, so column
        // 56 hits the gap. Row 20 is in the text area of the other two.
        h.run_script(c.layout == &THREE ? "click 56 50\n" : "click 100 20\n");  // between the gadgets, or above them
        h.frames(2);
        EXPECT_FALSE(h.done()) << "a click beside the gadgets answers nothing";
        h.run_script(c.script);
        h.frames(2);
        ASSERT_TRUE(h.done());
        EXPECT_EQ(h.long_at(CALL_OUT), c.answer);
    }
}

TEST(ConRequester, LeftAmigaWithVOrBAnswersAndOtherKeysAreSwallowed)
{
    struct KeyAnswer {
        const Layout *layout;
        uint8_t key;
        uint32_t answer;
    };
    // V stands for the first gadget and B for the last. With one gadget both are the same, so V
    // answers 0 there.
    for (const KeyAnswer &k : std::vector<KeyAnswer>{{&RETRY, K_V, 1}, {&RETRY, K_B, 0}, {&ONE, K_V, 0},
                                                     {&THREE, K_V, 1}, {&THREE, K_B, 0}}) {
        SCOPED_TRACE(k.layout->gadgets + " " + std::to_string(k.key));
        Req h;
        const uint32_t fh = h.open("CON:0/100/640/100/Input");
        h.ask(*k.layout);
        // Includes a V without left Amiga, which must not answer. The line length then shows that
        // nothing was kept for the console either.
        h.type({K_A, K_V, K_RETURN});
        EXPECT_FALSE(h.done());
        EXPECT_EQ(h.m->hle.con.line_len, 0u) << "no key reaches the console while the requester shows";
        h.key(K_LAMIGA, false);
        h.type({k.key});
        h.key(K_LAMIGA, true);
        h.frames(2);
        ASSERT_TRUE(h.done());
        EXPECT_EQ(h.long_at(CALL_OUT), k.answer);
        (void)fh;
    }
}

TEST(ConRequester, PressingOnOneGadgetAndReleasingOnAnotherAnswersNothing)
{
    Req h;
    h.ask(RETRY);
    amiga_mouse(h.m, 20, 58, 0, 0);
    h.frames(1);
    amiga_mouse(h.m, 0, 0, 1, 0);
    h.frames(1);
    // The movements are relative: 20 + 100 puts the pointer at column 120, on Cancel, while the
    // button that went down on Retry is still held.
    amiga_mouse(h.m, 100, 0, 1, 0);
    h.frames(1);
    amiga_mouse(h.m, 0, 0, 0, 0);
    h.frames(3);
    EXPECT_FALSE(h.done());
    EXPECT_EQ(h.m->hle.con.pointer_x, 120u);
    EXPECT_EQ(h.m->hle.con.pointer_y, 58u);
    // A press and release on the same gadget answers, so the failed attempt before has left no
    // gadget stuck.
    amiga_mouse(h.m, 0, 0, 1, 0);
    h.frames(1);
    amiga_mouse(h.m, 0, 0, 0, 0);
    h.frames(2);
    ASSERT_TRUE(h.done());
    EXPECT_EQ(h.long_at(CALL_OUT), 0u);
}

TEST(ConRequester, ADiskAnswersMinusOneOnlyWhenTheIdcmpFlagsAskForIt)
{
    for (bool asks : {true, false}) {
        SCOPED_TRACE(asks);
        Req h;
        AdfBuilder b;
        ASSERT_EQ(adf_init(&b, "TW2", false), 0);
        // The drive gets the image with the disk out, so inserting it later is a real change of
        // disk.
        amiga_attach(h.m, 1, b.image.data(), 0);
        h.ask(RETRY, asks ? 0x8000 : 0, true);
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        amiga_insert(h.m, 1, 1);
        h.frames(2);
        EXPECT_EQ(h.done(), asks);
        if (asks) {
            EXPECT_EQ(h.long_at(CALL_OUT), 0xFFFFFFFFu);
            // On return the flags long holds the event that ended the requester, as the guest's
            // program expects to read there.
            EXPECT_EQ(h.long_at(IDCMP), 0x8000u);
            EXPECT_EQ(h.log_count("intuition: EasyRequestArgs answered -1"), 1u);
        }
    }
}

TEST(ConRequester, DosAsksForAMissingVolumeAndRetriesWhenItArrives)
{
    Req h;
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "TW2", false), 0);
    amiga_attach(h.m, 1, b.image.data(), 0);
    // -2 in D2 asks for a shared lock. The volume is in no drive, so dos puts up its own requester
    // inside the guest's Lock call.
    h.post(DOS, LOCK, {0, h.text(NAME, "TW2:"), 0xFFFFFFFE});
    h.frames(3);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_FALSE(h.done());
    // The texts as passed stay empty because dos supplies them; requester() draws from the
    // expected lines and boxes alone.
    const Layout want = {nullptr, "", "", 184, 76, {"Please insert volume", "TW2", "in any drive"},
                         {{12, 56, "Retry"}, {108, 64, "Cancel"}}};
    EXPECT_EQ(differ(h.screen(), requester(workbench(), want)), "");
    h.run_script("click 20 58\n");  // Retry with the disk still out asks again
    h.frames(3);
    EXPECT_FALSE(h.done());
    EXPECT_EQ(h.log_count("dos: LVO -84 asks for volume \"TW2\" through EasyRequestArgs"), 2u);
    // No click follows: the disk itself ends the requester and makes dos try the Lock again.
    amiga_insert(h.m, 1, 1);
    h.frames(3);
    ASSERT_TRUE(h.done());
    EXPECT_NE(h.long_at(CALL_OUT), 0u) << "the retried Lock finds the volume";
    EXPECT_EQ(differ(h.screen(), workbench()), "");
}

TEST(ConRequester, EachRefusalStopsTheMachineWithItsMessage)
{
    struct Refusal {
        Layout layout;
        uint32_t idcmp;
        std::string message;
    };
    std::string seventeen, nine;
    // One line and one gadget more than the limits of 16 and 8, which a later test shows to be
    // accepted.
    for (int i = 0; i < 17; i++) seventeen += i ? "\nx" : "x";
    for (int i = 0; i < 9; i++) nine += i ? "|g" : "g";
    // 78 characters are 624 pixels and 648 with the margins, 8 more than the screen has. The flags
    // 0x8004 hold the disk bit and another one, so the accepted bit does not excuse the rest.
    const std::vector<Refusal> refusals = {
        {{nullptr, seventeen, "OK"}, 0, "EasyRequestArgs: more than 16 lines or 8 gadgets is not implemented"},
        {{nullptr, "x", nine}, 0, "EasyRequestArgs: more than 16 lines or 8 gadgets is not implemented"},
        {{nullptr, std::string(78, 'w'), "OK"}, 0,
         "EasyRequestArgs: a 648 x 60 requester does not fit the Workbench screen"},
        {{nullptr, "x", "OK"}, 0x8004, "EasyRequestArgs: IDCMP flags 0x00008004 are not implemented (only IDCMP_DISKINSERTED)"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        Req h;
        h.ask(r.layout, r.idcmp, true);
        EXPECT_EQ(std::string(h.m->fatal_msg), r.message);
    }
    Req h;
    h.ask(ONE);
    // Called from the host, since the guest is still waiting inside its first call and cannot make
    // another.
    hle_con_request(h.m, 0, EASY, 0, ARGS);
    EXPECT_EQ(std::string(h.m->fatal_msg), "EasyRequestArgs: a second requester is not implemented");
}

TEST(ConRequester, TheGadgetsTakeTheArgumentsAfterTheBodysAndTheLogSummaryIsCut)
{
    Req h;
    h.put32(EASY, 20);
    h.put32(EASY + 8, h.text(EASY_TEXT, "Choose"));
    h.put32(EASY + 12, h.text(EASY_TEXT + 0x10, "Insert %s"));
    h.put32(EASY + 16, h.text(EASY_TEXT + 0x20, "%s|Cancel"));
    h.put32(ARGS, h.text(ARG_TEXT, "Disk2"));
    // One argument list serves both texts: the body's `%s` uses up "Disk2", so the gadget text
    // goes on with "Go".
    h.put32(ARGS + 4, h.text(ARG_TEXT + 0x10, "Go"));
    h.post(INTUITION, EASY_REQUEST_ARGS, {0, 0, 0, 0, 0, 0, EASY, 0, ARGS});
    h.frames(2);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.log_count("intuition: EasyRequestArgs \"Choose\": Insert Disk2 [Go|Cancel]"), 1u);
    h.run_script("click 20 40\n");  // Go, on the one line's gadget row 35 to 48
    h.frames(2);
    ASSERT_TRUE(h.done());
    EXPECT_EQ(h.long_at(CALL_OUT), 1u);

    Req cut;
    std::string body;
    // Eight lines of 30 characters with seven separators of 3 are 261 characters, well over the
    // 159 that the log keeps. The cut falls inside the body, and the closing bracket is still
    // added.
    for (int i = 0; i < 8; i++) body += std::string(i ? "\n" : "") + std::string(30, (char)('a' + i));
    cut.ask({nullptr, body, "OK"});
    ASSERT_EQ(cut.m->fatal, 0u) << cut.m->fatal_msg;
    std::string summary;
    for (int i = 0; i < 8; i++) summary += std::string(i ? " / " : "") + std::string(30, (char)('a' + i));
    summary += " [OK";
    EXPECT_EQ(cut.log_count("intuition: EasyRequestArgs \"System Request\": " + summary.substr(0, 159) + "]"), 1u);
}

TEST(ConRequester, AWaitingRequesterAndReaderSurviveASaveState)
{
    // The state is kept outside the block, so the first machine is gone before a new one loads it;
    // nothing can survive through host memory.
    std::vector<uint8_t> state(STATE_SIZE);
    size_t length = 0;
    {
        Req h;
        const uint32_t fh = h.open("CON:0/100/640/100/Input");
        // The handle is stored in the guest's memory so that it travels with the saved state, as
        // no host variable does.
        h.put32(INPUT + 0x100, fh);
        h.ask(THREE);
        length = state_save(h.m, state.data());
    }
    Req h;
    // state_load() returns an error text, or a null pointer when it succeeded.
    ASSERT_EQ(state_load(h.m, state.data(), length), nullptr);
    h.run_script("click 91 56\n");
    h.frames(2);
    ASSERT_TRUE(h.done());
    EXPECT_EQ(h.long_at(CALL_OUT), 2u);
    const uint32_t fh = h.long_at(INPUT + 0x100);
    // The same for a reader: the Read is parked with no line typed, saved, and answered in a third
    // machine.
    h.post(DOS, READ, {0, fh, INPUT, 10});
    h.frames(2);
    std::vector<uint8_t> parked(STATE_SIZE);
    length = state_save(h.m, parked.data());
    Req again;
    ASSERT_EQ(state_load(again.m, parked.data(), length), nullptr);
    again.type({K_A, K_RETURN});
    again.frames(2);
    ASSERT_TRUE(again.done());
    EXPECT_EQ(again.long_at(CALL_OUT), 2u);
    EXPECT_EQ(again.read_back(2), "a\n");
}

TEST(ConRequester, ThePointerFollowsTheMouseInTheFramePictureUnlessTheHostDrawsIt)
{
    const uint32_t rgb[4] = {0xAAAAAA, 0x000000, 0xFFFFFF, 0x6688BB};
    Req h;
    h.m->paula.dmacon |= DMAF_COPEN;  // the copper runs as the boot leaves it
    h.ask(RETRY);
    amiga_mouse(h.m, 100, 100, 0, 0);
    h.frames(3);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    int x = 0, y = 0;
    ASSERT_EQ(hle_con_pointer(h.m, &x, &y), 1);
    // The mouse counts high-resolution pixels and the display position low-resolution ones, hence
    // the division by 2.
    EXPECT_EQ(x, 100 / 2 + 129);
    EXPECT_EQ(y, 100 + 44);
    // Screen pixel (sx, sy) is frame column 18 + sx, rows 38 + 2 sy and the
    // next; the cross's centre lies on the pointer's pixel, its lines are
    // low-resolution pixels (two columns) and its arms reach 5 of them out.
    const Picture screen = h.screen();
    int wrong = 0;
    // The area is larger than the cross, 10 lines and 14 columns to each side, so stray pixels
    // around it are found too.
    for (int sy = 90; sy <= 110; sy++)
        for (int sx = 86; sx <= 114; sx++) {
            // The shift rounds down: columns 100 and 101 are sprite pixel 0, 98 and 99 are -1. A
            // division would round 99 to 0 and make the centre three columns wide.
            const int ax = (sx - 100) >> 1, ay = sy - 100;  // sprite pixel relative to the centre
            const bool bar = ay == 0 && ax >= -5 && ax <= 5, stem = ax == 0 && ay >= -5 && ay <= 5;
            const uint32_t want = ax == 0 && ay == 0 ? 0xEEEECC : bar || stem ? 0xEE4444 : rgb[screen.at(sx, sy)];
            for (int row = 0; row < 2; row++) wrong += (h.m->frame[38 + 2 * sy + row][18 + sx] & 0xFFFFFF) != want;
        }
    EXPECT_EQ(wrong, 0);

    h.m->cursor_host = 1;
    amiga_mouse(h.m, 1, 0, 0, 0);
    h.frames(2);
    // The control words are cleared, so the guest's sprite vanishes, while hle_con_pointer() goes
    // on reporting the position for the host to draw at.
    EXPECT_EQ(h.long_at(h.m->hle.con.pointer_sprite + 8), 0u) << "the host draws its own pointer";
    EXPECT_EQ(hle_con_pointer(h.m, &x, &y), 1);
    EXPECT_EQ(x, 101 / 2 + 129);
}

TEST(ConRequester, SixteenLinesAndEightGadgetsAreShown)
{
    Req h;
    std::string body, gadgets;
    for (int i = 0; i < 16; i++) body += i ? "\nx" : "x";
    for (int i = 0; i < 8; i++) gadgets += i ? "|g" : "g";
    h.ask({nullptr, body, gadgets});
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.m->hle.con.req_gadgets, 8);
    EXPECT_EQ(h.m->hle.con.req_height, 8u * 16 + 52);
    // Each gadget is one character plus 16, so 24 pixels; seven gaps of 8 and the margins of 24
    // give 272.
    EXPECT_EQ(h.m->hle.con.req_width, 8u * 24 + 8 * 7 + 24);
}

}  // namespace
