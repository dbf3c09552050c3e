// Booting. The return from the bootblock is not handled yet: reaching it is
// reported as a jump to an internal entry with nothing behind it.
#include "boot.h"

int boot_return(Machine *)
{
    return -1;
}
