// The in-game menu as the window run sees it: drawn over the game picture
// every frame (banner, welcome panel, notes, disk light and, when open, the
// panel with its pages), fed the window's events, and asking the window run
// for the actions it cannot carry out itself through action events.
#pragma once

#include <cstdint>

struct Machine;
struct SDL_Window;
union SDL_Event;

// Action codes of sdl_menu_action_event, carried out by the window run.
inline constexpr int SDL_MENU_OPEN_DISK = 0;
inline constexpr int SDL_MENU_IMPORT_DISK = 1;
inline constexpr int SDL_MENU_SAVE_STATE = 2;
inline constexpr int SDL_MENU_LOAD_STATE = 3;
inline constexpr int SDL_MENU_RESET = 4;

// The SDL user event type of the menu's requests (registered by sdl_menu_init).
extern uint32_t sdl_menu_action_event;

int sdl_menu_init(SDL_Window *window, Machine *m);
void sdl_menu_quit();
void sdl_menu_show(int open);
void sdl_menu_refresh(int booted);
int sdl_menu_is_open();
// Nonzero while a command waits for a key or button.
int sdl_menu_binding();
// Binds the waiting command to a code (0 or more), or cancels (-1).
void sdl_menu_bind(int code);
void sdl_menu_event(const SDL_Event *event);
int sdl_menu_welcome_hover();
void sdl_menu_notify(const char *text, int level);
void sdl_menu_banner(const char *text);
void sdl_menu_message(const char *text);
void sdl_menu_render(SDL_Window *window);
