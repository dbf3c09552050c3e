// The hunk loader on hunk files built here (and the kit's executable): the
// segment layout and relocated values worked out in the test, memory flags,
// overlay roots and nodes, every fatal message of a damaged file, and that a
// failed load gives back all the memory it took.
#include "guest_blobs.h"
#include "hle.h"
#include "hle_exec.h"
#include "hle_hunk.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t MEMHEADER = 0x400;
constexpr uint32_t FH = 0x12345;  // a file handle BPTR, only passed on

// ---------------------------------------------------------------------------
// A hunk file, longword by longword.
struct HunkFile {
    std::vector<uint32_t> longs;

    HunkFile &l(std::initializer_list<uint32_t> values)
    {
        longs.insert(longs.end(), values);
        return *this;
    }
    // HUNK_HEADER with no resident libraries, hunks first.. with these size
    // longwords, in a table of `table` entries (0: just enough).
    HunkFile &header(std::vector<uint32_t> sizes, uint32_t first = 0, uint32_t table = 0)
    {
        uint32_t last = first + (uint32_t)sizes.size() - 1;
        l({HUNK_HEADER, 0, table ? table : last + 1, first, last});
        longs.insert(longs.end(), sizes.begin(), sizes.end());
        return *this;
    }
    HunkFile &contents(uint32_t type, std::vector<uint32_t> data)
    {
        l({type, (uint32_t)data.size()});
        longs.insert(longs.end(), data.begin(), data.end());
        return *this;
    }
    HunkFile &code(std::vector<uint32_t> data) { return contents(HUNK_CODE, std::move(data)); }
    HunkFile &data(std::vector<uint32_t> data) { return contents(HUNK_DATA, std::move(data)); }
    HunkFile &bss(uint32_t size) { return l({HUNK_BSS, size}); }
    // HUNK_RELOC32: groups of a target hunk and its offsets.
    HunkFile &reloc(std::vector<std::pair<uint32_t, std::vector<uint32_t>>> groups)
    {
        l({HUNK_RELOC32});
        for (auto &[target, offsets] : groups) {
            l({(uint32_t)offsets.size(), target});
            longs.insert(longs.end(), offsets.begin(), offsets.end());
        }
        return l({0});
    }
    // HUNK_SYMBOL with one symbol per name length (in longwords).
    HunkFile &symbol(std::vector<uint32_t> name_longs)
    {
        l({HUNK_SYMBOL});
        for (uint32_t n : name_longs) {
            l({n});
            for (uint32_t i = 0; i < n; i++) l({0x41424344});
            l({0xDEAD0000 + n});  // the value
        }
        return l({0});
    }
    HunkFile &debug(uint32_t n)
    {
        l({HUNK_DEBUG, n});
        for (uint32_t i = 0; i < n; i++) l({0xDEB00000 + i});
        return *this;
    }
    HunkFile &end() { return l({HUNK_END}); }
    // HUNK_OVERLAY with its table: N = size - 1, then N + 1 longwords.
    HunkFile &overlay(std::vector<uint32_t> table)
    {
        l({HUNK_OVERLAY, (uint32_t)table.size() - 1});
        longs.insert(longs.end(), table.begin(), table.end());
        return *this;
    }
    HunkFile &brk() { return l({HUNK_BREAK}); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        for (uint32_t v : longs)
            out.insert(out.end(), {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v});
        return out;
    }
};

// The reader: a file in host memory, read from its position on.
struct Source {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    uint32_t calls = 0;
};
Source source;

uint32_t read_source(Machine *, uint32_t, uint8_t *dest, uint32_t length)
{
    source.calls++;
    size_t n = source.bytes.size() - source.pos < length ? source.bytes.size() - source.pos : length;
    if (n) std::memcpy(dest, source.bytes.data() + source.pos, n);
    source.pos += n;
    return (uint32_t)n;
}

constexpr HunkReader READER = {read_source, 0};

// The chip free list, chunk by chunk, and the free byte count.
struct FreeMemory {
    uint32_t free;
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
    bool operator==(const FreeMemory &o) const { return free == o.free && chunks == o.chunks; }
};

// A machine with the operating system built.
struct Hunk : MachineHarness {
    Hunk() { hle_build(m); }

    FreeMemory free_memory()
    {
        FreeMemory f{hle_r32(m, MEMHEADER + MH_FREE), {}};
        for (uint32_t c = hle_r32(m, MEMHEADER + MH_FIRST); c && f.chunks.size() < 1000; c = hle_r32(m, c))
            f.chunks.push_back({c, hle_r32(m, c + 4)});
        return f;
    }

    uint32_t load(const HunkFile &file, uint32_t *error, DosOverlay *overlay)
    {
        source = {file.bytes(), 0, 0};
        return hle_hunk_load(m, &READER, FH, error, overlay);
    }
    uint32_t load(const std::vector<uint8_t> &bytes, uint32_t *error, DosOverlay *overlay)
    {
        source = {bytes, 0, 0};
        return hle_hunk_load(m, &READER, FH, error, overlay);
    }

    // The segments of a list: their blocks, in order.
    std::vector<uint32_t> segments(uint32_t seglist)
    {
        std::vector<uint32_t> blocks;
        for (uint32_t b = seglist; b && blocks.size() < 100; b = hle_r32(m, b * 4)) blocks.push_back(b * 4 - 4);
        return blocks;
    }
    uint32_t r32(uint32_t address) { return hle_r32(m, address); }
};

std::string fatal_text(const Machine *m)
{
    return m->fatal ? m->fatal_msg : "";
}

// ---------------------------------------------------------------------------

TEST(HunkLoad, NotAHunkFileGives212AndAllocatesNothing)
{
    const std::vector<std::vector<uint8_t>> files = {
        {},                                 // an empty file (NIL:)
        {0x00, 0x00, 0x03},                 // shorter than a longword
        {'t', 'e', 'x', 't', '\n', 0, 0, 0},
        HunkFile().code({1}).end().bytes(),  // a hunk, but no HUNK_HEADER
        {0x40, 0x00, 0x03, 0xF3, 0, 0, 0, 0},  // HUNK_HEADER with memory bits is no header
    };
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(i);
        Hunk h;
        const FreeMemory before = h.free_memory();
        uint32_t error = 1;
        DosOverlay overlay{1, 1, 1, 1, 1, 1};
        EXPECT_EQ(h.load(files[i], &error, &overlay), 0u);
        EXPECT_EQ(error, 212u);
        EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(overlay.seglist, 0u);
        EXPECT_TRUE(h.free_memory() == before);
    }
}

// Three hunks with relocations between them in both directions: the layout
// and every relocated long, from the segment addresses the list gives.
TEST(HunkLoad, SegmentsAreChainedAndRelocated)
{
    Hunk h;
    const FreeMemory before = h.free_memory();
    HunkFile f;
    f.header({4, 3, 5})
        .code({0x11111111, 0x00000004, 0x22222222, 0x00000010})
        .reloc({{1, {4}}, {2, {12}}})
        .end()
        .data({0x00000000, 0x00000008, 0x33333333})
        .reloc({{0, {0, 4}}})
        .symbol({1, 3})
        .end()
        .bss(5)
        .debug(3)
        .end();
    uint32_t error = 1;
    DosOverlay overlay{1, 1, 1, 1, 1, 1};
    const uint32_t seglist = h.load(f, &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(overlay.seglist, 0u);
    EXPECT_EQ(overlay.table, 0u);
    EXPECT_EQ(overlay.hunk_table, 0u);

    const std::vector<uint32_t> seg = h.segments(seglist);
    ASSERT_EQ(seg.size(), 3u);
    EXPECT_EQ(seglist, (seg[0] + 4) / 4);
    const uint32_t sizes[3] = {4 * 4 + 8, 3 * 4 + 8, 5 * 4 + 8};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seg[i] % 8, 0u);
        EXPECT_LT(seg[i], 0x200000u);
        EXPECT_EQ(h.r32(seg[i]), sizes[i]);
        EXPECT_EQ(h.r32(seg[i] + 4), i < 2 ? (seg[i + 1] + 4) / 4 : 0u);
    }
    const uint32_t code = seg[0] + 8, data = seg[1] + 8, bss = seg[2] + 8;
    EXPECT_EQ(h.r32(code), 0x11111111u);
    EXPECT_EQ(h.r32(code + 4), data + 4);
    EXPECT_EQ(h.r32(code + 8), 0x22222222u);
    EXPECT_EQ(h.r32(code + 12), bss + 0x10);
    EXPECT_EQ(h.r32(data), code);
    EXPECT_EQ(h.r32(data + 4), code + 8);
    EXPECT_EQ(h.r32(data + 8), 0x33333333u);
    for (uint32_t a = bss; a < bss + 20; a += 4) EXPECT_EQ(h.r32(a), 0u);

    // The hunk table is gone, and unloading gives back the rest.
    hle_hunk_unload(h.m, seglist);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_TRUE(h.free_memory() == before);
}

TEST(HunkLoad, RelocationAgainstALaterHunk)
{
    Hunk h;
    HunkFile f;
    f.header({2, 1}).code({0x00000000, 0x00000004}).reloc({{1, {0, 4}}}).end().data({0xCAFEF00D}).end();
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist = h.load(f, &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    const std::vector<uint32_t> seg = h.segments(seglist);
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_EQ(h.r32(seg[0] + 8), seg[1] + 8);
    EXPECT_EQ(h.r32(seg[0] + 12), seg[1] + 12);
    EXPECT_EQ(h.r32(h.r32(seg[0] + 8)), 0xCAFEF00Du);
}

// Zero-sized CODE and BSS load, and a CODE, DATA or BSS block after a hunk
// that no HUNK_END closed starts the next hunk.
TEST(HunkLoad, EmptyHunksAndHunksWithoutEnd)
{
    Hunk h;
    HunkFile f;
    f.header({0, 0, 2, 1}).code({}).bss(0).data({0xAAAA5555, 0x5555AAAA}).bss(1).end();
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist = h.load(f, &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    const std::vector<uint32_t> seg = h.segments(seglist);
    ASSERT_EQ(seg.size(), 4u);
    EXPECT_EQ(h.r32(seg[0]), 8u);
    EXPECT_EQ(h.r32(seg[1]), 8u);
    EXPECT_EQ(h.r32(seg[2]), 16u);
    EXPECT_EQ(h.r32(seg[3]), 12u);
    EXPECT_EQ(h.r32(seg[2] + 8), 0xAAAA5555u);
    EXPECT_EQ(h.r32(seg[2] + 12), 0x5555AAAAu);
    EXPECT_EQ(h.r32(seg[3] + 8), 0u);
}

// A smaller CODE block than HUNK_HEADER gave leaves the rest of the segment
// cleared; a hunk numbered from a first slot above 0 leaves the slots below
// empty.
TEST(HunkLoad, ShortContentsAndAFirstSlotAboveZero)
{
    Hunk h;
    HunkFile f;
    f.header({3}, 2).code({0x01020304}).end();
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist = h.load(f, &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    const uint32_t block = seglist * 4 - 4;
    EXPECT_EQ(h.r32(block), 20u);
    EXPECT_EQ(h.r32(block + 8), 0x01020304u);
    EXPECT_EQ(h.r32(block + 12), 0u);
    EXPECT_EQ(h.r32(block + 16), 0u);
}

TEST(HunkLoad, MemoryBitsChooseTheMemory)
{
    // Chip memory: the one MemHeader is chip RAM, so the hunk is there.
    {
        Hunk h;
        HunkFile f;
        f.header({HUNKF_CHIP | 2}).data({HUNKF_CHIP | 1, 7}).end();
        uint32_t error;
        DosOverlay overlay;
        const uint32_t seglist = h.load(f, &error, &overlay);
        ASSERT_NE(seglist, 0u) << fatal_text(h.m);
        EXPECT_LT(seglist * 4, 0x200000u);
        EXPECT_EQ(h.r32(seglist * 4 - 4), 16u);  // the size without the bits
        EXPECT_EQ(h.r32(seglist * 4 + 4), HUNKF_CHIP | 1);
    }
    // Fast memory: this machine has none, so AllocMem fails and the load
    // runs out of memory, after giving back the hunk before it.
    {
        Hunk h;
        ASSERT_EQ(hle_alloc(h.m, 8, MEMF_PUBLIC | MEMF_FAST | MEMF_CLEAR, 0), 0u);
        const FreeMemory before = h.free_memory();
        HunkFile f;
        f.header({1, HUNKF_FAST | 1}).code({0}).end().data({0}).end();
        uint32_t error;
        DosOverlay overlay;
        EXPECT_EQ(h.load(f, &error, &overlay), 0u);
        EXPECT_EQ(error, 103u);
        EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_TRUE(h.free_memory() == before);
    }
}

// The kit's executable (tests/guest/kit_hunks.s): each relocated long holds
// its target's address plus the offset the listing gives.
TEST(HunkLoad, KitExecutable)
{
    Hunk h;
    const FreeMemory before = h.free_memory();
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist =
        h.load(std::vector<uint8_t>(guest_kit_hunks, guest_kit_hunks + guest_kit_hunks_size), &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    const std::vector<uint32_t> seg = h.segments(seglist);
    ASSERT_EQ(seg.size(), 3u);
    const uint32_t code = seg[0] + 8, data = seg[1] + 8, bss = seg[2] + 8;
    EXPECT_EQ(h.r32(seg[0]), 9u * 4 + 8);
    EXPECT_EQ(h.r32(seg[1]), 5u * 4 + 8);
    EXPECT_EQ(h.r32(seg[2]), 5u * 4 + 8);
    EXPECT_EQ(h.r32(code), 0x41F90000u | (data + 8) >> 16);  // lea table+8,a0
    EXPECT_EQ(h.r32(code + 0x02), data + 8);
    EXPECT_EQ(h.r32(code + 0x08), bss + 4);       // move.l #buffer+4,d0
    EXPECT_EQ(h.r32(code + 0x0E), code + 0x1E);   // lea sub,a1
    EXPECT_EQ(h.r32(code + 0x14), data + 16);     // move.l table+16,d2
    EXPECT_EQ(h.r32(code + 0x18), 0x61000004u);   // bsr.w sub, not relocated
    EXPECT_EQ(h.r32(data), 0x11111111u);
    EXPECT_EQ(h.r32(data + 0x04), code + 6);      // .long start+6
    EXPECT_EQ(h.r32(data + 0x08), bss + 12);      // .long buffer+12
    EXPECT_EQ(h.r32(data + 0x0C), data + 4);      // .long table+4
    EXPECT_EQ(h.r32(data + 0x10), 0xABCD0000u);
    hle_hunk_unload(h.m, seglist);
    EXPECT_TRUE(h.free_memory() == before);
}

// Relocation offsets are read in batches, not a reader call each.
TEST(HunkLoad, RelocationOffsetsAreReadInBatches)
{
    Hunk h;
    std::vector<uint32_t> code(1000), offsets(1000);
    for (uint32_t i = 0; i < 1000; i++) {
        code[i] = i;
        offsets[i] = 4 * i;
    }
    HunkFile f;
    f.header({1000}).code(code).reloc({{0, offsets}}).end();
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist = h.load(f, &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    EXPECT_LT(source.calls, 30u);
    const uint32_t data = seglist * 4 + 4;
    for (uint32_t i = 0; i < 1000; i += 111) EXPECT_EQ(h.r32(data + 4 * i), data + i);
}

// ---------------------------------------------------------------------------
// Overlays.

// A root of two hunks (hunk 0 with room for the overlay manager's pointers)
// in a table of 4, ending with HUNK_OVERLAY.
HunkFile overlay_root()
{
    HunkFile f;
    f.header({8, 1}, 0, 4)
        .code({0x4E714E71, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000004, 0})
        .reloc({{1, {24}}})
        .end()
        .data({0x0DA7A000})
        .end()
        .overlay({0x100, 0x200, 0x300});
    return f;
}

TEST(HunkOverlay, RootKeepsItsTablesAndTellsTheOverlayManager)
{
    Hunk h;
    const FreeMemory before = h.free_memory();
    uint32_t error = 1;
    DosOverlay o;
    const uint32_t seglist = h.load(overlay_root(), &error, &o);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    EXPECT_EQ(error, 0u);
    const std::vector<uint32_t> seg = h.segments(seglist);
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_EQ(o.seglist, seglist);
    EXPECT_EQ(o.fh, FH);
    // The overlay table: N + 1 = 3 longwords as in the file.
    ASSERT_NE(o.table, 0u);
    EXPECT_EQ(o.table_size, 12u);
    EXPECT_EQ(h.r32(o.table), 0x100u);
    EXPECT_EQ(h.r32(o.table + 4), 0x200u);
    EXPECT_EQ(h.r32(o.table + 8), 0x300u);
    // The hunk table: 4 entries, the root's two filled.
    ASSERT_NE(o.hunk_table, 0u);
    EXPECT_EQ(o.hunk_table % 4, 0u);
    EXPECT_EQ(o.hunk_table_size, 16u);
    EXPECT_EQ(h.r32(o.hunk_table), (seg[0] + 4) / 4);
    EXPECT_EQ(h.r32(o.hunk_table + 4), (seg[1] + 4) / 4);
    EXPECT_EQ(h.r32(o.hunk_table + 8), 0u);
    EXPECT_EQ(h.r32(o.hunk_table + 12), 0u);
    // Hunk 0 at BPTR * 4 + 12 .. + 24: handle, overlay table, hunk table BPTR, 0.
    EXPECT_EQ(h.r32(seglist * 4 + 12), FH);
    EXPECT_EQ(h.r32(seglist * 4 + 16), o.table);
    EXPECT_EQ(h.r32(seglist * 4 + 20), o.hunk_table / 4);
    EXPECT_EQ(h.r32(seglist * 4 + 24), 0u);
    EXPECT_EQ(h.r32(seg[0] + 8 + 24), seg[1] + 8 + 4);  // the relocation
    EXPECT_EQ(source.pos, source.bytes.size());

    // What UnLoadSeg gives back: the segments and both tables.
    hle_hunk_unload(h.m, seglist);
    hle_free(h.m, o.table, o.table_size);
    hle_free(h.m, o.hunk_table, o.hunk_table_size);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_TRUE(h.free_memory() == before);
}

// A root loaded and kept in dos's first overlay slot, as LoadSeg keeps it.
struct Overlaid : Hunk {
    DosOverlay o{};
    uint32_t seglist = 0;
    FreeMemory before_root, before_node;

    Overlaid()
    {
        before_root = free_memory();
        uint32_t error;
        seglist = load(overlay_root(), &error, &o);
        if (!seglist) return;
        m->hle.dos.overlays[0] = o;
        before_node = free_memory();
    }
    uint32_t node(const HunkFile &file, uint32_t *error)
    {
        source = {file.bytes(), 0, 0};
        return hle_hunk_node(m, &READER, o.hunk_table, error);
    }
    uint32_t entry(uint32_t hunk) { return r32(o.hunk_table + 4 * hunk); }
};

TEST(HunkOverlay, NodeLoadsIntoTheTableAndEndsWithBreak)
{
    Overlaid h;
    ASSERT_NE(h.seglist, 0u) << fatal_text(h.m);
    HunkFile f;
    f.header({2, 3}, 2, 4).code({0, 0x10}).reloc({{0, {0}}, {1, {4}}, {3, {4}}}).end().bss(3).end().brk();
    uint32_t error = 1;
    const uint32_t node = h.node(f, &error);
    ASSERT_NE(node, 0u) << fatal_text(h.m);
    EXPECT_EQ(error, 0u);
    const std::vector<uint32_t> seg = h.segments(node);
    ASSERT_EQ(seg.size(), 2u);
    EXPECT_EQ(h.entry(0), h.seglist);  // the root's entries stay
    EXPECT_EQ(h.entry(2), (seg[0] + 4) / 4);
    EXPECT_EQ(h.entry(3), (seg[1] + 4) / 4);
    const uint32_t root_code = h.seglist * 4 + 4, root_data = h.entry(1) * 4 + 4;
    EXPECT_EQ(h.r32(seg[0] + 8), root_code);
    EXPECT_EQ(h.r32(seg[0] + 12), 0x10 + root_data + seg[1] + 8);
    EXPECT_EQ(h.r32(seg[1]), 20u);

    hle_hunk_unload(h.m, node);
    EXPECT_TRUE(h.free_memory() == h.before_node);
}

TEST(HunkOverlay, FailedNodesGiveBackTheirMemoryAndSlots)
{
    struct Case {
        const char *what;
        HunkFile file;
        uint32_t error;
        const char *message;
    };
    const Case cases[] = {
        {"no HUNK_BREAK", HunkFile().header({1}, 2, 4).code({1}).end(), 0,
         "LoadSeg: an overlay node ends without HUNK_BREAK"},
        {"HUNK_OVERLAY instead of HUNK_BREAK", HunkFile().header({1}, 2, 4).code({1}).end().overlay({0}), 0,
         "LoadSeg: an overlay node ends without HUNK_BREAK"},
        {"not a header", HunkFile().code({1}).end(), 0, "LoadSeg: an overlay node starts with 0x3E9, not HUNK_HEADER"},
        {"empty", HunkFile(), 0, "LoadSeg: the file ends inside a hunk"},
        {"slot beyond the root's table", HunkFile().header({1, 1}, 3, 5).code({1}).end().code({1}).end().brk(), 0,
         "LoadSeg: HUNK_HEADER slots 3-4 in a table of 4"},
        {"relocation beyond the root's table",
         HunkFile().header({1}, 2, 8).code({1}).reloc({{5, {0}}}).end().brk(), 0,
         "LoadSeg: RELOC32 against hunk 5, which is not loaded"},
        {"relocation beyond the hunk", HunkFile().header({1, 1}, 2, 4).code({1}).end().code({1}).reloc({{0, {1}}}).end().brk(),
         0, "LoadSeg: RELOC32 offset 1 beyond hunk 3"},
        {"no memory", HunkFile().header({1, 0x100000}, 2, 4).code({1}).end().bss(0x100000).end().brk(), 103, ""},
        {"truncated", HunkFile().header({2, 1}, 2, 4).code({1, 2}).end().data({3}), 0,
         "LoadSeg: the file ends before hunk 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Overlaid h;
        ASSERT_NE(h.seglist, 0u) << fatal_text(h.m);
        uint32_t error = 1;
        EXPECT_EQ(h.node(c.file, &error), 0u);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fatal_text(h.m), c.message);
        EXPECT_EQ(h.entry(0), h.seglist);
        EXPECT_EQ(h.entry(2), 0u);
        EXPECT_EQ(h.entry(3), 0u);
        EXPECT_TRUE(h.free_memory() == h.before_node);
    }
}

TEST(HunkOverlay, NodeNeedsATableOfAnOverlaySlot)
{
    Overlaid h;
    ASSERT_NE(h.seglist, 0u) << fatal_text(h.m);
    h.m->hle.dos.overlays[0] = DosOverlay{};
    uint32_t error = 1;
    EXPECT_EQ(h.node(HunkFile().header({1}, 2, 4).code({1}).end().brk(), &error), 0u);
    EXPECT_EQ(error, 0u);
    char text[100];
    std::snprintf(text, sizeof text, "LoadSeg: 0x%06X is not the hunk table of a program loaded with overlays",
                  h.o.hunk_table);
    EXPECT_EQ(fatal_text(h.m), text);
    EXPECT_EQ(h.entry(2), 0u);
}

// ---------------------------------------------------------------------------
// Damaged and unsupported files: the exact message, result 0 with error 0
// (or 103), and every byte given back.

struct Damaged {
    const char *what;
    HunkFile file;
    uint32_t error;
    const char *message;
};

void expect_failure(const Damaged &c)
{
    SCOPED_TRACE(c.what);
    Hunk h;
    const FreeMemory before = h.free_memory();
    uint32_t error = 1;
    DosOverlay overlay{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(h.load(c.file, &error, &overlay), 0u);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(fatal_text(h.m), c.message);
    EXPECT_EQ(overlay.seglist, 0u);
    EXPECT_EQ(overlay.hunk_table, 0u);
    EXPECT_TRUE(h.free_memory() == before);
}

TEST(HunkLoad, DamagedFilesStopTheMachineAndGiveEverythingBack)
{
    const Damaged cases[] = {
        {"resident library names", HunkFile().l({HUNK_HEADER, 1, 0x41424344, 0, 1, 0, 0, 0}), 0,
         "LoadSeg: resident library names in HUNK_HEADER are not implemented"},
        {"last below first", HunkFile().l({HUNK_HEADER, 0, 4, 2, 1}), 0, "LoadSeg: HUNK_HEADER slots 2-1 in a table of 4"},
        {"last beyond the table", HunkFile().l({HUNK_HEADER, 0, 2, 0, 2, 1, 1, 1}), 0,
         "LoadSeg: HUNK_HEADER slots 0-2 in a table of 2"},
        {"empty table", HunkFile().l({HUNK_HEADER, 0, 0, 0, 0, 1}), 0, "LoadSeg: HUNK_HEADER slots 0-0 in a table of 0"},
        {"both memory bits", HunkFile().header({1, HUNKF_CHIP | HUNKF_FAST | 1}).code({1}).end().bss(1).end(), 0,
         "LoadSeg: a hunk size with both memory bits (extended attributes) is not implemented"},
        {"hunk larger than its header size", HunkFile().header({1, 2}).code({1}).end().data({1, 2, 3}).end(), 0,
         "LoadSeg: hunk 1 holds 12 bytes, HUNK_HEADER gave it 8"},
        {"bss larger than its header size", HunkFile().header({1}).bss(0x3FFFFFFF).end(), 0,
         "LoadSeg: hunk 0 holds 4294967292 bytes, HUNK_HEADER gave it 4"},
        {"more hunks than the header lists", HunkFile().header({1, 1}).code({1}).end().code({1}).end().code({1}).end(),
         0, "LoadSeg: more hunks than HUNK_HEADER lists"},
        {"more hunks without HUNK_END", HunkFile().header({1}).code({1}).data({1}).end(), 0,
         "LoadSeg: more hunks than HUNK_HEADER lists"},
        {"a hunk count larger than the file", HunkFile().l({HUNK_HEADER, 0, 1000, 0, 999, 1, 1, 1}), 0,
         "LoadSeg: the file ends inside a hunk"},
        {"relocation beyond its hunk", HunkFile().header({4}).code({0, 0, 0, 0}).reloc({{0, {0, 13}}}).end(), 0,
         "LoadSeg: RELOC32 offset 13 beyond hunk 0"},
        {"relocation far beyond its hunk", HunkFile().header({4, 1}).code({0, 0, 0, 0}).end().data({0}).reloc({{0, {0xFFFFFFFF}}}).end(),
         0, "LoadSeg: RELOC32 offset 4294967295 beyond hunk 1"},
        {"relocation in an empty hunk", HunkFile().header({0}).code({}).reloc({{0, {0}}}).end(), 0,
         "LoadSeg: RELOC32 offset 0 beyond hunk 0"},
        {"relocation against a hunk beyond the table", HunkFile().header({1}).code({0}).reloc({{1, {0}}}).end(), 0,
         "LoadSeg: RELOC32 against hunk 1, which is not loaded"},
        {"relocation against an empty slot", HunkFile().header({1}, 1).code({0}).reloc({{0, {0}}}).end(), 0,
         "LoadSeg: RELOC32 against hunk 0, which is not loaded"},
        {"relocation count larger than the file", HunkFile().header({1}).code({0}).l({HUNK_RELOC32, 0x7FFFFFFF, 0, 0}),
         0, "LoadSeg: the file ends inside a hunk"},
        {"HUNK_RELOC32 before any hunk", HunkFile().header({1}).reloc({{0, {0}}}).code({0}).end(), 0,
         "LoadSeg: HUNK_RELOC32 before any hunk"},
        {"HUNK_RELOC32 after HUNK_END", HunkFile().header({1, 1}).code({0}).end().reloc({{0, {0}}}), 0,
         "LoadSeg: HUNK_RELOC32 before any hunk"},
        {"HUNK_END before any hunk", HunkFile().header({1}).end().code({0}).end(), 0,
         "LoadSeg: HUNK_END before any hunk"},
        {"symbol longer than the file", HunkFile().header({1}).code({0}).l({HUNK_SYMBOL, 0x00FFFFFF, 1, 2}), 0,
         "LoadSeg: the file ends inside a hunk"},
        {"debug longer than the file", HunkFile().header({1}).code({0}).l({HUNK_DEBUG, 0xFFFFFFFF, 1, 2, 3}), 0,
         "LoadSeg: the file ends inside a hunk"},
        {"HUNK_NAME", HunkFile().header({1}).l({0x3E8, 1, 0}).code({0}).end(), 0,
         "LoadSeg: hunk type 0x3E8 is not implemented"},
        {"HUNK_RELOC16", HunkFile().header({1}).code({0}).l({0x3ED, 0}).end(), 0,
         "LoadSeg: hunk type 0x3ED is not implemented"},
        {"a second HUNK_HEADER", HunkFile().header({1}).code({0}).end().header({1}), 0,
         "LoadSeg: hunk type 0x3F3 is not implemented"},
        {"HUNK_OVERLAY before the last hunk", HunkFile().header({1, 1}).code({0}).end().overlay({0}), 0,
         "LoadSeg: block 0x3F5 before hunk 1"},
        {"HUNK_BREAK in an open hunk", HunkFile().header({1}).code({0}).brk(), 0, "LoadSeg: block 0x3F6 before hunk 0"},
        {"HUNK_BREAK in a root file", HunkFile().header({1}).code({0}).end().brk(), 0,
         "LoadSeg: HUNK_BREAK outside an overlay node"},
        {"overlay root too small for the pointers", HunkFile().header({5}).code({0}).end().overlay({0}), 0,
         "LoadSeg: hunk 0 of 20 bytes has no room for the overlay manager's pointers"},
        {"overlay table larger than the file", HunkFile().header({6}).code({0}).end().l({HUNK_OVERLAY, 3, 1, 2}), 0,
         "LoadSeg: the file ends inside HUNK_OVERLAY"},
        {"overlay table size missing", HunkFile().header({6}).code({0}).end().l({HUNK_OVERLAY}), 0,
         "LoadSeg: the file ends inside a hunk"},
        {"last hunk without HUNK_END", HunkFile().header({1}).code({0}), 0, "LoadSeg: the file ends before hunk 0"},
        {"no hunks at all", HunkFile().header({1, 1}), 0, "LoadSeg: the file ends before hunk 0"},
        // Out of memory: error 103 and no message.
        {"a table larger than the address space", HunkFile().l({HUNK_HEADER, 0, 0x40000000, 0, 0, 1}), 103, ""},
        {"a table larger than memory", HunkFile().l({HUNK_HEADER, 0, 0x100000, 0, 0, 1}), 103, ""},
        {"a hunk larger than memory", HunkFile().header({1, 0x3FFFFFFF}).code({0}).end().bss(1).end(), 103, ""},
        {"an overlay table larger than memory", HunkFile().header({6}).code({0}).end().l({HUNK_OVERLAY, 0x3FFFFFFF}),
         103, ""},
    };
    for (const Damaged &c : cases) expect_failure(c);
}

// A valid file cut at every length fails with the message of where it was
// cut, and gives everything back.
TEST(HunkLoad, TruncatedFiles)
{
    HunkFile f;
    f.header({2, 2, 1})
        .code({0x11, 0x22})
        .reloc({{1, {0, 4}}})
        .end()
        .data({0x33, 0x44})
        .symbol({2})
        .end()
        .bss(1)
        .end();
    const std::vector<uint8_t> whole = f.bytes();
    ASSERT_EQ(whole.size(), 132u);
    // Where each cut lands (byte lengths of the prefix, from the layout above).
    struct Cut {
        size_t length;
        const char *message;
    };
    const Cut cuts[] = {
        {4, "LoadSeg: the file ends inside a hunk"},     // after HUNK_HEADER's type
        {14, "LoadSeg: the file ends inside a hunk"},    // inside the first hunk's number
        {28, "LoadSeg: the file ends inside a hunk"},    // inside the hunk sizes
        {32, "LoadSeg: the file ends before hunk 0"},    // right after HUNK_HEADER
        {38, "LoadSeg: the file ends inside a hunk"},    // inside HUNK_CODE's size
        {44, "LoadSeg: the file ends inside hunk 0"},    // inside the code
        {48, "LoadSeg: the file ends before hunk 0"},    // after the code: hunk 0 is open
        {60, "LoadSeg: the file ends inside a hunk"},    // before the relocation offsets
        {64, "LoadSeg: the file ends inside a hunk"},    // inside them
        {68, "LoadSeg: the file ends inside a hunk"},    // before HUNK_RELOC32's closing 0
        {72, "LoadSeg: the file ends before hunk 0"},    // before HUNK_END
        {76, "LoadSeg: the file ends before hunk 1"},    // after hunk 0's HUNK_END
        {84, "LoadSeg: the file ends inside hunk 1"},    // at the data
        {92, "LoadSeg: the file ends before hunk 1"},    // after the data
        {104, "LoadSeg: the file ends inside a hunk"},   // inside the symbol's name
        {120, "LoadSeg: the file ends before hunk 2"},   // after hunk 1's HUNK_END
        {whole.size() - 1, "LoadSeg: the file ends before hunk 2"},  // HUNK_END cut: the last hunk open
    };
    for (const Cut &c : cuts) {
        SCOPED_TRACE(c.length);
        Hunk h;
        const FreeMemory before = h.free_memory();
        uint32_t error = 1;
        DosOverlay overlay;
        EXPECT_EQ(h.load(std::vector<uint8_t>(whole.begin(), whole.begin() + (long)c.length), &error, &overlay), 0u);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(fatal_text(h.m), c.message);
        EXPECT_TRUE(h.free_memory() == before);
    }
    // Every other cut fails as well and gives everything back; the whole file loads.
    for (size_t n = 4; n <= whole.size(); n++) {
        SCOPED_TRACE(n);
        Hunk h;
        const FreeMemory before = h.free_memory();
        uint32_t error = 1;
        DosOverlay overlay;
        const uint32_t seglist = h.load(std::vector<uint8_t>(whole.begin(), whole.begin() + (long)n), &error, &overlay);
        if (n == whole.size()) {
            EXPECT_NE(seglist, 0u) << fatal_text(h.m);
            hle_hunk_unload(h.m, seglist);
        } else {
            EXPECT_EQ(seglist, 0u);
            EXPECT_NE(h.m->fatal, 0u);
        }
        EXPECT_TRUE(h.free_memory() == before);
    }
}

// A reader that stops the machine (dos's, when the disk has left its drive)
// keeps its message; the load returns 0 with error 0.
TEST(HunkLoad, AReaderThatStopsTheMachineKeepsItsMessage)
{
    Hunk h;
    static uint32_t reads;
    reads = 0;
    const HunkReader reader = {[](Machine *m, uint32_t, uint8_t *dest, uint32_t length) -> uint32_t {
                                   if (++reads > 7) {
                                       amiga_fatal(m, "dos: reading a file whose disk has left DF0");
                                       return 0;
                                   }
                                   return read_source(m, 0, dest, length);
                               },
                               0};
    source = {HunkFile().header({1, 1}).code({1}).end().data({2}).end().bytes(), 0, 0};
    uint32_t error = 1;
    DosOverlay overlay;
    EXPECT_EQ(hle_hunk_load(h.m, &reader, FH, &error, &overlay), 0u);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(fatal_text(h.m), "dos: reading a file whose disk has left DF0");
}

TEST(HunkUnload, EmptyListDoesNothing)
{
    Hunk h;
    const FreeMemory before = h.free_memory();
    hle_hunk_unload(h.m, 0);
    EXPECT_EQ(h.m->fatal, 0u);
    EXPECT_TRUE(h.free_memory() == before);
}

// The walk along the chain is bounded by the call's steps: one that runs
// out stops the machine instead of following the list further.
TEST(HunkUnload, TheChainWalkIsBoundedByTheCallsSteps)
{
    Hunk h;
    uint32_t error;
    DosOverlay overlay;
    const uint32_t seglist = h.load(HunkFile().header({1, 1}).code({1}).end().data({2}).end(), &error, &overlay);
    ASSERT_NE(seglist, 0u) << fatal_text(h.m);
    const uint32_t second = h.r32(seglist * 4);
    const uint32_t free_before = h.r32(MEMHEADER + MH_FREE);
    h.m->hle_steps = HLE_CALL_STEPS_MAX - 3;  // the first segment and its FreeMem, no more
    hle_hunk_unload(h.m, seglist);
    EXPECT_EQ(fatal_text(h.m), "an operating-system call took more than 4194304 steps through guest memory");
    EXPECT_EQ(h.r32(MEMHEADER + MH_FREE), free_before + 16);  // the first segment is freed
    EXPECT_EQ(h.r32(second * 4 - 4), 12u);                    // the second is still there
}

}  // namespace
