// The two 8520 CIAs. Both run the same code on their own block; only the
// port wiring and the interrupt line differ (CIA-A: INTREQ PORTS, level 2;
// CIA-B: INTREQ EXTER, level 6).
#include "cia.h"

#include <initializer_list>

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "disk.h"

// Joystick state bytes of the paula block: bit 4 is the fire button.
static constexpr uint8_t JOY_FIRE = 1 << 4;

static CiaState *cia_block(Machine *m, int which)
{
    return which == CIA_A ? &m->cia_a : &m->cia_b;
}

// A CIA asserts its interrupt line while an enabled flag is pending; Paula
// latches that in INTREQ.
static void cia_raise(Machine *m, int which)
{
    const CiaState *c = cia_block(m, which);
    if (c->icr_flags & c->icr_mask & CIA_ICR_ALL)
        custom_set_intreq(m, which == CIA_A ? INTF_PORTS : INTF_EXTER);
}

// Counts a timer down by n and returns its underflows. The counter reaches
// its end after `count` steps (0 standing for 65536), reloads from the latch
// and goes on; a one-shot timer stops at its first underflow. Called for every
// line segment, so it costs one comparison unless an underflow falls inside n.
static uint32_t cia_count(uint16_t *count, uint16_t latch, uint8_t *cr, uint32_t n)
{
    uint32_t left = *count ? *count : 0x10000;
    if (n < left) {
        *count = (uint16_t)(left - n);
        return 0;
    }
    if (*cr & CIA_CR_ONESHOT) {
        *count = latch;
        *cr = (uint8_t)(*cr & ~CIA_CR_START);
        return 1;
    }
    uint32_t period = latch ? latch : 0x10000;
    uint32_t rest = n - left;
    *count = (uint16_t)(period - rest % period);
    return 1 + rest / period;
}

// CIA-A port A as the pins read: fire buttons and the disk status lines;
// bits 1-0 (LED, overlay) read 1 as inputs.
static uint8_t ciaa_pra_inputs(Machine *m)
{
    uint8_t in = (uint8_t)(CIAA_PRA_FIR1 | CIAA_PRA_FIR0 | 0x03 | (disk_status(m) & CIAA_PRA_DISK));
    if (m->paula.joy[1] & JOY_FIRE) in = (uint8_t)(in & ~CIAA_PRA_FIR1);
    if (m->paula.mouse_left || (m->paula.joy[0] & JOY_FIRE)) in = (uint8_t)(in & ~CIAA_PRA_FIR0);
    return in;
}

// Pins configured as inputs are pulled up.
static uint8_t port_levels(uint8_t data, uint8_t ddr)
{
    return (uint8_t)(~ddr | data);
}

static uint8_t tod_byte(uint32_t value, int shift)
{
    return (uint8_t)(value >> shift);
}

static uint32_t set_byte(uint32_t value, int shift, uint8_t byte)
{
    return (value & ~(0xFFu << shift)) | ((uint32_t)byte << shift);
}

// TALO/TAHI and TBLO/TBHI writes. The high byte loads a stopped counter, and
// in one-shot mode loads and starts it.
static void cia_write_latch(uint16_t *latch, uint16_t *count, uint8_t *cr, int high, uint8_t value)
{
    if (!high) {
        *latch = (uint16_t)((*latch & 0xFF00) | value);
        return;
    }
    *latch = (uint16_t)((*latch & 0x00FF) | (value << 8));
    if (!(*cr & CIA_CR_START)) *count = *latch;
    if (*cr & CIA_CR_ONESHOT) {
        *count = *latch;
        *cr = (uint8_t)(*cr | CIA_CR_START);
    }
}

// TOD writes: with CRB ALARM set they go to the alarm. Writing the counter's
// high byte stops it until the low byte is written.
static void cia_write_tod(CiaState *c, int shift, uint8_t value)
{
    if (c->crb & CIA_CRB_ALARM) {
        c->tod_alarm = set_byte(c->tod_alarm, shift, value);
        return;
    }
    c->tod = set_byte(c->tod, shift, value);
    if (shift == 0) c->tod_stopped = 0;
    if (shift == 16) c->tod_stopped = 1;
}

static void cia_write_icr(Machine *m, int which, uint8_t value)
{
    CiaState *c = cia_block(m, which);
    if (value & CIA_ICR_SETCLR)
        c->icr_mask = (uint8_t)(c->icr_mask | (value & CIA_ICR_ALL));
    else
        c->icr_mask = (uint8_t)(c->icr_mask & ~(value & CIA_ICR_ALL));
    cia_raise(m, which);
}

uint8_t cia_read(Machine *m, int which, int reg)
{
    CiaState *c = cia_block(m, which);
    switch (reg) {
    case CIA_PRA:
        if (which == CIA_A) return (uint8_t)((ciaa_pra_inputs(m) & ~c->ddra) | (c->pra & c->ddra));
        return port_levels(c->pra, c->ddra);
    case CIA_PRB: return port_levels(c->prb, c->ddrb);
    case CIA_DDRA: return c->ddra;
    case CIA_DDRB: return c->ddrb;
    case CIA_TALO: return (uint8_t)c->ta_count;
    case CIA_TAHI: return (uint8_t)(c->ta_count >> 8);
    case CIA_TBLO: return (uint8_t)c->tb_count;
    case CIA_TBHI: return (uint8_t)(c->tb_count >> 8);
    case CIA_TODLO: {
        // Reading the low byte releases a latch taken by reading the high byte.
        uint8_t v = tod_byte(c->tod_latched ? c->tod_latch : c->tod, 0);
        c->tod_latched = 0;
        return v;
    }
    case CIA_TODMID: return tod_byte(c->tod_latched ? c->tod_latch : c->tod, 8);
    case CIA_TODHI:
        c->tod_latch = c->tod;
        c->tod_latched = 1;
        return tod_byte(c->tod, 16);
    case CIA_SDR: return c->sdr;
    case CIA_ICR: {
        // Reading takes the flags and clears them all.
        uint8_t v = c->icr_flags;
        if (c->icr_flags & c->icr_mask & CIA_ICR_ALL) v = (uint8_t)(v | CIA_ICR_IR);
        c->icr_flags = 0;
        return v;
    }
    case CIA_CRA: return c->cra;
    case CIA_CRB: return c->crb;
    default: return 0xFF;
    }
}

void cia_write(Machine *m, int which, int reg, uint8_t value)
{
    CiaState *c = cia_block(m, which);
    switch (reg) {
    case CIA_PRA: c->pra = value; break;
    case CIA_DDRA: c->ddra = value; break;
    case CIA_PRB:
    case CIA_DDRB: {
        // CIA-B port B drives the floppy control lines; the drives see every
        // change of the levels on the pins.
        uint8_t before = port_levels(c->prb, c->ddrb);
        if (reg == CIA_PRB)
            c->prb = value;
        else
            c->ddrb = value;
        uint8_t after = port_levels(c->prb, c->ddrb);
        if (which == CIA_B && after != before) disk_prb_changed(m, before, after);
        break;
    }
    case CIA_TALO: cia_write_latch(&c->ta_latch, &c->ta_count, &c->cra, 0, value); break;
    case CIA_TAHI: cia_write_latch(&c->ta_latch, &c->ta_count, &c->cra, 1, value); break;
    case CIA_TBLO: cia_write_latch(&c->tb_latch, &c->tb_count, &c->crb, 0, value); break;
    case CIA_TBHI: cia_write_latch(&c->tb_latch, &c->tb_count, &c->crb, 1, value); break;
    case CIA_TODLO: cia_write_tod(c, 0, value); break;
    case CIA_TODMID: cia_write_tod(c, 8, value); break;
    case CIA_TODHI: cia_write_tod(c, 16, value); break;
    case CIA_SDR: c->sdr = value; break;
    case CIA_ICR: cia_write_icr(m, which, value); break;
    case CIA_CRA:
        if (value & CIA_CR_LOAD) c->ta_count = c->ta_latch;
        c->cra = (uint8_t)(value & ~CIA_CR_LOAD);
        break;
    case CIA_CRB:
        if (value & CIA_CR_LOAD) c->tb_count = c->tb_latch;
        c->crb = (uint8_t)(value & ~CIA_CR_LOAD);
        break;
    default: break;
    }
}

void cia_run(Machine *m, uint64_t units)
{
    // Called for every line segment: nothing but the E-clock carry unless a
    // timer runs.
    uint64_t total = units + m->cia_a.eclock_rest;
    m->cia_a.eclock_rest = (uint32_t)(total % CIA_UNITS_PER_TICK);
    uint64_t ticks = total / CIA_UNITS_PER_TICK;
    while (ticks) {
        uint32_t n = ticks > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)ticks;
        cia_timers(m, CIA_A, n);
        cia_timers(m, CIA_B, n);
        ticks -= n;
    }
}

uint64_t cia_due(const Machine *m)
{
    // Timer A counts E-clock ticks; timer B too, or timer A's underflows,
    // which timer A's own due time covers.
    uint64_t ticks = UINT64_MAX;
    for (const CiaState *c : {&m->cia_a, &m->cia_b}) {
        if (c->cra & CIA_CR_START) {
            uint64_t left = c->ta_count ? c->ta_count : 0x10000;
            if (left < ticks) ticks = left;
        }
        if ((c->crb & CIA_CR_START) && (c->crb & CIA_CRB_INMODE) == CIA_CRB_IN_ECLOCK) {
            uint64_t left = c->tb_count ? c->tb_count : 0x10000;
            if (left < ticks) ticks = left;
        }
    }
    if (ticks == UINT64_MAX) return UINT64_MAX;
    return ticks * CIA_UNITS_PER_TICK - m->cia_a.eclock_rest;
}

void cia_timers(Machine *m, int which, uint32_t ticks)
{
    CiaState *c = cia_block(m, which);
    if (!((c->cra | c->crb) & CIA_CR_START) || ticks == 0) return;
    uint32_t ta_under = 0, tb_under = 0;
    if (c->cra & CIA_CR_START) ta_under = cia_count(&c->ta_count, c->ta_latch, &c->cra, ticks);
    if (ta_under) c->icr_flags = (uint8_t)(c->icr_flags | CIA_ICR_TA);
    if (c->crb & CIA_CR_START) {
        // CRB bits 6-5: 00 E clock, 10 timer-A underflows; the CNT modes count nothing.
        uint8_t in = c->crb & CIA_CRB_INMODE;
        if (in == CIA_CRB_IN_TA && ta_under)
            tb_under = cia_count(&c->tb_count, c->tb_latch, &c->crb, ta_under);
        else if (in == CIA_CRB_IN_ECLOCK)
            tb_under = cia_count(&c->tb_count, c->tb_latch, &c->crb, ticks);
    }
    if (tb_under) c->icr_flags = (uint8_t)(c->icr_flags | CIA_ICR_TB);
    if (ta_under || tb_under) cia_raise(m, which);
}

void cia_tod_tick(Machine *m, int which)
{
    CiaState *c = cia_block(m, which);
    if (c->tod_stopped) return;
    c->tod = (c->tod + 1) & 0xFFFFFF;
    if (c->tod == c->tod_alarm) {
        c->icr_flags = (uint8_t)(c->icr_flags | CIA_ICR_ALRM);
        cia_raise(m, which);
    }
}

void cia_frame(Machine *m)
{
    if (m->key_head == m->key_tail) return;
    uint8_t k = m->keys[m->key_head];
    m->key_head = (m->key_head + 1) % AMIGA_KEY_RING;
    // The keyboard sends the key-up flag last and the line is active low:
    // the byte arrives rotated left by one and inverted.
    m->cia_a.sdr = (uint8_t)~((k << 1) | (k >> 7));
    m->cia_a.icr_flags = (uint8_t)(m->cia_a.icr_flags | CIA_ICR_SP);
    cia_raise(m, CIA_A);
}

void cia_flag(Machine *m)
{
    m->cia_b.icr_flags = (uint8_t)(m->cia_b.icr_flags | CIA_ICR_FLG);
    cia_raise(m, CIA_B);
}

void cia_reassert(Machine *m)
{
    cia_raise(m, CIA_A);
    cia_raise(m, CIA_B);
}
