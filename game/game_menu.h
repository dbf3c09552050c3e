// The game's own pages for the in-game menu, in a small structured form the
// menu draws: headings, paragraphs and rows of a key and its action. Texts may
// hold the placeholders {{title}} (the game's display name) and {{menu_key}}
// (the name of the key that opens the menu), which the menu fills in.
#pragma once

#include <cstdint>

inline constexpr uint32_t GAME_MENU_HEADING = 0;
inline constexpr uint32_t GAME_MENU_PARAGRAPH = 1;
inline constexpr uint32_t GAME_MENU_ROW = 2;  // drawn like the menu's label-and-state rows

// When an item is shown: always, or only for games where it applies.
inline constexpr uint32_t GAME_MENU_ALWAYS = 0;
inline constexpr uint32_t GAME_MENU_IF_STATE_KEYS = 1;  // F5 and F9 are the quick-state keys
inline constexpr uint32_t GAME_MENU_IF_JOYSTICK = 2;    // the game reads a joystick

struct GameMenuItem {
    uint32_t kind;
    const char *text;    // the heading or paragraph; for a row, the key
    const char *action;  // for a row, what the key does; else null
    uint32_t when = GAME_MENU_ALWAYS;
};

struct GameMenuPage {
    const char *name;  // "welcome" (the welcome panel) or "about" (the About page)
    const GameMenuItem *items;
    uint32_t item_count;
};

// The game's pages, ended by an entry whose name is null. A page the game
// does not supply comes from the menu's shared pages.
extern const GameMenuPage sdl_menu_game[];

// The background of the menu panel as 0xRRGGBBAA; 0 keeps the shared colour.
extern const uint32_t sdl_menu_game_panel;
