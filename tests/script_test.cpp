// Automation scripts: directive timing tick by tick (wait, key, click, mouse,
// fire, until colours, press, release, buttons, eject), the joystick
// re-assertion, keys delivered by the CIA through real frames, held keys and
// buttons, line reading (length cut, comments, CRLF), the disk, eject and
// hack lookups, every argument error, overflowing numbers, and the
// colour count with its bitmap left clear.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "amiga.h"
#include "cia.h"
#include "machine_harness.h"
#include "script.h"

namespace {

constexpr uint8_t UP = 0x01, LEFT = 0x04, FIRE = 0x10, FIRE2 = 0x20;

// Runs a script as the front end does: before each frame it ticks until the
// script lets the frame run or ends, answering screenshot and state requests
// at once; optionally it then runs a real frame on an idle CPU.
struct ScriptRun {
    MachineHarness h;
    Machine *m = h.m;
    std::string text;
    ScriptState s{};
    int frames = 0;  // frames run so far
    struct Action {
        int result;
        int frames;  // frames run before it
        std::string shot;
    };
    std::vector<Action> actions;

    explicit ScriptRun(std::string script) : text(std::move(script))
    {
        h.words(MachineHarness::ORG, {0x4E72, 0x2700});  // stop with every interrupt masked
        script_init(&s, text.c_str());
    }

    // One frame's worth of ticks: SCRIPT_RUN or the ending result.
    int step()
    {
        for (;;) {
            int r = script_tick(&s, m);
            if (r == SCRIPT_RUN || r >= SCRIPT_END) return r;
            actions.push_back({r, frames, s.shot_name});
        }
    }

    // Steps and runs frames until the script ends; the ending result.
    int finish(bool real_frames = false, int limit = 10000)
    {
        for (int i = 0; i < limit; i++) {
            int r = step();
            if (r != SCRIPT_RUN) return r;
            if (real_frames) {
                EXPECT_EQ(amiga_run_frame(m), 0);
            }
            frames++;
        }
        ADD_FAILURE() << "script did not end";
        return -1;
    }
};

// Paints the 320 x 256 sample points of the last picture (frame row
// 34 + 2y, column 2x of an even field) and fills every other pixel with a
// colour that must not be counted.
template <typename F>
void paint(Machine *m, F colour)
{
    for (auto &row : m->frame)
        for (uint32_t &px : row) px = 0xABCDEF;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) m->frame[34 + 2 * y][2 * x] = colour(x, y);
}

// Signed change of an 8-bit mouse counter.
int delta(uint16_t after, uint16_t before)
{
    return (int8_t)(uint8_t)(after - before);
}

}  // namespace

// Frames that run between a directive and the next line ("shot next").
TEST(Script, DirectiveTiming)
{
    struct Row {
        const char *directive;
        int frames;
    } rows[] = {
        {"wait 5", 5},        {"wait 0", 0},          {"key a", 1},          {"click", 4},
        {"rclick", 4},        {"bclick", 4},          {"click 150 30", 14},  {"click 0 0", 13},
        {"click -150 30", 13}, {"click 5", 4},        {"click x y", 4},      {"mouse 1 1", 1},
        {"fire", 4},          {"joy up", 0},          {"sprites off", 0},    {"until colours 1", 0},
        {"wait 10 # ten frames", 10}, {"press a", 0},      {"release 0x41", 0},   {"buttons 1 0", 0},
        {"eject df1", 0},
    };
    for (const Row &row : rows) {
        ScriptRun run(std::string(row.directive) + "\nshot next\n");
        EXPECT_EQ(run.finish(), SCRIPT_END) << row.directive;
        ASSERT_EQ(run.actions.size(), 1u) << row.directive;
        EXPECT_EQ(run.actions[0].result, SCRIPT_SHOT) << row.directive;
        EXPECT_EQ(run.actions[0].shot, "next") << row.directive;
        EXPECT_EQ(run.actions[0].frames, row.frames) << row.directive;
        EXPECT_EQ(run.frames, row.frames) << row.directive;  // the end follows in the shot's tick
    }
}

TEST(Script, WaitThenShotAfterFiveRealFrames)
{
    ScriptRun run("wait 5\nshot a\n");
    EXPECT_EQ(run.finish(true), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0].shot, "a");
    EXPECT_EQ(run.actions[0].frames, 5);
    EXPECT_EQ(run.m->frame_count, 5u);
}

TEST(Script, SideEffectsComeInOrderInOneTick)
{
    ScriptRun run("state save\nstate load\nshot x\nquit\nshot never\n");
    EXPECT_EQ(run.finish(), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 3u);
    EXPECT_EQ(run.actions[0].result, SCRIPT_SAVE);
    EXPECT_EQ(run.actions[1].result, SCRIPT_LOAD);
    EXPECT_EQ(run.actions[2].result, SCRIPT_SHOT);
    EXPECT_EQ(run.frames, 0);
    EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_END);  // quit stays quit
}

// The ring before each frame, and the byte CIA-A's serial port shows after
// it: one key per frame, press of Return, its release, press and release of
// space. The serial byte is the code rotated left by one and inverted.
TEST(Script, KeysQueuedPerTickAndDeliveredOnePerFrame)
{
    ScriptRun run("key return\nkey space\nwait 2\n");
    struct Row {
        std::vector<uint8_t> ring;  // pending before the frame
        uint8_t sdr;                // delivered in the frame
    } rows[] = {
        {{0x44}, 0x77},
        {{0xC4, 0x40}, 0x76},
        {{0x40, 0xC0}, 0x7F},
        {{0xC0}, 0x7E},
    };
    for (const Row &row : rows) {
        ASSERT_EQ(run.step(), SCRIPT_RUN);
        std::vector<uint8_t> ring;
        for (uint32_t i = run.m->key_head; i != run.m->key_tail; i = (i + 1) % AMIGA_KEY_RING)
            ring.push_back(run.m->keys[i]);
        EXPECT_EQ(ring, row.ring) << "frame " << run.frames + 1;
        ASSERT_EQ(amiga_run_frame(run.m), 0);
        run.frames++;
        EXPECT_EQ(run.m->cia_a.sdr, row.sdr) << "frame " << run.frames;
        EXPECT_TRUE(run.m->cia_a.icr_flags & CIA_ICR_SP);
    }
    EXPECT_EQ(run.m->key_head, run.m->key_tail);
    EXPECT_EQ(run.step(), SCRIPT_END);
}

// click 150 30 from anywhere: 8 homing ticks, 2 moving, 3 with the button
// down, 1 release; the next directive runs on the 15th tick.
TEST(Script, ClickTickByTick)
{
    struct Row {
        int dx, dy, left, right;
    };
    std::vector<Row> expected(8, Row{-100, -100, 0, 0});
    expected.push_back({100, 30, 0, 0});
    expected.push_back({50, 0, 0, 0});
    for (int i = 0; i < 3; i++) expected.push_back({0, 0, 1, 0});
    expected.push_back({0, 0, 0, 0});

    ScriptRun run("click 150 30\nshot after\n");
    run.m->paula.mouse_x = 77;
    run.m->paula.mouse_y = 201;
    run.m->paula.mouse_left = 1;  // a button left down by someone else is released while homing
    for (size_t tick = 0; tick < expected.size(); tick++) {
        uint16_t x = run.m->paula.mouse_x, y = run.m->paula.mouse_y;
        ASSERT_EQ(run.step(), SCRIPT_RUN) << "tick " << tick + 1;
        const Row &e = expected[tick];
        EXPECT_EQ(delta(run.m->paula.mouse_x, x), e.dx) << "tick " << tick + 1;
        EXPECT_EQ(delta(run.m->paula.mouse_y, y), e.dy) << "tick " << tick + 1;
        EXPECT_EQ(run.m->paula.mouse_left, e.left) << "tick " << tick + 1;
        EXPECT_EQ(run.m->paula.mouse_right, e.right) << "tick " << tick + 1;
        EXPECT_TRUE(run.actions.empty());
        run.frames++;
    }
    EXPECT_EQ(run.step(), SCRIPT_END);  // the 15th tick: the shot, then the end
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0].frames, 14);
    // 77 - 800 + 150 and 201 - 800 + 30, modulo 256.
    EXPECT_EQ(run.m->paula.mouse_x, (77 - 800 + 150 + 1024) % 256);
    EXPECT_EQ(run.m->paula.mouse_y, (201 - 800 + 30 + 1024) % 256);
}

TEST(Script, ClickButtons)
{
    struct Row {
        const char *directive;
        int left, right;
    } rows[] = {{"click", 1, 0}, {"rclick", 0, 1}, {"bclick", 1, 1}};
    for (const Row &row : rows) {
        ScriptRun run(std::string(row.directive) + "\n");
        for (int tick = 1; tick <= 3; tick++) {
            ASSERT_EQ(run.step(), SCRIPT_RUN);
            EXPECT_EQ(run.m->paula.mouse_left, row.left) << row.directive << " tick " << tick;
            EXPECT_EQ(run.m->paula.mouse_right, row.right) << row.directive << " tick " << tick;
            EXPECT_EQ(run.m->paula.mouse_x, 0);  // no movement without coordinates
        }
        ASSERT_EQ(run.step(), SCRIPT_RUN);
        EXPECT_EQ(run.m->paula.mouse_left, 0);
        EXPECT_EQ(run.m->paula.mouse_right, 0);
        EXPECT_EQ(run.step(), SCRIPT_END);
    }
}

TEST(Script, MouseMovesOnceAndKeepsTheButtons)
{
    ScriptRun run("mouse 5 -3\n");
    run.m->paula.mouse_x = 254;
    run.m->paula.mouse_y = 1;
    run.m->paula.mouse_right = 1;
    ASSERT_EQ(run.step(), SCRIPT_RUN);
    EXPECT_EQ(run.m->paula.mouse_x, 3);
    EXPECT_EQ(run.m->paula.mouse_y, 254);
    EXPECT_EQ(run.m->paula.mouse_left, 0);
    EXPECT_EQ(run.m->paula.mouse_right, 1);
    EXPECT_EQ(run.step(), SCRIPT_END);
    EXPECT_EQ(run.m->paula.mouse_x, 3);
}

// joy up+fire holds port 1 even against other writers; a fire directive
// clears fire on its 4th and 5th ticks and the next tick presses it again.
TEST(Script, HeldJoystickAndFire)
{
    ScriptRun run("joy up+fire\nfire\nwait 3\njoy none\nwait 1\n");
    const uint8_t port_after_tick[] = {
        UP | FIRE, UP | FIRE, UP | FIRE, UP, UP,  // the fire directive
        UP | FIRE, UP | FIRE,                     // wait 3
        0,                                        // joy none, wait 1
    };
    for (uint8_t expected : port_after_tick) {
        run.m->paula.joy[1] = LEFT | FIRE2;  // the front end writing the port between frames
        ASSERT_EQ(run.step(), SCRIPT_RUN) << "tick " << run.frames + 1;
        EXPECT_EQ(run.m->paula.joy[1], expected) << "tick " << run.frames + 1;
        run.frames++;
    }
    run.m->paula.joy[1] = LEFT;
    EXPECT_EQ(run.step(), SCRIPT_END);
    EXPECT_EQ(run.m->paula.joy[1], 0);  // still held, now with no inputs
}

TEST(Script, FireWithoutHeldJoystickKeepsThePortsOtherBits)
{
    ScriptRun run("fire\n");
    const uint8_t port_after_tick[] = {LEFT | FIRE, LEFT | FIRE, LEFT | FIRE, LEFT, LEFT};
    run.m->paula.joy[1] = LEFT;
    for (int tick = 0; tick < 4; tick++) {
        ASSERT_EQ(run.step(), SCRIPT_RUN);
        EXPECT_EQ(run.m->paula.joy[1], port_after_tick[tick]) << "tick " << tick + 1;
    }
    EXPECT_EQ(run.step(), SCRIPT_END);
    EXPECT_EQ(run.m->paula.joy[1], port_after_tick[4]);
}

TEST(Script, JoyInputs)
{
    struct Row {
        const char *arg;
        uint8_t bits;  // joy_bits
        uint8_t port;  // after the up/down and left/right cancelling
    } rows[] = {
        {"none", 0, 0},
        {"fire2", FIRE2, FIRE2},
        {"down+right+fire", 0x02 | 0x08 | FIRE, 0x02 | 0x08 | FIRE},
        {"up+down+left", 0x07, LEFT},
        {"fire+fire", FIRE, FIRE},
    };
    for (const Row &row : rows) {
        ScriptRun run(std::string("joy ") + row.arg + "\n");
        EXPECT_EQ(run.step(), SCRIPT_END) << row.arg;
        EXPECT_EQ(run.s.joy_held, 1) << row.arg;
        EXPECT_EQ(run.s.joy_bits, row.bits) << row.arg;
        EXPECT_EQ(run.m->paula.joy[1], row.port) << row.arg;
        EXPECT_EQ(run.m->paula.joy[0], 0) << row.arg;
    }
}

TEST(Script, UntilColoursGoesOnInTheSameTick)
{
    ScriptRun run("until colours 16\nshot sixteen\n");
    paint(run.m, [](int x, int y) { return 0x101010u * (uint32_t)((x + 3 * y) % 16); });
    EXPECT_EQ(run.finish(), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0].frames, 0);
}

TEST(Script, UntilColoursGoesOnWhenThePictureChanges)
{
    ScriptRun run("until colours 16 100\nshot sixteen\n");
    paint(run.m, [](int x, int) { return (uint32_t)(x % 3); });
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(run.step(), SCRIPT_RUN);
        run.frames++;
    }
    paint(run.m, [](int x, int y) { return (uint32_t)((x * y) % 16) << 20; });
    EXPECT_EQ(run.finish(), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0].frames, 10);
}

TEST(Script, UntilColoursTimesOut)
{
    struct Row {
        const char *script;
        int frames;
        const char *message;
    } rows[] = {
        {"until colours 16\n", 3000, "line 1: 16 colours never reached in 3000 frames (3 on screen)"},
        {"# wait for the title\nuntil colours 16 40 # title\n", 40,
         "line 2: 16 colours never reached in 40 frames (3 on screen)"},
        {"until colours 2 0\n", 0, "line 1: 2 colours never reached in 0 frames (3 on screen)"},
    };
    for (const Row &row : rows) {
        ScriptRun run(row.script);
        paint(run.m, [](int x, int y) { return (uint32_t)((x + y) % 3) * 0x00FF00u; });
        EXPECT_EQ(run.finish(), SCRIPT_TIMEOUT) << row.script;
        EXPECT_EQ(run.frames, row.frames) << row.script;
        EXPECT_STREQ(run.s.message, row.message);
        EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_END);  // a timed-out script stays over
    }
}

// The count against an independent set of the sample points' colours; a
// second count of the same picture gives the same number only if the seen
// bitmap was left clear.
TEST(Script, ColoursCountsDistinctSamplePoints)
{
    MachineHarness h;
    EXPECT_EQ(script_colours(h.m), 1);  // a black picture
    uint32_t seed = 12345;
    std::set<uint32_t> distinct;
    paint(h.m, [&](int x, int) {
        seed = seed * 1103515245u + 12345u;
        uint32_t c = (seed >> 8) & (x % 2 ? 0xFFFFFF : 0x0000FF);  // many repeats among the low colours
        distinct.insert(c);
        return c;
    });
    int expected = (int)distinct.size();
    ASSERT_GT(expected, 1000);
    EXPECT_EQ(script_colours(h.m), expected);
    EXPECT_EQ(script_colours(h.m), expected);
    paint(h.m, [](int, int) { return 0x00FFFFFFu; });
    EXPECT_EQ(script_colours(h.m), 1);
}

TEST(Script, LongLinesAreCutAndCountedOnce)
{
    // Line 2 holds "wait 0" padded to 127 characters, then "quit", which is
    // skipped with the rest of the line.
    std::string padded = "wait 0" + std::string(121, ' ');
    ASSERT_EQ(padded.size(), 127u);
    ScriptRun run("# head\n" + padded + "quit\nshot three\n");
    EXPECT_EQ(run.finish(), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.s.line_no, 3);

    ScriptRun bad("wait 1\n" + std::string(200, 'z') + "\nquit\n");
    EXPECT_EQ(bad.finish(), SCRIPT_ERROR);
    EXPECT_EQ(std::string(bad.s.message), "line 2: unknown directive: " + std::string(127, 'z'));
}

TEST(Script, CommentsBlankLinesAndCarriageReturns)
{
    ScriptRun run("# a script\r\n\r\n   \t# indented comment\n\n  \t \nwait 10 # ten frames\r\nshot a\r\n");
    EXPECT_EQ(run.finish(), SCRIPT_END);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0].frames, 10);
    EXPECT_EQ(run.actions[0].shot, "a");
    EXPECT_EQ(run.s.line_no, 7);

    ScriptRun bad("\n\nbogus here # note\r\n");
    EXPECT_EQ(bad.finish(), SCRIPT_ERROR);
    EXPECT_STREQ(bad.s.message, "line 3: unknown directive: bogus here ");

    ScriptRun crlf("wait 1\r\nwait x\r\n");
    EXPECT_EQ(crlf.finish(), SCRIPT_ERROR);
    EXPECT_STREQ(crlf.s.message, "line 2: unknown directive: wait x");
}

TEST(Script, EndOfTextAndQuit)
{
    const char *scripts[] = {"", "# only a comment", "wait 2", "wait 2\nquit", "wait 2\nquit now please\nwait 9"};
    const int frames[] = {0, 0, 2, 2, 2};
    for (size_t i = 0; i < std::size(scripts); i++) {
        ScriptRun run(scripts[i]);
        EXPECT_EQ(run.finish(), SCRIPT_END) << scripts[i];
        EXPECT_EQ(run.frames, frames[i]) << scripts[i];
        EXPECT_TRUE(run.actions.empty());
    }
}

TEST(Script, ShotNameAndSprites)
{
    std::string long_name(80, 'n');
    ScriptRun run("sprites off\nshot " + long_name + "\nsprites on\nshot b\nsprites maybe\n");
    EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_SHOT);
    EXPECT_EQ(std::string(run.s.shot_name), std::string(63, 'n'));
    EXPECT_EQ(run.m->sprites_on, 0u);
    EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_SHOT);
    EXPECT_STREQ(run.s.shot_name, "b");
    EXPECT_EQ(run.m->sprites_on, 1u);
    EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_END);
    EXPECT_EQ(run.m->sprites_on, 0u);
}

TEST(Script, DiskInsertsTheRoleByName)
{
    ScriptRun run("disk df1 disk3\n");
    std::vector<uint8_t> image(AMIGA_ADF_SIZE, 0);
    amiga_attach(run.m, 2, image.data(), 0);
    EXPECT_EQ(run.step(), SCRIPT_END);
    EXPECT_EQ(run.m->drive_role[1], 2);
    EXPECT_EQ(run.m->fatal, 0u);
}

// press and release queue one key event each and go on in the same tick, so
// a key is held over the frames between them; names are the key table's or
// raw codes 0x00-0x7F.
TEST(Script, PressAndReleaseHoldAKeyAcrossFrames)
{
    ScriptRun run("press a\nwait 3\nrelease a\npress 0x63\nrelease 0x7F\npress 0x0a\nwait 1\n");
    EXPECT_EQ(run.step(), SCRIPT_RUN);
    ASSERT_EQ(run.m->key_tail, 1u);
    EXPECT_EQ(run.m->keys[0], 0x20);
    run.m->key_head = run.m->key_tail;  // as if the CIA had taken it
    for (int i = 0; i < 2; i++) EXPECT_EQ(run.step(), SCRIPT_RUN);
    EXPECT_EQ(run.m->key_tail, 1u) << "held: nothing more while the wait runs";
    EXPECT_EQ(run.step(), SCRIPT_RUN);
    ASSERT_EQ(run.m->key_tail, 5u);
    const uint8_t events[] = {0xA0, 0x63, 0xFF, 0x0A};
    for (int i = 0; i < 4; i++) EXPECT_EQ(run.m->keys[1 + i], events[i]) << i;
    EXPECT_EQ(run.step(), SCRIPT_END) << "the last wait's one frame has run";
}

// buttons holds the mouse buttons: a later mouse move keeps them, a click
// ends with both up.
TEST(Script, ButtonsAreHeldUntilChanged)
{
    ScriptRun run("buttons 1 0\nmouse 5 -3\nbuttons 0 1\nwait 1\nbuttons 0 0\n");
    EXPECT_EQ(run.step(), SCRIPT_RUN);
    EXPECT_EQ(run.m->paula.mouse_left, 1);
    EXPECT_EQ(run.m->paula.mouse_right, 0);
    EXPECT_EQ(delta(run.m->paula.mouse_x, 0), 5);
    EXPECT_EQ(delta(run.m->paula.mouse_y, 0), -3);
    EXPECT_EQ(run.step(), SCRIPT_RUN);
    EXPECT_EQ(run.m->paula.mouse_left, 0);
    EXPECT_EQ(run.m->paula.mouse_right, 1);
    EXPECT_EQ(delta(run.m->paula.mouse_x, 0), 5) << "buttons do not move the pointer";
    EXPECT_EQ(run.finish(), SCRIPT_END);
    EXPECT_EQ(run.m->paula.mouse_right, 0);
}

TEST(Script, EjectEmptiesTheDrive)
{
    ScriptRun run("disk df1 disk3\nwait 1\neject df1\n");
    std::vector<uint8_t> image(AMIGA_ADF_SIZE, 0);
    amiga_attach(run.m, 2, image.data(), 0);
    EXPECT_EQ(run.step(), SCRIPT_RUN);
    EXPECT_EQ(run.m->drive_role[1], 2);
    EXPECT_EQ(run.step(), SCRIPT_END);
    EXPECT_EQ(run.m->drive_role[1], -1);
    EXPECT_EQ(run.m->fatal, 0u);
}

// Errors: the message and result 6 in the first tick. Argument errors name
// the line; the disk and hack lookups do not.
TEST(Script, Errors)
{
    struct Row {
        const char *line;
        const char *message;
    } rows[] = {
        {"Wait 5", "line 1: unknown directive: Wait 5"},
        {"wait", "line 1: unknown directive: wait"},
        {"wait five", "line 1: unknown directive: wait five"},
        {"wait -1", "line 1: unknown directive: wait -1"},
        {"wait 99999999999", "line 1: unknown directive: wait 99999999999"},
        {"key", "line 1: unknown directive: key"},
        {"sprites", "line 1: unknown directive: sprites"},
        {"shot", "line 1: unknown directive: shot"},
        {"mouse", "line 1: unknown directive: mouse"},
        {"mouse 5", "line 1: unknown directive: mouse 5"},
        {"mouse 4294967296 0", "line 1: unknown directive: mouse 4294967296 0"},
        {"click 5 -2147483649", "line 1: unknown directive: click 5 -2147483649"},
        {"fire now", "line 1: unknown directive: fire now"},
        {"rclick 5 5", "line 1: unknown directive: rclick 5 5"},
        {"bclick x", "line 1: unknown directive: bclick x"},
        {"frobnicate", "line 1: unknown directive: frobnicate"},
        {"until", "line 1: expected `until colours <n> [<timeout>]`: until"},
        {"until colors 16", "line 1: expected `until colours <n> [<timeout>]`: until colors 16"},
        {"until colours", "line 1: expected `until colours <n> [<timeout>]`: until colours"},
        {"until colours -1", "line 1: expected `until colours <n> [<timeout>]`: until colours -1"},
        {"until colours 16 -5", "line 1: expected `until colours <n> [<timeout>]`: until colours 16 -5"},
        {"until colours 3000000000", "line 1: expected `until colours <n> [<timeout>]`: until colours 3000000000"},
        {"until colours 16 3000000000",
         "line 1: expected `until colours <n> [<timeout>]`: until colours 16 3000000000"},
        {"key enter", "line 1: unknown key: key enter"},
        {"key Return", "line 1: unknown key: key Return"},
        {"joy", "line 1: expected `joy none|<input>[+<input>...]`: joy"},
        {"joy up+", "line 1: expected `joy none|<input>[+<input>...]`: joy up+"},
        {"joy +up", "line 1: expected `joy none|<input>[+<input>...]`: joy +up"},
        {"joy up++fire", "line 1: expected `joy none|<input>[+<input>...]`: joy up++fire"},
        {"joy none+up", "line 1: expected `joy none|<input>[+<input>...]`: joy none+up"},
        {"joy jump", "line 1: expected `joy none|<input>[+<input>...]`: joy jump"},
        {"disk", "line 1: expected `disk df<n> <role>`: disk"},
        {"disk df0", "line 1: expected `disk df<n> <role>`: disk df0"},
        {"disk df4 disk1", "disk: unknown drive df4"},
        {"disk DF0 disk1", "disk: unknown drive DF0"},
        {"disk df00 disk1", "disk: unknown drive df00"},
        {"disk df1 disk5", "disk: unknown role disk5"},
        {"state", "line 1: expected `state save|load`: state"},
        {"state dump", "line 1: expected `state save|load`: state dump"},
        {"hack", "line 1: expected `hack <hackid> on|off|<choice id>`: hack"},
        {"hack speed", "line 1: expected `hack <hackid> on|off|<choice id>`: hack speed"},
        {"hack speed on", "hack: unknown hack speed"},
        {"press", "line 1: unknown directive: press"},
        {"release", "line 1: unknown directive: release"},
        {"press enter", "line 1: unknown key: press enter"},
        {"press 0x80", "line 1: unknown key: press 0x80"},
        {"release 0x4", "line 1: unknown key: release 0x4"},
        {"release 0x4g", "line 1: unknown key: release 0x4g"},
        {"press 0X45", "line 1: unknown key: press 0X45"},
        {"press 0x045", "line 1: unknown key: press 0x045"},
        {"buttons", "line 1: expected `buttons 0|1 0|1`: buttons"},
        {"buttons 1", "line 1: expected `buttons 0|1 0|1`: buttons 1"},
        {"buttons 2 0", "line 1: expected `buttons 0|1 0|1`: buttons 2 0"},
        {"buttons 0 -1", "line 1: expected `buttons 0|1 0|1`: buttons 0 -1"},
        {"buttons up down", "line 1: expected `buttons 0|1 0|1`: buttons up down"},
        {"buttons 1 4294967297", "line 1: expected `buttons 0|1 0|1`: buttons 1 4294967297"},
        {"eject", "line 1: expected `eject df<n>`: eject"},
        {"eject df4", "eject: unknown drive df4"},
        {"eject disk1", "eject: unknown drive disk1"},
    };
    for (const Row &row : rows) {
        ScriptRun run(std::string(row.line) + "\nshot never\n");
        EXPECT_EQ(run.step(), SCRIPT_ERROR) << row.line;
        EXPECT_STREQ(run.s.message, row.message);
        EXPECT_TRUE(run.actions.empty()) << row.line;
        EXPECT_EQ(run.m->drive_role[0], -1) << row.line;
        EXPECT_EQ(script_tick(&run.s, run.m), SCRIPT_END) << row.line;  // an ended script stays ended
    }
}

TEST(Script, ErrorNamesItsLine)
{
    ScriptRun run("wait 1\n# two\n\nwait 2 3 # extra words after the count are ignored\njoy left+\n");
    EXPECT_EQ(run.finish(), SCRIPT_ERROR);
    EXPECT_EQ(run.frames, 3);
    EXPECT_STREQ(run.s.message, "line 5: expected `joy none|<input>[+<input>...]`: joy left+");
}

TEST(Script, InitClearsTheWholeState)
{
    ScriptState s;
    std::memset(&s, 0x5A, sizeof s);
    const char *text = "quit";
    script_init(&s, text);
    ScriptState zero;
    std::memset(&zero, 0, sizeof zero);
    zero.text = text;
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}
