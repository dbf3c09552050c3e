// The 24-bit memory bus: CPU accesses (byte, word, long; big-endian; chip
// registers decoded), the chip-DMA word path, host pointers into RAM and
// block loads from the host.
//
// Map: chip RAM 0x000000-0x1FFFFF (no mirror), CIAs 0xBF0000-0xBFFFFF, slow
// RAM 0xC00000-0xC7FFFF, custom registers 0xDFF000-0xDFFFFF, the operating
// system's trap range 0xF00000-0xF1FFFF; everything else is unmapped. Only the
// low 24 bits of an address count.
#pragma once

#include <cstdint>

#include "amiga.h"

// Chip DMA reaches only chip RAM, a word at a time: every DMA address and
// pointer wraps within it, even.
inline constexpr uint32_t MEM_CHIP_DMA_MASK = AMIGA_CHIP_SIZE - 2;

uint8_t mem_read8(Machine *m, uint32_t address);
uint16_t mem_read16(Machine *m, uint32_t address);
uint32_t mem_read32(Machine *m, uint32_t address);
void mem_write8(Machine *m, uint32_t address, uint8_t value);
void mem_write16(Machine *m, uint32_t address, uint16_t value);
void mem_write32(Machine *m, uint32_t address, uint32_t value);

// Byte accesses for addresses outside RAM: CIAs, custom registers, the trap
// range and unmapped space (a RAM address here counts as unmapped).
uint8_t mem_io_read8(Machine *m, uint32_t address);
void mem_io_write8(Machine *m, uint32_t address, uint8_t value);

// Host pointer to the byte at a chip or slow RAM address, null elsewhere.
uint8_t *mem_ram(Machine *m, uint32_t address);

// Chip DMA: the big-endian word at address & MEM_CHIP_DMA_MASK. Never logs,
// never I/O. Inline: the blit loop and the display fetch make one per word.
inline uint16_t mem_chip16(const Machine *m, uint32_t address)
{
    uint32_t a = address & MEM_CHIP_DMA_MASK;
    return (uint16_t)(m->chip[a] << 8 | m->chip[a + 1]);
}

inline void mem_chip_write16(Machine *m, uint32_t address, uint16_t value)
{
    uint32_t a = address & MEM_CHIP_DMA_MASK;
    m->chip[a] = (uint8_t)(value >> 8);
    m->chip[a + 1] = (uint8_t)value;
}

// Copies host bytes into RAM, decoding each byte's address. Stops at the first
// byte outside RAM with a fatal error (the bytes before it stay written).
// Returns 0 when everything was copied, -1 when it stopped.
int mem_dma_load(Machine *m, uint32_t address, const uint8_t *bytes, uint32_t length);
