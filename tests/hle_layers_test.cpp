// layers.library: InstallClipRegion swaps a Layer's clip Region and gives the
// old one back; every other vector stops the machine as not implemented.
// (Drawing through an installed Region is in hle_draw_test.)
#include "hle.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr uint32_t LAYERS = 0xC068D8, RET = 0x4FF0, LAYER = 0xC40000, CLIPREGION = LAYER + 126;

struct Layers : MachineHarness {
    Layers()
    {
        hle_build(m);
        m->cpu.a[7] = 0xC80000;
    }
    // A JSR from RET to layers' vector -lvo; false when it did not return.
    bool call(uint32_t lvo, uint32_t a0, uint32_t a1)
    {
        m->cpu.a[0] = a0;
        m->cpu.a[1] = a1;
        m->cpu.a[6] = LAYERS;
        m->cpu.a[7] -= 4;
        mem_write32(m, m->cpu.a[7], RET);
        m->cpu.pc = 0xF06000 + lvo;
        hle_dispatch(m);
        return !m->fatal && m->cpu.pc == RET;
    }
};

TEST(LayersInstallClipRegion, SwapsTheRegionAndGivesTheOldOneBack)
{
    struct Step {
        uint32_t layer, region, result, after;
    } steps[] = {
        {LAYER, 0xC41000, 0x00ABCDEF, 0xC41000},
        {LAYER, 0xC42000, 0xC41000, 0xC42000},
        {LAYER, 0, 0xC42000, 0},
        {0, 0xC43000, 0, 0},  // no Layer: nothing to install into
    };
    Layers h;
    mem_write32(h.m, CLIPREGION, 0x00ABCDEF);
    const uint32_t vector31 = h.long_at(0x7C), vector32 = h.long_at(0x80);
    for (const Step &s : steps) {
        ASSERT_TRUE(h.call(174, s.layer, s.region));
        EXPECT_EQ(h.m->cpu.d[0], s.result);
        EXPECT_EQ(h.long_at(CLIPREGION), s.after);
    }
    EXPECT_EQ(h.long_at(0x7C), vector31) << "low memory untouched";
    EXPECT_EQ(h.long_at(0x80), vector32);
}

TEST(LayersInstallClipRegion, EveryOtherVectorIsNotImplemented)
{
    for (uint32_t lvo = 6; lvo <= 216; lvo += 6) {
        if (lvo == 174) continue;
        Layers h;
        EXPECT_FALSE(h.call(lvo, LAYER, 0));
        char message[128];
        std::snprintf(message, sizeof message,
                      "layers.library LVO -%u (0x%03X) is not implemented, called from 0x004FF0", lvo, lvo);
        EXPECT_STREQ(h.m->fatal_msg, message);
    }
}

}  // namespace
