// Audio output of a window run: the machine's ring of stereo frames moved to
// the output stream, unchanged ("original") or through a crossfeed
// ("modern") that lets each ear hear the other side softer, low-passed and a
// little later, as from two loudspeakers.
#pragma once

#include <cstdint>

#include "paula.h"

inline constexpr uint32_t SDL_STEREO_FRAMES = PAULA_RING;  // the ring, and the most one mix call takes

// The crossfeed's coefficients and running state, per channel (0 left, 1 right).
struct StereoState {
    double lowpass_gain, lowpass_feedback;
    double shelf_gain, shelf_prev_gain, shelf_feedback;
    double output_gain;
    double prev[2];  // the previous input frame
    double lo[2];    // low-pass of each side, fed to the other
    double hi[2];    // high shelf of each side's own signal
    int loaded;      // the coefficients are computed
    int valid;       // the state carries on from the last modern call
};

extern StereoState stereo;
extern PaulaFrame stereo_out[SDL_STEREO_FRAMES];

// With modern 0 returns `frames` unchanged and restarts the crossfeed from
// silence at its next use; with modern 1 filters `count` frames (at most
// SDL_STEREO_FRAMES, more are not read) into stereo_out and returns it.
const PaulaFrame *sdl_stereo_mix(const PaulaFrame *frames, uint32_t count, int modern);

// Takes the frames the machine produced since *read_position (its ring and
// out_count) and hands them to `put` through the mix, at most two pieces
// (before and after the ring's end). A reader more than a ring behind has
// lost frames: it jumps to out_count and queues nothing.
using SdlStereoPut = void (*)(void *stream, const PaulaFrame *frames, uint32_t count);
void sdl_stereo_queue(const PaulaFrame *ring, uint32_t out_count, uint32_t *read_position, int modern,
                      SdlStereoPut put, void *stream);
