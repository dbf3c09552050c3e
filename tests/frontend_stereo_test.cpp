// The window run's audio output: the crossfeed's coefficients and impulse
// response against values worked out here, its state across calls and
// resets, and the ring reader's pieces and overrun rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "stereo.h"

namespace {

using Frames = std::vector<PaulaFrame>;

// The coefficients as the crossfeed's design tabulates them.
TEST(Stereo, CoefficientsOfTheDefaultLevel)
{
    PaulaFrame one{0, 0};
    sdl_stereo_mix(&one, 1, 1);
    const struct {
        const char *name;
        double value, expected;
    } rows[] = {
        {"low-pass gain", stereo.lowpass_gain, 0.040252368159273924},
        {"low-pass feedback", stereo.lowpass_feedback, 0.9124428864011084},
        {"shelf gain", stereo.shelf_gain, 0.9721383503893737},
        {"shelf previous-input gain", stereo.shelf_prev_gain, -0.8779114208568993},
        {"shelf feedback", stereo.shelf_feedback, 0.8779114208568993},
        {"output gain", stereo.output_gain, 0.812005663461717},
    };
    for (const auto &r : rows) EXPECT_NEAR(r.value, r.expected, 1e-15) << r.name;
}

// A full-scale click on the left: in closed form, from the tabulated
// coefficients, the near side is the shelf's response and the far side the
// low-pass's, both scaled by the output gain and truncated towards zero.
TEST(Stereo, ImpulseResponse)
{
    const double lg = 0.040252368159273924, lf = 0.9124428864011084;
    const double sg = 0.9721383503893737, sf = 0.8779114208568993, out = 0.812005663461717;
    const double x = 32767.0;

    constexpr int N = 400;
    Frames in(N, PaulaFrame{0, 0});
    in[0].left = 32767;
    sdl_stereo_mix(in.data(), 1, 0);  // an original call: the next modern one starts from silence
    const PaulaFrame *got = sdl_stereo_mix(in.data(), N, 1);
    for (int n = 0; n < N; n++) {
        double near = n == 0 ? sg * x : std::pow(sf, n - 1) * (sf * sg - sf) * x;
        double far = lg * std::pow(lf, n) * x;
        ASSERT_EQ(got[n].left, static_cast<int16_t>(std::trunc(near * out))) << n;
        ASSERT_EQ(got[n].right, static_cast<int16_t>(std::trunc(far * out))) << n;
    }
    EXPECT_LT(got[N - 1].right, 10) << "the far side has died away";
}

// Full scale on one side is softer on the other and overflows neither; full
// scale on both comes out at full scale, clamped.
TEST(Stereo, FullScaleSignals)
{
    Frames left_only(4096), both(4096);
    for (int i = 0; i < 4096; i++) {
        int16_t v = (i / 50) % 2 ? 32767 : -32768;  // a 480 Hz square wave
        left_only[i] = {v, 0};
        both[i] = {32767, 32767};
    }
    sdl_stereo_mix(nullptr, 0, 0);
    const PaulaFrame *got = sdl_stereo_mix(left_only.data(), 4096, 1);
    int left_peak = 0, right_peak = 0;
    for (int i = 0; i < 4096; i++) {
        left_peak = std::max(left_peak, std::abs(int{got[i].left}));
        right_peak = std::max(right_peak, std::abs(int{got[i].right}));
    }
    EXPECT_GT(right_peak, 1000);
    EXPECT_LT(right_peak, left_peak / 2);
    EXPECT_LE(left_peak, 32768);

    sdl_stereo_mix(nullptr, 0, 0);
    got = sdl_stereo_mix(both.data(), 4096, 1);
    EXPECT_EQ(got[4095].left, 32767);
    EXPECT_EQ(got[4095].right, 32767);
    for (int i = 0; i < 4096; i++) ASSERT_GE(got[i].left, 0) << i;  // no wrap to negative
}

// "original" hands the machine's frames on untouched; "modern" runs on
// across calls exactly as over one long buffer.
TEST(Stereo, OriginalIsUntouchedAndModernCarriesOver)
{
    Frames in(3000);
    for (int i = 0; i < 3000; i++) in[i] = {static_cast<int16_t>(i * 37 - 20000), static_cast<int16_t>(9000 - i * 11)};
    EXPECT_EQ(sdl_stereo_mix(in.data(), 3000, 0), in.data());

    const PaulaFrame *got = sdl_stereo_mix(in.data(), 3000, 1);
    Frames whole(got, got + 3000);
    sdl_stereo_mix(in.data(), 0, 0);
    got = sdl_stereo_mix(in.data(), 1000, 1);
    Frames pieces(got, got + 1000);
    got = sdl_stereo_mix(in.data() + 1000, 2000, 1);
    pieces.insert(pieces.end(), got, got + 2000);
    ASSERT_EQ(pieces.size(), whole.size());
    EXPECT_EQ(std::memcmp(pieces.data(), whole.data(), whole.size() * sizeof(PaulaFrame)), 0);
}

struct Queued {
    std::vector<uint32_t> pieces;
    Frames frames;
};

void put(void *stream, const PaulaFrame *frames, uint32_t count)
{
    auto *q = static_cast<Queued *>(stream);
    q->pieces.push_back(count);
    q->frames.insert(q->frames.end(), frames, frames + count);
}

// The reader takes what the ring gained since its position, in at most two
// pieces, and drops a ring that ran more than its size ahead.
TEST(Stereo, RingReader)
{
    Frames ring(SDL_STEREO_FRAMES);
    for (uint32_t i = 0; i < SDL_STEREO_FRAMES; i++) ring[i] = {static_cast<int16_t>(i), static_cast<int16_t>(-(int)i)};
    const struct {
        const char *what;
        uint32_t from, to;
        std::vector<uint32_t> pieces;
        uint32_t position;
    } cases[] = {
        {"nothing new", 500, 500, {}, 500},
        {"one frame's worth", 0, 960, {960}, 960},
        {"across the ring's end", 4000, 4196, {96, 100}, 4196},
        {"exactly a ring", 100, 100 + 4096, {3996, 100}, 4196},
        {"a ring and one: dropped", 100, 100 + 4097, {}, 4197},
        {"across the counter's wrap", 0xFFFFFF00u, 0x40, {256, 64}, 0x40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Queued q;
        uint32_t position = c.from;
        sdl_stereo_queue(ring.data(), c.to, &position, 0, put, &q);
        EXPECT_EQ(q.pieces, c.pieces);
        EXPECT_EQ(position, c.position);
        for (size_t k = 0; k < q.frames.size(); k++) {
            uint32_t index = (c.from + static_cast<uint32_t>(k)) % SDL_STEREO_FRAMES;
            ASSERT_EQ(q.frames[k].left, ring[index].left) << k;
            ASSERT_EQ(q.frames[k].right, ring[index].right) << k;
        }
    }
}

}  // namespace
