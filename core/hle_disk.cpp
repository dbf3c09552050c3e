// trackdisk.device. Reads and writes go straight to the ADF images: a sector
// is 512 bytes at its place in the image, so there is no MFM and no timing;
// every request completes at once. Each distinct read is remembered in the
// load log, which tells which parts of which disk a game loads where.
#include "hle_disk.h"

#include "amiga.h"
#include "hle_con.h"
#include "game.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "mem.h"

namespace {

constexpr uint32_t LVO_BEGIN_IO = 30;
constexpr uint32_t LVO_ABORT_IO = 36;

constexpr uint32_t DRIVE3_5 = 1;
constexpr uint32_t TRACKS = DISK_CYLINDERS * DISK_HEADS;  // 160

constexpr uint32_t LOG_KEY_LOADS_FULL = LOG_KEY_DISK + 0x100;
constexpr uint32_t LOG_KEY_CHANGEINT = LOG_KEY_DISK + 0x200;  // + command

// What other parts of the system do when a disk changes: dos.library rescans
// the drives, the system requester may be waiting for the disk. Each joins
// its place as it comes into the machine.
using DiskNotify = void (*)(Machine *m);
constexpr DiskNotify con_disk_inserted = hle_con_disk_inserted;

int unit_drive(Machine *m, uint32_t ioreq)
{
    uint32_t unit = hle_r32(m, ioreq + IO_UNIT) & AMIGA_ADDRESS_MASK;
    for (int i = 0; i < HLE_DRIVES; i++)
        if (hle_td_units[i] == unit) return i;
    amiga_fatal(m, "trackdisk: IORequest 0x%06X names unit 0x%06X, which is not a drive", ioreq & AMIGA_ADDRESS_MASK,
                unit);
    return 0;
}

// Offset and length both within the image; written so that no sum can wrap.
bool in_image(uint32_t offset, uint32_t length)
{
    return offset <= AMIGA_ADF_SIZE && length <= AMIGA_ADF_SIZE - offset;
}

void record_load(Machine *m, int drive, uint32_t offset, uint32_t length, uint32_t address)
{
    uint32_t count = m->load_count < (uint32_t)AMIGA_LOADS_MAX ? m->load_count : (uint32_t)AMIGA_LOADS_MAX;
    for (uint32_t i = 0; i < count; i++) {
        const LoadEntry &e = m->loads[i];
        if (e.drive == drive && e.offset == offset && e.length == length && e.address == address) return;
    }
    if (count < (uint32_t)AMIGA_LOADS_MAX) {
        m->loads[count] = LoadEntry{(uint8_t)drive, offset, length, address};
        m->load_count = count + 1;
    } else {
        amiga_log_once(m, LOG_KEY_LOADS_FULL, "load log full; later loads are not recorded");
    }
}

void td_read(Machine *m, uint32_t ioreq, int drive, const RoleSlot *slot)
{
    uint32_t length = hle_r32(m, ioreq + IO_LENGTH);
    uint32_t address = hle_r32(m, ioreq + IO_DATA) & AMIGA_ADDRESS_MASK;
    uint32_t offset = hle_r32(m, ioreq + IO_OFFSET);
    if (!in_image(offset, length)) {
        hle_w8(m, ioreq + IO_ERROR, TDERR_NOT_SPECIFIED);
        return;
    }
    record_load(m, drive, offset, length, address);
    m->load_reads += 1;
    m->disk_accesses += 1;
    mem_dma_load(m, address, slot->data + offset, length);
    m->cycles += (uint64_t)length * HLE_STEP_UNITS;  // far quicker than the drive, but not free
    // A read ending exactly at the end of the disk leaves the head on the
    // last cylinder, not beyond it.
    uint32_t cyl = offset / DISK_CYLINDER_BYTES;
    m->floppy.cyl[drive] = (uint8_t)(cyl < (uint32_t)DISK_CYLINDERS ? cyl : DISK_CYLINDERS - 1);
    amiga_logf(m, "load %d: DF%d=%s ADF 0x%06X +0x%05X -> RAM 0x%06X", (int)m->load_reads, drive,
               disk_role_name(m->drive_role[drive]), offset, length, address);
    hle_w32(m, ioreq + IO_ACTUAL, length);
}

void td_write(Machine *m, uint32_t ioreq, RoleSlot *slot)
{
    uint32_t length = hle_r32(m, ioreq + IO_LENGTH);
    uint32_t address = hle_r32(m, ioreq + IO_DATA);
    uint32_t offset = hle_r32(m, ioreq + IO_OFFSET);
    if (!slot->writable) {
        hle_w8(m, ioreq + IO_ERROR, TDERR_WRITE_PROT);
        return;
    }
    if (!in_image(offset, length)) {
        hle_w8(m, ioreq + IO_ERROR, TDERR_NOT_SPECIFIED);
        return;
    }
    for (uint32_t i = 0; i < length; i++) slot->writable[offset + i] = hle_r8(m, address + i);
    m->cycles += (uint64_t)length * HLE_STEP_UNITS;
    slot->dirty = 1;
    m->disk_accesses += 1;
    hle_w32(m, ioreq + IO_ACTUAL, length);
}

// Counts a disk change of a booted machine for trackdisk and mirrors the
// count into the drive's unit, where programs read it.
void count_change(Machine *m, int drive)
{
    uint32_t count = ++m->hle.td_change_count[drive];
    hle_w32(m, hle_td_units[drive] + TD_UNIT_CHANGES, count);
}

void mount(Machine *m)
{
    if (m->hle.dos.dos_up) hle_dos_mount(m);
}

}  // namespace

int hle_td_io(Machine *m, uint32_t ioreq)
{
    int drive = unit_drive(m, ioreq);
    hle_w8(m, ioreq + IO_ERROR, 0);
    hle_w32(m, ioreq + IO_ACTUAL, 0);
    uint16_t command = hle_r16(m, ioreq + IO_COMMAND);
    uint16_t cmd = command & 0x7FFF;
    uint32_t changes = m->hle.td_change_count[drive];
    RoleSlot *slot = disk_drive_slot(m, drive);

    if (!slot) {
        if (cmd == TD_CHANGENUM) hle_w32(m, ioreq + IO_ACTUAL, changes);
        else if (cmd == TD_CHANGESTATE) hle_w32(m, ioreq + IO_ACTUAL, 1);
        else hle_w8(m, ioreq + IO_ERROR, TDERR_DISK_CHANGED);
        return m->fatal ? -1 : 1;
    }
    if ((command & TDF_EXTCOM) && hle_r32(m, ioreq + IOTD_COUNT) < changes) {
        hle_w8(m, ioreq + IO_ERROR, TDERR_DISK_CHANGED);
        return m->fatal ? -1 : 1;
    }

    switch (cmd) {
    case TD_CMD_READ: td_read(m, ioreq, drive, slot); break;
    case TD_CMD_WRITE:
    case TD_FORMAT: td_write(m, ioreq, slot); break;
    case TD_CMD_UPDATE:
        if (slot->writable) slot->dirty = 1;
        break;
    case TD_CMD_CLEAR:
    case TD_SEEK:
    case TD_CHANGESTATE: break;
    case TD_MOTOR:
        hle_w32(m, ioreq + IO_ACTUAL, m->hle.td_motor);
        m->hle.td_motor = hle_r32(m, ioreq + IO_LENGTH) != 0;
        break;
    case TD_CHANGENUM: hle_w32(m, ioreq + IO_ACTUAL, changes); break;
    case TD_PROTSTATUS: hle_w32(m, ioreq + IO_ACTUAL, slot->writable ? 0 : 1); break;
    case TD_GETDRIVETYPE: hle_w32(m, ioreq + IO_ACTUAL, DRIVE3_5); break;
    case TD_GETNUMTRACKS: hle_w32(m, ioreq + IO_ACTUAL, TRACKS); break;
    case TD_ADDCHANGEINT:
    case TD_REMCHANGEINT:
        amiga_log_once(m, LOG_KEY_CHANGEINT + cmd, "TD_%sCHANGEINT stored but never fired",
                       cmd == TD_ADDCHANGEINT ? "ADD" : "REM");
        break;
    default:
        amiga_fatal(m, "trackdisk command %u (0x%04X) is not implemented", (unsigned)cmd, (unsigned)command);
        return -1;
    }
    return m->fatal ? -1 : 1;
}

int hle_td_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    case LVO_BEGIN_IO: hle_device_begin_io(m, c->a[1], hle_td_io); return 0;
    case LVO_ABORT_IO: c->d[0] = 0; return 0;
    default: return -1;
    }
}

void amiga_insert(Machine *m, int drive, int role)
{
    const int drives = (int)game_def.drive_count;
    if (drive < 0 || drive >= AMIGA_DRIVES || (role >= 0 && drive >= drives)) {
        amiga_fatal(m, "DF%d: the machine has %d drives", drive, drives);
        return;
    }
    if (role < -1 || (role >= 0 && (role >= (int)game_def.disk_count || role >= AMIGA_ROLES || !m->roles[role].data))) {
        amiga_fatal(m, "DF%d: role %d has no image", drive, role);
        return;
    }
    m->drive_role[drive] = (int8_t)role;
    if (role < 0) {
        m->floppy.changed[drive] = 1;
        if (m->booted) count_change(m, drive);
        mount(m);
        return;
    }
    if (m->booted) {
        m->floppy.changed[drive] = 1;
        count_change(m, drive);
        mount(m);
        con_disk_inserted(m);
    } else {
        m->floppy.changed[drive] = 0;
        mount(m);
    }
}
