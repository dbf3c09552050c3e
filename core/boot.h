// Booting: the machine as Kickstart leaves it before a floppy's bootblock
// runs, the bootblock itself, and the hand-over when it returns.
#pragma once

struct Machine;

// Builds the operating system, loads DF0's bootblock to 0x1558 and starts it
// at 0x1564 with the registers Kickstart gives it. 0, or -1 when the machine
// has stopped (DF0 empty, or another fatal error).
int amiga_boot(Machine *m);

// HLE_ENTRY_BOOT_RETURN, reached when the bootblock returns. Negative = not
// available; 0 = return to the caller; positive = the PC is set.
int boot_return(Machine *m);
