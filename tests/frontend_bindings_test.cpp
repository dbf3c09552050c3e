// Input bindings against a test game that reads two joysticks and has two
// commands of its own (this game has neither): defaults, the settings
// syntax and its refusals, editing, names, the keyboard translation, and
// controllers as SDL's virtual joysticks come and go.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings.h"
#include "pad.h"
#include "settings.h"
#include "temp_dir.h"

namespace {

// Array order fixes the command numbers: six joystick commands take 0 to 5, so pause is 6 and map
// is 7, and the window's own two follow as 8 and 9. A 0 in the key list means no second default
// key.
const GameCommand commands[] = {
    {"pause", "Pause", 0x19, {SDL_SCANCODE_P, 0}},
    {"map", "Map", 0x37, {SDL_SCANCODE_M, SDL_SCANCODE_TAB}},
};
const GameKey extra_keys[] = {{SDL_SCANCODE_KP_ENTER, 0x43}};

// Copies the real game's definition and overrides the input fields, so all the rest stays as the
// game has it. With menu_key 0 the menu falls back to F1, as DefaultsInTheirOrder checks.
GameDef two_players()
{
    GameDef def = game_def;
    def.joysticks = 2;
    def.commands = commands;
    def.command_count = 2;
    def.extra_keys = extra_keys;
    def.extra_key_count = 1;
    def.menu_key = 0;
    return def;
}

const GameDef test_def = two_players();

using Table = std::vector<std::pair<int, int>>;

// Flattens the live bindings into (code, command) pairs in their stored order, so comparing two
// tables checks positions as well as contents.
Table table()
{
    Table t;
    for (int i = 0; i < sdl_bindings_count(); i++) t.emplace_back(sdl_bindings_get(i)->code, sdl_bindings_get(i)->command);
    return t;
}

// Offset that puts controller buttons in the same code space as keyboard scancodes: a code is
// either a scancode or PAD plus an SDL gamepad button.
constexpr int PAD = SDL_BIND_BUTTON;
// Commands 0 to 3 are up, down, left and right, 4 is fire and 5 is button 2. The four button
// entries must stay last, because SettingsValues splits the table there.
const Table DEFAULTS = {
    {SDL_SCANCODE_UP, 0},    {SDL_SCANCODE_DOWN, 1},  {SDL_SCANCODE_LEFT, 2},  {SDL_SCANCODE_RIGHT, 3},
    {SDL_SCANCODE_RCTRL, 4}, {SDL_SCANCODE_LCTRL, 4}, {SDL_SCANCODE_SPACE, 5}, {SDL_SCANCODE_P, 6},
    {SDL_SCANCODE_M, 7},     {SDL_SCANCODE_TAB, 7},   {SDL_SCANCODE_PAGEDOWN, 8}, {SDL_SCANCODE_PAGEUP, 9},
    {PAD + SDL_GAMEPAD_BUTTON_SOUTH, 4},
    {PAD + SDL_GAMEPAD_BUTTON_EAST, 5}, {PAD + SDL_GAMEPAD_BUTTON_WEST, 4}, {PAD + SDL_GAMEPAD_BUTTON_NORTH, 4},
};

// The bindings module keeps global state, so each test starts with settings from its own directory
// and the two-player definition, and TearDown puts the real game's definition back.
struct Bindings : testing::Test {
    TempDir dir;
    void SetUp() override
    {
        ASSERT_EQ(sdl_settings_load(dir.at("settings.ini").c_str()), 0);
        sdl_bindings_use(&test_def);
    }
    void TearDown() override { sdl_bindings_use(&game_def); }

    // Applies `bind` and `bind_pad` values (null: not in the file); what
    // standard error said.
    std::string apply(const char *bind, const char *bind_pad)
    {
        // Reloading drops what an earlier call set, since sdl_settings_set alone does not write
        // the file. In SettingsValues a case that sets bind_pad to "" is followed by one that
        // passes null and expects the default buttons again.
        EXPECT_EQ(sdl_settings_load(dir.at("settings.ini").c_str()), 0);
        if (bind) sdl_settings_set("bind", bind);
        if (bind_pad) sdl_settings_set("bind_pad", bind_pad);
        // The refusal messages are printed while the settings are applied, so the capture has to
        // begin before that call.
        testing::internal::CaptureStderr();
        sdl_bindings_apply();
        return testing::internal::GetCapturedStderr();
    }
};

// This game has no commands of its own; the window's fast forward and rewind
// are there for every game.
TEST_F(Bindings, ThisGameHasOnlyTheWindowsAndItsMenuKeyIsF11)
{
    sdl_bindings_use(&game_def);
    sdl_bindings_apply();
    // Numbers 0 to 5 stay reserved for the joystick even when the game reads none, which is why
    // the window's commands start at 6 here and at 8 with the test game.
    EXPECT_EQ(table(), (Table{{SDL_SCANCODE_PAGEDOWN, 6}, {SDL_SCANCODE_PAGEUP, 7}}));
    EXPECT_EQ(sdl_commands_first(), 6);
    // The end is exclusive: commands 6 and 7 exist, 8 does not.
    EXPECT_EQ(sdl_commands_end(), 8);
    EXPECT_EQ(sdl_command_fast_forward(), 6);
    EXPECT_EQ(sdl_command_rewind(), 7);
    EXPECT_STREQ(sdl_command_label(6), "Fast forward");
    EXPECT_STREQ(sdl_command_label(7), "Rewind");
    EXPECT_FALSE(sdl_command_pad(6));
    EXPECT_EQ(sdl_menu_key(), SDL_SCANCODE_F11);
    // A result of 0 means the key was not taken, so it is still free to go to the Amiga.
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_UP, 1), 0);  // arrows are the Amiga's cursor keys
}

TEST_F(Bindings, DefaultsInTheirOrder)
{
    EXPECT_EQ(apply(nullptr, nullptr), "");
    EXPECT_EQ(table(), DEFAULTS);
    EXPECT_EQ(sdl_menu_key(), SDL_SCANCODE_F1);
    EXPECT_EQ(sdl_commands_first(), 0);
    // Six joystick commands, two of the game's and two of the window's make 0 to 9.
    EXPECT_EQ(sdl_commands_end(), 10);
    EXPECT_EQ(sdl_command_fast_forward(), 8);
    EXPECT_EQ(sdl_command_rewind(), 9);
    EXPECT_STREQ(sdl_command_label(5), "Joystick button 2");
    EXPECT_STREQ(sdl_command_label(7), "Map");
    EXPECT_STREQ(sdl_command_label(8), "Fast forward");
    EXPECT_STREQ(sdl_command_label(9), "Rewind");
    // One past the last command gives an empty string rather than null.
    EXPECT_STREQ(sdl_command_label(10), "");
    EXPECT_FALSE(sdl_command_pad(8));
    EXPECT_TRUE(sdl_command_pad(5));
    EXPECT_FALSE(sdl_command_pad(6));
}

// Each kind of value is taken whole or not at all.
TEST_F(Bindings, SettingsValues)
{
    // The 4 is the number of button entries at the end of DEFAULTS and must change along with
    // them.
    const Table pad_defaults(DEFAULTS.end() - 4, DEFAULTS.end());
    const Table key_defaults(DEFAULTS.begin(), DEFAULTS.end() - 4);
    // Takes its first table by value, so the defaults are not altered. Keys go first because the
    // live table lists them before the buttons.
    auto with = [](Table a, const Table &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Codes 4 to 36, each different and valid by itself, so only their number can cause the
    // refusal.
    std::string full;
    for (int i = 0; i < 33; i++) full += std::to_string(4 + i) + ":joy_fire ";
    // A null value is absent and leaves the defaults, while an empty one is present and leaves no
    // bindings of that kind. A refused value falls back to the defaults of its own kind without
    // touching the other.
    const struct {
        const char *what;
        const char *bind, *bind_pad;
        Table expect;
        bool bind_refused, pad_refused;
    } cases[] = {
        {"blanks between items", "  44:joy_fire   19:pause ", nullptr,
         with({{44, 4}, {19, 6}}, pad_defaults), false, false},
        {"empty: no key bindings at all", "", "", {}, false, false},
        {"the same key twice", "82:joy_up 82:joy_down", nullptr, DEFAULTS, true, false},
        {"an unknown command", "82:joy_upx", nullptr, DEFAULTS, true, false},
        {"a code that is no number", "x82:joy_up", nullptr, DEFAULTS, true, false},
        {"a code past the keys", "512:joy_up", nullptr, DEFAULTS, true, false},
        {"code 0", "0:joy_up", nullptr, DEFAULTS, true, false},
        {"no colon", "82joy_up", nullptr, DEFAULTS, true, false},
        {"thirty-three keys", full.c_str(), nullptr, DEFAULTS, true, false},
        {"buttons", nullptr, "leftshoulder:joy_fire2 a:joy_fire", with(key_defaults, {{PAD + 9, 5}, {PAD + 0, 4}}),
         false, false},
        {"the D-pad", nullptr, "a:joy_fire dpup:joy_up", DEFAULTS, false, true},
        {"the guide button", nullptr, "guide:joy_fire", DEFAULTS, false, true},
        {"a button for a game command", nullptr, "a:pause", DEFAULTS, false, true},
        {"a button for a window command", nullptr, "a:rewind", DEFAULTS, false, true},
        {"window commands on other keys", "77:fast_forward 74:rewind 19:pause", nullptr,
         with({{77, 8}, {74, 9}, {19, 6}}, pad_defaults), false, false},
        {"an unknown button", nullptr, "bogus:joy_fire", DEFAULTS, false, true},
        {"a key number in bind_pad", nullptr, "82:joy_up", DEFAULTS, false, true},
        {"a button twice", nullptr, "a:joy_fire a:joy_fire2", DEFAULTS, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err = apply(c.bind, c.bind_pad);
        EXPECT_EQ(table(), c.expect);
        // The whole of standard error is compared: accepted values must print nothing, and a
        // refusal quotes the complete value.
        std::string expect_err;
        if (c.bind_refused) expect_err += std::string("settings.ini: ignoring bind=") + c.bind + "\n";
        if (c.pad_refused) expect_err += std::string("settings.ini: ignoring bind_pad=") + c.bind_pad + "\n";
        EXPECT_EQ(err, expect_err);
    }
}

TEST_F(Bindings, EditingIsSavedAtOnce)
{
    apply(nullptr, nullptr);
    // Space already fires button 2: binding it again moves it.
    ASSERT_EQ(sdl_bindings_add(SDL_SCANCODE_SPACE, 4), 0);
    // Space is replaced where it stands, at index 6 of the defaults, so the count stays at 16.
    EXPECT_EQ(sdl_bindings_count(), 16);
    EXPECT_EQ(sdl_bindings_get(6)->command, 4);
    EXPECT_EQ(sdl_bindings_add(PAD + SDL_GAMEPAD_BUTTON_SOUTH, 6), -1);  // buttons: joystick commands only
    EXPECT_EQ(sdl_bindings_add(PAD + SDL_GAMEPAD_BUTTON_SOUTH, 8), -1);
    // D-pad buttons cannot be bound even to a joystick command; they always act as directions, as
    // WhatTheControllersSet shows for down.
    EXPECT_EQ(sdl_bindings_add(PAD + SDL_GAMEPAD_BUTTON_DPAD_UP, 0), -1);
    EXPECT_EQ(sdl_bindings_add(SDL_SCANCODE_Q, 10), -1);                 // no such command
    sdl_bindings_remove(SDL_SCANCODE_LEFT);
    // Removal closes the gap: Right moves from index 3 to index 2.
    EXPECT_EQ(sdl_bindings_get(2)->code, SDL_SCANCODE_RIGHT);
    // Keys are saved as scancode numbers in table order. Left (80) is gone, Space (44) now fires,
    // and the refused additions above have left no trace.
    EXPECT_STREQ(sdl_settings_get("bind"), "82:joy_up 81:joy_down 79:joy_right 228:joy_fire 224:joy_fire 44:joy_fire "
                                           "19:pause 16:map 43:map 78:fast_forward 75:rewind");
    EXPECT_STREQ(sdl_settings_get("bind_pad"), "a:joy_fire b:joy_fire2 x:joy_fire y:joy_fire");
    // The file holds it: a fresh start reads the same table.
    std::string err = apply(nullptr, nullptr);
    EXPECT_EQ(err, "");
    // Sixteen less the removed Left; Space has therefore moved from index 6 to 5.
    EXPECT_EQ(sdl_bindings_count(), 15);
    EXPECT_EQ(sdl_bindings_get(5)->command, 4);

    // Starts at codes the table does not hold yet, so each addition appends an entry until the
    // table is full. Binding a key that is already there would not raise the count.
    for (int key = 100; sdl_bindings_count() < SDL_BIND_MAX; key++) ASSERT_EQ(sdl_bindings_add(key, 0), 0);
    EXPECT_EQ(sdl_bindings_add(200, 0), -1);  // full
    EXPECT_EQ(sdl_bindings_add(SDL_SCANCODE_UP, 1), 0);  // replacing still works
    // Reset discards the edits even though they had been saved.
    sdl_bindings_reset();
    EXPECT_EQ(table(), DEFAULTS);
}

TEST_F(Bindings, Names)
{
    // Covers the fallbacks too: a scancode without an SDL name shows its number, and a button code
    // past SDL's buttons shows a question mark.
    const struct {
        int code;
        const char *name;
    } cases[] = {
        {SDL_SCANCODE_LCTRL, "Left Ctrl"}, {SDL_SCANCODE_UP, "Up"}, {300, "Key 300"},
        {PAD + SDL_GAMEPAD_BUTTON_SOUTH, "Pad A"}, {PAD + SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "Pad leftshoulder"},
        {PAD + 40, "Pad ?"},
    };
    for (const auto &c : cases) {
        char name[64];
        sdl_bindings_name(c.code, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.code;
    }
}

TEST_F(Bindings, KeyboardReachesTheJoystickTheCommandsOrTheAmiga)
{
    apply(nullptr, nullptr);
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_SPACE, 1), 1);
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_UP, 1), 1);
    // Bit n stands for command n: Space holds button 2 (command 5, 32) and Up holds command 0 (1),
    // giving 33.
    EXPECT_EQ(sdl_bindings_joystick(), 32 | 1);
    // The release is taken as well, so the Amiga does not see a key-up for a press it never got.
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_UP, 0), 1);
    EXPECT_EQ(sdl_bindings_joystick(), 32);
    // Lets go of everything held without any key-up event; Space was still down here.
    sdl_bindings_release();
    EXPECT_EQ(sdl_bindings_joystick(), 0);
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_P, 1), 0);  // a game command, not the joystick
    EXPECT_EQ(sdl_bindings_amiga_key(SDL_SCANCODE_P), 0x19);
    // The binding wins over the key's own meaning: Tab sends the map command's 0x37, not the 0x42
    // that sdl_bindings_translate gives for it below.
    EXPECT_EQ(sdl_bindings_amiga_key(SDL_SCANCODE_TAB), 0x37);
    // -1 means nothing is sent. Space belongs to the joystick here, although it has a plain
    // translation of 0x40.
    EXPECT_EQ(sdl_bindings_amiga_key(SDL_SCANCODE_SPACE), -1);
    // The window's commands are held like the joystick's and reach neither the
    // joystick nor the Amiga.
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_PAGEDOWN, 1), 1);
    EXPECT_EQ(sdl_bindings_held(8), 1);
    EXPECT_EQ(sdl_bindings_held(9), 0);
    EXPECT_EQ(sdl_bindings_joystick(), 0);
    EXPECT_EQ(sdl_bindings_amiga_key(SDL_SCANCODE_PAGEDOWN), -1);
    // Pressed while Page Down is still held, so the next release must clear command 8 and leave 9
    // alone.
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_PAGEUP, 1), 1);
    EXPECT_EQ(sdl_bindings_key(SDL_SCANCODE_PAGEDOWN, 0), 1);
    EXPECT_EQ(sdl_bindings_held(8), 0);
    EXPECT_EQ(sdl_bindings_held(9), 1);
    sdl_bindings_release();
    EXPECT_EQ(sdl_bindings_held(9), 0);
    // This translation ignores the bindings; the page keys simply have no Amiga key to map to.
    EXPECT_EQ(sdl_bindings_translate(SDL_SCANCODE_PAGEDOWN), -1);
    EXPECT_EQ(sdl_bindings_translate(SDL_SCANCODE_PAGEUP), -1);

    const struct {
        int scancode, amiga;
    } keys[] = {
        {SDL_SCANCODE_KP_ENTER, 0x43},  // the game's own key table first
        {SDL_SCANCODE_A, 0x20}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_Z, 0x31}, {SDL_SCANCODE_1, 0x01},
        {SDL_SCANCODE_0, 0x0A}, {SDL_SCANCODE_F1, 0x50}, {SDL_SCANCODE_F10, 0x59}, {SDL_SCANCODE_RETURN, 0x44},
        {SDL_SCANCODE_ESCAPE, 0x45}, {SDL_SCANCODE_BACKSPACE, 0x41}, {SDL_SCANCODE_TAB, 0x42},
        {SDL_SCANCODE_SPACE, 0x40}, {SDL_SCANCODE_DELETE, 0x46}, {SDL_SCANCODE_RIGHT, 0x4E},
        {SDL_SCANCODE_LEFT, 0x4F}, {SDL_SCANCODE_DOWN, 0x4D}, {SDL_SCANCODE_UP, 0x4C}, {SDL_SCANCODE_LCTRL, 0x63},
        {SDL_SCANCODE_LSHIFT, 0x60}, {SDL_SCANCODE_RSHIFT, 0x61}, {SDL_SCANCODE_LALT, 0x64},
        {SDL_SCANCODE_RALT, 0x65}, {SDL_SCANCODE_RCTRL, -1}, {SDL_SCANCODE_F11, -1}, {SDL_SCANCODE_F12, -1},
        {SDL_SCANCODE_KP_1, -1}, {SDL_SCANCODE_COMMA, -1},
    };
    for (const auto &k : keys) EXPECT_EQ(sdl_bindings_translate(k.scancode), k.amiga) << k.scancode;
}

// Controllers, as SDL's virtual joysticks.
struct Pads : Bindings {
    void SetUp() override
    {
        Bindings::SetUp();
        sdl_pad_use(&test_def);
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        apply(nullptr, nullptr);
    }
    // Closes the pad module first, while the devices and SDL still exist, then detaches what is
    // left and shuts SDL down before the definitions are restored.
    void TearDown() override
    {
        sdl_pad_quit();
        for (SDL_JoystickID id : attached) SDL_DetachVirtualJoystick(id);
        SDL_Quit();
        sdl_pad_use(&game_def);
        Bindings::TearDown();
    }

    // Devices still attached. detach() removes its id from here so that TearDown does not detach
    // it a second time.
    std::vector<SDL_JoystickID> attached;

    // Attaches a controller and hands its events to the pad module; what it printed.
    std::string attach(bool gamepad, int buttons, SDL_JoystickID *id)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_UNKNOWN;
        // The gamepad gets SDL's full axis set and no hat, as its D-pad is made of buttons. The
        // plain joystick has two axes and one hat for directions.
        desc.naxes = gamepad ? SDL_GAMEPAD_AXIS_COUNT : 2;
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.nhats = gamepad ? 0 : 1;
        desc.name = gamepad ? "Test pad" : "Test stick";
        *id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(*id, 0u) << SDL_GetError();
        attached.push_back(*id);
        return pump();
    }

    void detach(SDL_JoystickID id)
    {
        SDL_DetachVirtualJoystick(id);
        std::erase(attached, id);
        pump();
    }

    // Hands every queued event to the pad module, so arrivals and removals have taken effect when
    // it returns. The capture surrounds the loop because the module prints its line while handling
    // the event.
    std::string pump()
    {
        testing::internal::CaptureStdout();
        SDL_Event e;
        SDL_PumpEvents();
        while (SDL_PollEvent(&e)) sdl_pad_event(&e);
        return testing::internal::GetCapturedStdout();
    }

    // Slot 1 is player 1 in port 2 and slot 0 is player 2 in port 1; -1 means the pad module does
    // not hold this device.
    int slot_of(SDL_JoystickID id)
    {
        for (int i = 0; i < pad_count; i++)
            if (pads[i].id == id) return pads[i].slot;
        return -1;
    }
};

TEST_F(Pads, PlayersAndPortsAsControllersComeAndGo)
{
    SDL_JoystickID a, b, c, d;
    EXPECT_EQ(attach(true, SDL_GAMEPAD_BUTTON_COUNT, &a), "controller: Test pad (gamepad), player 1 in port 2\n");
    EXPECT_EQ(attach(true, SDL_GAMEPAD_BUTTON_COUNT, &b), "controller: Test pad (gamepad), player 2 in port 1\n");
    EXPECT_EQ(attach(false, 6, &c), "controller: Test stick (joystick), player 1 in port 2\n");  // joins player 1
    EXPECT_EQ(pad_count, 3);
    EXPECT_EQ(slot_of(a), 1);
    EXPECT_EQ(slot_of(b), 0);
    EXPECT_EQ(slot_of(c), 1);
    // Both devices of player 1 must go before slot 1 is free; b keeps slot 0 throughout, so the
    // next arrival can only show that slot 1 is reused.
    detach(a);
    detach(c);
    EXPECT_EQ(pad_count, 1);
    attach(true, SDL_GAMEPAD_BUTTON_COUNT, &d);
    EXPECT_EQ(slot_of(d), 1) << "slot 1 was free again";
}

TEST_F(Pads, WhatTheControllersSet)
{
    SDL_JoystickID pad_id, stick_id;
    attach(true, SDL_GAMEPAD_BUTTON_COUNT, &pad_id);
    attach(true, SDL_GAMEPAD_BUTTON_COUNT, &stick_id);  // player 2, then replaced by a plain joystick
    // Frees slot 0 while the first pad keeps slot 1, which makes the plain joystick player 2.
    detach(stick_id);
    attach(false, 6, &stick_id);
    ASSERT_EQ(slot_of(stick_id), 0);
    // SDL finds a joystick by id only once it is open, so the null checks below also show that the
    // pad module opened both devices.
    SDL_Joystick *pad = SDL_GetJoystickFromID(pad_id);
    SDL_Joystick *stick = SDL_GetJoystickFromID(stick_id);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(stick, nullptr);

    EXPECT_EQ(sdl_pad_joystick(1), 0);
    SDL_SetJoystickVirtualAxis(pad, SDL_GAMEPAD_AXIS_LEFTX, -20000);
    SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
    SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_EAST, true);  // bound to button 2
    SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_START, true);  // not bound
    // Virtual states set above only become readable after this update.
    SDL_UpdateJoysticks();
    // Left from the stick (4), down from the D-pad (2) and button 2 from East (32) add up to 38;
    // Start contributes nothing.
    EXPECT_EQ(sdl_pad_joystick(1), 4 | 2 | 32);

    SDL_SetJoystickVirtualAxis(stick, 1, 16382);  // not past the threshold
    SDL_SetJoystickVirtualHat(stick, 0, SDL_HAT_UP);
    SDL_SetJoystickVirtualButton(stick, 5, true);  // any of the six buttons fires
    SDL_UpdateJoysticks();
    // Up from the hat (1) and fire (16); 16382 on the vertical axis still counts as centred.
    EXPECT_EQ(sdl_pad_joystick(0), 1 | 16);
    SDL_SetJoystickVirtualAxis(stick, 1, 16383);
    SDL_UpdateJoysticks();
    // At 16383 the axis adds down (2). Sources are combined bit by bit, so up from the hat and
    // down from the axis are both set.
    EXPECT_EQ(sdl_pad_joystick(0), 1 | 2 | 16);
}

}  // namespace
