// The beam scheduler. The catch-up arrives with the scheduler and frame loop.
#include "sched.h"

#include "amiga.h"

void sched_catch_up(Machine *, uint64_t)
{
}
