// Paula's audio: four DMA channels stepped per colour clock, mixed in the
// Amiga's stereo arrangement (channels 0 and 3 left, 1 and 2 right), averaged
// over each output frame, passed through two one-pole low-pass stages and left
// as 48 kHz 16-bit frames in the output ring.
#include "paula.h"

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "mem.h"

// The resampler produces a frame on the colour clock at which the accumulator
// would pass this value.
static constexpr uint32_t RATE_LAST = PAULA_COLOUR_CLOCK - 1;
// Low-pass coefficients in 1/65536.
static constexpr int64_t LOWPASS_1 = 30288;
static constexpr int64_t LOWPASS_2 = 57793;
static constexpr int PAULA_MAX_VOLUME = 64;  // volumes above play as 64

static uint32_t effective_period(uint16_t per)
{
    if (per == 0) return 65536;
    return per < PAULA_MIN_PERIOD ? PAULA_MIN_PERIOD : per;
}

static uint32_t pass_words(uint16_t len)
{
    return len ? len : 65536;
}

static bool channel_enabled(uint16_t dmacon, int n)
{
    return (dmacon & DMAF_DMAEN) && (dmacon & (1 << n));
}

static int32_t volume(const PaulaChannel *c)
{
    return c->vol < PAULA_MAX_VOLUME ? c->vol : PAULA_MAX_VOLUME;
}

// A pass over the sample starts at the location register and raises the
// channel's interrupt: the program may set up the next one.
static void start_pass(Machine *m, PaulaChannel *c, int n)
{
    c->pt = c->lc;
    c->words_left = pass_words(c->len);
    custom_set_intreq(m, (uint16_t)(INTF_AUD0 << n));
}

static void fetch(Machine *m, int n)
{
    PaulaChannel *c = &m->paula.channels[n];
    if (c->words_left == 0) start_pass(m, c, n);
    c->word = mem_chip16(m, c->pt);
    c->words_left -= 1;
    c->pt = (c->pt + 2) & MEM_CHIP_DMA_MASK;
    c->phase = 0;
}

void paula_fetch(Machine *m, int channel)
{
    if ((unsigned)channel < PAULA_CHANNELS) fetch(m, channel);
}

void paula_audio_write(Machine *m, int channel, int sub, uint16_t value)
{
    // The operating system's audio device calls in too: only channels 0-3 exist.
    if ((unsigned)channel >= PAULA_CHANNELS) return;
    PaulaChannel *c = &m->paula.channels[channel];
    switch (sub) {
    case AUD_LCH:
    case AUD_LCL: custom_set_pointer_half(&c->lc, (uint32_t)sub, value); return;
    case AUD_LEN: c->len = value; return;
    case AUD_PER: c->per = value; return;
    case AUD_VOL: c->vol = value & 0x7F; return;
    case AUD_DAT:
        c->dat = value;
        // Audio played by writing samples from the CPU stays silent.
        if (!c->on) amiga_log_once(m, LOG_KEY_AUDIO, "audio written by the CPU (AUDxDAT), not emulated");
        return;
    default: {
        // The two words after AUDxDAT are unused by the hardware.
        uint32_t reg = aud_reg(channel, (uint32_t)sub & 0xE);
        amiga_log_once(m, LOG_KEY_CUSTOM_WRITE + reg, "write to custom register 0x%03X ignored", reg);
        return;
    }
    }
}

void paula_dmacon_changed(Machine *m, uint16_t old_dmacon)
{
    uint16_t now = m->paula.dmacon;
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        bool was = channel_enabled(old_dmacon, n);
        bool is = channel_enabled(now, n);
        PaulaChannel *c = &m->paula.channels[n];
        if (is && !was) {
            start_pass(m, c, n);
            fetch(m, n);
            c->period_left = effective_period(c->per);
            c->on = 1;
        } else if (was && !is) {
            c->on = 0;
            c->sample = 0;
        }
    }
}

// Quotients of the frame average: the divisor is the frame's colour clocks
// (73 or 74; at most 74 unless a run was cut short), so it is taken from a
// table of reciprocals. For a dividend below 2^33 and a divisor up to 128,
// (x * ceil(2^40 / d)) >> 40 is exactly x / d.
static constexpr int RECIPROCALS = 128;
struct ReciprocalTable {
    uint64_t r[RECIPROCALS + 1];
    constexpr ReciprocalTable() : r()
    {
        for (uint64_t d = 1; d <= RECIPROCALS; d++) r[d] = ((uint64_t{1} << 40) + d - 1) / d;
    }
};
static constexpr ReciprocalTable RECIPROCAL;

// x / count truncated toward zero, as the C++ division gives it.
static int32_t divide(int32_t x, int32_t count)
{
    if (count < 1 || count > RECIPROCALS) return x / count;
    uint64_t magnitude = x < 0 ? (uint64_t)-(int64_t)x : (uint64_t)x;
    int32_t q = (int32_t)((magnitude * RECIPROCAL.r[count]) >> 40);
    return x < 0 ? -q : q;
}

// Averages one side's mix over the frame (box filter), runs the two low-pass
// stages and saturates to 16 bits.
static int16_t output_side(int32_t sum, int32_t count, int32_t *stage1, int32_t *stage2)
{
    int32_t x = divide(2 * sum, count) * 256;
    *stage1 += (int32_t)(((int64_t)x - *stage1) * LOWPASS_1 >> 16);
    *stage2 += (int32_t)(((int64_t)*stage1 - *stage2) * LOWPASS_2 >> 16);
    if (*stage2 > 8388607) return 32767;
    if (*stage2 < -8388863) return -32768;
    return (int16_t)(*stage2 / 256);
}

static void produce_frame(Machine *m)
{
    PaulaState *p = &m->paula;
    PaulaFrame *f = &p->out_ring[p->out_count % PAULA_RING];
    f->left = output_side(m->mix_left, m->mix_count, &m->lowpass[0], &m->lowpass[1]);
    f->right = output_side(m->mix_right, m->mix_count, &m->lowpass[2], &m->lowpass[3]);
    p->out_count += 1;
    m->mix_left = 0;
    m->mix_right = 0;
    m->mix_count = 0;
}

// The channels' contribution to one colour clock of the left and right mix.
struct Mix {
    int32_t left, right;
};

static Mix channel_mix(const PaulaChannel *ch)
{
    return {volume(&ch[0]) * ch[0].sample + volume(&ch[3]) * ch[3].sample,
            volume(&ch[2]) * ch[2].sample + volume(&ch[1]) * ch[1].sample};
}

// One colour clock at which some channel takes its next byte or a frame is
// due, as the hardware steps it: each playing channel counts down its period
// and takes its next byte when it runs out (fetching the next word after the
// low byte), then the mix and the resampler advance. Returns the mix from
// this clock on.
static Mix event_clock(Machine *m, Mix mix)
{
    PaulaState *p = &m->paula;
    bool taken = false;
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        PaulaChannel *c = &p->channels[n];
        if (!c->on) continue;
        if (c->period_left > 1) {
            c->period_left -= 1;
            continue;
        }
        taken = true;
        c->period_left = effective_period(c->per);
        if (c->phase == 0) {
            c->sample = (int8_t)(c->word >> 8);
            c->phase = 1;
        } else {
            c->sample = (int8_t)(c->word & 0xFF);
            if (++c->phase == 2) fetch(m, n);
        }
    }
    if (taken) mix = channel_mix(p->channels);
    m->mix_left += mix.left;
    m->mix_right += mix.right;
    m->mix_count += 1;
    if (p->rate_acc + PAULA_RATE <= RATE_LAST) {
        p->rate_acc += PAULA_RATE;
    } else {
        p->rate_acc = p->rate_acc + PAULA_RATE - PAULA_COLOUR_CLOCK;
        produce_frame(m);
    }
    return mix;
}

uint64_t paula_due(const Machine *m)
{
    const PaulaState *p = &m->paula;
    if (!(p->intena & INTF_INTEN)) return UINT64_MAX;
    uint64_t due = UINT64_MAX;
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        const PaulaChannel *c = &p->channels[n];
        if (!c->on || !(p->intena & (INTF_AUD0 << n))) continue;
        // A word is fetched after each low byte; the fetch that finds no
        // words left starts a new pass and raises the interrupt.
        uint64_t period = effective_period(c->per);
        uint64_t first_fetch = c->period_left + (c->phase == 0 ? period : 0);
        uint64_t t = first_fetch + 2 * period * c->words_left;
        if (t < due) due = t;
    }
    return due;
}

// Hot path, 3.5 million colour clocks a second, mostly in calls of one or two
// clocks (one per scheduler segment): between two events (a channel taking
// its next byte, an output frame) every clock adds the same mix, so the quiet
// clocks are added in one step, only an event's own clock is stepped exactly,
// and the mix is recomputed only when a byte was taken; stopped channels cost
// one test.
void paula_audio_run(Machine *m, uint64_t colour_clocks)
{
    PaulaState *p = &m->paula;
    PaulaChannel *ch = p->channels;
    if (colour_clocks == 0) return;
    Mix mix = channel_mix(ch);
    for (;;) {
        // The next event's clock, counted from 1: at most one output frame
        // away, so a quiet stretch is at most 73 clocks.
        uint32_t due = p->rate_acc <= RATE_LAST ? (RATE_LAST - p->rate_acc) / PAULA_RATE + 1 : 1;
        for (int n = 0; n < PAULA_CHANNELS; n++) {
            uint32_t left = ch[n].period_left;
            if (ch[n].on && left < due) due = left > 1 ? left : 1;
        }
        uint32_t quiet = due - 1;
        if (colour_clocks < due) quiet = (uint32_t)colour_clocks;  // no event in this call
        if (quiet > 0) {
            for (int n = 0; n < PAULA_CHANNELS; n++) {
                if (ch[n].on) ch[n].period_left -= quiet;
            }
            m->mix_left += (int32_t)quiet * mix.left;
            m->mix_right += (int32_t)quiet * mix.right;
            m->mix_count += (int32_t)quiet;
            p->rate_acc += quiet * PAULA_RATE;
            colour_clocks -= quiet;
            if (colour_clocks == 0) return;
        }
        mix = event_clock(m, mix);
        if (--colour_clocks == 0) return;
    }
}
