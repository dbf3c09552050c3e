// exec.library for a machine with exactly one task. Memory comes from the
// one chip MemHeader; everything below its first free chunk (vectors, the
// system copper list, the bootblock buffer) is never handed out. There is no
// scheduler: Wait parks the CPU at HLE_ENTRY_WAIT and interrupt-time code
// (servers, software interrupts, device completions) sends the signals that
// end it. Device requests go to the host code of the device named by
// io_Device; code that has to run 68000 routines (a library's Open vector or
// init routine, a RawDoFmt output routine) continues through HleFrames.
#include "hle_exec.h"

#include "amiga.h"
#include "custom_regs.h"
#include "hle_audio.h"
#include "hle_disk.h"
#include "hle_dos.h"
#include "hle_input.h"
#include "hle_kbd.h"
#include "hle_timer.h"
#include "interp.h"
#include "mem.h"

#include <cstdio>
#include <cstring>

namespace {

// exec's vectors, by the magnitude of their offsets.
enum : uint32_t {
    LVO_SUPERVISOR = 30,
    LVO_FIND_RESIDENT = 96,
    LVO_ALERT = 108,
    LVO_DISABLE = 120,
    LVO_ENABLE = 126,
    LVO_FORBID = 132,
    LVO_PERMIT = 138,
    LVO_SUPER_STATE = 150,
    LVO_USER_STATE = 156,
    LVO_SET_INT_VECTOR = 162,
    LVO_ADD_INT_SERVER = 168,
    LVO_REM_INT_SERVER = 174,
    LVO_CAUSE = 180,
    LVO_ALLOC_MEM = 198,
    LVO_ALLOC_ABS = 204,
    LVO_FREE_MEM = 210,
    LVO_AVAIL_MEM = 216,
    LVO_FREE_ENTRY = 228,
    LVO_INSERT = 234,
    LVO_ADD_HEAD = 240,
    LVO_ADD_TAIL = 246,
    LVO_REMOVE = 252,
    LVO_REM_HEAD = 258,
    LVO_REM_TAIL = 264,
    LVO_ENQUEUE = 270,
    LVO_FIND_NAME = 276,
    LVO_FIND_TASK = 294,
    LVO_SET_TASK_PRI = 300,
    LVO_SET_SIGNAL = 306,
    LVO_WAIT = 318,
    LVO_SIGNAL = 324,
    LVO_ALLOC_SIGNAL = 330,
    LVO_FREE_SIGNAL = 336,
    LVO_ADD_PORT = 354,
    LVO_REM_PORT = 360,
    LVO_PUT_MSG = 366,
    LVO_GET_MSG = 372,
    LVO_REPLY_MSG = 378,
    LVO_WAIT_PORT = 384,
    LVO_FIND_PORT = 390,
    LVO_OLD_OPEN_LIBRARY = 408,
    LVO_CLOSE_LIBRARY = 414,
    LVO_SET_FUNCTION = 420,
    LVO_OPEN_DEVICE = 444,
    LVO_CLOSE_DEVICE = 450,
    LVO_DO_IO = 456,
    LVO_SEND_IO = 462,
    LVO_CHECK_IO = 468,
    LVO_WAIT_IO = 474,
    LVO_ABORT_IO = 480,
    LVO_OPEN_RESOURCE = 498,
    LVO_RAW_DO_FMT = 522,
    LVO_OPEN_LIBRARY = 552,
    LVO_INIT_SEMAPHORE = 558,
    LVO_OBTAIN_SEMAPHORE = 564,
    LVO_RELEASE_SEMAPHORE = 570,
    LVO_ATTEMPT_SEMAPHORE = 576,
    LVO_FIND_SEMAPHORE = 594,
    LVO_ADD_SEMAPHORE = 600,
    LVO_REM_SEMAPHORE = 606,
    LVO_COPY_MEM = 624,
    LVO_COPY_MEM_QUICK = 630,
    LVO_CACHE_CLEAR_U = 636,
    LVO_CACHE_CLEAR_E = 642,
    LVO_CACHE_CONTROL = 648,
    LVO_CREATE_IO_REQUEST = 654,
    LVO_CREATE_MSG_PORT = 666,
    LVO_OBTAIN_SEMAPHORE_SHARED = 678,
    LVO_ALLOC_VEC = 684,
    LVO_FREE_VEC = 690,
    LVO_ATTEMPT_SEMAPHORE_SHARED = 720,
};

// MemList (FreeEntry) and its MemEntries.
constexpr uint32_t ML_NUMENTRIES = 14;
constexpr uint32_t ML_ME = 16;
constexpr uint32_t ME_SIZE = 8;

// SignalSemaphore (46 bytes).
constexpr uint32_t SS_NESTCOUNT = 14;
constexpr uint32_t SS_WAITQUEUE = 16;
constexpr uint32_t SS_OWNER = 40;
constexpr uint32_t SS_QUEUECOUNT = 44;
constexpr uint32_t SS_SIZE = 46;

// Resident.
constexpr uint32_t RT_IDSTRING = 18;
constexpr uint8_t RTF_AUTOINIT = 0x80;

constexpr uint16_t FORMAT0_PRIVILEGE = 0x0020;  // format 0, vector 8: what a trap into supervisor mode stacks
constexpr uint32_t CACR_KEPT = 3;               // the 68EC020's CACR holds only E and F

constexpr uint32_t STUB_NEGSIZE = 4092;  // 682 vectors
constexpr uint32_t STUB_NAME_MAX = 64;   // the name copy after the base, NUL included
constexpr uint32_t FMT_BUFFER = 1024;    // RawDoFmt keeps at most 1023 characters
constexpr uint32_t FMT_WIDTH_MAX = 0xFFFFFF;  // widths and limits stop growing here

constexpr uint32_t LIBINIT_STAGE_INIT = 0;  // the loaded library's init routine ran
constexpr uint32_t LIBINIT_STAGE_OPEN = 1;  // its Open vector ran

// Where exec hands work to the code of other libraries and devices. Each
// device's code joins its row as it comes into the machine; a request for a
// device without code is refused as for a device this runtime does not
// provide.
using DeviceOpen = int (*)(Machine *m, uint32_t ioreq);  // OpenDevice done by the device: io_Error

struct DeviceRoute {
    uint32_t base;
    HleDeviceIo io;        // DoIO, SendIO
    HleDeviceAbort abort;  // AbortIO; none: nothing can be pending there
    DeviceOpen open;       // only audio.device opens itself
};

constexpr DeviceRoute device_routes[] = {
    {HLE_TRACKDISK_BASE, hle_td_io, nullptr, nullptr},
    {HLE_INPUT_BASE, hle_input_io, nullptr, nullptr},
    {HLE_AUDIO_BASE, hle_audio_io, hle_audio_abort, hle_audio_open},
    {HLE_TIMER_BASE, hle_timer_io, hle_timer_abort, nullptr},
    {HLE_KEYBOARD_BASE, hle_kbd_io, nullptr, nullptr},
};

// The libraries OpenLibrary hands out without a call, in the order they are
// compared.
struct BuiltinLibrary {
    const char *name;
    uint32_t base;
};
constexpr BuiltinLibrary builtin_libraries[] = {
    {"exec.library", HLE_EXEC_BASE},           {"utility.library", HLE_UTILITY_BASE},
    {"graphics.library", HLE_GFX_BASE},        {"intuition.library", HLE_INTUITION_BASE},
    {"dos.library", HLE_DOS_BASE},             {"expansion.library", HLE_EXPANSION_BASE},
    {"layers.library", HLE_LAYERS_BASE},
};

uint32_t entry(uint32_t offset)
{
    return HLE_INTERNAL_BASE + offset;
}

uint32_t exec_field(uint32_t offset)
{
    return HLE_EXEC_BASE + offset;
}

// As on the 68000, a signal number of 32 or more makes an empty mask.
uint32_t signal_mask(uint32_t bit)
{
    return bit < 32 ? 1u << bit : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers.

static uint32_t this_task(Machine *m)
{
    return hle_r32(m, exec_field(EB_THISTASK));
}

static void custom_word(Machine *m, uint32_t reg, uint16_t value)
{
    hle_w16(m, HLE_CUSTOM + reg, value);
}

static void add_open_count(Machine *m, uint32_t library, int delta)
{
    hle_w16(m, library + LIB_OPENCNT, (uint16_t)(hle_r16(m, library + LIB_OPENCNT) + delta));
}

static void list_loops(Machine *m, uint32_t from)
{
    amiga_fatal(m, "exec list at 0x%06X does not end within %u nodes", from & AMIGA_ADDRESS_MASK, HLE_LIST_WALK_MAX);
}

// The first node after `from` (a list header or a node) that `accept` takes,
// or 0. A chain that does not end within HLE_LIST_WALK_MAX nodes loops: the
// machine stops. The walk ends, too, once the machine has stopped (`accept`
// may stop it) or the call has used up its steps.
template <typename Accept>
static uint32_t find_node(Machine *m, uint32_t from, Accept accept)
{
    uint32_t node = hle_r32(m, from + LN_SUCC);
    for (uint32_t walked = 0; walked < HLE_LIST_WALK_MAX; walked++) {
        if (!hle_step(m)) return 0;
        uint32_t succ = hle_r32(m, node + LN_SUCC);
        if (succ == 0) return 0;
        if (accept(node)) return node;
        node = succ;
    }
    list_loops(m, from);
    return 0;
}

// Two emulated C strings, compared exactly. Every string ends within the
// address space, because memory outside RAM reads as 0; each byte compared
// is a step of the call.
static bool same_string(Machine *m, uint32_t a, uint32_t b)
{
    for (uint32_t i = 0; i <= AMIGA_ADDRESS_MASK && hle_step(m); i++) {
        uint8_t ch = hle_r8(m, a + i);
        if (ch != hle_r8(m, b + i)) return false;
        if (!ch) return true;
    }
    return false;
}

// FindName: the first named node after `from` whose name is the string at
// `name`.
static uint32_t find_name(Machine *m, uint32_t from, uint32_t name)
{
    return find_node(m, from, [&](uint32_t node) {
        uint32_t text = hle_r32(m, node + LN_NAME);
        return text != 0 && same_string(m, text, name);
    });
}

static bool list_empty(Machine *m, uint32_t list)
{
    return hle_r32(m, hle_r32(m, list + LH_HEAD) + LN_SUCC) == 0;
}

static uint32_t pop_return(Machine *m)
{
    uint32_t address = hle_r32(m, m->cpu.a[7]);
    m->cpu.a[7] += 4;
    return address;
}

// ---------------------------------------------------------------------------
// Memory.

void hle_mem_init(Machine *m)
{
    const uint32_t mh = HLE_CHIP_MEMHEADER;
    const uint32_t free_bytes = AMIGA_CHIP_SIZE - HLE_FREE_START;
    hle_w8(m, mh + LN_TYPE, NT_MEMORY);
    hle_w8(m, mh + LN_PRI, (uint8_t)-10);
    hle_w16(m, mh + MH_ATTRIBUTES, 0x0703);  // MEMF_PUBLIC | MEMF_CHIP | MEMF_LOCAL | 24-bit DMA | kick
    hle_w32(m, mh + MH_FIRST, HLE_FREE_START);
    hle_w32(m, mh + MH_LOWER, HLE_COPINIT);
    hle_w32(m, mh + MH_UPPER, AMIGA_CHIP_SIZE);
    hle_w32(m, mh + MH_FREE, free_bytes);
    hle_w32(m, HLE_FREE_START + MC_NEXT, 0);
    hle_w32(m, HLE_FREE_START + MC_BYTES, free_bytes);
    hle_enqueue(m, exec_field(EB_MEMLIST), mh);
}

// Only MEMF_CHIP and MEMF_FAST are requirements a MemHeader can fail.
static bool qualifies(Machine *m, uint32_t mh, uint32_t flags)
{
    return (flags & ~(uint32_t)hle_r16(m, mh + MH_ATTRIBUTES) & (MEMF_CHIP | MEMF_FAST)) == 0;
}

static void free_list_loops(Machine *m, uint32_t mh)
{
    amiga_fatal(m, "free list of MemHeader 0x%06X does not end within %u chunks", mh & AMIGA_ADDRESS_MASK,
                HLE_LIST_WALK_MAX);
}

static void take_free(Machine *m, uint32_t mh, int64_t delta)
{
    hle_w32(m, mh + MH_FREE, (uint32_t)(hle_r32(m, mh + MH_FREE) - delta));
}

// Offers the free chunks of mh in order to `take(link, chunk, next, bytes)`
// until it returns true, and returns what it returned; `link` is the long
// that points at `chunk` (mh_First or the previous chunk's mc_Next), `next`
// and `bytes` the chunk's mc_Next and mc_Bytes. A list that does not end
// within HLE_LIST_WALK_MAX chunks, or a call out of steps, stops the machine.
template <typename Take>
static bool take_from_free_list(Machine *m, uint32_t mh, Take take)
{
    uint32_t link = mh + MH_FIRST;
    uint32_t chunk = hle_r32(m, link);
    for (uint32_t walked = 0; chunk; walked++) {
        if (walked == HLE_LIST_WALK_MAX || !hle_step(m)) {
            free_list_loops(m, mh);
            return false;
        }
        uint32_t next = hle_r32(m, chunk + MC_NEXT);
        uint32_t bytes = hle_r32(m, chunk + MC_BYTES);
        if (take(link, chunk, next, bytes)) return true;
        link = chunk + MC_NEXT;
        chunk = next;
    }
    return false;
}

// The first free chunk big enough, cut from its low end.
static uint32_t alloc_first_fit(Machine *m, uint32_t mh, uint32_t size)
{
    uint32_t block = 0;
    take_from_free_list(m, mh, [&](uint32_t link, uint32_t chunk, uint32_t next, uint32_t bytes) {
        if (bytes < size) return false;
        if (bytes > size) {
            uint32_t rest = chunk + size;
            hle_w32(m, rest + MC_NEXT, next);
            hle_w32(m, rest + MC_BYTES, bytes - size);
            next = rest;
        }
        hle_w32(m, link, next);
        take_free(m, mh, size);
        block = chunk;
        return true;
    });
    return block;
}

// The free chunk that holds [start, start + size) gives up that range: what
// lies below stays a chunk, what lies above becomes one.
static uint32_t alloc_at(Machine *m, uint32_t mh, uint32_t start, uint32_t size)
{
    const uint64_t end = (uint64_t)start + size;
    bool taken = take_from_free_list(m, mh, [&](uint32_t link, uint32_t chunk, uint32_t next, uint32_t bytes) {
        const uint64_t chunk_end = (uint64_t)chunk + bytes;
        if (chunk > start || end > chunk_end) return false;
        uint32_t after = next;
        if (chunk_end > end) {
            uint32_t rest = (uint32_t)end;
            hle_w32(m, rest + MC_NEXT, next);
            hle_w32(m, rest + MC_BYTES, (uint32_t)(chunk_end - end));
            after = rest;
        }
        if (start > chunk) {
            hle_w32(m, chunk + MC_BYTES, start - chunk);
            hle_w32(m, chunk + MC_NEXT, after);
        } else {
            hle_w32(m, link, after);
        }
        take_free(m, mh, size);
        return true;
    });
    return taken ? start : 0;
}

uint32_t hle_alloc(Machine *m, uint32_t size, uint32_t flags, uint32_t location)
{
    const uint32_t memlist = exec_field(EB_MEMLIST);
    uint32_t block = 0;
    if (location) {
        uint64_t rounded = ((uint64_t)size + (location & 7) + 7) & ~(uint64_t)7;
        if (rounded > UINT32_MAX) return 0;
        uint32_t start = location & ~7u;
        find_node(m, memlist, [&](uint32_t mh) {
            if (!qualifies(m, mh, flags) || start < hle_r32(m, mh + MH_LOWER) || start >= hle_r32(m, mh + MH_UPPER))
                return false;
            block = alloc_at(m, mh, start, (uint32_t)rounded);
            return block != 0;
        });
        return block;
    }
    // A size within 7 bytes of 4 GB would round to nothing.
    if (size == 0 || size > UINT32_MAX - 7) return 0;
    uint32_t rounded = (size + 7) & ~7u;
    find_node(m, memlist, [&](uint32_t mh) {
        if (!qualifies(m, mh, flags)) return false;
        block = alloc_first_fit(m, mh, rounded);
        return block != 0;
    });
    if (block && (flags & MEMF_CLEAR)) {
        // Only a corrupt free list hands out a block larger than the address
        // space; clearing it would go round that space for up to 4 GB.
        if (rounded > AMIGA_ADDRESS_MASK + 1) {
            amiga_fatal(m, "exec: a cleared block of %u bytes is more than the 16 MB address space", rounded);
            return 0;
        }
        // A block from a MemHeader in RAM is RAM in one piece: cleared at
        // once. Anything else goes through the bus a longword at a time.
        uint8_t *first = mem_ram(m, block);
        if (first && mem_ram(m, block + rounded - 1) == first + (rounded - 1))
            memset(first, 0, rounded);
        else
            for (uint32_t a = 0; a < rounded; a += 4) hle_w32(m, block + a, 0);
        m->cycles += (uint64_t)rounded * HLE_STEP_UNITS;
    }
    return block;
}

void hle_free(Machine *m, uint32_t address, uint32_t size)
{
    uint32_t start = address & ~7u;
    size = (size + (address & 7) + 7) & ~7u;
    uint32_t mh = find_node(m, exec_field(EB_MEMLIST), [&](uint32_t node) {
        return hle_r32(m, node + MH_LOWER) <= start && start < hle_r32(m, node + MH_UPPER);
    });
    if (!mh) {
        amiga_fatal(m, "FreeMem(0x%06X, %u) outside every MemHeader", start & AMIGA_ADDRESS_MASK, size);
        return;
    }
    // The chunks around the block: `prev` (0 = none) and `chunk` (0 = none).
    uint32_t prev = 0;
    uint32_t chunk = hle_r32(m, mh + MH_FIRST);
    for (uint32_t walked = 0; chunk && chunk < start; walked++) {
        if (walked == HLE_LIST_WALK_MAX || !hle_step(m)) {
            free_list_loops(m, mh);
            return;
        }
        prev = chunk;
        chunk = hle_r32(m, chunk + MC_NEXT);
    }
    uint32_t bytes = size;
    uint32_t next = chunk;
    if (chunk && start + size == chunk) {
        bytes += hle_r32(m, chunk + MC_BYTES);
        next = hle_r32(m, chunk + MC_NEXT);
    }
    if (prev && prev + hle_r32(m, prev + MC_BYTES) == start) {
        hle_w32(m, prev + MC_BYTES, hle_r32(m, prev + MC_BYTES) + bytes);
        hle_w32(m, prev + MC_NEXT, next);
    } else {
        hle_w32(m, start + MC_NEXT, next);
        hle_w32(m, start + MC_BYTES, bytes);
        hle_w32(m, prev ? prev + MC_NEXT : mh + MH_FIRST, start);
    }
    take_free(m, mh, -(int64_t)size);
}

static uint32_t avail_mem(Machine *m, uint32_t flags)
{
    uint32_t result = 0;
    find_node(m, exec_field(EB_MEMLIST), [&](uint32_t mh) {
        if (!qualifies(m, mh, flags)) return false;
        if (!(flags & MEMF_LARGEST)) {
            result += hle_r32(m, mh + MH_FREE);
            return false;
        }
        uint32_t chunk = hle_r32(m, mh + MH_FIRST);
        for (uint32_t walked = 0; chunk; walked++) {
            if (walked == HLE_LIST_WALK_MAX || !hle_step(m)) {
                free_list_loops(m, mh);
                return true;
            }
            uint32_t bytes = hle_r32(m, chunk + MC_BYTES);
            if (bytes > result) result = bytes;
            chunk = hle_r32(m, chunk + MC_NEXT);
        }
        return false;
    });
    return result;
}

static void free_entry(Machine *m, uint32_t memlist)
{
    uint32_t count = hle_r16(m, memlist + ML_NUMENTRIES);
    for (uint32_t i = 0; i < count; i++) {
        uint32_t me = memlist + ML_ME + ME_SIZE * i;
        uint32_t address = hle_r32(m, me);
        uint32_t length = hle_r32(m, me + 4);
        if (address && length) hle_free(m, address, length);
    }
    hle_free(m, memlist, ML_ME + ME_SIZE * count);
}

// [address, address + length) inside one RAM region, as a host pointer.
static uint8_t *ram_span(Machine *m, uint32_t address, uint32_t length)
{
    uint64_t end = (uint64_t)address + length;
    if (address < AMIGA_CHIP_SIZE && end <= AMIGA_CHIP_SIZE) return mem_ram(m, address);
    if (address >= AMIGA_SLOW_BASE && end <= (uint64_t)AMIGA_SLOW_BASE + AMIGA_SLOW_SIZE) return mem_ram(m, address);
    return nullptr;
}

// A forward byte copy, so an overlapping copy upwards repeats the source as
// exec's does; within RAM it runs on the host bytes. A copy longer than the
// 24-bit address space would only go round it again, for up to 4 GB and
// minutes of host time in one call: it stops the machine instead.
static void copy_mem(Machine *m, const char *call, uint32_t from, uint32_t to, uint32_t length)
{
    if (length > AMIGA_ADDRESS_MASK + 1) {
        amiga_fatal(m, "exec %s: %u bytes is more than the 16 MB address space", call, length);
        return;
    }
    m->cycles += (uint64_t)length * HLE_STEP_UNITS;
    uint8_t *src = ram_span(m, from, length);
    uint8_t *dst = ram_span(m, to, length);
    if (src && dst) {
        for (uint32_t i = 0; i < length; i++) dst[i] = src[i];
        return;
    }
    for (uint32_t i = 0; i < length; i++) hle_w8(m, to + i, hle_r8(m, from + i));
}

static uint32_t alloc_vec(Machine *m, uint32_t size, uint32_t flags)
{
    if (size > UINT32_MAX - 4) return 0;
    uint32_t block = hle_alloc(m, size + 4, flags, 0);
    if (!block) return 0;
    hle_w32(m, block, size + 4);
    return block + 4;
}

static uint32_t create_io_request(Machine *m, uint32_t port, uint32_t size)
{
    if (!port) return 0;
    uint32_t io = hle_alloc(m, size, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!io) return 0;
    hle_w32(m, io + MN_REPLYPORT, port);
    hle_w16(m, io + MN_LENGTH, (uint16_t)size);
    return io;
}

static uint32_t create_msg_port(Machine *m)
{
    uint32_t port = hle_alloc(m, MP_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!port) return 0;
    int32_t bit = hle_exec_alloc_signal(m, -1);
    if (bit < 0) {
        hle_free(m, port, MP_SIZE);
        return 0;
    }
    hle_init_port(m, port, PA_SIGNAL, (uint8_t)bit, this_task(m));
    return port;
}

// ---------------------------------------------------------------------------
// Signals and Wait.

int32_t hle_exec_alloc_signal(Machine *m, int32_t number)
{
    uint32_t task = this_task(m);
    uint32_t allocated = hle_r32(m, task + TC_SIGALLOC);
    int32_t chosen = -1;
    if (number < 0) {
        for (int32_t bit = 31; bit >= 0 && chosen < 0; bit--)
            if (!(allocated & (1u << bit))) chosen = bit;
    } else if (number < 32 && !(allocated & (1u << number))) {
        chosen = number;
    }
    if (chosen < 0) return -1;
    hle_w32(m, task + TC_SIGALLOC, allocated | 1u << chosen);
    hle_w32(m, task + TC_SIGRECVD, hle_r32(m, task + TC_SIGRECVD) & ~(1u << chosen));
    return chosen;
}

void hle_exec_free_signal(Machine *m, uint32_t number)
{
    if (number > 31) return;
    uint32_t task = this_task(m);
    hle_w32(m, task + TC_SIGALLOC, hle_r32(m, task + TC_SIGALLOC) & ~(1u << number));
}

int hle_wait(Machine *m, uint32_t mask, uint32_t port, uint32_t ioreq)
{
    uint32_t task = this_task(m);
    uint32_t received = hle_r32(m, task + TC_SIGRECVD) & mask;
    if (!port && !ioreq && received) {
        hle_w32(m, task + TC_SIGRECVD, hle_r32(m, task + TC_SIGRECVD) & ~received);
        m->cpu.d[0] = received;
        return 0;
    }
    if (!(mask & hle_r32(m, task + TC_SIGALLOC))) {
        amiga_fatal(m, "Wait(0x%08X) on signals that are not allocated", mask);
        return 0;
    }
    if ((int8_t)hle_r8(m, exec_field(EB_IDNESTCNT)) >= 0) {
        amiga_fatal(m, "Wait(0x%08X) with interrupts disabled", mask);
        return 0;
    }
    HleState *h = &m->hle;
    h->wait_mask = mask;
    h->wait_port = port;
    h->wait_io = ioreq;
    hle_w32(m, task + TC_SIGWAIT, mask);
    m->cpu.pc = entry(HLE_ENTRY_WAIT);
    return 1;
}

int hle_exec_wait_step(Machine *m)
{
    HleState *h = &m->hle;
    uint32_t task = this_task(m);
    uint32_t signals = hle_r32(m, task + TC_SIGRECVD);
    uint32_t received = signals & h->wait_mask;
    if (!received) return 1;
    hle_w32(m, task + TC_SIGRECVD, signals & ~received);
    uint32_t result = received;
    if (h->wait_port) {
        uint32_t first = hle_r32(m, h->wait_port + MP_MSGLIST + LH_HEAD);
        if (hle_r32(m, first + LN_SUCC) == 0) return 1;
        result = first;
        h->wait_port = 0;
    }
    hle_w32(m, task + TC_SIGWAIT, 0);
    m->cpu.d[0] = result;
    if (h->wait_io) {
        if (hle_r8(m, h->wait_io + LN_TYPE) != NT_REPLYMSG) return 1;
        m->cpu.d[0] = (uint32_t)hle_exec_io_done(m, h->wait_io);
        h->wait_io = 0;
    }
    hle_rts(m);
    return 0;
}

// ---------------------------------------------------------------------------
// Messages and device I/O.

void hle_reply_msg(Machine *m, uint32_t message)
{
    uint32_t port = hle_r32(m, message + MN_REPLYPORT);
    if (!port) {
        hle_w8(m, message + LN_TYPE, NT_FREEMSG);
        return;
    }
    hle_w8(m, message + LN_TYPE, NT_REPLYMSG);
    hle_put_msg(m, port, message);
}

static void put_msg(Machine *m, uint32_t port, uint32_t message)
{
    if (hle_dos_packet(m, port, message)) return;  // a drive handler took it
    hle_w8(m, message + LN_TYPE, NT_MESSAGE);
    hle_put_msg(m, port, message);
}

static int wait_port(Machine *m, uint32_t port)
{
    uint32_t first = hle_r32(m, port + MP_MSGLIST + LH_HEAD);
    if (hle_r32(m, first + LN_SUCC) != 0) {
        m->cpu.d[0] = first;
        return 0;
    }
    return hle_wait(m, signal_mask(hle_r8(m, port + MP_SIGBIT)), port, 0);
}

static void add_port(Machine *m, uint32_t port)
{
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_enqueue(m, exec_field(EB_PORTLIST), port);
}

static const DeviceRoute *device_route(uint32_t device)
{
    for (const DeviceRoute &route : device_routes)
        if (route.base == (device & AMIGA_ADDRESS_MASK)) return &route;
    return nullptr;
}

int hle_begin_io(Machine *m, uint32_t ioreq)
{
    uint32_t device = hle_r32(m, ioreq + IO_DEVICE);
    const DeviceRoute *route = device_route(device);
    if (!route || !route->io) {
        amiga_fatal(m, "I/O on device 0x%06X, which this runtime does not provide", device & AMIGA_ADDRESS_MASK);
        return -1;
    }
    int result = route->io(m, ioreq);
    if (result < 0) return -1;
    if (result == 0) return 0;
    if (hle_r8(m, ioreq + IO_FLAGS) & IOF_QUICK) return 1;
    hle_reply_msg(m, ioreq);
    return 1;
}

// Unlike ReplyMsg, the devices' own BeginIO marks a request replied even
// when it has no reply port.
void hle_device_begin_io(Machine *m, uint32_t ioreq, HleDeviceIo io)
{
    if (io(m, ioreq) <= 0) return;  // stopped, or queued: the device replies later
    if (hle_r8(m, ioreq + IO_FLAGS) & IOF_QUICK) return;
    hle_w8(m, ioreq + LN_TYPE, NT_REPLYMSG);
    uint32_t port = hle_r32(m, ioreq + MN_REPLYPORT);
    if (port) hle_put_msg(m, port, ioreq);
}

int32_t hle_exec_io_done(Machine *m, uint32_t ioreq)
{
    uint32_t port = hle_r32(m, ioreq + MN_REPLYPORT);
    if (port && !(hle_r8(m, ioreq + IO_FLAGS) & IOF_QUICK)) {
        if (find_node(m, port + MP_MSGLIST, [&](uint32_t node) { return node == ioreq; })) hle_remove(m, ioreq);
    }
    return (int8_t)hle_r8(m, ioreq + IO_ERROR);
}

int hle_wait_io(Machine *m, uint32_t ioreq)
{
    if ((hle_r8(m, ioreq + IO_FLAGS) & IOF_QUICK) || hle_r8(m, ioreq + LN_TYPE) == NT_REPLYMSG) {
        m->cpu.d[0] = (uint32_t)hle_exec_io_done(m, ioreq);
        return 0;
    }
    uint32_t port = hle_r32(m, ioreq + MN_REPLYPORT);
    if (!port) {
        amiga_fatal(m, "WaitIO(0x%06X) on a request with no reply port", ioreq & AMIGA_ADDRESS_MASK);
        return 0;
    }
    return hle_wait(m, signal_mask(hle_r8(m, port + MP_SIGBIT)), 0, ioreq);
}

static int do_io(Machine *m, uint32_t ioreq)
{
    hle_w8(m, ioreq + IO_FLAGS, IOF_QUICK);
    int result = hle_begin_io(m, ioreq);
    if (result < 0) return 0;
    if (result == 0) return hle_wait_io(m, ioreq);
    hle_w8(m, ioreq + LN_TYPE, NT_REPLYMSG);
    m->cpu.d[0] = (uint32_t)(int32_t)(int8_t)hle_r8(m, ioreq + IO_ERROR);
    return 0;
}

static void abort_io(Machine *m, uint32_t ioreq)
{
    const DeviceRoute *route = device_route(hle_r32(m, ioreq + IO_DEVICE));
    if (route && route->abort) route->abort(m, ioreq);
    m->cpu.d[0] = 0;
}

// Devices open without a call: io_Device and io_Unit are filled in here.
static void open_device(Machine *m)
{
    CpuState *c = &m->cpu;
    const uint32_t name = c->a[0], unit = c->d[0], ioreq = c->a[1];
    uint32_t base = 0;
    uint32_t io_unit = 0;
    if (!hle_strcmp(m, name, "trackdisk.device") && unit < (uint32_t)HLE_DRIVES) {
        base = HLE_TRACKDISK_BASE;
        io_unit = hle_td_units[unit];
    } else if (!hle_strcmp(m, name, "input.device") && unit == 0) {
        // Events start from the mouse as it is now, with nothing accumulated.
        InputState *in = &m->hle.input;
        in->input_open = 1;
        in->last_x = (uint8_t)m->paula.mouse_x;
        in->last_y = (uint8_t)m->paula.mouse_y;
        in->last_left = m->paula.mouse_left;
        in->last_right = m->paula.mouse_right;
        base = HLE_INPUT_BASE;
    } else if (!hle_strcmp(m, name, "audio.device") && device_route(HLE_AUDIO_BASE)->open) {
        c->d[0] = (uint32_t)(int32_t)(int8_t)device_route(HLE_AUDIO_BASE)->open(m, ioreq);
        return;
    } else if (!hle_strcmp(m, name, "timer.device") && hle_timer_open(m, unit)) {
        base = HLE_TIMER_BASE;
        io_unit = unit;
    } else if (!hle_strcmp(m, name, "keyboard.device") && unit == 0) {
        base = HLE_KEYBOARD_BASE;
    }
    if (!base) {
        char text[64];
        hle_name(m, name, text);
        amiga_fatal(m, "OpenDevice(\"%s\", unit %u) is not implemented", text, unit);
        return;
    }
    hle_w32(m, ioreq + IO_DEVICE, base);
    hle_w32(m, ioreq + IO_UNIT, io_unit);
    hle_w8(m, ioreq + IO_ERROR, 0);
    add_open_count(m, base, 1);
    c->d[0] = 0;
}

// ---------------------------------------------------------------------------
// Libraries.

// The stub libraries made so far; the count may come from a state file.
static uint32_t stub_count(const HleState *h)
{
    return h->stub_count < (uint32_t)HLE_STUB_MAX ? h->stub_count : (uint32_t)HLE_STUB_MAX;
}

static bool is_stub(Machine *m, uint32_t library)
{
    uint32_t count = stub_count(&m->hle);
    for (uint32_t i = 0; i < count; i++)
        if (m->hle.stub_libs[i] == library) return true;
    return false;
}

// The version test and the call of the library's Open vector; the
// continuation puts the caller's A6 back and returns Open's D0.
static int call_open(Machine *m, uint32_t library, uint32_t version, uint32_t caller_a6)
{
    CpuState *c = &m->cpu;
    if (hle_r16(m, library + LIB_VERSION) < version) {
        c->d[0] = 0;
        c->a[6] = caller_a6;
        return 0;
    }
    HleFrame f = {HLE_FRAME_LIBINIT, LIBINIT_STAGE_OPEN, 0, library, version, caller_a6, 0, 0, 0, 0};
    c->d[0] = version;
    c->a[6] = library;
    return hle_call(m, &f, library - 6) < 0 ? 0 : 1;
}

// A library that is not emulated: every call through its jump table stops
// the machine, naming it.
static int open_stub(Machine *m, uint32_t name_at)
{
    HleState *h = &m->hle;
    CpuState *c = &m->cpu;
    char name[64];
    hle_name(m, name_at, name);
    uint32_t count = stub_count(h);
    uint32_t base = 0;
    for (uint32_t i = 0; i < count && !base; i++) {
        uint32_t text = hle_r32(m, h->stub_libs[i] + LN_NAME);
        if (text && !hle_strcmp(m, text, name)) base = h->stub_libs[i];
    }
    if (!base) {
        if (count >= (uint32_t)HLE_STUB_MAX) {
            amiga_fatal(m, "OpenLibrary(\"%s\"): all %d stub libraries are in use", name, HLE_STUB_MAX);
            return 0;
        }
        uint32_t block = hle_alloc(m, STUB_NEGSIZE + LIB_SIZE + STUB_NAME_MAX, MEMF_PUBLIC | MEMF_CLEAR, 0);
        if (!block) {
            amiga_fatal(m, "OpenLibrary(\"%s\"): no memory for a stub library", name);
            return 0;
        }
        base = block + STUB_NEGSIZE;
        uint32_t id = HLE_ID_STUB_FIRST + count;
        hle_jump_table(m, base, STUB_NEGSIZE, id);
        hle_w8(m, base + LN_TYPE, NT_LIBRARY);
        hle_w32(m, base + LN_NAME, hle_string(m, base + LIB_SIZE, name));
        hle_w16(m, base + LIB_NEGSIZE, STUB_NEGSIZE);
        hle_w16(m, base + LIB_POSSIZE, LIB_SIZE);
        hle_add_tail(m, exec_field(EB_LIBLIST), base);
        h->stub_libs[count] = base;
        h->stub_count = count + 1;
        amiga_logf(m, "OpenLibrary(\"%s\"): not emulated; stub library %d, every call is fatal", name, (int)id);
    }
    add_open_count(m, base, 1);
    c->d[0] = base;
    return 0;
}

static int open_library(Machine *m, uint32_t name, uint32_t version)
{
    CpuState *c = &m->cpu;
    c->d[0] = 0;
    for (const BuiltinLibrary &lib : builtin_libraries) {
        if (hle_strcmp(m, name, lib.name)) continue;
        if (lib.base == HLE_DOS_BASE && !m->hle.dos.dos_up) continue;
        if (hle_r16(m, lib.base + LIB_VERSION) < version) return 0;
        add_open_count(m, lib.base, 1);
        c->d[0] = lib.base;
        return 0;
    }
    uint32_t found = find_node(m, exec_field(EB_LIBLIST), [&](uint32_t node) {
        uint32_t text = hle_r32(m, node + LN_NAME);
        return text != 0 && !is_stub(m, node) && same_string(m, text, name);
    });
    if (m->fatal) return 0;
    if (found) return call_open(m, found, version, c->a[6]);
    if (m->hle.dos.dos_up) {
        char text[64];
        hle_name(m, name, text);
        char path[80];
        snprintf(path, sizeof path, "LIBS:%s", text);
        uint32_t caller_a6 = c->a[6];
        uint32_t seglist = hle_dos_loadseg(m, path);
        if (m->fatal) return 0;
        if (seglist) {
            c->a[1] = name;
            c->d[0] = version;
            c->a[6] = caller_a6;
            return hle_exec_open_loaded(m, seglist);
        }
    }
    return open_stub(m, name);
}

// InitStruct: a stream of word-aligned commands that fill the structure at
// `base`. -1 when the machine stopped.
static int init_struct(Machine *m, uint32_t table, uint32_t base)
{
    uint32_t p = table;
    uint32_t dest = base;
    // The table ends at a 0 command; memory outside RAM reads as 0.
    for (;;) {
        if (!hle_step(m)) return -1;
        p = (p + 1) & ~1u;
        uint8_t command = hle_r8(m, p++);
        if (!command) return 0;
        uint32_t op = command >> 6;
        uint32_t size = (command >> 4) & 3;
        uint32_t count = (command & 15u) + 1;
        if (size == 3) {
            amiga_fatal(m, "InitStruct: source size 3 (exec would Alert)");
            return -1;
        }
        if (op == 2) {
            dest = base + hle_r8(m, p++);
        } else if (op == 3) {
            dest = base + ((uint32_t)hle_r8(m, p) << 16 | (uint32_t)hle_r8(m, p + 1) << 8 | hle_r8(m, p + 2));
            p += 3;
        }
        const uint32_t width = size == 0 ? 4 : size == 1 ? 2 : 1;
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; i++) {
            if (i == 0 || op != 1) {  // op 1 repeats its one item
                if (width > 1) p = (p + 1) & ~1u;
                value = width == 4 ? hle_r32(m, p) : width == 2 ? hle_r16(m, p) : hle_r8(m, p);
                p += width;
            }
            if (width == 4) hle_w32(m, dest, value);
            else if (width == 2) hle_w16(m, dest, (uint16_t)value);
            else hle_w8(m, dest, (uint8_t)value);
            dest += width;
        }
    }
}

// The first hunk's ROMTag: a 0x4AFC word followed by its own address, with a
// whole Resident before the hunk's end.
static uint32_t find_romtag(Machine *m, uint32_t seglist)
{
    uint32_t segment = seglist << 2;
    uint32_t block_size = hle_r32(m, segment - 4);
    uint32_t length = block_size > 8 ? block_size - 8 : 0;
    if (length > AMIGA_ADDRESS_MASK) length = AMIGA_ADDRESS_MASK;
    uint32_t data = segment + 4;
    for (uint32_t offset = 0; offset + RT_SIZE <= length && hle_step(m); offset += 2) {
        uint32_t at = data + offset;
        if (hle_r16(m, at) == RTC_MATCHWORD && hle_r32(m, at + RT_MATCHTAG) == at) return at;
    }
    return 0;
}

static int open_loaded(Machine *m, uint32_t name_at, uint32_t version, uint32_t caller_a6, uint32_t seglist)
{
    CpuState *c = &m->cpu;
    char name[64];
    hle_name(m, name_at, name);
    c->d[0] = 0;
    uint32_t tag = find_romtag(m, seglist);
    if (!tag) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): LIBS:%s has no ROMTag in its first hunk", name, name);
        return 0;
    }
    if (!(hle_r8(m, tag + RT_FLAGS) & RTF_AUTOINIT)) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): a ROMTag without RTF_AUTOINIT is not implemented", name);
        return 0;
    }
    uint32_t init = hle_r32(m, tag + RT_INIT);
    uint32_t data_size = hle_r32(m, init);
    uint32_t vectors = hle_r32(m, init + 4);
    uint32_t structure = hle_r32(m, init + 8);
    uint32_t routine = hle_r32(m, init + 12);

    // More vectors than chip RAM could hold jump entries for can only fail
    // the allocation, so the count stops there.
    const uint32_t vectors_max = AMIGA_CHIP_SIZE / 6;
    const bool relative = hle_r16(m, vectors) == 0xFFFF;
    uint32_t n = 0;
    if (relative)
        while (n < vectors_max && hle_r16(m, vectors + 2 + 2 * n) != 0xFFFF) n++;
    else
        while (n < vectors_max && hle_r32(m, vectors + 4 * n) != 0xFFFFFFFF) n++;
    uint64_t bytes = 6ull * n + data_size;
    uint32_t block = bytes <= UINT32_MAX ? hle_alloc(m, (uint32_t)bytes, MEMF_PUBLIC | MEMF_CLEAR, 0) : 0;
    if (!block) {
        amiga_fatal(m, "OpenLibrary(\"%s\"): no memory for the library", name);
        return 0;
    }
    uint32_t base = block + 6 * n;
    for (uint32_t k = 0; k < n; k++) {
        uint32_t target = relative ? vectors + (uint32_t)(int32_t)(int16_t)hle_r16(m, vectors + 2 + 2 * k)
                                   : hle_r32(m, vectors + 4 * k);
        hle_w16(m, base - 6 * (k + 1), JMP_ABS_L);
        hle_w32(m, base - 6 * (k + 1) + 2, target);
    }
    if (structure && init_struct(m, structure, base) < 0) return 0;
    hle_w16(m, base + LIB_NEGSIZE, (uint16_t)((6 * n) & 0xFFFE));
    hle_w16(m, base + LIB_POSSIZE, (uint16_t)data_size);
    if (!hle_r8(m, base + LN_TYPE)) hle_w8(m, base + LN_TYPE, hle_r8(m, tag + RT_TYPE));
    if (!hle_r32(m, base + LN_NAME)) hle_w32(m, base + LN_NAME, hle_r32(m, tag + RT_NAME));
    if (!hle_r16(m, base + LIB_VERSION)) hle_w16(m, base + LIB_VERSION, hle_r8(m, tag + RT_VERSION));
    if (!hle_r32(m, base + LIB_IDSTRING)) hle_w32(m, base + LIB_IDSTRING, hle_r32(m, tag + RT_IDSTRING));
    amiga_logf(m, "OpenLibrary(\"%s\"): loaded from LIBS:, version %u", name, hle_r16(m, base + LIB_VERSION));

    HleFrame f = {HLE_FRAME_LIBINIT, LIBINIT_STAGE_INIT, 0, base, version, caller_a6, 0, 0, 0, 0};
    c->d[0] = base;
    if (!routine) return hle_exec_lib_continue(m, &f);
    c->a[0] = seglist;
    c->a[6] = HLE_EXEC_BASE;
    return hle_call(m, &f, routine) < 0 ? 0 : 1;
}

int hle_exec_open_loaded(Machine *m, uint32_t seglist)
{
    const CpuState *c = &m->cpu;
    return open_loaded(m, c->a[1], c->d[0], c->a[6], seglist);
}

int hle_exec_lib_continue(Machine *m, const HleFrame *frame)
{
    if (frame->param == LIBINIT_STAGE_OPEN) {
        m->cpu.a[6] = frame->d1;
        return 0;
    }
    if (frame->param != LIBINIT_STAGE_INIT) return -1;
    uint32_t base = frame->node;
    if (m->cpu.d[0] == 0) {
        amiga_fatal(m, "OpenLibrary: the init routine of the library at 0x%06X failed", base & AMIGA_ADDRESS_MASK);
        return 0;
    }
    hle_w8(m, base + LN_TYPE, NT_LIBRARY);
    hle_enqueue(m, exec_field(EB_LIBLIST), base);
    return call_open(m, base, frame->d0, frame->d1);
}

static void set_function(Machine *m)
{
    CpuState *c = &m->cpu;
    const uint32_t library = c->a[1];
    const int16_t offset = (int16_t)c->a[0];
    const uint32_t slot = library + (uint32_t)(int32_t)offset;
    const uint32_t old = hle_r32(m, slot + 2);
    if (hle_r16(m, slot) != JMP_ABS_L || old == 0) {
        amiga_fatal(m, "exec SetFunction: library 0x%06X offset %d is not a JMP slot", library & AMIGA_ADDRESS_MASK,
                    (int)offset);
        return;
    }
    hle_w32(m, slot + 2, c->d[0]);
    hle_w8(m, library + LIB_FLAGS, hle_r8(m, library + LIB_FLAGS) | LIBF_CHANGED);
    c->d[0] = old;
}

static void open_resource(Machine *m, uint32_t name)
{
    uint32_t resource = find_name(m, exec_field(EB_RESOURCELIST), name);
    if (!resource) {
        char text[64];
        hle_name(m, name, text);
        amiga_fatal(m, "exec OpenResource(\"%s\"): the HLE has no such resource", text);
    }
    m->cpu.d[0] = resource;
}

static void find_resident(Machine *m, uint32_t name)
{
    if (!hle_strcmp(m, name, "dos.library")) {
        m->cpu.d[0] = HLE_DOS_ROMTAG;
        return;
    }
    char text[64];
    hle_name(m, name, text);
    amiga_fatal(m, "FindResident(\"%s\") is not implemented", text);
}

// ---------------------------------------------------------------------------
// Semaphores: with one task a semaphore is free or held by that task.

static void init_semaphore(Machine *m, uint32_t sem)
{
    for (uint32_t a = LN_PRI; a < SS_SIZE; a++) hle_w8(m, sem + a, 0);
    hle_w8(m, sem + LN_TYPE, NT_SIGNALSEM);
    hle_new_list(m, sem + SS_WAITQUEUE, 0);
    hle_w16(m, sem + SS_QUEUECOUNT, 0xFFFF);
}

static void obtain_semaphore(Machine *m, uint32_t sem)
{
    uint32_t owner = hle_r32(m, sem + SS_OWNER);
    uint32_t task = this_task(m);
    if (owner && owner != task) {
        amiga_fatal(m, "exec: semaphore 0x%06X is held by task 0x%06X; only one task runs", sem & AMIGA_ADDRESS_MASK,
                    owner & AMIGA_ADDRESS_MASK);
        return;
    }
    hle_w32(m, sem + SS_OWNER, task);
    hle_w16(m, sem + SS_NESTCOUNT, (uint16_t)(hle_r16(m, sem + SS_NESTCOUNT) + 1));
    hle_w16(m, sem + SS_QUEUECOUNT, (uint16_t)(hle_r16(m, sem + SS_QUEUECOUNT) + 1));
    m->cpu.d[0] = 1;
}

static void release_semaphore(Machine *m, uint32_t sem)
{
    uint16_t nest = (uint16_t)(hle_r16(m, sem + SS_NESTCOUNT) - 1);
    hle_w16(m, sem + SS_NESTCOUNT, nest);
    hle_w16(m, sem + SS_QUEUECOUNT, (uint16_t)(hle_r16(m, sem + SS_QUEUECOUNT) - 1));
    if (nest == 0) hle_w32(m, sem + SS_OWNER, 0);
}

// AddSemaphore's caller names the semaphore and gives its priority first, so
// those survive the initialisation: FindSemaphore looks it up by that name.
static void add_semaphore(Machine *m, uint32_t sem)
{
    uint8_t pri = hle_r8(m, sem + LN_PRI);
    uint32_t name = hle_r32(m, sem + LN_NAME);
    init_semaphore(m, sem);
    hle_w8(m, sem + LN_PRI, pri);
    hle_w32(m, sem + LN_NAME, name);
    hle_enqueue(m, exec_field(EB_SEMAPHORELIST), sem);
}

// ---------------------------------------------------------------------------
// Interrupts and processor state.

static uint32_t int_vector(uint32_t n)
{
    return exec_field(EB_INTVECTS) + IV_SIZE * n;
}

static void set_int_vector(Machine *m)
{
    CpuState *c = &m->cpu;
    uint32_t iv = int_vector(c->d[0] & 15);
    uint32_t is = c->a[1];
    uint32_t old = hle_r32(m, iv + IV_NODE);
    hle_w32(m, iv + IV_DATA, is ? hle_r32(m, is + IS_DATA) : 0);
    hle_w32(m, iv + IV_CODE, is ? hle_r32(m, is + IS_CODE) : 0);
    hle_w32(m, iv + IV_NODE, is);
    c->d[0] = old;
}

static void int_server(Machine *m, bool add)
{
    CpuState *c = &m->cpu;
    uint32_t n = c->d[0] & 15;
    uint32_t iv = int_vector(n);
    if (hle_r32(m, iv + IV_CODE) != entry(HLE_ENTRY_SERVER_CHAIN)) {
        amiga_fatal(m, "%sIntServer on interrupt %u, which has no server list", add ? "Add" : "Rem", n);
        return;
    }
    uint32_t list = hle_r32(m, iv + IV_DATA);
    if (add) {
        hle_enqueue(m, list, c->a[1]);
        custom_word(m, INTENA, (uint16_t)(SETCLR | 1u << n));
    } else {
        hle_remove(m, c->a[1]);
        if (list_empty(m, list)) custom_word(m, INTENA, (uint16_t)(1u << n));
    }
}

static void cause(Machine *m, uint32_t is)
{
    HleState *h = &m->hle;
    if (hle_r8(m, is + LN_TYPE) == NT_SOFTINT) return;
    if (h->soft_count >= (uint32_t)HLE_SOFT_MAX) {
        amiga_fatal(m, "more than %d software interrupts pending", HLE_SOFT_MAX);
        return;
    }
    hle_w8(m, is + LN_TYPE, NT_SOFTINT);
    h->soft_pending[h->soft_count++] = is;
    custom_word(m, INTREQ, SETCLR | INTF_SOFT);
}

static void disable(Machine *m)
{
    custom_word(m, INTENA, INTF_INTEN);
    hle_w8(m, exec_field(EB_IDNESTCNT), (uint8_t)(hle_r8(m, exec_field(EB_IDNESTCNT)) + 1));
}

static void enable(Machine *m)
{
    int8_t nest = (int8_t)(hle_r8(m, exec_field(EB_IDNESTCNT)) - 1);
    hle_w8(m, exec_field(EB_IDNESTCNT), (uint8_t)nest);
    if (nest < 0) custom_word(m, INTENA, SETCLR | INTF_INTEN);
}

static void task_nest(Machine *m, int delta)
{
    hle_w8(m, exec_field(EB_TDNESTCNT), (uint8_t)(hle_r8(m, exec_field(EB_TDNESTCNT)) + delta));
}

// Supervisor: the function runs in supervisor mode on a frame like the one a
// trap stacks, and leaves with RTE.
static int supervisor(Machine *m)
{
    CpuState *c = &m->cpu;
    uint32_t back = pop_return(m);
    uint16_t old_sr = interp_full_sr(m);
    interp_set_sr(m, (uint16_t)((old_sr | CPU_SR_S) & ~(CPU_SR_T1 | CPU_SR_T0)));
    c->a[7] -= 8;
    hle_w16(m, c->a[7], old_sr);
    hle_w32(m, c->a[7] + 2, back);
    hle_w16(m, c->a[7] + 6, FORMAT0_PRIVILEGE);
    c->pc = c->a[5];
    return 1;
}

// SuperState: the user stack goes on as the supervisor stack.
static int super_state(Machine *m)
{
    CpuState *c = &m->cpu;
    c->pc = pop_return(m);
    if (c->sr & CPU_SR_S) {
        c->d[0] = 0;
        return 1;
    }
    c->d[0] = c->other_sp;
    c->other_sp = c->a[7];
    c->sr |= CPU_SR_S;
    return 1;
}

// UserState: the stack in use becomes the user stack; D0 is the supervisor's.
static int user_state(Machine *m)
{
    CpuState *c = &m->cpu;
    c->pc = pop_return(m);
    c->sr &= (uint16_t)~CPU_SR_S;
    c->other_sp = c->d[0];
    return 1;
}

static void cache_control(Machine *m)
{
    CpuState *c = &m->cpu;
    uint32_t old = c->cacr;
    c->cacr = ((old & ~c->d[1]) | (c->d[0] & c->d[1])) & CACR_KEPT;
    c->d[0] = old;
}

// ---------------------------------------------------------------------------
// RawDoFmt.

namespace {

struct FmtText {
    char text[FMT_BUFFER];
    uint32_t length;  // at most FMT_BUFFER - 1: the rest is dropped
};

void fmt_put(FmtText *out, char ch)
{
    if (out->length < FMT_BUFFER - 1) out->text[out->length++] = ch;
}

void fmt_fill(FmtText *out, char ch, uint32_t count)
{
    for (; count && out->length < FMT_BUFFER - 1; count--) out->text[out->length++] = ch;
}

// One converted argument in its field: a right-justified field is padded on
// the left (numbers with the pad character, after a minus sign when it is
// '0'), a left-justified one on the right with spaces.
void fmt_field(FmtText *out, const char *item, uint32_t length, uint32_t width, bool left, char pad,
               bool number = false)
{
    uint32_t fill = width > length ? width - length : 0;
    if (left) {
        for (uint32_t i = 0; i < length; i++) fmt_put(out, item[i]);
        fmt_fill(out, ' ', fill);
        return;
    }
    if (number && pad == '0' && length && item[0] == '-') {
        fmt_put(out, '-');
        item++;
        length--;
    }
    fmt_fill(out, pad, fill);
    for (uint32_t i = 0; i < length; i++) fmt_put(out, item[i]);
}

bool is_digit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// A conversion's flags: %[-][0][width][.limit][l]type.
struct FmtFlags {
    bool left;
    char pad;
    uint32_t width;
    uint32_t limit;  // of a string's characters
    bool is_long;
};

// Reads the flags after a '%' at *p and steps *p past the type character.
// Returns the type, or 0 when the format ends inside the conversion.
char fmt_flags(Machine *m, uint32_t *p, FmtFlags *flags)
{
    flags->left = false;
    flags->pad = ' ';
    flags->width = 0;
    flags->limit = FMT_BUFFER;  // longer strings are cut by the buffer anyway
    flags->is_long = false;
    char ch = (char)hle_r8(m, (*p)++);
    if (ch == '-') {
        flags->left = true;
        ch = (char)hle_r8(m, (*p)++);
    }
    if (ch == '0') {
        flags->pad = '0';
        ch = (char)hle_r8(m, (*p)++);
    }
    for (; is_digit(ch); ch = (char)hle_r8(m, (*p)++))
        flags->width = flags->width < FMT_WIDTH_MAX ? flags->width * 10 + (uint32_t)(ch - '0') : flags->width;
    if (ch == '.') {
        uint32_t digits = 0;
        for (ch = (char)hle_r8(m, (*p)++); is_digit(ch); ch = (char)hle_r8(m, (*p)++))
            digits = digits < FMT_WIDTH_MAX ? digits * 10 + (uint32_t)(ch - '0') : digits;
        if (digits < flags->limit) flags->limit = digits;
    }
    if (ch == 'l') {
        flags->is_long = true;
        ch = (char)hle_r8(m, (*p)++);
    }
    return ch;
}

// %d, %u, %x, %X and %c: a word from the data stream, a long with 'l'.
void fmt_number(Machine *m, char type, const FmtFlags &flags, uint32_t *data, FmtText *out)
{
    uint32_t value = flags.is_long ? hle_r32(m, *data) : hle_r16(m, *data);
    *data += flags.is_long ? 4 : 2;
    char item[16];
    if (type == 'c') {
        item[0] = (char)value;
        fmt_field(out, item, 1, flags.width, flags.left, flags.pad);
        return;
    }
    if (type == 'd' && !flags.is_long) value = (uint32_t)(int32_t)(int16_t)value;
    const char *form = type == 'd' ? "%d" : type == 'u' ? "%u" : type == 'x' ? "%x" : "%X";
    int printed = type == 'd' ? snprintf(item, sizeof item, form, (int)(int32_t)value)
                              : snprintf(item, sizeof item, form, (unsigned)value);
    fmt_field(out, item, printed > 0 ? (uint32_t)printed : 0, flags.width, flags.left, flags.pad, true);
}

// %s, a C string, and %b, a BCPL string (a BPTR to a length byte and the
// characters), both cut to the limit.
void fmt_string(Machine *m, char type, const FmtFlags &flags, uint32_t *data, FmtText *out)
{
    char item[FMT_BUFFER];
    uint32_t n = 0;
    if (type == 's') {
        uint32_t text = hle_r32(m, *data);
        *data += 4;
        for (; n < flags.limit; n++) {
            item[n] = (char)hle_r8(m, text + n);
            if (!item[n]) break;
        }
    } else {
        uint32_t text = hle_r32(m, *data) << 2;
        *data += 4;
        uint32_t size = hle_r8(m, text);
        for (; n < size && n < flags.limit; n++) item[n] = (char)hle_r8(m, text + 1 + n);
    }
    fmt_field(out, item, n, flags.width, flags.left, ' ');
}

}  // namespace

uint32_t hle_fmt(Machine *m, uint32_t format, uint32_t data, uint32_t *length, uint32_t *next_data)
{
    FmtText out;
    out.length = 0;
    uint32_t p = format;
    for (;;) {
        char ch = (char)hle_r8(m, p++);
        if (!ch || !hle_step(m)) break;
        if (ch != '%') {
            fmt_put(&out, ch);
            continue;
        }
        FmtFlags flags;
        ch = fmt_flags(m, &p, &flags);
        if (!ch) break;  // the format ends inside a conversion
        switch (ch) {
        case 'd':
        case 'u':
        case 'x':
        case 'X':
        case 'c': fmt_number(m, ch, flags, &data, &out); break;
        case 's':
        case 'b': fmt_string(m, ch, flags, &data, &out); break;
        case '%': fmt_put(&out, '%'); break;
        default: amiga_fatal(m, "exec RawDoFmt: format type '%c' is not implemented", ch); return 0;
        }
    }
    uint32_t count = out.length + 1;
    uint32_t block = hle_alloc(m, count, MEMF_PUBLIC, 0);
    if (!block) {
        amiga_fatal(m, "exec RawDoFmt: no memory for %u characters", count);
        return 0;
    }
    for (uint32_t i = 0; i < out.length; i++) hle_w8(m, block + i, (uint8_t)out.text[i]);
    hle_w8(m, block + out.length, 0);
    *length = count;
    *next_data = data;
    return block;
}

// The frame of a RawDoFmt under way: param = the text block, detail = the
// index of the next character, node = the caller's A3, d0 = the character
// count (the NUL included), d1 = the data pointer to return, a0 = the
// output routine.
static int raw_do_fmt(Machine *m)
{
    CpuState *c = &m->cpu;
    if (!c->a[2]) {
        amiga_fatal(m, "exec RawDoFmt with no putChProc is not implemented");
        return 0;
    }
    uint32_t count = 0;
    uint32_t next = 0;
    uint32_t block = hle_fmt(m, c->a[0], c->a[1], &count, &next);
    if (!block) return 0;
    HleFrame f = {HLE_FRAME_FORMAT, block, 1, c->a[3], count, next, c->a[2], 0, 0, 0};
    c->d[0] = hle_r8(m, block);
    return hle_call(m, &f, c->a[2]) < 0 ? 0 : 1;
}

int hle_exec_fmt_continue(Machine *m, const HleFrame *frame)
{
    CpuState *c = &m->cpu;
    if (frame->detail < frame->d0) {
        HleFrame f = *frame;
        c->d[0] = hle_r8(m, f.param + f.detail);
        f.detail += 1;
        return hle_call(m, &f, f.a0) < 0 ? 0 : 1;
    }
    hle_free(m, frame->param, frame->d0);
    c->d[0] = frame->d1;
    c->a[3] = frame->node;
    return 0;
}

// ---------------------------------------------------------------------------
// The vectors.

int hle_exec_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    uint32_t *d = c->d;
    uint32_t *a = c->a;
    switch (offset) {
    // Memory.
    case LVO_ALLOC_MEM: d[0] = hle_alloc(m, d[0], d[1], 0); return 0;
    case LVO_ALLOC_ABS:  // address 0 lies below every MemHeader
        d[0] = a[1] ? hle_alloc(m, d[0], 0, a[1]) : 0;
        return 0;
    case LVO_FREE_MEM:
        if (a[1] && d[0]) hle_free(m, a[1], d[0]);
        return 0;
    case LVO_AVAIL_MEM: d[0] = avail_mem(m, d[1]); return 0;
    case LVO_FREE_ENTRY: free_entry(m, a[0]); return 0;
    case LVO_COPY_MEM: copy_mem(m, "CopyMem", a[0], a[1], d[0]); return 0;
    case LVO_COPY_MEM_QUICK: copy_mem(m, "CopyMemQuick", a[0], a[1], d[0]); return 0;
    case LVO_CREATE_IO_REQUEST: d[0] = create_io_request(m, a[0], d[0]); return 0;
    case LVO_CREATE_MSG_PORT: d[0] = create_msg_port(m); return 0;
    case LVO_ALLOC_VEC: d[0] = alloc_vec(m, d[0], d[1]); return 0;
    case LVO_FREE_VEC:
        if (a[1]) hle_free(m, a[1] - 4, hle_r32(m, a[1] - 4));
        return 0;

    // Lists.
    case LVO_INSERT: hle_insert_after(m, a[2] ? a[2] : a[0], a[1]); return 0;
    case LVO_ADD_HEAD: hle_insert_after(m, a[0], a[1]); return 0;
    case LVO_ADD_TAIL: hle_add_tail(m, a[0], a[1]); return 0;
    case LVO_REMOVE: hle_remove(m, a[1]); return 0;
    case LVO_REM_HEAD: d[0] = hle_rem_head(m, a[0]); return 0;
    case LVO_REM_TAIL: {
        uint32_t tail = hle_r32(m, a[0] + LH_TAILPRED);
        d[0] = 0;
        if (hle_r32(m, tail + LN_PRED) != 0) {
            hle_remove(m, tail);
            d[0] = tail;
        }
        return 0;
    }
    case LVO_ENQUEUE: hle_enqueue(m, a[0], a[1]); return 0;
    case LVO_FIND_NAME: d[0] = find_name(m, a[0], a[1]); return 0;

    // Tasks and signals.
    case LVO_FIND_TASK:
        if (a[1]) amiga_fatal(m, "FindTask by name is not implemented");
        else d[0] = this_task(m);
        return 0;
    case LVO_SET_TASK_PRI: {
        int8_t old = (int8_t)hle_r8(m, a[1] + LN_PRI);
        hle_w8(m, a[1] + LN_PRI, (uint8_t)d[0]);
        d[0] = (uint32_t)(int32_t)old;
        return 0;
    }
    case LVO_SET_SIGNAL: {
        uint32_t task = this_task(m);
        uint32_t old = hle_r32(m, task + TC_SIGRECVD);
        hle_w32(m, task + TC_SIGRECVD, (old & ~d[1]) | (d[0] & d[1]));
        d[0] = old;
        return 0;
    }
    case LVO_WAIT: return hle_wait(m, d[0], 0, 0);
    case LVO_SIGNAL: hle_w32(m, a[1] + TC_SIGRECVD, hle_r32(m, a[1] + TC_SIGRECVD) | d[0]); return 0;
    case LVO_ALLOC_SIGNAL: d[0] = (uint32_t)hle_exec_alloc_signal(m, (int8_t)d[0]); return 0;
    case LVO_FREE_SIGNAL: hle_exec_free_signal(m, d[0]); return 0;

    // Messages and ports.
    case LVO_ADD_PORT: add_port(m, a[1]); return 0;
    case LVO_REM_PORT: hle_remove(m, a[1]); return 0;
    case LVO_PUT_MSG: put_msg(m, a[0], a[1]); return 0;
    case LVO_GET_MSG: d[0] = hle_rem_head(m, a[0] + MP_MSGLIST); return 0;
    case LVO_REPLY_MSG: hle_reply_msg(m, a[1]); return 0;
    case LVO_WAIT_PORT: return wait_port(m, a[0]);
    case LVO_FIND_PORT: d[0] = find_name(m, exec_field(EB_PORTLIST), a[1]); return 0;

    // Device I/O.
    case LVO_OPEN_DEVICE: open_device(m); return 0;
    case LVO_CLOSE_DEVICE: return 0;
    case LVO_DO_IO: return do_io(m, a[1]);
    case LVO_SEND_IO:
        hle_w8(m, a[1] + IO_FLAGS, 0);
        hle_begin_io(m, a[1]);
        return 0;
    case LVO_CHECK_IO:
        d[0] = (hle_r8(m, a[1] + IO_FLAGS) & IOF_QUICK) || hle_r8(m, a[1] + LN_TYPE) == NT_REPLYMSG ? a[1] : 0;
        return 0;
    case LVO_WAIT_IO: return hle_wait_io(m, a[1]);
    case LVO_ABORT_IO: abort_io(m, a[1]); return 0;

    // Libraries and resources.
    case LVO_FIND_RESIDENT: find_resident(m, a[1]); return 0;
    case LVO_OLD_OPEN_LIBRARY: return open_library(m, a[1], 0);
    case LVO_OPEN_LIBRARY: return open_library(m, a[1], d[0]);
    case LVO_CLOSE_LIBRARY:
        if (a[1]) add_open_count(m, a[1], -1);
        return 0;
    case LVO_SET_FUNCTION: set_function(m); return 0;
    case LVO_OPEN_RESOURCE: open_resource(m, a[1]); return 0;
    case LVO_ALERT: amiga_fatal(m, "exec Alert(0x%08X)", d[7]); return 0;

    // Interrupts and processor state.
    case LVO_SUPERVISOR: return supervisor(m);
    case LVO_DISABLE: disable(m); return 0;
    case LVO_ENABLE: enable(m); return 0;
    case LVO_FORBID: task_nest(m, 1); return 0;
    case LVO_PERMIT: task_nest(m, -1); return 0;
    case LVO_SUPER_STATE: return super_state(m);
    case LVO_USER_STATE: return user_state(m);
    case LVO_SET_INT_VECTOR: set_int_vector(m); return 0;
    case LVO_ADD_INT_SERVER: int_server(m, true); return 0;
    case LVO_REM_INT_SERVER: int_server(m, false); return 0;
    case LVO_CAUSE: cause(m, a[1]); return 0;
    case LVO_CACHE_CLEAR_U:
    case LVO_CACHE_CLEAR_E: return 0;
    case LVO_CACHE_CONTROL: cache_control(m); return 0;

    // Semaphores.
    case LVO_INIT_SEMAPHORE: init_semaphore(m, a[0]); return 0;
    case LVO_OBTAIN_SEMAPHORE:
    case LVO_ATTEMPT_SEMAPHORE:
    case LVO_OBTAIN_SEMAPHORE_SHARED:
    case LVO_ATTEMPT_SEMAPHORE_SHARED: obtain_semaphore(m, a[0]); return 0;
    case LVO_RELEASE_SEMAPHORE: release_semaphore(m, a[0]); return 0;
    case LVO_FIND_SEMAPHORE: d[0] = find_name(m, exec_field(EB_SEMAPHORELIST), a[1]); return 0;
    case LVO_ADD_SEMAPHORE: add_semaphore(m, a[1]); return 0;
    case LVO_REM_SEMAPHORE: hle_remove(m, a[1]); return 0;

    // Formatting.
    case LVO_RAW_DO_FMT: return raw_do_fmt(m);

    default: return -1;
    }
}
