// audio.device. A channel is taken by an allocation key through an
// allocation map and belongs to that key until it is freed. CMD_WRITEs queue
// per channel, the playing one first, and play on Paula: the device programs
// the channel's location, length, period and volume and switches its DMA and
// interrupt on, and the channel's block interrupts count the write's cycles.
// In a write's last cycle the next queued write goes into the location and
// length registers, which Paula takes at the next block start, so the two
// follow each other without a gap; a write that brings its own period and
// volume is started with a restart of the channel instead. Allocations never
// wait and never steal a channel by precedence.
#include "hle_audio.h"

#include "amiga.h"
#include "custom_regs.h"
#include "hle_exec.h"

namespace {

constexpr uint32_t LVO_BEGIN_IO = 30;
constexpr uint32_t LVO_ABORT_IO = 36;

constexpr int8_t WRITE_ABORTED = -2;   // exec's IOERR_ABORTED
constexpr uint32_t CHANNEL_BITS = 0xF;  // of io_Unit and of an allocation map byte
constexpr uint32_t INTNUM_AUD0 = 7;     // channel x interrupts as AUD0 + x

uint16_t dma_bit(int x)
{
    return (uint16_t)(DMAF_AUD0EN << x);
}

uint16_t int_bit(int x)
{
    return (uint16_t)(INTF_AUD0 << x);
}

bool same_address(uint32_t a, uint32_t b)
{
    return ((a ^ b) & AMIGA_ADDRESS_MASK) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Channels.

static void custom_word(Machine *m, uint32_t reg, uint16_t value)
{
    hle_w16(m, HLE_CUSTOM + reg, value);
}

// The writes queued on a channel; the count may come from a state file.
static uint32_t queued(const AudioChannel *ch)
{
    return ch->count < (uint32_t)AUDIO_WRITES_MAX ? ch->count : (uint32_t)AUDIO_WRITES_MAX;
}

static void stop(Machine *m, int x)
{
    custom_word(m, DMACON, dma_bit(x));
    custom_word(m, INTENA, int_bit(x));
    custom_word(m, INTREQ, int_bit(x));
}

// Takes entry i off the channel's queue, keeping the order of the rest.
static uint32_t take(AudioChannel *ch, uint32_t i)
{
    const uint32_t n = queued(ch);
    if (i >= n) return 0;
    const uint32_t request = ch->writes[i];
    for (uint32_t k = i; k + 1 < n; k++) ch->writes[k] = ch->writes[k + 1];
    ch->writes[n - 1] = 0;
    ch->count = (uint8_t)(n - 1);
    return request;
}

static void end_write(Machine *m, uint32_t request, int8_t error)
{
    hle_w8(m, request + IO_ERROR, (uint8_t)error);
    hle_reply_msg(m, request);
}

// The sample into the location and length registers. Paula reads them at the
// start of each block; an odd last byte is not played.
static void load_sample(Machine *m, int x, uint32_t request)
{
    const uint32_t data = hle_r32(m, request + IOA_DATA);
    custom_word(m, aud_reg(x, AUD_LCH), (uint16_t)(data >> 16));
    custom_word(m, aud_reg(x, AUD_LCL), (uint16_t)data);
    custom_word(m, aud_reg(x, AUD_LEN), (uint16_t)(hle_r32(m, request + IOA_LENGTH) >> 1));
}

static void set_period_volume(Machine *m, int x, uint32_t request)
{
    custom_word(m, aud_reg(x, AUD_PER), hle_r16(m, request + IOA_PERIOD));
    custom_word(m, aud_reg(x, AUD_VOL), hle_r16(m, request + IOA_VOLUME));
}

// Plays the first queued write from its first block; Paula raises the block
// interrupt as soon as the DMA is on.
static void start(Machine *m, int x)
{
    AudioChannel *ch = &m->hle.audio.channels[x];
    if (queued(ch) == 0) return;
    const uint32_t w = ch->writes[0];
    const uint8_t flags = hle_r8(m, w + IO_FLAGS);
    if (flags & ADIOF_PERVOL) set_period_volume(m, x, w);
    load_sample(m, x, w);
    ch->cycles_done = 0;
    ch->next_loaded = 0;
    ch->finish_pending = 0;
    custom_word(m, INTENA, SETCLR | int_bit(x));
    custom_word(m, DMACON, SETCLR | DMAF_DMAEN | dma_bit(x));
    if ((flags & ADIOF_WRITEMESSAGE) && hle_r32(m, w + IOA_WRITEMSG + MN_REPLYPORT))
        hle_reply_msg(m, w + IOA_WRITEMSG);
}

// Once the playing write is in its last cycle (or is to end with this one),
// the next write's sample goes into the registers for the next block start.
// Checked wherever one of those conditions may have come about: the block
// interrupt, a gapless change of writes, a write queued late, ADCMD_FINISH.
// While a block interrupt is pending, Paula has begun a block that is not
// counted yet: the interrupt decides then.
static void chain_next(Machine *m, int x)
{
    AudioChannel *ch = &m->hle.audio.channels[x];
    if (ch->next_loaded || queued(ch) < 2) return;
    if (hle_r16(m, HLE_CUSTOM + INTREQR) & int_bit(x)) return;
    const uint32_t cycles = hle_r16(m, ch->writes[0] + IOA_CYCLES);
    const bool last = ch->finish_pending || (cycles != 0 && ch->cycles_done == cycles);
    if (!last || (hle_r8(m, ch->writes[1] + IO_FLAGS) & ADIOF_PERVOL)) return;
    load_sample(m, x, ch->writes[1]);
    ch->next_loaded = 1;
}

// The playing write is done: replied at the block start that begins the next
// write, or, when that one is not in the registers yet, with a restart.
static void finish(Machine *m, int x)
{
    AudioChannel *ch = &m->hle.audio.channels[x];
    if (ch->next_loaded) {
        end_write(m, take(ch, 0), 0);
        ch->cycles_done = 1;  // the next write's first block is playing
        ch->next_loaded = 0;
        ch->finish_pending = 0;
        chain_next(m, x);
        return;
    }
    stop(m, x);
    end_write(m, take(ch, 0), 0);
    start(m, x);
}

static void abort_all(Machine *m, int x)
{
    AudioChannel *ch = &m->hle.audio.channels[x];
    while (queued(ch) > 0) end_write(m, take(ch, 0), WRITE_ABORTED);
    ch->next_loaded = 0;
    ch->finish_pending = 0;
}

static uint32_t allocated_bits(const AudioDevState *a)
{
    uint32_t bits = 0;
    for (int x = 0; x < AUDIO_CHANNELS; x++)
        if (a->channels[x].allocated) bits |= 1u << x;
    return bits;
}

// The channel's interrupt vector leads to the device's interrupt code.
static void take_channel(Machine *m, int x, uint16_t key, int8_t precedence)
{
    stop(m, x);
    abort_all(m, x);
    AudioChannel *ch = &m->hle.audio.channels[x];
    ch->allocated = 1;
    ch->key = key;
    ch->precedence = precedence;
    const uint32_t vector = HLE_EXEC_BASE + EB_INTVECTS + IV_SIZE * (INTNUM_AUD0 + (uint32_t)x);
    hle_w32(m, vector + IV_DATA, (uint32_t)x);
    hle_w32(m, vector + IV_CODE, HLE_INTERNAL_BASE + HLE_ENTRY_AUDIO_INT);
}

// ---------------------------------------------------------------------------
// Commands.

// ADCMD_ALLOCATE: the first map byte whose channels are all free wins. Sets
// io_Unit and io_Error; false when nothing was allocated (or the machine has
// stopped).
static bool allocate(Machine *m, uint32_t ioreq)
{
    AudioDevState *a = &m->hle.audio;
    uint16_t key = hle_r16(m, ioreq + IOA_ALLOCKEY);
    if (key == 0) {
        // 0 asks for a new key, so the counter never hands it out.
        key = (uint16_t)(a->next_key + 1);
        if (key == 0) key = 1;
        a->next_key = key;
        hle_w16(m, ioreq + IOA_ALLOCKEY, key);
    }
    const uint32_t map = hle_r32(m, ioreq + IOA_DATA);
    const uint32_t length = hle_r32(m, ioreq + IOA_LENGTH);
    if (length == 0) {
        hle_w32(m, ioreq + IO_UNIT, 0);
        hle_w8(m, ioreq + IO_ERROR, 0);
        return true;
    }
    const uint32_t taken = allocated_bits(a);
    for (uint32_t i = 0; i < length && hle_step(m); i++) {
        const uint32_t bits = hle_r8(m, map + i) & CHANNEL_BITS;
        if (bits & taken) continue;
        const int8_t precedence = (int8_t)hle_r8(m, ioreq + LN_PRI);
        for (int x = 0; x < AUDIO_CHANNELS; x++)
            if (bits & (1u << x)) take_channel(m, x, key, precedence);
        hle_w32(m, ioreq + IO_UNIT, bits);
        hle_w8(m, ioreq + IO_ERROR, 0);
        return true;
    }
    if (m->fatal) return false;
    if (!(hle_r8(m, ioreq + IO_FLAGS) & ADIOF_NOWAIT)) {
        amiga_fatal(m, "audio.device: ADCMD_ALLOCATE would wait or steal a channel; not implemented");
        return false;
    }
    hle_w32(m, ioreq + IO_UNIT, 0);
    hle_w8(m, ioreq + IO_ERROR, (uint8_t)ADIOERR_ALLOCFAILED);
    return false;
}

static bool owns(const AudioChannel *ch, uint16_t key)
{
    return ch->allocated && ch->key == key;
}

// CMD_RESET, CMD_FLUSH, ADCMD_FREE, ADCMD_FINISH and ADCMD_PERVOL act on each
// channel of io_Unit that the key owns; io_Unit becomes those channels.
static void per_channel(Machine *m, uint32_t ioreq, uint16_t command)
{
    const uint32_t unit = hle_r32(m, ioreq + IO_UNIT) & CHANNEL_BITS;
    const uint16_t key = hle_r16(m, ioreq + IOA_ALLOCKEY);
    const uint8_t flags = hle_r8(m, ioreq + IO_FLAGS);
    uint32_t done = 0;
    for (int x = 0; x < AUDIO_CHANNELS && !m->fatal; x++) {
        if (!(unit & (1u << x))) continue;
        AudioChannel *ch = &m->hle.audio.channels[x];
        if (!owns(ch, key)) {
            hle_w8(m, ioreq + IO_ERROR, (uint8_t)ADIOERR_NOALLOCATION);
            continue;
        }
        done |= 1u << x;
        switch (command) {
        case AUD_CMD_RESET:
        case AUD_CMD_FLUSH:
        case ADCMD_FREE:
            stop(m, x);
            abort_all(m, x);
            if (command != AUD_CMD_FLUSH) {
                custom_word(m, aud_reg(x, AUD_PER), 0);
                custom_word(m, aud_reg(x, AUD_VOL), 0);
            }
            if (command == ADCMD_FREE) {
                ch->allocated = 0;
                ch->key = 0;
            }
            break;
        case ADCMD_FINISH:
            if (queued(ch) == 0) break;
            if (flags & ADIOF_SYNCCYCLE) {
                ch->finish_pending = 1;
                chain_next(m, x);
            } else {
                stop(m, x);
                end_write(m, take(ch, 0), WRITE_ABORTED);
                start(m, x);
            }
            break;
        case ADCMD_PERVOL:
            if (flags & ADIOF_SYNCCYCLE) {
                amiga_fatal(m, "audio.device: ADCMD_PERVOL with ADIOF_SYNCCYCLE is not implemented");
                break;
            }
            if (queued(ch) > 0) set_period_volume(m, x, ioreq);
            break;
        default: break;
        }
    }
    hle_w32(m, ioreq + IO_UNIT, done);
}

// CMD_WRITE plays on the lowest channel of io_Unit: queued, and started at
// once when it is the only one. 1 = refused (done), 0 = queued.
static int queue_write(Machine *m, uint32_t ioreq)
{
    const uint32_t unit = hle_r32(m, ioreq + IO_UNIT) & CHANNEL_BITS;
    int x = 0;
    while (x < AUDIO_CHANNELS && !(unit & (1u << x))) x++;
    if (x == AUDIO_CHANNELS || !owns(&m->hle.audio.channels[x], hle_r16(m, ioreq + IOA_ALLOCKEY))) {
        hle_w8(m, ioreq + IO_ERROR, (uint8_t)ADIOERR_NOALLOCATION);
        return 1;
    }
    AudioChannel *ch = &m->hle.audio.channels[x];
    const uint32_t n = queued(ch);
    if (n == (uint32_t)AUDIO_WRITES_MAX) {
        amiga_fatal(m, "audio.device: more than %d writes queued on channel %d", AUDIO_WRITES_MAX, x);
        return -1;
    }
    hle_w32(m, ioreq + IO_UNIT, 1u << x);
    hle_w8(m, ioreq + IO_FLAGS, (uint8_t)(hle_r8(m, ioreq + IO_FLAGS) & ~IOF_QUICK));
    hle_w8(m, ioreq + LN_TYPE, NT_MESSAGE);
    ch->writes[n] = ioreq;
    ch->count = (uint8_t)(n + 1);
    if (n == 0) start(m, x);
    else chain_next(m, x);
    return 0;
}

// ---------------------------------------------------------------------------
// The device.

void hle_audio_build(Machine *m)
{
    hle_make_library(m, HLE_ID_AUDIO);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_AUDIO_BASE);
}

int hle_audio_open(Machine *m, uint32_t ioreq)
{
    hle_w32(m, ioreq + IO_DEVICE, HLE_AUDIO_BASE);
    if (allocate(m, ioreq)) {
        hle_w16(m, HLE_AUDIO_BASE + LIB_OPENCNT, (uint16_t)(hle_r16(m, HLE_AUDIO_BASE + LIB_OPENCNT) + 1));
    } else {
        hle_w32(m, ioreq + IO_DEVICE, 0xFFFFFFFF);
    }
    return (int8_t)hle_r8(m, ioreq + IO_ERROR);
}

int hle_audio_io(Machine *m, uint32_t ioreq)
{
    hle_w8(m, ioreq + IO_ERROR, 0);
    const uint16_t command = hle_r16(m, ioreq + IO_COMMAND);
    switch (command) {
    case ADCMD_ALLOCATE: allocate(m, ioreq); break;
    case AUD_CMD_WRITE: return queue_write(m, ioreq);
    case AUD_CMD_RESET:
    case AUD_CMD_FLUSH:
    case ADCMD_FREE:
    case ADCMD_FINISH:
    case ADCMD_PERVOL: per_channel(m, ioreq, command); break;
    default: amiga_fatal(m, "audio.device command %u is not implemented", (unsigned)command); break;
    }
    return m->fatal ? -1 : 1;
}

int hle_audio_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    case LVO_BEGIN_IO: {
        const uint32_t ioreq = c->a[1];
        if (hle_audio_io(m, ioreq) == 1 && !(hle_r8(m, ioreq + IO_FLAGS) & IOF_QUICK)) hle_reply_msg(m, ioreq);
        return 0;
    }
    case LVO_ABORT_IO:
        hle_audio_abort(m, c->a[1]);
        c->d[0] = 0;
        return 0;
    default: return -1;
    }
}

void hle_audio_abort(Machine *m, uint32_t ioreq)
{
    for (int x = 0; x < AUDIO_CHANNELS; x++) {
        AudioChannel *ch = &m->hle.audio.channels[x];
        const uint32_t n = queued(ch);
        for (uint32_t i = 0; i < n; i++) {
            if (!same_address(ch->writes[i], ioreq)) continue;
            if (i == 0) {
                stop(m, x);
                end_write(m, take(ch, 0), WRITE_ABORTED);
                start(m, x);
                return;
            }
            const uint32_t request = take(ch, i);
            if (i == 1 && ch->next_loaded) {
                // Its sample is in the registers already: the playing write's
                // goes back, unless the write now second can take its place.
                load_sample(m, x, ch->writes[0]);
                ch->next_loaded = 0;
                chain_next(m, x);
            }
            end_write(m, request, WRITE_ABORTED);
            return;
        }
    }
}

// Runs at every block start of the channel: counts the playing write's
// cycles and ends it when they are done. Hot path (every block of every
// playing channel): a few register and request accesses, nothing per sample.
void hle_audio_interrupt(Machine *m, int channel)
{
    if ((unsigned)channel >= (unsigned)AUDIO_CHANNELS) return;
    const int x = channel;
    custom_word(m, INTREQ, int_bit(x));
    AudioChannel *ch = &m->hle.audio.channels[x];
    if (queued(ch) == 0) {
        stop(m, x);
        return;
    }
    const uint32_t cycles = hle_r16(m, ch->writes[0] + IOA_CYCLES);
    const uint32_t old = ch->cycles_done;
    ch->cycles_done = old + 1;
    if (ch->finish_pending) {
        // A first block that has only just begun is not the end of a cycle.
        if (old != 0) finish(m, x);
        else chain_next(m, x);
        return;
    }
    if (cycles == 0) return;  // for ever
    if (ch->cycles_done == cycles) {
        chain_next(m, x);
        return;
    }
    if (ch->cycles_done > cycles) finish(m, x);
}
