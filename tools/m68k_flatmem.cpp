/*
 * Backs the 68k interpreter's memory callbacks and the tools' own accessors with one static 16 MB
 * array. Words and longs are built from single bytes, high byte first, so odd addresses work on
 * any host. Each byte address is masked to 24 bits, so a long at FFFFFE takes its last two bytes
 * from 0 and 1.
 */
#include "m68k_flatmem.h"

#include "m68k.h"

#include <cstring>

static uint8_t flat_storage[FLATMEM_SIZE];
uint8_t *flatmem = flat_storage;

void flatmem_reset()
{
    std::memset(flat_storage, 0, sizeof flat_storage);
    // 256 pages of 64 KB cover the 16 MB exactly.
    for (unsigned page = 0; page < 256; page++) m68k_map_page(page, flat_storage + page * 0x10000);
}

void flatmem_load(uint32_t address, const void *data, uint32_t size)
{
    const uint8_t *src = static_cast<const uint8_t *>(data);
    for (uint32_t i = 0; i < size; i++) flat_storage[(address + i) & (FLATMEM_SIZE - 1)] = src[i];
}

static uint32_t byte_at(uint32_t a) { return flat_storage[a & (FLATMEM_SIZE - 1)]; }
static void set_byte(uint32_t a, uint32_t v) { flat_storage[a & (FLATMEM_SIZE - 1)] = (uint8_t)v; }

uint32_t flatmem_read16(uint32_t a) { return byte_at(a) << 8 | byte_at(a + 1); }
uint32_t flatmem_read32(uint32_t a) { return flatmem_read16(a) << 16 | flatmem_read16(a + 2); }
// set_byte keeps the low 8 bits, so v needs no masking: 0x1234 stores 12, then 34.
void flatmem_write16(uint32_t a, uint32_t v) { set_byte(a, v >> 8); set_byte(a + 1, v); }
void flatmem_write32(uint32_t a, uint32_t v) { flatmem_write16(a, v >> 16); flatmem_write16(a + 2, v); }

unsigned m68k_read_memory_8(unsigned a) { return byte_at(a); }
unsigned m68k_read_memory_16(unsigned a) { return flatmem_read16(a); }
unsigned m68k_read_memory_32(unsigned a) { return flatmem_read32(a); }
void m68k_write_memory_8(unsigned a, unsigned v) { set_byte(a, v); }
void m68k_write_memory_16(unsigned a, unsigned v) { flatmem_write16(a, v); }
void m68k_write_memory_32(unsigned a, unsigned v) { flatmem_write32(a, v); }
unsigned m68k_read_disassembler_8(unsigned a) { return byte_at(a); }
unsigned m68k_read_disassembler_16(unsigned a) { return flatmem_read16(a); }
unsigned m68k_read_disassembler_32(unsigned a) { return flatmem_read32(a); }
