// The in-game menu of the real program, in a window under Xvfb, used as a
// person would: clicks on its buttons and keys typed into the window; checked
// by what the window shows (its pixels read back from the X server) and by
// the program's output lines and files.
//
// The program writes what the menu shows, element by element with its place,
// to the file named by EMBERCOVE_TEST_MENU: that is how a test finds a button
// to click and knows that a text is drawn where it then looks for its pixels.
// Xvfb has no file-dialog service: EMBERCOVE_TEST_DIALOG names a file whose
// lines answer the next dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "menu_harness.h"
#include "temp_dir.h"
#include "test_files.h"
#include "window_harness.h"

namespace {

using namespace window_harness;
using namespace menu_harness;

constexpr int STATUS = 0x1F000, ST_THEME = 17;  // the demo's status block in chip RAM

// The frame of the last "state saved to ... (frame N)" line.
unsigned last_saved_frame(const std::string &out)
{
    size_t at = out.rfind("state saved to ");
    if (at == std::string::npos) return 0;
    size_t frame = out.find("(frame ", at);
    return frame == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(out.substr(frame + 7)));
}

uint8_t channel(uint32_t rgb, int shift)
{
    return static_cast<uint8_t>(rgb >> shift);
}

// A pixel of a panel of colour `rgb` at alpha 0xf0 over anything: each
// channel is at least 240/255 of the panel's and at most 15 above that.
bool panel_pixel(uint32_t pixel, uint32_t rgb)
{
    for (int shift : {16, 8, 0}) {
        int want = channel(rgb, shift) * 240 / 255, got = channel(pixel, shift);
        if (got < want - 1 || got > want + 16) return false;
    }
    return true;
}

// The panel's left padding holds nothing: down its middle every pixel is the
// panel's colour (away from the rounded corners).
int panel_misses(const Capture &c, const Rect &panel, uint32_t rgb)
{
    int misses = 0;
    for (int y = panel.y + 12; y < panel.y + panel.h - 12; y += 4)
        if (!panel_pixel(c.at(panel.x + 8, y), rgb) && misses++ < 3)
            ADD_FAILURE() << "panel pixel " << panel.x + 8 << "," << y << " is " << std::hex << c.at(panel.x + 8, y);
    return misses;
}

// Light text on the dark panel: pixels inside the text's place that are far
// brighter than the panel.
int text_pixels(const Capture &c, const Rect &r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.h && y < c.h; y++)
        for (int x = r.x; x < r.x + r.w && x < c.w; x++) {
            uint32_t p = c.at(x, y);
            if (channel(p, 16) >= 0xA0 && channel(p, 8) >= 0xA0 && channel(p, 0) >= 0xA0) n++;
        }
    return n;
}

// Without disks the menu opens by itself on its About page; the Disks page
// says what is missing; Open Disk... offers the files the dialog gave, in the
// dialog's order, and the game boots from them; a setting chosen on the
// Settings page is in settings.ini at once; the desktop entry is added and
// removed from the About page; a narrow window shrinks the whole panel.
TEST(MenuWindow, WithoutDisksItOpensItselfAndBootsWhatOpenDiskGives)
{
    TempDir d;
    Program p(d, {"--pref", d.at("pref")}, menu_env(d));
    Menu menu{d, p, p.window()};
    ASSERT_FALSE(menu.window.empty()) << file_text(p.err);

    Layout l = menu.wait_page("about");
    Rect panel = l.find("panel");
    // Centred, 600 dp wide, 24 dp from the top and the bottom of the 960 x 786 window.
    EXPECT_EQ(panel.x, 180);
    EXPECT_EQ(panel.y, 24);
    EXPECT_EQ(panel.w, 600);
    EXPECT_EQ(panel.h, 786 - 48);
    for (const char *button : {"nav/About", "nav/Disks", "nav/Settings", "Open Disk…", "Quit", "Add to desktop"})
        EXPECT_TRUE(l.has("button", button)) << button;
    EXPECT_FALSE(l.has("button", "nav/Hacks")) << "this game has no hacks";
    EXPECT_TRUE(l.has("button", "nav/Controls")) << "fast forward and rewind are there to bind";
    EXPECT_FALSE(l.has("button", "Reset")) << "nothing runs yet";
    const std::string lead = "Your own copy of Tiltworks AGA, running natively on this computer.";
    ASSERT_TRUE(l.has("text", lead));
    pause_ms(200);
    Capture c = capture(menu.window, d);
    ASSERT_EQ(c.w, 960);
    menu.keep_shot("about-without-disks");
    // Nothing runs behind it: the panel is its own colour blended over black.
    EXPECT_EQ(panel_misses(c, panel, 0x101C3C), 0);
    EXPECT_EQ(c.at(panel.x - 8, panel.y + 300), 0u) << "outside the panel";
    EXPECT_GT(text_pixels(c, l.find("text", lead)), 100);

    // The desktop entry, into this test's data folder.
    const std::string entry = d.at("data/applications/embercove-tiltworksaga.desktop");
    menu.click("Add to desktop");
    l = menu.wait([](const Layout &l) { return l.has("button", "Remove from desktop"); }, "Remove from desktop");
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(l.has("text", "Added to the desktop: " + entry + " and its icon " +
                                  d.at("data/icons/hicolor/64x64/apps/embercove-tiltworksaga.png")));
    menu.click("Remove from desktop");
    menu.wait([](const Layout &l) { return l.has("button", "Add to desktop"); }, "Add to desktop");
    EXPECT_FALSE(std::filesystem::exists(entry));

    menu.nav("Disks", "disks");
    l = menu.layout();
    EXPECT_EQ(l.count("text", "missing, needed to start"), 2) << l.text;
    EXPECT_EQ(l.count("text", "missing, optional"), 2) << l.text;
    EXPECT_TRUE(l.has("text", "Save states can be used once the game has started."));
    pause_ms(200);
    c = capture(menu.window, d);
    menu.keep_shot("disks-without-disks");
    EXPECT_GT(text_pixels(c, l.find("text", "missing, needed to start")), 50);

    // A dialog that fails is reported on standard error, and nothing else happens.
    menu.answer_dialog({"!no file dialog service"});
    menu.click("Open Disk…");
    bool reported = false;
    for (int i = 0; i < 100 && !reported; i++, pause_ms(50))
        reported = file_text(p.err).find("file dialog: no file dialog service\n") != std::string::npos;
    EXPECT_TRUE(reported) << file_text(p.err);
    EXPECT_EQ(menu.layout().page(), "disks");

    // Two files from one dialog, Disk 2's first: offered in that order, then booted.
    menu.answer_dialog({DEMO_DIR "/TW2.adf", DEMO_DIR "/TW1.adf"});
    menu.click("Open Disk…");
    // The floppy at the bottom right while the game reads its disks, gone half a second after.
    l = menu.wait([](const Layout &l) { return l.has("light"); }, "the disk light");
    Rect light = l.find("light");
    EXPECT_EQ(light.x, 960 - 12 - 24);
    EXPECT_EQ(light.y, 786 - 12 - 24);
    EXPECT_EQ(light.w, 24);
    menu.wait([](const Layout &l) { return !l.has("light"); }, "the disk light off");
    std::string out = wait_output(p, "load 3: DF1=disk2");
    size_t second = out.find("TW2.adf: Disk 2, unknown dump\n"), first = out.find("TW1.adf: Disk 1, unknown dump\n");
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_LT(second, first) << "in the dialog's order";
    l = menu.wait([](const Layout &l) { return !l.has("panel") && l.has("welcome"); }, "the game with the welcome panel");
    EXPECT_TRUE(l.has("text", "Played with the keyboard")) << "the game's own welcome";

    // A setting changed on the Settings page is in the file at once.
    menu.keys("F11");
    menu.wait([](const Layout &l) { return l.has("panel"); }, "the panel");
    menu.nav("Settings", "settings");
    pause_ms(200);
    capture(menu.window, d);
    menu.keep_shot("settings");
    menu.click("Stereo/original");
    bool saved = false;
    for (int i = 0; i < 100 && !saved; i++, pause_ms(50))
        saved = file_text(d.at("pref/settings.ini")).find("stereo=original\n") != std::string::npos;
    EXPECT_TRUE(saved) << file_text(d.at("pref/settings.ini"));

    // A window narrower than the panel: the whole panel shrinks to its width.
    ASSERT_EQ(std::system(("xdotool windowsize --sync " + menu.window + " 400 500").c_str()), 0);
    l = menu.wait([](const Layout &l) { return l.find("panel").w == 400; }, "a 400-pixel panel");
    panel = l.find("panel");
    EXPECT_EQ(panel.x, 0);
    EXPECT_EQ(panel.y, 16) << "24 dp at 400/600 pixels a dp";
    EXPECT_EQ(panel.h, 500 - 32);
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);
}

// Over the running demo: the menu key opens and closes the panel, the machine
// stands still while it is open, and the panel's buttons save and load
// states, quickly and to a chosen file, and reset the machine.
TEST(MenuWindow, OverTheGameItPausesSavesLoadsAndResets)
{
    TempDir d;
    Program p(d, {"--pref", d.at("pref"), DEMO_DIR "/TW1.adf", DEMO_DIR "/TW2.adf"}, menu_env(d));
    Menu menu{d, p, p.window()};
    ASSERT_FALSE(menu.window.empty()) << file_text(p.err);
    wait_output(p, "load 3: DF1=disk2");
    Layout l = menu.wait([](const Layout &l) { return l.has("welcome"); }, "the welcome panel");
    EXPECT_FALSE(l.has("panel"));
    pause_ms(1500);  // until the demo has built its pictures and shows them

    menu.keys("F11");
    l = menu.wait_page("about");
    EXPECT_TRUE(l.has("button", "F11  Resume"));
    EXPECT_TRUE(l.has("button", "Reset"));
    EXPECT_FALSE(l.has("welcome")) << "the panel hides the welcome panel";
    pause_ms(200);
    Capture c = capture(menu.window, d);
    menu.keep_shot("about-over-the-game");
    EXPECT_EQ(panel_misses(c, l.find("panel"), 0x101C3C), 0);

    // Paused: two quick saves a second apart are of the same frame.
    menu.nav("Disks", "disks");
    pause_ms(200);
    capture(menu.window, d);
    menu.keep_shot("disks-over-the-game");
    const std::string state = d.at("pref/state.sav");
    menu.click("Quick save");
    unsigned frame = last_saved_frame(wait_output(p, "state saved to " + state));
    EXPECT_GT(frame, 0u);
    pause_ms(1000);
    menu.click("Quick save");
    EXPECT_EQ(last_saved_frame(wait_output(p, "state saved to " + state, 2)), frame) << "the machine stood still";

    // Closed, it runs on; the menu key opens the panel again on the same page.
    menu.keys("F11");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "no panel");
    pause_ms(1000);
    menu.keys("F11");
    menu.wait_page("disks");
    menu.click("Quick save");
    unsigned later = last_saved_frame(wait_output(p, "state saved to " + state, 3));
    // How many frames a second brings depends on the host's load: only that
    // it moved on is the menu's doing.
    EXPECT_GT(later, frame) << "frames ran while it was closed";

    // A quick load goes back to that frame and closes the menu.
    menu.click("Quick load");
    wait_output(p, "state loaded from " + state + " (frame " + std::to_string(later) + ")");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "the closed menu");

    // To a chosen file and back.
    const std::string chosen = d.at("chosen.sav");
    menu.keys("F11");
    menu.wait_page("disks");
    menu.answer_dialog({chosen});
    menu.click("Save to…");
    wait_output(p, "state saved to " + chosen + " (frame ");
    EXPECT_EQ(file_bytes(chosen).size(), file_bytes(state).size());
    menu.click("Load from…");
    wait_output(p, "state loaded from " + chosen + " (frame ");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "the closed menu");

    // Escape closes it as well.
    menu.keys("F11");
    menu.wait([](const Layout &l) { return l.has("panel"); }, "the panel");
    menu.keys("Escape");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "the panel closed by Escape");

    // Disk 2 moved into DF0 swaps the two drives; the game does not boot from it, so Reset
    // refuses with a note and leaves the menu open. With Disk 1 back, Reset boots the demo
    // again and closes the menu.
    menu.keys("F11");
    menu.wait_page("disks");
    menu.click("DF0/Disk 2");
    wait_output(p, "DF1: Disk 1\nDF0: Disk 2\n");
    menu.nav("About", "about");
    menu.click("Reset");
    menu.wait([](const Layout &l) { return l.has("note", "Not reset: the game does not boot from Disk 2 in DF0"); },
              "the refusal");
    EXPECT_TRUE(menu.panel_open());
    menu.nav("Disks", "disks");
    menu.click("DF0/Disk 1");
    wait_output(p, "DF1: Disk 2\nDF0: Disk 1\n");
    menu.nav("About", "about");
    menu.click("Reset");
    wait_output(p, "reset at frame ");
    wait_output(p, "load 3: DF1=disk2", 2);
    EXPECT_FALSE(menu.panel_open());
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);
}

// A game with hacks and commands (a test build of the program): its Hacks and
// Controls pages are there, a hack that does not fit the disk is greyed, a
// hack choice is remembered, and a key bound on the Controls page reaches
// the game as the command's Amiga key, in this run and after a restart. The
// welcome panel is the shared one and, remembered as closed, stays closed.
TEST(MenuWindow, HacksAndControlsOfAGameThatHasThem)
{
    TempDir d;
    std::filesystem::create_directories(d.at("pref"));
    put_file(d.at("pref/settings.ini"), "hack.steady=1\n");
    const std::vector<std::string> args = {"--pref", d.at("pref"), "--dump", d.at("chip.bin"), DEMO_DIR "/TW1.adf",
                                           DEMO_DIR "/TW2.adf"};
    {
        Program p(d, args, menu_env(d), MENUTEST_BIN);
        Menu menu{d, p, p.window("Menu Test")};
        ASSERT_FALSE(menu.window.empty()) << file_text(p.err);
        wait_output(p, "load 3: DF1=disk2");
        Layout l = menu.wait([](const Layout &l) { return l.has("welcome"); }, "the welcome panel");
        pause_ms(1500);  // the demo takes the keyboard over once it has built its pictures
        for (const char *line : {"Welcome to Menu Test", "F1", "F5 / F9", "F12", "Alt+Enter", "Arrows", "Right Ctrl"})
            EXPECT_TRUE(l.has("text", line)) << line;
        menu.click("Remember");
        menu.click("Close");
        menu.wait([](const Layout &l) { return !l.has("welcome"); }, "no welcome panel");

        menu.keys("F1");
        l = menu.wait_page("about");
        for (const char *button : {"nav/About", "nav/Disks", "nav/Hacks", "nav/Controls", "nav/Settings"})
            EXPECT_TRUE(l.has("button", button)) << button;
        EXPECT_TRUE(l.has("text", "A Commodore Amiga game, run by Embercove from your own disks."));
        pause_ms(200);
        Capture c = capture(menu.window, d);
        EXPECT_EQ(panel_misses(c, l.find("panel"), 0x202020), 0) << "the shared panel colour";

        menu.nav("Hacks", "hacks");
        l = menu.layout();
        EXPECT_TRUE(l.has("text", "not compatible with this disk image")) << l.text;
        pause_ms(200);
        c = capture(menu.window, d);
        menu.keep_shot("hacks");
        // Greyed: its label is drawn at half strength, far from the light text of a working row.
        EXPECT_LT(text_pixels(c, l.find("text", "Steady ball")), 5);
        EXPECT_GT(text_pixels(c, l.find("text", "Ball speed")), 20);
        menu.click("Ball speed/fast");
        bool saved = false;
        for (int i = 0; i < 100 && !saved; i++, pause_ms(50))
            saved = file_text(d.at("pref/settings.ini")).find("hack.speed=fast\n") != std::string::npos;
        EXPECT_TRUE(saved) << file_text(d.at("pref/settings.ini"));

        menu.nav("Controls", "controls");
        EXPECT_TRUE(menu.layout().has("button", "Joystick up/Up ×"));
        // Escape cancels a binding; a controller button is offered for the joystick only.
        menu.click("Joystick up/Add key…");
        menu.wait([](const Layout &l) { return l.has("text", "Press a key or a controller button (Esc cancels)"); },
                  "the joystick row waiting");
        menu.keys("Escape");
        menu.wait([](const Layout &l) { return l.has("button", "Joystick up/Add key…"); }, "the binding cancelled");
        menu.click("Next colour theme/Add key…");
        menu.wait([](const Layout &l) { return l.has("text", "Press a key (Esc cancels)"); }, "the command waiting");
        pause_ms(200);
        capture(menu.window, d);
        menu.keep_shot("controls");
        menu.keys("semicolon");
        menu.wait([](const Layout &l) { return l.has("button", "Next colour theme/; ×"); }, "the new key");
        EXPECT_NE(file_text(d.at("pref/settings.ini")).find(" 51:theme"), std::string::npos)
            << file_text(d.at("pref/settings.ini"));
        EXPECT_TRUE(menu.panel_open()) << "Escape while binding did not close the menu";

        menu.keys("F1");
        menu.wait([](const Layout &l) { return !l.has("panel"); }, "the closed menu");
        menu.keys("semicolon semicolon");
        pause_ms(1000);
        EXPECT_EQ(p.finish(), 0) << file_text(p.err);
        std::vector<uint8_t> chip = file_bytes(d.at("chip.bin"));
        ASSERT_EQ(chip.size(), 2097152u);
        EXPECT_EQ(chip[STATUS + ST_THEME], 2) << "the bound key twice: the third colour theme";
    }

    // The next run keeps the binding, the hack choice and the closed welcome panel.
    Program p(d, args, menu_env(d), MENUTEST_BIN);
    Menu menu{d, p, p.window("Menu Test")};
    ASSERT_FALSE(menu.window.empty()) << file_text(p.err);
    wait_output(p, "load 3: DF1=disk2");
    pause_ms(1500);
    EXPECT_FALSE(menu.layout().has("welcome"));
    menu.keys("semicolon");
    pause_ms(1000);
    menu.keys("F1");
    Layout l = menu.wait_page("about");
    menu.nav("Hacks", "hacks");
    pause_ms(200);
    l = menu.layout();
    Capture c = capture(menu.window, d);
    Rect fast = l.find("button", "Ball speed/fast"), normal = l.find("button", "Ball speed/normal");
    ASSERT_TRUE(fast.found() && normal.found()) << l.text;
    EXPECT_GT(text_pixels(c, fast), fast.w * fast.h / 2) << "the chosen speed is a light button";
    EXPECT_LT(text_pixels(c, normal), normal.w * normal.h / 4);
    menu.nav("Controls", "controls");
    EXPECT_TRUE(menu.layout().has("button", "Next colour theme/; ×"));
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);
    std::vector<uint8_t> chip = file_bytes(d.at("chip.bin"));
    ASSERT_EQ(chip.size(), 2097152u);
    EXPECT_EQ(chip[STATUS + ST_THEME], 1) << "the bound key once after the restart";
}

}  // namespace
