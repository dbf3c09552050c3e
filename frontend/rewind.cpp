// The rewind ring.
#include "rewind.h"

#include <zlib.h>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstring>
#include <system_error>

#include "state.h"

namespace {

constexpr size_t SECTION_HEADER = 16;  // a state section's name (12 bytes) and length
constexpr size_t SECTION_NAME = 12;

uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Where a section's bytes start in a state that state_load accepted.
const uint8_t *section(const std::vector<uint8_t> &state, const char *name)
{
    size_t pos = STATE_HEADER_SIZE;
    for (int i = 0; i < STATE_SECTIONS && pos + SECTION_HEADER <= state.size(); i++) {
        const uint8_t *at = state.data() + pos;
        uint32_t length = le32(at + SECTION_NAME);
        if (std::strncmp(reinterpret_cast<const char *>(at), name, SECTION_NAME) == 0) return at + SECTION_HEADER;
        pos += SECTION_HEADER + length;
    }
    return nullptr;
}

RewindCarry carry_of(const Machine *m)
{
    RewindCarry c{};
    c.resync = m->resync;
    c.burst_frame = m->burst_frame;
    c.burst_words = m->burst_words;
    c.mix_left = m->mix_left;
    c.mix_right = m->mix_right;
    c.mix_count = m->mix_count;
    std::memcpy(c.lowpass, m->lowpass, sizeof c.lowpass);
    return c;
}

void carry_into(Machine *m, const RewindCarry &c)
{
    m->resync = c.resync;
    m->burst_frame = c.burst_frame;
    m->burst_words = c.burst_words;
    m->mix_left = c.mix_left;
    m->mix_right = c.mix_right;
    m->mix_count = c.mix_count;
    std::memcpy(m->lowpass, c.lowpass, sizeof c.lowpass);
}

}  // namespace

RewindRing::RewindRing(size_t bound, uint32_t every, uint32_t span)
    : bound_(bound), every_(every), span_(span), raw_(STATE_SIZE), packed_(compressBound(STATE_SIZE))
{
}

RewindRing::~RewindRing()
{
    if (!threaded_) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

// raw_ into packed_, at the fastest level: entries are made while the game runs.
void RewindRing::compress()
{
    uLongf length = static_cast<uLongf>(packed_.size());
    int result = compress2(packed_.data(), &length, raw_.data(), static_cast<uLong>(raw_length_), Z_BEST_SPEED);
    packed_length_ = result == Z_OK ? length : 0;
}

void RewindRing::work()
{
#ifdef __linux__
    // Below the game and the GL driver's threads: a state may take the whole
    // 25 frames to compress, a frame may not wait for it. Not the idle class:
    // on a host whose cores are all busy that would starve the thread, and
    // the main thread waits for it when the next state is due.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#endif
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [this] { return pending_ || quit_; });
        if (quit_) return;
        hold.unlock();
        compress();
        hold.lock();
        pending_ = false;
        done_.notify_one();
    }
}

void RewindRing::wait_done()
{
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return !pending_; });
}

// The compressed state joins the ring as its newest entry.
void RewindRing::publish()
{
    busy_ = false;
    if (packed_length_ == 0) return;
    next_.data.assign(packed_.data(), packed_.data() + packed_length_);
    bytes_ += next_.data.size();
    uint32_t frame = next_.frame;
    entries_.push_back(std::move(next_));
    while (!entries_.empty() && (bytes_ > bound_ || frame - entries_.front().frame > span_)) drop_oldest();
}

bool RewindRing::after_frame(const Machine *m, const RecordMark &mark)
{
    uint32_t frame = amiga_counters(m).frames;
    bool due = !taken_ || frame - taken_frame_ >= every_;
    if (busy_) {
        bool finished;
        {
            std::lock_guard<std::mutex> hold(lock_);
            finished = !pending_;
        }
        if (finished || due) settle();
    }
    if (!due) return false;
    raw_length_ = state_save(m, raw_.data());
    next_ = RewindEntry{frame, {}, carry_of(m), mark};
    busy_ = true;
    taken_ = true;
    taken_frame_ = frame;
    if (!threaded_) {
        // A host that cannot start the thread compresses here.
        try {
            worker_ = std::thread(&RewindRing::work, this);
            threaded_ = true;
        } catch (const std::system_error &) {
            compress();
            publish();
            return true;
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_ = true;
    }
    wake_.notify_one();
    return true;
}

void RewindRing::settle()
{
    if (!busy_) return;
    wait_done();
    publish();
}

void RewindRing::clear()
{
    if (busy_) {
        wait_done();
        busy_ = false;
    }
    entries_.clear();
    bytes_ = 0;
    shown_ = -1;
    taken_ = false;
}

std::vector<uint8_t> RewindRing::state_of(size_t i) const
{
    std::vector<uint8_t> state(STATE_SIZE);
    uLongf length = static_cast<uLongf>(state.size());
    const std::vector<uint8_t> &data = entries_[i].data;
    if (uncompress(state.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK) return {};
    state.resize(length);
    return state;
}

bool RewindRing::step_back(Machine *m)
{
    settle();
    long to = shown_ - 1;
    if (shown_ < 0) {
        uint32_t now = amiga_counters(m).frames;
        to = static_cast<long>(entries_.size()) - 1;
        while (to >= 0 && entries_[static_cast<size_t>(to)].frame >= now) to--;
    }
    if (to < 0) return false;
    std::vector<uint8_t> state = state_of(static_cast<size_t>(to));
    const uint8_t *hle = state.empty() ? nullptr : section(state, "hle");
    if (!hle || state_load(m, state.data(), state.size()) != nullptr) {
        // Unusable from here back (other disk images since): forget them.
        for (long i = 0; i <= to; i++) drop_oldest();
        shown_ = shown_ < 0 ? -1 : shown_ - (to + 1);
        return false;
    }
    // The call counters as they stood then, and what the state leaves out.
    std::memcpy(m->hle.lvo_calls, hle + offsetof(HleState, lvo_calls), sizeof m->hle.lvo_calls);
    carry_into(m, entries_[static_cast<size_t>(to)].carry);
    shown_ = to;
    return true;
}

bool RewindRing::release(RecordMark *mark)
{
    if (shown_ < 0) return false;
    while (static_cast<long>(entries_.size()) > shown_ + 1) {
        bytes_ -= entries_.back().data.size();
        entries_.pop_back();
    }
    if (mark) *mark = entries_.back().mark;
    shown_ = -1;
    taken_frame_ = entries_.back().frame;  // the next state 25 frames after the one shown
    return true;
}

void RewindRing::drop_oldest()
{
    bytes_ -= entries_.front().data.size();
    entries_.pop_front();
}
