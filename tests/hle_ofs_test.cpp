// The OFS/FFS volume reader over images made with the ADF builder: volumes,
// their names and dates, the name hash, lookups through nested directories
// and hash chains, entries, reads across data and extension blocks, and
// damaged images (chains that loop or leave the disk, blocks of the wrong
// type) that give -1 or a short read.
#include "hle_ofs.h"

#include "adf_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fields of the on-disk format, for reading the fixture and patching it.
constexpr uint32_t TYPE = 0;
constexpr uint32_t HIGH_SEQ = 8;
constexpr uint32_t DATA_SIZE = 12;
constexpr uint32_t TABLE = 24;
constexpr uint32_t FIRST_POINTER = 308;
constexpr uint32_t PROTECT = 320;
constexpr uint32_t BYTE_SIZE = 324;
constexpr uint32_t COMMENT = 328;
constexpr uint32_t NAME = 432;
constexpr uint32_t VOLUME_DATE = 472;
constexpr uint32_t HASH_CHAIN = 496;
constexpr uint32_t EXTENSION = 504;
constexpr uint32_t SEC_TYPE = 508;
constexpr uint32_t ROOT = 880;

uint32_t get32(const Bytes &image, uint32_t block, uint32_t offset)
{
    const uint8_t *p = image.data() + block * 512 + offset;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void put32(Bytes &image, uint32_t block, uint32_t offset, uint32_t value)
{
    uint8_t *p = image.data() + block * 512 + offset;
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

// A BCPL string; `length` may claim more characters than `text` has.
void put_bcpl(Bytes &image, uint32_t block, uint32_t offset, const std::string &text, size_t length)
{
    uint8_t *p = image.data() + block * 512 + offset;
    p[0] = (uint8_t)length;
    std::memcpy(p + 1, text.data(), text.size());
}

// File contents that differ from block to block, so a misplaced block shows.
Bytes content(size_t size, int seed)
{
    Bytes out(size);
    for (size_t i = 0; i < size; i++) out[i] = (uint8_t)(i * 7 + (i >> 9) * 13 + seed);
    return out;
}

constexpr uint32_t payload(bool ffs)
{
    return ffs ? 512 : 488;
}

// The files of the test volume.
constexpr size_t DEEP_SIZE = 1000;
constexpr uint32_t BIG_BLOCKS = 150;  // 72 in the header, 72 in the first extension, 6 in the second
size_t big_size(bool ffs)
{
    return (BIG_BLOCKS - 1) * payload(ffs) + 100;
}
const char STARTUP[] = "tiltworks\n";

// "Tiltworks": s/startup-sequence, a/b/c/deep (1000 bytes), big (150 data
// blocks), empty (0 bytes), and f0, f47 and f154, which share hash slot 0.
Bytes make_volume(bool ffs)
{
    AdfBuilder b;
    const Bytes deep = content(DEEP_SIZE, 1), big = content(big_size(ffs), 2);
    const Bytes f0 = content(10, 3), f47 = content(20, 4), f154 = content(30, 5);
    EXPECT_EQ(adf_init(&b, "Tiltworks", ffs), 0);
    EXPECT_EQ(adf_set_date(&b, AdfDate{5000, 720, 25}), 0);
    EXPECT_EQ(adf_add_file(&b, "s/startup-sequence", (const uint8_t *)STARTUP, sizeof STARTUP - 1), 0);
    EXPECT_EQ(adf_add_file(&b, "a/b/c/deep", deep.data(), deep.size()), 0);
    EXPECT_EQ(adf_add_file(&b, "big", big.data(), big.size()), 0);
    EXPECT_EQ(adf_add_file(&b, "empty", nullptr, 0), 0);
    EXPECT_EQ(adf_add_file(&b, "f0", f0.data(), f0.size()), 0);
    EXPECT_EQ(adf_add_file(&b, "f47", f47.data(), f47.size()), 0);
    EXPECT_EQ(adf_add_file(&b, "f154", f154.data(), f154.size()), 0);
    return b.image;
}

// A path of '/'-separated names from the root ("" is the root), or -1.
int32_t resolve(const Bytes &image, const std::string &path)
{
    int32_t block = (int32_t)ROOT;
    size_t start = 0;
    while (block >= 0 && !path.empty() && start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        block = hle_ofs_lookup(image.data(), (uint32_t)block, path.substr(start, slash - start).c_str());
        start = slash + 1;
    }
    return block;
}

// The n-th data block of a file, found through its header and extensions.
uint32_t data_block(const Bytes &image, uint32_t header, uint32_t n)
{
    uint32_t table = header;
    for (; n >= 72; n -= 72) table = get32(image, table, EXTENSION);
    return get32(image, table, FIRST_POINTER - 4 * n);
}

class HleOfs : public testing::TestWithParam<bool> {
protected:
    bool ffs = GetParam();
    Bytes image = make_volume(ffs);
    uint32_t p = payload(ffs);

    uint32_t block(const char *path)
    {
        int32_t b = resolve(image, path);
        EXPECT_GE(b, 2) << path;
        return (uint32_t)b;
    }
};

INSTANTIATE_TEST_SUITE_P(Fs, HleOfs, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "FFS" : "OFS"; });

TEST(HleOfsHash, OfNames)
{
    // Worked out by hand from h = length, h = (h * 13 + upper(c)) & 0x7FF, h mod 72.
    const struct {
        const char *name;
        uint32_t hash;
    } cases[] = {
        {"", 0},
        {"S", 24},
        {"s", 24},
        {"c", 8},
        {"libs", 46},
        {"Devs", 22},
        {"startup-sequence", 49},
        {"Startup-Sequence", 49},
        {"[", 32},  // only a..z fold: '{' is not '['
        {"{", 64},
        {"\xe4" "bc", 56},  // nor does a byte above 0x7F
        {"\xc4" "bc", 0},
        {"abcdefghijklmnopqrstuvwxyz0123", 31},
        {"f0", 0},
        {"f47", 0},
        {"f154", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(hle_ofs_hash(c.name), c.hash) << c.name;
}

TEST_P(HleOfs, VolumeNameAndDate)
{
    char name[OFS_NAME_MAX];
    ASSERT_EQ(hle_ofs_volume(image.data(), name), 0);
    EXPECT_STREQ(name, "Tiltworks");

    // The volume's date is the one at 472, not the root's own at 420.
    put32(image, ROOT, VOLUME_DATE, 7000);
    put32(image, ROOT, VOLUME_DATE + 4, 61);
    put32(image, ROOT, VOLUME_DATE + 8, 49);
    uint32_t days = 0, minutes = 0, ticks = 0;
    hle_ofs_volume_date(image.data(), &days, &minutes, &ticks);
    EXPECT_EQ(days, 7000u);
    EXPECT_EQ(minutes, 61u);
    EXPECT_EQ(ticks, 49u);
}

TEST(HleOfsVolume, WhatIsAVolume)
{
    const struct {
        const char *what;
        uint32_t offset;  // into the image
        uint8_t byte;
        int result;
    } cases[] = {
        {"an OFS volume", 3, 0, 0},
        {"an FFS volume", 3, 1, 0},
        {"an international volume", 3, 2, -1},
        {"a directory-cache volume", 3, 4, -1},
        {"no DOS at the start", 0, 'K', -1},
        {"a root of the wrong type", ROOT * 512 + TYPE + 3, 8, -1},
        {"a root that is a directory", ROOT * 512 + SEC_TYPE + 3, 2, -1},
    };
    for (const auto &c : cases) {
        Bytes image = make_volume(false);
        image[c.offset] = c.byte;
        char name[OFS_NAME_MAX];
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(hle_ofs_volume(image.data(), name), c.result) << c.what;
        EXPECT_STREQ(name, c.result == 0 ? "Tiltworks" : "") << c.what;
    }

    // A name longer than 31 characters is cut to 31.
    Bytes image = make_volume(false);
    put_bcpl(image, ROOT, NAME, "VolumeNameOfFortyCharactersXXXXXXXXXXXXX", 40);
    char name[OFS_NAME_MAX];
    ASSERT_EQ(hle_ofs_volume(image.data(), name), 0);
    EXPECT_STREQ(name, "VolumeNameOfFortyCharactersXXXX");
}

TEST_P(HleOfs, LookupFollowsPathsAndChains)
{
    // The fixture's premise: f0, f47 and f154 are one chain from slot 0.
    const uint32_t f0 = block("f0"), f47 = block("f47"), f154 = block("f154");
    ASSERT_EQ(get32(image, ROOT, TABLE), f0);
    ASSERT_EQ(get32(image, f0, HASH_CHAIN), f47);
    ASSERT_EQ(get32(image, f47, HASH_CHAIN), f154);
    ASSERT_EQ(get32(image, f154, HASH_CHAIN), 0u);

    const struct {
        const char *path;
        const char *same_as;  // the path as created; null: not found
    } cases[] = {
        {"s", "s"},
        {"S", "s"},
        {"s/startup-sequence", "s/startup-sequence"},
        {"S/STARTUP-SEQUENCE", "s/startup-sequence"},
        {"a/b/c", "a/b/c"},
        {"a/b/c/deep", "a/b/c/deep"},
        {"A/b/C/Deep", "a/b/c/deep"},
        {"f0", "f0"},
        {"F47", "f47"},
        {"f154", "f154"},
        {"f235", nullptr},  // slot 0 too, but on no chain
        {"nothing", nullptr},
        {"deep", nullptr},
        {"a/b/deep", nullptr},
        {"a/b/c/deep2", nullptr},
        {"s/startup-sequence/x", nullptr},  // a file has no entries
        {"big/x", nullptr},
    };
    for (const auto &c : cases) {
        const int32_t found = resolve(image, c.path);
        if (!c.same_as) {
            EXPECT_EQ(found, -1) << c.path;
            continue;
        }
        const std::string created = c.same_as;
        const size_t slash = created.rfind('/');
        const int32_t parent = slash == std::string::npos ? (int32_t)ROOT : resolve(image, created.substr(0, slash));
        OfsEntry e;
        ASSERT_EQ(hle_ofs_entry(image.data(), (uint32_t)found, &e), 0) << c.path;
        EXPECT_STREQ(e.name, created.substr(slash + 1).c_str()) << c.path;
        EXPECT_EQ((int32_t)e.parent, parent) << c.path;
    }

    for (uint32_t dir : {0u, 1u, 1760u, 0xFFFFFFFFu, block("big")})
        EXPECT_EQ(hle_ofs_lookup(image.data(), dir, "s"), -1) << dir;
}

TEST_P(HleOfs, LookupNamesUpTo30Characters)
{
    // f0 renamed and hung into the slot of its new name, where a lookup
    // would find it but for the length.
    const std::string name30 = "abcdefghijklmnopqrstuvwxyz0123", name31 = name30 + "4";
    const uint32_t f0 = block("f0");
    put_bcpl(image, f0, NAME, name30, 30);
    put32(image, ROOT, TABLE + 4 * 31, f0);  // hash of name30
    EXPECT_EQ(hle_ofs_lookup(image.data(), ROOT, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), (int32_t)f0);

    put_bcpl(image, f0, NAME, name31, 31);
    put32(image, ROOT, TABLE + 4 * 44, f0);  // hash of name31
    EXPECT_EQ(hle_ofs_lookup(image.data(), ROOT, name31.c_str()), -1);
    EXPECT_EQ(hle_ofs_lookup(image.data(), ROOT, name30.c_str()), -1);
    EXPECT_EQ(hle_ofs_lookup(image.data(), ROOT, std::string(300, 'a').c_str()), -1);
}

TEST(HleOfsLookup, AFileHasNoEntries)
{
    // An FFS file whose one data block looks like a directory header named
    // "ip"; its pointer sits where slot 71, the hash of "ip", would be.
    Bytes fake(512, 0);
    fake[TYPE + 3] = 2;
    fake[SEC_TYPE + 3] = 2;
    fake[NAME] = 2;
    fake[NAME + 1] = 'i';
    fake[NAME + 2] = 'p';
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "Trap", true), 0);
    ASSERT_EQ(adf_add_file(&b, "trap", fake.data(), fake.size()), 0);
    const int32_t trap = resolve(b.image, "trap");
    ASSERT_GE(trap, 2);
    ASSERT_EQ(get32(b.image, (uint32_t)trap, TABLE + 4 * 71), get32(b.image, (uint32_t)trap, FIRST_POINTER));
    EXPECT_EQ(hle_ofs_lookup(b.image.data(), (uint32_t)trap, "ip"), -1);
}

TEST_P(HleOfs, LookupInDamagedChains)
{
    const uint32_t ANY = 0;
    const struct {
        const char *what;
        const char *patched;  // the block patched
        uint32_t offset;
        uint32_t value;
        const char *value_block;  // when set, the value is this entry's block
        const char *path;
        bool found;
    } cases[] = {
        {"a chain back to its start", "f154", HASH_CHAIN, ANY, "f0", "f235", false},
        {"a chain back to its start", "f154", HASH_CHAIN, ANY, "f0", "f154", true},
        {"a block chained to itself", "f47", HASH_CHAIN, ANY, "f47", "f154", false},
        {"a chain beyond the disk", "f47", HASH_CHAIN, 1760, nullptr, "f154", false},
        {"a chain into the boot block", "f47", HASH_CHAIN, 1, nullptr, "f154", false},
        {"a chain to 0xFFFFFFFF", "f47", HASH_CHAIN, 0xFFFFFFFF, nullptr, "f154", false},
        {"a chain beyond the disk", "f47", HASH_CHAIN, 1760, nullptr, "f47", true},
        {"a chain to a block of the wrong type", "f47", TYPE, 8, nullptr, "f154", false},
        {"a chain to a block of the wrong type", "f47", TYPE, 8, nullptr, "f47", false},
        {"a chain to a block of the wrong type", "f47", TYPE, 8, nullptr, "f0", true},
        {"a hash table pointing beyond the disk", "", TABLE + 4 * 24, 0x10000, nullptr, "s", false},
        {"a directory of the wrong type", "s", TYPE, 16, nullptr, "s/startup-sequence", false},
    };
    for (const auto &c : cases) {
        Bytes damaged = image;
        const uint32_t value = c.value_block ? (uint32_t)resolve(image, c.value_block) : c.value;
        put32(damaged, (uint32_t)resolve(image, c.patched), c.offset, value);
        const int32_t found = resolve(damaged, c.path);
        if (c.found)
            EXPECT_EQ(found, resolve(image, c.path)) << c.what << ": " << c.path;
        else
            EXPECT_EQ(found, -1) << c.what << ": " << c.path;
    }
}

TEST_P(HleOfs, Entries)
{
    const struct {
        const char *path;
        int32_t type;
        uint32_t size;
        uint32_t blocks_ofs, blocks_ffs;
        const char *name;
        const char *parent;
    } cases[] = {
        {"", ST_ROOT, 0, 0, 0, "Tiltworks", nullptr},
        {"s", ST_USERDIR, 0, 0, 0, "s", ""},
        {"a/b/c", ST_USERDIR, 0, 0, 0, "c", "a/b"},
        {"s/startup-sequence", ST_FILE, 10, 1, 1, "startup-sequence", "s"},
        {"a/b/c/deep", ST_FILE, 1000, 3, 2, "deep", "a/b/c"},
        {"big", ST_FILE, (uint32_t)big_size(ffs), 150, 150, "big", ""},
        {"empty", ST_FILE, 0, 0, 0, "empty", ""},
    };
    for (const auto &c : cases) {
        const uint32_t b = block(c.path);
        OfsEntry e;
        std::memset(&e, 0xAA, sizeof e);
        ASSERT_EQ(hle_ofs_entry(image.data(), b, &e), 0) << c.path;
        EXPECT_EQ(e.type, c.type) << c.path;
        EXPECT_EQ(e.size, c.size) << c.path;
        EXPECT_EQ(e.blocks, ffs ? c.blocks_ffs : c.blocks_ofs) << c.path;
        EXPECT_EQ(e.protection, 0u) << c.path;
        EXPECT_EQ(e.parent, c.parent ? (uint32_t)resolve(image, c.parent) : 0u) << c.path;
        EXPECT_EQ(e.days, 5000u) << c.path;
        EXPECT_EQ(e.minutes, 720u) << c.path;
        EXPECT_EQ(e.ticks, 25u) << c.path;
        EXPECT_STREQ(e.name, c.name) << c.path;
        EXPECT_STREQ(e.comment, "") << c.path;
    }
}

TEST_P(HleOfs, EntryFieldsAsStored)
{
    const uint32_t deep = block("a/b/c/deep"), dir = block("a/b/c");
    put32(image, deep, PROTECT, 0x0000000F);
    put_bcpl(image, deep, COMMENT, "a comment", 9);
    OfsEntry e;
    ASSERT_EQ(hle_ofs_entry(image.data(), deep, &e), 0);
    EXPECT_EQ(e.protection, 0x0Fu);
    EXPECT_STREQ(e.comment, "a comment");

    // Over-long names and comments are cut to 31 and 79 characters.
    put_bcpl(image, deep, COMMENT, std::string(90, 'c'), 90);
    put_bcpl(image, deep, NAME, std::string(40, 'n'), 40);
    ASSERT_EQ(hle_ofs_entry(image.data(), deep, &e), 0);
    EXPECT_EQ(std::string(e.comment), std::string(79, 'c'));
    EXPECT_EQ(std::string(e.name), std::string(31, 'n'));

    // The largest size a file can claim; a directory's size field is ignored.
    put32(image, deep, BYTE_SIZE, 0xFFFFFFFF);
    ASSERT_EQ(hle_ofs_entry(image.data(), deep, &e), 0);
    EXPECT_EQ(e.size, 0xFFFFFFFFu);
    EXPECT_EQ(e.blocks, ffs ? 8388608u : 8801163u);
    put32(image, dir, BYTE_SIZE, 1234);
    ASSERT_EQ(hle_ofs_entry(image.data(), dir, &e), 0);
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(e.blocks, 0u);

    // No header: the boot block, beyond the disk, an extension block.
    const uint32_t extension = get32(image, block("big"), EXTENSION);
    for (uint32_t b : {0u, 1u, 1760u, 0xFFFFFFFFu, extension}) {
        std::memset(&e, 0xAA, sizeof e);
        EXPECT_EQ(hle_ofs_entry(image.data(), b, &e), -1) << b;
        EXPECT_EQ(e.type, 0) << b;
        EXPECT_EQ(e.name[0], 0) << b;
    }
}

struct ReadCase {
    const char *path;
    uint32_t offset;
    uint32_t length;
    uint32_t count;  // bytes copied, from the same offset of the file
};

class HleOfsRead : public HleOfs {
protected:
    Bytes contents(const char *path)
    {
        const std::string p = path;
        if (p == "s/startup-sequence") return Bytes(STARTUP, STARTUP + sizeof STARTUP - 1);
        if (p == "a/b/c/deep") return content(DEEP_SIZE, 1);
        if (p == "big") return content(big_size(ffs), 2);
        if (p == "f154") return content(30, 5);
        return {};
    }

    void check(const Bytes &disk, const ReadCase &c, const char *what = "")
    {
        const Bytes file = contents(c.path);
        Bytes buffer(c.length + 16, 0xEE);
        const uint32_t count = hle_ofs_read(disk.data(), block(c.path), c.offset, buffer.data(), c.length);
        ASSERT_EQ(count, c.count) << what << c.path << " at " << c.offset << " +" << c.length;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + count, file.begin() + c.offset))
            << what << c.path << " at " << c.offset;
        EXPECT_EQ(buffer[count], 0xEE) << what << c.path << ": a byte beyond the count was written";
    }
};

INSTANTIATE_TEST_SUITE_P(Fs, HleOfsRead, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "FFS" : "OFS"; });

TEST_P(HleOfsRead, Files)
{
    const uint32_t big = (uint32_t)big_size(ffs);
    const ReadCase cases[] = {
        {"s/startup-sequence", 0, 100, 10},
        {"a/b/c/deep", 0, 1000, 1000},
        {"a/b/c/deep", 480, 1000, 520},  // OFS: 8, 488 and 24 bytes of three blocks
        {"a/b/c/deep", 999, 5, 1},
        {"a/b/c/deep", 1000, 5, 0},
        {"a/b/c/deep", 0xFFFFFFFF, 5, 0},
        {"a/b/c/deep", 10, 0, 0},
        {"empty", 0, 10, 0},
        {"f154", 0, 100, 30},
        {"big", 0, big, big},  // the header and both extension blocks
        {"big", 71 * p + 5, 2 * p, 2 * p},
        {"big", 72 * p, 10, 10},  // the 73rd data block
        {"big", 143 * p, 2 * p, 2 * p},
        {"big", 149 * p + 50, 1000, 50},
    };
    for (const ReadCase &c : cases) check(image, c);

    // No file: a directory, the root, the boot block, beyond the disk, an
    // extension block.
    uint8_t buffer[16];
    const uint32_t extension = get32(image, block("big"), EXTENSION);
    for (uint32_t b : {block("s"), ROOT, 0u, 1u, 1760u, extension})
        EXPECT_EQ(hle_ofs_read(image.data(), b, 0, buffer, sizeof buffer), 0u) << b;
}

TEST_P(HleOfsRead, ThroughExtensionBlocks)
{
    const uint32_t header = block("big");
    const uint32_t first = get32(image, header, EXTENSION), second = get32(image, first, EXTENSION);
    ASSERT_EQ(get32(image, second, EXTENSION), 0u);
    const struct {
        const char *what;
        uint32_t block, offset, value;
        ReadCase read;
    } cases[] = {
        {"the first extension broken", first, TYPE, 8, {"big", 72 * p, 10, 0}},
        {"the first extension broken", first, TYPE, 8, {"big", 71 * p, 2 * p, p}},
        {"the first extension beyond the disk", header, EXTENSION, 1760, {"big", 72 * p, 10, 0}},
        {"the first extension's pointers cut", first, HIGH_SEQ, 1, {"big", 72 * p, 2 * p, p}},
        // Block 73 needs exactly one extension block: the second does not matter.
        {"the second extension broken", second, TYPE, 8, {"big", 72 * p, 10, 10}},
        {"the second extension broken", second, TYPE, 8, {"big", 143 * p, 2 * p, p}},
        {"a data pointer beyond the disk", first, FIRST_POINTER - 4, 1760, {"big", 72 * p, 3 * p, p}},
        {"a data pointer to block 0", header, FIRST_POINTER, 0, {"big", 0, 10, 0}},
    };
    for (const auto &c : cases) {
        Bytes damaged = image;
        put32(damaged, c.block, c.offset, c.value);
        check(damaged, c.read, c.what);
    }

    // An extension block chained to itself gives pointers 72..143 again and
    // again; the walk ends after 1760 steps, with the last block of group 1760.
    put32(image, header, BYTE_SIZE, 0xFFFFFFFF);
    put32(image, first, EXTENSION, first);
    const Bytes file = contents("big");
    Bytes buffer(2 * p);
    const uint32_t last = (1761 * 72 - 1) * p;
    ASSERT_EQ(hle_ofs_read(image.data(), header, last, buffer.data(), 2 * p), p);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + p, file.begin() + 143 * p));
    EXPECT_EQ(hle_ofs_read(image.data(), header, last + p, buffer.data(), 2 * p), 0u);
}

TEST_P(HleOfsRead, DataBlocksAsStored)
{
    const uint32_t deep = block("a/b/c/deep");
    const uint32_t second = data_block(image, deep, 1), third = data_block(image, deep, 2);
    // The header claims more than its blocks hold: the read ends with the
    // last block (OFS: its data_size; FFS: its pointer count).
    Bytes longer = image;
    put32(longer, deep, BYTE_SIZE, 1500);
    Bytes buffer(1500);
    EXPECT_EQ(hle_ofs_read(longer.data(), deep, 0, buffer.data(), 1500), ffs ? 1024u : 1000u);

    Bytes cut = image;
    put32(cut, deep, HIGH_SEQ, 1);
    check(cut, {"a/b/c/deep", 0, 1000, p});
    if (ffs) return;

    // OFS data blocks carry their type and the bytes they hold.
    const struct {
        const char *what;
        uint32_t block, offset, value;
        uint32_t count;  // of the read from 480 to the end
    } cases[] = {
        {"the third block of the wrong type", third, TYPE, 2, 496},
        {"the third block holding 23 bytes", third, DATA_SIZE, 23, 519},
        {"the second block of the wrong type", second, TYPE, 16, 8},
        {"the second block claiming 489 bytes", second, DATA_SIZE, 489, 8},
        {"the second block holding nothing", second, DATA_SIZE, 0, 8},
        {"a header of two pointers", deep, HIGH_SEQ, 2, 496},
    };
    for (const auto &c : cases) {
        Bytes damaged = image;
        put32(damaged, c.block, c.offset, c.value);
        check(damaged, {"a/b/c/deep", 480, 1000, c.count}, c.what);
    }
}

}  // namespace
