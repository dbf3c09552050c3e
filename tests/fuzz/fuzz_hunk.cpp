// Fuzzes the hunk loader with whole hunk files: the input is the file, read
// through a reader over its bytes by LoadSeg's loader on a machine with the
// operating system built, and the segment list is unloaded again. An
// overlay root is kept in dos's first overlay slot, as dos keeps it, and one
// overlay node is loaded from the rest of the input (and unloaded) before
// the root and its two tables are freed.
//
// Checked: a load that fails returns 0 with error 212, 103 or 0, and 0 only
// with one of the loader's own fatal messages; a loaded list's segments are
// 8-aligned blocks in the free part of chip RAM with their size in their
// first longword; after every load that failed and after every unload the
// chip free list is exactly as before; the guard zones around the machine
// record are intact.
//
// The machine is built once and reused: every input gives back all it took.
// A fatal error is checked, then cleared by hand here so that the clean-up
// can go on (on a stopped machine exec frees nothing). All but FREE_BYTES of
// its chip memory is taken at the start: AllocMem clears every block the
// loader asks for a longword at a time, which took four fifths of the run
// when the input's sizes could reach all 2 MB, and a smaller memory runs
// out sooner, which is a path of its own.
#include "fuzz_common.h"
#include "hle.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "hle_hunk.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t FH = 0x4D2;          // the file handle the root is told about
constexpr uint32_t CHAIN_MAX = 0x40000;  // segments a list can have in 2 MB
constexpr uint32_t FREE_BYTES = 0x10000;  // the chip memory left to the loader

fuzz::GuardedMachine *box;

const uint8_t *input;
size_t input_size;
size_t input_pos;

uint32_t read_input(Machine *, uint32_t, uint8_t *dest, uint32_t length)
{
    const size_t n = input_size - input_pos < length ? input_size - input_pos : length;
    if (n) std::memcpy(dest, input + input_pos, n);
    input_pos += n;
    return (uint32_t)n;
}

constexpr HunkReader READER = {read_input, 0};

[[noreturn]] void fail(const char *why)
{
    fuzz::die("hunk", why);
}

// The chip MemHeader's free count and free list.
struct FreeMemory {
    uint32_t free;
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
    bool operator==(const FreeMemory &o) const { return free == o.free && chunks == o.chunks; }
};
FreeMemory pristine;

FreeMemory free_memory(Machine *m)
{
    FreeMemory f{hle_r32(m, HLE_CHIP_MEMHEADER + MH_FREE), {}};
    for (uint32_t c = hle_r32(m, HLE_CHIP_MEMHEADER + MH_FIRST); c; c = hle_r32(m, c + MC_NEXT)) {
        if (f.chunks.size() == CHAIN_MAX) fail("the free list does not end");
        f.chunks.push_back({c, hle_r32(m, c + MC_BYTES)});
    }
    return f;
}

void expect_memory(Machine *m, const FreeMemory &before, const char *why)
{
    if (!(free_memory(m) == before)) fail(why);
}

// A failed load: 0 with a known error, a fatal error only the loader's own.
void check_failure(Machine *m, uint32_t error)
{
    if (m->fatal) {
        if (error != 0) fail("an error code with a fatal error");
        if (std::strncmp(m->fatal_msg, "LoadSeg: ", 9) != 0) fail(m->fatal_msg);
    } else if (error != ERROR_OBJECT_WRONG_TYPE && error != ERROR_NO_FREE_STORE) {
        fail("a failed load without an error");
    }
}

void check_segments(Machine *m, uint32_t seglist)
{
    uint32_t n = 0;
    for (uint32_t bptr = seglist; bptr; n++) {
        if (n == CHAIN_MAX) fail("a segment list that does not end");
        const uint32_t block = bptr * 4 - 4;
        const uint32_t size = hle_r32(m, block + SEG_SIZE);
        if (block % 8 || block < HLE_FREE_START || size < 8 || size > AMIGA_CHIP_SIZE - block)
            fail("a segment outside the free chip RAM");
        bptr = hle_r32(m, block + SEG_NEXT);
    }
}

void clear_fatal(Machine *m)
{
    m->fatal = 0;
    m->fatal_msg[0] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    box = new fuzz::GuardedMachine;
    interp_init(box->m);
    hle_build(box->m);
    const uint32_t free = hle_r32(box->m, HLE_CHIP_MEMHEADER + MH_FREE);
    if (!hle_alloc(box->m, free - FREE_BYTES, MEMF_PUBLIC, 0)) fail("the memory held back");
    pristine = free_memory(box->m);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Machine *m = box->m;
    input = data;
    input_size = size;
    input_pos = 0;
    // Each of LoadSeg and UnLoadSeg is one call with its own step budget.
    m->hle_steps = 0;
    uint32_t error = 1;
    DosOverlay o;
    const uint32_t seglist = hle_hunk_load(m, &READER, FH, &error, &o);
    if (!seglist) {
        check_failure(m, error);
        if (o.seglist || o.table || o.hunk_table) fail("an overlay record from a failed load");
        clear_fatal(m);
        expect_memory(m, pristine, "a failed load kept memory");
        if (!box->guards_intact()) fail("a write outside the machine record");
        return 0;
    }
    if (m->fatal || error) fail("a loaded file with an error");
    check_segments(m, seglist);

    if (o.seglist) {
        if (o.seglist != seglist || o.fh != FH || !o.table || !o.hunk_table) fail("a bad overlay record");
        if (hle_r32(m, seglist * 4 + 12) != FH || hle_r32(m, seglist * 4 + 16) != o.table ||
            hle_r32(m, seglist * 4 + 20) != o.hunk_table / 4)
            fail("the overlay manager's pointers");
        m->hle.dos.overlays[0] = o;
        const FreeMemory before_node = free_memory(m);
        m->hle_steps = 0;
        const uint32_t node = hle_hunk_node(m, &READER, o.hunk_table, &error);
        if (node) {
            if (m->fatal || error) fail("a loaded node with an error");
            check_segments(m, node);
            m->hle_steps = 0;
            hle_hunk_unload(m, node);
        } else {
            if (m->fatal && std::strncmp(m->fatal_msg, "LoadSeg: ", 9) != 0) fail(m->fatal_msg);
            if (!m->fatal && error != ERROR_NO_FREE_STORE) fail("a failed node without an error");
            clear_fatal(m);
        }
        expect_memory(m, before_node, "a node kept memory");
        m->hle.dos.overlays[0] = DosOverlay{};
    }

    m->hle_steps = 0;
    hle_hunk_unload(m, seglist);
    if (o.seglist) {
        hle_free(m, o.table, o.table_size);
        hle_free(m, o.hunk_table, o.hunk_table_size);
    }
    if (m->fatal) fail(m->fatal_msg);
    expect_memory(m, pristine, "an unloaded file kept memory");
    if (!box->guards_intact()) fail("a write outside the machine record");
    return 0;
}
