// settings.ini in the preference folder: a small ordered key/value table
// (front-end settings, the game's hacks, remembered disk paths, bindings),
// typed access to the five front-end settings, and carrying out a choice.
// Only window runs load and save the file; headless runs keep the defaults.
#pragma once

#include <cstdint>

#include "game.h"

struct Machine;

inline constexpr int SDL_SETTINGS_MAX = 64;         // keys in the table
inline constexpr int SDL_SETTING_KEY_MAX = 63;      // characters of a key
inline constexpr int SDL_SETTING_VALUE_MAX = 1023;  // characters of a value

struct SdlSettingEntry {
    char key[SDL_SETTING_KEY_MAX + 1];
    char value[SDL_SETTING_VALUE_MAX + 1];
};

// The table in the order the keys first appeared, and the file it belongs to.
extern SdlSettingEntry settings_table[SDL_SETTINGS_MAX];
extern int settings_count;
extern char settings_path[1100];  // the preference folder and "settings.ini"

// The front end's own settings, by index.
inline constexpr int SDL_SETTING_MOUSE_CAPTURE = 0;
inline constexpr int SDL_SETTING_SCALE = 1;  // 0 integer, 1 float
inline constexpr int SDL_SETTING_FULLSCREEN = 2;
inline constexpr int SDL_SETTING_CRT = 3;
inline constexpr int SDL_SETTING_STEREO = 4;  // 0 original, 1 modern
inline constexpr int SDL_SETTING_COUNT = 5;

extern const char *const sdl_scale_choices[3];
extern const char *const sdl_stereo_choices[3];
extern const GameSetting sdl_settings[SDL_SETTING_COUNT];

// Empties the table and reads `path` into it; a missing file is an empty
// table. 0, or -1 with the message on standard error.
int sdl_settings_load(const char *path);
// Writes the whole table to the file (atomically). 0, or -1 with the message
// on standard error.
int sdl_settings_save();
// The value of a key, or null.
const char *sdl_settings_get(const char *key);
// Sets a key: 1 when the table changed, 0 when the value was already the
// same, the table is full, or the key or value would break the file's lines.
int sdl_settings_set(const char *key, const char *value);

// The current value of a front-end setting (its default until applied).
int sdl_setting(int index);
// Changes the current value only; the file keeps its own.
void sdl_setting_override(int index, int value);
// The --scale value; 0 for none.
void sdl_scale_force(int n);
int sdl_scale_forced();

// Reads the five settings from the table into the current values and, when
// hacks are allowed, every hack of the game into the machine.
void sdl_settings_apply(Machine *m, int hacks_allowed);
void sdl_settings_apply_def(const GameDef *def, Machine *m, int hacks_allowed);
// A choice from the menu or Alt+Enter: a hack (is_hack) or a front-end
// setting takes the value, and the file is saved when the table changed.
// An unknown row or a value out of range does nothing.
void sdl_settings_choose(Machine *m, int is_hack, int row, int value);
void sdl_settings_choose_def(const GameDef *def, Machine *m, int is_hack, int row, int value);
// The machine's current value of a hack (0 for an unknown index).
uint32_t sdl_hack_value(const Machine *m, int index);
