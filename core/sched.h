// The beam scheduler: runs the chips lazily up to a moment in scheduler units
// (7,093,790 per second, 454 per line, 313 lines per frame).
#pragma once

#include <cstdint>

struct Machine;

inline constexpr uint64_t SCHED_LINE_UNITS = 454;
inline constexpr uint64_t SCHED_FRAME_LINES = 313;
inline constexpr uint64_t SCHED_FRAME_UNITS = SCHED_LINE_UNITS * SCHED_FRAME_LINES;  // 142,102

// The time up to which the CPU may run without the chips being brought up to
// date: the end of the line, or earlier when a chip may raise an interrupt or
// take data from RAM before then. Until that time nothing a chip does can be
// seen by the CPU except through a register access, which catches up itself,
// or through a write to the copper's words read ahead, which the machine's
// watch range (`watch_lo`, `watch_hi`, set here) makes catch up first.
uint64_t sched_horizon(Machine *m);

// Line 0-312 of the frame that unit count t falls in.
inline int sched_line(Machine *, uint64_t t) { return (int)((t / SCHED_LINE_UNITS) % SCHED_FRAME_LINES); }
// Horizontal position in colour clocks (0-226) of unit count t.
inline int sched_hpos(Machine *, uint64_t t) { return (int)((t % SCHED_LINE_UNITS) / 2); }

// Runs every chip from `done` up to `until`; nothing when `until` <= `done`
// or a fatal error is latched.
void sched_catch_up(Machine *m, uint64_t until);
