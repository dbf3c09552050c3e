// The memory bus. RAM is reached with one range test and a direct array
// access; everything else goes through the byte decoder, which first brings
// the chips up to the CPU's time so that register reads see the beam, timers
// and DMA engines exactly as they stand.
#include "mem.h"

#include "amiga.h"
#include "cia.h"
#include "custom.h"
#include "custom_regs.h"
#include "hle.h"
#include "interp.h"
#include "sched.h"

static constexpr uint32_t CIA_PAGE = 0xBF;          // address bits 23-16 of the CIAs
static constexpr uint32_t CIA_A_DESELECT = 1 << 12; // odd addresses: CIA-A unless bit 12
static constexpr uint32_t CIA_B_DESELECT = 1 << 13; // even addresses: CIA-B unless bit 13
static constexpr uint32_t CUSTOM_PAGE = CUSTOM_BASE >> 12;
static constexpr uint32_t SLOW_TAG = AMIGA_SLOW_BASE >> 19;  // bits 23-19 of slow RAM

static bool is_custom(uint32_t a)
{
    return (a >> 12) == CUSTOM_PAGE;
}

// A byte address in the CIA page selects CIA-A at odd addresses unless bit 12
// is set and CIA-B at even ones unless bit 13 is; bits 11-8 are the register.
struct CiaAccess {
    int which;  // CIA_A, CIA_B, or -1 when neither answers
    int reg;
};

static CiaAccess cia_decode(uint32_t a)
{
    int reg = (int)(a >> 8) & 15;
    if (a & 1) return {(a & CIA_A_DESELECT) ? -1 : CIA_A, reg};
    return {(a & CIA_B_DESELECT) ? -1 : CIA_B, reg};
}

// Host byte of a RAM address (already masked to 24 bits), null outside RAM.
static uint8_t *ram_byte(Machine *m, uint32_t a)
{
    if (a < AMIGA_CHIP_SIZE) return &m->chip[a];
    if ((a >> 19) == SLOW_TAG) return &m->slow[a - AMIGA_SLOW_BASE];
    return nullptr;
}

// Host pointer to `size` consecutive bytes at a, when all of them lie in one
// RAM region; null otherwise.
static uint8_t *ram_span(Machine *m, uint32_t a, uint32_t size)
{
    if (a <= AMIGA_CHIP_SIZE - size) return &m->chip[a];
    uint32_t s = a - AMIGA_SLOW_BASE;
    if (s <= AMIGA_SLOW_SIZE - size) return &m->slow[s];
    return nullptr;
}

// A register access may change what the chips do next (and reading some
// registers clears interrupt flags), so the CPU loop looks at them again.
static void catch_up(Machine *m)
{
    sched_catch_up(m, amiga_now(m));
    m->resync = 1;
}

// Registers that read the same whether or not the chips are run up to the
// CPU's time first, so the CPU can go on without looking at the chips again
// (programs waiting for a line or a request read them in tight loops): the
// beam registers give the line and position of the CPU's time and the frame's
// field, which changes only at a frame start; INTREQR and DMACONR change only
// at a chip event (DMACONR at a MOVE to DMACON or a blit's start), and none
// lies before the slice's horizon. After a register access in the same
// instruction (`resync`) the horizon may be out of date.
static bool reads_without_catch_up(Machine *m, uint32_t reg)
{
    if (reg == VPOSR || reg == VHPOSR) {
        uint64_t next_frame = (m->done + SCHED_FRAME_UNITS - 1) / SCHED_FRAME_UNITS * SCHED_FRAME_UNITS;
        return next_frame >= amiga_now(m);
    }
    return (reg == INTREQR || reg == DMACONR) && !m->resync && amiga_now(m) < m->horizon;
}

// The blitter's pointers, modulos, masks, data and controls are only stored
// until a blit starts (at BLTSIZE, which the chips are run up to): a write to
// them needs no catch-up, and the CPU goes on in its slice.
static bool writes_without_catch_up(uint32_t reg)
{
    return (reg >= BLTCON0 && reg <= BLTDPTL) || (reg >= BLTCMOD && reg <= BLTDMOD) ||
           (reg >= BLTCDAT && reg <= BLTADAT);
}

static void report_odd(Machine *m, uint32_t a)
{
    if (amiga_log_key_new(m, LOG_KEY_ODD_ACCESS)) amiga_logf(m, "word access at odd address 0x%06X", a);
}

static uint32_t next(uint32_t a, uint32_t step)
{
    return (a + step) & AMIGA_ADDRESS_MASK;
}

// ---------------------------------------------------------------------------
// Bytes outside RAM.

uint8_t mem_io_read8(Machine *m, uint32_t address)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if ((a >> 16) == CIA_PAGE) {
        CiaAccess cia = cia_decode(a);
        if (cia.which < 0) return 0xFF;
        catch_up(m);
        return cia_read(m, cia.which, cia.reg);
    }
    if (is_custom(a)) {
        // A byte read takes the register's high byte at the even address
        // and its low byte at the odd one.
        uint32_t reg = a & CUSTOM_REG_MASK;
        if (!reads_without_catch_up(m, reg)) catch_up(m);
        int word = custom_read(m, reg);
        return (uint8_t)((a & 1) ? word : word >> 8);
    }
    if (hle_in_trap_range(a)) return 0;
    if (amiga_log_key_new(m, LOG_KEY_UNMAPPED_READ + (a >> 12))) amiga_logf(m, "read from unmapped 0x%06X", a);
    return 0;
}

void mem_io_write8(Machine *m, uint32_t address, uint8_t value)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if ((a >> 16) == CIA_PAGE) {
        CiaAccess cia = cia_decode(a);
        if (cia.which < 0) return;
        catch_up(m);
        cia_write(m, cia.which, cia.reg, value);
        return;
    }
    if (is_custom(a)) {
        // The chips see a byte write as the byte on both halves of the bus.
        uint32_t reg = a & CUSTOM_REG_MASK;
        if (!writes_without_catch_up(reg)) catch_up(m);
        custom_write(m, reg, (uint16_t)(value * 0x0101), 0);
        return;
    }
    if (amiga_log_key_new(m, LOG_KEY_UNMAPPED_WRITE + (a >> 12))) amiga_logf(m, "write to unmapped 0x%06X", a);
}

// ---------------------------------------------------------------------------
// CPU accesses. Hot path: almost every access is to RAM, so RAM is tested
// first and read straight from the array with no catch-up.

uint8_t mem_read8(Machine *m, uint32_t address)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (a < AMIGA_CHIP_SIZE) return m->chip[a];
    if ((a >> 19) == SLOW_TAG) return m->slow[a - AMIGA_SLOW_BASE];
    return mem_io_read8(m, a);
}

void mem_write8(Machine *m, uint32_t address, uint8_t value)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (a < AMIGA_CHIP_SIZE) {
        m->chip[a] = value;
        return;
    }
    if ((a >> 19) == SLOW_TAG) {
        m->slow[a - AMIGA_SLOW_BASE] = value;
        return;
    }
    mem_io_write8(m, a, value);
}

// The 68020 allows odd word and long addresses; they run byte by byte, the
// byte at A high, and a second byte past the end of a RAM region is unmapped.
uint16_t mem_read16(Machine *m, uint32_t address)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (a & 1) {
        report_odd(m, a);
        return (uint16_t)(mem_read8(m, a) << 8 | mem_read8(m, next(a, 1)));
    }
    if (const uint8_t *p = ram_byte(m, a)) return (uint16_t)(p[0] << 8 | p[1]);
    if (is_custom(a)) {
        uint32_t reg = a & CUSTOM_REG_MASK;
        if (!reads_without_catch_up(m, reg)) catch_up(m);
        return (uint16_t)custom_read(m, reg);
    }
    // CIAs, trap range, unmapped: two byte accesses (at a CIA address the
    // high byte is CIA-B's, the low byte CIA-A's).
    return (uint16_t)(mem_io_read8(m, a) << 8 | mem_io_read8(m, a + 1));
}

void mem_write16(Machine *m, uint32_t address, uint16_t value)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (a & 1) {
        report_odd(m, a);
        mem_write8(m, a, (uint8_t)(value >> 8));
        mem_write8(m, next(a, 1), (uint8_t)value);
        return;
    }
    if (uint8_t *p = ram_byte(m, a)) {
        p[0] = (uint8_t)(value >> 8);
        p[1] = (uint8_t)value;
        return;
    }
    if (is_custom(a)) {
        uint32_t reg = a & CUSTOM_REG_MASK;
        if (!writes_without_catch_up(reg)) catch_up(m);
        custom_write(m, reg, value, 0);
        return;
    }
    mem_io_write8(m, a, (uint8_t)(value >> 8));
    mem_io_write8(m, a + 1, (uint8_t)value);
}

// A long is the word at A, then the word at A+2: two consecutive custom
// registers, high word first.
uint32_t mem_read32(Machine *m, uint32_t address)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (!(a & 1)) {
        if (const uint8_t *p = ram_span(m, a, 4))
            return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
    uint32_t high = mem_read16(m, a);
    return high << 16 | mem_read16(m, next(a, 2));
}

void mem_write32(Machine *m, uint32_t address, uint32_t value)
{
    uint32_t a = address & AMIGA_ADDRESS_MASK;
    if (!(a & 1)) {
        if (uint8_t *p = ram_span(m, a, 4)) {
            p[0] = (uint8_t)(value >> 24);
            p[1] = (uint8_t)(value >> 16);
            p[2] = (uint8_t)(value >> 8);
            p[3] = (uint8_t)value;
            return;
        }
    }
    mem_write16(m, a, (uint16_t)(value >> 16));
    mem_write16(m, next(a, 2), (uint16_t)value);
}

// ---------------------------------------------------------------------------
// Host and DMA paths.

uint8_t *mem_ram(Machine *m, uint32_t address)
{
    return ram_byte(m, address & AMIGA_ADDRESS_MASK);
}

// Decodes every byte: a transfer may run from the end of RAM into nothing.
int mem_dma_load(Machine *m, uint32_t address, const uint8_t *bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        uint32_t a = (address + i) & AMIGA_ADDRESS_MASK;
        uint8_t *p = ram_byte(m, a);
        if (!p) {
            amiga_fatal(m, "disk transfer to non-RAM address 0x%06X", a);
            return -1;
        }
        *p = bytes[i];
    }
    return 0;
}
