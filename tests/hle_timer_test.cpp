// timer.device: guest programs on a machine booted as far as DOS send
// requests on every unit and count the vertical blanks until each is
// replied, abort pending requests, and read the system time frame by frame;
// host-driven requests pin each unit's deadline to the scheduler unit; a
// table of vector calls covers the time arithmetic and every fatal message.
#include "booted_dos.h"
#include "guest_blobs.h"
#include "hle_exec.h"
#include "hle_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TIMER = 0xC07444;
constexpr uint64_t FRAME = 142102;  // scheduler units: 313 lines of 454
constexpr uint64_t LINE = 454;

std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// One microsecond is 709,379 / 100,000 scheduler units, one E-clock tick 10.
uint64_t micro_units(uint64_t micros)
{
    return micros * 709379 / 100000;
}

// A VPOSR:VHPOSR long (V8 in bit 16) as units from the start of the frame:
// the earliest unit of that colour clock.
uint64_t beam_units(uint32_t beam)
{
    return ((beam >> 8) & 0x1FF) * LINE + 2 * (beam & 0xFF);
}

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

// ---------------------------------------------------------------------------
// Delays on every unit, counted in vertical blanks.

struct Delay {
    uint32_t unit;
    uint32_t secs, micro;  // the timeval; for units 3 and 4 relative to the time when sent
    uint32_t earlier;      // units 3 and 4: the time is that much before now
};

// The vertical blank, counted from the one after which the requests went
// out, at which the request must be replied: the first whose check comes at
// or after the deadline. The requests went out in [0, sent] units after that
// frame began; the check of blank j comes in [j FRAME, j FRAME + late]. 0
// when that does not settle it.
uint32_t expected_blank(const Delay &d, uint64_t sent, uint64_t late)
{
    const uint64_t ticks = (uint64_t)d.secs << 32 | d.micro;
    uint64_t delay = 0;
    switch (d.unit) {
    case UNIT_ECLOCK: delay = ticks * 10; break;
    case UNIT_WAITECLOCK: delay = d.earlier ? 0 : ticks * 10; break;
    case UNIT_WAITUNTIL: delay = d.earlier ? 0 : micro_units((uint64_t)d.secs * 1000000 + d.micro); break;
    default: delay = micro_units((uint64_t)d.secs * 1000000 + d.micro); break;
    }
    // The E clock read for UNIT_WAITECLOCK counts whole ticks: up to 9 units
    // before the moment it was read.
    const uint64_t earliest = d.unit == UNIT_WAITECLOCK && delay >= 9 ? delay - 9 : delay;
    const uint64_t latest = sent + delay;
    uint32_t first = 1, last = 1;
    while (first * FRAME + late < earliest) first++;
    while (last * FRAME < latest) last++;
    return first == last ? first : 0;
}

struct DelayRun {
    uint32_t start, sent, sent_count, late, opened;
    struct Reply {
        uint32_t blank, wait_io, error, type;
    };
    std::vector<Reply> replies;
};

DelayRun run_delays(BootedDos &h, const std::vector<Delay> &delays, int frames)
{
    h.guest(guest_hle_timer_delays, guest_hle_timer_delays_size);
    uint32_t a = BootedDos::PARAMS;
    h.put32(a, (uint32_t)delays.size());
    for (const Delay &d : delays) {
        h.put32(a + 4, d.unit), h.put32(a + 8, d.secs), h.put32(a + 12, d.micro), h.put32(a + 16, d.earlier);
        a += 16;
    }
    h.run(frames);
    DelayRun out{h.r(1), h.r(2), h.r(3), h.r(4), h.r(5), {}};
    for (size_t i = 0; i < delays.size(); i++)
        out.replies.push_back({h.r(8 + 4 * (int)i), h.r(9 + 4 * (int)i), h.r(10 + 4 * (int)i), h.r(11 + 4 * (int)i)});
    return out;
}

TEST(TimerDelay, EveryUnitRepliesAtTheFirstVerticalBlankAtOrAfterTheDeadline)
{
    // Two runs of at most 16 requests (the queue holds 16). Units 0 and 1
    // count microseconds, 2 E-clock ticks; 3 and 4 wait for a system time or
    // an E-clock count, here taken from GetSysTime and ReadEClock when sent.
    // A second of microseconds ends 0.08 frames before the 50th blank: a
    // frame is a little longer than 1/50 s.
    const std::vector<std::vector<Delay>> runs = {
        {
            {UNIT_MICROHZ, 0, 0, 0},
            {UNIT_MICROHZ, 0, 1, 0},
            {UNIT_MICROHZ, 0, 10000, 0},
            {UNIT_MICROHZ, 0, 30000, 0},
            {UNIT_MICROHZ, 1, 0, 0},
            {UNIT_MICROHZ, 1, 500000, 0},
            {UNIT_VBLANK, 0, 0, 0},
            {UNIT_VBLANK, 0, 1, 0},
            {UNIT_VBLANK, 0, 15000, 0},  // the same blank as 10 ms on UNIT_MICROHZ
            {UNIT_VBLANK, 0, 50000, 0},
            {UNIT_ECLOCK, 0, 0, 0},
            {UNIT_ECLOCK, 0, 1, 0},
            {UNIT_ECLOCK, 0, 7000, 0},
            {UNIT_ECLOCK, 0, 20000, 0},
            {UNIT_ECLOCK, 0, 709379, 0},
            {UNIT_WAITUNTIL, 0, 0, 0},
        },
        {
            {UNIT_WAITUNTIL, 1, 0, 1},
            {UNIT_WAITUNTIL, 0, 1, 0},
            {UNIT_WAITUNTIL, 0, 10000, 0},
            {UNIT_WAITUNTIL, 0, 30000, 0},
            {UNIT_WAITUNTIL, 1, 0, 0},
            {UNIT_WAITECLOCK, 0, 0, 0},
            {UNIT_WAITECLOCK, 0, 1000, 1},
            {UNIT_WAITECLOCK, 0, 1, 0},
            {UNIT_WAITECLOCK, 0, 7000, 0},
            {UNIT_WAITECLOCK, 0, 20000, 0},
            {UNIT_WAITECLOCK, 0, 709379, 0},
        },
    };
    for (const std::vector<Delay> &delays : runs) {
        BootedDos h;
        const DelayRun run = run_delays(h, delays, 90);
        ASSERT_EQ(run.sent_count, run.start) << "every request went out in the frame of the start";
        EXPECT_EQ(run.opened, 0u);
        EXPECT_EQ((size_t)h.word_at(TIMER + LIB_OPENCNT), delays.size());
        const uint64_t sent = beam_units(run.sent) + 1, late = beam_units(run.late) + 1;
        ASSERT_LT(sent, 4 * LINE);
        ASSERT_LT(late, 4 * LINE);
        for (size_t i = 0; i < delays.size(); i++) {
            const Delay &d = delays[i];
            SCOPED_TRACE(testing::Message() << "unit " << d.unit << " {" << d.secs << ", " << d.micro << "}"
                                            << (d.earlier ? " earlier" : ""));
            const uint32_t blank = expected_blank(d, sent, late);
            ASSERT_NE(blank, 0u) << "too close to a vertical blank to tell: sent by unit " << sent
                                 << ", checked by unit " << late << " of the frame";
            EXPECT_EQ(run.replies[i].blank - run.start, blank);
            EXPECT_EQ(run.replies[i].wait_io, 0u);
            EXPECT_EQ(run.replies[i].error, 0u);
            EXPECT_EQ(run.replies[i].type, NT_REPLYMSG);
        }
        EXPECT_EQ(h.m->hle.timer_count, 0u);
    }
}

TEST(TimerDelay, ASeventeenthPendingRequestStopsTheMachine)
{
    BootedDos h;
    h.guest(guest_hle_timer_delays, guest_hle_timer_delays_size);
    h.put32(BootedDos::PARAMS, 17);
    for (uint32_t i = 0; i < 17; i++) {
        h.put32(BootedDos::PARAMS + 4 + 16 * i, UNIT_VBLANK);
        h.put32(BootedDos::PARAMS + 8 + 16 * i, 1);
    }
    EXPECT_EQ(h.run_fatal(), "timer.device: more than 16 requests are queued");
    EXPECT_EQ(h.m->hle.timer_count, 16u);
}

// ---------------------------------------------------------------------------
// Deadlines to the unit, driven by the host: a request sent at a known
// time is not replied by a vertical blank one unit before its deadline and
// is replied by one at it.

struct Deadline {
    const char *what;
    uint32_t unit, secs, micro;
    uint64_t after;  // the deadline, in units after the send; NEVER: beyond any time
};
constexpr uint64_t NEVER = UINT64_MAX;

TEST(TimerDeadline, EachUnitsTimevalBecomesItsDeadlineInSchedulerUnits)
{
    // The send happens at T; E-clock counts and system times are relative to
    // it as the rows say (filled in below).
    constexpr uint64_t T = 5000000123;
    constexpr uint64_t TICK = T / 10;  // the E clock at T
    const Deadline rows[] = {
        {"no time at all", UNIT_MICROHZ, 0, 0, 0},
        {"1 us: 7.09 units, rounded down", UNIT_MICROHZ, 0, 1, 7},
        {"999,999 us", UNIT_MICROHZ, 0, 999999, 7093782},
        {"one second", UNIT_MICROHZ, 1, 0, 7093790},
        {"1/50 s on the vertical-blank unit", UNIT_VBLANK, 0, 20000, 141875},
        {"the longest timeval", UNIT_VBLANK, 0xFFFFFFFF, 999999, 30467596054691832},
        {"5 E-clock ticks", UNIT_ECLOCK, 0, 5, 50},
        {"tv_secs is the count's high half", UNIT_ECLOCK, 1, 0, 42949672960},
        {"a count past 64 bits of units", UNIT_ECLOCK, 0xFFFFFFFF, 0xFFFFFFFF, NEVER},
        {"an E-clock count just passed", UNIT_WAITECLOCK, 0, (uint32_t)(TICK - 1), 0},
        {"the E-clock count of now", UNIT_WAITECLOCK, 0, (uint32_t)TICK, 0},
        {"an E-clock count 100 ticks ahead", UNIT_WAITECLOCK, 0, (uint32_t)(TICK + 100), (TICK + 100) * 10 - T},
        {"a count with a high half", UNIT_WAITECLOCK, 1, 0, 42949672960 - T},
        {"a system time a second ago", UNIT_WAITUNTIL, 0xFFFFFFFF, 0, 0},
        {"the system time of now", UNIT_WAITUNTIL, 0, 0, 0},
        {"1 us ahead", UNIT_WAITUNTIL, 0, 1, 7},
        {"half a second ahead", UNIT_WAITUNTIL, 0, 500000, 3546895},
    };
    for (const Deadline &row : rows) {
        SCOPED_TRACE(row.what);
        BootedDos h;
        const uint32_t port = h.port(BootedDos::DATA, 20), io = BootedDos::DATA + 0x100;
        h.put32(io + MN_REPLYPORT, port);
        h.put32(io + IO_DEVICE, TIMER);
        h.put32(io + IO_UNIT, row.unit);
        h.put16(io + IO_COMMAND, TR_ADDREQUEST);
        h.put8(io + IO_FLAGS, IOF_QUICK | 0x80);
        h.put8(io + IO_ERROR, 0x55);
        uint32_t secs = row.secs, micro = row.micro;
        if (row.unit == UNIT_WAITUNTIL) {
            // Relative to the system time, the row's seconds signed.
            uint32_t now_secs = 0, now_micros = 0;
            hle_dos_time(h.m, &now_secs, &now_micros);
            const int64_t wanted = (int64_t)now_secs * 1000000 + now_micros + (int64_t)(int32_t)row.secs * 1000000 + micro;
            secs = (uint32_t)(wanted / 1000000), micro = (uint32_t)(wanted % 1000000);
        }
        h.put32(io + TR_TIME + TV_SECS, secs);
        h.put32(io + TR_TIME + TV_MICRO, micro);

        h.m->cycles = T;
        ASSERT_EQ(hle_begin_io(h.m, io), 0) << "queued";
        EXPECT_EQ(h.byte_at(io + IO_FLAGS), 0x80) << "IOF_QUICK cleared";
        EXPECT_EQ(h.byte_at(io + LN_TYPE), NT_MESSAGE);
        EXPECT_EQ(h.byte_at(io + IO_ERROR), 0);

        const uint64_t due = row.after == NEVER ? NEVER : T + row.after;
        h.m->cycles = due == NEVER ? T + (1ull << 62) : due - 1;
        hle_timer_vblank(h.m);
        EXPECT_EQ(h.byte_at(io + LN_TYPE), NT_MESSAGE) << "not yet";
        EXPECT_TRUE(h.messages(port).empty());
        if (due == NEVER) continue;
        h.m->cycles = due;
        hle_timer_vblank(h.m);
        EXPECT_EQ(h.byte_at(io + LN_TYPE), NT_REPLYMSG) << "due";
        EXPECT_EQ(h.messages(port), std::vector<uint32_t>{io});
        EXPECT_NE(h.long_at(h.process() + TC_SIGRECVD) & 1u << 20, 0u) << "the reply port's signal";
        EXPECT_EQ(h.m->hle.timer_count, 0u);
        EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    }
}

TEST(TimerDeadline, AnIoUnitOpenDeviceNeverGivesIsTimedAsMicrohzAndLoggedOnce)
{
    BootedDos h;
    h.m->log_fn = capture;
    log_lines.clear();
    const uint32_t port = h.port(BootedDos::DATA, 20);
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t io = BootedDos::DATA + 0x100 + 0x40 * i;
        h.put32(io + MN_REPLYPORT, port);
        h.put32(io + IO_DEVICE, TIMER);
        h.put32(io + IO_UNIT, 7);
        h.put16(io + IO_COMMAND, TR_ADDREQUEST);
        h.put32(io + TR_TIME + TV_MICRO, 1);
        h.m->cycles = 1000;
        ASSERT_EQ(hle_begin_io(h.m, io), 0);
    }
    h.m->cycles = 1006;
    hle_timer_vblank(h.m);
    EXPECT_TRUE(h.messages(port).empty());
    h.m->cycles = 1007;
    hle_timer_vblank(h.m);
    EXPECT_EQ(h.messages(port).size(), 2u);
    EXPECT_EQ(std::count(log_lines.begin(), log_lines.end(), "timer.device request on unit 7, timed as UNIT_MICROHZ"),
              1);
}

// The device's own BeginIO and AbortIO vectors do what exec's SendIO and
// AbortIO do: a request done at once is replied, a delay is queued until it
// is due or aborted.
TEST(TimerVectors, BeginIoAndAbortIoOfTheDeviceItself)
{
    BootedDos h;
    const uint32_t port = h.port(BootedDos::DATA, 20);
    const uint32_t now = BootedDos::DATA + 0x100, delay = BootedDos::DATA + 0x140;
    for (uint32_t io : {now, delay}) {
        h.put32(io + MN_REPLYPORT, port);
        h.put32(io + IO_DEVICE, TIMER);
        h.put32(io + IO_UNIT, 0);
    }
    h.put16(now + IO_COMMAND, TR_GETSYSTIME);
    h.m->cpu.a[1] = now;
    ASSERT_TRUE(h.call(19, 30)) << h.m->fatal_msg;
    EXPECT_EQ(h.messages(port), std::vector<uint32_t>{now});
    hle_remove(h.m, now);

    h.put16(delay + IO_COMMAND, TR_ADDREQUEST);
    h.put32(delay + TR_TIME + TV_SECS, 10);
    h.m->cpu.a[1] = delay;
    ASSERT_TRUE(h.call(19, 30)) << h.m->fatal_msg;
    EXPECT_TRUE(h.messages(port).empty());
    EXPECT_EQ(h.m->hle.timer_count, 1u);
    h.m->cpu.d[0] = 0x12345678;
    ASSERT_TRUE(h.call(19, 36)) << h.m->fatal_msg;
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.messages(port), std::vector<uint32_t>{delay});
    EXPECT_EQ((int8_t)h.byte_at(delay + IO_ERROR), IOERR_ABORTED);
    EXPECT_EQ(h.m->hle.timer_count, 0u);
}

TEST(TimerDeadline, ARequestSentAgainWhilePendingKeepsOnePlaceWithItsNewDeadline)
{
    BootedDos h;
    const uint32_t port = h.port(BootedDos::DATA, 20), io = BootedDos::DATA + 0x100;
    h.put32(io + MN_REPLYPORT, port);
    h.put32(io + IO_DEVICE, TIMER);
    h.put32(io + IO_UNIT, UNIT_ECLOCK);
    h.put16(io + IO_COMMAND, TR_ADDREQUEST);
    h.put32(io + TR_TIME + TV_MICRO, 100);
    h.m->cycles = 1000;
    ASSERT_EQ(hle_begin_io(h.m, io), 0);
    h.m->cycles = 1500;
    ASSERT_EQ(hle_begin_io(h.m, io), 0);
    EXPECT_EQ(h.m->hle.timer_count, 1u);
    h.m->cycles = 2499;
    hle_timer_vblank(h.m);
    EXPECT_TRUE(h.messages(port).empty()) << "the first deadline, 2000, is gone";
    h.m->cycles = 2500;
    hle_timer_vblank(h.m);
    EXPECT_EQ(h.messages(port), std::vector<uint32_t>{io}) << "replied once";
}

TEST(TimerDeadline, AQueueCountFromADamagedStateIsBoundedByTheQueue)
{
    BootedDos h;
    const uint32_t port = h.port(BootedDos::DATA, 20);
    for (uint32_t i = 0; i < (uint32_t)HLE_TIMER_MAX; i++) {
        const uint32_t io = BootedDos::DATA + 0x100 + 0x40 * i;
        h.put32(io + MN_REPLYPORT, port);
        h.m->hle.timer_io[i] = io;
        h.m->hle.timer_deadline[i] = i < 2 ? 0 : NEVER;
    }
    h.m->hle.timer_count = 0x7FFFFFFF;
    hle_timer_vblank(h.m);
    EXPECT_EQ(h.messages(port).size(), 2u);
    EXPECT_EQ(h.m->hle.timer_count, 14u);
    h.m->hle.timer_count = 1000;
    const uint32_t io = BootedDos::DATA + 0x800;
    h.put32(io + IO_DEVICE, TIMER);
    h.put16(io + IO_COMMAND, TR_ADDREQUEST);
    EXPECT_EQ(hle_begin_io(h.m, io), -1);
    EXPECT_STREQ(h.m->fatal_msg, "timer.device: more than 16 requests are queued");
}

// ---------------------------------------------------------------------------
// AbortIO.

TEST(TimerAbort, AnAbortedRequestIsRepliedAtOnceWithIoerrAbortedAndTheOthersRunOn)
{
    BootedDos h;
    h.guest(guest_hle_timer_abort, guest_hle_timer_abort_size);
    h.run(10);
    const uint32_t aborted = (uint32_t)(int32_t)IOERR_ABORTED;
    EXPECT_EQ(h.r(0), 0u) << "AbortIO's D0";
    EXPECT_EQ(h.r(1), aborted) << "WaitIO of the aborted request";
    EXPECT_EQ(h.r(2), 0xFEu) << "its io_Error";
    EXPECT_EQ(h.r(3), NT_REPLYMSG);
    EXPECT_EQ(h.r(4), 0u) << "no vertical blank passed: WaitIO returned at once";
    EXPECT_EQ(h.r(5), 0u) << "the third request still pending";
    EXPECT_EQ(h.r(6), 0u) << "the second request completes normally";
    EXPECT_EQ(h.r(7), 2u) << "30 ms after the frame began: at the second blank";
    EXPECT_EQ(h.r(8), 0u) << "the third request is still pending after it";
    EXPECT_EQ(h.r(9), aborted) << "and then aborted";
    EXPECT_EQ(h.r(10), 0u) << "AbortIO of a replied request leaves its io_Error";
    EXPECT_EQ(h.r(11), NT_REPLYMSG);
    EXPECT_EQ(h.r(12), 0u) << "and replies nothing";
    EXPECT_EQ(h.r(13), 0u) << "DoIO of a 1 us request";
    EXPECT_EQ(h.r(14), 1u) << "returns after the next vertical blank";
    EXPECT_EQ(h.r(15), NT_REPLYMSG);
    EXPECT_EQ(h.r(16), 0u) << "taken off the reply port";
    EXPECT_EQ(h.m->hle.timer_count, 0u);
}

// ---------------------------------------------------------------------------
// The system time.

TEST(TimerSystemTime, OneTickAFrameAndTheSameTimeAsDos)
{
    // A boot date 49 ticks into a second, so the first frames cross into the
    // next second.
    BootedDos h(AdfDate{5000, 600, 49});
    h.guest(guest_hle_timer_systime, guest_hle_timer_systime_size);
    h.run(70);
    EXPECT_EQ(h.r(0), 0u) << "OpenDevice";
    EXPECT_EQ(h.r(1), 0u) << "DoIO";
    EXPECT_EQ(h.r(2), 0u) << "io_Error";
    const uint64_t ticks = (uint64_t)h.r(5) * 4320000 + (uint64_t)h.r(6) * 3000 + h.r(7);
    EXPECT_EQ(h.r(3), ticks / 50) << "TR_GETSYSTIME seconds";
    EXPECT_EQ(h.r(4), ticks % 50 * 20000) << "TR_GETSYSTIME microseconds";
    EXPECT_EQ(h.r(9), h.r(3)) << "GetSysTime in the same frame";
    EXPECT_EQ(h.r(10), h.r(4));
    for (int i = 1; i <= 60; i++) {
        SCOPED_TRACE(i);
        const int at = 8 + 3 * i;
        EXPECT_EQ(h.r(at) - h.r(at - 3), 1u) << "one vertical blank between samples";
        const uint64_t before = (uint64_t)h.r(at - 2) * 1000000 + h.r(at - 1);
        const uint64_t now = (uint64_t)h.r(at + 1) * 1000000 + h.r(at + 2);
        EXPECT_EQ(now - before, 20000u);
        EXPECT_LT(h.r(at + 2), 1000000u);
    }
}

TEST(TimerSystemTime, ReadEClockCountsTenUnitsATickInSixtyFourBits)
{
    for (uint64_t t : {0ull, 9ull, 10ull, 123456789ull, 0x123456789ABCDull}) {
        SCOPED_TRACE(t);
        BootedDos h;
        h.m->cycles = t;
        h.m->cpu.a[0] = BootedDos::DATA;
        h.m->cpu.a[6] = TIMER;
        ASSERT_TRUE(h.call(HLE_ID_TIMER, 60)) << h.m->fatal_msg;
        EXPECT_EQ(h.m->cpu.d[0], 709379u);
        EXPECT_EQ(h.long_at(BootedDos::DATA + EV_HI), (uint32_t)(t / 10 >> 32));
        EXPECT_EQ(h.long_at(BootedDos::DATA + EV_LO), (uint32_t)(t / 10));
    }
}

// ---------------------------------------------------------------------------
// Vector calls from a guest: the time arithmetic and the fatal ones.

struct Call {
    uint32_t base;
    int32_t lvo;
    uint32_t d0, d1, a0, a1;
};

// Writes the calls for hle_timer_calls and loads it.
void calls(BootedDos &h, const std::vector<Call> &list)
{
    h.guest(guest_hle_timer_calls, guest_hle_timer_calls_size);
    uint32_t a = BootedDos::PARAMS;
    for (const Call &c : list) {
        for (uint32_t v : {c.base, (uint32_t)c.lvo, c.d0, c.d1, c.a0, c.a1}) h.put32(a, v), a += 4;
    }
    h.put32(a, 0);
}

uint32_t result(BootedDos &h, int call, int reg)
{
    return h.long_at(BootedDos::RESULTS + 52 * (uint32_t)call + 4 * (uint32_t)reg);
}

constexpr uint32_t MARKS[9] = {0xD2D2D2D2, 0xD3D3D3D3, 0xD4D4D4D4, 0xD5D5D5D5, 0xD6D6D6D6,
                               0xD7D7D7D7, 0xA2A2A2A2, 0xA3A3A3A3, 0xA4A4A4A4};

void expect_marks(BootedDos &h, int call)
{
    for (int i = 0; i < 6; i++) EXPECT_EQ(result(h, call, 2 + i), MARKS[i]) << "D" << 2 + i;
    for (int i = 0; i < 3; i++) EXPECT_EQ(result(h, call, 10 + i), MARKS[6 + i]) << "A" << 2 + i;
}

struct TimeCase {
    int32_t lvo;  // AddTime, SubTime or CmpTime
    uint32_t dest_secs, dest_micro, src_secs, src_micro;
    uint32_t secs, micro;  // dest afterwards
    int32_t d0;            // CmpTime's result
};

TEST(TimerVectors, AddTimeSubTimeAndCmpTime)
{
    constexpr int32_t ADD = -42, SUB = -48, CMP = -54;
    const TimeCase cases[] = {
        {ADD, 1, 999999, 0, 1, 2, 0, 0},
        {ADD, 0, 500000, 0, 600000, 1, 100000, 0},
        {ADD, 0xFFFFFFFF, 999999, 0, 1, 0, 0, 0},  // seconds wrap
        {ADD, 3, 2500000, 0, 0, 5, 500000, 0},     // more than a second of microseconds
        {ADD, 0, 0, 0, 0, 0, 0, 0},
        {SUB, 2, 0, 0, 1, 1, 999999, 0},
        {SUB, 5, 100, 2, 200, 2, 999900, 0},
        {SUB, 10, 5, 3, 5, 7, 0, 0},
        {SUB, 1, 0, 2, 0, 0xFFFFFFFF, 0, 0},
        {SUB, 0, 0, 0, 1, 0xFFFFFFFF, 999999, 0},
        {CMP, 1, 0, 0, 999999, 1, 0, -1},  // the first is later
        {CMP, 0, 999999, 1, 0, 0, 999999, 1},
        {CMP, 5, 5, 5, 5, 5, 5, 0},
        {CMP, 5, 6, 5, 5, 5, 6, -1},
        {CMP, 5, 4, 5, 5, 5, 4, 1},
        {CMP, 0x80000000, 0, 1, 0, 0x80000000, 0, -1},  // seconds compare unsigned
        {CMP, 1, 0x80000000, 1, 1, 1, 0x80000000, -1},  // and so do microseconds
    };
    BootedDos h;
    std::vector<Call> list;
    for (size_t i = 0; i < std::size(cases); i++) {
        const TimeCase &c = cases[i];
        const uint32_t dest = BootedDos::DATA + 16 * (uint32_t)i, src = dest + 8;
        h.put32(dest, c.dest_secs), h.put32(dest + 4, c.dest_micro);
        h.put32(src, c.src_secs), h.put32(src + 4, c.src_micro);
        list.push_back({TIMER, c.lvo, 0x12345678, 0x9ABCDEF0, dest, src});
    }
    calls(h, list);
    h.run();
    for (size_t i = 0; i < std::size(cases); i++) {
        const TimeCase &c = cases[i];
        SCOPED_TRACE(testing::Message() << "LVO " << c.lvo << " {" << c.dest_secs << ", " << c.dest_micro << "}, {"
                                        << c.src_secs << ", " << c.src_micro << "}");
        const uint32_t dest = BootedDos::DATA + 16 * (uint32_t)i, src = dest + 8;
        EXPECT_EQ(h.long_at(dest), c.secs);
        EXPECT_EQ(h.long_at(dest + 4), c.micro);
        EXPECT_EQ(h.long_at(src), c.src_secs) << "the source is left alone";
        EXPECT_EQ(h.long_at(src + 4), c.src_micro);
        EXPECT_EQ(result(h, (int)i, 0), c.lvo == CMP ? (uint32_t)c.d0 : 0x12345678u) << "D0";
        EXPECT_EQ(result(h, (int)i, 1), 0x9ABCDEF0u) << "D1";
        EXPECT_EQ(result(h, (int)i, 8), dest) << "A0";
        EXPECT_EQ(result(h, (int)i, 9), src) << "A1";
        expect_marks(h, (int)i);
    }
}

TEST(TimerVectors, CallsThatStopTheMachine)
{
    constexpr uint32_t EXEC = HLE_EXEC_BASE, IO = BootedDos::DATA + 0x100;
    struct Case {
        Call call;
        uint16_t command;  // of the request at IO
        const char *message;  // "%s" takes the call's return address
    } cases[] = {
        {{TIMER, -30, 0, 0, 0, IO}, 0, "timer.device command 0 is not implemented"},  // the device's BeginIO
        {{TIMER, -6, 0, 0, 0, IO}, 0, "timer.device LVO -6 (0x006) is not implemented, called from %s"},
        {{EXEC, -456, 0, 0, 0, IO}, 11, "timer.device command 11 is not implemented"},  // TR_SETSYSTIME
        {{EXEC, -462, 0, 0, 0, IO}, 0, "timer.device command 0 is not implemented"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        BootedDos h;
        h.put32(IO + IO_DEVICE, TIMER);
        h.put16(IO + IO_COMMAND, c.command);
        calls(h, {c.call});
        std::string expected = c.message;
        const size_t at = expected.find("%s");
        if (at != std::string::npos) expected.replace(at, 2, hex(h.entry(0)));
        EXPECT_EQ(h.run_fatal(), expected);
    }
}

}  // namespace
