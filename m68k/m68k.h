// The 68EC020 interpreter: the interface the machine uses.
//
// One global CPU. The machine supplies the memory callbacks below; RAM pages
// may also be handed to the interpreter as host pointers so that ordinary RAM
// accesses skip the callbacks (m68k_map_page). Every address leaving the
// interpreter is masked to 24 bits, as on the 68EC020's address bus.
#pragma once

#include <cstdint>

// Register numbers for m68k_get_reg / m68k_set_reg.
enum M68kRegister {
    M68K_REG_D0 = 0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0 = 8, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC = 16,
    M68K_REG_SR = 17,
    M68K_REG_SP = 18,   // the active stack pointer (same as A7)
    M68K_REG_USP = 19,
    M68K_REG_ISP = 20,
    M68K_REG_MSP = 21,
    M68K_REG_SFC = 22,
    M68K_REG_DFC = 23,
    M68K_REG_VBR = 24,
    M68K_REG_CACR = 25,
    M68K_REG_CAAR = 26,
    M68K_REG_PPC = 27,  // address of the instruction being (or last) executed
    M68K_REG_IR = 28,   // its opcode
    M68K_REG_CPU_TYPE = 29,
};

// Model codes for m68k_set_cpu_type. Only the 68EC020 is implemented.
constexpr unsigned M68K_CPU_TYPE_68EC020 = 3;

// Bits of the stopped word.
constexpr unsigned M68K_STOPPED = 1;  // sitting in STOP until an interrupt
constexpr unsigned M68K_HALTED = 2;   // double fault: nothing more runs
constexpr unsigned M68K_SLICE_END = 4;  // internal: the current slice ends after this instruction

void m68k_init();
void m68k_set_cpu_type(unsigned type);
// Loads ISP and PC from addresses 0 and 4 (through VBR = 0), enters supervisor
// mode with interrupts masked, and sets the pending reset-cycle count.
void m68k_pulse_reset();
// Runs instructions until at least `cycles` CPU cycles have been used (always
// at least one instruction unless stopped or halted) and returns the cycles
// used. A budget of 1 executes exactly one instruction. While stopped or
// halted the whole budget is consumed and nothing runs.
int m68k_execute(int cycles);
// Like m68k_execute, but also ends after `max_insns` instructions, before an
// instruction at a PC in the stop range, after an instruction that set the
// interrupt mask below the watched level, or after m68k_end_slice was
// called. Returns the cycles used; *executed gets the instructions run.
int m68k_run(int cycles, uint32_t max_insns, uint32_t *executed);
// Ends the running slice after the current instruction (from a callback).
void m68k_end_slice();
// Ends slices whose instructions set the interrupt mask below `level`
// (0 turns it off): an interrupt of that level would then be taken.
void m68k_set_mask_watch(unsigned level);
// PCs from `lo` to `hi` - 1 (24-bit addresses) end a slice before the
// instruction there runs.
void m68k_set_stop_range(uint32_t lo, uint32_t hi);
// Inside a slice: the cycles of the instructions finished so far in it
// (without the reset time).
int m68k_slice_cycles();

uint32_t m68k_get_reg(int reg);
// D0-D7 and A0-A6 in one call each way (A7 is set through the stack
// pointer registers).
void m68k_get_data_address(uint32_t d[8], uint32_t a[7]);
void m68k_set_data_address(const uint32_t d[8], const uint32_t a[7]);
void m68k_set_reg(int reg, uint32_t value);

unsigned m68k_get_stopped();

// Cheap reads for the machine's per-instruction checks: the program counter
// and the interrupt mask (SR bits 10-8).
uint32_t m68k_get_pc();
unsigned m68k_get_interrupt_mask();
void m68k_set_stopped(unsigned stopped);

// The opcode being executed (or last executed) and the base CPU cycle count
// of an opcode from the per-opcode table.
unsigned m68k_current_opcode();
unsigned m68k_base_cycles(unsigned opcode);

// Cycles the reset takes; the first m68k_execute after a reset subtracts them
// from its budget unless cleared.
unsigned m68k_reset_cycles();
void m68k_clear_reset_cycles();

// CPU cycles of exception processing for a vector number (0..255).
unsigned m68k_exception_cycles(unsigned vector);

// Optional fast path: the 64 KB page `page` (address bits 23..16) is plain RAM
// at `host` (big-endian bytes as the CPU sees them; reads and writes go there
// directly), or back to the callbacks when host is null.
void m68k_map_page(unsigned page, uint8_t *host);
// Writes to addresses [lo, hi) take the write callbacks even where their
// pages are mapped (reads and instruction fetches stay direct), so the machine
// sees them; so do the other writes to the 4 KB pages the range touches. An
// empty range watches none. Replaces the previous watch.
void m68k_watch_writes(uint32_t lo, uint32_t hi);

// Disassembles the instruction at `pc` into `out` (at most `size` bytes,
// always terminated) using the m68k_read_disassembler_* callbacks; returns its
// length in bytes.
unsigned m68k_disassemble(char *out, unsigned size, uint32_t pc);

// Memory callbacks supplied by the program that links the interpreter.
// Addresses are already masked to 24 bits. Results use the low 8/16/32 bits.
unsigned m68k_read_memory_8(unsigned address);
unsigned m68k_read_memory_16(unsigned address);
unsigned m68k_read_memory_32(unsigned address);
void m68k_write_memory_8(unsigned address, unsigned value);
void m68k_write_memory_16(unsigned address, unsigned value);
void m68k_write_memory_32(unsigned address, unsigned value);
// Side-effect-free reads for the disassembler.
unsigned m68k_read_disassembler_8(unsigned address);
unsigned m68k_read_disassembler_16(unsigned address);
unsigned m68k_read_disassembler_32(unsigned address);
