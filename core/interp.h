// Glue between the machine and the 68EC020 interpreter: register transfer,
// the stepping loop with the machine's stop conditions, cycles to scheduler
// units, the CPU's notion of "now", and interrupt entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct Machine;

// Full status register from the record's system bits and flag bytes.
uint16_t interp_full_sr(const Machine *m);
// Room for interp_register_report's three lines, NUL included.
inline constexpr size_t INTERP_REPORT_MAX = 256;
// The registers as a fatal report shows them, three lines each ending in a
// line feed: "  PC %06X SR %04X  frame %u", then D0-D7 and A0-A7 as
// "  D %08X ..." and "  A %08X ...". Cut to fit `size`, always terminated.
void interp_register_report(const Machine *m, char *out, size_t size);
// Sets the whole status register as a MOVE to SR does: the flags, the
// system bits, and the stack pointers the S and M bits select.
void interp_set_sr(Machine *m, uint16_t sr);
// The interrupt mask I2-I0 of the record's status register.
int interp_mask(const Machine *m);
// A level above the mask is taken only if it was already above it at the
// previous instruction boundary: one more instruction runs after it rises.
// `ipl_seen` is the level seen at that boundary.
inline bool interp_interrupt_due(int ipl, int mask, int ipl_seen)
{
    return ipl > mask && ipl_seen > mask;
}

// Binds the interpreter to the machine, selects the 68EC020 and resets it.
// Called on every boot and reset.
void interp_init(Machine *m);
// Makes `m` the machine the interpreter runs on (its RAM, its callbacks);
// interp_run does it on entry, so machines in one process never run each
// other's memory.
void interp_bind(Machine *m);
// Moves the registers into the interpreter, executes up to `count`
// instructions while `cycles` < `limit`, moves them back; returns the STOP
// state. With count 0 it only transfers. A halted CPU executes nothing.
int interp_run(Machine *m, uint32_t count, uint64_t limit);
// Enters the interrupt of level ipl (1-6): 68020 format-0 frame on the
// supervisor stack (and a throwaway frame when M was set), PC from the
// level's autovector through VBR, ends STOP. A halted CPU stays halted.
void interp_interrupt(Machine *m, int ipl);
// Hook bit of a PC (even RAM addresses only), or -1.
int64_t interp_hook_bit(uint32_t pc);
// Whether a game hook is marked at the PC.
bool interp_hooked(const Machine *m, uint32_t pc);

// The CPU's current time in scheduler units; during an instruction, the end
// of that instruction.
uint64_t amiga_now(Machine *m);
