// The command line, the headless run and the end of a run.
#include "cli.h"

#include <SDL3/SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "amiga.h"
#include "boot.h"
#include "game.h"
#include "hle.h"
#include "hle_disk.h"
#include "interp.h"
#include "mem.h"
#include "menu.h"
#include "path.h"
#include "png.h"
#include "script.h"
#include "state.h"
#include "window.h"

// Turns the command line into options, prepares the preference folder, the machine and the disks,
// then runs headless or in a window and turns the result into an exit code. sdl_run is the path
// through it all, and the order counts: the folder must be set before the default paths and disk
// file names are built, since these are made by appending to sdl_pref. The globals are state
// shared by both run modes. Report callbacks print and count errors, and a count above zero keeps
// a headless run from booting.
char sdl_pref[SDL_PATH_MAX];
// Raised by one for each error that reaches sdl_report_headless, directly or through the window
// callbacks.
int sdl_report_errors;
// While this is zero, sdl_report_window only adds an error to the menu's list; once it is set, the
// menu is opened as well.
int sdl_booted;
// Set by the first report_fatal, so an error already printed through sdl_report_fatal is not
// printed again by end_of_run.
int sdl_fatal_shown;
char sdl_script_text[SDL_SCRIPT_MAX];
ScriptState sdl_script;
// Used by both sdl_state_save and sdl_state_load, so its contents last only until the next save or
// load.
uint8_t sdl_state_buf[SDL_STATE_READ_MAX];
// Indexed by the library number that end_of_run passes to hle_call_count, so the order must match
// that numbering and HLE_COUNTED_LIBS must not exceed the names here.
const char *const libs[8] = {"exec", "graphics", "trackdisk", "input", "intuition", "dos", "layers", "audio"};

namespace {

unsigned seen;  // disk accesses already reported by the ACCESS lines

// "--scale": whole decimal 1-32, nothing else.
int parse_scale(const char *text)
{
    // Zero means refused, which sdl_parse_args turns into a usage error; an empty text and "0"
    // both end that way.
    if (*text == '\0') return 0;
    int value = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value never passes 329 and cannot overflow. "33" gives 3,
        // then 33, and is refused.
        if (value > SDL_SCALE_MAX) return 0;
    }
    return value;
}

// "--frames": read leniently, like atoi, but without overflow.
int parse_frames(const char *text)
{
    // strtol tells of an out-of-range number through errno and does not reset it on success, so it
    // has to be cleared first.
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // Text after the digits is ignored, so "120x" gives 120. Negative, too large or non-numeric
    // text gives 0, which means no limit.
    if (errno != 0 || value < 0 || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

// Cuts a path that does not fit to SDL_PATH_MAX - 1 characters and still ends it with a NUL. dst
// must be a full SDL_PATH_MAX buffer.
void copy_path(char *dst, const char *src)
{
    std::snprintf(dst, SDL_PATH_MAX, "%s", src);
}

// SDL gives an empty string, not null, for a scancode without a name, so the result can be printed
// as it is.
const char *key_name(uint16_t scancode)
{
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

}  // namespace

// Stores pointers into argv for the script, dump, record, preference and image values, so argv
// must outlive both structs; the shot and state paths are copied. When a valued option is
// repeated, the last one wins.
int sdl_parse_args(int argc, char **argv, RunOptions *o, CliArgs *a)
{
    // Zero and null are the "not given" values, which sdl_run tests for later when it fills in the
    // defaults.
    std::memset(o, 0, sizeof *o);
    std::memset(a, 0, sizeof *a);
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            a->help = 1;
            return 0;
        }
        if (std::strcmp(arg, "--headless") == 0) {
            o->headless = 1;
        } else if (std::strcmp(arg, "--no-sprites") == 0) {
            o->no_sprites = 1;
        } else if (std::strcmp(arg, "--no-crt") == 0) {
            o->no_crt = 1;
        } else if (std::strncmp(arg, "--", 2) == 0) {
            // The position in this table is the case number in the switch below, so table, loop
            // count and switch must change together. "--record", at 7, is handled by default.
            static const char *const valued[] = {"--scale", "--frames", "--script", "--shot-dir",
                                                 "--state", "--pref",   "--dump",   "--record"};
            int which = -1;
            for (int k = 0; k < 8; k++)
                if (std::strcmp(arg, valued[k]) == 0) which = k;
            // An unknown name and a valued option with nothing after it are both usage errors.
            if (which < 0 || i + 1 >= argc) return 2;
            // The next argument is taken as the value whatever it looks like: "--script
            // --headless" names a script called --headless and leaves the window on.
            const char *value = argv[++i];
            switch (which) {
            case 0:
                o->scale = parse_scale(value);
                if (o->scale == 0) return 2;
                break;
            case 1: o->frames = parse_frames(value); break;
            case 2: o->script = value; break;
            case 3: copy_path(o->shot_dir, value); break;
            case 4: copy_path(o->state_path, value); break;
            case 5: a->pref = value; break;
            case 6: o->dump_path = value; break;
            default: o->record = value; break;
            }
        } else {
            // Whatever does not start with "--" is taken as an image, apart from -h, so "-x" lands
            // here too. The count is tested before the store because images has just
            // SDL_IMAGES_MAX slots.
            if (a->image_count == SDL_IMAGES_MAX) return 2;
            a->images[a->image_count++] = arg;
        }
    }
    // A recording is of a person's window session.
    if (o->record && (o->headless || o->script)) return 2;
    return 0;
}

void sdl_print_usage(FILE *out)
{
    std::fprintf(out,
                 "usage: %s [-h | --help] [--headless] [--frames N] [--script FILE] [--shot-dir DIR]\n"
                 "          [--state PATH] [--pref DIR] [--dump FILE] [--no-sprites] [--no-crt] [--scale N]\n"
                 "          <image>...\nRun '%s --help' for what each argument does.\n",
                 game_def.id, game_def.id);
}

void sdl_print_help(FILE *out)
{
    const GameDef &g = game_def;
    std::fprintf(out,
                 "%s, Embercove\n\nusage: %s [options] [image...]\n\nImages\n"
                 "  Up to 16 disk images (.adf, .adz, .gz or .zip), in any order. Each is\n"
                 "  identified by its CRC-32 and fills the disk it matches. This game reads:\n   ",
                 g.title, g.id);
    // Empty until the first label is out, then a comma, so skipped writable disks leave no stray
    // separator.
    const char *sep = "";
    for (uint32_t r = 0; r < g.disk_count; r++) {
        if (g.disks[r].writable) continue;
        std::fprintf(out, "%s %s", sep, g.disks[r].label);
        sep = ",";
    }
    std::fprintf(out, "\n");
    for (uint32_t r = 0; r < g.disk_count; r++)
        if (g.disks[r].writable)
            std::fprintf(out, "  %s is not given: it is kept in <pref>%s.adf.\n", g.disks[r].label, g.disks[r].id);
    // A menu_key of zero means the game names none, and scancode 58 is used instead. The name
    // appears in two places in the text below.
    const char *menu = key_name(g.menu_key ? g.menu_key : 58);
    std::fprintf(out,
                 "  In a window, images can also be dropped on it or opened from the menu\n"
                 "  (%s), and the paths are remembered in <pref>settings.ini.\n"
                 "\n"
                 "Options\n"
                 "  -h, --help       show this help and exit\n"
                 "  --headless       no window, audio or pacing: run as fast as the host\n"
                 "                   allows. Every image must be given and usable;\n"
                 "                   settings.ini is neither read nor written and every hack\n"
                 "                   is off unless the script turns it on\n"
                 "  --frames N       headless: stop with exit 0 at frame N (0: no limit)\n"
                 "  --script FILE    drive the game with an input script of at most 65535\n"
                 "                   bytes (docs/runtime.md, \"Input scripts\"); in a window\n"
                 "                   the script alone moves the pointer and hacks stay off\n"
                 "  --shot-dir DIR   where screenshots go (F12, a script's 'shot');\n"
                 "                   default <pref>shots\n"
                 "  --state PATH     the save-state file (quick save / load, a script's 'state');\n"
                 "                   default <pref>state.sav\n"
                 "  --pref DIR       the folder for settings, writable disks, shots and\n"
                 "                   states, created if missing; default the per-user folder\n"
                 "                   SDL picks for Embercove/%s\n"
                 "  --dump FILE      write chip RAM (2 MB) to FILE at exit\n"
                 "  --no-sprites     start with sprites hidden (a script's 'sprites on' shows\n"
                 "                   them again)\n"
                 "  --no-crt         window: draw the plain picture whatever the 'crt' setting\n"
                 "                   says, until it is changed in the menu\n"
                 "  --scale N        window: open at N times the game's view, N from 1 to %d,\n"
                 "                   and draw at that whole multiple, or the largest that fits;\n"
                 "                   overrides the 'scale' setting until it is changed in the menu\n"
                 "  --record FILE    window: write the session's input to FILE as a script\n"
                 "                   that --headless --script replays frame for frame\n"
                 "                   (not with --headless or --script)\n"
                 "\n"
                 "Keys in the window\n"
                 "  %-16s menu (disks, settings and hacks); pauses the game\n",
                 menu, g.id, SDL_SCALE_MAX, menu);
    if (!g.game_fkeys) std::fprintf(out, "  F5 / F9          save / load the state file\n");
    std::fprintf(out, "  F12              screenshot into the shot directory\n");
    std::fprintf(out, "  Alt+Enter        fullscreen on or off\n");
    // The joystick lines belong to the window's controls and arrive with them;
    // this game reads no joystick.
    if (g.joysticks >= 2)
        std::fprintf(out, "  2nd controller   the joystick in port 1, for player 2, in place of the mouse\n");
    for (uint32_t c = 0; c < g.command_count; c++) {
        const GameCommand &cmd = g.commands[c];
        char keys[128];
        // Zero stands for no key. The comma goes in only when both names are non-empty, so a
        // single key prints alone.
        const char *k0 = cmd.default_keys[0] ? key_name(cmd.default_keys[0]) : "";
        const char *k1 = cmd.default_keys[1] ? key_name(cmd.default_keys[1]) : "";
        std::snprintf(keys, sizeof keys, "%s%s%s", k0, (*k0 && *k1) ? ", " : "", k1);
        std::fprintf(out, "  %-16s %s, bound on the menu's Controls page\n", keys, cmd.label);
    }
    // The window's own commands, on their default keys.
    std::fprintf(out, "  %-16s fast forward while held (Controls page)\n", key_name(SDL_SCANCODE_PAGEDOWN));
    std::fprintf(out, "  %-16s rewind while held, up to 30 seconds (Controls page)\n", key_name(SDL_SCANCODE_PAGEUP));
    std::fprintf(out, "\nExit codes\n  0 normal end, 1 fatal runtime error, 2 usage, image or script error,\n"
                      "  3 script timeout");
}

void sdl_set_pref(const char *dir)
{
    std::snprintf(sdl_pref, sizeof sdl_pref, "%s", dir);
    size_t n = std::strlen(sdl_pref);
    // File names are appended straight to sdl_pref, so it has to end in a separator. The slash and
    // the NUL need two bytes: n may be at most 1022, which puts them at 1022 and 1023. An empty
    // folder stays empty and gives relative paths.
    if (n > 0 && !sdl_path_separator(sdl_pref[n - 1]) && n < SDL_PATH_MAX - 1) {
        sdl_pref[n] = '/';
        sdl_pref[n + 1] = '\0';
    }
}

long sdl_read_script(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) return -1;
    // One byte is held back so that the NUL below fits even when the file fills the buffer.
    size_t n = std::fread(sdl_script_text, 1, SDL_SCRIPT_MAX - 1, f);
    // Asked before fclose, after which f may no longer be used.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return -1;
    sdl_script_text[n] = '\0';
    return static_cast<long>(n);
}

void sdl_log(const char *text)
{
    std::fprintf(stdout, "%s\n", text);
    // Output to a file or pipe is buffered, so without the flush a line could show up long after
    // it was logged.
    std::fflush(stdout);
}

void sdl_report_headless(int error, const char *text)
{
    if (error) {
        std::fprintf(stderr, "%s\n", text);
        sdl_report_errors++;
    } else {
        // One line per report, like the error lines; the texts carry no newline.
        std::fprintf(stdout, "%s\n", text);
        std::fflush(stdout);
    }
}

// In a window errors also land in the menu's message list and, once the game
// runs, open the menu.
void sdl_report_window(int error, const char *text)
{
    if (!error) {
        sdl_report_headless(0, text);
        return;
    }
    sdl_report_headless(1, text);
    sdl_menu_message(text);
    if (sdl_booted) sdl_menu_show(1);
}

// Actions the user started in the window are also shown as a note.
void sdl_report_given(int error, const char *text)
{
    sdl_report_window(error, text);
    sdl_menu_notify(text, error);
}

void sdl_banner_window(const char *text)
{
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
    sdl_menu_banner(text);
}

namespace {

// The fatal error and the registers as it left them, once per run.
void report_fatal(const Machine *m)
{
    if (sdl_fatal_shown) return;
    sdl_fatal_shown = 1;
    char registers[INTERP_REPORT_MAX];
    interp_register_report(m, registers, sizeof registers);
    const char *text = amiga_fatal_text(m);
    std::fprintf(stderr, "fatal: %s\n%s", text ? text : "", registers);
}

// Disks are attached and put in the drives before the machine starts, so they are in place when it
// does. It also serves a restart: a machine that has booted already is reset instead of booted
// again.
int boot(Machine *m, void (*message)(const char *text))
{
    int32_t drives[GAME_DRIVES];
    sdl_disks_boot_drives(drives);
    sdl_disks_attach(m, message);
    for (int d = 0; d < GAME_DRIVES; d++) amiga_insert(m, d, drives[d]);
    // The fatal text is looked at first, so an error raised while attaching or inserting keeps the
    // machine from starting. Zero from either call is success.
    if (!amiga_fatal_text(m) && (amiga_booted(m) ? amiga_reset(m) : amiga_boot(m)) == 0) return 0;
    report_fatal(m);
    return -1;
}

void flush_disks(Machine *m)
{
    for (uint32_t r = 0; r < game_def.disk_count && r < static_cast<uint32_t>(AMIGA_ROLES); r++) {
        const uint8_t *bytes = amiga_take_dirty(m, static_cast<int>(r));
        // Null means there is nothing to write back for this disk.
        if (!bytes) continue;
        char path[SDL_PATH_MAX + 300];
        std::snprintf(path, sizeof path, "%s%s.adf", sdl_pref, game_def.disks[r].id);
        // A failed write is printed and the loop goes on, so one bad file does not hold back the
        // other disks.
        if (sdl_write_file_atomic(path, bytes, AMIGA_ADF_SIZE) != 0) std::fprintf(stderr, "cannot write %s\n", path);
    }
}

}  // namespace

void sdl_report_fatal()
{
    report_fatal(&machine);
}

int sdl_boot(void (*message)(const char *text))
{
    return boot(&machine, message);
}

void sdl_flush_disks()
{
    flush_disks(&machine);
}

int sdl_state_save(const char *path, void (*report)(int error, const char *text))
{
    // state_save is given no buffer size, so the fit has to be proven when compiling.
    static_assert(STATE_SIZE <= SDL_STATE_READ_MAX);
    size_t n = state_save(&machine, sdl_state_buf);
    char text[1400];
    // Written beside the old file and renamed over it: a failed write keeps
    // the previous state.
    if (sdl_write_file_atomic(path, sdl_state_buf, n) != 0) {
        // The path is cut to 1000 characters so that the words around it, and the frame number in
        // the success text, fit in 1400 bytes.
        std::snprintf(text, sizeof text, "cannot write the state %.1000s", path);
        report(1, text);
        return -1;
    }
    std::snprintf(text, sizeof text, "state saved to %.1000s (frame %u)", path, amiga_counters(&machine).frames);
    report(0, text);
    return 0;
}

const char *sdl_state_load(const char *path, void (*report)(int error, const char *text))
{
    char text[1400];
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::snprintf(text, sizeof text, "no state at %.1000s", path);
        report(1, text);
        return "no state file";
    }
    size_t n = std::fread(sdl_state_buf, 1, SDL_STATE_READ_MAX, f);
    std::fclose(f);
    // n tells state_load how much of the buffer came from this file; bytes beyond it may be left
    // over from an earlier save or load.
    const char *error = state_load(&machine, sdl_state_buf, n);
    if (error) {
        std::snprintf(text, sizeof text, "%.1000s: %s", path, error);
        report(1, text);
        return error;
    }
    std::snprintf(text, sizeof text, "state loaded from %.1000s (frame %u)", path, amiga_counters(&machine).frames);
    report(0, text);
    return nullptr;
}

// A script may ask for several actions before one frame. Each is served here and the script ticked
// again, until it lets the frame run or the run has to end.
int sdl_script_step(const RunOptions *o)
{
    for (;;) {
        switch (script_tick(&sdl_script, &machine)) {
        case SCRIPT_RUN: return -1;
        case SCRIPT_SHOT:
            // A failed screenshot ends the run with 1, while a failed state save or load ends it
            // with 2.
            if (sdl_shot(o, sdl_script.shot_name, &sdl_capture) != 0) return 1;
            break;
        case SCRIPT_SAVE:
            if (sdl_state_save(o->state_path, sdl_report_headless) != 0) return 2;
            break;
        case SCRIPT_LOAD:
            // A non-null result is the reason for a failure; null is success.
            if (sdl_state_load(o->state_path, sdl_report_headless)) return 2;
            break;
        case SCRIPT_END: return 0;
        case SCRIPT_TIMEOUT:
            std::fprintf(stderr, "script timeout: %s\n", sdl_script.message);
            return 3;
        default:
            std::fprintf(stderr, "script error: %s\n", sdl_script.message);
            return 2;
        }
    }
}

namespace {

int headless_run(Machine *m, const RunOptions *o, const CliArgs *a)
{
    // All images are offered before the error count is looked at, so one run reports every bad
    // image and not just the first.
    for (int i = 0; i < a->image_count; i++) sdl_disks_offer(a->images[i], 0, sdl_report_headless);
    if (sdl_report_errors) return 2;
    if (!sdl_disks_ready()) {
        char missing[256];
        sdl_disks_missing(missing, sizeof missing);
        std::fprintf(stderr, "%s is missing: %s\n", game_def.title, missing);
        return 2;
    }
    // The negative value makes sdl_run skip end_of_run and exit with 1.
    if (boot(m, sdl_log) != 0) return -1;  // the run ends at once
    int code = 0;
    for (;;) {
        if (o->script) {
            int step = sdl_script_step(o);
            if (step != -1) {
                code = step;
                break;
            }
        }
        // The frame limit ends the run normally, with or without a script
        // still running.
        if (o->frames != 0 && amiga_counters(m).frames >= static_cast<uint32_t>(o->frames)) break;
        m->cursor_hide = static_cast<uint32_t>(game_system_cursor(m));
        if (amiga_run_frame(m) != 0) {
            code = 1;
            break;
        }
        flush_disks(m);
        AmigaCounters now = amiga_counters(m);
        // Prints the growth since the last line: with seen at 5 and the counter at 8, the line
        // says 3.
        if (now.disk_accesses != seen) {
            std::fprintf(stderr, "ACCESS %u %u\n", now.frames, now.disk_accesses - seen);
            seen = now.disk_accesses;
        }
    }
    // The breaks above skip the flush inside the loop, so data left by a script's last step or a
    // failed frame is written here.
    flush_disks(m);
    return code;
}

void end_of_run(Machine *m, const RunOptions *o)
{
    if (amiga_fatal_text(m)) report_fatal(m);
    AmigaCounters run = amiga_counters(m);
    std::fprintf(stdout, "frames %u, instructions %llu, cycles %llu, reads %d, loads %d\n", run.frames,
                 static_cast<unsigned long long>(run.instructions), static_cast<unsigned long long>(run.cycles),
                 static_cast<int>(run.load_reads), static_cast<int>(run.loads));
    for (int l = 0; l < HLE_COUNTED_LIBS; l++) {
        // Amiga library calls go through slots of 6 bytes below the library base, hence the step
        // of 6 and the printed minus: slot 5 shows as -30. Slots with no calls are left out.
        for (int offset = 0; offset < 6 * HLE_COUNTED_LVOS; offset += 6) {
            uint32_t calls = hle_call_count(m, static_cast<uint32_t>(l), static_cast<uint32_t>(offset));
            if (calls) std::fprintf(stdout, "  %s -%d: %u calls\n", libs[l], offset, calls);
        }
    }
    std::fflush(stdout);
    if (o->dump_path) {
        static_assert(AMIGA_CHIP_SIZE == SDL_DUMP_SIZE);  // chip RAM: one array from address 0
        FILE *f = std::fopen(o->dump_path, "wb");
        bool ok = f != nullptr;
        if (f) {
            ok = std::fwrite(mem_ram(m, 0), 1, SDL_DUMP_SIZE, f) == SDL_DUMP_SIZE;
            // fclose writes out what is still buffered and can fail itself, so its result counts.
            // It stands left of && so that the file is closed even after a short write.
            ok = (std::fclose(f) == 0) && ok;
        }
        if (!ok) std::fprintf(stderr, "cannot write %s\n", o->dump_path);
    }
}

}  // namespace

int sdl_run(int argc, char **argv)
{
    static RunOptions options;
    static CliArgs args;
    SDL_SetAppMetadata(game_def.title, nullptr, game_def.id);
    // The parser prints nothing on an error, so the usage text is printed here.
    if (sdl_parse_args(argc, argv, &options, &args) != 0) {
        sdl_print_usage(stderr);
        return 2;
    }
    if (args.help) {
        sdl_print_help(stdout);
        std::fflush(stdout);
        return 0;
    }
    if (args.pref) {
        sdl_set_pref(args.pref);
    } else {
        char *path = SDL_GetPrefPath("Embercove", game_def.id);
        if (!path) {
            std::fprintf(stderr, "no preference directory: %s\n", SDL_GetError());
            return 2;
        }
        // sdl_set_pref copies the text, so SDL's string can be freed right after.
        sdl_set_pref(path);
        SDL_free(path);
    }
    SDL_CreateDirectory(sdl_pref);
    // The precision keeps room for the ending: 1017 characters, "shots" and the NUL make 1023 of
    // 1024 bytes. The state path does the same with 1013 and the nine characters of its file name.
    if (!options.shot_dir[0]) std::snprintf(options.shot_dir, sizeof options.shot_dir, "%.1017sshots", sdl_pref);
    if (!options.state_path[0])
        std::snprintf(options.state_path, sizeof options.state_path, "%.1013sstate.sav", sdl_pref);
    if (options.script) {
        // An unreadable script ends the run here, before the machine and the disks are set up.
        if (sdl_read_script(options.script) < 0) {
            std::fprintf(stderr, "cannot read %s\n", options.script);
            return 2;
        }
        script_init(&sdl_script, sdl_script_text);
    }
    amiga_init(&machine);
    machine.log_fn = sdl_log;
    if (options.no_sprites) machine.sprites_on = 0;
    if (sdl_disks_init(sdl_pref) != 0) return 2;
    // Zero or more is the exit code itself; a negative value is an exit code with its sign turned,
    // asking for end_of_run to be skipped.
    int code = options.headless ? headless_run(&machine, &options, &args) : sdl_window_run(&machine, &options, &args);
    if (code < 0) return -code;  // ended before the machine ran: no statistics, no dump
    end_of_run(&machine, &options);
    return code;
}
