// trackdisk.device and disk insertion: reads with their bounds, the load
// log and its counters, writes to protected and writable images, every
// command of an empty and of a full drive, disk changes seen through
// TD_CHANGENUM and ETD_ commands, BeginIO's reply, and the fatal messages.
#include "hle.h"
#include "hle_disk.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t IOREQ = 0xC40000;
constexpr uint32_t PORT = 0xC41000;
constexpr uint32_t TASK = 0xC01570;  // the boot Task
constexpr uint32_t DATA = 0x10000;   // chip RAM the reads go to
constexpr uint32_t SOURCE = 0x20000; // chip RAM the writes come from
constexpr uint32_t SIZE = 901120;
// The gaps between the units differ (0x40, 0xC0, 0x40), so their addresses are listed and not
// computed from a stride. The index is the drive number. The long at offset 60 of a unit holds its
// change counter, which the disk-change tests read.
const uint32_t units[4] = {0xC02A80, 0xC02AC0, 0xC02B80, 0xC02BC0};

// The log hook is a plain function with no context argument, so its lines collect in a global.
// Td's constructor empties it, so a test that makes several machines sees the lines logged since
// the last one was made.
std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// Image bytes that differ from role to role and from sector to sector.
std::vector<uint8_t> pattern(int role)
{
    std::vector<uint8_t> image(SIZE);
    // 512 * 7 is a multiple of 256, so i * 7 alone would repeat from sector to sector; i >> 9 adds
    // 1 per sector. Byte 0 of sector 1 is 0x01 for role 0 and 0x56 for role 1.
    for (uint32_t i = 0; i < SIZE; i++) image[i] = (uint8_t)(i * 7 + (i >> 9) + role * 0x55);
    return image;
}

// Roles 0 (read-only) in DF0, 1 (writable) in DF1, 2 (read-only) attached
// but in no drive; DF2 and DF3 empty. The system is built, not booted.
struct Td : MachineHarness {
    // The machine works directly on these buffers: a write to DF1 shows up in images[1]. Resizing
    // or replacing a vector while the machine is in use would leave the machine with a stale
    // pointer.
    std::vector<uint8_t> images[3] = {pattern(0), pattern(1), pattern(2)};

    Td()
    {
        m->log_fn = capture;
        log_lines.clear();
        amiga_attach(m, 0, images[0].data(), 0);
        amiga_attach(m, 1, images[1].data(), 1);
        amiga_attach(m, 2, images[2].data(), 0);
        hle_build(m);
        amiga_insert(m, 0, 0);
        amiga_insert(m, 1, 1);
    }

    // Sends one request to the command interpreter; returns its result.
    int io(int drive, uint16_t command, uint32_t length = 0, uint32_t data = DATA, uint32_t offset = 0,
           uint32_t count = 0)
    {
        mem_write32(m, IOREQ + IO_UNIT, units[drive]);
        mem_write16(m, IOREQ + IO_COMMAND, command);
        // The result fields start with junk, so an expected error or count of 0 passes only if the
        // command really stored it.
        mem_write8(m, IOREQ + IO_ERROR, 0xEE);
        mem_write32(m, IOREQ + IO_ACTUAL, 0xEEEEEEEE);
        mem_write32(m, IOREQ + IO_LENGTH, length);
        mem_write32(m, IOREQ + IO_DATA, data);
        mem_write32(m, IOREQ + IO_OFFSET, offset);
        mem_write32(m, IOREQ + IOTD_COUNT, count);
        return hle_td_io(m, IOREQ);
    }
    uint8_t error() { return mem_read8(m, IOREQ + IO_ERROR); }
    uint32_t actual() { return long_at(IOREQ + IO_ACTUAL); }
    void fill(uint32_t address, uint32_t length, uint8_t value) { memset(mem_ram(m, address), value, length); }
    bool ram_is(uint32_t address, const uint8_t *bytes, uint32_t length)
    {
        return memcmp(mem_ram(m, address), bytes, length) == 0;
    }
};

TEST(Trackdisk, ReadBounds)
{
    struct Case {
        uint32_t offset;
        uint32_t length;
        uint8_t error;
    };
    // The image ends at 0xDC000. 0xDBC00 + 0x400 just reaches that, while 0xDBE00 + 0x400 is
    // 0xDC200 and fails. 0x400 + 0xFFFFFE00 comes to 0x200 in 32 bits, so a check that merely
    // compared the sum with the size would let it through.
    const Case cases[] = {
        {0xDBC00, 0x400, 0},        // the last two sectors
        {0xDBE00, 0x400, 20},       // one sector beyond the end
        {0, 0xDC000, 0},            // the whole disk
        {0xDC000, 0, 0},            // nothing, at the very end
        {0xDC200, 0, 20},           // nothing, beyond the end
        {0x400, 0xFFFFFE00, 20},    // a length whose end would wrap around
        {0xFFFFFE00, 0x400, 20},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << row.offset << " +" << row.length);
        // A new machine per row: cycles and counters start from 0 and can be compared with exact
        // values.
        Td t;
        t.fill(DATA, 0x1000, 0xA5);
        // A rejected read still returns 1: the failure goes into IO_ERROR and the machine carries
        // on. Negative results are for fatal stops.
        EXPECT_EQ(t.io(0, TD_CMD_READ, row.length, DATA, row.offset), 1);
        EXPECT_EQ(t.error(), row.error);
        EXPECT_EQ(t.m->fatal, 0u) << t.m->fatal_msg;
        if (row.error == 0) {
            EXPECT_EQ(t.actual(), row.length);
            EXPECT_EQ(t.m->cycles, row.length * HLE_STEP_UNITS);  // one unit a byte
            EXPECT_TRUE(t.ram_is(DATA, t.images[0].data() + row.offset, row.length));
            // The row of length 0 at the very end takes this branch too. It costs no cycles, yet
            // counts as one load and one disk access.
            EXPECT_EQ(t.m->load_reads, 1u);
            EXPECT_EQ(t.m->disk_accesses, 1u);
        } else {
            EXPECT_EQ(t.actual(), 0u);
            EXPECT_EQ(t.m->cycles, 0u);
            std::vector<uint8_t> untouched(0x1000, 0xA5);
            EXPECT_TRUE(t.ram_is(DATA, untouched.data(), 0x1000));
            EXPECT_EQ(t.m->load_reads, 0u);
            EXPECT_EQ(t.m->load_count, 0u);
            EXPECT_EQ(t.m->disk_accesses, 0u);
        }
    }
}

TEST(Trackdisk, LoadLogKeepsDistinctReads)
{
    Td t;
    Machine *m = t.m;
    // Cylinder 3, head 1: 3 * 11264 + 5632.
    const uint32_t track = 0x9A00;
    ASSERT_EQ(t.io(1, TD_CMD_READ, 0x1600, DATA, track), 1);
    ASSERT_EQ(t.io(1, TD_CMD_READ, 0x1600, DATA, track), 1);
    // The second read repeats drive, offset, length and address, so it raises load_reads to 2 but
    // adds no entry.
    EXPECT_EQ(m->load_count, 1u);
    EXPECT_EQ(m->load_reads, 2u);
    // 0x9A00 / 11264 gives cylinder 3. The read ends at 0xB000, where cylinder 4 begins, but the
    // position kept is that of the data read and not of the byte after it.
    EXPECT_EQ(m->floppy.cyl[1], 3);
    ASSERT_EQ(t.io(1, TD_CMD_READ, 0x1600, DATA + 0x2000, track), 1);  // elsewhere in RAM: a new entry
    ASSERT_EQ(t.io(0, TD_CMD_READ, 0x1600, DATA, track), 1);          // another drive: a new entry
    ASSERT_EQ(m->load_count, 3u);
    EXPECT_EQ(m->load_reads, 4u);
    EXPECT_EQ(m->disk_accesses, 4u);
    const LoadEntry &e = m->loads[2];
    EXPECT_EQ(e.drive, 0);
    EXPECT_EQ(e.offset, track);
    EXPECT_EQ(e.length, 0x1600u);
    EXPECT_EQ(e.address, DATA);
    // The number in front counts reads, not entries, so the repeated read gets a line of its own.
    // The disk number is the role plus one: role 1 is "disk2".
    const std::vector<std::string> want = {
        "load 1: DF1=disk2 ADF 0x009A00 +0x01600 -> RAM 0x010000",
        "load 2: DF1=disk2 ADF 0x009A00 +0x01600 -> RAM 0x010000",
        "load 3: DF1=disk2 ADF 0x009A00 +0x01600 -> RAM 0x012000",
        "load 4: DF0=disk1 ADF 0x009A00 +0x01600 -> RAM 0x010000",
    };
    EXPECT_EQ(log_lines, want);
}

TEST(Trackdisk, FullLoadLogCountsButDoesNotGrow)
{
    Td t;
    Machine *m = t.m;
    // Setting the count by hand makes the log look full. The reads below have length 0x200, so
    // they match none of the zero entries. The notice appears once, before the first load line,
    // and load_reads keeps counting.
    m->load_count = 4096;  // entries all {0, 0, 0, 0}
    ASSERT_EQ(t.io(0, TD_CMD_READ, 0x200, DATA, 0), 1);
    ASSERT_EQ(t.io(0, TD_CMD_READ, 0x200, DATA, 0x200), 1);
    EXPECT_EQ(m->load_count, 4096u);
    EXPECT_EQ(m->load_reads, 2u);
    const std::vector<std::string> want = {
        "load log full; later loads are not recorded",
        "load 1: DF0=disk1 ADF 0x000000 +0x00200 -> RAM 0x010000",
        "load 2: DF0=disk1 ADF 0x000200 +0x00200 -> RAM 0x010000",
    };
    EXPECT_EQ(log_lines, want);
}

TEST(Trackdisk, ReadIntoNonRamStops)
{
    Td t;
    // Unlike a bad offset, a bad destination is fatal: the call returns a negative value and
    // leaves a message.
    EXPECT_LT(t.io(0, TD_CMD_READ, 0x200, 0xE00000, 0), 0);
    EXPECT_STREQ(t.m->fatal_msg, "disk transfer to non-RAM address 0xE00000");
}

TEST(Trackdisk, EmptyDriveAnswersDiskChanged)
{
    Td t;
    t.m->hle.td_change_count[2] = 5;
    for (uint16_t cmd = 0; cmd < 26; cmd++) {
        for (uint16_t ext : {0, 0x8000}) {
            uint16_t command = (uint16_t)(cmd | ext);
            SCOPED_TRACE(command);
            // The empty drive is noticed before an unknown command number is: 0 or 22, fatal on a
            // full drive, answer 29 here. Commands 13 and 14 are the exceptions, since they ask
            // about the drive itself; they report the count 5 and the state 1. The extended forms,
            // with bit 15 set, answer the same.
            EXPECT_EQ(t.io(2, command, 0x200, DATA, 0, 99), 1);
            uint8_t want_error = cmd == 13 || cmd == 14 ? 0 : 29;
            uint32_t want_actual = cmd == 13 ? 5 : cmd == 14 ? 1 : 0;
            EXPECT_EQ(t.error(), want_error);
            EXPECT_EQ(t.actual(), want_actual);
        }
    }
    EXPECT_EQ(t.m->fatal, 0u) << t.m->fatal_msg;
    EXPECT_EQ(t.m->load_reads, 0u);
}

TEST(Trackdisk, CommandsOfAFullDrive)
{
    struct Case {
        int drive;
        uint16_t command;
        uint32_t length;
        uint32_t actual;
        uint8_t motor_after;
    };
    // One machine, in order: the motor flag carries from row to row.
    const Case cases[] = {
        {0, TD_CMD_CLEAR, 0, 0, 0},   {0, TD_SEEK, 0x2C00, 0, 0},       {0, TD_CHANGESTATE, 0, 0, 0},
        {0, TD_CHANGENUM, 0, 0, 0},   {0, TD_PROTSTATUS, 0, 1, 0},      {1, TD_PROTSTATUS, 0, 0, 0},
        {0, TD_GETDRIVETYPE, 0, 1, 0}, {0, TD_GETNUMTRACKS, 0, 160, 0}, {0, TD_MOTOR, 1, 0, 1},
        {1, TD_MOTOR, 1, 1, 1},       {0, TD_MOTOR, 0, 1, 0},           {0, TD_MOTOR, 0, 0, 0},
        {0, TD_CMD_UPDATE, 0, 0, 0},  {0, 0x8000 | TD_CHANGENUM, 0, 0, 0},
    };
    Td t;
    for (const Case &row : cases) {
        SCOPED_TRACE(testing::Message() << "DF" << row.drive << " command " << row.command);
        EXPECT_EQ(t.io(row.drive, row.command, row.length), 1);
        EXPECT_EQ(t.error(), 0);
        EXPECT_EQ(t.actual(), row.actual);
        // TD_MOTOR answers with the former value of one flag that the drives share. DF0 switches
        // it on and gets 0; DF1 then gets 1, although its own motor was not asked for before; DF0
        // switches it off and gets 1, then off again and gets 0.
        EXPECT_EQ(t.m->hle.td_motor, row.motor_after);
    }
    EXPECT_EQ(t.m->roles[0].dirty, 0);  // CMD_UPDATE on a protected image
    EXPECT_EQ(t.m->fatal, 0u) << t.m->fatal_msg;
    EXPECT_EQ(t.m->disk_accesses, 0u);
}

TEST(Trackdisk, ChangeInterruptsAreOnlyLogged)
{
    Td t;
    for (uint16_t cmd : {TD_ADDCHANGEINT, TD_ADDCHANGEINT, TD_REMCHANGEINT, TD_REMCHANGEINT}) {
        EXPECT_EQ(t.io(0, cmd), 1);
        EXPECT_EQ(t.error(), 0);
    }
    // Four requests leave two lines, because a repeated command does not log its message again.
    const std::vector<std::string> want = {"TD_ADDCHANGEINT stored but never fired",
                                           "TD_REMCHANGEINT stored but never fired"};
    EXPECT_EQ(log_lines, want);
}

TEST(Trackdisk, WriteProtectedImageStaysUntouched)
{
    for (uint16_t cmd : {TD_CMD_WRITE, TD_FORMAT}) {
        Td t;
        t.fill(SOURCE, 0x1600, 0x3C);
        EXPECT_EQ(t.io(0, cmd, 0x1600, SOURCE, 0x2C00), 1);
        EXPECT_EQ(t.error(), 28);
        EXPECT_EQ(t.actual(), 0u);
        // The image is compared with a newly computed pattern, so a single byte changed in spite
        // of the error 28 (write protected) would show.
        EXPECT_TRUE(t.images[0] == pattern(0));
        EXPECT_EQ(t.m->roles[0].dirty, 0);
        EXPECT_EQ(t.m->disk_accesses, 0u);
    }
}

TEST(Trackdisk, WriteToWritableImage)
{
    struct Case {
        uint16_t command;
        uint32_t offset;
        uint32_t length;
        uint8_t error;
    };
    // The last row's end, 0x200 + 0xFFFFFF00, wraps to 0x100 in 32 bits and must still be refused.
    // The TD_FORMAT row writes just the last sector, ending exactly at 0xDC000.
    const Case cases[] = {
        {TD_CMD_WRITE, 0x2C00, 0x1600, 0},
        {TD_FORMAT, 0xDBE00, 0x200, 0},
        {TD_CMD_WRITE, 0xDBE00, 0x400, 20},
        {TD_CMD_WRITE, 0x200, 0xFFFFFF00, 20},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(testing::Message() << row.command << " " << std::hex << row.offset);
        Td t;
        for (uint32_t i = 0; i < 0x1600; i++) mem_write8(t.m, SOURCE + i, (uint8_t)(i ^ 0x5A));
        EXPECT_EQ(t.io(1, row.command, row.length, SOURCE, row.offset), 1);
        EXPECT_EQ(t.error(), row.error);
        // The expected image starts as the whole original, so the comparison below also catches
        // bytes written outside the requested range.
        std::vector<uint8_t> want = pattern(1);
        if (row.error == 0) {
            for (uint32_t i = 0; i < row.length; i++) want[row.offset + i] = (uint8_t)(i ^ 0x5A);
            EXPECT_EQ(t.actual(), row.length);
            EXPECT_EQ(t.m->cycles, row.length * HLE_STEP_UNITS);
            EXPECT_EQ(t.m->roles[1].dirty, 1);
            EXPECT_EQ(t.m->disk_accesses, 1u);
        } else {
            EXPECT_EQ(t.m->roles[1].dirty, 0);
            EXPECT_EQ(t.m->disk_accesses, 0u);
        }
        EXPECT_TRUE(t.images[1] == want);
    }
    // A new machine with no write before it: CMD_UPDATE alone marks the writable image dirty,
    // whereas it leaves the protected role 0 clean in CommandsOfAFullDrive.
    Td t;
    EXPECT_EQ(t.io(1, TD_CMD_UPDATE), 1);
    EXPECT_EQ(t.m->roles[1].dirty, 1);
}

TEST(Trackdisk, DiskChangeAfterBoot)
{
    Td t;
    Machine *m = t.m;
    // Before boot a disk is simply there: nothing is counted.
    EXPECT_EQ(m->hle.td_change_count[0], 0u);
    EXPECT_EQ(m->floppy.changed[0], 0);
    // From here on, inserting and ejecting count as disk changes. The count is kept twice, in
    // td_change_count and in the guest's unit structure, and both must agree.
    m->booted = 1;
    amiga_insert(m, 0, 2);
    EXPECT_EQ(m->drive_role[0], 2);
    EXPECT_EQ(m->floppy.changed[0], 1);
    EXPECT_EQ(t.long_at(units[0] + 60), 1u);
    EXPECT_EQ(t.long_at(units[1] + 60), 0u);
    ASSERT_EQ(t.io(0, TD_CHANGENUM), 1);
    EXPECT_EQ(t.actual(), 1u);

    // ETD_READ with the count from before the change fails and reads nothing.
    t.fill(DATA, 0x200, 0xA5);
    ASSERT_EQ(t.io(0, 0x8000 | TD_CMD_READ, 0x200, DATA, 0, 0), 1);
    EXPECT_EQ(t.error(), 29);
    EXPECT_EQ(t.actual(), 0u);
    EXPECT_EQ(t.m->load_reads, 0u);
    ASSERT_EQ(t.io(0, 0x8000 | TD_CMD_READ, 0x200, DATA, 0, 1), 1);
    EXPECT_EQ(t.error(), 0);
    EXPECT_TRUE(t.ram_is(DATA, t.images[2].data(), 0x200));
    EXPECT_EQ(log_lines.back(), "load 1: DF0=disk3 ADF 0x000000 +0x00200 -> RAM 0x010000");

    // Ejecting counts too.
    m->floppy.changed[0] = 0;
    // The flag was cleared by hand just above, so finding it at 1 afterwards proves that the eject
    // set it.
    amiga_insert(m, 0, -1);
    EXPECT_EQ(m->drive_role[0], -1);
    EXPECT_EQ(m->floppy.changed[0], 1);
    EXPECT_EQ(m->hle.td_change_count[0], 2u);
    EXPECT_EQ(t.long_at(units[0] + 60), 2u);
    ASSERT_EQ(t.io(0, TD_CMD_READ, 0x200), 1);
    EXPECT_EQ(t.error(), 29);
}

// Before boot an eject differs from an insert: it sets the changed flag, which an insert leaves at
// 0. The change count stays at 0 for both.
TEST(Trackdisk, EjectBeforeBootIsNotCounted)
{
    Td t;
    amiga_insert(t.m, 1, -1);
    EXPECT_EQ(t.m->drive_role[1], -1);
    EXPECT_EQ(t.m->floppy.changed[1], 1);
    EXPECT_EQ(t.m->hle.td_change_count[1], 0u);
    EXPECT_EQ(t.long_at(units[1] + 60), 0u);
}

TEST(Trackdisk, InsertFailures)
{
    struct Case {
        int drive;
        int role;
        const char *message;
    };
    // The drive number is checked before the role, so drive 4 with role -1 gets the drive's
    // message. Role -1 means eject, which makes -2 the first negative role that is an error.
    const Case cases[] = {
        {4, 0, "DF4: the machine has 4 drives"},
        {4, -1, "DF4: the machine has 4 drives"},
        {-1, 0, "DF-1: the machine has 4 drives"},
        {2, 3, "DF2: role 3 has no image"},   // a role of the game without an image
        {2, 4, "DF2: role 4 has no image"},   // beyond the game's roles
        {2, 100, "DF2: role 100 has no image"},
        {2, -2, "DF2: role -2 has no image"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.message);
        Td t;
        amiga_insert(t.m, row.drive, row.role);
        EXPECT_STREQ(t.m->fatal_msg, row.message);
        EXPECT_EQ(t.m->drive_role[2], -1);
    }
}

TEST(Trackdisk, UnknownCommandsStop)
{
    for (uint16_t command : {0, 1, 6, 7, 8, 12, 16, 17, 22, 0x7FFF, 0x8016}) {
        SCOPED_TRACE(command);
        Td t;
        EXPECT_LT(t.io(0, command), 0);
        char want[96];
        // The message gives the number without bit 15 and then the whole word: 0x8016 reads
        // "command 22 (0x8016)".
        snprintf(want, sizeof want, "trackdisk command %u (0x%04X) is not implemented", command & 0x7FFFu,
                 (unsigned)command);
        EXPECT_STREQ(t.m->fatal_msg, want);
    }
}

TEST(Trackdisk, UnitThatIsNoDrive)
{
    Td t;
    // The request is filled in by hand because io() would store the address of a real unit.
    mem_write32(t.m, IOREQ + IO_UNIT, 0x123456);
    mem_write16(t.m, IOREQ + IO_COMMAND, TD_GETNUMTRACKS);
    EXPECT_LT(hle_td_io(t.m, IOREQ), 0);
    EXPECT_STREQ(t.m->fatal_msg, "trackdisk: IORequest 0xC40000 names unit 0x123456, which is not a drive");
    EXPECT_EQ(t.actual(), 160u);  // carried out for DF0
}

// BeginIO through the device's vector replies to the port unless the
// request is quick; AbortIO has nothing to abort.
TEST(Trackdisk, Vectors)
{
    struct Case {
        uint8_t flags;
        uint32_t port;
        uint8_t type_after;
        bool on_port;
    };
    // Flag 1 is the quick bit. With it the request stays a message (type 5) and is not queued;
    // without it the type becomes 7, a replied message. The last row has no reply port: the type
    // still changes, but there is nowhere to queue it.
    const Case cases[] = {{0, PORT, 7, true}, {1, PORT, 5, false}, {0, 0, 7, false}};
    for (const Case &row : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << (int)row.flags << " port " << row.port);
        Td t;
        Machine *m = t.m;
        mem_write8(m, PORT + LN_TYPE, NT_MSGPORT);
        mem_write8(m, PORT + MP_SIGBIT, 5);
        mem_write32(m, PORT + MP_SIGTASK, TASK);
        hle_new_list(m, PORT + MP_MSGLIST, NT_MESSAGE);
        mem_write8(m, IOREQ + LN_TYPE, NT_MESSAGE);
        mem_write32(m, IOREQ + MN_REPLYPORT, row.port);
        mem_write8(m, IOREQ + IO_FLAGS, row.flags);
        mem_write32(m, IOREQ + IO_UNIT, units[0]);
        mem_write16(m, IOREQ + IO_COMMAND, TD_GETNUMTRACKS);
        m->cpu.a[1] = IOREQ;
        EXPECT_EQ(hle_td_call(m, 30), 0);
        EXPECT_EQ(t.actual(), 160u);
        EXPECT_EQ(mem_read8(m, IOREQ + LN_TYPE), row.type_after);
        // The head of an empty exec list points at the list's own tail field, so that address
        // stands for "nothing arrived".
        EXPECT_EQ(t.long_at(PORT + MP_MSGLIST + LH_HEAD), row.on_port ? IOREQ : PORT + MP_MSGLIST + LH_TAIL);
        // Offset 26 of a Task is its received signals. The shift by 5 matches the MP_SIGBIT given
        // to the port above, so the bit tells whether the reply signalled the task.
        EXPECT_EQ((t.long_at(TASK + 26) >> 5) & 1, row.on_port ? 1u : 0u);
    }
    Td t;
    // Junk in D0 shows that AbortIO sets the 0 itself.
    t.m->cpu.d[0] = 99;
    EXPECT_EQ(hle_td_call(t.m, 36), 0);
    EXPECT_EQ(t.m->cpu.d[0], 0u);
    for (uint32_t lvo : {6, 12, 18, 24, 42})
        EXPECT_LT(hle_td_call(t.m, lvo), 0) << lvo;
}

}  // namespace
