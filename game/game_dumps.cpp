// Tiltworks AGA's dumps: the four-disk AGA release in two versions, the MLT
// two-disk repack, and a two-disk repack whose launcher opens an Intuition
// window on the Workbench screen, which the runtime does not draw.
#include "game_dumps.h"

#include <iterator>

namespace {

constexpr const char *LAUNCHER_REPACK =
    "This two-disk repack starts the game from its own launcher, an Intuition window on the Workbench screen, "
    "which this runtime does not draw. Give the four-disk set or the MLT two-disk repack";

}  // namespace

constexpr GameDump sdl_dumps[] = {
    {0x708FC612, "disk1", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 4)[cr QRV]"},
    {0xECED3E6C, "disk2", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 4)"},
    {0xFF04B00C, "disk3", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 3 of 4)"},
    {0x912A609F, "disk4", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 4 of 4)"},
    {0xD917E8DA, "disk1", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 4)[cr QRV][a]"},
    {0x24774EB1, "disk2", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 4)[h]"},
    {0xEE409E83, "disk3", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 3 of 4)[h]"},
    {0x3A08CB49, "disk4", "four", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 4 of 4)[h]"},
    {0x53FB98D9, "disk1", "mlt", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 2)[cr QRV][h MLT]"},
    {0x8527B454, "disk2", "mlt", GAME_DUMP_KNOWN, "Tiltworks (1993)(Harrowgate)(AGA)(Disk 2 of 2)[cr QRV][h MLT]"},
    {0xB9FF5C62, "disk1", nullptr, GAME_DUMP_REFUSED, LAUNCHER_REPACK},
    {0xEDE3A7F9, "disk2", nullptr, GAME_DUMP_REFUSED, LAUNCHER_REPACK},
};

constexpr uint32_t sdl_dump_count = std::size(sdl_dumps);
