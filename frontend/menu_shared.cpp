// The menu's embedded files are built into the program: the Lato faces come
// from the system's fonts at build time, the floppy picture is drawn at build
// time (menu_floppy_main.cpp). The assembler includes them byte for byte.
#include "menu_shared.h"

#include <cstring>
#include <iterator>

// Builds three files into the program's read-only data and looks up menu files, pages and the
// panel colour. Each blob lies between a start label and an _end label, and span turns that pair
// into the size stored in sdl_menu_shared. The two tables end at a null name, which the lookup
// loops need because they carry no count. For pages and colour the game's own value wins over the
// shared one.
#define MENU_EMBED(symbol, path)                                                                          \
    __asm__(".pushsection .rodata\n.balign 16\n.globl " #symbol "\n.hidden " #symbol "\n" #symbol ":\n" \
            ".incbin \"" path "\"\n.globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol "_end:\n" \
            ".byte 0\n.popsection\n")

MENU_EMBED(embercove_menu_font_regular, MENU_FONT_REGULAR);
MENU_EMBED(embercove_menu_font_bold, MENU_FONT_BOLD);
MENU_EMBED(embercove_menu_floppy, MENU_FLOPPY_PNG);

extern "C" {
// Arrays, so that the name itself is the address of the first byte; a pointer would take the
// file's contents for an address. C linkage matches the assembler labels.
extern const uint8_t embercove_menu_font_regular[], embercove_menu_font_regular_end[];
extern const uint8_t embercove_menu_font_bold[], embercove_menu_font_bold_end[];
extern const uint8_t embercove_menu_floppy[], embercove_menu_floppy_end[];
}

namespace {

// The _end label stands before the macro's extra zero byte, so that byte is not counted.
size_t span(const uint8_t *first, const uint8_t *end)
{
    return static_cast<size_t>(end - first);
}

constexpr GameMenuItem WELCOME[] = {
    {GAME_MENU_HEADING, "Welcome to {{title}}", nullptr},
    {GAME_MENU_PARAGRAPH, "The mouse and the keyboard work as the Amiga's own.", nullptr},
    {GAME_MENU_ROW, "{{menu_key}}", "the menu: disks, states and settings"},
    {GAME_MENU_ROW, "F5 / F9", "quick save / quick load", GAME_MENU_IF_STATE_KEYS},
    {GAME_MENU_ROW, "F12", "screenshot"},
    {GAME_MENU_ROW, "Alt+Enter", "fullscreen"},
    {GAME_MENU_ROW, "Arrows", "joystick", GAME_MENU_IF_JOYSTICK},
    {GAME_MENU_ROW, "Right Ctrl", "fire", GAME_MENU_IF_JOYSTICK},
};

constexpr GameMenuItem ABOUT[] = {
    {GAME_MENU_PARAGRAPH, "A Commodore Amiga game, run by Embercove from your own disks.", nullptr},
};

}  // namespace

const MenuFile sdl_menu_shared[] = {
    {"LatoLatin-Regular.ttf", embercove_menu_font_regular, span(embercove_menu_font_regular, embercove_menu_font_regular_end)},
    {"LatoLatin-Bold.ttf", embercove_menu_font_bold, span(embercove_menu_font_bold, embercove_menu_font_bold_end)},
    {"floppy.png", embercove_menu_floppy, span(embercove_menu_floppy, embercove_menu_floppy_end)},
    {nullptr, nullptr, 0},
};

constexpr GameMenuPage sdl_menu_shared_pages[] = {
    {"welcome", WELCOME, std::size(WELCOME)},
    {"about", ABOUT, std::size(ABOUT)},
    {nullptr, nullptr, 0},
};

const MenuFile *menu_file(const char *name)
{
    // Turns "fonts/floppy.png" into "floppy.png". A name that ends in a separator leaves an empty
    // string, which matches no entry and gives null.
    const char *base = name;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    for (const MenuFile *f = sdl_menu_shared; f->name; f++)
        if (std::strcmp(f->name, base) == 0) return f;
    return nullptr;
}

const GameMenuPage *menu_page(const GameMenuPage *game_pages, const char *name)
{
    // A null game_pages skips straight to the shared pages. A game replaces a shared page by
    // giving its own the same name.
    for (const GameMenuPage *p = game_pages; p && p->name; p++)
        if (std::strcmp(p->name, name) == 0) return p;
    for (const GameMenuPage *p = sdl_menu_shared_pages; p->name; p++)
        if (std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

uint32_t menu_panel_colour(uint32_t game_panel)
{
    // Zero means "not set", so a game cannot choose 0x00000000 itself.
    return game_panel ? game_panel : MENU_SHARED_PANEL;
}
