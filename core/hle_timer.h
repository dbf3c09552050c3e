// timer.device (library id 19): delays and the system clock.
#pragma once

#include "hle.h"

// The device's vectors (handler convention of HleCall), reached through
// hle_res_call.
int hle_timer_call(Machine *m, uint32_t offset);
// The device base and its jump table, added to DeviceList.
void hle_timer_build(Machine *m);
// Vertical-blank hook: replies the requests that are due.
void hle_timer_vblank(Machine *m);
