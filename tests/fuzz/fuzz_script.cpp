// Fuzzes the automation scripts: the input is the script text (cut at 65,535
// bytes and at its first NUL, as the front end reads it), run as the front
// end runs it on a booted machine that idles: script_tick before each frame,
// its screenshots counted with script_colours, its state saves and loads
// done with state_save and state_load on a buffer here. A run stops at the
// script's end, at a state load that fails (the front end's exit), after
// TICKS_MAX ticks or after SIDE_EFFECTS_MAX screenshots, saves and loads.
#include "fuzz_common.h"
#include "guest_blobs.h"
#include "script.h"
#include "state.h"

namespace {

using fuzz::Bytes;

constexpr size_t TEXT_MAX = 65535;
constexpr int TICKS_MAX = 120;
constexpr int SIDE_EFFECTS_MAX = 32;

fuzz::IdleMachine *idle;
char text[TEXT_MAX + 1];
uint8_t *state_buffer;
size_t state_length;
ScriptState script;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Writable, as in fuzz_state: a state load would check a read-only
    // image's CRC-32 every time.
    idle = new fuzz::IdleMachine(guest_fuzz_idle, guest_fuzz_idle_size, true);
    state_buffer = new uint8_t[STATE_SIZE];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Machine *m = idle->box.m;
    idle->pristine.restore(m);
    size_t n = size < TEXT_MAX ? size : TEXT_MAX;
    std::memcpy(text, data, n);
    text[n] = '\0';
    script_init(&script, text);
    state_length = 0;

    int side_effects = 0;
    bool over = false;
    for (int tick = 0; tick < TICKS_MAX && !over; tick++) {
        for (;;) {
            int r = script_tick(&script, m);
            if (r == SCRIPT_RUN) break;
            if (r >= SCRIPT_END || ++side_effects > SIDE_EFFECTS_MAX) {
                over = true;
                break;
            }
            if (r == SCRIPT_SHOT) {
                int colours = script_colours(m);
                if (colours < 1 || colours > 320 * 256) fuzz::die("script", "colour count out of range");
            } else if (r == SCRIPT_SAVE) {
                state_length = state_save(m, state_buffer);
            } else if (r == SCRIPT_LOAD && state_load(m, state_buffer, state_length) != nullptr) {
                over = true;  // the front end ends the run with exit code 2
                break;
            }
        }
        if (!over) amiga_run_frame(m);
        if (m->fatal) break;
    }
    if (!std::memchr(script.message, 0, sizeof script.message)) fuzz::die("script", "message not terminated");

    if (!idle->box.guards_intact()) fuzz::die("script", "a write outside the machine record");
    fuzz::put_back(idle->disk1, idle->disk1_copy);
    fuzz::put_back(idle->disk2, idle->disk2_copy);
    return 0;
}
