// The menu's interface without the menu: requests are accepted and dropped.
#include "menu.h"

#include <SDL3/SDL.h>

uint32_t sdl_menu_action_event;

int sdl_menu_init(SDL_Window *, Machine *)
{
    if (!sdl_menu_action_event) sdl_menu_action_event = SDL_RegisterEvents(1);
    return 0;
}

void sdl_menu_quit() {}
void sdl_menu_show(int) {}
void sdl_menu_refresh(int) {}
int sdl_menu_is_open() { return 0; }
int sdl_menu_binding() { return 0; }
void sdl_menu_bind(int) {}
void sdl_menu_event(const SDL_Event *) {}
int sdl_menu_welcome_hover() { return 0; }
void sdl_menu_notify(const char *, int) {}
void sdl_menu_banner(const char *) {}
void sdl_menu_message(const char *) {}
void sdl_menu_render(SDL_Window *) {}
