// Automation scripts: one directive at a time, advanced once per frame before
// the frame runs. Waiting directives keep their progress in the state and are
// continued first thing in each tick; the others act and reading goes on in
// the same tick until something has to wait, asks the caller for a side
// effect or ends the script.
#include "script.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "amiga.h"
#include "denise.h"
#include "game.h"
#include "hle_disk.h"

namespace {

struct ScriptKey {
    const char *name;
    uint8_t code;  // Amiga raw key code
};

constexpr ScriptKey script_keys[] = {
    {"1", 0x01}, {"2", 0x02}, {"3", 0x03}, {"4", 0x04}, {"5", 0x05},
    {"6", 0x06}, {"7", 0x07}, {"8", 0x08}, {"9", 0x09}, {"0", 0x0A},
    {"q", 0x10}, {"w", 0x11}, {"e", 0x12}, {"r", 0x13}, {"t", 0x14},
    {"y", 0x15}, {"u", 0x16}, {"i", 0x17}, {"o", 0x18}, {"p", 0x19},
    {"a", 0x20}, {"s", 0x21}, {"d", 0x22}, {"f", 0x23}, {"g", 0x24},
    {"h", 0x25}, {"j", 0x26}, {"k", 0x27}, {"l", 0x28},
    {"z", 0x31}, {"x", 0x32}, {"c", 0x33}, {"v", 0x34}, {"b", 0x35},
    {"n", 0x36}, {"m", 0x37},
    {"space", 0x40}, {"return", 0x44}, {"esc", 0x45}, {"del", 0x46}, {"help", 0x5F},
    {"up", 0x4C}, {"down", 0x4D}, {"right", 0x4E}, {"left", 0x4F},
    {"f1", 0x50}, {"f2", 0x51}, {"f3", 0x52}, {"f4", 0x53}, {"f5", 0x54},
    {"f6", 0x55}, {"f7", 0x56}, {"f8", 0x57}, {"f9", 0x58}, {"f10", 0x59},
    {"shift", 0x60},
};
static_assert(std::size(script_keys) == 56);

struct ScriptJoy {
    const char *name;
    uint8_t bit;  // joystick port-state bit
};

constexpr ScriptJoy script_joy[] = {
    {"up", 0x01}, {"down", 0x02}, {"left", 0x04}, {"right", 0x08}, {"fire", 0x10}, {"fire2", 0x20},
};

constexpr uint8_t JOY_FIRE = 0x10;
constexpr int UNTIL_TIMEOUT = 3000;  // frames an `until colours` waits by default
constexpr int CLICK_HOMING = 8;      // ticks of (-100, -100) that reach the top-left corner
constexpr int CLICK_STEP = 100;      // largest positive move per tick
constexpr int CLICK_HELD = 3;        // ticks the button stays down
constexpr int CAPTURE_W = 320;       // sample points counted by script_colours
constexpr int CAPTURE_H = 256;

// One bit per 24-bit colour value; all clear between calls.
uint8_t script_seen[(1u << 24) / 8];

// Internal result of a directive: done, read the next line in this tick.
constexpr int GO_ON = -1;

// Reads an int as "%d" does (leading white space, optional sign, decimal
// digits) but refuses a value that does not fit instead of storing it
// wrapped: 1 read, 0 no number there, -1 too large.
int scan_int(const char **p, int *out)
{
    char *end;
    long long v = strtoll(*p, &end, 10);
    if (end == *p) return 0;
    *p = end;
    if (v < INT_MIN || v > INT_MAX) return -1;  // strtoll saturates, so this holds on ERANGE too
    *out = (int)v;
    return 1;
}

// Where the arguments start: just after the directive word ("%*s").
const char *after_word(const char *line)
{
    int off = 0;
    if (sscanf(line, "%*s%n", &off) < 0) return line + strlen(line);
    return line + off;
}

// A finished script stays finished: later ticks find the end of the text.
void script_finish(ScriptState *s)
{
    s->wait_kind = SCRIPT_WAIT_NONE;
    if (s->text) s->pos += strlen(s->text + s->pos);
}

int fail(ScriptState *s, const char *why)
{
    snprintf(s->message, sizeof s->message, "line %d: %s: %.127s", s->line_no, why, s->line);
    script_finish(s);
    return SCRIPT_ERROR;
}

// The disk and hack lookups name their object without the line prefix.
AMIGA_PRINTF(2, 3) int fail_plain(ScriptState *s, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(s->message, sizeof s->message, format, args);
    va_end(args);
    script_finish(s);
    return SCRIPT_ERROR;
}

// Copies the next line into `line`: at most 127 characters (the rest is
// skipped), a '\r' before the line end dropped, cut at the first '#'.
// False at the end of the text.
bool read_line(ScriptState *s)
{
    if (!s->text || s->text[s->pos] == '\0') return false;
    const char *start = s->text + s->pos;
    size_t len = strcspn(start, "\n");
    s->pos += len + (start[len] == '\n' ? 1 : 0);
    s->line_no += 1;
    if (len > 0 && start[len - 1] == '\r') len -= 1;
    if (len > SCRIPT_LINE_MAX - 1) len = SCRIPT_LINE_MAX - 1;
    memcpy(s->line, start, len);
    s->line[len] = '\0';
    char *hash = strchr(s->line, '#');
    if (hash) *hash = '\0';
    return true;
}

bool blank(const char *line)
{
    line += strspn(line, " \t");
    return *line == '\0' || *line == '\r';
}

// Distinct colours are counted with the seen bitmap; a second pass over the
// same points clears the bytes holding the bits just set (nothing else was
// set), so a call costs two passes over the samples rather than a 2 MB clear.
int count_colours(Machine *m)
{
    int count = 0;
    for (int y = 0; y < CAPTURE_H; y++)
        for (int x = 0; x < CAPTURE_W; x++) {
            uint32_t c = denise_capture(m, x, y) & 0xFFFFFF;
            uint8_t bit = (uint8_t)(1u << (c & 7));
            if (!(script_seen[c >> 3] & bit)) {
                script_seen[c >> 3] |= bit;
                count++;
            }
        }
    for (int y = 0; y < CAPTURE_H; y++)
        for (int x = 0; x < CAPTURE_W; x++) script_seen[(denise_capture(m, x, y) & 0xFFFFFF) >> 3] = 0;
    return count;
}

int click_step(ScriptState *s, Machine *m)
{
    switch (s->phase) {
    case 0:  // home: the pointer ends in the top-left corner wherever it was
        amiga_mouse(m, -CLICK_STEP, -CLICK_STEP, 0, 0);
        if (++s->ticks == CLICK_HOMING) {
            s->phase = 1;
            s->ticks = 0;
        }
        return SCRIPT_RUN;
    case 1: {
        int dx = s->value < CLICK_STEP ? s->value : CLICK_STEP;
        int dy = s->value2 < CLICK_STEP ? s->value2 : CLICK_STEP;
        amiga_mouse(m, dx, dy, 0, 0);
        s->value -= dx;
        s->value2 -= dy;
        if (s->value == 0 && s->value2 == 0) s->phase = 2;
        return SCRIPT_RUN;
    }
    case 2:
        amiga_mouse(m, 0, 0, s->button != 1, s->button != 0);
        if (++s->held_ticks == CLICK_HELD) s->phase = 3;
        return SCRIPT_RUN;
    case 3:
        amiga_mouse(m, 0, 0, 0, 0);
        s->phase = 4;
        return SCRIPT_RUN;
    default:
        return GO_ON;
    }
}

// Continues the waiting directive: SCRIPT_RUN (the frame runs),
// SCRIPT_TIMEOUT, or GO_ON when it is over.
int wait_step(ScriptState *s, Machine *m)
{
    switch (s->wait_kind) {
    case SCRIPT_WAIT_FRAMES:
        if (s->ticks < s->value) {
            s->ticks++;
            return SCRIPT_RUN;
        }
        return GO_ON;
    case SCRIPT_WAIT_COLOURS: {
        int count = script_colours(m);
        if (count == s->value) return GO_ON;
        if (s->ticks >= s->value2) {
            snprintf(s->message, sizeof s->message, "line %d: %d colours never reached in %d frames (%d on screen)",
                     s->line_no, s->value, s->value2, count);
            script_finish(s);
            return SCRIPT_TIMEOUT;
        }
        s->ticks++;
        return SCRIPT_RUN;
    }
    case SCRIPT_WAIT_KEY:
        amiga_key(m, s->value, s->ticks != 0);
        if (s->ticks == 0) {
            s->ticks++;
            return SCRIPT_RUN;
        }
        return GO_ON;
    case SCRIPT_WAIT_CLICK:
        return click_step(s, m);
    case SCRIPT_WAIT_MOUSE:
        if (s->ticks == 0) {
            amiga_mouse(m, s->value, s->value2, m->paula.mouse_left, m->paula.mouse_right);
            s->ticks++;
            return SCRIPT_RUN;
        }
        return GO_ON;
    case SCRIPT_WAIT_FIRE: {
        uint8_t bits = m->paula.joy[1];
        bits = s->ticks <= 2 ? (uint8_t)(bits | JOY_FIRE) : (uint8_t)(bits & ~JOY_FIRE);
        amiga_joystick(m, 1, bits);
        if (s->ticks == 4) return GO_ON;
        s->ticks++;
        return SCRIPT_RUN;
    }
    default:
        return GO_ON;
    }
}

// Starts a waiting directive: its first tick is this one.
int start_wait(ScriptState *s, Machine *m, int kind)
{
    s->wait_kind = kind;
    int r = wait_step(s, m);
    if (r == GO_ON) s->wait_kind = SCRIPT_WAIT_NONE;
    return r;
}

int do_until(ScriptState *s, Machine *m)
{
    static const char usage[] = "expected `until colours <n> [<timeout>]`";
    char what[16];
    int off = 0;
    if (sscanf(s->line, "%*s %15s%n", what, &off) != 1 || strcmp(what, "colours") != 0) return fail(s, usage);
    const char *p = s->line + off;
    int n = 0, t = UNTIL_TIMEOUT;
    if (scan_int(&p, &n) != 1 || n < 0) return fail(s, usage);
    int timeout = scan_int(&p, &t);
    if (timeout < 0 || t < 0) return fail(s, usage);
    s->value = n;
    s->value2 = timeout == 1 ? t : UNTIL_TIMEOUT;
    return start_wait(s, m, SCRIPT_WAIT_COLOURS);
}

int do_key(ScriptState *s, Machine *m, const char *name)
{
    for (const ScriptKey &k : script_keys)
        if (strcmp(k.name, name) == 0) {
            s->value = k.code;
            return start_wait(s, m, SCRIPT_WAIT_KEY);
        }
    return fail(s, "unknown key");
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name of the key table, or a raw code written "0xNN" (0x00 to 0x7F, the
// codes a keyboard sends); -1 for anything else.
int key_code(const char *name)
{
    for (const ScriptKey &k : script_keys)
        if (strcmp(k.name, name) == 0) return k.code;
    if (strlen(name) != 4 || name[0] != '0' || name[1] != 'x') return -1;
    int high = hex_digit(name[2]), low = hex_digit(name[3]);
    if (high < 0 || low < 0 || high > 7) return -1;
    return high << 4 | low;
}

// press NAME / release NAME: one key event, and the next line at once, so a
// key can be held across any number of frames.
int do_press(ScriptState *s, Machine *m, const char *name, int released)
{
    int code = key_code(name);
    if (code < 0) return fail(s, "unknown key");
    amiga_key(m, code, released);
    return GO_ON;
}

// buttons L R: the mouse buttons held from now on, 1 down and 0 up.
int do_buttons(ScriptState *s, Machine *m)
{
    const char *p = after_word(s->line);
    int left = 0, right = 0;
    if (scan_int(&p, &left) != 1 || scan_int(&p, &right) != 1 || (left | right) & ~1)
        return fail(s, "expected `buttons 0|1 0|1`");
    amiga_mouse(m, 0, 0, left, right);
    return GO_ON;
}

// click [X Y]: without two numbers the pointer stays where it is.
int do_click(ScriptState *s, Machine *m)
{
    const char *p = after_word(s->line);
    int x = 0, y = 0;
    int got_x = scan_int(&p, &x);
    int got_y = got_x == 1 ? scan_int(&p, &y) : 0;
    if (got_x < 0 || got_y < 0) return fail(s, "unknown directive");
    bool moves = got_x == 1 && got_y == 1;
    s->value = moves ? x : 0;
    s->value2 = moves ? y : 0;
    s->button = 0;
    s->phase = moves ? 0 : 2;
    return start_wait(s, m, SCRIPT_WAIT_CLICK);
}

int do_mouse(ScriptState *s, Machine *m)
{
    const char *p = after_word(s->line);
    if (scan_int(&p, &s->value) != 1 || scan_int(&p, &s->value2) != 1) return fail(s, "unknown directive");
    return start_wait(s, m, SCRIPT_WAIT_MOUSE);
}

// joy none | joy IN[+IN...]
int do_joy(ScriptState *s, Machine *m, int words, const char *arg)
{
    static const char usage[] = "expected `joy none|<input>[+<input>...]`";
    if (words < 2) return fail(s, usage);
    uint8_t bits = 0;
    if (strcmp(arg, "none") != 0) {
        const char *p = arg;
        for (;;) {
            size_t len = strcspn(p, "+");
            const ScriptJoy *found = nullptr;
            for (const ScriptJoy &j : script_joy)
                if (strlen(j.name) == len && strncmp(j.name, p, len) == 0) found = &j;
            if (!found) return fail(s, usage);  // also an empty input
            bits = (uint8_t)(bits | found->bit);
            if (p[len] == '\0') break;
            p += len + 1;
        }
    }
    s->joy_bits = bits;
    s->joy_held = 1;
    amiga_joystick(m, 1, bits);
    return GO_ON;
}

bool drive_word(const char *drive)
{
    return strlen(drive) == 3 && drive[0] == 'd' && drive[1] == 'f' && drive[2] >= '0' && drive[2] <= '3';
}

int do_disk(ScriptState *s, Machine *m)
{
    char drive[16], role[32];
    if (sscanf(s->line, "%*s %15s %31s", drive, role) != 2) return fail(s, "expected `disk df<n> <role>`");
    if (!drive_word(drive)) return fail_plain(s, "disk: unknown drive %s", drive);
    uint32_t roles = game_def.disk_count < (uint32_t)AMIGA_ROLES ? game_def.disk_count : (uint32_t)AMIGA_ROLES;
    for (uint32_t i = 0; i < roles; i++)
        if (strcmp(game_def.disks[i].id, role) == 0) {
            amiga_insert(m, drive[2] - '0', (int)i);
            return GO_ON;
        }
    return fail_plain(s, "disk: unknown role %s", role);
}

// eject dfN: the drive is left empty.
int do_eject(ScriptState *s, Machine *m)
{
    char drive[16];
    if (sscanf(s->line, "%*s %15s", drive) != 1) return fail(s, "expected `eject df<n>`");
    if (!drive_word(drive)) return fail_plain(s, "eject: unknown drive %s", drive);
    amiga_insert(m, drive[2] - '0', -1);
    return GO_ON;
}

// The value of a hack from its word: on/off, or the index of a choice;
// -1 when the word is neither.
int hack_value(const GameSetting *h, const char *word)
{
    if (h->kind != GAME_SETTING_CHOICE) {
        if (strcmp(word, "on") == 0) return 1;
        if (strcmp(word, "off") == 0) return 0;
        return -1;
    }
    for (int i = 0; h->choices && h->choices[i]; i++)
        if (strcmp(h->choices[i], word) == 0) return i;
    return -1;
}

int do_hack(ScriptState *s, Machine *m)
{
    char id[32], word[32];
    if (sscanf(s->line, "%*s %31s %31s", id, word) != 2)
        return fail(s, "expected `hack <hackid> on|off|<choice id>`");
    uint32_t count = 0;
    if (game_def.settings)
        count = game_def.setting_count < (uint32_t)AMIGA_HACKS_MAX ? game_def.setting_count : (uint32_t)AMIGA_HACKS_MAX;
    for (uint32_t i = 0; i < count; i++) {
        const GameHack *h = game_def.settings[i];
        if (strcmp(h->key, id) != 0) continue;
        int value = hack_value(h, word);
        if (value < 0 && h->kind != GAME_SETTING_CHOICE) return fail_plain(s, "hack: %s takes on or off", id);
        if (value < 0) return fail_plain(s, "hack: %s has no choice %s", id, word);
        if (game_hack_set(m, (int)i, (uint32_t)value) != 0) return fail_plain(s, "hack: cannot set %s", id);
        return GO_ON;
    }
    return fail_plain(s, "hack: unknown hack %s", id);
}

// Runs one non-blank line: a ScriptResult, or GO_ON to read the next line.
int run_line(ScriptState *s, Machine *m)
{
    char word[32], arg[64] = "";
    int words = sscanf(s->line, "%31s %63s", word, arg);
    s->phase = 0;
    s->ticks = 0;
    s->held_ticks = 0;
    if (words < 1) return fail(s, "unknown directive");

    if (strcmp(word, "wait") == 0 && words == 2) {
        const char *p = arg;
        if (scan_int(&p, &s->value) == 1 && s->value >= 0) return start_wait(s, m, SCRIPT_WAIT_FRAMES);
    } else if (strcmp(word, "until") == 0) {
        return do_until(s, m);
    } else if (strcmp(word, "key") == 0 && words == 2) {
        return do_key(s, m, arg);
    } else if ((strcmp(word, "press") == 0 || strcmp(word, "release") == 0) && words == 2) {
        return do_press(s, m, arg, word[0] == 'r');
    } else if (strcmp(word, "buttons") == 0) {
        return do_buttons(s, m);
    } else if (strcmp(word, "click") == 0) {
        return do_click(s, m);
    } else if ((strcmp(word, "rclick") == 0 || strcmp(word, "bclick") == 0) && words == 1) {
        s->button = word[0] == 'r' ? 1 : 2;
        s->phase = 2;
        return start_wait(s, m, SCRIPT_WAIT_CLICK);
    } else if (strcmp(word, "mouse") == 0) {
        return do_mouse(s, m);
    } else if (strcmp(word, "fire") == 0 && words == 1) {
        return start_wait(s, m, SCRIPT_WAIT_FIRE);
    } else if (strcmp(word, "joy") == 0) {
        return do_joy(s, m, words, arg);
    } else if (strcmp(word, "disk") == 0) {
        return do_disk(s, m);
    } else if (strcmp(word, "eject") == 0) {
        return do_eject(s, m);
    } else if (strcmp(word, "sprites") == 0 && words == 2) {
        m->sprites_on = strcmp(arg, "on") == 0;
        return GO_ON;
    } else if (strcmp(word, "state") == 0) {
        if (words == 2 && strcmp(arg, "save") == 0) return SCRIPT_SAVE;
        if (words == 2 && strcmp(arg, "load") == 0) return SCRIPT_LOAD;
        return fail(s, "expected `state save|load`");
    } else if (strcmp(word, "shot") == 0 && words == 2) {
        snprintf(s->shot_name, sizeof s->shot_name, "%s", arg);
        return SCRIPT_SHOT;
    } else if (strcmp(word, "hack") == 0) {
        return do_hack(s, m);
    } else if (strcmp(word, "quit") == 0) {
        script_finish(s);
        return SCRIPT_END;
    }
    return fail(s, "unknown directive");
}

}  // namespace

void script_init(ScriptState *s, const char *text)
{
    memset(s, 0, sizeof *s);
    s->text = text;
}

int script_tick(ScriptState *s, Machine *m)
{
    // The script's joystick survives whatever else wrote the port.
    if (s->joy_held) amiga_joystick(m, 1, s->joy_bits);
    if (s->wait_kind != SCRIPT_WAIT_NONE) {
        int r = wait_step(s, m);
        if (r != GO_ON) return r;
        s->wait_kind = SCRIPT_WAIT_NONE;
    }
    for (;;) {
        if (!read_line(s)) return SCRIPT_END;
        if (blank(s->line)) continue;
        int r = run_line(s, m);
        if (r != GO_ON) return r;
    }
}

int script_colours(Machine *m)
{
    return count_colours(m);
}

const char *script_key_name(int code)
{
    for (const ScriptKey &k : script_keys)
        if (k.code == code) return k.name;
    return nullptr;
}
