// intuition.library (library id 4): screens, windows, IDCMP and the system
// requester.
#pragma once

#include "hle.h"

// The library's vectors (handler convention of HleCall).
int hle_int_call(Machine *m, uint32_t offset);
// IntuitionBase's own contents and intuition's input handler node.
void hle_int_build(Machine *m);
// Intuition's input handler (A0 = the event list; D0 = the list passed on).
void hle_int_input(Machine *m);
// Vertical-blank hook.
void hle_int_vblank(Machine *m);
