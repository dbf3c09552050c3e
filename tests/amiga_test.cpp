// The machine record's life cycle and the core's diagnostics: initialisation,
// role attachment, the log sink, the once-only log with its full-table rule,
// the fatal latch, CRC-32 (checked against zlib) and the host-input entry
// points (key ring, mouse counters, joystick ports).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "amiga.h"
#include "cia.h"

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
    // Whole images: a read-only one is read for its check value.
    static uint8_t image_a[AMIGA_ADF_SIZE], image_b[AMIGA_ADF_SIZE];
    image_b[100] = 0x5A;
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
        EXPECT_EQ(m->roles[row.role].crc, row.data && !row.writable ? amiga_crc32(row.data, AMIGA_ADF_SIZE) : 0u);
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
// the remembered ones stay silent. The key families differ in which bits
// vary, so the lookup index meets long collision chains as well; emptying
// the table forgets every key.
TEST_F(AmigaTest, LogOnceWithAFullTableReportsNewKeysEveryTime)
{
    struct Family {
        const char *name;
        uint32_t (*key)(uint32_t k);
    } families[] = {
        {"consecutive", [](uint32_t k) { return 0x60000000 + k; }},
        {"top byte", [](uint32_t k) { return k << 24; }},
        {"4 KB pages", [](uint32_t k) { return 0x20000000 + (k << 12); }},
    };
    for (const Family &f : families) {
        SCOPED_TRACE(f.name);
        m->log_key_count = 0;
        lines.clear();
        for (uint32_t k = 0; k < 128; k++) amiga_log_once(m, f.key(k), "first %u", k);
        for (uint32_t k = 0; k < 128; k++) amiga_log_once(m, f.key(k), "again %u", k);
        EXPECT_EQ(lines.size(), 128u);
        EXPECT_EQ(m->log_key_count, 128u);
        lines.clear();
        for (int round = 0; round < 3; round++) {
            amiga_log_once(m, f.key(200), "new key");
            amiga_log_once(m, f.key(0), "old key");
            amiga_log_once(m, f.key(127), "old key");
        }
        EXPECT_EQ(lines, Lines({"new key", "new key", "new key"}));
        EXPECT_EQ(m->log_key_count, 128u);
    }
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
        {"unaligned start, odd length", all_bytes.data() + 3, 250},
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

// 63 keys wait in the ring of 64; the 64th is dropped. The CIA then hands
// them out one per frame, in order, as the inverted, rotated serial byte.
TEST_F(AmigaTest, KeyRingHoldsSixtyThreeAndDropsTheNext)
{
    for (int i = 0; i < 63; i++) amiga_key(m, i, i & 1);
    amiga_key(m, 0x45, 0);
    EXPECT_EQ((m->key_tail - m->key_head) % AMIGA_KEY_RING, 63u);
    for (int i = 0; i < 63; i++) {
        cia_frame(m);
        uint8_t code = (uint8_t)((i & 1 ? 0x80 : 0) | i);
        EXPECT_EQ(m->cia_a.sdr, (uint8_t)~(code << 1 | code >> 7)) << i;
    }
    EXPECT_EQ(m->key_head, m->key_tail);
    m->cia_a.sdr = 0;
    cia_frame(m);
    EXPECT_EQ(m->cia_a.sdr, 0);  // nothing more: the dropped key never arrives
    EXPECT_TRUE(lines.empty());  // dropped silently
}

TEST_F(AmigaTest, KeyEventBytes)
{
    struct Row {
        int code, released;
        uint8_t queued;
    } rows[] = {{0x45, 0, 0x45}, {0x45, 1, 0xC5}, {0xC5, 0, 0x45}, {0x60, 7, 0xE0}, {0x17F, -1, 0xFF}};
    for (const Row &row : rows) {
        uint32_t tail = m->key_tail;
        amiga_key(m, row.code, row.released);
        EXPECT_EQ(m->keys[tail], row.queued) << row.code;
    }
}

// Ring positions that do not fit the ring (a damaged save state) are taken
// modulo its size, so a key never lands outside it.
TEST_F(AmigaTest, KeyRingPositionsOutsideTheRingStayInside)
{
    m->key_head = 1000;
    m->key_tail = 1000;
    amiga_key(m, 0x20, 0);
    EXPECT_EQ(m->keys[1000 % AMIGA_KEY_RING], 0x20);
    EXPECT_EQ(m->key_tail, 1000u % AMIGA_KEY_RING + 1);
}

TEST_F(AmigaTest, MouseCountersWrapAndButtonsAreFlags)
{
    struct Row {
        uint16_t x, y;
        int dx, dy, left, right;
        uint16_t want_x, want_y;
        uint8_t want_left, want_right;
    } rows[] = {
        {250, 3, 10, -5, 0, 0, 4, 254, 0, 0},
        {0, 0, 127, -128, 1, 0, 127, 128, 1, 0},
        {17, 200, 0, 0, 5, -1, 17, 200, 1, 1},
        {0x1FF, 0, 1, 0, 0, 2, 0, 0, 0, 1},  // only the low 8 bits count
        {100, 100, 2147483647, -2147483647 - 1, 0, 0, 99, 100, 0, 0},
    };
    for (const Row &row : rows) {
        m->paula.mouse_x = row.x;
        m->paula.mouse_y = row.y;
        amiga_mouse(m, row.dx, row.dy, row.left, row.right);
        EXPECT_EQ(m->paula.mouse_x, row.want_x) << row.dx;
        EXPECT_EQ(m->paula.mouse_y, row.want_y) << row.dy;
        EXPECT_EQ(m->paula.mouse_left, row.want_left);
        EXPECT_EQ(m->paula.mouse_right, row.want_right);
    }
}

TEST_F(AmigaTest, JoystickOppositeDirectionsCancel)
{
    struct Row {
        int port;
        uint8_t bits;
        int index;
        uint8_t stored;
    } rows[] = {
        {1, 0x03, 1, 0x00},  // up + down
        {0, 0x0C, 0, 0x00},  // left + right
        {1, 0x1F, 1, 0x10},  // all four directions and fire
        {1, 0x3B, 1, 0x38},  // up, down, right, both fires
        {2, 0x3A, 0, 0x3A},  // port & 1
        {3, 0x05, 1, 0x05},
    };
    for (const Row &row : rows) {
        m->paula.joy[0] = m->paula.joy[1] = 0xEE;
        amiga_joystick(m, row.port, row.bits);
        EXPECT_EQ(m->paula.joy[row.index], row.stored) << (int)row.bits;
        EXPECT_EQ(m->paula.joy[1 - row.index], 0xEE) << (int)row.bits;
    }
}
