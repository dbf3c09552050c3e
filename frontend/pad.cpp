// Controllers. The array grows (4 entries, then doubling) as controllers
// arrive; a leaving one is replaced by the last.
#include "pad.h"

#include <SDL3/SDL.h>

#include <cstdio>

#include "bindings.h"

// Keeps the list of open controllers and turns their state into joystick bits. SDL's joystick
// events drive arrive and leave, which open or close a device and edit the array; sdl_pad_joystick
// then polls the devices of one slot afresh on each call. pad_count entries are in use out of
// pad_room allocated. sdl_pad_use belongs before sdl_pad_init, which reads the chosen game's
// joystick count.
SdlPad *pads;
int pad_count;
int pad_room;

namespace {

const GameDef *pad_def = &game_def;

constexpr int16_t STICK_LOW = -16383;   // below: left or up
constexpr int16_t STICK_HIGH = 16382;   // above: right or down
constexpr uint8_t JOY_UP = 1, JOY_DOWN = 2, JOY_LEFT = 4, JOY_RIGHT = 8, JOY_FIRE = 16;

bool slot_taken(int slot)
{
    for (int i = 0; i < pad_count; i++)
        if (pads[i].slot == slot) return true;
    return false;
}

// Player 1 first; a second controller is player 2 in a two-player game;
// any further one joins player 1.
int free_slot()
{
    // In a two-joystick game three arrivals get slots 1, 0 and 1. When a controller leaves, the
    // others keep their slots, so the next arrival fills the gap.
    if (!slot_taken(1)) return 1;
    if (pad_def->joysticks >= 2 && !slot_taken(0)) return 0;
    return 1;
}

bool grow()
{
    if (pad_count < pad_room) return true;
    int room = pad_room ? 2 * pad_room : 4;
    // The result goes into a separate pointer first: on failure the old block is still valid and
    // pads must go on pointing to it. With pads null this is a plain allocation.
    void *bigger = SDL_realloc(pads, sizeof(SdlPad) * static_cast<size_t>(room));
    if (!bigger) return false;
    pads = static_cast<SdlPad *>(bigger);
    pad_room = room;
    return true;
}

void arrive(SDL_JoystickID id)
{
    int slot = free_slot();
    SdlPad pad{id, nullptr, nullptr, slot};
    if (SDL_IsGamepad(id)) pad.gamepad = SDL_OpenGamepad(id);
    else pad.joystick = SDL_OpenJoystick(id);
    // Opening comes before growing, so a failed grow still holds an open device, which has to be
    // closed here.
    if ((!pad.gamepad && !pad.joystick) || !grow()) {
        std::fprintf(stderr, "controller %u: %s\n", static_cast<unsigned>(id), SDL_GetError());
        if (pad.gamepad) SDL_CloseGamepad(pad.gamepad);
        if (pad.joystick) SDL_CloseJoystick(pad.joystick);
        return;
    }
    pads[pad_count++] = pad;
    const char *name = pad.gamepad ? SDL_GetGamepadName(pad.gamepad) : SDL_GetJoystickName(pad.joystick);
    // Slot 1 prints as player 1 in port 2, slot 0 as player 2 in port 1.
    std::fprintf(stdout, "controller: %s (%s), player %d in port %d\n", name && *name ? name : "unnamed",
                 pad.gamepad ? "gamepad" : "joystick", 2 - slot, slot + 1);
    std::fflush(stdout);
}

void close_pad(const SdlPad &pad)
{
    if (pad.gamepad) SDL_CloseGamepad(pad.gamepad);
    if (pad.joystick) SDL_CloseJoystick(pad.joystick);
}

void leave(SDL_JoystickID id)
{
    for (int i = 0; i < pad_count; i++) {
        if (pads[i].id != id) continue;
        close_pad(pads[i]);
        // Order in the array carries no meaning, so the last entry can fill the hole. If the
        // leaving one is the last, it is copied onto itself and drops out by the count.
        pads[i] = pads[--pad_count];
        return;
    }
}

// The comparisons are strict: -16383 is still centred and -16384 is left, 16382 is centred and
// 16383 is right. Two axes past their limits give a diagonal.
uint8_t stick(int16_t x, int16_t y)
{
    uint8_t bits = 0;
    if (x < STICK_LOW) bits |= JOY_LEFT;
    if (x > STICK_HIGH) bits |= JOY_RIGHT;
    if (y < STICK_LOW) bits |= JOY_UP;
    if (y > STICK_HIGH) bits |= JOY_DOWN;
    return bits;
}

uint8_t gamepad_bits(SDL_Gamepad *g)
{
    uint8_t bits = stick(SDL_GetGamepadAxis(g, SDL_GAMEPAD_AXIS_LEFTX), SDL_GetGamepadAxis(g, SDL_GAMEPAD_AXIS_LEFTY));
    if (SDL_GetGamepadButton(g, SDL_GAMEPAD_BUTTON_DPAD_UP)) bits |= JOY_UP;
    if (SDL_GetGamepadButton(g, SDL_GAMEPAD_BUTTON_DPAD_DOWN)) bits |= JOY_DOWN;
    if (SDL_GetGamepadButton(g, SDL_GAMEPAD_BUTTON_DPAD_LEFT)) bits |= JOY_LEFT;
    if (SDL_GetGamepadButton(g, SDL_GAMEPAD_BUTTON_DPAD_RIGHT)) bits |= JOY_RIGHT;
    // Directions come from both the left stick and the D-pad; the bindings add the rest.
    return bits | sdl_bindings_gamepad(g);
}

// A plain joystick: the first two axes as the stick, the first hat, and any
// button fires.
uint8_t joystick_bits(SDL_Joystick *j)
{
    uint8_t bits = 0;
    // The counts are checked first, as a plain joystick may have fewer than two axes or no hat.
    if (SDL_GetNumJoystickAxes(j) >= 2) bits |= stick(SDL_GetJoystickAxis(j, 0), SDL_GetJoystickAxis(j, 1));
    if (SDL_GetNumJoystickHats(j) >= 1) {
        uint8_t hat = SDL_GetJoystickHat(j, 0);
        if (hat & SDL_HAT_UP) bits |= JOY_UP;
        if (hat & SDL_HAT_DOWN) bits |= JOY_DOWN;
        if (hat & SDL_HAT_LEFT) bits |= JOY_LEFT;
        if (hat & SDL_HAT_RIGHT) bits |= JOY_RIGHT;
    }
    int buttons = SDL_GetNumJoystickButtons(j);
    for (int b = 0; b < buttons; b++)
        if (SDL_GetJoystickButton(j, b)) bits |= JOY_FIRE;
    return bits;
}

}  // namespace

void sdl_pad_use(const GameDef *def)
{
    pad_def = def;
}

void sdl_pad_init()
{
    if (pad_def->joysticks <= 0) return;
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) std::fprintf(stderr, "SDL_InitSubSystem(gamepad): %s\n", SDL_GetError());
}

void sdl_pad_quit()
{
    // Devices are closed before the array that holds their handles is freed. The zeroed count and
    // room let a later arrival start again at four entries.
    for (int i = 0; i < pad_count; i++) close_pad(pads[i]);
    SDL_free(pads);
    pads = nullptr;
    pad_count = pad_room = 0;
}

int sdl_pad_event(const SDL_Event *event)
{
    switch (event->type) {
    case SDL_EVENT_JOYSTICK_ADDED: arrive(event->jdevice.which); return 1;
    case SDL_EVENT_JOYSTICK_REMOVED: leave(event->jdevice.which); return 1;
    case SDL_EVENT_GAMEPAD_ADDED:
    case SDL_EVENT_GAMEPAD_REMOVED:
    case SDL_EVENT_GAMEPAD_REMAPPED: return 1;  // the joystick events carry them
    default: return 0;
    }
}

uint8_t sdl_pad_joystick(int slot)
{
    uint8_t bits = 0;
    for (int i = 0; i < pad_count; i++) {
        if (pads[i].slot != slot) continue;
        // Controllers that share a slot are merged, so any of them can move or fire.
        bits |= pads[i].gamepad ? gamepad_bits(pads[i].gamepad) : joystick_bits(pads[i].joystick);
    }
    return bits;
}
