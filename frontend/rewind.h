// The rewind ring: save states of the recent past, one every few frames,
// each compressed with zlib, within a memory bound (the oldest go first).
// Stepping back loads them one by one; letting go keeps the machine at the
// one shown and drops the newer ones.
//
// Compressing a state takes longer than a frame, so a state is taken in one
// frame and compressed by a worker thread while the game runs on; the entry
// joins the ring on the main thread once it is done (at the latest when the
// next state is due). Without the thread it is compressed at once.
//
// A state leaves out a few things that only matter for running on (the
// audio filter's memory, the chips' resynchronisation flag, the frame's DMA
// burst count) and keeps the running program's call counters across a load;
// an entry holds those too, so that a machine rewound to an entry is exactly
// the machine that was there, and a recording replays across a rewind.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "amiga.h"
#include "record.h"

inline constexpr uint32_t REWIND_EVERY = 25;                  // frames between entries
inline constexpr uint32_t REWIND_SPAN = 30 * 50;              // frames kept: 30 seconds
inline constexpr size_t REWIND_BOUND = size_t{48} << 20;      // bytes of compressed entries
inline constexpr int REWIND_STEP_FRAMES = 10;                 // host frames per step back

struct RewindCarry {
    uint8_t resync;
    uint32_t burst_frame;
    uint32_t burst_words;
    int32_t mix_left, mix_right, mix_count;
    int32_t lowpass[4];
};

struct RewindEntry {
    uint32_t frame;
    std::vector<uint8_t> data;  // the compressed state
    RewindCarry carry;
    RecordMark mark;            // where the session's recording stood
};

class RewindRing {
public:
    explicit RewindRing(size_t bound = REWIND_BOUND, uint32_t every = REWIND_EVERY, uint32_t span = REWIND_SPAN);

    RewindRing(const RewindRing &) = delete;
    RewindRing &operator=(const RewindRing &) = delete;
    ~RewindRing();

    // After a frame has run: takes a state once `every` frames have passed
    // since the last one (or at the first call) and hands it to the worker;
    // the one compressed before joins the ring. True when it took one.
    bool after_frame(const Machine *m, const RecordMark &mark = RecordMark{});
    // Finishes the state being compressed: it becomes the newest entry.
    void settle();
    void clear();

    size_t count() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }
    size_t bound() const { return bound_; }
    const RewindEntry &entry(size_t i) const { return entries_[i]; }
    // The state an entry holds, uncompressed; empty if it does not inflate.
    std::vector<uint8_t> state_of(size_t i) const;

    bool rewinding() const { return shown_ >= 0; }
    // One step back: the newest entry older than the machine's frame on the
    // first step, the one before the shown one after that. The machine is
    // loaded from it; false when there is none to go to (or it cannot be
    // loaded: the entries from it back are dropped).
    bool step_back(Machine *m);
    // The game goes on from the entry shown: the newer ones are dropped and
    // its recording mark is handed back. False when no step was taken.
    bool release(RecordMark *mark);

private:
    void drop_oldest();
    void compress();
    void work();
    void wait_done();
    void publish();

    size_t bound_;
    uint32_t every_, span_;
    std::deque<RewindEntry> entries_;
    size_t bytes_ = 0;
    long shown_ = -1;  // the entry the machine was loaded from while rewinding
    bool taken_ = false;  // a state has been taken since the ring was cleared
    uint32_t taken_frame_ = 0;

    // The state being compressed and its entry, while `busy_` (main thread).
    bool busy_ = false;
    RewindEntry next_;
    std::vector<uint8_t> raw_, packed_;
    size_t raw_length_ = 0, packed_length_ = 0;  // packed_length_ 0: it did not compress

    // The worker: `pending_` is set by the main thread with a state in raw_,
    // cleared by the worker once packed_ holds it. raw_ and packed_ belong to
    // the worker while `pending_` is set.
    std::thread worker_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    bool pending_ = false, quit_ = false, threaded_ = false;
};
