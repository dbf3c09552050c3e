// A window session of the real program under Xvfb, recorded with --record
// while a person (xdotool) holds keys, moves and clicks the mouse, swaps the
// disks on the menu's Disks page, fast-forwards and rewinds, and saves the
// state at the end: the script it wrote, replayed headless with the same
// disks, ends in a state file byte for byte the one the window saved, twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_harness.h"
#include "temp_dir.h"
#include "test_files.h"
#include "window_harness.h"

namespace {

using namespace window_harness;
using namespace menu_harness;

int run(const std::string &command)
{
    return std::system(command.c_str());
}

// The window, with the pointer somewhere over the picture.
void xdo(const std::string &what)
{
    ASSERT_EQ(run("xdotool " + what), 0) << what;
}

int replay(const TempDir &d, const std::string &name)
{
    std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --pref '" + d.at(name + "-pref") + "' --state '" +
                      d.at(name + ".sav") + "' --script '" + d.at("session.script") + "' '" DEMO_DIR "/TW1.adf' '" +
                      DEMO_DIR "/TW2.adf' >'" + d.at(name + ".out") + "' 2>&1";
    int status = run(cmd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t count(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at++) n++;
    return n;
}

TEST(RecordWindow, ASessionReplaysHeadlessToTheSameState)
{
    TempDir d;
    const std::string script = d.at("session.script"), saved = d.at("window.sav");
    Program p(d, {"--pref", d.at("pref"), "--state", saved, "--record", script, DEMO_DIR "/TW1.adf", DEMO_DIR "/TW2.adf"},
              menu_env(d));
    Menu menu{d, p, p.window()};
    ASSERT_FALSE(menu.window.empty()) << file_text(p.err);
    wait_output(p, "load 3: DF1=disk2");
    pause_ms(1500);  // the demo has taken the keyboard over
    const std::string w = menu.window;
    xdo("windowfocus --sync " + w);
    xdo("mousemove --window " + w + " 500 500");

    // Keys held over many frames, typed, and the mouse moved and clicked.
    xdo("keydown space");
    pause_ms(600);
    xdo("keyup space");
    // Fast forward for a second, then a short rewind: the recording is cut
    // to where the game goes on.
    xdo("keydown Next");
    pause_ms(1000);
    xdo("keyup Next");
    pause_ms(300);
    xdo("keydown Prior");
    pause_ms(300);
    xdo("keyup Prior");
    wait_output(p, "rewound to frame ");
    xdo("key --delay 120 space 3");
    pause_ms(300);

    xdo("key --delay 120 1 2 m 2 1");
    xdo("keydown shift+a");
    pause_ms(400);
    xdo("keyup shift+a");
    for (int i = 0; i < 5; i++) {
        xdo("mousemove --window " + w + " " + std::to_string(420 + 40 * i) + " " + std::to_string(380 + 25 * i));
        pause_ms(80);
    }
    xdo("mousedown 1");
    pause_ms(300);
    xdo("mouseup 1");
    xdo("mousedown 3");
    pause_ms(300);
    xdo("mouseup 3");
    pause_ms(300);

    // The disks swapped and swapped back on the menu's Disks page.
    menu.keys("F11");
    menu.wait_page("about");
    menu.nav("Disks", "disks");
    menu.click("DF0/Disk 2");
    wait_output(p, "DF1: Disk 1\nDF0: Disk 2\n");
    menu.keys("F11");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "the closed menu");
    xdo("mousemove --window " + w + " 500 500");
    xdo("key --delay 120 4 space");
    pause_ms(800);
    menu.keys("F11");
    menu.wait_page("disks");
    menu.click("DF0/Disk 1");
    wait_output(p, "DF1: Disk 2\nDF0: Disk 1\n");
    menu.keys("F11");
    menu.wait([](const Layout &l) { return !l.has("panel"); }, "the closed menu");
    xdo("key --delay 120 m");
    pause_ms(800);

    // The end: a quick save from the menu, and the window closed.
    menu.keys("F11");
    menu.wait_page("disks");
    menu.click("Quick save");
    wait_output(p, "state saved to " + saved);
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);

    std::string text = file_text(script);
    EXPECT_EQ(text.rfind("# Tiltworks AGA, a window session recorded by Embercove", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 16), "state save\nquit\n") << text;
    for (const char *line : {"\npress space\n", "\nrelease space\n", "\npress shift\n", "\npress a\n",
                             "\nrelease 0x40\n" /* never: space has a name */, "\nbuttons 1 0\n", "\nbuttons 0 0\n",
                             "\nbuttons 0 1\n", "\nmouse ", "\ndisk df1 disk1\n", "\ndisk df0 disk2\n",
                             "\ndisk df0 disk1\n", "\nwait "}) {
        bool expected = std::string(line) != "\nrelease 0x40\n";
        EXPECT_EQ(text.find(line) != std::string::npos, expected) << line << "\n" << text;
    }
    EXPECT_EQ(count(text, "\nstate save\n"), 1u);
    EXPECT_GE(count(text, "\npress space\n"), 2u) << "before the rewind and after it";

    ASSERT_EQ(file_bytes(saved).size(), 4265124u);
    for (const char *name : {"first", "second"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(replay(d, name), 0) << file_text(d.at(std::string(name) + ".out"));
        EXPECT_TRUE(file_bytes(d.at(std::string(name) + ".sav")) == file_bytes(saved))
            << "the replay's state differs from the window's\n"
            << file_text(d.at(std::string(name) + ".out"));
    }
}

}  // namespace
