// A flat 16 MB memory behind the interpreter's callbacks, for tools, tests
// and benchmarks that run 68k code without the machine.
#pragma once

#include <cstdint>

constexpr uint32_t FLATMEM_SIZE = 1u << 24;

// The memory, big-endian as the CPU sees it. Zeroed at program start.
extern uint8_t *flatmem;

// Clears the memory and maps every page into the interpreter's fast path.
void flatmem_reset();
void flatmem_load(uint32_t address, const void *data, uint32_t size);
uint32_t flatmem_read16(uint32_t address);
uint32_t flatmem_read32(uint32_t address);
void flatmem_write16(uint32_t address, uint32_t value);
void flatmem_write32(uint32_t address, uint32_t value);
