// The custom-register bus. Register routing arrives with the bus and interrupt control.
#include "custom.h"

#include "amiga.h"

int custom_read(Machine *, uint32_t)
{
    return 0;
}

void custom_write(Machine *, uint32_t, uint16_t, int)
{
}
