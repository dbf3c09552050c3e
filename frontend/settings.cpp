// The settings file. Lines are "key=value"; blanks are never trimmed, so the
// file reads back exactly as it was written.
#include "settings.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "amiga.h"
#include "disks.h"

// Keeps a fixed table of key/value strings in memory, fills it from a text file and writes it
// back, and turns its strings into numbers for the front end and the machine. The table holds what
// the file says, while sdl_setting_values holds what is in force, so an override can differ from
// the stored text. Loading comes first, as it sets the path that saving uses; applying then copies
// table values into the current values and the hacks. A choice goes the other way: it changes the
// value in force, stores its text and saves if the table changed.
SdlSettingEntry settings_table[SDL_SETTINGS_MAX];
int settings_count;
char settings_path[1100];

// The position of a string is the setting's numeric value, so the order must match the
// SDL_SETTING_* notes in the header. The null ends the list for choice_count.
const char *const sdl_scale_choices[3] = {"integer", "float", nullptr};
const char *const sdl_stereo_choices[3] = {"original", "modern", nullptr};

// Indexed by the SDL_SETTING_* constants, so rows must stay in that order. The number after the
// kind is the default: 1 for scale means "float", 1 for stereo means "modern".
const GameSetting sdl_settings[SDL_SETTING_COUNT] = {
    {"mouse_capture", "Capture the mouse",
     "Off: the system cursor moves the game's pointer and can leave the window.", GAME_SETTING_ONOFF, 0, nullptr},
    {"scale", "Scale",
     "integer: the largest whole multiple of the Amiga screen that fits the window. float: the screen fills the "
     "window as far as its shape allows.",
     GAME_SETTING_CHOICE, 1, sdl_scale_choices},
    {"fullscreen", "Fullscreen",
     "On: the window fills its display, borderless, without changing the video mode. Alt+Enter switches it too.",
     GAME_SETTING_ONOFF, 0, nullptr},
    {"crt", "CRT screen",
     "On: the picture looks as on a curved CRT monitor, with scanlines, a shadow mask and glow (crt-vale, by Orrin "
     "Vale). Screenshots stay plain.",
     GAME_SETTING_ONOFF, 0, nullptr},
    {"stereo", "Stereo",
     "original: channels 0 and 3 play only on the left, 1 and 2 only on the right, as on the Amiga. modern: each "
     "side also hears the other's sound, softer and a fraction of a millisecond later, as from two speakers.",
     GAME_SETTING_CHOICE, 1, sdl_stereo_choices},
};

namespace {

int sdl_setting_values[SDL_SETTING_COUNT];
bool sdl_setting_ready;
// Held apart from the scale setting so that a forced multiple never reaches the file; 0 means
// none.
int sdl_scale_n;

// Fills the values on first use. Without it a setting read before any apply would be 0, which for
// scale is "integer" and not its default. The flag keeps a later call from undoing overrides or
// applied values.
void setting_defaults()
{
    if (sdl_setting_ready) return;
    for (int i = 0; i < SDL_SETTING_COUNT; i++) sdl_setting_values[i] = static_cast<int>(sdl_settings[i].default_value);
    sdl_setting_ready = true;
}

int choice_count(const GameSetting *row)
{
    // Any other kind counts as on/off, with the values 0 and 1.
    if (row->kind != GAME_SETTING_CHOICE) return 2;
    int n = 0;
    while (row->choices && row->choices[n]) n++;
    return n;
}

// The string a row's value is written as.
const char *value_text(const GameSetting *row, int value)
{
    if (row->kind == GAME_SETTING_CHOICE) return row->choices[value];
    return value ? "1" : "0";
}

// A row's value from the table: its default when the key is absent or its
// value is not one the row knows (that value stays in the table).
int setting_read(const GameSetting *row, const char *key)
{
    // The text is compared with what each value would be written as, so reading and writing cannot
    // drift apart. For scale, "float" matches at i = 1; "Float" or "1" matches nothing and gives
    // the default.
    const char *v = sdl_settings_get(key);
    if (!v) return static_cast<int>(row->default_value);
    for (int i = 0; i < choice_count(row); i++)
        if (std::strcmp(v, value_text(row, i)) == 0) return i;
    std::fprintf(stderr, "settings.ini: ignoring %s=%s\n", key, v);
    return static_cast<int>(row->default_value);
}

// The prefix keeps a hack from sharing a key with a front-end setting: a hack called "scale" is
// stored as "hack.scale". It takes five of the 63 characters.
void hack_key(const GameHack *hack, char key[SDL_SETTING_KEY_MAX + 1])
{
    std::snprintf(key, SDL_SETTING_KEY_MAX + 1, "hack.%s", hack->key);
}

int hack_count(const GameDef *def)
{
    // Capped at AMIGA_HACKS_MAX, the bound sdl_hack_value also uses for the machine's hack_value
    // array.
    return def->settings ? static_cast<int>(def->setting_count < AMIGA_HACKS_MAX ? def->setting_count : AMIGA_HACKS_MAX)
                         : 0;
}

}  // namespace

int sdl_settings_load(const char *path)
{
    settings_count = 0;
    // snprintf returns the length the whole path needs, so a result of at least the buffer's size
    // means it was cut. The path is then emptied, which makes later saves fail instead of writing
    // to a shortened name.
    if (std::snprintf(settings_path, sizeof settings_path, "%s", path) >= static_cast<int>(sizeof settings_path)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, "path too long");
        settings_path[0] = 0;
        return -1;
    }
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path, &info)) return 0;  // a fresh start
    size_t size = 0;
    char *text = static_cast<char *>(SDL_LoadFile(path, &size));
    if (!text) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, SDL_GetError());
        return -1;
    }
    char key[SDL_SETTING_KEY_MAX + 1];
    char value[SDL_SETTING_VALUE_MAX + 1];
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && text[end] != '\n') end++;
        size_t len = end - at;
        // Only a carriage return right before a line feed is dropped; one at the end of a last
        // line without a line feed stays.
        if (end < size && len > 0 && text[end - 1] == '\r') len--;  // CRLF
        const char *line = text + at;
        // Steps over the line feed. After a last line without one, this lies past size and ends
        // the loop.
        at = end + 1;
        if (len == 0 || line[0] == '#') continue;
        const char *eq = static_cast<const char *>(std::memchr(line, '=', len));
        // A line without "=" or with nothing before it is skipped. The first "=" splits, so
        // "a=b=c" gives key "a" and value "b=c".
        if (!eq || eq == line) continue;
        // For "scale=float" len is 11, klen 5 and vlen 11 - 5 - 1 = 5. Longer parts are cut to the
        // buffers here, whereas sdl_settings_set refuses them.
        size_t klen = static_cast<size_t>(eq - line), vlen = len - klen - 1;
        if (klen > SDL_SETTING_KEY_MAX) klen = SDL_SETTING_KEY_MAX;
        if (vlen > SDL_SETTING_VALUE_MAX) vlen = SDL_SETTING_VALUE_MAX;
        std::memcpy(key, line, klen);
        key[klen] = 0;
        std::memcpy(value, eq + 1, vlen);
        value[vlen] = 0;
        // Going through the setter applies its checks to the file as well, and a key given twice
        // keeps its first place but takes the later value.
        sdl_settings_set(key, value);
    }
    SDL_free(text);
    return 0;
}

int sdl_settings_save()
{
    // 64 keys of at most 63 + 1,023 characters plus "=" and a line feed.
    static char text[SDL_SETTINGS_MAX * (SDL_SETTING_KEY_MAX + SDL_SETTING_VALUE_MAX + 2)];
    size_t used = 0;
    for (int i = 0; i < settings_count; i++) {
        int n = std::snprintf(text + used, sizeof text - used, "%s=%s\n", settings_table[i].key,
                              settings_table[i].value);
        used += static_cast<size_t>(n);
    }
    // An empty path means no load has succeeded in setting one, so there is nowhere to write.
    if (!settings_path[0] ||
        sdl_write_file_atomic(settings_path, reinterpret_cast<const uint8_t *>(text), used) != 0) {
        std::fprintf(stderr, "cannot write %s\n", settings_path);
        return -1;
    }
    return 0;
}

// The pointer leads into the table itself: a later set of the same key changes the text behind it,
// and a load may replace it.
const char *sdl_settings_get(const char *key)
{
    for (int i = 0; i < settings_count; i++)
        if (std::strcmp(settings_table[i].key, key) == 0) return settings_table[i].value;
    return nullptr;
}

int sdl_settings_set(const char *key, const char *value)
{
    // A key or value that would not read back as itself is not stored: a line
    // feed would start a new line (a path could otherwise inject keys), an
    // "=" would move the split, a "#" would make a comment, and a carriage
    // return at the end of a value would be taken for a CRLF line end.
    size_t klen = std::strlen(key), vlen = std::strlen(value);
    if (klen == 0 || klen > SDL_SETTING_KEY_MAX || key[0] == '#' || std::strpbrk(key, "=\n") ||
        vlen > SDL_SETTING_VALUE_MAX || std::strchr(value, '\n') || (vlen > 0 && value[vlen - 1] == '\r'))
        return 0;
    for (int i = 0; i < settings_count; i++) {
        if (std::strcmp(settings_table[i].key, key) != 0) continue;
        if (std::strcmp(settings_table[i].value, value) == 0) return 0;
        // The extra byte copies the terminator; vlen was checked above, so it fits.
        std::memcpy(settings_table[i].value, value, vlen + 1);
        return 1;
    }
    if (settings_count == SDL_SETTINGS_MAX) {
        std::fprintf(stderr, "settings.ini: more than %d keys\n", SDL_SETTINGS_MAX);
        return 0;
    }
    SdlSettingEntry *e = &settings_table[settings_count++];
    std::memcpy(e->key, key, klen + 1);
    std::memcpy(e->value, value, vlen + 1);
    return 1;
}

int sdl_setting(int index)
{
    setting_defaults();
    return index >= 0 && index < SDL_SETTING_COUNT ? sdl_setting_values[index] : 0;
}

// An override lasts until the next apply or choice for that setting, as both write the same array.
void sdl_setting_override(int index, int value)
{
    setting_defaults();
    if (index >= 0 && index < SDL_SETTING_COUNT) sdl_setting_values[index] = value;
}

void sdl_scale_force(int n) { sdl_scale_n = n; }

int sdl_scale_forced() { return sdl_scale_n; }

void sdl_settings_apply(Machine *m, int hacks_allowed) { sdl_settings_apply_def(&game_def, m, hacks_allowed); }

void sdl_settings_apply_def(const GameDef *def, Machine *m, int hacks_allowed)
{
    // Needed although each value is overwritten next: it sets the ready flag, without which the
    // next sdl_setting call would put the defaults back.
    setting_defaults();
    for (int i = 0; i < SDL_SETTING_COUNT; i++) sdl_setting_values[i] = setting_read(&sdl_settings[i], sdl_settings[i].key);
    // Without permission the machine's hacks are left as they are, not reset.
    if (!hacks_allowed) return;
    char key[SDL_SETTING_KEY_MAX + 1];
    for (int i = 0; i < hack_count(def); i++) {
        hack_key(def->settings[i], key);
        game_hack_set_def(def, m, i, static_cast<uint32_t>(setting_read(def->settings[i], key)));
    }
}

void sdl_settings_choose(Machine *m, int is_hack, int row, int value)
{
    sdl_settings_choose_def(&game_def, m, is_hack, row, value);
}

void sdl_settings_choose_def(const GameDef *def, Machine *m, int is_hack, int row, int value)
{
    setting_defaults();
    // Both range checks come before anything changes, since row and value index arrays below.
    if (row < 0 || row >= (is_hack ? hack_count(def) : SDL_SETTING_COUNT)) return;
    const GameSetting *setting = is_hack ? def->settings[row] : &sdl_settings[row];
    if (value < 0 || value >= choice_count(setting)) return;
    char key[SDL_SETTING_KEY_MAX + 1];
    if (is_hack) {
        // The hack is set first, and a refusal returns before the table is touched, so the file
        // never records a value the machine did not take.
        if (game_hack_set_def(def, m, row, static_cast<uint32_t>(value)) != 0) return;
        hack_key(def->settings[row], key);
    } else {
        sdl_setting_values[row] = value;
        // A forced multiple would otherwise override the choice and the menu would seem to do
        // nothing.
        if (row == SDL_SETTING_SCALE) sdl_scale_n = 0;
        std::snprintf(key, sizeof key, "%s", setting->key);
    }
    // Choosing scale value 0 stores "scale=integer". If the table already says so, nothing is
    // written, even when an override had changed the value in force.
    if (sdl_settings_set(key, value_text(setting, value))) sdl_settings_save();
}

uint32_t sdl_hack_value(const Machine *m, int index)
{
    return index >= 0 && index < AMIGA_HACKS_MAX ? m->hack_value[index] : 0;
}
