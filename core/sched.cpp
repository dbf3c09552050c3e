// The beam scheduler. Chips run lazily, one line segment at a time, in a fixed
// order: copper, display, CIA timers, audio. Line and frame starts and line
// ends carry the periodic work (VERTB, copper restart, time-of-day counts,
// keyboard delivery, sprite DMA, index pulses).
#include "sched.h"

#include "amiga.h"
#include "cia.h"
#include "copper.h"
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "disk.h"
#include "paula.h"

static void begin_line(Machine *m, int line)
{
    m->copper.cop_x = 0;
    if (line == 0) {
        custom_set_intreq(m, INTF_VERTB);
        copper_restart(m, 1);
        cia_tod_tick(m, CIA_A);
        cia_frame(m);
        denise_begin_frame(m);
        m->frame_count += 1;
    }
    denise_begin_line(m, line);
}

static void end_line(Machine *m)
{
    denise_end_line(m);
    cia_tod_tick(m, CIA_B);  // horizontal sync
    disk_line(m);
}

uint64_t sched_horizon(Machine *m)
{
    uint64_t now = m->done;
    uint64_t line_start = now / SCHED_LINE_UNITS * SCHED_LINE_UNITS;
    m->watch_lo = m->watch_hi = 0;
    // Caught up to a line's first unit, the line has not begun yet (its start
    // work runs with the first unit past it).
    if (now == line_start) return now + 1;
    uint64_t until = line_start + SCHED_LINE_UNITS;
    int line = (int)((line_start / SCHED_LINE_UNITS) % SCHED_FRAME_LINES);
    // Positions on the line: the chips act at the start of a colour clock.
    int h = copper_due(m, line, &m->watch_lo, &m->watch_hi), fetch = denise_due(m);
    if (fetch < h) h = fetch;
    if (h != INT32_MAX) {
        uint64_t t = line_start + 2 * (uint64_t)h;
        if (t < until) until = t;
    }
    uint64_t cia = cia_due(m);
    if (cia != UINT64_MAX && now + cia < until) until = now + cia;
    uint64_t audio = paula_due(m);
    if (audio != UINT64_MAX && audio < SCHED_LINE_UNITS) {
        // Colour clocks carried: the event's clock is reached this many units later.
        uint64_t t = now + 2 * audio - m->paula.cc_carry;
        if (t < until) until = t;
    }
    return until > now ? until : now + 1;
}

// Hot path: called before every CPU instruction; when the chips are already
// up to date it costs one comparison.
void sched_catch_up(Machine *m, uint64_t until)
{
    while (m->done < until && !m->fatal) {
        uint64_t line_start = m->done / SCHED_LINE_UNITS * SCHED_LINE_UNITS;
        uint64_t line_end = line_start + SCHED_LINE_UNITS;
        uint64_t seg_end = until < line_end ? until : line_end;
        int h = (int)((seg_end - line_start) / 2);
        int line = (int)((line_start / SCHED_LINE_UNITS) % SCHED_FRAME_LINES);
        if (m->done == line_start) begin_line(m, line);

        copper_run(m, line, h);
        denise_render_to(m, h);
        uint64_t units = seg_end - m->done;
        cia_run(m, units);
        m->paula.cc_carry += units;
        paula_audio_run(m, m->paula.cc_carry / 2);
        m->paula.cc_carry %= 2;
        m->done = seg_end;

        if (until >= line_end) end_line(m);
    }
}
