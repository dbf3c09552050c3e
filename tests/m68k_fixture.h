// Test fixture for the interpreter: a flat 16 MB memory, code placed by hand
// (encodings checked with m68k-linux-gnu-as), registers set and read directly.
#pragma once

#include "m68k.h"
#include "m68k_flatmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

class CpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t ORG = 0x1000;
    static constexpr uint32_t STACK = 0x10000;

    void SetUp() override
    {
        flatmem_reset();
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
        flatmem_write32(0, STACK);
        flatmem_write32(4, ORG);
        m68k_pulse_reset();
        m68k_clear_reset_cycles();
    }

    // Places words at `at` (default ORG) and points PC there.
    void code(std::initializer_list<uint16_t> words, uint32_t at = ORG)
    {
        uint32_t a = at;
        for (uint16_t w : words) {
            flatmem_write16(a, w);
            a += 2;
        }
        m68k_set_reg(M68K_REG_PC, at);
    }

    // Executes n instructions and returns the CPU cycles used.
    int step(int n = 1)
    {
        int total = 0;
        for (int i = 0; i < n; i++) total += m68k_execute(1);
        return total;
    }

    uint32_t d(int i) { return m68k_get_reg(M68K_REG_D0 + i); }
    uint32_t a(int i) { return m68k_get_reg(M68K_REG_A0 + i); }
    void set_d(int i, uint32_t v) { m68k_set_reg(M68K_REG_D0 + i, v); }
    void set_a(int i, uint32_t v) { m68k_set_reg(M68K_REG_A0 + i, v); }
    uint32_t pc() { return m68k_get_reg(M68K_REG_PC); }
    uint32_t sr() { return m68k_get_reg(M68K_REG_SR); }
    uint32_t ccr() { return m68k_get_reg(M68K_REG_SR) & 0x1F; }
    void set_sr(uint32_t v) { m68k_set_reg(M68K_REG_SR, v); }
    void set_ccr(uint32_t v) { set_sr((sr() & 0xFF00) | (v & 0x1F)); }
};
