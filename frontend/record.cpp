// The session recorder: the machine's input, frame by frame, as script lines.
#include "record.h"

#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "game.h"
#include "script.h"

namespace {

// Turns the input given to the machine into script text in three stages. key, insert and state
// queue lines in pending_; frame moves these, with whatever changed since last_, into lines_;
// write_out sends lines_ to the file. Frames without input or change are only counted, and
// quiet_out must write that count before later lines to keep the timing right. A null file_ means
// no recording, and after a write error it makes further calls do nothing.
constexpr uint64_t WRITE_EVERY_MS = 1000;
constexpr uint8_t JOY_BITS = 0x3F;  // up, down, left, right, fire, fire2

// The script's joystick input names, by bit.
const char *const joy_names[6] = {"up", "down", "left", "right", "fire", "fire2"};

// Limited to AMIGA_HACKS_MAX because the index also goes into RecordMark's hacks array, which has
// that many entries.
uint32_t hack_count()
{
    if (!game_def.settings) return 0;
    return game_def.setting_count < static_cast<uint32_t>(AMIGA_HACKS_MAX) ? game_def.setting_count
                                                                          : static_cast<uint32_t>(AMIGA_HACKS_MAX);
}

// `hack ID on|off|CHOICE` for a hack's value.
std::string hack_line(uint32_t index, uint32_t value)
{
    const GameHack *h = game_def.settings[index];
    std::string word = value ? "on" : "off";
    if (h->kind == GAME_SETTING_CHOICE && h->choices) {
        // Stays "?" when the value lies past the end of the null-terminated choice list.
        word = "?";
        for (uint32_t i = 0; h->choices[i]; i++)
            if (i == value) word = h->choices[i];
    }
    return std::string("hack ") + h->key + " " + word + "\n";
}

std::string joy_line(uint8_t bits)
{
    std::string inputs;
    for (int b = 0; b < 6; b++)
        if (bits & (1u << b)) inputs += (inputs.empty() ? "" : "+") + std::string(joy_names[b]);
    return "joy " + (inputs.empty() ? std::string("none") : inputs) + "\n";
}

int truncate_file(FILE *f, long length)
{
#if defined(_WIN32)
    return _chsize(_fileno(f), length);
#else
    return ftruncate(fileno(f), length);
#endif
}

}  // namespace

Recorder::~Recorder()
{
    close();
}

bool Recorder::open(const char *path)
{
    // Binary mode keeps each "\n" one byte on Windows too, so the byte offsets in written_ and in
    // marks match the file.
    file_ = std::fopen(path, "wb");
    if (!file_) return false;
    path_ = path;
    commit(std::string("# ") + game_def.title + ", a window session recorded by Embercove: replay it with\n# " +
           game_def.id + " --headless --script FILE and the same disks.\n");
    return write_out();
}

void Recorder::key(int code, int released)
{
    if (!file_) return;
    const char *name = script_key_name(code & 0x7F);
    char raw[8];
    // A key without a script name is written as its number: code 0x45 gives "0x45".
    std::snprintf(raw, sizeof raw, "0x%02x", code & 0x7F);
    line(std::string(released ? "release " : "press ") + (name ? name : raw));
}

void Recorder::insert(int drive, int role)
{
    if (!file_) return;
    char text[64];
    // A negative role means the drive was emptied; otherwise it indexes the game's disk table.
    if (role < 0) std::snprintf(text, sizeof text, "eject df%d", drive);
    else std::snprintf(text, sizeof text, "disk df%d %.31s", drive, game_def.disks[role].id);
    line(text);
}

void Recorder::state(bool load)
{
    if (file_) line(load ? "state load" : "state save");
}

void Recorder::frame(const Machine *m, int dx, int dy)
{
    if (!file_) return;
    std::string out;
    // Takes the queued lines and leaves pending_ empty for the next frame. They come before the
    // changes found below.
    out.swap(pending_);
    // Only differences from last_ are written. For the first frame that means differences from
    // RecordMark's defaults: sprites on, all else zero.
    for (uint32_t i = 0; i < hack_count(); i++)
        if (m->hack_value[i] != last_.hacks[i]) {
            out += hack_line(i, m->hack_value[i]);
            last_.hacks[i] = m->hack_value[i];
        }
    uint32_t sprites = m->sprites_on ? 1 : 0;
    if (sprites != last_.sprites) {
        out += sprites ? "sprites on\n" : "sprites off\n";
        last_.sprites = sprites;
    }
    uint8_t joy = static_cast<uint8_t>(m->paula.joy[1] & JOY_BITS);
    if (joy != last_.joy) {
        out += joy_line(joy);
        last_.joy = joy;
    }
    uint8_t buttons = static_cast<uint8_t>((m->paula.mouse_left ? 1 : 0) | (m->paula.mouse_right ? 2 : 0));
    if (buttons != last_.buttons) {
        out += "buttons " + std::to_string(buttons & 1) + " " + std::to_string(buttons >> 1) + "\n";
        last_.buttons = buttons;
    }
    if (out.empty() && dx == 0 && dy == 0) {
        last_.idle++;
        return;
    }
    // The earlier quiet frames ran before this input, so their wait goes first. After three quiet
    // frames, a key press without motion gives "wait 3" and the press line, and this frame starts
    // a new count at 1; four more quiet frames make that "wait 5".
    quiet_out();
    commit(out);
    if (dx != 0 || dy != 0) commit("mouse " + std::to_string(dx) + " " + std::to_string(dy) + "\n");
    else last_.idle = 1;  // the directives above take no frame: this one joins a wait
}

RecordMark Recorder::mark() const
{
    RecordMark at = last_;
    // Counts unwritten lines too, so a mark stays valid after they reach the file. pending_ is not
    // counted.
    at.offset = written_ + static_cast<long>(lines_.size());
    return at;
}

void Recorder::cut(const RecordMark &at)
{
    if (!file_) return;
    // With 500 bytes written and 80 in memory, a mark at 540 keeps the first 40 bytes of lines_,
    // while a mark at 450 drops them all and shortens the file.
    if (at.offset >= written_) {
        lines_.resize(static_cast<size_t>(at.offset - written_));
    } else {
        lines_.clear();
        std::fflush(file_);
        // Shortening the file does not move the write position; without the seek the next write
        // would leave a gap.
        if (truncate_file(file_, at.offset) != 0 || std::fseek(file_, at.offset, SEEK_SET) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path_.c_str());
            std::fclose(file_);
            file_ = nullptr;
            return;
        }
        written_ = at.offset;
    }
    pending_.clear();
    // Brings back the idle count as well: a wait written after the mark has just been cut away, so
    // its frames must be counted again.
    last_ = at;
}

void Recorder::tick(uint64_t now_ms)
{
    if (!file_ || now_ms - flushed_ms_ < WRITE_EVERY_MS) return;
    flushed_ms_ = now_ms;
    // May split a long quiet stretch into several waits, which add up to the same number of
    // frames.
    quiet_out();
    write_out();
}

void Recorder::close(const char *reason)
{
    if (!file_) return;
    quiet_out();
    // Input queued since the last frame is still written, though no frame follows it.
    commit(pending_);
    pending_.clear();
    if (reason) commit(std::string("# ") + reason + "\n");
    commit("quit\n");
    // On failure write_out has already closed the file, so it must not be closed again here.
    if (!write_out()) return;
    if (std::fclose(file_) != 0) std::fprintf(stderr, "cannot write %s\n", path_.c_str());
    file_ = nullptr;
}

void Recorder::quiet_out()
{
    if (last_.idle == 0) return;
    commit("wait " + std::to_string(last_.idle) + "\n");
    last_.idle = 0;
}

// Whole lines only, so that the file always ends at a line's end.
bool Recorder::write_out()
{
    if (lines_.empty()) return true;
    bool ok = std::fwrite(lines_.data(), 1, lines_.size(), file_) == lines_.size() && std::fflush(file_) == 0;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", path_.c_str());
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // Advances only after a successful flush, so written_ matches the file's length, which cut
    // relies on.
    written_ += static_cast<long>(lines_.size());
    lines_.clear();
    return true;
}
