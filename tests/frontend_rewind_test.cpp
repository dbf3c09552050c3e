// The rewind ring over long runs of a machine whose CPU keeps writing RAM:
// entries every 25 frames for the last 30 seconds, the memory bound never
// exceeded, stepping back and letting go leaving the machine equal to the
// entry shown (and running on as the machine that was there did), and the
// ring cut there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine_harness.h"
#include "rewind.h"
#include "state.h"

namespace {

// A counter in D0 stored to 0x2000 for ever; a second one, stepped by the
// first, scatters longs over chip RAM so that states differ widely.
struct Busy : MachineHarness {
    Busy()
    {
        words(ORG, {
                       0x5280,                  // loop: addq.l #1,d0
                       0x23C0, 0x0000, 0x2000,  // move.l d0,$2000
                       0x2200,                  // move.l d0,d1
                       0x0281, 0x000F, 0xFFFC,  // andi.l #$FFFFC,d1
                       0x0081, 0x0010, 0x0000,  // ori.l #$100000,d1: the upper megabyte
                       0x2041,                  // movea.l d1,a0
                       0x2080,                  // move.l d0,(a0)
                       0x60E4,                  // bra.s loop
                   });
        m->hle.lvo_calls[0][1] = 7;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++) ASSERT_EQ(amiga_run_frame(m), 0);
    }
    std::vector<uint8_t> state()
    {
        std::vector<uint8_t> s(STATE_SIZE);
        s.resize(state_save(m, s.data()));
        return s;
    }
};

TEST(Rewind, OneEntryEvery25FramesForThirtySeconds)
{
    Busy b;
    RewindRing ring;
    for (int f = 0; f < 2000; f++) {
        b.frames(1);
        bool kept = ring.after_frame(b.m);
        EXPECT_EQ(kept, f % 25 == 0) << f;
    }
    ring.settle();
    ASSERT_EQ(ring.count(), 61u) << "frames 476 to 1976";
    EXPECT_EQ(ring.entry(0).frame, 476u);
    EXPECT_EQ(ring.entry(60).frame, 1976u);
    for (size_t i = 1; i < ring.count(); i++) EXPECT_EQ(ring.entry(i).frame - ring.entry(i - 1).frame, 25u);
    EXPECT_LE(ring.bytes(), REWIND_BOUND);
}

// A bound of three and a half of the largest entries of a long run (48
// entries, so the ring drops its oldest again and again): the oldest go
// first, the sum never passes it, and three always fit.
TEST(Rewind, TheMemoryBoundHoldsOverALongRun)
{
    constexpr int RUN_FRAMES = 1200;
    size_t largest = 0;
    {
        Busy a;
        RewindRing all;
        for (int f = 0; f < RUN_FRAMES; f++) {
            a.frames(1);
            all.after_frame(a.m);
        }
        all.settle();
        for (size_t i = 0; i < all.count(); i++) largest = std::max(largest, all.entry(i).data.size());
    }
    ASSERT_GT(largest, 0u);
    Busy b;
    RewindRing ring(largest * 7 / 2);
    for (int f = 0; f < RUN_FRAMES; f++) {
        b.frames(1);
        ring.after_frame(b.m);
        ASSERT_LE(ring.bytes(), ring.bound()) << f;
        size_t sum = 0;
        for (size_t i = 0; i < ring.count(); i++) sum += ring.entry(i).data.size();
        ASSERT_EQ(sum, ring.bytes()) << f;
    }
    ring.settle();
    EXPECT_GE(ring.count(), 3u);
    EXPECT_LT(ring.count(), 61u) << "the bound, not the span, decided";
    EXPECT_EQ(ring.entry(ring.count() - 1).frame, (uint32_t)RUN_FRAMES - 24) << "the newest stays";
}

// Five seconds back: ten steps of 25 frames. The machine is the entry's
// state, call counters included, and from there it runs on exactly as a
// machine that never went further does.
TEST(Rewind, FiveSecondsBackAndLetGo)
{
    Busy b;
    RewindRing ring;
    RecordMark mark;
    for (int f = 0; f < 1000; f++) {
        b.frames(1);
        mark.idle = static_cast<uint32_t>(f);
        ring.after_frame(b.m, mark);
    }
    b.m->hle.lvo_calls[0][1] = 99;  // counted after the entries were taken
    const uint32_t live = b.m->frame_count;
    ASSERT_EQ(live, 1000u);
    for (int step = 0; step < 10; step++) {
        ASSERT_TRUE(ring.step_back(b.m)) << step;
        EXPECT_TRUE(ring.rewinding());
        EXPECT_EQ(b.m->frame_count, 976u - 25u * static_cast<uint32_t>(step)) << step;
    }
    const size_t shown = ring.count() - 10;
    ASSERT_EQ(ring.entry(shown).frame, 751u);
    RecordMark got;
    ASSERT_TRUE(ring.release(&got));
    EXPECT_FALSE(ring.rewinding());
    EXPECT_EQ(got.idle, 750u) << "the recording mark taken with that entry";
    ASSERT_EQ(ring.count(), shown + 1) << "the newer entries are gone";
    std::vector<uint8_t> entry = ring.state_of(ring.count() - 1);
    ASSERT_EQ(entry.size(), STATE_SIZE);
    EXPECT_TRUE(b.state() == entry) << "the machine is the entry it stopped at";
    EXPECT_EQ(b.m->hle.lvo_calls[0][1], 7u);

    Busy straight;
    straight.frames(751);
    EXPECT_TRUE(straight.state() == entry);
    b.frames(300);
    straight.frames(300);
    EXPECT_TRUE(b.state() == straight.state()) << "running on from the entry";
    EXPECT_EQ(b.m->mix_left, straight.m->mix_left);
    EXPECT_EQ(b.m->burst_frame, straight.m->burst_frame);

    // The ring goes on from there, 25 frames after the entry.
    EXPECT_FALSE(ring.release(&got)) << "not rewinding";
    b.frames(1);  // frame 1052
    EXPECT_TRUE(ring.after_frame(b.m));
    ring.settle();
    EXPECT_EQ(ring.entry(ring.count() - 1).frame, 1052u);
}

// Nothing older than the machine's frame: no step, nothing to let go.
TEST(Rewind, AnEmptyRingGoesNowhere)
{
    Busy b;
    RewindRing ring;
    EXPECT_FALSE(ring.step_back(b.m));
    EXPECT_FALSE(ring.rewinding());
    b.frames(1);
    ring.after_frame(b.m);
    EXPECT_FALSE(ring.step_back(b.m)) << "the only entry is the frame shown now";
    b.frames(1);
    EXPECT_TRUE(ring.step_back(b.m));
    EXPECT_EQ(b.m->frame_count, 1u);
    EXPECT_FALSE(ring.step_back(b.m)) << "the oldest";
    EXPECT_TRUE(ring.rewinding());
    EXPECT_TRUE(ring.release(nullptr));
}

// An entry saved with other disk images cannot be loaded: it and everything
// older are dropped, the machine is left as it was.
TEST(Rewind, EntriesOfOtherDisksAreDropped)
{
    Busy b;
    RewindRing ring;
    b.frames(1);
    ring.after_frame(b.m);
    b.frames(25);
    ring.after_frame(b.m);
    b.frames(5);
    std::vector<uint8_t> image(AMIGA_ADF_SIZE, 0x11);
    amiga_attach(b.m, 0, image.data(), 0);
    std::vector<uint8_t> before = b.state();
    EXPECT_FALSE(ring.step_back(b.m));
    EXPECT_EQ(ring.count(), 0u);
    EXPECT_TRUE(b.state() == before);
}

}  // namespace
