// Floppy drives DF0-DF3 and disk DMA: drive mechanics on CIA lines and DMA
// reads of whole MFM tracks synthesised from the ADF images.
#pragma once

#include <cstdint>

inline constexpr int DISK_DRIVES = 4;
inline constexpr int DISK_CYLINDERS = 80;

// Double-density geometry of an ADF image.
inline constexpr int DISK_HEADS = 2;
inline constexpr int DISK_SECTORS = 11;          // per track
inline constexpr uint32_t DISK_SECTOR_BYTES = 512;
inline constexpr uint32_t DISK_TRACK_BYTES = DISK_SECTORS * DISK_SECTOR_BYTES;   // 5,632
inline constexpr uint32_t DISK_CYLINDER_BYTES = DISK_HEADS * DISK_TRACK_BYTES;   // 11,264

// One revolution of the AmigaDOS MFM track: 11 sectors of 544 words and a
// 266-word gap, one word per 227 units (2 us per bit), 0.2 s at 300 rpm.
inline constexpr int DISK_TRACK_WORDS = 6250;
inline constexpr int DISK_SECTOR_WORDS = 544;
inline constexpr int DISK_GAP_WORDS = DISK_TRACK_WORDS - DISK_SECTORS * DISK_SECTOR_WORDS;  // 266
inline constexpr uint64_t DISK_WORD_UNITS = 227;
inline constexpr uint64_t DISK_REVOLUTION_UNITS = DISK_TRACK_WORDS * DISK_WORD_UNITS;  // 1,418,750
inline constexpr uint16_t DISK_SYNC_WORD = 0x4489;

// CIA-B port B: the drive control lines, all active low.
inline constexpr uint8_t DISK_MTR = 1 << 7;   // motor, latched by a drive when it is selected
inline constexpr uint8_t DISK_SEL0 = 1 << 3;  // /SELn is DISK_SEL0 << n
inline constexpr uint8_t DISK_SIDE = 1 << 2;  // low = head 1
inline constexpr uint8_t DISK_DIR = 1 << 1;   // low = inward, toward higher cylinders
inline constexpr uint8_t DISK_STEP = 1 << 0;  // a step on the rising edge

// CIA-A port A: the drive status lines, all active low.
inline constexpr uint8_t DISK_RDY = 1 << 5;
inline constexpr uint8_t DISK_TK0 = 1 << 4;
inline constexpr uint8_t DISK_WPRO = 1 << 3;
inline constexpr uint8_t DISK_CHNG = 1 << 2;
inline constexpr uint8_t DISK_STATUS_LINES = 0x3C;

// DSKLEN.
inline constexpr uint16_t DSKLEN_DMAEN = 1 << 15;
inline constexpr uint16_t DSKLEN_WRITE = 1 << 14;
inline constexpr uint16_t DSKLEN_WORDS = 0x3FFF;

inline constexpr uint32_t LOG_KEY_DISK_FAST = 0xD2000000;  // DMA with ADKCON FAST clear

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
struct RoleSlot;

// DSKPTH, DSKPTL, DSKLEN, DSKSYNC writes.
void disk_write_reg(Machine *m, uint32_t reg, uint16_t value, int from_copper);
// CIA-B port B output levels changed (drive select, motor, step, side).
void disk_prb_changed(Machine *m, uint8_t old_levels, uint8_t new_levels);
// CIA-A port A bits 5-2 (/RDY, /TK0, /WPRO, /CHNG) of the selected drives.
uint8_t disk_status(Machine *m);
// Index pulses; called at every line end.
void disk_line(Machine *m);
// The DMA read started by the second DSKLEN write of `dsklen`: the whole
// transfer happens at once. Misuse latches a fatal error and moves nothing.
void disk_dma(Machine *m, uint16_t dsklen);

// The role slot of the disk in a drive, or null for an empty drive.
RoleSlot *disk_drive_slot(Machine *m, int drive);
// A disk's name for log lines: its role's id in the game's disk table, or
// "none".
const char *disk_role_name(int role);

// MFM-encodes one long as the odd bits, then the even bits: four big-endian
// words at `out`. `last_bit` is the data bit written just before; returns the
// last data bit written.
int put_odd_even(uint16_t *out, uint32_t value, int last_bit);
// The DISK_TRACK_WORDS MFM words of track `track` (0-159) whose 5,632 sector
// bytes are at `bytes`, in the AmigaDOS format, from sector 0's preamble
// through the gap.
void disk_track_mfm(const uint8_t *bytes, int track, uint16_t *words);
