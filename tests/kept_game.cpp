// A test game for the real program: this game's four disks plus a fifth,
// writable one that is kept in the preference folder and sits in DF1. Linked
// in place of the compiled-in definition (this file holds the whole game
// module, so the library's copy is never linked).
#include "game.h"

extern const GameDef game_def;

#define EMBERCOVE_OTHER_GAME_DEF
#include "game.cpp"

namespace {

constexpr GameDisk kept_disks[5] = {
    tiltworksaga_disks[0], tiltworksaga_disks[1], tiltworksaga_disks[2], tiltworksaga_disks[3],
    {"save", "Save disk", 1, nullptr},
};

}  // namespace

constexpr GameDef game_def = {
    "keptdisk", "Kept Disk Test", kept_disks, 5, {0, 4, -1, -1}, nullptr, 2, 0, {129, 40, 320, 262}, 0,
    nullptr, 0, nullptr, 68, 1, nullptr, 0, nullptr, 0, 0,
};
