// Automation scripts: a small line-by-line interpreter advanced once per
// frame that types and holds keys, moves and clicks the mouse and holds its
// buttons, holds the joystick, swaps and ejects disks, waits for frames or colours and asks the front end for
// screenshots and state files.
#pragma once

#include <cstdint>

struct Machine;

inline constexpr int SCRIPT_LINE_MAX = 128;  // a line keeps at most 127 characters

// Waiting directives (ScriptState::wait_kind).
enum ScriptWait : int {
    SCRIPT_WAIT_NONE = 0,
    SCRIPT_WAIT_FRAMES = 1,
    SCRIPT_WAIT_COLOURS = 2,
    SCRIPT_WAIT_KEY = 3,
    SCRIPT_WAIT_CLICK = 4,
    SCRIPT_WAIT_MOUSE = 5,
    SCRIPT_WAIT_FIRE = 6,
};

// What script_tick asks of its caller.
enum ScriptResult : int {
    SCRIPT_RUN = 0,      // run the frame
    SCRIPT_SHOT = 1,     // write the screenshot shot_name, then tick again
    SCRIPT_SAVE = 2,     // save the state file, then tick again
    SCRIPT_LOAD = 3,     // load the state file, then tick again
    SCRIPT_END = 4,      // the script has ended
    SCRIPT_TIMEOUT = 5,  // message says why
    SCRIPT_ERROR = 6,    // message says why
};

struct ScriptState {
    const char *text;         // NUL-terminated
    uint64_t pos;             // next unread character
    int line_no;              // lines read so far
    char line[SCRIPT_LINE_MAX];
    int wait_kind;            // ScriptWait
    int phase;                // a click's phase
    int ticks;                // ticks spent in the current directive
    int held_ticks;           // a click's button ticks
    int value;
    int value2;
    int button;               // 0 left, 1 right, 2 both
    int joy_held;             // a joy directive owns joystick port 1
    uint8_t joy_bits;
    char shot_name[64];
    char message[256];
};
static_assert(sizeof(ScriptState) == 504);

// Clears the state and stores the text.
void script_init(ScriptState *s, const char *text);
// Carries on the current directive or reads the next lines: a ScriptResult.
// Once the script has ended (end of text, quit, an error or a timeout) every
// later tick gives SCRIPT_END; message keeps the error or timeout text.
int script_tick(ScriptState *s, Machine *m);
// Distinct colours among the 320 x 256 sample points of the last picture.
int script_colours(Machine *m);
// The key table's name of an Amiga raw key code, or null when it has none
// (a script then writes the code as 0xNN).
const char *script_key_name(int code);
