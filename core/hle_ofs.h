// The AmigaDOS file system of a double-density floppy, read straight from its
// ADF image: the Old File System (flags byte 0) and the Fast File System
// (flags byte 1), without the international or directory-cache variants.
// dos.library resolves paths and reads files through these functions instead
// of running a file-system handler.
//
// Every function takes the whole image (AMIGA_ADF_SIZE bytes) and only reads
// it. The image is outside input: only blocks 2..1759 are ever followed, no
// walk takes more than OFS_CHAIN_STEPS_MAX steps, and checksums are not
// verified. A malformed structure gives -1 or a short count, never a message.
#pragma once

#include <cstdint>

inline constexpr uint32_t OFS_BLOCK_SIZE = 512;
inline constexpr uint32_t OFS_BLOCKS = 1760;           // 80 cylinders x 2 heads x 11 sectors
inline constexpr uint32_t OFS_ROOT_BLOCK = 880;        // the middle of the disk, always
inline constexpr uint32_t OFS_HASH_SIZE = 72;          // hash-table entries of a directory
inline constexpr uint32_t OFS_CHAIN_STEPS_MAX = 1760;  // blocks one hash or extension chain visits at most
inline constexpr uint32_t OFS_LOOKUP_NAME_MAX = 30;    // longer names are never found
inline constexpr int OFS_NAME_MAX = 32;                // names, NUL included (at most 31 characters)
inline constexpr int OFS_COMMENT_MAX = 80;             // comments, NUL included (at most 79 characters)

// Secondary types of header blocks: positive for the root and directories,
// negative for files.
inline constexpr int32_t ST_ROOT = 1;
inline constexpr int32_t ST_USERDIR = 2;
inline constexpr int32_t ST_FILE = -3;

// One header block as Examine reports it.
struct OfsEntry {
    int32_t type;         // secondary type
    uint32_t size;        // bytes; 0 for directories
    uint32_t blocks;      // data blocks of a file (488 bytes each on OFS, 512 on FFS); 0 for directories
    uint32_t protection;
    uint32_t parent;      // the parent directory's header block
    uint32_t days;        // date of the last change: days since 1978-01-01,
    uint32_t minutes;     // minutes past midnight,
    uint32_t ticks;       // 1/50 seconds past the minute
    char name[OFS_NAME_MAX];
    char comment[OFS_COMMENT_MAX];
};
static_assert(sizeof(OfsEntry) == 144);

// 0 when the image holds a volume ("DOS" with flags 0 or 1, and a root block
// of type 2 and secondary type ST_ROOT), with the volume's name in `name`
// (OFS_NAME_MAX bytes, always terminated); -1 and an empty name otherwise.
int hle_ofs_volume(const uint8_t *image, char *name);
// The volume's date of last alteration, from the root block.
void hle_ofs_volume_date(const uint8_t *image, uint32_t *days, uint32_t *minutes, uint32_t *ticks);
// The directory hash of a name: 0..OFS_HASH_SIZE - 1. Letters a..z count as
// A..Z; every other byte counts as itself.
uint32_t hle_ofs_hash(const char *name);
// The header block of the entry `name` (one path component of at most
// OFS_LOOKUP_NAME_MAX characters, compared ignoring the case of a..z) in the
// directory or root whose header is `dir`, or -1. A file has no entries.
int32_t hle_ofs_lookup(const uint8_t *image, uint32_t dir, const char *name);
// The description of header block `block`: 0, or -1 (and a cleared entry)
// when it is no header.
int hle_ofs_entry(const uint8_t *image, uint32_t block, OfsEntry *entry);
// Copies up to `length` bytes of the file whose header is `file`, from byte
// `offset` on, to `buffer`; the bytes copied. 0 at or beyond the end of the
// file or when `file` is no file; fewer than asked when the file's blocks are
// damaged (the bytes before the damage are copied).
uint32_t hle_ofs_read(const uint8_t *image, uint32_t file, uint32_t offset, uint8_t *buffer, uint32_t length);
