// utility.library: a guest program on a machine booted as far as DOS calls
// the vectors from tables of edge cases (multiply and divide over 0, 1, -1
// and 0x80000000, the case-insensitive compares, the case changes, tag
// lists) and every fatal call; each call's registers are checked, the
// preserved ones included.
#include "booted_dos.h"
#include "guest_blobs.h"
#include "hle_utility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Base address handed to the guest as A6 for each call. The tests use it as a constant and do not
// look it up, so a change in where the boot places the library base must be followed here.
constexpr uint32_t UTILITY = 0xC06D28;
// MIN has no positive counterpart in 32 bits, so negating it gives MIN again. M1 is -1 to the
// signed calls and 4294967295 to the unsigned ones.
constexpr uint32_t MIN = 0x80000000, M1 = 0xFFFFFFFF;
constexpr uint32_t TAG_USER = 0x80000000;

// Offsets from the library base. Each jump vector takes six bytes, so every offset is a negative
// multiple of 6: -138 is vector 23.
enum : int32_t {
    NEXT_TAG_ITEM = -48,
    SMULT32 = -138,
    UMULT32 = -144,
    SDIVMOD32 = -150,
    UDIVMOD32 = -156,
    STRICMP = -162,
    STRNICMP = -168,
    TOUPPER = -174,
    TOLOWER = -180,
};

// Register inputs of one call. The tests keep the list after the run, because expect_kept compares
// the registers left behind with these same values.
struct Call {
    int32_t lvo;
    uint32_t d0, d1, a0, a1;
};

// Ordered D2-D7, then A2-A4, the order in which expect_kept indexes them. run_calls does not pass
// these values as parameters, so they must agree with what the guest program loads.
constexpr uint32_t MARKS[9] = {0xD2D2D2D2, 0xD3D3D3D3, 0xD4D4D4D4, 0xD5D5D5D5, 0xD6D6D6D6,
                               0xD7D7D7D7, 0xA2A2A2A2, 0xA3A3A3A3, 0xA4A4A4A4};

// Runs hle_utility_calls over the calls, all with A6 = UtilityBase.
void run_calls(BootedDos &h, const std::vector<Call> &list)
{
    h.guest(guest_hle_utility_calls, guest_hle_utility_calls_size);
    uint32_t a = BootedDos::PARAMS;
    // A record is six longs, 24 bytes, with the library base first. That position also carries the
    // end mark: after two calls the closing 0 stands at PARAMS + 48.
    for (const Call &c : list)
        for (uint32_t v : {UTILITY, (uint32_t)c.lvo, c.d0, c.d1, c.a0, c.a1}) h.put32(a, v), a += 4;
    h.put32(a, 0);
    h.run();
}

// Register `reg` (0-7 D0-D7, 8-12 A0-A4) as call `call` left it.
uint32_t reg(BootedDos &h, size_t call, int reg)
{
    // The guest stores 13 longs, 52 bytes, per call. A1 (9) of call 2 is therefore at RESULTS +
    // 104 + 36.
    return h.long_at(BootedDos::RESULTS + 52 * (uint32_t)call + 4 * (uint32_t)reg);
}

// The registers a call does not return are as the caller had them.
void expect_kept(BootedDos &h, size_t call, const Call &c, bool d1_returned)
{
    // Where D1 carries a result, the caller has checked it against its own expected value.
    if (!d1_returned) {
        EXPECT_EQ(reg(h, call, 1), c.d1) << "D1";
    }
    // The usual Amiga convention lets a library call destroy A0 and A1. These checks are stricter
    // and want both back unchanged.
    EXPECT_EQ(reg(h, call, 8), c.a0) << "A0";
    EXPECT_EQ(reg(h, call, 9), c.a1) << "A1";
    for (int i = 0; i < 6; i++) EXPECT_EQ(reg(h, call, 2 + i), MARKS[i]) << "D" << 2 + i;
    for (int i = 0; i < 3; i++) EXPECT_EQ(reg(h, call, 10 + i), MARKS[6 + i]) << "A" << 2 + i;
}

// Pads to at least six upper-case digits, as the fatal message prints an address. A wider value is
// not cut, and "0x", eight digits and the NUL fit in the buffer.
std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v);
    return text;
}

// ---------------------------------------------------------------------------
// Multiply and divide.

struct Arith {
    int32_t lvo;
    // For the divides D0 is the dividend and D1 the divisor.
    uint32_t d0, d1;
    uint32_t quotient, remainder;  // for the multiplies: the product and D1 unchanged
};

// One guest run covers the whole table, so result i belongs to case i only while the list keeps
// the table's order. An example of an edge product: 0xFFFF x 0x10001 is exactly 2^32 - 1, the
// largest that does not wrap.
TEST(UtilityArithmetic, MultiplyAndDivideOverEdgeOperands)
{
    // Golden values worked out by hand: products modulo 2^32, quotients
    // truncated toward zero with the remainder taking the dividend's sign.
    const Arith cases[] = {
        {SMULT32, 0, 0, 0, 0},
        {SMULT32, 1, M1, M1, M1},
        {SMULT32, M1, M1, 1, M1},
        {SMULT32, MIN, M1, MIN, M1},
        {SMULT32, MIN, 2, 0, 2},
        {SMULT32, 0x10000, 0x10000, 0, 0x10000},
        {SMULT32, 0xFFFFFFF9, 3, 0xFFFFFFEB, 3},  // -7 x 3 = -21
        {SMULT32, 0x12345678, 0x9ABCDEF0, 0x242D2080, 0x9ABCDEF0},
        {UMULT32, M1, M1, 1, M1},
        {UMULT32, 0xFFFF, 0x10001, M1, 0x10001},
        {UMULT32, 0xDEADBEEF, 0x10001, 0x9D9CBEEF, 0x10001},
        {UMULT32, 0, M1, 0, M1},
        {SDIVMOD32, 0xFFFFFFF9, 2, 0xFFFFFFFD, M1},  // -7 / 2 = -3 remainder -1
        {SDIVMOD32, 7, 0xFFFFFFFE, 0xFFFFFFFD, 1},   // 7 / -2 = -3 remainder 1
        {SDIVMOD32, 0xFFFFFFF9, 0xFFFFFFFE, 3, M1},  // -7 / -2 = 3 remainder -1
        {SDIVMOD32, 0, 5, 0, 0},
        {SDIVMOD32, 1, 1, 1, 0},
        {SDIVMOD32, 5, M1, 0xFFFFFFFB, 0},
        {SDIVMOD32, MIN, M1, MIN, 0},                // wraps, with no trap
        {SDIVMOD32, MIN, 1, MIN, 0},
        {SDIVMOD32, 0x7FFFFFFF, M1, 0x80000001, 0},
        {SDIVMOD32, MIN, 2, 0xC0000000, 0},
        {SDIVMOD32, MIN, 3, 0xD5555556, 0xFFFFFFFE},  // -715827882 remainder -2
        {SDIVMOD32, 5, MIN, 0, 5},
        {SDIVMOD32, MIN, MIN, 1, 0},
        {SDIVMOD32, M1, 0x7FFFFFFF, 0, M1},
        {UDIVMOD32, M1, 1, M1, 0},
        {UDIVMOD32, M1, M1, 1, 0},
        {UDIVMOD32, MIN, M1, 0, MIN},
        {UDIVMOD32, 7, 2, 3, 1},
        {UDIVMOD32, 0, 1, 0, 0},
        {UDIVMOD32, 1, MIN, 0, 1},
        {UDIVMOD32, M1, 0x10000, 0xFFFF, 0xFFFF},
    };
    std::vector<Call> list;
    // The arithmetic takes nothing from A0 and A1. They get distinct values so that a clobbered or
    // swapped register shows up.
    for (const Arith &c : cases) list.push_back({c.lvo, c.d0, c.d1, 0x11111111, 0x22222222});
    BootedDos h;
    run_calls(h, list);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Arith &c = cases[i];
        // std::hex stays in force for the rest of the stream, so the LVO goes first to be printed
        // in decimal.
        SCOPED_TRACE(testing::Message() << "LVO " << c.lvo << std::hex << " of 0x" << c.d0 << " and 0x" << c.d1);
        EXPECT_EQ(reg(h, i, 0), c.quotient) << "D0";
        EXPECT_EQ(reg(h, i, 1), c.remainder) << "D1";
        expect_kept(h, i, list[i], true);
    }
}

// ---------------------------------------------------------------------------
// Compares and case changes.

struct Compare {
    // Passed in A0 and A1. Swapping them would flip the sign of the expected result.
    const char *a, *b;
    int32_t length;  // Strnicmp's
    bool stricmp;    // Stricmp instead, without a length
    // The exact difference of the first unequal bytes after folding, not just its sign. The ending
    // NUL counts as 0, which is why "abc" against "ab" gives 'c'.
    int32_t result;
};

// The direction of folding is visible only for characters between 'Z' and 'a'. '[' against "a"
// gives 0x5B - 0x61 = -6, while folding to upper case would give 0x5B - 0x41 = 26.
TEST(UtilityStrings, CaseInsensitiveComparesFoldAToZToLowerCase)
{
    const Compare cases[] = {
        {"ABC", "abd", 0, true, 'c' - 'd'},
        {"abc", "ABC", 0, true, 0},
        {"", "", 0, true, 0},
        {"abc", "ab", 0, true, 'c'},
        {"ab", "abc", 0, true, -'c'},
        {"[", "a", 0, true, '[' - 'a'},   // folded to lower case, '[' stays below 'a'
        {"_", "A", 0, true, '_' - 'a'},
        {"@", "`", 0, true, '@' - '`'},   // the neighbours of the letters are not letters
        {"\xC4", "\xE4", 0, true, 0xC4 - 0xE4},  // ASCII only
        {"\xFF", "a", 0, true, 0xFF - 'a'},      // bytes compare unsigned
        {"ABC", "abd", 2, false, 0},
        {"ABC", "abd", 3, false, 'c' - 'd'},
        {"ABC", "abd", 0, false, 0},
        {"abc", "xyz", -1, false, 0},  // a negative length compares nothing
        {"ab", "AB", 100, false, 0},   // the common NUL ends it
        {"abc", "abd", 0x7FFFFFFF, false, 'c' - 'd'},
        {"abcd", "ABCE", 4, false, 'd' - 'e'},
        {"abcd", "ABCE", 3, false, 0},
    };
    BootedDos h;
    std::vector<Call> list;
    uint32_t at = BootedDos::DATA;
    for (const Compare &c : cases) {
        // Each pair has 64 bytes, 32 for each string, so a string in the table may have at most 31
        // characters before its NUL.
        const uint32_t a = h.text(at, c.a), b = h.text(at + 32, c.b);
        at += 64;
        // Stricmp takes no length, so D0 holds a filler that must not affect the result. A length
        // of -1 travels as 0xFFFFFFFF and has to be read as signed by the call.
        list.push_back({c.stricmp ? STRICMP : STRNICMP, c.stricmp ? 0x55555555 : (uint32_t)c.length, 0x66666666, a, b});
    }
    run_calls(h, list);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Compare &c = cases[i];
        SCOPED_TRACE(testing::Message() << (c.stricmp ? "Stricmp" : "Strnicmp") << " \"" << c.a << "\", \"" << c.b
                                        << "\", " << c.length);
        EXPECT_EQ((int32_t)reg(h, i, 0), c.result);
        expect_kept(h, i, list[i], false);
    }
}

// The whole of D0 is compared: 0x12345661 must come back as 0x41, with the upper three bytes
// cleared. The inputs '`', '{', '@' and '[' sit just outside the two letter ranges and catch a
// bound that is off by one.
TEST(UtilityStrings, ToUpperAndToLowerChangeTheLowByteOfAsciiLetters)
{
    const struct {
        int32_t lvo;
        uint32_t in, out;
    } cases[] = {
        {TOUPPER, 'a', 'A'}, {TOUPPER, 'z', 'Z'}, {TOUPPER, 'A', 'A'}, {TOUPPER, '{', '{'},
        {TOUPPER, '`', '`'}, {TOUPPER, 0xE4, 0xE4}, {TOUPPER, 0x12345661, 'A'}, {TOUPPER, 0, 0},
        {TOLOWER, 'A', 'a'}, {TOLOWER, 'Z', 'z'}, {TOLOWER, 'a', 'a'}, {TOLOWER, '@', '@'},
        {TOLOWER, '[', '['}, {TOLOWER, 0xC4, 0xC4}, {TOLOWER, 0xFFFFFF41, 'a'},
    };
    BootedDos h;
    std::vector<Call> list;
    for (const auto &c : cases) list.push_back({c.lvo, c.in, 0x66666666, 0x11111111, 0x22222222});
    run_calls(h, list);
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(testing::Message() << "LVO " << cases[i].lvo << " of 0x" << std::hex << cases[i].in);
        EXPECT_EQ(reg(h, i, 0), cases[i].out);
        expect_kept(h, i, list[i], false);
    }
}

// ---------------------------------------------------------------------------
// Tag lists.

TEST(UtilityTags, NextTagItemSkipsTheSystemTagsAndFollowsTagMore)
{
    BootedDos h;
    // ptr is the address of a long holding the current position. The call gets that address in A0,
    // and reads and updates the long itself.
    const uint32_t list = BootedDos::DATA, more = BootedDos::DATA + 0x100, ptr = BootedDos::DATA + 0x200;
    // TAG_SKIP with 2 passes over itself and the next two items, so the item after the first one
    // returned is number 5, at list + 40.
    const uint32_t items[][2] = {
        {TAG_USER + 1, 10}, {TAG_IGNORE, 99}, {TAG_SKIP, 2}, {TAG_USER + 90, 0}, {TAG_USER + 91, 0},
        {TAG_USER + 2, 20}, {TAG_MORE, more},
    };
    for (uint32_t i = 0; i < std::size(items); i++)
        h.put32(list + 8 * i, items[i][0]), h.put32(list + 8 * i + 4, items[i][1]);
    h.put32(more, 4), h.put32(more + 4, 40);  // a tag of value 4 is the caller's
    h.put32(more + 8, TAG_DONE);
    // If TAG_DONE failed to end the list, the fourth call would return this item instead of 0.
    h.put32(more + 16, TAG_USER + 3);  // never reached
    // Two further lists: one that is empty from the start, one whose TAG_MORE
    // leads nowhere.
    const uint32_t empty = ptr + 4, nowhere = BootedDos::DATA + 0x300, nowhere_ptr = ptr + 8;
    // A TAG_MORE whose data is 0 has to end the list just as TAG_DONE does.
    h.put32(nowhere, TAG_MORE), h.put32(nowhere + 4, 0);
    h.put32(ptr, list);
    h.put32(empty, 0);
    h.put32(nowhere_ptr, nowhere);
    // The order matters: the first five calls share ptr, and each goes on from where the one
    // before left it. The fourth meets TAG_DONE, and the fifth starts from a pointer that is
    // already 0 and must return 0 again.
    const std::vector<Call> calls = {
        {NEXT_TAG_ITEM, 0, 0x66666666, ptr, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, ptr, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, ptr, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, ptr, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, ptr, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, empty, 0x22222222},
        {NEXT_TAG_ITEM, 0, 0x66666666, nowhere_ptr, 0x22222222},
    };
    run_calls(h, calls);
    const uint32_t expected[] = {list, list + 40, more, 0, 0, 0, 0};
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reg(h, i, 0), expected[i]) << "the item, or 0 at the end";
        expect_kept(h, i, calls[i], false);
    }
    EXPECT_EQ(h.long_at(ptr), 0u) << "the pointer is 0 once the list has ended";
    EXPECT_EQ(h.long_at(nowhere_ptr), 0u);
}

TEST(UtilityTags, TheItemsLeaveThePointerAfterThem)
{
    BootedDos h;
    const uint32_t list = BootedDos::DATA, ptr = BootedDos::DATA + 0x200;
    // Only the tag longs are written, since the checks look at addresses and not at the items'
    // data.
    h.put32(list, TAG_IGNORE), h.put32(list + 8, TAG_USER), h.put32(list + 16, TAG_DONE);
    h.put32(ptr, list);
    run_calls(h, {{NEXT_TAG_ITEM, 0, 0, ptr, 0}});
    EXPECT_EQ(reg(h, 0, 0), list + 8);
    // The pointer rests on TAG_DONE, which has not been consumed yet. It becomes 0 only on the
    // call that reads the end.
    EXPECT_EQ(h.long_at(ptr), list + 16);
}

TEST(UtilityTags, ATagListThatLoopsStopsTheMachine)
{
    BootedDos h;
    const uint32_t list = BootedDos::DATA, ptr = BootedDos::DATA + 0x200;
    // The loop holds no item to return, so the call could never finish by itself and only the step
    // limit ends it.
    h.put32(list, TAG_IGNORE), h.put32(list + 8, TAG_MORE), h.put32(list + 12, list);
    h.put32(ptr, list);
    h.guest(guest_hle_utility_calls, guest_hle_utility_calls_size);
    // The same record run_calls would write, with the closing 0. It is built here because
    // run_calls ends in run, and this program has to end in run_fatal.
    h.params({UTILITY, (uint32_t)NEXT_TAG_ITEM, 0, 0, ptr, 0, 0});
    EXPECT_EQ(h.run_fatal(), "an operating-system call took more than 4194304 steps through guest memory");
}

// ---------------------------------------------------------------------------
// Fatal calls.

TEST(UtilityFatal, DivisionByZeroAndTheVectorsThatAreNotImplemented)
{
    const struct {
        Call call;
        const char *message;  // "%s" takes the call's return address
    } cases[] = {
        {{SDIVMOD32, 1, 0, 0, 0}, "utility.library: division by zero (LVO -150)"},
        {{SDIVMOD32, MIN, 0, 0, 0}, "utility.library: division by zero (LVO -150)"},
        {{UDIVMOD32, 0, 0, 0, 0}, "utility.library: division by zero (LVO -156)"},
        {{-30, 0, 0, 0, 0}, "utility.library LVO -30 (0x01E) is not implemented, called from %s"},  // FindTagItem
        {{-198, 0, 0, 0, 0}, "utility.library LVO -198 (0x0C6) is not implemented, called from %s"},  // SMult64
        {{-6, 0, 0, 0, 0}, "utility.library LVO -6 (0x006) is not implemented, called from %s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // A fatal call ends the run before any later record is reached, so each case needs a
        // machine of its own.
        BootedDos h;
        h.guest(guest_hle_utility_calls, guest_hle_utility_calls_size);
        h.params({UTILITY, (uint32_t)c.call.lvo, c.call.d0, c.call.d1, c.call.a0, c.call.a1, 0});
        std::string expected = c.message;
        const size_t at = expected.find("%s");
        // The address is known only once the guest is loaded, so it is filled in here. The
        // division messages have no "%s" and stay as they are.
        if (at != std::string::npos) expected.replace(at, 2, hex(h.entry(0)));
        EXPECT_EQ(h.run_fatal(), expected);
        // Read straight from the CPU, because the guest stopped inside the call and never stored
        // its results.
        EXPECT_EQ(h.m->cpu.d[0], c.call.d0) << "D0 as it was";
        EXPECT_EQ(h.m->cpu.d[1], c.call.d1) << "D1 as it was";
    }
}

}  // namespace
