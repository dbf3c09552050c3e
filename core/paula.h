// Paula: the system registers (interrupts, DMA control), the four audio DMA
// channels with their 48 kHz output ring, and the game-port inputs.
#pragma once

#include <cstdint>

inline constexpr int PAULA_CHANNELS = 4;
inline constexpr int PAULA_RING = 4096;  // output frames kept; a slower reader loses frames
inline constexpr uint32_t PAULA_RATE = 48000;          // output frames per second
inline constexpr uint32_t PAULA_COLOUR_CLOCK = 3546895;  // PAL colour clocks per second
inline constexpr uint32_t PAULA_MIN_PERIOD = 113;        // shorter periods play at this one

struct PaulaChannel {
    uint32_t lc;           // AUDxLC: high half in bits 20-16, low half even
    uint16_t len;          // AUDxLEN in words, 0 = 65536
    uint16_t per;          // AUDxPER in colour clocks
    uint16_t vol;          // AUDxVOL & 0x7F
    uint16_t dat;          // AUDxDAT, stored only
    uint32_t pt;           // current DMA address
    uint32_t words_left;   // words left in the current pass
    uint32_t on;           // channel DMA active
    uint32_t phase;        // 0: the high byte of `word` is next, 1: the low byte
    int8_t sample;         // the byte now playing
    uint32_t period_left;  // colour clocks until the next byte
    uint16_t word;         // the fetched data word
};
static_assert(sizeof(PaulaChannel) == 40, "audio channel layout is part of the save state");

struct PaulaFrame {
    int16_t left;
    int16_t right;
};

struct PaulaState {
    uint16_t intena;   // system registers, kept here for want of a chip of their own
    uint16_t intreq;
    uint16_t dmacon;   // bits 0-10 only
    uint16_t adkcon;
    uint16_t potgo;
    PaulaChannel channels[PAULA_CHANNELS];
    PaulaFrame out_ring[PAULA_RING];  // frame k at index k mod PAULA_RING
    uint32_t out_count;               // frames produced so far (free-running)
    uint32_t rate_acc;                // resampling accumulator
    uint64_t cc_carry;                // the odd unit left over between catch-ups
    uint16_t mouse_x;                 // port-0 mouse counters, kept to 8 bits
    uint16_t mouse_y;
    uint8_t mouse_left;               // 1 = pressed
    uint8_t mouse_right;
    uint8_t joy[2];                   // ports 0, 1: up, down, left, right, fire, second fire
};
static_assert(sizeof(PaulaState) == 16584, "paula block layout is part of the save state");

struct Machine;

// Audio channel register writes (sub-register = register & 0xF).
void paula_audio_write(Machine *m, int channel, int sub, uint16_t value);
// Called after every DMACON write with the value before it.
void paula_dmacon_changed(Machine *m, uint16_t old_dmacon);
// Advances all channels and the output by the given number of colour clocks.
void paula_audio_run(Machine *m, uint64_t colour_clocks);
// Colour clocks from now until a channel next raises its interrupt request
// (starts a new pass), enabled or not, or UINT64_MAX.
uint64_t paula_due(const Machine *m);
// One DMA word fetch for a channel (0-3); at the end of a pass it restarts at
// AUDxLC and raises the channel's interrupt.
void paula_fetch(Machine *m, int channel);
