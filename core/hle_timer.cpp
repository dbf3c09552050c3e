// timer.device. TR_ADDREQUEST requests wait in a queue of HLE_TIMER_MAX
// entries in HleState, each with its deadline in scheduler units; the
// vertical-blank server replies those whose deadline has come, so every
// delay ends at the first vertical blank at or after it. The system time is
// dos's: one tick of 1/50 s per frame, counted from the boot volume's date.
// The E clock is the scheduler's time in ticks of 10 units.
#include "hle_timer.h"

#include "amiga.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "interp.h"

namespace {

enum : uint32_t {
    LVO_BEGIN_IO = 30,
    LVO_ABORT_IO = 36,
    LVO_ADD_TIME = 42,
    LVO_SUB_TIME = 48,
    LVO_CMP_TIME = 54,
    LVO_READ_ECLOCK = 60,
    LVO_GET_SYS_TIME = 66,
};

constexpr int64_t MICROS_PER_SECOND = 1000000;
// One microsecond is 709,379 / 100,000 scheduler units.
constexpr uint64_t UNITS_PER_STEP = 709379;
constexpr uint64_t MICROS_PER_STEP = 100000;

uint64_t saturating_add(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Microseconds as scheduler units, rounded down. Split at whole steps so
// that no timeval (up to 2^32 seconds) overflows.
uint64_t micros_to_units(uint64_t micros)
{
    return micros / MICROS_PER_STEP * UNITS_PER_STEP + micros % MICROS_PER_STEP * UNITS_PER_STEP / MICROS_PER_STEP;
}

uint64_t eclock_to_units(uint64_t ticks)
{
    return ticks > UINT64_MAX / CIA_UNITS_PER_TICK ? UINT64_MAX : ticks * CIA_UNITS_PER_TICK;
}

// A timeval as microseconds, and as the E-clock count the E-clock units
// keep in it (tv_secs the high half).
uint64_t timeval_micros(Machine *m, uint32_t tv)
{
    return (uint64_t)hle_r32(m, tv + TV_SECS) * MICROS_PER_SECOND + hle_r32(m, tv + TV_MICRO);
}

uint64_t timeval_eclock(Machine *m, uint32_t tv)
{
    return (uint64_t)hle_r32(m, tv + TV_SECS) << 32 | hle_r32(m, tv + TV_MICRO);
}

void put_system_time(Machine *m, uint32_t tv)
{
    uint32_t seconds = 0, micros = 0;
    hle_dos_time(m, &seconds, &micros);
    hle_w32(m, tv + TV_SECS, seconds);
    hle_w32(m, tv + TV_MICRO, micros);
}

uint64_t system_micros(Machine *m)
{
    uint32_t seconds = 0, micros = 0;
    hle_dos_time(m, &seconds, &micros);
    return (uint64_t)seconds * MICROS_PER_SECOND + micros;
}

// When the request is due, in scheduler units. io_Unit holds the unit
// OpenDevice accepted; anything else a game wrote there is timed as
// UNIT_MICROHZ.
uint64_t deadline(Machine *m, uint32_t ioreq)
{
    const uint64_t now = amiga_now(m);
    const uint32_t tv = ioreq + TR_TIME;
    const uint32_t unit = hle_r32(m, ioreq + IO_UNIT);
    switch (unit) {
    case UNIT_ECLOCK: return saturating_add(now, eclock_to_units(timeval_eclock(m, tv)));
    case UNIT_WAITECLOCK: {
        uint64_t at = eclock_to_units(timeval_eclock(m, tv));
        return at > now ? at : now;
    }
    case UNIT_WAITUNTIL: {
        uint64_t wanted = timeval_micros(m, tv), time = system_micros(m);
        return time < wanted ? saturating_add(now, micros_to_units(wanted - time)) : now;
    }
    case UNIT_MICROHZ:
    case UNIT_VBLANK: break;
    default:
        amiga_log_once(m, LOG_KEY_TIMER, "timer.device request on unit %u, timed as UNIT_MICROHZ", unit);
        break;
    }
    return saturating_add(now, micros_to_units(timeval_micros(m, tv)));
}

// The queue's length as far as its arrays reach: the count comes from a
// save state like the rest of HleState.
uint32_t queued(const Machine *m)
{
    uint32_t count = m->hle.timer_count;
    return count < (uint32_t)HLE_TIMER_MAX ? count : (uint32_t)HLE_TIMER_MAX;
}

int find(const Machine *m, uint32_t ioreq)
{
    for (uint32_t i = 0; i < queued(m); i++)
        if (m->hle.timer_io[i] == ioreq) return (int)i;
    return -1;
}

// Removes entry i; the last entry moves into its place.
void take(Machine *m, uint32_t i)
{
    HleState *h = &m->hle;
    const uint32_t last = queued(m) - 1;
    h->timer_io[i] = h->timer_io[last];
    h->timer_deadline[i] = h->timer_deadline[last];
    h->timer_io[last] = 0;
    h->timer_deadline[last] = 0;
    h->timer_count = last;
}

// A request sent again while it waits keeps its one place with its new
// deadline: replying it twice would link it into its reply port twice.
int add_request(Machine *m, uint32_t ioreq)
{
    HleState *h = &m->hle;
    const uint64_t at = deadline(m, ioreq);
    int i = find(m, ioreq);
    if (i < 0) {
        const uint32_t count = queued(m);
        if (count == (uint32_t)HLE_TIMER_MAX) {
            amiga_fatal(m, "timer.device: more than %d requests are queued", HLE_TIMER_MAX);
            return -1;
        }
        i = (int)count;
        h->timer_io[i] = ioreq;
        h->timer_count = count + 1;
    }
    h->timer_deadline[i] = at;
    hle_w8(m, ioreq + IO_FLAGS, (uint8_t)(hle_r8(m, ioreq + IO_FLAGS) & ~IOF_QUICK));
    hle_w8(m, ioreq + LN_TYPE, NT_MESSAGE);
    return 0;
}

// dest = dest + micros and seconds, normalised to 0..999,999 microseconds.
void put_sum(Machine *m, uint32_t tv, uint32_t seconds, int64_t micros)
{
    int64_t carry = micros / MICROS_PER_SECOND;
    micros %= MICROS_PER_SECOND;
    if (micros < 0) {
        micros += MICROS_PER_SECOND;
        carry -= 1;
    }
    hle_w32(m, tv + TV_SECS, seconds + (uint32_t)carry);
    hle_w32(m, tv + TV_MICRO, (uint32_t)micros);
}

void add_time(Machine *m, uint32_t dest, uint32_t src, int sign)
{
    const uint32_t ds = hle_r32(m, dest + TV_SECS), ss = hle_r32(m, src + TV_SECS);
    const int64_t du = hle_r32(m, dest + TV_MICRO), su = hle_r32(m, src + TV_MICRO);
    if (sign > 0) put_sum(m, dest, ds + ss, du + su);
    else put_sum(m, dest, ds - ss, du - su);
}

// 0 when equal, -1 when a is later than b, 1 when a is earlier.
int32_t cmp_time(Machine *m, uint32_t a, uint32_t b)
{
    const uint32_t as = hle_r32(m, a + TV_SECS), bs = hle_r32(m, b + TV_SECS);
    const uint32_t au = hle_r32(m, a + TV_MICRO), bu = hle_r32(m, b + TV_MICRO);
    if (as != bs) return as > bs ? -1 : 1;
    if (au != bu) return au > bu ? -1 : 1;
    return 0;
}

void read_eclock(Machine *m, uint32_t ev)
{
    const uint64_t ticks = amiga_now(m) / CIA_UNITS_PER_TICK;
    hle_w32(m, ev + EV_HI, (uint32_t)(ticks >> 32));
    hle_w32(m, ev + EV_LO, (uint32_t)ticks);
    m->cpu.d[0] = TIMER_ECLOCK_HZ;
}

}  // namespace

int hle_timer_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    // A program may call the device's own BeginIO and AbortIO (as the
    // usual link-library BeginIO does) instead of exec's SendIO and AbortIO.
    case LVO_BEGIN_IO: hle_device_begin_io(m, c->a[1], hle_timer_io); return 0;
    case LVO_ABORT_IO:
        hle_timer_abort(m, c->a[1]);
        c->d[0] = 0;
        return 0;
    case LVO_ADD_TIME: add_time(m, c->a[0], c->a[1], 1); return 0;
    case LVO_SUB_TIME: add_time(m, c->a[0], c->a[1], -1); return 0;
    case LVO_CMP_TIME: c->d[0] = (uint32_t)cmp_time(m, c->a[0], c->a[1]); return 0;
    case LVO_READ_ECLOCK: read_eclock(m, c->a[0]); return 0;
    case LVO_GET_SYS_TIME: put_system_time(m, c->a[0]); return 0;
    default: return -1;
    }
}

void hle_timer_build(Machine *m)
{
    hle_make_library(m, HLE_ID_TIMER);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_TIMER_BASE);
}

bool hle_timer_open(Machine *, uint32_t unit)
{
    return unit <= UNIT_WAITECLOCK;
}

int hle_timer_io(Machine *m, uint32_t ioreq)
{
    ioreq &= AMIGA_ADDRESS_MASK;
    hle_w8(m, ioreq + IO_ERROR, 0);
    const uint16_t command = hle_r16(m, ioreq + IO_COMMAND);
    switch (command) {
    case TR_ADDREQUEST: return add_request(m, ioreq);
    case TR_GETSYSTIME: put_system_time(m, ioreq + TR_TIME); return 1;
    default:
        amiga_fatal(m, "timer.device command %u is not implemented", command);
        return -1;
    }
}

void hle_timer_abort(Machine *m, uint32_t ioreq)
{
    ioreq &= AMIGA_ADDRESS_MASK;
    const int i = find(m, ioreq);
    if (i < 0) return;
    take(m, (uint32_t)i);
    hle_w8(m, ioreq + IO_ERROR, (uint8_t)IOERR_ABORTED);
    hle_reply_msg(m, ioreq);
}

void hle_timer_vblank(Machine *m)
{
    const uint64_t now = amiga_now(m);
    for (uint32_t i = 0; i < queued(m);) {
        if (m->hle.timer_deadline[i] > now) {
            i++;
            continue;
        }
        // The last entry has moved into slot i: look at it next.
        const uint32_t ioreq = m->hle.timer_io[i];
        take(m, i);
        hle_reply_msg(m, ioreq);
    }
}
