// Fuzzes dos's argument parser: ReadArgs with a template and a line from the
// input on a built machine whose ThisTask is a Process, then FreeArgs. Every
// call must end without touching host memory outside the machine. On success
// D0 is the RDArgs, the block's first longword is its size, every value in
// the array is what its item's type allows (a switch -1, a toggle 0 or -1,
// the rest pointers into the block's values, strings NUL-terminated within
// it, /M lists NULL-terminated within it), the block took its size from the
// free memory and FreeArgs gives exactly that back. On failure D0 is 0 with
// one of ReadArgs's codes in pr_Result2 and no memory gone; the only fatal
// error is the help request. Neither call writes into the template, the line
// or the caller's CSource, nor into the array past the template's items.
//
// Input: byte 0 says where the line comes from:
//   bits 0-1  0: the command's argument string, D3 = 0
//             1: the command's argument string, D3 = an RDArgs without a CS_Buffer
//             2, 3: D3 = an RDArgs whose CS_Buffer is the line, CS_Length its length
//   bits 2-7  CS_CurChr (a value past the length leaves nothing to read)
// then the template up to the first NUL, then the line: the rest, NULs and
// all, followed by a NUL.
#include "fuzz_common.h"
#include "hle.h"
#include "hle_args.h"
#include "hle_dos.h"
#include "hle_exec.h"
#include "mem.h"

#include <cstring>

namespace {

constexpr uint32_t TEMPLATE = 0xC40000;  // in slow RAM, away from every allocation
constexpr uint32_t LINE = 0xC42000;
constexpr uint32_t ARRAY = 0xC44000;
constexpr uint32_t RDARGS = 0xC44100;
constexpr uint32_t AREA_MAX = 0x1FFF;    // template and line bytes, a NUL after them
constexpr uint32_t UNTOUCHED = 0xA5A5A5A5;
constexpr uint32_t LIST_MAX = ARGS_WORDS_MAX + 1;  // a /M list's pointers, the NULL included

const char HELP_PREFIX[] = "dos: ReadArgs(\"";
const char HELP_SUFFIX[] = "\") was asked for help (\"?\"), which prompts on the console";

fuzz::GuardedMachine *box;
fuzz::Pristine *pristine;
uint32_t process;
uint32_t free_before, first_before, first_bytes_before;

[[noreturn]] void fail(const char *why)
{
    fuzz::die("args", why);
}

uint32_t long_at(uint32_t a)
{
    return hle_r32(box->m, a);
}

uint32_t free_bytes()
{
    return long_at(HLE_CHIP_MEMHEADER + MH_FREE);
}

// What the template says of each item's values; filled only for a template
// ReadArgs accepted, so it is well formed.
struct Kind {
    char type;  // 0 (a string), 'S', 'T' or 'N': the last of them given
    bool rest, multiple;
};

int kinds(const uint8_t *tpl, size_t length, Kind *out)
{
    if (length > ARGS_TEMPLATE_MAX) length = ARGS_TEMPLATE_MAX;
    if (length == 0) return 0;
    int count = 0;
    Kind k = {};
    bool in_name = true;
    for (size_t i = 0; i <= length; i++) {
        const char c = i < length ? (char)tpl[i] : ',';
        if (c == ',') {
            if (count == ARGS_ITEMS_MAX) fail("an accepted template of more than 32 items");
            out[count++] = k;
            k = {};
            in_name = true;
        } else if (c == '/') {
            in_name = false;
        } else if (!in_name) {
            switch (c & ~0x20) {
            case 'S': case 'T': case 'N': k.type = (char)(c & ~0x20); break;
            case 'F': k.rest = true; break;
            case 'M': k.multiple = true; break;
            default: break;
            }
        }
    }
    return count;
}

struct Block {
    uint32_t low, high;  // the values
    bool holds(uint32_t p, uint32_t bytes) const { return p >= low && (uint64_t)p + bytes <= high; }
    void string(uint32_t p) const
    {
        if (!holds(p, 1)) fail("a string outside the block");
        for (; p < high; p++)
            if (!hle_r8(box->m, p)) return;
        fail("a string not terminated within the block");
    }
    void word(const Kind &k, uint32_t p) const
    {
        if (k.type == 'N') {
            if (!holds(p, 4)) fail("a number outside the block");
        } else {
            string(p);
        }
    }
};

void check_value(const Kind &k, uint32_t value, const Block &b)
{
    if (value == UNTOUCHED) return;
    if (k.type == 'S') {
        if (value != 0xFFFFFFFF) fail("a switch other than -1");
    } else if (k.type == 'T') {
        if (value != 0 && value != 0xFFFFFFFF) fail("a toggle other than 0 or -1");
    } else if (k.rest) {
        b.string(value);
    } else if (k.multiple) {
        for (uint32_t i = 0;; i++) {
            if (i == LIST_MAX) fail("a /M list of more than 64 words");
            if (!b.holds(value + 4 * i, 4)) fail("a /M list outside the block");
            const uint32_t element = long_at(value + 4 * i);
            if (!element) break;
            b.word(k, element);
        }
    } else {
        b.word(k, value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    box = new fuzz::GuardedMachine;
    Machine *m = box->m;
    interp_init(m);
    hle_build(m);
    process = hle_alloc(m, PROCESS_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!process) fail("no memory for the Process");
    hle_w8(m, process + LN_TYPE, NT_PROCESS);
    hle_w32(m, HLE_EXEC_BASE + EB_THISTASK, process);
    free_before = free_bytes();
    first_before = long_at(HLE_CHIP_MEMHEADER + MH_FIRST);
    first_bytes_before = long_at(first_before + MC_BYTES);
    pristine = new fuzz::Pristine;
    pristine->take(m);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    Machine *m = box->m;
    const uint8_t control = data[0];
    const uint8_t *tpl = data + 1;
    const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(tpl, 0, size - 1));
    const size_t tpl_length = nul ? (size_t)(nul - tpl) : size - 1;
    const uint8_t *line = nul ? nul + 1 : data + size;
    const size_t line_length = (size_t)(data + size - line);
    if (tpl_length > AREA_MAX || line_length > AREA_MAX) return 0;

    std::memcpy(mem_ram(m, TEMPLATE), tpl, tpl_length);
    mem_ram(m, TEMPLATE)[tpl_length] = 0;
    std::memcpy(mem_ram(m, LINE), line, line_length);
    mem_ram(m, LINE)[line_length] = 0;
    for (uint32_t i = 0; i <= (uint32_t)ARGS_ITEMS_MAX; i++) hle_w32(m, ARRAY + 4 * i, UNTOUCHED);
    const uint32_t mode = control & 3;
    const uint32_t source[3] = {mode >= 2 ? LINE : 0, (uint32_t)line_length, (uint32_t)control >> 2};
    for (uint32_t i = 0; i < RDARGS_SIZE; i += 4) hle_w32(m, RDARGS + i, 0);
    for (uint32_t i = 0; i < 3; i++) hle_w32(m, RDARGS + 4 * i, source[i]);
    const uint32_t rdargs = mode ? RDARGS : 0;
    hle_w32(m, process + PR_RESULT2, 0);

    m->cpu.d[1] = TEMPLATE;
    m->cpu.d[2] = ARRAY;
    m->cpu.d[3] = rdargs;
    m->cpu.d[0] = 0x12345678;
    if (hle_dos_readargs(m, LINE) != 0) fail("ReadArgs did not return to its caller");
    const uint32_t d0 = m->cpu.d[0];

    if (std::memcmp(mem_ram(m, TEMPLATE), tpl, tpl_length) || std::memcmp(mem_ram(m, LINE), line, line_length))
        fail("the template or the line changed");
    for (uint32_t i = 0; i < 3; i++)
        if (long_at(RDARGS + 4 * i) != source[i]) fail("the CSource changed");
    if (long_at(ARRAY + 4 * ARGS_ITEMS_MAX) != UNTOUCHED) fail("a longword past 32 items written");

    if (m->fatal) {
        const size_t prefix = sizeof HELP_PREFIX - 1, suffix = sizeof HELP_SUFFIX - 1;
        const size_t length = std::strlen(m->fatal_msg);
        if (length < prefix + suffix || std::strncmp(m->fatal_msg, HELP_PREFIX, prefix) != 0 ||
            std::strcmp(m->fatal_msg + length - suffix, HELP_SUFFIX) != 0)
            fail("a fatal error other than the help request");
        pristine->restore(m);
        return 0;
    }

    Kind kind[ARGS_ITEMS_MAX];
    if (d0 == 0) {
        const uint32_t code = long_at(process + PR_RESULT2);
        if (code != ERROR_NO_FREE_STORE && (code < ERROR_BAD_TEMPLATE || code > ERROR_LINE_TOO_LONG))
            fail("an error code ReadArgs does not give");
        if (free_bytes() != free_before) fail("a failed ReadArgs kept memory");
        if (rdargs && long_at(RDARGS + RDA_DALIST)) fail("a failed ReadArgs left RDA_DAList set");
    } else {
        const int items = kinds(tpl, tpl_length, kind);
        for (int i = items; i < ARGS_ITEMS_MAX; i++)
            if (long_at(ARRAY + 4 * (uint32_t)i) != UNTOUCHED) fail("a longword past the items written");
        uint32_t block;
        if (rdargs) {
            if (d0 != RDARGS) fail("D0 is not the caller's RDArgs");
            block = long_at(RDARGS + RDA_DALIST);
        } else {
            block = d0 - ARGS_BLOCK_RDARGS;
            if (long_at(block + ARGS_BLOCK_RDARGS + RDA_DALIST) != block) fail("the block's RDArgs does not hold it");
        }
        const uint32_t header = rdargs ? ARGS_BLOCK_VALUES_D3 : ARGS_BLOCK_VALUES;
        const uint32_t bytes = long_at(block);
        if (bytes < header || bytes % 4 || block < HLE_FREE_START || (uint64_t)block + bytes > 0x200000)
            fail("the block's size or place");
        if (free_before - free_bytes() != ((bytes + 7) & ~7u)) fail("the block took other than its size");
        const Block b = {block + header, block + bytes};
        for (int i = 0; i < items; i++) check_value(kind[i], long_at(ARRAY + 4 * (uint32_t)i), b);
        m->cpu.d[1] = d0;
        if (hle_dos_freeargs(m) != 0) fail("FreeArgs did not return to its caller");
        if (rdargs && long_at(RDARGS + RDA_DALIST)) fail("FreeArgs left RDA_DAList set");
        if (m->fatal) fail(m->fatal_msg);
    }
    if (free_bytes() != free_before || long_at(HLE_CHIP_MEMHEADER + MH_FIRST) != first_before ||
        long_at(first_before + MC_BYTES) != first_bytes_before)
        fail("the free memory is not as before");
    if (!box->guards_intact()) fail("memory outside the machine record changed");
    return 0;
}
