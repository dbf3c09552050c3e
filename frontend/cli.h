// The program's entry logic: the command line, the preference folder, the
// headless run, the end-of-run statistics and the exit codes; plus the shared
// services both run modes use (report callbacks, boot, disk flush, log sink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "disks.h"

inline constexpr int SDL_PATH_MAX = 1024;
inline constexpr int SDL_IMAGES_MAX = 16;
inline constexpr size_t SDL_SCRIPT_MAX = 65536;  // text buffer, NUL included
inline constexpr int SDL_SCALE_MAX = 32;
inline constexpr size_t SDL_DUMP_SIZE = 2097152;  // the chip-RAM array
inline constexpr size_t SDL_STATE_READ_MAX = 4430341;  // bytes of a state file read at most

struct ScriptState;

struct RunOptions {
    int headless;
    int frames;                    // 0 = no limit
    const char *script;            // or null
    char shot_dir[SDL_PATH_MAX];
    char state_path[SDL_PATH_MAX];
    const char *dump_path;         // or null
    int no_sprites;
    int no_crt;
    int scale;                     // 0 = not given
    const char *record;            // --record: the window session's input as a script, or null
};

// What the command line holds besides RunOptions.
struct CliArgs {
    const char *images[SDL_IMAGES_MAX];
    int image_count;
    const char *pref;  // --pref, or null
    int help;          // -h / --help was reached
};

extern char sdl_pref[SDL_PATH_MAX];
extern int sdl_report_errors;
extern int sdl_booted;
extern int sdl_fatal_shown;
extern char sdl_script_text[SDL_SCRIPT_MAX];
extern ScriptState sdl_script;
extern uint8_t sdl_state_buf[SDL_STATE_READ_MAX];
extern const char *const libs[8];

// Parses the arguments left to right. 0: go on (or help reached: args->help
// set, nothing after it looked at); 2: usage error, nothing printed.
int sdl_parse_args(int argc, char **argv, RunOptions *options, CliArgs *args);
// The help text on `out`; the short usage text on `out`.
void sdl_print_help(FILE *out);
void sdl_print_usage(FILE *out);
// Copies `dir` into sdl_pref and appends "/" unless it is empty or already
// ends in a separator.
void sdl_set_pref(const char *dir);
// Reads a script file into sdl_script_text (at most 65,535 bytes, the rest
// cut). The byte count, or -1 when it cannot be opened or read.
long sdl_read_script(const char *path);

void sdl_log(const char *text);
// Report callbacks (error flag, text): errors on standard error (counted in
// sdl_report_errors), information on standard output. The window's also put
// errors into the menu's message list (opening the menu once the game runs);
// the "given" one, for actions the user started, also shows a note.
void sdl_report_headless(int error, const char *text);
void sdl_report_window(int error, const char *text);
void sdl_report_given(int error, const char *text);
// A message in a window: standard output and the window's banner line.
void sdl_banner_window(const char *text);
void sdl_report_fatal();
// Attaches the disks, inserts the boot drives and starts the machine. 0 or -1.
int sdl_boot(void (*message)(const char *text));
// Writes every dirty kept disk back to the preference folder.
void sdl_flush_disks();
// Saves the machine's state to `path` (atomically); reports the outcome. 0 or -1.
int sdl_state_save(const char *path, void (*report)(int error, const char *text));
// Loads the state at `path`; reports the outcome. Null, or why it failed.
const char *sdl_state_load(const char *path, void (*report)(int error, const char *text));
// One script step before a frame: -1 to run the frame, else the exit code.
int sdl_script_step(const RunOptions *options);

// The whole program after SDL hands over: the exit code.
int sdl_run(int argc, char **argv);
