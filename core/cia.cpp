// The CIAs. Register behaviour arrives with the CIA emulation.
#include "cia.h"

#include "amiga.h"

uint8_t cia_read(Machine *, int, int)
{
    return 0;
}

void cia_write(Machine *, int, int, uint8_t)
{
}
