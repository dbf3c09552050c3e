// Input bindings: host keys and controller buttons bound to commands (the six
// joystick commands, the game's own, then the window's fast forward and
// rewind), kept in settings.ini as `bind` and
// `bind_pad`, and the fixed translation of the rest of the keyboard to Amiga
// key codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game.h"

struct SDL_Gamepad;

inline constexpr int SDL_BIND_MAX = 32;        // pairs in the table
inline constexpr int SDL_BIND_KEYS = 512;      // key codes are SDL scancodes 1-511
inline constexpr int SDL_BIND_BUTTON = 512;    // button codes: 512 + SDL gamepad button
inline constexpr int SDL_JOY_COMMANDS = 6;     // commands 0-5; the game's commands follow
inline constexpr int SDL_WINDOW_COMMANDS = 2;  // after the game's: fast forward, rewind

struct SdlBinding {
    int code;     // scancode, or SDL_BIND_BUTTON + button
    int command;
};

extern const char *const bind_ids[SDL_JOY_COMMANDS];
extern const char *const bind_labels[SDL_JOY_COMMANDS];
extern const uint8_t bind_joy[SDL_JOY_COMMANDS];  // joystick bits: 1 up, 2 down, 4 left, 8 right, 16 fire, 32 button 2
extern SdlBinding bind_table[SDL_BIND_MAX];
extern int bind_count;                    // -1 until the table is first built
extern uint8_t bind_held[SDL_BIND_KEYS];  // keys bound to joystick commands that are down

// The game the bindings are for (this build's game unless a test says another).
void sdl_bindings_use(const GameDef *def);

// Builds the table from settings.ini's `bind` and `bind_pad`, or their defaults.
void sdl_bindings_apply();
int sdl_bindings_count();
const SdlBinding *sdl_bindings_get(int i);  // null past the end
// Binds a code (a key replaces its command in place); 0, or -1 when the pair
// is not allowed or the table is full. Every change is saved at once.
int sdl_bindings_add(int code, int command);
void sdl_bindings_remove(int code);
void sdl_bindings_reset();  // back to the defaults
// "Left Ctrl", "Key 300", "Pad A", "Pad leftshoulder", "Pad ?".
void sdl_bindings_name(int code, char *buffer, size_t size);

// 1 when the key is bound to a joystick command or a window command: its
// held flag follows `pressed` and it goes no further.
int sdl_bindings_key(int scancode, int pressed);
// Nonzero while a key bound to the command is held.
int sdl_bindings_held(int command);
// The Amiga key of the game command the key is bound to, or -1.
int sdl_bindings_amiga_key(int scancode);
// The game's extra keys, then the fixed table: the Amiga key code, or -1 for
// a key the Amiga does not get.
int sdl_bindings_translate(int scancode);
void sdl_bindings_release();       // every held key let go (the menu opened)
uint8_t sdl_bindings_joystick();   // the joystick bits of the held keys
uint8_t sdl_bindings_gamepad(SDL_Gamepad *pad);  // and of the bound buttons down on a gamepad
int sdl_bindings_pad_button(int button);         // nonzero when the button can be bound

// The key that opens the menu: the game's, or F1.
int sdl_menu_key();
// Commands of this game: from sdl_commands_first (0, or 6 without a joystick
// port) to before sdl_commands_end; the last two are the window's own.
int sdl_commands_first();
int sdl_commands_end();
int sdl_command_fast_forward();  // runs the game unpaced while held
int sdl_command_rewind();        // steps back through the rewind ring while held
const char *sdl_command_label(int command);
int sdl_command_pad(int command);  // nonzero for the joystick commands
