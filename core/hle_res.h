// The resources (potgo, ciaa, ciab, disk) and the small devices and
// libraries that share their dispatcher (timer.device, keyboard.device,
// utility.library): library ids 16-31.
#pragma once

#include "hle.h"

// Calls of library ids 16-31 (handler convention of HleCall).
int hle_res_call(Machine *m, uint32_t id, uint32_t offset);
// The resources, then timer.device, keyboard.device and utility.library, and
// the system's owners of the CIA interrupt bits.
void hle_res_build(Machine *m);
// The next owner of one of the CIA's pending interrupt bits that must run as
// 68000 code, or 0. Takes the bits from the lowest; serves the keyboard and
// the owners that need nothing on the host side and drops bits nobody owns.
uint32_t hle_res_icr_next(Machine *m, int cia, uint32_t *bits);
