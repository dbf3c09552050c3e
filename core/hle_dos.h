// dos.library (library id 5): files, locks, volumes and the Initial CLI.
// There are no file-system handler processes: every call resolves its path
// itself against the volumes in the four drives and reads the ADF images
// through the volume reader. Nothing is ever written to a disk.
#pragma once

#include "hle.h"

// ---------------------------------------------------------------------------
// AmigaOS structure offsets of dos, by structure. BPTR = address / 4.

// Process (228 bytes): a Task (92 bytes), then dos's fields.
inline constexpr uint32_t TC_SPLOWER = 58;
inline constexpr uint32_t TC_SPUPPER = 62;
inline constexpr uint32_t TASK_SIZE = 92;
inline constexpr uint32_t PR_MSGPORT = 92;
inline constexpr uint32_t PR_STACKSIZE = 132;
inline constexpr uint32_t PR_TASKNUM = 140;
inline constexpr uint32_t PR_RESULT2 = 148;
inline constexpr uint32_t PR_CURRENTDIR = 152;
inline constexpr uint32_t PR_CIS = 156;
inline constexpr uint32_t PR_COS = 160;
inline constexpr uint32_t PR_CLI = 172;
inline constexpr uint32_t PR_WINDOWPTR = 184;
inline constexpr uint32_t PR_HOMEDIR = 188;
inline constexpr uint32_t PR_ARGUMENTS = 204;
inline constexpr uint32_t PROCESS_SIZE = 228;

// CommandLineInterface (this system's is 128 bytes: the command name buffer
// lives inside it, from CLI_NAME_BUFFER).
inline constexpr uint32_t CLI_RETURNCODE = 12;
inline constexpr uint32_t CLI_COMMANDNAME = 16;
inline constexpr uint32_t CLI_STANDARDINPUT = 28;
inline constexpr uint32_t CLI_CURRENTINPUT = 32;
inline constexpr uint32_t CLI_CURRENTOUTPUT = 48;
inline constexpr uint32_t CLI_DEFAULTSTACK = 52;  // longwords
inline constexpr uint32_t CLI_STANDARDOUTPUT = 56;
inline constexpr uint32_t CLI_MODULE = 60;
inline constexpr uint32_t CLI_NAME_BUFFER = 64;
inline constexpr uint32_t CLI_SIZE = 128;

// FileHandle (44 bytes).
inline constexpr uint32_t FH_PORT = 4;   // nonzero: interactive
inline constexpr uint32_t FH_ARGS = 36;  // this system's handle number + 1
inline constexpr uint32_t FH_SIZE = 44;

// FileLock (20 bytes).
inline constexpr uint32_t FL_KEY = 4;
inline constexpr uint32_t FL_ACCESS = 8;
inline constexpr uint32_t FL_TASK = 12;
inline constexpr uint32_t FL_VOLUME = 16;
inline constexpr uint32_t FL_SIZE = 20;
inline constexpr int32_t SHARED_LOCK = -2;
inline constexpr int32_t EXCLUSIVE_LOCK = -1;

// FileInfoBlock (260 bytes).
inline constexpr uint32_t FIB_DISKKEY = 0;
inline constexpr uint32_t FIB_DIRENTRYTYPE = 4;
inline constexpr uint32_t FIB_FILENAME = 8;  // 108 bytes
inline constexpr uint32_t FIB_PROTECTION = 116;
inline constexpr uint32_t FIB_ENTRYTYPE = 120;
inline constexpr uint32_t FIB_SIZE = 124;
inline constexpr uint32_t FIB_NUMBLOCKS = 128;
inline constexpr uint32_t FIB_DATE = 132;    // DateStamp: days, minute, tick
inline constexpr uint32_t FIB_COMMENT = 144; // 80 bytes
inline constexpr uint32_t FIB_BYTES = 260;

// DosList node (76 bytes here: the name's BCPL copy lives inside it).
inline constexpr uint32_t DOL_NEXT = 0;
inline constexpr uint32_t DOL_TYPE = 4;
inline constexpr uint32_t DOL_TASK = 8;
inline constexpr uint32_t DOL_LOCK = 12;
inline constexpr uint32_t DOL_NAME = 40;
inline constexpr uint32_t DOL_NAME_TEXT = 44;
inline constexpr uint32_t DOL_SIZE = 76;
inline constexpr uint32_t DLT_DEVICE = 0;
inline constexpr uint32_t DLT_DIRECTORY = 1;  // an assign
inline constexpr uint32_t DLT_VOLUME = 2;

// RootNode (at HLE_DOS_ROOTNODE) and DosInfo (at HLE_DOS_INFO).
inline constexpr uint32_t RN_TASKARRAY = 0;
inline constexpr uint32_t DI_DEVINFO = 4;

// DosPacket.
inline constexpr uint32_t DP_PORT = 4;
inline constexpr uint32_t DP_TYPE = 8;
inline constexpr uint32_t DP_RES1 = 12;
inline constexpr uint32_t DP_RES2 = 16;
inline constexpr uint32_t DP_ARG1 = 20;
inline constexpr int32_t ACTION_INHIBIT = 31;

// AnchorPath and AChain (276 bytes).
inline constexpr uint32_t AP_BASE = 0;
inline constexpr uint32_t AP_LAST = 4;
inline constexpr uint32_t AP_STRLEN = 18;  // 16-bit
inline constexpr uint32_t AP_INFO = 20;    // a FileInfoBlock
inline constexpr uint32_t AP_BUF = 280;
inline constexpr uint32_t AN_LOCK = 8;
inline constexpr uint32_t AN_INFO = 12;    // a FileInfoBlock
inline constexpr uint32_t ACHAIN_SIZE = 276;

// DateStamp.
inline constexpr uint32_t DS_DAYS = 0;
inline constexpr uint32_t DS_MINUTE = 4;
inline constexpr uint32_t DS_TICK = 8;

// Open modes and Seek modes.
inline constexpr int32_t MODE_OLDFILE = 1005;
inline constexpr int32_t MODE_NEWFILE = 1006;
inline constexpr int32_t MODE_READWRITE = 1004;
inline constexpr int32_t OFFSET_BEGINNING = -1;
inline constexpr int32_t OFFSET_CURRENT = 0;
inline constexpr int32_t OFFSET_END = 1;

// IoErr codes.
inline constexpr uint32_t ERROR_NO_FREE_STORE = 103;
inline constexpr uint32_t ERROR_BAD_TEMPLATE = 114;
inline constexpr uint32_t ERROR_BAD_NUMBER = 115;
inline constexpr uint32_t ERROR_REQUIRED_ARG_MISSING = 116;
inline constexpr uint32_t ERROR_KEY_NEEDS_ARG = 117;
inline constexpr uint32_t ERROR_TOO_MANY_ARGS = 118;
inline constexpr uint32_t ERROR_UNMATCHED_QUOTES = 119;
inline constexpr uint32_t ERROR_LINE_TOO_LONG = 120;
inline constexpr uint32_t ERROR_OBJECT_NOT_FOUND = 205;
inline constexpr uint32_t ERROR_OBJECT_WRONG_TYPE = 212;
inline constexpr uint32_t ERROR_DEVICE_NOT_MOUNTED = 218;
inline constexpr uint32_t ERROR_SEEK_ERROR = 219;
inline constexpr uint32_t ERROR_NO_MORE_ENTRIES = 232;

// Fixed limits.
inline constexpr int DOS_FILES_MAX = DOS_HANDLES_MAX - 1;  // open files besides the console
inline constexpr uint32_t DOS_ARG_NAME_MAX = 255;          // names passed to the calls
inline constexpr uint32_t DOS_COMPONENT_MAX = 31;          // device, volume and path parts
inline constexpr uint32_t DOS_TICKS_PER_DAY = 4320000;
inline constexpr uint32_t DOS_TICKS_PER_MINUTE = 3000;

// ---------------------------------------------------------------------------

// The library's vectors (handler convention of HleCall).
int hle_dos_call(Machine *m, uint32_t offset);
// DOSBase, the dos.library ROMTag and the RootNode. DOSBase joins LibList
// only when DOS boots.
void hle_dos_build(Machine *m);
// HLE_ENTRY_DOS_BOOT (the ROMTag's init routine) and HLE_ENTRY_CLI_RETURN (a
// command program returned). Negative = not available; 0 = return to the
// caller; positive = the PC is set.
int hle_dos_boot(Machine *m);
int hle_dos_cli_return(Machine *m);
// The part of the DOS boot that makes dos.library exist: LibList, the drive
// handlers, mounting, the time base, the system assigns and the Initial
// CLI's Process as ThisTask. 0, or -1 with the machine stopped. hle_dos_boot
// runs it first; tests run it on a built machine to use dos directly.
int hle_dos_start(Machine *m);
// Continuations of HLE_FRAME_REQUEST and HLE_FRAME_RUN, same results.
int hle_dos_request_done(Machine *m, const HleFrame *frame);
int hle_dos_run_done(Machine *m, const HleFrame *frame);
// Rescans the drives for volumes: at DOS boot, when a disk is inserted or
// taken out and when a drive is no longer inhibited.
void hle_dos_mount(Machine *m);
// A message put on one of the drive handlers' ports: 1 when it was a packet
// for a handler (answered here), 0 when the port is no handler's.
int hle_dos_packet(Machine *m, uint32_t port, uint32_t message);
// The system time: one tick (1/50 s) per frame from the boot volume's date.
void hle_dos_time(Machine *m, uint32_t *seconds, uint32_t *micros);
// LoadSeg by name: the segment list, or 0 with IoErr set. exec loads
// libraries from LIBS: with it and the CLI its commands.
uint32_t hle_dos_loadseg(Machine *m, const char *path);
// The running task as a Process (ExecBase's ThisTask).
uint32_t hle_dos_process(Machine *m);
