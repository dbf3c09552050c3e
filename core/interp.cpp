// CPU glue. Dating accesses within an instruction arrives with the glue.
#include "interp.h"

#include "amiga.h"

uint64_t amiga_now(Machine *m)
{
    return m->cycles;
}
