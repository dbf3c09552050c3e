// Test harness for the machine core: a zeroed Machine on the heap with the
// CPU glue initialised, 68020 code placed in RAM, vectors pointed at it.
#pragma once

#include "amiga.h"
#include "interp.h"
#include "mem.h"

#include <cstdint>
#include <cstring>
#include <memory>

struct MachineHarness {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine *m = owner.get();

    static constexpr uint32_t ORG = 0x1000;
    static constexpr uint32_t STACK = 0x80000;

    MachineHarness()
    {
        amiga_init(m);
        interp_init(m);
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = STACK;
        m->cpu.pc = ORG;
    }

    void load(uint32_t address, const void *bytes, uint32_t size)
    {
        std::memcpy(mem_ram(m, address), bytes, size);
    }

    void words(uint32_t address, std::initializer_list<uint16_t> ws)
    {
        for (uint16_t w : ws) {
            mem_write16(m, address, w);
            address += 2;
        }
    }

    // Points exception vector n (through VBR 0) at a handler address.
    void vector(unsigned n, uint32_t handler) { mem_write32(m, n * 4, handler); }

    uint32_t long_at(uint32_t address) { return mem_read32(m, address); }
    uint16_t word_at(uint32_t address) { return mem_read16(m, address); }
};
