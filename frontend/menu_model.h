// The menu's data model: every value the menu shows, filled from the parts
// that own it (disks, settings, hacks, bindings, the desktop entry) by the
// refresh functions, and the event callbacks that turn the user's clicks into
// calls of those parts or into action events for the window run. The timing
// of the banner, the notes and the disk light lives here too, apart from the
// drawing, so that it can be checked without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game.h"
#include "game_menu.h"

struct Machine;
struct SDL_Window;
struct ImGuiContext;

struct DiskRow {
    std::string label;   // the role's label
    std::string state;   // "writable", "verified dump", "missing, needed to start", ...
    std::string source;  // the image's file, or the kept disk's file; empty when missing
    bool writable = false;
};

struct OptionRow {
    std::string id;     // the settings key
    std::string label;
    std::string hint;   // the help text
    std::string type;   // "bool" or "choice"
    int value = 0;      // -1: no choice marked
    std::vector<std::string> choices;
    std::string status;  // hacks: "idle", "active" or "mismatch"; settings: empty
};

struct DriveRow {
    std::string name;  // "DF0" to "DF3"
    std::string disk;  // the role's label or "empty"
    int role = -1;
};

struct DriveChoice {
    std::string label;
    int role = -1;  // -1: "Empty"
};

struct NoteRow {
    std::string text;
    bool error = false;
    float opacity = 0;
    uint64_t posted = 0;  // SDL_GetTicks when it was posted
};

struct KeyChip {
    std::string name;  // sdl_bindings_name
    int input = 0;     // the binding code
};

struct CommandRow {
    std::string label;
    bool pad = false;  // it can take controller buttons
    std::vector<KeyChip> keys;
};

// One item of the welcome panel or the About text, placeholders filled in.
struct PageItem {
    uint32_t kind;  // GAME_MENU_HEADING, _PARAGRAPH or _ROW
    std::string text;
    std::string action;
};

// The variables the menu draws.
struct MenuModel {
    std::string title;
    std::string menu_key;     // SDL's name of the menu key
    bool state_keys = false;  // F5 and F9 are quick-state keys
    bool open = false;        // the panel is open
    bool booted = false;      // the game runs
    std::string page = "about";  // "about", "disks", "hacks", "controls" or "settings"
    std::vector<PageItem> about, welcome;
    bool welcome_on = false, welcome_remember = false;
    std::string banner;
    bool banner_on = false;
    std::vector<NoteRow> notes;          // oldest first
    std::vector<std::string> messages;   // error reports kept for the Disks page
    std::vector<DiskRow> disks;          // one per disk role
    std::vector<DriveRow> drives;        // one per drive
    std::vector<DriveChoice> drive_choices;
    std::vector<OptionRow> settings;     // the five front-end settings
    std::vector<OptionRow> hacks;        // the game's hacks
    bool controls = false;               // at least one command to bind
    bool joystick = false, two_joysticks = false;
    std::vector<CommandRow> commands;
    int binding = -1;                    // the command row waiting for a key
    bool disk_light = false;
    bool desktop_offered = false, desktop_installed = false;
    std::string desktop_note;
};

// The menu, one per process.
struct MenuState {
    const GameDef *def = &game_def;
    const GameMenuPage *pages = nullptr;  // the game's own pages (null: the shared ones only)
    uint32_t panel = 0;                   // 0xRRGGBBAA
    SDL_Window *window = nullptr;
    Machine *machine = nullptr;
    ImGuiContext *context = nullptr;
    MenuModel model;
    uint64_t banner_time = 0;  // when the banner was set, ms
    uint32_t light_count = 0;  // the disk accesses last seen
    uint64_t light_time = 0;   // when they last changed, ms
    bool scroll_top = false;   // the page changed: its scroll position goes back to the top
};

extern MenuState menu;

inline constexpr uint64_t MENU_BANNER_MS = 10000;
inline constexpr uint64_t MENU_NOTE_IN_MS = 150;    // a note fades in
inline constexpr uint64_t MENU_NOTE_FULL_MS = 3000; // shows fully until
inline constexpr uint64_t MENU_NOTE_MS = 3500;      // and is gone after fading out
inline constexpr uint64_t MENU_LIGHT_MS = 500;      // the disk light stays on after the last access
inline constexpr float MENU_PANEL_DP = 600;         // the panel's width

// Per frame, at `now` (ms): hides the banner 10 s after it was set.
void menu_banner_tick(MenuState *s, uint64_t now);
// Fades the notes and removes the expired ones; true when anything changed.
bool menu_notes_tick(std::vector<NoteRow> *notes, uint64_t now);
// The disk light on at a change of the machine's disk access count, off
// 500 ms after the last one.
void menu_light_tick(MenuState *s, uint32_t accesses, uint64_t now);
// Density-independent pixels to pixels: the display scale, lowered so that
// the 600 dp panel fits the window's pixel width.
float menu_dp_ratio(float display_scale, int pixel_width);
// The pages the nav bar offers, in order.
std::vector<std::string> menu_nav_pages(const MenuModel &model);

// Fills the values that stay as they are for the whole run, from the game
// definition, the bindings, the settings and the desktop entry.
void menu_constants(MenuState *s);
void menu_disks_refresh(MenuState *s);
void menu_options_refresh(MenuState *s);
void menu_controls_refresh(MenuState *s);

// The menu's callbacks, by the names its pages give them.
namespace menu_event {
void desktop(const char *what);  // "add", or anything else to remove
void open_disk();
void import_disk(int role);
void state_save();
void state_load();
void state_save_as();
void state_load_from();
void reset();
void quit();
void show_page(const char *page);
void close();
void welcome_close();
void choose(const char *kind, int index, int value);  // kind "hack" or "setting"
void insert(int drive, int role);
void bind_key(int row);
void unbind_key(int code);
void bind_defaults();
}  // namespace menu_event

// A file dialog's answer: one action event per chosen file, with the code
// and role the dialog was opened for (packed into `userdata`).
void menu_dialog_done(void *userdata, const char *const *files, int filter);
