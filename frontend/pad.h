// Game controllers: tracked as they come and go and assigned to the joystick
// ports. Slot 1 is the joystick in port 2 (player 1), slot 0 the joystick in
// port 1 (player 2, for games that read two joysticks).
#pragma once

#include <cstdint>

#include "game.h"

union SDL_Event;
struct SDL_Gamepad;
struct SDL_Joystick;

struct SdlPad {
    uint32_t id;            // SDL's instance id
    SDL_Gamepad *gamepad;   // a device SDL knows as a gamepad
    SDL_Joystick *joystick; // any other, opened as a plain joystick
    int slot;
};

extern SdlPad *pads;
extern int pad_count;
extern int pad_room;

// Which game the controllers are for (this build's game unless a test says another).
void sdl_pad_use(const GameDef *def);
// Starts SDL's gamepad subsystem when the game reads a joystick; a failure
// is reported and the run goes on without controllers.
void sdl_pad_init();
// Closes every controller.
void sdl_pad_quit();
// 1 when the event was a controller arriving or leaving (used up here).
int sdl_pad_event(const SDL_Event *event);
// The joystick bits of every controller in the slot.
uint8_t sdl_pad_joystick(int slot);
