// The custom-register bus: routes register reads and writes at 0xDFF000-
// 0xDFF1FE to the chip that owns them, keeps the system registers (INTENA,
// INTREQ, DMACON, ADKCON, POTGO), answers the read-only registers without a
// chip of their own, and turns INTENA/INTREQ into the CPU's interrupt level.
#pragma once

#include <cstdint>

struct Machine;

// Register is the offset 0x000-0x1FE (even). Returns the 16-bit value.
int custom_read(Machine *m, uint32_t reg);
// from_copper: the copper makes the write (it decides where a display write
// lands on the line).
void custom_write(Machine *m, uint32_t reg, uint16_t value, int from_copper);
// INTREQ |= bits (bit 15 ignored). Every chip raises its interrupts here.
void custom_set_intreq(Machine *m, uint16_t bits);
// Interrupt level 0-6 from INTENA and INTREQ.
int custom_ipl(Machine *m);
