// The memory bus: address decoding for every width, the CIA select rules,
// the trap range, unmapped and odd-address reports, RAM region ends, the DMA
// word path, host pointers and block loads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "amiga.h"
#include "mem.h"

namespace {

std::vector<std::string> lines;

void sink(const char *line)
{
    lines.emplace_back(line);
}

using Lines = std::vector<std::string>;

class MemTest : public ::testing::Test {
protected:
    std::unique_ptr<Machine> holder{new Machine};
    Machine *m = holder.get();

    void SetUp() override
    {
        amiga_init(m);
        m->log_fn = sink;
        lines.clear();
        // Recognisable bytes at both ends of both RAM regions.
        for (uint32_t i = 0; i < 8; i++) {
            m->chip[i] = (uint8_t)(0xC0 + i);
            m->chip[AMIGA_CHIP_SIZE - 8 + i] = (uint8_t)(0xA0 + i);
            m->slow[i] = (uint8_t)(0xD0 + i);
            m->slow[AMIGA_SLOW_SIZE - 8 + i] = (uint8_t)(0xB0 + i);
        }
    }

    // Forget what has been reported, so each table row starts afresh.
    void forget_reports()
    {
        m->log_key_count = 0;
        lines.clear();
    }

    // RAM as one array: chip RAM, then slow RAM.
    std::vector<uint8_t> ram() const
    {
        std::vector<uint8_t> r(m->chip, m->chip + AMIGA_CHIP_SIZE);
        r.insert(r.end(), m->slow, m->slow + AMIGA_SLOW_SIZE);
        return r;
    }
};

// Index of the first difference, or -1.
long first_difference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return (long)i;
    return -1;
}

uint32_t read_width(Machine *m, int width, uint32_t address)
{
    switch (width) {
    case 1: return mem_read8(m, address);
    case 2: return mem_read16(m, address);
    default: return mem_read32(m, address);
    }
}

void write_width(Machine *m, int width, uint32_t address, uint32_t value)
{
    switch (width) {
    case 1: mem_write8(m, address, (uint8_t)value); break;
    case 2: mem_write16(m, address, (uint16_t)value); break;
    default: mem_write32(m, address, value); break;
    }
}

const char *const ODD = "word access at odd address 0x%06X";

std::string fmt(const char *format, uint32_t address)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, address);
    return buf;
}

std::string unmapped_read(uint32_t a) { return fmt("read from unmapped 0x%06X", a); }
std::string unmapped_write(uint32_t a) { return fmt("write to unmapped 0x%06X", a); }
std::string odd(uint32_t a) { return fmt(ODD, a); }

}  // namespace

// Selected CIA reads use the data-direction registers, which are 0 after
// initialisation; a deselected CIA reads 0xFF. Custom reads use DMACONR and
// INTENAR, also 0 after initialisation.
TEST_F(MemTest, ReadDecoding)
{
    struct Row {
        int width;
        uint32_t address;
        uint32_t expect;
        Lines reports;
    };
    const Row rows[] = {
        // RAM, both regions, both ends; only the low 24 address bits count.
        {1, 0x000000, 0xC0, {}},
        {1, 0x1FFFFF, 0xA7, {}},
        {1, 0xC00000, 0xD0, {}},
        {1, 0xC7FFFF, 0xB7, {}},
        {1, 0xFF000001, 0xC1, {}},
        {2, 0x000000, 0xC0C1, {}},
        {2, 0x1FFFFE, 0xA6A7, {}},
        {2, 0xC7FFFE, 0xB6B7, {}},
        {4, 0x000002, 0xC2C3C4C5, {}},
        {4, 0x1FFFFC, 0xA4A5A6A7, {}},
        {4, 0xC00000, 0xD0D1D2D3, {}},
        {4, 0xC7FFFC, 0xB4B5B6B7, {}},
        {4, 0x80C7FFFC, 0xB4B5B6B7, {}},
        // No chip RAM mirror; no slow RAM beyond 512 KB.
        {1, 0x200000, 0, {unmapped_read(0x200000)}},
        {1, 0x3FFFFF, 0, {unmapped_read(0x3FFFFF)}},
        {1, 0xBEFFFF, 0, {unmapped_read(0xBEFFFF)}},
        {1, 0xC80000, 0, {unmapped_read(0xC80000)}},
        {1, 0xDFEFFF, 0, {unmapped_read(0xDFEFFF)}},
        {1, 0xE00000, 0, {unmapped_read(0xE00000)}},
        {1, 0xF20000, 0, {unmapped_read(0xF20000)}},
        {1, 0xFFFFFF, 0, {unmapped_read(0xFFFFFF)}},
        {2, 0x200000, 0, {unmapped_read(0x200000)}},
        {4, 0xE80000, 0, {unmapped_read(0xE80000)}},
        // CIAs: odd addresses select CIA-A unless bit 12, even select CIA-B
        // unless bit 13; the register is bits 11-8.
        {1, 0xBFE201, 0x00, {}},
        {1, 0xBF0201, 0x00, {}},
        {1, 0xBFF201, 0xFF, {}},
        {1, 0xBFD300, 0x00, {}},
        {1, 0xBF1300, 0x00, {}},
        {1, 0xBFE300, 0xFF, {}},
        {1, 0xBFF300, 0xFF, {}},
        // A word at an even CIA address: CIA-B's byte high, CIA-A's low.
        {2, 0xBFE200, 0xFF00, {}},
        {2, 0xBFD300, 0x00FF, {}},
        {2, 0xBFF200, 0xFFFF, {}},
        // Custom registers.
        {1, 0xDFF002, 0, {}},
        {1, 0xDFF01D, 0, {}},
        {2, 0xDFF01C, 0, {}},
        {4, 0xDFF01C, 0, {}},
        // The trap range reads 0 without a word.
        {1, 0xF00000, 0, {}},
        {1, 0xF1FFFF, 0, {}},
        {2, 0xF0F40C, 0, {}},
        {4, 0xF1FFFC, 0, {}},
        {4, 0xF0F400, 0, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%08X", row.address) + " width " + std::to_string(row.width));
        forget_reports();
        EXPECT_EQ(read_width(m, row.width, row.address), row.expect);
        EXPECT_EQ(lines, row.reports);
    }
}

TEST_F(MemTest, WriteDecoding)
{
    struct Row {
        int width;
        uint32_t address;
        uint32_t value;
        std::vector<std::pair<uint32_t, uint8_t>> changes;  // RAM index (chip, then slow), new byte
        Lines reports;
    };
    const uint32_t S = AMIGA_CHIP_SIZE;  // index of slow RAM's first byte
    const Row rows[] = {
        {1, 0x000000, 0x5A, {{0, 0x5A}}, {}},
        {1, 0x1FFFFF, 0x5A, {{0x1FFFFF, 0x5A}}, {}},
        {1, 0xC00000, 0x5A, {{S, 0x5A}}, {}},
        {1, 0xC7FFFF, 0x5A, {{S + 0x7FFFF, 0x5A}}, {}},
        {1, 0xFF000010, 0x5A, {{0x10, 0x5A}}, {}},
        {2, 0x000010, 0x1234, {{0x10, 0x12}, {0x11, 0x34}}, {}},
        {2, 0xC7FFFE, 0x1234, {{S + 0x7FFFE, 0x12}, {S + 0x7FFFF, 0x34}}, {}},
        {4, 0x1FFFFC, 0x12345678, {{0x1FFFFC, 0x12}, {0x1FFFFD, 0x34}, {0x1FFFFE, 0x56}, {0x1FFFFF, 0x78}}, {}},
        {4, 0xC00020, 0x12345678, {{S + 0x20, 0x12}, {S + 0x21, 0x34}, {S + 0x22, 0x56}, {S + 0x23, 0x78}}, {}},
        // Unmapped and trap-range writes are dropped and reported.
        {1, 0x200000, 0x5A, {}, {unmapped_write(0x200000)}},
        {1, 0xC80000, 0x5A, {}, {unmapped_write(0xC80000)}},
        {1, 0xBEFFFF, 0x5A, {}, {unmapped_write(0xBEFFFF)}},
        {2, 0xE00000, 0x1234, {}, {unmapped_write(0xE00000)}},
        {4, 0x400000, 0x12345678, {}, {unmapped_write(0x400000)}},
        {1, 0xF00010, 0x5A, {}, {unmapped_write(0xF00010)}},
        {2, 0xF1FFFE, 0x1234, {}, {unmapped_write(0xF1FFFE)}},
        {4, 0xF0F40C, 0x12345678, {}, {unmapped_write(0xF0F40C)}},
        // CIAs (selected or not) and custom registers never reach RAM.
        {1, 0xBFE201, 0x5A, {}, {}},
        {1, 0xBFF201, 0x5A, {}, {}},
        {1, 0xBFD300, 0x5A, {}, {}},
        {1, 0xBFE300, 0x5A, {}, {}},
        {1, 0xDFF181, 0x5A, {}, {}},
        {2, 0xDFF180, 0x0123, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%08X", row.address) + " width " + std::to_string(row.width));
        forget_reports();
        std::vector<uint8_t> expect = ram();
        for (auto [index, byte] : row.changes) expect[index] = byte;
        write_width(m, row.width, row.address, row.value);
        EXPECT_EQ(first_difference(ram(), expect), -1);
        EXPECT_EQ(lines, row.reports);
    }
}

// Odd words and longs run byte by byte, high byte first; a byte past the end
// of a RAM region is unmapped. The first odd access reports, once for all.
TEST_F(MemTest, OddAccessesAtRegionEnds)
{
    struct Row {
        bool write;
        int width;
        uint32_t address;
        uint32_t value;  // read: expected; write: written
        std::vector<std::pair<uint32_t, uint8_t>> changes;
        Lines reports;
    };
    const uint32_t S = AMIGA_CHIP_SIZE;
    const Row rows[] = {
        {false, 2, 0x000001, 0xC1C2, {}, {odd(0x000001)}},
        {false, 4, 0x000003, 0xC3C4C5C6, {}, {odd(0x000003)}},
        {false, 2, 0x1FFFFF, 0xA700, {}, {odd(0x1FFFFF), unmapped_read(0x200000)}},
        {false, 4, 0x1FFFFD, 0xA5A6A700, {}, {odd(0x1FFFFD), unmapped_read(0x200000)}},
        {false, 4, 0x1FFFFE, 0xA6A70000, {}, {unmapped_read(0x200000)}},
        {false, 2, 0xC7FFFF, 0xB700, {}, {odd(0xC7FFFF), unmapped_read(0xC80000)}},
        {false, 4, 0xC7FFFE, 0xB6B70000, {}, {unmapped_read(0xC80000)}},
        // The bus is 24 bits wide: the word after 0xFFFFFE is at 0.
        {false, 4, 0xFFFFFE, 0x0000C0C1, {}, {unmapped_read(0xFFFFFE)}},
        {false, 2, 0xBFFFFF, 0xFFD0, {}, {odd(0xBFFFFF)}},  // deselected CIA-A, then slow RAM
        {true, 2, 0x000011, 0xABCD, {{0x11, 0xAB}, {0x12, 0xCD}}, {odd(0x000011)}},
        {true, 4, 0xC00011, 0x12345678, {{S + 0x11, 0x12}, {S + 0x12, 0x34}, {S + 0x13, 0x56}, {S + 0x14, 0x78}}, {odd(0xC00011)}},
        {true, 2, 0x1FFFFF, 0xABCD, {{0x1FFFFF, 0xAB}}, {odd(0x1FFFFF), unmapped_write(0x200000)}},
        {true, 4, 0x1FFFFE, 0x1234ABCD, {{0x1FFFFE, 0x12}, {0x1FFFFF, 0x34}}, {unmapped_write(0x200000)}},
        {true, 4, 0xC7FFFD, 0x1234ABCD, {{S + 0x7FFFD, 0x12}, {S + 0x7FFFE, 0x34}, {S + 0x7FFFF, 0xAB}}, {odd(0xC7FFFD), unmapped_write(0xC80000)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%08X", row.address) + (row.write ? " write" : " read"));
        forget_reports();
        std::vector<uint8_t> expect = ram();
        for (auto [index, byte] : row.changes) expect[index] = byte;
        if (row.write)
            write_width(m, row.width, row.address, row.value);
        else
            EXPECT_EQ(read_width(m, row.width, row.address), row.value);
        EXPECT_EQ(first_difference(ram(), expect), -1);
        EXPECT_EQ(lines, row.reports);
    }
}

TEST_F(MemTest, OddAccessReportsOnlyTheFirstOne)
{
    mem_read16(m, 0x000101);
    mem_write32(m, 0x000203, 0);
    mem_read32(m, 0xC00001);
    mem_write16(m, 0x000305, 0);
    EXPECT_EQ(lines, Lines({odd(0x000101)}));
}

// Reports are once per 4 KB page and direction.
TEST_F(MemTest, UnmappedReportsOncePerPage)
{
    mem_read8(m, 0x200000);
    mem_read16(m, 0x200FFE);
    mem_read8(m, 0x201000);
    mem_write8(m, 0x200004, 1);
    mem_write32(m, 0x200FFC, 1);
    mem_read32(m, 0x200000);
    mem_write8(m, 0xF00000, 1);
    mem_write8(m, 0xF00FFF, 1);
    mem_write8(m, 0xF01000, 1);
    EXPECT_EQ(lines, Lines({unmapped_read(0x200000), unmapped_read(0x201000), unmapped_write(0x200004),
                            unmapped_write(0xF00000), unmapped_write(0xF01000)}));
}

TEST_F(MemTest, RamPointers)
{
    struct Row {
        uint32_t address;
        uint8_t *expect;
    };
    const Row rows[] = {
        {0x000000, &m->chip[0]},
        {0x1FFFFF, &m->chip[0x1FFFFF]},
        {0x01000010, &m->chip[0x10]},
        {0xC00000, &m->slow[0]},
        {0xC7FFFF, &m->slow[0x7FFFF]},
        {0x200000, nullptr},
        {0xBFE001, nullptr},
        {0xBFFFFF, nullptr},
        {0xC80000, nullptr},
        {0xDFF000, nullptr},
        {0xF00000, nullptr},
        {0xFFFFFF, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%08X", row.address));
        EXPECT_EQ(mem_ram(m, row.address), row.expect);
    }
    EXPECT_TRUE(lines.empty());
}

// The DMA path masks with 0x1FFFFE: always an aligned word of chip RAM.
TEST_F(MemTest, ChipDmaWordsWrapIntoChipRam)
{
    struct Row {
        uint32_t address;
        uint32_t index;
    };
    const Row rows[] = {
        {0x000000, 0x000000}, {0x000001, 0x000000}, {0x123457, 0x123456}, {0x1FFFFF, 0x1FFFFE},
        {0x200000, 0x000000}, {0xC00002, 0x000002}, {0xDFF180, 0x1FF180}, {0xFFFFFFFF, 0x1FFFFE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%08X", row.address));
        std::vector<uint8_t> expect = ram();
        expect[row.index] = 0x9A;
        expect[row.index + 1] = 0xBC;
        mem_chip_write16(m, row.address, 0x9ABC);
        EXPECT_EQ(first_difference(ram(), expect), -1);
        EXPECT_EQ(mem_chip16(m, row.address), 0x9ABC);
        m->chip[row.index] = 0x12;
        m->chip[row.index + 1] = 0x34;
        EXPECT_EQ(mem_chip16(m, row.address), 0x1234);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(MemTest, DmaLoadStopsAtTheFirstByteOutsideRam)
{
    struct Row {
        uint32_t address;
        uint32_t length;
        uint32_t copied;
        const char *fatal;  // null = no fatal error
    };
    const uint32_t S = AMIGA_CHIP_SIZE;
    const Row rows[] = {
        {0x001000, 512, 512, nullptr},
        {0x1FFE00, 512, 512, nullptr},
        {0xC7FF00, 256, 256, nullptr},
        {0xC00000, 0, 0, nullptr},
        {0x1FFFFC, 8, 4, "disk transfer to non-RAM address 0x200000"},
        {0xC7FFFE, 4, 2, "disk transfer to non-RAM address 0xC80000"},
        {0xE00000, 4, 0, "disk transfer to non-RAM address 0xE00000"},
        {0xBFE001, 1, 0, "disk transfer to non-RAM address 0xBFE001"},
        {0xDFF09A, 2, 0, "disk transfer to non-RAM address 0xDFF09A"},
    };
    std::vector<uint8_t> source(1024);
    for (size_t i = 0; i < source.size(); i++) source[i] = (uint8_t)(i * 7 + 3);
    for (const Row &row : rows) {
        SCOPED_TRACE(fmt("address 0x%06X", row.address));
        amiga_init(m);
        m->log_fn = sink;
        lines.clear();
        std::vector<uint8_t> expect = ram();
        uint32_t base = row.address < S ? row.address : row.address - AMIGA_SLOW_BASE + S;
        for (uint32_t i = 0; i < row.copied; i++) expect[base + i] = source[i];
        EXPECT_EQ(mem_dma_load(m, row.address, source.data(), row.length), row.fatal ? -1 : 0);
        EXPECT_EQ(first_difference(ram(), expect), -1);
        EXPECT_EQ(m->fatal, row.fatal ? 1u : 0u);
        EXPECT_STREQ(m->fatal_msg, row.fatal ? row.fatal : "");
        EXPECT_TRUE(lines.empty());
    }
}
