// The operating-system framework. There is no Kickstart ROM: the libraries
// exist as ordinary-looking structures in emulated memory whose jump tables
// lead into the trap range 0xF00000-0xF1FFFF. A PC there runs host code:
// a library call (id = bits 16-12, LVO = bits 11-0), an exception vector or
// one of the internal entries of id 15. Host code that has to run 68000 code
// (interrupt servers, handlers, software interrupts) pushes a continuation
// frame and the return address HLE_ENTRY_CONTINUE, where it picks up again.
#include "hle.h"

#include "amiga.h"
#include "boot.h"
#include "cia.h"
#include "custom_regs.h"
#include "hle_audio.h"
#include "hle_con.h"
#include "hle_disk.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "hle_gfx.h"
#include "hle_input.h"
#include "hle_intuition.h"
#include "hle_layers.h"
#include "hle_res.h"
#include "hle_timer.h"
#include "interp.h"
#include "mem.h"

#include <cstring>

// ---------------------------------------------------------------------------
// The library table.

namespace {

struct LibraryDef {
    const char *name;   // null: no library has this id
    uint32_t base;
    uint32_t name_copy; // where the name lives in emulated memory
    uint8_t type;
    uint16_t negsize;
    uint16_t possize;
    uint16_t version;
    uint16_t revision;
};

constexpr LibraryDef libraries[HLE_IDS] = {
    {"exec.library", HLE_EXEC_BASE, 0xC02C00, NT_LIBRARY, 810, 632, 39, 47},
    {"graphics.library", HLE_GFX_BASE, 0xC02C20, NT_LIBRARY, 1076, 497, 39, 89},
    {"trackdisk.device", HLE_TRACKDISK_BASE, 0xC02C40, NT_DEVICE, 36, 64, 0, 0},
    {"input.device", HLE_INPUT_BASE, 0xC02C60, NT_DEVICE, 36, 34, 0, 0},
    {"intuition.library", HLE_INTUITION_BASE, 0xC02C80, NT_LIBRARY, 828, 80, 39, 2084},
    {"dos.library", HLE_DOS_BASE, 0xC02CC0, NT_LIBRARY, 1044, 54, 39, 23},
    {"layers.library", HLE_LAYERS_BASE, 0xC04A20, NT_LIBRARY, 216, 34, 39, 61},
    {"audio.device", HLE_AUDIO_BASE, 0xC04A00, NT_DEVICE, 36, 34, 34, 0},
    {"expansion.library", HLE_EXPANSION_BASE, 0xC02CA0, NT_LIBRARY, 164, 390, 39, 7},
    {}, {}, {}, {}, {}, {},  // 9-14: stub libraries, made by OpenLibrary
    {},                      // 15: the internal block
    {"potgo.resource", HLE_POTGO_BASE, 0xC07300, NT_RESOURCE, 20, 42, 37, 0},
    {"ciaa.resource", HLE_CIAA_BASE, 0xC07320, NT_RESOURCE, 24, 136, 0, 0},
    {"ciab.resource", HLE_CIAB_BASE, 0xC07340, NT_RESOURCE, 24, 136, 0, 0},
    {"timer.device", HLE_TIMER_BASE, 0xC07360, NT_DEVICE, 68, 34, 39, 4},
    {"keyboard.device", HLE_KEYBOARD_BASE, 0xC07380, NT_DEVICE, 36, 34, 37, 12},
    {"utility.library", HLE_UTILITY_BASE, 0xC073C0, NT_LIBRARY, 296, 52, 39, 10},
    {"disk.resource", HLE_DISK_BASE, 0xC073A0, NT_RESOURCE, 36, 148, 0, 0},
};

// Host handlers of library ids 0-7; ids 16-31 all go to hle_res_call.
constexpr HleCall handlers[HLE_COUNTED_LIBS] = {
    hle_exec_call, hle_gfx_call, hle_td_call, hle_in_call,
    hle_int_call, hle_dos_call, hle_layers_call, hle_audio_call,
};

constexpr uint32_t LVO_COUNTED_MAX = 0x5FF;  // offsets above are never counted
constexpr uint32_t ENTRY_LAST = HLE_ENTRY_CON_REQUEST_PARK;
constexpr uint32_t VECTOR_AUTO1 = 25;        // level-1 autovector; 30 is level 6
constexpr uint32_t VECTOR_AUTO6 = 30;
constexpr uint32_t INTNUM_SOFTINT = 2;
constexpr uint32_t INTNUM_PORTS = 3;
constexpr uint32_t INTNUM_VERTB = 5;
constexpr uint32_t INTNUM_BLIT = 6;
constexpr uint32_t INTNUM_EXTER = 13;
constexpr uint32_t CIAA_ICR = 0xBFED01;
constexpr uint32_t CIAB_ICR = 0xBFDD00;

uint32_t entry(uint32_t offset)
{
    return HLE_INTERNAL_BASE + offset;
}

}  // namespace

const uint32_t hle_td_units[HLE_DRIVES] = {0xC02A80, 0xC02AC0, 0xC02B80, 0xC02BC0};
const uint8_t hle_server_bits[5] = {3, 4, 5, 13, 15};
const uint16_t hle_level_bits[7] = {0, 0x0007, 0x0008, 0x0070, 0x0780, 0x1800, 0x2000};

// The system copper list: no bitplanes, sprite 0 at 0xC80 and the others on
// the empty sprite, then after line 12 a jump to COP2LC, where LoadView puts
// the view's list; 0x474 ends the frame while no view is loaded.
const uint16_t hle_copinit[HLE_COPINIT_WORDS] = {
    BPL1PTH, 0x0000, BPL1PTL, 0x0000,
    SPR0PTH, 0x0000, SPR0PTL, HLE_SPRITE0,
    SPR0PTH + 4, 0x0000, SPR0PTL + 4, HLE_NULL_SPRITE,
    SPR0PTH + 8, 0x0000, SPR0PTL + 8, HLE_NULL_SPRITE,
    SPR0PTH + 12, 0x0000, SPR0PTL + 12, HLE_NULL_SPRITE,
    SPR0PTH + 16, 0x0000, SPR0PTL + 16, HLE_NULL_SPRITE,
    SPR0PTH + 20, 0x0000, SPR0PTL + 20, HLE_NULL_SPRITE,
    SPR0PTH + 24, 0x0000, SPR0PTL + 24, HLE_NULL_SPRITE,
    SPR0PTH + 28, 0x0000, SPR0PTL + 28, HLE_NULL_SPRITE,
    0x0C01, 0xFFFE,
    COPJMP2, 0x0000,
    0xFFFE, 0xFFFF,
    0xFFFF, 0xFFFE,
};

// ---------------------------------------------------------------------------
// Emulated memory. Everything goes through the CPU's bus, so a pointer the
// game handed us can never reach outside the emulated address space.

uint8_t hle_r8(Machine *m, uint32_t address) { return mem_read8(m, address); }
uint16_t hle_r16(Machine *m, uint32_t address) { return mem_read16(m, address); }
uint32_t hle_r32(Machine *m, uint32_t address) { return mem_read32(m, address); }
void hle_w8(Machine *m, uint32_t address, uint8_t value) { mem_write8(m, address, value); }
void hle_w16(Machine *m, uint32_t address, uint16_t value) { mem_write16(m, address, value); }
void hle_w32(Machine *m, uint32_t address, uint32_t value) { mem_write32(m, address, value); }

uint32_t hle_string(Machine *m, uint32_t address, const char *text)
{
    uint32_t a = address;
    do hle_w8(m, a++, (uint8_t)*text);
    while (*text++);
    return address;
}

void hle_name(Machine *m, uint32_t address, char buffer[64])
{
    int i = 0;
    for (; i < 63; i++) {
        char ch = (char)hle_r8(m, address + (uint32_t)i);
        if (!ch) break;
        buffer[i] = ch;
    }
    buffer[i] = 0;
}

int hle_strcmp(Machine *m, uint32_t address, const char *text)
{
    for (uint32_t i = 0;; i++) {
        if (hle_r8(m, address + i) != (uint8_t)text[i]) return 1;
        if (!text[i]) return 0;
    }
}

// ---------------------------------------------------------------------------
// exec lists.

void hle_new_list(Machine *m, uint32_t list, uint8_t type)
{
    hle_w32(m, list + LH_HEAD, list + LH_TAIL);
    hle_w32(m, list + LH_TAIL, 0);
    hle_w32(m, list + LH_TAILPRED, list + LH_HEAD);
    hle_w8(m, list + LH_TYPE, type);
    hle_w8(m, list + LH_TYPE + 1, 0);
}

void hle_insert_after(Machine *m, uint32_t pred, uint32_t node)
{
    uint32_t succ = hle_r32(m, pred + LN_SUCC);
    hle_w32(m, node + LN_SUCC, succ);
    hle_w32(m, node + LN_PRED, pred);
    hle_w32(m, succ + LN_PRED, node);
    hle_w32(m, pred + LN_SUCC, node);
}

// Links the node in before `at` (a node, or the list's tail).
static void insert_before(Machine *m, uint32_t at, uint32_t node)
{
    hle_insert_after(m, hle_r32(m, at + LN_PRED), node);
}

void hle_add_tail(Machine *m, uint32_t list, uint32_t node)
{
    insert_before(m, list + LH_TAIL, node);
}

void hle_remove(Machine *m, uint32_t node)
{
    uint32_t succ = hle_r32(m, node + LN_SUCC);
    uint32_t pred = hle_r32(m, node + LN_PRED);
    hle_w32(m, pred + LN_SUCC, succ);
    hle_w32(m, succ + LN_PRED, pred);
}

uint32_t hle_rem_head(Machine *m, uint32_t list)
{
    uint32_t node = hle_r32(m, list + LH_HEAD);
    if (hle_r32(m, node + LN_SUCC) == 0) return 0;
    hle_remove(m, node);
    return node;
}

void hle_enqueue(Machine *m, uint32_t list, uint32_t node)
{
    int8_t pri = (int8_t)hle_r8(m, node + LN_PRI);
    uint32_t at = hle_r32(m, list + LH_HEAD);
    for (uint32_t walked = 0;; walked++) {
        uint32_t succ = hle_r32(m, at + LN_SUCC);
        if (succ == 0 || (int8_t)hle_r8(m, at + LN_PRI) < pri) break;
        if (walked == HLE_LIST_WALK_MAX || !hle_step(m)) {
            amiga_fatal(m, "exec list at 0x%06X does not end within %u nodes", list & AMIGA_ADDRESS_MASK,
                        HLE_LIST_WALK_MAX);
            return;
        }
        at = succ;
    }
    insert_before(m, at, node);
}

void hle_init_port(Machine *m, uint32_t port, uint8_t flags, uint8_t sigbit, uint32_t task)
{
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_w8(m, port + MP_FLAGS, flags);
    hle_w8(m, port + MP_SIGBIT, sigbit);
    hle_w32(m, port + MP_SIGTASK, task);
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
}

void hle_put_msg(Machine *m, uint32_t port, uint32_t message)
{
    hle_add_tail(m, port + MP_MSGLIST, message);
    if ((hle_r8(m, port + MP_FLAGS) & PF_ACTION) != PA_SIGNAL) return;
    uint32_t task = hle_r32(m, port + MP_SIGTASK);
    if (!task) return;
    // As on the 68000, a signal number of 32 or more makes an empty mask.
    uint8_t bit = hle_r8(m, port + MP_SIGBIT);
    uint32_t mask = bit < 32 ? 1u << bit : 0;
    hle_w32(m, task + TC_SIGRECVD, hle_r32(m, task + TC_SIGRECVD) | mask);
}

// ---------------------------------------------------------------------------
// Libraries.

void hle_jump_table(Machine *m, uint32_t base, uint32_t negsize, uint32_t id)
{
    for (uint32_t n = 6; n <= negsize; n += 6) {
        hle_w16(m, base - n, JMP_ABS_L);
        hle_w32(m, base - n + 2, HLE_TRAP_BASE + id * 0x1000 + n);
    }
}

void hle_make_library(Machine *m, uint32_t id)
{
    const LibraryDef &lib = libraries[id];
    uint32_t b = lib.base;
    hle_w8(m, b + LN_TYPE, lib.type);
    hle_w32(m, b + LN_NAME, lib.name_copy);
    hle_w16(m, b + LIB_NEGSIZE, lib.negsize);
    hle_w16(m, b + LIB_POSSIZE, lib.possize);
    hle_w16(m, b + LIB_VERSION, lib.version);
    hle_w16(m, b + LIB_REVISION, lib.revision);
    hle_jump_table(m, b, lib.negsize, id);
}

const char *hle_library_name(Machine *m, uint32_t id, char buffer[64])
{
    const char *name = id < HLE_IDS && libraries[id].name ? libraries[id].name : "unknown library";
    uint32_t slot = id - HLE_ID_STUB_FIRST;
    if (id >= HLE_ID_STUB_FIRST && id < HLE_ID_INTERNAL && slot < m->hle.stub_count) {
        uint32_t text = hle_r32(m, m->hle.stub_libs[slot] + LN_NAME);
        if (text) {
            hle_name(m, text, buffer);
            return buffer;
        }
    }
    return name;
}

// ---------------------------------------------------------------------------
// Calls into 68000 code and the way back.

void hle_rts(Machine *m)
{
    m->cpu.pc = hle_r32(m, m->cpu.a[7]);
    m->cpu.a[7] += 4;
}

int hle_call(Machine *m, const HleFrame *frame, uint32_t address)
{
    HleState *h = &m->hle;
    if (h->frame_depth >= (uint32_t)HLE_FRAMES_MAX) {
        amiga_fatal(m, "HLE continuation stack overflow");
        return -1;
    }
    h->frames[h->frame_depth++] = *frame;
    m->cpu.a[7] -= 4;
    hle_w32(m, m->cpu.a[7], entry(HLE_ENTRY_CONTINUE));
    m->cpu.pc = address;
    return 0;
}

int hle_call_interrupt(Machine *m, const HleFrame *frame, uint32_t is_data, uint32_t code)
{
    CpuState *c = &m->cpu;
    c->a[1] = is_data;
    c->a[5] = code;
    c->a[0] = HLE_CUSTOM;
    c->a[6] = HLE_EXEC_BASE;
    c->d[1] = (uint32_t)(m->paula.intena & m->paula.intreq);
    return hle_call(m, frame, code);
}

// Calls the Interrupt node with its own is_Data and is_Code.
static void call_node(Machine *m, const HleFrame *frame, uint32_t node)
{
    hle_call_interrupt(m, frame, hle_r32(m, node + IS_DATA), hle_r32(m, node + IS_CODE));
}

static HleFrame frame_here(Machine *m, uint32_t kind, uint32_t param, uint32_t detail, uint32_t node)
{
    const CpuState *c = &m->cpu;
    return HleFrame{kind, param, detail, node, c->d[0], c->d[1], c->a[0], c->a[1], c->a[5], c->a[6]};
}

static void restore_registers(Machine *m, const HleFrame *frame)
{
    CpuState *c = &m->cpu;
    c->d[0] = frame->d0;
    c->d[1] = frame->d1;
    c->a[0] = frame->a0;
    c->a[1] = frame->a1;
    c->a[5] = frame->a5;
    c->a[6] = frame->a6;
}

// RTE: SR, PC and the format word from the stack. Format 0 is what
// interrupts and traps stack here; a throwaway frame (format 1, stacked by an
// interrupt taken with M set) only supplies SR, which selects the stack the
// real frame is on.
static void exception_return(Machine *m)
{
    CpuState *c = &m->cpu;
    uint16_t format = hle_r16(m, c->a[7] + 6) >> 12;
    if (format == 1) {
        uint16_t sr = hle_r16(m, c->a[7]);
        c->a[7] += 8;
        interp_set_sr(m, sr);
        format = hle_r16(m, c->a[7] + 6) >> 12;
    }
    uint16_t sr = hle_r16(m, c->a[7]);
    uint32_t pc = hle_r32(m, c->a[7] + 2);
    c->a[7] += 8;
    if (format != 0) amiga_fatal(m, "RTE from a format %u stack frame is not implemented", (unsigned)format);
    interp_set_sr(m, sr);
    c->pc = pc;
}

static void clear_intreq(Machine *m, uint32_t bit)
{
    hle_w16(m, HLE_CUSTOM + INTREQ, (uint16_t)(1u << (bit & 15)));
}

static void call_input_handler(Machine *m, const HleFrame *frame, uint32_t events)
{
    call_node(m, frame, frame->node);
    m->cpu.a[0] = events;
}

void hle_end(Machine *m, const HleFrame *frame)
{
    InputState *in = &m->hle.input;
    if (in->taken == 0 && hle_input_pending(m)) {
        in->taken = in->queued;
        HleFrame f = *frame;
        f.kind = HLE_FRAME_INPUT;
        f.node = hle_r32(m, HLE_INPUT_HANDLERS + LH_HEAD);
        call_input_handler(m, &f, HLE_INPUT_EVENTS);
        return;
    }
    restore_registers(m, frame);
    exception_return(m);
}

// Each handler passes on, in D0, the event list the next one gets; a handler
// that passes nothing ends the chain.
static void input_step(Machine *m, HleFrame f)
{
    uint32_t events = m->cpu.d[0];
    uint32_t next = hle_r32(m, f.node + LN_SUCC);
    if (events != 0 && next != 0 && hle_r32(m, next + LN_SUCC) != 0) {
        f.node = next;
        call_input_handler(m, &f, events);
        return;
    }
    hle_input_take(m);
    restore_registers(m, &f);
    exception_return(m);
}

void hle_next_soft(Machine *m, const HleFrame *frame)
{
    HleState *h = &m->hle;
    uint32_t count = h->soft_count < (uint32_t)HLE_SOFT_MAX ? h->soft_count : (uint32_t)HLE_SOFT_MAX;
    if (count == 0) {
        h->soft_count = 0;
        hle_end(m, frame);
        return;
    }
    // Oldest first; exec's software-interrupt priorities are not consulted.
    uint32_t node = h->soft_pending[0];
    memmove(&h->soft_pending[0], &h->soft_pending[1], (count - 1) * sizeof h->soft_pending[0]);
    h->soft_pending[count - 1] = 0;
    h->soft_count = count - 1;
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    HleFrame f = *frame;
    f.kind = HLE_FRAME_SOFTINT;
    f.node = node;
    call_node(m, &f, node);
}

// A server that returns with Z set lets the chain go on to the next one.
static void server_step(Machine *m, HleFrame f)
{
    uint32_t next = hle_r32(m, f.node + LN_SUCC);
    if (m->cpu.z && next != 0 && hle_r32(m, next + LN_SUCC) != 0) {
        f.node = next;
        call_node(m, &f, next);
        return;
    }
    clear_intreq(m, f.detail);
    hle_end(m, &f);
}

// ---------------------------------------------------------------------------
// Interrupts.

static void interrupt(Machine *m, uint32_t level)
{
    uint16_t intena = m->paula.intena;
    uint16_t pending = (uint16_t)(intena & m->paula.intreq & hle_level_bits[level]);
    if (pending == 0 || !(intena & INTF_INTEN)) {
        exception_return(m);
        return;
    }
    // Within a level the highest bit goes first: BLIT before VERTB before
    // COPER, SOFTINT before DSKBLK before TBE.
    uint32_t n = INTNUM_EXTER;
    if (!(pending & 0xE000))
        while (!(pending & (1u << n))) n--;
    uint32_t vector = HLE_EXEC_BASE + EB_INTVECTS + IV_SIZE * n;
    uint32_t data = hle_r32(m, vector + IV_DATA);
    uint32_t code = hle_r32(m, vector + IV_CODE);
    HleFrame f = frame_here(m, HLE_FRAME_INTERRUPT, level, n, 0);

    if (code == 0 && n == INTNUM_SOFTINT) {
        clear_intreq(m, n);
        f.kind = HLE_FRAME_SOFTINT;
        hle_next_soft(m, &f);
    } else if (code == entry(HLE_ENTRY_SERVER_CHAIN)) {
        uint32_t node = hle_r32(m, data + LH_HEAD);
        if (hle_r32(m, node + LN_SUCC) == 0) {
            clear_intreq(m, n);
            hle_end(m, &f);
            return;
        }
        f.kind = HLE_FRAME_SERVER;
        f.node = node;
        call_node(m, &f, node);
    } else if (code == 0) {
        clear_intreq(m, n);
        hle_end(m, &f);
    } else {
        // A handler of its own clears its INTREQ bit itself.
        hle_call_interrupt(m, &f, data, code);
    }
}

// Serves the CIA's pending bits one owner at a time; the owners the host
// serves itself need no 68000 call.
static void icr_serve(Machine *m, uint32_t cia, uint32_t bits)
{
    uint32_t owner = hle_res_icr_next(m, (int)cia, &bits);
    if (!owner) {
        m->cpu.z = 1;
        hle_rts(m);
        return;
    }
    HleFrame f = {HLE_FRAME_ICR, cia, bits, 0, 0, 0, 0, 0, 0, 0};
    call_node(m, &f, owner);
}

void hle_icr_server(Machine *m, int cia)
{
    const CiaState *chip = cia ? &m->cia_b : &m->cia_a;
    uint8_t mask = chip->icr_mask;
    uint32_t bits = hle_r8(m, cia ? CIAB_ICR : CIAA_ICR) & mask & CIA_ICR_ALL;  // the read clears the flags
    icr_serve(m, cia ? 1 : 0, bits);
}

// ---------------------------------------------------------------------------
// The dispatcher.

// Routines of the other libraries reached through an internal entry. A
// negative result means the entry has nothing behind it. A waiting routine's
// result is the dispatcher's (1 = still parked); any other routine follows
// the library handlers: 0 = return to the caller, positive = the PC is set.
static int entry_result(Machine *m, uint32_t offset, int result)
{
    if (result >= 0) return result;
    amiga_fatal(m, "jump to internal HLE entry 0x%03X", offset);
    return 0;
}

static int entry_call(Machine *m, uint32_t offset, int result)
{
    if (result < 0) return entry_result(m, offset, result);
    if (result == 0) hle_rts(m);
    return 0;
}

// A continuation of another library: negative = it cannot continue this kind;
// 0 = done, return to the caller; positive = it has set the PC.
static void continued(Machine *m, const HleFrame *frame, int result)
{
    if (result < 0) amiga_fatal(m, "bad HLE frame kind %d", (int)frame->kind);
    else if (result == 0) hle_rts(m);
}

static void continue_frame(Machine *m)
{
    HleState *h = &m->hle;
    if (h->frame_depth == 0) {
        amiga_fatal(m, "HLE continuation reached with nothing to continue");
        return;
    }
    uint32_t depth = h->frame_depth < (uint32_t)HLE_FRAMES_MAX ? h->frame_depth : (uint32_t)HLE_FRAMES_MAX;
    HleFrame f = h->frames[depth - 1];
    h->frame_depth = depth - 1;
    switch (f.kind) {
    case HLE_FRAME_INTERRUPT: hle_end(m, &f); break;
    case HLE_FRAME_SERVER: server_step(m, f); break;
    case HLE_FRAME_SOFTINT: hle_next_soft(m, &f); break;
    case HLE_FRAME_INPUT: input_step(m, f); break;
    case HLE_FRAME_LIBINIT: continued(m, &f, hle_exec_lib_continue(m, &f)); break;
    case HLE_FRAME_ICR: icr_serve(m, f.param & 1, f.detail & CIA_ICR_ALL); break;
    case HLE_FRAME_REQUEST: continued(m, &f, hle_dos_request_done(m, &f)); break;
    case HLE_FRAME_FORMAT: continued(m, &f, hle_exec_fmt_continue(m, &f)); break;
    case HLE_FRAME_RUN: continued(m, &f, hle_dos_run_done(m, &f)); break;
    default: amiga_fatal(m, "bad HLE frame kind %d", (int)f.kind); break;
    }
}

// The vertical-blank server of graphics.library, first on the VERTB chain.
static void vblank(Machine *m)
{
    hle_gfx_vblank(m);
    hle_input_vblank(m);
    hle_int_vblank(m);
    hle_timer_vblank(m);
    hle_con_vblank(m);
    m->cpu.z = 1;
    hle_rts(m);
}

static int timed_wait(Machine *m, uint32_t target)
{
    if ((int32_t)(m->frame_count - target) < 0) return 1;
    hle_rts(m);
    return 0;
}

static int exception(Machine *m, uint32_t vector)
{
    if (vector >= VECTOR_AUTO1 && vector <= VECTOR_AUTO6) {
        interrupt(m, vector - 24);
        return 0;
    }
    uint32_t sp = m->cpu.a[7];
    amiga_fatal(m, "unhandled exception %d, stacked SR 0x%04X PC 0x%06X", (int)vector, hle_r16(m, sp),
                hle_r32(m, sp + 2) & AMIGA_ADDRESS_MASK);
    return 0;
}

static int internal(Machine *m, uint32_t offset)
{
    if (offset < HLE_ENTRY_BOOT_RETURN) return exception(m, offset / 4);
    if (offset > ENTRY_LAST || offset % 4) return entry_result(m, offset, -1);
    switch (offset) {
    case HLE_ENTRY_BOOT_RETURN: return entry_call(m, offset, boot_return(m));
    case HLE_ENTRY_WAIT_TOF: return timed_wait(m, m->hle.tof_target);
    case HLE_ENTRY_CONTINUE: continue_frame(m); return 0;
    case HLE_ENTRY_VBLANK: vblank(m); return 0;
    case HLE_ENTRY_CIAA_SERVER: hle_icr_server(m, CIA_A); return 0;
    case HLE_ENTRY_CIAB_SERVER: hle_icr_server(m, CIA_B); return 0;
    case HLE_ENTRY_DOS_BOOT: return entry_call(m, offset, hle_dos_boot(m));
    case HLE_ENTRY_CLI_RETURN: return entry_call(m, offset, hle_dos_cli_return(m));
    case HLE_ENTRY_DELAY: return timed_wait(m, m->hle.dos.delay_target);
    case HLE_ENTRY_WAIT: return entry_result(m, offset, hle_exec_wait_step(m));
    case HLE_ENTRY_INTUITION_INPUT: hle_int_input(m); hle_rts(m); return 0;
    case HLE_ENTRY_AUDIO_INT: hle_audio_interrupt(m, (int)(m->cpu.a[1] & 3)); hle_rts(m); return 0;
    case HLE_ENTRY_KEYBOARD: hle_input_key(m, m->cia_a.sdr); hle_rts(m); return 0;
    case HLE_ENTRY_NOP: hle_rts(m); return 0;
    case HLE_ENTRY_CON_PARK: return entry_result(m, offset, hle_con_park(m));
    case HLE_ENTRY_CON_REQUEST_PARK: return entry_result(m, offset, hle_con_request_park(m));
    default: return entry_result(m, offset, -1);  // the server-chain marker is never run
    }
}

static int library_call(Machine *m, uint32_t id, uint32_t offset)
{
    // Counted before the call, so a call that fails is counted too.
    if (id < (uint32_t)HLE_COUNTED_LIBS && offset <= LVO_COUNTED_MAX) m->hle.lvo_calls[id][offset / 6] += 1;
    int result = -1;
    if (id < (uint32_t)HLE_COUNTED_LIBS) result = handlers[id](m, offset);
    else if (id >= HLE_ID_POTGO) result = hle_res_call(m, id, offset);
    if (result < 0) {
        char buffer[64];
        amiga_fatal(m, "%s LVO -%u (0x%03X) is not implemented, called from 0x%06X", hle_library_name(m, id, buffer),
                    offset, offset, hle_r32(m, m->cpu.a[7]) & AMIGA_ADDRESS_MASK);
    } else if (result == 0) {
        hle_rts(m);
    }
    return 0;
}

uint32_t hle_call_count(const Machine *m, uint32_t id, uint32_t offset)
{
    if (id >= (uint32_t)HLE_COUNTED_LIBS || offset > LVO_COUNTED_MAX) return 0;
    return m->hle.lvo_calls[id][offset / 6];
}

bool hle_step(Machine *m)
{
    if (m->fatal) return false;
    if (++m->hle_steps <= HLE_CALL_STEPS_MAX) return true;
    amiga_fatal(m, "an operating-system call took more than %u steps through guest memory", HLE_CALL_STEPS_MAX);
    return false;
}

int hle_dispatch(Machine *m)
{
    m->hle_steps = 0;
    uint32_t pc = m->cpu.pc & AMIGA_ADDRESS_MASK;
    uint32_t id = (pc >> 12) & 31;
    uint32_t offset = pc & 0xFFF;
    int result = id == HLE_ID_INTERNAL ? internal(m, offset) : library_call(m, id, offset);
    m->cycles += m->hle_steps * HLE_STEP_UNITS;
    return result;
}

// ---------------------------------------------------------------------------
// The boot image.

static void build_names_and_vectors(Machine *m)
{
    for (const LibraryDef &lib : libraries)
        if (lib.name) hle_string(m, lib.name_copy, lib.name);
    // Every vector of the 68020 leads into the internal block, where only
    // the interrupt autovectors are served.
    hle_w32(m, 4, HLE_EXEC_BASE);
    for (uint32_t offset = 8; offset <= 0xFC; offset += 4) hle_w32(m, offset, entry(offset));
}

// The 24 words from SoftVer through MaxExtMem plus ChkSum sum to 0xFFFF.
static void exec_checksum(Machine *m)
{
    uint32_t sum = 0;
    for (uint32_t a = EB_SOFTVER; a < EB_CHKSUM; a += 2) sum += hle_r16(m, HLE_EXEC_BASE + a);
    hle_w16(m, HLE_EXEC_BASE + EB_CHKSUM, (uint16_t)~sum);
}

static void build_exec(Machine *m)
{
    const uint32_t b = HLE_EXEC_BASE;
    hle_make_library(m, HLE_ID_EXEC);
    hle_w8(m, b + LIB_FLAGS, 4);  // LIBF_SUMUSED
    hle_w16(m, b + LIB_OPENCNT, 2);
    hle_w32(m, b + EB_CHKBASE, ~b);
    hle_w32(m, b + EB_SYSSTKUPPER, HLE_SSP_TOP);
    hle_w32(m, b + EB_SYSSTKLOWER, HLE_SSP_BOTTOM);
    hle_w32(m, b + EB_MAXLOCMEM, AMIGA_CHIP_SIZE);
    hle_w32(m, b + EB_MAXEXTMEM, 0);
    hle_w32(m, b + EB_THISTASK, HLE_BOOT_TASK);
    hle_w16(m, b + EB_QUANTUM, 16);
    hle_w8(m, b + EB_IDNESTCNT, 0xFF);
    hle_w8(m, b + EB_TDNESTCNT, 0xFF);
    hle_w16(m, b + EB_ATTNFLAGS, 0x0003);  // 68010, 68020
    hle_w32(m, b + EB_TASKSIGALLOC, 0xFFFF);
    hle_w16(m, b + EB_TASKTRAPALLOC, 0x8000);
    hle_w8(m, b + EB_VBLANKFREQ, 50);
    hle_w8(m, b + EB_POWERFREQ, 50);
    hle_new_list(m, b + EB_MEMLIST, NT_MEMORY);
    hle_new_list(m, b + EB_RESOURCELIST, NT_RESOURCE);
    hle_new_list(m, b + EB_DEVICELIST, NT_DEVICE);
    hle_new_list(m, b + EB_INTRLIST, NT_INTERRUPT);
    hle_new_list(m, b + EB_LIBLIST, NT_LIBRARY);
    hle_new_list(m, b + EB_PORTLIST, NT_MSGPORT);
    hle_new_list(m, b + EB_TASKREADY, NT_TASK);
    hle_new_list(m, b + EB_TASKWAIT, NT_TASK);
    hle_new_list(m, b + EB_SEMAPHORELIST, NT_SIGNALSEM);
    exec_checksum(m);
    hle_add_tail(m, b + EB_LIBLIST, b);
}

static void build_expansion(Machine *m)
{
    hle_make_library(m, HLE_ID_EXPANSION);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, HLE_EXPANSION_BASE);
    m->hle.stub_libs[0] = HLE_EXPANSION_BASE;
    m->hle.stub_count = 1;
}

static uint32_t int_vector(uint32_t n)
{
    return HLE_EXEC_BASE + EB_INTVECTS + IV_SIZE * n;
}

static uint32_t server_list(uint32_t n)
{
    for (uint32_t k = 0; k < sizeof hle_server_bits; k++)
        if (hle_server_bits[k] == n) return HLE_SERVER_LISTS + 16 * k;
    return 0;
}

static void build_int_vectors(Machine *m)
{
    for (uint8_t n : hle_server_bits) {
        uint32_t list = server_list(n);
        hle_new_list(m, list, NT_INTERRUPT);
        hle_w32(m, int_vector(n) + IV_DATA, list);
        hle_w32(m, int_vector(n) + IV_CODE, entry(HLE_ENTRY_SERVER_CHAIN));
    }
    hle_w32(m, int_vector(INTNUM_BLIT) + IV_DATA, HLE_GFX_BASE);  // no code: cleared and left
}

static void build_boot_task(Machine *m)
{
    hle_w8(m, HLE_BOOT_TASK + LN_TYPE, NT_TASK);
    hle_w8(m, HLE_BOOT_TASK + TC_STATE, TS_RUN);
    hle_w32(m, HLE_BOOT_TASK + TC_SIGALLOC, 0xFFFF);
}

static void build_graphics(Machine *m)
{
    const uint32_t b = HLE_GFX_BASE;
    hle_make_library(m, HLE_ID_GFX);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, b);
    hle_w32(m, b + GB_COPINIT, HLE_COPINIT);
    hle_w16(m, b + GB_DISPLAYFLAGS, 0x14);  // PAL, REALLY_PAL
    hle_w16(m, b + GB_MAXDISPLAYROW, 0);
    hle_w16(m, b + GB_MAXDISPLAYCOLUMN, 455);
    hle_w16(m, b + GB_NORMALDISPLAYROWS, 256);
    hle_w16(m, b + GB_NORMALDISPLAYCOLUMNS, 640);
    hle_w16(m, b + GB_NORMALDPMX, 1226);
    hle_w16(m, b + GB_NORMALDPMY, 1299);
    hle_w16(m, b + GB_MICROSPERLINE, 16285);
    hle_w16(m, b + GB_MINDISPLAYCOLUMN, 93);
    hle_w8(m, b + GB_CHIPREVBITS0, 0x13);
    for (uint32_t i = 0; i < HLE_COPINIT_WORDS; i++) hle_w16(m, HLE_COPINIT + 2 * i, hle_copinit[i]);
    static const uint16_t null_sprite[4] = {0xFE00, 0xFF00, 0x0000, 0x0000};
    for (uint32_t i = 0; i < 4; i++) hle_w16(m, HLE_NULL_SPRITE + 2 * i, null_sprite[i]);
    // The copper starts each frame at the system list; until a view is
    // loaded, its jump to COP2LC lands on the list's own end.
    hle_w32(m, HLE_CUSTOM + COP1LCH, HLE_COPINIT);
    hle_w32(m, HLE_CUSTOM + COP2LCH, HLE_COPPER_BLANK);
}

static void build_interrupt(Machine *m, uint32_t node, int8_t pri, uint32_t is_data, uint32_t code)
{
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    hle_w8(m, node + LN_PRI, (uint8_t)pri);
    hle_w32(m, node + IS_DATA, is_data);
    hle_w32(m, node + IS_CODE, code);
}

static void build_servers(Machine *m)
{
    uint32_t vbsrv = HLE_GFX_BASE + GB_VBSRV;
    build_interrupt(m, vbsrv, 10, HLE_GFX_BASE, entry(HLE_ENTRY_VBLANK));
    hle_enqueue(m, server_list(INTNUM_VERTB), vbsrv);
    build_interrupt(m, HLE_CIAA_SERVER, 0, 0, entry(HLE_ENTRY_CIAA_SERVER));
    hle_enqueue(m, server_list(INTNUM_PORTS), HLE_CIAA_SERVER);
    build_interrupt(m, HLE_CIAB_SERVER, 0, 0, entry(HLE_ENTRY_CIAB_SERVER));
    hle_enqueue(m, server_list(INTNUM_EXTER), HLE_CIAB_SERVER);
}

static void build_input(Machine *m)
{
    hle_make_library(m, HLE_ID_INPUT);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_INPUT_BASE);
    hle_new_list(m, HLE_INPUT_HANDLERS, NT_INTERRUPT);
}

// Each unit is a MsgPort with the drive's disk-change counter at +60.
static void build_trackdisk(Machine *m)
{
    hle_make_library(m, HLE_ID_TRACKDISK);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_TRACKDISK_BASE);
    for (int i = 0; i < HLE_DRIVES; i++) {
        uint32_t unit = hle_td_units[i];
        hle_w8(m, unit + LN_TYPE, NT_MSGPORT);
        hle_new_list(m, unit + MP_MSGLIST, NT_MESSAGE);
        hle_w32(m, unit + TD_UNIT_CHANGES, m->hle.td_change_count[i]);
    }
}

static void build_intuition(Machine *m)
{
    hle_make_library(m, HLE_ID_INTUITION);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, HLE_INTUITION_BASE);
}

static void build_boot_request(Machine *m)
{
    const uint32_t port = HLE_BOOT_PORT;
    hle_init_port(m, port, PA_SIGNAL, 0, HLE_BOOT_TASK);
    const uint32_t io = HLE_BOOT_IOREQ;
    hle_w8(m, io + LN_TYPE, NT_REPLYMSG);
    hle_w32(m, io + MN_REPLYPORT, port);
    hle_w16(m, io + MN_LENGTH, IOTD_SIZE);
    hle_w32(m, io + IO_DEVICE, HLE_TRACKDISK_BASE);
    hle_w32(m, io + IO_UNIT, hle_td_units[0]);
}

void hle_build(Machine *m)
{
    build_names_and_vectors(m);
    build_exec(m);
    build_expansion(m);
    build_int_vectors(m);
    build_boot_task(m);
    build_graphics(m);
    build_servers(m);
    build_input(m);
    build_trackdisk(m);
    hle_layers_build(m);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, HLE_LAYERS_BASE);
    hle_audio_build(m);
    build_intuition(m);
    hle_int_build(m);
    hle_res_build(m);
    build_boot_request(m);
    hle_dos_build(m);
    hle_mem_init(m);
}
