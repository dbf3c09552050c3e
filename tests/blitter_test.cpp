// The blitter: area mode (shifts, masks, descending mode, inclusive and
// exclusive fill, all 256 minterms), BZERO and the registers a blit leaves,
// line mode (octants, SING, texture), the BLIT interrupt and the DMA-off
// report. Golden values come from hand-worked tables and from a plain bit-by-bit
// model of the blitter written here.
#include "blitter.h"
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps 21 address bits and clears bit 0, so model addresses are even and wrap at 2 MB: 0x1FFFFE +
// 2 becomes 0.
constexpr uint32_t WRAP = 0x1FFFFE;

// The programmable blitter registers, as a program writes them.
struct Regs {
    // The test tables initialise this struct by position, so the field order is part of their
    // meaning. Swapping two fields of the same type would still compile and would silently change
    // the cases.
    uint16_t con0, con1, fwm, lwm;
    uint32_t apt, bpt, cpt, dpt;
    int16_t amod, bmod, cmod, dmod;
    uint16_t adat, bdat, cdat;
};

// What a finished blit leaves behind.
struct After {
    Regs r;
    // In area mode prev_a is the last A word after masking, and prev_b is the last B word. The
    // line model expects both to stay 0.
    uint16_t prev_a, prev_b;
    // 1 when every result word of the blit was zero, otherwise 0.
    uint32_t bzero;
};

// Writes everything except BLTSIZE. Writing BLTSIZE starts the blit, so callers do that last, once
// all of these values are in place.
void program(Machine *m, const Regs &r)
{
    custom_write(m, BLTCON0, r.con0, 0);
    custom_write(m, BLTCON1, r.con1, 0);
    custom_write(m, BLTAFWM, r.fwm, 0);
    custom_write(m, BLTALWM, r.lwm, 0);
    const uint32_t hi[4] = {BLTAPTH, BLTBPTH, BLTCPTH, BLTDPTH};
    const uint32_t pt[4] = {r.apt, r.bpt, r.cpt, r.dpt};
    for (int i = 0; i < 4; i++) {
        // Each pointer is a register pair, with the high half at the lower address: 0x11100 goes
        // out as 0x0001 and then 0x1100.
        custom_write(m, hi[i], (uint16_t)(pt[i] >> 16), 0);
        custom_write(m, hi[i] + 2, (uint16_t)pt[i], 0);
    }
    // Modulos are signed in the tables and travel as two's complement, so -2 is written as 0xFFFE.
    custom_write(m, BLTAMOD, (uint16_t)r.amod, 0);
    custom_write(m, BLTBMOD, (uint16_t)r.bmod, 0);
    custom_write(m, BLTCMOD, (uint16_t)r.cmod, 0);
    custom_write(m, BLTDMOD, (uint16_t)r.dmod, 0);
    custom_write(m, BLTADAT, r.adat, 0);
    custom_write(m, BLTBDAT, r.bdat, 0);
    custom_write(m, BLTCDAT, r.cdat, 0);
}

// The initialiser follows the field order of Regs and After, so a change to either struct must be
// repeated here.
After read_back(const Machine *m)
{
    const BlitState &b = m->blit;
    return {{b.bltcon0, b.bltcon1, b.bltafwm, b.bltalwm, b.bltapt, b.bltbpt, b.bltcpt, b.bltdpt, b.bltamod,
             b.bltbmod, b.bltcmod, b.bltdmod, b.bltadat, b.bltbdat, b.bltcdat},
            b.prev_a,
            b.prev_b,
            b.bzero};
}

// Masks and modulos are not compared; the check covers control words, pointers, data registers,
// the previous A and B words and the zero flag.
void expect_same(const After &got, const After &want, const std::string &what)
{
    // Adds the case name to each failure below, which matters because many table rows share these
    // lines.
    SCOPED_TRACE(what);
    EXPECT_EQ(got.r.con0, want.r.con0);
    EXPECT_EQ(got.r.con1, want.r.con1);
    EXPECT_EQ(got.r.apt, want.r.apt);
    EXPECT_EQ(got.r.bpt, want.r.bpt);
    EXPECT_EQ(got.r.cpt, want.r.cpt);
    EXPECT_EQ(got.r.dpt, want.r.dpt);
    EXPECT_EQ(got.r.adat, want.r.adat);
    EXPECT_EQ(got.r.bdat, want.r.bdat);
    EXPECT_EQ(got.r.cdat, want.r.cdat);
    EXPECT_EQ(got.prev_a, want.prev_a);
    EXPECT_EQ(got.prev_b, want.prev_b);
    EXPECT_EQ(got.bzero, want.bzero);
}

// Deterministic filler for chip RAM.
struct Lcg {
    uint32_t s;
    uint16_t next()
    {
        // The multiplication wraps modulo 2^32 by design. The upper half is returned because the
        // low bits of such a generator repeat after short periods.
        s = s * 1664525u + 1013904223u;
        return (uint16_t)(s >> 16);
    }
};

// Chip RAM filled with noise: a fixed noise image, read from a seed-dependent
// offset so that cases see different data.
void randomise_chip(Machine *m, uint32_t seed)
{
    // Built on the first call and then shared by all tests in the process, so the costly fill
    // happens once. It must not be modified afterwards, or results would depend on test order.
    static std::vector<uint8_t> noise;
    if (noise.empty()) {
        Lcg g{12345};
        // Twice the chip size, so a full image can be copied from any offset below AMIGA_CHIP_SIZE
        // without running off the end.
        noise.resize(2 * AMIGA_CHIP_SIZE);
        for (uint8_t &byte : noise) byte = (uint8_t)g.next();
    }
    // The multiplier spreads neighbouring seeds far apart in the noise, and the remainder keeps
    // the offset within the first half. The same seed gives the same RAM contents.
    uint32_t offset = (seed * 2654435761u) % AMIGA_CHIP_SIZE;
    std::memcpy(m->chip, noise.data() + offset, AMIGA_CHIP_SIZE);
}

// Offset of the first byte where the machine's chip RAM and the model differ.
uint32_t first_difference(const Machine *m, const std::vector<uint8_t> &mem)
{
    // Equal images return AMIGA_CHIP_SIZE, which callers compare against. This test also bounds
    // the loop below, which has no end check and relies on a difference existing.
    if (std::memcmp(m->chip, mem.data(), AMIGA_CHIP_SIZE) == 0) return AMIGA_CHIP_SIZE;
    uint32_t a = 0;
    while (m->chip[a] == mem[a]) a++;
    return a;
}

// ---- The model: chip RAM as a byte vector, the blit worked out bit by bit. ----

struct Model {
    // A private copy taken at construction. Create the model after RAM is filled and before the
    // real blit starts, otherwise it would begin from data the blit has already changed.
    std::vector<uint8_t> mem;
    explicit Model(const Machine *m) : mem(m->chip, m->chip + AMIGA_CHIP_SIZE) {}
    // Words are big-endian. Because the mask makes the address even, the second byte at a + 1
    // never crosses the wrap point.
    uint16_t rd(uint32_t a) const { a &= WRAP; return (uint16_t)(mem[a] << 8 | mem[a + 1]); }
    void wr(uint32_t a, uint16_t v) { a &= WRAP; mem[a] = (uint8_t)(v >> 8); mem[a + 1] = (uint8_t)v; }
};

// The three inputs form the number of the bit to pick from lf, with A as the highest digit. For lf
// 0xCA and a=1, b=1, c=0 that is bit 6, which is 1.
int minterm_bit(unsigned lf, int a, int b, int c) { return (lf >> (4 * a + 2 * b + c)) & 1; }

// Used by the line model, where whole words are combined; the area model calls minterm_bit
// directly because its inputs come from shifted streams.
uint16_t minterm_word(unsigned lf, uint16_t a, uint16_t b, uint16_t c)
{
    uint16_t d = 0;
    for (int i = 0; i < 16; i++)
        d |= (uint16_t)(minterm_bit(lf, (a >> i) & 1, (b >> i) & 1, (c >> i) & 1) << i);
    return d;
}

// Area mode. The masked A words (and the B words) form one bit stream in the
// order the blitter meets the bits: from the left when ascending, from the
// right when descending, rows one after another. The shifted input bit at
// stream position p is then simply stream bit p - shift (0 before the start).
After model_area(Model &md, const Regs &r, uint16_t size)
{
    // BLTSIZE holds rows above bit 6 and words in the low six bits, and a zero field means the
    // maximum. 5 << 6 | 6 is five rows of six words, while 0 is 1024 rows of 64.
    int rows = (size >> 6) ? size >> 6 : 1024;
    int words = (size & 63) ? size & 63 : 64;
    bool desc = r.con1 & 2;
    // Either fill bit enables filling, but only in descending mode. The fill bits have no effect
    // on an ascending blit.
    bool fill = desc && (r.con1 & 0x18);
    // When both fill bits are set, inclusive wins, because the choice below looks at this flag
    // alone.
    bool inclusive = r.con1 & 0x08;
    int step = desc ? -2 : 2;
    int ash = r.con0 >> 12, bsh = r.con1 >> 12;
    unsigned lf = r.con0 & 0xFF;
    bool use[4] = {(r.con0 & 0x800) != 0, (r.con0 & 0x400) != 0, (r.con0 & 0x200) != 0, (r.con0 & 0x100) != 0};
    uint32_t start[4] = {r.apt, r.bpt, r.cpt, r.dpt};
    int mod[4] = {r.amod, r.bmod, r.cmod, r.dmod};
    // Computes each address from the row and word number instead of stepping a pointer. Calling it
    // with row = rows and word 0 therefore also gives the pointer value left after the blit.
    auto address = [&](int ch, int row, int w) {
        // In descending mode the modulo is subtracted as well. Five words with modulo 4 give -10 -
        // 4 = -14, so a row after 0x10100 starts at 0x100F2. Negative offsets wrap as unsigned
        // values and the mask brings them back into range.
        int row_step = words * step + (desc ? -mod[ch] : mod[ch]);
        return (uint32_t)(start[ch] + (uint32_t)(row * row_step) + (uint32_t)(w * step)) & WRAP;
    };
    // Bit j (0 = first met) of a word in processing order.
    auto bit_at = [&](uint16_t word, int j) { return desc ? (word >> j) & 1 : (word >> (15 - j)) & 1; };

    // Never cleared between rows, which is what carries shifted-out bits from the end of one row
    // into the start of the next.
    std::vector<uint8_t> a_stream, b_stream;
    // A channel that is not fetched keeps its data register value for every word of the blit.
    uint16_t adat = r.adat, bdat = r.bdat, cdat = r.cdat, last_a = 0;
    bool zero = true;
    for (int row = 0; row < rows; row++) {
        // Unlike the shift, the fill carry restarts at every row, from the FCI bit.
        int carry = (r.con1 & 4) ? 1 : 0;
        for (int w = 0; w < words; w++) {
            // Sources are read before this word's D is stored, and D is stored before the next
            // word is read. Overlapping blits such as the in-place scrolls depend on this order.
            if (use[0]) adat = md.rd(address(0, row, w));
            if (use[1]) bdat = md.rd(address(1, row, w));
            if (use[2]) cdat = md.rd(address(2, row, w));
            // The masks act on a copy, so BLTADAT ends up with the unmasked word while last_a
            // keeps the masked one.
            uint16_t a = adat;
            if (w == 0) a &= r.fwm;
            // Not an alternative to the first-word mask: a row of one word takes both, so masks
            // 3FF0 and 0FFC together pass 0FF0.
            if (w == words - 1) a &= r.lwm;
            last_a = a;
            for (int j = 0; j < 16; j++) {
                a_stream.push_back((uint8_t)bit_at(a, j));
                b_stream.push_back((uint8_t)bit_at(bdat, j));
            }
            size_t base = a_stream.size() - 16;
            uint16_t d = 0;
            for (int j = 0; j < 16; j++) {
                // The conversion to a signed type comes before the subtraction, since positions
                // before the stream start are negative. With shift 4, the first four bits give -4
                // to -1 and read as 0; bit 0 of the second word gives 12, inside the first word.
                long pa = (long)(base + j) - ash, pb = (long)(base + j) - bsh;
                int av = pa >= 0 ? a_stream[pa] : 0;
                int bv = pb >= 0 ? b_stream[pb] : 0;
                // C is taken from the current word without any shift.
                int out = minterm_bit(lf, av, bv, bit_at(cdat, j));
                if (fill) {
                    int in = out;
                    // The carry from before this bit is used, and it toggles only afterwards. For
                    // 0x0204, exclusive fill sets bit 2, runs to bit 8 and clears bit 9 (0x01FC);
                    // inclusive also keeps bit 9 (0x03FC).
                    out = inclusive ? (in | carry) : (in ^ carry);
                    if (in) carry ^= 1;
                }
                // Turns the processing position back into a bit number: position 0 is bit 0 when
                // descending and bit 15 when ascending.
                if (out) d |= (uint16_t)(desc ? 1 << j : 0x8000 >> j);
            }
            // Judged on the result after filling and whether or not D is enabled, so a blit that
            // stores nothing still reports a nonzero result.
            if (d) zero = false;
            if (use[3]) md.wr(address(3, row, w), d);
        }
    }
    // Starts from the input registers, so whatever is not overwritten below is expected to be
    // unchanged.
    After out{r, last_a, bdat, zero ? 1u : 0u};
    uint32_t *pts[4] = {&out.r.apt, &out.r.bpt, &out.r.cpt, &out.r.dpt};
    // Pointers of disabled channels must stay where the program put them.
    for (int ch = 0; ch < 4; ch++)
        if (use[ch]) *pts[ch] = address(ch, rows, 0);
    out.r.adat = adat;
    out.r.bdat = bdat;
    out.r.cdat = cdat;
    return out;
}

// Runs one blit with random chip RAM and cleared blitter registers and compares
// memory and registers with the model.
void check_area(Machine *m, const char *what, const Regs &r, uint16_t size, uint32_t seed)
{
    // The machine is reused between cases, so leftover shift state, data registers and flags have
    // to go before each blit.
    m->blit = BlitState{};
    // Without this, the BLIT request of an earlier case would satisfy the interrupt check at the
    // end.
    m->paula.intreq = 0;
    randomise_chip(m, seed);
    custom_write(m, DMACON, SETCLR | DMAF_DMAEN | DMAF_BLTEN, 0);
    // The model must copy RAM here, after the noise is in place and before BLTSIZE is written.
    Model md(m);
    After want = model_area(md, r, size);
    program(m, r);
    custom_write(m, BLTSIZE, size, 0);
    expect_same(read_back(m), want, what);
    // On failure the left-hand value printed is the offset of the first wrong byte, which points
    // to the row and word.
    EXPECT_EQ(first_difference(m, md.mem), AMIGA_CHIP_SIZE) << what << ": first differing byte";
    EXPECT_TRUE(m->paula.intreq & INTF_BLIT) << what;
}

}  // namespace

TEST(Blitter, RegisterStorage)
{
    struct Case {
        uint32_t reg;
        uint16_t value;
        // A pointer to member, so one loop can check the different pointer fields.
        uint32_t BlitState::*pointer;
        uint32_t want;
    } pointers[] = {
        {BLTAPTH, 0xFFFF, &BlitState::bltapt, 0x1F0000},
        {BLTAPTL, 0x1235, &BlitState::bltapt, 0x001234},
        {BLTBPTH, 0x0023, &BlitState::bltbpt, 0x030000},
        {BLTCPTL, 0xFFFF, &BlitState::bltcpt, 0x00FFFE},
        {BLTDPTH, 0x0011, &BlitState::bltdpt, 0x110000},
    };
    for (const Case &c : pointers) {
        // A new machine per case keeps the other half of each pointer at zero, so the expected
        // value shows the effect of a single register write.
        MachineHarness h;
        custom_write(h.m, c.reg, c.value, 0);
        // High halves keep five bits (FFFF becomes 1F0000) and low halves lose bit 0 (1235 becomes
        // 1234).
        EXPECT_EQ(h.m->blit.*c.pointer, c.want) << std::hex << c.reg;
    }
    MachineHarness h;
    custom_write(h.m, BLTAMOD, 0x0003, 0);
    custom_write(h.m, BLTBMOD, 0xFFFF, 0);
    custom_write(h.m, BLTCMOD, 0x8001, 0);
    custom_write(h.m, BLTDMOD, 0x7FFF, 0);
    // Bit 0 of a modulo is dropped and the rest is read as signed: 0003 gives 2, FFFF gives -2,
    // 8001 gives -32768 and 7FFF gives 7FFE.
    EXPECT_EQ(h.m->blit.bltamod, 2);
    EXPECT_EQ(h.m->blit.bltbmod, -2);
    EXPECT_EQ(h.m->blit.bltcmod, -32768 + 0);
    EXPECT_EQ(h.m->blit.bltdmod, 0x7FFE);
}

// The shifted copy worked by hand: source rows {1234 5678 9ABC} {DEF0 1357 2468}
// at 0x2000, destination 0x3000, two rows of three words.
TEST(Blitter, ShiftedCopyByHand)
{
    struct Case {
        const char *what;
        uint16_t con0, con1, fwm, lwm;
        uint32_t apt, dpt;
        // In the first case 1234 shifts to 0123, its low digit 4 then leads 5678 to give 4567, and
        // the C of 9ABC crosses into the second row as CDEF. With mask FFF0 that C is removed
        // before shifting, so the same word becomes 00EF.
        uint16_t d[6];  // destination 0x3000-0x300A afterwards
        uint32_t apt_after, dpt_after;
        uint16_t prev_a;
    } cases[] = {
        {"ASH 4: the previous word's low bits enter from the left, across rows too",
         0x49F0, 0x0000, 0xFFFF, 0xFFFF, 0x2000, 0x3000,
         {0x0123, 0x4567, 0x89AB, 0xCDEF, 0x0135, 0x7246}, 0x200C, 0x300C, 0x2468},
        {"ASH 4 with first-word mask 0FFF and last-word mask FFF0",
         0x49F0, 0x0000, 0x0FFF, 0xFFF0, 0x2000, 0x3000,
         {0x0023, 0x4567, 0x89AB, 0x00EF, 0x0135, 0x7246}, 0x200C, 0x300C, 0x2460},
        {"descending ASH 4: the words shift left, the next word's bits enter from the right",
         0x49F0, 0x0002, 0xFFFF, 0xFFFF, 0x200A, 0x300A,
         {0x2345, 0x6789, 0xABCD, 0xEF01, 0x3572, 0x4680}, 0x1FFE, 0x2FFE, 0x1234},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        h.words(0x2000, {0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x1357, 0x2468});
        // Only A and D have pointers here, and the zeros between them are B and C. The modulos are
        // zero too, so the rows follow each other directly.
        program(h.m, {c.con0, c.con1, c.fwm, c.lwm, c.apt, 0, 0, c.dpt, 0, 0, 0, 0, 0, 0, 0});
        custom_write(h.m, BLTSIZE, 2 << 6 | 3, 0);
        for (int i = 0; i < 6; i++) EXPECT_EQ(h.word_at(0x3000 + 2 * i), c.d[i]) << c.what << " word " << i;
        EXPECT_EQ(h.m->blit.bltapt, c.apt_after) << c.what;
        EXPECT_EQ(h.m->blit.bltdpt, c.dpt_after) << c.what;
        // The data register keeps the word as fetched, while prev_a has passed the mask: in the
        // second case 2468 against 2460.
        EXPECT_EQ(h.m->blit.bltadat, c.con1 & 2 ? 0x1234 : 0x2468) << c.what;
        EXPECT_EQ(h.m->blit.prev_a, c.prev_a) << c.what;
        // The words directly after and before the destination must remain untouched.
        EXPECT_EQ(h.word_at(0x300C), 0) << c.what;
        EXPECT_EQ(h.word_at(0x2FFE), 0) << c.what;
    }
}

// Fills worked by hand: A copied onto D in descending mode (rightmost word
// first), each row filled from its right edge.
TEST(Blitter, FillByHand)
{
    struct Case {
        const char *what;
        uint16_t con1;
        // In the carry cases the right word 8000 opens a run at its bit 15, which continues
        // through bits 0 to 7 of the left word and closes at bit 8: 00FF exclusive, 01FF
        // inclusive.
        uint16_t left, right;  // one row of two words at 0x2000
        // With FCI the carry starts at 1, so 0204 filled exclusively gives ones in bits 0 and 1,
        // zeros from bit 2 to 8 and ones from bit 9 up: FE03. The run is still open there, so the
        // empty left word becomes FFFF.
        uint16_t want_left, want_right;
    } cases[] = {
        {"exclusive: bits 2 to 8, the left edge bit 9 cleared", 0x0012, 0x0000, 0x0204, 0x0000, 0x01FC},
        {"inclusive: bits 2 to 9", 0x000A, 0x0000, 0x0204, 0x0000, 0x03FC},
        {"exclusive with FCI: ones up to bit 2 and from bit 9", 0x0016, 0x0000, 0x0204, 0xFFFF, 0xFE03},
        {"inclusive with FCI", 0x000E, 0x0000, 0x0204, 0xFFFF, 0xFE07},
        {"exclusive: the carry passes into the next word", 0x0012, 0x0100, 0x8000, 0x00FF, 0x8000},
        {"inclusive: the carry passes into the next word", 0x000A, 0x0100, 0x8000, 0x01FF, 0x8000},
        {"no fill when ascending", 0x0010, 0x0100, 0x8000, 0x0100, 0x8000},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        h.words(0x2000, {c.left, c.right});
        bool desc = c.con1 & 2;
        // A descending blit starts at the last word of the row, an ascending one at the first.
        uint32_t first = desc ? 0x2002 : 0x2000, dest = desc ? 0x3002 : 0x3000;
        program(h.m, {0x09F0, c.con1, 0xFFFF, 0xFFFF, first, 0, 0, dest, 0, 0, 0, 0, 0, 0, 0});
        custom_write(h.m, BLTSIZE, 1 << 6 | 2, 0);
        EXPECT_EQ(h.word_at(0x3000), c.want_left) << c.what;
        EXPECT_EQ(h.word_at(0x3002), c.want_right) << c.what;
    }
}

TEST(Blitter, AreaModeMatchesModel)
{
    // The in-place scrolls choose their direction by overlap. Moving data up by two bytes runs
    // descending and moving it down runs ascending, so a source word is fetched before the blit
    // overwrites it.
    struct Case {
        const char *what;
        Regs r;
        uint16_t size;
    } cases[] = {
        {"copy, ASH 4", {0x49F0, 0, 0xFFFF, 0xFFFF, 0x10000, 0, 0, 0x20000, 0, 0, 0, 0, 0, 0, 0}, 5 << 6 | 6},
        {"shifted copy with masks and modulos",
         {0x79F0, 0, 0x0FFF, 0xF00F, 0x10000, 0, 0, 0x20000, 10, 0, 0, 20, 0, 0, 0}, 7 << 6 | 3},
        {"width 1 takes both masks", {0x39F0, 0, 0x3FF0, 0x0FFC, 0x10000, 0, 0, 0x20000, 38, 0, 0, 38, 0, 0, 0},
         4 << 6 | 1},
        {"cookie cut AB + not A C",
         {0x5FCA, 0x5000, 0xFFFF, 0x0000, 0x10000, 0x11000, 0x20000, 0x20000, -2, -2, 34, 34, 0, 0, 0}, 9 << 6 | 4},
        {"descending copy, ASH 3", {0x39F0, 0x0002, 0xFFFF, 0xFFFF, 0x10100, 0, 0, 0x20100, 4, 0, 0, 4, 0, 0, 0},
         6 << 6 | 5},
        {"descending cookie cut, both shifts",
         {0xCFCA, 0xC002, 0xF0FF, 0xFF0F, 0x10100, 0x11100, 0x20100, 0x20100, 0, 2, 30, 30, 0, 0, 0}, 8 << 6 | 5},
        {"descending in-place scroll",
         {0x59F0, 0x0002, 0xFFFF, 0xFFFF, 0x20100, 0, 0, 0x20102, 20, 0, 0, 20, 0, 0, 0}, 6 << 6 | 10},
        {"ascending in-place scroll",
         {0xB9F0, 0x0000, 0xFFFF, 0xFFFF, 0x20002, 0, 0, 0x20000, 20, 0, 0, 20, 0, 0, 0}, 6 << 6 | 10},
        {"inclusive fill", {0x09F0, 0x000A, 0xFFFF, 0xFFFF, 0x10100, 0, 0, 0x20100, 0, 0, 0, 0, 0, 0, 0}, 10 << 6 | 4},
        {"exclusive fill with FCI",
         {0x09F0, 0x0016, 0xFFFF, 0xFFFF, 0x10100, 0, 0, 0x20100, 0, 0, 0, 0, 0, 0, 0}, 10 << 6 | 4},
        {"exclusive fill of a shifted minterm result",
         {0x6BEA, 0x2012, 0x7FFF, 0xFFFE, 0x10100, 0, 0x11100, 0x20100, 6, 0, 6, 6, 0, 0x0F0F, 0}, 7 << 6 | 3},
        {"fill bits without descending mode do nothing",
         {0x09F0, 0x0018, 0xFFFF, 0xFFFF, 0x10100, 0, 0, 0x20100, 0, 0, 0, 0, 0, 0, 0}, 3 << 6 | 4},
        {"both fill bits", {0x09F0, 0x001A, 0xFFFF, 0xFFFF, 0x10100, 0, 0, 0x20100, 0, 0, 0, 0, 0, 0, 0}, 3 << 6 | 4},
        {"clear", {0x0100, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0x20000, 0, 0, 0, 8, 0, 0, 0}, 12 << 6 | 8},
        {"no source read: A from BLTADAT, masked and shifted across words and rows",
         {0x51F0, 0x3000, 0x0FF0, 0xF00F, 0, 0, 0, 0x20000, 0, 0, 0, 4, 0xA5C3, 0x1234, 0x0F0F}, 5 << 6 | 3},
        {"no source read, descending: all three data registers, negative modulo",
         {0x31D8, 0x5002, 0xFFF0, 0x0FFF, 0, 0, 0, 0x20100, 0, 0, 0, -6, 0x8001, 0x7E7E, 0x3C3C}, 4 << 6 | 4},
        {"no source read: one word takes both masks",
         {0x71F0, 0x0000, 0x0FF0, 0xFF00, 0, 0, 0, 0x20000, 0, 0, 0, 0, 0xFFFF, 0, 0}, 1 << 6 | 1},
        {"no source read, no D", {0x00F0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0x20000, 0, 0, 0, 0, 0x00F0, 0, 0}, 3 << 6 | 2},
        {"invert C into D", {0x0355, 0, 0xFFFF, 0xFFFF, 0, 0, 0x10000, 0x20000, 0, 0, 4, 4, 0, 0, 0}, 5 << 6 | 6},
        {"invert A", {0x090F, 0, 0xFFFF, 0xFFFF, 0x10000, 0, 0, 0x20000, 0, 0, 0, 0, 0, 0, 0}, 5 << 6 | 6},
        {"rectangle from BLTADAT with masks, A not fetched",
         {0x03FA, 0, 0x00FF, 0xFF00, 0x10000, 0, 0x20000, 0x20000, 0, 0, 32, 32, 0xFFFF, 0, 0}, 16 << 6 | 4},
        {"B alone; A and C from their data registers, A shifted across words",
         {0x2596, 0x3000, 0xFFFF, 0xF000, 0, 0x10000, 0, 0x20000, 0, 2, 0, 2, 0x5A5A, 0, 0x0FF0}, 4 << 6 | 5},
        {"negative modulos",
         {0x1FE8, 0x9000, 0xFFFF, 0xFFFF, 0x10400, 0x11400, 0x12400, 0x20400, -20, -24, -16, -12, 0, 0, 0},
         6 << 6 | 4},
        {"no D: nothing stored", {0x0EF0, 0, 0xFFFF, 0xFFFF, 0x10000, 0x11000, 0x12000, 0x20000, 0, 0, 0, 0, 0, 0, 0},
         4 << 6 | 4},
        {"pointers wrap past the top of chip RAM",
         {0x29F0, 0, 0xFFFF, 0xFFFF, 0x1FFFF0, 0, 0, 0x1FFFF8, 0, 0, 0, 0, 0, 0, 0}, 3 << 6 | 4},
        {"descending pointers wrap below 0",
         {0x29F0, 0x0002, 0xFFFF, 0xFFFF, 0x000004, 0, 0, 0x000002, 0, 0, 0, 0, 0, 0, 0}, 3 << 6 | 4},
        {"BLTSIZE 0: 1024 rows of 64 words",
         {0x19F0, 0, 0xFFFF, 0xFFFF, 0x20000, 0, 0, 0x40000, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    // One machine serves all cases, because check_area resets the blitter, the interrupt requests
    // and chip RAM each time.
    MachineHarness h;
    uint32_t seed = 1;
    // A new seed per case varies the data, while a failing case can still be repeated exactly.
    for (const Case &c : cases) check_area(h.m, c.what, c.r, c.size, seed++);
}

TEST(Blitter, BltsizeZeroIs1024RowsOf64Words)
{
    MachineHarness h;
    // Only D is enabled and minterm FF yields ones for any input, so the written area is
    // recognisable without source data.
    program(h.m, {0x01FF, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0x40000, 0, 0, 0, 0, 0, 0, 0});
    custom_write(h.m, BLTSIZE, 0, 0);
    // 1024 * 64 * 2 is 0x20000 bytes, so the pointer must end at 0x60000. The checks below look at
    // the words on both sides of each edge.
    EXPECT_EQ(h.m->blit.bltdpt, 0x40000u + 1024 * 64 * 2);
    EXPECT_EQ(h.word_at(0x40000 - 2), 0);
    EXPECT_EQ(h.word_at(0x40000), 0xFFFF);
    EXPECT_EQ(h.word_at(0x60000 - 2), 0xFFFF);
    EXPECT_EQ(h.word_at(0x60000), 0);
}

// Each blit is done at once, so a frame may blit at most the limit: one word
// more stops the machine. The count starts again with the next frame.
TEST(Blitter, OneFrameBlitsAtMostTheLimit)
{
    MachineHarness h;
    program(h.m, {0x01FF, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0x40000, 0, 0, 0, 0, 0, 0, 0});
    // The biggest single blit, 65536 words, which BLTSIZE 0 requests. With the limit of 2097152
    // named in the message, 32 of them fill a frame exactly.
    const uint32_t largest = 1024 * 64;
    // The frame number advances after each full load, so both rounds reach the limit without
    // passing it and the next load below belongs to a third frame.
    for (int frame = 0; frame < 2; frame++, h.m->frame_count++)
        for (uint32_t i = 0; i < AMIGA_FRAME_BURST_MAX / largest; i++) custom_write(h.m, BLTSIZE, 0, 0);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    for (uint32_t i = 0; i < AMIGA_FRAME_BURST_MAX / largest; i++) custom_write(h.m, BLTSIZE, 0, 0);
    // Saved before the extra word so that an unmoved pointer can show that the refused blit did no
    // work.
    uint32_t dpt = h.m->blit.bltdpt;
    custom_write(h.m, BLTSIZE, 1 << 6 | 1, 0);
    EXPECT_STREQ(h.m->fatal_msg, "blitter: more than 2097152 words moved by DMA in one frame, far beyond the chip bus");
    EXPECT_EQ(h.m->blit.bltdpt, dpt);  // not run
}

// Every minterm, both directions, all four channels, against the model.
TEST(Blitter, AllMintermsMatchModel)
{
    MachineHarness h;
    for (unsigned lf = 0; lf < 256; lf++)
        for (uint16_t desc = 0; desc < 2; desc++) {
            // 3F00 enables all four channels with A shifted by 3, and 9000 shifts B by 9. Unequal
            // shifts and modulos make a mix-up between channels visible.
            Regs r{(uint16_t)(0x3F00 | lf), (uint16_t)(0x9000 | desc << 1), 0xFFF0, 0x0FFF,
                   desc ? 0x10100u : 0x10000u, desc ? 0x11100u : 0x11000u,
                   desc ? 0x12100u : 0x12000u, desc ? 0x20100u : 0x20000u, 2, 4, 6, 8, 0, 0, 0};
            std::string what = "minterm " + std::to_string(lf) + (desc ? " descending" : " ascending");
            check_area(h.m, what.c_str(), r, 3 << 6 | 4, 1000 + lf);
        }
}

// The common minterms against their textbook formulas on one word.
TEST(Blitter, NamedMinterms)
{
    struct Case {
        const char *what;
        uint8_t lf;
        // The lambdas capture nothing, so they convert to plain function pointers and can sit in
        // the table.
        uint16_t (*formula)(uint16_t a, uint16_t b, uint16_t c);
    } cases[] = {
        {"cookie cut D = AB + not A C", 0xCA,
         [](uint16_t a, uint16_t b, uint16_t c) -> uint16_t { return (a & b) | (~a & c); }},
        {"copy D = A", 0xF0, [](uint16_t a, uint16_t, uint16_t) -> uint16_t { return a; }},
        {"copy D = B", 0xCC, [](uint16_t, uint16_t b, uint16_t) -> uint16_t { return b; }},
        {"copy D = C", 0xAA, [](uint16_t, uint16_t, uint16_t c) -> uint16_t { return c; }},
        {"clear", 0x00, [](uint16_t, uint16_t, uint16_t) -> uint16_t { return 0; }},
        {"invert D = not A", 0x0F, [](uint16_t a, uint16_t, uint16_t) -> uint16_t { return (uint16_t)~a; }},
        {"invert D = not C", 0x55, [](uint16_t, uint16_t, uint16_t c) -> uint16_t { return (uint16_t)~c; }},
        {"D = A xor C", 0x5A, [](uint16_t a, uint16_t, uint16_t c) -> uint16_t { return a ^ c; }},
        {"D = AB + C", 0xEA, [](uint16_t a, uint16_t b, uint16_t c) -> uint16_t { return (a & b) | c; }},
    };
    // At each bit position these words spell out the position modulo 8 in binary, with A as the
    // high digit. The result is therefore the minterm byte itself, repeated: CA gives CACA.
    const uint16_t a = 0xF0F0, b = 0xCCCC, c = 0xAAAA;
    for (const Case &k : cases) {
        MachineHarness h;
        h.words(0x2000, {a, b, c});
        program(h.m, {(uint16_t)(0x0F00 | k.lf), 0, 0xFFFF, 0xFFFF, 0x2000, 0x2002, 0x2004, 0x3000, 0, 0, 0, 0, 0, 0,
                      0});
        custom_write(h.m, BLTSIZE, 1 << 6 | 1, 0);
        EXPECT_EQ(h.word_at(0x3000), k.formula(a, b, c)) << k.what;
        EXPECT_EQ(h.word_at(0x3000), k.lf * 0x0101) << k.what;  // the truth table itself
    }
}

TEST(Blitter, BzeroAndDmaconr)
{
    struct Case {
        const char *what;
        uint16_t con0, con1, left, right;
        // In the last case the carry starts at 1 and meets the set bit 0: 1 xor 1 is 0 and the
        // carry drops, so the whole row comes out zero although a source word is not.
        int bzero;
    } cases[] = {
        {"clear", 0x0100, 0x0000, 0x1234, 0x1234, 1},
        {"copy of zeros", 0x09F0, 0x0000, 0x0000, 0x0000, 1},
        {"copy of a nonzero word", 0x09F0, 0x0000, 0x0000, 0x0010, 0},
        {"nonzero result not stored (no D)", 0x08F0, 0x0000, 0x0010, 0x0000, 0},
        {"zeros filled with FCI into ones", 0x09F0, 0x0016, 0x0000, 0x0000, 0},
        {"exclusive fill with FCI ending its run at bit 0: all zero", 0x09F0, 0x0016, 0x0000, 0x0001, 1},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        h.words(0x2000, {c.left, c.right});
        // A nonzero destination, so old memory contents cannot pass for the zero result that the
        // flag reports.
        h.words(0x3000, {0x5555, 0x5555});
        // Starts from the opposite state, so a set flag has to come from the blit itself.
        h.m->blit.bzero = 0;
        // The descending bit has the value 2, which is also the byte offset of the second word, so
        // it serves directly as the offset.
        uint32_t last = c.con1 & 2u;  // descending starts at the row's last word
        program(h.m, {c.con0, c.con1, 0xFFFF, 0xFFFF, 0x2000 + last, 0, 0, 0x3000 + last, 0, 0, 0, 0, 0, 0, 0});
        custom_write(h.m, BLTSIZE, 1 << 6 | 2, 0);
        int dmaconr = custom_read(h.m, DMACONR);
        EXPECT_EQ((dmaconr & DMAF_BZERO) != 0, c.bzero == 1) << c.what;
        // The blit is complete when the BLTSIZE write returns, so the busy bit is never seen set
        // here.
        EXPECT_EQ(dmaconr & DMAF_BBUSY, 0) << c.what;
    }
    // A "no D" blit leaves memory alone.
    MachineHarness h;
    h.words(0x2000, {0x0010});
    h.words(0x3000, {0x5555});
    program(h.m, {0x08F0, 0, 0xFFFF, 0xFFFF, 0x2000, 0, 0, 0x3000, 0, 0, 0, 0, 0, 0, 0});
    custom_write(h.m, BLTSIZE, 1 << 6 | 1, 0);
    EXPECT_EQ(h.word_at(0x3000), 0x5555);
    // A disabled D channel also leaves its pointer where it was.
    EXPECT_EQ(h.m->blit.bltdpt, 0x3000u);
}

// The log callback receives only the text, so the lines are collected at file level. Each case
// must clear the list before it starts.
static std::vector<std::string> log_lines;
static void capture(const char *line) { log_lines.push_back(line); }

TEST(Blitter, DmaOffRunsAnywayAndReportsOnce)
{
    struct Case {
        uint16_t dmacon;
        // Both the master and the blitter enable bit are needed to avoid the report. Two blits
        // with either missing produce one line, not two.
        size_t lines_after_two_blits;
    } cases[] = {
        {0, 1},
        {DMAF_BLTEN, 1},
        {DMAF_DMAEN, 1},
        {DMAF_DMAEN | DMAF_BLTEN, 0},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        log_lines.clear();
        h.m->log_fn = capture;
        custom_write(h.m, DMACON, SETCLR | c.dmacon, 0);
        for (int i = 0; i < 2; i++) {
            // Refilled on every pass, so the zero found afterwards shows that this particular blit
            // ran, including the second, unreported one.
            h.words(0x3000, {0xFFFF});
            program(h.m, {0x0100, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0x3000, 0, 0, 0, 0, 0, 0, 0});
            custom_write(h.m, BLTSIZE, 1 << 6 | 1, 0);
            EXPECT_EQ(h.word_at(0x3000), 0) << std::hex << c.dmacon;  // the blit ran
        }
        // Stops the test on a wrong count, before the text of the first line is examined.
        ASSERT_EQ(log_lines.size(), c.lines_after_two_blits) << std::hex << c.dmacon;
        if (!log_lines.empty()) {
            EXPECT_EQ(log_lines[0], "blit started with blitter DMA off; run anyway");
        }
    }
}

TEST(Blitter, BlitInterruptAfterAreaAndLine)
{
    // Bit 0 of BLTCON1 selects line mode. The same registers then describe either one row of two
    // words or a one-pixel line.
    for (uint16_t con1 : {0x0000, 0x0001}) {
        MachineHarness h;
        custom_write(h.m, INTENA, SETCLR | INTF_INTEN | INTF_BLIT, 0);
        program(h.m, {0x0BCA, con1, 0xFFFF, 0xFFFF, 0, 0, 0x3000, 0x3000, 0, 0, 40, 0, 0x8000, 0xFFFF, 0});
        // Loading the registers alone must not raise an interrupt; that comes with the BLTSIZE
        // write.
        EXPECT_EQ(custom_ipl(h.m), 0);
        custom_write(h.m, BLTSIZE, 1 << 6 | 2, 0);
        // Compared as a whole value, so no other request bit may be set.
        EXPECT_EQ(custom_read(h.m, INTREQR), INTF_BLIT) << con1;
        EXPECT_EQ(custom_ipl(h.m), 3) << con1;
    }
}

// A guest starts a blit through the bus; BLIT reaches its level-3 handler.
TEST(Blitter, GuestBlitReachesLevel3Handler)
{
    MachineHarness h;
    // Eight nonzero words, so the cleared area can only be the guest's own work.
    for (uint32_t a = 0x3000; a < 0x3010; a += 2) h.words(a, {0xFFFF});
    h.load(MachineHarness::ORG, guest_blitter_irq, guest_blitter_irq_size);
    // The first frame runs the guest program and the second gives it more time; the counter
    // checked below must still be 1, so the blit may not raise repeated interrupts.
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    ASSERT_EQ(amiga_run_frame(h.m), 0);
    for (uint32_t a = 0x3000; a < 0x3010; a += 2) EXPECT_EQ(h.word_at(a), 0) << std::hex << a;
    EXPECT_EQ(h.word_at(0x3010), 0);
    EXPECT_EQ(h.long_at(0x2000), 1u);                    // one BLIT interrupt
    EXPECT_EQ(h.word_at(0x2004) & INTF_BLIT, INTF_BLIT);  // INTREQR in the handler
    // An exact comparison, so the busy bit must be clear as well as the zero flag set.
    EXPECT_EQ(h.word_at(0x2006), DMAF_BZERO | DMAF_DMAEN | DMAF_BLTEN);  // DMACONR after the blit
    EXPECT_EQ(h.m->paula.intreq & INTF_BLIT, 0);          // acknowledged
}

namespace {

// ---- Line mode: the model walks the line in x, y coordinates. ----

constexpr uint32_t BASE = 0x10000;  // bitmap of 40-byte rows
// In bytes, giving rows of 320 pixels.
constexpr int ROW = 40;

// Sixteen pixels share a word. For (100,100) the offset is 4000 + 6 * 2 = 4012, so the address is
// 0x10FAC.
uint32_t word_of(int x, int y) { return BASE + (uint32_t)(y * ROW + (x >> 4) * 2); }

struct Line {
    const char *what;
    int x0, y0;
    bool xmajor, left, up;
    // Lengths along the major and minor axis. They carry no sign; left and up give the direction.
    int dmaj, dmin;
    int pixels;        // 0 = dmaj + 1
    uint8_t lf;
    bool sing;
    uint16_t adat, bdat;
    int bsh;
    int first_d;       // 0 = BLTDPT at the first pixel's word, else this address
};

struct LineRun {
    Regs r;
    uint16_t size;
    // Filled in by model_line; line_setup leaves these at zero.
    int last_x, last_y;  // the last pixel drawn
};

// Registers as a line-drawing routine sets them up.
LineRun line_setup(const Line &l)
{
    // The starting error term. For 37 by 11 it is 44 - 74 = -30, and its sign must also go into
    // the SIGN bit, because the first step is decided by that bit.
    int e = 4 * l.dmin - 2 * l.dmaj;
    // SUD selects x as the major axis. SUL is the direction of the minor axis and AUL that of the
    // major one, so left and up swap bits between the two branches.
    uint16_t oct = l.xmajor ? (uint16_t)(BC1F_SUD | (l.up ? BC1F_SUL : 0) | (l.left ? BC1F_AUL : 0))
                            : (uint16_t)((l.left ? BC1F_SUL : 0) | (l.up ? BC1F_AUL : 0));
    LineRun run{};
    // The low four bits of the start x go into the A shift: x0 = 100 gives 4BCA with minterm CA.
    // For a 37 by 11 line the A modulo is -104 and the B modulo 44, the two error increments.
    run.r = {(uint16_t)((l.x0 & 15) << 12 | 0x0B00 | l.lf),
             (uint16_t)(l.bsh << 12 | (e < 0 ? BC1F_SIGN : 0) | oct | (l.sing ? BC1F_SING : 0) | BC1F_LINE),
             0xFFFF, 0xFFFF,
             (e < 0 ? 0x1F0000u : 0u) | (uint16_t)e, 0, word_of(l.x0, l.y0),
             l.first_d ? (uint32_t)l.first_d : word_of(l.x0, l.y0),
             (int16_t)(4 * (l.dmin - l.dmaj)), (int16_t)(4 * l.dmin), ROW, ROW,
             l.adat, l.bdat, 0};
    int pixels = l.pixels ? l.pixels : l.dmaj + 1;
    // The height field holds the pixel count in ten bits, so 1024 pixels are encoded as 0. The
    // width is set to 2.
    run.size = (uint16_t)((pixels & 1023) << 6 | 2);
    return run;
}

After model_line(Model &md, const Line &l, LineRun &run)
{
    const Regs &r = run.r;
    int pixels = l.pixels ? l.pixels : l.dmaj + 1;
    int x = l.x0, y = l.y0;
    // The error is the low half of the A pointer read as signed, so FFE2 becomes -30.
    int16_t e = (int16_t)(uint16_t)r.apt;
    // The first decision uses the SIGN bit as programmed, not the error value.
    bool s = r.con1 & BC1F_SIGN, skip = false, zero = true;
    uint32_t daddr = r.dpt;
    uint16_t c = 0;
    int sx = l.left ? -1 : 1, sy = l.up ? -1 : 1;
    for (int i = 0; i < pixels; i++) {
        // C is read at the current pixel even when D is directed elsewhere for the first one.
        c = md.rd(word_of(x, y));
        // The pattern bit moves down by one per pixel and wraps from 0 to 15. The second remainder
        // is needed because % can be negative in C++: with shift 3, pixel 4 gives -1 and then 15.
        int tbit = (l.bdat >> (((l.bsh - i) % 16 + 16) % 16)) & 1;
        uint16_t d = c;
        // With SING, a pixel in the same row as the one before it is not drawn, but its word is
        // still written back unchanged.
        if (!(l.sing && skip)) {
            // A holds the brush moved to the pixel's place in the word, and B is the texture bit
            // spread over all sixteen bits.
            d = minterm_word(l.lf, (uint16_t)(l.adat >> (x & 15)), tbit ? 0xFFFF : 0, c);
            run.last_x = x;
            run.last_y = y;
        }
        md.wr(daddr, d);
        if (d) zero = false;
        // The old sign decides both the increment and the minor step, so it is saved before the
        // error changes. For 37 by 11 the error goes from -30 to 14 without a minor step, then to
        // -90 with one.
        bool was_negative = s;
        e = (int16_t)(e + (was_negative ? r.bmod : r.amod));
        s = e < 0;
        if (l.xmajor) {
            x += sx;
            // Without a minor step the next pixel stays in this row, which is what SING
            // suppresses.
            skip = was_negative;
            if (!was_negative) y += sy;
        } else {
            y += sy;
            if (!was_negative) x += sx;
            // A y-major line enters a new row at every step, so SING has nothing to suppress.
            skip = false;
        }
        // From the second pixel on D follows the line, so a separate start address in BLTDPT
        // affects the first write only.
        daddr = word_of(x, y);
    }
    After out{r, 0, 0, zero ? 1u : 0u};
    // The stepping also runs after the last pixel, so the shift, the error and both pointers
    // describe the pixel that would come next.
    out.r.con0 = (uint16_t)((r.con0 & 0x0FFF) | (x & 15) << 12);
    out.r.con1 = (uint16_t)((r.con1 & ~BC1F_SIGN) | (s ? BC1F_SIGN : 0));
    // Only the low half takes part in the error arithmetic, and the upper pointer bits keep their
    // programmed value.
    out.r.apt = (r.apt & 0x1F0000) | (uint16_t)e;
    out.r.cpt = out.r.dpt = word_of(x, y);
    out.r.cdat = c;
    return out;
}

void check_line(const Line &l, uint32_t seed, bool random_background)
{
    MachineHarness h;
    Machine *m = h.m;
    if (random_background) randomise_chip(m, seed);
    // The order matters: setup supplies the registers, the model copies RAM and records the last
    // pixel, and only then does the machine draw.
    LineRun run = line_setup(l);
    Model md(m);
    After want = model_line(md, l, run);
    program(m, run.r);
    custom_write(m, BLTSIZE, run.size, 0);
    expect_same(read_back(m), want, l.what);
    EXPECT_EQ(first_difference(m, md.mem), AMIGA_CHIP_SIZE) << l.what << ": first differing byte";
    EXPECT_TRUE(m->paula.intreq & INTF_BLIT) << l.what;
    // A full line from a standard setup ends exactly on its end point.
    if (!l.pixels && !(l.sing && l.xmajor)) {
        // Lines with an explicit pixel count may stop elsewhere, and an x-major SING line may
        // leave its last pixel undrawn, so both are excluded. From (100,100), right and down by 37
        // and 11, the end is (137,111).
        int ex = l.x0 + (l.left ? -1 : 1) * (l.xmajor ? l.dmaj : l.dmin);
        int ey = l.y0 + (l.up ? -1 : 1) * (l.xmajor ? l.dmin : l.dmaj);
        EXPECT_EQ(run.last_x, ex) << l.what;
        EXPECT_EQ(run.last_y, ey) << l.what;
    }
}

}  // namespace

// The line (0,0)-(3,1) and a one-pixel line, worked by hand.
TEST(Blitter, LineByHand)
{
    struct Case {
        const char *what;
        uint16_t con0, con1, apt, size;
        uint16_t row0, row1, row2;  // first words of rows 0-2 afterwards
        uint32_t cpt;
        // For the line to (3,1) the error starts at -2 and runs 2, -6, -2, 2, so it ends positive
        // with SIGN clear. The one-pixel line goes from 0 to -8, which sets SIGN: 0001 becomes
        // 0041.
        uint16_t con0_after, con1_after, error_after;
    } cases[] = {
        {"(0,0)-(3,1): pixels (0,0) (1,0) (2,1) (3,1)", 0x0BCA, 0x0051, 0xFFFE, 4 << 6 | 2,
         0xC000, 0x3000, 0x0000, BASE + 40, 0x4BCA, 0x0011, 0x0002},
        {"the same with SING: the first pixel of each row", 0x0BCA, 0x0053, 0xFFFE, 4 << 6 | 2,
         0x8000, 0x2000, 0x0000, BASE + 40, 0x4BCA, 0x0013, 0x0002},
        {"height 1 at (5,1): one word written, then one step down-right", 0x5BCA, 0x0001, 0x0000, 1 << 6 | 2,
         0x0000, 0x0400, 0x0000, BASE + 80, 0x6BCA, 0x0041, 0xFFF8},
    };
    for (const Case &c : cases) {
        MachineHarness h;
        bool one = (c.size >> 6) == 1;
        // The one-pixel case starts in row 1, so stray writes to the row above or below would
        // show.
        uint32_t start = one ? BASE + 40 : BASE;
        // FFF8 is -8 and the next value is 4: the increments 4 * (1 - 3) and 4 * 1 for a line
        // three across and one down.
        program(h.m, {c.con0, c.con1, 0xFFFF, 0xFFFF, c.apt, 0, start, start, (int16_t)0xFFF8, 4, 40, 40, 0x8000,
                      0xFFFF, 0});
        custom_write(h.m, BLTSIZE, c.size, 0);
        EXPECT_EQ(h.word_at(BASE), c.row0) << c.what;
        EXPECT_EQ(h.word_at(BASE + 40), c.row1) << c.what;
        EXPECT_EQ(h.word_at(BASE + 80), c.row2) << c.what;
        EXPECT_EQ(h.m->blit.bltcpt, c.cpt) << c.what;
        EXPECT_EQ(h.m->blit.bltdpt, c.cpt) << c.what;
        EXPECT_EQ(h.m->blit.bltcon0, c.con0_after) << c.what;
        EXPECT_EQ(h.m->blit.bltcon1, c.con1_after) << c.what;
        EXPECT_EQ(h.m->blit.bltapt & 0xFFFF, c.error_after) << c.what;
        EXPECT_TRUE(h.m->paula.intreq & INTF_BLIT) << c.what;
        if (one) {
            int written = 0;
            // The single pixel makes its word 0400, whose low byte is zero, so exactly one byte in
            // all of chip RAM may be nonzero.
            for (uint32_t a = 0; a < AMIGA_CHIP_SIZE; a++) written += h.m->chip[a] != 0;
            EXPECT_EQ(written, 1) << c.what;  // one byte of one word is nonzero
        }
    }
}

// Texture by hand: the row (0,0)-(7,0) with BLTBDAT A5F0 and BSH 3 uses the
// pattern bits 3 2 1 0 15 14 13 12 = 0 0 0 0 1 0 1 0. Minterm CA writes the
// pattern bit itself at each pixel.
TEST(Blitter, LineTextureByHand)
{
    // Both backgrounds are needed: black shows that pattern ones are set, white that pattern zeros
    // are cleared.
    for (uint16_t background : {0x0000, 0xFFFF}) {
        MachineHarness h;
        h.words(BASE, {background});
        // FFF2 is -14, the start error for length 7 and height 0. The B modulo is 0, so the error
        // stays negative and the line never leaves its row.
        program(h.m, {0x0BCA, 0x3051, 0xFFFF, 0xFFFF, 0xFFF2, 0, BASE, BASE, -28, 0, 40, 40, 0x8000, 0xA5F0, 0});
        custom_write(h.m, BLTSIZE, 8 << 6 | 2, 0);
        // The eight pixels 00001010 form the high byte 0A, and the low byte keeps the background.
        EXPECT_EQ(h.word_at(BASE), background ? 0x0AFF : 0x0A00);
        // Eight steps from x = 0 leave the shift at 8, while the pattern register is not rotated
        // by its use.
        EXPECT_EQ(h.m->blit.bltcon0 >> 12, 8);
        EXPECT_EQ(h.m->blit.bltbdat, 0xA5F0);
    }
}

TEST(Blitter, LineOctantsMatchModel)
{
    // Besides the octants, the table covers flat and steep extremes, a brush of two bits, a first
    // pixel sent to 0x30000 away from the bitmap, and a run of 25 pixels on a line of length 10.
    const Line lines[] = {
        // what, x0, y0, xmajor, left, up, dmaj, dmin, pixels, lf, sing, adat, bdat, bsh, first_d
        {"x major, right, down", 100, 100, true, false, false, 37, 11, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"x major, right, up", 100, 100, true, false, true, 37, 11, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"x major, left, down", 100, 100, true, true, false, 37, 11, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"x major, left, up", 100, 100, true, true, true, 37, 11, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"y major, right, down", 100, 100, false, false, false, 41, 13, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"y major, right, up", 100, 100, false, false, true, 41, 13, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"y major, left, down", 100, 100, false, true, false, 41, 13, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"y major, left, up", 100, 100, false, true, true, 41, 13, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"diagonal", 50, 50, true, false, false, 20, 20, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"horizontal", 3, 10, true, false, false, 60, 0, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"vertical", 77, 10, false, false, false, 60, 0, 0, 0xCA, false, 0x8000, 0xFFFF, 0, 0},
        {"XOR minterm 4A", 120, 80, true, true, false, 30, 7, 0, 0x4A, false, 0x8000, 0xFFFF, 0, 0},
        {"SING with XOR, x major", 120, 80, true, false, true, 45, 9, 0, 0x4A, true, 0x8000, 0xFFFF, 0, 0},
        {"SING with XOR, y major", 120, 80, false, true, true, 45, 9, 0, 0x4A, true, 0x8000, 0xFFFF, 0, 0},
        {"texture, x major", 33, 60, true, false, false, 50, 17, 0, 0xCA, false, 0x8000, 0xF0C3, 5, 0},
        {"texture, y major, up", 33, 160, false, true, true, 50, 17, 0, 0xCA, false, 0x8000, 0x1E2D, 11, 0},
        {"two-bit brush in BLTADAT", 17, 30, true, false, false, 40, 25, 0, 0xCA, false, 0xC000, 0xFFFF, 0, 0},
        {"first pixel into a scratch word", 60, 60, true, false, false, 10, 3, 0, 0x4A, true, 0x8000, 0xFFFF, 0,
         0x30000},
        {"longer than the line: keeps stepping", 60, 60, false, false, false, 10, 3, 25, 0xCA, false, 0x8000,
         0xFFFF, 0, 0},
    };
    uint32_t seed = 500;
    for (const Line &l : lines) {
        // A blank background ignores the seed, so it advances only with the noisy run. Noise also
        // exposes writes that would leave blank memory looking unchanged.
        check_line(l, seed, false);
        check_line(l, seed++, true);
    }
}
