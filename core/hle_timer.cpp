// timer.device. The vectors and the request queue are not implemented yet:
// every call reports itself as not implemented.
#include "hle_timer.h"

int hle_timer_call(Machine *, uint32_t)
{
    return -1;
}

void hle_timer_build(Machine *m)
{
    hle_make_library(m, HLE_ID_TIMER);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_TIMER_BASE);
}

void hle_timer_vblank(Machine *) {}
