// The known dumps of the game's disks, identified by the CRC-32 of the whole
// 901,120-byte image.
#pragma once

#include <cstdint>

struct GameDump {
    uint32_t crc;      // CRC-32 of the whole image
    const char *role;  // the role's id
    const char *set;   // the release set it belongs to, or null; sets are not mixed
    uint32_t kind;     // GAME_DUMP_VERIFIED, GAME_DUMP_KNOWN or GAME_DUMP_REFUSED
    const char *name;  // the dump's name; for a refused dump the reason shown to the user
};

inline constexpr uint32_t GAME_DUMP_VERIFIED = 0;
inline constexpr uint32_t GAME_DUMP_KNOWN = 1;
inline constexpr uint32_t GAME_DUMP_REFUSED = 2;

extern const GameDump sdl_dumps[];
extern const uint32_t sdl_dump_count;
