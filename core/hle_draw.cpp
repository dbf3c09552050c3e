// graphics.library's drawing, done by host code directly on the bitplanes in
// emulated memory; the emulated blitter is not used and every call is
// complete when it returns. A RastPort is opened afresh for every call: its
// BitMap, the bounds of its Layer and the rectangles of the Layer's clip
// Region make one DrawTarget. Pixels go through the ordinary memory bus, so
// planes may lie in chip or slow RAM; BltBitMap works in chip RAM by words
// as the blitter would. There is no ROM font: Text needs the game's own.
//
// Every RastPort, BitMap, Layer, Region and TextFont is the game's data and
// may be anything: walks are bounded, coordinates are clipped before any
// loop, and the work of a call is counted in steps (hle_step), one per plane
// byte written, per pixel tried and per glyph bit tested, so that a call
// over an absurd bitmap ends with the framework's step limit.
#include "hle_draw.h"

#include "amiga.h"
#include "hle_exec.h"
#include "hle_layers.h"
#include "mem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The drawing vectors, by the magnitude of their offsets.
enum : uint32_t {
    LVO_TEXT_LENGTH = 54,
    LVO_TEXT = 60,
    LVO_SET_FONT = 66,
    LVO_SET_RAST = 234,
    LVO_MOVE = 240,
    LVO_DRAW = 246,
    LVO_BLT_CLEAR = 300,
    LVO_RECT_FILL = 306,
    LVO_READ_PIXEL = 318,
    LVO_WRITE_PIXEL = 324,
    LVO_SET_APEN = 342,
    LVO_SET_BPEN = 348,
    LVO_SET_DRMD = 354,
    LVO_CBUMP = 366,
    LVO_CMOVE = 372,
    LVO_CWAIT = 378,
    LVO_AND_RECT_REGION = 504,
    LVO_OR_RECT_REGION = 510,
    LVO_NEW_REGION = 516,
    LVO_CLEAR_RECT_REGION = 522,
    LVO_CLEAR_REGION = 528,
    LVO_DISPOSE_REGION = 534,
    LVO_BLT_BITMAP_RASTPORT = 606,
};

constexpr int PLANES_MAX = (int)BM_PLANES_MAX;
constexpr uint32_t BLTCLEAR_ROWS = 1u << 1;     // D0 is rows (high word) x bytes per row (low word)
constexpr uint32_t BLTCLEAR_FILL = 1u << 2;     // D1's high word is a fill value (V36)
constexpr int MINTERM_FIRST_BIT = 4;            // minterm bit 4 + 2s + d: the blitter's A input is 1
constexpr uint32_t CHIP_BYTE_MASK = AMIGA_CHIP_SIZE - 1;
// Text positions beyond this many pixels from the origin lie off every bitmap
// (a row holds at most 65535 x 8 pixels, a Layer moves it by at most 32768).
constexpr int TEXT_X_FAR = 1 << 24;
// A region operation splits each rectangle into at most four and may add one.
constexpr int REGION_WORK_MAX = 4 * DRAW_RECTS_MAX + 1;

struct DrawRect {
    int min_x, min_y, max_x, max_y;  // inclusive
};

// What drawing through one RastPort needs, read at the start of a call.
struct DrawTarget {
    uint32_t bitmap;
    uint32_t bytes_per_row, rows;
    int depth;                   // at most 8
    int x_off, y_off;            // layer coordinates plus these are bitmap coordinates
    int min_x, min_y, max_x, max_y;  // the clip bounds in bitmap coordinates
    int rect_count;              // -1: no clip region
    DrawRect rects[DRAW_RECTS_MAX];  // in layer coordinates
    uint8_t mask;
    uint32_t planes[PLANES_MAX];
};

// A run of pixels of one bitmap row, inclusive.
struct Span {
    int x0, x1;
};

int16_t r16s(Machine *m, uint32_t address)
{
    return (int16_t)hle_r16(m, address);
}

// Counts `steps` of work for the call; false once the machine has stopped
// or the framework's step limit is reached (which stops it).
bool charge(Machine *m, uint64_t steps)
{
    if (m->fatal) return false;
    if (m->hle_steps + steps <= HLE_CALL_STEPS_MAX) {
        m->hle_steps += (uint32_t)steps;
        return true;
    }
    m->hle_steps = HLE_CALL_STEPS_MAX;
    return hle_step(m);
}

// The bytes from `address` to the end of its RAM region; 0 outside RAM.
uint32_t ram_room(uint32_t address)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (a < AMIGA_CHIP_SIZE) return AMIGA_CHIP_SIZE - a;
    if (a >= AMIGA_SLOW_BASE && a - AMIGA_SLOW_BASE < AMIGA_SLOW_SIZE) return AMIGA_SLOW_SIZE - (a - AMIGA_SLOW_BASE);
    return 0;
}

// Host bytes of [address, address + length) when they all lie in one RAM
// region, null otherwise.
uint8_t *ram_run(Machine *m, uint32_t address, uint32_t length)
{
    if (length == 0 || ram_room(address) < length) return nullptr;
    return mem_ram(m, address);
}

int planes_in(uint32_t planes)
{
    return __builtin_popcount(planes);
}

uint32_t depth_planes(int depth)
{
    return (1u << depth) - 1;
}

// ---------------------------------------------------------------------------
// Regions.

// The Region's rectangles in absolute coordinates; -1 after a fatal error
// (more than DRAW_RECTS_MAX of them, or the step limit).
int draw_region_read(Machine *m, uint32_t region, DrawRect *rects)
{
    int x = r16s(m, region + RG_MINX), y = r16s(m, region + RG_MINY);
    int n = 0;
    for (uint32_t rr = hle_r32(m, region + RG_RECTANGLE); rr; rr = hle_r32(m, rr + RR_NEXT)) {
        if (!hle_step(m)) return -1;
        if (n == DRAW_RECTS_MAX) {
            amiga_fatal(m, "graphics: a Region of more than %d rectangles", DRAW_RECTS_MAX);
            return -1;
        }
        rects[n++] = {x + r16s(m, rr + RR_MINX), y + r16s(m, rr + RR_MINY), x + r16s(m, rr + RR_MAXX),
                      y + r16s(m, rr + RR_MAXY)};
    }
    return n;
}

// Gives back every RegionRectangle of the Region and empties it.
void region_clear(Machine *m, uint32_t region)
{
    uint32_t rr = hle_r32(m, region + RG_RECTANGLE);
    for (uint32_t walked = 0; rr && walked < HLE_LIST_WALK_MAX && hle_step(m); walked++) {
        uint32_t next = hle_r32(m, rr + RR_NEXT);  // read first: the freed block's first longword is reused
        hle_free(m, rr, REGIONRECTANGLE_SIZE);
        rr = next;
    }
    hle_w32(m, region + RG_RECTANGLE, 0);
    for (uint32_t f : {RG_MINX, RG_MINY, RG_MAXX, RG_MAXY}) hle_w16(m, region + f, 0);
}

bool overlaps(const DrawRect &a, const DrawRect &b)
{
    return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

bool valid(const DrawRect &r)
{
    return r.max_x >= r.min_x && r.max_y >= r.min_y;
}

// AndRectRegion ('a'), OrRectRegion ('o') and ClearRectRegion ('c'). The
// rectangles are cut, never merged or sorted.
void draw_region_op(Machine *m, uint32_t region, uint32_t rectangle, char operation)
{
    if (!region) return;
    DrawRect old[DRAW_RECTS_MAX];
    int n = draw_region_read(m, region, old);
    if (n < 0) return;
    const DrawRect op = {r16s(m, rectangle + RECT_MINX), r16s(m, rectangle + RECT_MINY),
                         r16s(m, rectangle + RECT_MAXX), r16s(m, rectangle + RECT_MAXY)};
    DrawRect out[REGION_WORK_MAX];
    int count = 0;
    for (int i = 0; i < n; i++) {
        const DrawRect &r = old[i];
        if (operation == 'a') {
            DrawRect cut = {std::max(r.min_x, op.min_x), std::max(r.min_y, op.min_y), std::min(r.max_x, op.max_x),
                            std::min(r.max_y, op.max_y)};
            if (valid(cut)) out[count++] = cut;
            continue;
        }
        if (!overlaps(r, op)) {
            out[count++] = r;
            continue;
        }
        if (op.min_y > r.min_y) out[count++] = {r.min_x, r.min_y, r.max_x, op.min_y - 1};
        if (op.max_y < r.max_y) out[count++] = {r.min_x, op.max_y + 1, r.max_x, r.max_y};
        int top = std::max(r.min_y, op.min_y), bottom = std::min(r.max_y, op.max_y);
        if (op.min_x > r.min_x) out[count++] = {r.min_x, top, op.min_x - 1, bottom};
        if (op.max_x < r.max_x) out[count++] = {op.max_x + 1, top, r.max_x, bottom};
    }
    if (operation == 'o' && valid(op)) out[count++] = op;
    if (count > DRAW_RECTS_MAX) {
        amiga_fatal(m, "graphics: a Region of more than %d rectangles", DRAW_RECTS_MAX);
        return;
    }

    region_clear(m, region);
    if (count == 0 || m->fatal) return;
    DrawRect box = out[0];
    for (int i = 1; i < count; i++) {
        box.min_x = std::min(box.min_x, out[i].min_x);
        box.min_y = std::min(box.min_y, out[i].min_y);
        box.max_x = std::max(box.max_x, out[i].max_x);
        box.max_y = std::max(box.max_y, out[i].max_y);
    }
    hle_w16(m, region + RG_MINX, (uint16_t)box.min_x);
    hle_w16(m, region + RG_MINY, (uint16_t)box.min_y);
    hle_w16(m, region + RG_MAXX, (uint16_t)box.max_x);
    hle_w16(m, region + RG_MAXY, (uint16_t)box.max_y);
    uint32_t link = region + RG_RECTANGLE, prev = 0;
    for (int i = 0; i < count; i++) {
        uint32_t rr = hle_alloc(m, REGIONRECTANGLE_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        if (!rr) {
            amiga_fatal(m, "graphics: no memory for a RegionRectangle");
            return;
        }
        hle_w32(m, link, rr);
        hle_w32(m, rr + RR_PREV, prev);
        hle_w16(m, rr + RR_MINX, (uint16_t)(out[i].min_x - box.min_x));
        hle_w16(m, rr + RR_MINY, (uint16_t)(out[i].min_y - box.min_y));
        hle_w16(m, rr + RR_MAXX, (uint16_t)(out[i].max_x - box.min_x));
        hle_w16(m, rr + RR_MAXY, (uint16_t)(out[i].max_y - box.min_y));
        link = rr + RR_NEXT;
        prev = rr;
    }
}

uint32_t new_region(Machine *m)
{
    return hle_alloc(m, REGION_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
}

void dispose_region(Machine *m, uint32_t region)
{
    if (!region) return;
    region_clear(m, region);
    if (!m->fatal) hle_free(m, region, REGION_SIZE);
}

// ---------------------------------------------------------------------------
// Opening a RastPort, clipping and setting pixels.

bool draw_open(Machine *m, uint32_t rastport, DrawTarget *t)
{
    t->bitmap = hle_r32(m, rastport + RP_BITMAP);
    if (!t->bitmap) {
        amiga_fatal(m, "graphics: a RastPort with no BitMap");
        return false;
    }
    t->bytes_per_row = hle_r16(m, t->bitmap + BM_BYTESPERROW);
    t->rows = hle_r16(m, t->bitmap + BM_ROWS);
    t->depth = std::min<int>(hle_r8(m, t->bitmap + BM_DEPTH), PLANES_MAX);
    t->mask = hle_r8(m, rastport + RP_MASK);
    for (int p = 0; p < PLANES_MAX; p++) t->planes[p] = hle_r32(m, t->bitmap + BM_PLANES + 4 * (uint32_t)p);
    t->rect_count = -1;
    t->x_off = t->y_off = 0;
    t->min_x = t->min_y = 0;
    t->max_x = (int)t->bytes_per_row * 8 - 1;
    t->max_y = (int)t->rows - 1;
    uint32_t layer = hle_r32(m, rastport + RP_LAYER);
    if (layer) {
        t->x_off = r16s(m, layer + LR_MINX);
        t->y_off = r16s(m, layer + LR_MINY);
        t->min_x = std::max(0, t->x_off);
        t->min_y = std::max(0, t->y_off);
        t->max_x = std::min<int>(t->max_x, r16s(m, layer + LR_MAXX));
        t->max_y = std::min<int>(t->max_y, r16s(m, layer + LR_MAXY));
        uint32_t region = hle_r32(m, layer + LR_CLIPREGION);
        if (region) t->rect_count = draw_region_read(m, region, t->rects);
    }
    return !m->fatal;
}

// Whether the point (x, y) in layer coordinates is drawn.
bool clipped_in(const DrawTarget *t, int x, int y)
{
    int bx = x + t->x_off, by = y + t->y_off;
    if (bx < t->min_x || bx > t->max_x || by < t->min_y || by > t->max_y) return false;
    if (t->rect_count < 0) return true;
    for (int i = 0; i < t->rect_count; i++) {
        const DrawRect &r = t->rects[i];
        if (x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y) return true;
    }
    return false;
}

uint32_t plane_byte(const DrawTarget *t, int p, int bx, int by)
{
    return t->planes[p] + (uint32_t)by * t->bytes_per_row + (uint32_t)(bx >> 3);
}

// One pixel in bitmap coordinates, in the planes of `planes` below the depth:
// the pen's bit, or the bit complemented.
void draw_set(Machine *m, const DrawTarget *t, int bx, int by, uint32_t pen, bool complement, uint32_t planes)
{
    uint8_t bit = (uint8_t)(0x80 >> (bx & 7));
    for (int p = 0; p < t->depth; p++) {
        if (!(planes >> p & 1)) continue;
        uint32_t a = plane_byte(t, p, bx, by);
        uint8_t v = hle_r8(m, a);
        if (complement) v ^= bit;
        else if (pen >> p & 1) v |= bit;
        else v &= (uint8_t)~bit;
        hle_w8(m, a, v);
    }
}

// One pixel in layer coordinates through the clip, in the Mask's planes.
void draw_pixel(Machine *m, const DrawTarget *t, int x, int y, uint32_t pen, bool complement)
{
    if (clipped_in(t, x, y)) draw_set(m, t, x + t->x_off, y + t->y_off, pen, complement, t->mask);
}

// The runs of bitmap row `by` between bx0 and bx1 that pass the clip: the
// bounds, and with a clip region the union of its rectangles on that row.
// At most DRAW_RECTS_MAX runs, left to right, none touching another.
int row_spans(const DrawTarget *t, int by, int bx0, int bx1, bool use_rects, Span *out)
{
    if (by < t->min_y || by > t->max_y) return 0;
    bx0 = std::max(bx0, t->min_x);
    bx1 = std::min(bx1, t->max_x);
    if (bx0 > bx1) return 0;
    if (!use_rects || t->rect_count < 0) {
        out[0] = {bx0, bx1};
        return 1;
    }
    int y = by - t->y_off;
    int n = 0;
    for (int i = 0; i < t->rect_count; i++) {
        const DrawRect &r = t->rects[i];
        if (y < r.min_y || y > r.max_y) continue;
        Span s = {std::max(bx0, r.min_x + t->x_off), std::min(bx1, r.max_x + t->x_off)};
        if (s.x0 > s.x1) continue;
        int k = n++;
        for (; k > 0 && out[k - 1].x0 > s.x0; k--) out[k] = out[k - 1];
        out[k] = s;
    }
    int merged = 0;
    for (int i = 0; i < n; i++) {
        if (merged && out[i].x0 <= out[merged - 1].x1 + 1) out[merged - 1].x1 = std::max(out[merged - 1].x1, out[i].x1);
        else out[merged++] = out[i];
    }
    return merged;
}

// Whether the planes can be filled a plane at a time with the same result
// as pixel by pixel: no two planes at different addresses share a byte of
// one row run of up to `run_bytes` bytes. Rows are done in order either way.
bool planes_apart(const DrawTarget *t, uint32_t planes, uint32_t run_bytes)
{
    for (int p = 0; p < t->depth; p++) {
        if (!(planes >> p & 1)) continue;
        for (int q = p + 1; q < t->depth; q++) {
            if (!(planes >> q & 1)) continue;
            uint32_t d = (t->planes[q] - t->planes[p]) & AMIGA_ADDRESS_MASK;
            if (d != 0 && (d < run_bytes || AMIGA_ADDRESS_MASK + 1 - d < run_bytes)) return false;
        }
    }
    return true;
}

// Bitmap row `by` from bx0 to bx1 in the pen or complemented. Hot path: a
// byte and a plane at a time where the planes' bytes lie in RAM and the
// planes are apart; otherwise pixel by pixel through the bus.
void fill_run(Machine *m, const DrawTarget *t, int by, int bx0, int bx1, uint32_t pen, bool complement, uint32_t planes,
              bool apart)
{
    uint32_t c0 = (uint32_t)bx0 >> 3, n = ((uint32_t)bx1 >> 3) - c0 + 1;
    uint8_t *host[PLANES_MAX] = {};
    bool fast = apart;
    for (int p = 0; p < t->depth && fast; p++)
        if (planes >> p & 1) fast = (host[p] = ram_run(m, plane_byte(t, p, bx0, by), n)) != nullptr;
    if (!fast) {
        for (int bx = bx0; bx <= bx1; bx++) draw_set(m, t, bx, by, pen, complement, planes);
        return;
    }
    uint8_t first = (uint8_t)(0xFF >> (bx0 & 7)), last = (uint8_t)(0xFF << (7 - (bx1 & 7)));
    if (n == 1) first = last = first & last;
    for (int p = 0; p < t->depth; p++) {
        if (!(planes >> p & 1)) continue;
        uint8_t *b = host[p];
        if (complement) {
            b[0] ^= first;
            for (uint32_t i = 1; i + 1 < n; i++) b[i] ^= 0xFF;
            if (n > 1) b[n - 1] ^= last;
        } else if (pen >> p & 1) {
            b[0] |= first;
            if (n > 2) std::memset(b + 1, 0xFF, n - 2);
            if (n > 1) b[n - 1] |= last;
        } else {
            b[0] &= (uint8_t)~first;
            if (n > 2) std::memset(b + 1, 0, n - 2);
            if (n > 1) b[n - 1] &= (uint8_t)~last;
        }
    }
}

// Every pixel of the rectangle (bitmap coordinates, inclusive) that passes
// the clip bounds and, with `use_rects`, the clip region.
void fill_rect(Machine *m, const DrawTarget *t, int bx0, int by0, int bx1, int by1, uint32_t pen, bool complement,
               uint32_t planes, bool use_rects)
{
    planes &= depth_planes(t->depth);
    bx0 = std::max(bx0, t->min_x);
    bx1 = std::min(bx1, t->max_x);
    by0 = std::max(by0, t->min_y);
    by1 = std::min(by1, t->max_y);
    if (bx0 > bx1 || by0 > by1) return;
    bool apart = planes_apart(t, planes, ((uint32_t)bx1 >> 3) - ((uint32_t)bx0 >> 3) + 1);
    uint32_t count = (uint32_t)planes_in(planes);
    Span spans[DRAW_RECTS_MAX];
    for (int by = by0; by <= by1; by++) {
        int n = row_spans(t, by, bx0, bx1, use_rects, spans);
        for (int i = 0; i < n; i++) {
            uint32_t bytes = ((uint32_t)spans[i].x1 >> 3) - ((uint32_t)spans[i].x0 >> 3) + 1;
            if (!charge(m, (uint64_t)bytes * count)) return;
            fill_run(m, t, by, spans[i].x0, spans[i].x1, pen, complement, planes, apart);
        }
    }
}

bool complementing(uint8_t mode)
{
    return (mode & DRAWMODE_JAM_BITS) == COMPLEMENT;
}

bool refuse_inversvid(Machine *m, const char *call, uint8_t mode)
{
    if (!(mode & INVERSVID)) return false;
    amiga_fatal(m, "graphics %s in draw mode 0x%02X (INVERSVID) is not implemented", call, (unsigned)mode);
    return true;
}

// ---------------------------------------------------------------------------
// Pixels, lines and fills.

void set_rast(Machine *m, uint32_t rastport, uint32_t pen)
{
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return;
    fill_rect(m, &t, t.min_x, t.min_y, t.max_x, t.max_y, pen, false, depth_planes(t.depth), false);
}

void rect_fill(Machine *m, uint32_t rastport, int x0, int y0, int x1, int y1)
{
    if (hle_r32(m, rastport + RP_AREAPTRN)) {
        amiga_fatal(m, "graphics RectFill with an area pattern is not implemented");
        return;
    }
    uint8_t mode = hle_r8(m, rastport + RP_DRAWMODE);
    if (refuse_inversvid(m, "RectFill", mode)) return;
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return;
    if (x1 < x0 || y1 < y0) return;
    fill_rect(m, &t, x0 + t.x_off, y0 + t.y_off, x1 + t.x_off, y1 + t.y_off, hle_r8(m, rastport + RP_FGPEN),
              complementing(mode), t.mask, true);
}

uint32_t write_pixel(Machine *m, uint32_t rastport, int x, int y)
{
    uint8_t mode = hle_r8(m, rastport + RP_DRAWMODE);
    if (refuse_inversvid(m, "WritePixel", mode)) return 0;
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return 0;
    if (!clipped_in(&t, x, y)) return 0xFFFFFFFF;
    draw_set(m, &t, x + t.x_off, y + t.y_off, hle_r8(m, rastport + RP_FGPEN), complementing(mode), t.mask);
    return 0;
}

uint32_t read_pixel(Machine *m, uint32_t rastport, int x, int y)
{
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return 0xFFFFFFFF;
    if (!clipped_in(&t, x, y)) return 0xFFFFFFFF;
    int bx = x + t.x_off, by = y + t.y_off;
    uint32_t pen = 0;
    for (int p = 0; p < t.depth; p++)
        if (hle_r8(m, plane_byte(&t, p, bx, by)) & (0x80 >> (bx & 7))) pen |= 1u << p;
    return pen;
}

void move(Machine *m, uint32_t rastport, uint32_t x, uint32_t y)
{
    hle_w16(m, rastport + RP_CP_X, (uint16_t)x);
    hle_w16(m, rastport + RP_CP_Y, (uint16_t)y);
}

// The line from the current position to (x, y), both ends drawn, by the
// all-octant Bresenham rule; the end becomes the current position.
void draw_line(Machine *m, uint32_t rastport, int x, int y)
{
    uint16_t pattern = hle_r16(m, rastport + RP_LINEPTRN);
    if (pattern != LINEPTRN_SOLID) {
        amiga_fatal(m, "graphics Draw with a line pattern (0x%04X) is not implemented", (unsigned)pattern);
        return;
    }
    uint8_t mode = hle_r8(m, rastport + RP_DRAWMODE);
    if (refuse_inversvid(m, "Draw", mode)) return;
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return;
    uint32_t pen = hle_r8(m, rastport + RP_FGPEN);
    bool complement = complementing(mode);
    int x0 = r16s(m, rastport + RP_CP_X), y0 = r16s(m, rastport + RP_CP_Y);
    int dx = std::abs(x - x0), dy = std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx - dy;
    for (;;) {
        if (!charge(m, 1)) return;
        draw_pixel(m, &t, x0, y0, pen, complement);
        if (x0 == x && y0 == y) break;
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
    move(m, rastport, (uint32_t)x, (uint32_t)y);
}

// Clears bytes at once through the bus, a RAM run at a time.
void blt_clear(Machine *m, uint32_t memory, uint32_t count, uint32_t flags)
{
    if (flags & BLTCLEAR_FILL) {
        amiga_fatal(m, "BltClear with a fill value (V36) is not implemented");
        return;
    }
    uint64_t bytes = (flags & BLTCLEAR_ROWS) ? (uint64_t)(count >> 16) * (count & 0xFFFF) : count;
    if (!charge(m, bytes)) return;
    for (uint64_t done = 0; done < bytes;) {
        uint32_t a = (uint32_t)(memory + done);
        uint32_t chunk = (uint32_t)std::min<uint64_t>(bytes - done, ram_room(a));
        if (chunk) {
            std::memset(mem_ram(m, a), 0, chunk);
        } else {
            hle_w8(m, a, 0);
            chunk = 1;
        }
        done += chunk;
    }
}

// ---------------------------------------------------------------------------
// Bitmap copies.

// The minterm on 16 pixels: bit 4 + 2s + d of the minterm for source bit s
// and destination bit d.
uint16_t minterm_word(uint8_t minterm, uint16_t s, uint16_t d)
{
    uint16_t r = 0;
    if (minterm & 1 << MINTERM_FIRST_BIT) r |= (uint16_t)(~s & ~d);
    if (minterm & 1 << (MINTERM_FIRST_BIT + 1)) r |= (uint16_t)(~s & d);
    if (minterm & 1 << (MINTERM_FIRST_BIT + 2)) r |= (uint16_t)(s & ~d);
    if (minterm & 1 << (MINTERM_FIRST_BIT + 3)) r |= (uint16_t)(s & d);
    return r;
}

// One plane of BltBitMap, destination word by destination word; each word
// takes all its source bits before it is written back. Hot path: the 16
// source bits of a word come from two source words at once, which gives the
// same bits as fetching them one by one.
bool copy_plane(Machine *m, uint32_t s, uint32_t s_stride, int x_src, uint32_t d, uint32_t d_stride, int x_dst,
                int width, int height, uint8_t minterm, bool backward)
{
    int w0 = x_dst >> 4, w1 = (x_dst + width - 1) >> 4;
    int delta = x_src - x_dst;
    int last_x = x_dst + width - 1;
    uint32_t words = (uint32_t)(w1 - w0 + 1);
    for (int jj = 0; jj < height; jj++) {
        if (!charge(m, 2 * (uint64_t)words)) return false;
        uint32_t j = (uint32_t)(backward ? height - 1 - jj : jj);
        uint32_t s_row = s + j * s_stride, d_row = d + j * d_stride;
        for (int ww = 0; ww <= w1 - w0; ww++) {
            int w = backward ? w1 - ww : w0 + ww;
            int x = 16 * w;
            int sx = x + delta;
            uint32_t sa = s_row + 2 * (uint32_t)(sx >> 4);
            uint32_t pair = (uint32_t)mem_chip16(m, sa) << 16 | mem_chip16(m, sa + 2);
            uint16_t src = (uint16_t)((pair << (sx & 15)) >> 16);
            int from = std::max(x, x_dst) - x, to = std::min(x + 15, last_x) - x;
            uint16_t inside = (uint16_t)((0xFFFFu >> from) & (0xFFFFu << (15 - to)));
            uint32_t da = d_row + 2 * (uint32_t)w;
            uint16_t old = mem_chip16(m, da);
            mem_chip_write16(m, da, (uint16_t)((old & ~inside) | (minterm_word(minterm, src, old) & inside)));
        }
    }
    return true;
}

// Whether [a, a + la) and [b, b + lb) share a byte of chip RAM, addresses
// wrapping within it.
bool chip_ranges_meet(uint32_t a, uint64_t la, uint32_t b, uint64_t lb)
{
    if (la == 0 || lb == 0) return false;
    if (la >= AMIGA_CHIP_SIZE || lb >= AMIGA_CHIP_SIZE) return true;
    uint32_t ab = (b - a) & CHIP_BYTE_MASK, ba = (a - b) & CHIP_BYTE_MASK;
    return ab < la || ba < lb;
}

// ---------------------------------------------------------------------------
// BltBitMapRastPort.

bool bit_at(Machine *m, uint32_t row, int x)
{
    return hle_r8(m, row + (uint32_t)(x >> 3)) & (0x80 >> (x & 7));
}

// Every destination pixel through the clip gets, in each of the Mask's
// planes, minterm bit 4 + 2s + d; pixel by pixel in increasing order, read
// and written through the bus, so overlapping bitmaps give what that order
// gives.
void blt_rastport(Machine *m, uint32_t src, int x_src, int y_src, uint32_t rastport, int x_dst, int y_dst, int width,
                  int height, uint8_t minterm)
{
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return;
    if (width <= 0 || height <= 0) return;
    uint32_t s_stride = hle_r16(m, src + BM_BYTESPERROW);
    int s_depth = hle_r8(m, src + BM_DEPTH);
    uint32_t s_planes[PLANES_MAX];
    for (int p = 0; p < PLANES_MAX; p++) s_planes[p] = hle_r32(m, src + BM_PLANES + 4 * (uint32_t)p);
    uint32_t planes = t.mask & depth_planes(t.depth);
    uint32_t count = (uint32_t)planes_in(planes);
    Span spans[DRAW_RECTS_MAX];
    for (int j = 0; j < height; j++) {
        int by = y_dst + j + t.y_off;
        int n = row_spans(&t, by, x_dst + t.x_off, x_dst + width - 1 + t.x_off, true, spans);
        uint32_t sy = (uint32_t)(y_src + j) * s_stride;
        for (int i = 0; i < n; i++) {
            uint32_t bytes = ((uint32_t)spans[i].x1 >> 3) - ((uint32_t)spans[i].x0 >> 3) + 1;
            if (!charge(m, (uint64_t)bytes * count)) return;
            for (int bx = spans[i].x0; bx <= spans[i].x1; bx++) {
                int sx = x_src + (bx - t.x_off - x_dst);
                uint8_t bit = (uint8_t)(0x80 >> (bx & 7));
                for (int p = 0; p < t.depth; p++) {
                    if (!(planes >> p & 1)) continue;
                    int s = p < s_depth && bit_at(m, s_planes[p] + sy, sx);
                    uint32_t a = plane_byte(&t, p, bx, by);
                    uint8_t v = hle_r8(m, a);
                    int d = (v & bit) != 0;
                    if (minterm >> (MINTERM_FIRST_BIT + 2 * s + d) & 1) v |= bit;
                    else v &= (uint8_t)~bit;
                    hle_w8(m, a, v);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Text.

// The glyph of a character: its CharLoc entry and kerning; the advance.
int draw_glyph(Machine *m, uint32_t font, uint8_t ch, uint32_t *location, int *kerning)
{
    int lo = hle_r8(m, font + TF_LOCHAR), hi = hle_r8(m, font + TF_HICHAR);
    int g = (ch >= lo && ch <= hi) ? ch - lo : hi - lo + 1;
    uint32_t index = (uint32_t)g;
    *location = hle_r32(m, hle_r32(m, font + TF_CHARLOC) + 4 * index);
    uint32_t kern = hle_r32(m, font + TF_CHARKERN);
    *kerning = kern ? r16s(m, kern + 2 * index) : 0;
    uint32_t space = hle_r32(m, font + TF_CHARSPACE);
    if ((hle_r8(m, font + TF_FLAGS) & FPF_PROPORTIONAL) && space) return r16s(m, space + 2 * index);
    return hle_r16(m, font + TF_XSIZE);
}

// The sum of advance, kerning and spacing over the string; false when the
// step limit stopped the machine.
bool text_width(Machine *m, uint32_t rastport, uint32_t font, uint32_t string, int count, int64_t *width)
{
    int spacing = r16s(m, rastport + RP_TXSPACING);
    int64_t total = 0;
    for (int i = 0; i < count; i++) {
        if (!hle_step(m)) return false;
        uint32_t location;
        int kerning;
        int advance = draw_glyph(m, font, hle_r8(m, string + (uint32_t)i), &location, &kerning);
        total += advance + kerning + spacing;
    }
    *width = total;
    return true;
}

uint32_t text_length(Machine *m, uint32_t rastport, uint32_t string, int16_t count)
{
    int64_t width = 0;
    if (count > 0 && !text_width(m, rastport, hle_r32(m, rastport + RP_FONT), string, count, &width)) return 0;
    return (uint16_t)width;
}

void text(Machine *m, uint32_t rastport, uint32_t string, int16_t count)
{
    uint32_t font = hle_r32(m, rastport + RP_FONT);
    if (!font) {
        amiga_fatal(m, "graphics Text with no font: Kickstart's ROM font (topaz) is not in this runtime");
        return;
    }
    uint8_t style = hle_r8(m, rastport + RP_ALGOSTYLE);
    if (style) {
        amiga_fatal(m, "graphics Text with algorithmic style 0x%02X is not implemented", (unsigned)style);
        return;
    }
    uint8_t mode = hle_r8(m, rastport + RP_DRAWMODE);
    if (refuse_inversvid(m, "Text", mode)) return;
    DrawTarget t;
    if (!draw_open(m, rastport, &t)) return;
    if (count <= 0) return;

    int cp_x = r16s(m, rastport + RP_CP_X), cp_y = r16s(m, rastport + RP_CP_Y);
    uint32_t ysize = hle_r16(m, font + TF_YSIZE);
    int top = cp_y - (int)hle_r16(m, font + TF_BASELINE);
    if (mode & JAM2) {
        int64_t total;
        if (!text_width(m, rastport, font, string, count, &total)) return;
        if (ysize && total > 0)
            fill_rect(m, &t, cp_x + t.x_off, top + t.y_off, (int)std::min<int64_t>(cp_x + total - 1, TEXT_X_FAR) + t.x_off,
                      top + (int)ysize - 1 + t.y_off, hle_r8(m, rastport + RP_BGPEN), false, t.mask, true);
    }

    uint32_t pen = hle_r8(m, rastport + RP_FGPEN);
    bool complement = complementing(mode);
    int spacing = r16s(m, rastport + RP_TXSPACING);
    uint32_t data = hle_r32(m, font + TF_CHARDATA);
    uint32_t modulo = hle_r16(m, font + TF_MODULO);
    int64_t x = cp_x;
    for (int i = 0; i < count; i++) {
        if (!hle_step(m)) return;
        uint32_t location;
        int kerning;
        int advance = draw_glyph(m, font, hle_r8(m, string + (uint32_t)i), &location, &kerning);
        x += kerning;
        uint32_t offset = location >> 16, width = location & 0xFFFF;
        if (ysize && width && x > -TEXT_X_FAR && x < TEXT_X_FAR) {
            if (!charge(m, (uint64_t)ysize * width)) return;
            for (uint32_t r = 0; r < ysize; r++) {
                int y = top + (int)r;
                int by = y + t.y_off;
                if (by < t.min_y || by > t.max_y) continue;  // no pixel of this row can show
                uint32_t row = data + r * modulo;
                for (uint32_t j = 0; j < width; j++) {
                    uint32_t bit = offset + j;
                    if (hle_r8(m, row + (bit >> 3)) & (0x80 >> (bit & 7)))
                        draw_pixel(m, &t, (int)x + (int)j, y, pen, complement);
                }
            }
        }
        x += advance + spacing;
    }
    hle_w16(m, rastport + RP_CP_X, (uint16_t)x);
}

void set_font(Machine *m, uint32_t rastport, uint32_t font)
{
    hle_w32(m, rastport + RP_FONT, font);
    if (font) {
        hle_w16(m, rastport + RP_TXHEIGHT, hle_r16(m, font + TF_YSIZE));
        hle_w16(m, rastport + RP_TXWIDTH, hle_r16(m, font + TF_XSIZE));
        hle_w16(m, rastport + RP_TXBASELINE, hle_r16(m, font + TF_BASELINE));
    }
    hle_w8(m, rastport + RP_ALGOSTYLE, 0);
}

// ---------------------------------------------------------------------------
// User copper lists: the instructions go into the UCopList's current block,
// which the game has provided with its CopIns array.

void copper_ins(Machine *m, uint32_t ucl, uint16_t opcode, uint32_t a, uint32_t b)
{
    uint32_t at = hle_r32(m, hle_r32(m, ucl + UCL_COPLIST) + CL_COPPTR);
    hle_w16(m, at + CI_OPCODE, opcode);
    hle_w16(m, at + CI_DESTADDR, (uint16_t)a);
    hle_w16(m, at + CI_DESTDATA, (uint16_t)b);
}

void cbump(Machine *m, uint32_t ucl)
{
    uint32_t cl = hle_r32(m, ucl + UCL_COPLIST);
    uint32_t count = hle_r16(m, cl + CL_COUNT), max = hle_r16(m, cl + CL_MAXCOUNT);
    if (count + 1 >= max) {
        amiga_fatal(m, "CBump past a CopList block's MaxCount (%u) is not implemented", max);
        return;
    }
    hle_w16(m, cl + CL_COUNT, (uint16_t)(count + 1));
    hle_w32(m, cl + CL_COPPTR, hle_r32(m, cl + CL_COPPTR) + COPINS_SIZE);
}

}  // namespace

uint32_t hle_draw_blt_bitmap(Machine *m, uint32_t src, int16_t x_src, int16_t y_src, uint32_t dst, int16_t x_dst,
                             int16_t y_dst, int16_t width, int16_t height, uint8_t minterm, uint8_t plane_mask)
{
    int depth = std::min({(int)hle_r8(m, src + BM_DEPTH), (int)hle_r8(m, dst + BM_DEPTH), PLANES_MAX});
    if (width <= 0 || height <= 0 || depth == 0) return 0;
    uint32_t s_stride = hle_r16(m, src + BM_BYTESPERROW), d_stride = hle_r16(m, dst + BM_BYTESPERROW);
    uint32_t copied = 0;
    for (int p = 0; p < depth; p++) {
        if (!(plane_mask >> p & 1)) continue;
        copied++;
        uint32_t s = hle_r32(m, src + BM_PLANES + 4 * (uint32_t)p) + (uint32_t)y_src * s_stride;
        uint32_t d = hle_r32(m, dst + BM_PLANES + 4 * (uint32_t)p) + (uint32_t)y_dst * d_stride;
        bool backward = false;
        if (s_stride != d_stride) {
            if (chip_ranges_meet(s & CHIP_BYTE_MASK, (uint64_t)height * s_stride, d & CHIP_BYTE_MASK,
                                 (uint64_t)height * d_stride)) {
                amiga_fatal(m, "BltBitMap between overlapping planes of strides %u and %u", s_stride, d_stride);
                return 0;
            }
        } else {
            backward = (int64_t)(s & CHIP_BYTE_MASK) * 8 + x_src < (int64_t)(d & CHIP_BYTE_MASK) * 8 + x_dst;
        }
        if (!copy_plane(m, s, s_stride, x_src, d, d_stride, x_dst, width, height, minterm, backward)) return 0;
    }
    return copied;
}

int hle_draw_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    uint32_t *d = c->d;
    uint32_t *a = c->a;
    switch (offset) {
    // Pens, modes and the current position.
    case LVO_SET_APEN: hle_w8(m, a[1] + RP_FGPEN, (uint8_t)d[0]); return 0;
    case LVO_SET_BPEN: hle_w8(m, a[1] + RP_BGPEN, (uint8_t)d[0]); return 0;
    case LVO_SET_DRMD: hle_w8(m, a[1] + RP_DRAWMODE, (uint8_t)d[0]); return 0;
    case LVO_MOVE: move(m, a[1], d[0], d[1]); return 0;

    // Drawing.
    case LVO_SET_RAST: set_rast(m, a[1], d[0] & 0xFF); return 0;
    case LVO_DRAW: draw_line(m, a[1], (int16_t)d[0], (int16_t)d[1]); return 0;
    case LVO_RECT_FILL: rect_fill(m, a[1], (int16_t)d[0], (int16_t)d[1], (int16_t)d[2], (int16_t)d[3]); return 0;
    case LVO_READ_PIXEL: d[0] = read_pixel(m, a[1], (int16_t)d[0], (int16_t)d[1]); return 0;
    case LVO_WRITE_PIXEL: {
        uint32_t result = write_pixel(m, a[1], (int16_t)d[0], (int16_t)d[1]);
        if (!m->fatal) d[0] = result;
        return 0;
    }
    case LVO_BLT_CLEAR: blt_clear(m, a[1], d[0], d[1]); return 0;
    case LVO_BLT_BITMAP_RASTPORT:
        blt_rastport(m, a[0], (int16_t)d[0], (int16_t)d[1], a[1], (int16_t)d[2], (int16_t)d[3], (int16_t)d[4],
                     (int16_t)d[5], (uint8_t)d[6]);
        d[0] = 1;
        return 0;

    // Text.
    case LVO_SET_FONT: set_font(m, a[1], a[0]); return 0;
    case LVO_TEXT: text(m, a[1], a[0], (int16_t)d[0]); return 0;
    case LVO_TEXT_LENGTH: d[0] = text_length(m, a[1], a[0], (int16_t)d[0]); return 0;

    // Regions.
    case LVO_NEW_REGION: d[0] = new_region(m); return 0;
    case LVO_AND_RECT_REGION: draw_region_op(m, a[0], a[1], 'a'); return 0;
    case LVO_OR_RECT_REGION: draw_region_op(m, a[0], a[1], 'o'); d[0] = 1; return 0;
    case LVO_CLEAR_RECT_REGION: draw_region_op(m, a[0], a[1], 'c'); d[0] = 1; return 0;
    case LVO_CLEAR_REGION:
        if (a[0]) region_clear(m, a[0]);
        return 0;
    case LVO_DISPOSE_REGION: dispose_region(m, a[0]); return 0;

    // User copper lists.
    case LVO_CMOVE: copper_ins(m, a[1], COPPER_MOVE, d[0], d[1]); return 0;
    case LVO_CWAIT: copper_ins(m, a[1], COPPER_WAIT, d[0], d[1]); return 0;
    case LVO_CBUMP: cbump(m, a[1]); return 0;
    default: return -1;
    }
}
