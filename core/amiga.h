// The whole emulated machine in one plain record, and the core's diagnostics.
//
// An A1200-class Amiga: 68EC020, AGA chip set, 2 MB chip RAM, 512 KB slow RAM,
// PAL, no Kickstart ROM. The record is flat so it can be zeroed, copied section
// by section into a save state and cleared section by section on reset; the
// only pointers in it are the disk-image slots (buffers the front end owns)
// and the log sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "blitter.h"
#include "cia.h"
#include "copper.h"
#include "denise.h"
#include "disk.h"
#include "hle.h"
#include "paula.h"

inline constexpr uint32_t AMIGA_CHIP_SIZE = 0x200000;   // chip RAM 0x000000-0x1FFFFF
inline constexpr uint32_t AMIGA_SLOW_BASE = 0xC00000;
inline constexpr uint32_t AMIGA_SLOW_SIZE = 0x80000;    // slow RAM 0xC00000-0xC7FFFF
inline constexpr uint32_t AMIGA_ADDRESS_MASK = 0xFFFFFF;  // the 24-bit bus
inline constexpr int AMIGA_ROLES = 8;          // disk-image roles the runtime holds
inline constexpr int AMIGA_DRIVES = DISK_DRIVES;  // DF0-DF3
inline constexpr uint32_t AMIGA_ADF_SIZE = 901120;  // 80 cylinders x 2 heads x 11 x 512
inline constexpr int AMIGA_LOADS_MAX = 4096;   // trackdisk load log entries
inline constexpr int AMIGA_KEY_RING = 64;      // pending key events, one slot always free
inline constexpr int AMIGA_HACKS_MAX = 16;
inline constexpr uint32_t AMIGA_HOOK_BITS = (AMIGA_CHIP_SIZE + AMIGA_SLOW_SIZE) / 2;  // one per even RAM address
inline constexpr int AMIGA_MSG_MAX = 512;      // formatted log and fatal lines, NUL included
inline constexpr int AMIGA_LOG_KEYS = 128;     // keys remembered by amiga_log_once
// The words the blitter and disk DMA may move in one frame, each transfer
// being done at once: 32 of the largest blits, many times what the chip bus
// carries in a frame. A program starting transfers faster than that would
// hold the host inside the frame; it stops the machine instead.
inline constexpr uint32_t AMIGA_FRAME_BURST_MAX = 0x200000;

// Key classes for amiga_log_once: the class in the top bits, a detail below.
inline constexpr uint32_t LOG_KEY_UNMAPPED_READ = 0x20000000;   // + 4 KB page
inline constexpr uint32_t LOG_KEY_UNMAPPED_WRITE = 0x30000000;  // + 4 KB page
inline constexpr uint32_t LOG_KEY_ODD_ACCESS = 0x40000000;
inline constexpr uint32_t LOG_KEY_CUSTOM_READ = 0x50000000;     // + register
inline constexpr uint32_t LOG_KEY_CUSTOM_WRITE = 0x60000000;    // + register
inline constexpr uint32_t LOG_KEY_COPPER = 0x70000000;          // + register
inline constexpr uint32_t LOG_KEY_DISPLAY = 0x80000000;         // 0x80000000-0x96000000
inline constexpr uint32_t LOG_KEY_BLITTER = 0xA0000000;
inline constexpr uint32_t LOG_KEY_AUDIO = 0xB0000000;
inline constexpr uint32_t LOG_KEY_GRAPHICS = 0xC0000000;        // 0xC0000000-0xC1000000
inline constexpr uint32_t LOG_KEY_CONSOLE = 0xD0000000;         // + character
inline constexpr uint32_t LOG_KEY_DISK = 0xD1000000;            // and 0xD2000000
inline constexpr uint32_t LOG_KEY_INPUT = 0xE0000000;           // 0xE0000000-0xE1000000
inline constexpr uint32_t LOG_KEY_TIMER = 0xE8000000;

// Status register bits.
inline constexpr uint16_t CPU_SR_T1 = 0x8000;     // trace every instruction
inline constexpr uint16_t CPU_SR_T0 = 0x4000;     // trace changes of flow
inline constexpr uint16_t CPU_SR_S = 0x2000;      // supervisor
inline constexpr uint16_t CPU_SR_M = 0x1000;      // master stack
inline constexpr uint16_t CPU_SR_IMASK = 0x0700;  // interrupt mask I2-I0
inline constexpr int CPU_SR_IMASK_SHIFT = 8;
inline constexpr uint16_t CPU_SR_SYSTEM = CPU_SR_T1 | CPU_SR_T0 | CPU_SR_S | CPU_SR_M | CPU_SR_IMASK;

// The 68EC020's registers while the interpreter is not running: all of its
// state, so that a saved machine, or a second machine in the same process,
// runs on exactly as it stood.
//
// Of the three stack pointers, a[7] is the one in use; other_sp is the user
// stack pointer in supervisor mode and, in user mode, the one supervisor mode
// would use (the master stack pointer while M is set, else the interrupt
// stack pointer); msp holds the supervisor stack pointer that M does not
// select (the master one while M is clear, the normal case).
struct CpuState {
    uint32_t d[8];
    uint32_t a[8];
    uint32_t other_sp;
    uint16_t sr;          // only T1, T0, S, M and I2-I0 (CPU_SR_SYSTEM); interp_full_sr adds the flags
    uint8_t x;            // condition codes, each 0 or 1
    uint8_t n;
    uint8_t z;
    uint8_t v;
    uint8_t c;
    uint32_t pc;
    uint32_t msp;
    uint32_t vbr;         // vector base register
    uint32_t cacr;        // cache control register
    uint8_t sfc;          // function code registers, 0-7
    uint8_t dfc;
    uint8_t stopped;      // nonzero while in STOP, until an interrupt
    uint8_t ipl_seen;     // interrupt level seen at the previous instruction boundary
    uint8_t halted;       // nonzero after a double fault, until a boot or reset
};
static_assert(sizeof(CpuState) == 100, "CPU block layout is part of the save state");

// A disk image attached by role. The front end owns the buffers.
struct RoleSlot {
    const uint8_t *data;  // AMIGA_ADF_SIZE bytes, null = no image
    uint8_t *writable;    // the same buffer when it may be written, else null
    uint8_t dirty;        // changed since it was attached
    uint32_t crc;         // of a read-only image, taken when it was attached (states carry it); else 0
};

struct HostPointer {
    int32_t valid;
    int32_t x;
    int32_t y;
    int32_t dx;
    int32_t dy;
};

using AmigaLogFn = void (*)(const char *line);

struct Machine {
    uint8_t chip[AMIGA_CHIP_SIZE];
    uint8_t slow[AMIGA_SLOW_SIZE];  // directly after chip: one 2,621,440-byte RAM array
    CpuState cpu;
    uint64_t cycles;        // CPU time in scheduler units
    uint64_t insns;         // instructions executed (and hook-replaced ones)
    uint64_t done;          // how far the chips have been run, in units
    uint32_t frame_count;   // vertical blanks so far
    uint32_t in_step;       // 1 while the interpreter executes one instruction
    uint8_t half_cycle;     // odd CPU cycle carried to the next instruction
    uint8_t booted;         // the operating system has been built
    uint8_t resync;         // a chip register was accessed: the chips' next event may have moved
    CopperState copper;
    DeniseState denise;
    BlitState blit;
    PaulaState paula;
    CiaState cia_a;
    CiaState cia_b;
    FloppyState floppy;
    HleState hle;
    RoleSlot roles[AMIGA_ROLES];
    int8_t drive_role[AMIGA_DRIVES];  // role in DF0-DF3, -1 = empty
    LoadEntry loads[AMIGA_LOADS_MAX];
    uint32_t load_count;
    uint32_t load_reads;
    uint32_t disk_accesses;  // every disk access the machine performs
    int32_t mix_left;        // audio mix since the last output frame
    int32_t mix_right;
    int32_t mix_count;
    int32_t lowpass[4];      // left stage 1, 2, right stage 1, 2
    uint8_t keys[AMIGA_KEY_RING];  // bit 7 = released, bits 6-0 = raw key code
    uint32_t key_head;       // next to be read by CIA-A
    uint32_t key_tail;       // next to be written
    uint32_t sprites_on;     // 1 = sprites are drawn
    uint32_t cursor_hide;    // 1 while the host shows its own pointer
    uint32_t cursor_host;
    HostPointer host_pointer;
    uint32_t hack_value[AMIGA_HACKS_MAX];  // 0 = off
    uint8_t hack_state[AMIGA_HACKS_MAX];
    uint32_t hook_count;
    uint32_t hook_bits[AMIGA_HOOK_BITS / 32];
    uint32_t frame[FRAME_HEIGHT][FRAME_WIDTH];  // 0x00RRGGBB
    uint32_t fatal;          // latched; nothing clears it
    char fatal_msg[AMIGA_MSG_MAX];
    uint32_t hle_steps;      // steps the current operating-system call has taken (hle_step); not saved
    uint32_t burst_frame;    // the frame burst_words counts; not saved
    uint32_t burst_words;    // words moved at once by DMA in it (amiga_dma_burst); not saved
    // Chip RAM [watch_lo, watch_hi) that the copper reads before the CPU next
    // stops for the chips (sched_horizon): a CPU write there first brings the
    // chips up to the writing instruction. Not saved.
    uint32_t watch_lo;
    uint32_t watch_hi;
    // While the CPU runs a slice, the time of the chips' next event
    // (sched_horizon): until then catching up changes no register the CPU
    // reads. 0 outside a slice. Not saved.
    uint64_t horizon;
    uint32_t log_keys[AMIGA_LOG_KEYS];  // in the order they were first seen
    uint32_t log_key_count;
    // Open-addressed index over log_keys: 1 + a position, 0 = free. An entry
    // at or past log_key_count counts as free.
    uint8_t log_index[2 * AMIGA_LOG_KEYS];
    AmigaLogFn log_fn;       // null = silent
};

// Plain data: zeroed with memset, copied byte for byte into save states.
static_assert(std::is_trivially_copyable_v<Machine> && std::is_standard_layout_v<Machine>);

// Chip and slow RAM form one array: index = address for chip RAM,
// address - 0xC00000 + 0x200000 for slow RAM.
static_assert(offsetof(Machine, slow) == offsetof(Machine, chip) + AMIGA_CHIP_SIZE);

// Save-state arithmetic: a 44-byte header, 23 sections of 16-byte headers
// and the fields' bytes.
static_assert(44 + 23 * 16 + sizeof(Machine::chip) + sizeof(Machine::slow) + sizeof(Machine::cpu) +
                  sizeof(Machine::cycles) + sizeof(Machine::insns) + sizeof(Machine::done) +
                  sizeof(Machine::frame_count) + sizeof(Machine::copper) + sizeof(Machine::denise) +
                  sizeof(Machine::blit) + sizeof(Machine::paula) + sizeof(Machine::cia_a) +
                  sizeof(Machine::cia_b) + sizeof(Machine::floppy) + sizeof(Machine::hle) +
                  sizeof(Machine::drive_role) + sizeof(Machine::loads) + sizeof(Machine::load_count) +
                  sizeof(Machine::load_reads) + sizeof(Machine::keys) + sizeof(Machine::key_head) +
                  sizeof(Machine::key_tail) + sizeof(Machine::frame) ==
              4265124, "save-state size");

extern Machine machine;

// Zeroes the whole record, turns sprites on and empties all drives.
Machine *amiga_init(Machine *m);

// Runs one frame: until the vertical blank that completes it has been
// processed. Returns the fatal latch (0 = fine).
int amiga_run_frame(Machine *m);
// Attaches a disk image (AMIGA_ADF_SIZE bytes, or null for none) to a role
// 0-7; with `writable` nonzero the machine may write it.
void amiga_attach(Machine *m, unsigned role, uint8_t *data, int writable);

// Returns a role's writable buffer when the machine has written it since the
// last call (or since it was attached), and clears that mark; else null.
// The front end writes such a buffer back to its file.
uint8_t *amiga_take_dirty(Machine *m, int role);

// What the front end reads of the machine between frames.
//
// The run's counters: the end-of-run statistics and the frame number of the
// front end's messages.
struct AmigaCounters {
    uint32_t frames;         // vertical blanks
    uint64_t instructions;   // executed (and hook-replaced) instructions
    uint64_t cycles;         // CPU time in scheduler units
    uint32_t load_reads;     // trackdisk reads
    uint32_t loads;          // distinct reads in the load log
    uint32_t disk_accesses;  // every disk access, by any path
};
AmigaCounters amiga_counters(const Machine *m);
// Whether the operating system has been built (a boot has happened).
bool amiga_booted(const Machine *m);
// The latched fatal error's text, or null while there is none.
const char *amiga_fatal_text(const Machine *m);
// The role in a drive; -1 when it is empty or there is no such drive.
int amiga_drive_role(const Machine *m, int drive);
// Whether a role has an image attached.
bool amiga_has_image(const Machine *m, int role);

// The audio output ring (PAULA_RING stereo frames at 48,000 Hz) and how many
// frames the machine has written to it so far (frame n at n mod PAULA_RING).
const PaulaFrame *amiga_audio_out(const Machine *m, uint32_t *count);

// Host input, fed between frames by the front end and by scripts.
// Queues a key event (raw code, bit 7 set when released); a full ring drops it.
void amiga_key(Machine *m, int code, int released);
// Moves the mouse counters (wrapping at 256) and sets the buttons.
void amiga_mouse(Machine *m, int dx, int dy, int left, int right);
// Sets joystick port (port & 1): up/down and left/right pairs cancel out.
void amiga_joystick(Machine *m, int port, uint8_t bits);

#if defined(__GNUC__)
#define AMIGA_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define AMIGA_PRINTF(fmt, args)
#endif

// Formats one line (truncated to 511 characters) and hands it to log_fn.
void amiga_logf(Machine *m, const char *format, ...) AMIGA_PRINTF(2, 3);
// True when `key` has not been reported yet, and notes it while the key table
// has room; once it is full every new key is new each time. Hot paths test
// this before formatting: a variadic call costs more than the lookup.
bool amiga_log_key_new(Machine *m, uint32_t key);
// Reports at most once per key (as amiga_log_key_new decides).
void amiga_log_once(Machine *m, uint32_t key, const char *format, ...) AMIGA_PRINTF(3, 4);
// Latches the first fatal error; later ones are dropped. Does not log.
void amiga_fatal(Machine *m, const char *format, ...) AMIGA_PRINTF(2, 3);
// Counts `words` that `what` ("blitter", "disk DMA") moves at once. False,
// with the machine stopped, once the frame's transfers exceed
// AMIGA_FRAME_BURST_MAX: the transfer must not run.
bool amiga_dma_burst(Machine *m, uint32_t words, const char *what);
// CRC-32 (IEEE 802.3, reflected 0xEDB88320); 0 for an empty buffer.
uint32_t amiga_crc32(const void *bytes, size_t length);
