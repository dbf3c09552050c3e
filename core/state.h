// Save states: the whole machine at a frame boundary in one buffer, and the
// machine reset that clears the same fields.
//
// File layout (little-endian): a 44-byte header (magic "ECSTATE\0", format
// version, the CRC-32 of each read-only disk image by role), then the saved
// fields of the Machine record in a fixed order, each behind a 16-byte
// section header (name, byte length).
#pragma once

#include <cstddef>
#include <cstdint>

struct Machine;

inline constexpr uint32_t STATE_VERSION = 3;
inline constexpr size_t STATE_HEADER_SIZE = 44;
inline constexpr int STATE_SECTIONS = 23;
inline constexpr size_t STATE_SIZE = 4265124;  // every state this build writes

// Writes the state into `buffer` (room for STATE_SIZE bytes); its length.
size_t state_save(const Machine *m, uint8_t *buffer);
// Checks the whole buffer (header, disk images, section names and lengths,
// and every saved value that indexes host memory or bounds a loop), then
// loads it; the call counters stay. Null on success, else the reason (and
// the machine is untouched).
const char *state_load(Machine *m, const uint8_t *buffer, size_t length);
// Clears every saved field, puts the same disks back in the drives and boots
// again: amiga_boot's result, or -1 when a fatal error is latched.
int amiga_reset(Machine *m);
