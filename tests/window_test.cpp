// The real program in a window, under Xvfb: what a person sees (the
// window's pixels read back from the X server), hears (the samples SDL's
// disk driver played) and does (keys typed into the window, Alt+Enter, a
// dropped disk, closing the window).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "adf_builder.h"
#include "amiga.h"
#include "cli.h"
#include "guest_blobs.h"
#include "png_reader.h"
#include "stereo.h"
#include "temp_dir.h"
#include "test_files.h"
#include "window_harness.h"

namespace {

using namespace window_harness;
using Bytes = std::vector<uint8_t>;
constexpr int VIEW_X = 9, VIEW_Y = 15, VIEW_W = 320, VIEW_H = 262;  // this game's view in frame coordinates
constexpr int SHOT_Y = 17;                                          // a shot's first frame line

Bytes disk(const char *volume, const Bytes &boot, const char *contents = "x")
{
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, volume, false), 0) << adf_error(&b);
    EXPECT_EQ(adf_add_file(&b, "f", reinterpret_cast<const uint8_t *>(contents), std::strlen(contents)), 0);
    if (!boot.empty()) {
        EXPECT_EQ(adf_set_boot_code(&b, boot.data(), boot.size()), 0) << adf_error(&b);
    }
    return b.image;
}

double brightness(const Capture &c)
{
    double sum = 0;
    for (uint32_t p : c.pixels) sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return c.pixels.empty() ? 0 : sum / (3.0 * static_cast<double>(c.pixels.size()));
}

struct Shot {
    PngImage png;
    uint32_t at(int x, int y) const
    {
        const uint8_t *q = &png.rgb[(static_cast<size_t>(y) * 320 + x) * 3];
        return static_cast<uint32_t>(q[0] << 16 | q[1] << 8 | q[2]);
    }
};

// A still picture: the window shows the view at 3x, each lores pixel a 3 x 3
// block; another shape letterboxes it between black bars; the CRT setting
// draws it differently but keeps it bright.
TEST(Window, PictureAtThreeTimesLetterboxedAndCrt)
{
    TempDir d;
    put_file(d.at("tw1.adf"), disk("TW1", Bytes(guest_window_pattern, guest_window_pattern + guest_window_pattern_size)));
    put_file(d.at("tw2.adf"), disk("TW2", {}));
    put_file(d.at("s.txt"), "wait 20\nshot still\nwait 1000000\n");
    const std::vector<std::string> args = {"--pref", d.at("pref"), "--script", d.at("s.txt"), d.at("tw1.adf"),
                                           d.at("tw2.adf")};
    // The welcome panel stays closed, and the picture is compared once the
    // boot's banner and notes have gone: the menu then draws nothing over it.
    std::filesystem::create_directories(d.at("pref"));
    put_file(d.at("pref/settings.ini"), "welcome=0\n");
    const std::vector<std::string> env = {"SDL_AUDIO_DRIVER=dummy", "EMBERCOVE_TEST_MENU=" + d.at("menu")};
    Capture plain;
    {
        Program p(d, args, env);
        ASSERT_TRUE(wait_for_file(d.at("pref/shots/still.png"), 30)) << file_text(p.err);
        std::string window = p.window();
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(wait_for_file(d.at("menu"), 30));
        for (int i = 0; i < 300 && !file_text(d.at("menu")).empty(); i++) pause_ms(100);
        ASSERT_EQ(file_text(d.at("menu")), "") << "the menu still shows";
        pause_ms(300);
        plain = capture(window, d);
        ASSERT_EQ(plain.w, 3 * VIEW_W);
        ASSERT_EQ(plain.h, 3 * VIEW_H);
        Shot shot{png_decode(d.p.string(), d.at("pref/shots/still.png"))};
        ASSERT_EQ(shot.png.rgb.size(), 320u * 256 * 3);
        int wrong = 0, compared = 0;
        for (int y = 0; y < plain.h; y++)
            for (int x = 0; x < plain.w; x++) {
                int fx = VIEW_X + x / 3, fy = VIEW_Y + y / 3 - SHOT_Y;
                if (plain.at(x, y) != plain.at(x - x % 3, y - y % 3)) wrong++;
                if (fx >= 320 || fy < 0 || fy >= 256) continue;
                compared++;
                if (plain.at(x, y) != shot.at(fx, fy) && wrong++ < 3)
                    ADD_FAILURE() << "window " << x << "," << y << " shows " << std::hex << plain.at(x, y)
                                  << ", the picture " << shot.at(fx, fy);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(compared, 700000);

        // SDL keeps a window on its screen: move it to the corner before it grows.
        ASSERT_EQ(std::system(("xdotool windowmove --sync " + window + " 0 0").c_str()), 0);
        ASSERT_EQ(std::system(("xdotool windowsize --sync " + window + " 1200 786").c_str()), 0);
        pause_ms(500);
        Capture wide = capture(window, d);
        ASSERT_EQ(wide.w, 1200);
        wrong = 0;
        for (int y = 0; y < wide.h; y++)
            for (int x = 0; x < wide.w; x++) {
                bool inside = x >= 120 && x < 1080;
                if (wide.at(x, y) != (inside ? plain.at(x - 120, y) : 0u) && wrong++ < 3)
                    ADD_FAILURE() << "wide window " << x << "," << y << (inside ? "" : " (bar)");
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p.finish(), 0);
    }

    put_file(d.at("pref/settings.ini"), "crt=1\nwelcome=0\n");
    std::filesystem::remove(d.at("pref/shots/still.png"));
    Program p(d, args, env);
    ASSERT_TRUE(wait_for_file(d.at("pref/shots/still.png"), 30)) << file_text(p.err);
    std::string window = p.window();
    ASSERT_FALSE(window.empty());
    pause_ms(300);
    Capture crt = capture(window, d);
    ASSERT_EQ(crt.w, plain.w);
    ASSERT_EQ(crt.h, plain.h);
    EXPECT_NE(crt.pixels, plain.pixels);
    EXPECT_GE(brightness(crt), 0.5 * brightness(plain));
    EXPECT_EQ(p.finish(), 0);
}

// What the machine's ring holds, frame by frame, as the window run queues
// it, for `frames` frames of the demo; `modern` through the crossfeed.
std::vector<PaulaFrame> machine_audio(const TempDir &d, int frames, int modern)
{
    std::vector<PaulaFrame> out;
    amiga_init(&machine);
    EXPECT_EQ(sdl_disks_init(d.at("expect/").c_str()), 0);
    sdl_disks_offer(DEMO_DIR "/TW1.adf", 0, sdl_report_headless);
    sdl_disks_offer(DEMO_DIR "/TW2.adf", 0, sdl_report_headless);
    EXPECT_EQ(sdl_boot(sdl_log), 0);
    uint32_t read = 0;
    auto put = [](void *stream, const PaulaFrame *f, uint32_t n) {
        auto *v = static_cast<std::vector<PaulaFrame> *>(stream);
        v->insert(v->end(), f, f + n);
    };
    sdl_stereo_mix(nullptr, 0, 0);
    for (int i = 0; i < frames; i++) {
        amiga_mouse(&machine, 0, 0, 0, 0);
        amiga_joystick(&machine, 1, 0);
        machine.cursor_hide = 0;
        machine.cursor_host = 1;
        EXPECT_EQ(amiga_run_frame(&machine), 0);
        uint32_t count = 0;
        const PaulaFrame *ring = amiga_audio_out(&machine, &count);
        sdl_stereo_queue(ring, count, &read, modern, put, &out);
    }
    sdl_disks_release();
    return out;
}

std::vector<PaulaFrame> sounding(const std::vector<PaulaFrame> &frames)
{
    std::vector<PaulaFrame> out;
    for (const PaulaFrame &f : frames)
        if (f.left || f.right) out.push_back(f);
    return out;
}

// The samples SDL played are the machine's, in order and sample for sample
// (SDL writes silence where its stream ran dry: those frames are skipped on
// both sides), plain and through the crossfeed.
TEST(Window, SoundIsTheMachinesOutput)
{
    constexpr int FRAMES = 150;
    for (int modern = 0; modern < 2; modern++) {
        SCOPED_TRACE(modern ? "modern" : "original");
        TempDir d;
        put_file(d.at("s.txt"), "wait 150\nquit\n");
        std::filesystem::create_directories(d.at("pref"));
        put_file(d.at("pref/settings.ini"), modern ? "stereo=modern\n" : "stereo=original\n");
        Program p(d, {"--pref", d.at("pref"), "--script", d.at("s.txt"), DEMO_DIR "/TW1.adf", DEMO_DIR "/TW2.adf"},
                  {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=" + d.at("played.raw")});
        ASSERT_EQ(p.finish(0), 0) << file_text(p.err);
        Bytes raw = file_bytes(d.at("played.raw"));
        std::vector<PaulaFrame> played(raw.size() / sizeof(PaulaFrame));
        std::memcpy(played.data(), raw.data(), played.size() * sizeof(PaulaFrame));

        std::vector<PaulaFrame> expect = sounding(machine_audio(d, FRAMES, modern));
        std::vector<PaulaFrame> heard = sounding(played);
        ASSERT_GT(expect.size(), 100000u) << "the demo plays its tune";
        EXPECT_GE(heard.size(), expect.size() / 2) << "most of it reached the device before the end";
        ASSERT_LE(heard.size(), expect.size());
        size_t first_wrong = heard.size();
        for (size_t i = 0; i < heard.size(); i++)
            if (heard[i].left != expect[i].left || heard[i].right != expect[i].right) {
                first_wrong = i;
                break;
            }
        EXPECT_EQ(first_wrong, heard.size()) << "of " << heard.size() << " sounding frames";
    }
}

// A window manager for the test that needs one: fullscreen is the window
// manager's to grant.
struct WindowManager {
    pid_t pid = fork();
    WindowManager()
    {
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            _exit(127);
        }
        pause_ms(1000);
    }
    ~WindowManager()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Keys typed into the window reach the demo's own keyboard handler; Alt+Enter
// makes the window fill the screen and is remembered; closing ends with 0.
TEST(Window, KeysFullscreenAndClosing)
{
    TempDir d;
    WindowManager wm;
    Program p(d, {"--pref", d.at("pref"), "--dump", d.at("chip.bin"), DEMO_DIR "/TW1.adf", DEMO_DIR "/TW2.adf"},
              {"SDL_AUDIO_DRIVER=dummy"});
    std::string window = p.window();
    ASSERT_FALSE(window.empty());
    // The demo takes the keyboard over once it has loaded its data.
    for (int i = 0; i < 300 && file_text(p.out).find("load 3: DF1=disk2") == std::string::npos; i++) pause_ms(100);
    pause_ms(1500);
    std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null").c_str());
    ASSERT_EQ(std::system(("xdotool key --delay 200 m space space " + window).c_str()), 0);
    pause_ms(500);
    ASSERT_EQ(std::system("xdotool key --delay 100 alt+Return"), 0);
    pause_ms(1000);
    std::string geometry = output_of("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 1280x1024"), std::string::npos) << geometry;
    std::string state = output_of("xprop -id " + window + " _NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << state;
    EXPECT_NE(file_text(d.at("pref/settings.ini")).find("fullscreen=1\n"), std::string::npos);
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);
    EXPECT_NE(file_text(p.out).find("\nframes "), std::string::npos);
    Bytes chip = file_bytes(d.at("chip.bin"));
    ASSERT_EQ(chip.size(), 2097152u);
    const size_t status = 0x1F000;
    EXPECT_EQ(std::string(chip.begin() + status, chip.begin() + status + 4), "EMBR");
    EXPECT_GE(be32(chip, status + 12), 3u) << "key presses the demo saw";
    EXPECT_EQ(chip[status + 17], 2) << "Space twice: the third colour theme";
    EXPECT_EQ(chip[status + 19], 1) << "M changed the tune";
}

// A disk dropped on the window while the demo runs replaces the running
// disk and reboots with it.
TEST(Window, DroppedDiskReplacesTheRunningOne)
{
    TempDir d;
    put_file(d.at("other-tw2.adf"), disk("TW2", {}, "another disk"));
    Program p(d, {"--pref", d.at("pref"), DEMO_DIR "/TW1.adf", DEMO_DIR "/TW2.adf"},
              {"SDL_AUDIO_DRIVER=dummy", "EMBERCOVE_TEST_DROP=50:" + d.at("other-tw2.adf")});
    ASSERT_FALSE(p.window().empty());
    // Until the machine has booted again and loaded the new disk (a slow build takes its time).
    std::string out;
    for (int i = 0; i < 600; i++) {
        out = file_text(p.out);
        size_t first = out.find("load 3: DF1=disk2");
        if (first != std::string::npos && out.find("load 3: DF1=disk2", first + 1) != std::string::npos) break;
        pause_ms(100);
    }
    EXPECT_EQ(p.finish(), 0);
    out = file_text(p.out);
    size_t replaced = out.find("other-tw2.adf: Disk 2, unknown dump\ndisks replaced at frame ");
    ASSERT_NE(replaced, std::string::npos) << out;
    EXPECT_NE(out.find("load 3: DF1=disk2", replaced), std::string::npos) << "booted again with the new disk:\n" << out;
}

// A game with a writable disk kept in the preference folder (a test build of
// the program): what the game wrote to it is in its file when the window is
// closed.
TEST(Window, KeptDiskIsWrittenBackOnClose)
{
    TempDir d;
    put_file(d.at("tw1.adf"), disk("TW1", Bytes(guest_kept_write, guest_kept_write + guest_kept_write_size)));
    Program p(d, {"--pref", d.at("pref"), d.at("tw1.adf")}, {"SDL_AUDIO_DRIVER=dummy"}, KEPTDISK_BIN);
    ASSERT_FALSE(p.window("Kept Disk Test").empty()) << file_text(p.err);
    // The disk is written back after the frame that changed it, and once
    // more as the window closes.
    EXPECT_TRUE(wait_for_file(d.at("pref/save.adf"), 30));
    EXPECT_EQ(p.finish(), 0) << file_text(p.err);
    Bytes save = file_bytes(d.at("pref/save.adf"));
    ASSERT_EQ(save.size(), 901120u) << file_text(p.out) << file_text(p.err);
    int wrong = 0;
    for (int i = 0; i < 512; i++)
        if (save[0x400 + i] != static_cast<uint8_t>(i)) wrong++;
    EXPECT_EQ(wrong, 0) << "the sector the game wrote to block 2";
    EXPECT_EQ(save[0x600], 0) << "and nothing after it";
}

}  // namespace
