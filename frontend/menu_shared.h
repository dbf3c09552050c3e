// The menu's compiled-in files and shared pages: the two Lato faces, the
// floppy picture of the disk light, and the welcome panel, About text and
// panel colour that a game without its own gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game_menu.h"

struct MenuFile {
    const char *name;
    const uint8_t *bytes;
    size_t size;
};

// The embedded files, ended by an entry whose name is null.
extern const MenuFile sdl_menu_shared[];

// A file by its name alone (any directory part is ignored), or null.
const MenuFile *menu_file(const char *name);

// The shared pages ("welcome", "about"), ended by an entry whose name is null.
extern const GameMenuPage sdl_menu_shared_pages[];
// The shared panel colour, 0xRRGGBBAA: #202020 at alpha 0xf0.
inline constexpr uint32_t MENU_SHARED_PANEL = 0x202020F0;

// A page by name: the game's own, else the shared one; null when neither has it.
const GameMenuPage *menu_page(const GameMenuPage *game_pages, const char *name);
// The panel colour: the game's when it sets one, else the shared one.
uint32_t menu_panel_colour(uint32_t game_panel);
