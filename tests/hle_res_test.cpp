// The resources: guest programs on a machine booted as far as DOS install a
// CIA-B timer-A interrupt of their own with AddICRVector and see it called
// at the underflows through the system's CIA server, work CIA-A's mask and
// flags with AbleICR and SetICR, and call the CIA and potgo vectors from
// tables: the system's owners of the ICR bits, potgo's bits and its writes
// to POTGO, and every fatal call.
#include "booted_dos.h"
#include "guest_blobs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t POTGO_BASE = 0xC07014;
constexpr uint32_t CIAA = 0xC07098;
constexpr uint32_t CIAB = 0xC07158;
constexpr uint32_t DISK = 0xC07824;
constexpr uint32_t KEYBOARD_NODE = 0xC07700, TIMER_NODE = 0xC07720, GRAPHICS_NODE = 0xC07740, DISK_NODE = 0xC07760;
constexpr uint64_t FRAME = 142102;

enum : int32_t {
    ALLOC_POT_BITS = -6,
    FREE_POT_BITS = -12,
    WRITE_POTGO = -18,
    ADD_ICR_VECTOR = -6,
    REM_ICR_VECTOR = -12,
    ABLE_ICR = -18,
    SET_ICR = -24,
};

struct Call {
    uint32_t base;
    int32_t lvo;
    uint32_t d0, d1, a0, a1;
};

// Loads hle_res_calls with the calls.
void calls(BootedDos &h, const std::vector<Call> &list)
{
    h.guest(guest_hle_res_calls, guest_hle_res_calls_size);
    uint32_t a = BootedDos::PARAMS;
    for (const Call &c : list)
        for (uint32_t v : {c.base, (uint32_t)c.lvo, c.d0, c.d1, c.a0, c.a1}) h.put32(a, v), a += 4;
    h.put32(a, 0);
}

// Register `reg` (0-7 D0-D7, 8-12 A0-A4) as call `call` left it.
uint32_t reg(BootedDos &h, size_t call, int reg)
{
    return h.long_at(BootedDos::RESULTS + 52 * (uint32_t)call + 4 * (uint32_t)reg);
}

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

// ---------------------------------------------------------------------------
// The CIA resources.

TEST(ResCia, AddIcrVectorReturnsEachBitsOwnerOrTakesAFreeBitAndEnablesIt)
{
    // Every bit of both CIAs asked for by the game's Interrupt at DATA.
    const uint32_t mine = BootedDos::DATA;
    const struct {
        uint32_t base;
        uint32_t bit, owner;  // 0: free
    } bits[] = {
        {CIAA, 0, TIMER_NODE}, {CIAA, 1, TIMER_NODE}, {CIAA, 2, TIMER_NODE}, {CIAA, 3, KEYBOARD_NODE}, {CIAA, 4, 0},
        {CIAB, 0, 0}, {CIAB, 1, 0}, {CIAB, 2, GRAPHICS_NODE}, {CIAB, 3, 0}, {CIAB, 4, DISK_NODE},
    };
    BootedDos h;
    std::vector<Call> list;
    for (const auto &b : bits) list.push_back({b.base, ADD_ICR_VECTOR, b.bit, 0x66666666, 0x11111111, mine});
    // A bit number is D0's low three bits: 8 is bit 0, owned by timer.device.
    list.push_back({CIAA, ADD_ICR_VECTOR, 8, 0, 0, mine});
    calls(h, list);
    h.run();
    uint8_t free_a = 0, free_b = 0;
    for (size_t i = 0; i < std::size(bits); i++) {
        SCOPED_TRACE(testing::Message() << (bits[i].base == CIAA ? "CIA-A" : "CIA-B") << " bit " << bits[i].bit);
        EXPECT_EQ(reg(h, i, 0), bits[i].owner);
        EXPECT_EQ(reg(h, i, 1), 0x66666666u) << "D1 kept";
        EXPECT_EQ(reg(h, i, 9), mine) << "A1 kept";
        if (!bits[i].owner) (bits[i].base == CIAA ? free_a : free_b) |= (uint8_t)(1 << bits[i].bit);
    }
    EXPECT_EQ(reg(h, std::size(bits), 0), TIMER_NODE);
    // The free bits are the game's now, and enabled besides the boot's.
    EXPECT_EQ(h.m->cia_a.icr_mask, CIA_ICR_TB | CIA_ICR_SP | free_a);
    EXPECT_EQ(h.m->cia_b.icr_mask, CIA_ICR_ALRM | free_b);
    EXPECT_EQ(h.m->hle.icr_owner[0][4], mine);
    EXPECT_EQ(h.m->hle.icr_owner[1][0], mine);
    EXPECT_EQ(h.m->hle.icr_owner[1][1], mine);
    EXPECT_EQ(h.m->hle.icr_owner[1][3], mine);
}

TEST(ResCia, RemIcrVectorFreesABitOnlyForItsOwner)
{
    const uint32_t mine = BootedDos::DATA, other = BootedDos::DATA + 0x40;
    BootedDos h;
    calls(h, {
                 {CIAB, ADD_ICR_VECTOR, 1, 0, 0, mine},
                 {CIAB, REM_ICR_VECTOR, 1, 0, 0, other},     // not the owner: nothing
                 {CIAB, ABLE_ICR, 0, 0, 0, 0},
                 {CIAB, REM_ICR_VECTOR, 9, 0, 0, mine},      // bit 1 again
                 {CIAB, ABLE_ICR, 0, 0, 0, 0},
                 {CIAB, ADD_ICR_VECTOR, 1, 0, 0, other},     // free again
                 {CIAA, REM_ICR_VECTOR, 3, 0, 0, mine},      // the keyboard's stays
                 {CIAA, ADD_ICR_VECTOR, 3, 0, 0, mine},
             });
    h.run();
    EXPECT_EQ(reg(h, 0, 0), 0u);
    EXPECT_EQ(reg(h, 2, 0), (uint32_t)(CIA_ICR_ALRM | CIA_ICR_TB));
    EXPECT_EQ(reg(h, 4, 0), (uint32_t)CIA_ICR_ALRM) << "disabled with its owner gone";
    EXPECT_EQ(reg(h, 5, 0), 0u);
    EXPECT_EQ(h.m->hle.icr_owner[1][1], other);
    EXPECT_EQ(reg(h, 7, 0), KEYBOARD_NODE);
    EXPECT_EQ(h.m->cia_a.icr_mask, CIA_ICR_TB | CIA_ICR_SP);
}

TEST(ResCia, AGamesInterruptOnCiabTimerARunsAtEachUnderflowUntilItsOwnerRemovesIt)
{
    BootedDos h;
    h.guest(guest_hle_res_cia, guest_hle_res_cia_size);
    // What hle_res_cia.s keeps for the test.
    constexpr uint32_t CALLS = 0x3800, SEEN_A1 = 0x3804, SEEN_A6 = 0x3808, STARTED = 0x3810;
    const uint32_t ta = h.entry(0);
    for (int i = 0; i < 10 && !h.long_at(STARTED) && !h.m->fatal; i++) amiga_run_frame(h.m);
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    ASSERT_EQ(h.long_at(STARTED), 1u) << "the timer started";

    EXPECT_EQ(h.r(0), CIAB) << "OpenResource";
    EXPECT_EQ(h.r(1), 0u) << "CIA-B timer A is free";
    EXPECT_EQ(h.r(2), (uint32_t)(CIA_ICR_ALRM | CIA_ICR_TA)) << "and now enabled";
    EXPECT_EQ(h.r(3), ta) << "a second AddICRVector gets the owner";
    EXPECT_EQ(h.r(4), GRAPHICS_NODE);
    EXPECT_EQ(h.r(5), CIAA);
    EXPECT_EQ(h.r(6), KEYBOARD_NODE);
    EXPECT_EQ(h.r(7), 0u) << "CIA-A FLG is free";
    EXPECT_EQ(h.r(8), (uint32_t)(CIA_ICR_TB | CIA_ICR_SP | CIA_ICR_FLG));
    // SetICR gives the flags as they were; setting one under its enabled
    // mask bit interrupts, and the CIA server's ICR read takes it.
    EXPECT_EQ(h.r(9), 0u);
    EXPECT_EQ(h.r(10), 0u);
    EXPECT_EQ(h.r(11), 1u) << "the FLG owner ran";
    EXPECT_EQ(h.r(12), 0u) << "the server's ICR read cleared the flag";
    // With the bit disabled the flag stays pending and nobody is called.
    EXPECT_EQ(h.r(13), (uint32_t)(CIA_ICR_TB | CIA_ICR_SP | CIA_ICR_FLG)) << "AbleICR: the mask before";
    EXPECT_EQ(h.r(14), 0u);
    EXPECT_EQ(h.r(15), (uint32_t)CIA_ICR_FLG);
    EXPECT_EQ(h.r(16), 1u) << "no second call";
    EXPECT_EQ(h.r(17), (uint32_t)CIA_ICR_FLG) << "cleared, the flags before";
    EXPECT_EQ(h.r(18), 0u);
    EXPECT_EQ(h.r(19), (uint32_t)(CIA_ICR_TB | CIA_ICR_SP));
    EXPECT_EQ(h.r(20), (uint32_t)(CIA_ICR_TB | CIA_ICR_SP | CIA_ICR_FLG)) << "0x80 alone writes nothing";
    EXPECT_EQ(h.r(21), (uint32_t)(CIA_ICR_TB | CIA_ICR_SP)) << "FLG given up";
    EXPECT_EQ(h.m->hle.icr_owner[0][4], 0u);

    // CIA-B timer A runs with a latch of 7,093 ticks: an underflow every
    // 70,930 units, 20.03 a frame's ten. Each reaches the handler once, with
    // its is_Data in A1 and ExecBase in A6.
    const uint32_t before = h.long_at(CALLS);
    h.frames(10);
    const uint32_t calls = h.long_at(CALLS) - before;
    const uint32_t underflows = (uint32_t)(10 * FRAME / 70930);
    EXPECT_GE(calls, underflows - 1);
    EXPECT_LE(calls, underflows + 1);
    EXPECT_EQ(h.long_at(SEEN_A1), 0x7A7A0001u);
    EXPECT_EQ(h.long_at(SEEN_A6), BootedDos::EXEC);

    h.put32(BootedDos::PARAMS, 1);
    h.run();
    EXPECT_EQ(h.r(22), (uint32_t)(CIA_ICR_ALRM | CIA_ICR_TA)) << "RemICRVector by another Interrupt does nothing";
    EXPECT_EQ(h.r(23), (uint32_t)CIA_ICR_ALRM) << "by the owner it disables the bit";
    EXPECT_EQ(h.m->hle.icr_owner[1][0], 0u);
    const uint32_t removed = h.r(24);
    h.frames(5);
    EXPECT_EQ(h.long_at(CALLS), removed) << "no calls once removed";
    EXPECT_TRUE(h.m->cia_b.cra & CIA_CR_START) << "though the timer runs on";
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

// ---------------------------------------------------------------------------
// potgo.resource.

TEST(ResPotgo, AllocPotBitsGivesTheRequestedBitsThatWereFree)
{
    BootedDos h;
    calls(h, {
                 {POTGO_BASE, ALLOC_POT_BITS, 0x0F00, 0x66666666, 0x11111111, 0x22222222},
                 {POTGO_BASE, ALLOC_POT_BITS, 0x3F00, 0, 0, 0},
                 {POTGO_BASE, FREE_POT_BITS, 0x0100, 0, 0, 0},
                 {POTGO_BASE, ALLOC_POT_BITS, 0x0300, 0, 0, 0},
                 {POTGO_BASE, ALLOC_POT_BITS, 0xFFFF0000, 0, 0, 0},  // the bits are a word
                 {POTGO_BASE, FREE_POT_BITS, 0xFFFF, 0, 0, 0},
                 {POTGO_BASE, ALLOC_POT_BITS, 0x0001, 0, 0, 0},
             });
    h.run();
    EXPECT_EQ(reg(h, 0, 0), 0x0F00u);
    EXPECT_EQ(reg(h, 0, 1), 0x66666666u) << "D1 kept";
    EXPECT_EQ(reg(h, 0, 8), 0x11111111u) << "A0 kept";
    EXPECT_EQ(reg(h, 0, 9), 0x22222222u) << "A1 kept";
    EXPECT_EQ(reg(h, 1, 0), 0x3000u);
    EXPECT_EQ(reg(h, 3, 0), 0x0100u);
    EXPECT_EQ(reg(h, 4, 0), 0u);
    EXPECT_EQ(reg(h, 6, 0), 0x0001u);
    EXPECT_EQ(h.m->hle.potgo_bits, 0x0001);
}

TEST(ResPotgo, WritePotgoMergesUnderItsMaskAndWritesPotgo)
{
    const struct {
        const char *what;
        std::vector<std::pair<uint32_t, uint32_t>> writes;  // D0 word, D1 mask
        uint16_t potgo;
    } cases[] = {
        {"the masked bits", {{0xFFFF, 0x0F00}}, 0x0F00},
        {"only the mask's bits change", {{0xFFFF, 0x0F00}, {0x0000, 0x0300}}, 0x0C00},
        {"three writes", {{0xFFFF, 0x0F00}, {0x0000, 0x0300}, {0xA5A5, 0x00F0}}, 0x0CA0},
        {"an empty mask writes the stored value", {{0x1234, 0}}, 0x0000},
        {"a word", {{0xFFFFFFFF, 0xFFFF0001}}, 0x0001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        BootedDos h;
        std::vector<Call> list;
        for (const auto &[word, mask] : c.writes) list.push_back({POTGO_BASE, WRITE_POTGO, word, mask, 0, 0});
        calls(h, list);
        h.m->paula.potgo = 0xDEAD;
        h.run();
        EXPECT_EQ(h.m->paula.potgo, c.potgo) << "POTGO";
        EXPECT_EQ(h.m->hle.potgo_value, c.potgo);
    }
}

// ---------------------------------------------------------------------------
// Fatal calls.

TEST(ResFatal, AnIcrBitAboveFourAndTheVectorsThatAreNotImplemented)
{
    const struct {
        Call call;
        const char *message;  // "%s" takes the call's return address
    } cases[] = {
        {{CIAA, ADD_ICR_VECTOR, 5, 0, 0, 0x5000}, "ciaa.resource: ICR bit 5 does not exist"},
        {{CIAB, ADD_ICR_VECTOR, 0xFF, 0, 0, 0x5000}, "ciab.resource: ICR bit 7 does not exist"},
        {{CIAB, REM_ICR_VECTOR, 6, 0, 0, 0x5000}, "ciab.resource: ICR bit 6 does not exist"},
        {{DISK, -6, 0, 0, 0, 0}, "disk.resource LVO -6 (0x006) is not implemented, called from %s"},
        {{DISK, -36, 0, 0, 0, 0}, "disk.resource LVO -36 (0x024) is not implemented, called from %s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        BootedDos h;
        calls(h, {c.call});
        std::string expected = c.message;
        const size_t at = expected.find("%s");
        if (at != std::string::npos) expected.replace(at, 2, hex(h.entry(0)));
        EXPECT_EQ(h.run_fatal(), expected);
        EXPECT_EQ(h.m->cia_a.icr_mask, CIA_ICR_TB | CIA_ICR_SP) << "no mask changed";
        EXPECT_EQ(h.m->cia_b.icr_mask, CIA_ICR_ALRM);
    }
}

}  // namespace
