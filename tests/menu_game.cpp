// A test game for the real program's menu: this game's disks, read by a game
// with a joystick port, two hacks and a command of its own, F5 and F9 as
// quick-state keys, F1 as the menu key, and no menu pages of its own (so the
// menu shows its shared pages and panel colour). Linked in place of the
// compiled-in definition and pages (this file holds the whole game module).
#include "game.h"
#include "game_menu.h"

extern const GameDef game_def;

#define EMBERCOVE_OTHER_GAME_DEF
#include "game.cpp"

namespace {

// The demo's program starts at 0x20000. No 16 bytes there have the CRC-32 0,
// so once the demo runs this hook reports a mismatch.
constexpr GameAnchor NOT_THE_DEMO = {0x20000, 16, 0};
constexpr GameHook STEADY_HOOKS[] = {{0x20000, &NOT_THE_DEMO, nullptr}};
constexpr const char *SPEEDS[] = {"slow", "normal", "fast", nullptr};

constexpr GameHack STEADY = {
    {"steady", "Steady ball", "modern: the ball never jitters.", GAME_SETTING_ONOFF, 0, nullptr}, STEADY_HOOKS, 1,
    nullptr};
constexpr GameHack SPEED = {
    {"speed", "Ball speed", "How fast the ball rolls.", GAME_SETTING_CHOICE, 1, SPEEDS}, nullptr, 0, nullptr};
constexpr const GameHack *HACKS[] = {&STEADY, &SPEED};

// Amiga Space, the demo's key for its next colour theme; no default key.
constexpr GameCommand COMMANDS[] = {{"theme", "Next colour theme", 0x40, {0, 0}}};

}  // namespace

constexpr GameDef game_def = {
    "menutest", "Menu Test", tiltworksaga_disks, 4, {0, 1, -1, -1}, nullptr, 2, 0, {129, 40, 320, 262}, 1,
    HACKS, 2, nullptr, 0, 0, nullptr, 0, COMMANDS, 1, 0,
};

constexpr GameMenuPage sdl_menu_game[] = {{nullptr, nullptr, 0}};
constexpr uint32_t sdl_menu_game_panel = 0;
