// The compiled-in game: its definition record, the content tests of its disks,
// the choice of disks for the drives at boot and, on the core side, the hack
// mechanism (hooks at marked instruction addresses and per-frame actions).
//
// Everything here is constant and read directly by the core and the front end.
#pragma once

#include <cstddef>
#include <cstdint>

struct Machine;

// A user-visible setting: one of the front end's own or a game hack.
struct GameSetting {
    const char *key;     // its key in the settings file
    const char *label;
    const char *help;
    uint32_t kind;       // GAME_SETTING_ONOFF or GAME_SETTING_CHOICE
    uint32_t default_value;
    const char *const *choices;  // choices only: null-terminated, the value is an index
};

inline constexpr uint32_t GAME_SETTING_ONOFF = 0;
inline constexpr uint32_t GAME_SETTING_CHOICE = 1;

// The game's code expected around a hook: len bytes at addr whose CRC-32 is
// crc. Another version of the game fails the test and the hook stays idle.
struct GameAnchor {
    uint32_t addr;
    uint32_t len;
    uint32_t crc;
};

// A function run at an even RAM address in place of, or before, the
// instruction there. It gets the hack's value and returns nonzero when it
// carried out the instruction itself (and moved the PC on).
struct GameHook {
    uint32_t pc;
    const GameAnchor *anchor;
    int (*fn)(Machine *m, uint32_t value);
};

// A hack is a setting that changes the game by native code.
struct GameHack : GameSetting {
    const GameHook *hooks;
    uint32_t hook_count;
    void (*frame_fn)(Machine *m);  // once per frame while on, or null
};

// One disk of the game.
struct GameDisk {
    const char *id;     // used by the dump table, the settings file, the kept file's name
    const char *label;  // shown to the user
    uint32_t writable;  // 0 = read-only game disk; nonzero = a disk the game saves to
    // Recognises an image of this disk that is not in the dump table; may be null.
    int (*identify)(const uint8_t *bytes, size_t length);
};

// The part of the picture the game uses: left edge in lores display-window
// coordinates, top line, width in lores pixels, height in lines. w = 0 means
// the default view.
struct GameView {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// A host key that types a fixed Amiga key.
struct GameKey {
    uint16_t scancode;  // SDL scancode
    uint8_t amiga_key;  // Amiga raw key code
};

// A bindable command of the game, after the six joystick commands.
struct GameCommand {
    const char *id;     // its key in the bindings
    const char *label;
    uint8_t amiga_key;  // the Amiga raw key code it sends
    uint16_t default_keys[2];  // SDL scancodes, 0 = none
};

inline constexpr int GAME_DRIVES = 4;  // DF0-DF3

struct GameDef {
    const char *id;     // short identifier: symbol-like names, folders, settings
    const char *title;  // display name
    const GameDisk *disks;  // the roles, in role order
    uint32_t disk_count;    // at most 8, the machine's role slots
    // Role in DF0-DF3 for the basic boot, -1 = empty; also the roles without
    // which the game cannot start.
    int32_t drives[GAME_DRIVES];
    // Role in DF0-DF3 when every role it names has an image; may be null.
    const int32_t (*drives_optional)[GAME_DRIVES];
    uint32_t drive_count;     // drives the machine has, 1-4
    uint8_t pointer_sprites;  // mask of the sprites that draw the game's pointer
    GameView view;
    // 0 none; 1 in port 1 (mouse in port 0); 2+ in both ports (port 0 reads
    // as a joystick instead of the mouse).
    int32_t joysticks;
    const GameHack *const *settings;  // the game's hacks
    uint32_t setting_count;           // at most 16
    const GameSetting *cursor_setting;  // while on, the host shows its own pointer; may be null
    uint16_t menu_key;     // SDL scancode opening the menu; 0 = F1 (58)
    uint32_t game_fkeys;   // nonzero: F5 and F9 belong to the game, not to quick states
    const GameKey *extra_keys;
    uint32_t extra_key_count;
    const GameCommand *commands;
    uint32_t command_count;
    uint32_t grab_keyboard;  // nonzero: the window grabs the keyboard while the game runs
};

extern const GameDef game_def;

// Tiltworks AGA's disks and its assignment with all four disks present.
extern const GameDisk tiltworksaga_disks[4];
extern const int32_t tiltworksaga_drives_all[GAME_DRIVES];

// Content tests: 1 when the image is 901,120 bytes, starts with "DOS" and its
// root block names the volume TW1 (disk 1) to TW4 (disk 4) exactly; else 0.
int tiltworksaga_identify_disk1(const uint8_t *bytes, size_t length);
int tiltworksaga_identify_disk2(const uint8_t *bytes, size_t length);
int tiltworksaga_identify_disk3(const uint8_t *bytes, size_t length);
int tiltworksaga_identify_disk4(const uint8_t *bytes, size_t length);

// The disk entry of a role, or null when the game has no such role.
const GameDisk *game_disk(const GameDef *def, int role);

// Boot drive sets. `present` has bit r set when role r has an image.
// The roles for DF0-DF3: drives_optional when it is set and every role it
// names has an image, else drives.
void game_boot_drives(const GameDef *def, uint32_t present, int32_t out[GAME_DRIVES]);
// The roles named in drives that have no image (bit r for role r); the game
// can start when this is 0.
uint32_t game_missing_roles(const GameDef *def, uint32_t present);

// Values of Machine::hack_state, shown next to each hack in the menu.
inline constexpr uint8_t GAME_HACK_IDLE = 0;
inline constexpr uint8_t GAME_HACK_ACTIVE = 1;    // a hook has run; sticky
inline constexpr uint8_t GAME_HACK_MISMATCH = 2;  // a hook's anchor did not match

// The hack mechanism, for game_def. Each has a form taking the definition,
// so the mechanism can be exercised with other definitions.
//
// Sets hack `index` to `value` and rebuilds the hook bitmap; 0, or -1 when
// the index or the value is out of range (nothing changes then).
int game_hack_set(Machine *m, int index, uint32_t value);
int game_hack_set_def(const GameDef *def, Machine *m, int index, uint32_t value);
// Carries out a hook at pc if one is marked there; nonzero when it replaced
// the instruction (and moved the PC on).
int game_hook_run(Machine *m, uint32_t pc);
int game_hook_run_def(const GameDef *def, Machine *m, uint32_t pc);
// The per-frame actions of the active hacks.
void game_hacks_frame(Machine *m);
void game_hacks_frame_def(const GameDef *def, Machine *m);
// 1 while the game's cursor setting is on (the host shows its own pointer).
int game_system_cursor(const Machine *m);
int game_system_cursor_def(const GameDef *def, const Machine *m);
// True when the anchor's bytes lie wholly in chip or slow RAM and their
// CRC-32 matches.
bool game_anchor_ok(const Machine *m, const GameAnchor *anchor);
