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

// Whether an address (of which the low 24 bits count) lies in the trap range.
inline bool hle_in_trap_range(uint32_t address)
{
    address &= 0xFFFFFF;
    return address >= HLE_TRAP_BASE && address <= HLE_TRAP_LIMIT;
}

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

// ---------------------------------------------------------------------------
// Library ids: bits 16-12 of a trap-range address.
inline constexpr uint32_t HLE_ID_EXEC = 0;
inline constexpr uint32_t HLE_ID_GFX = 1;
inline constexpr uint32_t HLE_ID_TRACKDISK = 2;
inline constexpr uint32_t HLE_ID_INPUT = 3;
inline constexpr uint32_t HLE_ID_INTUITION = 4;
inline constexpr uint32_t HLE_ID_DOS = 5;
inline constexpr uint32_t HLE_ID_LAYERS = 6;
inline constexpr uint32_t HLE_ID_AUDIO = 7;
inline constexpr uint32_t HLE_ID_EXPANSION = 8;   // stub slot 0; ids 8-14 are stub libraries
inline constexpr uint32_t HLE_ID_STUB_FIRST = 8;
inline constexpr uint32_t HLE_ID_INTERNAL = 15;
inline constexpr uint32_t HLE_ID_POTGO = 16;
inline constexpr uint32_t HLE_ID_CIAA = 17;
inline constexpr uint32_t HLE_ID_CIAB = 18;
inline constexpr uint32_t HLE_ID_TIMER = 19;
inline constexpr uint32_t HLE_ID_KEYBOARD = 20;
inline constexpr uint32_t HLE_ID_UTILITY = 21;
inline constexpr uint32_t HLE_ID_DISK = 22;
inline constexpr uint32_t HLE_IDS = 32;

// Library bases in slow RAM.
inline constexpr uint32_t HLE_EXEC_BASE = 0xC0032A;
inline constexpr uint32_t HLE_GFX_BASE = 0xC05434;
inline constexpr uint32_t HLE_TRACKDISK_BASE = 0xC02A24;
inline constexpr uint32_t HLE_INPUT_BASE = 0xC02E24;
inline constexpr uint32_t HLE_INTUITION_BASE = 0xC05B3C;
inline constexpr uint32_t HLE_DOS_BASE = 0xC06414;
inline constexpr uint32_t HLE_LAYERS_BASE = 0xC068D8;
inline constexpr uint32_t HLE_AUDIO_BASE = 0xC03924;
inline constexpr uint32_t HLE_EXPANSION_BASE = 0xC034A4;
inline constexpr uint32_t HLE_POTGO_BASE = 0xC07014;
inline constexpr uint32_t HLE_CIAA_BASE = 0xC07098;
inline constexpr uint32_t HLE_CIAB_BASE = 0xC07158;
inline constexpr uint32_t HLE_TIMER_BASE = 0xC07444;
inline constexpr uint32_t HLE_KEYBOARD_BASE = 0xC07624;
inline constexpr uint32_t HLE_UTILITY_BASE = 0xC06D28;
inline constexpr uint32_t HLE_DISK_BASE = 0xC07824;

// Other fixed places of the boot image.
inline constexpr uint32_t HLE_CHIP_MEMHEADER = 0x000400;
inline constexpr uint32_t HLE_COPINIT = 0x000420;       // the system copper list, 44 words
inline constexpr uint32_t HLE_COPINIT_WORDS = 44;
inline constexpr uint32_t HLE_COPPER_BLANK = 0x000474;  // its end instruction
inline constexpr uint32_t HLE_NULL_SPRITE = 0x000478;
inline constexpr uint32_t HLE_SPRITE0 = 0x000C80;
inline constexpr uint32_t HLE_BOOTBLOCK = 0x001558;
inline constexpr uint32_t HLE_FREE_START = 0x0059E8;    // the first free chip byte
inline constexpr uint32_t HLE_USER_STACK = 0xC014B2;    // initial user stack pointer
inline constexpr uint32_t HLE_BOOT_IOREQ = 0xC014E2;
inline constexpr uint32_t HLE_BOOT_TASK = 0xC01570;
inline constexpr uint32_t HLE_SERVER_LISTS = 0xC02B00;  // + 16 k for k = 0..4
inline constexpr uint32_t HLE_BOOT_PORT = 0xC02D00;
inline constexpr uint32_t HLE_CIAA_SERVER = 0xC02D40;
inline constexpr uint32_t HLE_CIAB_SERVER = 0xC02D60;
inline constexpr uint32_t HLE_INPUT_HANDLERS = 0xC02E70;  // input.device's handler List
inline constexpr uint32_t HLE_INPUT_EVENTS = 0xC02F00;    // its event buffer
inline constexpr uint32_t HLE_DOS_ROMTAG = 0xC03700;
inline constexpr uint32_t HLE_DOS_ROOTNODE = 0xC03860;
inline constexpr uint32_t HLE_DOS_INFO = 0xC03880;
inline constexpr uint32_t HLE_INTUITION_HANDLER = 0xC03A60;
inline constexpr uint32_t HLE_ICR_NODES = 0xC07700;       // + 0x20 k for k = 0..3
inline constexpr uint32_t HLE_SSP_TOP = 0xC80000;         // supervisor stack 0xC7E800-0xC7FFFF
inline constexpr uint32_t HLE_SSP_BOTTOM = 0xC7E800;
inline constexpr uint32_t HLE_CUSTOM = 0xDFF000;          // A0 of every interrupt-style call

// The tables of the boot image that other libraries share.
extern const uint32_t hle_td_units[HLE_DRIVES];  // trackdisk unit structures, DF0-DF3
extern const uint8_t hle_server_bits[5];         // interrupts with a server chain
extern const uint16_t hle_level_bits[7];         // INTREQ bits of each interrupt level
extern const uint16_t hle_copinit[HLE_COPINIT_WORDS];

// ---------------------------------------------------------------------------
// AmigaOS structure offsets, by structure.

// Node (14 bytes) and List (14 bytes).
inline constexpr uint32_t LN_SUCC = 0;
inline constexpr uint32_t LN_PRED = 4;
inline constexpr uint32_t LN_TYPE = 8;
inline constexpr uint32_t LN_PRI = 9;
inline constexpr uint32_t LN_NAME = 10;
inline constexpr uint32_t LN_SIZE = 14;
inline constexpr uint32_t LH_HEAD = 0;
inline constexpr uint32_t LH_TAIL = 4;
inline constexpr uint32_t LH_TAILPRED = 8;
inline constexpr uint32_t LH_TYPE = 12;
inline constexpr uint32_t LH_SIZE = 14;

// Node types.
inline constexpr uint8_t NT_TASK = 1;
inline constexpr uint8_t NT_INTERRUPT = 2;
inline constexpr uint8_t NT_DEVICE = 3;
inline constexpr uint8_t NT_MSGPORT = 4;
inline constexpr uint8_t NT_MESSAGE = 5;
inline constexpr uint8_t NT_FREEMSG = 6;
inline constexpr uint8_t NT_REPLYMSG = 7;
inline constexpr uint8_t NT_RESOURCE = 8;
inline constexpr uint8_t NT_LIBRARY = 9;
inline constexpr uint8_t NT_MEMORY = 10;
inline constexpr uint8_t NT_SOFTINT = 11;
inline constexpr uint8_t NT_PROCESS = 13;
inline constexpr uint8_t NT_SIGNALSEM = 15;

// Library (34 bytes).
inline constexpr uint32_t LIB_FLAGS = 14;
inline constexpr uint32_t LIB_NEGSIZE = 16;
inline constexpr uint32_t LIB_POSSIZE = 18;
inline constexpr uint32_t LIB_VERSION = 20;
inline constexpr uint32_t LIB_REVISION = 22;
inline constexpr uint32_t LIB_IDSTRING = 24;
inline constexpr uint32_t LIB_SUM = 28;
inline constexpr uint32_t LIB_OPENCNT = 32;
inline constexpr uint32_t LIB_SIZE = 34;
inline constexpr uint16_t JMP_ABS_L = 0x4EF9;  // a jump-table entry: JMP target.L

// Interrupt (22 bytes) and IntVector (12 bytes).
inline constexpr uint32_t IS_DATA = 14;
inline constexpr uint32_t IS_CODE = 18;
inline constexpr uint32_t IS_SIZE = 22;
inline constexpr uint32_t IV_DATA = 0;
inline constexpr uint32_t IV_CODE = 4;
inline constexpr uint32_t IV_NODE = 8;
inline constexpr uint32_t IV_SIZE = 12;

// MsgPort (34 bytes) and Message (20 bytes).
inline constexpr uint32_t MP_FLAGS = 14;
inline constexpr uint32_t MP_SIGBIT = 15;
inline constexpr uint32_t MP_SIGTASK = 16;
inline constexpr uint32_t MP_MSGLIST = 20;
inline constexpr uint32_t MP_SIZE = 34;
inline constexpr uint8_t PA_SIGNAL = 0;
inline constexpr uint8_t PA_IGNORE = 2;
inline constexpr uint8_t PF_ACTION = 3;        // mp_Flags bits that say what arrival does
inline constexpr uint32_t MN_REPLYPORT = 14;
inline constexpr uint32_t MN_LENGTH = 18;

// IORequest, IOStdReq and IOExtTD.
inline constexpr uint32_t IO_DEVICE = 20;
inline constexpr uint32_t IO_UNIT = 24;
inline constexpr uint32_t IO_COMMAND = 28;
inline constexpr uint32_t IO_FLAGS = 30;
inline constexpr uint32_t IO_ERROR = 31;
inline constexpr uint32_t IO_ACTUAL = 32;
inline constexpr uint32_t IO_LENGTH = 36;
inline constexpr uint32_t IO_DATA = 40;
inline constexpr uint32_t IO_OFFSET = 44;
inline constexpr uint32_t IOTD_COUNT = 48;
inline constexpr uint32_t IOTD_SIZE = 56;
inline constexpr uint32_t TD_UNIT_CHANGES = 60;  // this system's change counter in a trackdisk unit

// Task (92 bytes).
inline constexpr uint32_t TC_STATE = 15;
inline constexpr uint32_t TC_SIGALLOC = 18;
inline constexpr uint32_t TC_SIGWAIT = 22;
inline constexpr uint32_t TC_SIGRECVD = 26;
inline constexpr uint8_t TS_RUN = 2;

// MemHeader (32 bytes) and MemChunk (8 bytes).
inline constexpr uint32_t MH_ATTRIBUTES = 14;
inline constexpr uint32_t MH_FIRST = 16;
inline constexpr uint32_t MH_LOWER = 20;
inline constexpr uint32_t MH_UPPER = 24;
inline constexpr uint32_t MH_FREE = 28;
inline constexpr uint32_t MC_NEXT = 0;
inline constexpr uint32_t MC_BYTES = 4;

// ExecBase, offsets from the base (PosSize 632).
inline constexpr uint32_t EB_SOFTVER = 0x22;
inline constexpr uint32_t EB_CHKBASE = 0x26;
inline constexpr uint32_t EB_SYSSTKUPPER = 0x36;
inline constexpr uint32_t EB_SYSSTKLOWER = 0x3A;
inline constexpr uint32_t EB_MAXLOCMEM = 0x3E;
inline constexpr uint32_t EB_MAXEXTMEM = 0x4E;
inline constexpr uint32_t EB_CHKSUM = 0x52;
inline constexpr uint32_t EB_INTVECTS = 0x54;      // 16 IntVectors
inline constexpr uint32_t EB_THISTASK = 0x114;
inline constexpr uint32_t EB_QUANTUM = 0x120;
inline constexpr uint32_t EB_IDNESTCNT = 0x126;
inline constexpr uint32_t EB_TDNESTCNT = 0x127;
inline constexpr uint32_t EB_ATTNFLAGS = 0x128;
inline constexpr uint32_t EB_TASKSIGALLOC = 0x13C;
inline constexpr uint32_t EB_TASKTRAPALLOC = 0x140;
inline constexpr uint32_t EB_MEMLIST = 0x142;
inline constexpr uint32_t EB_RESOURCELIST = 0x150;
inline constexpr uint32_t EB_DEVICELIST = 0x15E;
inline constexpr uint32_t EB_INTRLIST = 0x16C;
inline constexpr uint32_t EB_LIBLIST = 0x17A;
inline constexpr uint32_t EB_PORTLIST = 0x188;
inline constexpr uint32_t EB_TASKREADY = 0x196;
inline constexpr uint32_t EB_TASKWAIT = 0x1A4;
inline constexpr uint32_t EB_VBLANKFREQ = 0x212;
inline constexpr uint32_t EB_POWERFREQ = 0x213;
inline constexpr uint32_t EB_SEMAPHORELIST = 0x214;
inline constexpr uint32_t EB_POSSIZE = 632;

// GfxBase fields set at boot.
inline constexpr uint32_t GB_ACTIVIEW = 0x22;
inline constexpr uint32_t GB_COPINIT = 0x26;
inline constexpr uint32_t GB_LOFLIST = 0x32;
inline constexpr uint32_t GB_VBSRV = 0x4A;         // an embedded Interrupt
inline constexpr uint32_t GB_DISPLAYFLAGS = 0xCE;
inline constexpr uint32_t GB_MAXDISPLAYROW = 0xD4;
inline constexpr uint32_t GB_MAXDISPLAYCOLUMN = 0xD6;
inline constexpr uint32_t GB_NORMALDISPLAYROWS = 0xD8;
inline constexpr uint32_t GB_NORMALDISPLAYCOLUMNS = 0xDA;
inline constexpr uint32_t GB_NORMALDPMX = 0xDC;
inline constexpr uint32_t GB_NORMALDPMY = 0xDE;
inline constexpr uint32_t GB_MICROSPERLINE = 0xE8;
inline constexpr uint32_t GB_MINDISPLAYCOLUMN = 0xEA;
inline constexpr uint32_t GB_CHIPREVBITS0 = 0xEC;

// Resident (ROMTag, 26 bytes).
inline constexpr uint32_t RT_MATCHWORD = 0;
inline constexpr uint32_t RT_MATCHTAG = 2;
inline constexpr uint32_t RT_ENDSKIP = 6;
inline constexpr uint32_t RT_FLAGS = 10;
inline constexpr uint32_t RT_VERSION = 11;
inline constexpr uint32_t RT_TYPE = 12;
inline constexpr uint32_t RT_NAME = 14;
inline constexpr uint32_t RT_INIT = 22;
inline constexpr uint32_t RT_SIZE = 26;
inline constexpr uint16_t RTC_MATCHWORD = 0x4AFC;

// dos RootNode.
inline constexpr uint32_t RN_INFO = 24;

// The longest exec list a walk follows: more nodes than RAM could hold, so a
// walk that reaches it has met a list that loops.
inline constexpr uint32_t HLE_LIST_WALK_MAX = 0x40000;
// The steps one operating-system call may take through guest memory in all:
// list links followed, string and format bytes read, InitStruct commands,
// ROMTag candidates. A sound list ends within HLE_LIST_WALK_MAX links and a
// string within the 2 MB of chip RAM, so only a corrupt structure walked
// again and again reaches it (a looping free list under each node of a
// looping MemHeader list, say, which would otherwise take 2^36 steps).
inline constexpr uint32_t HLE_CALL_STEPS_MAX = 0x400000;
// The emulated time a call's work takes, in scheduler units (two CPU cycles):
// per step through guest memory and per byte copied, cleared or moved by
// trackdisk. The real system needs more; this much is enough that a guest
// calling long operations in a loop lets its frames end instead of holding
// the host.
inline constexpr uint32_t HLE_STEP_UNITS = 1;

struct Machine;

// ---------------------------------------------------------------------------
// The framework.

// Runs the operating-system call, interrupt service or continuation that the
// trap-range PC stands for. Nonzero: the CPU is parked at a wait entry whose
// condition does not hold yet. Zero: the PC is where execution goes on.
int hle_dispatch(Machine *m);

// Lays out the whole operating system in emulated memory on a cleared machine.
void hle_build(Machine *m);

// Library handlers: `offset` is the LVO's magnitude. Result < 0: not
// implemented (fatal); 0: done, the dispatcher returns to the caller; > 0:
// the handler has set the PC itself.
using HleCall = int (*)(Machine *m, uint32_t offset);

// Writes a Library header at the base of library `id` (node type, name,
// sizes and version from the library table) and its jump table.
void hle_make_library(Machine *m, uint32_t id);
// Writes the JMP entries of a jump table: for N = 6, 12, ... <= negsize the
// entry at base - N jumps to 0xF00000 + id * 0x1000 + N.
void hle_jump_table(Machine *m, uint32_t base, uint32_t negsize, uint32_t id);
// The library's name as the fatal messages print it ("unknown library" for
// an id without one); stub libraries read their own ln_Name into `buffer`.
const char *hle_library_name(Machine *m, uint32_t id, char buffer[64]);

// Calls made so far to the vector at `offset` (the LVO's magnitude) of
// library `id` 0-7; 0 for a library or vector that is not counted.
uint32_t hle_call_count(const Machine *m, uint32_t id, uint32_t offset);

// Pushes a continuation frame and the return address HLE_ENTRY_CONTINUE on
// the 68000 stack and jumps to `address`; the caller sets the argument
// registers. -1 (fatal) when eight frames are already in use.
int hle_call(Machine *m, const HleFrame *frame, uint32_t address);
// Calls an interrupt-style routine (server, handler, software interrupt):
// A1 = is_data, A5 = code, A0 = the custom chips, A6 = ExecBase,
// D1 = INTENA & INTREQ, then hle_call.
int hle_call_interrupt(Machine *m, const HleFrame *frame, uint32_t is_data, uint32_t code);
// Leaves an interrupt: hands pending input to the input handlers first,
// otherwise restores the frame's registers and returns from the exception.
void hle_end(Machine *m, const HleFrame *frame);
// Runs the next queued software interrupt, or leaves through hle_end.
void hle_next_soft(Machine *m, const HleFrame *frame);
// The CIA interrupt server of CIA-A (0, PORTS chain) or CIA-B (1, EXTER chain).
void hle_icr_server(Machine *m, int cia);
// Returns to the caller: PC = the long at (A7), A7 += 4.
void hle_rts(Machine *m);
// Counts one step of the current call through guest memory (its time is
// charged when the call returns). False when the machine has stopped, or
// stops it now because the call has taken HLE_CALL_STEPS_MAX steps: the walk
// must end at once.
bool hle_step(Machine *m);

// Emulated memory through the CPU's bus: big-endian, chip registers decoded.
uint8_t hle_r8(Machine *m, uint32_t address);
uint16_t hle_r16(Machine *m, uint32_t address);
uint32_t hle_r32(Machine *m, uint32_t address);
void hle_w8(Machine *m, uint32_t address, uint8_t value);
void hle_w16(Machine *m, uint32_t address, uint16_t value);
void hle_w32(Machine *m, uint32_t address, uint32_t value);
// Writes the text and its NUL; returns the address.
uint32_t hle_string(Machine *m, uint32_t address, const char *text);
// Copies an emulated C string into a host buffer: at most 63 characters,
// always terminated.
void hle_name(Machine *m, uint32_t address, char buffer[64]);
// 0 when the emulated string equals the text exactly, else 1.
int hle_strcmp(Machine *m, uint32_t address, const char *text);

// exec lists in emulated memory.
void hle_new_list(Machine *m, uint32_t list, uint8_t type);
void hle_add_tail(Machine *m, uint32_t list, uint32_t node);
// Links the node in after `pred` (a node, or a list header for the head).
void hle_insert_after(Machine *m, uint32_t pred, uint32_t node);
void hle_remove(Machine *m, uint32_t node);
uint32_t hle_rem_head(Machine *m, uint32_t list);  // the node, or 0 when empty
// Inserts before the first node of lower priority (FIFO among equals).
void hle_enqueue(Machine *m, uint32_t list, uint32_t node);
// Puts a message on a port and signals its task when the port says so. The
// caller sets ln_Type first.
void hle_put_msg(Machine *m, uint32_t port, uint32_t message);
// Lays out a MsgPort: node type, what arrival does (PA_SIGNAL, PA_IGNORE),
// the signal and task it wakes, and an empty message list.
void hle_init_port(Machine *m, uint32_t port, uint8_t flags, uint8_t sigbit, uint32_t task);
