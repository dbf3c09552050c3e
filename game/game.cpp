// The hack mechanism. Tiltworks AGA defines no hacks yet, so no hook ever
// replaces an instruction and no per-frame action runs.
#include "game.h"

#include "amiga.h"

int game_hook_run(Machine *, uint32_t) { return 0; }
void game_hacks_frame(Machine *) {}

const GameDef game_def = {
    "Tiltworks AGA",
    "tiltworksaga",
    0,
};
