// utility.library: the tag-list walker, 32-bit multiply and divide, and the
// case-insensitive compares. Only the ASCII letters A-Z and a-z are folded.
#include "hle_utility.h"

#include "amiga.h"

namespace {

enum : uint32_t {
    LVO_NEXT_TAG_ITEM = 48,
    LVO_SMULT32 = 138,
    LVO_UMULT32 = 144,
    LVO_SDIVMOD32 = 150,
    LVO_UDIVMOD32 = 156,
    LVO_STRICMP = 162,
    LVO_STRNICMP = 168,
    LVO_TOUPPER = 174,
    LVO_TOLOWER = 180,
};

uint8_t to_lower(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? (uint8_t)(c + ('a' - 'A')) : c;
}

uint8_t to_upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? (uint8_t)(c - ('a' - 'A')) : c;
}

// The next item of a tag list with a tag of the caller's, from the item the
// pointer at `list` points to; the pointer is left after it, or at 0 once
// the list has ended. A null item (an empty list, a TAG_MORE to nothing)
// ends the list as TAG_DONE does.
uint32_t next_tag_item(Machine *m, uint32_t list)
{
    uint32_t item = hle_r32(m, list);
    while (item && hle_step(m)) {
        const uint32_t tag = hle_r32(m, item + TI_TAG);
        if (tag == TAG_DONE) break;
        if (tag == TAG_IGNORE) {
            item += TI_SIZE;
        } else if (tag == TAG_MORE) {
            item = hle_r32(m, item + TI_DATA);
        } else if (tag == TAG_SKIP) {
            item += TI_SIZE * (1 + hle_r32(m, item + TI_DATA));
        } else {
            hle_w32(m, list, item + TI_SIZE);
            return item;
        }
    }
    hle_w32(m, list, 0);
    return 0;
}

// D0 / D1 into D0, the remainder into D1, truncated toward zero. A division
// by zero stops the machine, leaving D0 and D1 as they were. Signed, the
// quotient of 0x80000000 by -1 wraps around to 0x80000000, remainder 0.
void divide(Machine *m, uint32_t offset, bool is_signed)
{
    CpuState *c = &m->cpu;
    const uint32_t a = c->d[0], b = c->d[1];
    if (b == 0) {
        amiga_fatal(m, "utility.library: division by zero (LVO -%u)", offset);
        return;
    }
    if (!is_signed) {
        c->d[0] = a / b;
        c->d[1] = a % b;
    } else if (b == 0xFFFFFFFFu) {
        c->d[0] = 0u - a;
        c->d[1] = 0;
    } else {
        c->d[0] = (uint32_t)((int32_t)a / (int32_t)b);
        c->d[1] = (uint32_t)((int32_t)a % (int32_t)b);
    }
}

// The difference of the first folded bytes that differ, 0 at a NUL both
// strings share or after `length` equal bytes.
int32_t compare(Machine *m, uint32_t a, uint32_t b, uint32_t length)
{
    for (uint32_t i = 0; i < length && hle_step(m); i++) {
        const uint8_t ca = to_lower(hle_r8(m, a + i)), cb = to_lower(hle_r8(m, b + i));
        if (ca != cb) return (int32_t)ca - (int32_t)cb;
        if (ca == 0) break;
    }
    return 0;
}

}  // namespace

int hle_utility_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    case LVO_NEXT_TAG_ITEM: c->d[0] = next_tag_item(m, c->a[0]); return 0;
    case LVO_SMULT32:
    case LVO_UMULT32: c->d[0] *= c->d[1]; return 0;
    case LVO_SDIVMOD32: divide(m, offset, true); return 0;
    case LVO_UDIVMOD32: divide(m, offset, false); return 0;
    case LVO_STRICMP: c->d[0] = (uint32_t)compare(m, c->a[0], c->a[1], UINT32_MAX); return 0;
    case LVO_STRNICMP: {
        // The length is a LONG: none at all compares nothing.
        const int32_t length = (int32_t)c->d[0];
        c->d[0] = (uint32_t)compare(m, c->a[0], c->a[1], length > 0 ? (uint32_t)length : 0);
        return 0;
    }
    case LVO_TOUPPER: c->d[0] = to_upper((uint8_t)c->d[0]); return 0;
    case LVO_TOLOWER: c->d[0] = to_lower((uint8_t)c->d[0]); return 0;
    default: return -1;
    }
}

void hle_utility_build(Machine *m)
{
    hle_make_library(m, HLE_ID_UTILITY);
    hle_add_tail(m, HLE_EXEC_BASE + EB_LIBLIST, HLE_UTILITY_BASE);
}
