// The console on the Workbench screen and the system requester drawn on it.
#pragma once

#include "hle.h"

// Vertical-blank hook.
void hle_con_vblank(Machine *m);
// Every key of the keyboard interrupt (raw code, bit 7 set on release), after
// keyboard.device's matrix has taken it.
void hle_con_key(Machine *m, uint8_t code);
// HLE_ENTRY_CON_PARK and HLE_ENTRY_CON_REQUEST_PARK, run at every step while
// a reader or a requester waits: 1 = still waiting, 0 = done (the PC is set),
// negative = not available.
int hle_con_park(Machine *m);
int hle_con_request_park(Machine *m);
