// Paula's audio: channel registers, DMA switching through DMACON, word fetches
// and AUDn interrupts, the per-colour-clock channel step, the stereo mix, the
// box and low-pass filters, resampling into the 48 kHz ring, and the report
// for samples written by the CPU. The event-stepped engine is compared with a
// plain clock-by-clock model over random register programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "machine_harness.h"
#include "paula.h"
#include "sched.h"

namespace {

constexpr uint64_t PAL_CC = 3546895;        // PAL colour clocks per second
constexpr uint64_t FRAME_CC = 71051;        // colour clocks per PAL frame (142,102 units)
constexpr uint16_t AUD_BITS = 0x0780;       // INTREQ AUD0-AUD3
constexpr uint32_t SAMPLES = 0x10000;       // where the tests put their sample data

std::vector<std::string> g_log;
void capture(const char *line)
{
    g_log.push_back(line);
}

class PaulaTest : public ::testing::Test {
protected:
    std::unique_ptr<Machine> holder{new Machine};
    Machine *m = holder.get();

    void SetUp() override { reset(); }

    void reset()
    {
        amiga_init(m);
        g_log.clear();
        m->log_fn = capture;
    }

    void wr(uint32_t reg, uint16_t v) { custom_write(m, reg, v, 0); }
    void aud(int ch, uint32_t sub, uint16_t v) { wr(aud_reg(ch, sub), v); }
    PaulaChannel &chan(int ch) { return m->paula.channels[ch]; }

    void program(int ch, uint32_t lc, uint16_t len, uint16_t per, uint16_t vol)
    {
        aud(ch, AUD_LCH, (uint16_t)(lc >> 16));
        aud(ch, AUD_LCL, (uint16_t)lc);
        aud(ch, AUD_LEN, len);
        aud(ch, AUD_PER, per);
        aud(ch, AUD_VOL, vol);
    }

    void bytes(uint32_t address, const std::vector<int> &values)
    {
        for (int v : values) m->chip[address++] = (uint8_t)v;
    }

    // Runs n colour clocks in calls of at most `batch`.
    void run(uint64_t n, uint64_t batch)
    {
        while (n > 0) {
            uint64_t k = n < batch ? n : batch;
            paula_audio_run(m, k);
            n -= k;
        }
    }
};

// Frames produced in the first c colour clocks from a zero accumulator.
uint64_t frames_after(uint64_t c)
{
    return c * 48000 / PAL_CC;
}

int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// One side of the output, frame by frame, for a mix level (volume x sample
// summed over the side) given per colour clock from clock 1 on: frame k ends
// on the first clock c with c x 48,000 >= k x 3,546,895; each frame averages
// its clocks, doubles, scales by 256 and runs two one-pole low-pass stages.
std::vector<int> model_side(const std::function<int64_t(uint64_t)> &level, int frames)
{
    std::vector<int> out;
    int64_t s1 = 0, s2 = 0;
    uint64_t prev = 0;
    for (int k = 1; k <= frames; k++) {
        uint64_t end = ((uint64_t)k * PAL_CC + 47999) / 48000;
        int64_t sum = 0;
        for (uint64_t c = prev + 1; c <= end; c++) sum += level(c);
        int64_t x = (2 * sum) / (int64_t)(end - prev) * 256;
        s1 += floor_div((x - s1) * 30288, 65536);
        s2 += floor_div((s1 - s2) * 57793, 65536);
        out.push_back(s2 > 8388607 ? 32767 : s2 < -8388863 ? -32768 : (int)(s2 / 256));
        prev = end;
    }
    return out;
}

}  // namespace

// Register writes through the bus land in the channel's fields, masked as the
// hardware keeps them; the other channels stay untouched.
TEST_F(PaulaTest, ChannelRegistersStoreTheirValues)
{
    struct Row {
        const char *label;
        std::vector<std::pair<uint32_t, uint16_t>> writes;  // sub-register, value
        uint32_t PaulaChannel::*field32;
        uint16_t PaulaChannel::*field16;
        uint32_t expect;
    };
    const Row rows[] = {
        {"LCH keeps five bits", {{AUD_LCH, 0xFFFF}}, &PaulaChannel::lc, nullptr, 0x1F0000},
        {"LCL is even", {{AUD_LCL, 0xFFFF}}, &PaulaChannel::lc, nullptr, 0xFFFE},
        {"both halves", {{AUD_LCH, 0x0012}, {AUD_LCL, 0x3457}}, &PaulaChannel::lc, nullptr, 0x123456},
        {"LCL keeps the high half", {{AUD_LCH, 0x0012}, {AUD_LCL, 0x3456}, {AUD_LCL, 0x0002}},
         &PaulaChannel::lc, nullptr, 0x120002},
        {"LEN", {{AUD_LEN, 0xBEEF}}, nullptr, &PaulaChannel::len, 0xBEEF},
        {"LEN 0", {{AUD_LEN, 5}, {AUD_LEN, 0}}, nullptr, &PaulaChannel::len, 0},
        {"PER stored as written", {{AUD_PER, 50}}, nullptr, &PaulaChannel::per, 50},
        {"VOL keeps seven bits", {{AUD_VOL, 0xFFFF}}, nullptr, &PaulaChannel::vol, 0x7F},
        {"VOL 64", {{AUD_VOL, 64}}, nullptr, &PaulaChannel::vol, 64},
        {"DAT", {{AUD_DAT, 0x8001}}, nullptr, &PaulaChannel::dat, 0x8001},
    };
    for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.label) + ", channel " + std::to_string(ch));
            reset();
            for (auto [sub, v] : row.writes) aud(ch, sub, v);
            uint32_t got = row.field32 ? chan(ch).*row.field32 : chan(ch).*row.field16;
            EXPECT_EQ(got, row.expect);
            for (int other = 0; other < PAULA_CHANNELS; other++) {
                if (other == ch) continue;
                PaulaChannel zero{};
                EXPECT_EQ(std::memcmp(&chan(other), &zero, sizeof zero), 0) << "channel " << other;
            }
        }
    }
}

// The two words after AUDxDAT do nothing and are reported once each.
TEST_F(PaulaTest, UnusedChannelWordsAreReportedOnce)
{
    const uint32_t regs[] = {0x0AC, 0x0AE, 0x0BC, 0x0CE};
    for (uint32_t reg : regs) {
        wr(reg, 0x1234);
        wr(reg, 0x1234);
    }
    ASSERT_EQ(g_log.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        char text[64];
        std::snprintf(text, sizeof text, "write to custom register 0x%03X ignored", regs[i]);
        EXPECT_EQ(g_log[i], text);
    }
    for (int ch = 0; ch < PAULA_CHANNELS; ch++) EXPECT_EQ(chan(ch).dat, 0);
}

// A channel runs while its DMACON bit and DMAEN are both set. Starting loads
// the pointer and length, raises AUDn at once, fetches the first word and
// loads the period; stopping silences the channel; a write that repeats the
// state restarts nothing.
TEST_F(PaulaTest, DmaconStartsAndStopsChannels)
{
    struct Row {
        const char *label;
        std::vector<std::pair<uint32_t, uint16_t>> writes;  // register, value
        unsigned on;        // channels running afterwards
        uint16_t intreq;    // AUDn bits afterwards
        unsigned started;   // channels that must show a fresh start
    };
    const Row rows[] = {
        {"AUD0 with DMAEN", {{DMACON, 0x8201}}, 0x1, 0x0080, 0x1},
        {"all without DMAEN", {{DMACON, 0x800F}}, 0x0, 0, 0},
        {"DMAEN after the channel bits", {{DMACON, 0x800F}, {DMACON, 0x8200}}, 0xF, AUD_BITS, 0xF},
        {"channel bits after DMAEN", {{DMACON, 0x8200}, {DMACON, 0x800A}}, 0xA, 0x0500, 0xA},
        {"one channel stopped", {{DMACON, 0x820F}, {DMACON, 0x0002}}, 0xD, AUD_BITS, 0xD},
        {"DMAEN cleared", {{DMACON, 0x820F}, {DMACON, 0x0200}}, 0x0, AUD_BITS, 0},
        {"restart after DMAEN off and on",
         {{DMACON, 0x820F}, {DMACON, 0x0200}, {INTREQ, AUD_BITS}, {DMACON, 0x8200}}, 0xF, AUD_BITS, 0xF},
        {"repeated set restarts nothing", {{DMACON, 0x8203}, {INTREQ, AUD_BITS}, {DMACON, 0x8203}}, 0x3, 0, 0},
        {"other DMA bits leave audio alone", {{DMACON, 0x8204}, {INTREQ, AUD_BITS}, {DMACON, 0x81F0}}, 0x4,
         0, 0},
    };
    const uint16_t pers[] = {0, 50, 200, 428};  // effective 65536, 113, 200, 428
    const uint32_t effective[] = {65536, 113, 200, 428};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
            uint32_t lc = SAMPLES + 0x100 * (uint32_t)ch;
            bytes(lc, {0x10 + ch, 0x20 + ch});
            program(ch, lc, (uint16_t)(ch * 3), pers[ch], 64);
        }
        for (auto [reg, v] : row.writes) wr(reg, v);
        EXPECT_EQ(m->paula.intreq & AUD_BITS, row.intreq);
        for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
            SCOPED_TRACE("channel " + std::to_string(ch));
            EXPECT_EQ(chan(ch).on, (row.on >> ch) & 1);
            EXPECT_EQ(chan(ch).sample, 0);
            if (!((row.started >> ch) & 1)) continue;
            uint32_t lc = SAMPLES + 0x100 * (uint32_t)ch;
            EXPECT_EQ(chan(ch).pt, lc + 2);
            EXPECT_EQ(chan(ch).words_left, (ch ? ch * 3u : 65536u) - 1);
            EXPECT_EQ(chan(ch).word, (0x10 + ch) << 8 | (0x20 + ch));
            EXPECT_EQ(chan(ch).phase, 0u);
            EXPECT_EQ(chan(ch).period_left, effective[ch]);
        }
    }
}

// A write that repeats the running state leaves a playing channel where it is;
// stopping it drops its byte from the mix.
TEST_F(PaulaTest, RepeatedDmaconKeepsThePlayingPosition)
{
    bytes(SAMPLES, {0x40, 0x41, 0x42, 0x43});
    program(1, SAMPLES, 2, 113, 64);
    wr(DMACON, 0x8202);
    run(300, 300);
    PaulaChannel before = chan(1);
    wr(DMACON, 0x8202);
    EXPECT_EQ(std::memcmp(&before, &chan(1), sizeof before), 0);
    EXPECT_EQ(chan(1).sample, 0x41);  // second byte, taken at clock 226
    wr(DMACON, 0x0002);
    EXPECT_EQ(chan(1).on, 0u);
    EXPECT_EQ(chan(1).sample, 0);
    m->mix_right = 0;
    run(50, 50);
    EXPECT_EQ(m->mix_right, 0);
}

// One word fetch: a pass that has run out restarts at AUDxLC with AUDn; the
// pointer wraps inside chip RAM.
TEST_F(PaulaTest, WordFetch)
{
    struct Row {
        const char *label;
        uint32_t lc, pt, words_left, phase;
        uint16_t len;
        uint32_t word_at, pt_after, left_after;
        bool interrupt;
    };
    const Row rows[] = {
        {"inside a pass", 0x2000, 0x2010, 3, 1, 8, 0x2010, 0x2012, 2, false},
        {"new pass", 0x2000, 0x2010, 0, 1, 5, 0x2000, 0x2002, 4, true},
        {"new pass of 65536 words", 0x2000, 0x2010, 0, 0, 0, 0x2000, 0x2002, 65535, true},
        {"pointer wraps", 0x2000, 0x1FFFFE, 2, 1, 8, 0x1FFFFE, 0x000000, 1, false},
        {"last word of a pass", 0x2000, 0x3000, 1, 1, 8, 0x3000, 0x3002, 0, false},
    };
    for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.label) + ", channel " + std::to_string(ch));
            reset();
            bytes(row.word_at, {0xA5, 0x5A + ch});
            PaulaChannel &c = chan(ch);
            c.lc = row.lc;
            c.pt = row.pt;
            c.words_left = row.words_left;
            c.phase = row.phase;
            c.len = row.len;
            paula_fetch(m, ch);
            EXPECT_EQ(c.word, 0xA500 | (0x5A + ch));
            EXPECT_EQ(c.pt, row.pt_after);
            EXPECT_EQ(c.words_left, row.left_after);
            EXPECT_EQ(c.phase, 0u);
            EXPECT_EQ(m->paula.intreq, row.interrupt ? INTF_AUD0 << ch : 0);
        }
    }
}

// AUDn comes at the start and then every pass: LEN words of two bytes, one
// byte per period. LEN 1 with PER 200 interrupts every 400 colour clocks,
// however the clocks are batched.
TEST_F(PaulaTest, InterruptEveryPass)
{
    struct Row {
        uint16_t len, per;
        uint64_t interval;
    };
    const Row rows[] = {
        {1, 200, 400}, {2, 200, 800}, {1, 50, 226}, {3, 113, 678}, {1, 428, 856}, {5, 124, 1240},
    };
    const uint64_t batches[] = {1, 7, 227, 400, 5000};
    for (const Row &row : rows) {
        for (uint64_t batch : batches) {
            for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
                SCOPED_TRACE("LEN " + std::to_string(row.len) + " PER " + std::to_string(row.per) +
                             ", batches of " + std::to_string(batch) + ", channel " + std::to_string(ch));
                reset();
                program(ch, SAMPLES, row.len, row.per, 64);
                wr(DMACON, (uint16_t)(0x8200 | 1 << ch));
                ASSERT_EQ(m->paula.intreq, INTF_AUD0 << ch) << "at start";
                wr(INTREQ, AUD_BITS);
                uint64_t now = 0;
                for (int k = 1; k <= 8; k++) {
                    uint64_t due = row.interval * (uint64_t)k;
                    run(due - 1 - now, batch);
                    ASSERT_EQ(m->paula.intreq, 0) << "one clock before interrupt " << k;
                    run(1, batch);
                    ASSERT_EQ(m->paula.intreq, INTF_AUD0 << ch) << "interrupt " << k;
                    wr(INTREQ, AUD_BITS);
                    now = due;
                }
            }
        }
    }
}

// The byte changes once per effective period: 0 plays as 65536 and anything
// below 113 as 113.
TEST_F(PaulaTest, PeriodBelow113PlaysAs113)
{
    struct Row {
        uint16_t per;
        uint32_t plays;
    };
    const Row rows[] = {
        {1, 113}, {50, 113}, {112, 113}, {113, 113}, {114, 114}, {200, 200}, {0xFFFF, 65535}, {0, 65536},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("PER " + std::to_string(row.per));
        reset();
        bytes(SAMPLES, {0x11, 0x22, 0x33, 0x44});
        program(2, SAMPLES, 2, row.per, 64);
        wr(DMACON, 0x8204);
        const int expect[] = {0x11, 0x22, 0x33, 0x44, 0x11};
        for (int byte = 0; byte < 5; byte++) {
            run(row.plays - 1, 1000);
            EXPECT_EQ(chan(2).sample, byte ? expect[byte - 1] : 0) << "before byte " << byte;
            run(1, 1);
            EXPECT_EQ(chan(2).sample, expect[byte]) << "byte " << byte;
        }
    }
}

// Each colour clock adds min(VOL, 64) x sample to its side: channels 0 and 3
// left, 1 and 2 right. VOL 0x7F plays as 64.
TEST_F(PaulaTest, VolumeAbove64PlaysAs64)
{
    struct Row {
        uint16_t vol;
        int32_t plays;
    };
    const Row rows[] = {{0, 0}, {1, 1}, {33, 33}, {63, 63}, {64, 64}, {65, 64}, {0x7F, 64}, {0xFFFF, 64}};
    const int samples[] = {0x40, -128, 127};
    for (const Row &row : rows) {
        for (int s : samples) {
            for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
                SCOPED_TRACE("VOL " + std::to_string(row.vol) + ", sample " + std::to_string(s) + ", channel " +
                             std::to_string(ch));
                reset();
                bytes(SAMPLES, {s, s});
                program(ch, SAMPLES, 1, 113, row.vol);
                wr(DMACON, (uint16_t)(0x8200 | 1 << ch));
                run(113, 113);
                ASSERT_EQ(chan(ch).sample, s);
                // The next output frame is 74 clocks away from a zero accumulator.
                m->paula.rate_acc = 0;
                m->mix_left = m->mix_right = m->mix_count = 0;
                run(50, 50);
                bool left = ch == 0 || ch == 3;
                EXPECT_EQ(m->mix_left, left ? 50 * row.plays * s : 0);
                EXPECT_EQ(m->mix_right, left ? 0 : 50 * row.plays * s);
                EXPECT_EQ(m->mix_count, 50);
            }
        }
    }
}

// 48,000 frames per 3,546,895 colour clocks: a PAL frame of 71,051 colour
// clocks yields 961 or 962 of them, exactly as many as the clock count says,
// whether the clocks come in one call, per line, one by one, or through the
// scheduler in odd unit counts.
TEST_F(PaulaTest, OutputFramesPerPalFrame)
{
    struct Row {
        const char *label;
        uint64_t batch;      // colour clocks per call; 0 = through the scheduler
        uint64_t units;      // scheduler units per catch-up
        bool playing;
    };
    const Row rows[] = {
        {"whole frames", FRAME_CC, 0, false}, {"lines", 227, 0, true},   {"single clocks", 1, 0, true},
        {"odd batches", 73, 0, true},         {"74 clocks", 74, 0, false},
        {"scheduler, 7 units", 0, 7, true},   {"scheduler, whole lines", 0, 454, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        if (row.playing) {
            for (int ch = 0; ch < PAULA_CHANNELS; ch++) program(ch, SAMPLES, 7, (uint16_t)(113 + 37 * ch), 64);
            wr(DMACON, 0x820F);
        }
        uint64_t last = 0;
        std::vector<int> per_frame;
        for (uint64_t f = 1; f <= 20; f++) {
            if (row.batch) {
                run(FRAME_CC, row.batch);
            } else {
                for (uint64_t t = m->done; t < f * SCHED_FRAME_UNITS;) {
                    t = std::min(t + row.units, f * SCHED_FRAME_UNITS);
                    sched_catch_up(m, t);
                }
            }
            uint64_t expect = frames_after(f * FRAME_CC) - frames_after((f - 1) * FRAME_CC);
            EXPECT_EQ(m->paula.out_count - last, expect) << "PAL frame " << f;
            EXPECT_TRUE(expect == 961 || expect == 962);
            per_frame.push_back((int)(m->paula.out_count - last));
            last = m->paula.out_count;
        }
        EXPECT_EQ(m->paula.out_count, frames_after(20 * FRAME_CC));
        EXPECT_NE(std::count(per_frame.begin(), per_frame.end(), 961), 0);
        EXPECT_NE(std::count(per_frame.begin(), per_frame.end(), 962), 0);
    }
}

// Silence lets whatever the filters hold die away: the output reaches 0
// within a few dozen frames and stays there.
TEST_F(PaulaTest, SilenceDecaysToZero)
{
    struct Row {
        const char *label;
        int32_t lowpass[4];
        bool loud_then_stop;
        bool silent_channels;
    };
    const Row rows[] = {
        {"full positive", {8388607, 8388607, 8388607, 8388607}, false, false},
        {"full negative", {-8388608, -8388608, -8388608, -8388608}, false, false},
        {"mixed", {8000000, -8000000, -3, 2}, false, false},
        {"small negatives", {-1, -255, -256, -257}, false, false},
        {"after a loud sound", {0, 0, 0, 0}, true, false},
        {"channels at volume 0", {5000000, 5000000, -5000000, -5000000}, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        std::memcpy(m->lowpass, row.lowpass, sizeof m->lowpass);
        bytes(SAMPLES, {127, 127, -128, -128});
        if (row.loud_then_stop) {
            for (int ch = 0; ch < PAULA_CHANNELS; ch++) program(ch, SAMPLES, 2, 200, 64);
            wr(DMACON, 0x820F);
            run(5000, 227);
            ASSERT_NE(m->paula.out_ring[(m->paula.out_count - 1) % PAULA_RING].left, 0);
            wr(DMACON, 0x000F);
        }
        if (row.silent_channels) {
            for (int ch = 0; ch < PAULA_CHANNELS; ch++) program(ch, SAMPLES, 2, 113, 0);
            wr(DMACON, 0x820F);
        }
        uint32_t first = m->paula.out_count;
        run(3000 * 74, 227);  // about 3,000 output frames
        uint32_t silent_from = 0;
        bool found = false;
        for (uint32_t k = first; k < m->paula.out_count; k++) {
            const PaulaFrame &f = m->paula.out_ring[k % PAULA_RING];
            if (!found && f.left == 0 && f.right == 0) {
                found = true;
                silent_from = k;
            }
            if (found) {
                ASSERT_EQ(f.left, 0) << "frame " << k;
                ASSERT_EQ(f.right, 0) << "frame " << k;
            }
        }
        ASSERT_TRUE(found);
        EXPECT_LE(silent_from - first, 64u);
    }
}

// A square wave on one channel comes out of its side exactly as an
// independent model of the mix, box filter and low-pass stages says, and the
// other side stays silent. The model computes each clock's byte from the
// clock number and each frame's span from the rate, without stepping state.
TEST_F(PaulaTest, SquareWaveKnownAnswer)
{
    struct Row {
        const char *label;
        int channel;
        uint16_t per, vol;
        std::vector<int> wave;  // the sample bytes, an even number
    };
    const Row rows[] = {
        {"channel 0, PER 200, VOL 48", 0, 200, 48, {100, 100, 100, 100, -100, -100, -100, -100}},
        {"channel 0, PER 113, full scale", 0, 113, 64, {127, -128}},
        {"channel 0, PER 50, VOL 0x7F", 0, 50, 0x7F, {127, 127, -128, -128}},
        {"channel 0, PER 428, uneven duty", 0, 428, 40, {90, 90, 90, 90, 90, 90, -90, -90}},
        {"channel 3, PER 300", 3, 300, 64, {64, 64, -64, -64}},
        {"channel 1, PER 250", 1, 250, 30, {120, 120, -120, -120}},
        {"channel 2, PER 1000", 2, 1000, 64, {-128, -128, 127, 127}},
    };
    const int frames = 6000;  // more than the ring holds
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        bytes(SAMPLES, row.wave);
        program(row.channel, SAMPLES, (uint16_t)(row.wave.size() / 2), row.per, row.vol);
        wr(DMACON, (uint16_t)(0x8200 | 1 << row.channel));

        uint64_t period = row.per < 113 ? 113 : row.per;
        int64_t vol = row.vol > 64 ? 64 : row.vol;
        auto level = [&](uint64_t c) -> int64_t {
            uint64_t taken = c / period;  // bytes taken by the end of clock c
            return taken ? vol * row.wave[(taken - 1) % row.wave.size()] : 0;
        };
        std::vector<int> expect = model_side(level, frames);

        bool left = row.channel == 0 || row.channel == 3;
        std::mt19937 rng(row.channel * 1000 + row.per);
        uint32_t read = 0;
        uint64_t clocks = 0;
        const uint64_t total = ((uint64_t)frames * PAL_CC + 47999) / 48000;
        while (clocks < total) {
            uint64_t n = std::min<uint64_t>(1 + rng() % 3000, total - clocks);
            paula_audio_run(m, n);
            clocks += n;
            for (; read < m->paula.out_count; read++) {
                const PaulaFrame &f = m->paula.out_ring[read % PAULA_RING];
                ASSERT_EQ(left ? f.left : f.right, expect[read]) << "frame " << read;
                ASSERT_EQ(left ? f.right : f.left, 0) << "frame " << read;
            }
        }
        EXPECT_EQ(read, (uint32_t)frames);
        int loudest = 0;
        for (int v : expect) loudest = std::max(loudest, std::abs(v));
        EXPECT_GT(loudest, 1000);  // the case is not trivially silent
    }
}

// CPU-written samples are stored but silent; the first one with the
// channel's DMA off is reported once for the whole machine.
TEST_F(PaulaTest, CpuWrittenSamplesAreReportedOnceAndSilent)
{
    struct Row {
        const char *label;
        uint16_t dmacon;  // set before the writes
        size_t reports;
    };
    const Row rows[] = {
        {"DMA off", 0, 1},
        {"DMAEN without channel bits", 0x8200, 1},
        {"channel bits without DMAEN", 0x800F, 1},
        {"all channels playing", 0x820F, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset();
        for (int ch = 0; ch < PAULA_CHANNELS; ch++) program(ch, SAMPLES, 1, 113, 64);
        if (row.dmacon) wr(DMACON, row.dmacon);
        for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
            aud(ch, AUD_DAT, 0x7F7F);
            aud(ch, AUD_DAT, 0x7F7F);
            EXPECT_EQ(chan(ch).dat, 0x7F7F);
        }
        ASSERT_EQ(g_log.size(), row.reports);
        if (!row.reports) continue;
        EXPECT_EQ(g_log[0], "audio written by the CPU (AUDxDAT), not emulated");
        run(2000, 227);
        EXPECT_EQ(m->mix_left, 0);
        EXPECT_EQ(m->mix_right, 0);
        for (uint32_t k = 0; k < m->paula.out_count; k++) {
            EXPECT_EQ(m->paula.out_ring[k].left, 0);
            EXPECT_EQ(m->paula.out_ring[k].right, 0);
        }
    }
}

// ---------------------------------------------------------------------------
// The event-stepped engine against a plain model that steps every colour
// clock, over random register programs.

namespace {

uint32_t model_period(uint16_t per)
{
    return per == 0 ? 65536 : per < 113 ? 113 : per;
}

void model_fetch(Machine *m, int n)
{
    PaulaChannel &c = m->paula.channels[n];
    if (c.words_left == 0) {
        c.pt = c.lc;
        c.words_left = c.len ? c.len : 65536;
        m->paula.intreq |= (uint16_t)(0x80 << n);
    }
    uint32_t a = c.pt & 0x1FFFFE;
    c.word = (uint16_t)(m->chip[a] << 8 | m->chip[a + 1]);
    c.words_left--;
    c.pt = (c.pt + 2) & 0x1FFFFE;
    c.phase = 0;
}

void model_clock(Machine *m)
{
    PaulaState &p = m->paula;
    for (int n = 0; n < 4; n++) {
        PaulaChannel &c = p.channels[n];
        if (!c.on) continue;
        if (c.period_left > 1) {
            c.period_left--;
        } else {
            c.period_left = model_period(c.per);
            if (c.phase == 0) {
                c.sample = (int8_t)(c.word >> 8);
                c.phase = 1;
            } else {
                c.sample = (int8_t)c.word;
                c.phase++;
                if (c.phase == 2) model_fetch(m, n);
            }
        }
    }
    auto v = [&](int n) { return std::min<int32_t>(p.channels[n].vol, 64) * p.channels[n].sample; };
    m->mix_left += v(0) + v(3);
    m->mix_right += v(2) + v(1);
    m->mix_count++;
    if (p.rate_acc + 48000 <= 3546894) {
        p.rate_acc += 48000;
        return;
    }
    p.rate_acc = p.rate_acc + 48000 - 3546895;
    int32_t *lp = m->lowpass;
    int16_t out[2];
    int32_t sums[2] = {m->mix_left, m->mix_right};
    for (int side = 0; side < 2; side++) {
        int32_t x = ((2 * sums[side]) / m->mix_count) * 256;
        lp[2 * side] += (int32_t)floor_div(((int64_t)x - lp[2 * side]) * 30288, 65536);
        lp[2 * side + 1] += (int32_t)floor_div(((int64_t)lp[2 * side] - lp[2 * side + 1]) * 57793, 65536);
        int32_t y = lp[2 * side + 1];
        out[side] = (int16_t)(y > 8388607 ? 32767 : y < -8388863 ? -32768 : y / 256);
    }
    p.out_ring[p.out_count % PAULA_RING] = {out[0], out[1]};
    p.out_count++;
    m->mix_left = m->mix_right = m->mix_count = 0;
}

std::string same_audio(const Machine *a, const Machine *b)
{
    for (int n = 0; n < 4; n++) {
        const PaulaChannel &x = a->paula.channels[n], &y = b->paula.channels[n];
        if (x.lc != y.lc || x.len != y.len || x.per != y.per || x.vol != y.vol || x.dat != y.dat ||
            x.pt != y.pt || x.words_left != y.words_left || x.on != y.on || x.phase != y.phase ||
            x.sample != y.sample || x.period_left != y.period_left || x.word != y.word)
            return "channel " + std::to_string(n) + " differs (period_left " + std::to_string(x.period_left) +
                   " vs " + std::to_string(y.period_left) + ")";
    }
    if (a->paula.intreq != b->paula.intreq) return "INTREQ differs";
    if (a->paula.out_count != b->paula.out_count) return "out_count differs";
    if (a->paula.rate_acc != b->paula.rate_acc) return "rate_acc differs";
    if (std::memcmp(a->paula.out_ring, b->paula.out_ring, sizeof a->paula.out_ring)) return "out_ring differs";
    if (a->mix_left != b->mix_left || a->mix_right != b->mix_right || a->mix_count != b->mix_count)
        return "mix differs";
    if (std::memcmp(a->lowpass, b->lowpass, sizeof a->lowpass)) return "low-pass state differs";
    return "";
}

}  // namespace

// Register writes go through the bus on both machines; the engine runs the
// clocks on one, the model on the other, and the two must agree in every bit
// after every step. Some programs start from odd saved states (an accumulator
// past its limit or about to wrap, a period count of 0, a phase past 1).
TEST(PaulaFastPath, MatchesClockByClockModel)
{
    std::unique_ptr<Machine> fast_holder{new Machine}, model_holder{new Machine};
    Machine *fast = fast_holder.get(), *model = model_holder.get();
    uint64_t total_clocks = 0, playing_clocks = 0;
    for (uint32_t program = 0; program < 120; program++) {
        SCOPED_TRACE("program " + std::to_string(program));
        std::mt19937 rng(program);
        auto pick = [&](uint32_t n) { return (uint32_t)(rng() % n); };
        amiga_init(fast);
        for (uint32_t a = 0x10000; a < 0x12000; a++) fast->chip[a] = (uint8_t)rng();
        for (uint32_t a = 0x1FF000; a < 0x200000; a++) fast->chip[a] = (uint8_t)rng();
        for (uint32_t a = 0; a < 0x400; a++) fast->chip[a] = (uint8_t)rng();
        bool odd_state = program % 4 == 3;
        if (odd_state) {
            const uint32_t accs[] = {3546894,         3546895,         3546894 - 48000, 3546895 - 48000,
                                     0xFFFFFFFFu - pick(60000), (uint32_t)rng(), pick(3546895)};
            fast->paula.rate_acc = accs[(program / 4) % 7];
            for (int n = 0; n < 4; n++) fast->lowpass[n] = (int32_t)pick(1 << 24) - (1 << 23);
            int ch = (int)pick(4);
            PaulaChannel &c = fast->paula.channels[ch];
            c.on = 1;
            c.period_left = pick(3);
            c.phase = pick(4);
            c.word = (uint16_t)rng();
            c.sample = (int8_t)rng();
            c.vol = (uint16_t)pick(128);
            c.words_left = pick(5);
            c.lc = (uint32_t)rng();  // any pointer: DMA wraps it into chip RAM
            c.pt = (uint32_t)rng();
            fast->paula.dmacon = (uint16_t)(DMAF_DMAEN | 1 << ch);
        }
        std::memcpy(model, fast, sizeof(Machine));

        for (int op = 0; op < 150; op++) {
            uint32_t kind = odd_state && op == 0 ? 0 : pick(100);  // odd states are run at once
            std::string what;
            if (kind < 45) {
                uint32_t r = pick(100);
                uint64_t n = r < 25   ? 1 + pick(4)
                             : r < 55 ? 1 + pick(300)
                             : r < 80 ? 227
                             : r < 99 ? 1 + pick(8000)
                                      : 1 + pick(140000);  // long enough for PER 0 and LEN 0
                bool playing = false;
                for (const PaulaChannel &c : fast->paula.channels) playing |= c.on && c.vol != 0;
                if (playing) playing_clocks += n;
                paula_audio_run(fast, n);
                for (uint64_t i = 0; i < n; i++) model_clock(model);
                total_clocks += n;
                what = "run " + std::to_string(n);
            } else {
                uint32_t reg;
                uint16_t v;
                if (kind < 60) {
                    reg = DMACON;
                    v = (uint16_t)((pick(3) ? 0x8000 : 0) | (pick(3) ? 0 : DMAF_DMAEN) | pick(16) | pick(2) << 7);
                } else if (kind < 65) {
                    reg = INTREQ;
                    v = AUD_BITS;
                } else {
                    int ch = (int)pick(4);
                    const uint32_t subs[] = {AUD_LCH, AUD_LCL, AUD_LEN, AUD_PER, AUD_VOL, AUD_DAT};
                    uint32_t sub = subs[pick(6)];
                    reg = aud_reg(ch, sub);
                    switch (sub) {
                    case AUD_LCH: v = pick(4) ? 0x0001 : pick(2) ? 0x001F : 0; break;
                    case AUD_LCL: {  // inside the random areas: low, at the top of chip RAM, at 0
                        const uint16_t lows[] = {(uint16_t)pick(0x2000), (uint16_t)(0xF000 + pick(0x1000)),
                                                 (uint16_t)pick(0x400)};
                        v = lows[pick(4) ? 0 : 1 + pick(2)];
                        break;
                    }
                    case AUD_LEN: {
                        const uint16_t lens[] = {0, 1, 2, 3, (uint16_t)pick(16), (uint16_t)pick(0x1000)};
                        v = lens[pick(6)];
                        break;
                    }
                    case AUD_PER: {
                        const uint16_t pers[] = {0,   1,   50,  112, 113, 114, (uint16_t)(113 + pick(500)),
                                                 (uint16_t)pick(600), (uint16_t)rng()};
                        v = pers[pick(9)];
                        break;
                    }
                    case AUD_VOL: v = (uint16_t)(pick(3) ? pick(65) : rng()); break;
                    default: v = (uint16_t)rng(); break;
                    }
                }
                custom_write(fast, reg, v, 0);
                custom_write(model, reg, v, 0);
                char text[48];
                std::snprintf(text, sizeof text, "write 0x%04X to 0x%03X", v, reg);
                what = text;
            }
            std::string diff = same_audio(fast, model);
            ASSERT_EQ(diff, "") << "after op " << op << ": " << what;
        }
    }
    EXPECT_GT(total_clocks, 5000000u);
    EXPECT_GT(playing_clocks, total_clocks / 2);  // the programs mostly make sound
}

// A guest program plays a one-word square wave on channel 0 and counts AUD0
// in its level-4 handler: one interrupt per 400 colour clocks over ten
// frames, sound on the left, silence on the right.
TEST(PaulaGuest, Aud0InterruptsThroughTheLevelFourAutovector)
{
    MachineHarness h;
    h.load(MachineHarness::ORG, guest_paula_irq, guest_paula_irq_size);
    h.words(0x3000, {0x7F80});
    for (int f = 0; f < 11; f++) ASSERT_EQ(amiga_run_frame(h.m), 0);
    // The chips stand ten frames and a line in (710,737 colour clocks); the
    // channel starts a few instructions into the first line.
    uint32_t count = h.long_at(0x2000);
    EXPECT_GE(count, 1776u);
    EXPECT_LE(count, 1777u);
    EXPECT_EQ(h.m->paula.intreq & INTF_AUD0, 0);
    uint32_t frames = h.m->paula.out_count;
    EXPECT_NEAR(frames, 710737ull * 48000 / PAL_CC, 2);
    int loudest = 0;
    for (uint32_t k = frames - 2000; k < frames; k++) {
        const PaulaFrame &f = h.m->paula.out_ring[k % PAULA_RING];
        loudest = std::max(loudest, std::abs((int)f.left));
        EXPECT_EQ(f.right, 0);
    }
    EXPECT_GT(loudest, 5000);
}
