// Tiltworks AGA's welcome panel and About text: the keys of the game and the
// releases it needs; and its dark blue menu panel.
#include "game_menu.h"

#include <iterator>

namespace {

constexpr GameMenuItem WELCOME[] = {
    {GAME_MENU_HEADING, "{{title}}", nullptr},
    {GAME_MENU_PARAGRAPH, "Played with the keyboard", nullptr},
    {GAME_MENU_ROW, "F1 to F8", "number of players"},
    {GAME_MENU_ROW, "Shift, Alt", "flippers"},
    {GAME_MENU_ROW, "Down", "plunger"},
    {GAME_MENU_ROW, "Space", "nudge"},
    {GAME_MENU_ROW, "{{menu_key}}", "embercove menu"},
};

constexpr GameMenuItem ABOUT[] = {
    {GAME_MENU_PARAGRAPH, "Requires the four disks of the AGA release (or the MLT two-disk repack).", nullptr},
    {GAME_MENU_HEADING, "Controls", nullptr},
    {GAME_MENU_ROW, "F1 to F8", "on a table: start a game for that many players"},
    {GAME_MENU_ROW, "Shift / Alt", "left and right flippers"},
    {GAME_MENU_ROW, "Down", "pull the plunger; let go to launch the ball"},
    {GAME_MENU_ROW, "Space", "nudge the table"},
    {GAME_MENU_ROW, "Esc", "quit the table"},
};

}  // namespace

constexpr GameMenuPage sdl_menu_game[] = {
    {"welcome", WELCOME, std::size(WELCOME)},
    {"about", ABOUT, std::size(ABOUT)},
    {nullptr, nullptr, 0},
};

constexpr uint32_t sdl_menu_game_panel = 0x101C3CF0;
