// Glue between the machine and the 68EC020 interpreter.
#pragma once

#include <cstdint>

struct Machine;

// The CPU's current time in scheduler units; during an instruction, the end
// of that instruction.
uint64_t amiga_now(Machine *m);
