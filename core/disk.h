// Floppy drives DF0-DF3 and disk DMA: drive mechanics on CIA lines and DMA
// reads of whole MFM tracks synthesised from the ADF images.
#pragma once

#include <cstdint>

inline constexpr int DISK_DRIVES = 4;
inline constexpr int DISK_CYLINDERS = 80;

struct FloppyState {
    uint32_t dskpt;                 // DSKPTH/DSKPTL: high half in bits 20-16, low half even
    uint16_t dsklen;                // DSKLEN as last written (bit 15 cleared after a start)
    uint16_t dsksync;               // DSKSYNC
    uint8_t cyl[DISK_DRIVES];       // head position of each drive, 0-79
    uint8_t motor[DISK_DRIVES];     // 1 = the drive's motor runs
    uint8_t changed[DISK_DRIVES];   // disk-change latch, 1 = /CHNG active
    uint64_t index_period;          // last 0.2 s revolution that gave an index pulse
};
static_assert(sizeof(FloppyState) == 32, "floppy block layout is part of the save state");

struct Machine;

// DSKPTH, DSKPTL, DSKLEN, DSKSYNC writes.
void disk_write_reg(Machine *m, uint32_t reg, uint16_t value, int from_copper);
// CIA-B port B output levels changed (drive select, motor, step, side).
void disk_prb_changed(Machine *m, uint8_t old_levels, uint8_t new_levels);
// CIA-A port A bits 5-2 (/RDY, /TK0, /WPRO, /CHNG) of the selected drives.
uint8_t disk_status(Machine *m);
// Index pulses; called at every line end.
void disk_line(Machine *m);
