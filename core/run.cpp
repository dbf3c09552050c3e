// The frame loop: runs the machine until the vertical blank that completes
// the frame has been processed. The CPU runs in batches up to the end of the
// line it stands in; trap-range PCs go to the operating-system dispatcher;
// idle time (STOP, or a system with nothing to run) is skipped a line at a time.
#include "amiga.h"
#include "custom.h"
#include "game.h"
#include "hle.h"
#include "interp.h"
#include "sched.h"

// Dispatches the operating-system entry the PC stands on; an idle system
// skips to the end of the line, unless the call's own work took it further.
static void dispatch(Machine *m, int ipl, uint64_t line_end)
{
    m->cpu.ipl_seen = (uint8_t)ipl;
    if (hle_dispatch(m) && m->cycles < line_end) m->cycles = line_end;
}

static void run_cpu(Machine *m, int ipl, uint64_t line_end)
{
    uint32_t pc = m->cpu.pc & AMIGA_ADDRESS_MASK;
    if (m->hook_count != 0 && interp_hooked(m, pc) && game_hook_run(m, pc)) {
        m->cpu.ipl_seen = (uint8_t)ipl;
        return;
    }
    interp_run(m, 1000, line_end);
}

static void take_interrupt(Machine *m, int ipl, uint64_t line_end)
{
    interp_interrupt(m, ipl);
    if (hle_in_trap_range(m->cpu.pc)) dispatch(m, ipl, line_end);
    else run_cpu(m, ipl, line_end);
}

int amiga_run_frame(Machine *m)
{
    uint32_t target = m->frame_count + 1;
    while ((int32_t)(m->frame_count - target) < 0 && !m->fatal) {
        uint64_t line_end = (m->cycles / SCHED_LINE_UNITS + 1) * SCHED_LINE_UNITS;
        sched_catch_up(m, m->cycles);
        int ipl = custom_ipl(m);
        int mask = interp_mask(m);
        if (m->cpu.halted) {
            // A double fault: nothing runs until a reset, interrupts or not.
            m->cycles = line_end;
        } else if (hle_in_trap_range(m->cpu.pc)) {
            if (ipl > mask) take_interrupt(m, ipl, line_end);
            else dispatch(m, ipl, line_end);
        } else if (m->cpu.stopped) {
            if (ipl <= mask) m->cycles = line_end;
            else take_interrupt(m, ipl, line_end);
        } else if (interp_interrupt_due(ipl, mask, m->cpu.ipl_seen)) {
            take_interrupt(m, ipl, line_end);
        } else {
            run_cpu(m, ipl, line_end);
        }
    }
    sched_catch_up(m, m->cycles);
    if (m->fatal) return (int)m->fatal;
    game_hacks_frame(m);
    return (int)m->fatal;
}
