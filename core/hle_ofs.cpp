// The OFS/FFS volume reader. A block number read from the image is followed
// only when it lies in 2..1759, so every access stays inside the image; every
// chain is walked for at most OFS_CHAIN_STEPS_MAX blocks, so a chain that
// loops ends like a broken one.
#include "hle_ofs.h"

#include "amiga.h"

#include <cstring>

namespace {

static_assert(OFS_BLOCKS * OFS_BLOCK_SIZE == AMIGA_ADF_SIZE);

// Block types (the long at offset 0).
constexpr uint32_t T_HEADER = 2;  // root, directory and file headers
constexpr uint32_t T_DATA = 8;    // OFS data blocks
constexpr uint32_t T_LIST = 16;   // file extension blocks

// Boot block: "DOS", then the file system.
constexpr uint32_t BOOT_FLAGS = 3;
constexpr uint8_t BOOT_OFS = 0;
constexpr uint8_t BOOT_FFS = 1;

// Header blocks; extension blocks share the type, high_seq, pointer and
// extension fields.
constexpr uint32_t HDR_TYPE = 0;
constexpr uint32_t HDR_HIGH_SEQ = 8;         // data-block pointers in this block
constexpr uint32_t HDR_HASH_TABLE = 24;      // OFS_HASH_SIZE longs
constexpr uint32_t HDR_FIRST_POINTER = 308;  // data-block pointer 0; pointer i at 308 - 4i
constexpr uint32_t HDR_PROTECT = 320;
constexpr uint32_t HDR_BYTE_SIZE = 324;
constexpr uint32_t HDR_COMMENT = 328;        // BCPL string
constexpr uint32_t HDR_DATE = 420;           // days, minutes, ticks
constexpr uint32_t HDR_NAME = 432;           // BCPL string
constexpr uint32_t ROOT_VOLUME_DATE = 472;   // days, minutes, ticks of the last alteration
constexpr uint32_t HDR_HASH_CHAIN = 496;
constexpr uint32_t HDR_PARENT = 500;
constexpr uint32_t HDR_EXTENSION = 504;
constexpr uint32_t HDR_SEC_TYPE = 508;
constexpr uint32_t POINTERS_PER_BLOCK = 72;
constexpr uint32_t SEC_TYPE_FILE_BIT = 0x80000000;  // negative secondary types are files

// OFS data blocks: a header of 24 bytes, then the data.
constexpr uint32_t DATA_SIZE = 12;
constexpr uint32_t DATA_START = 24;
constexpr uint32_t OFS_PAYLOAD = OFS_BLOCK_SIZE - DATA_START;  // 488
constexpr uint32_t FFS_PAYLOAD = OFS_BLOCK_SIZE;              // no header at all

constexpr uint32_t FIRST_BLOCK = 2;  // blocks 0 and 1 hold the boot block

bool followable(uint32_t block)
{
    return block >= FIRST_BLOCK && block < OFS_BLOCKS;
}

// Callers pass 0, the root or a block that passed followable().
const uint8_t *block_at(const uint8_t *image, uint32_t block)
{
    return image + block * OFS_BLOCK_SIZE;
}

uint32_t be32(const uint8_t *image, uint32_t block, uint32_t offset)
{
    const uint8_t *p = block_at(image, block) + offset;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

bool is_header(const uint8_t *image, uint32_t block)
{
    return followable(block) && be32(image, block, HDR_TYPE) == T_HEADER;
}

bool is_file(const uint8_t *image, uint32_t block)
{
    return (be32(image, block, HDR_SEC_TYPE) & SEC_TYPE_FILE_BIT) != 0;
}

bool is_ffs(const uint8_t *image)
{
    return image[BOOT_FLAGS] == BOOT_FFS;
}

uint8_t upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? (uint8_t)(c - 'a' + 'A') : c;
}

// A BCPL string's length, cut to `max` characters.
uint32_t bcpl_length(const uint8_t *field, uint32_t max)
{
    return field[0] < max ? field[0] : max;
}

// A BCPL string of at most `max` characters as a C string of max + 1 bytes.
void copy_bcpl(const uint8_t *field, char *out, uint32_t max)
{
    uint32_t length = bcpl_length(field, max);
    std::memcpy(out, field + 1, length);
    out[length] = 0;
}

bool same_name(const uint8_t *field, const char *name, uint32_t length)
{
    if (bcpl_length(field, OFS_NAME_MAX - 1) != length) return false;
    for (uint32_t i = 0; i < length; i++)
        if (upper(field[1 + i]) != upper((uint8_t)name[i])) return false;
    return true;
}

uint32_t data_blocks(uint32_t size, uint32_t payload)
{
    return size / payload + (size % payload != 0);
}

}  // namespace

int hle_ofs_volume(const uint8_t *image, char *name)
{
    name[0] = 0;
    if (std::memcmp(image, "DOS", 3) != 0) return -1;
    if (image[BOOT_FLAGS] != BOOT_OFS && image[BOOT_FLAGS] != BOOT_FFS) return -1;
    if (be32(image, OFS_ROOT_BLOCK, HDR_TYPE) != T_HEADER) return -1;
    if ((int32_t)be32(image, OFS_ROOT_BLOCK, HDR_SEC_TYPE) != ST_ROOT) return -1;
    copy_bcpl(block_at(image, OFS_ROOT_BLOCK) + HDR_NAME, name, OFS_NAME_MAX - 1);
    return 0;
}

void hle_ofs_volume_date(const uint8_t *image, uint32_t *days, uint32_t *minutes, uint32_t *ticks)
{
    *days = be32(image, OFS_ROOT_BLOCK, ROOT_VOLUME_DATE);
    *minutes = be32(image, OFS_ROOT_BLOCK, ROOT_VOLUME_DATE + 4);
    *ticks = be32(image, OFS_ROOT_BLOCK, ROOT_VOLUME_DATE + 8);
}

uint32_t hle_ofs_hash(const char *name)
{
    uint32_t h = (uint32_t)std::strlen(name);
    for (const char *c = name; *c; c++) h = (h * 13 + upper((uint8_t)*c)) & 0x7FF;
    return h % OFS_HASH_SIZE;
}

int32_t hle_ofs_lookup(const uint8_t *image, uint32_t dir, const char *name)
{
    if (!is_header(image, dir) || is_file(image, dir)) return -1;
    uint32_t length = 0;
    while (name[length] && length <= OFS_LOOKUP_NAME_MAX) length++;
    if (length > OFS_LOOKUP_NAME_MAX) return -1;
    uint32_t block = be32(image, dir, HDR_HASH_TABLE + 4 * hle_ofs_hash(name));
    for (uint32_t step = 0; block != 0 && step < OFS_CHAIN_STEPS_MAX; step++) {
        if (!is_header(image, block)) return -1;
        if (same_name(block_at(image, block) + HDR_NAME, name, length)) return (int32_t)block;
        block = be32(image, block, HDR_HASH_CHAIN);
    }
    return -1;
}

int hle_ofs_entry(const uint8_t *image, uint32_t block, OfsEntry *entry)
{
    std::memset(entry, 0, sizeof *entry);
    if (!is_header(image, block)) return -1;
    entry->type = (int32_t)be32(image, block, HDR_SEC_TYPE);
    if (is_file(image, block)) {
        entry->size = be32(image, block, HDR_BYTE_SIZE);
        entry->blocks = data_blocks(entry->size, is_ffs(image) ? FFS_PAYLOAD : OFS_PAYLOAD);
    }
    entry->protection = be32(image, block, HDR_PROTECT);
    entry->parent = be32(image, block, HDR_PARENT);
    entry->days = be32(image, block, HDR_DATE);
    entry->minutes = be32(image, block, HDR_DATE + 4);
    entry->ticks = be32(image, block, HDR_DATE + 8);
    copy_bcpl(block_at(image, block) + HDR_NAME, entry->name, OFS_NAME_MAX - 1);
    copy_bcpl(block_at(image, block) + HDR_COMMENT, entry->comment, OFS_COMMENT_MAX - 1);
    return 0;
}

uint32_t hle_ofs_read(const uint8_t *image, uint32_t file, uint32_t offset, uint8_t *buffer, uint32_t length)
{
    if (!is_header(image, file) || !is_file(image, file)) return 0;
    const uint32_t size = be32(image, file, HDR_BYTE_SIZE);
    if (offset >= size) return 0;
    const uint32_t want = length < size - offset ? length : size - offset;
    const bool ffs = is_ffs(image);
    const uint32_t payload = ffs ? FFS_PAYLOAD : OFS_PAYLOAD;

    // The block holding data pointers 72 * group .. 72 * group + 71: the
    // header for group 0, then one extension block per group. Reads go
    // forward, so each call walks the extension chain once.
    uint32_t table = file, group = 0;
    uint32_t done = 0;
    while (done < want) {
        const uint32_t position = offset + done;  // below size: no wrap
        const uint32_t index = position / payload, within = position % payload;
        while (group < index / POINTERS_PER_BLOCK) {
            if (group == OFS_CHAIN_STEPS_MAX) return done;
            const uint32_t next = be32(image, table, HDR_EXTENSION);
            if (!followable(next) || be32(image, next, HDR_TYPE) != T_LIST) return done;
            table = next;
            group++;
        }
        const uint32_t slot = index % POINTERS_PER_BLOCK;
        if (slot >= be32(image, table, HDR_HIGH_SEQ)) return done;
        const uint32_t data = be32(image, table, HDR_FIRST_POINTER - 4 * slot);
        if (!followable(data)) return done;

        const uint8_t *from;
        uint32_t available;
        if (ffs) {
            const uint32_t left = size - index * FFS_PAYLOAD;  // index * 512 <= position < size
            from = block_at(image, data) + within;
            available = (left < FFS_PAYLOAD ? left : FFS_PAYLOAD) - within;
        } else {
            const uint32_t used = be32(image, data, DATA_SIZE);
            if (be32(image, data, HDR_TYPE) != T_DATA || used > OFS_PAYLOAD || within >= used) return done;
            from = block_at(image, data) + DATA_START + within;
            available = used - within;
        }
        const uint32_t count = available < want - done ? available : want - done;
        std::memcpy(buffer + done, from, count);
        done += count;
    }
    return done;
}
