// The blitter: area mode (three sources through a minterm, barrel shifts,
// first- and last-word masks, descending mode, inclusive and exclusive fill)
// and line mode. A blit runs to completion inside the BLTSIZE write and leaves
// the registers as the chip would: advanced pointers, the last data words, the
// final line position and sign.
#include "blitter.h"

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "mem.h"

void blit_write(Machine *m, uint32_t reg, uint16_t value)
{
    BlitState *b = &m->blit;
    switch (reg) {
    case BLTCON0: b->bltcon0 = value; break;
    case BLTCON1: b->bltcon1 = value; break;
    case BLTAFWM: b->bltafwm = value; break;
    case BLTALWM: b->bltalwm = value; break;
    case BLTCPTH: case BLTCPTL: custom_set_pointer_half(&b->bltcpt, reg, value); break;
    case BLTBPTH: case BLTBPTL: custom_set_pointer_half(&b->bltbpt, reg, value); break;
    case BLTAPTH: case BLTAPTL: custom_set_pointer_half(&b->bltapt, reg, value); break;
    case BLTDPTH: case BLTDPTL: custom_set_pointer_half(&b->bltdpt, reg, value); break;
    case BLTCMOD: b->bltcmod = (int16_t)(value & 0xFFFE); break;
    case BLTBMOD: b->bltbmod = (int16_t)(value & 0xFFFE); break;
    case BLTAMOD: b->bltamod = (int16_t)(value & 0xFFFE); break;
    case BLTDMOD: b->bltdmod = (int16_t)(value & 0xFFFE); break;
    case BLTCDAT: b->bltcdat = value; break;
    case BLTBDAT: b->bltbdat = value; break;
    case BLTADAT: b->bltadat = value; break;
    default: break;
    }
}

// Minterm: each D bit is LF bit (4A + 2B + C). Evaluated on whole words as a
// three-level multiplexer over C, B, then A; with a constant LF the compiler
// folds it down to the few operations that function needs.
struct MintermMasks {
    uint32_t lf[8];  // 0 or 0xFFFF for each LF bit
};

static inline uint16_t minterm_eval(const uint32_t *lf, uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t nc = ~c;
    uint32_t ab = (c & lf[7]) | (nc & lf[6]);
    uint32_t a_nb = (c & lf[5]) | (nc & lf[4]);
    uint32_t na_b = (c & lf[3]) | (nc & lf[2]);
    uint32_t na_nb = (c & lf[1]) | (nc & lf[0]);
    uint32_t with_a = (b & ab) | (~b & a_nb);
    uint32_t without_a = (b & na_b) | (~b & na_nb);
    return (uint16_t)((a & with_a) | (~a & without_a));
}

static MintermMasks minterm_masks(unsigned lf)
{
    MintermMasks t;
    for (int n = 0; n < 8; n++) t.lf[n] = (lf >> n) & 1 ? 0xFFFF : 0;
    return t;
}

template <unsigned LF>
struct FixedMinterm {
    static constexpr uint32_t lf[8] = {LF & 1 ? 0xFFFFu : 0,   LF & 2 ? 0xFFFFu : 0,
                                       LF & 4 ? 0xFFFFu : 0,   LF & 8 ? 0xFFFFu : 0,
                                       LF & 16 ? 0xFFFFu : 0,  LF & 32 ? 0xFFFFu : 0,
                                       LF & 64 ? 0xFFFFu : 0,  LF & 128 ? 0xFFFFu : 0};
    uint16_t operator()(uint32_t a, uint32_t b, uint32_t c) const { return minterm_eval(lf, a, b, c); }
};

struct AnyMinterm {
    MintermMasks t;
    uint16_t operator()(uint32_t a, uint32_t b, uint32_t c) const { return minterm_eval(t.lf, a, b, c); }
};

// Area fill, a byte at a time from bit 0 upward: entry [exclusive][carry][byte]
// holds the filled byte in bits 7-0 and the outgoing carry in bit 8. Per bit:
// out = in OR carry (inclusive) or in XOR carry (exclusive); a set input bit
// flips the carry.
struct FillTable {
    uint16_t e[2][2][256];
};

static constexpr FillTable make_fill_table()
{
    FillTable t{};
    for (int exclusive = 0; exclusive < 2; exclusive++)
        for (int carry_in = 0; carry_in < 2; carry_in++)
            for (int byte = 0; byte < 256; byte++) {
                int carry = carry_in, out = 0;
                for (int bit = 0; bit < 8; bit++) {
                    int in = (byte >> bit) & 1;
                    out |= (exclusive ? in ^ carry : in | carry) << bit;
                    if (in) carry ^= 1;
                }
                t.e[exclusive][carry_in][byte] = (uint16_t)(out | carry << 8);
            }
    return t;
}

static constexpr FillTable fill_table = make_fill_table();

static inline uint16_t fill_word(uint16_t d, unsigned *carry, unsigned exclusive)
{
    uint16_t lo = fill_table.e[exclusive][*carry][d & 0xFF];
    uint16_t hi = fill_table.e[exclusive][lo >> 8][d >> 8];
    *carry = hi >> 8;
    return (uint16_t)((hi & 0xFF) << 8 | (lo & 0xFF));
}

// A and B shifted by their counts, A through the word masks, for the
// blitter's direction; the previous words move on.
template <bool Desc>
static inline void shift_words(uint32_t adat, uint32_t bdat, uint16_t first_mask, uint16_t last_mask, unsigned ash,
                               unsigned bsh, uint32_t *prev_a, uint32_t *prev_b, uint32_t *sa, uint32_t *sb)
{
    uint32_t a = adat & first_mask & last_mask;
    if (Desc) {
        *sa = (a << 16 | *prev_a) >> (16 - ash);
        *sb = (bdat << 16 | *prev_b) >> (16 - bsh);
    } else {
        *sa = (*prev_a << 16 | a) >> ash;
        *sb = (*prev_b << 16 | bdat) >> bsh;
    }
    *prev_a = a;
    *prev_b = bdat;
}

// The area-mode loop. Hot path: instantiated per direction and for the common
// minterms, with the pointers and data words held in locals for the whole blit.
template <bool Desc, class Minterm>
static void area_blit(Machine *m, BlitState *bs, Minterm minterm, int rows, int words)
{
    const uint16_t con0 = bs->bltcon0, con1 = bs->bltcon1;
    const bool use_a = con0 & BC0F_SRCA, use_b = con0 & BC0F_SRCB;
    const bool use_c = con0 & BC0F_SRCC, use_d = con0 & BC0F_DEST;
    const unsigned ash = con0 >> BC0_ASH_SHIFT, bsh = con1 >> BC1_BSH_SHIFT;
    const int32_t step = Desc ? -2 : 2;
    const int32_t amod = Desc ? -bs->bltamod : bs->bltamod, bmod = Desc ? -bs->bltbmod : bs->bltbmod;
    const int32_t cmod = Desc ? -bs->bltcmod : bs->bltcmod, dmod = Desc ? -bs->bltdmod : bs->bltdmod;
    // Fill works only in descending mode; inclusive wins when both are set.
    const bool fill = Desc && (con1 & (BC1F_IFE | BC1F_EFE));
    const unsigned exclusive = (con1 & BC1F_IFE) ? 0 : 1;
    const uint16_t fwm = bs->bltafwm, lwm = bs->bltalwm;

    uint32_t pa = bs->bltapt, pb = bs->bltbpt, pc = bs->bltcpt, pd = bs->bltdpt;
    uint16_t adat = bs->bltadat, bdat = bs->bltbdat, cdat = bs->bltcdat;
    uint32_t prev_a = 0, prev_b = 0;
    uint16_t any = 0;
    const int last = words - 1;

    if (!use_a && !use_b && !use_c && !fill) {
        // No source is read (a clear or a fill with a constant): the words of
        // every row after the first repeat, so two rows are computed and the
        // rest only stored.
        uint16_t pattern[2][64];
        for (int r = 0; r < 2; r++) {
            for (int w = 0; w < words; w++) {
                uint32_t sa, sb;
                shift_words<Desc>(adat, bdat, w == 0 ? fwm : 0xFFFF, w == last ? lwm : 0xFFFF, ash, bsh, &prev_a,
                                  &prev_b, &sa, &sb);
                pattern[r][w] = minterm(sa, sb, cdat);
                if (r == 0 || rows > 1) any |= pattern[r][w];
            }
        }
        for (int row = 0; row < rows; row++) {
            const uint16_t *d = pattern[row == 0 ? 0 : 1];
            if (use_d) {
                for (int w = 0; w < words; w++) {
                    mem_chip_write16(m, pd, d[w]);
                    pd += step;
                }
                pd += dmod;
            }
        }
        rows = 0;  // the loop below has nothing left to do
    }

    for (int row = 0; row < rows; row++) {
        unsigned carry = (con1 & BC1F_FCI) ? 1 : 0;
        for (int w = 0; w < words; w++) {
            if (use_a) { adat = mem_chip16(m, pa); pa += step; }
            if (use_b) { bdat = mem_chip16(m, pb); pb += step; }
            if (use_c) { cdat = mem_chip16(m, pc); pc += step; }
            uint32_t sa, sb;
            shift_words<Desc>(adat, bdat, w == 0 ? fwm : 0xFFFF, w == last ? lwm : 0xFFFF, ash, bsh, &prev_a,
                              &prev_b, &sa, &sb);
            uint16_t d = minterm(sa, sb, cdat);
            if (fill) d = fill_word(d, &carry, exclusive);
            any |= d;
            if (use_d) { mem_chip_write16(m, pd, d); pd += step; }
        }
        if (use_a) pa += amod;
        if (use_b) pb += bmod;
        if (use_c) pc += cmod;
        if (use_d) pd += dmod;
    }

    // Every step and modulo is even, so masking once here equals masking each step.
    bs->bltapt = pa & MEM_CHIP_DMA_MASK;
    bs->bltbpt = pb & MEM_CHIP_DMA_MASK;
    bs->bltcpt = pc & MEM_CHIP_DMA_MASK;
    bs->bltdpt = pd & MEM_CHIP_DMA_MASK;
    bs->bltadat = adat;
    bs->bltbdat = bdat;
    bs->bltcdat = cdat;
    bs->prev_a = (uint16_t)prev_a;
    bs->prev_b = (uint16_t)prev_b;
    if (any) bs->bzero = 0;
}

template <bool Desc>
static void area_dispatch(Machine *m, BlitState *bs, int rows, int words)
{
    switch (bs->bltcon0 & 0xFF) {
    case 0x00: area_blit<Desc>(m, bs, FixedMinterm<0x00>{}, rows, words); break;  // clear
    case 0xFF: area_blit<Desc>(m, bs, FixedMinterm<0xFF>{}, rows, words); break;  // set
    case 0xF0: area_blit<Desc>(m, bs, FixedMinterm<0xF0>{}, rows, words); break;  // D = A
    case 0x0F: area_blit<Desc>(m, bs, FixedMinterm<0x0F>{}, rows, words); break;  // D = not A
    case 0xCC: area_blit<Desc>(m, bs, FixedMinterm<0xCC>{}, rows, words); break;  // D = B
    case 0x33: area_blit<Desc>(m, bs, FixedMinterm<0x33>{}, rows, words); break;  // D = not B
    case 0xAA: area_blit<Desc>(m, bs, FixedMinterm<0xAA>{}, rows, words); break;  // D = C
    case 0x55: area_blit<Desc>(m, bs, FixedMinterm<0x55>{}, rows, words); break;  // D = not C
    case 0xCA: area_blit<Desc>(m, bs, FixedMinterm<0xCA>{}, rows, words); break;  // cookie cut
    case 0xEA: area_blit<Desc>(m, bs, FixedMinterm<0xEA>{}, rows, words); break;  // AB + C
    case 0xFA: area_blit<Desc>(m, bs, FixedMinterm<0xFA>{}, rows, words); break;  // A + C
    case 0x0A: area_blit<Desc>(m, bs, FixedMinterm<0x0A>{}, rows, words); break;  // not A, C
    case 0x5A: area_blit<Desc>(m, bs, FixedMinterm<0x5A>{}, rows, words); break;  // A xor C
    case 0x3C: area_blit<Desc>(m, bs, FixedMinterm<0x3C>{}, rows, words); break;  // A xor B
    default: area_blit<Desc>(m, bs, AnyMinterm{minterm_masks(bs->bltcon0 & 0xFF)}, rows, words); break;
    }
}

// Line mode: one pixel per step of the major axis, at the word in BLTCPT and
// the bit ASH counted from the left; BLTAPTL is the error term, BLTAMOD and
// BLTBMOD its increments for a positive and a negative sign.
static void line_blit(Machine *m, BlitState *bs, int pixels)
{
    const uint16_t con1 = bs->bltcon1;
    const AnyMinterm minterm{minterm_masks(bs->bltcon0 & 0xFF)};
    const bool sing = con1 & BC1F_SING, sud = con1 & BC1F_SUD;
    const bool sul = con1 & BC1F_SUL, aul = con1 & BC1F_AUL;
    const unsigned bsh = con1 >> BC1_BSH_SHIFT;
    unsigned ash = bs->bltcon0 >> BC0_ASH_SHIFT;
    // Texture: the pixels use bits BSH, BSH-1, ... of BLTBDAT, wrapping at 0.
    uint16_t texture = (uint16_t)(bs->bltbdat >> bsh | bs->bltbdat << ((16 - bsh) & 15));
    bool sign = con1 & BC1F_SIGN;
    bool skip = false;
    uint16_t error = (uint16_t)bs->bltapt;
    uint32_t pc = bs->bltcpt, pd = bs->bltdpt;
    uint16_t cdat = bs->bltcdat;
    uint16_t any = 0;

    auto x_step = [&](bool left) {
        if (left) {
            if (ash == 0) { ash = 15; pc -= 2; } else ash--;
        } else {
            if (ash == 15) { ash = 0; pc += 2; } else ash++;
        }
    };
    auto y_step = [&](bool up) { pc = up ? pc - (int32_t)bs->bltcmod : pc + (int32_t)bs->bltcmod; };

    for (int i = 0; i < pixels; i++) {
        cdat = mem_chip16(m, pc);
        uint16_t d = cdat;
        if (!(sing && skip)) d = minterm((uint32_t)(bs->bltadat >> ash), (texture & 1) ? 0xFFFF : 0, cdat);
        mem_chip_write16(m, pd, d);
        any |= d;

        bool was_negative = sign;
        error = (uint16_t)(error + (was_negative ? bs->bltbmod : bs->bltamod));
        sign = error & 0x8000;
        if (!sud) {
            // Y is the major axis: a y step always, an x step when the error was positive.
            if (!was_negative) x_step(sul);
            y_step(aul);
            skip = false;
        } else if (was_negative) {
            // X is the major axis: the next pixel lies on the same row.
            x_step(aul);
            skip = true;
        } else {
            y_step(sul);
            x_step(aul);
            skip = false;
        }
        pc &= MEM_CHIP_DMA_MASK;
        pd = pc;
        texture = (uint16_t)(texture << 1 | texture >> 15);
    }

    bs->bltapt = (bs->bltapt & 0x1F0000) | error;
    bs->bltcpt = pc;
    bs->bltdpt = pd & MEM_CHIP_DMA_MASK;
    bs->bltcdat = cdat;  // the last C word read, as the chip's C holding register keeps it
    bs->bltcon0 = (uint16_t)((bs->bltcon0 & 0x0FFF) | ash << BC0_ASH_SHIFT);
    bs->bltcon1 = (uint16_t)(sign ? con1 | BC1F_SIGN : con1 & ~BC1F_SIGN);
    if (any) bs->bzero = 0;
}

void blit_start(Machine *m, uint16_t size)
{
    BlitState *bs = &m->blit;
    const uint16_t dma = DMAF_BLTEN | DMAF_DMAEN;
    if ((m->paula.dmacon & dma) != dma)
        amiga_log_once(m, LOG_KEY_BLITTER, "blit started with blitter DMA off; run anyway");
    int rows = size >> 6;
    int words = size & 0x3F;
    if (rows == 0) rows = 1024;
    if (words == 0) words = 64;
    if (!amiga_dma_burst(m, (uint32_t)(bs->bltcon1 & BC1F_LINE ? rows : rows * words), "blitter")) return;
    bs->prev_a = 0;
    bs->prev_b = 0;
    bs->bzero = 1;
    if (bs->bltcon1 & BC1F_LINE) line_blit(m, bs, rows);
    else if (bs->bltcon1 & BC1F_DESC) area_dispatch<true>(m, bs, rows, words);
    else area_dispatch<false>(m, bs, rows, words);
    custom_set_intreq(m, INTF_BLIT);
}
