// The custom-register bus and interrupt control.
#include "custom.h"

#include "amiga.h"
#include "blitter.h"
#include "cia.h"
#include "copper.h"
#include "custom_regs.h"
#include "denise.h"
#include "disk.h"
#include "game.h"
#include "interp.h"
#include "paula.h"
#include "sched.h"

// A write with bit 15 set ORs the other bits in; otherwise it clears them.
static uint16_t set_clear(uint16_t reg, uint16_t value, uint16_t keep)
{
    // Only bits inside `keep` can change, in either direction. With reg 0x0001, writing 0x8020
    // gives 0x0021 and writing 0x0020 then gives 0x0001 again, provided `keep` includes bit 5.
    if (value & SETCLR) return reg | (value & keep);
    return reg & ~(value & keep);
}

void custom_set_intreq(Machine *m, uint16_t bits)
{
    // Requests only accumulate here, whether or not INTENA enables them. One raised while disabled
    // stays latched and counts in custom_ipl as soon as its enable bit is set.
    m->paula.intreq |= bits & SETCLR_BITS;
}

// The highest request group decides; TBE, DSKBLK and SOFT are level 1.
// Level 7 never occurs.
int custom_ipl(Machine *m)
{
    uint16_t r = m->paula.intena & m->paula.intreq & INTF_REQUESTS;
    if (r == 0 || !(m->paula.intena & INTF_INTEN)) return 0;
    // Tested from the highest level down, so VERTB and PORTS pending together give 3; PORTS shows
    // as level 2 once VERTB is cleared or disabled.
    if (r & INTF_EXTER) return 6;
    if (r & (INTF_RBF | INTF_DSKSYNC)) return 5;
    if (r & (INTF_AUD0 | INTF_AUD1 | INTF_AUD2 | INTF_AUD3)) return 4;
    if (r & (INTF_COPER | INTF_VERTB | INTF_BLIT)) return 3;
    if (r & INTF_PORTS) return 2;
    return 1;
}

// Joystick form of a port's state byte (bit 0 up, 1 down, 2 left, 3 right):
// the quadrature-style JOYxDAT bits.
static uint16_t joystick_word(uint8_t s)
{
    uint16_t up = s & 1, down = (s >> 1) & 1, left = (s >> 2) & 1, right = (s >> 3) & 1;
    // Up and down are not stored directly but XORed with the neighbouring direction. Right alone
    // (s = 8) gives 0x0003, down alone (s = 2) 0x0001, left alone (s = 4) 0x0300, and up with left
    // (s = 5) 0x0200.
    return (uint16_t)(right << 1 | (right ^ down) | left << 9 | (left ^ up) << 8);
}

static bool is_display_register(uint32_t reg)
{
    return (reg >= DIWSTRT && reg <= DDFSTOP) || (reg >= BPL1PTH && reg <= COLOR31) || reg == DIWHIGH ||
           reg == FMODE;
}

int custom_read(Machine *m, uint32_t reg)
{
    PaulaState *p = &m->paula;
    reg &= CUSTOM_REG_MASK;
    switch (reg) {
    case DMACONR:
        // Blits finish at once, so BBUSY never shows.
        return (p->dmacon & DMAF_STORED) | (m->blit.bzero ? DMAF_BZERO : 0);
    case VPOSR: {
        int line = sched_line(m, amiga_now(m));
        return VPOSR_ALICE_PAL | (m->denise.field == 0 ? VPOSR_LOF : 0) | ((line >> 8) & VPOSR_V8);
    }
    case VHPOSR: {
        // Line and position come from one time stamp, so the two halves of the word belong to the
        // same moment.
        uint64_t t = amiga_now(m);
        return (sched_line(m, t) & 0xFF) << 8 | (sched_hpos(m, t) & 0xFF);
    }
    case JOY0DAT:
        // With one joystick, port 0 is the mouse: two counters cut to 8 bits, so a mouse_y of 258
        // reads as 2.
        if (game_def.joysticks > 1) return joystick_word(p->joy[0]);
        return (p->mouse_y & 0xFF) << 8 | (p->mouse_x & 0xFF);
    case JOY1DAT: return joystick_word(p->joy[1]);
    case CLXDAT:
        amiga_log_once(m, LOG_KEY_CUSTOM_READ + CLXDAT, "collision detection is not emulated (CLXDAT read)");
        return CLXDAT_BIT15;
    case ADKCONR: return p->adkcon;
    case POT0DAT:
    case POT1DAT:
    case DSKBYTR: return 0;
    case POTGOR: {
        // Second buttons pull their POTGO data lines low.
        int v = POTGOF_DATRY | POTGOF_DATRX | POTGOF_DATLY | POTGOF_DATLX;
        // Bit 5 of the joystick byte is the second button. The first, bit 4, is read through CIA-A
        // port A instead.
        if (p->mouse_right || (p->joy[0] & 0x20)) v &= ~POTGOF_DATLY;
        if (p->joy[1] & 0x20) v &= ~POTGOF_DATRY;
        return v;
    }
    case SERDATR: return SERDATR_TBE | SERDATR_TSRE;
    case INTENAR: return p->intena;
    case INTREQR: return p->intreq;
    case DENISEID: return DENISEID_LISA;
    case COPJMP1:
    case COPJMP2:
        // Reading the strobe restarts the copper too.
        copper_restart(m, reg == COPJMP1 ? 1 : 2);
        return 0;
    default:
        amiga_log_once(m, LOG_KEY_CUSTOM_READ + reg, "read of write-only custom register 0x%03X", reg);
        return 0;
    }
}

static void ignored_write(Machine *m, uint32_t reg, const char *format)
{
    amiga_log_once(m, LOG_KEY_CUSTOM_WRITE + reg, format, reg);
}

// Display writes land where the beam (or the copper) stands: the line is
// drawn up to that position with the old value first.
static void display_write(Machine *m, uint32_t reg, uint16_t value, int from_copper)
{
    // The copper is run in catch-up steps, so its own slot can differ from the beam's current
    // position. copper_move advances `cop_x` only after the write, so this is still the slot of
    // the MOVE's second word.
    int hpos = from_copper ? m->copper.cop_x : sched_hpos(m, amiga_now(m));
    denise_render_to(m, hpos);
    denise_write(m, reg, value);
}

void custom_write(Machine *m, uint32_t reg, uint16_t value, int from_copper)
{
    PaulaState *p = &m->paula;
    reg &= CUSTOM_REG_MASK;
    if (reg < DSKPTH) {  // the read-only registers
        ignored_write(m, reg, "write to custom register 0x%03X ignored");
        return;
    }
    // BLTSIZE lies between these ranges and is left to the switch below, because writing it starts
    // the blit.
    if ((reg >= BLTCON0 && reg <= BLTDPTL) || (reg >= BLTCMOD && reg <= BLTDMOD) ||
        (reg >= BLTCDAT && reg <= BLTADAT)) {
        blit_write(m, reg, value);
        return;
    }
    if (reg >= AUD0LCH && reg <= AUD3DAT) {
        // The quotient is the channel and the remainder the register within it: 0x0B8 is 0x18 past
        // AUD0LCH, hence channel 1, offset 8.
        paula_audio_write(m, (int)((reg - AUD0LCH) / AUD_STRIDE), (int)((reg - AUD0LCH) % AUD_STRIDE), value);
        return;
    }
    if (is_display_register(reg)) {
        display_write(m, reg, value, from_copper);
        return;
    }
    switch (reg) {
    case DSKPTH:
    case DSKPTL:
    case DSKLEN:
    case DSKSYNC: disk_write_reg(m, reg, value, from_copper); return;
    case DSKDAT:
    case REFPTR: ignored_write(m, reg, "write to custom register 0x%03X ignored"); return;
    case VPOSW:
    case VHPOSW: ignored_write(m, reg, "beam position write 0x%03X ignored"); return;
    case COPCON: m->copper.cop_danger = (value & COPCON_CDANG) ? 1 : 0; return;
    case SERDAT:
    case SERPER: ignored_write(m, reg, "serial port write 0x%03X ignored"); return;
    case POTGO: p->potgo = value; return;
    case JOYTEST: amiga_log_once(m, LOG_KEY_CUSTOM_WRITE + JOYTEST, "JOYTEST write ignored"); return;
    case BLTSIZE: blit_start(m, value); return;
    case COP1LCH:
    case COP1LCL:
    case COP2LCH:
    case COP2LCL: copper_write(m, reg, value); return;
    // The written value is irrelevant. When the copper writes this itself, copper_slot has already
    // advanced `cop_pc`, so the restart address is not overwritten afterwards.
    case COPJMP1: copper_restart(m, 1); return;
    case COPJMP2: copper_restart(m, 2); return;
    case COPINS:
    case CLXCON: return;
    case DMACON: {
        // Kept so that Paula can compare the bits before and after; `dmacon` already holds the new
        // value when it is called.
        uint16_t old = p->dmacon;
        p->dmacon = set_clear(p->dmacon, value, DMAF_STORED);
        paula_dmacon_changed(m, old);
        return;
    }
    case INTENA: p->intena = set_clear(p->intena, value, SETCLR_BITS); return;
    case INTREQ:
        // The clear has to come before the CIAs are asked again, or it would wipe out the request
        // they have just raised.
        p->intreq = set_clear(p->intreq, value, SETCLR_BITS);
        // A CIA whose enabled request is still pending raises its line again.
        if (!(value & SETCLR)) cia_reassert(m);
        return;
    case ADKCON: p->adkcon = set_clear(p->adkcon, value, SETCLR_BITS); return;
    default: ignored_write(m, reg, "write to custom register 0x%03X ignored"); return;
    }
}
