// The stereo mix. The crossfeed is Bauer's stereophonic-to-binaural filter at
// its default level (cut at 700 Hz, feed 4.5 dB) for 48,000 Hz, in double
// precision: each side keeps its own signal through a high shelf and gets the
// other side's through a low-pass.
#include "stereo.h"

#include <cmath>

StereoState stereo;
PaulaFrame stereo_out[SDL_STEREO_FRAMES];

namespace {

constexpr double RATE = 48000.0;
constexpr double CUT_HZ = 700.0;
constexpr double CROSS_DB = -6.75;      // the feed's level on the far side
constexpr double SHELF_DB = -2.25;      // and what the near side's shelf takes away

void load_coefficients(StereoState *s)
{
    const double two_pi = 2.0 * std::acos(-1.0);
    double cross = std::pow(10.0, CROSS_DB / 20.0);
    double shelf = 1.0 - std::pow(10.0, SHELF_DB / 20.0);
    s->lowpass_feedback = std::exp(-two_pi * CUT_HZ / RATE);
    s->lowpass_gain = cross * (1.0 - s->lowpass_feedback);
    // The shelf's corner lies above the cut by the levels' difference, in
    // semitones of 6 dB per octave: about 994.73 Hz.
    double shelf_hz = CUT_HZ * std::pow(2.0, (CROSS_DB - 20.0 * std::log10(shelf)) / 12.0);
    s->shelf_feedback = std::exp(-two_pi * shelf_hz / RATE);
    s->shelf_prev_gain = -s->shelf_feedback;
    s->shelf_gain = 1.0 - shelf * (1.0 - s->shelf_feedback);
    s->output_gain = 1.0 / (1.0 - shelf + cross);
    s->loaded = 1;
}

// Clamped to 16 bits, truncated towards zero.
int16_t sample(double v)
{
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

const PaulaFrame *sdl_stereo_mix(const PaulaFrame *frames, uint32_t count, int modern)
{
    StereoState *s = &stereo;
    if (!modern) {
        s->valid = 0;
        return frames;
    }
    if (!s->loaded) load_coefficients(s);
    if (!s->valid) {
        for (int c = 0; c < 2; c++) s->prev[c] = s->lo[c] = s->hi[c] = 0.0;
        s->valid = 1;
    }
    if (count > SDL_STEREO_FRAMES) count = SDL_STEREO_FRAMES;
    for (uint32_t i = 0; i < count; i++) {
        const double x[2] = {static_cast<double>(frames[i].left), static_cast<double>(frames[i].right)};
        for (int c = 0; c < 2; c++) {
            s->hi[c] = s->shelf_feedback * s->hi[c] + s->shelf_gain * x[c] + s->shelf_prev_gain * s->prev[c];
            s->lo[c] = s->lowpass_feedback * s->lo[c] + s->lowpass_gain * x[c];
        }
        stereo_out[i].left = sample((s->hi[0] + s->lo[1]) * s->output_gain);
        stereo_out[i].right = sample((s->hi[1] + s->lo[0]) * s->output_gain);
        s->prev[0] = x[0];
        s->prev[1] = x[1];
    }
    return stereo_out;
}

void sdl_stereo_queue(const PaulaFrame *ring, uint32_t out_count, uint32_t *read_position, int modern,
                      SdlStereoPut put, void *stream)
{
    if (out_count - *read_position > SDL_STEREO_FRAMES) {
        *read_position = out_count;
        return;
    }
    while (*read_position != out_count) {
        uint32_t offset = *read_position % SDL_STEREO_FRAMES;
        uint32_t n = SDL_STEREO_FRAMES - offset;
        if (out_count - *read_position < n) n = out_count - *read_position;
        put(stream, sdl_stereo_mix(ring + offset, n, modern), n);
        *read_position += n;
    }
}
