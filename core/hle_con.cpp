// The console and the system requester. Not implemented yet: nothing parks
// here, and reaching the entries is reported as a jump to an internal entry
// with nothing behind it.
#include "hle_con.h"

void hle_con_vblank(Machine *) {}

void hle_con_key(Machine *, uint8_t) {}

int hle_con_park(Machine *)
{
    return -1;
}

int hle_con_request_park(Machine *)
{
    return -1;
}
