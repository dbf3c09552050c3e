// Save states and reset: the file layout, round trips of a running machine
// (into the same machine and into another one), every refusal leaving the
// machine untouched, the values a state may not carry, what a load keeps, and
// the reset that boots the same disks again.
#include "state.h"

#include "amiga.h"
#include "boot.h"
#include "guest_blobs.h"
#include "hle_disk.h"
#include "machine_harness.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t ADF = 901120;
constexpr size_t FULL_SIZE = 4265124;
constexpr uint32_t MARK = 0x2000, FRAMES = 0x2004, PASSES = 0x2008, TICKS = 0x200C, KEYS = 0x2010;
constexpr uint32_t KEYLOG = 0x2020, COPY = 0x2400;
constexpr uint32_t BOOT_MARK = 0x424F4F54;  // "BOOT"

// The section table of the file format, written out independently of the
// code: name and length, in file order.
struct SectionRow {
    const char *name;
    uint32_t length;
};
constexpr SectionRow SECTIONS[] = {
    {"chip", 2097152}, {"slow", 524288},  {"cpu", 100},         {"cycles", 8},    {"insns", 8},
    {"done", 8},       {"frame_count", 4}, {"copper", 28},      {"denise", 6568}, {"blit", 48},
    {"paula", 16584},  {"cia_a", 40},     {"cia_b", 40},        {"floppy", 32},   {"hle", 10504},
    {"drive_role", 4}, {"loads", 65536},  {"load_count", 4},    {"load_reads", 4}, {"keys", 64},
    {"key_head", 4},   {"key_tail", 4},   {"frame", 1543680},
};

uint32_t crc(const void *bytes, size_t length)
{
    return (uint32_t)::crc32(0, static_cast<const Bytef *>(bytes), (uInt)length);
}

uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Offset of a section's bytes (after its 16-byte header) in a state.
size_t section_at(const char *name)
{
    size_t pos = 44;
    for (const SectionRow &s : SECTIONS) {
        if (std::strcmp(s.name, name) == 0) return pos + 16;
        pos += 16 + s.length;
    }
    ADD_FAILURE() << "no section " << name;
    return 0;
}

std::string mismatch(const char *name)
{
    return std::string("the ") + name + " section does not match this build";
}

std::string impossible(const char *name)
{
    return std::string("the ") + name + " section holds an impossible value";
}

// An AmigaDOS-looking floppy named TW1 whose bootblock holds `code`; the
// checksum is not filled in (the boot does not test it). `fill` varies the
// rest of the image.
Bytes tw1_disk(const uint8_t *code, uint32_t size, uint8_t fill)
{
    Bytes image(ADF, fill);
    std::memset(image.data(), 0, 1024);
    const uint8_t head[12] = {'D', 'O', 'S', 0, 0, 0, 0, 0, 0, 0, 0x03, 0x70};
    std::memcpy(image.data(), head, sizeof head);
    std::memcpy(image.data() + 12, code, size);
    const uint8_t name[4] = {3, 'T', 'W', '1'};
    std::memcpy(image.data() + 880 * 512 + 432, name, sizeof name);
    return image;
}

// A booted machine running the state_loop guest: DF0 the read-only boot
// disk (role 0), DF1 a writable disk (role 1).
struct Running : MachineHarness {
    Bytes disk0;
    Bytes disk1 = Bytes(ADF, 0x33);

    explicit Running(const unsigned char *code = guest_state_loop, unsigned size = guest_state_loop_size)
        : disk0(tw1_disk(code, size, 0x5A))
    {
        amiga_attach(m, 0, disk0.data(), 0);
        amiga_attach(m, 1, disk1.data(), 1);
        amiga_insert(m, 0, 0);
        amiga_insert(m, 1, 1);
        EXPECT_EQ(amiga_boot(m), 0) << m->fatal_msg;
    }

    void frames(int n)
    {
        for (int i = 0; i < n; i++) ASSERT_EQ(amiga_run_frame(m), 0) << m->fatal_msg;
    }

    // Queues key events the way the keyboard path does.
    void keys(std::initializer_list<uint8_t> codes)
    {
        for (uint8_t k : codes) {
            m->keys[m->key_tail] = k;
            m->key_tail = (m->key_tail + 1) % 64;
        }
    }

    Bytes save()
    {
        Bytes state(FULL_SIZE + 1);
        state.resize(state_save(m, state.data()));
        return state;
    }

    uint32_t machine_crc() const { return crc(m, sizeof *m); }
};

// What a run leaves: counters, RAM, registers, the picture and the whole
// saved state.
struct Outcome {
    uint32_t frame_count;
    uint64_t cycles, insns;
    uint32_t chip_crc, slow_crc, cpu_crc, frame_crc;
    Bytes state;

    bool operator==(const Outcome &) const = default;
};

Outcome outcome(Running &r)
{
    Machine *m = r.m;
    return {m->frame_count, m->cycles, m->insns, crc(m->chip, sizeof m->chip), crc(m->slow, sizeof m->slow),
            crc(&m->cpu, sizeof m->cpu), crc(m->frame, sizeof m->frame), r.save()};
}

TEST(State, FileLayout)
{
    Running r;
    r.frames(3);
    Bytes s = r.save();
    ASSERT_EQ(s.size(), FULL_SIZE);
    EXPECT_EQ(std::memcmp(s.data(), "ECSTATE\0", 8), 0);
    EXPECT_EQ(le32(&s[8]), 3u);
    // Only the read-only image is recorded; the writable one and empty slots are 0.
    EXPECT_EQ(le32(&s[12]), crc(r.disk0.data(), ADF));
    for (int role = 1; role < 8; role++) EXPECT_EQ(le32(&s[12 + 4 * role]), 0u) << role;

    size_t pos = 44;
    for (const SectionRow &row : SECTIONS) {
        char name[12] = {};
        std::memcpy(name, row.name, std::strlen(row.name));
        EXPECT_EQ(std::memcmp(&s[pos], name, 12), 0) << row.name;
        EXPECT_EQ(le32(&s[pos + 12]), row.length) << row.name;
        pos += 16 + row.length;
    }
    EXPECT_EQ(pos, s.size());
    // Sections are the fields as they lie in memory.
    EXPECT_EQ(std::memcmp(&s[section_at("chip")], r.m->chip, sizeof r.m->chip), 0);
    EXPECT_EQ(std::memcmp(&s[section_at("cpu")], &r.m->cpu, offsetof(CpuState, halted) + 1), 0);
    EXPECT_EQ(std::memcmp(&s[section_at("frame")], r.m->frame, sizeof r.m->frame), 0);
}

// Save, run on, load, run on again: the same machine results, whether the
// state goes back into the machine that wrote it or into another one with
// another history.
TEST(State, RoundTripRunsTheSame)
{
    constexpr int N = 6;
    Running a;
    a.frames(3);
    a.keys({0x20, 0xA0, 0x45, 0xC5});  // more keys than frames before the save: some stay queued
    a.frames(2);
    ASSERT_EQ(a.m->key_tail - a.m->key_head, 2u) << "keys still queued at the save";
    Bytes state = a.save();
    a.frames(N);
    Outcome first = outcome(a);

    // The guest did its work in those frames.
    EXPECT_EQ(a.long_at(MARK), BOOT_MARK);
    EXPECT_EQ(a.long_at(KEYS), 4u);
    // Each key rotated left by one and inverted: 0x20 0xA0 0x45 0xC5.
    EXPECT_EQ(a.long_at(KEYLOG), 0xBFBE7574u);
    EXPECT_GT(a.long_at(FRAMES), 8u);
    EXPECT_GT(a.long_at(TICKS), 10u);
    EXPECT_GT(a.long_at(PASSES), 1000u);
    EXPECT_EQ(std::memcmp(mem_ram(a.m, COPY), mem_ram(a.m, 0x2100), 256), 0);

    Running b;
    b.frames(1);
    for (Running *r : {&a, &b}) {
        SCOPED_TRACE(r == &a ? "same machine" : "another machine");
        ASSERT_EQ(state_load(r->m, state.data(), state.size()), nullptr);
        EXPECT_EQ(r->m->frame_count, first.frame_count - N);
        EXPECT_EQ(r->save(), state);
        r->m->half_cycle ^= 1;  // the carry comes from the state
        ASSERT_EQ(state_load(r->m, state.data(), state.size()), nullptr);
        r->frames(N);
        EXPECT_TRUE(outcome(*r) == first);
        EXPECT_EQ(r->m->frame_count, first.frame_count);
        EXPECT_EQ(crc(r->m->chip, sizeof r->m->chip), first.chip_crc);
        EXPECT_EQ(crc(&r->m->cpu, sizeof r->m->cpu), first.cpu_crc);
    }
}

// The whole CPU goes through a state: a program that moved its vector table
// and set CACR takes its next interrupt, in a fresh machine that never
// booted, through the moved table.
TEST(State, MovedVectorTableAndCacheControlAreKept)
{
    constexpr uint32_t TABLE = 0x3000;
    Running a(guest_state_vbr, guest_state_vbr_size);
    a.frames(4);
    ASSERT_GT(a.long_at(FRAMES), 1u) << "the moved table's level-3 handler runs";
    EXPECT_EQ(a.m->cpu.vbr, TABLE);
    EXPECT_EQ(a.m->cpu.cacr, 1u);
    Bytes state = a.save();
    uint32_t frames = a.long_at(FRAMES);

    MachineHarness fresh;
    amiga_attach(fresh.m, 0, a.disk0.data(), 0);
    ASSERT_EQ(state_load(fresh.m, state.data(), state.size()), nullptr);
    EXPECT_EQ(fresh.m->cpu.vbr, TABLE);
    EXPECT_EQ(fresh.m->cpu.cacr, 1u);
    for (int i = 0; i < 3; i++) ASSERT_EQ(amiga_run_frame(fresh.m), 0) << fresh.m->fatal_msg;
    EXPECT_EQ(fresh.long_at(FRAMES), frames + 3);
    EXPECT_EQ(fresh.m->cpu.vbr, TABLE);
}

// Loading changes none of the host's fields: hack choices, the sprite
// switch, the pointer fields, the call counters, the fatal text, the log.
TEST(State, LoadKeepsHostFields)
{
    Running r;
    r.frames(2);
    r.m->hle.lvo_calls[0][33] = 5;
    Bytes state = r.save();
    r.frames(1);
    r.m->hack_value[0] = 1;
    r.m->hack_state[0] = 2;
    r.m->sprites_on = 0;
    r.m->cursor_hide = 1;
    r.m->host_pointer = HostPointer{1, 10, 20, 3, 4};
    r.m->hle.lvo_calls[0][33] = 9;
    r.m->hle.lvo_calls[7][255] = 1;
    r.m->disk_accesses = 1234;
    std::strcpy(r.m->fatal_msg, "kept");
    ASSERT_EQ(state_load(r.m, state.data(), state.size()), nullptr);
    EXPECT_EQ(r.m->hack_value[0], 1u);
    EXPECT_EQ(r.m->hack_state[0], 2);
    EXPECT_EQ(r.m->sprites_on, 0u);
    EXPECT_EQ(r.m->cursor_hide, 1u);
    EXPECT_EQ(r.m->host_pointer.dy, 4);
    EXPECT_EQ(r.m->hle.lvo_calls[0][33], 9u);
    EXPECT_EQ(r.m->hle.lvo_calls[7][255], 1u);
    EXPECT_EQ(r.m->disk_accesses, 1234u);
    EXPECT_STREQ(r.m->fatal_msg, "kept");
    EXPECT_EQ(r.m->booted, 1);
    EXPECT_EQ(r.m->roles[1].data, r.disk1.data());
    r.frames(2);  // sprites off: the picture loses the sprite, the run goes on
}

TEST(State, RefusedBuffers)
{
    Running r;
    r.frames(3);
    const Bytes good = r.save();
    const size_t denise = section_at("denise") - 16, blit = section_at("blit") - 16;
    struct Case {
        const char *what;
        std::function<void(Bytes &)> change;
        std::string message;
    };
    const Case cases[] = {
        {"43 bytes", [](Bytes &s) { s.resize(43); }, "not an Embercove state"},
        {"empty", [](Bytes &s) { s.clear(); }, "not an Embercove state"},
        {"other magic", [](Bytes &s) { s[6] = 'X'; }, "not an Embercove state"},
        {"version 2", [](Bytes &s) { s[8] = 2; }, "written in another state format"},
        {"version 3 << 8", [](Bytes &s) { s[8] = 0; s[9] = 3; }, "written in another state format"},
        {"header only", [](Bytes &s) { s.resize(44); }, "truncated or oversized"},
        {"one byte more", [](Bytes &s) { s.push_back(0); }, "truncated or oversized"},
        {"one byte less", [](Bytes &s) { s.pop_back(); }, "truncated or oversized"},
        {"cut in the chip section", [](Bytes &s) { s.resize(44 + 16 + 1000); }, "truncated or oversized"},
        {"cut in a section header", [denise](Bytes &s) { s.resize(denise + 10); }, "truncated or oversized"},
        {"cut after a section header", [denise](Bytes &s) { s.resize(denise + 16); }, "truncated or oversized"},
        {"recorded CRC of role 0", [](Bytes &s) { s[12] ^= 1; }, "state was saved with different disk images"},
        {"a CRC for an empty role", [](Bytes &s) { s[12 + 4 * 5] = 1; }, "state was saved with different disk images"},
        {"denise length", [denise](Bytes &s) { s[denise + 12] += 4; }, mismatch("denise")},
        {"blit name", [blit](Bytes &s) { s[blit + 3] = 'x'; }, mismatch("blit")},
        {"blit name padding", [blit](Bytes &s) { s[blit + 11] = 'x'; }, mismatch("blit")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes s = good;
        c.change(s);
        uint32_t before = r.machine_crc();
        const char *result = state_load(r.m, s.data(), s.size());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result, c.message);
        EXPECT_EQ(r.machine_crc(), before);
    }
}

// Every section is recognised by its own name: a wrong name in any of them
// is refused with that section's message.
TEST(State, EachSectionNamesItself)
{
    Running r;
    r.frames(1);
    const Bytes good = r.save();
    uint32_t before = r.machine_crc();
    for (const SectionRow &row : SECTIONS) {
        SCOPED_TRACE(row.name);
        Bytes s = good;
        s[section_at(row.name) - 16] ^= 0x20;
        EXPECT_EQ(state_load(r.m, s.data(), s.size()), mismatch(row.name));
        s = good;
        s[section_at(row.name) - 4] ^= 1;  // the length's low byte
        EXPECT_EQ(state_load(r.m, s.data(), s.size()), mismatch(row.name));
    }
    EXPECT_EQ(r.machine_crc(), before);
}

// A writable disk may change after the save; a read-only one may not.
TEST(State, DiskImages)
{
    Running r;
    r.frames(2);
    Bytes state = r.save();
    r.disk1[5000] ^= 0xFF;  // the writable disk, as the game's saving would change it
    EXPECT_EQ(state_load(r.m, state.data(), state.size()), nullptr);

    Bytes same = r.disk0;  // the same read-only contents in another buffer
    amiga_attach(r.m, 0, same.data(), 0);
    EXPECT_EQ(state_load(r.m, state.data(), state.size()), nullptr);

    struct Case {
        const char *what;
        int role;
        std::function<void(Running &)> change;
    };
    Bytes other = r.disk0, extra(ADF, 1);
    other[ADF - 1] ^= 1;
    const Case cases[] = {
        {"read-only disk swapped", 0, [&](Running &x) { amiga_attach(x.m, 0, other.data(), 0); }},
        {"read-only disk made writable", 0, [&](Running &x) { amiga_attach(x.m, 0, same.data(), 1); }},
        {"writable disk made read-only", 1, [&](Running &x) { amiga_attach(x.m, 1, x.disk1.data(), 0); }},
        {"an image for an empty role", 3, [&](Running &x) { amiga_attach(x.m, 3, extra.data(), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        amiga_attach(r.m, 0, same.data(), 0);
        amiga_attach(r.m, 1, r.disk1.data(), 1);
        amiga_attach(r.m, 3, nullptr, 0);
        c.change(r);
        uint32_t before = r.machine_crc();
        EXPECT_STREQ(state_load(r.m, state.data(), state.size()), "state was saved with different disk images");
        EXPECT_EQ(r.machine_crc(), before);
    }
}

// Saved values that index host memory or bound a loop: out of range they are
// refused as impossible values of their section and the machine stays as it was; at
// their limit they load.
TEST(State, ValuesOutOfRange)
{
    Running r;
    r.frames(3);
    const Bytes good = r.save();
    const uint64_t cycles = r.m->cycles;

    struct Case {
        const char *what;
        const char *section;
        size_t offset;  // within the section
        std::function<void(uint8_t *)> put;
        bool refused;
    };
    auto u32 = [](uint32_t v) { return [v](uint8_t *p) { std::memcpy(p, &v, 4); }; };
    auto i32 = [](int32_t v) { return [v](uint8_t *p) { std::memcpy(p, &v, 4); }; };
    auto u64 = [](uint64_t v) { return [v](uint8_t *p) { std::memcpy(p, &v, 8); }; };
    auto u8 = [](uint8_t v) { return [v](uint8_t *p) { *p = v; }; };
    auto name = [](size_t n) { return [n](uint8_t *p) { std::memset(p, 'A', n); }; };
    // The second file handle: its `used` byte, then its signed `kind`.
    auto handle = [](uint8_t used, int8_t kind) { return [=](uint8_t *p) { p[0] = used; p[1] = (uint8_t)kind; }; };
    const size_t file1 = offsetof(DosState, handles) + sizeof(DosHandle);
    const size_t dos = offsetof(HleState, dos), con = offsetof(HleState, con);
    const size_t input = offsetof(HleState, input);
    const Case cases[] = {
        {"odd-cycle carry 2", "cpu", offsetof(CpuState, halted) + 1, u8(2), true},
        {"odd-cycle carry 1", "cpu", offsetof(CpuState, halted) + 1, u8(1), false},
        {"fetch words 1000", "denise", offsetof(DeniseState, fetch_words), u32(1000), true},
        {"fetch words 64", "denise", offsetof(DeniseState, fetch_words), u32(64), false},
        {"fetch words 65", "denise", offsetof(DeniseState, fetch_words), u32(65), true},
        {"key_head 64", "key_head", 0, u32(64), true},
        {"key_head 63", "key_head", 0, u32(63), false},
        {"key_tail 64", "key_tail", 0, u32(64), true},
        {"load_count 5000", "load_count", 0, u32(5000), true},
        {"load_count 4097", "load_count", 0, u32(4097), true},
        {"load_count 4096", "load_count", 0, u32(4096), false},
        {"continuation depth 9", "hle", offsetof(HleState, frame_depth), u32(9), true},
        {"continuation depth 8", "hle", offsetof(HleState, frame_depth), u32(8), false},
        {"soft interrupts 17", "hle", offsetof(HleState, soft_count), u32(17), true},
        {"soft interrupts 16", "hle", offsetof(HleState, soft_count), u32(16), false},
        {"stub libraries 8", "hle", offsetof(HleState, stub_count), u32(8), true},
        {"stub libraries 7", "hle", offsetof(HleState, stub_count), u32(7), false},
        {"timer requests 17", "hle", offsetof(HleState, timer_count), u32(17), true},
        {"input events 17", "hle", input + offsetof(InputState, queued), u32(17), true},
        {"input events taken 1 of 0", "hle", input + offsetof(InputState, taken), u32(1), true},
        {"assigns 9", "hle", dos + offsetof(DosState, assign_count), u32(9), true},
        {"volumes 9", "hle", dos + offsetof(DosState, volume_count), u32(9), true},
        {"script drive 4", "hle", dos + offsetof(DosState, script_drive), u8(4), true},
        {"assign on drive 4", "hle", dos + offsetof(DosState, assigns) + offsetof(DosAssign, drive), u8(4), true},
        {"open file on drive 4", "hle", dos + file1, handle(1, 4), true},
        {"open file of kind -4", "hle", dos + file1, handle(1, -4), true},
        {"open CON: file", "hle", dos + file1, handle(1, -3), false},
        {"closed file with any kind", "hle", dos + file1, handle(0, 99), false},
        {"volume name unterminated", "hle", dos + offsetof(DosState, volume_names), name(32), true},
        {"volume name of 31", "hle", dos + offsetof(DosState, volume_names), name(31), false},
        {"known volume unterminated", "hle", dos + offsetof(DosState, volumes) + 36, name(32), true},
        {"assign name unterminated", "hle", dos + offsetof(DosState, assigns), name(8), true},
        {"requested volume unterminated", "hle", dos + offsetof(DosState, requested_volume), name(32), true},
        {"audio writes 9", "hle", offsetof(HleState, audio) + offsetof(AudioChannel, count), u8(9), true},
        {"CSI parameters 5", "hle", con + offsetof(ConsoleState, csi_count), u32(5), true},
        {"CSI parameters 4", "hle", con + offsetof(ConsoleState, csi_count), u32(4), false},
        {"console line 129", "hle", con + offsetof(ConsoleState, line_len), u32(129), true},
        {"console line 128", "hle", con + offsetof(ConsoleState, line_len), u32(128), false},
        {"console columns 81", "hle", con + offsetof(ConsoleState, columns), u32(81), true},
        {"console lines 33", "hle", con + offsetof(ConsoleState, lines), u32(33), true},
        {"requester gadgets 9", "hle", con + offsetof(ConsoleState, req_gadgets), u8(9), true},
        {"requester pressed 8", "hle", con + offsetof(ConsoleState, req_pressed), u8(8), true},
        {"requester pressed none", "hle", con + offsetof(ConsoleState, req_pressed), u8(255), false},
        {"DF0 role 8", "drive_role", 0, u8(8), true},
        {"DF0 role 4, beyond the game's disks", "drive_role", 0, u8(4), true},
        {"DF1 role -2", "drive_role", 1, u8(0xFE), true},
        {"DF3 role 3", "drive_role", 3, u8(3), false},
        {"DF0 empty", "drive_role", 0, u8(0xFF), false},
        {"copper position -1", "copper", offsetof(CopperState, cop_x), i32(-1), true},
        {"copper position min", "copper", offsetof(CopperState, cop_x), i32(INT32_MIN), true},
        {"copper position 0", "copper", offsetof(CopperState, cop_x), i32(0), false},
        {"audio carry 2", "paula", offsetof(PaulaState, cc_carry), u64(2), true},
        {"audio carry 2^63", "paula", offsetof(PaulaState, cc_carry), u64(uint64_t{1} << 63), true},
        {"audio carry 1", "paula", offsetof(PaulaState, cc_carry), u64(1), false},
        {"DF2 head at cylinder 80", "floppy", offsetof(FloppyState, cyl) + 2, u8(80), true},
        {"DF2 head at cylinder 79", "floppy", offsetof(FloppyState, cyl) + 2, u8(79), false},
        {"chips a frame and a unit ahead", "done", 0, u64(cycles + 142102 + 1), true},
        {"chips a frame ahead", "done", 0, u64(cycles + 142102), false},
        {"chips far behind", "done", 0, u64(0), cycles > 142102},
        {"CPU time near the wrap", "cycles", 0, u64(~uint64_t{0} - 100), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes s = good;
        c.put(&s[section_at(c.section) + c.offset]);
        uint32_t before = r.machine_crc();
        const char *result = state_load(r.m, s.data(), s.size());
        if (c.refused) {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result, impossible(c.section));
            EXPECT_EQ(r.machine_crc(), before);
        } else {
            EXPECT_EQ(result, nullptr) << result;
            ASSERT_EQ(state_load(r.m, good.data(), good.size()), nullptr);
        }
    }
}

// A double fault halts the CPU until the reset boots it again.
TEST(State, ResetEndsAHalt)
{
    Running r;
    r.frames(2);
    mem_write32(r.m, 3 * 4, 0x3001);  // an odd address-error handler
    r.m->cpu.pc = 0x1001;             // and an odd PC
    r.frames(3);
    ASSERT_EQ(r.m->cpu.halted, 1);
    uint64_t insns = r.m->insns;
    r.frames(3);
    EXPECT_EQ(r.m->insns, insns);
    ASSERT_EQ(amiga_reset(r.m), 0) << r.m->fatal_msg;
    EXPECT_EQ(r.m->cpu.halted, 0);
    r.frames(3);
    EXPECT_GT(r.m->insns, 1000u);
    EXPECT_EQ(r.long_at(MARK), BOOT_MARK);
}

// The reset restarts the game from the same disks: every saved field cleared
// and the bootblock started again; host fields and the call counters stay.
TEST(State, ResetBootsTheSameDisks)
{
    Running r;
    Machine *m = r.m;
    r.frames(5);
    ASSERT_EQ(r.long_at(MARK), BOOT_MARK);
    amiga_insert(m, 1, -1);
    amiga_insert(m, 2, 1);
    r.keys({0x10, 0x90});
    m->hle.lvo_calls[2][5] = 7;
    m->hack_value[3] = 2;
    m->sprites_on = 0;
    m->disk_accesses = 99;
    m->half_cycle = 1;

    ASSERT_EQ(amiga_reset(m), 0) << m->fatal_msg;
    EXPECT_EQ(m->frame_count, 0u);
    EXPECT_EQ(m->cycles, 0u);
    EXPECT_EQ(m->done, 0u);
    EXPECT_EQ(m->insns, 0u);
    EXPECT_EQ(m->half_cycle, 0);
    EXPECT_EQ(m->booted, 1);
    const int8_t roles[4] = {0, -1, 1, -1};
    EXPECT_EQ(std::memcmp(m->drive_role, roles, 4), 0);
    // Before the boot a disk is simply there; an empty drive shows a change.
    const uint8_t changed[4] = {0, 1, 0, 1};
    EXPECT_EQ(std::memcmp(m->floppy.changed, changed, 4), 0);
    EXPECT_EQ(m->hle.td_change_count[2], 0u);
    EXPECT_EQ(m->key_head, m->key_tail);
    EXPECT_EQ(m->hle.lvo_calls[2][5], 7u);
    EXPECT_EQ(m->hack_value[3], 2u);
    EXPECT_EQ(m->sprites_on, 0u);
    EXPECT_EQ(m->disk_accesses, 100u);  // the bootblock read
    EXPECT_EQ(m->load_count, 1u);
    EXPECT_EQ(m->cpu.pc, 0x1564u);
    EXPECT_EQ(r.long_at(MARK), 0u);
    Bytes blank(sizeof m->frame, 0);
    EXPECT_EQ(std::memcmp(m->frame, blank.data(), blank.size()), 0);

    r.frames(3);
    EXPECT_EQ(r.long_at(MARK), BOOT_MARK);
    EXPECT_GT(r.long_at(FRAMES), 0u);
}

TEST(State, ResetStopsWithTheFatalLatch)
{
    Running r;
    r.frames(2);
    amiga_fatal(r.m, "stopped");
    EXPECT_EQ(amiga_reset(r.m), -1);
    EXPECT_EQ(r.m->booted, 0);
    EXPECT_EQ(r.m->frame_count, 0u);
    EXPECT_EQ(r.m->drive_role[0], 0);
    EXPECT_EQ(r.m->drive_role[1], 1);
    EXPECT_STREQ(r.m->fatal_msg, "stopped");
}

}  // namespace
