// The two 8520 CIAs: interval timers, time of day, the keyboard serial port,
// fire buttons and the floppy control and status lines. CIA-A answers at odd
// addresses in 0xBFxxxx (interrupt level 2), CIA-B at even ones (level 6).
#pragma once

#include <cstdint>

struct Machine;

inline constexpr int CIA_A = 0;
inline constexpr int CIA_B = 1;

// Register numbers (address bits 11-8).
inline constexpr int CIA_PRA = 0;
inline constexpr int CIA_PRB = 1;
inline constexpr int CIA_DDRA = 2;
inline constexpr int CIA_DDRB = 3;
inline constexpr int CIA_TALO = 4;
inline constexpr int CIA_TAHI = 5;
inline constexpr int CIA_TBLO = 6;
inline constexpr int CIA_TBHI = 7;
inline constexpr int CIA_TODLO = 8;
inline constexpr int CIA_TODMID = 9;
inline constexpr int CIA_TODHI = 10;
inline constexpr int CIA_UNUSED = 11;
inline constexpr int CIA_SDR = 12;
inline constexpr int CIA_ICR = 13;
inline constexpr int CIA_CRA = 14;
inline constexpr int CIA_CRB = 15;

// Interrupt flag and mask bits (ICR).
inline constexpr uint8_t CIA_ICR_TA = 1 << 0;
inline constexpr uint8_t CIA_ICR_TB = 1 << 1;
inline constexpr uint8_t CIA_ICR_ALRM = 1 << 2;
inline constexpr uint8_t CIA_ICR_SP = 1 << 3;
inline constexpr uint8_t CIA_ICR_FLG = 1 << 4;
inline constexpr uint8_t CIA_ICR_ALL = 0x1F;
inline constexpr uint8_t CIA_ICR_SETCLR = 1 << 7;  // write: 1 sets mask bits, 0 clears them
inline constexpr uint8_t CIA_ICR_IR = 1 << 7;      // read: an enabled flag is pending

// Control register bits (CRA and CRB alike unless named otherwise).
inline constexpr uint8_t CIA_CR_START = 1 << 0;
inline constexpr uint8_t CIA_CR_ONESHOT = 1 << 3;
inline constexpr uint8_t CIA_CR_LOAD = 1 << 4;       // strobe, never stored
inline constexpr uint8_t CIA_CRB_INMODE = 3 << 5;    // what timer B counts
inline constexpr uint8_t CIA_CRB_IN_ECLOCK = 0 << 5;
inline constexpr uint8_t CIA_CRB_IN_TA = 2 << 5;     // timer-A underflows
inline constexpr uint8_t CIA_CRB_ALARM = 1 << 7;     // TOD writes go to the alarm

// CIA-A port A inputs.
inline constexpr uint8_t CIAA_PRA_FIR1 = 1 << 7;     // port 1 fire, 0 = pressed
inline constexpr uint8_t CIAA_PRA_FIR0 = 1 << 6;     // port 0 fire or left mouse button
inline constexpr uint8_t CIAA_PRA_DISK = 0x3C;       // /RDY, /TK0, /WPRO, /CHNG

// E-clock: one CIA tick per 10 scheduler units.
inline constexpr uint32_t CIA_UNITS_PER_TICK = 10;

struct CiaState {
    uint8_t pra;
    uint8_t prb;
    uint8_t ddra;
    uint8_t ddrb;
    uint16_t ta_latch;
    uint16_t ta_count;      // 0 counts as 65536
    uint8_t cra;
    uint16_t tb_latch;
    uint16_t tb_count;
    uint8_t crb;
    uint32_t tod;           // 24-bit time-of-day counter
    uint32_t tod_alarm;
    uint32_t tod_latch;     // value latched by reading the high byte
    uint8_t tod_latched;    // reads come from tod_latch while set
    uint8_t tod_stopped;    // the counter holds while set
    uint8_t sdr;            // serial data register (the keyboard byte)
    uint8_t icr_flags;      // TA, TB, ALRM, SP, FLG
    uint8_t icr_mask;
    uint32_t eclock_rest;   // units not yet turned into E-clock ticks (CIA-A's serves both)
};
static_assert(sizeof(CiaState) == 40, "CIA block layout is part of the save state");

// Register access for the memory bus, which has already caught the chips up.
// `which` is CIA_A or CIA_B, `reg` 0-15.
uint8_t cia_read(Machine *m, int which, int reg);
void cia_write(Machine *m, int which, int reg, uint8_t value);

// Runs both CIAs' timers for `units` scheduler units; the E-clock remainder
// is carried in cia_a.eclock_rest.
void cia_run(Machine *m, uint64_t units);
// Units from now until the next timer underflow, or UINT64_MAX when no timer
// runs.
uint64_t cia_due(const Machine *m);
// Advances one CIA's timers by `ticks` E-clock ticks.
void cia_timers(Machine *m, int which, uint32_t ticks);
// One time-of-day count: CIA-A at vertical sync, CIA-B at horizontal sync.
void cia_tod_tick(Machine *m, int which);
// Once per frame: hands the next queued key to CIA-A's serial port.
void cia_frame(Machine *m);
// CIA-B's FLAG input (the disk index pulse).
void cia_flag(Machine *m);
// After an INTREQ clear: raises INTREQ again for each CIA that still has an
// enabled flag pending.
void cia_reassert(Machine *m);
