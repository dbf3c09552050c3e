// The hunk loader. HUNK_HEADER lists every hunk's size, so all segments are
// allocated before any hunk's contents are read: a relocation may name a
// hunk that comes later in the file. A fatal error is only latched once the
// load has freed what it took, because exec's FreeMem does nothing on a
// stopped machine.
#include "hle_hunk.h"

#include "amiga.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "mem.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Longwords per reader call for relocation offsets and skipped blocks.
constexpr uint32_t READ_BATCH = 256;

// How the hunk bodies ended.
enum class End { FILE_END, OVERLAY, BREAK, FAILED };

struct Load {
    Machine *m;
    const HunkReader *reader;
    uint32_t table;          // the hunk table's address
    uint32_t entries;        // its entries this load may use
    uint32_t first;          // the hunks of this load, from HUNK_HEADER
    uint32_t last;
    uint32_t seglist;        // BPTR of the first segment, 0 = none yet
    uint32_t last_segment;   // block of the last segment linked, 0 = none
    uint32_t error;          // 103 once an allocation failed
    bool failed;             // a fatal message waits in `message`
    char message[AMIGA_MSG_MAX];
};

AMIGA_PRINTF(2, 3) bool fail(Load *ld, const char *format, ...)
{
    if (ld->failed) return false;
    va_list args;
    va_start(args, format);
    vsnprintf(ld->message, sizeof ld->message, format, args);
    va_end(args);
    ld->failed = true;
    return false;
}

bool out_of_memory(Load *ld)
{
    ld->error = ERROR_NO_FREE_STORE;
    return false;
}

bool stopped(const Load *ld)
{
    return ld->failed || ld->error;
}

uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Host pointer to `length` bytes at `address` when all of them are RAM in
// one piece; null otherwise.
uint8_t *ram_range(Machine *m, uint32_t address, uint32_t length)
{
    uint8_t *p = mem_ram(m, address);
    if (!p || length == 0) return p;
    return mem_ram(m, address + length - 1) == p + (length - 1) ? p : nullptr;
}

bool read_exact(Load *ld, uint8_t *dest, uint32_t length)
{
    return ld->reader->read(ld->m, ld->reader->data, dest, length) == length;
}

bool read_long(Load *ld, uint32_t *value)
{
    uint8_t b[4];
    if (!read_exact(ld, b, 4)) return false;
    *value = be32(b);
    return true;
}

// A longword that the block being read must have.
bool need_long(Load *ld, uint32_t *value)
{
    return read_long(ld, value) || fail(ld, "LoadSeg: the file ends inside a hunk");
}

// The next `length` bytes of the file into emulated memory: straight into
// RAM when the range is RAM in one piece (a block from AllocMem always is),
// otherwise through a buffer and the bus.
bool read_into(Load *ld, uint32_t address, uint32_t length)
{
    if (uint8_t *p = ram_range(ld->m, address, length)) return read_exact(ld, p, length);
    uint8_t buffer[READ_BATCH * 4];
    for (uint32_t done = 0; done < length;) {
        uint32_t n = length - done < sizeof buffer ? length - done : (uint32_t)sizeof buffer;
        if (!read_exact(ld, buffer, n)) return false;
        for (uint32_t i = 0; i < n; i++) hle_w8(ld->m, address + done + i, buffer[i]);
        done += n;
    }
    return true;
}

// Skips `bytes` of the file; a count larger than the file ends in a short read.
bool skip(Load *ld, uint64_t bytes)
{
    uint8_t buffer[READ_BATCH * 4];
    while (bytes) {
        uint32_t n = bytes < sizeof buffer ? (uint32_t)bytes : (uint32_t)sizeof buffer;
        if (!read_exact(ld, buffer, n)) return fail(ld, "LoadSeg: the file ends inside a hunk");
        bytes -= n;
    }
    return true;
}

uint32_t table_entry(const Load *ld, uint32_t hunk)
{
    return hle_r32(ld->m, ld->table + 4 * hunk);
}

// The block of a segment given by its BPTR.
uint32_t segment_block(uint32_t bptr)
{
    return (bptr << 2) - 4;
}

// The rest of HUNK_HEADER after its first longword: the resident-library
// names (none allowed), then the table size and the hunks of this load.
// `table_limit` bounds the table size this load may use.
bool read_header(Load *ld, uint32_t *table_size, uint32_t table_limit)
{
    uint32_t names, first, last;
    if (!need_long(ld, &names)) return false;
    if (names != 0) return fail(ld, "LoadSeg: resident library names in HUNK_HEADER are not implemented");
    if (!need_long(ld, table_size) || !need_long(ld, &first) || !need_long(ld, &last)) return false;
    const uint32_t entries = *table_size < table_limit ? *table_size : table_limit;
    if (last < first || last >= entries)
        return fail(ld, "LoadSeg: HUNK_HEADER slots %u-%u in a table of %u", first, last, entries);
    ld->entries = entries;
    ld->first = first;
    ld->last = last;
    return true;
}

// One segment per hunk first..last, from the size longwords that follow in
// HUNK_HEADER: allocated cleared, entered in the hunk table, chained.
bool allocate_hunks(Load *ld)
{
    Machine *m = ld->m;
    for (uint32_t hunk = ld->first;; hunk++) {
        uint32_t size;
        if (!need_long(ld, &size)) return false;
        uint32_t flags = MEMF_PUBLIC | MEMF_CLEAR;
        switch (size & (HUNKF_CHIP | HUNKF_FAST)) {
        case HUNKF_CHIP: flags |= MEMF_CHIP; break;
        case HUNKF_FAST: flags |= MEMF_FAST; break;
        case HUNKF_CHIP | HUNKF_FAST:
            return fail(ld, "LoadSeg: a hunk size with both memory bits (extended attributes) is not implemented");
        }
        const uint64_t bytes = (uint64_t)(size & HUNK_SIZE_MASK) * 4 + SEG_DATA;
        const uint32_t block = bytes <= UINT32_MAX ? hle_alloc(m, (uint32_t)bytes, flags, 0) : 0;
        if (!block) return out_of_memory(ld);
        hle_w32(m, block + SEG_SIZE, (uint32_t)bytes);
        hle_w32(m, block + SEG_NEXT, 0);
        const uint32_t bptr = (block + 4) >> 2;
        hle_w32(m, ld->table + 4 * hunk, bptr);
        if (ld->last_segment)
            hle_w32(m, ld->last_segment + SEG_NEXT, bptr);
        else
            ld->seglist = bptr;
        ld->last_segment = block;
        if (hunk == ld->last) return true;
    }
}

// Adds `value` to the longword at `address` (any alignment).
void add_long(Machine *m, uint32_t address, uint32_t value)
{
    if (uint8_t *p = ram_range(m, address, 4)) {
        const uint32_t v = be32(p) + value;
        p[0] = (uint8_t)(v >> 24);
        p[1] = (uint8_t)(v >> 16);
        p[2] = (uint8_t)(v >> 8);
        p[3] = (uint8_t)v;
        return;
    }
    hle_w32(m, address, hle_r32(m, address) + value);
}

// HUNK_RELOC32 for the hunk whose data area is `data`, `capacity` bytes.
bool relocate(Load *ld, uint32_t hunk, uint32_t data, uint32_t capacity)
{
    for (;;) {
        uint32_t count, target;
        if (!need_long(ld, &count)) return false;
        if (count == 0) return true;
        if (!need_long(ld, &target)) return false;
        const uint32_t bptr = target < ld->entries ? table_entry(ld, target) : 0;
        if (!bptr) return fail(ld, "LoadSeg: RELOC32 against hunk %u, which is not loaded", target);
        const uint32_t base = (bptr << 2) + 4;
        uint8_t offsets[READ_BATCH * 4];
        // Offsets are read a batch at a time: one reader call per longword
        // would make a program's thousands of relocations slow through dos.
        while (count) {
            const uint32_t n = count < READ_BATCH ? count : READ_BATCH;
            if (!read_exact(ld, offsets, n * 4)) return fail(ld, "LoadSeg: the file ends inside a hunk");
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t offset = be32(offsets + 4 * i);
                if (capacity < 4 || offset > capacity - 4)
                    return fail(ld, "LoadSeg: RELOC32 offset %u beyond hunk %u", offset, hunk);
                add_long(ld->m, data + offset, base);
            }
            count -= n;
        }
    }
}

// The hunk bodies of this load, up to the end of the file, HUNK_OVERLAY or
// HUNK_BREAK.
End read_bodies(Load *ld)
{
    uint32_t hunk = ld->first;
    uint32_t current = 0;   // the current segment's block, 0 = none
    uint32_t capacity = 0;  // its data area's bytes
    for (;;) {
        uint32_t type;
        if (!read_long(ld, &type)) {
            if (hunk > ld->last) return End::FILE_END;
            fail(ld, "LoadSeg: the file ends before hunk %u", hunk);
            return End::FAILED;
        }
        type &= HUNK_TYPE_MASK;
        switch (type) {
        case HUNK_CODE:
        case HUNK_DATA:
        case HUNK_BSS: {
            // A hunk that no HUNK_END closed ends where the next one starts.
            if (current) hunk++;
            if (hunk > ld->last) {
                fail(ld, "LoadSeg: more hunks than HUNK_HEADER lists");
                return End::FAILED;
            }
            uint32_t size;
            if (!need_long(ld, &size)) return End::FAILED;
            const uint32_t bytes = (size & HUNK_SIZE_MASK) * 4;
            current = segment_block(table_entry(ld, hunk));
            capacity = hle_r32(ld->m, current + SEG_SIZE) - SEG_DATA;
            if (bytes > capacity) {
                fail(ld, "LoadSeg: hunk %u holds %u bytes, HUNK_HEADER gave it %u", hunk, bytes, capacity);
                return End::FAILED;
            }
            if (type != HUNK_BSS && bytes && !read_into(ld, current + SEG_DATA, bytes)) {
                fail(ld, "LoadSeg: the file ends inside hunk %u", hunk);
                return End::FAILED;
            }
            break;
        }
        case HUNK_RELOC32:
            if (!current) {
                fail(ld, "LoadSeg: HUNK_RELOC32 before any hunk");
                return End::FAILED;
            }
            if (!relocate(ld, hunk, current + SEG_DATA, capacity)) return End::FAILED;
            break;
        case HUNK_SYMBOL:
            // Entries of a name length in longwords (low 24 bits), the name
            // and a value; a 0 ends them.
            for (;;) {
                uint32_t length;
                if (!need_long(ld, &length)) return End::FAILED;
                if (length == 0) break;
                if (!skip(ld, (uint64_t)(length & 0xFFFFFF) * 4 + 4)) return End::FAILED;
            }
            break;
        case HUNK_DEBUG: {
            uint32_t longs;
            if (!need_long(ld, &longs) || !skip(ld, (uint64_t)longs * 4)) return End::FAILED;
            break;
        }
        case HUNK_END:
            if (!current) {
                fail(ld, "LoadSeg: HUNK_END before any hunk");
                return End::FAILED;
            }
            hunk++;
            current = 0;
            break;
        case HUNK_OVERLAY:
        case HUNK_BREAK:
            if (hunk <= ld->last) {
                fail(ld, "LoadSeg: block 0x%X before hunk %u", type, hunk);
                return End::FAILED;
            }
            return type == HUNK_OVERLAY ? End::OVERLAY : End::BREAK;
        default:
            fail(ld, "LoadSeg: hunk type 0x%X is not implemented", type);
            return End::FAILED;
        }
    }
}

// After HUNK_OVERLAY: the overlay table into a block of its own, and the
// pointers the root's overlay manager looks for into hunk F.
bool read_overlay(Load *ld, uint32_t fh, uint32_t *table, uint32_t *table_size)
{
    Machine *m = ld->m;
    const uint32_t root = segment_block(table_entry(ld, ld->first));
    const uint32_t capacity = hle_r32(m, root + SEG_SIZE) - SEG_DATA;
    if (capacity < HUNK_OVERLAY_POINTERS_END)
        return fail(ld, "LoadSeg: hunk %u of %u bytes has no room for the overlay manager's pointers", ld->first,
                    capacity);
    uint32_t longs;
    if (!need_long(ld, &longs)) return false;
    const uint64_t bytes = (uint64_t)longs * 4 + 4;
    const uint32_t block = bytes <= UINT32_MAX ? hle_alloc(m, (uint32_t)bytes, MEMF_PUBLIC | MEMF_CLEAR, 0) : 0;
    if (!block) return out_of_memory(ld);
    if (!read_into(ld, block, (uint32_t)bytes)) {
        hle_free(m, block, (uint32_t)bytes);
        return fail(ld, "LoadSeg: the file ends inside HUNK_OVERLAY");
    }
    const uint32_t pointers = root + SEG_DATA + HUNK_OVERLAY_POINTERS;
    hle_w32(m, pointers, fh);
    hle_w32(m, pointers + 4, block);
    hle_w32(m, pointers + 8, ld->table >> 2);
    hle_w32(m, pointers + 12, 0);
    *table = block;
    *table_size = (uint32_t)bytes;
    return true;
}

// Ends a failed load: the fatal message is latched only now, after the
// caller has freed what the load took. The error is 0 on a stopped machine.
uint32_t failed(Load *ld, uint32_t *error)
{
    if (ld->failed) amiga_fatal(ld->m, "%s", ld->message);
    *error = ld->m->fatal ? 0 : ld->error;
    return 0;
}

}  // namespace

uint32_t hle_hunk_load(Machine *m, const HunkReader *reader, uint32_t fh, uint32_t *error, DosOverlay *overlay)
{
    *error = 0;
    *overlay = DosOverlay{};
    Load ld{};
    ld.m = m;
    ld.reader = reader;
    uint32_t type;
    if (!read_long(&ld, &type) || type != HUNK_HEADER) {
        *error = ERROR_OBJECT_WRONG_TYPE;
        return 0;
    }
    uint32_t table_size = 0;
    if (!read_header(&ld, &table_size, UINT32_MAX)) return failed(&ld, error);
    // A table too large for the address space cannot be allocated either.
    const uint64_t table_bytes = (uint64_t)table_size * 4;
    ld.table = table_bytes <= UINT32_MAX ? hle_alloc(m, (uint32_t)table_bytes, MEMF_PUBLIC | MEMF_CLEAR, 0) : 0;
    if (!ld.table) {
        out_of_memory(&ld);
        return failed(&ld, error);
    }

    End end = End::FAILED;
    uint32_t table = 0, size = 0;
    if (allocate_hunks(&ld)) end = read_bodies(&ld);
    if (end == End::BREAK) fail(&ld, "LoadSeg: HUNK_BREAK outside an overlay node");
    if (end == End::OVERLAY && !read_overlay(&ld, fh, &table, &size)) end = End::FAILED;
    if (stopped(&ld)) {
        hle_hunk_unload(m, ld.seglist);
        hle_free(m, ld.table, (uint32_t)table_bytes);
        return failed(&ld, error);
    }
    if (end == End::FILE_END) {
        hle_free(m, ld.table, (uint32_t)table_bytes);
        return ld.seglist;
    }
    *overlay = DosOverlay{ld.seglist, table, size, ld.table, (uint32_t)table_bytes, fh};
    return ld.seglist;
}

uint32_t hle_hunk_node(Machine *m, const HunkReader *reader, uint32_t hunk_table, uint32_t *error)
{
    *error = 0;
    Load ld{};
    ld.m = m;
    ld.reader = reader;
    ld.table = hunk_table;
    // The node's HUNK_HEADER names slots of a table that its root allocated;
    // the root's record says how large it is, so that no slot lies beyond it.
    const DosOverlay *root = nullptr;
    for (const DosOverlay &o : m->hle.dos.overlays)
        if (o.seglist && o.hunk_table == hunk_table) root = &o;
    if (!root) {
        fail(&ld, "LoadSeg: 0x%06X is not the hunk table of a program loaded with overlays",
             hunk_table & AMIGA_ADDRESS_MASK);
        return failed(&ld, error);
    }
    uint32_t type, table_size;
    if (!need_long(&ld, &type)) return failed(&ld, error);
    if (type != HUNK_HEADER) {
        fail(&ld, "LoadSeg: an overlay node starts with 0x%X, not HUNK_HEADER", type);
        return failed(&ld, error);
    }
    if (!read_header(&ld, &table_size, root->hunk_table_size / 4)) return failed(&ld, error);

    End end = End::FAILED;
    if (allocate_hunks(&ld)) end = read_bodies(&ld);
    if (end != End::FAILED && end != End::BREAK) fail(&ld, "LoadSeg: an overlay node ends without HUNK_BREAK");
    if (stopped(&ld)) {
        hle_hunk_unload(m, ld.seglist);
        for (uint32_t hunk = ld.first;; hunk++) {
            hle_w32(m, hunk_table + 4 * hunk, 0);
            if (hunk == ld.last) break;
        }
        return failed(&ld, error);
    }
    return ld.seglist;
}

void hle_hunk_unload(Machine *m, uint32_t seglist)
{
    // The chain is in guest memory: each segment is a step of the call, so
    // one that loops ends the call instead of holding the host.
    for (uint32_t bptr = seglist; bptr && hle_step(m);) {
        const uint32_t block = segment_block(bptr);
        const uint32_t next = hle_r32(m, block + SEG_NEXT);
        hle_free(m, block, hle_r32(m, block + SEG_SIZE));
        bptr = next;
    }
}
