// The beam scheduler: runs the chips lazily up to a moment in scheduler units
// (7,093,790 per second, 454 per line, 313 lines per frame).
#pragma once

#include <cstdint>

struct Machine;

inline constexpr uint64_t SCHED_LINE_UNITS = 454;
inline constexpr uint64_t SCHED_FRAME_LINES = 313;
inline constexpr uint64_t SCHED_FRAME_UNITS = SCHED_LINE_UNITS * SCHED_FRAME_LINES;  // 142,102

// Line 0-312 of the frame that unit count t falls in.
inline int sched_line(Machine *, uint64_t t) { return (int)((t / SCHED_LINE_UNITS) % SCHED_FRAME_LINES); }
// Horizontal position in colour clocks (0-226) of unit count t.
inline int sched_hpos(Machine *, uint64_t t) { return (int)((t % SCHED_LINE_UNITS) / 2); }

// Runs every chip from `done` up to `until`; nothing when `until` <= `done`
// or a fatal error is latched.
void sched_catch_up(Machine *m, uint64_t until);
