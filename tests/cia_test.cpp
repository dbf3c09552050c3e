// The CIAs: interval timers (continuous, one-shot, timer B on timer-A
// underflows, E-clock batching), ICR flags and mask, time of day with its
// latch, stop and alarm, keyboard bytes from the key ring, the ports, and the
// interrupt lines into INTREQ.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "amiga.h"
#include "cia.h"
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "machine_harness.h"

namespace {

class CiaTest : public ::testing::Test {
protected:
    std::unique_ptr<Machine> holder{new Machine};
    Machine *m = holder.get();

    void SetUp() override { amiga_init(m); }

    CiaState &block(int which) { return which == CIA_A ? m->cia_a : m->cia_b; }
    uint8_t rd(int which, int reg) { return cia_read(m, which, reg); }
    void wr(int which, int reg, uint8_t v) { cia_write(m, which, reg, v); }

    // Timer A with the given latch and count, started in the given mode.
    // Timer B counts its underflows from 0 (= 65536), so 65536 - tb_count
    // is the number of timer-A underflows since.
    void timer_a_with_counter(int which, uint16_t latch, uint16_t count, uint8_t mode)
    {
        CiaState &c = block(which);
        c.ta_latch = latch;
        c.ta_count = count;
        c.cra = (uint8_t)(CIA_CR_START | mode);
        c.tb_latch = 0;
        c.tb_count = 0;
        c.crb = CIA_CR_START | CIA_CRB_IN_TA;
    }

    uint32_t underflows(int which) { return (0x10000 - block(which).tb_count) & 0xFFFF; }
};

const int BOTH[] = {CIA_A, CIA_B};
const uint16_t LINE[] = {INTF_PORTS, INTF_EXTER};  // INTREQ bit of CIA-A, CIA-B

std::string name(int which)
{
    return which == CIA_A ? "CIA-A" : "CIA-B";
}

}  // namespace

// Latch 709 gives one underflow per 709 E-clock ticks: ten in 7,090, however
// the ticks are batched.
TEST_F(CiaTest, Latch709UnderflowsTenTimesIn7090Ticks)
{
    struct Row {
        const char *label;
        std::vector<uint32_t> batches;  // repeated until 7,090 ticks are given
    };
    const Row rows[] = {
        {"one batch", {7090}},
        {"tick by tick", {1}},
        {"just short of each underflow", {708, 1}},
        {"two halves", {3545}},
        {"exact periods", {709}},
        {"45-tick segments", {45}},
        {"7089 then 1", {7089, 1}},
        {"uneven", {1000, 3, 2500, 17}},
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " " + row.label);
            amiga_init(m);
            timer_a_with_counter(which, 709, 709, 0);
            uint32_t given = 0;
            for (size_t i = 0; given < 7090; i++) {
                uint32_t n = row.batches[i % row.batches.size()];
                if (n > 7090 - given) n = 7090 - given;
                if (given < 7089 && given + n > 7089) {
                    // Stop one tick short once to see nine underflows and count 1.
                    cia_timers(m, which, 7089 - given);
                    EXPECT_EQ(underflows(which), 9u);
                    EXPECT_EQ(block(which).ta_count, 1);
                    n -= 7089 - given;
                    given = 7089;
                }
                cia_timers(m, which, n);
                given += n;
                if (given == 7089) {
                    EXPECT_EQ(underflows(which), 9u);
                    EXPECT_EQ(block(which).ta_count, 1);
                }
            }
            EXPECT_EQ(underflows(which), 10u);
            EXPECT_EQ(block(which).ta_count, 709);
            EXPECT_EQ(block(which).icr_flags, CIA_ICR_TA);  // timer B never reached its end
        }
    }
}

// The same through cia_run: 70,900 units are 7,090 E-clock ticks for both
// CIAs, whatever the segment lengths; the remainder waits in cia_a.
TEST_F(CiaTest, RunTurnsUnitsIntoTicksForBothCias)
{
    const uint64_t segments[] = {70900, 454, 7, 3, 1, 10, 11, 9999};
    for (uint64_t seg : segments) {
        SCOPED_TRACE("segments of " + std::to_string(seg) + " units");
        amiga_init(m);
        timer_a_with_counter(CIA_A, 709, 709, 0);
        timer_a_with_counter(CIA_B, 709, 709, 0);
        for (uint64_t done = 0; done < 70900;) {
            uint64_t n = seg < 70900 - done ? seg : 70900 - done;
            cia_run(m, n);
            done += n;
        }
        EXPECT_EQ(underflows(CIA_A), 10u);
        EXPECT_EQ(underflows(CIA_B), 10u);
        EXPECT_EQ(m->cia_a.ta_count, 709);
        EXPECT_EQ(m->cia_b.ta_count, 709);
        EXPECT_EQ(m->cia_a.eclock_rest, 0u);
    }
}

TEST_F(CiaTest, EclockRemainderIsCarried)
{
    struct Row {
        std::vector<uint64_t> units;
        uint16_t count;  // timer A from 1000
        uint32_t rest;
    };
    const Row rows[] = {
        {{9}, 1000, 9},
        {{9, 1}, 999, 0},
        {{5, 5, 5}, 999, 5},
        {{454}, 955, 4},
        {{454, 454}, 910, 8},
        {{454, 454, 454}, 864, 2},
        {{0}, 1000, 0},
        {{19, 19, 2}, 996, 0},
        // 2^32 + 5 ticks: 2^32 mod 1000 = 296, so 301 ticks into a period.
        {{42949673010ull}, 699, 0},
    };
    for (const Row &row : rows) {
        amiga_init(m);
        m->cia_a.ta_latch = m->cia_a.ta_count = 1000;
        m->cia_a.cra = CIA_CR_START;
        for (uint64_t u : row.units) cia_run(m, u);
        EXPECT_EQ(m->cia_a.ta_count, row.count);
        EXPECT_EQ(m->cia_a.eclock_rest, row.rest);
        EXPECT_EQ(m->cia_b.eclock_rest, 0u);
    }
}

// Continuous timers reload from the latch at each underflow; a counter or
// latch of 0 stands for 65536.
TEST_F(CiaTest, ContinuousReload)
{
    struct Row {
        uint16_t latch, count;
        uint32_t ticks;
        uint32_t under;
        uint16_t after;
    };
    const Row rows[] = {
        {709, 709, 7090, 10, 709},
        {5, 5, 12, 2, 3},      // 5 ticks, 5 ticks, then 2 into the third period
        {5, 2, 2, 1, 5},
        {5, 2, 1, 0, 1},
        {5, 2, 0, 0, 2},
        {1, 1, 1000, 1000, 1},
        {0, 0, 65536, 1, 0},
        {0, 0, 65535, 0, 1},
        {3, 0, 65543, 3, 2},   // 65536 to the first, then 3 and 3, 1 into the next
        {100, 7, 1000, 10, 7}, // 7, then nine periods of 100 end at 907; 93 more leave 7
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " latch " + std::to_string(row.latch) + " count " +
                         std::to_string(row.count) + " ticks " + std::to_string(row.ticks));
            amiga_init(m);
            timer_a_with_counter(which, row.latch, row.count, 0);
            cia_timers(m, which, row.ticks);
            EXPECT_EQ(underflows(which), row.under);
            EXPECT_EQ(block(which).ta_count, row.after);
            EXPECT_EQ(block(which).cra, CIA_CR_START);
            EXPECT_EQ(block(which).icr_flags, row.under ? CIA_ICR_TA : 0);

            // Timer B on the E clock follows the same rules.
            amiga_init(m);
            block(which).tb_latch = row.latch;
            block(which).tb_count = row.count;
            block(which).crb = CIA_CR_START | CIA_CRB_IN_ECLOCK;
            cia_timers(m, which, row.ticks);
            EXPECT_EQ(block(which).tb_count, row.after);
            EXPECT_EQ(block(which).icr_flags, row.under ? CIA_ICR_TB : 0);
            EXPECT_EQ(block(which).ta_count, 0);  // timer A stopped
        }
    }
}

// A one-shot timer underflows once, reloads and stops.
TEST_F(CiaTest, OneShot)
{
    struct Row {
        uint16_t latch, count;
        uint32_t ticks;
        uint32_t under;
        uint16_t after;
        bool running;
    };
    const Row rows[] = {
        {5, 5, 4, 0, 1, true},
        {5, 5, 5, 1, 5, false},
        {5, 5, 100, 1, 5, false},
        {0x1234, 0, 65535, 0, 1, true},
        {0x1234, 0, 65536, 1, 0x1234, false},
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " count " + std::to_string(row.count) + " ticks " +
                         std::to_string(row.ticks));
            amiga_init(m);
            timer_a_with_counter(which, row.latch, row.count, CIA_CR_ONESHOT);
            cia_timers(m, which, row.ticks);
            EXPECT_EQ(underflows(which), row.under);
            EXPECT_EQ(block(which).ta_count, row.after);
            EXPECT_EQ(block(which).cra, (row.running ? CIA_CR_START : 0) | CIA_CR_ONESHOT);
            // A stopped timer stays put.
            cia_timers(m, which, 1000);
            if (!row.running) {
                EXPECT_EQ(underflows(which), row.under);
                EXPECT_EQ(block(which).ta_count, row.after);
            }

            amiga_init(m);
            block(which).tb_latch = row.latch;
            block(which).tb_count = row.count;
            block(which).crb = CIA_CR_START | CIA_CR_ONESHOT;
            cia_timers(m, which, row.ticks);
            EXPECT_EQ(block(which).tb_count, row.after);
            EXPECT_EQ(block(which).crb, (row.running ? CIA_CR_START : 0) | CIA_CR_ONESHOT);
            EXPECT_EQ(block(which).icr_flags, row.under ? CIA_ICR_TB : 0);
        }
    }
}

// Timer B in mode 10 counts timer-A underflows; in the CNT modes, or while
// either is stopped, it does not move.
TEST_F(CiaTest, TimerBSourceModes)
{
    struct Row {
        uint8_t cra, crb;
        uint32_t ticks;
        uint16_t tb_after;
        uint8_t flags;
    };
    // Timer A: latch and count 10. Timer B: latch and count 3.
    const Row rows[] = {
        {0x01, 0x41, 25, 1, CIA_ICR_TA},                // 2 underflows of A
        {0x01, 0x41, 30, 3, CIA_ICR_TA | CIA_ICR_TB},   // 3: B ends and reloads
        {0x01, 0x41, 9, 3, 0},
        {0x01, 0x49, 100, 3, CIA_ICR_TA | CIA_ICR_TB},  // B one-shot: ends once, stops
        {0x00, 0x41, 100, 3, 0},                        // A stopped
        {0x01, 0x40, 100, 3, CIA_ICR_TA},               // B stopped
        {0x01, 0x21, 100, 3, CIA_ICR_TA},               // CNT
        {0x01, 0x61, 100, 3, CIA_ICR_TA},               // timer A while CNT: not modelled
        {0x01, 0x01, 2, 1, 0},                          // E clock
        {0x00, 0x01, 7, 2, CIA_ICR_TB},                 // E clock with A stopped
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("cra " + std::to_string(row.cra) + " crb " + std::to_string(row.crb) +
                     " ticks " + std::to_string(row.ticks));
        amiga_init(m);
        CiaState &c = m->cia_b;
        c.ta_latch = c.ta_count = 10;
        c.tb_latch = c.tb_count = 3;
        c.cra = row.cra;
        c.crb = row.crb;
        cia_timers(m, CIA_B, row.ticks);
        EXPECT_EQ(c.tb_count, row.tb_after);
        EXPECT_EQ(c.icr_flags, row.flags);
    }
}

// TAHI/TBHI loads a stopped counter, and in one-shot mode loads and starts
// it; a running continuous timer only takes the new latch. CRA/CRB LOAD
// copies the latch and is never stored.
TEST_F(CiaTest, LatchAndControlWrites)
{
    struct Row {
        uint8_t cr_before;
        int reg;        // offset from TALO: 0 low, 1 high
        uint8_t value;
        uint16_t latch_after;
        uint16_t count_after;
        uint8_t cr_after;
    };
    // Latch 0x1122, count 0x3344 before each write.
    const Row rows[] = {
        {0x00, 0, 0xAB, 0x11AB, 0x3344, 0x00},
        {0x08, 0, 0xAB, 0x11AB, 0x3344, 0x08},
        {0x00, 1, 0xAB, 0xAB22, 0xAB22, 0x00},
        {0x01, 1, 0xAB, 0xAB22, 0x3344, 0x01},
        {0x08, 1, 0xAB, 0xAB22, 0xAB22, 0x09},  // one-shot: loaded and started
        {0x09, 1, 0xAB, 0xAB22, 0xAB22, 0x09},  // running one-shot: reloaded
        {0x40, 1, 0x00, 0x0022, 0x0022, 0x40},
    };
    for (int which : BOTH) {
        for (int timer = 0; timer < 2; timer++) {
            for (const Row &row : rows) {
                SCOPED_TRACE(name(which) + (timer ? " timer B" : " timer A") + " cr " +
                             std::to_string(row.cr_before) + " reg " + std::to_string(row.reg));
                amiga_init(m);
                CiaState &c = block(which);
                uint16_t &latch = timer ? c.tb_latch : c.ta_latch;
                uint16_t &count = timer ? c.tb_count : c.ta_count;
                uint8_t &cr = timer ? c.crb : c.cra;
                latch = 0x1122;
                count = 0x3344;
                cr = row.cr_before;
                wr(which, (timer ? CIA_TBLO : CIA_TALO) + row.reg, row.value);
                EXPECT_EQ(latch, row.latch_after);
                EXPECT_EQ(count, row.count_after);
                EXPECT_EQ(cr, row.cr_after);
                EXPECT_EQ(rd(which, timer ? CIA_TBLO : CIA_TALO), (uint8_t)row.count_after);
                EXPECT_EQ(rd(which, timer ? CIA_TBHI : CIA_TAHI), row.count_after >> 8);
            }
            // LOAD strobe.
            amiga_init(m);
            CiaState &c = block(which);
            (timer ? c.tb_latch : c.ta_latch) = 0x1122;
            wr(which, timer ? CIA_CRB : CIA_CRA, 0x19);
            EXPECT_EQ(timer ? c.tb_count : c.ta_count, 0x1122);
            EXPECT_EQ(rd(which, timer ? CIA_CRB : CIA_CRA), 0x09);
            wr(which, timer ? CIA_CRB : CIA_CRA, 0xE1);
            EXPECT_EQ(rd(which, timer ? CIA_CRB : CIA_CRA), 0xE1);
        }
    }
}

// The usual start: latch written while stopped, then CRA START; a TAHI
// write in one-shot mode starts it by itself and it stops after one end.
TEST_F(CiaTest, OneShotStartedByTahiWrite)
{
    for (int which : BOTH) {
        SCOPED_TRACE(name(which));
        amiga_init(m);
        wr(which, CIA_CRA, CIA_CR_ONESHOT);
        wr(which, CIA_TALO, 0x10);
        cia_timers(m, which, 100);
        EXPECT_EQ(block(which).ta_count, 0);  // not started by the low byte
        wr(which, CIA_TAHI, 0x00);
        EXPECT_EQ(rd(which, CIA_CRA), CIA_CR_ONESHOT | CIA_CR_START);
        cia_timers(m, which, 15);
        EXPECT_EQ(rd(which, CIA_TALO), 1);
        EXPECT_EQ(block(which).icr_flags, 0);
        cia_timers(m, which, 1);
        EXPECT_EQ(rd(which, CIA_TALO), 0x10);
        EXPECT_EQ(rd(which, CIA_CRA), CIA_CR_ONESHOT);
        EXPECT_EQ(rd(which, CIA_ICR), CIA_ICR_TA);
        cia_timers(m, which, 100);
        EXPECT_EQ(rd(which, CIA_TALO), 0x10);
        EXPECT_EQ(rd(which, CIA_ICR), 0);
    }
}

TEST_F(CiaTest, IcrReadReturnsFlagsAndClearsThem)
{
    struct Row {
        uint8_t flags, mask, read;
    };
    const Row rows[] = {
        {0x00, 0x1F, 0x00},
        {0x01, 0x00, 0x01},
        {0x01, 0x01, 0x81},
        {0x10, 0x01, 0x10},
        {0x18, 0x08, 0x98},
        {0x1F, 0x1F, 0x9F},
        {0x04, 0x1B, 0x04},
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " flags " + std::to_string(row.flags) + " mask " +
                         std::to_string(row.mask));
            amiga_init(m);
            block(which).icr_flags = row.flags;
            block(which).icr_mask = row.mask;
            EXPECT_EQ(rd(which, CIA_ICR), row.read);
            EXPECT_EQ(rd(which, CIA_ICR), 0);
            EXPECT_EQ(block(which).icr_mask, row.mask);
            EXPECT_EQ(m->paula.intreq, 0);  // reading does not touch INTREQ
        }
    }
}

// Bit 7 of an ICR write sets the given mask bits, else clears them; a write
// that enables a pending flag raises the interrupt.
TEST_F(CiaTest, IcrMaskWrites)
{
    struct Row {
        uint8_t mask, flags, value, mask_after;
        bool raised;
    };
    const Row rows[] = {
        {0x00, 0x00, 0x81, 0x01, false},
        {0x01, 0x00, 0x8A, 0x0B, false},
        {0x0B, 0x00, 0x02, 0x09, false},
        {0x1F, 0x00, 0x7F, 0x00, false},
        {0x00, 0x00, 0xFF, 0x1F, false},
        {0x05, 0x00, 0x80, 0x05, false},
        {0x05, 0x00, 0x00, 0x05, false},
        {0x00, 0x01, 0x81, 0x01, true},
        {0x00, 0x01, 0x82, 0x02, false},
        {0x03, 0x03, 0x01, 0x02, true},   // clearing one still leaves one enabled
        {0x03, 0x01, 0x01, 0x02, false},
        {0x10, 0x10, 0x80, 0x10, true},   // a write that changes nothing still raises
    };
    for (int i = 0; i < 2; i++) {
        int which = BOTH[i];
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " mask " + std::to_string(row.mask) + " write " +
                         std::to_string(row.value));
            amiga_init(m);
            block(which).icr_mask = row.mask;
            block(which).icr_flags = row.flags;
            wr(which, CIA_ICR, row.value);
            EXPECT_EQ(block(which).icr_mask, row.mask_after);
            EXPECT_EQ(block(which).icr_flags, row.flags);
            EXPECT_EQ(m->paula.intreq, row.raised ? LINE[i] : 0);
        }
    }
}

// Every source sets its flag; INTREQ bit 3 (CIA-A) or 13 (CIA-B) is raised
// only when the mask enables that flag.
TEST_F(CiaTest, InterruptSourcesRaiseIntreqOnlyWhenEnabled)
{
    enum Source { TA, TB, ALRM, SP, FLG };
    struct Row {
        Source source;
        int which;
        uint8_t flag;
    };
    const Row rows[] = {
        {TA, CIA_A, CIA_ICR_TA},   {TA, CIA_B, CIA_ICR_TA},     {TB, CIA_A, CIA_ICR_TB},
        {TB, CIA_B, CIA_ICR_TB},   {ALRM, CIA_A, CIA_ICR_ALRM}, {ALRM, CIA_B, CIA_ICR_ALRM},
        {SP, CIA_A, CIA_ICR_SP},   {FLG, CIA_B, CIA_ICR_FLG},
    };
    for (const Row &row : rows) {
        for (uint8_t mask : {(uint8_t)0, row.flag, (uint8_t)(CIA_ICR_ALL & ~row.flag), CIA_ICR_ALL}) {
            SCOPED_TRACE(name(row.which) + " source " + std::to_string(row.source) + " mask " +
                         std::to_string(mask));
            amiga_init(m);
            CiaState &c = block(row.which);
            c.icr_mask = mask;
            switch (row.source) {
            case TA:
                c.ta_count = 1;
                c.cra = CIA_CR_START;
                cia_timers(m, row.which, 1);
                break;
            case TB:
                c.tb_count = 1;
                c.crb = CIA_CR_START;
                cia_timers(m, row.which, 1);
                break;
            case ALRM:
                c.tod_alarm = 1;
                cia_tod_tick(m, row.which);
                break;
            case SP:
                m->keys[0] = 0x45;
                m->key_tail = 1;
                cia_frame(m);
                break;
            case FLG: cia_flag(m); break;
            }
            EXPECT_EQ(c.icr_flags, row.flag);
            EXPECT_EQ(block(row.which == CIA_A ? CIA_B : CIA_A).icr_flags, 0);
            uint16_t line = row.which == CIA_A ? INTF_PORTS : INTF_EXTER;
            EXPECT_EQ(m->paula.intreq, (mask & row.flag) ? line : 0);
        }
    }
}

// After an INTREQ clear the CIAs raise their lines again while an enabled
// flag is pending; reading ICR ends that.
TEST_F(CiaTest, Reassert)
{
    struct Row {
        uint8_t a_flags, a_mask, b_flags, b_mask;
        uint16_t intreq;
    };
    const Row rows[] = {
        {0x00, 0x00, 0x00, 0x00, 0},
        {0x08, 0x08, 0x00, 0x00, INTF_PORTS},
        {0x08, 0x07, 0x10, 0x10, INTF_EXTER},
        {0x01, 0x01, 0x04, 0x04, INTF_PORTS | INTF_EXTER},
        {0x1F, 0x00, 0x1F, 0x00, 0},
    };
    for (const Row &row : rows) {
        amiga_init(m);
        m->cia_a.icr_flags = row.a_flags;
        m->cia_a.icr_mask = row.a_mask;
        m->cia_b.icr_flags = row.b_flags;
        m->cia_b.icr_mask = row.b_mask;
        cia_reassert(m);
        EXPECT_EQ(m->paula.intreq, row.intreq);
        // Other INTREQ bits are left alone.
        m->paula.intreq = INTF_VERTB;
        cia_reassert(m);
        EXPECT_EQ(m->paula.intreq, INTF_VERTB | row.intreq);
        rd(CIA_A, CIA_ICR);
        rd(CIA_B, CIA_ICR);
        m->paula.intreq = 0;
        cia_reassert(m);
        EXPECT_EQ(m->paula.intreq, 0);
    }
}

// Through the custom bus: a handler that acknowledges INTREQ before reading
// ICR sees its line come straight back.
TEST_F(CiaTest, IntreqClearLeavesAPendingCiaLineSet)
{
    m->cia_a.icr_flags = CIA_ICR_SP;
    m->cia_a.icr_mask = CIA_ICR_SP;
    m->cia_b.icr_flags = CIA_ICR_FLG;
    m->paula.intreq = INTF_PORTS | INTF_EXTER;
    custom_write(m, INTREQ, INTF_PORTS | INTF_EXTER, 0);
    EXPECT_EQ(m->paula.intreq, INTF_PORTS);
    EXPECT_EQ(rd(CIA_A, CIA_ICR), 0x80 | CIA_ICR_SP);
    custom_write(m, INTREQ, INTF_PORTS, 0);
    EXPECT_EQ(m->paula.intreq, 0);
}

// Reading the high byte latches the counter until the low byte is read;
// the middle byte reads the latch too.
TEST_F(CiaTest, TodReadLatch)
{
    struct Step {
        char op;     // 'r' read register, 't' tick
        int reg;
        int expect;  // for reads
    };
    struct Row {
        uint32_t tod;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {0x123456, {{'r', CIA_TODHI, 0x12}, {'t', 0, 0}, {'t', 0, 0}, {'t', 0, 0},
                    {'r', CIA_TODMID, 0x34}, {'r', CIA_TODLO, 0x56}, {'r', CIA_TODLO, 0x59}}},
        {0x1234FF, {{'r', CIA_TODHI, 0x12}, {'t', 0, 0}, {'r', CIA_TODMID, 0x34},
                    {'r', CIA_TODLO, 0xFF}, {'r', CIA_TODMID, 0x35}, {'r', CIA_TODLO, 0x00}}},
        {0x12FFFF, {{'r', CIA_TODHI, 0x12}, {'t', 0, 0}, {'r', CIA_TODHI, 0x13},
                    {'r', CIA_TODMID, 0x00}, {'r', CIA_TODLO, 0x00}}},
        {0xFFFFFF, {{'t', 0, 0}, {'r', CIA_TODHI, 0x00}, {'r', CIA_TODMID, 0x00},
                    {'r', CIA_TODLO, 0x00}}},
        // Without the latch every byte is live.
        {0x0000FE, {{'r', CIA_TODLO, 0xFE}, {'t', 0, 0}, {'r', CIA_TODLO, 0xFF}, {'t', 0, 0},
                    {'r', CIA_TODMID, 0x01}, {'r', CIA_TODLO, 0x00}}},
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " tod " + std::to_string(row.tod));
            amiga_init(m);
            block(which).tod = row.tod;
            for (const Step &s : row.steps) {
                if (s.op == 't')
                    cia_tod_tick(m, which);
                else
                    EXPECT_EQ(rd(which, s.reg), s.expect) << "register " << s.reg;
            }
            EXPECT_EQ(block(which).tod_latched, 0);
        }
    }
}

// Writing the high byte stops the counter until the low byte is written;
// with CRB ALARM set the bytes go to the alarm and the counter runs on.
TEST_F(CiaTest, TodWritesAndAlarm)
{
    struct Step {
        char op;  // 'w' write register, 't' tick, 'c' write CRB
        int reg;
        uint8_t value;
    };
    struct Row {
        const char *label;
        std::vector<Step> steps;
        uint32_t tod, alarm;
        uint8_t stopped;
    };
    const Row rows[] = {
        {"high, mid, low with ticks between",
         {{'w', CIA_TODHI, 0x12}, {'t', 0, 0}, {'w', CIA_TODMID, 0x34}, {'t', 0, 0},
          {'w', CIA_TODLO, 0x56}, {'t', 0, 0}, {'t', 0, 0}},
         0x123458, 0, 0},
        {"high only", {{'w', CIA_TODHI, 0x01}, {'t', 0, 0}, {'t', 0, 0}}, 0x010000, 0, 1},
        {"low only", {{'w', CIA_TODLO, 0x10}, {'t', 0, 0}}, 0x000011, 0, 0},
        {"mid only", {{'w', CIA_TODMID, 0x10}, {'t', 0, 0}}, 0x001001, 0, 0},
        {"alarm", {{'c', 0, CIA_CRB_ALARM}, {'w', CIA_TODHI, 0xAB}, {'w', CIA_TODMID, 0xCD},
                   {'t', 0, 0}, {'w', CIA_TODLO, 0xEF}, {'t', 0, 0}},
         0x000002, 0xABCDEF, 0},
        {"alarm then counter",
         {{'c', 0, CIA_CRB_ALARM}, {'w', CIA_TODLO, 0x05}, {'c', 0, 0}, {'w', CIA_TODHI, 0x00},
          {'w', CIA_TODMID, 0x00}, {'w', CIA_TODLO, 0x03}, {'t', 0, 0}},
         0x000004, 0x000005, 0},
        {"alarm high does not stop",
         {{'c', 0, CIA_CRB_ALARM}, {'w', CIA_TODHI, 0x01}, {'t', 0, 0}}, 0x000001, 0x010000, 0},
        {"alarm low does not restart",
         {{'w', CIA_TODHI, 0x00}, {'c', 0, CIA_CRB_ALARM}, {'w', CIA_TODLO, 0x07}, {'t', 0, 0}},
         0x000000, 0x000007, 1},
    };
    for (int which : BOTH) {
        for (const Row &row : rows) {
            SCOPED_TRACE(name(which) + " " + row.label);
            amiga_init(m);
            for (const Step &s : row.steps) {
                if (s.op == 't')
                    cia_tod_tick(m, which);
                else if (s.op == 'c')
                    wr(which, CIA_CRB, s.value);
                else
                    wr(which, s.reg, s.value);
            }
            EXPECT_EQ(block(which).tod, row.tod);
            EXPECT_EQ(block(which).tod_alarm, row.alarm);
            EXPECT_EQ(block(which).tod_stopped, row.stopped);
            EXPECT_EQ(block(which).icr_flags, 0);
        }
    }
}

// The alarm flag is set when a tick makes the counter equal the alarm,
// including the wrap from 0xFFFFFF to 0; a stopped counter never gets there.
TEST_F(CiaTest, AlarmMatchOnTick)
{
    struct Row {
        uint32_t tod, alarm;
        uint8_t stopped;
        int ticks;
        uint8_t flags;
    };
    const Row rows[] = {
        {0x000010, 0x000012, 0, 1, 0},
        {0x000010, 0x000012, 0, 2, CIA_ICR_ALRM},
        {0x000010, 0x000012, 0, 3, CIA_ICR_ALRM},  // stays set until ICR is read
        {0x000012, 0x000012, 0, 1, 0},             // equal already: no tick made it so
        {0xFFFFFF, 0x000000, 0, 1, CIA_ICR_ALRM},
        {0x000010, 0x000011, 1, 5, 0},
    };
    for (const Row &row : rows) {
        amiga_init(m);
        m->cia_b.tod = row.tod;
        m->cia_b.tod_alarm = row.alarm;
        m->cia_b.tod_stopped = row.stopped;
        for (int i = 0; i < row.ticks; i++) cia_tod_tick(m, CIA_B);
        EXPECT_EQ(m->cia_b.icr_flags, row.flags);
    }
}

// One key per frame: the serial byte is the key rotated left by one bit and
// inverted, and the ring's read index moves on.
TEST_F(CiaTest, KeyDelivery)
{
    struct Row {
        uint8_t key, sdr;
    };
    const Row rows[] = {
        {0x45, 0x75}, {0xC5, 0x74}, {0x00, 0xFF}, {0x80, 0xFE},
        {0x7F, 0x01}, {0xFF, 0x00}, {0x60, 0x3F}, {0x01, 0xFD},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key));
        amiga_init(m);
        m->keys[0] = row.key;
        m->key_tail = 1;
        cia_frame(m);
        EXPECT_EQ(rd(CIA_A, CIA_SDR), row.sdr);
        EXPECT_EQ(m->key_head, 1u);
        EXPECT_EQ(rd(CIA_A, CIA_ICR), CIA_ICR_SP);
        EXPECT_EQ(m->cia_b.sdr, 0);
    }
}

TEST_F(CiaTest, KeyRingAdvancesOnePerFrameAndWraps)
{
    m->key_head = 62;
    m->keys[62] = 0x45;
    m->keys[63] = 0xC5;
    m->keys[0] = 0x20;
    m->key_tail = 1;
    const uint8_t sdr[] = {0x75, 0x74, 0xBF};
    const uint32_t head[] = {63, 0, 1};
    for (int i = 0; i < 3; i++) {
        cia_frame(m);
        EXPECT_EQ(m->cia_a.sdr, sdr[i]);
        EXPECT_EQ(m->key_head, head[i]);
        EXPECT_EQ(rd(CIA_A, CIA_ICR), CIA_ICR_SP);
    }
    // An empty ring delivers nothing.
    cia_frame(m);
    EXPECT_EQ(m->cia_a.sdr, 0xBF);
    EXPECT_EQ(m->key_head, 1u);
    EXPECT_EQ(rd(CIA_A, CIA_ICR), 0);
}

// CIA-A port A: fire buttons on bits 7 and 6 (0 = pressed), the disk status
// lines on 5-2 (all inactive, high, with no drive selected), bits 1-0 high as
// inputs; output bits read back the register.
TEST_F(CiaTest, CiaAPortAInputs)
{
    struct Row {
        uint8_t ddra, pra, joy0, joy1, mouse_left, read;
    };
    const Row rows[] = {
        {0x00, 0x00, 0x00, 0x00, 0, 0xFF},
        {0x03, 0x00, 0x00, 0x00, 0, 0xFC},
        {0x03, 0x03, 0x00, 0x00, 0, 0xFF},
        {0x03, 0x02, 0x00, 0x00, 0, 0xFE},
        {0x03, 0x00, 0x00, 0x10, 0, 0x7C},
        {0x03, 0x00, 0x10, 0x00, 0, 0xBC},
        {0x03, 0x00, 0x00, 0x00, 1, 0xBC},
        {0x03, 0x00, 0x10, 0x00, 1, 0xBC},
        {0x03, 0x00, 0x10, 0x10, 0, 0x3C},
        {0x03, 0x00, 0x2F, 0x2F, 0, 0xFC},  // directions and second fire are not on this port
        {0xC0, 0x40, 0x10, 0x10, 1, 0x7F},  // as outputs the fire bits read the register
        {0xFF, 0x5A, 0x10, 0x10, 1, 0x5A},
        {0x3C, 0x00, 0x00, 0x00, 0, 0xC3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("ddra " + std::to_string(row.ddra) + " pra " + std::to_string(row.pra) + " joy " +
                     std::to_string(row.joy0) + "/" + std::to_string(row.joy1) + " mouse " +
                     std::to_string(row.mouse_left));
        amiga_init(m);
        wr(CIA_A, CIA_DDRA, row.ddra);
        wr(CIA_A, CIA_PRA, row.pra);
        m->paula.joy[0] = row.joy0;
        m->paula.joy[1] = row.joy1;
        m->paula.mouse_left = row.mouse_left;
        EXPECT_EQ(rd(CIA_A, CIA_PRA), row.read);
        EXPECT_EQ(rd(CIA_A, CIA_DDRA), row.ddra);
    }
}

// The other ports read as their pins: inputs pulled high, outputs the
// register. CIA-B port B's levels are what the drives see; the buttons
// never show on CIA-B.
TEST_F(CiaTest, OtherPortsReadTheirPins)
{
    struct Row {
        int which, reg;
        uint8_t ddr, data, read;
    };
    const Row rows[] = {
        {CIA_A, CIA_PRB, 0x00, 0x00, 0xFF}, {CIA_A, CIA_PRB, 0xFF, 0x12, 0x12},
        {CIA_A, CIA_PRB, 0x0F, 0x00, 0xF0}, {CIA_B, CIA_PRA, 0x00, 0x00, 0xFF},
        {CIA_B, CIA_PRA, 0xC0, 0x00, 0x3F}, {CIA_B, CIA_PRA, 0xC0, 0x81, 0xBF},
        {CIA_B, CIA_PRB, 0x00, 0x00, 0xFF}, {CIA_B, CIA_PRB, 0xFF, 0x00, 0x00},
        // Motor on, DF0 selected, others high.
        {CIA_B, CIA_PRB, 0xFF, 0x77, 0x77}, {CIA_B, CIA_PRB, 0xF0, 0x07, 0x0F},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(name(row.which) + " reg " + std::to_string(row.reg) + " ddr " +
                     std::to_string(row.ddr) + " data " + std::to_string(row.data));
        amiga_init(m);
        m->paula.joy[0] = m->paula.joy[1] = 0x10;
        m->paula.mouse_left = 1;
        // Data first, direction second, as the drive code writes them.
        wr(row.which, row.reg, row.data);
        wr(row.which, row.reg + 2, row.ddr);
        EXPECT_EQ(rd(row.which, row.reg), row.read);
        EXPECT_EQ(rd(row.which, row.reg + 2), row.ddr);
    }
}

// Register 11 reads 0xFF and takes no writes; SDR is plain storage.
TEST_F(CiaTest, UnusedRegisterAndSdr)
{
    for (int which : BOTH) {
        amiga_init(m);
        CiaState before;
        std::memcpy(&before, &block(which), sizeof before);
        wr(which, CIA_UNUSED, 0x5A);
        EXPECT_EQ(std::memcmp(&before, &block(which), sizeof before), 0);
        EXPECT_EQ(rd(which, CIA_UNUSED), 0xFF);
        wr(which, CIA_SDR, 0xA5);
        EXPECT_EQ(rd(which, CIA_SDR), 0xA5);
        EXPECT_EQ(m->paula.intreq, 0);
    }
}

// Stopped timers cost nothing and change nothing, however long they wait.
TEST_F(CiaTest, StoppedTimersStayPut)
{
    for (int which : BOTH) {
        amiga_init(m);
        CiaState &c = block(which);
        c.ta_latch = c.tb_latch = 5;
        c.ta_count = 3;
        c.tb_count = 4;
        c.cra = CIA_CR_ONESHOT;
        c.crb = CIA_CRB_IN_TA;
        cia_timers(m, which, 1000000);
        cia_run(m, 10000000);
        EXPECT_EQ(c.ta_count, 3);
        EXPECT_EQ(c.tb_count, 4);
        EXPECT_EQ(c.icr_flags, 0);
    }
}

// A guest program's level-2 handler counts CIA-A timer A underflows.

TEST(CiaGuest, TimerInterruptThroughTheLevelTwoAutovector)
{
    MachineHarness h;
    h.load(MachineHarness::ORG, guest_cia_timer, guest_cia_timer_size);
    for (int f = 0; f < 11; f++) ASSERT_EQ(amiga_run_frame(h.m), 0);
    // Ten frames are 1,421,020 units: 142,102 E-clock ticks, 20 periods of 7,093
    // (the timer starts a few instructions into the first frame).
    uint32_t count = h.long_at(0x2000);
    EXPECT_GE(count, 19u);
    EXPECT_LE(count, 21u);
    EXPECT_EQ(h.m->paula.intreq & 0x0008, 0);
}
