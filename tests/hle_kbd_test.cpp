// keyboard.device: the matrix following the keys from the keyboard interrupt
// while input.device stays closed, KBD_READMATRIX at every length, the
// reset-handler commands, BeginIO and AbortIO through the device's vectors,
// and the fatal messages of other commands and vectors.
#include "device_guest.h"
#include "guest_blobs.h"
#include "hle_kbd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Keyboard : DeviceGuest {
    Keyboard() { start(guest_hle_kbd_read, guest_hle_kbd_read_size); }
    void fill(uint8_t value)
    {
        for (uint32_t i = 0; i < 32; i++) mem_write8(m, BUF + i, value);
    }
};

TEST(KeyboardDevice, ReadMatrixGivesAtMostSixteenBytesOfTheKeysDown)
{
    struct Case {
        uint32_t length, actual;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 16}, {17, 16}, {20, 16}, {0xFFFFFFFF, 16}};
    Keyboard h;
    ASSERT_EQ(h.long_at(OPENED + 4), 0u);
    // The lowest and highest codes, a qualifier key, and one let go again.
    for (uint8_t code : {0x00, 0x45, 0x67, 0x7F, 0x20}) amiga_key(h.m, code, false);
    amiga_key(h.m, 0x20, true);
    h.frames(8);
    const Matrix down = matrix_of({0x00, 0x45, 0x67, 0x7F});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        h.fill(0xAA);
        MailResult r = h.mail({DO_IO, ON_KEYBOARD, KBD_READMATRIX, 0, c.length, BUF});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(r.d0, 0u);
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(r.actual, c.actual);
        for (uint32_t i = 0; i < 32; i++)
            EXPECT_EQ(h.byte_at(BUF + i), i < c.actual ? down[i] : 0xAA) << "byte " << i;
    }
    // input.device was never opened: the keys made no events.
    EXPECT_EQ(h.m->hle.input.input_open, 0u);
    EXPECT_EQ(h.m->hle.input.queued, 0u);
}

TEST(KeyboardDevice, ResetHandlerCommandsAreAcceptedAndDoNothing)
{
    Keyboard h;
    amiga_key(h.m, 0x45, false);
    h.frames(3);
    for (uint32_t command : {KBD_ADDRESETHANDLER, KBD_REMRESETHANDLER, KBD_RESETHANDLERDONE}) {
        SCOPED_TRACE(command);
        h.fill(0xAA);
        MailResult r = h.mail({DO_IO, ON_KEYBOARD, command, 0, 16, BUF});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(r.d0, 0u);
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(r.actual, 0x55555555u);
        EXPECT_EQ(h.byte_at(BUF), 0xAA);
    }
    EXPECT_EQ(h.m->hle.matrix[0x45 / 8], 1 << (0x45 % 8));
}

TEST(KeyboardDevice, OtherCommandsAreFatal)
{
    for (uint32_t command : {0u, 2u, 9u, 14u, 0xFFFFu}) {  // 9 is KBD_READEVENT
        SCOPED_TRACE(command);
        Keyboard h;
        h.mail({DO_IO, ON_KEYBOARD, command, 0, 16, BUF});
        EXPECT_EQ(std::string(h.m->fatal_msg),
                  "keyboard.device command " + std::to_string(command) + " is not implemented");
    }
}

TEST(KeyboardDevice, BeginIoRepliesUnlessQuickAndAbortIoHasNothingToDo)
{
    struct Case {
        int32_t vector;
        uint32_t flags;
        uint32_t d0, error, actual, type, replied;
    };
    const Case cases[] = {
        {-30, 0, 0xFFFFFFFF, 0, 16, 7, IOREQ_KB},  // BeginIO: the request on the reply port
        {-30, 1, 0xFFFFFFFF, 0, 16, 5, 0},         // IOF_QUICK: done in place, not replied
        {-36, 0, 0, 0x55, 0x55555555, 5, 0},       // AbortIO
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.vector << " " << c.flags);
        Keyboard h;
        MailResult r = h.mail({CALL_VECTOR, ON_KEYBOARD, KBD_READMATRIX, c.flags, 16, BUF, c.vector});
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(r.d0, c.d0);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.actual, c.actual);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.replied, c.replied);
    }
    for (int32_t vector : {-6, -24}) {  // Open and the reserved vector
        SCOPED_TRACE(vector);
        Keyboard h;
        h.mail({CALL_VECTOR, ON_KEYBOARD, KBD_READMATRIX, 0, 16, BUF, vector});
        const std::string prefix = "keyboard.device LVO " + std::to_string(vector) + " (0x0" +
                                   (vector == -6 ? "06" : "18") + ") is not implemented, called from 0x00";
        EXPECT_EQ(std::string(h.m->fatal_msg).rfind(prefix, 0), 0u) << h.m->fatal_msg;
    }
}

TEST(KeyboardMatrix, EachKeyMovesOnlyItsOwnBit)
{
    struct Step {
        uint8_t code;  // bit 7 set: released
        Matrix after;
    };
    const Step steps[] = {
        {0x07, matrix_of({0x07})},
        {0x08, matrix_of({0x07, 0x08})},              // across a byte
        {0x78, matrix_of({0x07, 0x08, 0x78})},        // the last byte
        {0x87, matrix_of({0x08, 0x78})},
        {0x87, matrix_of({0x08, 0x78})},              // released twice
        {0xF8, matrix_of({0x08})},
        {0x08, matrix_of({0x08})},                    // pressed twice
        {0x88, matrix_of({})},
    };
    MachineHarness h;
    hle_build(h.m);
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << (int)s.code);
        hle_kbd_key(h.m, s.code);
        EXPECT_EQ(std::memcmp(h.m->hle.matrix, s.after.data(), 16), 0);
    }
}

}  // namespace
