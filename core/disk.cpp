// Floppy drives and disk DMA. The drive mechanics arrive with the floppy work;
// these are the entry points the custom-register bus, the CIAs and the
// scheduler call.
#include "disk.h"

#include "amiga.h"

void disk_write_reg(Machine *, uint32_t, uint16_t, int) {}
void disk_prb_changed(Machine *, uint8_t, uint8_t) {}
// No drive ready, not at track 0, not write protected, no disk change: all
// four status lines are active low, so they read as 1.
uint8_t disk_status(Machine *) { return 0x3C; }
void disk_line(Machine *) {}
