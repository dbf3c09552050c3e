// input.device and the input path: keys typed by a script reaching
// keyboard.device's matrix and an input handler in order, the qualifier of
// held keys, mouse movement and buttons as RAWMOUSE events beside the
// hardware's counters and buttons, the joystick staying on the hardware,
// handlers by priority and removed again, the device's commands and vectors,
// a game with its own level-2 interrupt reading the keyboard itself, and the
// event queue's edges (serial decoding, a closed device, a full queue,
// events that come during a delivery).
#include "device_guest.h"
#include "guest_blobs.h"
#include "hle_input.h"
#include "script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

constexpr uint8_t RAWKEY = 1, RAWMOUSE = 2;
constexpr uint32_t HANDLERS = 0xC02E70;
constexpr uint32_t EVENTS = 0xC02F00;

struct Event {
    uint8_t cls;
    uint16_t code;
    uint16_t qualifier;
    int16_t x = 0, y = 0;
    bool operator==(const Event &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << "{class " << (int)e.cls << std::hex << " code 0x" << e.code << " qual 0x" << e.qualifier << std::dec
              << " (" << e.x << ", " << e.y << ")}";
}

// The events a guest handler logged, with their sequence numbers.
struct Logged {
    std::vector<Event> events;
    std::vector<uint32_t> seq;
};

Logged logged(DeviceGuest &h, uint32_t log)
{
    Logged out;
    uint32_t n = h.long_at(log);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t e = log + 16 + 16 * i;
        uint32_t cc = h.long_at(e + 4);
        out.seq.push_back(h.long_at(e));
        out.events.push_back(Event{(uint8_t)(cc >> 16), (uint16_t)cc, (uint16_t)h.long_at(e + 8),
                                   (int16_t)h.word_at(e + 12), (int16_t)h.word_at(e + 14)});
    }
    return out;
}

std::vector<Matrix> matrix_log(DeviceGuest &h)
{
    std::vector<Matrix> out;
    uint32_t n = h.long_at(MATRIX_LOG);
    for (uint32_t i = 0; i < n; i++) {
        Matrix mx;
        for (uint32_t b = 0; b < 16; b++) mx[b] = h.byte_at(MATRIX_LOG + 16 + 16 * i + b);
        out.push_back(mx);
    }
    return out;
}

// What the keyboard puts on the serial line for a key: the seven code bits,
// then the release flag, all inverted.
uint8_t serial_of(uint8_t code, bool released)
{
    return (uint8_t)~((code & 0x7F) << 1 | (released ? 1 : 0));
}

// Types one key and lets the frames pass in which the CIA brings it.
void type(DeviceGuest &h, uint8_t code, bool released)
{
    amiga_key(h.m, code, released);
    h.frames(2);
}

std::vector<uint32_t> handler_list(DeviceGuest &h)
{
    std::vector<uint32_t> nodes;
    for (uint32_t n = h.long_at(HANDLERS); h.long_at(n) != 0 && nodes.size() < 8; n = h.long_at(n))
        nodes.push_back(n);
    return nodes;
}

bool starts_with(const char *text, const std::string &prefix)
{
    return std::string(text).rfind(prefix, 0) == 0;
}

// ---------------------------------------------------------------------------
// The whole road from the host to the operating system, on a booted DOS.

TEST(InputPath, ScriptKeysReachTheMatrixAndTheHandlerInOrder)
{
    DeviceGuest h;
    h.start(guest_hle_input_device, guest_hle_input_device_size);
    ASSERT_EQ(h.long_at(OPENED), 0u);
    ASSERT_EQ(h.long_at(OPENED + 4), 0u);
    ScriptState s;
    const char text[] = "key a\nkey s\nkey shift\n";
    script_init(&s, text);
    int r = SCRIPT_RUN;
    for (int i = 0; i < 20 && (r = script_tick(&s, h.m)) == SCRIPT_RUN; i++) h.frames(1);
    ASSERT_EQ(r, SCRIPT_END) << s.message;
    h.frames(8);  // the ring hands the CIA one key a frame
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;

    const std::vector<Event> keys = {
        {RAWKEY, 0x20, 0}, {RAWKEY, 0xA0, 0}, {RAWKEY, 0x21, 0},
        {RAWKEY, 0xA1, 0}, {RAWKEY, 0x60, 1}, {RAWKEY, 0xE0, 0},
    };
    EXPECT_EQ(logged(h, LOG_A).events, keys);
    const std::vector<Matrix> matrices = {matrix_of({0x20}), matrix_of({}), matrix_of({0x21}),
                                          matrix_of({}),     matrix_of({0x60}), matrix_of({})};
    EXPECT_EQ(matrix_log(h), matrices);
    EXPECT_EQ(h.m->hle.input.queued, 0u);
}

TEST(InputPath, HeldQualifierKeysAndButtonsMarkTheKeyEvents)
{
    struct Key {
        uint8_t code;
        bool released;
        uint16_t qualifier;
    };
    const Key keys[] = {
        {0x60, false, 0x0001}, {0x20, false, 0x0001}, {0x20, true, 0x0001},  // left shift held around 'a'
        {0x60, true, 0x0000},  {0x20, false, 0x0000}, {0x20, true, 0x0000},  // and released
        {0x61, false, 0x0002}, {0x63, false, 0x000A}, {0x45, false, 0x000A},  // right shift and control
        {0x61, true, 0x0008},  {0x63, true, 0x0000},  {0x45, true, 0x0000},
        {0x62, false, 0x0004}, {0x62, true, 0x0000},                          // caps lock only while down
        {0x67, false, 0x0080}, {0x67, true, 0x0000},                          // right Amiga, the last one
        {0x68, false, 0x0000}, {0x68, true, 0x0000},                          // past the qualifier keys
    };
    DeviceGuest h;
    h.start(guest_hle_input_device, guest_hle_input_device_size);
    std::vector<Event> expected;
    for (const Key &k : keys) {
        type(h, k.code, k.released);
        expected.push_back({RAWKEY, (uint16_t)(k.code | (k.released ? 0x80 : 0)), k.qualifier});
    }
    // With the left button down every event says so, the key's own too.
    amiga_mouse(h.m, 0, 0, 1, 0);
    type(h, 0x66, false);
    amiga_mouse(h.m, 0, 0, 0, 0);
    type(h, 0x66, true);
    expected.push_back({RAWMOUSE, 0x68, 0xC000});
    expected.push_back({RAWKEY, 0x66, 0x4040});
    expected.push_back({RAWMOUSE, 0xE8, 0x8040});
    expected.push_back({RAWKEY, 0xE6, 0x0000});
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(logged(h, LOG_A).events, expected);
}

TEST(InputPath, MouseMovementAndButtonsArriveAsEventsAndOnTheHardware)
{
    struct Move {
        int dx, dy;
    };
    struct Row {
        std::vector<Move> moves;  // between two frames, all with the row's buttons
        bool left, right;
        std::vector<uint16_t> codes;  // the first event carries the movement
    };
    const Row rows[] = {
        {{{1, -1}, {2, -1}}, false, false, {0xFF}},
        {{{10, 4}}, false, false, {0xFF}},  // the counter wraps from 253 to 7
        {{}, false, false, {}},             // nothing moved, nothing changed
        {{{5, 0}}, true, true, {0x68, 0x69}},
        {{{-100, -20}, {0, -7}}, false, true, {0xE8}},
        {{{0, 127}}, false, false, {0xE9}},
        {{{-127, 0}}, false, true, {0x69}},
        {{}, false, false, {0xE9}},
        {{}, true, false, {0x68}},
        {{{-60, 0}, {-67, 0}}, true, false, {0xFF}},  // held: movement only
        {{{3, 3}}, false, false, {0xE8}},
    };
    DeviceGuest h;
    constexpr int X0 = 250, Y0 = 5;
    amiga_mouse(h.m, X0, Y0, 0, 0);  // input.device opens with the pointer here
    h.start(guest_hle_input_device, guest_hle_input_device_size);
    std::vector<Event> expected;
    int x = X0, y = Y0;
    for (const Row &row : rows) {
        int dx = 0, dy = 0;
        for (const Move &mv : row.moves) {
            amiga_mouse(h.m, mv.dx, mv.dy, row.left, row.right);
            dx += mv.dx, dy += mv.dy;
        }
        if (row.moves.empty()) amiga_mouse(h.m, 0, 0, row.left, row.right);
        h.frames(1);
        const uint16_t qualifier = 0x8000 | (row.left ? 0x4000 : 0) | (row.right ? 0x2000 : 0);
        for (size_t i = 0; i < row.codes.size(); i++)
            expected.push_back({RAWMOUSE, row.codes[i], qualifier, (int16_t)(i ? 0 : dx), (int16_t)(i ? 0 : dy)});

        // The hardware's view of the same mouse.
        x = (x + dx) & 0xFF, y = (y + dy) & 0xFF;
        EXPECT_EQ(h.word_at(0xDFF00A), (uint16_t)(y << 8 | x)) << "JOY0DAT";
        EXPECT_EQ(h.byte_at(0xBFE001) & 0x40, row.left ? 0 : 0x40) << "CIA-A PRA: left button";
        EXPECT_EQ(h.word_at(0xDFF016) & 0x0400, row.right ? 0 : 0x0400) << "POTGOR: right button";
    }
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(logged(h, LOG_A).events, expected);

    // The joystick stays on the hardware: up and down together cancel.
    const size_t before = logged(h, LOG_A).events.size();
    amiga_joystick(h.m, 1, 0x10 | 0x03 | 0x08);
    h.frames(2);
    EXPECT_EQ(h.word_at(0xDFF00C), 0x0003) << "JOY1DAT: right alone";
    EXPECT_EQ(h.byte_at(0xBFE001) & 0x80, 0) << "CIA-A PRA: port 1 fire";
    EXPECT_EQ(logged(h, LOG_A).events.size(), before);
}

TEST(InputPath, HandlersRunByPriorityAndARemovedOneGetsNothing)
{
    DeviceGuest h;
    h.start(guest_hle_input_device, guest_hle_input_device_size);
    // The second handler has the higher priority: added later, it runs first.
    MailResult add = h.mail({DO_IO, ON_INPUT, IND_ADDHANDLER, 0, 0, NODE_B});
    EXPECT_EQ(add.d0, 0u);
    EXPECT_EQ(add.error, 0u);
    EXPECT_EQ(add.type, 7u);
    EXPECT_EQ(handler_list(h), (std::vector<uint32_t>{NODE_B, NODE_A}));
    type(h, 0x45, false);
    type(h, 0x10, false);

    MailResult rem = h.mail({DO_IO, ON_INPUT, IND_REMHANDLER, 0, 0, NODE_B});
    EXPECT_EQ(rem.d0, 0u);
    EXPECT_EQ(rem.error, 0u);
    EXPECT_EQ(handler_list(h), (std::vector<uint32_t>{NODE_A}));
    type(h, 0x45, true);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;

    const Logged a = logged(h, LOG_A), b = logged(h, LOG_B);
    const std::vector<Event> both = {{RAWKEY, 0x45, 0}, {RAWKEY, 0x10, 0}};
    EXPECT_EQ(b.events, both);
    ASSERT_EQ(a.events.size(), 3u);
    EXPECT_EQ(std::vector<Event>(a.events.begin(), a.events.begin() + 2), both);
    EXPECT_EQ(a.events[2], (Event{RAWKEY, 0xC5, 0}));
    for (size_t i = 0; i < b.seq.size(); i++) EXPECT_LT(b.seq[i], a.seq[i]) << "event " << i;
}

// ---------------------------------------------------------------------------
// Commands and vectors.

TEST(InputDevice, SettingCommandsAreIgnoredAndLoggedOnce)
{
    DeviceGuest h;
    h.start(guest_hle_input_device, guest_hle_input_device_size);
    for (uint32_t command : {1u, 12u, 13u, 14u, 15u, 16u}) {
        SCOPED_TRACE(command);
        for (int i = 0; i < 2; i++) {
            MailResult r = h.mail({DO_IO, ON_INPUT, command, 0, 4, BUF});
            EXPECT_EQ(r.d0, 0u);
            EXPECT_EQ(r.error, 0u);
        }
        EXPECT_EQ(h.log_count("input.device command " + std::to_string(command) + " accepted and ignored"), 1u);
    }
    EXPECT_EQ(handler_list(h), (std::vector<uint32_t>{NODE_A}));
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(InputDevice, OtherCommandsAreFatal)
{
    for (uint32_t command : {0u, 2u, 3u, 11u, 17u, 0xFFFFu}) {
        SCOPED_TRACE(command);
        DeviceGuest h;
        h.start(guest_hle_input_device, guest_hle_input_device_size);
        h.mail({DO_IO, ON_INPUT, command, 0, 22, BUF});
        EXPECT_EQ(std::string(h.m->fatal_msg),
                  "input.device command " + std::to_string(command) + " is not implemented");
    }
}

TEST(InputDevice, BeginIoRepliesUnlessQuickAndAbortIoHasNothingToDo)
{
    struct Case {
        int32_t vector;
        uint32_t flags;
        uint32_t d0, type, replied;
    };
    const Case cases[] = {
        {-30, 0, 0xFFFFFFFF, 7, IOREQ_IN},  // BeginIO: D0 untouched, the request on the reply port
        {-30, 1, 0xFFFFFFFF, 5, 0},         // IOF_QUICK: done in place, not replied
        {-36, 0, 0, 5, 0},                  // AbortIO
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.vector << " " << c.flags);
        DeviceGuest h;
        h.start(guest_hle_input_device, guest_hle_input_device_size);
        MailResult r = h.mail({CALL_VECTOR, ON_INPUT, IND_ADDHANDLER, c.flags, 0, NODE_B, c.vector});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(r.d0, c.d0);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.replied, c.replied);
        EXPECT_EQ(r.error, c.vector == -30 ? 0u : 0x55u);
        EXPECT_EQ(handler_list(h).size(), c.vector == -30 ? 2u : 1u);
    }
    for (int32_t vector : {-6, -24}) {  // Open and the reserved vector
        SCOPED_TRACE(vector);
        DeviceGuest h;
        h.start(guest_hle_input_device, guest_hle_input_device_size);
        h.mail({CALL_VECTOR, ON_INPUT, IND_ADDHANDLER, 0, 0, NODE_B, vector});
        char prefix[128];
        snprintf(prefix, sizeof prefix, "input.device LVO -%d (0x%03X) is not implemented, called from 0x00", -vector,
                 -vector);
        EXPECT_TRUE(starts_with(h.m->fatal_msg, prefix)) << h.m->fatal_msg;
    }
}

// ---------------------------------------------------------------------------
// A game that takes the level-2 interrupt for itself.

TEST(InputPath, GameWithItsOwnLevel2HandlerReadsTheKeyboardItself)
{
    struct Case {
        const char *what;
        uint32_t way;  // 0 autovector, 1 SetIntVector, 2 AddIntServer
        int32_t priority;
        bool game_reads;
    };
    const Case cases[] = {
        {"its own autovector", 0, 0, true},
        {"its own PORTS IntVector", 1, 0, true},
        {"a PORTS server before the CIA-A server", 2, 10, true},
        {"a PORTS server after the CIA-A server", 2, -10, false},
    };
    struct Key {
        uint8_t code;
        bool released;
    };
    const Key keys[] = {{0x45, false}, {0x60, false}, {0x20, false}, {0x20, true}, {0x60, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceGuest h;
        h.start(guest_hle_input_own, guest_hle_input_own_size, {c.way, (uint32_t)c.priority});
        std::vector<uint8_t> sent;
        for (const Key &k : keys) {
            amiga_key(h.m, k.code, k.released);
            sent.push_back(serial_of(k.code, k.released));
        }
        h.frames(8);
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        ASSERT_EQ(h.m->hle.input.input_open, 1u);
        std::vector<uint8_t> read;
        for (uint32_t i = 0; i < h.long_at(LOG_A) && i < 64; i++) read.push_back(h.byte_at(LOG_A + 4 + i));
        const Matrix matrix = c.game_reads ? matrix_of({}) : matrix_of({0x45});
        EXPECT_EQ(read, c.game_reads ? sent : std::vector<uint8_t>{});
        EXPECT_EQ(std::memcmp(h.m->hle.matrix, matrix.data(), 16), 0) << "keyboard.device's matrix";
        EXPECT_EQ(h.m->hle.input.queued, c.game_reads ? 0u : 5u) << "input.device's queue (no handlers)";
        EXPECT_EQ(h.m->hle.frame_depth, 0u);
    }
}

// ---------------------------------------------------------------------------
// The keyboard interrupt and the queue, on a built machine.

struct Built : MachineHarness {
    Built()
    {
        m->log_fn = device_guest_capture;
        device_guest_log.clear();
        hle_build(m);
    }
    void open()
    {
        m->hle.input.input_open = 1;
        m->hle.input.last_x = (uint8_t)m->paula.mouse_x;
        m->hle.input.last_y = (uint8_t)m->paula.mouse_y;
    }
    uint16_t code(uint32_t i) { return word_at(EVENTS + 22 * i + 6); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
};

TEST(InputQueue, SerialBytesComeOutAsRawKeyCodes)
{
    struct Case {
        uint8_t serial, code;
    };
    const Case cases[] = {{0x75, 0x45}, {0x74, 0xC5}, {0xFF, 0x00}, {0xFE, 0x80}, {0x01, 0x7F}, {0x00, 0xFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)c.serial);
        Built h;
        h.open();
        const uint8_t bit = (uint8_t)(1 << (c.code & 7)), byte = (c.code & 0x7F) / 8;
        if (c.code & 0x80) h.m->hle.matrix[byte] = 0xFF;  // a release clears only its own bit
        hle_input_key(h.m, c.serial);
        ASSERT_EQ(h.m->hle.input.queued, 1u);
        EXPECT_EQ(h.code(0), c.code);
        EXPECT_EQ(h.m->hle.matrix[byte], c.code & 0x80 ? (uint8_t)~bit : bit);
    }
}

TEST(InputQueue, NothingIsMadeWhileTheDeviceIsClosed)
{
    Built h;
    amiga_mouse(h.m, 9, -3, 1, 0);
    hle_input_key(h.m, serial_of(0x60, false));
    hle_input_vblank(h.m);
    EXPECT_EQ(h.m->hle.input.queued, 0u);
    EXPECT_EQ(h.m->hle.input.qualifier, 0);
    EXPECT_EQ(h.m->hle.input.last_x, 0);
    EXPECT_EQ(h.m->hle.input.last_left, 0);
    EXPECT_EQ(h.m->hle.matrix[0x60 / 8], 1) << "the matrix follows the keys all the same";
}

TEST(InputQueue, EventSlotIsWrittenWhole)
{
    Built h;
    for (uint32_t b = 0; b < 22; b++) mem_write8(h.m, EVENTS + b, 0xAA);
    h.open();
    amiga_mouse(h.m, -2, 300, 0, 1);  // 300 is 44 past the counter's wrap
    hle_input_vblank(h.m);
    // No next event, RAWMOUSE, subclass 0, code 0x69, qualifier 0xA000, X -2, Y 44, no time stamp.
    const uint8_t expected[22] = {0, 0, 0, 0, 2, 0, 0, 0x69, 0xA0, 0x00, 0xFF, 0xFE, 0x00, 0x2C, 0, 0, 0, 0, 0, 0, 0,
                                  0};
    for (uint32_t b = 0; b < 22; b++) EXPECT_EQ(h.byte_at(EVENTS + b), expected[b]) << "byte " << b;
}

TEST(InputQueue, SeventeenthEventIsDroppedAndLoggedOnce)
{
    Built h;
    h.open();
    for (uint8_t k = 0; k < 18; k++) hle_input_key(h.m, serial_of(k, false));
    EXPECT_EQ(h.m->hle.input.queued, 16u);
    EXPECT_EQ(std::count(device_guest_log.begin(), device_guest_log.end(),
                         "input.device event queue full; event dropped"),
              1);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(h.code(i), i);
        EXPECT_EQ(h.long_at(EVENTS + 22 * i), i < 15 ? EVENTS + 22 * (i + 1) : 0u) << "slot " << i;
    }
}

TEST(InputQueue, EventsQueuedDuringADeliveryWaitForTheNext)
{
    Built h;
    h.open();
    hle_input_key(h.m, serial_of(0x01, false));
    hle_input_key(h.m, serial_of(0x02, false));
    h.m->hle.input.taken = 2;  // the handlers are walking these two
    hle_input_key(h.m, serial_of(0x03, false));
    hle_input_key(h.m, serial_of(0x04, false));
    EXPECT_EQ(h.long_at(EVENTS), EVENTS + 22);
    EXPECT_EQ(h.long_at(EVENTS + 22), 0u) << "the delivered list ends where it ended";
    EXPECT_EQ(h.long_at(EVENTS + 44), EVENTS + 66);
    hle_input_take(h.m);
    EXPECT_EQ(h.m->hle.input.queued, 2u);
    EXPECT_EQ(h.code(0), 0x03);
    EXPECT_EQ(h.code(1), 0x04);
    EXPECT_EQ(h.long_at(EVENTS), EVENTS + 22);
    EXPECT_EQ(h.long_at(EVENTS + 22), 0u);
}

}  // namespace
