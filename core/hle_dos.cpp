// dos.library. The library exists once the init routine of its ROMTag has
// run; before that only the base, the ROMTag that a bootblock finds with
// FindResident and the RootNode are in memory. There are no handler
// processes: a call resolves its path against the volumes in the drives and
// reads the image through the volume reader, and the drives' handler ports
// only answer the packets a game sends them. A path on a volume that is in
// no drive puts up the system's "Please insert volume" request and runs the
// call again when it is answered with Retry.
#include "hle_dos.h"

#include "amiga.h"
#include "disk.h"
#include "hle_args.h"
#include "hle_con.h"
#include "hle_exec.h"
#include "hle_hunk.h"
#include "hle_ofs.h"
#include "mem.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Each value is a vector's distance below the library base. A jump table slot takes 6 bytes, so
// Open at 30 is the fifth slot. dos_call switches on these values, and request_volume stores one
// in its frame so that the same call can be run again after a Retry.
enum : uint32_t {
    LVO_OPEN = 30,
    LVO_CLOSE = 36,
    LVO_READ = 42,
    LVO_WRITE = 48,
    LVO_INPUT = 54,
    LVO_OUTPUT = 60,
    LVO_SEEK = 66,
    LVO_LOCK = 84,
    LVO_UNLOCK = 90,
    LVO_DUP_LOCK = 96,
    LVO_EXAMINE = 102,
    LVO_CURRENT_DIR = 126,
    LVO_IO_ERR = 132,
    LVO_LOAD_SEG = 150,
    LVO_UNLOAD_SEG = 156,
    LVO_DEVICE_PROC = 174,
    LVO_DATE_STAMP = 192,
    LVO_DELAY = 198,
    LVO_IS_INTERACTIVE = 216,
    LVO_FGETC = 306,
    LVO_FPUTC = 312,
    LVO_UNGETC = 318,
    LVO_FWRITE = 330,
    LVO_FGETS = 336,
    LVO_FPUTS = 342,
    LVO_FLUSH = 360,
    LVO_EXAMINE_FH = 390,
    LVO_RUN_COMMAND = 504,
    LVO_GET_ARG_STR = 534,
    LVO_GET_PROGRAM_DIR = 600,
    LVO_CHECK_SIGNAL = 792,
    LVO_READ_ARGS = 798,
    LVO_MATCH_FIRST = 822,
    LVO_MATCH_NEXT = 828,
    LVO_MATCH_END = 834,
    LVO_FREE_ARGS = 858,
    LVO_WRITE_CHARS = 942,
    LVO_PUT_STR = 948,
    LVO_VPRINTF = 954,
};

constexpr uint32_t LVO_EASY_REQUEST_ARGS = 588;  // intuition.library
constexpr uint32_t IDCMP_DISKINSERTED = 0x8000;
constexpr uint32_t TICKS_PER_SECOND = 50;
constexpr uint32_t MICROS_PER_TICK = 20000;
constexpr uint32_t CONSOLE_LINE_MAX = 255;  // bytes of one Write that reach the log
constexpr uint32_t ALLOC_CLEAR = MEMF_PUBLIC | MEMF_CLEAR;

// The volume request block: an EasyStruct, then its argument array, the
// IDCMP word, the caller's A2 and A3, and the texts.
constexpr uint32_t REQ_BLOCK_SIZE = 140;
constexpr uint32_t REQ_ARGS = 20;
constexpr uint32_t REQ_IDCMP = 24;
// The call to EasyRequestArgs needs A2 and A3 for its own arguments, and the frame's slots are
// taken by D1 to D4 and A6. The caller's two registers therefore wait in the block until
// hle_dos_request_done puts them back.
constexpr uint32_t REQ_A2 = 28;
constexpr uint32_t REQ_A3 = 32;
constexpr uint32_t REQ_NAME = 36;  // DOS_NAME_MAX bytes
constexpr uint32_t REQ_TITLE = 68;
constexpr uint32_t ES_STRUCTSIZE = 0;
constexpr uint32_t ES_TITLE = 8;
constexpr uint32_t ES_TEXTFORMAT = 12;
constexpr uint32_t ES_GADGETFORMAT = 16;
constexpr uint32_t ES_SIZE = 20;
constexpr const char *REQ_TITLE_TEXT = "System Request";
constexpr const char *REQ_TEXT = "Please insert volume\n%s\nin any drive";
constexpr const char *REQ_GADGETS = "Retry|Cancel";

// The system assigns made at boot when the boot volume has the directory.
struct SystemAssign {
    const char *name;
    const char *path;  // null: the root
};
// make_system_assigns walks this table in order and appends one assign per directory it finds. The
// table must not have more entries than DOS_ASSIGNS_MAX, because no other limit is applied there.
constexpr SystemAssign system_assigns[] = {
    {"SYS", nullptr}, {"C", "c"}, {"S", "s"}, {"L", "l"}, {"LIBS", "libs"}, {"DEVS", "devs"}, {"FONTS", "fonts"},
};

// A name passed to a call: at most DOS_ARG_NAME_MAX characters and the NUL.
struct ArgName {
    char text[DOS_ARG_NAME_MAX + 1];
};

// AmigaDOS pointers count longwords, so only an address divisible by 4 survives the round trip:
// 0x1000 becomes 0x400 and baddr turns it back into 0x1000. Whatever is addressed this way,
// including a name text inside a node, must start on a longword.
uint32_t bptr(uint32_t address)
{
    return address >> 2;
}

uint32_t baddr(uint32_t bptr_value)
{
    return bptr_value << 2;
}

char upper(char ch)
{
    return ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch;
}

bool same_nocase(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (upper(*a) != upper(*b)) return false;
    // The loop stops at the end of the shorter string, so the strings are equal only if both ended
    // here. "DF0" against "DF0:" leaves NUL against ':' and is false.
    return *a == *b;
}

bool starts_nocase(const char *text, const char *prefix)
{
    for (; *prefix; text++, prefix++)
        if (upper(*text) != upper(*prefix)) return false;
    return true;
}

// Copies at most `size` - 1 characters and terminates.
void copy_text(char *to, const char *from, size_t count, size_t size)
{
    // `count` is the number of characters to take and need not reach a NUL in `from`, which is how
    // path components are cut out of a longer path. memcpy does not stop at a NUL either, so
    // `count` must not exceed what `from` holds.
    size_t n = count < size - 1 ? count : size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

uint32_t process_field(Machine *m, uint32_t offset)
{
    return hle_r32(m, hle_dos_process(m) + offset);
}

void set_process_field(Machine *m, uint32_t offset, uint32_t value)
{
    hle_w32(m, hle_dos_process(m) + offset, value);
}

void set_ioerr(Machine *m, uint32_t code)
{
    // The code goes into the current process's pr_Result2, the field that IoErr returns. It stays
    // there until another failure replaces it, as successful calls do not clear it.
    set_process_field(m, PR_RESULT2, code);
}

// Reads a name argument; false (and the machine stopped) when it is longer
// than DOS_ARG_NAME_MAX characters.
bool arg_name(Machine *m, uint32_t address, ArgName *name)
{
    for (uint32_t i = 0; i <= DOS_ARG_NAME_MAX; i++) {
        char ch = (char)hle_r8(m, address + i);
        // The loop looks at one byte more than the longest name. A name of exactly
        // DOS_ARG_NAME_MAX characters finds its NUL at this last index and is accepted; any other
        // byte here means the name is too long.
        if (i == DOS_ARG_NAME_MAX && ch) break;
        name->text[i] = ch;
        if (!ch) return true;
    }
    name->text[DOS_ARG_NAME_MAX] = 0;
    amiga_fatal(m, "dos: a name longer than %u characters", DOS_ARG_NAME_MAX);
    return false;
}

// The length of a guest C string, walked step by step so that memory
// without a NUL stops the machine instead of the host.
uint32_t guest_strlen(Machine *m, uint32_t address)
{
    uint32_t n = 0;
    while (hle_r8(m, address + n) && hle_step(m)) n++;
    return n;
}

// The image in a drive, or null when the drive holds no role with one.
const uint8_t *drive_image(Machine *m, int drive)
{
    const RoleSlot *slot = disk_drive_slot(m, drive);
    return slot ? slot->data : nullptr;
}

// "DF0" to "DF3" in any case: the drive, else -1.
int drive_name(const char *name)
{
    if (upper(name[0]) != 'D' || upper(name[1]) != 'F' || name[2] < '0' || name[2] > '3' || name[3]) return -1;
    return name[2] - '0';
}

DosState *dos(Machine *m)
{
    return &m->hle.dos;
}

uint32_t volume_count(Machine *m)
{
    // The stored count is capped before it is used as a loop bound, so an index below it stays
    // inside the volumes array.
    uint32_t n = dos(m)->volume_count;
    return n < (uint32_t)DOS_VOLUMES_MAX ? n : (uint32_t)DOS_VOLUMES_MAX;
}

uint32_t assign_count(Machine *m)
{
    uint32_t n = dos(m)->assign_count;
    return n < (uint32_t)DOS_ASSIGNS_MAX ? n : (uint32_t)DOS_ASSIGNS_MAX;
}

// The lowest drive whose volume has exactly this name, or -1.
int volume_drive(Machine *m, const char *name)
{
    // A drive without a volume has an empty entry in volume_names, so an empty name would match
    // such a drive. It has to be refused before the comparison.
    if (!name[0]) return -1;
    for (int d = 0; d < HLE_DRIVES; d++)
        if (!strncmp(dos(m)->volume_names[d], name, DOS_NAME_MAX)) return d;
    return -1;
}

// ---------------------------------------------------------------------------
// The device list.

uint32_t dos_node(Machine *m, uint32_t type, const char *name, uint32_t lock)
{
    // Builds a device list entry with its name inside the same allocation. The name is a BCPL
    // string: a length byte, then the characters, so "DF0" is stored as 3, 'D', 'F', '0'. dol_Name
    // is the BPTR to that length byte, and lock_drive reads the name back the same way.
    uint32_t node = hle_alloc(m, DOL_SIZE, ALLOC_CLEAR, 0);
    if (!node) {
        amiga_fatal(m, "dos: no memory for the device list");
        return 0;
    }
    size_t length = strnlen(name, DOS_COMPONENT_MAX);
    hle_w32(m, node + DOL_TYPE, type);
    hle_w32(m, node + DOL_LOCK, lock);
    hle_w8(m, node + DOL_NAME_TEXT, (uint8_t)length);
    for (size_t i = 0; i < length; i++) hle_w8(m, node + DOL_NAME_TEXT + 1 + (uint32_t)i, (uint8_t)name[i]);
    hle_w32(m, node + DOL_NAME, bptr(node + DOL_NAME_TEXT));
    const uint32_t head = HLE_DOS_INFO + DI_DEVINFO;
    // The node is linked in at the head of the list. The old head must be copied into the node
    // before the head is overwritten, or the rest of the list would be lost.
    hle_w32(m, node + DOL_NEXT, hle_r32(m, head));
    hle_w32(m, head, bptr(node));
    return node;
}

// The DosList node of a volume, made when the name is new; 0 when the
// machine stopped.
uint32_t volume_node(Machine *m, const char *name)
{
    DosState *s = dos(m);
    uint32_t count = volume_count(m);
    // Nodes are found again by volume name and stay in the table when the disk leaves its drive. A
    // disk that comes back therefore gets the same node, and the fl_Volume of older locks still
    // leads to its name.
    for (uint32_t i = 0; i < count; i++)
        if (!strncmp(s->volumes[i].name, name, DOS_NAME_MAX)) return s->volumes[i].node;
    if (count >= (uint32_t)DOS_VOLUMES_MAX) {
        amiga_fatal(m, "dos: more than %d volumes", DOS_VOLUMES_MAX);
        return 0;
    }
    // The node is made before the table entry is filled and counted, so a failed allocation leaves
    // the table as it was.
    uint32_t node = dos_node(m, DLT_VOLUME, name, 0);
    if (!node) return 0;
    DosVolume *v = &s->volumes[count];
    copy_text(v->name, name, strnlen(name, DOS_NAME_MAX), DOS_NAME_MAX);
    v->node = node;
    s->volume_count = count + 1;
    return node;
}

// ---------------------------------------------------------------------------
// Locks and FileInfoBlocks.

uint32_t dos_lock(Machine *m, int drive, uint32_t key, uint32_t access)
{
    uint32_t lock = hle_alloc(m, FL_SIZE, ALLOC_CLEAR, 0);
    if (!lock) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    // A lock holds no drive number: it names a header block and a volume node. lock_drive looks up
    // the drive on each use, so a lock keeps working when its disk is moved, say, from DF0 to DF1.
    hle_w32(m, lock + FL_KEY, key);
    hle_w32(m, lock + FL_ACCESS, access);
    const char *volume = dos(m)->volume_names[drive];
    if (volume[0]) {
        uint32_t node = volume_node(m, volume);
        hle_w32(m, lock + FL_VOLUME, bptr(node));
    }
    return bptr(lock);
}

// The drive holding a lock's volume (the name in fl_Volume's DosList node);
// -1 with the machine stopped when no drive holds it.
int lock_drive(Machine *m, uint32_t lock)
{
    // Follows the BPTR in the lock to the volume node and from there to the BCPL name, which is
    // then looked up among the mounted volumes. A lock without a volume node leaves `name` empty,
    // and volume_drive answers -1 for that.
    uint32_t node = baddr(hle_r32(m, baddr(lock) + FL_VOLUME));
    char name[DOS_NAME_MAX] = {};
    if (node) {
        uint32_t text = baddr(hle_r32(m, node + DOL_NAME));
        uint32_t length = hle_r8(m, text);
        if (length > DOS_COMPONENT_MAX) length = DOS_COMPONENT_MAX;
        for (uint32_t i = 0; i < length; i++) name[i] = (char)hle_r8(m, text + 1 + i);
    }
    int drive = volume_drive(m, name);
    if (drive < 0) amiga_fatal(m, "dos: a lock's volume is in no drive");
    return drive;
}

void write_text(Machine *m, uint32_t address, const char *text)
{
    hle_string(m, address, text);
}

void dos_examine(Machine *m, int drive, uint32_t block, uint32_t fib)
{
    const uint8_t *image = drive_image(m, drive);
    OfsEntry e;
    // hle_ofs_entry decodes the header block and rejects a block that is not one. A lock or handle
    // should hold only header blocks, so this stops the machine instead of setting an error code
    // for the program.
    if (!image || hle_ofs_entry(image, block, &e) < 0) {
        amiga_fatal(m, "dos: Examine of block %u, which is not a header", block);
        return;
    }
    // The whole FileInfoBlock is cleared first, so that fields not filled below, and the bytes
    // behind short names and comments, hold zero instead of what the caller's memory contained.
    for (uint32_t i = 0; i < FIB_BYTES; i += 4) hle_w32(m, fib + i, 0);
    hle_w32(m, fib + FIB_DISKKEY, block);
    hle_w32(m, fib + FIB_DIRENTRYTYPE, (uint32_t)e.type);
    hle_w32(m, fib + FIB_ENTRYTYPE, (uint32_t)e.type);
    write_text(m, fib + FIB_FILENAME, e.name);
    hle_w32(m, fib + FIB_PROTECTION, e.protection);
    hle_w32(m, fib + FIB_SIZE, e.size);
    hle_w32(m, fib + FIB_NUMBLOCKS, e.blocks);
    hle_w32(m, fib + FIB_DATE + DS_DAYS, e.days);
    hle_w32(m, fib + FIB_DATE + DS_MINUTE, e.minutes);
    hle_w32(m, fib + FIB_DATE + DS_TICK, e.ticks);
    write_text(m, fib + FIB_COMMENT, e.comment);
}

// ---------------------------------------------------------------------------
// Path resolution.

// A volume that is in no drive: remembered for the request (the first one of
// the call, unless the process asked for no requests) and reported as not
// mounted.
int not_found(Machine *m, const char *volume)
{
    DosState *s = dos(m);
    // A pr_WindowPtr of -1 is the AmigaDOS convention for "no requesters": the call then simply
    // fails with the error below. Otherwise the name left here makes hle_dos_call put up the
    // request once the call has returned. Only the first missing volume is kept, because the whole
    // call runs again after a Retry.
    if (process_field(m, PR_WINDOWPTR) != 0xFFFFFFFF && !s->requested_volume[0])
        copy_text(s->requested_volume, volume, strnlen(volume, DOS_COMPONENT_MAX), DOS_NAME_MAX);
    set_ioerr(m, ERROR_DEVICE_NOT_MOUNTED);
    return -1;
}

int not_an_object(Machine *m)
{
    set_ioerr(m, ERROR_OBJECT_NOT_FOUND);
    return -1;
}

// Where a lock points: its drive and fl_Key; the root of DF0 for lock 0.
int lock_place(Machine *m, uint32_t lock, int *drive, uint32_t *block)
{
    // Lock 0 is valid and means the root of DF0, so it must be caught before lock_drive, which
    // would read a lock structure at address 0.
    if (!lock) {
        *drive = 0;
        *block = OFS_ROOT_BLOCK;
        return 0;
    }
    *drive = lock_drive(m, lock);
    *block = hle_r32(m, baddr(lock) + FL_KEY);
    return *drive < 0 ? -1 : 0;
}

// The start of a path with a device part: the drive and block it names, or
// -1 with the error set.
int device_start(Machine *m, const char *device, int *drive, uint32_t *block)
{
    // Names are tried in a fixed order: empty, PROGDIR, DF0 to DF3, the assigns, then the known
    // volumes. An assign thus hides a volume of the same name. The block starts as the root and is
    // changed only where a lock or an assign leads into a directory.
    DosState *s = dos(m);
    *block = OFS_ROOT_BLOCK;
    // A path such as ":c/list" begins at the root of the volume that holds the current directory.
    // Only the drive is wanted from the lock, so its key goes into a throwaway variable and the
    // block stays the root.
    if (!device[0]) {
        uint32_t dir = process_field(m, PR_CURRENTDIR);
        uint32_t key = 0;
        return lock_place(m, dir, drive, &key);
    }
    if (same_nocase(device, "PROGDIR")) return lock_place(m, process_field(m, PR_HOMEDIR), drive, block);
    int df = drive_name(device);
    if (df >= 0) {
        *drive = df;
        // The drive name is valid even with no volume in the drive. In that case the request asks
        // for the device name itself, for example "DF1".
        return s->volume_names[df][0] ? 0 : not_found(m, device);
    }
    uint32_t assigns = assign_count(m);
    for (uint32_t i = 0; i < assigns; i++) {
        const DosAssign &a = s->assigns[i];
        // The stored assign name may fill its array without a NUL. The copy is one byte longer and
        // zeroed, so that it always ends.
        char name[sizeof a.name + 1] = {};
        memcpy(name, a.name, sizeof a.name);
        if (!same_nocase(device, name)) continue;
        *drive = a.drive < HLE_DRIVES ? a.drive : 0;
        *block = a.block;
        return 0;
    }
    // The table also holds volumes whose disks have been taken out. Finding the name here and no
    // drive for it is the case that leads to the "Please insert volume" request. The request uses
    // the stored spelling rather than the one the program typed.
    uint32_t volumes = volume_count(m);
    for (uint32_t i = 0; i < volumes; i++) {
        char name[DOS_NAME_MAX];
        copy_text(name, s->volumes[i].name, strnlen(s->volumes[i].name, DOS_NAME_MAX), DOS_NAME_MAX);
        if (!same_nocase(device, name)) continue;
        *drive = volume_drive(m, name);
        return *drive >= 0 ? 0 : not_found(m, name);
    }
    // A name that matches nothing is treated like a missing volume, so an unknown assign or device
    // also leads to a request when the process permits one.
    return not_found(m, device);
}

int dos_resolve(Machine *m, const char *path, int *drive_out, uint32_t *block_out)
{
    // Turns a path into a drive and a header block by walking it one component at a time from the
    // block that the device part or the current directory gives. The two results are written only
    // on success. On failure the reason is in pr_Result2, unless the machine was stopped.
    int drive = 0;
    uint32_t block = OFS_ROOT_BLOCK;
    const char *rest = path;
    const char *colon = strchr(path, ':');
    if (colon) {
        size_t length = (size_t)(colon - path);
        if (length > DOS_COMPONENT_MAX) return not_an_object(m);
        char device[DOS_COMPONENT_MAX + 1];
        copy_text(device, path, length, sizeof device);
        if (device_start(m, device, &drive, &block) < 0) return -1;
        rest = colon + 1;
    } else if (lock_place(m, process_field(m, PR_CURRENTDIR), &drive, &block) < 0) {
        return -1;
    }

    const uint8_t *image = drive_image(m, drive);
    if (!image || !dos(m)->volume_names[drive][0]) return not_found(m, path);
    // Using the disk clears the drive's disk-changed flag; file_read and the script reader do the
    // same.
    m->floppy.changed[drive] = 0;
    while (*rest) {
        const char *slash = strchr(rest, '/');
        size_t length = slash ? (size_t)(slash - rest) : strlen(rest);
        // An empty component means the parent directory, as AmigaDOS has no "..". In "c//s" the
        // first slash ends "c", the second stands alone and leads back to the parent of "c", and
        // "s" is then looked up there. Going above the root is an error.
        if (length == 0) {
            OfsEntry e;
            if (hle_ofs_entry(image, block, &e) < 0 || e.type == ST_ROOT) return not_an_object(m);
            block = e.parent;
        } else {
            if (length > DOS_COMPONENT_MAX) return not_an_object(m);
            char name[DOS_COMPONENT_MAX + 1];
            copy_text(name, rest, length, sizeof name);
            int32_t found = hle_ofs_lookup(image, block, name);
            if (found < 0) return not_an_object(m);
            block = (uint32_t)found;
        }
        rest += length;
        // One slash is consumed with the component before it, so "c/" ends here and names the
        // directory "c" itself, not its parent.
        if (*rest == '/') rest++;
    }
    *drive_out = drive;
    *block_out = block;
    return 0;
}

// ---------------------------------------------------------------------------
// File handles.

uint32_t dos_handle(Machine *m, int8_t kind, uint32_t block, uint32_t size)
{
    DosState *s = dos(m);
    // Entry 0 belongs to the Initial CLI's console, so the search for a free entry starts at 1.
    int entry = 1;
    while (entry < DOS_HANDLES_MAX && s->handles[entry].used) entry++;
    if (entry == DOS_HANDLES_MAX) {
        amiga_fatal(m, "dos: more than %d files open", DOS_FILES_MAX);
        return 0;
    }
    uint32_t fh = hle_alloc(m, FH_SIZE, ALLOC_CLEAR, 0);
    if (!fh) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    // fh_Args holds the entry number plus one. A FileHandle whose field is still zero then gives
    // the index 0 - 1 = 0xFFFFFFFF in handle_entry, which is out of range and is rejected.
    hle_w32(m, fh + FH_ARGS, (uint32_t)entry + 1);
    s->handles[entry] = DosHandle{1, kind, block, size, 0, bptr(fh)};
    return bptr(fh);
}

// The handle entry of a FileHandle BPTR: -1 for 0 (nothing to do), -2 with
// the machine stopped for a FileHandle this runtime did not open.
int handle_entry(Machine *m, uint32_t fh)
{
    if (!fh) return -1;
    uint32_t index = hle_r32(m, baddr(fh) + FH_ARGS) - 1;
    if (index < (uint32_t)DOS_HANDLES_MAX) {
        // The index comes from guest memory, so the entry must also be in use and refer back to
        // this same FileHandle. That catches a handle that was closed and whose entry now belongs
        // to another file.
        const DosHandle &h = dos(m)->handles[index];
        if (h.used && h.fh == fh && h.kind >= DOS_KIND_CON && h.kind < HLE_DRIVES) return (int)index;
    }
    amiga_fatal(m, "dos: 0x%06X is not a FileHandle this runtime opened", baddr(fh) & AMIGA_ADDRESS_MASK);
    return -2;
}

uint32_t dos_open(Machine *m, const char *path, const char *caller)
{
    if (same_nocase(path, "NIL:")) return dos_handle(m, DOS_KIND_NIL, 0, 0);
    int drive;
    uint32_t block;
    if (dos_resolve(m, path, &drive, &block) < 0) return 0;
    OfsEntry e;
    // Header types above zero are the root and directories, while files have negative ones.
    // Opening a directory fails with "object wrong type".
    if (hle_ofs_entry(drive_image(m, drive), block, &e) < 0 || e.type > 0) {
        set_ioerr(m, ERROR_OBJECT_WRONG_TYPE);
        return 0;
    }
    uint32_t fh = dos_handle(m, (int8_t)drive, block, e.size);
    if (fh) amiga_logf(m, "dos: %s(\"%s\") DF%d %u bytes", caller, path, drive, e.size);
    return fh;
}

void dos_close(Machine *m, uint32_t fh)
{
    int entry = handle_entry(m, fh);
    // Zero and negative entries end here: nothing to close, a bad handle, or the shared console
    // that Open("*") hands out.
    if (entry <= 0) return;  // 0 is the Initial CLI's console: never closed
    if (dos(m)->handles[entry].kind == DOS_KIND_CON) hle_con_close(m);
    // The entry is released before the FileHandle's memory, so no used entry refers to freed
    // memory.
    dos(m)->handles[entry] = DosHandle{};
    hle_free(m, baddr(fh), FH_SIZE);
}

// Reads from a disk file's handle into host memory; the bytes read.
uint32_t file_read(Machine *m, DosHandle *h, uint8_t *to, uint32_t length)
{
    // The handle remembers a drive number and not a volume, so the image is fetched again on every
    // read and a disk that has been taken out is noticed here.
    const uint8_t *image = drive_image(m, h->kind);
    if (!image) {
        amiga_fatal(m, "dos: reading a file whose disk has left DF%d", h->kind);
        return 0;
    }
    m->floppy.changed[h->kind] = 0;
    uint32_t count = hle_ofs_read(image, h->block, h->position, to, length);
    m->disk_accesses += 1;
    m->cycles += (uint64_t)count * HLE_STEP_UNITS;  // far quicker than the drive, but not free
    // The position moves by what was really read. At the end of the file hle_ofs_read gives fewer
    // bytes than asked for, and the next read continues from the true place.
    h->position += count;
    return count;
}

// The entry of a handle that `call` (FGetC, FGets, Seek) may use: any but
// the consoles. Null when there is nothing to do or the machine stopped.
DosHandle *byte_handle(Machine *m, uint32_t fh, const char *call)
{
    int entry = handle_entry(m, fh);
    if (entry < 0) return nullptr;
    DosHandle *h = &dos(m)->handles[entry];
    if (h->kind == DOS_KIND_CONSOLE || h->kind == DOS_KIND_CON) {
        amiga_fatal(m, "dos: %s on the console is not implemented", call);
        return nullptr;
    }
    return h;
}

// Read: the bytes read (0 at the end, and for nothing to read from).
uint32_t dos_read(Machine *m, uint32_t fh, uint32_t buffer, uint32_t length)
{
    int entry = handle_entry(m, fh);
    if (entry < 0) return 0;
    DosHandle *h = &dos(m)->handles[entry];
    if (h->kind == DOS_KIND_CONSOLE) {
        amiga_fatal(m, "dos: reading the console is not implemented");
        return 0;
    }
    if (length == 0) return 0;
    // Both ends of the buffer are translated to host pointers, and their distance must be length -
    // 1. This proves that the guest range is one continuous piece of host memory, as file_read
    // writes into it directly. A length of 0 is handled above because length - 1 would wrap.
    uint8_t *first = mem_ram(m, buffer);
    uint8_t *last = mem_ram(m, buffer + length - 1);
    if (!first || !last || last < first || (uint64_t)(last - first) != (uint64_t)length - 1) {
        amiga_fatal(m, "dos: a buffer of %u bytes at 0x%06X is not wholly in RAM", length,
                    buffer & AMIGA_ADDRESS_MASK);
        return 0;
    }
    if (h->kind == DOS_KIND_NIL) return 0;
    return file_read(m, h, first, length);
}

// Write: the length written (every byte, or 0 for handle 0).
uint32_t dos_write(Machine *m, uint32_t fh, uint32_t buffer, uint32_t length)
{
    int entry = handle_entry(m, fh);
    if (entry < 0) return 0;
    const DosHandle &h = dos(m)->handles[entry];
    // Drives have kinds from 0 up and the other handles negative ones, so after the NIL: case the
    // next test picks out the disk files and leaves only the two consoles.
    if (h.kind == DOS_KIND_NIL) return length;
    if (h.kind >= 0) {
        amiga_fatal(m, "dos: writing files is not implemented (Write)");
        return 0;
    }
    // The console has no window: what it is given goes to the log, a line
    // per Write, without the newline that ends it.
    char line[CONSOLE_LINE_MAX + 1];
    // The cut to CONSOLE_LINE_MAX applies to the log only. A CON: window below still receives all
    // `length` bytes, and the caller is told that everything was written.
    uint32_t n = length < CONSOLE_LINE_MAX ? length : CONSOLE_LINE_MAX;
    for (uint32_t i = 0; i < n; i++) line[i] = (char)hle_r8(m, buffer + i);
    line[n] = 0;
    size_t shown = strlen(line);
    if (shown && line[shown - 1] == '\n') line[shown - 1] = 0;
    amiga_logf(m, "dos: console: %s", line);
    if (h.kind == DOS_KIND_CON) hle_con_write(m, buffer, length);
    return length;
}

uint32_t dos_seek(Machine *m, uint32_t fh, int32_t offset, int32_t mode)
{
    DosHandle *h = byte_handle(m, fh, "Seek");
    if (!h) return 0xFFFFFFFF;
    // The new position is worked out in 64 bits so that a large offset cannot wrap past the range
    // check. The end of the file itself is a valid target. In a file of 300 bytes at position 100,
    // offset -50 from the end gives 250.
    int64_t base = mode == OFFSET_BEGINNING ? 0 : mode == OFFSET_CURRENT ? h->position : (int64_t)h->size;
    int64_t target = base + offset;
    bool known_mode = mode == OFFSET_BEGINNING || mode == OFFSET_CURRENT || mode == OFFSET_END;
    if (!known_mode || target < 0 || target > (int64_t)h->size) {
        set_ioerr(m, ERROR_SEEK_ERROR);
        return 0xFFFFFFFF;
    }
    // Seek returns the position before the move, so 100 in that example. Programs use this to
    // learn a file's size: they seek to the end, then seek back and take the result.
    uint32_t old = h->position;
    h->position = (uint32_t)target;
    return old;
}

// FGetC and FGets read a handle a byte at a time: the byte, or -1 at the end
// or for NIL:.
int32_t read_byte(Machine *m, DosHandle *h)
{
    if (h->kind == DOS_KIND_NIL) return -1;
    uint8_t byte;
    return file_read(m, h, &byte, 1) == 1 ? byte : -1;
}

uint32_t dos_fgets(Machine *m, uint32_t fh, uint32_t buffer, uint32_t length)
{
    DosHandle *h = byte_handle(m, fh, "FGets");
    if (!h) return 0;
    uint32_t n = 0;
    // One byte of the buffer is kept for the NUL: a buffer of 4 takes at most 3 characters. The
    // newline is stored as part of the line and ends it.
    while (n + 1 < length) {
        int32_t byte = read_byte(m, h);
        if (byte < 0 || m->fatal) break;
        hle_w8(m, buffer + n++, (uint8_t)byte);
        if (byte == '\n') break;
    }
    hle_w8(m, buffer + n, 0);
    // With no byte read the result is 0, which is how the caller tells the end of the file from an
    // empty line; the latter still holds its newline.
    return n ? buffer : 0;
}

// Write of a string or a block of bytes to Output().
uint32_t write_output(Machine *m, uint32_t buffer, uint32_t length)
{
    return dos_write(m, process_field(m, PR_COS), buffer, length);
}

uint32_t dos_vprintf(Machine *m, uint32_t format, uint32_t args)
{
    uint32_t length = 0;
    uint32_t next = 0;
    uint32_t block = hle_fmt(m, format, args, &length, &next);
    if (!block) return 0;
    // hle_fmt's length covers one byte beyond the text, the NUL. The text is written without it,
    // but the block has to be freed with the full length.
    uint32_t count = length - 1;
    write_output(m, block, count);
    hle_free(m, block, length);
    return count;
}

uint32_t dos_fputc(Machine *m, uint32_t fh, uint32_t ch)
{
    // dos_write takes its data from guest memory, so the single character needs a guest address
    // for the duration of the call.
    uint32_t byte = hle_alloc(m, 1, MEMF_PUBLIC, 0);
    if (!byte) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0xFFFFFFFF;
    }
    hle_w8(m, byte, (uint8_t)ch);
    dos_write(m, fh, byte, 1);
    hle_free(m, byte, 1);
    return ch;
}

// ---------------------------------------------------------------------------
// The calls that take names.

uint32_t call_open(Machine *m, uint32_t name_address, int32_t mode)
{
    ArgName name;
    if (!arg_name(m, name_address, &name)) return 0;
    // The console, a CON: window and NIL: are written to, whatever the mode
    // names: MODE_NEWFILE is how programs usually open them.
    const bool device = !strcmp(name.text, "*") || starts_nocase(name.text, "CON:") || same_nocase(name.text, "NIL:");
    if (mode == MODE_NEWFILE && !device) {
        amiga_fatal(m, "dos: writing files is not implemented (Open(\"%s\", MODE_NEWFILE))", name.text);
        return 0;
    }
    if (mode != MODE_OLDFILE && mode != MODE_READWRITE && mode != MODE_NEWFILE) {
        amiga_fatal(m, "dos: Open(\"%s\") in mode %d is not implemented", name.text, mode);
        return 0;
    }
    // Every Open("*") returns the same console handle and no new entry. Closing it has no effect,
    // which keeps the CLI's own input and output usable.
    if (!strcmp(name.text, "*")) return dos(m)->handles[0].fh;
    if (starts_nocase(name.text, "CON:")) {
        // The window is opened before the handle exists. If no handle can be made the window is
        // closed again, since the program would have nothing to close it with.
        if (!hle_con_open(m, name.text)) return 0;
        uint32_t fh = dos_handle(m, DOS_KIND_CON, 0, 0);
        if (!fh) hle_con_close(m);
        return fh;
    }
    return dos_open(m, name.text, "Open");
}
// Read, where a CON: window without a typed line parks the caller until
// one is complete.
int call_read(Machine *m, uint32_t fh, uint32_t buffer, uint32_t length)
{
    CpuState *c = &m->cpu;
    int entry = handle_entry(m, fh);
    // D0 is cleared first, so a null handle or one that stopped the machine reads as 0 bytes.
    c->d[0] = 0;
    if (entry < 0) return 0;
    if (dos(m)->handles[entry].kind == DOS_KIND_CON) {
        int32_t n = hle_con_read(m, buffer, length);
        if (n < 0) {
            // Result 1 tells the caller that the PC has been set and the call is not finished. The
            // program stays at the park entry, where hle_con_park runs at every step until a line
            // is complete.
            c->pc = HLE_INTERNAL_BASE + HLE_ENTRY_CON_PARK;
            return 1;
        }
        c->d[0] = (uint32_t)n;
        return 0;
    }
    c->d[0] = dos_read(m, fh, buffer, length);
    return 0;
}

uint32_t call_lock(Machine *m, uint32_t name_address, uint32_t mode)
{
    ArgName name;
    if (!arg_name(m, name_address, &name)) return 0;
    int drive;
    uint32_t block;
    if (dos_resolve(m, name.text, &drive, &block) < 0) return 0;
    return dos_lock(m, drive, block, mode);
}

uint32_t call_dup_lock(Machine *m, uint32_t lock)
{
    if (!lock) return 0;
    uint32_t copy = hle_alloc(m, FL_SIZE, ALLOC_CLEAR, 0);
    if (!copy) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    // The copy names the same block and volume in memory of its own, so each of the two locks is
    // freed by its own UnLock.
    for (uint32_t field : {FL_KEY, FL_ACCESS, FL_VOLUME}) hle_w32(m, copy + field, hle_r32(m, baddr(lock) + field));
    return bptr(copy);
}

uint32_t call_device_proc(Machine *m, uint32_t name_address)
{
    ArgName name;
    if (!arg_name(m, name_address, &name)) return 0;
    const char *colon = strchr(name.text, ':');
    if (!colon) {
        amiga_fatal(m, "dos: DeviceProc(\"%s\") without a device name is not implemented", name.text);
        return 0;
    }
    char device[DOS_ARG_NAME_MAX + 1];
    copy_text(device, name.text, (size_t)(colon - name.text), sizeof device);
    int df = drive_name(device);
    // A drive name gives its handler port without looking at the disk, so this works for an empty
    // drive as well. The ports exist for as long as the library does.
    if (df >= 0) return dos(m)->handler_ports[df];
    const DosState *s = dos(m);
    uint32_t assigns = assign_count(m);
    for (uint32_t i = 0; i < assigns; i++) {
        char assign[sizeof s->assigns[i].name + 1] = {};
        memcpy(assign, s->assigns[i].name, sizeof s->assigns[i].name);
        if (same_nocase(device, assign)) {
            amiga_fatal(m, "dos: DeviceProc(\"%s:\") of an assign is not implemented", device);
            return 0;
        }
    }
    int drive;
    uint32_t block;
    // What remains should be a volume name. The whole path is resolved, so an object that does not
    // exist gives 0 with the error set, and an absent volume leads to the request.
    if (dos_resolve(m, name.text, &drive, &block) < 0) return 0;
    return dos(m)->handler_ports[drive];
}

uint32_t call_match_first(Machine *m, uint32_t pattern, uint32_t anchor)
{
    ArgName name;
    if (!arg_name(m, pattern, &name)) return 0;
    if (strpbrk(name.text, "#?*[]()|~%")) {
        amiga_fatal(m, "dos: MatchFirst(\"%s\"): wildcards are not implemented", name.text);
        return 0;
    }
    int drive;
    uint32_t block;
    // MatchFirst returns its error code directly instead of a flag, with 0 for success. The code
    // that dos_resolve left in pr_Result2 therefore becomes the result.
    if (dos_resolve(m, name.text, &drive, &block) < 0) return process_field(m, PR_RESULT2);
    OfsEntry e;
    if (hle_ofs_entry(drive_image(m, drive), block, &e) < 0) {
        amiga_fatal(m, "dos: Examine of block %u, which is not a header", block);
        return 0;
    }
    uint32_t chain = hle_alloc(m, ACHAIN_SIZE, ALLOC_CLEAR, 0);
    if (!chain) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        return ERROR_NO_FREE_STORE;
    }
    // an_Lock must be on the directory that holds the match. For "s/startup-sequence" that is "s";
    // the root has no parent and stands for itself.
    uint32_t dir = e.type == ST_ROOT ? block : e.parent;
    hle_w32(m, chain + AN_LOCK, dos_lock(m, drive, dir, (uint32_t)SHARED_LOCK));
    dos_examine(m, drive, block, chain + AN_INFO);
    // The anchor points to the one chain node in both fields. MatchEnd finds the node and its lock
    // through ap_Base, so the memory stays in use until the program calls it.
    hle_w32(m, anchor + AP_BASE, chain);
    hle_w32(m, anchor + AP_LAST, chain);
    dos_examine(m, drive, block, anchor + AP_INFO);
    uint32_t room = hle_r16(m, anchor + AP_STRLEN);
    if (room) {
        uint32_t n = 0;
        // ap_Strlen includes the NUL. With room for 5 bytes, "c/dir" is stored as "c/di" and its
        // NUL.
        for (; n + 1 < room && name.text[n]; n++) hle_w8(m, anchor + AP_BUF + n, (uint8_t)name.text[n]);
        hle_w8(m, anchor + AP_BUF + n, 0);
    }
    return 0;
}

void call_match_end(Machine *m, uint32_t anchor)
{
    uint32_t chain = hle_r32(m, anchor + AP_BASE);
    if (chain) {
        uint32_t lock = hle_r32(m, chain + AN_LOCK);
        if (lock) hle_free(m, baddr(lock), FL_SIZE);
        hle_free(m, chain, ACHAIN_SIZE);
    }
    // Clearing the two pointers makes a second MatchEnd on the same anchor do nothing instead of
    // freeing the node twice.
    hle_w32(m, anchor + AP_BASE, 0);
    hle_w32(m, anchor + AP_LAST, 0);
}

// Examine through a lock (0 = the root of DF0).
void call_examine(Machine *m, uint32_t lock, uint32_t fib)
{
    int drive;
    uint32_t block;
    if (lock_place(m, lock, &drive, &block) == 0) dos_examine(m, drive, block, fib);
}

void call_examine_fh(Machine *m, uint32_t fh, uint32_t fib)
{
    int entry = handle_entry(m, fh);
    // For a bad handle the machine has already been stopped with its own message, so only a null
    // handle and the handles without a disk file go on to the message below.
    if (entry == -2) return;
    const DosHandle *h = entry >= 0 ? &dos(m)->handles[entry] : nullptr;
    if (!h || h->kind < 0) {
        amiga_fatal(m, "dos ExamineFH of a handle on no disk file is not implemented");
        return;
    }
    dos_examine(m, h->kind, h->block, fib);
}

uint32_t call_is_interactive(Machine *m, uint32_t fh)
{
    int entry = handle_entry(m, fh);
    if (entry < 0) return 0;
    int8_t kind = dos(m)->handles[entry].kind;
    return kind == DOS_KIND_CONSOLE || kind == DOS_KIND_CON ? 0xFFFFFFFF : 0;
}

uint64_t ticks_now(Machine *m)
{
    const DosState *s = dos(m);
    // Time is counted in ticks of 1/50 second, one for each frame since the boot. The difference
    // is cut to 32 bits so that it stays right even if the frame counter wraps between boot and
    // now.
    return s->boot_ticks + (uint32_t)(m->frame_count - s->boot_frame);
}

void call_date_stamp(Machine *m, uint32_t ds)
{
    uint64_t ticks = ticks_now(m);
    // Splits the ticks into days, minutes of the day and ticks of the minute. At 50 ticks a second
    // a minute has 3000, so 9007 ticks on the first day give day 0, minute 3, tick 7.
    hle_w32(m, ds + DS_DAYS, (uint32_t)(ticks / DOS_TICKS_PER_DAY));
    hle_w32(m, ds + DS_MINUTE, (uint32_t)(ticks / DOS_TICKS_PER_MINUTE % (DOS_TICKS_PER_DAY / DOS_TICKS_PER_MINUTE)));
    hle_w32(m, ds + DS_TICK, (uint32_t)(ticks % DOS_TICKS_PER_MINUTE));
}

uint32_t load_overlay_node(Machine *m, uint32_t hunk_table, uint32_t fh);
void dos_unloadseg(Machine *m, uint32_t seglist);
int run_command(Machine *m);

// ---------------------------------------------------------------------------
// The vectors.

int dos_call(Machine *m, uint32_t offset)
{
    // Arguments are taken from the guest's data registers and the result goes into D0. The return
    // value tells the caller what to do next: 0 when the call is complete, 1 when the PC has been
    // moved to a park entry or a started program, and -1 when the vector is not handled here.
    CpuState *c = &m->cpu;
    uint32_t *d = c->d;
    switch (offset) {
    // Files.
    case LVO_OPEN: d[0] = call_open(m, d[1], (int32_t)d[2]); return 0;
    case LVO_CLOSE:
        dos_close(m, d[1]);
        d[0] = 0xFFFFFFFF;
        return 0;
    case LVO_READ: return call_read(m, d[1], d[2], d[3]);
    case LVO_WRITE: d[0] = dos_write(m, d[1], d[2], d[3]); return 0;
    case LVO_INPUT: d[0] = process_field(m, PR_CIS); return 0;
    case LVO_OUTPUT: d[0] = process_field(m, PR_COS); return 0;
    case LVO_SEEK: d[0] = dos_seek(m, d[1], (int32_t)d[2], (int32_t)d[3]); return 0;
    case LVO_IS_INTERACTIVE: d[0] = call_is_interactive(m, d[1]); return 0;
    case LVO_FGETC: {
        DosHandle *h = byte_handle(m, d[1], "FGetC");
        d[0] = h ? (uint32_t)read_byte(m, h) : 0xFFFFFFFF;
        return 0;
    }
    case LVO_FPUTC: d[0] = dos_fputc(m, d[1], d[2]); return 0;
    case LVO_UNGETC: {
        int entry = handle_entry(m, d[1]);
        // The character is not stored. Moving the position back one byte makes the next read
        // deliver the byte that the file holds there. At position 0 nothing moves.
        if (entry >= 0 && dos(m)->handles[entry].position) dos(m)->handles[entry].position -= 1;
        d[0] = d[2];
        return 0;
    }
    case LVO_FWRITE: {
        // The product of block size and block count is taken in 64 bits and capped, so that two
        // large factors cannot wrap round to a small length.
        uint64_t bytes = (uint64_t)d[3] * d[4];
        dos_write(m, d[1], d[2], bytes > UINT32_MAX ? UINT32_MAX : (uint32_t)bytes);
        d[0] = d[4];
        return 0;
    }
    case LVO_FGETS: d[0] = dos_fgets(m, d[1], d[2], d[3]); return 0;
    case LVO_FPUTS:
        dos_write(m, d[1], d[2], guest_strlen(m, d[2]));
        d[0] = 0;
        return 0;
    case LVO_FLUSH: d[0] = 0xFFFFFFFF; return 0;
    case LVO_WRITE_CHARS: d[0] = write_output(m, d[1], d[2]); return 0;
    case LVO_PUT_STR:
        write_output(m, d[1], guest_strlen(m, d[1]));
        d[0] = 0;
        return 0;
    case LVO_VPRINTF: d[0] = dos_vprintf(m, d[1], d[2]); return 0;

    // Locks and examining.
    case LVO_LOCK: d[0] = call_lock(m, d[1], d[2]); return 0;
    case LVO_UNLOCK:
        if (d[1]) hle_free(m, baddr(d[1]), FL_SIZE);
        return 0;
    case LVO_DUP_LOCK: d[0] = call_dup_lock(m, d[1]); return 0;
    case LVO_EXAMINE:
        call_examine(m, d[1], d[2]);
        d[0] = 0xFFFFFFFF;
        return 0;
    case LVO_EXAMINE_FH:
        call_examine_fh(m, d[1], d[2]);
        d[0] = 0xFFFFFFFF;
        return 0;
    case LVO_CURRENT_DIR:
        // The old lock is handed back and not freed. It belongs to the program, which normally
        // puts it back before it exits.
        d[0] = process_field(m, PR_CURRENTDIR);
        set_process_field(m, PR_CURRENTDIR, d[1]);
        return 0;
    case LVO_IO_ERR: d[0] = process_field(m, PR_RESULT2); return 0;
    case LVO_DEVICE_PROC: d[0] = call_device_proc(m, d[1]); return 0;
    case LVO_MATCH_FIRST: d[0] = call_match_first(m, d[1], d[2]); return 0;
    case LVO_MATCH_NEXT:
        // MatchFirst accepts only names without wildcards, so there is never a second match to
        // report.
        set_ioerr(m, ERROR_NO_MORE_ENTRIES);
        d[0] = ERROR_NO_MORE_ENTRIES;
        return 0;
    case LVO_MATCH_END: call_match_end(m, d[1]); return 0;

    // Time, signals and the process.
    case LVO_DATE_STAMP:
        call_date_stamp(m, d[1]);
        d[0] = d[1];
        return 0;
    case LVO_DELAY:
        if ((int32_t)d[1] < 1) return 0;
        // A tick is a frame, so the target is a frame number. The program waits at the delay
        // entry, and a count below 1 returned at once above.
        dos(m)->delay_target = m->frame_count + d[1];
        c->pc = HLE_INTERNAL_BASE + HLE_ENTRY_DELAY;
        return 1;
    case LVO_CHECK_SIGNAL: {
        uint32_t task = hle_dos_process(m);
        uint32_t received = hle_r32(m, task + TC_SIGRECVD);
        // Only the signals named in D1 are reported and cleared; others that have arrived stay
        // pending.
        d[0] = d[1] & received;
        hle_w32(m, task + TC_SIGRECVD, received & ~d[1]);
        return 0;
    }
    // Programs.
    case LVO_LOAD_SEG: {
        // A null name selects the overlay form of LoadSeg, in which D2 is the hunk table and D3
        // the open file.
        if (!d[1]) {
            d[0] = load_overlay_node(m, d[2], d[3]);
            return 0;
        }
        ArgName name;
        d[0] = arg_name(m, d[1], &name) ? hle_dos_loadseg(m, name.text) : 0;
        return 0;
    }
    case LVO_UNLOAD_SEG:
        dos_unloadseg(m, d[1]);
        d[0] = 0xFFFFFFFF;
        return 0;
    case LVO_RUN_COMMAND: return run_command(m);
    case LVO_READ_ARGS: return hle_dos_readargs(m, process_field(m, PR_ARGUMENTS));
    case LVO_FREE_ARGS: return hle_dos_freeargs(m);
    case LVO_GET_ARG_STR: d[0] = process_field(m, PR_ARGUMENTS); return 0;
    case LVO_GET_PROGRAM_DIR: d[0] = process_field(m, PR_HOMEDIR); return 0;
    default: return -1;
    }
}

// The call asked for a volume that is in no drive: intuition's
// EasyRequestArgs (through its jump table, so a patch of it is honoured)
// asks for it, and hle_dos_request_done runs the call again on Retry. The
// frame: param = the LVO, node = the request block, d0, d1, a0, a1 = the
// caller's D1 to D4, a6 = the caller's A6.
int request_volume(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    const char *volume = dos(m)->requested_volume;
    uint32_t block = hle_alloc(m, REQ_BLOCK_SIZE, ALLOC_CLEAR, 0);
    if (!block) {
        amiga_fatal(m, "dos: no memory for the requester for volume \"%s\"", volume);
        return 0;
    }
    uint32_t title = block + REQ_TITLE;
    // The three texts follow one another behind the name. From the block's start the title is at
    // 68, the body at 68 + 15 = 83 and the gadgets at 83 + 37 = 120, ending at 133 of the 140
    // bytes. Changing a text means changing the sums in the assertion too.
    uint32_t text = title + (uint32_t)strlen(REQ_TITLE_TEXT) + 1;
    uint32_t gadgets = text + (uint32_t)strlen(REQ_TEXT) + 1;
    static_assert(REQ_TITLE + 15 + 37 + 13 <= REQ_BLOCK_SIZE, "the request's texts fit its block");
    hle_w32(m, block + ES_STRUCTSIZE, ES_SIZE);
    hle_w32(m, block + ES_TITLE, hle_string(m, title, REQ_TITLE_TEXT));
    hle_w32(m, block + ES_TEXTFORMAT, hle_string(m, text, REQ_TEXT));
    hle_w32(m, block + ES_GADGETFORMAT, hle_string(m, gadgets, REQ_GADGETS));
    hle_w32(m, block + REQ_ARGS, hle_string(m, block + REQ_NAME, volume));
    hle_w32(m, block + REQ_IDCMP, IDCMP_DISKINSERTED);
    hle_w32(m, block + REQ_A2, c->a[2]);
    hle_w32(m, block + REQ_A3, c->a[3]);
    amiga_logf(m, "dos: LVO -%u asks for volume \"%s\" through EasyRequestArgs", offset, volume);

    // D1 to D4 are saved because EasyRequestArgs may change them and the repeated call needs its
    // original arguments. The names of the frame's fields do not match the registers kept in them,
    // so hle_dos_request_done must read them in the same order.
    HleFrame f = {HLE_FRAME_REQUEST, offset, 0, block, c->d[1], c->d[2], c->d[3], c->d[4], 0, c->a[6]};
    c->a[0] = process_field(m, PR_WINDOWPTR);
    c->a[1] = block;
    c->a[2] = block + REQ_IDCMP;
    c->a[3] = block + REQ_ARGS;
    c->a[6] = HLE_INTUITION_BASE;
    return hle_call(m, &f, HLE_INTUITION_BASE - LVO_EASY_REQUEST_ARGS) < 0 ? 0 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The library.

int hle_dos_call(Machine *m, uint32_t offset)
{
    DosState *s = dos(m);
    // The field carries a message from path resolution to this function during one call. It is
    // cleared first so that a name left by an earlier call cannot raise a request for this one.
    s->requested_volume[0] = 0;
    int result = dos_call(m, offset);
    if (result < 0 || m->fatal) return result;
    // A missing volume takes priority over the failure that the call itself reported. The program
    // does not see that failure: it gets either the answer of the repeated call or the one for
    // Cancel.
    if (s->requested_volume[0]) return request_volume(m, offset);
    // A finished call leaves its result in D1 as well as D0. With result 1 the registers are left
    // alone, because they already belong to the wait or to the program being started.
    if (result == 0) m->cpu.d[1] = m->cpu.d[0];
    return result;
}

int hle_dos_request_done(Machine *m, const HleFrame *frame)
{
    CpuState *c = &m->cpu;
    uint32_t block = frame->node;
    // Everything is read out of the block before it is freed, and A2, A3 and A6 are put back for
    // both answers.
    c->a[2] = hle_r32(m, block + REQ_A2);
    c->a[3] = hle_r32(m, block + REQ_A3);
    hle_free(m, block, REQ_BLOCK_SIZE);
    c->a[6] = frame->a6;
    if (c->d[0] == 0) {  // Cancel
        set_ioerr(m, ERROR_DEVICE_NOT_MOUNTED);
        c->d[0] = c->d[1] = 0;
        return 0;
    }
    c->d[1] = frame->d0;
    c->d[2] = frame->d1;
    c->d[3] = frame->a0;
    c->d[4] = frame->a1;
    // The call starts again from its beginning and may ask for a volume once more if the disk is
    // still missing. Every Retry therefore makes a new block and a new frame.
    int result = hle_dos_call(m, frame->param);
    return result < 0 ? 0 : result;
}

void hle_dos_build(Machine *m)
{
    hle_make_library(m, HLE_ID_DOS);
    const uint32_t tag = HLE_DOS_ROMTAG;
    hle_w16(m, tag + RT_MATCHWORD, RTC_MATCHWORD);
    // A resident tag is recognised by its match word together with a pointer to itself. rt_Init
    // leads to an internal entry, so calling the init routine of the tag is what starts the
    // library.
    hle_w32(m, tag + RT_MATCHTAG, tag);
    hle_w32(m, tag + RT_ENDSKIP, tag + RT_SIZE);
    hle_w8(m, tag + RT_TYPE, NT_LIBRARY);
    hle_w32(m, tag + RT_NAME, hle_r32(m, HLE_DOS_BASE + LN_NAME));
    hle_w32(m, tag + RT_INIT, HLE_INTERNAL_BASE + HLE_ENTRY_DOS_BOOT);
    hle_w32(m, HLE_DOS_ROOTNODE + RN_INFO, bptr(HLE_DOS_INFO));
}

void hle_dos_mount(Machine *m)
{
    DosState *s = dos(m);
    for (int d = 0; d < HLE_DRIVES; d++) {
        // All names are dropped and read again from the images, so this can be called after any
        // change of disks. A drive that is empty or whose image has no readable volume keeps an
        // empty name and counts as not mounted.
        s->volume_names[d][0] = 0;
        const uint8_t *image = drive_image(m, d);
        if (!image) continue;
        // The fourth byte of the boot block gives the variant of the file system. Only 0 and 1 can
        // be read; an image that does not start with "DOS" passes this test and is left to
        // hle_ofs_volume.
        if (!memcmp(image, "DOS", 3) && image[3] > 1) {
            amiga_fatal(m, "dos: DF%d holds a DOS\\%d volume; only DOS\\0 (OFS) and DOS\\1 (FFS) are implemented", d,
                        image[3]);
            return;
        }
        char name[OFS_NAME_MAX];
        if (hle_ofs_volume(image, name) < 0) continue;
        copy_text(s->volume_names[d], name, strlen(name), DOS_NAME_MAX);
        if (!volume_node(m, name)) return;
    }
    for (int d = 0; d < HLE_DRIVES; d++)
        if (m->drive_role[d] >= 0) m->floppy.changed[d] = 0;
}

int hle_dos_packet(Machine *m, uint32_t port, uint32_t message)
{
    DosState *s = dos(m);
    int drive = 0;
    while (drive < HLE_DRIVES && (!s->handler_ports[drive] || s->handler_ports[drive] != port)) drive++;
    // 0 tells the caller that this port is not one of the drive handlers'. The search skips drives
    // without a port, so a null port matches nothing.
    if (drive == HLE_DRIVES) return 0;
    uint32_t packet = hle_r32(m, message + LN_NAME);
    int32_t type = (int32_t)hle_r32(m, packet + DP_TYPE);
    if (type != ACTION_INHIBIT) {
        amiga_fatal(m, "dos: packet type %d to DF%d's handler is not implemented", type, drive);
        return 1;
    }
    bool inhibit = hle_r32(m, packet + DP_ARG1) != 0;
    amiga_logf(m, "dos: DF%d %s", drive, inhibit ? "inhibited" : "no longer inhibited");
    // Programs inhibit a drive while they use the disk directly. When they release it the volumes
    // are read again, as the disk or its name may have changed.
    if (!inhibit) hle_dos_mount(m);
    hle_w32(m, packet + DP_RES1, 0xFFFFFFFF);
    hle_w32(m, packet + DP_RES2, 0);
    // The reply port comes from the packet and is then replaced by the handler's own port, as is
    // usual for DOS packets. It must be read first, or the reply would go to the handler itself.
    uint32_t reply = hle_r32(m, packet + DP_PORT);
    hle_w32(m, packet + DP_PORT, port);
    hle_w8(m, message + LN_TYPE, NT_REPLYMSG);
    hle_put_msg(m, reply, message);
    return 1;
}

void hle_dos_time(Machine *m, uint32_t *seconds, uint32_t *micros)
{
    uint64_t ticks = ticks_now(m);
    *seconds = (uint32_t)(ticks / TICKS_PER_SECOND);
    *micros = (uint32_t)(ticks % TICKS_PER_SECOND) * MICROS_PER_TICK;
}

uint32_t hle_dos_process(Machine *m)
{
    return hle_r32(m, HLE_EXEC_BASE + EB_THISTASK);
}

// ---------------------------------------------------------------------------
// Booting.

namespace {

// The system assigns that the boot volume has directories for.
void make_system_assigns(Machine *m)
{
    DosState *s = dos(m);
    const uint8_t *image = drive_image(m, 0);
    for (const SystemAssign &a : system_assigns) {
        uint32_t block = OFS_ROOT_BLOCK;
        if (a.path) {
            // The directory is looked up from the root of DF0. A missing one, or a file of that
            // name, gives no assign, so a path through it is later handled as an unknown device.
            int32_t found = hle_ofs_lookup(image, OFS_ROOT_BLOCK, a.path);
            OfsEntry e;
            if (found < 0 || hle_ofs_entry(image, (uint32_t)found, &e) < 0 || e.type <= 0) continue;
            block = (uint32_t)found;
        }
        uint32_t lock = dos_lock(m, 0, block, (uint32_t)SHARED_LOCK);
        if (!dos_node(m, DLT_DIRECTORY, a.name, lock)) return;
        uint32_t n = assign_count(m);
        DosAssign *entry = &s->assigns[n];
        *entry = DosAssign{};
        copy_text(entry->name, a.name, strlen(a.name), sizeof entry->name);
        entry->drive = 0;
        // The drive and block are stored next to the lock in the device list. Path resolution uses
        // these values, and the list is there for programs that read it.
        entry->block = block;
        s->assign_count = n + 1;
    }
}

// The Initial CLI: its Process (ThisTask from now on), its CLI structure,
// the console's FileHandle and the RootNode's task array.
int make_initial_cli(Machine *m)
{
    DosState *s = dos(m);
    uint32_t process = hle_alloc(m, PROCESS_SIZE, ALLOC_CLEAR, 0);
    uint32_t cli = hle_alloc(m, CLI_SIZE, ALLOC_CLEAR, 0);
    uint32_t fh = hle_alloc(m, FH_SIZE, ALLOC_CLEAR, 0);
    uint32_t tasks = hle_alloc(m, 8, ALLOC_CLEAR, 0);
    if (!process || !cli || !fh || !tasks) {
        amiga_fatal(m, "dos: no memory for the Initial CLI");
        return -1;
    }
    const uint32_t port = process + PR_MSGPORT;
    hle_w8(m, process + LN_TYPE, NT_PROCESS);
    hle_w8(m, process + TC_STATE, TS_RUN);
    // The lower 16 signal bits are marked as taken, as exec reserves them for the system. Bit 8,
    // used for the process's message port, is among them.
    hle_w32(m, process + TC_SIGALLOC, 0xFFFF);
    hle_init_port(m, port, PA_SIGNAL, 8, process);
    hle_w32(m, process + PR_TASKNUM, 1);

    hle_w32(m, fh + FH_PORT, 0xFFFFFFFF);  // interactive
    // Entry 0 plus one, in the numbering that handle_entry expects.
    hle_w32(m, fh + FH_ARGS, 1);
    s->handles[0] = DosHandle{1, DOS_KIND_CONSOLE, 0, 0, 0, bptr(fh)};

    hle_w32(m, process + PR_CURRENTDIR, dos_lock(m, 0, OFS_ROOT_BLOCK, (uint32_t)SHARED_LOCK));
    hle_w32(m, process + PR_CIS, bptr(fh));
    hle_w32(m, process + PR_COS, bptr(fh));
    hle_w32(m, process + PR_CLI, bptr(cli));
    hle_w32(m, cli + CLI_COMMANDNAME, bptr(cli + CLI_NAME_BUFFER));
    for (uint32_t field : {CLI_STANDARDINPUT, CLI_CURRENTINPUT, CLI_STANDARDOUTPUT, CLI_CURRENTOUTPUT})
        hle_w32(m, cli + field, bptr(fh));
    // The default stack is counted in longwords: start_command turns 1000 into 4000 bytes.
    hle_w32(m, cli + CLI_DEFAULTSTACK, 1000);
    hle_w32(m, tasks, 1);
    hle_w32(m, tasks + 4, port);
    hle_w32(m, HLE_DOS_ROOTNODE + RN_TASKARRAY, bptr(tasks));
    // From here on hle_dos_process returns this process, so IoErr, the current directory and the
    // standard streams all refer to it.
    hle_w32(m, HLE_EXEC_BASE + EB_THISTASK, process);
    s->cli_process = process;
    s->cli_struct = cli;
    return m->fatal ? -1 : 0;
}

}  // namespace

int hle_dos_start(Machine *m)
{
    DosState *s = dos(m);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, HLE_DOS_BASE);
    for (int d = 0; d < HLE_DRIVES; d++) {
        uint32_t port = hle_alloc(m, MP_SIZE, ALLOC_CLEAR, 0);
        if (!port) {
            amiga_fatal(m, "dos: no memory for DF%d's handler", d);
            return -1;
        }
        // The ports have no task to signal. hle_dos_packet answers a packet on the spot, so
        // nothing waits on them.
        hle_init_port(m, port, PA_IGNORE, 0, 0);
        const char name[] = {'D', 'F', (char)('0' + d), 0};
        uint32_t node = dos_node(m, DLT_DEVICE, name, 0);
        if (!node) return -1;
        hle_w32(m, node + DOL_TASK, port);
        s->handler_ports[d] = port;
    }
    hle_dos_mount(m);
    if (m->fatal) return -1;
    if (!s->volume_names[0][0]) {
        amiga_fatal(m, "dos: the disk in DF0 holds no OFS volume to boot from");
        return -1;
    }
    // Disk changes call hle_dos_mount only once this is set. It comes after the first mount has
    // succeeded and DF0 is known to hold a volume.
    s->dos_up = 1;
    s->cli_workbench = 1;
    uint32_t days, minutes, ticks;
    hle_ofs_volume_date(drive_image(m, 0), &days, &minutes, &ticks);
    // The clock starts at the date stored on the boot volume and moves on with the frames, so the
    // host's clock has no part in it.
    s->boot_ticks = (uint64_t)days * DOS_TICKS_PER_DAY + (uint64_t)minutes * DOS_TICKS_PER_MINUTE + ticks;
    s->boot_frame = m->frame_count;
    make_system_assigns(m);
    if (m->fatal) return -1;
    return make_initial_cli(m);
}

// ---------------------------------------------------------------------------
// The program loader's side: the hunk loader reads through a file-handle
// entry, LoadSeg by name keeps an overlaid program's file open, UnLoadSeg
// closes it again.

namespace {

uint32_t hunk_read(Machine *m, uint32_t entry, uint8_t *dest, uint32_t length)
{
    if (entry >= (uint32_t)DOS_HANDLES_MAX) return 0;
    DosHandle *h = &dos(m)->handles[entry];
    // The hunk loader knows only an entry number, so the entry is checked on each read. A result
    // of 0 looks like the end of the file to it.
    if (!h->used || h->kind < 0 || h->kind >= HLE_DRIVES) return 0;  // NIL: reads nothing
    return file_read(m, h, dest, length);
}

// The overlay form of LoadSeg: the next node of the program whose file is
// `fh`, into its hunk table.
uint32_t load_overlay_node(Machine *m, uint32_t hunk_table, uint32_t fh)
{
    int entry = handle_entry(m, fh);
    // handle_entry has stopped the machine for a bad handle, but it lets a null one pass. An
    // overlay cannot be loaded without its file, so that case is stopped here.
    if (entry == -1) amiga_fatal(m, "dos: 0x%06X is not a FileHandle this runtime opened", 0u);
    if (entry < 0) return 0;
    HunkReader reader{hunk_read, (uint32_t)entry};
    uint32_t error = 0;
    uint32_t seglist = hle_hunk_node(m, &reader, baddr(hunk_table), &error);
    if (!seglist) set_ioerr(m, error);
    return seglist;
}

}  // namespace

uint32_t hle_dos_loadseg(Machine *m, const char *path)
{
    uint32_t fh = dos_open(m, path, "LoadSeg");
    if (!fh) return 0;
    // The reader needs the entry number, which is recovered from fh_Args by taking off the one
    // that dos_handle added.
    HunkReader reader{hunk_read, hle_r32(m, baddr(fh) + FH_ARGS) - 1};
    uint32_t error = 0;
    DosOverlay overlay{};
    uint32_t seglist = hle_hunk_load(m, &reader, fh, &error, &overlay);
    if (!seglist) {
        // A failed load closes the file and then stores the loader's error, so that IoErr reports
        // why the program could not be loaded.
        dos_close(m, fh);
        set_ioerr(m, error);
        return 0;
    }
    // An ordinary program is wholly in memory by now and its file can be closed. An overlaid one
    // loads further nodes from the same file later, so its handle stays open in a slot, under its
    // seglist, until UnLoadSeg.
    if (!overlay.seglist) {
        dos_close(m, fh);
        return seglist;
    }
    for (DosOverlay &slot : dos(m)->overlays) {
        if (slot.seglist) continue;
        slot = overlay;
        slot.seglist = seglist;
        return seglist;
    }
    amiga_fatal(m, "dos: more than %d overlaid programs loaded", DOS_OVERLAYS_MAX);
    return 0;
}

namespace {

void dos_unloadseg(Machine *m, uint32_t seglist)
{
    hle_hunk_unload(m, seglist);
    if (!seglist) return;
    for (DosOverlay &slot : dos(m)->overlays) {
        if (slot.seglist != seglist) continue;
        if (slot.table) hle_free(m, slot.table, slot.table_size);
        if (slot.hunk_table) hle_free(m, slot.hunk_table, slot.hunk_table_size);
        // The handle is saved before the slot is emptied and closed last. A program without
        // overlays matches no slot, and only its hunks are freed above.
        uint32_t fh = slot.fh;
        slot = DosOverlay{};
        dos_close(m, fh);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The Initial CLI: it runs S:Startup-Sequence a line at a time, each command
// a program loaded from disk and started with the AmigaDOS conventions; when
// it returns the next line runs. There is no shell: RUN runs its command in
// the foreground, ENDCLI only ends the CLI, and only NIL: redirects.

namespace {

constexpr uint32_t CLI_LINE_MAX = 255;            // characters of a script line kept
constexpr uint32_t CLI_COMMAND_NAME_MAX = CLI_SIZE - CLI_NAME_BUFFER - 1;  // the BCPL name in the CLI structure
constexpr uint32_t SCRIPT_CHUNK = 64;             // bytes read from the script at a time
constexpr uint32_t RUN_CONTEXT = 64;              // RunCommand's saved context above the new stack

struct CliText {
    char text[CLI_LINE_MAX + 1];
};

// The next line of the startup script: 1 with the line, 0 at its end.
int dos_script_line(Machine *m, CliText *line)
{
    DosState *s = dos(m);
    int drive = s->script_drive < HLE_DRIVES ? s->script_drive : 0;
    const uint8_t *image = drive_image(m, drive);
    line->text[0] = 0;
    if (!image) {
        amiga_fatal(m, "CLI: the disk holding S:Startup-Sequence has left DF%d", drive);
        return 0;
    }
    m->floppy.changed[drive] = 0;
    m->disk_accesses += 1;
    uint32_t stored = 0;
    bool any = false;
    uint8_t chunk[SCRIPT_CHUNK];
    for (;;) {
        // The file is read in pieces of 64 bytes, but the position moves only to the end of the
        // line. With a newline at index 10 it advances by 10 and then by 1, and the next call
        // reads the rest of the piece again. Characters beyond CLI_LINE_MAX are dropped, yet still
        // passed over.
        uint32_t n = hle_ofs_read(image, s->script_block, s->script_pos, chunk, sizeof chunk);
        if (n == 0) break;
        any = true;
        uint32_t i = 0;
        for (; i < n && chunk[i] != '\n'; i++)
            if (stored < CLI_LINE_MAX) line->text[stored++] = (char)chunk[i];
        s->script_pos += i;
        if (i < n) {
            s->script_pos += 1;  // the newline
            break;
        }
    }
    line->text[stored] = 0;
    // An empty line also counts as a line and returns 1, as does a last line without a newline.
    // Only a read that gives nothing at all marks the end of the script.
    return any ? 1 : 0;
}

bool blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

const char *skip_blanks(const char *p)
{
    while (blank(*p)) p++;
    return p;
}

// The line without its comment and the blanks around it.
char *dos_cli_trim(char *line)
{
    bool quoted = false;
    for (char *p = line; *p; p++) {
        if (*p == '"') quoted = !quoted;
        // A semicolon starts a comment only outside quotes, so one inside a quoted name is kept.
        if (*p == ';' && !quoted) {
            *p = 0;
            break;
        }
    }
    line = (char *)skip_blanks(line);
    size_t n = strlen(line);
    while (n && (blank(line[n - 1]) || line[n - 1] == '\r')) line[--n] = 0;
    return line;
}

// The word at the cursor, quotes dropped; the cursor moves past it. -1 with
// the machine stopped for a quote that is never closed.
int dos_cli_word(Machine *m, const char **cursor, CliText *word)
{
    const char *p = *cursor;
    size_t n = 0;
    if (*p == '"') {
        const char *close = strchr(p + 1, '"');
        if (!close) {
            amiga_fatal(m, "CLI: unmatched quote: %s", p);
            return -1;
        }
        // A word cannot be longer than the line it comes from, and both use a CliText, so the copy
        // fits without a check of its own.
        n = (size_t)(close - p - 1);
        memcpy(word->text, p + 1, n);
        p = close + 1;
    } else {
        while (*p && !blank(*p)) word->text[n++] = *p++;
    }
    word->text[n] = 0;
    *cursor = p;
    return 0;
}

void set_cli_streams(Machine *m, uint32_t input, uint32_t output)
{
    const DosState *s = dos(m);
    // The streams are kept twice, in the process for Input() and Output() and in the CLI structure
    // for programs that look there. Both must change together.
    hle_w32(m, s->cli_process + PR_CIS, input);
    hle_w32(m, s->cli_process + PR_COS, output);
    hle_w32(m, s->cli_struct + CLI_CURRENTINPUT, input);
    hle_w32(m, s->cli_struct + CLI_CURRENTOUTPUT, output);
}

// Loads a command and starts it on a stack of its own with the AmigaDOS
// registers; it returns to HLE_ENTRY_CLI_RETURN.
void start_command(Machine *m, const char *name, const char *args, bool nil_in, bool nil_out)
{
    DosState *s = dos(m);
    int drive;
    uint32_t block;
    // A name with a device or directory is used as it stands. A bare name is tried in the current
    // directory first and, if it is not there, taken from C:.
    bool as_written = strpbrk(name, ":/") != nullptr || dos_resolve(m, name, &drive, &block) == 0;
    // The buffer has room for "C:", the longest line and the NUL: 2 + 255 + 1 = 258 bytes.
    char path[CLI_LINE_MAX + 3];
    snprintf(path, sizeof path, as_written ? "%s" : "C:%s", name);
    if (m->fatal) return;
    uint32_t seglist = hle_dos_loadseg(m, path);
    if (!seglist) {
        amiga_fatal(m, "CLI: unknown command %s", name);
        return;
    }

    const uint32_t process = s->cli_process, cli = s->cli_struct;
    uint32_t home = 0;
    OfsEntry e;
    // PROGDIR: needs a lock on the directory that holds the program, so the path is resolved again
    // and the parent of the file is locked. hle_dos_cli_return frees this lock.
    if (dos_resolve(m, path, &drive, &block) == 0 && hle_ofs_entry(drive_image(m, drive), block, &e) == 0)
        home = dos_lock(m, drive, e.parent, (uint32_t)SHARED_LOCK);
    uint64_t stack_bytes = (uint64_t)hle_r32(m, cli + CLI_DEFAULTSTACK) * 4;
    // A stack size that does not fit in 32 bits becomes 0, which is treated below like a failed
    // allocation.
    uint32_t stack_size = stack_bytes > UINT32_MAX ? 0 : (uint32_t)stack_bytes;
    uint32_t arg_length = (uint32_t)strlen(args) + 1;  // with the newline
    uint32_t stack = stack_size ? hle_alloc(m, stack_size, MEMF_PUBLIC, 0) : 0;
    uint32_t buffer = hle_alloc(m, arg_length + 1, MEMF_PUBLIC, 0);
    if (!stack || !buffer) {
        amiga_fatal(m, "CLI: no memory to run %s", name);
        return;
    }
    // The arguments end with a newline that counts in the length, then a NUL that does not. "foo"
    // gives a length of 4 and a buffer of 5 bytes, in which the newline replaces the NUL that
    // hle_string wrote.
    hle_string(m, buffer, args);
    hle_w8(m, buffer + arg_length - 1, '\n');
    hle_w8(m, buffer + arg_length, 0);
    hle_w32(m, process + PR_HOMEDIR, home);
    hle_w32(m, process + PR_ARGUMENTS, buffer);

    uint32_t console = s->handles[0].fh;
    s->cmd_input = nil_in ? dos_open(m, "NIL:", "CLI") : 0;
    s->cmd_output = nil_out ? dos_open(m, "NIL:", "CLI") : 0;
    set_cli_streams(m, s->cmd_input ? s->cmd_input : console, s->cmd_output ? s->cmd_output : console);
    size_t name_length = strnlen(name, CLI_COMMAND_NAME_MAX);
    hle_w8(m, cli + CLI_NAME_BUFFER, (uint8_t)name_length);
    for (size_t i = 0; i < name_length; i++) hle_w8(m, cli + CLI_NAME_BUFFER + 1 + (uint32_t)i, (uint8_t)name[i]);
    hle_w32(m, cli + CLI_MODULE, seglist);
    // What the command was given is remembered here, because hle_dos_cli_return has to free it
    // after the registers have changed.
    s->cmd_seglist = seglist;
    s->cmd_stack = stack;
    s->cmd_stack_size = stack_size;
    s->cmd_args = buffer;
    s->cmd_args_size = arg_length + 1;

    const uint32_t top = stack + stack_size;
    hle_w32(m, process + TC_SPLOWER, stack);
    hle_w32(m, process + TC_SPUPPER, top);
    hle_w32(m, process + PR_STACKSIZE, stack_size);
    CpuState *c = &m->cpu;
    for (uint32_t &r : c->d) r = 0;
    for (int i = 0; i < 7; i++) c->a[i] = 0;
    c->d[0] = arg_length;
    // The AmigaDOS entry convention: the argument text is in A0 and its length in D0. The other
    // registers start from zero, so a command sees nothing of the one before it.
    c->d[1] = c->a[0] = buffer;
    c->d[2] = stack_size;
    c->a[3] = baddr(seglist);
    c->a[4] = top - 4;
    c->a[7] = top - 8;
    // The two top longwords of the stack are the return address and, above it, the stack size. An
    // RTS at the end of the command takes the address and lands in the entry that cleans up and
    // goes on with the script.
    hle_w32(m, top - 8, HLE_INTERNAL_BASE + HLE_ENTRY_CLI_RETURN);
    hle_w32(m, top - 4, stack_size);
    // The first longword of a segment links to the next segment, so the code begins 4 bytes in.
    c->pc = baddr(seglist) + 4;
}

void log_endcli(Machine *m)
{
    dos(m)->cli_endcli = 1;
    amiga_logf(m, "CLI: ENDCLI; the Initial CLI's window closes");
}

// RUN: the command runs in the foreground; a line reading ENDCLI right after
// it is taken with it.
void run_command_line(Machine *m, const char *rest, bool nil_in, bool nil_out);

void cli_run(Machine *m, const char *rest, bool nil_in, bool nil_out)
{
    DosState *s = dos(m);
    if (!*rest) {
        amiga_fatal(m, "CLI: RUN with no command");
        return;
    }
    amiga_logf(m, "CLI: RUN %s", rest);
    // Reading ahead for ENDCLI moves the script position. Unless that command is found, the
    // position is put back, so the line that was looked at, and any blank lines before it, are
    // read again later.
    uint32_t saved = s->script_pos;
    bool endcli = false;
    CliText next;
    while (dos_script_line(m, &next)) {
        const char *line = dos_cli_trim(next.text);
        if (!*line) continue;
        CliText word;
        if (dos_cli_word(m, &line, &word) < 0) return;
        endcli = same_nocase(word.text, "ENDCLI");
        break;
    }
    if (m->fatal) return;
    // The flag is set before the command starts, since hle_dos_cli_return checks it when the
    // command ends. Without it the next script line would run.
    if (endcli) log_endcli(m);
    else s->script_pos = saved;
    run_command_line(m, rest, nil_in, nil_out);
}

void run_command_line(Machine *m, const char *line, bool nil_in, bool nil_out)
{
    const char *p = line;
    CliText name;
    if (dos_cli_word(m, &p, &name) < 0) return;
    // Redirections are accepted only between the command's name and its arguments, and they add to
    // those already in force. In "RUN >NIL: foo <NIL: bar", RUN passes the output redirection on,
    // the second pass adds the input one, and "foo" gets the argument "bar".
    for (;;) {
        p = skip_blanks(p);
        if (*p != '>' && *p != '<') break;
        const char direction[2] = {*p, 0};
        CliText target;
        size_t n = 0;
        for (p++; *p && !blank(*p); p++) target.text[n++] = *p;
        target.text[n] = 0;
        if (!same_nocase(target.text, "NIL:")) {
            amiga_fatal(m, "CLI: redirection %s%s is not implemented; only NIL: is", direction, target.text);
            return;
        }
        if (direction[0] == '>') nil_out = true;
        else nil_in = true;
    }
    if (same_nocase(name.text, "RUN")) {
        cli_run(m, p, nil_in, nil_out);
    } else if (same_nocase(name.text, "ENDCLI")) {
        log_endcli(m);
        amiga_fatal(m, "CLI: ENDCLI ended the Initial CLI; no other process runs");
    } else {
        start_command(m, name.text, p, nil_in, nil_out);
    }
}

// Runs the next line of the script that is not empty: 1, or 0 at its end.
int dos_cli_next(Machine *m)
{
    CliText line;
    while (dos_script_line(m, &line)) {
        char *command = dos_cli_trim(line.text);
        if (!*command) continue;
        // Starts one command and returns. The command runs in the emulated machine, so the next
        // line is fetched only when it comes back through hle_dos_cli_return.
        run_command_line(m, command, false, false);
        return 1;
    }
    return 0;
}

void script_ended(Machine *m)
{
    amiga_fatal(m, "CLI: S:Startup-Sequence ended; the CLI has no console window");
}

}  // namespace

int hle_dos_boot(Machine *m)
{
    if (hle_dos_start(m) < 0) return 1;
    int drive;
    uint32_t block;
    // The S assign was made by hle_dos_start if the disk has the directory. The script is kept as
    // a drive, a block and a position, so it needs no file handle.
    if (dos_resolve(m, "S:Startup-Sequence", &drive, &block) < 0) {
        amiga_fatal(m, "CLI: DF0 has no S:Startup-Sequence");
        return 1;
    }
    DosState *s = dos(m);
    s->script_drive = (uint8_t)drive;
    s->script_block = block;
    s->script_pos = 0;
    amiga_logf(m, "dos: booted from DF0 (%s); running S:Startup-Sequence", s->volume_names[0]);
    // dos_cli_next also returns 0 when the machine was stopped while reading, and that first
    // message must not be followed by the one about the script's end.
    if (!dos_cli_next(m) && !m->fatal) script_ended(m);
    return 1;
}

int hle_dos_cli_return(Machine *m)
{
    DosState *s = dos(m);
    CpuState *c = &m->cpu;
    const uint32_t process = s->cli_process, cli = s->cli_struct;
    hle_w32(m, cli + CLI_RETURNCODE, c->d[0]);
    hle_w32(m, cli + CLI_MODULE, 0);
    amiga_logf(m, "CLI: command returned %d", (int32_t)c->d[0]);
    // Cleaning up happens after the command has returned, when nothing runs on its stack or in its
    // segments any more.
    dos_unloadseg(m, s->cmd_seglist);
    if (s->cmd_stack) hle_free(m, s->cmd_stack, s->cmd_stack_size);
    if (s->cmd_args) hle_free(m, s->cmd_args, s->cmd_args_size);
    uint32_t home = hle_r32(m, process + PR_HOMEDIR);
    if (home) hle_free(m, baddr(home), FL_SIZE);
    hle_w32(m, process + PR_HOMEDIR, 0);
    hle_w32(m, process + PR_ARGUMENTS, 0);
    uint32_t console = s->handles[0].fh;
    // The streams go back to the console before the NIL: handles are closed, so the process never
    // refers to a freed FileHandle.
    set_cli_streams(m, console, console);
    if (s->cmd_input) dos_close(m, s->cmd_input);
    if (s->cmd_output) dos_close(m, s->cmd_output);
    // The fields are cleared before the next line starts, because start_command fills them again
    // for the new command.
    s->cmd_seglist = s->cmd_stack = s->cmd_stack_size = s->cmd_args = s->cmd_args_size = 0;
    s->cmd_input = s->cmd_output = 0;
    if (s->cli_endcli) {
        amiga_fatal(m, "CLI: the command RUN started has returned; ENDCLI had ended the Initial CLI");
        return 1;
    }
    if (!dos_cli_next(m) && !m->fatal) script_ended(m);
    return 1;
}

// RunCommand: the program runs on a new stack; the 64 bytes above it keep
// the caller's D2-D7, A2-A7 and the Process's stack bounds, stack size and
// arguments. The frame: param = the block, detail = the stack size.
namespace {

constexpr uint32_t RUN_SAVED_D = 0;    // D2-D7
constexpr uint32_t RUN_SAVED_A = 24;   // A2-A7
constexpr uint32_t RUN_SAVED_PROCESS = 48;
constexpr uint32_t run_process_fields[] = {TC_SPLOWER, TC_SPUPPER, PR_STACKSIZE, PR_ARGUMENTS};

int run_command(Machine *m)
{
    CpuState *c = &m->cpu;
    uint32_t process = hle_dos_process(m);
    // The stack size is rounded up to whole longwords, so 4001 becomes 4004. This keeps the top of
    // the stack and the saved context above it aligned.
    uint32_t size = (c->d[2] + 3) & ~3u;
    uint32_t block = size <= UINT32_MAX - RUN_CONTEXT ? hle_alloc(m, size + RUN_CONTEXT, MEMF_PUBLIC, 0) : 0;
    if (!block) {
        set_ioerr(m, ERROR_NO_FREE_STORE);
        c->d[0] = 0xFFFFFFFF;
        return 0;
    }
    const uint32_t top = block + size;
    for (int i = 0; i < 6; i++) {
        // D2 to D7 and A2 to A7 are saved above the new stack, where the program's pushes cannot
        // reach them as the stack grows downwards. A7 is saved before it is replaced below.
        hle_w32(m, top + RUN_SAVED_D + 4 * (uint32_t)i, c->d[2 + i]);
        hle_w32(m, top + RUN_SAVED_A + 4 * (uint32_t)i, c->a[2 + i]);
    }
    for (uint32_t i = 0; i < 4; i++)
        hle_w32(m, top + RUN_SAVED_PROCESS + 4 * i, hle_r32(m, process + run_process_fields[i]));
    hle_w32(m, process + TC_SPLOWER, block);
    hle_w32(m, process + TC_SPUPPER, top);
    hle_w32(m, process + PR_STACKSIZE, size);
    // ReadArgs and GetArgStr take the arguments from the process, so these must be the new
    // program's while it runs. The old value is among the four fields saved above.
    hle_w32(m, process + PR_ARGUMENTS, c->d[3]);
    uint32_t seglist = c->d[1];
    c->a[7] = top - 4;
    hle_w32(m, top - 4, size);
    HleFrame f = {HLE_FRAME_RUN, block, size, 0, 0, 0, 0, 0, 0, 0};
    c->d[0] = c->d[4];
    c->d[1] = c->a[0] = c->d[3];
    c->d[2] = size;
    c->a[3] = baddr(seglist);
    c->a[4] = top - 4;
    return hle_call(m, &f, baddr(seglist) + 4) < 0 ? 0 : 1;
}

}  // namespace

int hle_dos_run_done(Machine *m, const HleFrame *frame)
{
    CpuState *c = &m->cpu;
    uint32_t process = hle_dos_process(m);
    const uint32_t block = frame->param, size = frame->detail, top = block + size;
    // Restoring A7 returns to the caller's stack. All registers and fields must be read before the
    // block is freed, since the saved values lie in it.
    for (int i = 0; i < 6; i++) {
        c->d[2 + i] = hle_r32(m, top + RUN_SAVED_D + 4 * (uint32_t)i);
        c->a[2 + i] = hle_r32(m, top + RUN_SAVED_A + 4 * (uint32_t)i);
    }
    for (uint32_t i = 0; i < 4; i++)
        hle_w32(m, process + run_process_fields[i], hle_r32(m, top + RUN_SAVED_PROCESS + 4 * i));
    hle_free(m, block, size + RUN_CONTEXT);
    // D0 holds the program's return code, which becomes RunCommand's result. It is copied to D1
    // here because this path does not go through the end of hle_dos_call.
    c->d[1] = c->d[0];
    return 0;
}
