// intuition.library: a guest running as the Initial CLI's Process on a
// booted DOS opens custom screens and windows through the library's vectors.
// Keys and clicks typed by a script reach the window as IDCMP messages with
// their codes, qualifiers and positions; the pointer stays on its screen;
// ticks wait for their reply; the screens' ViewPorts are stacked into the
// View; the structures OpenScreen and OpenWindow make; everything is given
// back on closing; Remember chains; CloseWorkBench; the small calls; and
// every refusal with its message.
#include "device_guest.h"
#include "guest_blobs.h"
#include "custom.h"
#include "hle_exec.h"
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The tests read the library's structures straight out of guest memory at fixed addresses. From
// this base they use 0x34 for ActiveWindow, 0x38 for ActiveScreen and 0x3C for FirstScreen.
constexpr uint32_t IBASE = 0xC05B3C;
constexpr uint32_t VIEWLORD = IBASE + 0x22;
constexpr uint32_t EXECBASE = 0xC0032A;
constexpr uint32_t THISTASK = EXECBASE + 0x114;
constexpr uint32_t HANDLERS = 0xC02E70;
constexpr uint32_t INTUITION_HANDLER = 0xC03A60;
constexpr uint32_t CHIP_FREE = 0x400 + 28;  // the chip MemHeader's mh_Free

// The guest's areas (hle_intuition_lvo.i).
constexpr uint32_t CALL = 0x2500;
// These longs form a mailbox shared with the guest program. The test fills in the library, the
// vector and the registers, then sets CALL; the guest clears CALL once it has made the call and
// stored D0.
constexpr uint32_t CALL_LIB = 0x2504;
constexpr uint32_t CALL_LVO = 0x2508;
// Six longs in the order d0, d1, d2, d3, a0, a1. They take 24 bytes, so they end at 0x2524,
// exactly where CALL_OUT begins.
constexpr uint32_t CALL_REGS = 0x250C;
constexpr uint32_t CALL_OUT = 0x2524;
// The window whose UserPort the guest serves. The test puts it back to 0 before closing that
// window, so that the guest does not touch a port that is gone.
constexpr uint32_t WINDOW = 0x2540;
constexpr uint32_t WAIT = 0x2544;
// While this is 1 the guest leaves messages on the port, which lets a test look at them queued and
// unreplied. With 0 it takes, logs and replies to them.
constexpr uint32_t LEAVE = 0x2548;

// Structures the test makes for the calls.
constexpr uint32_t NEWSCREEN = BUF;
// The areas must not overlap. A NewScreen takes 32 bytes and a NewWindow 48, so this one ends at
// BUF + 0x70, below KEY.
constexpr uint32_t NEWWINDOW = BUF + 0x40;
constexpr uint32_t KEY = BUF + 0x80;
constexpr uint32_t TEXT = BUF + 0x90;
constexpr uint32_t NOTHING = BUF + 0x98;  // an empty string
constexpr uint32_t COLOURS = BUF + 0xA0;
constexpr uint32_t CUSTOM_BITMAP = BUF + 0x100;
constexpr uint32_t TIMES = BUF + 0x140;

// These numbers go to the guest unchanged through CALL_LIB, so they have to agree with the ones
// its program uses to choose a library base.
enum Lib : uint32_t { INTUITION = 0, EXEC = 1, GRAPHICS = 2 };

// intuition's vectors.
constexpr int32_t CLEAR_POINTER = -60, CLOSE_SCREEN = -66, CLOSE_WINDOW = -72, CLOSE_WORKBENCH = -78,
                  CURRENT_TIME = -84, MODIFY_IDCMP = -150, OPEN_SCREEN = -198, OPEN_WINDOW = -204,
                  OPEN_WORKBENCH = -210, SET_POINTER = -270, SHOW_TITLE = -282, VIEW_ADDRESS = -294,
                  MAKE_SCREEN = -378, REMAKE_DISPLAY = -384, RETHINK_DISPLAY = -390, ALLOC_REMEMBER = -396,
                  FREE_REMEMBER = -408, LOCK_IBASE = -414, UNLOCK_IBASE = -420, EASY_REQUEST_ARGS = -588;

// The same bit serves twice: in a window's IDCMP flags to ask for a class, and as the class of the
// message that arrives.
constexpr uint32_t RAWKEY = 0x400, MOUSEBUTTONS = 0x8, MOUSEMOVE = 0x10, INTUITICKS = 0x400000;
constexpr uint32_t BORDERLESS = 0x800, ACTIVATE = 0x1000, REPORTMOUSE = 0x200;

// The registers a call can load. The tests name members in designated initialisers, which C++
// accepts only in declaration order, so moving a member breaks them.
struct Regs {
    uint32_t d0 = 0, d1 = 0, d2 = 0, d3 = 0, a0 = 0, a1 = 0;
};

// Host-side values for a NewScreen, not its memory layout: put_screen writes each field at its
// guest offset and in guest byte order. The defaults describe a screen that OpenScreen accepts,
// and a test changes just what it is about.
struct NewScreen {
    int16_t left = 0, top = 0, width = 320, height = 256, depth = 3;
    uint8_t detail = 0, block = 1;
    uint16_t modes = 0, type = 0x000F;
    uint32_t font = 0, title = 0, gadgets = 0, bitmap = 0;
};

// Many tests fill this by position (left, top, width, height, pens, idcmp, flags, gadget, title,
// screen), so the member order matters. By default it is an active window without borders; the
// screen has to be supplied, as 0 is refused.
struct NewWindow {
    int16_t left = 0, top = 0, width = 320, height = 256;
    uint8_t detail = 2, block = 3;
    uint32_t idcmp = 0, flags = BORDERLESS | ACTIVATE, gadget = 0, title = 0, screen = 0;
    int16_t min_w = 10, min_h = 11, max_w = 300, max_h = 200;
    uint16_t type = 15;
};

// One IntuiMessage as the guest logged it.
struct Msg {
    uint32_t cls;
    uint16_t code, qualifier;
    // Relative to the window's corner, and signed because the pointer may be left of or above the
    // window: a pointer at 0,25 is at -10,5 for a window at 10,20.
    int16_t x, y;
    uint32_t window;
    // Memberwise equality lets whole vectors of messages be compared in one expectation, so a
    // surplus, absent or reordered message fails as well as a wrong field.
    bool operator==(const Msg &) const = default;
};

// googletest finds this operator and prints readable messages when a comparison fails. The stream
// goes back to decimal before the positions and at the end, because std::hex would otherwise
// stick.
std::ostream &operator<<(std::ostream &os, const Msg &e)
{
    return os << std::hex << "{class 0x" << e.cls << " code 0x" << e.code << " qual 0x" << e.qualifier << std::dec
              << " (" << e.x << ", " << e.y << ") window 0x" << std::hex << e.window << std::dec << "}";
}

bool starts_with(const char *text, const std::string &prefix)
{
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test that does not search the rest of the text.
    return std::string(text).rfind(prefix, 0) == 0;
}

// A booted machine with the guest program running in it. A fatal stop is not undone here, so tests
// that go through several cases make a new one for each.
struct Intuition : DeviceGuest {
    Intuition() { start(guest_hle_intuition_call, guest_hle_intuition_call_size); }

    void put16(uint32_t a, uint16_t v) { mem_write16(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }

    // Makes the call through the guest and returns its D0; 0xDEADDEAD when
    // the call stopped the machine.
    uint32_t call(Lib lib, int32_t lvo, Regs r = {})
    {
        // The whole request must be in place before CALL is set, since CALL is what makes the
        // guest act on it.
        put32(CALL_LIB, lib);
        // The offset is negative and travels as a two's complement long: -198 becomes 0xFFFFFF3A.
        put32(CALL_LVO, (uint32_t)lvo);
        const uint32_t regs[] = {r.d0, r.d1, r.d2, r.d3, r.a0, r.a1};
        for (uint32_t i = 0; i < 6; i++) put32(CALL_REGS + 4 * i, regs[i]);
        // A marker that stays if the guest never comes back from the call. It tells a stopped
        // machine from a call that returned 0.
        put32(CALL_OUT, 0xDEADDEAD);
        put32(CALL, 1);
        // The call is made by the guest's own task, so frames have to run until CALL is cleared.
        // Ten frames is the limit, and a fatal stop ends the wait at once. Time therefore passes
        // during a call, and input or ticks may arrive.
        for (int i = 0; i < 10 && long_at(CALL) && !m->fatal; i++) amiga_run_frame(m);
        // After a fatal stop CALL stays set, which refusal tests expect; only a machine still
        // running is required to have finished the call.
        if (!m->fatal) {
            EXPECT_EQ(long_at(CALL), 0u) << "the guest did not make the call";
        }
        return long_at(CALL_OUT);
    }
    uint32_t intuition(int32_t lvo, Regs r = {}) { return call(INTUITION, lvo, r); }

    // Writes the NewScreen field by field at its Amiga offsets, 32 bytes in all. Copying the host
    // struct would not do, as its padding and byte order need not match the guest's.
    void put_screen(const NewScreen &s, uint32_t at = NEWSCREEN)
    {
        put16(at + 0, (uint16_t)s.left), put16(at + 2, (uint16_t)s.top);
        put16(at + 4, (uint16_t)s.width), put16(at + 6, (uint16_t)s.height), put16(at + 8, (uint16_t)s.depth);
        put8(at + 10, s.detail), put8(at + 11, s.block);
        put16(at + 12, s.modes), put16(at + 14, s.type);
        put32(at + 16, s.font), put32(at + 20, s.title), put32(at + 24, s.gadgets), put32(at + 28, s.bitmap);
    }
    void put_window(const NewWindow &w, uint32_t at = NEWWINDOW)
    {
        put16(at + 0, (uint16_t)w.left), put16(at + 2, (uint16_t)w.top);
        put16(at + 4, (uint16_t)w.width), put16(at + 6, (uint16_t)w.height);
        put8(at + 8, w.detail), put8(at + 9, w.block);
        // The long at 22, the check mark image, is always written as 0, and so is the one at 34 on
        // the next line, the window's own bitmap. This way nothing is left from an earlier
        // structure in the same place.
        put32(at + 10, w.idcmp), put32(at + 14, w.flags), put32(at + 18, w.gadget), put32(at + 22, 0);
        put32(at + 26, w.title), put32(at + 30, w.screen), put32(at + 34, 0);
        put16(at + 38, (uint16_t)w.min_w), put16(at + 40, (uint16_t)w.min_h);
        put16(at + 42, (uint16_t)w.max_w), put16(at + 44, (uint16_t)w.max_h);
        put16(at + 46, w.type);
    }
    // Returns the Screen's address, 0 when OpenScreen gave none, or 0xDEADDEAD when the machine
    // stopped. A nonzero result alone is thus no proof of success, which is why tests also look at
    // `fatal`.
    uint32_t open_screen(const NewScreen &s = {})
    {
        put_screen(s);
        return intuition(OPEN_SCREEN, {.a0 = NEWSCREEN});
    }
    uint32_t open_window(NewWindow w)
    {
        put_window(w);
        return intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
    }

    std::vector<Msg> messages()
    {
        std::vector<Msg> out;
        // The first long of the log is the number of entries. The limit of 200 bounds the loop if
        // that long is garbage.
        for (uint32_t i = 0; i < long_at(LOG_A) && i < 200; i++) {
            // A header of 16 bytes is followed by entries of 16 bytes, so entry 2 starts at LOG_A
            // + 48. The position words are read as signed.
            const uint32_t e = LOG_A + 16 + 16 * i;
            out.push_back({long_at(e), word_at(e + 4), word_at(e + 6), (int16_t)word_at(e + 8),
                           (int16_t)word_at(e + 10), long_at(e + 12)});
        }
        return out;
    }

    // Nodes of an exec list or of a port's message list.
    std::vector<uint32_t> nodes(uint32_t list)
    {
        std::vector<uint32_t> out;
        // An exec list ends at a node whose successor is 0, the tail part of the header itself,
        // and that node is not counted. In an empty list the head points straight at it, so the
        // result is empty. The limit of 64 stops a list that runs in a circle.
        for (uint32_t n = long_at(list); long_at(n) != 0 && out.size() < 64; n = long_at(n)) out.push_back(n);
        return out;
    }
    // The message list sits at offset 20 of a MsgPort.
    std::vector<uint32_t> port_messages(uint32_t port) { return nodes(port + 20); }

    std::vector<uint32_t> viewports()
    {
        std::vector<uint32_t> out;
        // ViewPorts are chained through their first long with a plain 0 at the end, unlike exec
        // lists, which end in a tail node. The order is the one in which the View holds them.
        for (uint32_t vp = long_at(VIEWLORD); vp && out.size() < 16; vp = long_at(vp)) out.push_back(vp);
        return out;
    }

    uint32_t free_bytes() { return long_at(CHIP_FREE); }

    // Takes every byte of free memory but `keep`, which is left as the one
    // free chunk.
    void starve(uint32_t keep)
    {
        // The part to keep is taken first, while memory is still in large pieces, so that it comes
        // back later as one block and not as scattered remains.
        const uint32_t reserve = keep ? hle_alloc(m, keep, MEMF_PUBLIC, 0) : 0;
        // Each size is taken until it fails, then half of it, down to 8 bytes, the step in which
        // exec hands out memory. After the last round no free piece is left.
        for (uint32_t size = 0x200000; size >= 8; size /= 2)
            while (hle_alloc(m, size, MEMF_PUBLIC, 0) != 0) {}
        if (reserve) hle_free(m, reserve, keep);
        // The allocator works in steps of 8 bytes, so what is left is `keep` rounded up: 344 stays
        // 344, and 20 would give 24.
        ASSERT_EQ(free_bytes(), (keep + 7) & ~7u);
    }

    // DMA and the display's banks as the boot leaves them once the
    // bootblock has returned.
    void display_on()
    {
        // Needed by tests that look at the picture or the loaded palette: without copper DMA the
        // display lists do not run, and without bitplane DMA no screen contents are fetched.
        m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN | DMAF_BLTEN | DMAF_DSKEN | DMAF_BPLEN;
        custom_write(m, BPLCON3, 0x0C00, 0);
        custom_write(m, BPLCON4, 0x0011, 0);
    }

    void run_script(const char *text)
    {
        ScriptState s;
        script_init(&s, text);
        int r = SCRIPT_RUN;
        // The script gets one tick before each frame and may take at most 200 frames. Running out
        // of frames leaves SCRIPT_RUN in `r`, so a script that hangs fails below just like one
        // with an error.
        for (int i = 0; i < 200 && (r = script_tick(&s, m)) == SCRIPT_RUN && !m->fatal; i++) amiga_run_frame(m);
        ASSERT_EQ(r, SCRIPT_END) << s.message;
    }
};

// ---------------------------------------------------------------------------
// IDCMP messages from the input path.

TEST(IntuitionIdcmp, ScriptKeysAndClicksReachTheWindowWithCodesQualifiersAndPositions)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    constexpr int16_t WX = 16, WY = 8;
    const uint32_t window = h.open_window({WX, WY, 200, 100, 2, 3, RAWKEY | MOUSEBUTTONS, BORDERLESS | ACTIVATE, 0, 0,
                                           screen});
    ASSERT_NE(window, 0u) << h.m->fatal_msg;
    // Makes the guest wait in WaitPort when the port is empty, so that the end of the test can
    // check which port it sleeps on.
    h.put32(WAIT, 1);
    h.put32(WINDOW, window);

    amiga_key(h.m, 0x60, 0);  // left shift held over 'a' and the click
    h.frames(2);
    // The key ring hands the CIA one key a frame: each key has passed before
    // the mouse moves.
    h.run_script("key a\nwait 3\nclick 40 30\n");
    amiga_key(h.m, 0x60, 1);
    h.frames(2);
    h.run_script("key space\nwait 3\nrclick\nkey esc\n");
    h.frames(4);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;

    // Until the mouse first moves, the window's pointer is at 0,0 as
    // OpenWindow left it; from then on it is the screen's pointer minus the
    // window's corner.
    const int16_t x = 40 - WX, y = 30 - WY;
    // A release is the press code plus 0x80: 0x20 becomes 0xA0, 0x68 becomes 0xE8. Qualifiers add
    // up: 0xC001 is relative mouse 0x8000, left button 0x4000 and left shift 0x0001. On the
    // release the button's bit is already gone, giving 0x8001. The right button has 0x2000, hence
    // 0xA000. With the window at 16,8 a click at 40,30 is reported at 24,22.
    const std::vector<Msg> expected = {
        {RAWKEY, 0x60, 0x0001, 0, 0, window},       {RAWKEY, 0x20, 0x0001, 0, 0, window},
        {RAWKEY, 0xA0, 0x0001, 0, 0, window},       {MOUSEBUTTONS, 0x68, 0xC001, x, y, window},
        {MOUSEBUTTONS, 0xE8, 0x8001, x, y, window}, {RAWKEY, 0xE0, 0x0000, x, y, window},
        {RAWKEY, 0x40, 0x0000, x, y, window},       {RAWKEY, 0xC0, 0x0000, x, y, window},
        {MOUSEBUTTONS, 0x69, 0xA000, x, y, window}, {MOUSEBUTTONS, 0xE9, 0x8000, x, y, window},
        {RAWKEY, 0x45, 0x0000, x, y, window},       {RAWKEY, 0xC5, 0x0000, x, y, window},
    };
    EXPECT_EQ(h.messages(), expected);
    // The UserPort's address is at offset 86 of the Window, the WindowPort's at 90.
    const uint32_t user_port = h.long_at(window + 86);
    EXPECT_EQ(h.m->hle.wait_port, user_port) << "the guest waits in WaitPort for the next message";
    EXPECT_TRUE(h.port_messages(user_port).empty());
    // A Screen holds MouseY before MouseX, so x is read at 18 and y at 16.
    EXPECT_EQ(h.word_at(screen + 18), 40) << "the screen's MouseX";
    EXPECT_EQ(h.word_at(screen + 16), 30) << "the screen's MouseY";
}

TEST(IntuitionIdcmp, TheMessageIsAnIntuiMessageFromTheWindowPort)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    const uint32_t window = h.open_window({.idcmp = RAWKEY, .screen = screen});
    // The message has to stay on the port: once the guest has taken it and replied, it would no
    // longer be found there.
    h.put32(LEAVE, 1);
    h.put32(WINDOW, window);
    amiga_key(h.m, 0x63, 0);  // control
    h.frames(3);
    const uint32_t user_port = h.long_at(window + 86);
    const std::vector<uint32_t> queued = h.port_messages(user_port);
    // An assertion and not an expectation, because the next line takes the first element.
    ASSERT_EQ(queued.size(), 1u);
    const uint32_t msg = queued[0];
    EXPECT_EQ(h.byte_at(msg + 8), 5) << "NT_MESSAGE";
    EXPECT_EQ(h.long_at(msg + 14), h.long_at(window + 90)) << "replied to the WindowPort";
    EXPECT_EQ(h.word_at(msg + 18), 52) << "mn_Length";
    EXPECT_EQ(h.long_at(msg + 20), RAWKEY);
    EXPECT_EQ(h.word_at(msg + 24), 0x63);
    EXPECT_EQ(h.word_at(msg + 26), 0x0008);
    EXPECT_EQ(h.long_at(msg + 28), 0u) << "IAddress";
    EXPECT_EQ(h.long_at(msg + 36), 0u) << "Seconds";
    EXPECT_EQ(h.long_at(msg + 40), 0u) << "Micros";
    EXPECT_EQ(h.long_at(msg + 44), window);
    // The port signals the guest's task with its own signal.
    const uint32_t task = h.long_at(THISTASK);
    // The port stores the number of its signal, not a mask, so it has to be shifted before it is
    // compared with the task's signal words.
    const uint32_t bit = 1u << h.byte_at(user_port + 15);
    EXPECT_EQ(h.long_at(user_port + 16), task);
    EXPECT_NE(h.long_at(task + 26) & bit, 0u) << "tc_SigRecvd";
    EXPECT_NE(h.long_at(task + 18) & bit, 0u) << "tc_SigAlloc";
    EXPECT_EQ(h.byte_at(user_port + 14), 0) << "PA_SIGNAL";
}

TEST(IntuitionIdcmp, MouseMovesStayOnTheScreenAndNeedReportMouse)
{
    struct Case {
        const char *what;
        uint32_t idcmp, flags;
        bool moves_reported;
    };
    const Case cases[] = {
        {"MOUSEMOVE and REPORTMOUSE", MOUSEMOVE | MOUSEBUTTONS, BORDERLESS | ACTIVATE | REPORTMOUSE, true},
        {"MOUSEMOVE without REPORTMOUSE", MOUSEMOVE | MOUSEBUTTONS, BORDERLESS | ACTIVATE, false},
        {"REPORTMOUSE without MOUSEMOVE", MOUSEBUTTONS, BORDERLESS | ACTIVATE | REPORTMOUSE, false},
    };
    struct Move {
        int dx, dy;
    };
    // From 0,0 the pointer goes to 30,25; 0,25; 100,125; 200,225; 300,255; 319,255; 314,128 and
    // 187,1. Between them the moves run into the left, bottom and right edges, and the positions
    // relative to the window at 10,20 become negative at the second move and at the last.
    const Move moves[] = {{30, 25}, {-50, 0}, {100, 100}, {100, 100}, {100, 100}, {100, 0}, {-5, -127}, {-127, -127}};
    constexpr int SW = 320, SH = 256, WX = 10, WY = 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Intuition h;
        const uint32_t screen = h.open_screen({.width = SW, .height = SH});
        const uint32_t window = h.open_window({WX, WY, 100, 50, 0, 1, c.idcmp, c.flags, 0, 0, screen});
        h.put32(WINDOW, window);
        std::vector<Msg> expected;
        int x = 0, y = 0;
        for (const Move &mv : moves) {
            amiga_mouse(h.m, mv.dx, mv.dy, 0, 0);
            // One frame for each move keeps them apart, so that each can be checked and reported
            // by itself.
            h.frames(1);
            // The test's own model of the pointer clips after every move, and what is cut off is
            // lost: y goes from 225 to 255 instead of 325, so the following -127 leads to 128 and
            // not to 198.
            x = std::min(std::max(x + mv.dx, 0), SW - 1);
            y = std::min(std::max(y + mv.dy, 0), SH - 1);
            EXPECT_EQ((int16_t)h.word_at(screen + 18), x);
            EXPECT_EQ((int16_t)h.word_at(screen + 16), y);
            // The window's own MouseX and MouseY follow the pointer in all three cases; the flags
            // decide about messages, not about these fields.
            EXPECT_EQ((int16_t)h.word_at(window + 14), x - WX);
            EXPECT_EQ((int16_t)h.word_at(window + 12), y - WY);
            // A move carries the code 0xFF, meaning no button, and the relative mouse qualifier
            // 0x8000. Even a move cut to nothing in one direction makes its message.
            if (c.moves_reported)
                expected.push_back({MOUSEMOVE, 0xFF, 0x8000, (int16_t)(x - WX), (int16_t)(y - WY), window});
        }
        // A button press reports where the pointer is, whatever the flags.
        amiga_mouse(h.m, 0, 0, 1, 0);
        h.frames(2);
        expected.push_back({MOUSEBUTTONS, 0x68, 0xC000, (int16_t)(x - WX), (int16_t)(y - WY), window});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(h.messages(), expected);
    }
}

TEST(IntuitionIdcmp, OnlyTheActiveWindowHearsAndOnlyWhatItAskedFor)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    // Not activated: nothing reaches it.
    const uint32_t window = h.open_window({.idcmp = RAWKEY | MOUSEBUTTONS, .flags = BORDERLESS, .screen = screen});
    ASSERT_NE(window, 0u);
    // ActiveWindow stays 0 because the window was opened without ACTIVATE.
    EXPECT_EQ(h.long_at(IBASE + 0x34), 0u);
    EXPECT_EQ(h.long_at(window + 24), BORDERLESS) << "no WINDOWACTIVE";
    h.put32(WINDOW, window);
    amiga_key(h.m, 0x20, 0);
    amiga_mouse(h.m, 0, 0, 1, 0);
    h.frames(3);
    EXPECT_TRUE(h.messages().empty());

    // Active, with only RAWKEY asked for: the buttons make nothing.
    EXPECT_EQ(h.intuition(MODIFY_IDCMP, {.d0 = RAWKEY, .a0 = window}), RAWKEY) << "no result";
    // Offset 82 holds the window's IDCMP flags. The call before this changes them without making
    // the window active.
    EXPECT_EQ(h.long_at(window + 82), RAWKEY);
    // The test activates the window by writing the library base itself. WINDOWACTIVE is still not
    // set in the window's flags, so delivery evidently goes by this field.
    h.put32(IBASE + 0x34, window);
    // The key and the button pressed while no window was active are now let go. The key's release
    // is heard, the button's is not, as MOUSEBUTTONS is no longer asked for.
    amiga_key(h.m, 0x20, 1);
    amiga_mouse(h.m, 0, 0, 0, 0);
    h.frames(3);
    amiga_mouse(h.m, 0, 0, 1, 0);
    amiga_key(h.m, 0x21, 0);
    h.frames(3);
    // The button makes no message of its own, yet it shows in the qualifier of the next key:
    // 0x4000, left button held. The positions are 0,0 because the mouse has never moved.
    const std::vector<Msg> expected = {{RAWKEY, 0xA0, 0x0000, 0, 0, window}, {RAWKEY, 0x21, 0x4000, 0, 0, window}};
    EXPECT_EQ(h.messages(), expected);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionIdcmp, TicksComeEveryFifthFrameAndWaitForTheirReply)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    amiga_key(h.m, 0x64, 0);  // left alt: the ticks carry the keyboard's qualifier
    h.frames(2);
    const uint32_t window = h.open_window({.idcmp = INTUITICKS, .screen = screen});
    h.put32(LEAVE, 1);
    h.put32(WINDOW, window);
    // Twenty frames have room for four ticks. With the guest leaving the port alone, just the
    // first one is sent.
    h.frames(20);
    const uint32_t user_port = h.long_at(window + 86);
    const std::vector<uint32_t> waiting = h.port_messages(user_port);
    ASSERT_EQ(waiting.size(), 1u) << "an unreplied tick holds back the next";
    // The input state remembers the tick that is still out. This is how the next one can be held
    // back until the reply.
    EXPECT_EQ(h.m->hle.input.ticks_msg, waiting[0]);

    // From now on the guest takes and replies to each at the start of the
    // frame after it came, so every fifth vertical blank sends one.
    auto sent = [&] { return h.messages().size() + h.port_messages(user_port).size(); };
    h.put32(LEAVE, 0);
    h.frames(1);
    // The count takes in both logged and still queued messages, so a tick that is on the port at
    // the moment of counting is not overlooked.
    const size_t first = sent();
    h.frames(50);
    // 50 frames at one tick in five make 10. Only the difference is compared, so it does not
    // matter where in the five frames the count began.
    EXPECT_EQ(sent() - first, 10u);
    for (const Msg &msg : h.messages()) EXPECT_EQ(msg, (Msg{INTUITICKS, 0, 0x0010, 0, 0, window}));

    // Ticks stop with the flag.
    h.intuition(MODIFY_IDCMP, {.d0 = RAWKEY, .a0 = window});
    // Counted after ModifyIDCMP has returned, because frames run during that call too and a tick
    // could still arrive in them.
    const size_t before = sent();
    h.frames(20);
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

// ---------------------------------------------------------------------------
// Screens, windows and what they leave behind.

TEST(IntuitionScreen, OpenScreenFillsTheScreenAndPutsItInFront)
{
    Intuition h;
    h.put32(TEXT, 0x54697400);  // "Tit": only an empty title is taken
    // An empty title needs no font to draw, so OpenScreen accepts it; a title with text is
    // refused.
    h.put8(NOTHING, 0);
    const uint32_t before = h.free_bytes();
    // Values differ from field to field where possible, so that a number stored at the wrong
    // offset is noticed.
    const uint32_t screen = h.open_screen({.left = 8, .top = 12, .width = 200, .height = 100, .depth = 5,
                                           .detail = 4, .block = 7, .modes = 0x4000, .type = 0x000F,
                                           .font = 0x1234, .title = NOTHING});
    ASSERT_NE(screen, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(IBASE + 0x3C), screen) << "FirstScreen";
    EXPECT_EQ(h.long_at(IBASE + 0x38), screen) << "ActiveScreen";
    EXPECT_EQ(h.long_at(screen + 0), 0u);
    EXPECT_EQ(h.long_at(screen + 4), 0u);
    EXPECT_EQ(h.word_at(screen + 8), 8);
    EXPECT_EQ(h.word_at(screen + 10), 12);
    EXPECT_EQ(h.word_at(screen + 12), 200);
    EXPECT_EQ(h.word_at(screen + 14), 100);
    // 0x000F with SHOWTITLE, 0x0010, added is 0x001F.
    EXPECT_EQ(h.word_at(screen + 20), 0x001F) << "Type | SHOWTITLE";
    EXPECT_EQ(h.long_at(screen + 22), NOTHING);
    EXPECT_EQ(h.long_at(screen + 26), NOTHING);
    // The font pointer is merely stored. It is never followed to a real font: the address is made
    // up and the RastPort further down has none.
    EXPECT_EQ(h.long_at(screen + 40), 0x1234u);
    EXPECT_EQ(h.byte_at(screen + 330), 4);
    EXPECT_EQ(h.byte_at(screen + 331), 7);
    // Its BitMap: 5 planes of 26 bytes a row in chip memory, one after another.
    const uint32_t bm = screen + 184;
    // 200 pixels need 25 bytes, and rows are rounded up to whole words, hence 26. At 100 rows one
    // plane takes 2600 bytes.
    EXPECT_EQ(h.word_at(bm + 0), 26);
    EXPECT_EQ(h.word_at(bm + 2), 100);
    EXPECT_EQ(h.byte_at(bm + 5), 5);
    // A BitMap has room for eight plane pointers; those beyond the depth must be 0.
    for (uint32_t i = 0; i < 8; i++) {
        const uint32_t plane = h.long_at(bm + 8 + 4 * i);
        if (i >= 5) {
            EXPECT_EQ(plane, 0u) << "plane " << i;
            continue;
        }
        EXPECT_NE(plane, 0u);
        EXPECT_LT(plane, 0x200000u) << "chip memory";
        EXPECT_EQ(plane % 8, 0u);
    }
    // Its ViewPort shows the BitMap with a colour map of 32 entries.
    const uint32_t vp = screen + 44;
    EXPECT_EQ(h.word_at(vp + 24), 200) << "DWidth";
    EXPECT_EQ(h.word_at(vp + 26), 100) << "DHeight";
    EXPECT_EQ(h.word_at(vp + 28), 8) << "DxOffset";
    EXPECT_EQ(h.word_at(vp + 30), 12) << "DyOffset";
    EXPECT_EQ(h.word_at(vp + 32), 0x4000) << "Modes";
    EXPECT_EQ(h.byte_at(vp + 34), 0x24) << "SpritePriorities";
    // The ViewPort does not point to the BitMap directly but through a RasInfo, whose second long
    // is the BitMap's address.
    const uint32_t rasinfo = h.long_at(vp + 36);
    EXPECT_EQ(h.long_at(rasinfo + 4), bm);
    const uint32_t cm = h.long_at(vp + 4);
    // The map has 32 entries, one for each pen that five planes can make.
    EXPECT_EQ(h.word_at(cm + 2), 32);
    EXPECT_EQ(h.long_at(screen + 84 + 4), bm) << "the RastPort draws into the BitMap";
    EXPECT_EQ(h.long_at(screen + 84 + 52), 0u) << "no font";
    EXPECT_EQ(h.long_at(VIEWLORD), vp) << "the display shows it";
    EXPECT_EQ(h.log_count("intuition: OpenScreen 200 x 100 x 5 at 8,12, type 0x000F, modes 0x4000"), 1u);
    // Screen, RasInfo, ColorMap and its table, five planes, the ViewPort's
    // copper list and buffer, the View's cprlist and copper list.
    EXPECT_LT(h.free_bytes(), before - 352 - 16 - 8 - 64 - 5 * 2600);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionScreen, TheFirstScreenPutsIntuitionsHandlerOnTheInputChainOnce)
{
    Intuition h;
    EXPECT_TRUE(h.nodes(HANDLERS).empty());
    EXPECT_EQ(h.m->hle.input.input_open, 0u);
    // The mouse moves and the right button goes down before a screen exists, so that opening one
    // has something to pick up.
    amiga_mouse(h.m, 77, 33, 0, 1);
    h.frames(1);
    const uint32_t screen = h.open_screen();
    EXPECT_EQ(h.nodes(HANDLERS), std::vector<uint32_t>{INTUITION_HANDLER});
    EXPECT_EQ(h.byte_at(INTUITION_HANDLER + 9), 50) << "priority";
    EXPECT_EQ(h.m->hle.input.input_open, 1u);
    // Opening takes the mouse counters and the buttons as they are at that moment as its starting
    // point, so travel from before does not count as a move afterwards.
    EXPECT_EQ(h.m->hle.input.last_x, 77);
    EXPECT_EQ(h.m->hle.input.last_y, 33);
    EXPECT_EQ(h.m->hle.input.last_right, 1);
    // This closes the sole screen. Neither opening again after that nor having two screens at once
    // may link the handler a second time, which would corrupt the list.
    h.intuition(CLOSE_SCREEN, {.a0 = screen});
    h.open_screen();
    h.open_screen();
    EXPECT_EQ(h.nodes(HANDLERS), std::vector<uint32_t>{INTUITION_HANDLER});
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionScreen, ScreensStackFrontToBackInTheView)
{
    struct Screen {
        int16_t top, height;
    };
    struct Case {
        const char *what;
        std::vector<Screen> opened;        // back to front: the last is in front
        std::vector<int> shown;            // indices into `opened`, top of the display first
        std::vector<int16_t> heights;      // their DHeight
    };
    // A screen keeps the smaller of its height and the room down to three lines above the one in
    // front, and is left out when that is not above 0. With the front one at 100, a rear one at 0
    // gets 97 lines, one at 96 gets 1 and one at 97 gets none. For three screens: 50 - 3 - 0 = 47,
    // 200 - 3 - 50 = 147, and the front one keeps 56.
    const Case cases[] = {
        {"one screen", {{0, 256}}, {0}, {256}},
        {"the rear one cut three lines above the front one", {{0, 256}, {100, 156}}, {0, 1}, {97, 156}},
        {"a rear screen below the top of the front one is hidden", {{150, 50}, {0, 100}}, {1}, {100}},
        {"a rear screen ending two lines above the front one is whole", {{0, 97}, {100, 10}}, {0, 1}, {97, 10}},
        {"a rear screen ending one line lower is cut", {{0, 98}, {100, 10}}, {0, 1}, {97, 10}},
        {"a rear screen starting three lines above the front one is left out", {{97, 100}, {100, 10}}, {1}, {10}},
        {"a rear screen starting four lines above keeps one line", {{96, 100}, {100, 10}}, {0, 1}, {1, 10}},
        {"three screens", {{0, 256}, {50, 200}, {200, 56}}, {0, 1, 2}, {47, 147, 56}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Intuition h;
        std::vector<uint32_t> screens;
        for (const Screen &s : c.opened)
            screens.push_back(h.open_screen({.top = s.top, .width = 320, .height = s.height, .depth = 1}));
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        std::vector<uint32_t> want;
        // The ViewPort lies inside the Screen at offset 44, so its address tells which screen it
        // belongs to.
        for (int i : c.shown) want.push_back(screens[(size_t)i] + 44);
        EXPECT_EQ(h.viewports(), want);
        for (size_t i = 0; i < c.shown.size(); i++) {
            const uint32_t vp = want[i];
            EXPECT_EQ((int16_t)h.word_at(vp + 26), c.heights[i]) << "DHeight of shown screen " << i;
            // Screens are cut at the bottom, so the top stays where it was opened.
            EXPECT_EQ((int16_t)h.word_at(vp + 30), c.opened[(size_t)c.shown[i]].top) << "DyOffset";
        }
        EXPECT_EQ(h.long_at(IBASE + 0x3C), screens.back()) << "the last opened is in front";
    }
}

TEST(IntuitionScreen, CustomBitmapIsShownAndKeptByItsOwner)
{
    Intuition h;
    // 40 bytes a row for 320 pixels, times 200 rows, makes 8000 bytes a plane. They are allocated
    // by the test, and closing the screen must leave them alone.
    const uint32_t planes[2] = {hle_alloc(h.m, 40 * 200, MEMF_CHIP, 0), hle_alloc(h.m, 40 * 200, MEMF_CHIP, 0)};
    h.put16(CUSTOM_BITMAP + 0, 40), h.put16(CUSTOM_BITMAP + 2, 200);
    h.put8(CUSTOM_BITMAP + 4, 0), h.put8(CUSTOM_BITMAP + 5, 2), h.put16(CUSTOM_BITMAP + 6, 0);
    for (uint32_t i = 0; i < 8; i++) h.put32(CUSTOM_BITMAP + 8 + 4 * i, i < 2 ? planes[i] : 0);
    // The View's copper list grows to what two screens need in the first
    // round and stays; the second round's memory is the screen's alone.
    const uint32_t first = h.open_screen({.depth = 1});
    for (int round = 0; round < 2; round++) {
        const uint32_t before = h.free_bytes();
        // Type 0x004F is CUSTOMSCREEN with CUSTOMBITMAP, 0x0040, which makes OpenScreen use the
        // given BitMap instead of allocating planes.
        const uint32_t screen = h.open_screen({.width = 320, .height = 200, .depth = 2, .type = 0x004F,
                                               .bitmap = CUSTOM_BITMAP});
        ASSERT_NE(screen, 0u) << h.m->fatal_msg;
        // The BitMap structure, 8 bytes and eight pointers, is copied into the Screen. The copy
        // shares the planes with the original.
        for (uint32_t b = 0; b < 40; b++) EXPECT_EQ(h.byte_at(screen + 184 + b), h.byte_at(CUSTOM_BITMAP + b)) << b;
        EXPECT_EQ(h.word_at(screen + 20), 0x005F);
        EXPECT_LT(h.free_bytes(), before - 352) << "no planes, but the rest";
        // The two bounds show that no planes were allocated: the Screen alone takes 352 bytes,
        // while two planes would have cost 16000 more.
        EXPECT_GT(h.free_bytes(), before - 2000) << "no planes, but the rest";
        h.intuition(CLOSE_SCREEN, {.a0 = screen});
        // The exact comparison waits for the second round, since the first may leave the View with
        // a larger copper list.
        if (round == 1) {
            EXPECT_EQ(h.free_bytes(), before) << "the planes are the game's";
        }
    }
    for (uint32_t plane : planes) {
        // This asks for 8 bytes at the plane's own address. Getting 0 means that the address is
        // not free.
        EXPECT_EQ(hle_alloc(h.m, 8, 0, plane), 0u) << "still allocated";
    }
    EXPECT_EQ(h.long_at(IBASE + 0x3C), first);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionWindow, OpenWindowFillsTheWindowItsLayerAndItsPorts)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    h.put8(NOTHING, 0);
    const uint32_t window = h.open_window({24, 16, 160, 120, 5, 6, RAWKEY, BORDERLESS | ACTIVATE | REPORTMOUSE, 0,
                                           NOTHING, screen, 10, 11, 300, 200});
    ASSERT_NE(window, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(screen + 4), window) << "the screen's FirstWindow";
    EXPECT_EQ(h.long_at(IBASE + 0x34), window) << "ActiveWindow";
    EXPECT_EQ(h.long_at(window + 0), 0u);
    EXPECT_EQ(h.word_at(window + 4), 24);
    EXPECT_EQ(h.word_at(window + 6), 16);
    EXPECT_EQ(h.word_at(window + 8), 160);
    EXPECT_EQ(h.word_at(window + 10), 120);
    EXPECT_EQ(h.word_at(window + 16), 10);
    EXPECT_EQ(h.word_at(window + 18), 11);
    EXPECT_EQ(h.word_at(window + 20), 300);
    EXPECT_EQ(h.word_at(window + 22), 200);
    // BORDERLESS 0x800, ACTIVATE 0x1000 and REPORTMOUSE 0x200 as asked for, with WINDOWACTIVE
    // 0x2000 added, make 0x3A00.
    EXPECT_EQ(h.long_at(window + 24), 0x3A00u) << "WINDOWACTIVE added";
    EXPECT_EQ(h.long_at(window + 32), NOTHING);
    EXPECT_EQ(h.long_at(window + 46), screen);
    EXPECT_EQ(h.long_at(window + 82), RAWKEY);
    EXPECT_EQ(h.byte_at(window + 98), 5);
    EXPECT_EQ(h.byte_at(window + 99), 6);
    // The inner width and height equal the outer ones because the window has no borders.
    EXPECT_EQ(h.word_at(window + 112), 160);
    EXPECT_EQ(h.word_at(window + 114), 120);
    // The RastPort draws through the Layer into the screen's BitMap.
    const uint32_t rp = h.long_at(window + 50), layer = h.long_at(window + 124);
    EXPECT_EQ(h.long_at(rp + 0), layer);
    EXPECT_EQ(h.long_at(rp + 4), screen + 184);
    EXPECT_EQ(h.byte_at(rp + 24), 0xFF) << "Mask";
    EXPECT_EQ(h.long_at(rp + 52), 0u) << "Font";
    // RastPort and Layer point at each other, and drawing code may follow the link from either
    // side.
    EXPECT_EQ(h.long_at(layer + 12), rp);
    EXPECT_EQ(h.word_at(layer + 16), 24);
    EXPECT_EQ(h.word_at(layer + 18), 16);
    // A Layer's bounds include their last pixel: 24 + 160 - 1 = 183, and 16 + 120 - 1 = 135 below.
    EXPECT_EQ(h.word_at(layer + 20), 183);
    EXPECT_EQ(h.word_at(layer + 22), 135);
    EXPECT_EQ(h.long_at(layer + 40), window);
    // The Layer belongs to the Layer_Info that is part of the Screen, at offset 224.
    EXPECT_EQ(h.long_at(layer + 68), screen + 224);
    // The WindowPort takes replies without waking anybody.
    const uint32_t wport = h.long_at(window + 90);
    // Node type 4 is a message port.
    EXPECT_EQ(h.byte_at(wport + 8), 4);
    EXPECT_EQ(h.byte_at(wport + 14), 2) << "PA_IGNORE";
    EXPECT_TRUE(h.port_messages(wport).empty());
    EXPECT_EQ(h.byte_at(wport + 20 + 12), 5) << "list of messages";
    EXPECT_NE(h.long_at(window + 86), 0u) << "a UserPort for the IDCMP flags";
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionWindow, ClosingGivesEverythingBackAndLeavesTheRestConsistent)
{
    Intuition h;
    const uint32_t rear = h.open_screen({.depth = 2});
    const uint32_t task = h.long_at(THISTASK);
    // Open a screen with a window whose port holds a queued message and a
    // replied one, then close both; the second round must leave exactly
    // what the first left.
    uint32_t after[2] = {};
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // Read anew in each round, so that the comparison after closing shows that this round's
        // signal was freed.
        const uint32_t sigalloc = h.long_at(task + 18);
        const uint32_t screen = h.open_screen({.top = 40, .height = 100, .depth = 3});
        const uint32_t window = h.open_window({.width = 100, .height = 50, .idcmp = RAWKEY | INTUITICKS,
                                               .screen = screen});
        ASSERT_NE(window, 0u) << h.m->fatal_msg;
        EXPECT_NE(h.long_at(task + 18), sigalloc) << "a signal for the UserPort";
        h.put32(LEAVE, 1);
        h.put32(WINDOW, window);
        amiga_key(h.m, 0x30, 0);
        // Six frames are enough for the key and for one tick, as a tick is due every fifth frame.
        h.frames(6);
        const uint32_t user_port = h.long_at(window + 86);
        std::vector<uint32_t> queued = h.port_messages(user_port);
        ASSERT_GE(queued.size(), 2u) << "a key and a tick";
        // The game replies to one, which waits on the WindowPort.
        hle_remove(h.m, queued[0]);
        // The message has to be off the UserPort before the reply, because replying links the same
        // node into the reply port's list.
        hle_reply_msg(h.m, queued[0]);
        EXPECT_EQ(h.port_messages(h.long_at(window + 90)).size(), 1u);
        // The guest must stop looking at the window before it is closed, or it would go on reading
        // a port whose memory is free.
        h.put32(WINDOW, 0);
        // At this point one message is still queued on the UserPort and another is back on the
        // WindowPort. CloseWindow has to free both kinds, or the rounds would not come out equal.
        h.intuition(CLOSE_WINDOW, {.a0 = window});
        EXPECT_EQ(h.long_at(screen + 4), 0u) << "FirstWindow";
        EXPECT_EQ(h.long_at(IBASE + 0x34), 0u) << "ActiveWindow";
        // The unreplied tick went with the window. A pointer left here would refer to freed memory
        // and would hold back the ticks of a later window.
        EXPECT_EQ(h.m->hle.input.ticks_msg, 0u);
        EXPECT_EQ(h.long_at(task + 18), sigalloc) << "the signal is free again";
        EXPECT_EQ(h.intuition(CLOSE_SCREEN, {.a0 = screen}), 1u);
        EXPECT_EQ(h.long_at(IBASE + 0x3C), rear) << "FirstScreen";
        EXPECT_EQ(h.long_at(IBASE + 0x38), rear) << "ActiveScreen";
        EXPECT_EQ(h.viewports(), std::vector<uint32_t>{rear + 44});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        // The free memory is compared between rounds and not with the start, since the first round
        // may make the View's own lists grow for good.
        after[round] = h.free_bytes();
        // Back to the normal state for the next round, which starts as the first one did.
        h.put32(LEAVE, 0);
    }
    EXPECT_EQ(after[1], after[0]) << "nothing is lost in a round";
    // With no screen left the View is empty.
    EXPECT_EQ(h.intuition(CLOSE_SCREEN, {.a0 = rear}), 1u);
    EXPECT_EQ(h.long_at(IBASE + 0x3C), 0u);
    EXPECT_EQ(h.long_at(IBASE + 0x38), 0u);
    EXPECT_TRUE(h.viewports().empty());
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionWindow, ModifyIdcmpMakesAndTakesTheUserPort)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    const uint32_t window = h.open_window({.screen = screen});
    const uint32_t task = h.long_at(THISTASK);
    EXPECT_EQ(h.long_at(window + 86), 0u) << "no flags, no port";
    const uint32_t sigalloc = h.long_at(task + 18);
    const uint32_t before = h.free_bytes();
    h.intuition(MODIFY_IDCMP, {.d0 = MOUSEBUTTONS, .a0 = window});
    const uint32_t port = h.long_at(window + 86);
    ASSERT_NE(port, 0u);
    // The UserPort is the only thing allocated: a MsgPort, which takes 40 bytes once rounded to a
    // multiple of 8.
    EXPECT_EQ(h.free_bytes(), before - 40);
    const uint32_t bit = 1u << h.byte_at(port + 15);
    // Exactly one more signal is taken, the one whose number the port holds.
    EXPECT_EQ(h.long_at(task + 18), sigalloc | bit);
    h.intuition(MODIFY_IDCMP, {.d0 = RAWKEY, .a0 = window});
    EXPECT_EQ(h.long_at(window + 86), port) << "the same port for other flags";
    // Flags of 0 take the port away: its memory and its signal return to what they were before the
    // first call. The port has to be empty for this, as queued messages make the call a refusal.
    h.intuition(MODIFY_IDCMP, {.d0 = 0, .a0 = window});
    EXPECT_EQ(h.long_at(window + 86), 0u);
    EXPECT_EQ(h.long_at(window + 82), 0u);
    EXPECT_EQ(h.long_at(task + 18), sigalloc);
    EXPECT_EQ(h.free_bytes(), before);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

// ---------------------------------------------------------------------------
// The display.

// 12-bit colour as the display shows it: each nibble doubled.
uint32_t rgb24(uint16_t c)
{
    // Multiplying a nibble by 0x11 doubles it: 0x840 becomes 0x884400.
    return ((c >> 8) & 0xFu) * 0x110000 | ((c >> 4) & 0xFu) * 0x1100 | (c & 0xFu) * 0x11;
}

// A screen as the test drew it: its place and size, its colours, and its
// bitplanes filled with a pattern of the test's own.
struct Drawn {
    int left, top, width, height, depth;
    std::vector<uint16_t> colours;
    uint32_t screen = 0;
    // The host keeps its own copy of what it wrote, so the expected picture does not depend on
    // guest memory that could have been overwritten.
    std::vector<std::vector<uint8_t>> planes = {};  // bytes of each plane as written
    uint32_t row_bytes = 0;

    // Gives the colour number of a pixel: plane i supplies bit i, and the leftmost pixel of a byte
    // is its top bit. For x = 10 that is byte 1 of the row with mask 0x20.
    int pen(int x, int y) const
    {
        int p = 0;
        for (int i = 0; i < depth; i++)
            if (planes[(size_t)i][(size_t)(y * (int)row_bytes + x / 8)] & (0x80 >> (x % 8))) p |= 1 << i;
        return p;
    }
};

// Opens the screen, fills its planes and loads its colours. An assertion that fails here ends this
// helper but not the calling test.
void open_and_draw(Intuition &h, Drawn &d, int seed)
{
    d.screen = h.open_screen({.left = (int16_t)d.left, .top = (int16_t)d.top, .width = (int16_t)d.width,
                              .height = (int16_t)d.height, .depth = (int16_t)d.depth});
    ASSERT_NE(d.screen, 0u) << h.m->fatal_msg;
    const uint32_t bm = d.screen + 184;
    d.row_bytes = h.word_at(bm);
    for (int i = 0; i < d.depth; i++) {
        const uint32_t plane = h.long_at(bm + 8 + 4 * (uint32_t)i);
        std::vector<uint8_t> bytes(d.row_bytes * (uint32_t)d.height);
        for (size_t b = 0; b < bytes.size(); b++) {
            const uint32_t row = (uint32_t)b / d.row_bytes, col = (uint32_t)b % d.row_bytes;
            // The byte depends on row, column, plane and seed, so a picture that is shifted, has
            // its planes swapped or comes from the other screen does not match.
            bytes[b] = (uint8_t)((row * 7 + col * 13 + (uint32_t)i * 29 + (uint32_t)seed) * 0x9D >> 3);
            mem_write8(h.m, plane + (uint32_t)b, bytes[b]);
        }
        d.planes.push_back(bytes);
    }
    // Colours are words, two bytes apart, in the form that LoadRGB4 reads.
    for (size_t i = 0; i < d.colours.size(); i++) h.put16(COLOURS + 2 * (uint32_t)i, d.colours[i]);
    h.call(GRAPHICS, -192, {.d0 = (uint32_t)d.colours.size(), .a0 = d.screen + 44, .a1 = COLOURS});  // LoadRGB4
}

TEST(IntuitionDisplay, TwoScreensAreShownThroughGraphicsTheRearOneCutAboveTheFront)
{
    Intuition h;
    h.display_on();
    // The two screens have no colour in common, so a pixel from the wrong screen or palette cannot
    // pass by chance.
    Drawn rear{0, 0, 320, 256, 2, {0x123, 0xF00, 0x0F0, 0x00F}};
    Drawn front{16, 120, 288, 100, 3, {0x456, 0xFF0, 0x0FF, 0xF0F, 0x888, 0xFFF, 0x840, 0x048}};
    open_and_draw(h, rear, 1);
    open_and_draw(h, front, 2);
    h.frames(2);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(0xC05434 + 0x22), VIEWLORD) << "GfxBase's ActiView";

    // The display starts at line 44 and lores position 129. The rear screen
    // shows down to three lines above the front one; each screen's colours
    // load two lines above its top, so from there to the top of the next
    // frame its colour 0 is the background.
    constexpr int LINE0 = 44, POS0 = 129;
    // 44 + 120 - 3 = 161 is the first display line that no longer shows the rear screen's picture.
    const int rear_end = LINE0 + front.top - 3;
    auto expected = [&](int line, int pos) -> uint32_t {
        if (line >= LINE0 - 2 && line < LINE0 + front.top - 2) {
            const int x = pos - POS0, y = line - LINE0;
            if (line >= LINE0 && line < rear_end && x >= 0 && x < rear.width)
                return rgb24(rear.colours[(size_t)rear.pen(x, y)]);
            return rgb24(rear.colours[0]);
        }
        const int x = pos - POS0 - front.left, y = line - LINE0 - front.top;
        if (y >= 0 && y < front.height && x >= 0 && x < front.width)
            return rgb24(front.colours[(size_t)front.pen(x, y)]);
        // This also holds for the lines above 42: they come before the rear screen's colours are
        // loaded, so they still have the front screen's from the frame before.
        return rgb24(front.colours[0]);
    };
    int bad = 0;
    for (int row = 0; row < FRAME_HEIGHT; row++) {
        for (int col = 0; col < FRAME_WIDTH; col++) {
            const int line = 25 + row / 2, pos = 120 + col / 2;
            const uint32_t want = expected(line, pos);
            if (h.m->frame[row][col] == want) continue;
            // All wrong pixels are counted but only the first five are printed, as a shifted
            // picture would otherwise report many thousands.
            if (++bad <= 5)
                ADD_FAILURE() << "line " << line << " lores " << pos << ": got " << std::hex << h.m->frame[row][col]
                              << " want " << want;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST(IntuitionDisplay, MakeScreenRemakesOneViewPortAndRethinkDisplayShowsIt)
{
    Intuition h;
    h.display_on();
    const uint32_t screen = h.open_screen({.depth = 2});
    const uint32_t vp = screen + 44;
    // The ColorMap hangs off the ViewPort at offset 4 and its colour table off the ColorMap, also
    // at 4.
    const uint32_t table = h.long_at(h.long_at(vp + 4) + 4);
    const uint32_t coplist = h.long_at(vp + 8);
    ASSERT_NE(coplist, 0u);
    // The copper list structure gives two places: the ViewPort's own instructions at 20, and where
    // they were merged into the View's list at 16. A change reaches the display only when it is in
    // the merged one.
    const uint32_t own = h.long_at(coplist + 20), live = h.long_at(coplist + 16);
    // A copper MOVE has the register in its high word, here 0x0182, and the value in its low word.
    // At 4 bytes an instruction, offset 8 is the third: after the WAIT and colour 0.
    constexpr uint32_t COLOR01_MOVE = 0x1820000;  // the colour MOVEs follow the first WAIT
    EXPECT_EQ(h.long_at(own + 8), COLOR01_MOVE);
    EXPECT_EQ(h.long_at(live + 8), COLOR01_MOVE);
    // The table is changed directly and not through LoadRGB4, so nothing else brings the colour
    // into a copper list before the lists are made again.
    h.put16(table + 2, 0x0ABC);
    h.intuition(MAKE_SCREEN, {.a0 = screen});
    EXPECT_EQ(h.long_at(own + 8), COLOR01_MOVE | 0xABC) << "the ViewPort's own list";
    EXPECT_EQ(h.long_at(live + 8), COLOR01_MOVE) << "the View's list is not merged again";
    h.intuition(RETHINK_DISPLAY);
    // The address is read again, because merging may put the View's list somewhere else.
    EXPECT_EQ(h.long_at(h.long_at(coplist + 16) + 8), COLOR01_MOVE | 0xABC);
    h.put16(table + 2, 0x0DEF);
    h.intuition(REMAKE_DISPLAY);
    // RemakeDisplay does both steps: it makes the ViewPort's list from the table and merges it.
    EXPECT_EQ(h.long_at(h.long_at(coplist + 16) + 8), COLOR01_MOVE | 0xDEF);
    h.frames(2);
    // After two frames the copper has loaded the colour into the display chip, with its nibbles
    // doubled.
    EXPECT_EQ(h.m->denise.palette[1], 0xDDEEFFu);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionDisplay, ScreenModesGraphicsRefusesStopTheMachine)
{
    Intuition h;
    // OpenScreen does not judge the mode itself here; the refusal comes from graphics while the
    // new ViewPort is being made.
    h.put_screen({.modes = 0x8000});  // HIRES
    h.intuition(OPEN_SCREEN, {.a0 = NEWSCREEN});
    EXPECT_STREQ(h.m->fatal_msg, "MakeVPort: ViewPort modes 0x8000 are not implemented");
}

// ---------------------------------------------------------------------------
// Remember, CloseWorkBench and the small calls.

TEST(IntuitionRemember, AllocRememberChainsAndFreeRememberForgets)
{
    Intuition h;
    h.put32(KEY, 0);
    // Where the blocks will come from holds old bytes.
    const uint32_t dirty = hle_alloc(h.m, 512, 0, 0);
    // Memory that happened to be zero would hide a MEMF_CLEAR that does nothing, so it is filled
    // with 0xFF and freed before the calls.
    for (uint32_t i = 0; i < 512; i++) h.put8(dirty + i, 0xFF);
    hle_free(h.m, dirty, 512);
    const uint32_t before = h.free_bytes();
    const uint32_t a = h.intuition(ALLOC_REMEMBER, {.d0 = 100, .d1 = MEMF_CLEAR, .a0 = KEY});
    const uint32_t b = h.intuition(ALLOC_REMEMBER, {.d0 = 20, .d1 = MEMF_CHIP, .a0 = KEY});
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    for (uint32_t i = 0; i < 100; i++) ASSERT_EQ(h.byte_at(a + i), 0) << "MEMF_CLEAR is honoured";
    // New nodes go to the front: the key points at the second allocation, which points at the
    // first. A node holds the next node, the size and the memory's address.
    const uint32_t second = h.long_at(KEY), first = h.long_at(second);
    EXPECT_EQ(h.long_at(second + 4), 20u);
    EXPECT_EQ(h.long_at(second + 8), b);
    EXPECT_EQ(h.long_at(first + 0), 0u);
    // The size is kept as asked for, not as rounded by the allocator.
    EXPECT_EQ(h.long_at(first + 4), 100u);
    EXPECT_EQ(h.long_at(first + 8), a);
    // Each allocation costs a node of 16 bytes plus its memory in steps of 8: 100 becomes 104 and
    // 20 becomes 24, which makes 160 bytes.
    EXPECT_EQ(h.free_bytes(), before - 16 - 104 - 16 - 24);

    // Memory that cannot be had: nothing is linked, nothing is lost.
    EXPECT_EQ(h.intuition(ALLOC_REMEMBER, {.d0 = 0x400000, .a0 = KEY}), 0u);
    EXPECT_EQ(h.intuition(ALLOC_REMEMBER, {.d0 = 8, .d1 = MEMF_FAST, .a0 = KEY}), 0u);
    EXPECT_EQ(h.long_at(KEY), second);
    EXPECT_EQ(h.free_bytes(), before - 16 - 104 - 16 - 24);

    // Forgetting only the nodes keeps the memory.
    h.intuition(FREE_REMEMBER, {.d0 = 0, .a0 = KEY});
    EXPECT_EQ(h.long_at(KEY), 0u);
    // Only the two nodes, 32 bytes, come back. The blocks of 104 and 24 bytes now belong to the
    // caller.
    EXPECT_EQ(h.free_bytes(), before - 104 - 24);
    EXPECT_EQ(hle_alloc(h.m, 8, 0, a), 0u) << "still allocated";

    // Forgetting all frees both.
    const uint32_t c = h.intuition(ALLOC_REMEMBER, {.d0 = 64, .a0 = KEY});
    h.intuition(ALLOC_REMEMBER, {.d0 = 1, .a0 = KEY});
    ASSERT_NE(c, 0u);
    h.intuition(FREE_REMEMBER, {.d0 = 1, .a0 = KEY});
    // The key is set to 0 so that it can be used again at once and a second FreeRemember finds
    // nothing to free.
    EXPECT_EQ(h.long_at(KEY), 0u);
    EXPECT_EQ(h.free_bytes(), before - 104 - 24);
    h.intuition(FREE_REMEMBER, {.d0 = 1, .a0 = KEY});  // an empty key
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(IntuitionWorkbench, CloseWorkBenchSucceedsOnceAfterEndCli)
{
    struct Case {
        uint8_t workbench, endcli;
        uint32_t result;
        uint8_t workbench_after;
    };
    // The call succeeds only with the Workbench counted as open and EndCLI done; it then marks the
    // Workbench closed. With {1, 0} it fails and leaves it open, so a later try can still succeed.
    const Case cases[] = {{1, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.workbench << " " << (int)c.endcli);
        Intuition h;
        EXPECT_EQ(h.m->hle.dos.cli_workbench, 1) << "DOS boots with the Workbench counted as open";
        h.m->hle.dos.cli_workbench = c.workbench;
        h.m->hle.dos.cli_endcli = c.endcli;
        EXPECT_EQ(h.intuition(CLOSE_WORKBENCH), c.result);
        EXPECT_EQ(h.m->hle.dos.cli_workbench, c.workbench_after);
        // Zero in all four cases: in the first because EndCLI is still not done, in the others
        // because the Workbench is already closed.
        EXPECT_EQ(h.intuition(CLOSE_WORKBENCH), 0u) << "never twice";
    }
}

TEST(IntuitionCalls, TheSmallCallsDoWhatTheySay)
{
    Intuition h;
    const uint32_t screen = h.open_screen();
    const uint32_t window = h.open_window({.screen = screen});

    EXPECT_EQ(h.intuition(VIEW_ADDRESS), VIEWLORD);
    EXPECT_EQ(h.intuition(LOCK_IBASE, {.d0 = 0x55}), 0u);
    // A call without a result leaves D0 alone, so the 0x55 put in comes back.
    EXPECT_EQ(h.intuition(UNLOCK_IBASE, {.d0 = 0x55}), 0x55u) << "no result";

    // Height, width and offsets are stored as single bytes, so only the low eight bits count:
    // 0x110 becomes 0x10 and 0xFFFFFFFE becomes 0xFE, which is -2 as an offset.
    EXPECT_EQ(h.intuition(SET_POINTER, {.d0 = 0x110, .d1 = 0x10F, .d2 = 0xFFFFFFFE, .d3 = 0x1FD, .a0 = window,
                                        .a1 = 0x7000}),
              0x110u) << "no result";
    EXPECT_EQ(h.long_at(window + 74), 0x7000u);
    EXPECT_EQ(h.byte_at(window + 78), 0x10);
    EXPECT_EQ(h.byte_at(window + 79), 0x0F);
    EXPECT_EQ(h.byte_at(window + 80), 0xFE);
    EXPECT_EQ(h.byte_at(window + 81), 0xFD);
    h.intuition(CLEAR_POINTER, {.a0 = window});
    EXPECT_EQ(h.long_at(window + 74), 0u);

    h.intuition(SHOW_TITLE, {.d0 = 0, .a0 = screen});
    EXPECT_EQ(h.word_at(screen + 20), 0x000F);
    // 0x100 has an empty low byte, so this shows that the flag is not taken from the low byte of
    // D0 alone.
    h.intuition(SHOW_TITLE, {.d0 = 0x100, .a0 = screen});
    EXPECT_EQ(h.word_at(screen + 20), 0x001F);

    // CurrentTime reads dos's clock, which runs with the frames.
    h.put32(TIMES, 0xAAAAAAAA), h.put32(TIMES + 4, 0xAAAAAAAA);
    h.intuition(CURRENT_TIME, {.a0 = TIMES, .a1 = TIMES + 4});
    uint32_t seconds, micros;
    // Read after the call, so the guest's time can be equal or earlier but not later.
    hle_dos_time(h.m, &seconds, &micros);
    // Seconds and microseconds are joined into one number, so that a change of the second between
    // the two readings does not upset the comparison.
    const uint64_t got = (uint64_t)h.long_at(TIMES) * 1000000 + h.long_at(TIMES + 4);
    const uint64_t now = (uint64_t)seconds * 1000000 + micros;
    EXPECT_LE(got, now);
    EXPECT_GE(got + 200000, now) << "read within the last few frames";
    EXPECT_LT(h.long_at(TIMES + 4), 1000000u);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

// ---------------------------------------------------------------------------
// Refusals.

// Each case sets the machine up through `setup` (which may open what it
// needs) and makes one call that must stop the machine with `message`
// (a prefix when `prefix` is set).
struct Refusal {
    std::string message;
    // A function and not stored values, because each case needs its own fresh machine to prepare
    // and call.
    std::function<void(Intuition &)> setup;
    bool prefix = false;
};

void open_screen_with(Intuition &h, NewScreen s)
{
    h.put_screen(s);
    // The marker in D0 shows that the guest never returned from the call: the machine stopped
    // inside it.
    EXPECT_EQ(h.intuition(OPEN_SCREEN, {.a0 = NEWSCREEN}), 0xDEADDEADu);
}

void open_window_with(Intuition &h, NewWindow w, bool make_screen = true)
{
    // A window without a screen gets a new one, which keeps most cases down to the field they are
    // about. Passing false leaves the screen at 0 for the case that needs it.
    if (!w.screen && make_screen) w.screen = h.open_screen();
    h.put_window(w);
    EXPECT_EQ(h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW}), 0xDEADDEADu);
}

TEST(IntuitionRefusals, EachRefusalStopsTheMachineWithItsMessage)
{
    const std::string font = "needs Kickstart's ROM font (topaz), which this runtime does not have";
    const std::string borders = "are not implemented; they need Kickstart's ROM font (topaz)";
    // Some cases have two things wrong at once and name the message that must win, so they also
    // fix the order of the checks.
    const Refusal refusals[] = {
        {"OpenScreen: a 320 x 256 screen of depth 7 is not implemented",
         [](Intuition &h) { open_screen_with(h, {.depth = 7}); }},
        {"OpenScreen: a 320 x 256 screen of depth 0 is not implemented",
         [](Intuition &h) { open_screen_with(h, {.depth = 0}); }},
        {"OpenScreen: a -1 x 256 screen of depth 2 is not implemented",
         [](Intuition &h) { open_screen_with(h, {.width = -1, .depth = 2}); }},
        {"OpenScreen: a 320 x -200 screen of depth 2 is not implemented",
         [](Intuition &h) { open_screen_with(h, {.height = -200, .depth = 2}); }},
        {"OpenScreen: screen type 0x0001 is not implemented (only CUSTOMSCREEN)",
         [](Intuition &h) { open_screen_with(h, {.type = 0x0001}); }},
        {"OpenScreen: screen type 0x004E is not implemented (only CUSTOMSCREEN)",
         [](Intuition &h) { open_screen_with(h, {.depth = 9, .type = 0x004E}); }},  // the type is tested first
        {"OpenScreen: a screen title " + font,
         [](Intuition &h) {
             // Gadgets are given as well, which shows that the title is tested before them.
             h.put32(TEXT, 0x47616D00);
             open_screen_with(h, {.title = TEXT, .gadgets = 0x6000});
         }},
        {"OpenScreen: screen gadgets are not implemented",
         [](Intuition &h) { open_screen_with(h, {.depth = 8, .gadgets = 0x6000}); }},
        {"OpenScreen: no chip memory for the bitplanes",
         [](Intuition &h) { open_screen_with(h, {.width = 16000, .height = 2000, .depth = 1}); }},
        {"CloseScreen with windows still open",
         [](Intuition &h) {
             const uint32_t screen = h.open_screen();
             h.open_window({.screen = screen});
             h.intuition(CLOSE_SCREEN, {.a0 = screen});
         }},
        {"OpenWindow: only windows on a custom screen are implemented",
         [](Intuition &h) { open_window_with(h, {.type = 1}); }},  // a screen, but not a custom one's type
        {"OpenWindow: only windows on a custom screen are implemented",
         [](Intuition &h) {
             // A screen is open, but the window does not name it: an open screen is not taken as a
             // default.
             h.open_screen();
             open_window_with(h, {.screen = 0}, false);
         }},
        {"OpenWindow: a SUPER_BITMAP window is not implemented",
         [](Intuition &h) { open_window_with(h, {.flags = 0x0880}); }},
        {"OpenWindow: borders, a title or gadgets (flags 0x00001000) " + borders,
         [](Intuition &h) { open_window_with(h, {.flags = 0x1000}); }},
        {"OpenWindow: borders, a title or gadgets (flags 0x00000808) " + borders,
         [](Intuition &h) { open_window_with(h, {.flags = 0x0808}); }},
        {"OpenWindow: borders, a title or gadgets (flags 0x00000801) " + borders,
         [](Intuition &h) { open_window_with(h, {.flags = 0x0801}); }},
        {"OpenWindow: borders, a title or gadgets (flags 0x00001800) " + borders,
         [](Intuition &h) { open_window_with(h, {.gadget = 0x6000}); }},
        {"OpenWindow: borders, a title or gadgets (flags 0x00001800) " + borders,
         [](Intuition &h) {
             h.put32(TEXT, 0x57696E00);
             open_window_with(h, {.title = TEXT});
         }},
        {"OpenWindow: a 320 x 256 window at 10,10 does not fit its screen",
         [](Intuition &h) { open_window_with(h, {10, 10, 320, 256}); }},
        {"OpenWindow: a 10 x 10 window at -1,0 does not fit its screen",
         [](Intuition &h) { open_window_with(h, {-1, 0, 10, 10}); }},
        {"OpenWindow: a 10 x 10 window at 0,-1 does not fit its screen",
         [](Intuition &h) { open_window_with(h, {0, -1, 10, 10}); }},
        {"OpenWindow: a 321 x 10 window at 0,0 does not fit its screen",
         [](Intuition &h) { open_window_with(h, {0, 0, 321, 10}); }},
        {"OpenWindow: a second window on one screen is not implemented",
         [](Intuition &h) {
             const uint32_t screen = h.open_screen();
             // The first window is small and in another place, so it is the count of windows and
             // not an overlap that is refused.
             h.open_window({0, 0, 10, 10, 0, 1, 0, BORDERLESS, 0, 0, screen});
             open_window_with(h, {100, 100, 10, 10, 0, 1, 0, BORDERLESS, 0, 0, screen});
         }},
        {"ModifyIDCMP(0) with messages still queued",
         [](Intuition &h) {
             const uint32_t window = h.open_window({.idcmp = RAWKEY, .screen = h.open_screen()});
             amiga_key(h.m, 0x10, 0);
             // WINDOW was never set, so the guest does not serve this port and the key's message
             // stays queued.
             h.frames(3);
             h.intuition(MODIFY_IDCMP, {.d0 = 0, .a0 = window});
         }},
        {"OpenWorkBench: the Workbench screen " + font,
         [](Intuition &h) { h.intuition(OPEN_WORKBENCH); }},
        {"intuition: no free signal for an IDCMP port",
         [](Intuition &h) {
             const uint32_t screen = h.open_screen();
             // Marks all 32 signals of the task as taken. The screen is opened first, so that only
             // the window's port meets this state.
             h.put32(h.long_at(THISTASK) + 18, 0xFFFFFFFF);
             open_window_with(h, {.idcmp = RAWKEY, .screen = screen});
         }},
        {"intuition: no memory for a Screen",
         [](Intuition &h) {
             h.put_screen({});
             // A Screen takes 352 bytes, so 344 is one allocation step too little. The request is
             // written before memory is used up, and it lies in the guest's own buffer.
             h.starve(344);
             h.intuition(OPEN_SCREEN, {.a0 = NEWSCREEN});
         }},
        {"intuition: no memory for a RasInfo",
         [](Intuition &h) {
             h.put_screen({});
             // Exactly enough for the Screen, with nothing left for the RasInfo that follows.
             h.starve(352);
             h.intuition(OPEN_SCREEN, {.a0 = NEWSCREEN});
         }},
        {"intuition: no memory for a Window",
         [](Intuition &h) {
             h.put_window({.screen = h.open_screen()});
             // A Window takes 136 bytes, one step more than this. The following cases add up the
             // pieces in the order OpenWindow allocates them, so that each time the next piece
             // fails.
             h.starve(128);
             h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
         }},
        {"intuition: no memory for a RastPort",
         [](Intuition &h) {
             h.put_window({.screen = h.open_screen()});
             h.starve(136);
             h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
         }},
        {"intuition: no memory for a Layer",
         [](Intuition &h) {
             h.put_window({.screen = h.open_screen()});
             // Window and RastPort, 136 + 104 = 240 bytes, can be had; the Layer cannot.
             h.starve(136 + 104);
             h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
         }},
        {"intuition: no memory for a WindowPort",
         [](Intuition &h) {
             h.put_window({.screen = h.open_screen()});
             // With the Layer's 160 bytes added, 400 are enough for all but the WindowPort.
             h.starve(136 + 104 + 160);
             h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
         }},
        {"intuition: no memory for an IDCMP port",
         [](Intuition &h) {
             h.put_window({.idcmp = RAWKEY, .screen = h.open_screen()});
             // The WindowPort's 40 bytes bring it to 440. The port for the IDCMP flags comes last
             // and is made only because RAWKEY is asked for.
             h.starve(136 + 104 + 160 + 40);
             h.intuition(OPEN_WINDOW, {.a0 = NEWWINDOW});
         }},
        {"intuition: no memory for an IntuiMessage",
         [](Intuition &h) {
             h.open_window({.idcmp = RAWKEY, .screen = h.open_screen()});
             // An IntuiMessage of 52 bytes needs 56. It is allocated when the key arrives, not
             // when the window is opened, so the machine stops during the frames below.
             h.starve(48);
             amiga_key(h.m, 0x10, 0);
             h.frames(3);
         }},
        {"EasyRequestArgs on a window's screen is not implemented (only the Workbench screen)",
         [](Intuition &h) { h.intuition(EASY_REQUEST_ARGS, {.a0 = h.open_window({.screen = h.open_screen()})}); }},
        {"intuition.library LVO -30 (0x01E) is not implemented, called from 0x00",
         [](Intuition &h) { h.intuition(-30); }, true},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        Intuition h;
        r.setup(h);
        // This message ends in the caller's address, which depends on where the guest program
        // lies, so only its beginning is compared.
        if (r.prefix) {
            EXPECT_TRUE(starts_with(h.m->fatal_msg, r.message)) << h.m->fatal_msg;
        } else {
            EXPECT_EQ(std::string(h.m->fatal_msg), r.message);
        }
    }
}

// A ColorMap that cannot be had is not fatal: OpenScreen returns 0 and
// gives back what it took.
TEST(IntuitionRefusals, NoMemoryForTheColorMapReturnsNoScreen)
{
    // 368 bytes hold the Screen and the RasInfo; 376 also hold the 8 bytes of the ColorMap but not
    // its table.
    for (uint32_t keep : {352u + 16u, 352u + 16u + 8u}) {  // no ColorMap; a ColorMap but no colour table
        SCOPED_TRACE(keep);
        Intuition h;
        h.put_screen({});
        h.starve(keep);
        // A true 0 and not the 0xDEADDEAD marker, so the guest did get an answer from the call.
        EXPECT_EQ(h.intuition(OPEN_SCREEN, {.a0 = NEWSCREEN}), 0u);
        EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        // Every piece taken before the failure has been freed again, down to the last byte.
        EXPECT_EQ(h.free_bytes(), keep);
        // The half-made Screen was not left in the list of screens, where it would point to freed
        // memory.
        EXPECT_EQ(h.long_at(IBASE + 0x3C), 0u);
    }
}

}  // namespace
