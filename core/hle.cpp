// The operating-system framework: the trap range and its dispatch. It arrives
// with the operating-system work; until then a PC in the trap range is fatal.
#include "hle.h"

#include "amiga.h"

int hle_dispatch(Machine *m)
{
    amiga_fatal(m, "no operating-system call at 0x%06X: the trap range is not built yet", m->cpu.pc & 0xFFFFFF);
    return 1;
}
