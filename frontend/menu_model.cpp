// The menu's model and callbacks. The menu keeps no game logic: it shows
// what the disks, settings and bindings hold and hands the user's choices to
// them, or to the window run as action events.
#include "menu_model.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "amiga.h"
#include "bindings.h"
#include "desktop.h"
#include "disks.h"
#include "menu.h"
#include "menu_shared.h"
#include "settings.h"

// Holds the menu's single state and keeps its model current. The tick functions take the time as
// an argument and age the banner, the notes and the disk light. The refresh functions rebuild
// whole row lists as copies, so a change to disks, settings or bindings shows only after the
// matching refresh, which the callbacks run after their own changes. Requests for the window run
// leave through post_action, either at once or when a file dialog's answer reaches
// menu_dialog_done.
MenuState menu;

// ---------------------------------------------------------------------------
// Timing.

void menu_banner_tick(MenuState *s, uint64_t now)
{
    // The times are unsigned, so `now` must not lie before banner_time: the difference would wrap
    // and hide the banner at once.
    if (s->model.banner_on && now - s->banner_time >= MENU_BANNER_MS) s->model.banner_on = false;
}

bool menu_notes_tick(std::vector<NoteRow> *notes, uint64_t now)
{
    bool changed = false;
    // Newest first: the first one that has expired goes with every older one.
    for (size_t i = notes->size(); i-- > 0;) {
        NoteRow &n = (*notes)[i];
        // A note stamped later than `now` counts as age 0; a plain subtraction would wrap to a
        // huge age and expire it.
        uint64_t age = now > n.posted ? now - n.posted : 0;
        if (age >= MENU_NOTE_MS) {
            // This relies on the oldest-first order: entries 0 to i go in one erase, and the newer
            // ones behind them already got their opacity in earlier passes.
            notes->erase(notes->begin(), notes->begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return true;
        }
        // At age 75 the opacity is 75/150 = 0.5, from 150 to 3000 it is 1, and at 3250 it is
        // 250/500 = 0.5. The expiry test above keeps the last, unsigned subtraction from wrapping.
        float opacity = age < MENU_NOTE_IN_MS     ? static_cast<float>(age) / MENU_NOTE_IN_MS
                        : age <= MENU_NOTE_FULL_MS ? 1.0f
                                                   : static_cast<float>(MENU_NOTE_MS - age) / (MENU_NOTE_MS - MENU_NOTE_FULL_MS);
        if (opacity != n.opacity) {
            n.opacity = opacity;
            changed = true;
        }
    }
    return changed;
}

// Any difference counts as an access, even a lower count after a restart from zero. Each change
// starts the 500 ms again: with the last one at 2000, the light goes out at 2500.
void menu_light_tick(MenuState *s, uint32_t accesses, uint64_t now)
{
    if (accesses != s->light_count) {
        s->light_count = accesses;
        s->light_time = now;
        s->model.disk_light = true;
    } else if (s->model.disk_light && now - s->light_time >= MENU_LIGHT_MS) {
        s->model.disk_light = false;
    }
}

// With a display scale of 2.5, a 1200 pixel window gives 1200/600 = 2, so 2 is used; an 1800 pixel
// window would allow 3, so 2.5 stays.
float menu_dp_ratio(float display_scale, int pixel_width)
{
    float fit = static_cast<float>(pixel_width) / MENU_PANEL_DP;
    return fit < display_scale ? fit : display_scale;
}

// The result depends on the model being filled: hacks come from menu_options_refresh and the
// controls flag from menu_constants.
std::vector<std::string> menu_nav_pages(const MenuModel &model)
{
    std::vector<std::string> pages = {"about", "disks"};
    if (!model.hacks.empty()) pages.push_back("hacks");
    if (model.controls) pages.push_back("controls");
    pages.push_back("settings");
    return pages;
}

// ---------------------------------------------------------------------------
// Refreshing.

namespace {

// The search resumes behind the inserted value, so a value that contains the key is not expanded
// again. The key must not be empty, as it would match without end.
void replace_all(std::string *text, const char *key, const std::string &value)
{
    size_t length = std::strlen(key);
    for (size_t at = 0; (at = text->find(key, at)) != std::string::npos; at += value.size())
        text->replace(at, length, value);
}

std::string filled(const char *text, const MenuModel &model)
{
    std::string out = text ? text : "";
    replace_all(&out, "{{title}}", model.title);
    replace_all(&out, "{{menu_key}}", model.menu_key);
    return out;
}

std::vector<PageItem> page_items(const MenuState *s, const char *name)
{
    std::vector<PageItem> items;
    const GameMenuPage *page = menu_page(s->pages, name);
    if (!page) return items;
    for (uint32_t i = 0; i < page->item_count; i++) {
        const GameMenuItem &it = page->items[i];
        if (it.when == GAME_MENU_IF_STATE_KEYS && !s->model.state_keys) continue;
        if (it.when == GAME_MENU_IF_JOYSTICK && !s->model.joystick) continue;
        items.push_back(PageItem{it.kind, filled(it.text, s->model), filled(it.action, s->model)});
    }
    return items;
}

// The count is compared while still unsigned, so a huge one is capped before the cast to int could
// turn it negative.
int role_count(const GameDef *def)
{
    return def->disk_count < static_cast<uint32_t>(SDL_ROLE_MAX) ? static_cast<int>(def->disk_count) : SDL_ROLE_MAX;
}

// Without a settings table the count is 0 whatever setting_count says, because
// menu_options_refresh dereferences the table's entries.
int hack_count(const GameDef *def)
{
    if (!def->settings) return 0;
    return def->setting_count < static_cast<uint32_t>(AMIGA_HACKS_MAX) ? static_cast<int>(def->setting_count)
                                                                       : AMIGA_HACKS_MAX;
}

bool names_role(const int32_t drives[GAME_DRIVES], int role)
{
    for (int d = 0; d < GAME_DRIVES; d++)
        if (drives[d] == role) return true;
    return false;
}

const char *quality_state(int quality)
{
    return quality == 3 ? "verified dump" : quality == 2 ? "known dump" : "unknown dump";
}

std::string role_label(const GameDef *def, int role)
{
    const GameDisk *disk = game_disk(def, role);
    return disk ? disk->label : "empty";
}

// The choices end at a null pointer, and a null list gives none. The status stays empty for the
// caller to fill in.
OptionRow option_row(const GameSetting &g, int value)
{
    OptionRow row;
    row.id = g.key;
    row.label = g.label;
    row.hint = g.help ? g.help : "";
    row.type = g.kind == GAME_SETTING_CHOICE ? "choice" : "bool";
    row.value = value;
    for (const char *const *c = g.choices; c && *c; c++) row.choices.push_back(*c);
    return row;
}

}  // namespace

void menu_constants(MenuState *s)
{
    MenuModel &m = s->model;
    const GameDef *def = s->def;
    m.title = def->title;
    m.menu_key = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl_menu_key()));
    m.state_keys = !def->game_fkeys;
    m.desktop_offered = sdl_desktop_offered() != 0;
    m.desktop_installed = m.desktop_offered && sdl_desktop_installed() != 0;
    m.controls = sdl_commands_end() > sdl_commands_first();
    m.joystick = def->joysticks >= 1;
    m.two_joysticks = def->joysticks >= 2;
    // The pages must come after the title, menu key, state_keys and joystick values above:
    // page_items reads them to fill placeholders and to drop conditional items.
    m.about = page_items(s, "about");
    m.welcome = page_items(s, "welcome");
    const char *welcome = sdl_settings_get("welcome");
    // The welcome panel shows unless the stored value is exactly "0", which welcome_close writes;
    // a setting that was never stored counts as on.
    m.welcome_on = !(welcome && std::strcmp(welcome, "0") == 0);
}

void menu_disks_refresh(MenuState *s)
{
    MenuModel &m = s->model;
    const GameDef *def = s->def;
    m.disks.clear();
    for (int r = 0; r < role_count(def); r++) {
        const SdlRole &role = sdl_roles[r];
        DiskRow row;
        row.label = def->disks[r].label;
        row.writable = def->disks[r].writable != 0;
        // The first match wins: a writable disk is never called missing, even without data, and a
        // role named in both drive lists counts as needed to start.
        if (row.writable) row.state = "writable";
        else if (role.data) row.state = quality_state(role.quality);
        else if (names_role(def->drives, r)) row.state = "missing, needed to start";
        else if (def->drives_optional && names_role(*def->drives_optional, r)) row.state = "missing, optional";
        else row.state = "missing, needed later";
        if (role.data) row.source = role.path;
        m.disks.push_back(row);
    }
    int32_t boot[GAME_DRIVES];
    sdl_disks_boot_drives(boot);
    m.drives.clear();
    for (uint32_t d = 0; d < def->drive_count && d < static_cast<uint32_t>(GAME_DRIVES); d++) {
        DriveRow row;
        row.name = "DF" + std::to_string(d);
        // Before the game runs, the row shows what the boot would put in the drive; afterwards it
        // shows what the machine reports.
        row.role = m.booted && s->machine ? amiga_drive_role(s->machine, static_cast<int>(d)) : boot[d];
        row.disk = role_label(def, row.role);
        m.drives.push_back(row);
    }
    m.drive_choices.clear();
    for (int r = 0; r < role_count(def); r++)
        if (s->machine && amiga_has_image(s->machine, r)) m.drive_choices.push_back(DriveChoice{def->disks[r].label, r});
    // "Empty" is added unconditionally, so the list has an entry even without a machine or images.
    m.drive_choices.push_back(DriveChoice{"Empty", -1});
}

void menu_options_refresh(MenuState *s)
{
    MenuModel &m = s->model;
    m.settings.clear();
    for (int i = 0; i < SDL_SETTING_COUNT; i++) {
        // A scale forced on the command line marks no choice until one is made.
        int value = i == SDL_SETTING_SCALE && sdl_scale_forced() ? -1 : sdl_setting(i);
        m.settings.push_back(option_row(sdl_settings[i], value));
    }
    m.hacks.clear();
    for (int i = 0; i < hack_count(s->def); i++) {
        const Machine *machine = s->machine;
        OptionRow row = option_row(*s->def->settings[i], machine ? static_cast<int>(sdl_hack_value(machine, i)) : 0);
        // Without a machine every hack reads as value 0 and idle.
        uint8_t state = machine ? machine->hack_state[i] : GAME_HACK_IDLE;
        row.status = state == GAME_HACK_ACTIVE ? "active" : state == GAME_HACK_MISMATCH ? "mismatch" : "idle";
        m.hacks.push_back(row);
    }
}

// Row 0 is the command sdl_commands_first(), and later rows follow in command order. A command
// without bindings still gets its row, with no keys.
void menu_controls_refresh(MenuState *s)
{
    MenuModel &m = s->model;
    m.commands.clear();
    for (int c = sdl_commands_first(); c < sdl_commands_end(); c++) {
        CommandRow row;
        row.label = sdl_command_label(c);
        row.pad = sdl_command_pad(c) != 0;
        for (int i = 0; i < sdl_bindings_count(); i++) {
            const SdlBinding *b = sdl_bindings_get(i);
            if (!b || b->command != c) continue;
            char name[128];
            sdl_bindings_name(b->code, name, sizeof name);
            row.keys.push_back(KeyChip{name, b->code});
        }
        m.commands.push_back(row);
    }
}

// ---------------------------------------------------------------------------
// Action events and file dialogs.

namespace {

void post_action(int code, const char *path, int role)
{
    if (!sdl_menu_action_event) return;
    SDL_Event e{};
    e.type = sdl_menu_action_event;
    e.user.code = code;
    // The path is copied because the dialog's string need not outlive its callback. Once the push
    // succeeds, the copy belongs to whoever handles the event; it is freed here only when the push
    // fails.
    e.user.data1 = path ? SDL_strdup(path) : nullptr;
    e.user.data2 = reinterpret_cast<void *>(static_cast<intptr_t>(role));
    if (!SDL_PushEvent(&e)) SDL_free(e.user.data1);
}

// Packs both numbers into the pointer itself, so nothing needs freeing. The code must fit in 8
// bits, and the added 1 turns role -1 into 0. Code 1 with role 2 gives 3 * 256 + 1 = 769, which
// menu_dialog_done splits back into 1 and 3 - 1 = 2.
void *dialog_request(int code, int role)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>((role + 1) << 8 | code));
}

// The filters have static lifetime because SDL may still read them after the call that opens the
// dialog has returned.
const SDL_DialogFileFilter DISK_FILTER[] = {{"Amiga disk images", "adf;adz;gz;zip"}};
const SDL_DialogFileFilter IMPORT_FILTER[] = {{"Amiga disk images", "adf"}};
const SDL_DialogFileFilter STATE_FILTER[] = {{"Embercove states", "sav"}};

// Tests only: EMBERCOVE_TEST_DIALOG=FILE answers every file dialog with the
// lines of FILE, read when the dialog opens, as the chosen files in that
// order; an empty file is a cancelled dialog and a first line starting with
// "!" a dialog that failed with the rest of that line as SDL's error. A
// display server without a dialog service cannot show SDL's dialogs.
bool test_dialog(void *request)
{
    const char *path = SDL_getenv("EMBERCOVE_TEST_DIALOG");
    if (!path) return false;
    size_t size = 0;
    char *text = static_cast<char *>(SDL_LoadFile(path, &size));
    std::vector<std::string> lines;
    // Blank lines are skipped, so lines[0][0] below always exists. A file that cannot be loaded
    // leaves no lines and acts as a cancelled dialog.
    for (size_t at = 0; text && at < size;) {
        size_t end = at;
        while (end < size && text[end] != '\n') end++;
        if (end > at) lines.emplace_back(text + at, end - at);
        at = end + 1;
    }
    SDL_free(text);
    if (!lines.empty() && lines[0][0] == '!') {
        SDL_SetError("%s", lines[0].c_str() + 1);
        menu_dialog_done(request, nullptr, -1);
        return true;
    }
    // These pointers borrow from `lines`, which works because menu_dialog_done runs to its end
    // here and post_action copies each path.
    std::vector<const char *> files;
    for (const std::string &l : lines) files.push_back(l.c_str());
    files.push_back(nullptr);
    menu_dialog_done(request, files.data(), -1);
    return true;
}

// Returns without waiting for a choice when SDL shows the dialog; the answer arrives later in
// menu_dialog_done.
void open_dialog(const SDL_DialogFileFilter *filter, bool many, int code, int role)
{
    void *request = dialog_request(code, role);
    if (test_dialog(request)) return;
    SDL_ShowOpenFileDialog(menu_dialog_done, request, menu.window, filter, 1, nullptr, many);
}

void save_dialog(const SDL_DialogFileFilter *filter, int code)
{
    void *request = dialog_request(code, -1);
    if (test_dialog(request)) return;
    SDL_ShowSaveFileDialog(menu_dialog_done, request, menu.window, filter, 1, nullptr);
}

// A drive change: standard output and a note.
void insert_report(const char *text)
{
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
    sdl_menu_notify(text, 0);
}

}  // namespace

// SDL may call this from another thread, so it only posts events and leaves the menu's state
// alone. A null list is an error, while a cancelled dialog gives an empty list and posts nothing.
void menu_dialog_done(void *userdata, const char *const *files, int)
{
    intptr_t request = reinterpret_cast<intptr_t>(userdata);
    int code = static_cast<int>(request & 0xFF), role = static_cast<int>(request >> 8) - 1;
    if (!files) {
        std::fprintf(stderr, "file dialog: %s\n", SDL_GetError());
        return;
    }
    for (const char *const *f = files; *f; f++) post_action(code, *f, role);
}

// ---------------------------------------------------------------------------
// Callbacks.

namespace menu_event {

void desktop(const char *what)
{
    char message[1200];
    if (std::strcmp(what, "add") == 0) sdl_desktop_install(message, sizeof message);
    else sdl_desktop_remove(message, sizeof message);
    // The installed state is asked for again, so a failed install or removal still shows the true
    // state.
    menu.model.desktop_installed = sdl_desktop_installed() != 0;
    menu.model.desktop_note = message;
}

void open_disk() { open_dialog(DISK_FILTER, true, SDL_MENU_OPEN_DISK, -1); }
void import_disk(int role) { open_dialog(IMPORT_FILTER, false, SDL_MENU_IMPORT_DISK, role); }
// Saving without a path uses the same action code as state_save_as; the null data1 tells the two
// apart.
void state_save() { post_action(SDL_MENU_SAVE_STATE, nullptr, -1); }
void state_load() { post_action(SDL_MENU_LOAD_STATE, nullptr, -1); }
void state_save_as() { save_dialog(STATE_FILTER, SDL_MENU_SAVE_STATE); }
void state_load_from() { open_dialog(STATE_FILTER, false, SDL_MENU_LOAD_STATE, -1); }
void reset() { post_action(SDL_MENU_RESET, nullptr, -1); }

void quit()
{
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&e);
}

// A command still waiting for a key is cancelled, so that a key pressed on the new page is not
// bound to it.
void show_page(const char *page)
{
    menu.model.page = page;
    menu.model.binding = -1;
    menu.scroll_top = true;
}

void close()
{
    menu.model.open = false;
    menu.model.binding = -1;
}

// The panel closes for this run in any case; the choice is stored only if the user asked to
// remember it, and the file is saved only if the setting was accepted.
void welcome_close()
{
    menu.model.welcome_on = false;
    if (menu.model.welcome_remember && sdl_settings_set("welcome", "0")) sdl_settings_save();
}

// Any kind other than "hack" is taken as a front-end setting.
void choose(const char *kind, int index, int value)
{
    sdl_settings_choose(menu.machine, std::strcmp(kind, "hack") == 0, index, value);
    menu_options_refresh(&menu);
}

void insert(int drive, int role)
{
    sdl_disks_insert(menu.machine, drive, role, insert_report);
    menu_disks_refresh(&menu);
}

// Takes a row of model.commands, not a command number; -1 means that none is waiting.
void bind_key(int row) { menu.model.binding = row; }

void unbind_key(int code)
{
    sdl_bindings_remove(code);
    menu_controls_refresh(&menu);
}

void bind_defaults()
{
    sdl_bindings_reset();
    menu_controls_refresh(&menu);
}

}  // namespace menu_event
