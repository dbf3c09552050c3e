// The bindings table and the keyboard translation.
#include "bindings.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "settings.h"

// Maps host key and gamepad button codes to command numbers through one flat table of pairs, and
// keeps that table in step with the settings. sdl_bindings_apply fills it from the stored text;
// any other entry point that finds it unbuilt fills it with the defaults instead. Edits change the
// table and then write it back as text. Key events set flags per scancode, and the joystick bits
// and held commands are worked out from table and flags on each query, while gamepad buttons are
// polled. Keys meant for the Amiga go through two separate lookups, one for game commands and one
// fixed.
const char *const bind_ids[SDL_JOY_COMMANDS] = {"joy_up", "joy_down", "joy_left", "joy_right", "joy_fire", "joy_fire2"};
const char *const bind_labels[SDL_JOY_COMMANDS] = {"Joystick up",    "Joystick down", "Joystick left",
                                                   "Joystick right", "Joystick fire", "Joystick button 2"};
const uint8_t bind_joy[SDL_JOY_COMMANDS] = {1, 2, 4, 8, 16, 32};
SdlBinding bind_table[SDL_BIND_MAX];
int bind_count = -1;
// Indexed by scancode, so only codes that pass is_key may be used here. Keys of the window
// commands set their flag here too.
uint8_t bind_held[SDL_BIND_KEYS];

namespace {

const GameDef *bind_def = &game_def;

constexpr int CMD_UP = 0, CMD_DOWN = 1, CMD_LEFT = 2, CMD_RIGHT = 3, CMD_FIRE = 4, CMD_FIRE2 = 5;
constexpr int CODE_TEXT_MAX = 31;  // characters of an item's code part

const SdlBinding key_defaults[] = {
    {SDL_SCANCODE_UP, CMD_UP},         {SDL_SCANCODE_DOWN, CMD_DOWN},   {SDL_SCANCODE_LEFT, CMD_LEFT},
    {SDL_SCANCODE_RIGHT, CMD_RIGHT},   {SDL_SCANCODE_RCTRL, CMD_FIRE},  {SDL_SCANCODE_LCTRL, CMD_FIRE},
    {SDL_SCANCODE_SPACE, CMD_FIRE2},
};
// The window's commands: ids, labels and default keys, which have no Amiga
// translation.
const char *const window_ids[SDL_WINDOW_COMMANDS] = {"fast_forward", "rewind"};
const char *const window_labels[SDL_WINDOW_COMMANDS] = {"Fast forward", "Rewind"};
const int window_keys[SDL_WINDOW_COMMANDS] = {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_PAGEUP};

const SdlBinding pad_defaults[] = {
    {SDL_BIND_BUTTON + SDL_GAMEPAD_BUTTON_SOUTH, CMD_FIRE},
    {SDL_BIND_BUTTON + SDL_GAMEPAD_BUTTON_EAST, CMD_FIRE2},
    {SDL_BIND_BUTTON + SDL_GAMEPAD_BUTTON_WEST, CMD_FIRE},
    {SDL_BIND_BUTTON + SDL_GAMEPAD_BUTTON_NORTH, CMD_FIRE},
};

// Amiga key codes of A to Z.
const uint8_t letters[26] = {0x20, 0x35, 0x33, 0x22, 0x12, 0x23, 0x24, 0x25, 0x17, 0x26, 0x27, 0x28, 0x37,
                             0x36, 0x18, 0x19, 0x10, 0x13, 0x21, 0x14, 0x16, 0x34, 0x11, 0x32, 0x15, 0x31};

bool uses_joystick()
{
    return bind_def->joysticks > 0;
}

bool is_key(int code)
{
    return code >= 1 && code < SDL_BIND_KEYS;
}

bool is_joystick_command(int command)
{
    return command >= 0 && command < SDL_JOY_COMMANDS;
}

// Window commands sit behind the game's, so their numbers depend on the current game: with 3 game
// commands, those are 6 to 8, fast forward is 9, rewind 10 and sdl_commands_end gives 11.
int window_first()
{
    return SDL_JOY_COMMANDS + static_cast<int>(bind_def->command_count);
}

bool is_window_command(int command)
{
    return command >= window_first() && command < window_first() + SDL_WINDOW_COMMANDS;
}

// Returns the table index of a code, or -1. Codes are unique in the table, so the first hit is the
// only one.
int find(int code)
{
    for (int i = 0; i < bind_count; i++)
        if (bind_table[i].code == code) return i;
    return -1;
}

// The checks of a pair, whatever the table holds.
bool allowed(int code, int command)
{
    // This also turns away the -1 that command_of gives for an unknown id, and the joystick
    // commands when the game has no joystick.
    if (command < sdl_commands_first() || command >= sdl_commands_end()) return false;
    if (is_key(code)) return true;
    // Buttons may carry joystick commands only; keys may carry any command in range.
    return sdl_bindings_pad_button(code - SDL_BIND_BUTTON) && is_joystick_command(command);
}

void append(int code, int command)
{
    // A code that is already bound is skipped, so the earlier entry wins and the order of the
    // append calls sets the priority.
    if (bind_count < SDL_BIND_MAX && find(code) < 0) bind_table[bind_count++] = SdlBinding{code, command};
}

void key_defaults_in()
{
    if (uses_joystick())
        for (const SdlBinding &b : key_defaults) append(b.code, b.command);
    // A game default on a key the joystick already took is dropped by append. The is_key test
    // keeps values of 512 and above out of the button range.
    for (uint32_t c = 0; c < bind_def->command_count; c++)
        for (uint16_t key : bind_def->commands[c].default_keys)
            if (key != 0 && is_key(key)) append(key, SDL_JOY_COMMANDS + static_cast<int>(c));
    // Window keys come last: if a game command already uses Page Down by default, fast forward
    // gets no default key.
    for (int w = 0; w < SDL_WINDOW_COMMANDS; w++) append(window_keys[w], window_first() + w);
}

void pad_defaults_in()
{
    if (!uses_joystick()) return;
    for (const SdlBinding &b : pad_defaults) append(b.code, b.command);
}

// The command must lie between sdl_commands_first and sdl_commands_end, since the last line
// indexes the game's commands with whatever the first two tests let through.
const char *command_id(int command)
{
    if (command < SDL_JOY_COMMANDS) return bind_ids[command];
    if (is_window_command(command)) return window_ids[command - window_first()];
    return bind_def->commands[command - SDL_JOY_COMMANDS].id;
}

int command_of(const char *id, size_t length)
{
    for (int c = sdl_commands_first(); c < sdl_commands_end(); c++) {
        const char *name = command_id(c);
        // The id in the settings text ends at a space, not at a null, so the lengths are compared
        // first; otherwise "joy_fire" would match the start of "joy_fire2".
        if (std::strlen(name) == length && std::strncmp(name, id, length) == 0) return c;
    }
    return -1;
}

// A `bind` code: a whole decimal number; anything else gives 0, which no check passes.
int key_code(const char *text)
{
    if (*text < '0' || *text > '9') return 0;
    int value = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Checking after every digit keeps the value at 511 or less before the next
        // multiplication, so a long run of digits cannot overflow.
        if (value >= SDL_BIND_KEYS) return 0;
    }
    return value;
}

int button_code(const char *text)
{
    // SDL gives -1 for an unknown name, which makes the code 511. That is in the key range, so
    // read_items rejects it for a pad item.
    return SDL_BIND_BUTTON + static_cast<int>(SDL_GetGamepadButtonFromString(text));
}

// Reads one kind's items onto the table; false at the first bad item.
bool read_items(const char *value, bool pad)
{
    // Items are "code:id" pairs separated by spaces, for example "82:joy_up 81:joy_down". Pairs
    // from this index on belong to this call and are the ones searched for duplicates.
    const int start = bind_count;
    for (const char *p = value;;) {
        while (*p == ' ') p++;
        // An empty value succeeds with no pairs, so a setting that is present but empty leaves its
        // kind unbound instead of bringing the defaults back.
        if (*p == '\0') return true;
        const char *colon = std::strchr(p, ':');
        // The length limit leaves room for the terminator in code_text. If an item lacks its
        // colon, the next item's colon is found and the space ends up in the code text, which
        // key_code refuses.
        if (!colon || colon - p > CODE_TEXT_MAX) return false;
        char code_text[CODE_TEXT_MAX + 1];
        std::memcpy(code_text, p, static_cast<size_t>(colon - p));
        code_text[colon - p] = '\0';
        const char *id = colon + 1;
        size_t id_length = std::strcspn(id, " ");
        int code = pad ? button_code(code_text) : key_code(code_text);
        int command = command_of(id, id_length);
        // The first test demands a key code in `bind` and a button code in `bind_pad`; a 0 from
        // key_code fails it as well.
        if (is_key(code) == pad || !allowed(code, command)) return false;
        for (int i = start; i < bind_count; i++)
            if (bind_table[i].code == code) return false;
        if (bind_count == SDL_BIND_MAX) return false;
        bind_table[bind_count++] = SdlBinding{code, command};
        p = id + id_length;
    }
}

void kind_in(const char *key, bool pad)
{
    const char *value = sdl_settings_get(key);
    const int start = bind_count;
    if (value && read_items(value, pad)) return;
    if (value) {
        std::fprintf(stderr, "settings.ini: ignoring %s=%s\n", key, value);
        // Drops the pairs read before the bad item, so a list counts as a whole or not at all.
        // Pairs of the other kind, placed before start, stay.
        bind_count = start;
    }
    if (pad) pad_defaults_in();
    else key_defaults_in();
}

void build_defaults()
{
    bind_count = 0;
    key_defaults_in();
    pad_defaults_in();
}

void ensure_built()
{
    if (bind_count < 0) build_defaults();
}

// `bind` and `bind_pad` as the table holds them, saved when either changed.
void bind_store()
{
    char keys[SDL_SETTING_VALUE_MAX + 1] = "", pads[SDL_SETTING_VALUE_MAX + 1] = "";
    size_t kn = 0, pn = 0;
    for (int i = 0; i < bind_count; i++) {
        const SdlBinding &b = bind_table[i];
        if (is_key(b.code)) {
            kn += static_cast<size_t>(std::snprintf(keys + kn, sizeof keys - kn, "%s%d:%s", kn ? " " : "", b.code,
                                                    command_id(b.command)));
            // snprintf returns the length it wanted, which can pass the end of the buffer. The
            // clamp keeps the next write position inside the array and the remaining size at least
            // 1.
            if (kn >= sizeof keys) kn = sizeof keys - 1;
        } else {
            const char *name = SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(b.code - SDL_BIND_BUTTON));
            pn += static_cast<size_t>(std::snprintf(pads + pn, sizeof pads - pn, "%s%s:%s", pn ? " " : "",
                                                    name ? name : "?", command_id(b.command)));
            if (pn >= sizeof pads) pn = sizeof pads - 1;
        }
    }
    int changed = sdl_settings_set("bind", keys);
    // The `|=` makes sure the second setting is stored even when the first one changed.
    changed |= sdl_settings_set("bind_pad", pads);
    if (changed) sdl_settings_save();
}

}  // namespace

void sdl_bindings_use(const GameDef *def)
{
    bind_def = def;
    // Command numbers shift with the game's command count, so the old pairs are void. The next
    // query builds the new game's defaults; stored settings come in only through
    // sdl_bindings_apply.
    bind_count = -1;
    std::memset(bind_held, 0, sizeof bind_held);
}

void sdl_bindings_apply()
{
    bind_count = 0;
    std::memset(bind_held, 0, sizeof bind_held);
    // A given `bind` stands for every key binding, the game commands' default
    // keys included.
    kind_in("bind", false);
    kind_in("bind_pad", true);
}

int sdl_bindings_count()
{
    ensure_built();
    return bind_count;
}

const SdlBinding *sdl_bindings_get(int i)
{
    ensure_built();
    return i >= 0 && i < bind_count ? &bind_table[i] : nullptr;
}

int sdl_bindings_add(int code, int command)
{
    ensure_built();
    if (!allowed(code, command)) return -1;
    int at = find(code);
    if (at >= 0) {
        // Replacing in place needs no free slot, so it works on a full table too.
        bind_table[at].command = command;
    } else {
        if (bind_count == SDL_BIND_MAX) return -1;
        bind_table[bind_count++] = SdlBinding{code, command};
    }
    // A key held down while it is rebound must not count as pressed for its new command; the flag
    // returns with the next key event.
    if (is_key(code)) bind_held[code] = 0;
    bind_store();
    return 0;
}

void sdl_bindings_remove(int code)
{
    ensure_built();
    int at = find(code);
    if (at < 0) return;
    // Closes the gap and keeps the order: with 5 pairs and at = 2, the last 2 move down one. For
    // the last pair nothing moves.
    std::memmove(&bind_table[at], &bind_table[at + 1], sizeof bind_table[0] * static_cast<size_t>(bind_count - at - 1));
    bind_count--;
    if (is_key(code)) bind_held[code] = 0;
    bind_store();
}

void sdl_bindings_reset()
{
    build_defaults();
    std::memset(bind_held, 0, sizeof bind_held);
    bind_store();
}

void sdl_bindings_name(int code, char *buffer, size_t size)
{
    if (is_key(code)) {
        const char *name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        if (name && *name) std::snprintf(buffer, size, "%s", name);
        else std::snprintf(buffer, size, "Key %d", code);
        return;
    }
    const char *name = SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(code - SDL_BIND_BUTTON));
    if (!name || !*name) {
        std::snprintf(buffer, size, "Pad ?");
    } else if (name[1] == '\0') {
        char letter = name[0] >= 'a' && name[0] <= 'z' ? static_cast<char>(name[0] - 'a' + 'A') : name[0];
        std::snprintf(buffer, size, "Pad %c", letter);
    } else {
        std::snprintf(buffer, size, "Pad %s", name);
    }
}

int sdl_bindings_key(int scancode, int pressed)
{
    ensure_built();
    if (!is_key(scancode)) return 0;
    int at = find(scancode);
    // Keys of game commands give 0 here and keep no held flag; sdl_bindings_amiga_key answers for
    // them.
    if (at < 0 || !(is_joystick_command(bind_table[at].command) || is_window_command(bind_table[at].command))) return 0;
    bind_held[scancode] = pressed ? 1 : 0;
    return 1;
}

int sdl_bindings_held(int command)
{
    ensure_built();
    // Several keys may share a command, and one held key is enough. The is_key test must come
    // before the flag lookup, because button codes lie past the end of bind_held.
    for (int i = 0; i < bind_count; i++)
        if (bind_table[i].command == command && is_key(bind_table[i].code) && bind_held[bind_table[i].code]) return 1;
    return 0;
}

int sdl_bindings_amiga_key(int scancode)
{
    ensure_built();
    int at = is_key(scancode) ? find(scancode) : -1;
    if (at < 0 || bind_table[at].command < SDL_JOY_COMMANDS || is_window_command(bind_table[at].command)) return -1;
    return bind_def->commands[bind_table[at].command - SDL_JOY_COMMANDS].amiga_key;
}

int sdl_bindings_translate(int scancode)
{
    // The game's extra keys come first, so they override the fixed translation below.
    for (uint32_t i = 0; i < bind_def->extra_key_count; i++)
        if (bind_def->extra_keys[i].scancode == scancode) return bind_def->extra_keys[i].amiga_key;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters[scancode - SDL_SCANCODE_A];
    // SDL numbers 1 to 9 and then 0 as scancodes 30 to 39, giving Amiga codes 1 to 10. F1 to F10
    // are 58 to 67, giving 0x50 to 0x59.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return scancode - 29;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return scancode + 22;
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return 0x44;
    case SDL_SCANCODE_ESCAPE: return 0x45;
    case SDL_SCANCODE_BACKSPACE: return 0x41;
    case SDL_SCANCODE_TAB: return 0x42;
    case SDL_SCANCODE_SPACE: return 0x40;
    case SDL_SCANCODE_DELETE: return 0x46;
    case SDL_SCANCODE_RIGHT: return 0x4E;
    case SDL_SCANCODE_LEFT: return 0x4F;
    case SDL_SCANCODE_DOWN: return 0x4D;
    case SDL_SCANCODE_UP: return 0x4C;
    case SDL_SCANCODE_LCTRL: return 0x63;
    case SDL_SCANCODE_LSHIFT: return 0x60;
    case SDL_SCANCODE_RSHIFT: return 0x61;
    case SDL_SCANCODE_LALT: return 0x64;
    case SDL_SCANCODE_RALT: return 0x65;
    default: return -1;
    }
}

void sdl_bindings_release()
{
    std::memset(bind_held, 0, sizeof bind_held);
}

uint8_t sdl_bindings_joystick()
{
    ensure_built();
    uint8_t bits = 0;
    for (int i = 0; i < bind_count; i++) {
        const SdlBinding &b = bind_table[i];
        if (is_key(b.code) && bind_held[b.code] && is_joystick_command(b.command)) bits |= bind_joy[b.command];
    }
    return bits;
}

uint8_t sdl_bindings_gamepad(SDL_Gamepad *pad)
{
    ensure_built();
    uint8_t bits = 0;
    for (int i = 0; i < bind_count; i++) {
        const SdlBinding &b = bind_table[i];
        if (is_key(b.code) || !is_joystick_command(b.command)) continue;
        if (SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b.code - SDL_BIND_BUTTON))) bits |= bind_joy[b.command];
    }
    return bits;
}

int sdl_bindings_pad_button(int button)
{
    // The lower bound matters to allowed(), which subtracts 512 from any code that is not a key:
    // code 0 arrives here as -512.
    if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT || button == SDL_GAMEPAD_BUTTON_GUIDE) return 0;
    // The four d-pad buttons are consecutive in SDL's enumeration and cannot be bound.
    return button < SDL_GAMEPAD_BUTTON_DPAD_UP || button > SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
}

int sdl_menu_key()
{
    return bind_def->menu_key ? static_cast<int>(bind_def->menu_key) : static_cast<int>(SDL_SCANCODE_F1);
}

int sdl_commands_first()
{
    // Without a joystick the numbers do not move down; the range simply starts at 6.
    return uses_joystick() ? 0 : SDL_JOY_COMMANDS;
}

int sdl_commands_end()
{
    return window_first() + SDL_WINDOW_COMMANDS;
}

int sdl_command_fast_forward()
{
    return window_first();
}

int sdl_command_rewind()
{
    return window_first() + 1;
}

const char *sdl_command_label(int command)
{
    if (command < sdl_commands_first() || command >= sdl_commands_end()) return "";
    if (command < SDL_JOY_COMMANDS) return bind_labels[command];
    if (is_window_command(command)) return window_labels[command - window_first()];
    return bind_def->commands[command - SDL_JOY_COMMANDS].label;
}

int sdl_command_pad(int command)
{
    return is_joystick_command(command) && uses_joystick();
}
