// The operating-system emulation's state and the trap range its library
// vectors lead into. Everything the emulated system builds lives in emulated
// memory; what it must remember on the host side is `HleState`, one block of
// the machine record, saved whole with the machine.
#pragma once

#include <cstdint>

// The trap range: a PC here runs host code instead of 68000 code. Library id
// = bits 16-12, vector offset (the LVO's magnitude) = bits 11-0.
inline constexpr uint32_t HLE_TRAP_BASE = 0xF00000;
inline constexpr uint32_t HLE_TRAP_LIMIT = 0xF1FFFF;
inline constexpr uint32_t HLE_INTERNAL_BASE = 0xF0F000;  // id 15: vectors, then internal entries

// Internal entries (PC = HLE_INTERNAL_BASE + offset).
inline constexpr uint32_t HLE_ENTRY_BOOT_RETURN = 0x400;
inline constexpr uint32_t HLE_ENTRY_SERVER_CHAIN = 0x404;
inline constexpr uint32_t HLE_ENTRY_WAIT_TOF = 0x408;
inline constexpr uint32_t HLE_ENTRY_CONTINUE = 0x40C;
inline constexpr uint32_t HLE_ENTRY_VBLANK = 0x410;
inline constexpr uint32_t HLE_ENTRY_CIAA_SERVER = 0x414;
inline constexpr uint32_t HLE_ENTRY_CIAB_SERVER = 0x418;
inline constexpr uint32_t HLE_ENTRY_DOS_BOOT = 0x41C;
inline constexpr uint32_t HLE_ENTRY_CLI_RETURN = 0x420;
inline constexpr uint32_t HLE_ENTRY_DELAY = 0x424;
inline constexpr uint32_t HLE_ENTRY_WAIT = 0x428;
inline constexpr uint32_t HLE_ENTRY_INTUITION_INPUT = 0x42C;
inline constexpr uint32_t HLE_ENTRY_AUDIO_INT = 0x430;
inline constexpr uint32_t HLE_ENTRY_KEYBOARD = 0x434;
inline constexpr uint32_t HLE_ENTRY_NOP = 0x438;
inline constexpr uint32_t HLE_ENTRY_CON_PARK = 0x43C;
inline constexpr uint32_t HLE_ENTRY_CON_REQUEST_PARK = 0x440;

// Continuation frame kinds.
inline constexpr uint32_t HLE_FRAME_INTERRUPT = 0;
inline constexpr uint32_t HLE_FRAME_SERVER = 1;
inline constexpr uint32_t HLE_FRAME_SOFTINT = 2;
inline constexpr uint32_t HLE_FRAME_INPUT = 3;
inline constexpr uint32_t HLE_FRAME_LIBINIT = 4;
inline constexpr uint32_t HLE_FRAME_ICR = 5;
inline constexpr uint32_t HLE_FRAME_REQUEST = 6;
inline constexpr uint32_t HLE_FRAME_FORMAT = 7;
inline constexpr uint32_t HLE_FRAME_RUN = 8;

// Fixed limits of the state below.
inline constexpr int HLE_FRAMES_MAX = 8;       // nested host-to-68000 calls
inline constexpr int HLE_SOFT_MAX = 16;        // queued software interrupts
inline constexpr int HLE_COUNTED_LIBS = 8;     // library ids 0-7 have call counters
inline constexpr int HLE_COUNTED_LVOS = 256;   // vectors 6..0x5FF, by LVO / 6
inline constexpr int HLE_STUB_MAX = 7;         // stub library ids 8-14
inline constexpr int HLE_TIMER_MAX = 16;       // pending timer.device requests
inline constexpr int HLE_DRIVES = 4;
inline constexpr int DOS_HANDLES_MAX = 16;     // entry 0 is the Initial CLI's console
inline constexpr int DOS_ASSIGNS_MAX = 8;
inline constexpr int DOS_VOLUMES_MAX = 8;
inline constexpr int DOS_OVERLAYS_MAX = 4;
inline constexpr int DOS_NAME_MAX = 32;        // volume names, NUL included
inline constexpr int AUDIO_CHANNELS = 4;
inline constexpr int AUDIO_WRITES_MAX = 8;     // queued CMD_WRITEs per channel
inline constexpr int CON_LINE_MAX = 128;       // typed console input not yet read
inline constexpr int CON_CSI_PARAMS = 4;
inline constexpr int REQ_GADGETS_MAX = 8;

// A host routine's place to resume when 68000 code it called returns to
// HLE_ENTRY_CONTINUE, with the registers of the context it interrupted.
struct HleFrame {
    uint32_t kind;    // HLE_FRAME_*
    uint32_t param;
    uint32_t detail;
    uint32_t node;
    uint32_t d0;
    uint32_t d1;
    uint32_t a0;
    uint32_t a1;
    uint32_t a5;
    uint32_t a6;
};
static_assert(sizeof(HleFrame) == 40, "HLE frame layout is part of the save state");

// input.device and intuition's event state.
struct InputState {
    uint32_t input_open;  // no events are made while input.device is closed
    uint32_t queued;      // events in the queue
    uint32_t taken;       // events in the delivery under way, 0 = none
    uint16_t qualifier;   // raw keys 0x60-0x67 own bits 0-7
    uint8_t last_x;       // mouse counters and buttons at the last vertical blank
    uint8_t last_y;
    uint8_t last_left;
    uint8_t last_right;
    uint32_t ticks_msg;   // intuition's pending INTUITICKS message, 0 = none
};
static_assert(sizeof(InputState) == 24, "input state layout is part of the save state");

// dos.library: file handles, assigns, volumes, the program loader's overlay
// slots, the Initial CLI and the system time base.
inline constexpr int8_t DOS_KIND_CONSOLE = -1;  // the Initial CLI's console (0-3: a disk file on that drive)
inline constexpr int8_t DOS_KIND_NIL = -2;
inline constexpr int8_t DOS_KIND_CON = -3;      // a console window opened through CON:

struct DosHandle {
    uint8_t used;
    int8_t kind;        // drive 0-3 or DOS_KIND_*
    uint32_t block;     // the file's header block
    uint32_t size;
    uint32_t position;
    uint32_t fh;        // BPTR of the FileHandle
};
static_assert(sizeof(DosHandle) == 20, "dos handle layout is part of the save state");

struct DosAssign {
    char name[8];       // NUL-terminated
    uint8_t drive;
    uint32_t block;
};
static_assert(sizeof(DosAssign) == 16, "dos assign layout is part of the save state");

struct DosVolume {
    char name[DOS_NAME_MAX];
    uint32_t node;      // its DosList node
};
static_assert(sizeof(DosVolume) == 36, "dos volume layout is part of the save state");

// A program loaded with overlays; `seglist` 0 = free slot.
struct DosOverlay {
    uint32_t seglist;
    uint32_t table;        // the overlay table and its byte size
    uint32_t table_size;
    uint32_t hunk_table;   // the hunk table and its byte size
    uint32_t hunk_table_size;
    uint32_t fh;           // the program's file handle
};
static_assert(sizeof(DosOverlay) == 24, "dos overlay layout is part of the save state");

struct DosState {
    uint8_t dos_up;          // DOS has booted
    uint8_t cli_workbench;   // the Workbench screen counts as open
    uint8_t cli_endcli;      // ENDCLI has ended the Initial CLI
    uint8_t script_drive;    // the Startup-Sequence being read
    uint32_t script_block;
    uint32_t script_pos;
    DosHandle handles[DOS_HANDLES_MAX];
    DosAssign assigns[DOS_ASSIGNS_MAX];
    uint32_t assign_count;
    char volume_names[HLE_DRIVES][DOS_NAME_MAX];  // empty when the drive holds no volume
    DosVolume volumes[DOS_VOLUMES_MAX];           // once seen, a volume stays known
    uint32_t volume_count;
    uint32_t cli_process;    // the running command
    uint32_t cli_struct;
    uint32_t cmd_seglist;
    uint32_t cmd_stack;
    uint32_t cmd_stack_size;
    uint32_t cmd_args;
    uint32_t cmd_args_size;
    uint32_t cmd_input;      // NIL: redirection handles, 0 = none
    uint32_t cmd_output;
    DosOverlay overlays[DOS_OVERLAYS_MAX];
    uint32_t handler_ports[HLE_DRIVES];  // each drive's pretend handler
    uint32_t delay_target;   // frame awaited by HLE_ENTRY_DELAY
    uint64_t boot_ticks;     // boot volume date in ticks since 1978
    uint32_t boot_frame;     // frame count at which boot_ticks held
    char requested_volume[DOS_NAME_MAX];  // pending volume requester, empty when none
};
static_assert(sizeof(DosState) == 1088, "dos state layout is part of the save state");

// audio.device's bookkeeping per channel.
struct AudioChannel {
    uint32_t writes[AUDIO_WRITES_MAX];  // queued CMD_WRITE requests, the playing one first
    uint8_t count;
    uint8_t allocated;
    uint8_t next_loaded;     // the second write's data is already in the registers
    uint8_t finish_pending;  // end the playing write at the end of its cycle
    int8_t precedence;
    uint16_t key;            // allocation key that owns the channel
    uint32_t cycles_done;    // block interrupts counted for the playing write
};
static_assert(sizeof(AudioChannel) == 44, "audio channel layout is part of the save state");

struct AudioDevState {
    AudioChannel channels[AUDIO_CHANNELS];
    uint16_t next_key;       // last allocation key handed out
};
static_assert(sizeof(AudioDevState) == 180, "audio.device state layout is part of the save state");

// The console on the Workbench screen and the system requester drawn on it.
struct ConsoleState {
    uint32_t planes;         // chip address of plane 0, 0 while the screen is closed
    uint32_t coplist;
    uint32_t view;
    uint8_t open;            // a CON: window is open
    uint8_t waiting;         // a reader is parked
    uint8_t line_ready;
    uint8_t cursor_on;
    uint8_t shift;           // bit 0 left, bit 1 right shift held
    uint8_t esc;             // 0 normal, 1 after ESC, 2 inside a CSI sequence
    uint8_t csi_space;
    uint32_t win_left;       // window rectangle, inclusive
    uint32_t win_top;
    uint32_t win_right;
    uint32_t win_bottom;
    uint32_t text_x;         // pixel position of the first character cell
    uint32_t text_y;
    uint32_t columns;
    uint32_t lines;
    uint32_t col;            // cursor cell
    uint32_t row;
    uint32_t csi_count;
    uint32_t csi_params[CON_CSI_PARAMS];
    char line_buf[CON_LINE_MAX];
    uint32_t line_len;
    uint32_t read_buf;       // the parked reader's buffer and length
    uint32_t read_len;
    uint32_t req_save;       // covered pixels; nonzero exactly while a requester shows
    uint32_t req_idcmp;
    uint32_t req_old_view;
    int32_t req_answer;
    uint8_t req_restore;
    uint8_t req_answered;
    uint8_t req_gadgets;     // 1-8
    uint32_t req_width;
    uint32_t req_height;
    uint32_t req_gadget_top;
    int16_t req_gadget_x[REQ_GADGETS_MAX];
    int16_t req_gadget_w[REQ_GADGETS_MAX];
    uint8_t req_pressed;     // gadget under the pointer at button-down, 255 = none
    uint8_t req_last_x;
    uint8_t req_last_y;
    uint8_t req_last_button;
    uint32_t pointer_sprite; // chip address of the pointer sprite block
    uint32_t pointer_x;      // 0-639
    uint32_t pointer_y;      // 0-255
};
static_assert(sizeof(ConsoleState) == 300, "console state layout is part of the save state");

struct HleState {
    uint32_t td_change_count[HLE_DRIVES];  // disk changes per drive
    HleFrame frames[HLE_FRAMES_MAX];
    uint32_t frame_depth;
    uint32_t tof_target;     // frame awaited by HLE_ENTRY_WAIT_TOF
    uint32_t wait_mask;      // the pending exec Wait
    uint32_t wait_port;
    uint32_t wait_io;
    uint32_t soft_pending[HLE_SOFT_MAX];  // software interrupts, oldest first
    uint32_t soft_count;
    uint8_t td_motor;
    uint32_t lvo_calls[HLE_COUNTED_LIBS][HLE_COUNTED_LVOS];  // survive a reset
    uint32_t stub_libs[HLE_STUB_MAX];
    uint32_t stub_count;
    InputState input;
    DosState dos;
    AudioDevState audio;
    uint16_t potgo_bits;     // allocated pot bits
    uint16_t potgo_value;    // last value written through WritePotgo
    // timer.device: request i is {timer_io[i], timer_deadline[i]} in scheduler units.
    uint32_t timer_io[HLE_TIMER_MAX];
    uint64_t timer_deadline[HLE_TIMER_MAX];
    uint32_t timer_count;
    uint8_t matrix[16];      // keyboard.device: one bit per raw key, 1 = down
    uint32_t icr_owner[2][5];  // ciaa/ciab.resource: Interrupt owning each ICR bit, 0 = free
    ConsoleState con;
};
static_assert(sizeof(HleState) == 10504, "HLE block layout is part of the save state");

// One distinct trackdisk read, for the load log.
struct LoadEntry {
    uint8_t drive;
    uint32_t offset;   // ADF byte offset
    uint32_t length;
    uint32_t address;  // Amiga RAM address
};
static_assert(sizeof(LoadEntry) == 16, "load log layout is part of the save state");

struct Machine;

// Runs the operating-system call, interrupt service or continuation that the
// trap-range PC stands for. Nonzero: the emulated system has nothing to run now.
int hle_dispatch(Machine *m);
