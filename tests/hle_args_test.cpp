// ReadArgs and FreeArgs on a built machine whose ThisTask is a Process:
// tables of template and line against the values in the array or the error
// code (each row run with and without an RDArgs of the caller's, each result
// block checked and given back), the block's size and layout, the line from
// a CSource, running out of memory, and the help request.
#include "hle_args.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t TEMPLATE = 0xC40000;  // the tests' data, in slow RAM
constexpr uint32_t LINE = 0xC40400;
constexpr uint32_t ARRAY = 0xC40C00;
constexpr uint32_t RDARGS = 0xC40D00;
constexpr uint32_t MEMHEADER = 0x400;
constexpr uint32_t UNTOUCHED = 0xA5A5A5A5;  // the array's longwords before each call

struct Args : MachineHarness {
    uint32_t process;

    Args()
    {
        hle_build(m);
        process = hle_alloc(m, PROCESS_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        mem_write32(m, HLE_EXEC_BASE + EB_THISTASK, process);
    }

    uint32_t free_bytes() { return long_at(MEMHEADER + MH_FREE); }
    uint32_t result2() { return long_at(process + PR_RESULT2); }

    // The text at `a`, at most up to `end`; "<unterminated>" when no NUL
    // comes before it.
    std::string string_at(uint32_t a, uint32_t end)
    {
        std::string s;
        for (; a < end; a++) {
            const char c = (char)mem_read8(m, a);
            if (!c) return s;
            s += c;
        }
        return s + "<unterminated>";
    }

    // ReadArgs with the template at TEMPLATE, `line` at LINE as the
    // command's argument string (none with argline 0) and D3 = rdargs; D0.
    uint32_t read(const std::string &tpl, const std::string &line, uint32_t rdargs = 0, uint32_t argline = LINE)
    {
        hle_string(m, TEMPLATE, tpl.c_str());
        hle_string(m, LINE, line.c_str());
        for (int i = 0; i <= ARGS_ITEMS_MAX; i++) mem_write32(m, ARRAY + 4 * i, UNTOUCHED);
        mem_write32(m, process + PR_RESULT2, 0);
        m->cpu.d[1] = TEMPLATE;
        m->cpu.d[2] = ARRAY;
        m->cpu.d[3] = rdargs;
        EXPECT_EQ(hle_dos_readargs(m, argline), 0);
        return m->cpu.d[0];
    }

    void free_args(uint32_t rdargs)
    {
        m->cpu.d[1] = rdargs;
        EXPECT_EQ(hle_dos_freeargs(m), 0);
    }

    // A cleared RDArgs of the caller's at RDARGS with the given CSource.
    uint32_t rdargs(uint32_t buffer = 0, uint32_t length = 0, uint32_t current = 0)
    {
        for (uint32_t i = 0; i < RDARGS_SIZE; i += 4) mem_write32(m, RDARGS + i, 0);
        mem_write32(m, RDARGS + CS_BUFFER, buffer);
        mem_write32(m, RDARGS + CS_LENGTH, length);
        mem_write32(m, RDARGS + CS_CURCHR, current);
        return RDARGS;
    }
};

// The values region of a result block: every pointer must land inside it.
struct Region {
    uint32_t low, high;
};

// An array longword shown the way the tables write it: "?" untouched, a
// number as itself, 'text' for a pointer to a string, #n for a pointer to a
// number, [..] for a pointer to a NULL-terminated array of either.
std::string show(Args &h, const Region &r, uint32_t value, const std::string &like)
{
    const auto inside = [&](uint32_t p, uint32_t bytes) { return p >= r.low && p + bytes <= r.high; };
    const auto one = [&](uint32_t p, char kind) -> std::string {
        if (kind == '#') return inside(p, 4) ? "#" + std::to_string((int32_t)h.long_at(p)) : "<outside>";
        return inside(p, 1) ? "'" + h.string_at(p, r.high) + "'" : "<outside>";
    };
    if (like == "?") return value == UNTOUCHED ? "?" : std::to_string((int32_t)value);
    if (like[0] == '\'' || like[0] == '#') return one(value, like[0]);
    if (like[0] == '[') {
        std::string s = "[";
        for (uint32_t p = value;; p += 4) {
            if (!inside(p, 4)) return s + "<outside>";
            const uint32_t element = h.long_at(p);
            if (!element) return s + "]";
            s += (s.size() > 1 ? "," : "") + one(element, like.size() > 1 ? like[1] : '\'');
        }
    }
    return std::to_string((int32_t)value);
}

struct Case {
    std::string tpl;
    std::string line;  // the command's argument string; a newline follows it
    uint32_t error;    // 0: success
    std::vector<std::string> values;
};

// Runs a row without an RDArgs and with one (whose CSource is empty, so the
// command's line is parsed); on success checks the block's header, where
// every value lies, the memory it takes and that FreeArgs gives it back; on
// failure that D0 is 0, the code is in pr_Result2 and no memory is gone.
void check(const Case &c)
{
    for (const bool with_rdargs : {false, true}) {
        SCOPED_TRACE("template \"" + c.tpl + "\", line \"" + c.line + "\"" + (with_rdargs ? ", with RDArgs" : ""));
        Args h;
        const uint32_t before = h.free_bytes();
        const uint32_t given = with_rdargs ? h.rdargs() : 0;
        const uint32_t d0 = h.read(c.tpl, c.line + "\n", given);
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        if (c.error) {
            EXPECT_EQ(d0, 0u);
            EXPECT_EQ(h.result2(), c.error);
            EXPECT_EQ(h.free_bytes(), before);
            if (with_rdargs) {
                EXPECT_EQ(h.long_at(RDARGS + RDA_DALIST), 0u);
            }
            continue;
        }
        ASSERT_NE(d0, 0u) << "error " << h.result2();
        const uint32_t block = with_rdargs ? h.long_at(RDARGS + RDA_DALIST) : d0 - 4;
        if (with_rdargs) {
            EXPECT_EQ(d0, RDARGS);
        } else {
            EXPECT_EQ(h.long_at(block + 16), block) << "the block's own RDArgs holds it in RDA_DAList";
        }
        const uint32_t size = h.long_at(block);
        EXPECT_EQ(h.free_bytes(), before - ((size + 7) & ~7u));
        const Region values = {block + (with_rdargs ? 4u : 36u), block + size};
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(show(h, values, h.long_at(ARRAY + 4 * (uint32_t)i), c.values[i]), c.values[i]) << "item " << i;
        EXPECT_EQ(h.long_at(ARRAY + 4 * (uint32_t)c.values.size()), UNTOUCHED) << "a longword past the items";
        h.free_args(d0);
        EXPECT_EQ(h.free_bytes(), before);
        if (with_rdargs) {
            EXPECT_EQ(h.long_at(RDARGS + RDA_DALIST), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Tables.

TEST(ReadArgs, Modifiers)
{
    const Case cases[] = {
        {"FROM,TO", "a b", 0, {"'a'", "'b'"}},
        {"FROM,TO", "", 0, {"?", "?"}},
        {"FROM/K,TO", "x FROM y", 0, {"'y'", "'x'"}},
        {"FROM/K", "y", ERROR_TOO_MANY_ARGS, {}},
        {"FROM/K", "", 0, {"?"}},
        {"FILE/A", "", ERROR_REQUIRED_ARG_MISSING, {}},
        {"FILE/A", "f", 0, {"'f'"}},
        {"QUIET/S", "quiet", 0, {"-1"}},
        {"QUIET/S", "", 0, {"?"}},
        {"QUIET/S", "x", ERROR_TOO_MANY_ARGS, {}},  // a switch takes no word by position
        {"N/N", "42", 0, {"#42"}},
        {"N/N", "+7", 0, {"#7"}},
        {"N/N", "-2147483648", 0, {"#-2147483648"}},
        {"N/N", "\"12\"", 0, {"#12"}},
        {"N/N", "+", ERROR_BAD_NUMBER, {}},
        {"N/N", "\"\"", ERROR_BAD_NUMBER, {}},
        {"N/N", "1.5", ERROR_BAD_NUMBER, {}},
        {"N/N", "0x10", ERROR_BAD_NUMBER, {}},
        {"N/N", "- 1", ERROR_TOO_MANY_ARGS, {}},
        {"ON/T", "off", 0, {"0"}},
        {"ON/T", "No", 0, {"0"}},
        {"ON/T", "yes", 0, {"-1"}},
        {"ON/T", "offx", 0, {"-1"}},
        {"ON/T", "ON OFF", 0, {"0"}},
        {"ON/T", "on=no", 0, {"0"}},
        {"ON/T", "ON", ERROR_KEY_NEEDS_ARG, {}},
        {"FILES/M", "a b c", 0, {"['a','b','c']"}},
        {"FILES/M", "", 0, {"?"}},
        {"NUMS/M/N", "1 -2 +3", 0, {"[#1,#-2,#3]"}},
        {"NUMS/M/N", "1 x", ERROR_BAD_NUMBER, {}},
        {"TEXT/F", "hello   \"big\"  world  ", 0, {"'hello   \"big\"  world  '"}},
        {"CMD,REST/F", "run  a \"b c\" d", 0, {"'run'", "'a \"b c\" d'"}},
        {"TEXT/F", "\"open", ERROR_UNMATCHED_QUOTES, {}},
        // The rest of the line from the item's first word, whatever took the
        // words after it.
        {"TEXT/F,TO/K", "hi there TO x", 0, {"'hi there TO x'", "'x'"}},
        {"file/a,quiet/s", "QUIET f", 0, {"'f'", "-1"}},
        {"", "", 0, {}},
        {"", "x", ERROR_TOO_MANY_ARGS, {}},
    };
    for (const Case &c : cases) check(c);
}

TEST(ReadArgs, KeywordsAndWords)
{
    const Case cases[] = {
        {"FROM,TO", "to x y", 0, {"'y'", "'x'"}},
        {"FROM,TO", "\"to\" x", 0, {"'to'", "'x'"}},  // a quoted word is never a keyword
        {"TO=DEST/K", "dest x", 0, {"'x'"}},
        {"TO=DEST/K", "To=x", 0, {"'x'"}},
        {"TO=DEST/K", "TO=DEST", 0, {"'DEST'"}},
        {"TO=DEST/K", "DES x", ERROR_TOO_MANY_ARGS, {}},  // names compare in full
        {"TO=DEST/K", "TO=\"a b\"", 0, {"'a b'"}},
        {"Q=QUIET/S,FILE", "f QUIET", 0, {"-1", "'f'"}},
        // A keyword whose item is taken is a word like any other.
        {"A/K,B", "A x A", 0, {"'x'", "'A'"}},
        {"A,B", "x\ty", 0, {"'x'", "'y'"}},
        {"A,B", "\"x\"y", 0, {"'x'", "'y'"}},  // a closing quote ends the word
        {"A", "\"a b\"", 0, {"'a b'"}},
        {"A", "\"a*Nb*Ec**d*x\"", 0, {"'a\nb\x1b"
                                        "c*dx'"}},
        {"A", "\"say *\"hi*\"\"", 0, {"'say \"hi\"'"}},
        {"A", "\"\"", 0, {"''"}},
        {"A", "x y", ERROR_TOO_MANY_ARGS, {}},
        {"TO/K", "TO", ERROR_KEY_NEEDS_ARG, {}},
        {"TO/K", "TO=", ERROR_KEY_NEEDS_ARG, {}},
        {"TO/K", "TO= x", ERROR_KEY_NEEDS_ARG, {}},
        {"TO/K", "TO=\tx", ERROR_KEY_NEEDS_ARG, {}},
        {"A", "x=", ERROR_KEY_NEEDS_ARG, {}},
        {"A", "\"abc", ERROR_UNMATCHED_QUOTES, {}},
        {"A", "\"abc*\"", ERROR_UNMATCHED_QUOTES, {}},
        {"A", "\"ab*", ERROR_UNMATCHED_QUOTES, {}},
        {"A", "\"ab\ncd\"", ERROR_UNMATCHED_QUOTES, {}},  // the newline ends the line
        {"A", "ab\ncd", 0, {"'ab'"}},
    };
    for (const Case &c : cases) check(c);
}

// The cases the system's documentation of ReadArgs gives.
TEST(ReadArgs, DocumentedCases)
{
    const Case cases[] = {
        {"FILE/A,QUIET/S", "data QUIET", 0, {"'data'", "-1"}},
        {"FILE/A,QUIET/S", "QUIET", ERROR_REQUIRED_ARG_MISSING, {}},
        {"FILES/M,TO/A", "a b c d", 0, {"['a','b','c']", "'d'"}},
        {"N=NUMBER/N", "n=-12", 0, {"#-12"}},
        {"N=NUMBER/N", "n=1x", ERROR_BAD_NUMBER, {}},
    };
    for (const Case &c : cases) check(c);
}

// /M leaves the last words to the required positional items after it.
TEST(ReadArgs, MultipleLeavesWordsForLaterRequiredItems)
{
    const Case cases[] = {
        {"FILES/M,TO/A,MODE/A", "a b c d", 0, {"['a','b']", "'c'", "'d'"}},
        {"FILES/M,TO/A", "a", ERROR_REQUIRED_ARG_MISSING, {}},  // FILES takes the first word itself
        {"FILES/M/K,TO/A", "FILES a b c", 0, {"['a','b']", "'c'"}},
        {"FILES/M,TO/A", "TO x a b", 0, {"['a','b']", "'x'"}},     // TO is taken already
        {"FILES/M,TO/K/A", "a b TO c", 0, {"['a','b']", "'c'"}},    // keyword-only: nothing kept
        {"FILES/M,Q/A/S", "a b Q", 0, {"['a','b']", "-1"}},         // a switch: nothing kept
        {"FILES/M,TO/K/A", "a b", ERROR_REQUIRED_ARG_MISSING, {}},   // not 118: b was not kept
        {"FILES/M,Q/A/S", "a b", ERROR_REQUIRED_ARG_MISSING, {}},
        {"FILES/M,TO", "a b c", 0, {"['a','b','c']", "?"}},         // not required: nothing kept
    };
    for (const Case &c : cases) check(c);
}

TEST(ReadArgs, BadTemplates)
{
    std::string items32, items33;
    for (int i = 0; i < 32; i++) items32 += (i ? ",I" : "I") + std::to_string(i);
    items33 = items32 + ",X";
    const Case cases[] = {
        {"A/X", "", ERROR_BAD_TEMPLATE, {}},
        {"A/", "", ERROR_BAD_TEMPLATE, {}},
        {"A/Kx", "", ERROR_BAD_TEMPLATE, {}},
        {"A//K", "", ERROR_BAD_TEMPLATE, {}},
        {"A/K B", "", ERROR_BAD_TEMPLATE, {}},
        {"A,B/Q", "", ERROR_BAD_TEMPLATE, {}},
        {std::string(63, 'N'), "x", 0, {"'x'"}},
        {std::string(64, 'N'), "x", ERROR_BAD_TEMPLATE, {}},
        {std::string(30, 'N') + "=" + std::string(32, 'M') + "/K", "", 0, {"?"}},  // 63 with its alias
        {std::string(30, 'N') + "=" + std::string(33, 'M') + "/K", "", ERROR_BAD_TEMPLATE, {}},
        {items32, "", 0, {}},
        {items33, "", ERROR_BAD_TEMPLATE, {}},
    };
    for (const Case &c : cases) check(c);
}

TEST(ReadArgs, LongLinesAndManyWords)
{
    std::string words64, words65;
    std::vector<std::string> shown;
    for (int i = 0; i < 64; i++) {
        words64 += (i ? " w" : "w") + std::to_string(i);
        shown.push_back("'w" + std::to_string(i) + "'");
    }
    words65 = words64 + " x";
    std::string list = "[";
    for (size_t i = 0; i < shown.size(); i++) list += (i ? "," : "") + shown[i];
    list += "]";
    const std::string x510(510, 'x');
    const Case cases[] = {
        {"A", x510, 0, {"'" + x510 + "'"}},
        {"A", std::string(511, 'x'), ERROR_LINE_TOO_LONG, {}},
        {"A", "\"" + std::string(509, 'x'), ERROR_UNMATCHED_QUOTES, {}},
        {"A", x510 + "\nmore after the newline", 0, {"'" + x510 + "'"}},
        {"M/M", words64, 0, {list}},
        {"M/M", words65, ERROR_LINE_TOO_LONG, {}},
    };
    for (const Case &c : cases) check(c);
}

// ---------------------------------------------------------------------------
// The result block.

TEST(ReadArgs, BlockSizes)
{
    // Per word of text: its length plus 4, rounded up to longwords; per
    // number 4; per /M list 4 per word and 4 for the NULL; /S and /T nothing.
    struct Row {
        const char *tpl, *line;
        uint32_t size;  // without an RDArgs; 32 less with one
    };
    const Row rows[] = {
        {"", "", 36},
        {"Q/S,T/T", "q t off", 36},
        {"A", "\"\"", 36 + 4},
        {"A", "abc", 36 + 8},
        {"A", "abcd", 36 + 8},
        {"A", "abcde", 36 + 12},
        {"A,B", "abc", 36 + 8},  // B unassigned
        {"N/N", "7", 36 + 4},
        {"M/M", "a bc", 36 + 4 + 2 * 4 + 8 + 8},
        {"M/M/N", "1 2", 36 + 4 + 2 * 4 + 4 + 4},
        {"T/F", "abc def", 36 + 12},       // 7 characters
        {"T/F", "ab \"c\" ", 36 + 12},     // 7 characters as typed
        {"NAME,N/N,FILES/M", "ab 5 x yz", 36 + 8 + 4 + (4 + 2 * 4 + 8 + 8)},
    };
    for (const Row &r : rows) {
        for (const bool with_rdargs : {false, true}) {
            SCOPED_TRACE(std::string(r.tpl) + " / " + r.line + (with_rdargs ? " with RDArgs" : ""));
            Args h;
            const uint32_t d0 = h.read(r.tpl, std::string(r.line) + "\n", with_rdargs ? h.rdargs() : 0);
            ASSERT_NE(d0, 0u) << "error " << h.result2();
            const uint32_t block = with_rdargs ? h.long_at(RDARGS + RDA_DALIST) : d0 - 4;
            EXPECT_EQ(h.long_at(block), with_rdargs ? r.size - 32 : r.size);
        }
    }
}

TEST(ReadArgs, BlockLayoutWithoutAndWithRDArgs)
{
    {
        Args h;
        const uint32_t before = h.free_bytes();
        h.m->cpu.a[0] = 0x1111;
        const uint32_t d0 = h.read("NAME,N/N", "ab 5\n");
        const uint32_t block = d0 - 4;
        EXPECT_EQ(h.long_at(block), 36u + 8 + 4);
        EXPECT_EQ(before - h.free_bytes(), 48u);  // in whole 8-byte units
        EXPECT_EQ(h.long_at(block + 4 + RDA_DALIST), block);
        for (uint32_t field : {CS_BUFFER, CS_LENGTH, CS_CURCHR, RDA_BUFFER, RDA_BUFSIZ, RDA_EXTHELP, RDA_FLAGS})
            EXPECT_EQ(h.long_at(block + 4 + field), 0u) << "RDArgs field " << field;
        EXPECT_EQ(h.long_at(ARRAY), block + 36) << "the values start after the RDArgs";
        EXPECT_EQ(h.string_at(block + 36, block + 44), "ab");
        EXPECT_EQ(h.long_at(h.long_at(ARRAY + 4)), 5u);
        // Only D0 changes.
        EXPECT_EQ(h.m->cpu.d[1], TEMPLATE);
        EXPECT_EQ(h.m->cpu.d[2], ARRAY);
        EXPECT_EQ(h.m->cpu.d[3], 0u);
        EXPECT_EQ(h.m->cpu.a[0], 0x1111u);
    }
    {
        Args h;
        const uint32_t before = h.free_bytes();
        mem_write32(h.m, h.rdargs() + RDA_FLAGS, 0x77);
        const uint32_t d0 = h.read("NAME,N/N", "ab 5\n", RDARGS);
        EXPECT_EQ(d0, RDARGS);
        const uint32_t block = h.long_at(RDARGS + RDA_DALIST);
        EXPECT_EQ(h.long_at(block), 4u + 8 + 4);
        EXPECT_EQ(before - h.free_bytes(), 16u);
        EXPECT_EQ(h.long_at(ARRAY), block + 4);
        EXPECT_EQ(h.long_at(RDARGS + RDA_FLAGS), 0x77u);
        EXPECT_EQ(h.m->cpu.d[3], RDARGS);
    }
}

TEST(ReadArgs, LineFromTheCallersCSource)
{
    Args h;
    hle_string(h.m, 0xC41000, "skip p q r\n");
    // CS_CurChr 5, CS_Length 8: "p q" of it; the command's own line is not read.
    EXPECT_NE(h.read("A,B", "x y z\n", h.rdargs(0xC41000, 8, 5)), 0u);
    EXPECT_EQ(h.string_at(h.long_at(ARRAY), 0xC80000), "p");
    EXPECT_EQ(h.string_at(h.long_at(ARRAY + 4), 0xC80000), "q");
    // A current character past the length leaves nothing.
    EXPECT_EQ(h.read("A/A", "x\n", h.rdargs(0xC41000, 8, 9)), 0u);
    EXPECT_EQ(h.result2(), ERROR_REQUIRED_ARG_MISSING);
    // A buffer without a newline ends at its length: 510 characters are a
    // line, 511 too long.
    for (uint32_t i = 0; i < 600; i++) mem_write8(h.m, 0xC42000 + i, 'x');
    EXPECT_NE(h.read("A", "", h.rdargs(0xC42000, 510, 0)), 0u);
    EXPECT_EQ(h.string_at(h.long_at(ARRAY), 0xC80000), std::string(510, 'x'));
    EXPECT_EQ(h.read("A", "", h.rdargs(0xC42000, 511, 0)), 0u);
    EXPECT_EQ(h.result2(), ERROR_LINE_TOO_LONG);
}

TEST(ReadArgs, NoLineOutsideACommand)
{
    Args h;
    EXPECT_NE(h.read("A", "x\n", 0, 0), 0u);
    EXPECT_EQ(h.long_at(ARRAY), UNTOUCHED);
    EXPECT_EQ(h.read("A/A", "x\n", 0, 0), 0u);
    EXPECT_EQ(h.result2(), ERROR_REQUIRED_ARG_MISSING);
}

TEST(ReadArgs, TemplateIsReadUpTo255Characters)
{
    // 30 items of 8 characters, then 11 more and ",C/S" make 255; "/X"
    // beyond that is never read.
    std::string tpl;
    for (int i = 0; i < 30; i++) tpl += "AAAAAAA,";
    tpl += std::string(11, 'B') + ",C/S";
    ASSERT_EQ(tpl.size(), 255u);
    Args h;
    EXPECT_NE(h.read(tpl + "/X", "C\n"), 0u) << "error " << h.result2();
    EXPECT_EQ(h.long_at(ARRAY + 4 * 31), 0xFFFFFFFFu);
    // Two characters less and the bad modifier is inside.
    EXPECT_EQ(h.read(tpl.substr(2) + "/X", "C\n"), 0u);
    EXPECT_EQ(h.result2(), ERROR_BAD_TEMPLATE);
}

TEST(ReadArgs, NoMemoryForTheBlock)
{
    Args h;
    hle_alloc(h.m, h.free_bytes(), MEMF_PUBLIC, 0);
    ASSERT_EQ(h.free_bytes(), 0u);
    for (const char *tpl : {"A", ""}) {
        EXPECT_EQ(h.read(tpl, "\n"), 0u);
        EXPECT_EQ(h.result2(), ERROR_NO_FREE_STORE);
    }
    EXPECT_EQ(h.read("A/X", "\n"), 0u);  // the template is checked first
    EXPECT_EQ(h.result2(), ERROR_BAD_TEMPLATE);
}

TEST(ReadArgs, BadNumberFreesTheBlock)
{
    Args h;
    const uint32_t before = h.free_bytes();
    mem_write32(h.m, h.rdargs() + RDA_DALIST, 0x12345678);
    EXPECT_EQ(h.read("NAME,N/N", "abc 1x\n", RDARGS), 0u);
    EXPECT_EQ(h.result2(), ERROR_BAD_NUMBER);
    EXPECT_EQ(h.long_at(RDARGS + RDA_DALIST), 0u);
    EXPECT_EQ(h.free_bytes(), before);
}

TEST(FreeArgs, GivesTheBlockBackOnce)
{
    Args h;
    const uint32_t before = h.free_bytes();
    const uint32_t own = h.read("A,B/M", "a b c\n");
    const uint32_t given = h.read("A,B/M", "a b c\n", h.rdargs());
    EXPECT_LT(h.free_bytes(), before);
    h.free_args(given);
    EXPECT_EQ(h.long_at(RDARGS + RDA_DALIST), 0u);
    h.free_args(given);  // nothing left to free
    h.free_args(own);
    EXPECT_EQ(h.free_bytes(), before);
    h.free_args(0);
    EXPECT_EQ(h.free_bytes(), before);
    EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
}

TEST(ReadArgs, HelpRequestIsFatal)
{
    for (const char *line : {"?\n", "  ?\t\n", "?"}) {
        Args h;
        EXPECT_EQ(h.read("FILE/A,QUIET/S", line), 0u);
        ASSERT_NE(h.m->fatal, 0u) << line;
        EXPECT_STREQ(h.m->fatal_msg,
                     "dos: ReadArgs(\"FILE/A,QUIET/S\") was asked for help (\"?\"), which prompts on the console");
    }
    // A quoted "?" or one among other words is an argument.
    check({"FILE/A,QUIET/S", "\"?\"", 0, {"'?'", "?"}});
    check({"FILE/A,QUIET/S", "? QUIET", 0, {"'?'", "-1"}});
    check({"FILE/A,QUIET/S", "? x", ERROR_TOO_MANY_ARGS, {}});
}

}  // namespace
