// The custom-register bus: routes the 256 word registers at 0xDFF000 to their
// chips and keeps INTENA, INTREQ, DMACON, ADKCON and POTGO.
#pragma once

#include <cstdint>

struct Machine;

// `reg` is the even register offset 0x000-0x1FE. The result is the 16-bit value.
int custom_read(Machine *m, uint32_t reg);
// `from_copper` is nonzero for a copper MOVE: a display write then takes
// effect at the copper's position rather than the CPU's.
void custom_write(Machine *m, uint32_t reg, uint16_t value, int from_copper);
