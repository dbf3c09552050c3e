// Booting: the machine amiga_boot leaves for the bootblock, what boot_return
// does with the bootblock's answer, the stops for an empty DF0 and a failed
// bootblock, and a self-made track-loading disk whose bootblock reads a
// track through trackdisk and starts the code it loaded.
#include "adf_builder.h"
#include "boot.h"
#include "bootblock.h"
#include "custom.h"
#include "game.h"
#include "guest_blobs.h"
#include "hle.h"
#include "hle_disk.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

constexpr uint32_t EXEC = 0xC0032A;
constexpr uint32_t BUFFER = 0x1558;
constexpr uint32_t IOREQ = 0xC014E2;
constexpr uint32_t USER_STACK = 0xC014B2;

std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// A disk whose bootblock is "DOS\0", a checksum that is wrong on purpose,
// the root block and then `code`.
std::vector<uint8_t> disk_with_code(const uint8_t *code, uint32_t size)
{
    std::vector<uint8_t> image(901120, 0);
    const uint8_t head[12] = {'D', 'O', 'S', 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0x03, 0x70};
    std::copy(head, head + 12, image.begin());
    std::copy(code, code + size, image.begin() + 12);
    return image;
}

struct Boot : MachineHarness {
    std::vector<uint8_t> image;

    explicit Boot(std::vector<uint8_t> disk) : image(std::move(disk))
    {
        m->log_fn = capture;
        log_lines.clear();
        amiga_attach(m, 0, image.data(), 0);
        amiga_insert(m, 0, 0);
    }
    Boot() : Boot(disk_with_code(guest_boot_ret, guest_boot_ret_size)) {}

    // Runs the bootblock instruction by instruction, taking the interrupts
    // that fall due and letting the dispatcher serve them, until it has
    // handled the bootblock's return and nothing after it.
    bool run_to_return()
    {
        for (int i = 0; i < 10000 && !m->fatal; i++) {
            uint32_t pc = m->cpu.pc & 0xFFFFFF;
            if (hle_in_trap_range(pc)) {
                hle_dispatch(m);
                if (pc == 0xF0F400) return true;
                continue;
            }
            uint64_t before = m->insns;
            interp_run(m, 1, UINT64_MAX);
            if (m->insns == before && !hle_in_trap_range(m->cpu.pc)) interp_interrupt(m, custom_ipl(m));
        }
        return false;
    }
    // Runs frames until the machine stops; the first frame ends at once.
    int run_frames(int frames)
    {
        for (int i = 0; i < frames && !m->fatal; i++) amiga_run_frame(m);
        return (int)m->fatal;
    }
};

struct Value {
    const char *what;
    uint32_t got;
    uint32_t want;
};

void expect_values(const std::vector<Value> &values)
{
    for (const Value &v : values) EXPECT_EQ(v.got, v.want) << v.what;
}

// The CIA registers as they stand after boot and after the bootblock's
// return; only the TOD counters differ.
void expect_cias(Machine *m, uint32_t tod_a, uint32_t tod_b)
{
    const CiaState &a = m->cia_a, &b = m->cia_b;
    expect_values({
        {"CIA-A PRA", a.pra, 0xC0}, {"CIA-A DDRA", a.ddra, 0x03},
        {"CIA-A TA latch", a.ta_latch, 0xFFFF}, {"CIA-A TA", a.ta_count, 0xFFFF},
        {"CIA-A TB latch", a.tb_latch, 0x02CB}, {"CIA-A TB", a.tb_count, 0x02CB},
        {"CIA-A CRB", a.crb, 0x08}, {"CIA-A SDR", a.sdr, 0x3E}, {"CIA-A TOD", a.tod, tod_a},
        {"CIA-A ICR mask", a.icr_mask, 0x0A},
        {"CIA-B PRA", b.pra, 0xFF}, {"CIA-B PRB", b.prb, 0xFF}, {"CIA-B DDRA", b.ddra, 0xC0},
        {"CIA-B DDRB", b.ddrb, 0xFF}, {"CIA-B TA latch", b.ta_latch, 0xFFFF}, {"CIA-B TA", b.ta_count, 0xFFFF},
        {"CIA-B TB latch", b.tb_latch, 0xFFFF}, {"CIA-B TB", b.tb_count, 0xFFFF}, {"CIA-B CRB", b.crb, 0x80},
        {"CIA-B TOD", b.tod, tod_b}, {"CIA-B ICR flags", b.icr_flags, 0x10}, {"CIA-B ICR mask", b.icr_mask, 0x04},
    });
}

TEST(Boot, LeavesTheMachineAsTheRomWould)
{
    Boot b;
    Machine *m = b.m;
    ASSERT_EQ(amiga_boot(m), 0) << m->fatal_msg;
    const CpuState &c = m->cpu;
    expect_values({
        {"PC", c.pc, 0x1564}, {"SR", c.sr, 0}, {"Z", c.z, 1}, {"X", c.x, 0}, {"N", c.n, 0}, {"V", c.v, 0},
        {"C", c.c, 0}, {"A6", c.a[6], EXEC}, {"A7", c.a[7], USER_STACK}, {"SSP", c.other_sp, 0xC80000},
        {"A1", c.a[1], IOREQ}, {"return address", b.long_at(USER_STACK), 0xF0F400},
        {"io_Command", b.word_at(IOREQ + 28), 2}, {"io_Actual", b.long_at(IOREQ + 32), 1024},
        {"io_Length", b.long_at(IOREQ + 36), 1024}, {"io_Data", b.long_at(IOREQ + 40), BUFFER},
        {"io_Offset", b.long_at(IOREQ + 44), 0},
        {"load drive", m->loads[0].drive, 0}, {"load offset", m->loads[0].offset, 0},
        {"load length", m->loads[0].length, 0x400}, {"load address", m->loads[0].address, BUFFER},
        {"load_count", m->load_count, 1}, {"load_reads", m->load_reads, 1}, {"disk_accesses", m->disk_accesses, 1},
        {"booted", m->booted, 1},
        {"INTENA", m->paula.intena, 0x602C}, {"INTREQ", m->paula.intreq, 0x1000},
        {"DMACON", m->paula.dmacon, 0x02D0}, {"BPLCON3", m->denise.bplcon3, 0x0C00},
        {"BPLCON4", m->denise.bplcon4, 0x0011},
        {"ExecBase at 4", b.long_at(4), EXEC},
    });
    expect_cias(m, 100, 107);
    EXPECT_EQ(std::memcmp(mem_ram(m, BUFFER), b.image.data(), 1024), 0);
    EXPECT_TRUE(log_lines.empty());
}

TEST(Boot, ReturnFreesTheBufferAndGoesOnAtA0)
{
    Boot b;
    Machine *m = b.m;
    ASSERT_EQ(amiga_boot(m), 0);
    // The block runs although its checksum is wrong.
    std::span<const uint8_t, 1024> block(b.image.data(), 1024);
    ASSERT_NE(embercove::bootblock_checksum(block), 0x12345678u);
    b.words(0x2000, {0x60FE});  // BRA.S to itself
    mem_write32(m, 0x3000, 0);
    mem_write32(m, 0x3004, 0x2000);
    m->cia_a.sdr = 0;
    m->cia_b.icr_flags = 0;
    m->cpu.a[6] = 0;
    ASSERT_TRUE(b.run_to_return());
    ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
    expect_values({
        {"PC", m->cpu.pc, 0x2000}, {"A6", m->cpu.a[6], EXEC}, {"DMACON", m->paula.dmacon, 0x03D0},
        // The buffer is the first free chunk now: 0x1558 + 1160 lies below 0x59E8.
        {"mh_First", b.long_at(0x400 + 16), BUFFER}, {"chunk next", b.long_at(BUFFER), 0x59E8},
        {"chunk bytes", b.long_at(BUFFER + 4), 1160}, {"mh_Free", b.long_at(0x400 + 28), 0x1FA618 + 1160},
    });
    expect_cias(m, 122, 62);
    amiga_run_frame(m);
    EXPECT_EQ(m->fatal, 0u) << m->fatal_msg;
    EXPECT_EQ(m->cpu.pc, 0x2000u);
}

TEST(Boot, ReturnsThatStopTheMachine)
{
    struct Case {
        uint32_t d0;
        uint32_t a0;
        const char *message;
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0x2000, "bootblock returned d0 = 0xFFFFFFFF"},
        {1, 0x2000, "bootblock returned d0 = 0x00000001"},
        {0, 0xF0F41C, "dos: the disk in DF0 holds no OFS volume to boot from"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.message);
        Boot b;
        Machine *m = b.m;
        ASSERT_EQ(amiga_boot(m), 0);
        b.words(0x2000, {0x60FE});
        mem_write32(m, 0x3000, row.d0);
        mem_write32(m, 0x3004, row.a0);
        EXPECT_NE(b.run_frames(3), 0);
        EXPECT_STREQ(m->fatal_msg, row.message);
    }
}

// A bootblock that hands over to DOS on a real volume: dos starts, finds the
// startup script and names the boot volume; running the script is the CLI's.
TEST(Boot, HandingOverToDosFindsTheStartupScript)
{
    struct Case {
        const char *what;
        bool script;
        const char *message;
    };
    const Case cases[] = {
        {"no script", false, "CLI: DF0 has no S:Startup-Sequence"},
        {"a script", true, "CLI: unknown command Game"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        AdfBuilder adf;
        ASSERT_EQ(adf_init(&adf, "TW1", false), 0);
        ASSERT_EQ(adf_set_boot_code(&adf, guest_boot_ret, guest_boot_ret_size), 0);
        const uint8_t line[] = "Game\n";
        if (row.script) {
            ASSERT_EQ(adf_add_file(&adf, "S/Startup-Sequence", line, sizeof line - 1), 0);
        }
        Boot b(adf.image);
        Machine *m = b.m;
        ASSERT_EQ(amiga_boot(m), 0);
        mem_write32(m, 0x3000, 0);
        mem_write32(m, 0x3004, 0xF0F41C);
        EXPECT_NE(b.run_frames(3), 0);
        EXPECT_STREQ(m->fatal_msg, row.message);
        EXPECT_EQ(m->hle.dos.dos_up, 1);
        bool named = false;
        for (const std::string &l : log_lines) named |= l == "dos: booted from DF0 (TW1); running S:Startup-Sequence";
        EXPECT_EQ(named, row.script);
    }
}

TEST(Boot, NothingToBoot)
{
    struct Case {
        const char *what;
        int8_t role;
    };
    const Case cases[] = {{"empty drive", -1}, {"role without an image", 1}, {"role out of range", 100}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        MachineHarness h;
        h.m->drive_role[0] = row.role;
        EXPECT_EQ(amiga_boot(h.m), -1);
        EXPECT_STREQ(h.m->fatal_msg, "DF0 is empty: nothing to boot");
        EXPECT_EQ(h.m->booted, 0);
        EXPECT_EQ(h.m->disk_accesses, 0u);
    }
}

// Disks put in before boot are simply there; a swap after boot is a change
// that trackdisk counts for that drive alone.
TEST(Boot, SwapAfterBootIsCounted)
{
    Boot b;
    Machine *m = b.m;
    std::vector<uint8_t> second(901120, 0x11);
    amiga_attach(m, 1, second.data(), 0);
    ASSERT_EQ(amiga_boot(m), 0);
    EXPECT_EQ(m->hle.td_change_count[0], 0u);
    EXPECT_EQ(m->floppy.changed[0], 0);
    amiga_insert(m, 1, 1);
    amiga_insert(m, 0, 1);
    amiga_insert(m, 0, 0);
    expect_values({
        {"DF0 changes", m->hle.td_change_count[0], 2}, {"DF1 changes", m->hle.td_change_count[1], 1},
        {"DF2 changes", m->hle.td_change_count[2], 0}, {"DF0 unit", b.long_at(0xC02A80 + 60), 2},
        {"DF1 unit", b.long_at(0xC02AC0 + 60), 1}, {"DF1 latch", m->floppy.changed[1], 1},
        {"DF0 role", (uint32_t)m->drive_role[0], 0}, {"DF1 role", (uint32_t)m->drive_role[1], 1},
    });
    EXPECT_EQ(m->fatal, 0u) << m->fatal_msg;
}

// Track 2 of the disk: "TWLD", the code's length, the code, "END!" at the end.
std::vector<uint8_t> loader_track()
{
    std::vector<uint8_t> track(0x1600, 0);
    const uint32_t n = guest_boot_loader_size;
    const uint8_t head[8] = {'T', 'W', 'L', 'D', (uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
    std::copy(head, head + 8, track.begin());
    std::copy(guest_boot_loader, guest_boot_loader + n, track.begin() + 8);
    for (size_t i = 8 + n; i < track.size() - 4; i++) track[i] = (uint8_t)(i * 13);
    const uint8_t end[4] = {'E', 'N', 'D', '!'};
    std::copy(end, end + 4, track.end() - 4);
    return track;
}

TEST(Boot, TrackLoaderDisk)
{
    AdfBuilder adf;
    ASSERT_EQ(adf_init(&adf, "TW1", false), 0) << adf_error(&adf);
    std::vector<uint8_t> track = loader_track();
    ASSERT_EQ(adf_reserve(&adf, 22, 11), 0) << adf_error(&adf);
    ASSERT_EQ(adf_write_raw(&adf, 22, track.data(), track.size()), 0) << adf_error(&adf);
    ASSERT_EQ(adf_set_boot_code(&adf, guest_boot_block, guest_boot_block_size), 0) << adf_error(&adf);
    ASSERT_EQ(tiltworksaga_identify_disk1(adf.image.data(), adf.image.size()), 1);

    Boot b(adf.image);
    Machine *m = b.m;
    ASSERT_EQ(amiga_boot(m), 0);
    for (int i = 0; i < 3; i++) ASSERT_EQ(amiga_run_frame(m), 0) << m->fatal_msg;

    EXPECT_EQ(b.long_at(0x3004), 0u) << "the bootblock found a fault";
    EXPECT_EQ(b.long_at(0x3000), 0x59E8u);  // the first free chip byte
    EXPECT_EQ(b.long_at(0x3FFC), 1u) << "the loaded code did not start";
    uint32_t counted = b.long_at(0x3008);
    EXPECT_GT(counted, 0u);
    EXPECT_GE(m->cpu.pc, 0x1000u);
    EXPECT_LT(m->cpu.pc, 0x1000u + guest_boot_loader_size);
    EXPECT_EQ(std::memcmp(mem_ram(m, 0x59E8), track.data(), track.size()), 0);
    ASSERT_EQ(amiga_run_frame(m), 0);
    EXPECT_GT(b.long_at(0x3008), counted) << "the loaded code stopped";

    // The bootblock load, then one entry for the track read twice.
    ASSERT_EQ(m->load_count, 2u);
    EXPECT_EQ(m->load_reads, 3u);
    EXPECT_EQ(m->disk_accesses, 3u);
    const LoadEntry &e = m->loads[1];
    EXPECT_EQ(e.drive, 0);
    EXPECT_EQ(e.offset, 0x2C00u);
    EXPECT_EQ(e.length, 0x1600u);
    EXPECT_EQ(e.address, 0x59E8u);
    EXPECT_EQ(m->floppy.cyl[0], 1);
    const std::vector<std::string> want = {
        "load 2: DF0=disk1 ADF 0x002C00 +0x01600 -> RAM 0x0059E8",
        "load 3: DF0=disk1 ADF 0x002C00 +0x01600 -> RAM 0x0059E8",
    };
    EXPECT_EQ(log_lines, want);
}

}  // namespace
