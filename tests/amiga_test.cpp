// The machine record's life cycle and the core's diagnostics: initialisation,
// role attachment, the log sink, the once-only log with its full-table rule,
// the fatal latch and CRC-32 (checked against zlib).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "amiga.h"

namespace {

std::vector<std::string> lines;

void sink(const char *line)
{
    lines.emplace_back(line);
}

using Lines = std::vector<std::string>;

class AmigaTest : public ::testing::Test {
protected:
    std::unique_ptr<Machine> holder{new Machine};
    Machine *m = holder.get();

    void SetUp() override
    {
        amiga_init(m);
        m->log_fn = sink;
        lines.clear();
    }
};

}  // namespace

TEST_F(AmigaTest, InitZeroesTheRecordExceptSpritesAndDrives)
{
    memset(static_cast<void *>(m), 0xA5, sizeof *m);
    EXPECT_EQ(amiga_init(m), m);
    EXPECT_EQ(m->sprites_on, 1u);
    for (int8_t role : m->drive_role) EXPECT_EQ(role, -1);
    m->sprites_on = 0;
    for (int8_t &role : m->drive_role) role = 0;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(m);
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof *m; i++) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u);
}

TEST_F(AmigaTest, AttachFillsTheRoleSlot)
{
    static uint8_t image_a[16], image_b[16];
    struct Row {
        unsigned role;
        uint8_t *data;
        int writable;
    };
    const Row rows[] = {
        {0, image_a, 1},
        {7, image_b, 0},
        {3, nullptr, 1},
        {0, image_b, 0},  // a second attach replaces the first
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.role);
        m->roles[row.role].dirty = 1;
        amiga_attach(m, row.role, row.data, row.writable);
        EXPECT_EQ(m->roles[row.role].data, row.data);
        EXPECT_EQ(m->roles[row.role].writable, row.writable ? row.data : nullptr);
        EXPECT_EQ(m->roles[row.role].dirty, 0);
    }
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(AmigaTest, AttachRefusesRolesBeyondSeven)
{
    static uint8_t image[16];
    amiga_attach(m, 2, image, 1);
    RoleSlot before[AMIGA_ROLES];
    memcpy(before, m->roles, sizeof before);
    amiga_attach(m, 8, image, 0);
    amiga_attach(m, 255, image, 0);
    EXPECT_EQ(memcmp(before, m->roles, sizeof before), 0);
    EXPECT_EQ(m->fatal, 1u);
    EXPECT_STREQ(m->fatal_msg, "role 8: the runtime holds 8 roles");
}

TEST_F(AmigaTest, LogfFormatsAndTruncates)
{
    amiga_logf(m, "disk %d at 0x%06X", 3, 0xC00000u);
    std::string long_text(600, 'x');
    amiga_logf(m, "%s", long_text.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "disk 3 at 0xC00000");
    EXPECT_EQ(lines[1], long_text.substr(0, AMIGA_MSG_MAX - 1));
    m->log_fn = nullptr;
    amiga_logf(m, "silent");
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(AmigaTest, LogOnceReportsEachKeyOnce)
{
    const uint32_t keys[] = {0x20000200, 0x30000200, 0x20000200, 0x40000000, 0x30000200, 0x40000000};
    for (uint32_t key : keys) amiga_log_once(m, key, "key %08X", key);
    EXPECT_EQ(lines, Lines({"key 20000200", "key 30000200", "key 40000000"}));
    EXPECT_EQ(m->log_key_count, 3u);
}

// The table keeps 128 keys; a new key after that reports every time, while
// the remembered ones stay silent.
TEST_F(AmigaTest, LogOnceWithAFullTableReportsNewKeysEveryTime)
{
    for (uint32_t k = 0; k < 128; k++) amiga_log_once(m, 0x60000000 + k, "first %u", k);
    EXPECT_EQ(lines.size(), 128u);
    EXPECT_EQ(m->log_key_count, 128u);
    lines.clear();
    for (int round = 0; round < 3; round++) {
        amiga_log_once(m, 0x70000000, "new key");
        amiga_log_once(m, 0x60000000, "old key");
        amiga_log_once(m, 0x6000007F, "old key");
    }
    EXPECT_EQ(lines, Lines({"new key", "new key", "new key"}));
    EXPECT_EQ(m->log_key_count, 128u);
}

TEST_F(AmigaTest, LogOnceRemembersKeysWithoutASink)
{
    m->log_fn = nullptr;
    amiga_log_once(m, 0x50000010, "silent");
    EXPECT_EQ(m->log_key_count, 1u);
    m->log_fn = sink;
    amiga_log_once(m, 0x50000010, "already reported");
    EXPECT_TRUE(lines.empty());
}

TEST_F(AmigaTest, FatalKeepsTheFirstMessage)
{
    amiga_fatal(m, "disk transfer to non-RAM address 0x%06X", 0x200000u);
    amiga_fatal(m, "role %d: the runtime holds %d roles", 9, 8);
    EXPECT_EQ(m->fatal, 1u);
    EXPECT_STREQ(m->fatal_msg, "disk transfer to non-RAM address 0x200000");
    EXPECT_TRUE(lines.empty());  // the front end reads fatal_msg; nothing is logged
}

TEST_F(AmigaTest, FatalTruncatesItsMessage)
{
    std::string long_text(700, 'y');
    amiga_fatal(m, "%s", long_text.c_str());
    EXPECT_EQ(std::string(m->fatal_msg), long_text.substr(0, AMIGA_MSG_MAX - 1));
}

TEST(AmigaCrc32, MatchesZlib)
{
    std::vector<uint8_t> image(AMIGA_ADF_SIZE);
    uint32_t seed = 12345;
    for (uint8_t &b : image) {
        seed = seed * 1103515245 + 12345;
        b = (uint8_t)(seed >> 16);
    }
    std::vector<uint8_t> all_bytes(256);
    for (int i = 0; i < 256; i++) all_bytes[i] = (uint8_t)i;
    const std::string check = "123456789";
    struct Row {
        const char *name;
        const uint8_t *data;
        size_t length;
    };
    const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const Row rows[] = {
        {"one byte", all_bytes.data() + 0x61, 1},
        {"check string", reinterpret_cast<const uint8_t *>(check.data()), check.size()},
        {"all byte values", all_bytes.data(), all_bytes.size()},
        {"ones", ff, sizeof ff},
        {"disk image", image.data(), image.size()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(amiga_crc32(row.data, row.length), (uint32_t)crc32(0, row.data, (uInt)row.length));
    }
    EXPECT_EQ(amiga_crc32(nullptr, 0), 0u);
    EXPECT_EQ(amiga_crc32(image.data(), 0), 0u);
}
