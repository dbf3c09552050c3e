// The disassembler against binutils: objdump's listings of the corpus
// (tests/m68k_disasm/corpus.s) and of a sweep over every first word are made
// at build time; each instruction's text (whitespace normalised) and length
// must match what m68k_disassemble produces at the same address.
#include "m68k.h"
#include "m68k_flatmem.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ListedInsn {
    uint32_t address;
    unsigned length;
    std::string text;
};

std::string normalise(const std::string &s)
{
    std::string out;
    for (char c : s) {
        bool space = c == ' ' || c == '\t';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Reads objdump's listing: "  addr:\tbytes\ttext", with lines holding only
// "addr:\tbytes" continuing the bytes of a long instruction.
std::vector<ListedInsn> read_listing(const std::string &path)
{
    std::vector<ListedInsn> insns;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        size_t start = line.find_first_not_of(' ');
        if (start >= colon || line.find_first_not_of("0123456789abcdef", start) != colon) continue;
        uint32_t address = (uint32_t)std::stoul(line.substr(start, colon - start), nullptr, 16);
        size_t bytes_at = colon + 2, tab = line.find('\t', bytes_at);
        std::string bytes = line.substr(bytes_at, tab == std::string::npos ? std::string::npos : tab - bytes_at);
        unsigned digits = 0;
        for (char c : bytes) digits += c != ' ';
        if (tab == std::string::npos) {
            if (!insns.empty()) insns.back().length += digits / 2;
            continue;
        }
        insns.push_back({address, digits / 2, normalise(line.substr(tab + 1))});
    }
    return insns;
}

std::string data_path(const char *name) { return std::string(M68K_DISASM_DATA_DIR) + "/" + name; }

struct Mismatch {
    unsigned count = 0;
    std::ostringstream report;
    void add(const ListedInsn &want, const char *got, unsigned got_length)
    {
        if (count++ < 40)
            report << std::hex << want.address << std::dec << ": objdump \"" << want.text << "\" (" << want.length
                   << " bytes), got \"" << got << "\" (" << got_length << " bytes)\n";
    }
};

class DisasmTest : public ::testing::Test {
protected:
    void SetUp() override { flatmem_reset(); }

    void load(const std::string &path, uint32_t at)
    {
        std::vector<uint8_t> image = file_bytes(path);
        ASSERT_FALSE(image.empty()) << path;
        flatmem_load(at, image.data(), (uint32_t)image.size());
        image_size = (uint32_t)image.size();
    }

    uint32_t image_size = 0;
};

TEST_F(DisasmTest, CorpusMatchesObjdump)
{
    const uint32_t vma = M68K_DISASM_CORPUS_VMA;
    load(data_path("corpus.bin"), vma);
    std::vector<ListedInsn> listing = read_listing(data_path("corpus.lst"));
    ASSERT_GT(listing.size(), 500u);
    Mismatch bad;
    uint32_t covered = 0;
    for (const ListedInsn &want : listing) {
        char text[256];
        unsigned length = m68k_disassemble(text, sizeof text, want.address);
        if (normalise(text) != want.text || length != want.length) bad.add(want, text, length);
        covered += want.length;
    }
    EXPECT_EQ(covered, image_size);
    EXPECT_EQ(bad.count, 0u) << bad.report.str();
}

// The sweep: every first word at the start of a 48-byte slot. Line F is left
// out: objdump decodes it as 68881 and 68851 coprocessor instructions, which
// the 68EC020 does not have (every F-line word takes the line-F exception), so
// the disassembler prints those words as .short (checked below).
class DisasmSweepTest : public DisasmTest, public ::testing::WithParamInterface<int> {};

TEST_P(DisasmSweepTest, EveryFirstWordMatchesObjdump)
{
    std::string name = "sweep" + std::to_string(GetParam());
    load(data_path((name + ".bin").c_str()), 0);
    std::vector<ListedInsn> listing = read_listing(data_path((name + ".lst").c_str()));
    Mismatch bad;
    unsigned compared = 0;
    for (const ListedInsn &want : listing) {
        if (want.address % 48 || want.address / 48 >= 0xF000) continue;
        char text[256];
        unsigned length = m68k_disassemble(text, sizeof text, want.address);
        if (normalise(text) != want.text || length != want.length) bad.add(want, text, length);
        compared++;
    }
    EXPECT_EQ(compared, 0xF000u);
    EXPECT_EQ(bad.count, 0u) << bad.report.str();
}

INSTANTIATE_TEST_SUITE_P(Patterns, DisasmSweepTest, ::testing::Values(0, 1));

// Hand-worked: buffer limits, 24-bit addressing, words that are not instructions.
TEST_F(DisasmTest, OutputIsBoundedAndTerminated)
{
    // move.l ([8,a0],d0.l*4,16),d1: "movel %a0@(8)@(10,%d0:l:4),%d1", 8 bytes
    const uint8_t insn[] = {0x22, 0x30, 0x0D, 0x26, 0x00, 0x08, 0x00, 0x10};
    flatmem_load(0x2000, insn, sizeof insn);
    char text[64];
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(m68k_disassemble(text, 8, 0x2000), 8u);
    EXPECT_STREQ(text, "movel %");
    EXPECT_EQ(text[8], 'X');
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(m68k_disassemble(text, 0, 0x2000), 8u);
    EXPECT_EQ(text[0], 'X');
    EXPECT_EQ(m68k_disassemble(text, 1, 0x2000), 8u);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(m68k_disassemble(text, sizeof text, 0x2000), 8u);
    EXPECT_STREQ(text, "movel %a0@(8)@(10,%d0:l:4),%d1");
}

TEST_F(DisasmTest, ReadsMemoryThroughTheLow24AddressBits)
{
    const uint8_t insn[] = {0x20, 0x3C, 0x12, 0x34, 0x56, 0x78};  // move.l #$12345678,d0
    flatmem_load(0x3000, insn, sizeof insn);
    char text[64];
    EXPECT_EQ(m68k_disassemble(text, sizeof text, 0xFF003000), 6u);
    EXPECT_STREQ(text, "movel #305419896,%d0");
}

TEST_F(DisasmTest, NonInstructionWordsPrintAsShort)
{
    struct Case {
        uint16_t word;
        const char *text;
    };
    const Case cases[] = {
        {0xA000, ".short 0xa000"},  // line A
        {0xA123, ".short 0xa123"},
        {0x7100, ".short 0x7100"},  // MOVEQ needs bit 8 clear
        {0x4EC0, ".short 0x4ec0"},  // JMP Dn
        {0x41C8, ".short 0x41c8"},  // LEA An
        {0x4E7C, ".short 0x4e7c"},  // unassigned in the 4E7x row
        {0xF200, ".short 0xf200"},  // line F: 68881 general instruction
        {0xF281, ".short 0xf281"},  // line F: 68881 branch
        {0xF327, ".short 0xf327"},  // line F: 68881 save
        {0xF080, ".short 0xf080"},  // line F: 68851 branch
        {0xFFFF, ".short 0xffff"},
    };
    for (const Case &c : cases) {
        const uint8_t bytes[] = {(uint8_t)(c.word >> 8), (uint8_t)c.word, 0x4E, 0x71};
        flatmem_load(0x4000, bytes, sizeof bytes);
        char text[64];
        EXPECT_EQ(m68k_disassemble(text, sizeof text, 0x4000), 2u) << c.text;
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
