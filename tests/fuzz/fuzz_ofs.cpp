// Fuzzes the OFS/FFS volume reader with whole disk images: every call must
// end, stay inside the image and the buffers it is given, and agree with the
// others (a walked entry is found again by its name, a read from an offset
// gives the bytes a read from the start gave there).
//
// Input: the image's bytes, cut or padded with zeros to AMIGA_ADF_SIZE, then
// CONTROL_SIZE bytes:
//   0      the fixed path that is resolved (FIXED_PATHS, modulo its count)
//   1      the entry of the walk resolved again by its path, with the case of
//          its letters swapped where byte 2 has a bit set (bit i, letter i % 8)
//   3-6    the offset of a read of that entry (big-endian, modulo size + 1)
//   7-8    the read's length
//   9-10   a block number given as is to lookup, entry and read
//   11-15  a name (NUL-terminated at 5 bytes) looked up in that block
//   16-47  four patches, each a block (16 bits: bit 15 set for a patch that
//          is made, bits 14-0 modulo 1760), an offset (16 bits, modulo 509)
//          and a 32-bit value written there first
// The walk visits every directory reachable from the root once, each hash
// chain as the reader follows it, and reads every file from the start.
#include "fuzz_common.h"
#include "hle_ofs.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t CONTROL_SIZE = 48;
constexpr size_t PATCHES = 4;
constexpr size_t PATCH_AT = 16;

// Bounds of one input's walk: on a damaged disk, directories can hold each
// other and chains can loop, so the work is capped, not the disk.
constexpr uint32_t WALK_STEPS_MAX = 50000;     // hash-chain blocks visited
constexpr uint32_t WALK_ENTRIES_MAX = 4096;    // entries remembered for byte 1
constexpr uint32_t WALK_READ_MAX = 1 << 20;    // bytes read of one file
constexpr uint64_t WALK_READS_MAX = 8u << 20;  // bytes read in all

const char *const FIXED_PATHS[] = {
    "s/startup-sequence", "S/Startup-Sequence", "c", "libs/diskfont.library", "devs/system-configuration",
    "a/b/c/deep", "f0", "F154", "big", "empty", "", "abcdefghijklmnopqrstuvwxyz0123",
    "abcdefghijklmnopqrstuvwxyz01234",
};

std::vector<uint8_t> image(AMIGA_ADF_SIZE);  // exactly the image: a read past it is a heap overflow
uint8_t visited[OFS_BLOCKS];                  // directories already walked

struct Walked {
    uint32_t block;
    std::string path;
};
std::vector<Walked> walked;
uint64_t read_total;
uint32_t steps;

[[noreturn]] void fail(const char *why)
{
    fuzz::die("ofs", why);
}

uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

uint32_t field(uint32_t block, uint32_t offset)
{
    return be32(image.data() + block * OFS_BLOCK_SIZE + offset);
}

uint8_t upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? (uint8_t)(c - 'a' + 'A') : c;
}

bool same_name(const char *a, const char *b)
{
    for (; *a || *b; a++, b++)
        if (upper((uint8_t)*a) != upper((uint8_t)*b)) return false;
    return true;
}

void check_entry(const OfsEntry &e)
{
    if (!std::memchr(e.name, 0, sizeof e.name)) fail("entry name not terminated");
    if (!std::memchr(e.comment, 0, sizeof e.comment)) fail("entry comment not terminated");
    if (e.type >= 0 && (e.size != 0 || e.blocks != 0)) fail("a directory with a size");
}

// A path resolved as dos does, one component at a time from the root.
int32_t resolve(const std::string &path)
{
    int32_t block = (int32_t)OFS_ROOT_BLOCK;
    for (size_t start = 0; block >= 0 && !path.empty() && start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        block = hle_ofs_lookup(image.data(), (uint32_t)block, path.substr(start, slash - start).c_str());
        if (block >= 0 && (block < 2 || block >= (int32_t)OFS_BLOCKS)) fail("lookup gave a block outside the disk");
        start = slash + 1;
    }
    return block;
}

// Reads `length` bytes from `offset` into a buffer of exactly that size.
uint32_t read(uint32_t file, uint32_t offset, uint32_t length, std::vector<uint8_t> *out)
{
    out->assign(length, 0);
    uint32_t count = hle_ofs_read(image.data(), file, offset, out->data(), length);
    if (count > length) fail("read more than asked");
    read_total += count;
    return count;
}

// A file read whole, then again from `offset`: the second read gives the
// same bytes, and when the first stopped short, it stops at the same place.
void check_file(uint32_t file, uint32_t size, uint32_t offset, uint32_t length)
{
    if (read_total >= WALK_READS_MAX) return;
    const uint32_t whole = size < WALK_READ_MAX ? size : WALK_READ_MAX;
    std::vector<uint8_t> first, second;
    const uint32_t got = read(file, 0, whole, &first);
    if (offset > got) return;
    const uint32_t again = read(file, offset, length, &second);
    const uint32_t overlap = got - offset < again ? got - offset : again;
    if (overlap && std::memcmp(first.data() + offset, second.data(), overlap) != 0)
        fail("a read from an offset differs");
    const uint32_t expected = got - offset < length ? got - offset : length;
    if (got < whole && again != expected) fail("a read from an offset stops elsewhere");
    if (got == whole && again < expected) fail("a read from an offset stops early");
}

// Every hash chain of the directory `dir` as the reader follows it; each
// entry is looked up again by its name, files are read, directories walked.
void walk(uint32_t dir, const std::string &path, int depth)
{
    if (visited[dir] || depth > 64) return;
    visited[dir] = 1;
    for (uint32_t slot = 0; slot < OFS_HASH_SIZE; slot++) {
        uint32_t block = field(dir, 24 + 4 * slot);
        for (uint32_t step = 0; block != 0 && step < OFS_CHAIN_STEPS_MAX; step++) {
            if (++steps > WALK_STEPS_MAX) return;
            if (block < 2 || block >= OFS_BLOCKS || field(block, 0) != 2) break;
            OfsEntry e;
            if (hle_ofs_entry(image.data(), block, &e) != 0) fail("a header block gave no entry");
            check_entry(e);
            // The name as stored, when it has no NUL inside and is short
            // enough to be looked up, finds an entry of the same name.
            const uint8_t stored = image[block * OFS_BLOCK_SIZE + 432];
            const size_t length = std::strlen(e.name);
            if (length == (stored < 31 ? stored : 31) && length <= OFS_LOOKUP_NAME_MAX &&
                hle_ofs_hash(e.name) == slot) {
                const int32_t found = hle_ofs_lookup(image.data(), dir, e.name);
                OfsEntry f;
                if (found < 0 || hle_ofs_entry(image.data(), (uint32_t)found, &f) != 0)
                    fail("a walked entry is not found by its name");
                if (!same_name(e.name, f.name)) fail("lookup found another name");
            }
            const std::string child = path.empty() ? e.name : path + "/" + e.name;
            if (walked.size() < WALK_ENTRIES_MAX) walked.push_back({block, child});
            if (e.type < 0)
                check_file(block, e.size, e.size / 2, 4096);
            else
                walk(block, child, depth + 1);
            if (steps > WALK_STEPS_MAX) return;
            block = field(block, 496);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < CONTROL_SIZE) return 0;
    const size_t image_bytes = size - CONTROL_SIZE;
    const uint8_t *control = data + image_bytes;
    const size_t kept = image_bytes < AMIGA_ADF_SIZE ? image_bytes : AMIGA_ADF_SIZE;
    std::memcpy(image.data(), data, kept);
    std::memset(image.data() + kept, 0, AMIGA_ADF_SIZE - kept);
    for (size_t i = 0; i < PATCHES; i++) {
        const uint8_t *p = control + PATCH_AT + 8 * i;
        if (!(p[0] & 0x80)) continue;
        const uint32_t block = (uint32_t)((p[0] & 0x7F) << 8 | p[1]) % OFS_BLOCKS;
        const uint32_t offset = (uint32_t)(p[2] << 8 | p[3]) % 509;
        std::memcpy(image.data() + block * OFS_BLOCK_SIZE + offset, p + 4, 4);
    }

    char volume[OFS_NAME_MAX];
    const int is_volume = hle_ofs_volume(image.data(), volume);
    if (!std::memchr(volume, 0, sizeof volume) || (is_volume != 0 && volume[0])) fail("volume name");
    uint32_t days, minutes, ticks;
    hle_ofs_volume_date(image.data(), &days, &minutes, &ticks);

    std::memset(visited, 0, sizeof visited);
    walked.clear();
    read_total = 0;
    steps = 0;
    if (is_volume == 0) walk(OFS_ROOT_BLOCK, "", 0);

    // A fixed path.
    const std::string fixed = FIXED_PATHS[control[0] % (sizeof FIXED_PATHS / sizeof *FIXED_PATHS)];
    const int32_t found = resolve(fixed);
    OfsEntry e;
    if (found >= 0 && hle_ofs_entry(image.data(), (uint32_t)found, &e) == 0 && e.type < 0)
        check_file((uint32_t)found, e.size, e.size / 3, 1000);

    // A walked entry by its path, its letters' case swapped, read at an
    // offset of the input's choosing.
    if (!walked.empty()) {
        const Walked &w = walked[control[1] % walked.size()];
        std::string path = w.path;
        for (size_t i = 0; i < path.size(); i++)
            if (control[2] >> (i % 8) & 1 && ((path[i] | 0x20) >= 'a' && (path[i] | 0x20) <= 'z')) path[i] ^= 0x20;
        const int32_t again = resolve(path);
        if (again >= 0 && hle_ofs_entry(image.data(), (uint32_t)again, &e) == 0 && e.type < 0) {
            const uint32_t offset = (uint32_t)(be32(control + 3) % ((uint64_t)e.size + 1));
            check_file((uint32_t)again, e.size, offset, (uint32_t)(control[7] << 8 | control[8]));
        }
        if (hle_ofs_entry(image.data(), w.block, &e) != 0) fail("a walked entry is gone");
    }

    // A block number and a name straight from the input.
    const uint32_t block = (uint32_t)(control[9] << 8 | control[10]);
    char name[6] = {};
    std::memcpy(name, control + 11, 5);
    if (hle_ofs_hash(name) >= OFS_HASH_SIZE) fail("hash out of range");
    const int32_t named = hle_ofs_lookup(image.data(), block, name);
    if (named >= 0 && (named < 2 || named >= (int32_t)OFS_BLOCKS)) fail("lookup gave a block outside the disk");
    if (hle_ofs_entry(image.data(), block, &e) == 0) {
        check_entry(e);
        if (block < 2 || block >= OFS_BLOCKS) fail("an entry outside the disk");
    }
    std::vector<uint8_t> buffer;
    read(block, be32(control + 3), (uint32_t)(control[7] << 8 | control[8]), &buffer);
    return 0;
}
