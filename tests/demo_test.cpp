// The demo disk set, booted by the real program: the demo takes the machine
// over, keeps drawing and playing without a fatal error or a report of
// unmodelled hardware, and reacts to keys through its own keyboard handler.
// What it did is read back from its status block in the chip-RAM dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "png_reader.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The status block the demo keeps at 0x1F000 (demo/layout.i), big-endian.
struct Status {
    std::string magic, tw2;
    uint32_t frames = 0, renders = 0, keys = 0, rows = 0;
    int last_key = -1, theme = -1, mute = -1, tune = -1;
};

uint32_t be32(const std::string &d, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}

struct DemoRun {
    int code = -1;
    std::string out, err;
    Status st;
};

// Boots TW1 with TW2 in DF1 for `frames` frames, with an optional script.
DemoRun boot_demo(int frames, const std::string &script = "")
{
    TempDir d;
    std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --frames " + std::to_string(frames) + " --pref '" +
                      d.at("pref") + "' --dump '" + d.at("chip.bin") + "'";
    if (!script.empty()) {
        put_file(d.at("keys.txt"), script);
        cmd += " --script '" + d.at("keys.txt") + "'";
    }
    cmd += " '" DEMO_DIR "/TW1.adf' '" DEMO_DIR "/TW2.adf'";
    cmd += " >'" + d.at("out") + "' 2>'" + d.at("err") + "' </dev/null";
    int status = std::system(cmd.c_str());
    DemoRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = file_text(d.at("out"));
    r.err = file_text(d.at("err"));
    std::string chip = file_text(d.at("chip.bin"));
    if (chip.size() == 2097152) {
        const size_t s = 0x1F000;
        r.st.magic = chip.substr(s, 4);
        r.st.frames = be32(chip, s + 4);
        r.st.renders = be32(chip, s + 8);
        r.st.keys = be32(chip, s + 12);
        r.st.last_key = static_cast<uint8_t>(chip[s + 16]);
        r.st.theme = static_cast<uint8_t>(chip[s + 17]);
        r.st.mute = static_cast<uint8_t>(chip[s + 18]);
        r.st.tune = static_cast<uint8_t>(chip[s + 19]);
        r.st.tw2 = chip.substr(s + 20, 4);
        r.st.rows = be32(chip, s + 24);
    }
    return r;
}

// Standard output holds only the disk identification, the two loads, the
// statistics and the three exec calls the demo makes before it takes over:
// any report of unmodelled or misused hardware fails here. Standard error
// holds only the drive-activity lines.
void expect_clean(const DemoRun &r)
{
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const std::string &l : lines(r.err)) EXPECT_TRUE(starts(l, "ACCESS ")) << l;
    const std::vector<std::string> expected = {
        "load 2: DF0=disk1 ADF 0x000400 +0x0A000 -> RAM 0x020000",  // the program, 80 blocks from block 2
        "load 3: DF1=disk2 ADF 0x000400 +0x02000 -> RAM 0x068000",  // TW2's data, 16 blocks from block 2
        "  exec -150: 1 calls",                                     // SuperState
        "  exec -444: 1 calls",                                     // OpenDevice, unit 1
        "  exec -456: 2 calls",                                     // DoIO, one per disk
    };
    std::vector<std::string> rest;
    for (const std::string &l : lines(r.out)) {
        if (l.find("Disk 1") != std::string::npos || l.find("Disk 2") != std::string::npos) continue;
        if (starts(l, "frames ")) continue;
        rest.push_back(l);
    }
    EXPECT_EQ(rest, expected) << r.out;
}

TEST(Demo, TakesTheMachineOverAndKeepsDrawingAndPlaying)
{
    DemoRun r = boot_demo(300);
    expect_clean(r);
    EXPECT_NE(r.out.find("frames 300,"), std::string::npos) << r.out;
    EXPECT_EQ(r.st.magic, "EMBR");
    EXPECT_EQ(r.st.tw2, "TW2D");
    // The demo counts vertical blanks from its take-over, after some frames
    // of start-up computing, and draws a frame for each of them (one may be
    // lost while it starts).
    EXPECT_GE(r.st.frames, 270u);
    EXPECT_LE(r.st.frames, 300u);
    EXPECT_GE(r.st.renders + 2, r.st.frames);
    // The tune moves a row every 6 frames, starting on the first.
    EXPECT_EQ(r.st.rows, (r.st.frames + 5) / 6);
    EXPECT_EQ(r.st.keys, 0u);
    EXPECT_EQ(r.st.theme, 0);
    EXPECT_EQ(r.st.mute, 0);
    EXPECT_EQ(r.st.tune, 0);
}

// Keys arrive through the demo's own level-2 handler: each key is a press
// and a release; Space steps the theme, 1-4 toggle a channel's mute, M the
// tune (raw key codes 0x40, 0x01-0x04, 0x37; bit 7 marks a release).
TEST(Demo, ReactsToKeysThroughItsOwnKeyboardHandler)
{
    struct Case {
        const char *keys;
        int theme, mute, tune, last;
    } cases[] = {
        {"key space\n", 1, 0, 0, 0xC0},
        {"key space\nkey space\nkey space\nkey space\nkey space\n", 1, 0, 0, 0xC0},  // four themes
        {"key 2\nkey 4\n", 0, 0x0A, 0, 0x84},
        {"key 1\nkey 1\nkey 3\n", 0, 0x04, 0, 0x83},
        {"key m\n", 0, 0, 1, 0xB7},
        {"key m\nkey m\nkey space\n", 1, 0, 0, 0xC0},
    };
    for (const Case &c : cases) {
        std::string script = std::string("wait 60\n") + c.keys + "wait 10\n";
        DemoRun r = boot_demo(400, script);
        expect_clean(r);
        int presses = 0, spaces = 0;
        for (const char *p = c.keys; *p; p++) presses += *p == '\n';
        for (const char *p = c.keys; (p = std::strstr(p, "space")); p++) spaces++;
        EXPECT_EQ(r.st.keys, 2u * presses) << c.keys;
        EXPECT_EQ(r.st.theme, c.theme) << c.keys;
        EXPECT_EQ(r.st.mute, c.mute) << c.keys;
        EXPECT_EQ(r.st.tune, c.tune) << c.keys;
        EXPECT_EQ(r.st.last_key, c.last) << c.keys;
        // A new theme's tables take the main loop about a frame.
        EXPECT_GE(r.st.renders + 2 + spaces, r.st.frames) << c.keys;
    }
}

// The screen from a script shot: the demo's picture with its many colours,
// the border blanked to black left of the display window (lores 0-8), the
// logo's colours in the top rows; a state saved mid-demo loads and the demo
// goes on exactly as it did after the save.
TEST(Demo, ScreenAndStateFromAScript)
{
    TempDir d;
    put_file(d.at("s.txt"), "wait 200\nshot a\nstate save\nwait 40\nshot b\nstate load\nwait 40\nshot c\n");
    std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --pref '" + d.at("pref") + "' --script '" + d.at("s.txt") +
                      "' '" DEMO_DIR "/TW1.adf' '" DEMO_DIR "/TW2.adf' >'" + d.at("out") + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string out = file_text(d.at("out"));
    const std::string shots = d.at("pref/shots/");
    size_t at = out.find("shot " + shots + "a.png (frame 200, ");
    ASSERT_NE(at, std::string::npos) << out;
    int colours = std::atoi(out.c_str() + out.find(", ", at + 20) + 2);
    EXPECT_GT(colours, 200) << out;
    EXPECT_NE(out.find("state loaded from " + d.at("pref/state.sav") + " (frame 200)\n"), std::string::npos) << out;

    PngImage a = png_decode(d.p.string(), shots + "a.png");
    ASSERT_EQ(a.rgb.size(), 320u * 256 * 3) << a.summary;
    auto pixel = [&](int x, int y) {
        const uint8_t *q = &a.rgb[(static_cast<size_t>(y) * 320 + x) * 3];
        return static_cast<uint32_t>(q[0] << 16 | q[1] << 8 | q[2]);
    };
    for (int y = 0; y < 256; y += 15)
        for (int x = 0; x < 9; x++) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
    int lit = 0;
    for (int x = 9; x < 320; x++) lit += pixel(x, 10) != pixel(9, 10);
    EXPECT_GT(lit, 50) << "the logo crosses row 10";

    // Frame 240 looks the same whether the demo ran on or came back from the state.
    EXPECT_EQ(file_text(shots + "b.png"), file_text(shots + "c.png"));
    EXPECT_NE(file_text(shots + "a.png"), file_text(shots + "b.png"));
}

}  // namespace
