// The console and the system requester. There is no console.device and no
// Workbench: the host draws a two-plane high-resolution screen in chip
// memory, one console window with a text terminal on it, and the requester
// of EasyRequestArgs, and shows the screen through its own copper list.
#include "hle_con.h"

#include "custom.h"
#include "custom_regs.h"
#include "hle_exec.h"
#include "hle_font8.h"
#include "hle_gfx.h"
#include "mem.h"

#include <cstdio>
#include <cstring>

namespace {

// The four colours of the Workbench screen.
constexpr int BACKGROUND = 0;  // grey
constexpr int BLACK = 1;       // text, dark edges
constexpr int WHITE = 2;       // light edges, title bar
constexpr int BLUE = 3;        // window title bar, cursor

constexpr int CELL = 8;                  // font cell in pixels
constexpr uint32_t TITLE_BAR_ROWS = 10;  // the screen's title bar, then its black edge
constexpr uint32_t WINDOW_BORDER = 18;   // width of a console window's right border
constexpr uint32_t REQUEST_BORDER = 4;
constexpr uint32_t CSI_PARAM_LIMIT = 100000;  // a parameter stops growing here

constexpr uint8_t CSI = 0x9B;
constexpr uint8_t ESC = 0x1B;
// Parser state of con_put, kept in ConsoleState so that a sequence may be split over two writes.
constexpr uint8_t ESC_NORMAL = 0, ESC_SEEN = 1, ESC_CSI = 2;

constexpr uint32_t LOG_KEY_CSI = 0xD0000000;  // + the command character

// Raw keys.
constexpr uint8_t KEY_RELEASE = 0x80;
constexpr uint8_t KEY_SPACE = 0x40, KEY_BACKSPACE = 0x41, KEY_ENTER = 0x43, KEY_RETURN = 0x44;
constexpr uint8_t KEY_LSHIFT = 0x60, KEY_RSHIFT = 0x61, KEY_LAMIGA = 0x66;
constexpr uint8_t KEY_V = 0x34, KEY_B = 0x35;
// It is also the distance from a key's unshifted character to its shifted one in con_keys.
constexpr uint8_t KEY_CHARACTERS = 0x40;  // codes below this give characters

// Characters of raw keys 0x00-0x3F: unshifted, then shifted; 0 = none.
constexpr char con_keys[2 * KEY_CHARACTERS] = {
    '`', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', '\\', 0, '0',
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0, '1', '2', '3',
    'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', 0, 0, '4', '5', '6',
    0, 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', 0, '.', '7', '8', '9',
    '~', '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', '|', 0, '0',
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0, '1', '2', '3',
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', 0, 0, '4', '5', '6',
    0, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?', 0, '.', '7', '8', '9',
};

// The console copper list's fixed moves.
struct CopperMove {
    uint16_t reg;
    uint16_t value;
};
// con_view writes these ahead of the plane pointers. The last four moves load the colours in the
// order BACKGROUND, BLACK, WHITE, BLUE, so a change to those numbers must be matched here.
constexpr CopperMove regs[] = {
    {DIWSTRT, 0x2C81}, {DIWSTOP, 0x2CC1}, {DIWHIGH, 0x2100}, {DDFSTRT, 0x0038}, {DDFSTOP, 0x00D8},
    {BPLCON0, 0xA200}, {BPLCON1, 0x0000}, {BPLCON2, 0x0224}, {BPLCON3, 0x0C40}, {BPLCON4, 0x0011},
    {BPL1MOD, 0xFFF8}, {BPL2MOD, 0xFFF8}, {FMODE, 0x0003},   {COLOR00, 0x0AAA}, {COLOR00 + 2, 0x0000},
    {COLOR00 + 4, 0x0FFF}, {COLOR00 + 6, 0x068B},
};
// Colours 1 and 3 of the pointer sprite. Its image has no pixel of colour 2, so register 18 is
// left alone.
constexpr CopperMove colours[] = {{COLOR00 + 2 * 17, 0x0E44}, {COLOR00 + 2 * 19, 0x0EEC}};
// Below the screen (line 300, past the wait for the end of line 255) the list
// puts the fetch mode and BPLCON3 back to their reset values: a ViewPort's list
// sets neither, so a game's screen loaded after the console's would otherwise
// be fetched 64 bits at a time.
constexpr uint32_t below_screen[] = {0xFFDFFFFE, 0x2C01FFFE};
constexpr CopperMove restore[] = {{FMODE, 0x0000}, {BPLCON3, 0x0C00}};
// A wait for a beam position that is never reached, the usual end of a copper list.
constexpr uint32_t COPPER_END = 0xFFFFFFFE;
constexpr int SPRITES = 8;

// The pointer sprite: an 11 x 11 cross, its centre pixel in colour 3.
constexpr uint32_t POINTER_CONTROL = 8;
// The block starts with zeroes, which serve as an empty image for sprites 1 to 7. Sprite 0's two
// control words follow at 8, and its image, two words a line, at 12.
constexpr uint32_t POINTER_DATA = 12;
constexpr int POINTER_LINES = 11;
constexpr int POINTER_CENTRE_LINE = 5;
// In a 16-pixel sprite line the stem is pixel 5 and the bar is pixels 0 to 10.
constexpr uint16_t POINTER_STEM = 0x0400, POINTER_BAR = 0xFFE0;
constexpr int POINTER_H_OFFSET = 123, POINTER_V_OFFSET = 39;  // screen pixel to sprite position
constexpr int DISPLAY_X_OFFSET = 129, DISPLAY_Y_OFFSET = 44;  // screen pixel to display position
// SETCLR makes a DMACON write add its bits, so neither of these two values turns off a channel
// that is already running.
constexpr uint16_t DMA_WORKBENCH = SETCLR | DMAF_DMAEN | DMAF_BPLEN;
constexpr uint16_t DMA_POINTER = SETCLR | DMAF_SPREN;

// The requester.
constexpr int REQ_LINES_MAX = 16;
constexpr size_t REQ_TITLE_MAX = 63, REQ_BODY_MAX = 511, REQ_GADGET_TEXT_MAX = 255;
// Stands for a pointer over no gadget as well as for a press that began outside them.
constexpr uint8_t REQ_NONE = 255;
constexpr int REQ_GADGET_HEIGHT = 14;
constexpr size_t REQ_SUMMARY_MAX = 159;

ConsoleState *con(Machine *m)
{
    return &m->hle.con;
}

// The Workbench screen's planes in host memory, or null when the screen is
// closed or its address (from a save state) is not wholly in chip RAM.
uint8_t *screen(Machine *m)
{
    uint32_t planes = con(m)->planes;
    if (!planes) return nullptr;
    // Both ends are looked up because only a distance of exactly the planes' size shows that the
    // range is one piece of host memory. The drawing code then indexes from the first byte without
    // further lookups.
    uint8_t *first = mem_ram(m, planes);
    uint8_t *last = mem_ram(m, planes + 2 * CON_PLANE_BYTES - 1);
    if (!first || !last || last < first || (size_t)(last - first) != 2 * CON_PLANE_BYTES - 1) return nullptr;
    return first;
}

// Pixels off the screen are dropped, so callers may draw shapes that hang over an edge. Both
// planes are written, so the old colour does not show through.
void put_pixel(uint8_t *s, int x, int y, int colour)
{
    if (x < 0 || y < 0 || x >= (int)CON_SCREEN_WIDTH || y >= (int)CON_SCREEN_HEIGHT) return;
    // For x = 13, y = 2 this is byte 1 of the third row, and the mask is 0x80 >> 5 = 0x04.
    uint32_t at = (uint32_t)y * CON_ROW_BYTES + (uint32_t)x / 8;
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    s[at] = colour & 1 ? s[at] | bit : s[at] & ~bit;
    // Bit 1 of the colour goes to the second plane: WHITE (2) clears the pixel in the first plane
    // and sets it here.
    s[at + CON_PLANE_BYTES] = colour & 2 ? s[at + CON_PLANE_BYTES] | bit : s[at + CON_PLANE_BYTES] & ~bit;
}

int get_pixel(const uint8_t *s, int x, int y)
{
    if (x < 0 || y < 0 || x >= (int)CON_SCREEN_WIDTH || y >= (int)CON_SCREEN_HEIGHT) return BACKGROUND;
    uint32_t at = (uint32_t)y * CON_ROW_BYTES + (uint32_t)x / 8;
    int shift = 7 - (x & 7);
    return (s[at] >> shift & 1) | (s[at + CON_PLANE_BYTES] >> shift & 1) << 1;
}

// Takes 64 bits so that a sum of 32-bit fields can be limited before it is narrowed to int.
int clamp(int64_t v, int low, int high)
{
    return v < low ? low : v > high ? high : (int)v;
}

// The rectangle x0..x1, y0..y1 (inclusive, clipped to the screen) in a colour.
void fill(Machine *m, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int colour)
{
    uint8_t *s = screen(m);
    if (!s) return;
    // Each limit may go one step past the screen, so a rectangle wholly outside gives an empty
    // loop instead of a line along the edge: x0 = -10, x1 = -5 becomes left 0, right -1.
    int left = clamp(x0, 0, CON_SCREEN_WIDTH), right = clamp(x1, -1, CON_SCREEN_WIDTH - 1);
    int top = clamp(y0, 0, CON_SCREEN_HEIGHT), bottom = clamp(y1, -1, CON_SCREEN_HEIGHT - 1);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) put_pixel(s, x, y, colour);
}

void outline(Machine *m, int x0, int y0, int x1, int y1, int colour)
{
    fill(m, x0, y0, x1, y0, colour);
    fill(m, x0, y1, x1, y1, colour);
    fill(m, x0, y0, x0, y1, colour);
    fill(m, x1, y0, x1, y1, colour);
}

// Declared early because con_window uses it, while its definition below uses con_glyph.
void text(Machine *m, int x, int y, const char *s, size_t n);

}  // namespace

// A glyph at (x, y): opaque (set bits colour 1, clear bits colour 0) or
// transparent (set bits colour 1 only).
void con_glyph(Machine *m, int x, int y, uint8_t ch, bool opaque)
{
    uint8_t *s = screen(m);
    if (!s) return;
    const uint8_t *glyph = hle_font8_glyph(ch);
    for (int row = 0; row < CELL; row++)
        for (int col = 0; col < CELL; col++) {
            // Bit 7 of a glyph row is its leftmost pixel.
            bool set = glyph[row] >> (7 - col) & 1;
            if (set) put_pixel(s, x + col, y + row, BLACK);
            else if (opaque) put_pixel(s, x + col, y + row, BACKGROUND);
        }
}

// The depth gadget's image: two overlapping rectangles, the front one white.
void con_depth_image(Machine *m, int x, int y)
{
    // The rear outline comes first, so that the front rectangle hides the part it overlaps. The
    // image takes 15 by 7 pixels.
    outline(m, x, y, x + 10, y + 4, BLACK);
    fill(m, x + 4, y + 2, x + 14, y + 6, WHITE);
    outline(m, x + 4, y + 2, x + 14, y + 6, BLACK);
}

// A Workbench-style window frame with its title bar and depth gadget.
void con_window(Machine *m, int l, int t, int r, int b, int w, const char *title)
{
    // Painted from back to front: the whole frame in blue, then the light and dark edges, then the
    // inside in the background colour, and last the title and gadget over the bar. Changing the
    // order would cover earlier parts.
    fill(m, l, t, r, b, BLUE);
    fill(m, l, t, r, t, WHITE);
    fill(m, l, t, l, b, WHITE);
    fill(m, r, t + 1, r, b, BLACK);
    fill(m, l + 1, b, r, b, BLACK);
    fill(m, l + 3, t + 10, r, t + 10, BLACK);
    fill(m, l + 3, t + 11, l + 3, b - 2, BLACK);
    fill(m, r - w + 1, t + 11, r - w + 1, b - 2, WHITE);
    fill(m, l + 4, b - 1, r - w + 1, b - 1, WHITE);
    // The inside runs from l + 4 to r - w and from t + 11 to b - 3. hle_con_open computes its text
    // area from the same margins, so the two must change together.
    fill(m, l + 4, t + 11, r - w, b - 3, BACKGROUND);
    text(m, l + 5, t + 1, title, strlen(title));
    fill(m, r - 23, t + 1, r - 23, t + 9, BLACK);
    fill(m, r - 22, t + 1, r - 22, t + 9, WHITE);
    con_depth_image(m, r - 18, t + 2);
}

namespace {

// Transparent text, 8 pixels per character.
void text(Machine *m, int x, int y, const char *s, size_t n)
{
    for (size_t k = 0; k < n; k++) con_glyph(m, x + CELL * (int)k, y, (uint8_t)s[k], false);
}

// A copper move is two words, the register and then the value. `at` advances by 4 so that calls
// can follow one another.
void copper_move(Machine *m, uint32_t *at, uint32_t reg, uint16_t value)
{
    hle_w16(m, *at, (uint16_t)reg);
    hle_w16(m, *at + 2, value);
    *at += 4;
}

// The high word of the address goes to the first register and the low word to the one 2 bytes
// later.
void copper_pointer(Machine *m, uint32_t *at, uint32_t reg, uint32_t address)
{
    copper_move(m, at, reg, (uint16_t)(address >> 16));
    copper_move(m, at, reg + 2, (uint16_t)address);
}

}  // namespace

// The Workbench screen's copper list and View (loading it is the caller's).
void con_view(Machine *m)
{
    // The list is rewritten from its start on each call. con_workbench calls this before any
    // pointer exists; hle_con_request calls it again after pointer_block, which is how the sprite
    // moves get into the list.
    const ConsoleState *s = con(m);
    uint32_t at = s->coplist;
    for (const CopperMove &move : regs) copper_move(m, &at, move.reg, move.value);
    copper_pointer(m, &at, bplpth(0), s->planes);
    copper_pointer(m, &at, bplpth(1), s->planes + CON_PLANE_BYTES);
    if (s->pointer_sprite) {
        for (const CopperMove &move : colours) copper_move(m, &at, move.reg, move.value);
        copper_pointer(m, &at, sprpth(0), s->pointer_sprite + POINTER_CONTROL);
        // The unused sprites read the zero control words at the start of the block and so show
        // nothing once sprite DMA is on.
        for (int sprite = 1; sprite < SPRITES; sprite++) copper_pointer(m, &at, sprpth(sprite), s->pointer_sprite);
    }
    for (uint32_t wait : below_screen) {
        hle_w32(m, at, wait);
        at += 4;
    }
    for (const CopperMove &move : restore) copper_move(m, &at, move.reg, move.value);
    hle_w32(m, at, COPPER_END);
    at += 4;
    // The CprList and the View share the allocation with the list, at fixed offsets, so a longer
    // list must still end before them.
    uint32_t cpr = s->coplist + CON_CPRLIST_OFFSET;
    hle_gfx_init_view(m, s->view);
    hle_w32(m, s->view + V_LOFCPRLIST, cpr);
    hle_w32(m, cpr, 0);
    hle_w32(m, cpr + CPR_START, s->coplist);
    // The count is in instructions of 4 bytes and includes the end instruction, since `at` has
    // already moved past it.
    hle_w16(m, cpr + CPR_MAXCOUNT, (uint16_t)((at - s->coplist) / 4));
}

// Opens the Workbench screen once: 1 when it is open, 0 after a fatal error.
int con_workbench(Machine *m)
{
    ConsoleState *s = con(m);
    // A non-zero `planes` marks the screen as open, so hle_con_open and hle_con_request can both
    // call this and the first call does the work.
    if (s->planes) return 1;
    uint32_t planes = hle_alloc(m, CON_SCREEN_ALLOC, MEMF_CHIP | MEMF_CLEAR, 0);
    // The second allocation is tried only if the first succeeded, so a zero `list` covers both
    // failures, and planes already obtained are given back.
    uint32_t list = planes ? hle_alloc(m, CON_COPLIST_ALLOC, MEMF_CHIP | MEMF_CLEAR, 0) : 0;
    if (!list) {
        if (planes) hle_free(m, planes, CON_SCREEN_ALLOC);
        amiga_fatal(m, "console: no chip memory for the Workbench screen");
        return 0;
    }
    // The planes must start on a multiple of 8 for the 64-bit fetch: 0x1234 becomes 0x1238. The
    // allocation therefore needs up to 7 bytes more than the planes. The field is set before the
    // drawing below because fill finds the screen through it.
    s->planes = (planes + 7) & ~7u;
    s->coplist = list;
    s->view = list + CON_VIEW_OFFSET;
    const int right = CON_SCREEN_WIDTH - 1;
    fill(m, 0, 0, right, TITLE_BAR_ROWS - 1, WHITE);
    fill(m, 0, TITLE_BAR_ROWS, right, TITLE_BAR_ROWS, BLACK);
    static const char title[] = "Workbench Screen";
    text(m, 5, 1, title, sizeof title - 1);
    fill(m, 618, 0, 638, TITLE_BAR_ROWS - 1, BACKGROUND);
    fill(m, right, 0, right, TITLE_BAR_ROWS - 1, BLACK);
    con_depth_image(m, 621, 2);
    // The list and View are completed before they are loaded, and bitplane DMA is turned on last.
    con_view(m);
    hle_gfx_load_view(m, s->view);
    custom_write(m, DMACON, DMA_WORKBENCH, 0);
    amiga_logf(m, "console: the Workbench screen is open");
    return 1;
}

// ---------------------------------------------------------------------------
// The terminal.

namespace {

void cell(Machine *m, uint32_t col, uint32_t row, int colour)
{
    const ConsoleState *s = con(m);
    // The 64-bit arithmetic keeps odd values of a save state from wrapping; fill then clips the
    // result.
    int64_t x = (int64_t)s->text_x + CELL * (int64_t)col, y = (int64_t)s->text_y + CELL * (int64_t)row;
    fill(m, x, y, x + CELL - 1, y + CELL - 1, colour);
}

// The cursor is a block painted over its cell, not an overlay. Code that moves the position or
// scrolls therefore first calls this with false, which paints the cell in the background colour,
// and afterwards with true.
void cursor(Machine *m, bool show)
{
    const ConsoleState *s = con(m);
    // After a full row the column equals `columns` until the next character wraps it. No cell
    // belongs to that position, so nothing is painted.
    if (!s->open || s->col >= s->columns) return;
    // Hiding ignores cursor_on; only showing depends on it.
    if (show && !s->cursor_on) return;
    cell(m, s->col, s->row, show ? BLUE : BACKGROUND);
}

// The text area moves up by one line; the last line becomes background.
void con_scroll(Machine *m)
{
    ConsoleState *s = con(m);
    uint8_t *screen_bytes = screen(m);
    int left = clamp(s->text_x, 0, CON_SCREEN_WIDTH);
    int right = clamp((int64_t)s->text_x + CELL * (int64_t)s->columns - 1, -1, CON_SCREEN_WIDTH - 1);
    int top = clamp(s->text_y, 0, CON_SCREEN_HEIGHT);
    int64_t bottom = (int64_t)s->text_y + CELL * (int64_t)s->lines - 1;
    int last = clamp(bottom, -1, CON_SCREEN_HEIGHT - 1);
    // Whole bytes of both planes move at once; only the partial bytes at the
    // area's edges go pixel by pixel (a full window scrolls on every line).
    const int first_byte = (left + 7) / 8, end_byte = (right + 1) / 8;  // bytes wholly inside the area
    if (screen_bytes)
        for (int y = top; y + CELL <= last; y++) {
            if (first_byte < end_byte) {
                for (uint32_t plane = 0; plane < 2; plane++) {
                    uint8_t *row = screen_bytes + plane * CON_PLANE_BYTES + (uint32_t)y * CON_ROW_BYTES;
                    // Rows are handled from the top down, so the source, 8 rows lower, still holds
                    // its old pixels. The two ranges lie in different rows and cannot overlap.
                    memcpy(row + first_byte, row + CELL * CON_ROW_BYTES + first_byte, (size_t)(end_byte - first_byte));
                }
            }
            for (int x = left; x <= right; x++) {
                // Jumps over the bytes already copied. With left = 4 and right = 619, bytes 1 to
                // 76 are copied whole, pixels 4 to 7 go singly, and x then jumps from 8 to 616 for
                // the last four.
                if (first_byte < end_byte && x == 8 * first_byte) x = 8 * end_byte;
                // When the area ends on a byte boundary, the jump lands beyond the right edge and
                // no pixel is left.
                if (x > right) break;
                put_pixel(screen_bytes, x, y, get_pixel(screen_bytes, x, y + CELL));
            }
        }
    fill(m, left, bottom - CELL + 1, right, bottom, BACKGROUND);
    // The cursor row is pulled back here, since line_feed has already moved it past the last line.
    s->row = s->lines ? s->lines - 1 : 0;
}

void line_feed(Machine *m)
{
    ConsoleState *s = con(m);
    // A line feed also returns to the first column, so text needs no carriage return before it.
    s->col = 0;
    s->row += 1;
    if (s->row >= s->lines) con_scroll(m);
}

// Spaces (background) from the cursor to the end of its row, and over every
// later row with `below`.
void clear_from_cursor(Machine *m, bool below)
{
    const ConsoleState *s = con(m);
    // With the column past the end of a full row there is nothing to clear in that row, but the
    // rows below may still be cleared.
    if (s->col < s->columns && s->row < s->lines) {
        int64_t x = (int64_t)s->text_x + CELL * (int64_t)s->col, y = (int64_t)s->text_y + CELL * (int64_t)s->row;
        fill(m, x, y, (int64_t)s->text_x + CELL * (int64_t)s->columns - 1, y + CELL - 1, BACKGROUND);
    }
    if (below && s->row + 1 < s->lines)
        fill(m, s->text_x, (int64_t)s->text_y + CELL * ((int64_t)s->row + 1),
             (int64_t)s->text_x + CELL * (int64_t)s->columns - 1, (int64_t)s->text_y + CELL * (int64_t)s->lines - 1,
             BACKGROUND);
}

void csi_command(Machine *m, uint8_t ch)
{
    ConsoleState *s = con(m);
    const uint32_t p0 = s->csi_count ? s->csi_params[0] : 0;
    const uint32_t p1 = s->csi_count > 1 ? s->csi_params[1] : 0;
    // A missing count and a count of 0 both mean 1 for the cursor movements.
    const uint32_t n = p0 ? p0 : 1;
    // The tests for zero keep the unsigned subtraction from wrapping to a huge limit.
    const uint32_t last_row = s->lines ? s->lines - 1 : 0, last_col = s->columns ? s->columns - 1 : 0;
    switch (ch) {
    // Movements stop at the edges and do not scroll: from row 5 a count of 3 gives row 2, from row
    // 2 it gives row 0.
    case 'A': s->row = s->row > n ? s->row - n : 0; break;
    case 'B': s->row = s->row + n < last_row ? s->row + n : last_row; break;
    case 'C': s->col = s->col + n < last_col ? s->col + n : last_col; break;
    case 'D': s->col = s->col > n ? s->col - n : 0; break;
    case 'H':
        // Positions in the sequence count from 1: parameters 5 and 10 give row 4, column 9. A
        // missing parameter, 0 and 1 all give the first row or column.
        s->row = p0 > 1 ? (p0 - 1 < last_row ? p0 - 1 : last_row) : 0;
        s->col = p1 > 1 ? (p1 - 1 < last_col ? p1 - 1 : last_col) : 0;
        break;
    case 'J': clear_from_cursor(m, true); break;
    case 'K': clear_from_cursor(m, false); break;
    case 'p':
        // The command needs the space before its letter. With no parameter or a non-zero one the
        // cursor is on, with 0 it is off; the change shows when hle_con_write paints the cursor at
        // its end.
        if (s->csi_space) s->cursor_on = s->csi_count == 0 || p0 != 0;
        break;
    // Adding the character gives each unknown command a log key of its own.
    default: amiga_log_once(m, LOG_KEY_CSI + ch, "console: CSI sequence ending '%c' ignored", ch); break;
    }
}

// Only the first parameter is cleared here; csi_byte clears each later one when a semicolon opens
// it.
void csi_begin(ConsoleState *s)
{
    s->csi_count = 0;
    s->csi_params[0] = 0;
    s->csi_space = 0;
    s->esc = ESC_CSI;
}

void csi_byte(Machine *m, uint8_t ch)
{
    ConsoleState *s = con(m);
    if (s->csi_count > CON_CSI_PARAMS) s->csi_count = CON_CSI_PARAMS;  // a save state's value
    if (ch >= '0' && ch <= '9') {
        if (s->csi_count == 0) s->csi_count = 1;
        uint32_t &p = s->csi_params[s->csi_count - 1];
        // The limit is tested before the multiplication, so a parameter can reach 99999 * 10 + 9 =
        // 999999 at most and cannot overflow, however many digits follow.
        if (p < CSI_PARAM_LIMIT) p = p * 10 + (uint32_t)(ch - '0');
    } else if (ch == ';') {
        // A leading semicolon leaves the first parameter at 0 and opens the second, so ";10H" goes
        // to row 0, column 9.
        if (s->csi_count == 0) {
            s->csi_count = 2;
            s->csi_params[1] = 0;
        } else if (s->csi_count < CON_CSI_PARAMS) {
            // A separator with no slot left is dropped, which keeps the index within csi_params.
            s->csi_params[s->csi_count] = 0;
            s->csi_count += 1;
        }
    } else if (ch == ' ') {
        s->csi_space = 1;
    } else {
        // A byte that is no digit, semicolon or space ends the sequence and is taken as its
        // command.
        s->esc = ESC_NORMAL;
        csi_command(m, ch);
    }
}

// One byte of output. The state is tested first, because inside a sequence even control codes
// belong to it. ESC followed by '[' starts the same parser as the single byte CSI; another byte
// after ESC is swallowed.
void con_put(Machine *m, uint8_t ch)
{
    ConsoleState *s = con(m);
    if (s->esc == ESC_CSI) return csi_byte(m, ch);
    if (s->esc == ESC_SEEN) {
        if (ch == '[') csi_begin(s);
        else s->esc = ESC_NORMAL;
        return;
    }
    s->esc = ESC_NORMAL;
    switch (ch) {
    case CSI: csi_begin(s); return;
    case ESC: s->esc = ESC_SEEN; return;
    // Moves left without erasing and stops at the first column.
    case 0x08: s->col = s->col ? s->col - 1 : 0; return;
    case 0x09: {
        // The next multiple of 8: column 3 goes to 8, column 8 to 16. The cells passed over are
        // not painted.
        uint32_t next = (s->col / 8 + 1) * 8;
        if (next < s->columns) s->col = next;
        else line_feed(m);
        return;
    }
    case 0x0A: line_feed(m); return;
    case 0x0B: s->row = s->row ? s->row - 1 : 0; return;
    case 0x0C:
        fill(m, s->text_x, s->text_y, (int64_t)s->text_x + CELL * (int64_t)s->columns - 1,
             (int64_t)s->text_y + CELL * (int64_t)s->lines - 1, BACKGROUND);
        s->col = 0;
        s->row = 0;
        return;
    case 0x0D: s->col = 0; return;
    default: break;
    }
    // The remaining control codes of both ranges have no effect and no glyph is drawn for them.
    if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) return;
    // The wrap waits for the next character instead of happening when the row fills. A line of
    // exactly `columns` characters followed by a line feed thus leaves no empty row.
    if (s->col >= s->columns) line_feed(m);
    con_glyph(m, (int)((int64_t)s->text_x + CELL * (int64_t)s->col), (int)((int64_t)s->text_y + CELL * (int64_t)s->row),
              ch, true);
    s->col += 1;
}

}  // namespace

int hle_con_open(Machine *m, const char *name)
{
    ConsoleState *s = con(m);
    if (s->open) {
        amiga_fatal(m, "console: a second CON: window (\"%.255s\") is not implemented", name);
        return 0;
    }
    int x, y, width, height, used = -1;
    // The final %n is stored only if the text matched up to the last slash and does not count as a
    // match, so `used` tells a complete prefix from a partial one. For "CON:0/20/640/180/Shell" it
    // is 13 and the title starts at offset 17.
    if (strlen(name) < 4 || sscanf(name + 4, "%d/%d/%d/%d/%n", &x, &y, &width, &height, &used) != 4 || used < 0) {
        amiga_fatal(m, "console: \"%.255s\" is not CON:x/y/width/height/title", name);
        return 0;
    }
    const char *title = name + 4 + used;
    // The fit is tested by subtraction because x + width could overflow with huge numbers; the
    // lower limits on width and height come first and keep the subtraction in range. The limit on
    // y keeps the window below the screen's title bar and its edge.
    if (!(x >= 0 && y > (int)TITLE_BAR_ROWS && width >= 30 && height > 20 && x <= (int)CON_SCREEN_WIDTH - width &&
          y <= (int)CON_SCREEN_HEIGHT - height)) {
        amiga_fatal(m, "console: the window of \"%.255s\" does not fit the Workbench screen", name);
        return 0;
    }
    if (!con_workbench(m)) return 0;
    const int r = x + width - 1, b = y + height - 1;
    con_window(m, x, y, r, b, WINDOW_BORDER, title);
    // The separator, the zoom gadget and the sizing gadget.
    fill(m, r - 46, y + 1, r - 46, y + 9, BLACK);
    fill(m, r - 45, y + 1, r - 45, y + 9, WHITE);
    outline(m, r - 40, y + 2, r - 28, y + 8, BLACK);
    fill(m, r - 39, y + 3, r - 34, y + 5, WHITE);
    fill(m, r - 17, b - 9, r - 1, b - 9, WHITE);
    // Six rows aligned at r - 4, 11 pixels wide at the top and 2 fewer on each row down. The black
    // line drawn next covers the last one.
    for (int row = b - 7, wide = 11; row <= b - 2; row++, wide -= 2) fill(m, r - 4 - wide + 1, row, r - 4, row, WHITE);
    fill(m, r - 14, b - 2, r - 4, b - 2, BLACK);
    // Set before the cursor is shown, since cursor does nothing without an open window.
    s->open = 1;
    s->win_left = (uint32_t)x;
    s->win_top = (uint32_t)y;
    s->win_right = (uint32_t)r;
    s->win_bottom = (uint32_t)b;
    s->text_x = (uint32_t)x + 4;
    s->text_y = (uint32_t)y + 11;
    // The inside is width - 22 by height - 14 pixels, and a remainder smaller than a cell stays
    // unused: a window of 640 x 200 has 618 / 8 = 77 columns and 186 / 8 = 23 lines.
    s->columns = (uint32_t)(width - 22) / CELL;
    s->lines = (uint32_t)(height - 14) / CELL;
    s->col = s->row = 0;
    s->line_len = 0;
    s->esc = ESC_NORMAL;
    s->line_ready = 0;
    s->cursor_on = 1;
    cursor(m, true);
    amiga_logf(m, "console: window %d,%d %dx%d \"%.255s\", %u columns and %u lines", x, y, width, height, title,
               s->columns, s->lines);
    return 1;
}

void hle_con_write(Machine *m, uint32_t address, uint32_t length)
{
    if (!con(m)->open) return;
    // The cursor is taken away once for the whole write and painted again at the end, so con_put
    // need not care about it while it moves and scrolls.
    cursor(m, false);
    for (uint32_t i = 0; i < length && hle_step(m); i++) con_put(m, hle_r8(m, address + i));
    cursor(m, true);
}

void hle_con_close(Machine *m)
{
    ConsoleState *s = con(m);
    if (!s->open) return;
    // The area is painted in the background colour; the screen itself stays open.
    fill(m, s->win_left, s->win_top, s->win_right, s->win_bottom, BACKGROUND);
    s->open = 0;
}

namespace {

// Moves up to `length` bytes of the typed line to emulated memory.
uint32_t deliver(Machine *m, uint32_t address, uint32_t length)
{
    ConsoleState *s = con(m);
    if (s->line_len > CON_LINE_MAX) s->line_len = CON_LINE_MAX;  // a save state's value
    uint32_t n = length < s->line_len ? length : s->line_len;
    for (uint32_t i = 0; i < n; i++) hle_w8(m, address + i, (uint8_t)s->line_buf[i]);
    // The rest of the line moves to the front and line_ready stays set, so the next read continues
    // at once: a read of 4 from a line of 10 bytes leaves 6.
    memmove(s->line_buf, s->line_buf + n, s->line_len - n);
    s->line_len -= n;
    if (s->line_len == 0) s->line_ready = 0;
    return n;
}

}  // namespace

int32_t hle_con_read(Machine *m, uint32_t address, uint32_t length)
{
    ConsoleState *s = con(m);
    if (!s->open) {
        amiga_fatal(m, "console: Read with no CON: window open");
        return 0;
    }
    // Without a finished line the read is noted and -1 returned. hle_con_park later completes it
    // with the address and length kept here.
    if (!s->line_ready) {
        s->read_buf = address;
        s->read_len = length;
        s->waiting = 1;
        return -1;
    }
    return (int32_t)deliver(m, address, length);
}

int hle_con_park(Machine *m)
{
    ConsoleState *s = con(m);
    // 1 means still waiting. Otherwise the byte count goes to the registers and hle_rts returns to
    // the caller, as if the read had just finished.
    if (!s->line_ready) return 1;
    s->waiting = 0;
    uint32_t n = deliver(m, s->read_buf, s->read_len);
    m->cpu.d[0] = m->cpu.d[1] = n;
    hle_rts(m);
    return 0;
}

// ---------------------------------------------------------------------------
// The requester.

namespace {

bool key_down(const Machine *m, uint8_t code)
{
    // One bit per key: code 0x66 is bit 6 of byte 12.
    return m->hle.matrix[code >> 3] >> (code & 7) & 1;
}

// Only records the answer; hle_con_request_park closes the requester and passes it on. Values are
// 0 for the rightmost gadget, 1 and up from the left, and -1 for an inserted disk.
void answer(ConsoleState *s, int32_t value)
{
    s->req_answer = value;
    s->req_answered = 1;
}

bool request_waiting(const ConsoleState *s)
{
    // req_save is non-zero from the display of a requester until it is closed, so these two fields
    // separate waiting from answered but still on the screen.
    return s->req_save && !s->req_answered;
}

void con_pointer(Machine *m, bool show)
{
    const ConsoleState *s = con(m);
    if (!s->pointer_sprite) return;
    uint16_t first = 0, second = 0;
    // Zero control words make an empty sprite. They are also used while cursor_host is set.
    if (show && !m->cursor_host) {
        // Sprite positions count two screen pixels as one horizontally. The vertical offset is the
        // display's 44 less 5, so the centre line of the cross, not its top, lies on pointer_y.
        uint32_t h = s->pointer_x / 2 + POINTER_H_OFFSET, v = s->pointer_y + POINTER_V_OFFSET;
        uint32_t stop = v + POINTER_LINES;
        // The ninth bits of the lines and the lowest horizontal bit go to the second word. Pointer
        // (100, 50) gives h = 173, v = 89, stop = 100 and the words 0x5956 and 0x6401.
        first = (uint16_t)((v & 0xFF) << 8 | (h >> 1 & 0xFF));
        second = (uint16_t)((stop & 0xFF) << 8 | (v >> 8 & 1) << 2 | (stop >> 8 & 1) << 1 | (h & 1));
    }
    hle_w16(m, s->pointer_sprite + POINTER_CONTROL, first);
    hle_w16(m, s->pointer_sprite + POINTER_CONTROL + 2, second);
}

int pointer_block(Machine *m)
{
    ConsoleState *s = con(m);
    // The block is made once and kept for later requesters.
    if (s->pointer_sprite) return 1;
    uint32_t block = hle_alloc(m, CON_POINTER_BYTES, MEMF_CHIP | MEMF_CLEAR, 0);
    if (!block) {
        amiga_fatal(m, "intuition: no chip memory for the pointer");
        return 0;
    }
    for (int line = 0; line < POINTER_LINES; line++) {
        bool centre = line == POINTER_CENTRE_LINE;
        // The first word gives bit 0 of the colour and the second bit 1, so in the centre line
        // only the crossing pixel has both and becomes colour 3. The cleared words after the last
        // line end the sprite.
        hle_w16(m, block + POINTER_DATA + 4 * (uint32_t)line, centre ? POINTER_BAR : POINTER_STEM);
        hle_w16(m, block + POINTER_DATA + 4 * (uint32_t)line + 2, centre ? POINTER_STEM : 0);
    }
    s->pointer_sprite = block;
    return 1;
}

// Plane 0 then plane 1 of the requester's rectangle to or from the save buffer.
void save_pixels(Machine *m, bool restore)
{
    const ConsoleState *s = con(m);
    uint8_t *bytes = screen(m);
    if (!bytes) return;
    // The requester sits in the top left corner and its width is a multiple of 8, so whole bytes
    // are enough. Sizes are limited to the screen.
    uint32_t width = s->req_width / 8 < CON_ROW_BYTES ? s->req_width / 8 : CON_ROW_BYTES;
    uint32_t height = s->req_height < CON_SCREEN_HEIGHT ? s->req_height : CON_SCREEN_HEIGHT;
    uint32_t at = s->req_save;
    for (uint32_t plane = 0; plane < 2; plane++)
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++, at++) {
                uint8_t &pixel = bytes[plane * CON_PLANE_BYTES + y * CON_ROW_BYTES + x];
                if (restore) pixel = hle_r8(m, at);
                else hle_w8(m, at, pixel);
            }
}

// The text formatted by RawDoFmt's formatter, cut at `max` characters; false
// when the machine stopped.
bool formatted(Machine *m, uint32_t format, uint32_t data, char *out, size_t max, uint32_t *next)
{
    uint32_t length = 0;
    uint32_t block = hle_fmt(m, format, data, &length, next);
    if (!block) return false;
    size_t n = 0;
    // `length` counts the terminating zero, which is not copied: a length of 6 gives 5 characters.
    // The block is released here in full even if the text was cut.
    for (; n < max && n + 1 < length; n++) out[n] = (char)hle_r8(m, block + (uint32_t)n);
    out[n] = 0;
    hle_free(m, block, length);
    return true;
}

// Splits `text` in place at each `separator`: the number of pieces, or -1
// for more than `max`.
int split(char *text, char separator, const char **pieces, int max)
{
    // The pieces point into `text`, which must live as long as they do. Empty text gives one empty
    // piece, so a successful result is at least 1 and callers may use count - 1.
    int count = 0;
    for (char *p = text;;) {
        if (count == max) return -1;
        pieces[count++] = p;
        char *end = strchr(p, separator);
        if (!end) return count;
        *end = 0;
        p = end + 1;
    }
}

void summary_add(char *out, size_t *used, const char *piece)
{
    // Text beyond the limit is dropped; `out` needs one byte more than the limit for the zero.
    for (; *piece && *used < REQ_SUMMARY_MAX; piece++) out[(*used)++] = *piece;
    out[*used] = 0;
}

}  // namespace

int hle_con_request(Machine *m, uint32_t window, uint32_t easy, uint32_t idcmp, uint32_t args)
{
    ConsoleState *s = con(m);
    // Read before con_workbench, which may load its own View and so hide which one was shown.
    const uint32_t old_view = hle_r32(m, HLE_GFX_BASE + GB_ACTIVIEW);
    if (window) {
        amiga_fatal(m, "EasyRequestArgs on a window's screen is not implemented (only the Workbench screen)");
        return 0;
    }
    if (s->req_save) {
        amiga_fatal(m, "EasyRequestArgs: a second requester is not implemented");
        return 0;
    }
    if (idcmp && (hle_r32(m, idcmp) & ~IDCMP_DISKINSERTED)) {
        amiga_fatal(m, "EasyRequestArgs: IDCMP flags 0x%08X are not implemented (only IDCMP_DISKINSERTED)",
                    hle_r32(m, idcmp));
        return 0;
    }
    char title[REQ_TITLE_MAX + 1] = "System Request";
    if (uint32_t at = hle_r32(m, easy + ES_TITLE)) {
        size_t n = 0;
        for (uint8_t ch; n < REQ_TITLE_MAX && (ch = hle_r8(m, at + (uint32_t)n)) != 0; n++) title[n] = (char)ch;
        title[n] = 0;
    }
    char body[REQ_BODY_MAX + 1], labels_text[REQ_GADGET_TEXT_MAX + 1];
    uint32_t next = args, after = 0;
    // `next` receives the place in the arguments after those the body used, and the gadget format
    // continues from there.
    if (!formatted(m, hle_r32(m, easy + ES_TEXTFORMAT), args, body, REQ_BODY_MAX, &next)) return 0;
    if (!formatted(m, hle_r32(m, easy + ES_GADGETFORMAT), next, labels_text, REQ_GADGET_TEXT_MAX, &after)) return 0;
    const char *lines[REQ_LINES_MAX], *labels[REQ_GADGETS_MAX];
    int line_count = split(body, '\n', lines, REQ_LINES_MAX);
    int n = split(labels_text, '|', labels, REQ_GADGETS_MAX);
    if (line_count < 0 || n < 0) {
        amiga_fatal(m, "EasyRequestArgs: more than %d lines or %d gadgets is not implemented", REQ_LINES_MAX,
                    REQ_GADGETS_MAX);
        return 0;
    }
    int gadget_w[REQ_GADGETS_MAX], total = 0, longest = 0;
    // A label has 8 pixels of margin on each side: "Retry" gives 5 * 8 + 16 = 56.
    for (int i = 0; i < n; i++) total += gadget_w[i] = CELL * (int)strlen(labels[i]) + 16;
    for (int i = 0; i < line_count; i++) longest = (int)strlen(lines[i]) > longest ? (int)strlen(lines[i]) : longest;
    // The wider of the gadget row, with at least 8 pixels between gadgets, and the longest line.
    // For "Retry|Cancel" under a line of 20 characters that is the larger of 56 + 64 + 8 = 128 and
    // 160, and the margins make it 184.
    int width = total + CELL * (n - 1) > CELL * longest ? total + CELL * (n - 1) : CELL * longest;
    width += 24;
    int title_width = CELL * (int)strlen(title) + 31;
    if (width < title_width) width = title_width;
    // Rounded up to whole bytes, as save_pixels copies bytes and not pixels.
    width = (width + 7) / 8 * 8;
    const int height = CELL * line_count + 52;
    if (width > (int)CON_SCREEN_WIDTH) {
        amiga_fatal(m, "EasyRequestArgs: a %d x %d requester does not fit the Workbench screen", width, height);
        return 0;
    }
    if (!con_workbench(m)) return 0;
    // Two planes of the rectangle: 184 x 68 takes 23 * 68 * 2 = 3128 bytes. hle_con_request_park
    // computes the same size from req_width and req_height to free it.
    uint32_t save = hle_alloc(m, (uint32_t)(width / 8 * height * 2), MEMF_PUBLIC, 0);
    if (!save) {
        amiga_fatal(m, "EasyRequestArgs: no memory for the requester");
        return 0;
    }
    s->req_save = save;
    s->req_idcmp = idcmp;
    s->req_answered = 0;
    s->req_answer = 0;
    s->req_gadgets = (uint8_t)n;
    s->req_old_view = old_view;
    // The old View is loaded again only if it was a different one.
    s->req_restore = old_view != s->view;
    s->req_width = (uint32_t)width;
    s->req_height = (uint32_t)height;
    // Must come before con_view, which adds the sprite moves only when the pointer block exists.
    if (!pointer_block(m)) return 0;
    con_view(m);
    hle_gfx_load_view(m, s->view);
    custom_write(m, DMACON, DMA_POINTER, 0);
    // The pixels have to be saved before the first drawing over them.
    save_pixels(m, false);
    con_window(m, 0, 0, width - 1, height - 1, REQUEST_BORDER, title);
    for (int i = 0; i < line_count; i++) text(m, 12, 19 + CELL * i, lines[i], strlen(lines[i]));
    // The text starts at row 19 with 8 rows a line, and 8 free rows follow before the gadgets.
    const int top = CELL * line_count + 27;
    s->req_gadget_top = (uint32_t)top;
    int x = n == 1 ? (width - gadget_w[0]) / 2 : 12;
    // The free width is shared between the gadgets: 184 - 120 - 24 = 40 for two of them, so after
    // x = 12 and width 56 the second starts at 108.
    const int gap = n > 1 ? (width - total - 24) / (n - 1) : 0;
    for (int i = 0; i < n; i++) {
        // The last gadget is placed from the right margin, so a remainder of the division does not
        // shift it.
        if (n > 1 && i == n - 1) x = width - 12 - gadget_w[i];
        const int w = gadget_w[i];
        fill(m, x, top, x + w - 1, top, WHITE);
        fill(m, x, top, x, top + REQ_GADGET_HEIGHT - 1, WHITE);
        fill(m, x + 1, top + REQ_GADGET_HEIGHT - 1, x + w - 2, top + REQ_GADGET_HEIGHT - 1, BLACK);
        fill(m, x + w - 1, top + 1, x + w - 1, top + REQ_GADGET_HEIGHT - 1, BLACK);
        text(m, x + 8, top + 3, labels[i], strlen(labels[i]));
        s->req_gadget_x[i] = (int16_t)x;
        s->req_gadget_w[i] = (int16_t)w;
        x += w + gap;
    }
    s->req_pressed = REQ_NONE;
    // The present counters and button are the starting point, so earlier movement does not make
    // the pointer jump and a button already held is not taken as a press.
    s->req_last_x = (uint8_t)m->paula.mouse_x;
    s->req_last_y = (uint8_t)m->paula.mouse_y;
    s->req_last_button = m->paula.mouse_left != 0;
    con_pointer(m, true);
    char summary[REQ_SUMMARY_MAX + 1] = "";
    size_t used = 0;
    for (int i = 0; i < line_count; i++) {
        if (i) summary_add(summary, &used, " / ");
        summary_add(summary, &used, lines[i]);
    }
    for (int i = 0; i < n; i++) {
        summary_add(summary, &used, i ? "|" : " [");
        summary_add(summary, &used, labels[i]);
    }
    amiga_logf(m, "intuition: EasyRequestArgs \"%s\": %s]", title, summary);
    return 1;
}

void hle_con_vblank(Machine *m)
{
    ConsoleState *s = con(m);
    if (!request_waiting(s)) return;
    const uint8_t mx = (uint8_t)m->paula.mouse_x, my = (uint8_t)m->paula.mouse_y;
    // The mouse counters wrap at 256, and the difference as a signed byte undoes that: from 250 to
    // 4 is +10, from 4 to 250 is -10. A position outside the screen restarts from 0.
    s->pointer_x = (uint32_t)clamp((int64_t)(s->pointer_x < CON_SCREEN_WIDTH ? s->pointer_x : 0) +
                                       (int8_t)(uint8_t)(mx - s->req_last_x),
                                   0, CON_SCREEN_WIDTH - 1);
    s->pointer_y = (uint32_t)clamp((int64_t)(s->pointer_y < CON_SCREEN_HEIGHT ? s->pointer_y : 0) +
                                       (int8_t)(uint8_t)(my - s->req_last_y),
                                   0, CON_SCREEN_HEIGHT - 1);
    s->req_last_x = mx;
    s->req_last_y = my;
    con_pointer(m, true);
    uint8_t hit = REQ_NONE;
    const int px = (int)s->pointer_x, py = (int)s->pointer_y, top = (int)s->req_gadget_top;
    const int gadgets = s->req_gadgets < REQ_GADGETS_MAX ? s->req_gadgets : REQ_GADGETS_MAX;
    for (int i = 0; i < gadgets && hit == REQ_NONE; i++)
        if (s->req_gadget_x[i] <= px && px < s->req_gadget_x[i] + s->req_gadget_w[i] && top <= py &&
            py <= top + REQ_GADGET_HEIGHT - 1)
            hit = (uint8_t)i;
    const uint8_t button = m->paula.mouse_left != 0;
    // A press only remembers the gadget. The answer comes on release, and only over the same
    // gadget, so moving away before letting go cancels the choice.
    if (button && !s->req_last_button) {
        s->req_pressed = hit;
    } else if (!button && s->req_last_button) {
        // With three gadgets the answers from left to right are 1, 2, 0; a single gadget answers
        // 0.
        if (hit != REQ_NONE && hit == s->req_pressed) answer(s, hit + 1 == gadgets ? 0 : hit + 1);
        s->req_pressed = REQ_NONE;
    }
    s->req_last_button = button;
}

void hle_con_disk_inserted(Machine *m)
{
    ConsoleState *s = con(m);
    // Counts only if the caller passed an IDCMP pointer and asked for this flag there.
    if (request_waiting(s) && s->req_idcmp && (hle_r32(m, s->req_idcmp) & IDCMP_DISKINSERTED)) answer(s, -1);
}

int hle_con_request_park(Machine *m)
{
    ConsoleState *s = con(m);
    if (!s->req_save) return -1;  // nothing is shown: the entry was jumped to
    if (!s->req_answered) return 1;
    // The pixels are put back while req_save still holds the buffer, which is freed next. Clearing
    // the field then allows another requester.
    save_pixels(m, true);
    con_pointer(m, false);
    hle_free(m, s->req_save, s->req_width / 8 * s->req_height * 2);
    s->req_save = 0;
    if (s->req_restore) hle_gfx_load_view(m, s->req_old_view);
    // Tells the caller which event ended the request, in the same long word that held the wanted
    // flags.
    if (s->req_answer == -1 && s->req_idcmp) hle_w32(m, s->req_idcmp, IDCMP_DISKINSERTED);
    amiga_logf(m, "intuition: EasyRequestArgs answered %d", (int)s->req_answer);
    m->cpu.d[0] = (uint32_t)s->req_answer;
    hle_rts(m);
    return 0;
}

int hle_con_pointer(Machine *m, int *x, int *y)
{
    const ConsoleState *s = con(m);
    // Without a waiting requester x and y are left untouched.
    if (!request_waiting(s)) return 0;
    *x = (int)(s->pointer_x / 2) + DISPLAY_X_OFFSET;
    *y = (int)s->pointer_y + DISPLAY_Y_OFFSET;
    return 1;
}

// ---------------------------------------------------------------------------
// Keys.

void hle_con_key(Machine *m, uint8_t code)
{
    ConsoleState *s = con(m);
    const bool release = code & KEY_RELEASE;
    const uint8_t key = code & ~KEY_RELEASE;
    if (key == KEY_LSHIFT || key == KEY_RSHIFT) {
        // Each shift key has its own bit, so releasing one while the other is held keeps the
        // shift. This is done before the requester takes the keys, so a release during a requester
        // is not missed.
        uint8_t bit = (uint8_t)(1 << (key & 1));
        s->shift = release ? s->shift & ~bit : s->shift | bit;
    }
    // While a requester is shown it takes all keys, and none reach the console line.
    if (s->req_save) {
        // With the left Amiga key held, V chooses the leftmost gadget and B the rightmost. A
        // single gadget answers 0 to both.
        if (!s->req_answered && !release && (key == KEY_V || key == KEY_B) && key_down(m, KEY_LAMIGA))
            answer(s, key == KEY_V && s->req_gadgets >= 2 ? 1 : 0);
        return;
    }
    // Once a line is finished, further keys are dropped until reads have emptied it.
    if (release || !s->open || s->line_ready) return;
    char ch = 0;
    if (key == KEY_SPACE) {
        ch = ' ';
    } else if (key == KEY_BACKSPACE) {
        // Only characters of the current line can be deleted. While the cursor is on, its block
        // one cell back covers the deleted character.
        if (s->line_len >= 1) {
            cursor(m, false);
            s->line_len -= 1;
            s->col = s->col ? s->col - 1 : 0;
            cursor(m, true);
        }
        return;
    } else if (key == KEY_ENTER || key == KEY_RETURN) {
        cursor(m, false);
        // There is room for the newline because ordinary characters stop one place earlier.
        if (s->line_len <= CON_LINE_MAX - 1) s->line_buf[s->line_len++] = '\n';
        line_feed(m);
        cursor(m, true);
        s->line_ready = 1;
        return;
    } else if (key < KEY_CHARACTERS) {
        // Key 0x34 gives 'v' from the first half, and with shift index 0x74 gives 'V'.
        ch = con_keys[key + (s->shift ? KEY_CHARACTERS : 0)];
    }
    if (!ch || s->line_len >= CON_LINE_MAX - 1) return;
    s->line_buf[s->line_len++] = ch;
    cursor(m, false);
    // The echo goes through the terminal, so typed text wraps and scrolls like written text.
    con_put(m, (uint8_t)ch);
    cursor(m, true);
}
