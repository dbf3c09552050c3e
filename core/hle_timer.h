// timer.device (library id 19): delays and the system clock.
#pragma once

#include "hle.h"

// Units, as OpenDevice takes them and io_Unit keeps them.
inline constexpr uint32_t UNIT_MICROHZ = 0;
inline constexpr uint32_t UNIT_VBLANK = 1;
inline constexpr uint32_t UNIT_ECLOCK = 2;
inline constexpr uint32_t UNIT_WAITUNTIL = 3;
inline constexpr uint32_t UNIT_WAITECLOCK = 4;

// Commands.
inline constexpr uint16_t TR_ADDREQUEST = 9;
inline constexpr uint16_t TR_GETSYSTIME = 10;

// io_Error of a request ended by AbortIO.
inline constexpr int8_t IOERR_ABORTED = -2;

// timeval (8 bytes), EClockVal (8 bytes) and timerequest (40 bytes).
inline constexpr uint32_t TV_SECS = 0;
inline constexpr uint32_t TV_MICRO = 4;
inline constexpr uint32_t EV_HI = 0;
inline constexpr uint32_t EV_LO = 4;
inline constexpr uint32_t TR_TIME = 32;

// The E clock: one tick per 10 scheduler units.
inline constexpr uint32_t TIMER_ECLOCK_HZ = 709379;

// The device's vectors (handler convention of HleCall), reached through
// hle_res_call.
int hle_timer_call(Machine *m, uint32_t offset);
// The device base and its jump table, added to DeviceList.
void hle_timer_build(Machine *m);
// Whether OpenDevice accepts the unit (UNIT_MICROHZ to UNIT_WAITECLOCK).
bool hle_timer_open(Machine *m, uint32_t unit);
// The command interpreter as exec's DoIO and SendIO reach it (HleDeviceIo):
// TR_ADDREQUEST is queued (0), TR_GETSYSTIME is done at once (1).
int hle_timer_io(Machine *m, uint32_t ioreq);
// AbortIO: a queued request ends with IOERR_ABORTED and is replied; any
// other request is left alone.
void hle_timer_abort(Machine *m, uint32_t ioreq);
// Vertical-blank hook: replies the requests that are due.
void hle_timer_vblank(Machine *m);
