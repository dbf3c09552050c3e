// A window session recorded as an automation script: what the machine
// received before each frame (key events, mouse motion and buttons, the
// joystick in port 2, disk changes, hack and sprite switches, state saves and
// loads), written so that `--headless --script` gives the machine the same
// input at the same point of the same frames.
//
// Each frame's tick holds the directives that take no frame (press,
// release, buttons, joy, disk, eject, hack, sprites, state) and then the one
// that runs the frame: `mouse DX DY` when the pointer moved, else the frame
// joins a `wait N` of quiet frames. Lines are kept in memory and written
// whole, once a second and at the end, so a killed run leaves a script that
// is valid up to the last write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "amiga.h"

// Where a recording stood after a frame: a rewind goes back to such a place.
struct RecordMark {
    long offset = 0;        // bytes of script before it (written or not)
    uint32_t idle = 0;      // quiet frames not yet written as a wait
    uint8_t buttons = 0;    // bit 0 left, bit 1 right, as the machine holds them
    uint8_t joy = 0;        // port 2's bits
    uint32_t sprites = 1;
    uint32_t hacks[AMIGA_HACKS_MAX] = {};
};

class Recorder {
public:
    ~Recorder();
    // Creates the file; false when it cannot be written.
    bool open(const char *path);
    bool active() const { return file_ != nullptr; }

    // What the front end gives the machine between frames, in call order.
    void key(int code, int released);
    void insert(int drive, int role);
    void state(bool load);
    // The frame's motion and the machine's input as it stands, just before
    // the frame runs.
    void frame(const Machine *m, int dx, int dy);

    RecordMark mark() const;
    // Back to a mark (a rewind): everything after it is gone, from the file
    // as well, and input given since the last frame is dropped.
    void cut(const RecordMark &mark);
    // Writes what is complete when a second has passed since the last write.
    void tick(uint64_t now_ms);
    // Ends the script: the last lines, `quit`, the file closed. With a
    // reason, a comment before `quit` says why the recording stops early.
    void close(const char *reason = nullptr);

private:
    void line(const std::string &text) { pending_ += text + "\n"; }
    void commit(const std::string &text) { lines_ += text; }
    void quiet_out();
    bool write_out();

    FILE *file_ = nullptr;
    std::string path_;
    long written_ = 0;      // bytes in the file
    std::string lines_;     // complete lines not yet in the file
    std::string pending_;   // this frame's input so far
    RecordMark last_;       // the machine's input as the script has left it
    uint64_t flushed_ms_ = 0;
};
