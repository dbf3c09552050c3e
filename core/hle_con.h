// The console on the Workbench screen and the system requester drawn on it.
#pragma once

#include "hle.h"

// Vertical-blank hook.
void hle_con_vblank(Machine *m);
// HLE_ENTRY_CON_PARK and HLE_ENTRY_CON_REQUEST_PARK, run at every step while
// a reader or a requester waits: 1 = still waiting, 0 = done (the PC is set),
// negative = not available.
int hle_con_park(Machine *m);
int hle_con_request_park(Machine *m);
