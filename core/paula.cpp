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

// x / count truncated toward zero, as the C++ division gives it. The sign is
// taken off and put back without a branch: the mix changes sign too often for
// one to be predicted.
static inline int32_t divide(int32_t x, int32_t count)
{
    if (count < 1 || count > RECIPROCALS) [[unlikely]] return x / count;
    int64_t sign = x >> 31;  // 0 or -1
    uint64_t magnitude = (uint64_t)(((int64_t)x ^ sign) - sign);
    int32_t q = (int32_t)((magnitude * RECIPROCAL.r[count]) >> 40);
    return (q ^ (int32_t)sign) - (int32_t)sign;
}

// Averages one side's mix over the frame (box filter), runs the two low-pass
// stages and saturates to 16 bits. The doubling and scaling wrap as 32-bit
// values.
static inline int16_t output_side(int32_t sum, int32_t count, int32_t *stage1, int32_t *stage2)
{
    int32_t x = (int32_t)((uint32_t)divide((int32_t)(2u * (uint32_t)sum), count) << 8);
    *stage1 += (int32_t)(((int64_t)x - *stage1) * LOWPASS_1 >> 16);
    *stage2 += (int32_t)(((int64_t)*stage1 - *stage2) * LOWPASS_2 >> 16);
    if (*stage2 > 8388607) return 32767;
    if (*stage2 < -8388863) return -32768;
    return (int16_t)(*stage2 / 256);
}

uint64_t paula_due(const Machine *m)
{
    const PaulaState *p = &m->paula;
    uint64_t due = UINT64_MAX;
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        // Disabled requests count too: INTREQR shows them.
        const PaulaChannel *c = &p->channels[n];
        if (!c->on) continue;
        // A word is fetched after each low byte; the fetch that finds no
        // words left starts a new pass and raises the interrupt.
        uint64_t period = effective_period(c->per);
        uint64_t first_fetch = c->period_left + (c->phase == 0 ? period : 0);
        uint64_t t = first_fetch + 2 * period * c->words_left;
        if (t < due) due = t;
    }
    return due;
}

// Hot path, 3.5 million colour clocks a second, in calls of anything from one
// clock (one per scheduler segment) to whole lines. The call is cut into
// steps at the resampler's frame clocks (at most 74 clocks apart); a channel
// takes at most one byte per step, as its period is at least 113. Every clock
// adds the same mix until a channel takes a byte, so a step adds its length
// times the mix it began with, and each byte taken adds the change of that
// channel's part times the clocks left in the step, its own clock included.
// The channels keep the clock of their next byte, counted from the start of
// the call, so a step without a byte costs one test for all four.
namespace {

constexpr uint64_t NEVER = UINT64_MAX;

struct Run {
    uint32_t mix[2];    // left, right: the mix of one clock now
    uint32_t sum[2];    // the mix added up since the last output frame (wraps as the int32 would)
    int32_t part[4];    // each channel's volume times sample
    uint64_t next[4];   // the clock of each channel's next byte, NEVER for stopped ones
};

// Channels 0 and 3 play on the left, 1 and 2 on the right.
constexpr int SIDE[PAULA_CHANNELS] = {0, 1, 1, 0};

// Channel n takes its next byte at r->next[n], in the step ending at clock `end`.
template <int N>
inline void take_byte(Machine *m, Run *r, uint64_t end)
{
    PaulaChannel *c = &m->paula.channels[N];
    if (c->phase == 0) {
        c->sample = (int8_t)(c->word >> 8);
        c->phase = 1;
    } else {
        c->sample = (int8_t)(c->word & 0xFF);
        if (++c->phase == 2) fetch(m, N);
    }
    int32_t part = volume(c) * c->sample;
    uint32_t change = (uint32_t)part - (uint32_t)r->part[N];
    r->part[N] = part;
    r->sum[SIDE[N]] += (uint32_t)(end - r->next[N] + 1) * change;
    r->mix[SIDE[N]] += change;
    r->next[N] += effective_period(c->per);
}

}  // namespace

// Clocks to the resampler's next frame clock (that clock included), from its
// accumulator; one past its limit steps a clock at a time.
static inline uint32_t frame_due(uint32_t acc)
{
    return acc <= RATE_LAST ? (RATE_LAST - acc) / PAULA_RATE + 1 : 1;
}

// The general case of paula_audio_run: `due` is the length of the first step.
[[gnu::noinline]] static void run_steps(Machine *m, uint64_t colour_clocks, uint32_t due)
{
    PaulaState *p = &m->paula;
    PaulaChannel *ch = p->channels;
    uint32_t acc = p->rate_acc;
    Run r;
    uint64_t first = NEVER;  // the earliest of r.next
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        r.part[n] = volume(&ch[n]) * ch[n].sample;
        uint32_t left = ch[n].period_left;
        r.next[n] = ch[n].on ? (left > 1 ? left : 1) : NEVER;
        if (r.next[n] < first) first = r.next[n];
    }
    r.mix[0] = (uint32_t)r.part[0] + (uint32_t)r.part[3];
    r.mix[1] = (uint32_t)r.part[2] + (uint32_t)r.part[1];
    r.sum[0] = (uint32_t)m->mix_left;
    r.sum[1] = (uint32_t)m->mix_right;
    uint32_t count = (uint32_t)m->mix_count;
    int32_t lowpass[4] = {m->lowpass[0], m->lowpass[1], m->lowpass[2], m->lowpass[3]};
    uint64_t done = 0;
    for (;;) {
        // The step ends at the resampler's next frame clock, or at the end of
        // the call.
        if (done != 0) due = frame_due(acc);
        uint64_t rest = colour_clocks - done;
        uint32_t length = rest < due ? (uint32_t)rest : due;
        uint64_t end = done + length;
        r.sum[0] += length * r.mix[0];
        r.sum[1] += length * r.mix[1];
        count += length;
        if (first <= end) {
            if (r.next[0] <= end) take_byte<0>(m, &r, end);
            if (r.next[1] <= end) take_byte<1>(m, &r, end);
            if (r.next[2] <= end) take_byte<2>(m, &r, end);
            if (r.next[3] <= end) take_byte<3>(m, &r, end);
            first = r.next[0];
            for (int n = 1; n < PAULA_CHANNELS; n++) first = r.next[n] < first ? r.next[n] : first;
        }
        done = end;
        if (length < due) {  // the call ends before the frame clock
            acc += length * PAULA_RATE;
            break;
        }
        acc += (due - 1) * PAULA_RATE;
        if (acc + PAULA_RATE <= RATE_LAST) {
            acc += PAULA_RATE;
        } else {
            acc = acc + PAULA_RATE - PAULA_COLOUR_CLOCK;
            PaulaFrame *f = &p->out_ring[p->out_count % PAULA_RING];
            f->left = output_side((int32_t)r.sum[0], (int32_t)count, &lowpass[0], &lowpass[1]);
            f->right = output_side((int32_t)r.sum[1], (int32_t)count, &lowpass[2], &lowpass[3]);
            p->out_count += 1;
            r.sum[0] = r.sum[1] = 0;
            count = 0;
        }
        if (done == colour_clocks) break;
    }
    m->mix_left = (int32_t)r.sum[0];
    m->mix_right = (int32_t)r.sum[1];
    m->mix_count = (int32_t)count;
    p->rate_acc = acc;
    for (int n = 0; n < 4; n++) m->lowpass[n] = lowpass[n];
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        if (ch[n].on) ch[n].period_left = (uint32_t)(r.next[n] - colour_clocks);
    }
}

// Whether a channel takes a byte within the next `clocks` clocks.
static inline bool takes_byte(const PaulaChannel *c, uint32_t clocks)
{
    return c->on && c->period_left <= clocks;
}

static inline uint32_t part(const PaulaChannel *c)
{
    return (uint32_t)(volume(c) * c->sample);
}

void paula_audio_run(Machine *m, uint64_t colour_clocks)
{
    if (colour_clocks == 0) return;
    PaulaState *p = &m->paula;
    PaulaChannel *ch = p->channels;
    uint32_t acc = p->rate_acc;
    uint32_t due = frame_due(acc);
    // Most calls are a few clocks with no frame due; if no channel takes a
    // byte either, the call only counts.
    if (colour_clocks >= due) return run_steps(m, colour_clocks, due);
    uint32_t clocks = (uint32_t)colour_clocks;  // below 75
    if (takes_byte(&ch[0], clocks) || takes_byte(&ch[1], clocks) || takes_byte(&ch[2], clocks) ||
        takes_byte(&ch[3], clocks))
        return run_steps(m, colour_clocks, due);
    m->mix_left = (int32_t)((uint32_t)m->mix_left + clocks * (part(&ch[0]) + part(&ch[3])));
    m->mix_right = (int32_t)((uint32_t)m->mix_right + clocks * (part(&ch[2]) + part(&ch[1])));
    m->mix_count = (int32_t)((uint32_t)m->mix_count + clocks);
    p->rate_acc = acc + clocks * PAULA_RATE;
    for (int n = 0; n < PAULA_CHANNELS; n++) {
        if (ch[n].on) ch[n].period_left -= clocks;
    }
}
