// The operating-system demo (demo/os), run by the real program headless:
// it boots through dos and its Startup-Sequence into Show, whose CON: log,
// screen, sprites, keys, clicks, volume request and music are checked from
// script shots, the log and its status block in the chip-RAM dump; a state
// saved mid-music plays on exactly as the run did.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "amiga.h"
#include "cli.h"
#include "disks.h"
#include "png_reader.h"
#include "state.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

const std::string DISKS = OS_DEMO_DIR;

// Show's status block (demo/os/os.i), found in the dump by its magic.
struct Status {
    uint32_t stage = 0, frames = 0, keys = 0, clicks = 0, last_key = 0, theme = 0, rows = 0, events = 0,
             millis = 0, overlay = 0, tune_bytes = 0, text_bytes = 0;
    int mouse_x = -1, mouse_y = -1;
};

uint32_t be32(const std::string &d, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | static_cast<uint8_t>(d[at + i]);
    return v;
}

struct ShowRun {
    int code = -1;
    std::string out, err;
    Status st;
    bool found = false;
    std::string shots;
};

ShowRun run_show(const TempDir &d, const std::string &script)
{
    put_file(d.at("s.txt"), script);
    std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --pref '" + d.at("pref") + "' --dump '" + d.at("chip.bin") +
                      "' --script '" + d.at("s.txt") + "' '" + DISKS + "/TW1.adf' '" + DISKS + "/TW2.adf' >'" +
                      d.at("out") + "' 2>'" + d.at("err") + "' </dev/null";
    int status = std::system(cmd.c_str());
    ShowRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = file_text(d.at("out"));
    r.err = file_text(d.at("err"));
    r.shots = d.at("pref/shots/");
    const std::string chip = file_text(d.at("chip.bin"));
    for (size_t at = 0; at + 64 <= chip.size(); at += 4) {
        if (chip.compare(at, 4, "TWOS") != 0) continue;
        Status &s = r.st;
        s.stage = be32(chip, at + 4);
        s.frames = be32(chip, at + 8);
        s.keys = be32(chip, at + 12);
        s.clicks = be32(chip, at + 16);
        s.last_key = be32(chip, at + 20);
        s.mouse_x = (int16_t)(be32(chip, at + 24) >> 16);
        s.mouse_y = (int16_t)be32(chip, at + 24);
        s.theme = be32(chip, at + 28);
        s.rows = be32(chip, at + 32);
        s.events = be32(chip, at + 36);
        s.millis = be32(chip, at + 40);
        s.overlay = be32(chip, at + 44);
        s.tune_bytes = be32(chip, at + 48);
        s.text_bytes = be32(chip, at + 52);
        r.found = true;
        break;
    }
    return r;
}

// A script shot with the picture's colours as 0xRRGGBB.
struct Shot {
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
        if (i + 3 > rgb.size()) return 0xDEADBEEF;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
    int count(uint32_t colour, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) n += at(x, y) == colour;
        return n;
    }
};

Shot shot(const TempDir &d, const ShowRun &r, const std::string &name)
{
    PngImage png = png_decode(d.p.string(), r.shots + name + ".png");
    EXPECT_EQ(png.rgb.size(), 320u * 256u * 3u) << name << ": " << png.summary;
    return Shot{png.rgb};
}

// Where the screen's pixel (0, 0) lands in a shot (the display window opens
// at 0x81 and line 44).
constexpr int SHOT_X = 9, SHOT_Y = 2;

// Show's palette (demo/os/show.s) as the picture shows it: four bits a
// component, doubled; half-bright pens halve each 8-bit component.
constexpr uint16_t PALETTE[32] = {0x000, 0x014, 0x025, 0x036, 0x147, 0x258, 0x369, 0x47a, 0x58b, 0x69c, 0x7ad,
                                  0x9bd, 0xbcd, 0xdb9, 0xe97, 0xf75, 0x352, 0x000, 0x000, 0x000, 0x6a4, 0xfff,
                                  0x888, 0x000, 0xfe8, 0xf40, 0xfa0, 0xffc, 0xf0f, 0x4cf, 0x08c, 0xeff};
uint32_t rgb(uint16_t c)
{
    return (c >> 8 & 15) * 0x110000u + (c >> 4 & 15) * 0x1100u + (c & 15) * 0x11u;
}
uint32_t half(uint32_t c)
{
    return c >> 1 & 0x7F7F7F;
}
// The sky's colours in the second theme: 0RGB turned to 0GBR.
uint16_t theme1(uint16_t c)
{
    return (uint16_t)((c << 4 & 0xFF0) | (c >> 8 & 15));
}

std::vector<std::string> in_order(const std::string &out, const std::vector<std::string> &wanted)
{
    std::vector<std::string> missing;
    size_t at = 0;
    for (const std::string &w : wanted) {
        size_t found = out.find(w, at);
        if (found == std::string::npos) missing.push_back(w);
        else at = found + w.size();
    }
    return missing;
}

// Boot block, dos, the Startup-Sequence (a comment, a blank line, a >NIL:
// redirection, a RUN, quoted arguments), Show's overlay node with the CON:
// log, the files from TW2, and the screen: sky bands, the half-bright panel
// over them with TW2's text, the title and its shadow, the status line and
// the sprites.
TEST(OsDemo, BootsThroughDosIntoItsScreen)
{
    TempDir d;
    ShowRun r = run_show(d, "wait 30\nshot con\nwait 370\nshot screen\nquit\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(in_order(r.out,
                       {
                           "dos: booted from DF0 (TW1); running S:Startup-Sequence\n",
                           "dos: console: Tiltworks OS demo: booting from TW1\n",
                           "CLI: RUN Say \"started by Run\"\n",
                           "dos: console: started by Run\n",
                           "dos: LoadSeg(\"Show\") DF0 ",
                           "console: window 40,30 560x130 \"Tiltworks OS demo\", 67 columns and 14 lines\n",
                           "This log is written by an overlay node.\n",
                           "dos: Open(\"TW2:tune\") DF1 136 bytes\n",
                           "dos: console: TW2:tune: 136 bytes\n",
                           "dos: console: TW2:text: 244 bytes\n",
                           "intuition: OpenScreen 320 x 256 x 6 at 0,0, type 0x000F, modes 0x4080\n",
                       }),
              std::vector<std::string>{})
        << r.out;
    EXPECT_EQ(r.out.find("nobody reads this line"), std::string::npos) << "the >NIL: line was logged";
    EXPECT_EQ(r.out.find("fatal"), std::string::npos) << r.out;
    ASSERT_TRUE(r.found) << "no status block in the dump";
    EXPECT_EQ(r.st.stage, 4u);
    EXPECT_NE(r.st.overlay, 0u) << "the overlay node's segment list";
    EXPECT_EQ(r.st.tune_bytes, 136u);
    EXPECT_EQ(r.st.text_bytes, 244u);
    EXPECT_GT(r.st.frames, 250u);
    EXPECT_GT(r.st.rows, 40u) << "music rows";
    EXPECT_NEAR((double)r.st.millis, r.st.frames * 20.0, 60.0) << "timer.device's clock against the frames";

    // Frame 30: the Workbench screen with the log's window (hires, every
    // second pixel in a shot): grey round it, its blue title bar, black text.
    Shot con = shot(d, r, "con");
    EXPECT_EQ(con.at(SHOT_X + 5, SHOT_Y + 200), 0xAAAAAAu);
    EXPECT_EQ(con.at(SHOT_X + 150, SHOT_Y + 35), 0x6688BBu) << "the window's title bar";
    EXPECT_GT(con.count(0x000000, SHOT_X + 22, SHOT_Y + 41, SHOT_X + 290, SHOT_Y + 56), 100) << "two lines of log";

    // Frame 400: Show's screen.
    Shot s = shot(d, r, "screen");
    for (int band = 0; band < 15; band++) {
        const int y = SHOT_Y + 11 * band + 5;
        EXPECT_EQ(s.at(SHOT_X + (band ? 2 : 40), y), rgb(PALETTE[band + 1])) << "sky band " << band;  // not under the pointer
        if (band >= 4 && band <= 12) {
            EXPECT_EQ(s.at(SHOT_X + 26, y), half(rgb(PALETTE[band + 1]))) << "the panel over band " << band;
        }
    }
    EXPECT_EQ(s.at(SHOT_X + 2, SHOT_Y + 170), rgb(PALETTE[16])) << "the ground";
    EXPECT_EQ(s.at(SHOT_X + 2, SHOT_Y + 176), rgb(PALETTE[20])) << "a grid line";
    const uint32_t text = rgb(PALETTE[24]);
    EXPECT_GT(s.count(text, SHOT_X + 92, SHOT_Y + 18, SHOT_X + 227, SHOT_Y + 25), 150) << "the title";
    EXPECT_GT(s.count(half(text), SHOT_X + 93, SHOT_Y + 19, SHOT_X + 228, SHOT_Y + 26), 40) << "its shadow";
    EXPECT_GT(s.count(text, SHOT_X + 32, SHOT_Y + 52, SHOT_X + 280, SHOT_Y + 59), 200) << "TW2's first line";
    EXPECT_EQ(s.count(text, SHOT_X + 32, SHOT_Y + 140, SHOT_X + 280, SHOT_Y + 160), 0) << "below the panel";
    EXPECT_GT(s.count(text, SHOT_X + 4, SHOT_Y + 244, SHOT_X + 300, SHOT_Y + 251), 200) << "the status line";
    int balls = 0;
    for (int c : {25, 26, 27, 29, 30, 31}) balls += s.count(rgb(PALETTE[c]), 0, 0, 319, 255);
    EXPECT_GT(balls, 200) << "the two ball sprites";
}

// Keys and clicks reach Show through its window's IDCMP port: Space turns
// the sky to the next theme, a click puts a mark under the pointer, whose
// sprite follows the mouse; the input handler counted the events.
TEST(OsDemo, KeysAndClicksThroughIdcmp)
{
    TempDir d;
    ShowRun r = run_show(d, "wait 400\nkey space\nwait 5\nclick 100 100\nwait 5\nshot after\nquit\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.st.keys, 2u) << "press and release";
    EXPECT_EQ(r.st.last_key, 0xC0u) << "Space released";
    EXPECT_EQ(r.st.theme, 1u);
    EXPECT_EQ(r.st.clicks, 1u);
    EXPECT_GE(r.st.events, 4u);
    Shot s = shot(d, r, "after");
    for (int band = 0; band < 15; band++)
        EXPECT_EQ(s.at(SHOT_X + (band ? 2 : 40), SHOT_Y + 11 * band + 5), rgb(theme1(PALETTE[band + 1]))) << band;
    // The mark: 9 x 9 around the pointer (partly under the pointer sprite).
    const uint32_t mark = rgb(PALETTE[28]);
    const int x = SHOT_X + r.st.mouse_x, y = SHOT_Y + r.st.mouse_y;
    EXPECT_GT(s.count(mark, x - 4, y - 4, x + 4, y + 4), 30) << r.st.mouse_x << "," << r.st.mouse_y;
    EXPECT_EQ(s.count(mark, x - 20, y - 20, x + 20, y + 20), s.count(mark, x - 4, y - 4, x + 4, y + 4));
    EXPECT_GT(s.count(rgb(PALETTE[21]), x, y, x + 10, y + 10), 10) << "the pointer sprite at the pointer";
}

// With TW2 in no drive, dos puts up the system's request for it on the
// Workbench screen; a disk directive puts TW2 in DF1, the request goes and
// Show reads its files and opens its screen.
TEST(OsDemo, AsksForTW2AndGoesOnWhenItArrives)
{
    TempDir d;
    ShowRun r = run_show(d, "eject df1\nwait 200\nshot ask\ndisk df1 disk2\nwait 250\nquit\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(in_order(r.out,
                       {
                           "dos: console: timer.device: open\n",
                           "intuition: EasyRequestArgs \"System Request\": Please insert volume / TW2 / in any drive "
                           "[Retry|Cancel]\n",
                           "shot ",
                           "intuition: EasyRequestArgs answered -1\n",
                           "dos: console: TW2:tune: 136 bytes\n",
                           "intuition: OpenScreen 320 x 256 x 6",
                       }),
              std::vector<std::string>{})
        << r.out;
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.st.stage, 4u);
    Shot ask = shot(d, r, "ask");
    EXPECT_GT(ask.count(0x000000, SHOT_X + 2, SHOT_Y + 12, SHOT_X + 18, SHOT_Y + 40), 10) << "the request's text";
}

// A state saved mid-music: the picture after loading it is the one the run
// showed, and the sound is sample for sample the same once the output
// filters (not in the state) have settled.
TEST(OsDemo, StateSavedMidMusicPlaysOnIdentically)
{
    TempDir d;
    ShowRun r = run_show(d, "wait 450\nstate save\nwait 100\nshot on\nstate load\nwait 100\nshot back\nquit\n");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<uint8_t> on = file_bytes(r.shots + "on.png"), back = file_bytes(r.shots + "back.png");
    ASSERT_FALSE(on.empty());
    EXPECT_TRUE(on == back) << "the picture 100 frames after the save differs after loading it";

    constexpr int FRAMES = 100;
    amiga_init(&machine);
    ASSERT_EQ(sdl_disks_init(d.at("inproc/").c_str()), 0);
    sdl_disks_offer((DISKS + "/TW1.adf").c_str(), 0, sdl_report_headless);
    sdl_disks_offer((DISKS + "/TW2.adf").c_str(), 0, sdl_report_headless);
    ASSERT_EQ(sdl_boot(sdl_log), 0);
    auto frames = [&](int n, std::vector<PaulaFrame> *out) {
        uint32_t read = 0;
        amiga_audio_out(&machine, &read);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(amiga_run_frame(&machine), 0) << amiga_fatal_text(&machine);
            uint32_t count = 0;
            const PaulaFrame *ring = amiga_audio_out(&machine, &count);
            for (; out && read != count; read++) out->push_back(ring[read % PAULA_RING]);
            read = count;
        }
    };
    frames(450, nullptr);
    std::vector<uint8_t> state(STATE_SIZE);
    state.resize(state_save(&machine, state.data()));
    std::vector<PaulaFrame> played, replayed;
    frames(FRAMES, &played);
    ASSERT_EQ(state_load(&machine, state.data(), state.size()), nullptr);
    frames(FRAMES, &replayed);
    sdl_disks_release();
    ASSERT_EQ(played.size(), replayed.size());
    ASSERT_GT(played.size(), 90000u);
    constexpr size_t SETTLED = 4800;  // a tenth of a second
    size_t first_wrong = played.size(), sounding = 0;
    for (size_t i = SETTLED; i < played.size(); i++) {
        sounding += played[i].left != 0 || played[i].right != 0;
        if (first_wrong == played.size() &&
            (played[i].left != replayed[i].left || played[i].right != replayed[i].right))
            first_wrong = i;
    }
    EXPECT_GT(sounding, played.size() / 2) << "the tune plays";
    EXPECT_EQ(first_wrong, played.size()) << "of " << played.size() << " frames";
}

}  // namespace
