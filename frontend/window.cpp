// The window run. Everything happens on the main thread; SDL's audio thread
// only drains the stream this loop fills.
#include "window.h"

#include <SDL3/SDL.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "amiga.h"
#include "bindings.h"
#include "cli.h"
#include "denise.h"
#include "desktop.h"
#include "disks.h"
#include "game.h"
#include "hle_disk.h"
#include "menu.h"
#include "pad.h"
#include "png.h"
#include "record.h"
#include "rewind.h"
#include "settings.h"
#include "state.h"
#include "stereo.h"
#include "video.h"

namespace {

// Runs the game in a window: sets up SDL, OpenGL, menu and sound, then repeats one loop body until
// the user quits or a step asks to stop. Each pass first drains the events, which mostly just
// collect input and count disk changes in the shared WindowRun, then acts on the disks, settles
// cursor and window modes, and runs a machine frame or steps the rewind ring back. Drawing and
// pacing come last. The recorder is told of input, disk and state changes as they happen, so a new
// path that changes the machine has to tell it too.
constexpr uint64_t RESYNC_NS = 200318871;  // ten frame periods late: start the schedule again
// Used when the options give no scale: a view of 320 by 256 would open a window of 960 by 768.
constexpr int DEFAULT_SCALE = 3;
// The Amiga's mouse counters are eight bits wide and software reads the difference between two
// frames as a signed byte, so a larger step would look like motion the other way.
constexpr int MOTION_MAX = 127;  // Amiga mouse steps per frame and axis
constexpr float REFRESH_DEFAULT_HZ = 60;  // when SDL does not know the display's rate

// State of one run, living on the stack of sdl_window_run. Null pointers and false flags mean that
// the part was not set up, which teardown relies on.
struct WindowRun {
    Machine *m = nullptr;
    const RunOptions *o = nullptr;
    SDL_Window *window = nullptr;
    SDL_GLContext gl = nullptr;
    SDL_AudioStream *stream = nullptr;
    bool video = false, menu = false;
    SdlRect view{};

    // Time in SDL nanoseconds at which the next iteration is due. It moves on by one frame period
    // per drawn frame, so small delays are caught up instead of adding up.
    uint64_t deadline = 0;
    // The mode last asked of SDL; window_modes compares it with the setting and acts on a
    // difference only.
    bool fullscreen_shown = false;
    bool captured = false;
    bool grabbed = false;
    int cursor_shown = -1;  // neither: the first decision always calls SDL
    // Mouse buttons as the game sees them. They are cleared while the menu is open, because the
    // releases then go to the menu.
    int left = 0, right = 0;
    float acc_x = 0, acc_y = 0;  // host motion in Amiga pixels, not yet sent
    bool mouse_in = false;
    float mouse_x = 0, mouse_y = 0;
    // How far the machine's sound output has been consumed. Moving it forward without queueing
    // drops the sound in between.
    uint32_t audio_read = 0;
    Recorder record;
    RewindRing ring;
    int rewind_ticks = 0;       // loop iterations Rewind has been held
    uint64_t next_picture = 0;  // while fast forwarding: when the next picture may be drawn
    bool quit = false;
    bool stop = false;  // the loop ends now with `code`
    int code = 0;

    // This iteration's disk changes.
    int replaced = 0;
    // Disks accepted in this iteration, summed over its events; disk_changes acts on both counts
    // once and sets them back to zero.
    int taken = 0;

    // Tests only: EMBERCOVE_TEST_DROP="N:PATH" drops PATH on the window at
    // loop iteration N, as a file manager would.
    uint64_t iterations = 0;
    // Compared with the iteration count before that is raised, so 0 means the first pass of the
    // loop.
    uint64_t drop_at = 0;
    const char *drop_path = nullptr;
};

// Splits at the first colon, so later ones stay part of the path: "25:/a:b" gives iteration 25 and
// "/a:b". Without a colon nothing is set. The path points into the environment string and is not
// copied.
void test_drop_setup(WindowRun *r)
{
    const char *spec = SDL_getenv("EMBERCOVE_TEST_DROP");
    const char *colon = spec ? SDL_strchr(spec, ':') : nullptr;
    if (!colon) return;
    r->drop_at = SDL_strtoull(spec, nullptr, 10);
    r->drop_path = colon + 1;
}

// Runs before the event queue is drained, so the pushed drop is handled in the same iteration and
// takes the same way as a real one.
void test_drop(WindowRun *r)
{
    if (!r->drop_path || r->iterations != r->drop_at) return;
    SDL_Event e{};
    e.type = SDL_EVENT_DROP_FILE;
    e.drop.windowID = SDL_GetWindowID(r->window);
    e.drop.data = r->drop_path;
    SDL_PushEvent(&e);
}

// The session's recording, for the disk changes the menu makes.
Recorder *recording;

// A plain function, since the disk code takes it as a callback without a run to go with it; the
// recorder is reached through the file-wide pointer.
void record_insert(int drive, int role)
{
    if (recording) recording->insert(drive, role);
}

// The name is looked up each time, so the note follows the menu key that is set at that moment.
void notify_menu_key()
{
    char text[64];
    std::snprintf(text, sizeof text, "Press %s for the menu", SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl_menu_key())));
    sdl_menu_notify(text, 0);
}

// F5 and F9 belong to the quick state only if the game does not use the function keys itself;
// otherwise they go on to the game like other keys.
bool quick_state_key(int scancode)
{
    return !game_def.game_fkeys && (scancode == SDL_SCANCODE_F5 || scancode == SDL_SCANCODE_F9);
}

// ---------------------------------------------------------------------------
// Set-up and shutdown.

void teardown(WindowRun *r)
{
    // Takes things down in the reverse order of open_window, so that the menu and the video part
    // end while the OpenGL context still exists. Also called after a failed set-up, where the
    // tests skip what was not made.
    if (r->stream) SDL_DestroyAudioStream(r->stream);
    if (r->menu) sdl_menu_quit();
    if (r->video) sdl_video_quit();
    if (r->gl) SDL_GL_DestroyContext(r->gl);
    if (r->window) SDL_DestroyWindow(r->window);
    sdl_pad_quit();
    SDL_Quit();
}

// Xlib's own handler ends the program on any X error. A request on a window
// the window manager has just replaced (BadWindow while fullscreen is
// toggled, say) is harmless, so errors are reported once and the run goes on.
// SDL chains to the handler it finds at start-up, which is this one.
int x_error(Display *, XErrorEvent *e)
{
    // Static, so the one-time report holds for the whole process. Returning is enough to go on, as
    // Xlib ignores the value.
    static bool reported = false;
    if (!reported)
        std::fprintf(stderr, "X error %d on request %d ignored\n", (int)e->error_code, (int)e->request_code);
    reported = true;
    return 0;
}

// 0, or the exit code of a failed step.
int open_window(WindowRun *r)
{
    // Has to come before SDL_Init, or SDL would find Xlib's default handler to chain to.
    XSetErrorHandler(x_error);
    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    sdl_pad_init();
    // SDL reads these attributes when the window and the context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's size is computed from the view, so a view outside the frame ends the run before
    // a window appears.
    if (sdl_video_view(&r->view) != 0) {
        const GameView &v = game_def.view;
        std::fprintf(stderr, "video: game_def.view %d,%d %dx%d lies outside the frame buffer\n", v.x, v.y, v.w, v.h);
        return 1;
    }
    int scale = r->o->scale ? r->o->scale : DEFAULT_SCALE;
    r->fullscreen_shown = sdl_setting(SDL_SETTING_FULLSCREEN) != 0;
    SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (r->fullscreen_shown ? SDL_WINDOW_FULLSCREEN : 0);
    r->window = SDL_CreateWindow(game_def.title, r->view.w * scale, r->view.h * scale, flags);
    if (!r->window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(r->window, r->view.w, r->view.h);
    sdl_desktop_window_icon(r->window);
    r->gl = SDL_GL_CreateContext(r->window);
    if (!r->gl) {
        std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
        return 1;
    }
    if (!SDL_GL_MakeCurrent(r->window, r->gl)) {
        std::fprintf(stderr, "SDL_GL_MakeCurrent: %s\n", SDL_GetError());
        return 1;
    }
    // Applies to the current context, so it has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(0);  // the loop paces itself
    if (sdl_video_init() != 0) return 1;
    // Set only after success, so teardown does not shut down a part that never started; the menu
    // flag below works the same way.
    r->video = true;
    if (sdl_menu_init(r->window, r->m) != 0) return 1;
    r->menu = true;
    // No motion event comes until the mouse moves, so the starting place is asked for here.
    r->mouse_in = SDL_GetMouseFocus() == r->window;
    SDL_GetMouseState(&r->mouse_x, &r->mouse_y);
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, 48000};
    // The stream opens paused, hence the resume. A failure leaves it null, which is not an error:
    // run_machine tests for it before queueing.
    r->stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (r->stream) SDL_ResumeAudioStreamDevice(r->stream);  // without a device the game runs silent
    return 0;
}

// Boots once every disk of the default assignment is there.
bool boot(WindowRun *r)
{
    // The ring's states belong to the machine before this boot, so they are dropped even if
    // booting then fails.
    r->ring.clear();
    if (sdl_boot(sdl_banner_window) != 0) return false;
    sdl_booted = 1;
    sdl_disks_remember();
    notify_menu_key();
    return true;
}

// ---------------------------------------------------------------------------
// Menu actions.

int open_disk(WindowRun *r, const char *path)
{
    // Returns the number to add to the iteration's taken count. A null path, as from a menu
    // request that carries none, counts as nothing.
    return path ? sdl_disks_open(r->m, path, &r->replaced, sdl_report_given) : 0;
}

void import_disk(WindowRun *r, int role, const char *path)
{
    // A failed import leaves the drives alone and records no insert.
    if (!path || sdl_disks_import(role, path, sdl_report_given) != 0) return;
    // The game sees the new contents in every drive that holds the role.
    for (int drive = 0; drive < AMIGA_DRIVES; drive++)
        if (amiga_drive_role(r->m, drive) == role) {
            amiga_insert(r->m, drive, role);
            r->record.insert(drive, role);
        }
}

// A state saved or loaded, and the note that says so; the load's error, or null.
void save_state(WindowRun *r, const char *path, SdlReport report)
{
    // Only a save that worked goes into the recording. The path may be the default state or one
    // picked in the menu.
    int ok = sdl_state_save(path, report) == 0;
    sdl_menu_notify(ok ? "State saved" : "State not saved", ok ? 0 : -1);
    if (ok) r->record.state(false);
}

const char *load_state(WindowRun *r, const char *path, SdlReport report)
{
    // Null means success, the reverse of what the numeric results elsewhere suggest. Only then are
    // the recording and the rewind ring touched, so a failed load keeps the rewind history.
    const char *error = sdl_state_load(path, report);
    if (!error) {
        sdl_menu_notify("State loaded", 0);
        r->record.state(true);
        r->ring.clear();  // its entries lie on another course of the game
        return nullptr;
    }
    char text[200];
    // The error is cut at 150 characters; with the 18 before it and the closing zero that makes
    // 169, within the buffer.
    std::snprintf(text, sizeof text, "State not loaded: %.150s", error);
    sdl_menu_notify(text, 1);
    return error;
}

// A script cannot restart the machine: a recording ends where it does.
void end_recording(WindowRun *r, const char *why)
{
    // Also what guarantees that the record path printed below is not null, since only an opened
    // recording can be active.
    if (!r->record.active()) return;
    char reason[160];
    std::snprintf(reason, sizeof reason, "%s at frame %u: the recording ends here", why, amiga_counters(r->m).frames);
    r->record.close(reason);
    std::fprintf(stdout, "recording %.1000s ends: %s\n", r->o->record, why);
    std::fflush(stdout);
}

void reset(WindowRun *r)
{
    // Works from the disk now in DF0, not from the default assignment, so a game waiting on a
    // later disk is refused with a note instead of being reset into a disk that does not boot.
    int role = amiga_drive_role(r->m, 0);
    if (role < 0) {
        sdl_menu_notify("Not reset: DF0 is empty", 1);
        return;
    }
    // Either the first drive's usual disk or, if the game has an optional assignment, the first
    // disk of that one will do.
    bool boots = role == game_def.drives[0] || (game_def.drives_optional && role == (*game_def.drives_optional)[0]);
    if (!boots) {
        char text[160];
        const GameDisk *disk = game_disk(&game_def, role);
        std::snprintf(text, sizeof text, "Not reset: the game does not boot from %.60s in DF0", disk ? disk->label : "?");
        sdl_menu_notify(text, 1);
        return;
    }
    char line[64];
    // Written before the reset, so the line names the frame at which the running game was
    // interrupted.
    std::snprintf(line, sizeof line, "reset at frame %u", amiga_counters(r->m).frames);
    // Must come before amiga_reset: the closing note reads the machine's frame counter, and the
    // script can hold nothing after this point.
    end_recording(r, "the machine was reset");
    r->ring.clear();
    if (amiga_reset(r->m) == 0) {
        std::fprintf(stdout, "%s\n", line);
        std::fflush(stdout);
        sdl_menu_notify("Machine reset", 0);
    }
    sdl_menu_show(0);
}

// Runs a request the menu posted as an event and returns the disks taken. The event owns the path
// in data1, which is freed at the end, so no action may keep the pointer. For an import, data2
// carries the role as a number, not an address.
int menu_action(WindowRun *r, const SDL_UserEvent &e)
{
    const char *path = static_cast<const char *>(e.data1);
    int taken = 0;
    switch (e.code) {
    case SDL_MENU_OPEN_DISK: taken = open_disk(r, path); break;
    case SDL_MENU_IMPORT_DISK: import_disk(r, static_cast<int>(reinterpret_cast<intptr_t>(e.data2)), path); break;
    // Without a path from the menu, the default state file is used, the same one the quick keys
    // use.
    case SDL_MENU_SAVE_STATE: save_state(r, path ? path : r->o->state_path, sdl_report_window); break;
    case SDL_MENU_LOAD_STATE:
        // The menu closes only after a successful load; otherwise it stays open over the unchanged
        // game.
        if (!load_state(r, path ? path : r->o->state_path, sdl_report_window)) sdl_menu_show(0);
        break;
    case SDL_MENU_RESET: reset(r); break;
    default: break;
    }
    SDL_free(e.data1);
    return taken;
}

// ---------------------------------------------------------------------------
// Keys and mouse buttons.

void shot(WindowRun *r)
{
    // Names the shot by frame, padded to six digits: frame 1234 becomes frame-001234. A second
    // shot of the same frame gets the same name.
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u", amiga_counters(r->m).frames);
    sdl_shot(r->o, name, &r->view);
}

void quick_state(WindowRun *r, int scancode)
{
    // The caller has already checked the key with quick_state_key, so anything other than F5 means
    // F9 here.
    if (scancode == SDL_SCANCODE_F5) save_state(r, r->o->state_path, sdl_report_headless);
    else load_state(r, r->o->state_path, sdl_report_headless);
}

// The keys of the game: bound commands first, then the Amiga keyboard.
// While Rewind is held the machine only shows the past and takes no keys.
void game_key(WindowRun *r, int scancode, bool pressed)
{
    // Comes before the Rewind test, so the release of the Rewind key itself still reaches the
    // bindings.
    if (sdl_bindings_key(scancode, pressed)) return;
    if (sdl_bindings_held(sdl_command_rewind())) return;
    // A mapping set for the key wins over the standard translation; a negative code from both
    // means the key has no Amiga counterpart and is dropped.
    int code = sdl_bindings_amiga_key(scancode);
    if (code < 0) code = sdl_bindings_translate(scancode);
    if (code < 0) return;
    // The second value is 0 for down and 1 for up, and the recorder gets the same pair so that the
    // script repeats what the machine got.
    amiga_key(r->m, code, pressed ? 0 : 1);
    r->record.key(code, pressed ? 0 : 1);
}

void key(WindowRun *r, const SDL_Event &e, bool menu_open)
{
    const int scancode = e.key.scancode;
    const bool pressed = e.type == SDL_EVENT_KEY_DOWN, repeat = e.key.repeat;
    const int menu_key = sdl_menu_key();
    // Tested ahead of everything else, so it works with the menu open or closed. Both press and
    // release end here, and repeats do nothing, so holding the keys toggles once. Only the setting
    // changes; window_modes switches the window later in the iteration.
    if ((e.key.mod & SDL_KMOD_ALT) && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
        if (pressed && !repeat) {
            sdl_settings_choose(r->m, 0, SDL_SETTING_FULLSCREEN, !sdl_setting(SDL_SETTING_FULLSCREEN));
            sdl_menu_refresh(sdl_booted);
        }
        return;
    }
    if (menu_open) {
        if (!pressed) {
            sdl_menu_event(&e);
        } else if (sdl_menu_binding()) {
            // A key still held from choosing the menu entry repeats, and would otherwise be bound
            // at once.
            if (repeat) return;
            // Keys the window run needs for itself cannot be bound; pressing one gives the binding
            // up.
            bool cancel = scancode == menu_key || scancode == SDL_SCANCODE_ESCAPE || scancode == SDL_SCANCODE_F12 ||
                          quick_state_key(scancode);
            sdl_menu_bind(cancel ? -1 : scancode);
        } else if (sdl_booted && (scancode == menu_key || scancode == SDL_SCANCODE_ESCAPE)) {
            sdl_menu_show(0);
        } else {
            sdl_menu_event(&e);
        }
        return;
    }
    // The game and the commands below see one press per key stroke, however long it is held.
    if (repeat) return;
    if (scancode == menu_key) {
        if (pressed) sdl_menu_show(1);
    } else if (scancode == SDL_SCANCODE_F12) {
        if (pressed) shot(r);
    } else if (quick_state_key(scancode)) {
        if (pressed) quick_state(r, scancode);
    } else {
        game_key(r, scancode, pressed);
    }
}

void mouse_button(WindowRun *r, const SDL_Event &e)
{
    // Other buttons give a null pointer and are ignored.
    int *button = e.button.button == SDL_BUTTON_LEFT ? &r->left : e.button.button == SDL_BUTTON_RIGHT ? &r->right : nullptr;
    if (!button) return;
    const bool down = e.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
    // Reached with the menu closed only. With the mouse captured there is no visible cursor to
    // click a note with, so the button goes straight to the game.
    if (r->captured) {
        *button = down;
    } else if (sdl_menu_welcome_hover()) {
        sdl_menu_event(&e);
        // A press made outside the note may end over it; without this the game would go on seeing
        // the button held.
        if (!down) *button = 0;
    } else {
        // The menu gets the release as well, in case the press began on the note and the mouse has
        // since left it.
        if (!down) sdl_menu_event(&e);
        *button = down;
    }
}

// ---------------------------------------------------------------------------
// Events.

// Host motion in Amiga pixels: window points to pixels to view pixels.
void accumulate(WindowRun *r, float dx, float dy)
{
    // SDL reports motion in window points, which differ from pixels on scaled displays. With 1000
    // points over 2000 pixels and a 320 pixel view drawn 1280 wide, a motion of 3 is 6 pixels and
    // adds 1.5.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(r->window, &ww, &wh);
    SdlVideoRect v;
    if (ww <= 0 || wh <= 0 || sdl_video_rect(r->window, &v) != 0 || v.w <= 0 || v.h <= 0) return;
    r->acc_x += static_cast<float>(v.window_w) * dx / static_cast<float>(ww) * static_cast<float>(v.view_w) / static_cast<float>(v.w);
    r->acc_y += static_cast<float>(v.window_h) * dy / static_cast<float>(wh) * static_cast<float>(v.view_h) / static_cast<float>(v.h);
}

// Sends each event to one place, the order of the tests deciding which. Quitting, drops, pad
// events and menu requests come first and so work whether or not the menu is open.
void event(WindowRun *r, const SDL_Event &e)
{
    const bool menu_open = sdl_menu_is_open() != 0;
    if (e.type == SDL_EVENT_QUIT) {
        r->quit = true;
        return;
    }
    if (e.type == SDL_EVENT_DROP_FILE) {
        // Dropping several files gives an event for each; the counts add up and disk_changes
        // answers them together.
        if (e.drop.data) r->taken += sdl_disks_open(r->m, e.drop.data, &r->replaced, sdl_report_given);
        return;
    }
    if (sdl_pad_event(&e)) return;
    if (sdl_menu_action_event && e.type == sdl_menu_action_event) {
        r->taken += menu_action(r, e.user);
        return;
    }
    if (e.type == SDL_EVENT_WINDOW_MOUSE_LEAVE || e.type == SDL_EVENT_MOUSE_MOTION) {
        if (e.type == SDL_EVENT_WINDOW_MOUSE_LEAVE) {
            r->mouse_in = false;
        } else {
            // Kept up to date even under the menu, so the pointer is right as soon as the game
            // goes on.
            r->mouse_x = e.motion.x;
            r->mouse_y = e.motion.y;
            r->mouse_in = true;
            accumulate(r, e.motion.xrel, e.motion.yrel);
        }
        // With the menu closed and the mouse free, the menu code still needs motion to know
        // whether the welcome note is under the cursor.
        if (menu_open || !r->captured) sdl_menu_event(&e);
        return;
    }
    if (e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_KEY_UP) {
        key(r, e, menu_open);
        return;
    }
    if (menu_open) {
        if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && sdl_menu_binding()) {
            // Adding SDL_BIND_BUTTON keeps pad buttons apart from the scancodes sdl_menu_bind also
            // takes. A button the bindings do not accept leaves the menu waiting.
            if (sdl_bindings_pad_button(e.gbutton.button)) sdl_menu_bind(SDL_BIND_BUTTON + e.gbutton.button);
            return;
        }
        sdl_menu_event(&e);
        return;
    }
    if (e.type == SDL_EVENT_MOUSE_BUTTON_DOWN || e.type == SDL_EVENT_MOUSE_BUTTON_UP) mouse_button(r, e);
}

// ---------------------------------------------------------------------------
// After the events.

void attach_more(WindowRun *r)
{
    // For disks that arrive while the game runs: the machine goes on and is not booted again.
    sdl_disks_attach(r->m, sdl_banner_window);
    sdl_disks_remember();
    r->ring.clear();  // its states were saved with other disk images
}

// Decides what follows a change of disks: boot if the set is complete, or show the menu if a
// replacement left it incomplete. A failed boot ends the run with code 1.
void readiness(WindowRun *r)
{
    if (sdl_disks_ready()) {
        if (!boot(r)) {
            r->stop = true;
            r->code = 1;
            return;
        }
        if (r->replaced) sdl_menu_notify("Machine reset with the new disks", 0);
        sdl_menu_show(0);
    } else if (sdl_booted) {
        attach_more(r);
    } else if (r->replaced) {
        sdl_menu_show(1);
    }
    sdl_menu_refresh(sdl_booted);
}

void disk_changes(WindowRun *r)
{
    if (r->replaced) {
        std::fprintf(stdout, "disks replaced at frame %u\n", amiga_counters(r->m).frames);
        std::fflush(stdout);
        // Must happen before the boot in readiness, while the frame counter still belongs to the
        // recorded game.
        if (amiga_booted(r->m)) end_recording(r, "the disks were replaced");
        // Marks the old game as over, so the menu cannot be closed by its key until the new disks
        // boot.
        sdl_booted = 0;
        readiness(r);
    } else if (r->taken != 0) {
        if (!sdl_booted) {
            readiness(r);
        } else {
            attach_more(r);
            sdl_menu_refresh(sdl_booted);
        }
    }
    r->replaced = 0;
    r->taken = 0;
}

// The first case that fits decides: an open menu needs the cursor, a captured mouse hides it, and
// a game with the cursor setting hides it outside the system cursor unless the welcome note is
// under it.
void host_cursor(WindowRun *r)
{
    bool show;
    if (sdl_menu_is_open()) show = true;
    else if (r->captured) show = false;
    else if (game_def.cursor_setting && !game_system_cursor(r->m)) show = sdl_menu_welcome_hover() != 0;
    else show = true;
    // SDL is called on a change only, not on every frame.
    if (static_cast<int>(show) == r->cursor_shown) return;
    if (show) SDL_ShowCursor();
    else SDL_HideCursor();
    r->cursor_shown = show;
}

void window_modes(WindowRun *r)
{
    bool fullscreen = sdl_setting(SDL_SETTING_FULLSCREEN) != 0;
    if (fullscreen != r->fullscreen_shown) {
        SDL_SetWindowFullscreen(r->window, fullscreen);  // borderless, at the desktop's mode
        r->fullscreen_shown = fullscreen;
    }
    // A scripted run takes neither mouse nor keyboard, as its input comes from the script. Opening
    // the menu lets go of both, and closing it takes them again.
    bool running = sdl_booted && !sdl_menu_is_open() && !r->o->script;
    bool capture = running && sdl_setting(SDL_SETTING_MOUSE_CAPTURE);
    if (capture != r->captured) {
        SDL_SetWindowRelativeMouseMode(r->window, capture);
        r->captured = capture;
        // Motion gathered in the old mode would otherwise reach the game as a jump.
        r->acc_x = r->acc_y = 0;
    }
    bool grab = running && game_def.grab_keyboard;
    if (grab != r->grabbed) {
        SDL_SetWindowKeyboardGrab(r->window, grab);
        r->grabbed = grab;
    }
}

int clamp_motion(int v)
{
    return v < -MOTION_MAX ? -MOTION_MAX : v > MOTION_MAX ? MOTION_MAX : v;
}

// Whole steps out of an accumulator; the fraction and any excess stay.
int take(float *acc)
{
    // The cast cuts towards zero: 130.6 gives a step of 127 and leaves 3.6 for the next frame,
    // while -2.7 gives -2 and leaves -0.7. Slow motion thus adds up instead of getting lost.
    int step = clamp_motion(static_cast<int>(*acc));
    *acc -= static_cast<float>(step);
    return step;
}

// The step from the game's pointer to the host pointer's place in the view;
// at an edge it keeps pressing outwards so that the game reaches its limits.
int toward(int target, int pointer, int first, int last)
{
    // With first 0 and last 319, a target of 319 and a pointer at 300 gives 19; once the pointer
    // is at 319 the result stays 1.
    int d = target - pointer;
    if (target == first && d >= 0) return -1;
    if (target == last && d <= 0) return 1;
    return clamp_motion(d);
}

int frame_coordinate(float window_pos, int window_size, int pixel_size, int drawn_pos, int drawn_size, int view_pos,
                     int view_size)
{
    // Maps a window point to a view coordinate. Point 500 of 1000 on 2000 pixels is pixel 1000;
    // with the picture drawn from 100 and 1800 wide, a view of 300 starting at 10 gives 150 + 10 =
    // 160.
    float in_pixels = static_cast<float>(pixel_size) * window_pos / static_cast<float>(window_size);
    // Rounding down rather than towards zero keeps places left of the picture negative before the
    // view's start is added.
    int t = static_cast<int>(std::floor((in_pixels - static_cast<float>(drawn_pos)) * static_cast<float>(view_size) /
                                        static_cast<float>(drawn_size))) + view_pos;
    // The black bars count as the nearest edge, which is what lets toward press outwards there.
    return t < view_pos ? view_pos : t > view_pos + view_size - 1 ? view_pos + view_size - 1 : t;
}

void mouse_motion(WindowRun *r, int *dx, int *dy)
{
    *dx = *dy = 0;
    // Host motion must not disturb a script, so the steps stay zero.
    if (r->o->script) return;
    // A free mouse is followed by place: the game's pointer is steered to the host's. If the mouse
    // is captured, outside the window, or no pointer is found, the collected motion is sent
    // instead.
    if (!r->captured && r->mouse_in) {
        int px = 0, py = 0, ww = 0, wh = 0;
        SdlVideoRect v;
        SDL_GetWindowSize(r->window, &ww, &wh);
        if (denise_pointer(r->m, &px, &py) && ww > 0 && wh > 0 && sdl_video_rect(r->window, &v) == 0 && v.w > 0 &&
            v.h > 0) {
            int tx = frame_coordinate(r->mouse_x, ww, v.window_w, v.x, v.w, v.view_x, v.view_w);
            int ty = frame_coordinate(r->mouse_y, wh, v.window_h, v.y, v.h, v.view_y, v.view_h);
            *dx = toward(tx, px, v.view_x, v.view_x + v.view_w - 1);
            *dy = toward(ty, py, v.view_y, v.view_y + v.view_h - 1);
            // This motion is already covered by the place, and must not be sent again when the
            // other way takes over.
            r->acc_x = r->acc_y = 0;
            return;
        }
    }
    *dx = take(&r->acc_x);
    *dy = take(&r->acc_y);
}

// Callback for sdl_stereo_queue, with the SDL stream as its untyped argument. SDL counts in bytes,
// hence the multiplication.
void put_audio(void *stream, const PaulaFrame *frames, uint32_t count)
{
    SDL_PutAudioStreamData(static_cast<SDL_AudioStream *>(stream), frames, static_cast<int>(count * sizeof *frames));
}

// One frame of the game; while fast forwarding no sound is queued.
void run_machine(WindowRun *r, bool fast)
{
    Machine *m = r->m;
    int dx, dy;
    // All input is set before the frame runs, so the machine sees it in that same frame.
    mouse_motion(r, &dx, &dy);
    amiga_mouse(m, dx, dy, r->left, r->right);
    amiga_joystick(m, 1, static_cast<uint8_t>(sdl_bindings_joystick() | sdl_pad_joystick(1)));
    if (game_def.joysticks > 1) amiga_joystick(m, 0, sdl_pad_joystick(0));
    bool system_cursor = game_system_cursor(m) != 0;
    m->cursor_hide = system_cursor && !r->captured;
    // With the menu closed and no welcome note under the mouse, this is true in the same cases in
    // which host_cursor shows the cursor; change the two together.
    m->cursor_host = !r->captured && (!game_def.cursor_setting || system_cursor);
    if (r->o->script) {
        // -1 means go on; any other value is the exit code and ends the run before another frame
        // is executed.
        int step = sdl_script_step(r->o);
        if (step != -1) {
            r->stop = true;
            r->code = step;
            return;
        }
    }
    // Recorded after the script step and before the frame, with the very steps the machine was
    // given.
    r->record.frame(m, dx, dy);
    if (amiga_run_frame(m) != 0) {
        r->stop = true;
        r->code = 1;
        return;
    }
    sdl_flush_disks();
    // The mark ties this state to its place in the recording, so that a later rewind can cut the
    // recording there.
    r->ring.after_frame(m, r->record.mark());
    uint32_t count = 0;
    const PaulaFrame *ring = amiga_audio_out(m, &count);
    // Marks everything produced so far as read, so normal speed starts with fresh sound instead of
    // a backlog.
    if (fast) r->audio_read = count;
    else if (r->stream)
        sdl_stereo_queue(ring, count, &r->audio_read, sdl_setting(SDL_SETTING_STEREO), put_audio, r->stream);
}

// While Rewind is held: a step back every few host frames, the first at once.
void rewind_step(WindowRun *r)
{
    // Counts after testing, so tick 0 steps at once; with a step of 4 frames the next ones fall on
    // ticks 4 and 8.
    if (r->rewind_ticks++ % REWIND_STEP_FRAMES != 0) return;
    // Moves the read position to that of the restored state, so no sound is queued across the
    // jump.
    if (r->ring.step_back(r->m)) amiga_audio_out(r->m, &r->audio_read);
}

// Rewind let go: the game goes on from the state shown, and so does the
// recording.
void rewind_release(WindowRun *r)
{
    // Back to zero, which tells iteration that there is nothing left to release.
    r->rewind_ticks = 0;
    RecordMark mark;
    if (r->ring.release(&mark)) {
        // Drops what was recorded after the state shown, since the game now takes another course
        // from there.
        r->record.cut(mark);
        std::fprintf(stdout, "rewound to frame %u\n", amiga_counters(r->m).frames);
        std::fflush(stdout);
    }
    amiga_audio_out(r->m, &r->audio_read);
    r->deadline = SDL_GetTicksNS();
}

uint64_t refresh_ns(SDL_Window *window)
{
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    // SDL may return no mode, or a rate of 0 for unknown; the default also avoids dividing by
    // zero. 60 Hz gives about 16.7 ms.
    float hz = mode && mode->refresh_rate > 0 ? mode->refresh_rate : REFRESH_DEFAULT_HZ;
    return static_cast<uint64_t>(1e9f / hz);
}

void pace(WindowRun *r)
{
    // Early, it sleeps until the deadline. A little late, it returns at once and the next frames
    // catch up. Ten periods late or more, as after a suspend, the schedule restarts so that the
    // game does not race.
    uint64_t now = SDL_GetTicksNS();
    if (now < r->deadline) SDL_DelayNS(r->deadline - now);
    else if (now - r->deadline >= RESYNC_NS) r->deadline = now;
}

void iteration(WindowRun *r)
{
    test_drop(r);
    r->iterations++;
    SDL_Event e;
    while (SDL_PollEvent(&e)) event(r, e);
    // Waits until the queue is empty, so several disks given together lead to one boot.
    disk_changes(r);
    if (r->stop) return;
    if (sdl_menu_is_open()) {
        // Key releases go to the menu while it is open, so anything held at that moment has to be
        // let go here or it would stick.
        sdl_bindings_release();
        r->left = r->right = 0;
    }
    host_cursor(r);
    window_modes(r);
    const bool running = sdl_booted && !sdl_menu_is_open();
    const bool rewinding = running && sdl_bindings_held(sdl_command_rewind());
    const bool fast = running && !rewinding && sdl_bindings_held(sdl_command_fast_forward());
    // Opening the menu also ends running and so releases the rewind. It has to happen before the
    // next machine frame, so that the frame follows the cut in the recording.
    if (!rewinding && r->rewind_ticks) rewind_release(r);
    if (rewinding) {
        rewind_step(r);
        r->acc_x = r->acc_y = 0;
    } else if (running) {
        run_machine(r, fast);
        if (r->stop) return;
    } else {
        // Motion made over the menu must not move the game's pointer once it closes.
        r->acc_x = r->acc_y = 0;
    }
    r->record.tick(SDL_GetTicks());
    // Fast forward runs frames back to back and draws a picture at most once
    // per display refresh; pacing starts again from now when it ends.
    uint64_t now = SDL_GetTicksNS();
    if (fast && now < r->next_picture) {
        r->deadline = now;
        return;
    }
    // The menu is drawn over the picture, then both are shown together. This part also runs while
    // the game stands still, which keeps the menu alive.
    sdl_video_draw(r->window, r->m);
    r->deadline += SDL_FRAME_NS;
    sdl_menu_render(r->window);
    SDL_GL_SwapWindow(r->window);
    if (fast) {
        // A picture per refresh at most, and no more than an eighth of the
        // time spent drawing them (a software GL driver draws on the CPU
        // the game runs on).
        uint64_t drawn = SDL_GetTicksNS();
        uint64_t gap = refresh_ns(r->window), spent = drawn - now;
        // With a 16.7 ms refresh, drawing for 1 ms puts the next picture 15.7 ms after this one.
        // Drawing for 5 ms makes it 35 ms, so drawing takes 5 of every 40 ms.
        r->next_picture = drawn + (gap > 7 * spent ? gap - spent : 7 * spent);
        r->deadline = drawn;
        return;
    }
    pace(r);
}

}  // namespace

// Returns the run's code, -1 if the window or the first boot fails, or -2 if the settings cannot
// be loaded or the recording cannot be written.
int sdl_window_run(Machine *m, const RunOptions *o, const CliArgs *a)
{
    WindowRun run;
    run.m = m;
    run.o = o;
    WindowRun *r = &run;
    char path[SDL_PATH_MAX + 16];
    // Joined without a separator, so sdl_pref has to end in one.
    std::snprintf(path, sizeof path, "%ssettings.ini", sdl_pref);
    if (sdl_settings_load(path) != 0) return -2;
    sdl_settings_apply(m, !o->script);
    sdl_bindings_apply();
    // The command line's choices come after the settings file, so that they win over it.
    if (o->no_crt) sdl_setting_override(SDL_SETTING_CRT, 0);
    if (o->scale) sdl_scale_force(o->scale);

    if (o->record) {
        if (!r->record.open(o->record)) {
            std::fprintf(stderr, "cannot write %s\n", o->record);
            return -2;
        }
        recording = &r->record;
        // Set before any disk is offered, so inserts made through the disk code from then on reach
        // the recording.
        sdl_disks_on_insert(record_insert);
    }
    int failed = open_window(r);
    if (failed) {
        teardown(r);
        return -failed;
    }
    // Disks named on the command line are offered before the remembered ones.
    for (int i = 0; i < a->image_count; i++) sdl_disks_offer(a->images[i], 0, sdl_report_window);
    sdl_disks_offer_remembered(sdl_report_window);
    if (sdl_disks_ready()) {
        if (!boot(r)) {
            sdl_menu_refresh(sdl_booted);
            teardown(r);
            return -1;
        }
    } else {
        sdl_menu_show(1);
    }
    sdl_menu_refresh(sdl_booted);

    test_drop_setup(r);
    // Set-up may have taken long, so the schedule starts only now.
    r->deadline = SDL_GetTicksNS();
    while (!r->quit && !r->stop) iteration(r);
    // If the run ends with Rewind still held, the recording must be cut before it is closed.
    if (r->rewind_ticks) rewind_release(r);
    r->record.close();
    // The recorder lives in this function's frame, so neither the callback nor the pointer may
    // outlast it.
    sdl_disks_on_insert(nullptr);
    recording = nullptr;
    sdl_flush_disks();
    teardown(r);
    return r->code;
}
