// The compiled-in game: its definition record and, on the core side, the hack
// mechanism (hooks at marked instruction addresses and per-frame actions).
#pragma once

#include <cstdint>

struct Machine;

// Carries out a hook at pc if one is marked there; nonzero when it replaced
// the instruction (and moved the PC on).
int game_hook_run(Machine *m, uint32_t pc);
// The per-frame actions of the active hacks.
void game_hacks_frame(Machine *m);

// The game's constant record. It grows with the game definition; the core
// reads what it needs of it here.
struct GameDef {
    const char *name;
    const char *id;
    int32_t joysticks;  // 0 none; 1 in port 1 (mouse in port 0); 2+ in both ports
};

extern const GameDef game_def;
