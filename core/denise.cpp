// The display (Denise/Lisa): bitplane and sprite DMA, the AGA palette and the
// line-by-line drawing of the frame picture.
//
// A line is drawn lazily. The scheduler and every register write bring it up
// to a colour clock; the bitplane fetch (the whole line's data at once) and
// the modulos happen when that position reaches them, and the pixels up to it
// are drawn in one run just before something changes them: a register write,
// the fetch, or the line end. Each run turns the fetched planes into one index
// byte per pixel by table and lays sprites over the run only where one is armed.
#include "denise.h"

#include "amiga.h"
#include "custom_regs.h"
#include "game.h"
#include "hle_con.h"
#include "mem.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t KEY_HAM_DPF = LOG_KEY_DISPLAY;      // + (BPLCON0 & 0xC00)
constexpr uint32_t KEY_IGNORED = 0x90000000;           // + register
constexpr uint32_t KEY_SPRITE_ALIGN = 0x91000000;
constexpr uint32_t KEY_SHRES_PLANES = 0x92000000;
constexpr uint32_t KEY_PLANE_ALIGN = 0x93000000;
constexpr uint32_t KEY_SPRITE_DATA64 = 0x94000000;
constexpr uint32_t KEY_SHRES_SPRITES = 0x95000000;
constexpr uint32_t KEY_SCAN_DOUBLE = 0x96000000;

constexpr const char *ALIGN_MESSAGE = "%s pointer 0x%06X is not aligned to its %d-byte fetch: read as consecutive words";

constexpr uint16_t DMA_BITPLANES = DMAF_DMAEN | DMAF_BPLEN;
constexpr uint16_t DMA_SPRITES = DMAF_DMAEN | DMAF_SPREN;
constexpr int LAST_LINE = 312;
constexpr int LINE_END_X = 456;      // drawing stops before this lores position
constexpr int RUN_MAX = LINE_END_X - DENISE_FIRST_X;  // lores positions in one run, at most
constexpr int EHB_TABLE_RUN = 48;  // extra-half-brite pixels worth a colour table
constexpr int CHUNK_BYTES = (2 * RUN_MAX / 16 + 3) * 16;  // index bytes for a run's words

// SPREAD[p][b]: the eight bits of b as eight bytes with bit p set or clear,
// leftmost pixel (bit 7) in the lowest-addressed byte: one plane's
// contribution to eight index bytes, ready to be ORed in.
constexpr uint64_t spread(unsigned b)
{
    uint64_t v = 0;
    for (int k = 0; k < 8; k++) {
        int byte = std::endian::native == std::endian::little ? k : 7 - k;
        v |= (uint64_t)((b >> (7 - k)) & 1) << (8 * byte);
    }
    return v;
}

struct SpreadTable {
    uint64_t v[DENISE_PLANES][256];
    constexpr SpreadTable() : v()
    {
        for (int p = 0; p < DENISE_PLANES; p++)
            for (unsigned b = 0; b < 256; b++) v[p][b] = spread(b) << p;
    }
};
constexpr SpreadTable SPREAD;

struct Window {
    int hstart, hstop, vstart, vstop;
};

// One row of the bitplane fetch table: where the fetch starts, colour clocks
// and words per fetch unit, the most planes the mode fetches, and the fetch
// width as a shift of the 16-bit unit.
struct FetchUnit {
    int start, clocks, words, planes_max, shift;
};

}  // namespace

// The sprites that draw the game's mouse pointer.
static uint8_t pointer_mask()
{
    return game_def.pointer_sprites;
}

// BPU planes; with BPU3 set, 8 when BPU is 0 and none otherwise.
static int plane_count(uint16_t bplcon0)
{
    int bpu = (bplcon0 >> 12) & 7;
    if (bplcon0 & BPLCON0_BPU3) return bpu == 0 ? 8 : 0;
    return bpu;
}

static bool is_hires(const DeniseState *d)
{
    return (d->bplcon0 & BPLCON0_HIRES) != 0;
}

// Words per sprite row half: 1, 2 or 4 (16-, 32- or 64-pixel sprites).
static int sprite_words(const DeniseState *d)
{
    int size = (d->fmode >> 2) & 3;
    return size == 0 ? 1 : size == 3 ? 4 : 2;
}

// Sprite resolution: 0 lores, 1 hires, 2 super-hires. Without SPRES the
// sprites are hires in super-hires mode and lores otherwise.
static int sprite_resolution(const DeniseState *d)
{
    int spres = (d->bplcon3 >> 6) & 3;
    if (spres != 0) return spres - 1;
    return (d->bplcon0 >> 6) & 1;
}

static Window display_window(const DeniseState *d)
{
    Window w;
    if (d->diwhigh_valid) {
        w.hstart = ((d->diwhigh >> 5) & 1) << 8 | (d->diwstrt & 0xFF);
        w.hstop = ((d->diwhigh >> 13) & 1) << 8 | (d->diwstop & 0xFF);
        w.vstart = (d->diwhigh & 7) << 8 | d->diwstrt >> 8;
        w.vstop = ((d->diwhigh >> 8) & 7) << 8 | d->diwstop >> 8;
    } else {
        // Without DIWHIGH the stop positions carry an implied bit 8: always
        // set horizontally, the inverse of bit 7 vertically.
        int v = d->diwstop >> 8;
        w.hstart = d->diwstrt & 0xFF;
        w.hstop = (d->diwstop & 0xFF) + 256;
        w.vstart = d->diwstrt >> 8;
        w.vstop = v | ((~v >> 7) & 1) << 8;
    }
    return w;
}

static bool line_in_window(const DeniseState *d)
{
    Window w = display_window(d);
    return (int)d->line >= w.vstart && (int)d->line < w.vstop;
}

// The colour clock of the fetch's start. Hot path: asked at every display
// write.
static inline int fetch_start(const DeniseState *d)
{
    return (d->fmode & 3) == 0 && is_hires(d) ? (d->ddfstrt + 7) & 0xF8 : d->ddfstrt & 0xFC;
}

static FetchUnit fetch_unit(const DeniseState *d)
{
    bool hires = is_hires(d);
    int start = fetch_start(d);
    switch (d->fmode & 3) {
    case 0: return hires ? FetchUnit{start, 8, 2, 4, 0} : FetchUnit{start, 8, 1, 8, 0};
    case 3: return hires ? FetchUnit{start, 16, 4, 8, 2} : FetchUnit{start, 32, 4, 8, 2};
    default: return hires ? FetchUnit{start, 8, 2, 8, 1} : FetchUnit{start, 16, 2, 8, 1};
    }
}

static void update_vertical(DeniseSprite *s)
{
    s->vstart = (uint32_t)(s->pos >> 8) | (uint32_t)((s->ctl >> 2) & 1) << 8 | (uint32_t)((s->ctl >> 6) & 1) << 9;
    s->vstop = (uint32_t)(s->ctl >> 8) | (uint32_t)((s->ctl >> 1) & 1) << 8 | (uint32_t)((s->ctl >> 5) & 1) << 9;
}

// First pixel of a sprite in sprite pixels of resolution r.
static int sprite_first(uint16_t pos, uint16_t ctl, int r)
{
    return ((((pos & 0xFF) * 2) | (ctl & 1)) + 1) << r | (((ctl >> 3) & 3) >> (2 - r));
}

// The bitplane colour of a playfield index: BPLAM, then extra-half-brite.
static uint32_t denise_colour(const DeniseState *d, int index, bool ehb)
{
    int x = index ^ (d->bplcon4 >> 8);
    if (ehb && (x & 0x20)) return (d->palette[x & 0x1F] >> 1) & 0x7F7F7F;
    return d->palette[x];
}

// Extra-half-brite: six lores (or wide-fetch) planes, no HAM, no dual
// playfield, not killed by KILLEHB.
static bool half_brite(const DeniseState *d)
{
    uint16_t c0 = d->bplcon0;
    return (c0 & (0x7000 | BPLCON0_BPU3 | BPLCON0_HAM | BPLCON0_DPF)) == 0x6000 &&
           !(d->bplcon2 & BPLCON2_KILLEHB) && (!(c0 & BPLCON0_HIRES) || (d->fmode & 3) != 0);
}

// Four pixels per 16-byte store.
typedef uint32_t Pixels4 __attribute__((vector_size(16)));

static void fill(uint32_t *from, uint32_t *to, uint32_t colour)
{
    Pixels4 v = {colour, colour, colour, colour};
    for (; to - from >= 4; from += 4) std::memcpy(from, &v, 16);
    while (from < to) *from++ = colour;
}

// ---------------------------------------------------------------------------
// Drawing a run.

static int floor16(int v)
{
    return v >= 0 ? v / 16 : -((15 - v) / 16);
}

// Converts fetched words w0..w1-1 of planes First, First + Step, ... into one
// index byte per pixel, 16 per word; words outside the fetch give zeros.
// Hot path: the plane loop is unrolled and each plane's byte is one lookup
// of its pre-shifted table.
template <int First, int Step>
static void planar_to_chunky(const DeniseState *d, int w0, int w1, uint8_t *out)
{
    int words = d->fetch_words < (uint32_t)DENISE_FETCH_WORDS ? (int)d->fetch_words : DENISE_FETCH_WORDS;
    for (int w = w0; w < w1; w++, out += 16) {
        uint64_t left = 0, right = 0;
        if (w >= 0 && w < words) {
#pragma GCC unroll 8
            for (int p = First; p < DENISE_PLANES; p += Step) {
                unsigned v = d->plane_words[p][w];
                left |= SPREAD.v[p][v >> 8];
                right |= SPREAD.v[p][v & 0xFF];
            }
        }
        std::memcpy(out, &left, 8);
        std::memcpy(out + 8, &right, 8);
    }
}

// Lores colours: each index gives both hires pixels of its position, stored
// as one 64-bit word (the two halves are equal, so byte order does not matter).
template <bool Flip>
static void paint_lores_as(uint32_t *out, const uint8_t *pf, int n, const uint32_t *pal, int am)
{
    // Two positions per 16-byte store, four per round; the last few one at a time.
    if (!Flip) am = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        uint32_t c0 = pal[pf[k] ^ am], c1 = pal[pf[k + 1] ^ am];
        uint32_t c2 = pal[pf[k + 2] ^ am], c3 = pal[pf[k + 3] ^ am];
        Pixels4 v = {c0, c0, c1, c1}, w = {c2, c2, c3, c3};
        std::memcpy(out + 2 * k, &v, 16);
        std::memcpy(out + 2 * k + 4, &w, 16);
    }
    for (; k < n; k++) {
        uint64_t c = pal[pf[k] ^ am];
        c |= c << 32;
        std::memcpy(out + 2 * k, &c, 8);
    }
}

// BPLAM is usually 0: then the indices go to the palette as they are.
static void paint_lores(uint32_t *out, const uint8_t *pf, int n, const uint32_t *pal, int am)
{
    if (am) paint_lores_as<true>(out, pf, n, pal, am);
    else paint_lores_as<false>(out, pf, n, pal, 0);
}

// Whether all n indices lack bits 6 and 7, eight at a time.
static bool indices_below_64(const uint8_t *pf, int n)
{
    uint64_t seen = 0;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t v;
        std::memcpy(&v, pf + k, 8);
        seen |= v;
    }
    for (; k < n; k++) seen |= pf[k];
    return (seen & 0xC0C0C0C0C0C0C0C0ull) == 0;
}

// The extra-half-brite colours of indices 0-63: index i shows x = i ^ BPLAM,
// halved from colour x & 31 when bit 5 of x is set.
static void ehb_table(const DeniseState *d, uint32_t *tab)
{
    int am = d->bplcon4 >> 8;
    const uint32_t *pal = d->palette;
    uint32_t *full = am & 0x20 ? tab + 32 : tab, *half = am & 0x20 ? tab : tab + 32;
    for (int i = 0; i < 32; i++) {
        full[i] = pal[(i | (am & 0x20)) ^ am];
        half[i] = (pal[(i ^ am) & 0x1F] >> 1) & 0x7F7F7F;
    }
}

// Playfield of the inside part [i0, i1) of a run: the index of every pixel
// into pf (one per hires pixel in hires, per lores pixel in lores) and its
// colour into the line. Returns whether pf holds hires pixels.
static bool draw_playfield(DeniseState *d, int i0, int i1, uint8_t *pf)
{
    bool hires = is_hires(d);
    int f = d->fmode & 3;
    int planes = plane_count(d->bplcon0);
    bool ehb = half_brite(d);
    uint32_t *out = d->line_buf + 2 * i0;
    int n = (i1 - i0) << (hires ? 1 : 0);
    if (d->fetch_state != 1 || planes == 0 || (hires && f == 0 && planes > 4)) {
        std::memset(pf, 0, (size_t)n);
        fill(out, d->line_buf + 2 * i1, denise_colour(d, 0, ehb));
        return hires;
    }

    // Pixel m of the fetched data shows at unit position u = m + off (units
    // are hires pixels in hires, lores pixels in lores); odd and even planes
    // scroll separately within the fetch unit.
    int shift = f == 0 ? 0 : f == 3 ? 2 : 1;
    int wrap = ((hires ? 8 : 16) << shift) - 1;
    int c1 = d->bplcon1;
    int odd = (c1 & 0xF) | ((c1 >> 10) & 3) << 4;
    int even = ((c1 >> 4) & 0xF) | ((c1 >> 14) & 3) << 4;
    int base = (int)(d->fetch_x & 0x3FF), sb = (int)(d->scroll_base & 0x7F);
    int h = hires ? 1 : 0;
    int off_odd = (base + (wrap & (odd - sb))) << h;
    int off_even = (base + (wrap & (even - sb))) << h;
    int u0 = i0 << h, u1 = i1 << h;

    uint8_t chunk_odd[CHUNK_BYTES], chunk_even[CHUNK_BYTES];
    int w0 = floor16(u0 - off_odd), w1 = floor16(u1 - 1 - off_odd) + 1;
    const uint8_t *src_odd = chunk_odd + (u0 - off_odd - 16 * w0);
    if (off_odd == off_even) {
        planar_to_chunky<0, 1>(d, w0, w1, chunk_odd);
        std::memcpy(pf, src_odd, (size_t)n);
    } else {
        planar_to_chunky<0, 2>(d, w0, w1, chunk_odd);
        int v0 = floor16(u0 - off_even), v1 = floor16(u1 - 1 - off_even) + 1;
        planar_to_chunky<1, 2>(d, v0, v1, chunk_even);
        const uint8_t *src_even = chunk_even + (u0 - off_even - 16 * v0);
        for (int k = 0; k < n; k++) pf[k] = (uint8_t)(src_odd[k] | src_even[k]);
    }

    const uint32_t *pal = d->palette;
    int am = d->bplcon4 >> 8;
    if (ehb) {
        // A long run whose indices all lie below 64 (the usual six planes)
        // takes its colours from a table of those 64, built once.
        if (n >= EHB_TABLE_RUN && indices_below_64(pf, n)) {
            uint32_t tab[64];
            ehb_table(d, tab);
            if (hires) for (int k = 0; k < n; k++) out[k] = tab[pf[k]];
            else paint_lores(out, pf, n, tab, 0);
        } else if (hires) {
            for (int k = 0; k < n; k++) out[k] = denise_colour(d, pf[k], true);
        } else {
            for (int k = 0; k < n; k++) out[2 * k] = out[2 * k + 1] = denise_colour(d, pf[k], true);
        }
    } else {
        if (hires) for (int k = 0; k < n; k++) out[k] = pal[pf[k] ^ am];
        else paint_lores(out, pf, n, pal, am);
    }
    return hires;
}

// Lays a sprite's set pixels on the run's sprite buffer `at` (hires pixels
// j0..j1-1): tag | (base + scale x value), or with `add` the value is added to
// what the odd half of the same attached pair laid there.
template <int r, bool add>
static void paint_sprite_as(uint16_t *at, int j0, int j1, const DeniseSprite *s, int first, int width, int tag,
                            int base, int scale)
{
    uint64_t a = s->data, b = s->datb;
    uint64_t set = a | b;
    if (width < 64) set &= (uint64_t{1} << width) - 1;
    while (set) {
        int bit = 63 - std::countl_zero(set);
        set &= ~(uint64_t{1} << bit);
        int v = scale * ((int)((b >> bit) & 1) << 1 | (int)((a >> bit) & 1));
        // Sprite pixel q covers two hires pixels in lores, one in hires; in
        // super-hires only the even ones show.
        int q = first + (width - 1 - bit);
        int ja = r == 0 ? 2 * q : r == 1 ? q : q >> 1;
        int jb = r == 0 ? ja + 2 : ja + 1;
        if (r == 2 && (q & 1)) continue;
        if (ja < j0) ja = j0;
        if (jb > j1) jb = j1;
        for (int j = ja; j < jb; j++) {
            if (add && at[j] && (at[j] >> 8) == tag >> 8) at[j] = (uint16_t)(at[j] + v);
            else at[j] = (uint16_t)(tag | (base + v));
        }
    }
}

// One copy per resolution and mode, so the per-pixel choices fold away.
static void paint_sprite(uint16_t *at, int j0, int j1, const DeniseSprite *s, int first, int width, int r,
                         int tag, int base, int scale, bool add)
{
    if (add) {
        if (r == 0) paint_sprite_as<0, true>(at, j0, j1, s, first, width, tag, base, scale);
        else if (r == 1) paint_sprite_as<1, true>(at, j0, j1, s, first, width, tag, base, scale);
        else paint_sprite_as<2, true>(at, j0, j1, s, first, width, tag, base, scale);
    } else {
        if (r == 0) paint_sprite_as<0, false>(at, j0, j1, s, first, width, tag, base, scale);
        else if (r == 1) paint_sprite_as<1, false>(at, j0, j1, s, first, width, tag, base, scale);
        else paint_sprite_as<2, false>(at, j0, j1, s, first, width, tag, base, scale);
    }
}

namespace {

// Where each armed sprite lies within the hires pixels [j0, j1) of a run.
struct SpriteSpans {
    int first[DENISE_SPRITES];  // the sprite's first pixel, in sprite pixels
    int lo[DENISE_SPRITES];     // its span in hires pixels, cut to the run
    int hi[DENISE_SPRITES];
    unsigned live;              // bit n: sprite n has pixels in the run
};

}  // namespace

// The steps of draw_sprites, forced inline: they run for every run of a line
// that has sprites.

// Each sprite's span in hires pixels: sprite pixel q = j >> 1, j or 2j.
[[gnu::always_inline]] static inline void sprite_spans(const DeniseState *d, int r, int width, int j0, int j1,
                                                       SpriteSpans *sp)
{
    sp->live = 0;
    for (int n = 0; n < DENISE_SPRITES; n++) {
        const DeniseSprite *s = &d->sprites[n];
        if (!s->armed) continue;
        int first = sprite_first(s->pos, s->ctl, r);
        sp->first[n] = first;
        int a = r == 0 ? 2 * first : r == 1 ? first : (first + 1) >> 1;
        int b = r == 0 ? 2 * (first + width) : r == 1 ? first + width : (first + width + 1) >> 1;
        sp->lo[n] = a > j0 ? a : j0;
        sp->hi[n] = b < j1 ? b : j1;
        if (sp->lo[n] < sp->hi[n]) sp->live |= 1u << n;
    }
}

// Sprite colour per hires pixel into `at`, pair << 8 | palette index; 0 =
// none. Pairs are laid from the lowest priority up, the odd sprite of a pair
// below the even one, so the first nonzero sprite in order wins. Indexed by
// the line's hires position; only the sprites' spans are cleared.
[[gnu::always_inline]] static inline void lay_sprites(const DeniseState *d, uint8_t hidden, int r, int width,
                                                      const SpriteSpans &sp, uint16_t *at)
{
    const unsigned live = sp.live;
    const int *first = sp.first, *lo = sp.lo, *hi = sp.hi;
    for (int n = 0; n < DENISE_SPRITES; n++)
        if (live & (1u << n)) std::memset(at + lo[n], 0, sizeof(at[0]) * (size_t)(hi[n] - lo[n]));
    int esprm = (d->bplcon4 >> 4) & 0xF, osprm = d->bplcon4 & 0xF;
    for (int pair = 3; pair >= 0; pair--) {
        int ev = 2 * pair, od = ev + 1;
        int tag = pair << 8;
        if (d->sprites[od].ctl & 0x80) {
            // Attached: one 4-bit value, even sprite the low bits.
            if (hidden & (3u << ev)) continue;
            if (live & (1u << od)) paint_sprite(at, lo[od], hi[od], &d->sprites[od], first[od], width, r, tag, 16 * osprm, 4, false);
            if (live & (1u << ev)) paint_sprite(at, lo[ev], hi[ev], &d->sprites[ev], first[ev], width, r, tag, 16 * osprm, 1, true);
            continue;
        }
        if ((live & (1u << od)) && !(hidden & (1u << od)))
            paint_sprite(at, lo[od], hi[od], &d->sprites[od], first[od], width, r, tag, 16 * osprm + 4 * pair, 1, false);
        if ((live & (1u << ev)) && !(hidden & (1u << ev)))
            paint_sprite(at, lo[ev], hi[ev], &d->sprites[ev], first[ev], width, r, tag, 16 * esprm + 4 * pair, 1, false);
    }
}

// A sprite shows over the border (when allowed), over playfield index 0, and
// in front of the playfield when its pair is below PF2P; pf holds the
// playfield indices inside the window, [in0, in1). Chosen without branches:
// sprite and playfield pixels rarely follow a pattern.
[[gnu::always_inline]] static inline void show_sprites(DeniseState *d, const SpriteSpans &sp, const uint16_t *at,
                                                       int in0, int in1, const uint8_t *pf, bool pf_hires,
                                                       bool border_sprites)
{
    const int *lo = sp.lo, *hi = sp.hi;
    int pf2p = (d->bplcon2 >> 3) & 7;
    int in_lo = 2 * in0, in_hi = 2 * in1;
    int ps = pf_hires ? 0 : 1, pf_base = pf_hires ? in_lo : in0;
    const uint32_t *pal = d->palette;
    uint32_t *out = d->line_buf;
    for (int n = 0; n < DENISE_SPRITES; n++) {
        if (!(sp.live & (1u << n))) continue;
        if (border_sprites) {
            for (int j = lo[n]; j < hi[n] && j < in_lo; j++)
                if (at[j]) out[j] = pal[at[j] & 0xFF];
            for (int j = lo[n] > in_hi ? lo[n] : in_hi; j < hi[n]; j++)
                if (at[j]) out[j] = pal[at[j] & 0xFF];
        }
        int a = lo[n] > in_lo ? lo[n] : in_lo, b = hi[n] < in_hi ? hi[n] : in_hi;
        auto show = [&](int j) {
            unsigned s = at[j];
            unsigned q = pf[(j >> ps) - pf_base];
            bool shown = (s != 0) & ((q == 0) | ((int)(s >> 8) < pf2p));
            uint32_t colour = pal[s & 0xFF];
            out[j] = shown ? colour : out[j];
        };
        // Four clear sprite pixels in a row are passed over at once.
        int j = a;
        for (; j + 4 <= b; j += 4) {
            uint64_t group;
            std::memcpy(&group, at + j, 8);
            if (!group) continue;
            show(j);
            show(j + 1);
            show(j + 2);
            show(j + 3);
        }
        for (; j < b; j++) show(j);
    }
}

// Lays the armed sprites over the hires pixels [j0, j1) of the line, with
// the playfield indices pf inside the window, [in0, in1), for priority.
static void draw_sprites(Machine *m, int j0, int j1, int in0, int in1, const uint8_t *pf, bool pf_hires,
                         bool border_sprites)
{
    DeniseState *d = &m->denise;
    int r = sprite_resolution(d);
    int width = 16 * sprite_words(d);
    SpriteSpans sp;
    sprite_spans(d, r, width, j0, j1, &sp);
    if (!sp.live) return;
    uint8_t hidden = m->cursor_hide ? pointer_mask() : 0;
    uint16_t at[2 * LINE_END_X];
    lay_sprites(d, hidden, r, width, sp, at);
    show_sprites(d, sp, at, in0, in1, pf, pf_hires, border_sprites);
}

// Hot path: one call per stretch of unchanged registers; the border is
// filled, the playfield converted by table, sprites laid on only where armed.
static void draw_run(Machine *m, int a, int b)
{
    DeniseState *d = &m->denise;
    Window w = display_window(d);
    int in0 = b, in1 = b;
    if ((int)d->line >= w.vstart && (int)d->line < w.vstop) {
        in0 = w.hstart < a ? a : w.hstart > b ? b : w.hstart;
        in1 = w.hstop < in0 ? in0 : w.hstop > b ? b : w.hstop;
    }
    bool ecs = d->bplcon0 & BPLCON0_ECSENA;
    uint32_t border = ecs && (d->bplcon3 & BPLCON3_BRDRBLNK) ? 0 : d->palette[0];
    fill(d->line_buf + 2 * a, d->line_buf + 2 * in0, border);
    fill(d->line_buf + 2 * in1, d->line_buf + 2 * b, border);

    uint8_t pf[2 * RUN_MAX];
    bool pf_hires = false;
    if (in0 < in1) pf_hires = draw_playfield(d, in0, in1, pf);
    if (!m->sprites_on) return;
    bool border_sprites = ecs && (d->bplcon3 & BPLCON3_BRDSPRT);
    if (border_sprites) draw_sprites(m, 2 * a, 2 * b, in0, in1, pf, pf_hires, true);
    else if (in0 < in1) draw_sprites(m, 2 * in0, 2 * in1, in0, in1, pf, pf_hires, false);
}

// Draws the pixels the line has been brought up to. Lines above the picture
// are not drawn: nothing of them is kept. The positions are bounded here
// because the block may come from a state file.
static void draw_due(Machine *m)
{
    DeniseState *d = &m->denise;
    int a = d->render_x > (uint32_t)DENISE_FIRST_X ? (int)d->render_x : DENISE_FIRST_X;
    int b = d->due_x < LINE_END_X ? d->due_x : LINE_END_X;
    if (b > a && d->line >= (uint32_t)DENISE_FIRST_LINE) draw_run(m, a, b);
    if (d->due_x > d->render_x) d->render_x = d->due_x;
}

// ---------------------------------------------------------------------------
// Bitplane DMA.

// `words` big-endian words from chip address pt, wrapping within chip RAM.
// Hot path: a run that does not wrap is read straight from the array, four
// words per 64-bit load with the bytes of each word swapped in place.
static void read_plane(const Machine *m, uint16_t *row, uint32_t pt, int words)
{
    if (pt + 2 * (uint32_t)words <= MEM_CHIP_DMA_MASK + 2) {
        const uint8_t *src = m->chip + pt;
        int w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t LOW = 0x00FF00FF00FF00FFull;
            for (; w + 4 <= words; w += 4) {
                uint64_t v;
                std::memcpy(&v, src + 2 * w, 8);
                v = (v >> 8 & LOW) | (v & LOW) << 8;
                std::memcpy(row + w, &v, 8);
            }
        }
        for (; w < words; w++) row[w] = (uint16_t)(src[2 * w] << 8 | src[2 * w + 1]);
        return;
    }
    for (int w = 0; w < words; w++) row[w] = mem_chip16(m, pt + 2 * (uint32_t)w);
}

// The whole line's bitplane data, taken at the first position that reaches
// the fetch start, with the registers as they stand then.
[[gnu::noinline]] static void fetch_line(Machine *m)
{
    DeniseState *d = &m->denise;
    FetchUnit u = fetch_unit(d);
    draw_due(m);
    d->fetch_state = -1;
    uint16_t c0 = d->bplcon0;
    if (c0 & (BPLCON0_HAM | BPLCON0_DPF))
        amiga_log_once(m, KEY_HAM_DPF + (c0 & (BPLCON0_HAM | BPLCON0_DPF)),
                       "BPLCON0 0x%04X: HAM and dual playfield render as a single playfield", c0);
    if (c0 & BPLCON0_SHRES) {
        amiga_log_once(m, KEY_SHRES_PLANES, "BPLCON0 0x%04X: super-hires bitplanes are not drawn", c0);
        return;
    }
    if ((m->paula.dmacon & DMA_BITPLANES) != DMA_BITPLANES) return;
    int planes = plane_count(c0);
    if (planes == 0 || planes > u.planes_max || !line_in_window(d)) return;
    int stop = d->ddfstop & 0xFC;
    if (stop < u.start) return;

    int words = u.words * ((u.clocks - 1 + stop - u.start) / u.clocks + 1);
    if (words > DENISE_FETCH_WORDS) words = DENISE_FETCH_WORDS;
    int f = d->fmode & 3;
    uint32_t align = 2 * (uint32_t)u.words;
    for (int p = 0; p < DENISE_PLANES; p++) {
        uint16_t *row = d->plane_words[p];
        if (p >= planes) {
            std::memset(row, 0, sizeof(row[0]) * (size_t)words);
            continue;
        }
        // Wide fetches want pointers aligned to their width; misaligned ones
        // are read as consecutive words.
        uint32_t pt = d->bplpt[p];
        if (u.words > 1 && (pt & (align - 1)) != 0)
            amiga_log_once(m, KEY_PLANE_ALIGN, ALIGN_MESSAGE, "bitplane", pt, (int)align);
        read_plane(m, row, pt, words);
        d->bplpt[p] = (pt + 2 * (uint32_t)words) & MEM_CHIP_DMA_MASK;
    }
    bool hires = is_hires(d);
    int ddf = d->ddfstrt & 0xFC;
    d->fetch_end = u.start + (words / u.words - 1) * u.clocks + 8;
    d->fetch_words = (uint32_t)words;
    d->fetch_x = (uint32_t)(hires && f == 0 ? 2 * ddf + 9 : 2 * u.start + 17);
    d->scroll_base = (uint32_t)(2 * ((((hires ? 4 : 8) << u.shift) - 1) & (ddf - 24)));
    d->fetch_state = 1;
}

// BPL1MOD to the odd planes, BPL2MOD to the even ones, once per fetched line.
[[gnu::noinline]] static void add_modulos(DeniseState *d)
{
    int planes = plane_count(d->bplcon0);
    for (int p = 0; p < planes; p++) {
        int mod = (p & 1) ? d->bpl2mod : d->bpl1mod;
        d->bplpt[p] = (uint32_t)((int32_t)d->bplpt[p] + mod) & MEM_CHIP_DMA_MASK;
    }
    d->fetch_end = -1;
}

int denise_due(const Machine *m)
{
    const DeniseState *d = &m->denise;
    if (d->fetch_state != 0 || (m->paula.dmacon & DMA_BITPLANES) != DMA_BITPLANES) return INT32_MAX;
    return fetch_start(d);
}

void denise_render_to(Machine *m, int hpos)
{
    DeniseState *d = &m->denise;
    if (d->fetch_state == 0 && hpos >= fetch_start(d)) fetch_line(m);
    if (d->fetch_state == 1 && d->fetch_end >= 0 && (hpos >= d->fetch_end || hpos > 226)) add_modulos(d);
    int to = 2 * hpos + 1;
    if (to > LINE_END_X) to = LINE_END_X;
    if (to > d->due_x) d->due_x = (uint16_t)to;
}

bool denise_copper_blocked(const Machine *m, int a)
{
    const DeniseState *d = &m->denise;
    if ((d->fmode & 3) != 0 || (m->paula.dmacon & DMA_BITPLANES) != DMA_BITPLANES) return false;
    bool hires = is_hires(d);
    int planes = plane_count(d->bplcon0);
    if (planes == 0 || (hires && planes > 4) || !line_in_window(d)) return false;
    int e = hires ? (d->ddfstrt + 7) & 0xF8 : d->ddfstrt & 0xFC;
    int t = d->ddfstop & 0xFC;
    if (e > t || a < e || a >= e + 8 * ((t - e + 7) / 8) + 8) return false;
    int u = a - e;
    if (hires) return (u % 4 == 0 && planes > 3) || (u % 4 == 2 && planes > 2);
    return (u % 8 == 2 && planes > 5) || (u % 8 == 6 && planes > 4);
}

// ---------------------------------------------------------------------------
// Sprite DMA.

static void fetch_sprite_control(Machine *m, DeniseSprite *s, int words)
{
    uint32_t unit = 2 * (uint32_t)words;
    if (words > 1 && s->ptr % unit != 0)
        amiga_log_once(m, KEY_SPRITE_ALIGN, ALIGN_MESSAGE, "sprite", s->ptr, (int)unit);
    s->pos = mem_chip16(m, s->ptr);
    s->ctl = mem_chip16(m, s->ptr + unit);
    s->armed = 0;
    s->ptr = (s->ptr + 2 * unit) & MEM_CHIP_DMA_MASK;
    update_vertical(s);
    s->state = (s->pos || s->ctl) ? SPRITE_WAIT : SPRITE_IDLE;
}

static void fetch_sprite_row(Machine *m, DeniseSprite *s, int words)
{
    uint32_t unit = 2 * (uint32_t)words;
    uint64_t a = 0, b = 0;
    for (int k = 0; k < words; k++) {
        a = a << 16 | mem_chip16(m, s->ptr + 2 * (uint32_t)k);
        b = b << 16 | mem_chip16(m, s->ptr + unit + 2 * (uint32_t)k);
    }
    s->data = a;
    s->datb = b;
    s->armed = 1;
    s->ptr = (s->ptr + 2 * unit) & MEM_CHIP_DMA_MASK;
}

static void sprite_dma(Machine *m, int line)
{
    DeniseState *d = &m->denise;
    int words = sprite_words(d);
    if (line == DENISE_FIRST_LINE) {
        uint8_t mask = pointer_mask();
        if (mask) d->pointer_sprite_addr = d->sprites[std::countr_zero(mask)].ptr;
        for (DeniseSprite &s : d->sprites) fetch_sprite_control(m, &s, words);
        return;
    }
    for (DeniseSprite &s : d->sprites) {
        if (s.state == SPRITE_FETCH) {
            fetch_sprite_control(m, &s, words);
            continue;
        }
        if (s.state == SPRITE_WAIT) {
            if ((uint32_t)line != s.vstart) continue;
            s.state = SPRITE_DISPLAY;
        }
        if (s.state != SPRITE_DISPLAY) continue;
        if ((uint32_t)line == s.vstop) {
            // The end of one image is the start of the next in the list.
            fetch_sprite_control(m, &s, words);
            if (s.state != SPRITE_WAIT || (uint32_t)line != s.vstart) continue;
            s.state = SPRITE_DISPLAY;
        }
        fetch_sprite_row(m, &s, words);
    }
}

// ---------------------------------------------------------------------------
// Lines and frames.

void denise_begin_frame(Machine *m)
{
    DeniseState *d = &m->denise;
    d->capture_field = d->lace ? (d->field != 0) : 0;
    d->lace = (d->bplcon0 & BPLCON0_LACE) ? 1 : 0;
    if (d->lace) d->field ^= 1;
}

void denise_begin_line(Machine *m, int line)
{
    DeniseState *d = &m->denise;
    d->line = (uint32_t)line;
    d->fetch_state = 0;
    d->render_x = 0;
    d->due_x = 0;
    if ((m->paula.dmacon & DMA_SPRITES) == DMA_SPRITES && line >= DENISE_FIRST_LINE) sprite_dma(m, line);
}

// One picture row from the line. Hot path: most rows are what they were a
// frame before, and reading the 1.5 MB picture costs less than writing it.
static void store_row(uint32_t *to, const uint32_t *from)
{
    if (std::memcmp(to, from, FRAME_WIDTH * sizeof *to) != 0) std::memcpy(to, from, FRAME_WIDTH * sizeof *to);
}

// Without interlace a line fills two rows of the picture; with it, each
// field fills every other row.
void denise_end_line(Machine *m)
{
    DeniseState *d = &m->denise;
    denise_render_to(m, 227);
    draw_due(m);
    if (d->line < (uint32_t)DENISE_FIRST_LINE || d->line > (uint32_t)LAST_LINE) return;
    int row = 2 * ((int)d->line - DENISE_FIRST_LINE);
    const uint32_t *src = d->line_buf + 2 * DENISE_FIRST_X;
    if (!d->lace || d->field == 0) store_row(m->frame[row], src);
    if (!d->lace || d->field == 1) store_row(m->frame[row + 1], src);
}

// ---------------------------------------------------------------------------
// Register writes.

// Sprite data words fill the whole sprite width, repeated.
static uint64_t sprite_word(Machine *m, uint16_t value)
{
    int words = sprite_words(&m->denise);
    if (words == 4)
        amiga_log_once(m, KEY_SPRITE_DATA64, "sprite data write with 64-bit sprites: the word is repeated across the image");
    uint64_t v = value;
    for (int k = 1; k < words; k++) v = v << 16 | value;
    return v;
}

static void sprite_write(Machine *m, uint32_t reg, uint16_t value)
{
    DeniseSprite *s = &m->denise.sprites[(reg - SPR0POS) / SPR_STRIDE];
    switch (reg & 6) {
    case 0:
        s->pos = value;
        update_vertical(s);
        if (s->state == SPRITE_IDLE || s->state == SPRITE_WAIT) s->state = SPRITE_WAIT;
        break;
    case 2:
        // Writing the control word disarms the sprite until its data arrives.
        s->ctl = value;
        s->armed = 0;
        update_vertical(s);
        if (s->state == SPRITE_IDLE || s->state == SPRITE_WAIT) s->state = SPRITE_WAIT;
        break;
    case 4:
        s->data = sprite_word(m, value);
        s->armed = 1;
        break;
    default: s->datb = sprite_word(m, value); break;
    }
}

// COLORxx in the bank BPLCON3 selects: the 12-bit value with each nibble
// doubled, or with LOCT only the low nibbles.
static void colour_write(DeniseState *d, uint32_t reg, uint16_t value)
{
    if (d->bplcon2 & BPLCON2_RDRAM) return;
    uint32_t index = (reg - COLOR00) / 2 + 32 * (uint32_t)(d->bplcon3 >> 13);
    uint32_t rgb = ((value >> 8) & 0xFu) * 0x110000 | ((value >> 4) & 0xFu) * 0x1100 | (value & 0xFu) * 0x11;
    uint32_t *entry = &d->palette[index];
    if (d->bplcon3 & BPLCON3_LOCT) *entry = (*entry & 0xF0F0F0) | (rgb & 0x0F0F0F);
    else *entry = rgb;
}

void denise_write(Machine *m, uint32_t reg, uint16_t value)
{
    DeniseState *d = &m->denise;
    draw_due(m);  // the pixels before the write keep the old value
    if (reg >= BPL1PTH && reg <= BPL8PTL) {
        custom_set_pointer_half(&d->bplpt[(reg - BPL1PTH) / 4], reg, value);
        return;
    }
    if (reg >= SPR0PTH && reg <= SPR7PTL) {
        custom_set_pointer_half(&d->sprites[(reg - SPR0PTH) / 4].ptr, reg, value);
        return;
    }
    if (reg >= SPR0POS && reg <= SPR7DATB) {
        sprite_write(m, reg, value);
        return;
    }
    if (reg >= COLOR00 && reg <= COLOR31) {
        colour_write(d, reg, value);
        return;
    }
    switch (reg) {
    case DIWSTRT:
        d->diwstrt = value;
        d->diwhigh_valid = 0;
        return;
    case DIWSTOP:
        d->diwstop = value;
        d->diwhigh_valid = 0;
        return;
    case DIWHIGH:
        d->diwhigh = value;
        d->diwhigh_valid = 1;
        return;
    case DDFSTRT: d->ddfstrt = value; return;
    case DDFSTOP: d->ddfstop = value; return;
    case BPLCON0: d->bplcon0 = value; return;
    case BPLCON1: d->bplcon1 = value; return;
    case BPLCON2: d->bplcon2 = value; return;
    case BPLCON3:
        d->bplcon3 = value;
        if ((value & 0xC0) == 0xC0)
            amiga_log_once(m, KEY_SHRES_SPRITES, "BPLCON3 0x%04X: super-hires sprites show the first pixel of each pair",
                           value);
        return;
    case BPLCON4: d->bplcon4 = value; return;
    case BPL1MOD: d->bpl1mod = (int16_t)value; return;
    case BPL2MOD: d->bpl2mod = (int16_t)value; return;
    case FMODE:
        d->fmode = value;
        if (value > 0x3FFF) amiga_log_once(m, KEY_SCAN_DOUBLE, "FMODE 0x%04X: scan doubling is not drawn", value);
        return;
    default: amiga_log_once(m, KEY_IGNORED + reg, "display register 0x%03X write ignored", reg); return;
    }
}

bool denise_quiet_write(const Machine *m, uint32_t reg, uint16_t value)
{
    const DeniseState *d = &m->denise;
    if (reg >= BPL1PTH && reg <= BPL8PTL) return true;
    if (reg >= SPR0PTH && reg <= SPR7PTL) return true;
    // Sprite data words with 64-bit sprites log.
    if (reg >= SPR0POS && reg <= SPR7DATB) return !(reg & 4) || sprite_words(d) != 4;
    if (reg >= COLOR00 && reg <= COLOR31) return true;
    switch (reg) {
    case BPLCON1:
    case BPLCON2:
    case BPLCON4:
    case BPL1MOD:
    case BPL2MOD: return true;
    case BPLCON3: return (value & 0xC0) != 0xC0;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Picture and pointer queries.

uint32_t denise_capture(Machine *m, int x, int y)
{
    int64_t row = 34 + 2 * (int64_t)y + m->denise.capture_field;
    int64_t col = 2 * (int64_t)x;
    if (row < 0 || row >= FRAME_HEIGHT || col < 0 || col >= FRAME_WIDTH) return 0;
    return m->frame[row][col];
}

// The console's own pointer (while a system requester shows) is asked before
// this by the console emulation's query, once that exists.
bool denise_pointer(Machine *m, int *x, int *y)
{
    // A waiting system requester draws its own pointer: that one is the one
    // the host pointer stands for.
    int cx = 0, cy = 0;
    if (hle_con_pointer(m, &cx, &cy)) {
        *x = cx - 120;
        *y = cy - 25;
        return true;
    }
    return denise_pointer_sprite(m, pointer_mask(), x, y);
}

bool denise_pointer_sprite(Machine *m, uint8_t mask, int *x, int *y)
{
    const DeniseState *d = &m->denise;
    if (!mask || (m->paula.dmacon & DMA_SPRITES) != DMA_SPRITES) return false;
    int words = sprite_words(d);
    int width = 16 * words;
    uint32_t unit = 2 * (uint32_t)words;
    uint32_t base = d->pointer_sprite_addr;
    DeniseSprite s{};
    s.pos = mem_chip16(m, base);
    s.ctl = mem_chip16(m, base + unit);
    if (!s.pos && !s.ctl) return false;
    update_vertical(&s);
    int vstart = (int)s.vstart;
    int vstop = s.vstop < s.vstart ? 313 : (int)s.vstop;
    Window w = display_window(d);
    int top = vstart > w.vstart ? vstart : w.vstart;
    int bottom = vstop < w.vstop ? vstop : w.vstop;
    if (top >= bottom) return false;

    // Bounding box of the set pixels of the visible rows.
    int left = width, right = -1, first_row = -1, last_row = -1;
    for (int line = top; line < bottom; line++) {
        int n = line - vstart;
        uint32_t row = base + (uint32_t)(n + 1) * 2 * unit;
        uint64_t bits = 0;
        for (int k = 0; k < words; k++)
            bits = bits << 16 | (uint64_t)(mem_chip16(m, row + 2 * (uint32_t)k) | mem_chip16(m, row + unit + 2 * (uint32_t)k));
        if (!bits) continue;
        int l = std::countl_zero(bits) - (64 - width);
        int r = width - 1 - std::countr_zero(bits);
        if (l < left) left = l;
        if (r > right) right = r;
        if (first_row < 0) first_row = n;
        last_row = n;
    }
    if (right < 0) return false;
    int r = sprite_resolution(d);
    *x = ((sprite_first(s.pos, s.ctl, r) + (left + right) / 2) >> r) - DENISE_FIRST_X;
    *y = vstart + (first_row + last_row) / 2 - DENISE_FIRST_LINE;
    return true;
}
