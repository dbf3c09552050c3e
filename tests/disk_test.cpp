// The floppy drives and disk DMA: motor latch, stepping, status lines, the
// disk-change latch, index pulses, DSKLEN's double write, the synthesised
// MFM track (checked against a bit-serial model written here), word sync,
// the fatal messages, and a guest trackloader that decodes a track by itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "amiga.h"
#include "cia.h"
#include "custom.h"
#include "custom_regs.h"
#include "disk.h"
#include "guest_blobs.h"
#include "machine_harness.h"
#include "mem.h"
#include "sched.h"

namespace {

std::vector<std::string> log_lines;
void capture(const char *line) { log_lines.push_back(line); }

// CIA-B port B values (all lines active low): bit 7 /MTR, 6-3 /SEL3-/SEL0,
// 2 /SIDE, 1 DIR, 0 /STEP.
constexpr uint8_t IDLE = 0xFF;              // nothing selected, motor line high
constexpr uint8_t MTR = 0x80;
constexpr uint8_t SEL(int n) { return (uint8_t)(0x08 << n); }
constexpr uint8_t SIDE = 0x04;
constexpr uint8_t DIR = 0x02;
constexpr uint8_t STEP = 0x01;

constexpr uint32_t ADF_SIZE = 901120;

// An image whose every byte depends on its position (a simple LCG).
std::vector<uint8_t> make_image(uint32_t seed)
{
    std::vector<uint8_t> image(ADF_SIZE);
    uint32_t x = seed;
    for (uint8_t &b : image) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)(x >> 16);
    }
    return image;
}

// Bit-serial MFM, the way the drive writes it: every data bit is preceded by
// a clock bit that is 1 only when the data bits on both sides are 0.
struct MfmModel {
    std::vector<uint16_t> words;
    uint32_t acc = 0;
    int bits = 0;
    int prev = 0;  // the last data bit

    void raw_bit(int b)
    {
        acc = acc << 1 | (uint32_t)b;
        if (++bits == 16) {
            words.push_back((uint16_t)acc);
            acc = 0;
            bits = 0;
        }
    }
    void data_bit(int b)
    {
        raw_bit(!prev && !b);
        raw_bit(b);
        prev = b;
    }
    void raw_word(uint16_t w)
    {
        for (int i = 15; i >= 0; i--) raw_bit(w >> i & 1);
        prev = w & 1;
    }
    // n zero bytes: one MFM word each.
    void zero_bytes(int n)
    {
        for (int i = 0; i < 8 * n; i++) data_bit(0);
    }
    // Bits 31, 29, ... 1 of every long, then bits 30, 28, ... 0 of every long.
    void odd_even(const std::vector<uint32_t> &longs)
    {
        for (int first = 31; first >= 30; first--)
            for (uint32_t v : longs)
                for (int b = first; b >= 0; b -= 2) data_bit((int)(v >> b & 1));
    }
    uint32_t long_at(size_t word) const { return (uint32_t)words[word] << 16 | words[word + 1]; }
};

// What a decoder checks: the XOR of a run of MFM longs, data bits only.
uint32_t mfm_sum(const MfmModel &w, size_t from, size_t longs)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < longs; i++) sum ^= w.long_at(from + 2 * i);
    return sum & 0x55555555;
}

std::vector<uint32_t> longs_of(const uint8_t *bytes, int n)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; i++)
        v.push_back((uint32_t)bytes[4 * i] << 24 | (uint32_t)bytes[4 * i + 1] << 16 |
                    (uint32_t)bytes[4 * i + 2] << 8 | bytes[4 * i + 3]);
    return v;
}

// The AmigaDOS track: per sector two zero bytes of preamble, two sync words,
// the info long, a zero label, the header and data checksums and the data;
// then zero bytes to the end of the revolution.
std::vector<uint16_t> model_track(const uint8_t *bytes, int track)
{
    MfmModel w;
    for (int s = 0; s < 11; s++) {
        w.zero_bytes(2);
        w.raw_word(0x4489);
        w.raw_word(0x4489);
        size_t header = w.words.size();
        w.odd_even({0xFF000000u | (uint32_t)track << 16 | (uint32_t)s << 8 | (uint32_t)(11 - s)});
        w.odd_even({0, 0, 0, 0});
        w.odd_even({mfm_sum(w, header, 10)});
        std::vector<uint32_t> data = longs_of(bytes + 512 * s, 128);
        MfmModel scratch;
        scratch.odd_even(data);
        w.odd_even({mfm_sum(scratch, 0, 256)});
        w.odd_even(data);
    }
    w.zero_bytes(6250 - (int)w.words.size());
    return w.words;
}

// Decodes an odd/even pair of MFM longs.
uint32_t decode_long(uint32_t odd, uint32_t even)
{
    return (odd & 0x55555555) << 1 | (even & 0x55555555);
}

class DiskTest : public ::testing::Test {
public:
    std::unique_ptr<Machine> holder{new Machine};
    Machine *m = holder.get();
    std::vector<uint8_t> image = make_image(1);

    static constexpr uint32_t BUF = 0x10000;

    void SetUp() override { reset(); }

    // A fresh machine with CIA-B port B driving the drive lines, all high.
    void reset()
    {
        amiga_init(m);
        log_lines.clear();
        prb(IDLE);  // before the port drives its pins: nothing selected
        cia_write(m, CIA_B, CIA_DDRB, 0xFF);
    }

    void prb(uint8_t v) { cia_write(m, CIA_B, CIA_PRB, v); }
    uint8_t status() { return (uint8_t)(cia_read(m, CIA_A, CIA_PRA) & 0x3C); }

    // DF0 holds the image, is selected with its motor on; disk DMA enabled,
    // FAST set, no word sync.
    void ready_df0(int head = 0)
    {
        amiga_attach(m, 0, image.data(), 0);
        m->drive_role[0] = 0;
        prb(IDLE & ~MTR);
        prb((uint8_t)(IDLE & ~MTR & ~SEL(0) & ~(head ? SIDE : 0)));
        custom_write(m, DMACON, 0x8210, 0);
        custom_write(m, ADKCON, 0x8100, 0);
    }

    void pointer(uint32_t address)
    {
        custom_write(m, DSKPTH, (uint16_t)(address >> 16), 0);
        custom_write(m, DSKPTL, (uint16_t)address, 0);
    }

    // DMA off, then the double write of `dsklen` that starts a transfer.
    void start(uint16_t dsklen)
    {
        custom_write(m, DSKLEN, 0x4000, 0);
        custom_write(m, DSKLEN, dsklen, 0);
        custom_write(m, DSKLEN, dsklen, 0);
    }

    // A read of n words at the given scheduler time.
    void read(uint32_t address, uint16_t n, uint64_t at = 0)
    {
        m->cycles = at;
        pointer(address);
        start((uint16_t)(0x8000 | n));
    }

    std::vector<uint16_t> chip_words(uint32_t address, int n)
    {
        std::vector<uint16_t> v;
        for (int i = 0; i < n; i++) v.push_back(mem_chip16(m, address + 2 * (uint32_t)i));
        return v;
    }

    const uint8_t *track_bytes(int cyl, int head) { return image.data() + 11264 * cyl + 5632 * head; }
};

}  // namespace

// Each drive latches /MTR when it is selected and keeps it until it is
// selected again.
TEST_F(DiskTest, MotorLatch)
{
    struct Row {
        const char *label;
        std::vector<uint8_t> writes;  // successive port B values
        uint8_t motor[4];
    };
    const uint8_t df0_on = IDLE & ~MTR & ~SEL(0);
    const Row rows[] = {
        {"select DF0 with /MTR low", {IDLE & ~MTR, df0_on}, {1, 0, 0, 0}},
        {"select and /MTR low together", {df0_on}, {1, 0, 0, 0}},
        {"reselect with /MTR high turns it off", {IDLE & ~MTR, df0_on, IDLE, IDLE & ~SEL(0)}, {0, 0, 0, 0}},
        {"/MTR changes while selected are not seen", {IDLE & ~SEL(0), df0_on}, {0, 0, 0, 0}},
        {"/MTR raised while selected keeps the motor", {df0_on, IDLE & ~SEL(0)}, {1, 0, 0, 0}},
        {"deselect keeps the motor", {df0_on, IDLE & ~MTR, IDLE}, {1, 0, 0, 0}},
        {"/MTR low without a select", {IDLE & ~MTR}, {0, 0, 0, 0}},
        {"DF1 and DF3 together", {IDLE & ~MTR & ~SEL(1) & ~SEL(3)}, {0, 1, 0, 1}},
        {"DF2 on, then DF1 off beside it",
         {IDLE & ~MTR & ~SEL(2), IDLE & ~SEL(2) & ~SEL(1)},
         {0, 0, 1, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        for (uint8_t v : row.writes) prb(v);
        for (int n = 0; n < 4; n++) EXPECT_EQ(m->floppy.motor[n], row.motor[n]) << "DF" << n;
    }
}

// Selected drives step on the rising edge of /STEP, inward with DIR low, and
// stop at cylinders 0 and 79.
TEST_F(DiskTest, SteppingLimits)
{
    struct Row {
        const char *label;
        uint8_t start;
        uint8_t dir;   // DIR level
        int pulses;
        uint8_t end;
    };
    const Row rows[] = {
        {"inward from 0", 0, 0, 1, 1},
        {"inward 10 from 5", 5, 0, 10, 15},
        {"inward from 78 twice stops at 79", 78, 0, 2, 79},
        {"inward from 79 stays", 79, 0, 1, 79},
        {"outward from 1", 1, DIR, 1, 0},
        {"outward from 0 stays", 0, DIR, 3, 0},
        {"outward 100 from 79", 79, DIR, 100, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        m->floppy.cyl[0] = row.start;
        uint8_t base = (uint8_t)((IDLE & ~SEL(0) & ~DIR) | row.dir);
        prb(base);
        for (int i = 0; i < row.pulses; i++) {
            prb((uint8_t)(base & ~STEP));
            prb(base);
        }
        EXPECT_EQ(m->floppy.cyl[0], row.end);
    }
}

TEST_F(DiskTest, OnlySelectedDrivesStepAndOnlyOnTheRisingEdge)
{
    m->floppy.cyl[0] = 10;
    m->floppy.cyl[1] = 20;
    m->floppy.cyl[2] = 30;
    uint8_t both = IDLE & ~SEL(0) & ~SEL(2) & ~DIR;
    prb(both);
    prb((uint8_t)(both & ~STEP));  // falling edge: nothing
    EXPECT_EQ(m->floppy.cyl[0], 10);
    prb(both);                     // rising edge
    EXPECT_EQ(m->floppy.cyl[0], 11);
    EXPECT_EQ(m->floppy.cyl[1], 20);
    EXPECT_EQ(m->floppy.cyl[2], 31);
    // Selecting a drive while /STEP rises steps it with the others.
    prb((uint8_t)(IDLE & ~DIR & ~STEP));
    prb(IDLE & ~DIR & ~SEL(1));
    EXPECT_EQ(m->floppy.cyl[1], 21);
    // /STEP turned to an input floats high: a rising edge too.
    prb((uint8_t)(IDLE & ~DIR & ~SEL(1) & ~STEP));
    cia_write(m, CIA_B, CIA_DDRB, 0xFE);
    EXPECT_EQ(m->floppy.cyl[1], 22);
    EXPECT_EQ(m->floppy.cyl[0], 11);
}

// /TK0 reads low exactly at cylinder 0.
TEST_F(DiskTest, TrackZeroLine)
{
    prb(IDLE & ~SEL(0) & ~DIR);
    for (int cyl = 0; cyl < 80; cyl++) {
        EXPECT_EQ(m->floppy.cyl[0], cyl);
        EXPECT_EQ(status() & DISK_TK0, cyl == 0 ? 0 : DISK_TK0) << "cylinder " << cyl;
        prb(IDLE & ~SEL(0) & ~DIR & ~STEP);
        prb(IDLE & ~SEL(0) & ~DIR);
    }
    EXPECT_EQ(status() & DISK_TK0, DISK_TK0);
}

// The status lines of each selected drive, ANDed together.
TEST_F(DiskTest, StatusLines)
{
    std::vector<uint8_t> other = make_image(2);
    struct Drive {
        uint8_t motor;
        int disk;  // 0 none, 1 read-only, 2 writable
        uint8_t cyl;
        uint8_t changed;
    };
    struct Row {
        const char *label;
        uint8_t select;  // bit n: DFn selected
        Drive drives[2];
        uint8_t lines;   // bits 5-2 as read
    };
    const Row rows[] = {
        {"nothing selected", 0x0, {{0, 1, 0, 1}, {0, 0, 0, 0}}, 0x3C},
        {"motor off, empty", 0x1, {{0, 0, 5, 0}, {}}, 0x1C},
        {"motor on, empty: not ready", 0x1, {{1, 0, 5, 0}, {}}, 0x3C},
        {"motor on, disk in, read-only", 0x1, {{1, 1, 5, 0}, {}}, 0x14},
        {"motor on, writable disk", 0x1, {{1, 2, 5, 0}, {}}, 0x1C},
        {"at cylinder 0", 0x1, {{1, 2, 0, 0}, {}}, 0x0C},
        {"changed latch", 0x1, {{1, 2, 5, 1}, {}}, 0x18},
        {"everything low", 0x1, {{0, 1, 0, 1}, {}}, 0x00},
        {"DF1 selected alone", 0x2, {{0, 1, 0, 1}, {1, 0, 7, 0}}, 0x3C},
        {"two drives AND their lines", 0x3, {{1, 0, 7, 0}, {1, 1, 0, 1}}, 0x00},
        {"two quiet drives", 0x3, {{1, 0, 7, 0}, {1, 0, 9, 0}}, 0x3C},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        amiga_attach(m, 0, image.data(), 0);
        amiga_attach(m, 1, other.data(), 1);
        uint8_t levels = IDLE;
        for (int n = 0; n < 2; n++) {
            const Drive &d = row.drives[n];
            m->floppy.motor[n] = d.motor;
            m->floppy.cyl[n] = d.cyl;
            m->floppy.changed[n] = d.changed;
            m->drive_role[n] = (int8_t)(d.disk - 1);
            if (row.select >> n & 1) levels = (uint8_t)(levels & ~SEL(n));
        }
        prb(levels);
        for (int n = 0; n < 2; n++) m->floppy.motor[n] = row.drives[n].motor;  // selecting latched /MTR high
        EXPECT_EQ(status(), row.lines);
        EXPECT_EQ(disk_status(m), row.lines);
    }
}

// A drive whose role is out of range or names a slot without an image reads
// as empty, and DMA from it is refused without touching the slots.
TEST_F(DiskTest, BadRolesReadAsEmpty)
{
    for (int8_t role : {(int8_t)5, (int8_t)8, (int8_t)127}) {
        SCOPED_TRACE(role);
        reset();
        ready_df0();
        m->drive_role[0] = role;
        EXPECT_EQ(status(), 0x2C);  // motor on and no disk: only /TK0 low
        read(BUF, 16);
        EXPECT_STREQ(m->fatal_msg, "disk DMA from DF0, which is empty");
    }
}

// A step clears the change latch of a drive that holds a disk, even at an end
// stop; an empty drive keeps its latch.
TEST_F(DiskTest, DiskChangeLatch)
{
    struct Row {
        const char *label;
        int disk;
        uint8_t cyl;
        uint8_t dir;
        uint8_t changed_after;
    };
    const Row rows[] = {
        {"disk in, step inward", 1, 10, 0, 0},
        {"disk in, step outward at cylinder 0", 1, 0, DIR, 0},
        {"disk in, step inward at cylinder 79", 1, 79, 0, 0},
        {"empty drive", 0, 10, 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        amiga_attach(m, 0, image.data(), 0);
        m->drive_role[0] = row.disk ? 0 : -1;
        m->floppy.cyl[0] = row.cyl;
        m->floppy.changed[0] = 1;
        uint8_t base = (uint8_t)((IDLE & ~SEL(0) & ~DIR) | row.dir);
        prb(base);
        EXPECT_EQ(status() & DISK_CHNG, 0);
        prb((uint8_t)(base & ~STEP));
        EXPECT_EQ(m->floppy.changed[0], 1);  // not before the rising edge
        prb(base);
        EXPECT_EQ(m->floppy.changed[0], row.changed_after);
        EXPECT_EQ(status() & DISK_CHNG, row.changed_after ? 0 : DISK_CHNG);
    }
}

// One index pulse per 0.2 s revolution on CIA-B's FLAG, while a selected
// drive turns with a disk in it.
TEST_F(DiskTest, IndexPulses)
{
    struct Row {
        const char *label;
        bool disk, motor, select;
        int pulses;  // over one second of line ends
    };
    const Row rows[] = {
        {"running drive", true, true, true, 5},
        {"no disk", false, true, true, 0},
        {"motor off", true, false, true, 0},
        {"not selected", true, true, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        amiga_attach(m, 0, image.data(), 0);
        m->drive_role[0] = row.disk ? 0 : -1;
        if (row.select) prb(row.motor ? IDLE & ~MTR & ~SEL(0) : IDLE & ~SEL(0));
        int pulses = 0;
        std::vector<uint64_t> at;
        // 7,093,750 units (one second and 1,418,750 x 5) is 15,625 lines.
        for (uint64_t line = 1; line <= 15625; line++) {
            m->done = line * 454;
            disk_line(m);
            if (m->cia_b.icr_flags & CIA_ICR_FLG) {
                pulses++;
                at.push_back(m->done);
                m->cia_b.icr_flags = 0;
            }
        }
        EXPECT_EQ(pulses, row.pulses);
        EXPECT_EQ(m->floppy.index_period, 5u);
        // Each pulse comes at the first line end of its revolution.
        for (size_t i = 0; i < at.size(); i++) {
            uint64_t rev = (i + 1) * 1418750;
            EXPECT_GE(at[i], rev);
            EXPECT_LT(at[i], rev + 454);
        }
    }
}

// The pulse reaches the CPU as a level-6 request when FLAG is enabled, through
// the scheduler's line ends.
TEST_F(DiskTest, IndexPulseRaisesExterThroughTheScheduler)
{
    amiga_attach(m, 0, image.data(), 0);
    m->drive_role[0] = 0;
    prb(IDLE & ~MTR & ~SEL(0));
    cia_write(m, CIA_B, CIA_ICR, 0x90);  // enable FLAG
    sched_catch_up(m, 1418750 - 1);
    EXPECT_EQ(m->paula.intreq & INTF_EXTER, 0);
    sched_catch_up(m, 1418750 + 454);
    EXPECT_EQ(m->paula.intreq & INTF_EXTER, INTF_EXTER);
    EXPECT_EQ(cia_read(m, CIA_B, CIA_ICR), 0x90);
}

// DMA starts only on a DSKLEN write with DMAEN that follows another with
// DMAEN; a start clears the stored DMAEN.
TEST_F(DiskTest, DsklenDoubleWrite)
{
    struct Row {
        const char *label;
        std::vector<uint16_t> writes;
        std::vector<uint32_t> transfers;  // disk_accesses after each write
        uint16_t stored;
    };
    const Row rows[] = {
        {"two writes start one", {0x8010, 0x8010}, {0, 1}, 0x0010},
        {"a third does not, a fourth does", {0x8010, 0x8010, 0x8010, 0x8010}, {0, 1, 1, 2}, 0x0010},
        {"a write without DMAEN between", {0x8010, 0x0010, 0x8010}, {0, 0, 0}, 0x8010},
        {"the usual 0x4000 first", {0x4000, 0x8010, 0x8010}, {0, 0, 1}, 0x0010},
        {"the second value counts", {0x8020, 0x8010}, {0, 1}, 0x0010},
        {"single writes only store", {0x0010, 0x4000}, {0, 0}, 0x4000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        ready_df0();
        pointer(BUF);
        for (size_t i = 0; i < row.writes.size(); i++) {
            custom_write(m, DSKLEN, row.writes[i], 0);
            EXPECT_EQ(m->disk_accesses, row.transfers[i]) << "after write " << i;
        }
        EXPECT_EQ(m->floppy.dsklen, row.stored);
        EXPECT_EQ(m->floppy.dskpt, BUF + 2 * 16 * row.transfers.back());
        EXPECT_EQ(m->fatal, 0u);
    }
}

// The whole revolution matches the bit-serial model, from any start
// position, wrapping at the end of the track.
TEST_F(DiskTest, TrackMatchesTheModel)
{
    struct Row {
        int cyl, head;
        uint64_t at;      // scheduler time of the start
        uint32_t first;   // word of the track read first
        uint16_t count;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 6250},
        {40, 1, 0, 0, 6250},
        {79, 1, 227 * 100 + 226, 100, 6250},
        {12, 0, 1418750ull * 7 + 227 * 6000, 6000, 6250},   // wraps after 250 words
        {3, 1, 227 * 6249, 6249, 3},
        {5, 0, 0, 0, 0x3FFF},                                // more than two turns
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("cylinder " + std::to_string(row.cyl) + " head " + std::to_string(row.head));
        reset();
        ready_df0(row.head);
        m->floppy.cyl[0] = (uint8_t)row.cyl;
        read(BUF, row.count, row.at);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        std::vector<uint16_t> model = model_track(track_bytes(row.cyl, row.head), 2 * row.cyl + row.head);
        ASSERT_EQ(model.size(), 6250u);
        std::vector<uint16_t> got = chip_words(BUF, row.count);
        int bad = 0;
        for (uint32_t i = 0; i < row.count && bad < 5; i++)
            if (got[i] != model[(row.first + i) % 6250]) {
                ADD_FAILURE() << "word " << i << ": " << std::hex << got[i] << " != " << model[(row.first + i) % 6250];
                bad++;
            }
        EXPECT_EQ(m->floppy.dskpt, BUF + 2u * row.count);
        EXPECT_EQ(m->paula.intreq & INTF_DSKBLK, INTF_DSKBLK);
        EXPECT_EQ(m->paula.intreq & INTF_DSKSYNC, 0);
        EXPECT_EQ(m->disk_accesses, 1u);
    }
}

// The info long of a sector header: 0xFF, track, sector, sectors to the gap.
TEST_F(DiskTest, InfoLong)
{
    struct Row {
        int cyl, head, sector;
        uint32_t info;
    };
    const Row rows[] = {
        {40, 1, 3, 0xFF510308},
        {0, 0, 0, 0xFF00000B},
        {0, 1, 10, 0xFF010A01},
        {79, 1, 5, 0xFF9F0506},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.info);
        reset();
        ready_df0(row.head);
        m->floppy.cyl[0] = (uint8_t)row.cyl;
        read(BUF, 6250);
        uint32_t at = BUF + 2 * (544 * (uint32_t)row.sector + 4);  // after preamble and sync
        uint32_t odd = (uint32_t)mem_chip16(m, at) << 16 | mem_chip16(m, at + 2);
        uint32_t even = (uint32_t)mem_chip16(m, at + 4) << 16 | mem_chip16(m, at + 6);
        EXPECT_EQ(decode_long(odd, even), row.info);
        EXPECT_EQ(mem_chip16(m, at - 4), 0x4489);
        EXPECT_EQ(mem_chip16(m, at - 2), 0x4489);
    }
}

// An all-zero sector: checksum 0 and a data area of 0xAAAA words, as the
// model writes it; the preamble of the sector after a zero sector is 0xAAAA,
// after a sector ending in a one bit 0x2AAA.
TEST_F(DiskTest, AllZeroSector)
{
    ready_df0();
    m->floppy.cyl[0] = 2;
    uint8_t *bytes = image.data() + 2 * 11264;
    std::memset(bytes + 512 * 4, 0, 512);       // sector 4 all zero
    std::memset(bytes + 512 * 6, 0, 512);       // sector 6 ends in a one bit
    bytes[512 * 6 + 511] = 0x01;
    read(BUF, 6250);
    std::vector<uint16_t> got = chip_words(BUF, 6250);
    std::vector<uint16_t> model = model_track(bytes, 4);
    const uint32_t s4 = 544 * 4;
    EXPECT_EQ(decode_long((uint32_t)got[s4 + 28] << 16 | got[s4 + 29], (uint32_t)got[s4 + 30] << 16 | got[s4 + 31]),
              0u);  // data checksum
    for (uint32_t i = s4 + 32; i < s4 + 544; i++) {
        ASSERT_EQ(got[i], 0xAAAA) << "word " << i;
        ASSERT_EQ(model[i], 0xAAAA) << "model word " << i;
    }
    EXPECT_EQ(got[544 * 5], 0xAAAA);
    EXPECT_EQ(got[544 * 7], 0x2AAA);
    EXPECT_EQ(got[544 * 7 + 1], 0xAAAA);
    EXPECT_EQ(got, model);
}

// put_odd_even against the bit-serial model, across the previous bit.
TEST(DiskMfm, PutOddEven)
{
    struct Row {
        uint32_t value;
        int last;
        uint16_t words[4];
    };
    const Row rows[] = {
        {0x00000000, 0, {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}},
        {0x00000000, 1, {0x2AAA, 0xAAAA, 0xAAAA, 0xAAAA}},
        {0xFFFFFFFF, 0, {0x5555, 0x5555, 0x5555, 0x5555}},
        {0xFF510308, 1, {0x552A, 0xA924, 0x5551, 0x292A}},  // worked by hand
        {0x00000001, 0, {0xAAAA, 0xAAAA, 0xAAAA, 0xAAA9}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        MfmModel model;
        model.prev = row.last;
        model.odd_even({row.value});
        ASSERT_EQ(model.words.size(), 4u);
        uint16_t out[4];
        int last = put_odd_even(out, row.value, row.last);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(out[i], row.words[i]) << i;
            EXPECT_EQ(model.words[i], row.words[i]) << "model " << i;
        }
        EXPECT_EQ(last, (int)(row.value & 1));
    }
}

// With WORDSYNC the transfer starts after the first DSKSYNC match from the
// current position and raises DSKSYNC.
TEST_F(DiskTest, WordSync)
{
    struct Row {
        const char *label;
        uint32_t position;  // track word under the head at the start
        uint16_t sync;
        uint32_t first;     // track word read first
    };
    const Row rows[] = {
        {"middle of sector 2's data: second sync of sector 3", 544 * 2 + 300, 0x4489, 544 * 3 + 3},
        {"on sector 5's first sync word", 544 * 5 + 2, 0x4489, 544 * 5 + 3},
        {"on sector 5's second sync word: its header", 544 * 5 + 3, 0x4489, 544 * 5 + 4},
        {"in the gap: sector 0 of the next turn", 5984 + 10, 0x4489, 3},
        {"last word of the track", 6249, 0x4489, 3},
        {"another sync value: sector 7's zero label", 544 * 7 + 2, 0xAAAA, 544 * 7 + 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        ready_df0(1);
        m->floppy.cyl[0] = 6;
        custom_write(m, ADKCON, 0x8400, 0);
        custom_write(m, DSKSYNC, row.sync, 0);
        read(BUF, 100, 1418750ull * 3 + 227ull * row.position + 113);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        std::vector<uint16_t> model = model_track(track_bytes(6, 1), 13);
        std::vector<uint16_t> got = chip_words(BUF, 100);
        for (uint32_t i = 0; i < 100; i++) ASSERT_EQ(got[i], model[(row.first + i) % 6250]) << "word " << i;
        EXPECT_EQ(m->paula.intreq & INTF_DSKSYNC, INTF_DSKSYNC);
        EXPECT_EQ(m->paula.intreq & INTF_DSKBLK, INTF_DSKBLK);
    }
}

// The DMA pointer: halves masked, advanced by the transfer, wrapping inside
// chip RAM.
TEST_F(DiskTest, DmaPointer)
{
    custom_write(m, DSKPTH, 0xFFFF, 0);
    custom_write(m, DSKPTL, 0xFFFF, 0);
    EXPECT_EQ(m->floppy.dskpt, 0x1FFFFEu);
    custom_write(m, DSKPTH, 0x0003, 0);
    EXPECT_EQ(m->floppy.dskpt, 0x03FFFEu);
    custom_write(m, DSKPTL, 0x1235, 0);
    EXPECT_EQ(m->floppy.dskpt, 0x031234u);

    ready_df0();
    read(0x1FFFFC, 4);
    std::vector<uint16_t> model = model_track(track_bytes(0, 0), 0);
    EXPECT_EQ(mem_chip16(m, 0x1FFFFC), model[0]);
    EXPECT_EQ(mem_chip16(m, 0x1FFFFE), model[1]);
    EXPECT_EQ(mem_chip16(m, 0x000000), model[2]);
    EXPECT_EQ(mem_chip16(m, 0x000002), model[3]);
    EXPECT_EQ(m->floppy.dskpt, 0x000004u);
}

// Every misuse stops the machine with its message and transfers nothing.
TEST_F(DiskTest, FatalMessages)
{
    struct Row {
        const char *message;
        void (*setup)(DiskTest *t);
        uint16_t dsklen;
    };
    const Row rows[] = {
        {"hardware disk DMA write (DSKLEN 0xC010) is not implemented", [](DiskTest *) {}, 0xC010},
        {"disk DMA started with DMACON 0x0200: DMAEN or DSKEN off",
         [](DiskTest *t) { custom_write(t->m, DMACON, 0x0010, 0); }, 0x8010},
        {"disk DMA started with DMACON 0x0010: DMAEN or DSKEN off",
         [](DiskTest *t) { custom_write(t->m, DMACON, 0x0200, 0); }, 0x8010},
        {"disk DMA with 0 drives selected", [](DiskTest *t) { t->prb(IDLE); }, 0x8010},
        {"disk DMA with 2 drives selected", [](DiskTest *t) { t->prb(IDLE & ~SEL(0) & ~SEL(2)); }, 0x8010},
        {"disk DMA from DF1, which is empty", [](DiskTest *t) { t->prb(IDLE & ~MTR & ~SEL(1)); }, 0x8010},
        {"disk DMA from DF0 with its motor off",
         [](DiskTest *t) {
             t->prb(IDLE);
             t->prb(IDLE & ~SEL(0));
         },
         0x8010},
        {"disk DMA: DF0 track 3 holds no sync word 0x1234",
         [](DiskTest *t) {
             t->m->floppy.cyl[0] = 1;
             t->prb(IDLE & ~MTR & ~SEL(0) & ~SIDE);
             custom_write(t->m, ADKCON, 0x8400, 0);
             custom_write(t->m, DSKSYNC, 0x1234, 0);
         },
         0x8010},
        {"disk DMA from DF0 at cylinder 80, beyond the disk's 80",
         [](DiskTest *t) { t->m->floppy.cyl[0] = 80; }, 0x8010},
        {"disk DMA: more than 2097152 words moved by DMA in one frame, far beyond the chip bus",
         [](DiskTest *t) { t->m->burst_words = AMIGA_FRAME_BURST_MAX - 4096; }, 0x8010},  // a frame of blits
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        reset();
        ready_df0();
        row.setup(this);
        for (uint32_t a = BUF; a < BUF + 64; a += 2) mem_chip_write16(m, a, 0x5A5A);
        pointer(BUF);
        start(row.dsklen);
        EXPECT_EQ(m->fatal, 1u);
        EXPECT_STREQ(m->fatal_msg, row.message);
        for (uint32_t a = BUF; a < BUF + 64; a += 2) ASSERT_EQ(mem_chip16(m, a), 0x5A5A);
        EXPECT_EQ(m->disk_accesses, 0u);
        EXPECT_EQ(m->floppy.dskpt, BUF);
        EXPECT_EQ(m->paula.intreq & INTF_DSKBLK, 0);
    }
}

// A transfer logs its line; FAST clear is reported once and read anyway.
TEST_F(DiskTest, Reports)
{
    m->log_fn = capture;
    ready_df0(1);
    m->floppy.cyl[0] = 7;
    custom_write(m, ADKCON, 0x0100, 0);
    read(0x012340, 100);
    read(0x012340, 100);
    ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
    ASSERT_EQ(log_lines.size(), 3u);
    EXPECT_EQ(log_lines[0], "disk DMA with ADKCON FAST clear; read as MFM");
    for (int i : {1, 2}) {
        EXPECT_EQ(log_lines[(size_t)i], "disk DMA: DF0=disk1 cylinder 7 head 1 +100 words -> RAM 0x012340");
    }
    EXPECT_EQ(m->disk_accesses, 2u);
}

// A guest trackloader selects DF0, starts its motor, seeks to cylinder 0 and
// then to cylinder 5, reads head 1 by DMA with word sync and decodes all 11
// sectors with its own MFM decoder, checking both checksums. The delay before
// the read moves the sector the transfer starts in.
TEST(DiskGuest, TrackloaderDecodesTheImage)
{
    std::set<int> first_sectors;
    for (uint32_t delay : {0u, 3000u, 60000u, 272000u}) {
        SCOPED_TRACE(delay);
        MachineHarness h;
        Machine *m = h.m;
        std::vector<uint8_t> image = make_image(7 + delay);
        amiga_attach(m, 0, image.data(), 0);
        m->drive_role[0] = 0;
        m->floppy.cyl[0] = 17;  // somewhere out on the disk
        h.load(MachineHarness::ORG, guest_disk_trackload, guest_disk_trackload_size);
        mem_write32(m, 0x200C, delay);
        for (int f = 0; f < 30 && h.word_at(0x2000) != 0x600D; f++)
            ASSERT_EQ(amiga_run_frame(m), 0) << m->fatal_msg;
        ASSERT_EQ(h.word_at(0x2000), 0x600D);
        EXPECT_EQ(h.word_at(0x2002), 0) << "guest error code";
        EXPECT_EQ(h.long_at(0x2004), 0x7FFu) << "sectors decoded";
        EXPECT_EQ(h.long_at(0x2008), 17u) << "outward steps to cylinder 0";
        EXPECT_EQ(m->floppy.cyl[0], 5);
        EXPECT_EQ(m->floppy.motor[0], 1);
        EXPECT_EQ(m->disk_accesses, 1u);
        const uint8_t *track = image.data() + 5 * 11264 + 5632;
        EXPECT_EQ(std::memcmp(mem_ram(m, 0x20000), track, 5632), 0);
        // The transfer began just after a sync word: at a header, or at the
        // second sync word before one.
        uint32_t at = 0x10000 + (h.word_at(0x10000) == 0x4489 ? 2 : 0);
        uint32_t info = decode_long(h.long_at(at), h.long_at(at + 4));
        EXPECT_EQ(info >> 16, 0xFF0Bu);
        first_sectors.insert((int)(info >> 8 & 0xFF));
    }
    EXPECT_EQ(first_sectors.size(), 4u);
}
