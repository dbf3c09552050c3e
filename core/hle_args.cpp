// ReadArgs and FreeArgs. A call copies the template and the line into host
// arrays, splits the template into items and the line into words, gives the
// words to the items (keywords first, then the rest by position), and writes
// the values into one cleared block of emulated memory: pointers to copies of
// the words, numbers, switches. Nothing is kept between calls.
#include "hle_args.h"

#include "amiga.h"
#include "hle_dos.h"
#include "hle_exec.h"

#include <cstring>

namespace {

// An item's type (one of) and modifiers (any of).
enum : uint8_t { ARG_STRING, ARG_SWITCH, ARG_TOGGLE, ARG_NUMBER };
constexpr uint8_t ARGF_REQUIRED = 1;  // /A
constexpr uint8_t ARGF_KEYWORD = 2;   // /K
constexpr uint8_t ARGF_MULTIPLE = 4;  // /M
constexpr uint8_t ARGF_REST = 8;      // /F

// A word's owner besides an item number.
constexpr int8_t WORD_FREE = -1;
constexpr int8_t WORD_KEYWORD = -2;

// Every word's unquoted text with its NUL: a word's text is never longer than
// the characters it was read from, so the line plus one NUL per word.
constexpr uint32_t ARGS_TEXT_MAX = ARGS_LINE_MAX + ARGS_WORDS_MAX;

constexpr uint8_t CHAR_ESCAPE = 27;

struct ArgItem {
    char name[ARGS_NAME_MAX + 1];  // with its "=" aliases
    uint8_t type;
    uint8_t flags;
    int8_t word;  // the first word it took, -1 none
};

struct ArgWord {
    uint16_t start;  // in the line, as typed
    uint16_t text;   // in ArgsWork::text
    uint8_t quoted;
    int8_t owner;    // an item, WORD_FREE or WORD_KEYWORD
};

struct ArgsWork {
    char tpl[ARGS_TEMPLATE_MAX + 1];
    ArgItem items[ARGS_ITEMS_MAX];
    int item_count;
    char line[ARGS_LINE_MAX + 1];
    uint32_t line_length;
    char text[ARGS_TEXT_MAX];
    ArgWord words[ARGS_WORDS_MAX];
    int word_count;
};

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool same_text(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

uint32_t round_text(uint32_t length)
{
    return (length + 4 + 3) & ~3u;  // room for the NUL, in whole longwords
}

}  // namespace

// ---------------------------------------------------------------------------
// The template.

static uint32_t parse_template(Machine *m, uint32_t address, ArgsWork *w)
{
    uint32_t n = 0;
    for (; n < ARGS_TEMPLATE_MAX; n++) {
        w->tpl[n] = (char)hle_r8(m, address + n);
        if (!w->tpl[n]) break;
    }
    w->tpl[n] = 0;
    w->item_count = 0;
    if (!w->tpl[0]) return 0;
    const char *p = w->tpl;
    for (;;) {
        if (w->item_count == ARGS_ITEMS_MAX) return ERROR_BAD_TEMPLATE;
        ArgItem *item = &w->items[w->item_count++];
        *item = ArgItem{};
        item->word = -1;
        uint32_t length = 0;
        for (; *p && *p != '/' && *p != ','; p++) {
            if (length == ARGS_NAME_MAX) return ERROR_BAD_TEMPLATE;
            item->name[length++] = *p;
        }
        for (; *p == '/'; p += 2) {
            switch (upper(p[1])) {
            case 'A': item->flags |= ARGF_REQUIRED; break;
            case 'K': item->flags |= ARGF_KEYWORD; break;
            case 'M': item->flags |= ARGF_MULTIPLE; break;
            case 'F': item->flags |= ARGF_REST; break;
            case 'N': item->type = ARG_NUMBER; break;
            case 'S': item->type = ARG_SWITCH; break;
            case 'T': item->type = ARG_TOGGLE; break;
            default: return ERROR_BAD_TEMPLATE;  // the NUL after a last "/" too
            }
        }
        if (!*p) return 0;
        if (*p != ',') return ERROR_BAD_TEMPLATE;
        p++;
    }
}

// ---------------------------------------------------------------------------
// The line and its words.

static uint32_t copy_line(Machine *m, uint32_t rdargs, uint32_t argline, ArgsWork *w)
{
    uint32_t address = argline;
    uint32_t available = argline ? ARGS_LINE_MAX : 0;
    const uint32_t buffer = rdargs ? hle_r32(m, rdargs + RDA_SOURCE + CS_BUFFER) : 0;
    if (buffer) {
        const int32_t length = (int32_t)hle_r32(m, rdargs + RDA_SOURCE + CS_LENGTH);
        const int32_t current = (int32_t)hle_r32(m, rdargs + RDA_SOURCE + CS_CURCHR);
        const int64_t left = (int64_t)length - current;
        address = buffer + (uint32_t)current;
        available = left <= 0 ? 0 : left < ARGS_LINE_MAX ? (uint32_t)left : ARGS_LINE_MAX;
    }
    uint32_t n = 0;
    for (; n < available; n++) {
        const char c = (char)hle_r8(m, address + n);
        if (c == 0 || c == '\n') break;
        if (n == ARGS_LINE_MAX - 1) return ERROR_LINE_TOO_LONG;
        w->line[n] = c;
    }
    w->line[n] = 0;
    w->line_length = n;
    return 0;
}

// Blanks and tabs separate words; "=" ends an unquoted word and the next one
// starts right after it. Inside double quotes "*N" is a newline, "*E" an
// escape and "*" takes the next character as it is.
static uint32_t split_words(ArgsWork *w)
{
    const char *line = w->line;
    const uint32_t end = w->line_length;
    uint32_t at = 0;
    uint32_t text = 0;
    w->word_count = 0;
    for (;;) {
        while (at < end && blank(line[at])) at++;
        if (at == end) return 0;
        if (w->word_count == ARGS_WORDS_MAX) return ERROR_LINE_TOO_LONG;
        ArgWord *word = &w->words[w->word_count++];
        word->start = (uint16_t)at;
        word->text = (uint16_t)text;
        word->owner = WORD_FREE;
        word->quoted = line[at] == '"';
        if (word->quoted) {
            at++;
            for (;;) {
                if (at == end) return ERROR_UNMATCHED_QUOTES;
                char c = line[at++];
                if (c == '"') break;
                if (c == '*') {
                    if (at == end) return ERROR_UNMATCHED_QUOTES;
                    c = line[at++];
                    if (c == 'N') c = '\n';
                    else if (c == 'E') c = (char)CHAR_ESCAPE;
                }
                w->text[text++] = c;
            }
        } else {
            while (at < end && !blank(line[at]) && line[at] != '=') w->text[text++] = line[at++];
            if (at < end) {
                if (line[at] == '=') {
                    at++;
                    if (at == end || blank(line[at])) return ERROR_KEY_NEEDS_ARG;
                }
            }
        }
        w->text[text++] = 0;
    }
}

static const char *word_text(const ArgsWork *w, int word)
{
    return w->text + w->words[word].text;
}

// ---------------------------------------------------------------------------
// Giving words to items.

// The unassigned item whose name, or one of its "=" aliases, is the word.
static int match_keyword(const ArgsWork *w, const char *word)
{
    const size_t length = std::strlen(word);
    for (int i = 0; i < w->item_count; i++) {
        if (w->items[i].word >= 0) continue;
        for (const char *alias = w->items[i].name;;) {
            const char *stop = std::strchr(alias, '=');
            const size_t size = stop ? (size_t)(stop - alias) : std::strlen(alias);
            if (size == length && same_text(alias, word, length)) return i;
            if (!stop) break;
            alias = stop + 1;
        }
    }
    return -1;
}

// Item i takes word `first`: /F every word after it as well, /M the free
// words after it but as many as the later required positional items still
// need.
static void take(ArgsWork *w, int i, int first)
{
    ArgItem *item = &w->items[i];
    item->word = (int8_t)first;
    w->words[first].owner = (int8_t)i;
    if (item->flags & ARGF_REST) {
        for (int k = first + 1; k < w->word_count; k++)
            if (w->words[k].owner == WORD_FREE) w->words[k].owner = (int8_t)i;
        return;
    }
    if (!(item->flags & ARGF_MULTIPLE)) return;
    int reserved = 0;
    for (int j = i + 1; j < w->item_count; j++) {
        const ArgItem *later = &w->items[j];
        if ((later->flags & ARGF_REQUIRED) && !(later->flags & ARGF_KEYWORD) && later->type != ARG_SWITCH &&
            later->word < 0)
            reserved++;
    }
    int free_after = 0;
    for (int k = first + 1; k < w->word_count; k++) free_after += w->words[k].owner == WORD_FREE;
    for (int k = first + 1, taken = 0; k < w->word_count && taken < free_after - reserved; k++) {
        if (w->words[k].owner != WORD_FREE) continue;
        w->words[k].owner = (int8_t)i;
        taken++;
    }
}

static uint32_t assign_words(ArgsWork *w)
{
    // Keywords, in line order.
    for (int k = 0; k < w->word_count; k++) {
        ArgWord *word = &w->words[k];
        if (word->quoted || word->owner != WORD_FREE) continue;
        const int i = match_keyword(w, word_text(w, k));
        if (i < 0) continue;
        if (w->items[i].type == ARG_SWITCH) {
            word->owner = (int8_t)i;
            w->items[i].word = (int8_t)k;
            continue;
        }
        word->owner = WORD_KEYWORD;
        if (k + 1 == w->word_count || w->words[k + 1].owner != WORD_FREE) return ERROR_KEY_NEEDS_ARG;
        take(w, i, k + 1);
    }
    // The rest by position, in template order.
    for (int i = 0; i < w->item_count; i++) {
        const ArgItem *item = &w->items[i];
        if (item->word >= 0 || (item->flags & ARGF_KEYWORD) || item->type == ARG_SWITCH) continue;
        for (int k = 0; k < w->word_count; k++) {
            if (w->words[k].owner != WORD_FREE) continue;
            take(w, i, k);
            break;
        }
    }
    for (int k = 0; k < w->word_count; k++)
        if (w->words[k].owner == WORD_FREE) return ERROR_TOO_MANY_ARGS;
    for (int i = 0; i < w->item_count; i++)
        if ((w->items[i].flags & ARGF_REQUIRED) && w->items[i].word < 0) return ERROR_REQUIRED_ARG_MISSING;
    return 0;
}

// ---------------------------------------------------------------------------
// The values.

static int owned_words(const ArgsWork *w, int i)
{
    int count = 0;
    for (int k = 0; k < w->word_count; k++) count += w->words[k].owner == i;
    return count;
}

static uint32_t rest_length(const ArgsWork *w, const ArgItem *item)
{
    return w->line_length - w->words[item->word].start;
}

static uint32_t word_bytes(const ArgsWork *w, const ArgItem *item, int word)
{
    return item->type == ARG_NUMBER ? 4 : round_text((uint32_t)std::strlen(word_text(w, word)));
}

// The bytes an assigned item's values take in the block.
static uint32_t item_bytes(const ArgsWork *w, int i)
{
    const ArgItem *item = &w->items[i];
    if (item->type == ARG_SWITCH || item->type == ARG_TOGGLE) return 0;
    if (item->flags & ARGF_REST) return round_text(rest_length(w, item));
    if (!(item->flags & ARGF_MULTIPLE)) return word_bytes(w, item, item->word);
    uint32_t bytes = 4;  // the pointer array's NULL
    for (int k = 0; k < w->word_count; k++)
        if (w->words[k].owner == i) bytes += 4 + word_bytes(w, item, k);
    return bytes;
}

// An optional sign, then decimal digits only (at least one); wraps as a
// 32-bit number.
static bool parse_number(const char *text, uint32_t *value)
{
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    if (!*text) return false;
    uint32_t n = 0;
    for (; *text; text++) {
        if (*text < '0' || *text > '9') return false;
        n = n * 10 + (uint32_t)(*text - '0');
    }
    *value = negative ? 0u - n : n;
    return true;
}

static void put_text(Machine *m, uint32_t address, const char *text, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) hle_w8(m, address + i, (uint8_t)text[i]);
    // The block is cleared: the NUL is already there.
}

// One word's value at *at: the address of its copy or its number, or 0 for a
// word that is no number.
static uint32_t put_word(Machine *m, const ArgsWork *w, const ArgItem *item, int word, uint32_t *at)
{
    const uint32_t address = *at;
    const char *text = word_text(w, word);
    if (item->type == ARG_NUMBER) {
        uint32_t value;
        if (!parse_number(text, &value)) return 0;
        hle_w32(m, address, value);
        *at += 4;
        return address;
    }
    const uint32_t length = (uint32_t)std::strlen(text);
    put_text(m, address, text, length);
    *at += round_text(length);
    return address;
}

static bool is_off(const char *text)
{
    const size_t length = std::strlen(text);
    return (length == 3 && same_text(text, "OFF", 3)) || (length == 2 && same_text(text, "NO", 2));
}

// Fills the array, each item's values in the block from `at` on, in template
// order. ERROR_BAD_NUMBER, or 0.
static uint32_t put_values(Machine *m, const ArgsWork *w, uint32_t array, uint32_t at)
{
    for (int i = 0; i < w->item_count; i++) {
        const ArgItem *item = &w->items[i];
        if (item->word < 0) continue;
        const uint32_t slot = array + 4 * (uint32_t)i;
        if (item->type == ARG_SWITCH) {
            hle_w32(m, slot, 0xFFFFFFFF);
        } else if (item->type == ARG_TOGGLE) {
            hle_w32(m, slot, is_off(word_text(w, item->word)) ? 0 : 0xFFFFFFFF);
        } else if (item->flags & ARGF_REST) {
            const uint32_t length = rest_length(w, item);
            put_text(m, at, w->line + w->words[item->word].start, length);
            hle_w32(m, slot, at);
            at += round_text(length);
        } else if (item->flags & ARGF_MULTIPLE) {
            const uint32_t pointers = at;
            at += 4 * (uint32_t)owned_words(w, i) + 4;
            uint32_t next = pointers;
            for (int k = 0; k < w->word_count; k++) {
                if (w->words[k].owner != i) continue;
                const uint32_t value = put_word(m, w, item, k, &at);
                if (!value) return ERROR_BAD_NUMBER;
                hle_w32(m, next, value);
                next += 4;
            }
            hle_w32(m, slot, pointers);
        } else {
            const uint32_t value = put_word(m, w, item, item->word, &at);
            if (!value) return ERROR_BAD_NUMBER;
            hle_w32(m, slot, value);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The calls.

static int fail(Machine *m, uint32_t code)
{
    const uint32_t process = hle_dos_process(m);
    if (process) hle_w32(m, process + PR_RESULT2, code);
    m->cpu.d[0] = 0;
    return 0;
}

int hle_dos_readargs(Machine *m, uint32_t argline)
{
    const uint32_t tpl = m->cpu.d[1];
    const uint32_t array = m->cpu.d[2];
    const uint32_t rdargs = m->cpu.d[3];
    ArgsWork w;
    uint32_t error = parse_template(m, tpl, &w);
    if (!error) error = copy_line(m, rdargs, argline, &w);
    if (!error) error = split_words(&w);
    if (error) return fail(m, error);
    if (w.word_count == 1 && !w.words[0].quoted && std::strcmp(word_text(&w, 0), "?") == 0) {
        amiga_fatal(m, "dos: ReadArgs(\"%.255s\") was asked for help (\"?\"), which prompts on the console", w.tpl);
        return 0;
    }
    error = assign_words(&w);
    if (error) return fail(m, error);

    uint32_t size = rdargs ? ARGS_BLOCK_VALUES_D3 : ARGS_BLOCK_VALUES;
    for (int i = 0; i < w.item_count; i++)
        if (w.items[i].word >= 0) size += item_bytes(&w, i);
    const uint32_t block = hle_alloc(m, size, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!block) return fail(m, ERROR_NO_FREE_STORE);
    hle_w32(m, block, size);
    const uint32_t result = rdargs ? rdargs : block + ARGS_BLOCK_RDARGS;
    hle_w32(m, result + RDA_DALIST, block);
    if (put_values(m, &w, array, block + (rdargs ? ARGS_BLOCK_VALUES_D3 : ARGS_BLOCK_VALUES))) {
        hle_w32(m, result + RDA_DALIST, 0);
        hle_free(m, block, size);
        return fail(m, ERROR_BAD_NUMBER);
    }
    m->cpu.d[0] = result;
    return 0;
}

int hle_dos_freeargs(Machine *m)
{
    const uint32_t rdargs = m->cpu.d[1];
    if (!rdargs) return 0;
    const uint32_t block = hle_r32(m, rdargs + RDA_DALIST);
    if (!block) return 0;
    hle_w32(m, rdargs + RDA_DALIST, 0);
    hle_free(m, block, hle_r32(m, block));
    return 0;
}
