// Booting: the return from the floppy's bootblock.
#pragma once

struct Machine;

// HLE_ENTRY_BOOT_RETURN, reached when the bootblock returns. Negative = not
// available; 0 = return to the caller; positive = the PC is set.
int boot_return(Machine *m);
