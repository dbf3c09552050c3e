// The rewind ring.
#include "rewind.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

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
    if (zip_) {
        deflateEnd(static_cast<z_stream *>(zip_));
        delete static_cast<z_stream *>(zip_);
    }
}

bool RewindRing::after_frame(const Machine *m, const RecordMark &mark)
{
    uint32_t frame = amiga_counters(m).frames;
    bool due = !taken_ || frame - taken_frame_ >= every_;
    if (busy_) compress_slice(due);
    if (!due) return false;
    raw_length_ = state_save(m, raw_.data());
    fed_ = 0;
    next_ = RewindEntry{frame, {}, carry_of(m), mark};
    if (!zip_) zip_ = new z_stream{};
    z_stream *z = static_cast<z_stream *>(zip_);
    // The fastest level: entries are made while the game runs.
    if (deflateInit(z, Z_BEST_SPEED) != Z_OK) return false;
    z->next_out = packed_.data();
    z->avail_out = static_cast<uInt>(packed_.size());
    busy_ = true;
    taken_ = true;
    taken_frame_ = frame;
    compress_slice(false);
    return true;
}

// One frame's share of the state, so that it is done when the next is due;
// with `finish` all that is left.
void RewindRing::compress_slice(bool finish)
{
    z_stream *z = static_cast<z_stream *>(zip_);
    size_t slice = finish ? raw_length_ - fed_ : raw_length_ / (every_ > 1 ? every_ - 1 : 1) + 1;
    if (slice > raw_length_ - fed_) slice = raw_length_ - fed_;
    z->next_in = raw_.data() + fed_;
    z->avail_in = static_cast<uInt>(slice);
    fed_ += slice;
    bool last = fed_ == raw_length_;
    int result = deflate(z, last ? Z_FINISH : Z_NO_FLUSH);
    if (!last) return;
    busy_ = false;
    size_t length = z->total_out;
    deflateEnd(z);
    if (result != Z_STREAM_END) return;
    next_.data.assign(packed_.data(), packed_.data() + length);
    bytes_ += next_.data.size();
    uint32_t frame = next_.frame;
    entries_.push_back(std::move(next_));
    while (!entries_.empty() && (bytes_ > bound_ || frame - entries_.front().frame > span_)) drop_oldest();
}

void RewindRing::settle()
{
    if (busy_) compress_slice(true);
}

void RewindRing::clear()
{
    if (busy_) {
        deflateEnd(static_cast<z_stream *>(zip_));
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
