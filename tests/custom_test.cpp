// The custom-register bus: SET/CLR registers, the interrupt level, fixed
// reads, routing to the chips and the once-only reports.
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<std::string> log_lines;
static void capture(const char *line) { log_lines.push_back(line); }

TEST(Custom, InterruptLevelFromIntenaAndIntreq)
{
    struct Case {
        uint16_t intena, intreq;
        int level;
    } cases[] = {
        {0xC020, 0x8020, 3},   // VERTB enabled and requested
        {0x4000, 0x8020, 0},   // INTEN cleared: nothing, though INTREQ keeps bit 5
        {0xC000, 0x0000, 0},
        {0xFFFF, 0x8001, 1},   // TBE
        {0xFFFF, 0x8004, 1},   // SOFT
        {0xFFFF, 0x8008, 2},   // PORTS
        {0xFFFF, 0x8040, 3},   // BLIT
        {0xFFFF, 0x8080, 4},   // AUD0
        {0xFFFF, 0x8400, 4},   // AUD3
        {0xFFFF, 0x8800, 5},   // RBF
        {0xFFFF, 0x9000, 5},   // DSKSYNC
        {0xFFFF, 0xA000, 6},   // EXTER
        {0xFFFF, 0xBFFF, 6},   // highest group wins
        {0xC008, 0x8028, 2},   // VERTB requested but not enabled
    };
    for (const Case &c : cases) {
        MachineHarness h;
        custom_write(h.m, INTENA, c.intena, 0);
        custom_write(h.m, INTREQ, c.intreq, 0);
        EXPECT_EQ(custom_ipl(h.m), c.level) << std::hex << c.intena << " " << c.intreq;
    }
}

TEST(Custom, SetClearRegisters)
{
    MachineHarness h;
    Machine *m = h.m;
    custom_write(m, DMACON, 0x8FFF, 0);
    EXPECT_EQ(m->paula.dmacon, 0x7FF);          // bits 11-14 are not stored
    EXPECT_EQ(custom_read(m, DMACONR), 0x7FF);
    custom_write(m, DMACON, 0x0101, 0);
    EXPECT_EQ(m->paula.dmacon, 0x6FE);
    custom_write(m, ADKCON, 0xFFFF, 0);
    EXPECT_EQ(custom_read(m, ADKCONR), 0x7FFF);
    custom_write(m, INTENA, 0xC020, 0);
    custom_write(m, INTENA, 0x0020, 0);
    EXPECT_EQ(custom_read(m, INTENAR), 0x4000);
}

TEST(Custom, ByteWritesRepeatTheByte)
{
    MachineHarness h;
    Machine *m = h.m;
    mem_write8(m, 0xDFF096, 0x82);   // DMACON 0x8282: AUD1, COP, DMAEN
    EXPECT_EQ(m->paula.dmacon, DMAF_AUD1EN | DMAF_COPEN | DMAF_DMAEN);
    mem_write8(m, 0xDFF09B, 0x12);   // odd byte of INTENA: the word 0x1212 (a clear)
    mem_write16(m, 0xDFF09A, 0xFFFF);
    mem_write8(m, 0xDFF09B, 0x12);
    EXPECT_EQ(m->paula.intena, 0x7FFF & ~0x1212);
    EXPECT_EQ(mem_read8(m, 0xDFF01C), m->paula.intena >> 8);   // INTENAR high byte
    EXPECT_EQ(mem_read8(m, 0xDFF01D), m->paula.intena & 0xFF); // and low byte
}

TEST(Custom, LongWriteSetsBothCopperPointerHalves)
{
    MachineHarness h;
    mem_write32(h.m, 0xDFF080, 0xFFFF1235);
    EXPECT_EQ(h.m->copper.cop1lc, 0x1F1234u);  // 5 high bits, even low half
}

TEST(Custom, FixedReads)
{
    MachineHarness h;
    Machine *m = h.m;
    EXPECT_EQ(custom_read(m, DENISEID), 0xF8);
    EXPECT_EQ(custom_read(m, SERDATR), 0x3000);
    EXPECT_EQ(custom_read(m, POTGOR), 0x5500);
    m->paula.mouse_right = 1;
    m->paula.joy[1] = 0x20;
    EXPECT_EQ(custom_read(m, POTGOR), 0x1100);
    EXPECT_EQ(custom_read(m, CLXDAT), 0x8000);
    m->blit.bzero = 1;
    EXPECT_EQ(custom_read(m, DMACONR) & (DMAF_BZERO | DMAF_BBUSY), DMAF_BZERO);  // never busy
}

TEST(Custom, JoystickAndMouseCounters)
{
    MachineHarness h;
    Machine *m = h.m;
    m->paula.mouse_x = 0x1234;
    m->paula.mouse_y = 0x0156;
    EXPECT_EQ(custom_read(m, JOY0DAT), 0x5634);  // this game has no joysticks: port 0 is the mouse
    struct Case {
        uint8_t state;
        int word;
    } cases[] = {
        {0x00, 0x0000}, {0x01, 0x0100},  // up: bit 8
        {0x02, 0x0001},                  // down: bit 0
        {0x04, 0x0300},                  // left: bits 9 and 8
        {0x08, 0x0003},                  // right: bits 1 and 0
        {0x0A, 0x0002},                  // right + down
        {0x05, 0x0200},                  // left + up
        {0x10, 0x0000},                  // fire is not in JOYxDAT
    };
    for (const Case &c : cases) {
        m->paula.joy[1] = c.state;
        EXPECT_EQ(custom_read(m, JOY1DAT), c.word) << int(c.state);
    }
}

TEST(Custom, BeamPositionAndIdentity)
{
    MachineHarness h;
    Machine *m = h.m;
    m->cycles = 454 * 300 + 2 * 100;  // line 300, colour clock 100
    m->done = m->cycles;
    EXPECT_EQ(custom_read(m, VHPOSR), (300 & 0xFF) << 8 | 100);
    EXPECT_EQ(custom_read(m, VPOSR), 0x8000 | 0x2300 | 1);  // long frame, line bit 8
}

TEST(Custom, UnmodelledAccessesReportOnce)
{
    MachineHarness h;
    Machine *m = h.m;
    log_lines.clear();
    m->log_fn = capture;
    EXPECT_EQ(custom_read(m, 0x1FE), 0);
    EXPECT_EQ(custom_read(m, 0x1FE), 0);
    custom_write(m, VPOSW, 1, 0);
    custom_write(m, SERDAT, 1, 0);
    custom_write(m, JOYTEST, 1, 0);
    custom_write(m, 0x1FE, 1, 0);
    custom_write(m, 0x1FE, 1, 0);
    custom_write(m, COPINS, 1, 0);  // silent
    std::vector<std::string> expected = {
        "read of write-only custom register 0x1FE",
        "beam position write 0x02A ignored",
        "serial port write 0x030 ignored",
        "JOYTEST write ignored",
        "write to custom register 0x1FE ignored",
    };
    EXPECT_EQ(log_lines, expected);
}

TEST(Custom, CopperStrobesRestartTheCopper)
{
    MachineHarness h;
    Machine *m = h.m;
    custom_write(m, COP1LCH, 0x0001, 0);
    custom_write(m, COP1LCL, 0x2000, 0);
    custom_write(m, COP2LCL, 0x3000, 0);
    custom_write(m, COPJMP2, 0, 0);
    EXPECT_EQ(m->copper.cop_pc, 0x3000u);
    custom_read(m, COPJMP1);  // a read strobes too
    EXPECT_EQ(m->copper.cop_pc, 0x12000u);
    custom_write(m, COPCON, 2, 0);
    EXPECT_EQ(m->copper.cop_danger, 1);
}

// Reads of INTREQR and the beam registers skip running the chips where that
// changes nothing: a program polling them in slices must see every audio
// request at the same poll as one that runs the chips before each instruction.
TEST(Custom, PolledRequestsAndBeamMatchARunThatCatchesUpEveryInstruction)
{
    MachineHarness sliced, stepped;
    for (MachineHarness *h : {&sliced, &stepped}) h->load(MachineHarness::ORG, guest_custom_poll, guest_custom_poll_size);
    for (int f = 0; f < 3; f++) ASSERT_EQ(amiga_run_frame(sliced.m), 0);
    interp_bind(stepped.m);
    while (stepped.m->frame_count < sliced.m->frame_count) interp_run(stepped.m, 1, UINT64_MAX);
    ASSERT_EQ(sliced.long_at(0x2000), 48u);
    ASSERT_EQ(stepped.long_at(0x2000), 48u);
    for (uint32_t i = 0; i < 48; i++) {
        EXPECT_EQ(sliced.long_at(0x2100 + 8 * i), stepped.long_at(0x2100 + 8 * i)) << "beam at request " << i;
        EXPECT_EQ(sliced.long_at(0x2104 + 8 * i), stepped.long_at(0x2104 + 8 * i)) << "polls for request " << i;
    }
}
