// The menu's model without a window: how notes fade and expire, how long the
// banner and the disk light stay, how the panel shrinks in a narrow window,
// which pages a game gets, and what the refreshes make of the game
// definition, the settings and the disks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "adf_builder.h"
#include "bindings.h"
#include "disks.h"
#include "menu_model.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

// A note's opacity by its age: in over 150 ms, full to 3,000 ms, out over
// the last 500 ms; gone at 3,500 ms.
TEST(MenuNotes, FadeInHoldAndFadeOut)
{
    struct Case {
        uint64_t age;
        float opacity;
    };
    const Case cases[] = {{0, 0}, {75, 0.5f}, {149, 149.0f / 150}, {150, 1}, {1000, 1}, {3000, 1},
                          {3250, 0.5f}, {3400, 0.2f}, {3499, 0.002f}};
    for (const Case &c : cases) {
        std::vector<NoteRow> notes = {NoteRow{"note", false, -1, 10000}};
        EXPECT_TRUE(menu_notes_tick(&notes, 10000 + c.age));
        ASSERT_EQ(notes.size(), 1u) << c.age;
        EXPECT_NEAR(notes[0].opacity, c.opacity, 1e-4) << c.age;
        EXPECT_FALSE(menu_notes_tick(&notes, 10000 + c.age)) << "nothing changed at the same time";
    }
}

// The first note found expired, looking from the newest, goes with every
// older one: 3,600 ms is gone at once, 3,250 ms shows at half opacity.
TEST(MenuNotes, AnExpiredNoteTakesTheOlderOnesWithIt)
{
    const uint64_t now = 20000;
    std::vector<NoteRow> notes = {NoteRow{"oldest", false, 1, now - 3700}, NoteRow{"old", true, 1, now - 3600},
                                  NoteRow{"fading", false, 1, now - 3250}, NoteRow{"new", false, 1, now - 30}};
    EXPECT_TRUE(menu_notes_tick(&notes, now));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "fading");
    EXPECT_EQ(notes[1].text, "new");
    menu_notes_tick(&notes, now);
    EXPECT_FLOAT_EQ(notes[0].opacity, 0.5f);
    EXPECT_FLOAT_EQ(notes[1].opacity, 0.2f);
    EXPECT_TRUE(menu_notes_tick(&notes, now + 250));
    ASSERT_EQ(notes.size(), 1u) << "3,500 ms old is gone";
    EXPECT_EQ(notes[0].text, "new");
}

// The banner set by the boot stays 10 seconds, then hides.
TEST(MenuBanner, HidesTenSecondsAfterItWasSet)
{
    MenuState s;
    s.model.banner_on = true;
    s.banner_time = 5000;
    menu_banner_tick(&s, 14999);
    EXPECT_TRUE(s.model.banner_on);
    menu_banner_tick(&s, 15000);
    EXPECT_FALSE(s.model.banner_on);
}

// The light stays on while the game reads on and goes out half a second
// after the last access.
TEST(MenuLight, OnWhileReadingOffHalfASecondAfter)
{
    struct Step {
        uint64_t now;
        uint32_t accesses;
        bool on;
    };
    const Step steps[] = {
        {0, 0, false},    {100, 5, true},   {400, 9, true},   {800, 14, true}, {1299, 14, true},
        {1300, 14, false}, {5000, 14, false}, {5010, 15, true}, {5509, 15, true}, {5510, 15, false},
    };
    MenuState s;
    for (const Step &step : steps) {
        menu_light_tick(&s, step.accesses, step.now);
        EXPECT_EQ(s.model.disk_light, step.on) << "at " << step.now << " ms";
    }
}

// The dp ratio is the display scale, lowered so the 600 dp panel fits.
TEST(MenuScale, ANarrowWindowShrinksThePanelToItsWidth)
{
    struct Case {
        float display_scale;
        int width;
        float ratio;
    };
    const Case cases[] = {{1, 960, 1},         {1, 600, 1},         {1, 599, 599.0f / 600}, {1, 400, 400.0f / 600},
                          {1, 320, 320.0f / 600}, {2, 1920, 2},     {2, 1000, 1000.0f / 600}, {1.5f, 900, 1.5f}};
    for (const Case &c : cases) {
        float ratio = menu_dp_ratio(c.display_scale, c.width);
        EXPECT_FLOAT_EQ(ratio, c.ratio) << c.display_scale << " " << c.width;
        EXPECT_LE(std::lround(ratio * MENU_PANEL_DP), c.width);
    }
}

constexpr const char *ON_OFF_CHOICES[] = {"a", "b", nullptr};
constexpr GameHack HACK = {{"h", "A hack", "Its help.", GAME_SETTING_CHOICE, 0, ON_OFF_CHOICES}, nullptr, 0, nullptr};
constexpr const GameHack *HACKS[] = {&HACK};
constexpr GameCommand COMMANDS[] = {{"c", "A command", 0x40, {0, 0}}};

GameDef game(int joysticks, bool hacks, bool commands, uint32_t game_fkeys = 1)
{
    GameDef g = game_def;
    g.joysticks = joysticks;
    g.settings = hacks ? HACKS : nullptr;
    g.setting_count = hacks ? 1 : 0;
    g.commands = commands ? COMMANDS : nullptr;
    g.command_count = commands ? 1 : 0;
    g.game_fkeys = game_fkeys;
    return g;
}

// The model of a game, as the menu fills it at start and on opening.
MenuModel model_of(const GameDef *def, const GameMenuPage *pages = nullptr)
{
    sdl_bindings_use(def);
    bind_count = -1;
    menu = MenuState{};
    menu.def = def;
    menu.pages = pages;
    menu_constants(&menu);
    menu_options_refresh(&menu);
    menu_controls_refresh(&menu);
    MenuModel m = menu.model;
    sdl_bindings_use(&game_def);
    bind_count = -1;
    return m;
}

// A game without hacks shows no Hacks button; the Controls page is always
// there, since every game has the window's fast forward and rewind to bind.
TEST(MenuNav, HacksOnlyForGamesThatHaveThemControlsAlways)
{
    struct Case {
        int joysticks;
        bool hacks, commands;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {0, false, false, {"about", "disks", "controls", "settings"}},
        {0, true, false, {"about", "disks", "hacks", "controls", "settings"}},
        {0, false, true, {"about", "disks", "controls", "settings"}},
        {1, false, false, {"about", "disks", "controls", "settings"}},
        {2, true, true, {"about", "disks", "hacks", "controls", "settings"}},
    };
    for (const Case &c : cases) {
        GameDef def = game(c.joysticks, c.hacks, c.commands);
        MenuModel m = model_of(&def);
        EXPECT_EQ(menu_nav_pages(m), c.pages) << c.joysticks << c.hacks << c.commands;
        EXPECT_EQ(m.joystick, c.joysticks >= 1);
        EXPECT_EQ(m.two_joysticks, c.joysticks >= 2);
        EXPECT_EQ(m.commands.size(), (c.joysticks ? 6u : 0u) + (c.commands ? 1u : 0u) + 2u);
        EXPECT_EQ(m.commands.back().label, "Rewind");
    }
}

// The game's own pages with their placeholders filled in; for a game without
// pages the shared ones, whose rows follow the quick-state keys and the
// joystick.
TEST(MenuPages, TheGamesOwnOrTheSharedOnes)
{
    MenuModel own = model_of(&game_def, sdl_menu_game);
    ASSERT_FALSE(own.welcome.empty());
    EXPECT_EQ(own.welcome.front().text, "Tiltworks AGA");
    EXPECT_EQ(own.welcome.back().text, "F11");
    EXPECT_EQ(own.welcome.back().action, "embercove menu");
    ASSERT_FALSE(own.about.empty());
    EXPECT_EQ(own.about.front().text, "Requires the four disks of the AGA release (or the MLT two-disk repack).");

    struct Case {
        int joysticks;
        uint32_t game_fkeys;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {0, 1, {"F11", "F12", "Alt+Enter"}},
        {0, 0, {"F11", "F5 / F9", "F12", "Alt+Enter"}},
        {1, 0, {"F11", "F5 / F9", "F12", "Alt+Enter", "Arrows", "Right Ctrl"}},
    };
    for (const Case &c : cases) {
        GameDef def = game(c.joysticks, false, false, c.game_fkeys);
        MenuModel shared = model_of(&def);
        ASSERT_GE(shared.welcome.size(), 2u);
        EXPECT_EQ(shared.welcome[0].text, "Welcome to Tiltworks AGA");
        std::vector<std::string> keys;
        for (const PageItem &it : shared.welcome)
            if (it.kind == GAME_MENU_ROW) keys.push_back(it.text);
        EXPECT_EQ(keys, c.keys);
        ASSERT_EQ(shared.about.size(), 1u);
        EXPECT_EQ(shared.about[0].text, "A Commodore Amiga game, run by Embercove from your own disks.");
    }
}

// The settings rows; a scale forced on the command line marks no choice
// until one is chosen, which ends the forcing.
TEST(MenuOptions, SettingsAndHacksWithAForcedScale)
{
    TempDir d;
    ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
    sdl_scale_force(3);
    GameDef def = game(0, true, false);
    MenuModel m = model_of(&def);
    ASSERT_EQ(m.settings.size(), 5u);
    EXPECT_EQ(m.settings[SDL_SETTING_SCALE].id, "scale");
    EXPECT_EQ(m.settings[SDL_SETTING_SCALE].type, "choice");
    EXPECT_EQ(m.settings[SDL_SETTING_SCALE].choices, (std::vector<std::string>{"integer", "float"}));
    EXPECT_EQ(m.settings[SDL_SETTING_SCALE].value, -1);
    EXPECT_EQ(m.settings[SDL_SETTING_CRT].type, "bool");
    EXPECT_EQ(m.settings[SDL_SETTING_CRT].hint, sdl_settings[SDL_SETTING_CRT].help);
    ASSERT_EQ(m.hacks.size(), 1u);
    EXPECT_EQ(m.hacks[0].label, "A hack");
    EXPECT_EQ(m.hacks[0].status, "idle");

    sdl_settings_choose(nullptr, 0, SDL_SETTING_SCALE, 0);
    menu_options_refresh(&menu);
    EXPECT_EQ(menu.model.settings[SDL_SETTING_SCALE].value, 0);
    EXPECT_EQ(file_text(d.at("settings.ini")), "scale=integer\n");
}

// What the Disks page says of each role before the game runs, and which
// disks the drives will get.
TEST(MenuDisks, EveryRoleSaysWhereItStands)
{
    const GameDisk disks[] = {
        tiltworksaga_disks[0],
        tiltworksaga_disks[1],
        tiltworksaga_disks[2],
        tiltworksaga_disks[3],
        {"save", "Save disk", 1, nullptr},
    };
    static constexpr int32_t optional[GAME_DRIVES] = {0, 1, 2, -1};
    GameDef def = game_def;
    def.disks = disks;
    def.disk_count = 5;
    def.drives_optional = &optional;
    def.drive_count = 3;
    TempDir d;
    ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
    ASSERT_EQ(sdl_disks_init_game(&def, nullptr, 0, d.at("").c_str()), 0);
    AdfBuilder b;
    ASSERT_EQ(adf_init(&b, "TW1", false), 0) << adf_error(&b);
    put_file(d.at("one.adf"), b.image);
    ASSERT_EQ(sdl_disks_offer(d.at("one.adf").c_str(), 0, [](int, const char *) {}), 1);

    menu = MenuState{};
    menu.def = &def;
    menu_disks_refresh(&menu);
    const MenuModel &m = menu.model;
    struct Want {
        const char *label, *state;
        std::string source;
        bool writable;
    };
    const Want want[] = {
        {"Disk 1", "unknown dump", d.at("one.adf"), false},
        {"Disk 2", "missing, needed to start", "", false},
        {"Disk 3", "missing, optional", "", false},
        {"Disk 4", "missing, needed later", "", false},
        {"Save disk", "writable", d.at("save.adf"), true},
    };
    ASSERT_EQ(m.disks.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        EXPECT_EQ(m.disks[i].label, want[i].label);
        EXPECT_EQ(m.disks[i].state, want[i].state) << want[i].label;
        EXPECT_EQ(m.disks[i].source, want[i].source) << want[i].label;
        EXPECT_EQ(m.disks[i].writable, want[i].writable) << want[i].label;
    }
    ASSERT_EQ(m.drives.size(), 3u);
    EXPECT_EQ(m.drives[0].name, "DF0");
    EXPECT_EQ(m.drives[0].disk, "Disk 1");
    EXPECT_EQ(m.drives[1].disk, "Disk 2");
    EXPECT_EQ(m.drives[2].disk, "empty");
    EXPECT_EQ(m.drives[2].role, -1);
    ASSERT_EQ(m.drive_choices.size(), 1u) << "the machine holds no disk yet";
    EXPECT_EQ(m.drive_choices[0].label, "Empty");
    sdl_disks_release();
}

}  // namespace
