// Glue between the machine and the 68EC020 interpreter: register transfer,
// the stepping loop with the machine's stop conditions, cycles to scheduler
// units, the CPU's notion of "now", and interrupt entry.
#pragma once

#include <cstdint>

struct Machine;

// The trap range: a PC here is an operating-system entry point.
inline constexpr uint32_t INTERP_TRAP_START = 0xF00000;
inline constexpr uint32_t INTERP_TRAP_END = 0xF20000;  // exclusive

inline bool interp_in_trap_range(uint32_t pc)
{
    pc &= 0xFFFFFF;
    return pc >= INTERP_TRAP_START && pc < INTERP_TRAP_END;
}

// Full status register from the record's system bits and flag bytes.
uint16_t interp_full_sr(const Machine *m);

// Selects the 68EC020, resets it and maps RAM for direct access. Called on
// every boot and reset.
void interp_init(Machine *m);
// Moves the registers into the interpreter, executes up to `count`
// instructions while `cycles` < `limit`, moves them back; returns the STOP
// state. With count 0 it only transfers.
int interp_run(Machine *m, uint32_t count, uint64_t limit);
// Enters the interrupt of level ipl (1-6): 68020 format-0 frame on the
// supervisor stack, PC from the level's autovector, ends STOP.
void interp_interrupt(Machine *m, int ipl);
// Hook bit of a PC (even RAM addresses only), or -1.
int64_t interp_hook_bit(uint32_t pc);

// The CPU's current time in scheduler units; during an instruction, the end
// of that instruction.
uint64_t amiga_now(Machine *m);
