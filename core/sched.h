// The beam scheduler: runs the chips lazily up to a moment in scheduler units
// (7,093,790 per second, 454 per line, 313 lines per frame).
#pragma once

#include <cstdint>

struct Machine;

// Runs every chip from `done` up to `until`; nothing when `until` <= `done`.
void sched_catch_up(Machine *m, uint64_t until);
