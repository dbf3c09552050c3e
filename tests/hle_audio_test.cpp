// audio.device. On a built machine, the device's bookkeeping one call and one
// block interrupt at a time: allocation maps and keys, what CMD_WRITE puts
// into Paula's registers, cycles counted per block, the next write chained
// into the registers in the last cycle, ADCMD_FINISH, AbortIO, the
// per-channel commands with their key checks and result masks, BeginIO, and
// the fatal messages. On a booted DOS, a guest program running as the
// Initial CLI's Process plays samples through exec and the device, and the
// machine's 48 kHz output ring shows what was heard: back-to-back writes with
// no gap, N cycles replied as pass N + 1 begins, write messages,
// ADCMD_PERVOL, ADCMD_FINISH at the end of a cycle, AbortIO of a queued
// write, a wrong key and a failed allocation.
#include "device_guest.h"
#include "guest_blobs.h"
#include "hle_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t DEVICE = 0xC03924;             // audio.device's base
constexpr uint32_t DEVICE_OPENCNT = DEVICE + 32;  // lib_OpenCnt
constexpr uint32_t INTVECTS = 0xC0032A + 0x54;    // ExecBase IntVects, 12 bytes each
constexpr uint32_t AUDIO_ENTRY = 0xF0F430;        // the device's interrupt code

// IOAudio, as AmigaOS lays it out.
constexpr uint32_t R_TYPE = 8, R_PRI = 9, R_REPLYPORT = 14, R_DEVICE = 20, R_UNIT = 24, R_COMMAND = 28,
                   R_FLAGS = 30, R_ERROR = 31, R_KEY = 32, R_DATA = 34, R_LENGTH = 38, R_PERIOD = 42,
                   R_VOLUME = 44, R_CYCLES = 46, R_WRITEMSG = 48;
constexpr uint8_t NT_MSG = 5, NT_REPLY = 7;
constexpr uint8_t F_QUICK = 0x01, F_PERVOL = 0x10, F_SYNCCYCLE = 0x20, F_NOWAIT = 0x40, F_WRITEMESSAGE = 0x80;
constexpr uint16_t C_RESET = 1, C_WRITE = 3, C_FLUSH = 8, C_FREE = 9, C_FINISH = 11, C_PERVOL = 12,
                   C_ALLOCATE = 32;
constexpr uint8_t E_ABORTED = 0xFE, E_NOALLOCATION = 0xF6, E_ALLOCFAILED = 0xF5;

// Paula's registers as the device leaves them.
constexpr uint16_t DMA_EN = 0x0200;
uint16_t aud_dma(int x)
{
    return (uint16_t)(1 << x);
}
uint16_t aud_int(int x)
{
    return (uint16_t)(0x80 << x);
}

// One IOAudio's fields as a test lays them out.
struct Ioa {
    uint16_t command;
    uint8_t flags = 0;
    uint32_t unit = 0;
    uint16_t key = 0;
    uint32_t data = 0;
    uint32_t length = 0;
    uint16_t period = 0;
    uint16_t volume = 0;
    uint16_t cycles = 0;
    uint32_t write_port = 0;  // ioa_WriteMsg's reply port
    int8_t pri = 0;
};

void lay_out(Machine *m, uint32_t r, uint32_t port, const Ioa &a)
{
    for (uint32_t i = 0; i < 68; i++) mem_write8(m, r + i, 0);
    mem_write8(m, r + R_TYPE, NT_MSG);
    mem_write8(m, r + R_PRI, (uint8_t)a.pri);
    mem_write32(m, r + R_REPLYPORT, port);
    mem_write16(m, r + 18, 68);
    mem_write32(m, r + R_DEVICE, DEVICE);
    mem_write32(m, r + R_UNIT, a.unit);
    mem_write16(m, r + R_COMMAND, a.command);
    mem_write8(m, r + R_FLAGS, a.flags);
    mem_write8(m, r + R_ERROR, 0x55);  // so that clearing it shows
    mem_write16(m, r + R_KEY, a.key);
    mem_write32(m, r + R_DATA, a.data);
    mem_write32(m, r + R_LENGTH, a.length);
    mem_write16(m, r + R_PERIOD, a.period);
    mem_write16(m, r + R_VOLUME, a.volume);
    mem_write16(m, r + R_CYCLES, a.cycles);
    mem_write8(m, r + R_WRITEMSG + R_TYPE, NT_MSG);
    mem_write32(m, r + R_WRITEMSG + R_REPLYPORT, a.write_port);
}

// ---------------------------------------------------------------------------
// The device on a built machine, driven by the test.

struct Device : MachineHarness {
    static constexpr uint32_t PORT = 0x3000;  // a reply port that only collects
    static constexpr uint32_t MAP = 0x3100;
    static constexpr uint32_t REQ = 0x4000;   // request i at REQ + 0x80 i
    static constexpr uint32_t SAMPLE = 0x8000;

    Device()
    {
        hle_build(m);
        mem_write8(m, PORT + 8, 4);
        mem_write8(m, PORT + 14, 2);  // PA_IGNORE
        hle_new_list(m, PORT + 20, NT_MSG);
    }

    static uint32_t req(int i) { return REQ + 0x80 * (uint32_t)i; }
    uint32_t put(int i, const Ioa &a)
    {
        lay_out(m, req(i), PORT, a);
        return req(i);
    }
    uint32_t map(const std::vector<uint8_t> &bytes)
    {
        uint32_t a = MAP;
        for (uint8_t b : bytes) mem_write8(m, a++, b);
        return (uint32_t)bytes.size();
    }
    // Allocates through request i with the map; returns the key.
    uint16_t allocate(int i, std::initializer_list<uint8_t> bytes, uint16_t key = 0)
    {
        uint32_t r = put(i, {C_ALLOCATE, 0, 0, key, MAP, map(bytes)});
        EXPECT_EQ(hle_audio_io(m, r), 1);
        return mem_read16(m, r + R_KEY);
    }
    uint32_t write(int i, uint32_t unit, uint16_t key, uint16_t cycles, uint8_t flags = F_PERVOL)
    {
        return put(i, {C_WRITE, flags, unit, key, SAMPLE + 0x100 * (uint32_t)i, 64, 300, 40, cycles});
    }
    uint8_t error(uint32_t r) { return mem_read8(m, r + R_ERROR); }
    bool replied(uint32_t r) { return mem_read8(m, r + R_TYPE) == NT_REPLY; }
    // The messages on the reply port, oldest first.
    std::vector<uint32_t> on_port()
    {
        std::vector<uint32_t> out;
        for (uint32_t n = long_at(PORT + 20); long_at(n) != 0 && out.size() < 32; n = long_at(n)) out.push_back(n);
        return out;
    }
    std::vector<uint32_t> queue(int x)
    {
        const AudioChannel &c = m->hle.audio.channels[x];
        return std::vector<uint32_t>(c.writes, c.writes + c.count);
    }
    const PaulaChannel &paula(int x) { return m->paula.channels[x]; }
    // One block start of channel x as Paula raises it and the system's
    // interrupt dispatch hands it to the device.
    void block(int x) { hle_audio_interrupt(m, x); }
};

TEST(AudioAllocate, FirstMapByteWithFreeChannelsWinsAndKeysAreHandedOut)
{
    struct Row {
        const char *what;
        std::vector<uint8_t> taken;  // maps allocated first, each by a key of its own
        uint16_t counter;            // next_key before the request, when nothing is taken first
        uint16_t key;                // ioa_AllocKey of the request
        std::vector<uint8_t> map;
        uint8_t flags;
        uint32_t unit;               // io_Unit afterwards
        uint8_t error;
        uint16_t key_after;          // ioa_AllocKey afterwards
    };
    const Row rows[] = {
        {"the first byte when all is free", {}, 0, 0, {3, 5, 10, 12}, 0, 3, 0, 1},
        {"3, 5 and 10 each need channel 0 or 1", {3}, 0, 0, {3, 5, 10, 12}, 0, 12, 0, 2},
        {"a fresh key after 7 is 8", {}, 7, 0, {1}, 0, 1, 0, 8},
        {"the counter skips 0, which asks for a new key", {}, 0xFFFF, 0, {1}, 0, 1, 0, 1},
        {"a key of the caller's own is kept", {}, 3, 0x1234, {2}, 0, 2, 0, 0x1234},
        {"an empty map allocates nothing", {15}, 0, 0, {}, 0, 0, 0, 2},
        {"a 0 byte wins at once", {}, 0, 0, {0, 1}, 0, 0, 0, 1},
        {"only bits 0-3 of a byte count", {}, 0, 0, {0xF4}, 0, 4, 0, 1},
        {"nothing free under ADIOF_NOWAIT fails", {1, 2, 4, 8}, 0, 0, {1, 2, 4, 8}, F_NOWAIT, 0, E_ALLOCFAILED, 5},
        {"a byte that needs no taken channel still fits", {15}, 0, 0, {1, 0x30}, F_NOWAIT, 0, 0, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        uint32_t taken = 0;
        for (size_t i = 0; i < row.taken.size(); i++) {
            d.allocate((int)i, {row.taken[i]});
            ASSERT_EQ(d.long_at(Device::req((int)i) + R_UNIT), row.taken[i]);
            taken |= row.taken[i];
        }
        if (row.taken.empty()) d.m->hle.audio.next_key = row.counter;
        const uint16_t before = d.m->hle.audio.next_key;
        uint32_t r = d.put(9, {C_ALLOCATE, row.flags, 0x77, row.key, Device::MAP, d.map(row.map), 0, 0, 0, 0, -5});
        ASSERT_EQ(hle_audio_io(d.m, r), 1) << d.m->fatal_msg;
        EXPECT_EQ(mem_read32(d.m, r + R_UNIT), row.unit);
        EXPECT_EQ(d.error(r), row.error);
        EXPECT_EQ(mem_read16(d.m, r + R_KEY), row.key_after);
        EXPECT_EQ(d.m->hle.audio.next_key, row.key ? before : row.key_after);
        for (int x = 0; x < 4; x++) {
            const AudioChannel &c = d.m->hle.audio.channels[x];
            if (!(row.unit & (1u << x))) {
                EXPECT_EQ(c.allocated, (taken >> x) & 1) << x;
                if (!(taken & (1u << x))) {
                    EXPECT_EQ(d.long_at(INTVECTS + 12 * (7 + x) + 4), 0u) << x;
                }
                continue;
            }
            EXPECT_EQ(c.allocated, 1) << x;
            EXPECT_EQ(c.key, row.key_after) << x;
            EXPECT_EQ(c.precedence, -5) << x;
            EXPECT_EQ(d.long_at(INTVECTS + 12 * (7 + x)), (uint32_t)x) << x;
            EXPECT_EQ(d.long_at(INTVECTS + 12 * (7 + x) + 4), AUDIO_ENTRY) << x;
        }
    }
}

TEST(AudioAllocate, OpenDeviceAllocatesAndCountsOnlyWhatSucceeds)
{
    Device d;
    d.map({3, 5, 10, 12});
    for (uint32_t unit : {3u, 12u}) {
        uint32_t r = d.put(0, {C_ALLOCATE, 0, 0, 0, Device::MAP, 4});
        mem_write32(d.m, r + R_DEVICE, 0);
        const uint16_t opened = d.word_at(DEVICE_OPENCNT);
        EXPECT_EQ(hle_audio_open(d.m, r), 0);
        EXPECT_EQ(d.long_at(r + R_DEVICE), DEVICE);
        EXPECT_EQ(d.long_at(r + R_UNIT), unit);
        EXPECT_EQ(d.error(r), 0);
        EXPECT_EQ(d.word_at(DEVICE_OPENCNT), opened + 1);
    }
    uint32_t r = d.put(0, {C_ALLOCATE, F_NOWAIT, 0, 0, Device::MAP, 4});
    const uint16_t opened = d.word_at(DEVICE_OPENCNT);
    EXPECT_EQ(hle_audio_open(d.m, r), -11);
    EXPECT_EQ(d.long_at(r + R_DEVICE), 0xFFFFFFFFu);
    EXPECT_EQ(d.long_at(r + R_UNIT), 0u);
    EXPECT_EQ(d.word_at(DEVICE_OPENCNT), opened);
    // An empty map opens the device with no channels.
    r = d.put(0, {C_ALLOCATE, 0, 5, 0, Device::MAP, 0});
    EXPECT_EQ(hle_audio_open(d.m, r), 0);
    EXPECT_EQ(d.long_at(r + R_UNIT), 0u);
    EXPECT_EQ(d.word_at(DEVICE_OPENCNT), opened + 1);
    // Without ADIOF_NOWAIT it would have to wait.
    r = d.put(0, {C_ALLOCATE, 0, 0, 0, Device::MAP, 4});
    hle_audio_open(d.m, r);
    EXPECT_STREQ(d.m->fatal_msg, "audio.device: ADCMD_ALLOCATE would wait or steal a channel; not implemented");
}

TEST(AudioWrite, ProgramsTheLowestChannelOfTheUnitAndQueues)
{
    struct Row {
        uint32_t unit;
        uint8_t flags;
        int channel;
    };
    const Row rows[] = {{6, F_PERVOL | F_QUICK, 1}, {1, F_PERVOL, 0}, {0x18, 0, 3}, {0xFFFFFFF4, F_PERVOL, 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.unit);
        Device d;
        const uint16_t key = d.allocate(0, {15});
        // What was there before the write: it stays without ADIOF_PERVOL.
        for (int x = 0; x < 4; x++) {
            mem_write16(d.m, 0xDFF0A6 + 16 * x, 777);
            mem_write16(d.m, 0xDFF0A8 + 16 * x, 11);
        }
        uint32_t r = d.put(1, {C_WRITE, row.flags, row.unit, key, 0x12346, 1001, 300, 40, 2});
        EXPECT_EQ(hle_audio_io(d.m, r), 0);
        const int x = row.channel;
        EXPECT_EQ(d.long_at(r + R_UNIT), 1u << x);
        EXPECT_EQ(mem_read8(d.m, r + R_FLAGS), row.flags & ~F_QUICK);
        EXPECT_EQ(mem_read8(d.m, r + R_TYPE), NT_MSG);
        EXPECT_EQ(d.error(r), 0);
        EXPECT_EQ(d.queue(x), std::vector<uint32_t>{r});
        const PaulaChannel &p = d.paula(x);
        EXPECT_EQ(p.lc, 0x12346u);
        EXPECT_EQ(p.len, 500);  // words: the odd last byte is not played
        EXPECT_EQ(p.per, row.flags & F_PERVOL ? 300 : 777);
        EXPECT_EQ(p.vol, row.flags & F_PERVOL ? 40 : 11);
        EXPECT_EQ(p.on, 1u);
        EXPECT_EQ(d.m->paula.dmacon, DMA_EN | aud_dma(x));
        EXPECT_EQ(d.m->paula.intena, aud_int(x));
        EXPECT_EQ(d.m->paula.intreq, aud_int(x));  // Paula's first block has begun
        EXPECT_TRUE(d.on_port().empty());
    }
}

TEST(AudioWrite, ARequestWithoutTheChannelsKeyIsRefused)
{
    // The key owns channels 0 and 1, another key channel 2; channel 3 is free.
    struct Row {
        const char *what;
        uint32_t unit;
        uint16_t key_offset;  // from the owner's key
        uint16_t command;
        uint32_t unit_after;
    };
    const Row rows[] = {
        {"write, wrong key", 1, 1, C_WRITE, 1},
        {"write, another key's channel", 4, 0, C_WRITE, 4},
        {"write, a free channel", 8, 0, C_WRITE, 8},
        {"write, no channel in the unit", 0xF0, 0, C_WRITE, 0xF0},
        {"write, the lowest channel of the unit decides", 0xC, 0, C_WRITE, 0xC},
        {"flush, wrong key", 3, 1, C_FLUSH, 0},
        {"pervol, wrong key", 1, 7, C_PERVOL, 0},
        {"finish, a free channel", 8, 0, C_FINISH, 0},
        {"reset, another key's channel", 4, 0, C_RESET, 0},
        {"free, wrong key", 3, 2, C_FREE, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        const uint16_t key = d.allocate(0, {3});
        const uint16_t other = d.allocate(1, {4});
        uint32_t r = d.put(2, {row.command, 0, row.unit, (uint16_t)(key + row.key_offset), Device::SAMPLE, 64, 300,
                               40, 1});
        EXPECT_EQ(hle_audio_io(d.m, r), 1);
        EXPECT_EQ(d.error(r), E_NOALLOCATION);
        EXPECT_EQ(d.long_at(r + R_UNIT), row.unit_after);
        EXPECT_EQ(d.m->paula.dmacon, 0);
        for (int x = 0; x < 4; x++) {
            const AudioChannel &c = d.m->hle.audio.channels[x];
            EXPECT_EQ(c.allocated, x < 3 ? 1 : 0) << x;
            EXPECT_EQ(c.key, x < 2 ? key : x == 2 ? other : 0) << x;
        }
    }
}

TEST(AudioWrite, BlockInterruptsCountCyclesAndChainTheNextWrite)
{
    Device d;
    const uint16_t key = d.allocate(0, {1});
    const uint32_t a = d.write(1, 1, key, 1);
    const uint32_t b = d.write(2, 1, key, 2, 0);
    ASSERT_EQ(hle_audio_io(d.m, a), 0);
    ASSERT_EQ(hle_audio_io(d.m, b), 0);
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x100);
    // A's first block: its one cycle has begun, so B goes into the registers.
    d.block(0);
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x200);
    EXPECT_EQ(d.m->hle.audio.channels[0].next_loaded, 1);
    EXPECT_EQ(d.m->paula.intreq, 0);
    // Paula moves on to B by itself; the interrupt replies A, B plays on.
    const uint32_t pt = d.paula(0).pt;
    d.block(0);
    EXPECT_TRUE(d.replied(a));
    EXPECT_EQ(d.error(a), 0);
    EXPECT_EQ(d.on_port(), std::vector<uint32_t>{a});
    EXPECT_EQ(d.queue(0), std::vector<uint32_t>{b});
    EXPECT_EQ(d.m->hle.audio.channels[0].cycles_done, 1u);
    EXPECT_EQ(d.m->hle.audio.channels[0].next_loaded, 0);
    // No restart: a restart would have begun a block at once.
    EXPECT_EQ(d.m->paula.intreq, 0);
    EXPECT_EQ(d.paula(0).pt, pt);
    EXPECT_EQ(d.m->paula.dmacon, DMA_EN | 1);
    // B's second cycle, then the block after it ends B and the channel.
    d.block(0);
    EXPECT_FALSE(d.replied(b));
    d.block(0);
    EXPECT_TRUE(d.replied(b));
    EXPECT_EQ(d.m->paula.dmacon & 1, 0);
    EXPECT_EQ(d.m->paula.intena & aud_int(0), 0);
    // A stray block interrupt with nothing queued stops the channel.
    mem_write16(d.m, 0xDFF096, 0x8201);
    mem_write16(d.m, 0xDFF09A, 0x8080);
    d.block(0);
    EXPECT_EQ(d.m->paula.dmacon & 1, 0);
    EXPECT_EQ(d.m->paula.intena & aud_int(0), 0);
    EXPECT_EQ(d.m->paula.intreq & aud_int(0), 0);
}

TEST(AudioWrite, ChainingKeepsUpWithWritesQueuedLateAndRunsOfOneCycle)
{
    // Three one-cycle writes: each change of writes leaves the next one in
    // the registers, so none of them needs a restart.
    Device d;
    const uint16_t key = d.allocate(0, {1});
    uint32_t w[4];
    for (int i = 0; i < 3; i++) w[i] = d.write(1 + i, 1, key, 1, i == 0 ? F_PERVOL : 0);
    for (int i = 0; i < 3; i++) ASSERT_EQ(hle_audio_io(d.m, w[i]), 0);
    d.block(0);
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x100 * (uint32_t)(i + 1)) << i;
        d.block(0);
        EXPECT_TRUE(d.replied(w[i - 1])) << i;
        EXPECT_EQ(d.m->paula.intreq, 0) << i;
    }
    // A write queued while the playing one is in its last cycle (double
    // buffering: the game queues the next one when the last is replied).
    w[3] = d.write(4, 1, key, 1, 0);
    ASSERT_EQ(hle_audio_io(d.m, w[3]), 0);
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x400);
    d.block(0);
    EXPECT_TRUE(d.replied(w[2]));
    EXPECT_EQ(d.m->paula.intreq, 0);
    EXPECT_EQ(d.queue(0), std::vector<uint32_t>{w[3]});
}

TEST(AudioWrite, AWriteQueuedWhileABlockInterruptIsPendingIsLeftToTheInterrupt)
{
    // With interrupts disabled, say, Paula may have begun the block after the
    // last cycle before the device counted it: a chain now would come after
    // a repetition of the old write and be counted a block early.
    Device d;
    const uint16_t key = d.allocate(0, {1});
    const uint32_t a = d.write(1, 1, key, 1);
    ASSERT_EQ(hle_audio_io(d.m, a), 0);
    d.block(0);
    mem_write16(d.m, 0xDFF09C, 0x8080);  // the next block has begun
    const uint32_t b = d.write(2, 1, key, 1, 0);
    ASSERT_EQ(hle_audio_io(d.m, b), 0);
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x100);
    d.block(0);
    EXPECT_TRUE(d.replied(a));
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x200);
    EXPECT_EQ(d.m->paula.intreq, aud_int(0));  // b starts over
}

TEST(AudioWrite, AWriteWithItsOwnPeriodAndVolumeStartsWithARestart)
{
    Device d;
    const uint16_t key = d.allocate(0, {1});
    const uint32_t a = d.write(1, 1, key, 1);
    const uint32_t b = d.put(2, {C_WRITE, F_PERVOL | F_WRITEMESSAGE, 1, key, 0x9000, 8, 500, 20, 1, Device::PORT});
    ASSERT_EQ(hle_audio_io(d.m, a), 0);
    ASSERT_EQ(hle_audio_io(d.m, b), 0);
    d.block(0);
    EXPECT_EQ(d.paula(0).lc, Device::SAMPLE + 0x100);  // not chained
    EXPECT_TRUE(d.on_port().empty());
    d.block(0);  // A repeats: it ends, B starts over
    EXPECT_EQ(d.on_port(), (std::vector<uint32_t>{a, b + R_WRITEMSG}));
    EXPECT_EQ(d.paula(0).lc, 0x9000u);
    EXPECT_EQ(d.paula(0).per, 500);
    EXPECT_EQ(d.paula(0).vol, 20);
    EXPECT_EQ(d.m->paula.intreq, aud_int(0));  // the restart's first block
    EXPECT_EQ(d.m->hle.audio.channels[0].cycles_done, 0u);
}

TEST(AudioWrite, WriteMessagesComeWhenAWriteStartsWithAPort)
{
    Device d;
    const uint16_t key = d.allocate(0, {3});
    // With a port: replied at once. Without one: nothing.
    const uint32_t a = d.put(1, {C_WRITE, F_PERVOL | F_WRITEMESSAGE, 1, key, 0x9000, 8, 500, 20, 1, Device::PORT});
    const uint32_t b = d.put(2, {C_WRITE, F_PERVOL | F_WRITEMESSAGE, 2, key, 0x9000, 8, 500, 20, 1, 0});
    const uint32_t c = d.put(3, {C_WRITE, F_WRITEMESSAGE, 1, key, 0x9100, 8, 0, 0, 1, Device::PORT});
    ASSERT_EQ(hle_audio_io(d.m, a), 0);
    ASSERT_EQ(hle_audio_io(d.m, b), 0);
    ASSERT_EQ(hle_audio_io(d.m, c), 0);
    EXPECT_EQ(d.on_port(), std::vector<uint32_t>{a + R_WRITEMSG});
    EXPECT_EQ(mem_read8(d.m, a + R_WRITEMSG + R_TYPE), NT_REPLY);
    EXPECT_EQ(mem_read8(d.m, b + R_WRITEMSG + R_TYPE), NT_MSG);
    // C follows A gaplessly: it sends no message.
    d.block(0);
    d.block(0);
    EXPECT_EQ(d.on_port(), (std::vector<uint32_t>{a + R_WRITEMSG, a}));
}

TEST(AudioWrite, CyclesEndAtTheBlockAfterTheLastAndZeroRepeatsForEver)
{
    for (uint16_t cycles : {1, 3, 0}) {
        SCOPED_TRACE(cycles);
        Device d;
        const uint16_t key = d.allocate(0, {1});
        const uint32_t a = d.write(1, 1, key, cycles);
        ASSERT_EQ(hle_audio_io(d.m, a), 0);
        const int blocks = cycles ? cycles : 1000;
        for (int i = 0; i < blocks; i++) d.block(0);
        EXPECT_FALSE(d.replied(a));
        EXPECT_EQ(d.m->paula.dmacon, DMA_EN | 1);
        d.block(0);
        EXPECT_EQ(d.replied(a), cycles != 0);
        EXPECT_EQ(d.m->paula.dmacon & 1, cycles ? 0 : 1);
    }
}

TEST(AudioWrite, NinthQueuedWriteStopsTheMachine)
{
    Device d;
    const uint16_t key = d.allocate(0, {4});
    for (int i = 0; i < 8; i++) ASSERT_EQ(hle_audio_io(d.m, d.write(1 + i, 4, key, 1)), 0);
    EXPECT_EQ(hle_audio_io(d.m, d.write(9, 4, key, 1)), -1);
    EXPECT_STREQ(d.m->fatal_msg, "audio.device: more than 8 writes queued on channel 2");
    // A count from a state file is bounded as well.
    Device e;
    const uint16_t k = e.allocate(0, {1});
    e.m->hle.audio.channels[0].count = 200;
    EXPECT_EQ(hle_audio_io(e.m, e.write(1, 1, k, 1)), -1);
    EXPECT_STREQ(e.m->fatal_msg, "audio.device: more than 8 writes queued on channel 0");
}

TEST(AudioWrite, FinishEndsThePlayingWriteAtOnceOrAtTheEndOfItsCycle)
{
    struct Row {
        const char *what;
        uint8_t flags;
        int blocks_before;   // block interrupts before ADCMD_FINISH
        bool second;         // a second write is queued
        uint8_t error;       // the finished write's io_Error
        int blocks_after;    // block interrupts until it is replied
        bool restart;        // the next write starts with a restart
    };
    const Row rows[] = {
        {"at once", 0, 2, true, E_ABORTED, 0, true},
        {"at once, nothing after it", 0, 2, false, E_ABORTED, 0, false},
        {"at the end of the third cycle", F_SYNCCYCLE, 3, false, 0, 1, false},
        {"at the end of the third cycle, chained", F_SYNCCYCLE, 3, true, 0, 1, false},
        {"before the first block was counted", F_SYNCCYCLE, 0, true, 0, 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        const uint16_t key = d.allocate(0, {1});
        const uint32_t a = d.write(1, 1, key, 0);
        const uint32_t b = d.write(2, 1, key, 1, 0);
        ASSERT_EQ(hle_audio_io(d.m, a), 0);
        if (row.second) {
            ASSERT_EQ(hle_audio_io(d.m, b), 0);
        }
        for (int i = 0; i < row.blocks_before; i++) d.block(0);
        mem_write16(d.m, 0xDFF09C, 0x7FFF);
        uint32_t f = d.put(3, {C_FINISH, row.flags, 1, key});
        EXPECT_EQ(hle_audio_io(d.m, f), 1);
        EXPECT_EQ(d.long_at(f + R_UNIT), 1u);
        EXPECT_EQ(d.error(f), 0);
        for (int i = 0; i < row.blocks_after; i++) {
            EXPECT_FALSE(d.replied(a)) << i;
            d.block(0);
        }
        EXPECT_TRUE(d.replied(a));
        EXPECT_EQ(d.error(a), row.error);
        EXPECT_EQ(d.queue(0), row.second ? std::vector<uint32_t>{b} : std::vector<uint32_t>{});
        if (row.second) {
            EXPECT_EQ(d.m->paula.intreq & aud_int(0), row.restart ? aud_int(0) : 0);
            EXPECT_EQ(d.m->paula.dmacon & 1, 1);
            EXPECT_EQ(d.m->hle.audio.channels[0].finish_pending, 0);
        } else {
            EXPECT_EQ(d.m->paula.dmacon & 1, 0);
        }
    }
    // With nothing queued it does nothing but answer.
    Device d;
    const uint16_t key = d.allocate(0, {1});
    uint32_t f = d.put(3, {C_FINISH, F_SYNCCYCLE, 1, key});
    EXPECT_EQ(hle_audio_io(d.m, f), 1);
    EXPECT_EQ(d.long_at(f + R_UNIT), 1u);
    EXPECT_EQ(d.m->hle.audio.channels[0].finish_pending, 0);
}

TEST(AudioAbort, AbortedWritesEndWithIoerrAbortedAndTheRestPlayOn)
{
    struct Row {
        const char *what;
        uint16_t first_cycles;
        int blocks;     // block interrupts before AbortIO
        int aborted;    // index of the aborted write (3 = one never queued)
        std::vector<int> queue_after;
        uint32_t lc_after;  // the sample the registers hold for the next block
        bool restart;
    };
    const uint32_t s = Device::SAMPLE;
    const Row rows[] = {
        {"the second of three", 4, 1, 1, {0, 2}, s + 0x100, false},
        {"the second, already in the registers", 1, 1, 1, {0, 2}, s + 0x300, false},
        {"the third", 1, 1, 2, {0, 1}, s + 0x200, false},
        {"the playing one", 4, 2, 0, {1, 2}, s + 0x200, true},
        {"one that is not queued", 4, 1, 3, {0, 1, 2}, s + 0x100, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        const uint16_t key = d.allocate(0, {1});
        uint32_t w[4];
        w[0] = d.write(1, 1, key, row.first_cycles);
        w[1] = d.write(2, 1, key, 1, 0);
        w[2] = d.write(3, 1, key, 1, 0);
        w[3] = d.write(4, 1, key, 1, 0);
        for (int i = 0; i < 3; i++) ASSERT_EQ(hle_audio_io(d.m, w[i]), 0);
        for (int i = 0; i < row.blocks; i++) d.block(0);
        mem_write16(d.m, 0xDFF09C, 0x7FFF);
        hle_audio_abort(d.m, w[row.aborted] | 0xFF000000);  // the top byte is not an address
        std::vector<uint32_t> expect;
        for (int i : row.queue_after) expect.push_back(w[i]);
        EXPECT_EQ(d.queue(0), expect);
        EXPECT_EQ(d.replied(w[row.aborted]), row.aborted != 3);
        if (row.aborted != 3) {
            EXPECT_EQ(d.error(w[row.aborted]), E_ABORTED);
        }
        EXPECT_EQ(d.on_port().size(), row.aborted != 3 ? 1u : 0u);
        EXPECT_EQ(d.paula(0).lc, row.lc_after);
        EXPECT_EQ(d.m->paula.intreq & 0x80, row.restart ? 0x80 : 0);
        EXPECT_EQ(d.m->paula.dmacon & 1, 1);
    }
}

TEST(AudioCommands, PerChannelCommandsActOnOwnedChannelsAndReportThem)
{
    struct Row {
        const char *what;
        uint16_t command;
        uint32_t unit;
        uint32_t unit_after;
        uint8_t error;
        bool stops;        // channel 0's writes end with IOERR_ABORTED, its DMA off
        bool zeroes;       // AUD0PER and AUD0VOL become 0
        bool frees;
        uint16_t per, vol;  // channel 0's registers afterwards, when not zeroed
    };
    const Row rows[] = {
        {"flush", C_FLUSH, 1, 1, 0, true, false, false, 300, 40},
        {"reset", C_RESET, 1, 1, 0, true, true, false, 0, 0},
        {"free", C_FREE, 1, 1, 0, true, true, true, 0, 0},
        {"pervol", C_PERVOL, 1, 1, 0, false, false, false, 999, 63},
        {"flush, channel 2 another key's", C_FLUSH, 5, 1, E_NOALLOCATION, true, false, false, 300, 40},
        {"pervol, channel 3 free", C_PERVOL, 9, 1, E_NOALLOCATION, false, false, false, 999, 63},
        {"free, channels 0 and 1", C_FREE, 3, 3, 0, true, true, true, 0, 0},
        {"flush, the high bits ignored", C_FLUSH, 0xFFFFFF01, 1, 0, true, false, false, 300, 40},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        const uint16_t key = d.allocate(0, {3});
        d.allocate(1, {4});
        const uint32_t a = d.write(2, 1, key, 0);
        const uint32_t b = d.write(3, 1, key, 0);
        ASSERT_EQ(hle_audio_io(d.m, a), 0);
        ASSERT_EQ(hle_audio_io(d.m, b), 0);
        uint32_t r = d.put(4, {row.command, 0, row.unit, key, 0, 0, 999, 63});
        EXPECT_EQ(hle_audio_io(d.m, r), 1);
        EXPECT_EQ(d.long_at(r + R_UNIT), row.unit_after);
        EXPECT_EQ(d.error(r), row.error);
        EXPECT_EQ(d.replied(a), row.stops);
        EXPECT_EQ(d.replied(b), row.stops);
        if (row.stops) {
            EXPECT_EQ(d.error(a), E_ABORTED);
            EXPECT_EQ(d.error(b), E_ABORTED);
            EXPECT_EQ(d.on_port(), (std::vector<uint32_t>{a, b}));
            EXPECT_TRUE(d.queue(0).empty());
        }
        EXPECT_EQ(d.m->paula.dmacon & 1, row.stops ? 0 : 1);
        EXPECT_EQ(d.paula(0).per, row.per);
        EXPECT_EQ(d.paula(0).vol, row.vol);
        EXPECT_EQ(d.m->hle.audio.channels[0].allocated, row.frees ? 0 : 1);
        EXPECT_EQ(d.m->hle.audio.channels[0].key, row.frees ? 0 : key);
        EXPECT_EQ(d.m->hle.audio.channels[2].allocated, 1);
    }
    // ADCMD_PERVOL with nothing playing leaves the registers alone.
    Device d;
    const uint16_t key = d.allocate(0, {1});
    uint32_t r = d.put(1, {C_PERVOL, 0, 1, key, 0, 0, 999, 63});
    EXPECT_EQ(hle_audio_io(d.m, r), 1);
    EXPECT_EQ(d.long_at(r + R_UNIT), 1u);
    EXPECT_EQ(d.paula(0).per, 0);
    // A freed channel can be allocated again by another key.
    hle_audio_io(d.m, d.put(2, {C_FREE, 0, 1, key}));
    EXPECT_NE(d.allocate(3, {1}), key);
    EXPECT_EQ(d.long_at(Device::req(3) + R_UNIT), 1u);
}

TEST(AudioCommands, UnmodelledCommandsAndVectorsStopTheMachine)
{
    struct Row {
        uint16_t command;
        uint8_t flags;
        const char *message;
    };
    const Row rows[] = {
        {C_PERVOL, F_SYNCCYCLE, "audio.device: ADCMD_PERVOL with ADIOF_SYNCCYCLE is not implemented"},
        {0, 0, "audio.device command 0 is not implemented"},          // CMD_INVALID
        {2, 0, "audio.device command 2 is not implemented"},          // CMD_READ
        {4, 0, "audio.device command 4 is not implemented"},          // CMD_UPDATE
        {5, 0, "audio.device command 5 is not implemented"},          // CMD_CLEAR
        {6, 0, "audio.device command 6 is not implemented"},          // CMD_STOP
        {7, 0, "audio.device command 7 is not implemented"},          // CMD_START
        {10, 0, "audio.device command 10 is not implemented"},        // ADCMD_SETPREC
        {13, 0, "audio.device command 13 is not implemented"},        // ADCMD_LOCK
        {14, 0, "audio.device command 14 is not implemented"},        // ADCMD_WAITCYCLE
        {0xFFFF, 0, "audio.device command 65535 is not implemented"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        Device d;
        const uint16_t key = d.allocate(0, {1});
        ASSERT_EQ(hle_audio_io(d.m, d.write(1, 1, key, 0)), 0);
        EXPECT_EQ(hle_audio_io(d.m, d.put(2, {row.command, row.flags, 1, key})), -1);
        EXPECT_STREQ(d.m->fatal_msg, row.message);
    }
    for (uint32_t offset : {6u, 12u, 18u, 24u, 42u}) {
        Device d;
        EXPECT_EQ(hle_audio_call(d.m, offset), -1) << offset;
    }
}

TEST(AudioCommands, BeginIoRepliesWhatIsDoneUnlessQuickAndAbortIoAnswersZero)
{
    struct Row {
        const char *what;
        uint16_t command;
        uint8_t flags;
        bool on_port;
        uint8_t flags_after;
    };
    const Row rows[] = {
        {"allocate", C_ALLOCATE, 0, true, 0},
        {"allocate, quick", C_ALLOCATE, F_QUICK, false, F_QUICK},
        {"a queued write", C_WRITE, F_QUICK | F_PERVOL, false, F_PERVOL},
        {"a refused write", C_WRITE, 0, true, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Device d;
        const uint16_t key = d.allocate(0, {1});
        d.map({2});
        const uint16_t use = row.command == C_WRITE && !(row.flags & F_QUICK) ? (uint16_t)(key + 1) : key;
        uint32_t r = d.put(1, {row.command, row.flags, 1, use, row.command == C_WRITE ? Device::SAMPLE : Device::MAP,
                               row.command == C_WRITE ? 64u : 1u, 300, 40, 1});
        d.m->cpu.a[1] = r;
        d.m->cpu.d[0] = 0x12345678;
        EXPECT_EQ(hle_audio_call(d.m, 30), 0);
        EXPECT_EQ(d.m->cpu.d[0], 0x12345678u);
        EXPECT_EQ(d.on_port(), row.on_port ? std::vector<uint32_t>{r} : std::vector<uint32_t>{});
        EXPECT_EQ(mem_read8(d.m, r + R_FLAGS), row.flags_after);
    }
    Device d;
    const uint16_t key = d.allocate(0, {1});
    const uint32_t a = d.write(1, 1, key, 0);
    ASSERT_EQ(hle_audio_io(d.m, a), 0);
    d.m->cpu.a[1] = a;
    EXPECT_EQ(hle_audio_call(d.m, 36), 0);
    EXPECT_EQ(d.m->cpu.d[0], 0u);
    EXPECT_EQ(d.error(a), E_ABORTED);
    EXPECT_EQ(d.on_port(), std::vector<uint32_t>{a});
}

// ---------------------------------------------------------------------------
// What is heard: guest programs on a booted DOS, through exec.

// The guest's mailbox (hle_audio_serve.s).
constexpr uint32_t G_MAILBOX = 0x2000, G_CALLS = 0x2004, G_RESULT = 0x2048, G_PORT = 0x2080, G_LOG = 0x2100;
constexpr uint32_t OPEN_DEVICE = 1, DOIO = 2, SENDIO = 3, BEGINIO = 4, ABORTIO = 5, DEV_ABORTIO = 6, WAITIO = 7;
constexpr uint32_t G_REQ = 0x2400;     // request i at G_REQ + 0x60 i, up to 0x2FFF
constexpr uint32_t G_MAP = 0x2FF0;
constexpr uint32_t G_SAMPLES = 0x3000;  // sample i at G_SAMPLES + 0x100 i

// Each byte of the tests' samples holds the output for this many colour
// clocks: about 54 output frames, time for the low-pass stages to settle.
constexpr uint16_t PERIOD = 4000;
constexpr double frames_of(uint32_t period)
{
    return period * 48000.0 / 3546895.0;
}

// A stretch of the left output holding one level. The samples here play on
// channel 0 (left), so a byte s at volume v holds 2 v s. A plateau begins
// where the output crosses halfway from the level before: the two low-pass
// stages rise without overshoot, so that point lies the same time after the
// change whatever its size.
struct Plateau {
    int level;
    int64_t start;  // ring frame index
};

// Frames whose neighbours differ by at most 1 are settled; five in a row
// make a plateau, and plateaus within 4 of each other are one.
std::vector<Plateau> plateaus(const std::vector<int16_t> &x, int64_t first)
{
    struct Run {
        size_t begin, end;
        int level;
    };
    std::vector<Run> runs;
    size_t begin = 0;
    for (size_t k = 1; k <= x.size(); k++) {
        if (k < x.size() && std::abs(x[k] - x[k - 1]) <= 1) continue;
        if (k - begin >= 5) {
            const int level = x[k - 1];
            if (!runs.empty() && std::abs(runs.back().level - level) <= 4) runs.back().end = k;
            else runs.push_back({begin, k, level});
        }
        begin = k;
    }
    std::vector<Plateau> out;
    for (size_t r = 0; r < runs.size(); r++) {
        size_t k = r ? runs[r - 1].end : runs[0].begin;
        if (r) {
            const int64_t a = runs[r - 1].level, b = runs[r].level;
            while (k < runs[r].begin && (2 * (int64_t)x[k] - (a + b)) * (b - a) < 0) k++;
        }
        out.push_back({runs[r].level, first + (int64_t)k});
    }
    return out;
}

// What a test expects to hear: levels, each held for a number of frames
// (ANY_LENGTH for the silence before and after).
struct Heard {
    int level;
    double frames;
};
constexpr double ANY_LENGTH = -1;

std::string describe(const std::vector<Plateau> &p)
{
    std::ostringstream os;
    for (size_t i = 0; i < p.size(); i++) {
        os << p[i].level;
        if (i + 1 < p.size()) os << " (" << p[i + 1].start - p[i].start << ")";
        os << (i + 1 < p.size() ? ", " : "");
    }
    return os.str();
}

// Empty when the plateaus are the expected ones: each level within 3 and
// each duration within 2 frames.
std::string compare(const std::vector<Plateau> &got, const std::vector<Heard> &want)
{
    std::ostringstream os;
    if (got.size() != want.size()) {
        os << "heard " << got.size() << " plateaus, expected " << want.size();
    } else {
        for (size_t i = 0; i < got.size() && os.str().empty(); i++) {
            if (std::abs(got[i].level - want[i].level) > 3)
                os << "plateau " << i << " has level " << got[i].level << ", expected " << want[i].level;
            else if (i + 1 < got.size() && want[i].frames != ANY_LENGTH &&
                     std::abs((double)(got[i + 1].start - got[i].start) - want[i].frames) > 2)
                os << "plateau " << i << " lasts " << got[i + 1].start - got[i].start << " frames, expected "
                   << want[i].frames;
        }
    }
    if (!os.str().empty()) os << "\nheard: " << describe(got);
    return os.str();
}

void add_bytes(std::vector<Heard> &h, const std::vector<int8_t> &bytes, int volume, uint32_t period, size_t count)
{
    for (size_t i = 0; i < count; i++) h.push_back({2 * volume * bytes[i % bytes.size()], frames_of(period)});
}

// Samples with large steps between neighbours, also across their ends.
const std::vector<int8_t> SAMPLE_A = {40, -40, 80, -80, 20, -20, 60, -60};
const std::vector<int8_t> SAMPLE_B = {30, -70, 50, -30, 70, -50, 10, -10};
const std::vector<int8_t> SAMPLE_C = {-90, 90, -50, 50, -10, 100, -100, 25};

std::vector<int8_t> long_sample(size_t n)
{
    std::vector<int8_t> s;
    for (size_t i = 0; i < n; i++) s.push_back((int8_t)((i % 2 ? -1 : 1) * (int)(10 + (i * 7) % 90)));
    return s;
}

// A message the guest took from its reply port, and the ring frames of the
// video frame in which it came.
struct Arrival {
    uint32_t message;
    uint32_t error;
    int64_t ring_from, ring_to;
};

struct Served {
    std::vector<uint32_t> d0;
    int64_t ring_from, ring_to;  // the ring frames of the video frame that served the calls
};

struct AudioGuest : DeviceGuest {
    std::vector<int16_t> left;  // the left output since the guest started
    int64_t left_from = 0;      // ring index of left[0]
    int right_peak = 0;
    uint32_t port = 0;
    std::vector<Arrival> arrivals;

    AudioGuest()
    {
        start(guest_hle_audio_serve, guest_hle_audio_serve_size);
        port = long_at(G_PORT);
        uint32_t count;
        amiga_audio_out(m, &count);
        left_from = count;
    }

    int64_t heard() const { return left_from + (int64_t)left.size(); }

    void frame()
    {
        const int64_t from = heard();
        amiga_run_frame(m);
        uint32_t count;
        const PaulaFrame *ring = amiga_audio_out(m, &count);
        ASSERT_LE(count - from, (uint32_t)PAULA_RING) << "frames lost";
        for (uint32_t k = (uint32_t)from; k != count; k++) {
            left.push_back(ring[k % PAULA_RING].left);
            right_peak = std::max(right_peak, std::abs((int)ring[k % PAULA_RING].right));
        }
        for (uint32_t i = (uint32_t)arrivals.size(); i < long_at(G_LOG); i++)
            arrivals.push_back({long_at(G_LOG + 8 + 8 * i), long_at(G_LOG + 12 + 8 * i), from, heard()});
    }
    void run(int n)
    {
        for (int i = 0; i < n && !m->fatal; i++) frame();
    }

    // The calls, made one after another by the guest.
    Served call(std::initializer_list<std::pair<uint32_t, uint32_t>> calls, int frames = 10)
    {
        uint32_t a = G_CALLS;
        for (auto [how, request] : calls) put32(a, how), put32(a + 4, request), a += 8;
        put32(a, 0);
        put32(G_MAILBOX, 1);
        Served s{{}, heard(), heard()};
        for (int i = 0; i < frames && long_at(G_MAILBOX) && !m->fatal; i++) {
            s.ring_from = heard();
            frame();
        }
        s.ring_to = heard();
        EXPECT_EQ(long_at(G_MAILBOX), 0u) << "the guest did not make the calls";
        for (size_t i = 0; i < calls.size(); i++) s.d0.push_back(long_at(G_RESULT + 4 * (uint32_t)i));
        return s;
    }

    static uint32_t req(int i) { return G_REQ + 0x60 * (uint32_t)i; }
    static uint32_t sample(int i) { return G_SAMPLES + 0x100 * (uint32_t)i; }
    uint32_t put(int i, const Ioa &a)
    {
        lay_out(m, req(i), port, a);
        return req(i);
    }
    uint32_t put_sample(int i, const std::vector<int8_t> &bytes)
    {
        for (size_t k = 0; k < bytes.size(); k++) mem_write8(m, sample(i) + (uint32_t)k, (uint8_t)bytes[k]);
        return sample(i);
    }
    // OpenDevice on request 0 with the map; returns the key.
    uint16_t open(std::initializer_list<uint8_t> map, uint8_t flags = 0)
    {
        uint32_t a = G_MAP;
        for (uint8_t b : map) mem_write8(m, a++, b);
        put(0, {C_ALLOCATE, flags, 0, 0, G_MAP, (uint32_t)map.size()});
        Served s = call({{OPEN_DEVICE, req(0)}});
        EXPECT_EQ(s.d0[0], 0u);
        return word_at(req(0) + R_KEY);
    }
    // The arrivals as (message, io_Error) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> messages()
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Arrival &a : arrivals) out.push_back({a.message, a.error});
        return out;
    }
    std::vector<Plateau> plateaus_heard() { return plateaus(left, left_from); }
};

using Messages = std::vector<std::pair<uint32_t, uint32_t>>;

TEST(AudioPlayback, TwoWritesOnAChannelPlayBackToBack)
{
    AudioGuest g;
    const uint16_t key = g.open({1});
    ASSERT_EQ(g.long_at(AudioGuest::req(0) + R_UNIT), 1u);
    // The second write brings no period and volume of its own: the first's
    // stay, whatever its fields hold.
    const uint32_t a = g.put(1, {C_WRITE, F_PERVOL, 1, key, g.put_sample(1, SAMPLE_A), 8, PERIOD, 64, 2});
    const uint32_t b = g.put(2, {C_WRITE, 0, 1, key, g.put_sample(2, SAMPLE_B), 8, 200, 10, 1});
    g.call({{BEGINIO, a}, {BEGINIO, b}});
    g.run(3);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    std::vector<Heard> want = {{0, ANY_LENGTH}};
    add_bytes(want, SAMPLE_A, 64, PERIOD, 16);
    // B's last byte begins as its repetition is loaded, and that block
    // interrupt ends B and silences the channel.
    add_bytes(want, SAMPLE_B, 64, PERIOD, 7);
    want.push_back({0, ANY_LENGTH});
    EXPECT_EQ(compare(g.plateaus_heard(), want), "");
    EXPECT_EQ(g.messages(), (Messages{{a, 0}, {b, 0}}));
    EXPECT_EQ(g.right_peak, 0);
}

TEST(AudioPlayback, WriteOfNCyclesPlaysNPassesAndIsRepliedAsPassNPlusOneBegins)
{
    for (uint16_t cycles : {1, 3}) {
        SCOPED_TRACE(cycles);
        AudioGuest g;
        const uint16_t key = g.open({1, 2});
        const uint32_t w = g.put(1, {C_WRITE, F_PERVOL, 1, key, g.put_sample(1, SAMPLE_C), 8, PERIOD, 40, cycles});
        // The guest waits in exec's WaitIO until the reply comes.
        Served s = g.call({{BEGINIO, w}, {WAITIO, w}});
        ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
        EXPECT_EQ(s.d0[1], 0u);
        g.run(1);
        std::vector<Plateau> p = g.plateaus_heard();
        ASSERT_GE(p.size(), 2u) << describe(p);
        std::vector<Heard> want = {{0, ANY_LENGTH}};
        add_bytes(want, SAMPLE_C, 40, PERIOD, 8u * cycles - 1);
        want.push_back({0, ANY_LENGTH});
        EXPECT_EQ(compare(p, want), "");
        // All N passes are heard but for pass N's last byte: Paula loads the
        // block of pass N + 1 as that byte begins, and that block interrupt
        // replies the write and silences the channel. The guest's WaitIO
        // returned in that same video frame.
        const int64_t silent = p.back().start;
        EXPECT_GE(silent, s.ring_from);
        EXPECT_LE(silent, s.ring_to + 3);
        EXPECT_EQ(g.byte_at(w + R_TYPE), NT_REPLY);
        EXPECT_EQ(g.byte_at(w + R_ERROR), 0);
        EXPECT_TRUE(g.arrivals.empty());  // WaitIO took the reply off the port
    }
}

TEST(AudioPlayback, WriteMessagesArriveWhenAWriteStartsAndNotWhenItIsChained)
{
    AudioGuest g;
    const uint16_t key = g.open({1});
    const uint32_t a = g.put(1, {C_WRITE, F_PERVOL | F_WRITEMESSAGE, 1, key, g.put_sample(1, SAMPLE_A), 8, PERIOD, 64,
                                 1, g.port});
    const uint32_t b = g.put(2, {C_WRITE, F_WRITEMESSAGE, 1, key, g.put_sample(2, SAMPLE_B), 8, 0, 0, 1, g.port});
    // With a period and volume of its own the third is started anew.
    const uint32_t c = g.put(3, {C_WRITE, F_PERVOL | F_WRITEMESSAGE, 1, key, g.put_sample(3, SAMPLE_C), 8, 6000, 32,
                                 1, g.port});
    Served s = g.call({{BEGINIO, a}, {BEGINIO, b}, {BEGINIO, c}});
    g.run(3);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    EXPECT_EQ(g.messages(), (Messages{{a + R_WRITEMSG, 0}, {a, 0}, {b, 0}, {c + R_WRITEMSG, 0}, {c, 0}}));
    std::vector<Plateau> p = g.plateaus_heard();
    ASSERT_GE(p.size(), 2u) << describe(p);
    std::vector<Heard> want = {{0, ANY_LENGTH}};
    add_bytes(want, SAMPLE_A, 64, PERIOD, 8);
    add_bytes(want, SAMPLE_B, 64, PERIOD, 7);
    // The restart: B's last byte is cut where its repetition is loaded and
    // C's first byte comes one of C's periods after DMA starts again.
    want.push_back({0, frames_of(6000)});
    add_bytes(want, SAMPLE_C, 32, 6000, 7);
    want.push_back({0, ANY_LENGTH});
    EXPECT_EQ(compare(p, want), "");
    // A's message came with the call that started it, C's in the video frame
    // in which the channel started again, just before C was heard.
    ASSERT_EQ(g.arrivals.size(), 5u);
    EXPECT_EQ(g.arrivals[0].ring_from, s.ring_from);
    EXPECT_GE(p[1].start, s.ring_from);
    EXPECT_LE(p[1].start, s.ring_to + frames_of(PERIOD) + 3);
    const int64_t restart = p[16].start;  // where B's seventh byte ended
    EXPECT_GE(restart, g.arrivals[3].ring_from);
    EXPECT_LE(restart, g.arrivals[3].ring_to + 3);
}

TEST(AudioPlayback, PervolChangesPeriodAndVolumeAtOnce)
{
    AudioGuest g;
    const uint16_t key = g.open({1});
    const std::vector<int8_t> bytes = long_sample(64);  // one pass: 3.6 video frames
    const uint32_t w = g.put(1, {C_WRITE, F_PERVOL, 1, key, g.put_sample(1, bytes), 64, PERIOD, 64, 0});
    g.call({{BEGINIO, w}});
    g.run(1);
    const uint32_t pv = g.put(2, {C_PERVOL, 0, 1, key, 0, 0, 6000, 32});
    Served s = g.call({{DOIO, pv}});
    EXPECT_EQ(s.d0[0], 0u);
    EXPECT_EQ(g.long_at(pv + R_UNIT), 1u);
    g.run(2);
    g.call({{ABORTIO, w}});
    g.run(1);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    EXPECT_EQ(g.messages(), (Messages{{w, E_ABORTED}}));

    // Bytes at the old volume and period up to the change, then at the new
    // ones. The byte playing at the change keeps its old period and may be
    // heard at both volumes.
    std::vector<Plateau> p = g.plateaus_heard();
    auto is = [&](size_t i, int volume, size_t byte) {
        return std::abs(p[i].level - 2 * volume * bytes[byte % 64]) <= 3;
    };
    auto frames = [&](size_t i) { return (double)(p[i + 1].start - p[i].start); };
    size_t i = 1, byte = 0;
    while (i + 1 < p.size() && is(i, 64, byte)) i++, byte++;
    ASSERT_GT(byte, 1u) << describe(p);
    const bool split = is(i, 32, byte - 1);
    const size_t changed = split ? byte - 1 : byte;
    ASSERT_TRUE(is(i, 32, changed)) << describe(p);
    for (size_t k = 1; k < (split ? i - 1 : i); k++) EXPECT_NEAR(frames(k), frames_of(PERIOD), 2) << "byte " << k - 1;
    EXPECT_NEAR(p[i + 1].start - p[split ? i - 1 : i].start, frames_of(PERIOD), 6);
    // Mid-pass, and heard in the video frame that served the command.
    EXPECT_GT(changed % 64, 0u);
    EXPECT_GE(p[i].start, s.ring_from);
    EXPECT_LE(p[i].start, s.ring_to + 3);
    size_t after = 0;
    for (size_t k = i + 1; k + 2 < p.size(); k++, after++) {
        EXPECT_TRUE(is(k, 32, changed + 1 + after)) << "byte " << changed + 1 + after << "\n" << describe(p);
        EXPECT_NEAR(frames(k), frames_of(6000), 2) << "byte " << changed + 1 + after;
    }
    EXPECT_GT(after, 20u);
    EXPECT_EQ(p.back().level, 0);
}

TEST(AudioPlayback, FinishWithSyncCycleEndsTheWriteWithItsCycleAndStartsTheNext)
{
    AudioGuest g;
    const uint16_t key = g.open({1});
    const std::vector<int8_t> bytes = long_sample(16);  // one pass: 0.9 video frames
    const uint32_t a = g.put(1, {C_WRITE, F_PERVOL, 1, key, g.put_sample(1, bytes), 16, PERIOD, 64, 0});
    const uint32_t b = g.put(2, {C_WRITE, 0, 1, key, g.put_sample(2, SAMPLE_B), 8, 0, 0, 1});
    g.call({{BEGINIO, a}, {BEGINIO, b}});
    g.run(2);
    // BeginIO: DoIO would put its own flags in.
    const uint32_t f = g.put(3, {C_FINISH, F_SYNCCYCLE | F_QUICK, 1, key});
    Served s = g.call({{BEGINIO, f}});
    EXPECT_EQ(g.byte_at(f + R_ERROR), 0);
    EXPECT_EQ(g.long_at(f + R_UNIT), 1u);
    g.run(3);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    EXPECT_EQ(g.messages(), (Messages{{a, 0}, {b, 0}}));

    std::vector<Plateau> p = g.plateaus_heard();
    ASSERT_GE(p.size(), 2u) << describe(p);
    // Whole passes of A, as many as had begun when ADCMD_FINISH came.
    size_t passes = 0;
    while (1 + 16 * (passes + 1) < p.size() && std::abs(p[1 + 16 * passes].level - 2 * 64 * bytes[0]) <= 3) passes++;
    ASSERT_GE(passes, 2u) << describe(p);
    std::vector<Heard> want = {{0, ANY_LENGTH}};
    add_bytes(want, bytes, 64, PERIOD, 16 * passes);
    add_bytes(want, SAMPLE_B, 64, PERIOD, 7);
    want.push_back({0, ANY_LENGTH});
    EXPECT_EQ(compare(p, want), "");
    const int64_t last_pass = p[1 + 16 * (passes - 1)].start, end = p[1 + 16 * passes].start;
    EXPECT_LE(last_pass, s.ring_to + 3);
    EXPECT_GE(end, s.ring_from);
}

TEST(AudioPlayback, AbortingAQueuedWriteEndsItAndTheRestPlayOn)
{
    // The second write is aborted while the first plays; with a first of one
    // cycle it is already in Paula's registers by then.
    for (uint16_t cycles : {2, 1}) {
        SCOPED_TRACE(cycles);
        AudioGuest g;
        const uint16_t key = g.open({1});
        const std::vector<int8_t> bytes = long_sample(32);  // one pass: 1.8 video frames
        const uint32_t w1 = g.put(1, {C_WRITE, F_PERVOL, 1, key, g.put_sample(1, bytes), 32, PERIOD, 64, cycles});
        const uint32_t w2 = g.put(2, {C_WRITE, 0, 1, key, g.put_sample(2, SAMPLE_A), 8, 0, 0, 1});
        const uint32_t w3 = g.put(3, {C_WRITE, 0, 1, key, g.put_sample(3, SAMPLE_B), 8, 0, 0, 1});
        g.call({{BEGINIO, w1}, {BEGINIO, w2}, {BEGINIO, w3}});
        Served s = g.call({{ABORTIO, w2}});
        EXPECT_EQ(s.d0[0], 0u);
        ASSERT_GE(g.arrivals.size(), 1u);
        EXPECT_EQ(g.arrivals[0].message, w2);
        EXPECT_EQ(g.arrivals[0].ring_from, s.ring_from);
        g.run(4 * cycles);
        ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
        EXPECT_EQ(g.messages(), (Messages{{w2, E_ABORTED}, {w1, 0}, {w3, 0}}));
        std::vector<Plateau> p = g.plateaus_heard();
        ASSERT_GE(p.size(), 2u) << describe(p);
        std::vector<Heard> want = {{0, ANY_LENGTH}};
        add_bytes(want, bytes, 64, PERIOD, 32u * cycles);
        add_bytes(want, SAMPLE_B, 64, PERIOD, 7);
        want.push_back({0, ANY_LENGTH});
        EXPECT_EQ(compare(p, want), "");
    }
}

TEST(AudioPlayback, WrongKeyGetsNoAllocationAndPlaysNothing)
{
    AudioGuest g;
    const uint16_t key = g.open({1});
    const uint32_t w = g.put(1, {C_WRITE, F_PERVOL, 1, (uint16_t)(key + 1), g.put_sample(1, SAMPLE_A), 8, PERIOD, 64,
                                 1});
    const uint32_t f = g.put(2, {C_FLUSH, 0, 3, key});
    Served s = g.call({{DOIO, w}, {BEGINIO, f}});
    g.run(1);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    EXPECT_EQ(s.d0[0], 0xFFFFFFF6u);
    EXPECT_EQ(g.byte_at(w + R_ERROR), E_NOALLOCATION);
    EXPECT_EQ(g.messages(), (Messages{{f, E_NOALLOCATION}}));
    EXPECT_EQ(g.long_at(f + R_UNIT), 1u);  // channel 1 is not the key's
    for (int16_t v : g.left) ASSERT_EQ(v, 0);
}

TEST(AudioPlayback, AllocationWithEveryChannelTakenFailsUnderNoWait)
{
    AudioGuest g;
    g.open({15});
    ASSERT_EQ(g.long_at(AudioGuest::req(0) + R_UNIT), 15u);
    const uint16_t opened = g.word_at(DEVICE_OPENCNT);
    for (int i = 0; i < 4; i++) mem_write8(g.m, G_MAP + (uint32_t)i, (uint8_t)(1 << i));
    const uint32_t r = g.put(1, {C_ALLOCATE, F_NOWAIT, 0x55, 0, G_MAP, 4});
    const uint32_t o = g.put(2, {C_ALLOCATE, F_NOWAIT, 0x55, 0, G_MAP, 4});
    Served s = g.call({{BEGINIO, r}, {OPEN_DEVICE, o}});
    g.run(1);
    ASSERT_EQ(g.m->fatal, 0u) << g.m->fatal_msg;
    EXPECT_EQ(g.messages(), (Messages{{r, E_ALLOCFAILED}}));
    EXPECT_EQ(g.long_at(r + R_UNIT), 0u);
    EXPECT_EQ(s.d0[1], 0xFFFFFFF5u);
    EXPECT_EQ(g.byte_at(o + R_ERROR), E_ALLOCFAILED);
    EXPECT_EQ(g.long_at(o + R_DEVICE), 0xFFFFFFFFu);
    EXPECT_EQ(g.long_at(o + R_UNIT), 0u);
    EXPECT_EQ(g.word_at(DEVICE_OPENCNT), opened);
    // Without ADIOF_NOWAIT the allocation would have to wait.
    g.put(3, {C_ALLOCATE, 0, 0, 0, G_MAP, 4});
    g.put32(G_CALLS, OPEN_DEVICE);
    g.put32(G_CALLS + 4, AudioGuest::req(3));
    g.put32(G_CALLS + 8, 0);
    g.put32(G_MAILBOX, 1);
    g.run(2);
    EXPECT_STREQ(g.m->fatal_msg, "audio.device: ADCMD_ALLOCATE would wait or steal a channel; not implemented");
}

}  // namespace
