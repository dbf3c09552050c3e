// m68k-run: runs a flat 68k binary on the interpreter over a flat 16 MB
// memory until it reaches ILLEGAL, then prints the registers. The differential
// test against qemu-m68k and the CPU benchmark are built on it.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "m68k_flatmem.h"
// The run loop reads the program counter straight from the CPU state: it checks
// the opcode at PC before every instruction and must stay cheap.
#include "m68k_internal.h"

static const char usage_text[] =
    "usage: m68k-run [--org HEX] [--sp HEX] [--user] [--max N] [--dump HEX:HEX]... FILE\n"
    "\n"
    "Loads the flat binary FILE into a flat 16 MB memory (zero elsewhere, all\n"
    "exception vectors 0) and runs it on the 68EC020 interpreter from its first\n"
    "byte until the instruction at PC is ILLEGAL ($4AFC, not executed) or the\n"
    "instruction limit is reached. Then prints three lines (hex in upper case):\n"
    "  D0=xxxxxxxx ... D7=xxxxxxxx\n"
    "  A0=xxxxxxxx ... A7=xxxxxxxx\n"
    "  PC=xxxxxxxx SR=xxxx CYCLES=n INSNS=n\n"
    "and, for each --dump, the memory range as lines of up to 32 bytes in hex.\n"
    "\n"
    "options:\n"
    "  --org HEX       load address and initial PC (default 1000)\n"
    "  --sp HEX        initial A7 (default 10000)\n"
    "  --user          start in user mode: SR = $0700, A7 is the user stack pointer\n"
    "                  and the supervisor stack pointer is FFFFF0 (the top of\n"
    "                  memory); without it SR = $2700 and A7 is the supervisor one\n"
    "  --max N         stop after N instructions (decimal, default 100000000)\n"
    "  --fast          run in large batches instead of one instruction per call\n"
    "                  (for timing the CPU alone): ILLEGAL still stops the run\n"
    "                  exactly, but instructions are not counted (INSNS=0), --max\n"
    "                  limits CPU cycles instead, and address 0 is not watched\n"
    "  --dump ADDR:LEN print LEN bytes from ADDR after the run (both hex)\n"
    "  --help          this text\n"
    "\n"
    "exit status: 0 stopped at ILLEGAL; 1 instruction (or cycle) limit reached; 2 usage error\n"
    "or unreadable file; 3 the CPU went to address 0 (with all vectors 0 that is an\n"
    "exception through an empty vector: the vector taken is reported on stderr) or\n"
    "halted (double fault) or sits in STOP.\n";

static constexpr uint32_t USER_ISP = 0xFFFFF0;
static constexpr uint32_t ILLEGAL_OPCODE = 0x4AFC;
static constexpr uint32_t AT_ILLEGAL = 0x100;   // our own bit in the stopped word

// With --fast, ILLEGAL's table entry is replaced by this: it undoes the fetch
// and its base cycles and ends the m68k_execute batch before the instruction.
static void stop_at_illegal(uint32_t)
{
    // The handler runs after the fetch has moved PC on; ppc still holds the address of the ILLEGAL
    // itself, which is the PC that gets printed.
    m68k.pc = m68k.ppc;
    m68k.cycles -= m68k_cycle_table[ILLEGAL_OPCODE];
    // The other stop bits are kept. run_batched tests for this bit to tell a normal end from STOP
    // or a halt.
    m68k_set_stopped(m68k.stopped | AT_ILLEGAL);
}

// One --dump request. The length is at most FLATMEM_SIZE, while the address may be any 32-bit
// value, since print_dump masks it.
struct Dump {
    uint32_t address;
    uint32_t length;
};

// fmt must hold exactly one %s, which takes arg. Returns the exit status 2, so that main can
// return the result directly.
static int usage_error(const char *fmt, const char *arg)
{
    std::fprintf(stderr, "m68k-run: ");
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n(m68k-run --help for usage)\n");
    return 2;
}

// Accepts 1000, $1000 and 0x1000 alike. The whole string must be used up and fit in 32 bits; out
// is left alone on failure.
static bool parse_hex(const char *s, uint32_t &out)
{
    if (!*s) return false;
    if (s[0] == '$') s++;
    else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 16);
    // The *s test catches a bare "$" or "0x", where nothing is left after the prefix.
    if (errno || !*s || *end || v > 0xFFFFFFFFull) return false;
    out = (uint32_t)v;
    return true;
}

// Prints 32 bytes a line, the last line holding the rest: a length of 40 gives lines of 32 and 8
// bytes. A range running past FFFFFF continues at address 0.
static void print_dump(const Dump &d)
{
    static const char hex[] = "0123456789ABCDEF";
    // 32 bytes as 64 digits plus the newline. There is no terminator, which is why fwrite gets the
    // length.
    char line[65];
    uint32_t done = 0;
    while (done < d.length) {
        uint32_t n = d.length - done < 32 ? d.length - done : 32;
        for (uint32_t i = 0; i < n; i++) {
            uint8_t b = flatmem[(d.address + done + i) & (FLATMEM_SIZE - 1)];
            line[2 * i] = hex[b >> 4];
            line[2 * i + 1] = hex[b & 15];
        }
        line[2 * n] = '\n';
        std::fwrite(line, 1, 2 * n + 1, stdout);
        done += n;
    }
}

static int stopped_status()
{
    std::fprintf(stderr, "m68k-run: the CPU %s\n", (m68k.stopped & M68K_HALTED) ? "halted (double fault)" : "executed STOP");
    return 3;
}

// One instruction per call, so that the stop at ILLEGAL and the count are exact.
static int run_stepped(uint64_t max_insns, uint32_t org, uint64_t &insns, uint64_t &cycles)
{
    // The limit is tested before the opcode, so a program that arrives at ILLEGAL after exactly
    // max_insns instructions still returns 1.
    while (insns < max_insns) {
        uint32_t pc = m68k.pc & ADDRESS_MASK;
        if (flatmem[pc] == 0x4A && flatmem[(pc + 1) & ADDRESS_MASK] == 0xFC) return 0;
        cycles += (unsigned)m68k_execute(1);
        insns++;
        // All vectors are 0 unless the program fills them, so an exception lands at address 0.
        // With org 0 that address is the program's own start, and the check is off.
        if (m68k.pc == 0 && org != 0) {
            // A7 points at the exception frame: SR at +0, the stacked PC at +2, and at +6 a word
            // whose low 12 bits are the vector offset. A word of 2014 gives 014 / 4, vector 5.
            uint32_t frame = m68k.dar[15];
            std::fprintf(stderr,
                         "m68k-run: exception vector %u through an empty vector (stacked PC %08X, SR %04X)\n",
                         (flatmem_read16(frame + 6) & 0xFFF) / 4, flatmem_read32(frame + 2), flatmem_read16(frame));
            return 3;
        }
        if (m68k.stopped) return stopped_status();
    }
    return 1;
}

// Large batches: ILLEGAL ends a batch through its table entry; no count.
static int run_batched(uint64_t max_cycles, uint64_t &cycles)
{
    m68k_handlers[ILLEGAL_OPCODE] = stop_at_illegal;
    while (cycles < max_cycles) {
        uint64_t left = max_cycles - cycles;
        // The batch is capped at 1 << 24 cycles so that the 64-bit remainder fits the int
        // argument; the default limit of 100000000 starts with a batch of 16777216.
        cycles += (unsigned)m68k_execute(left < (1u << 24) ? (int)left : 1 << 24);
        // This has to come before the general stopped test, which would report our own bit as a
        // STOP with status 3.
        if (m68k.stopped & AT_ILLEGAL) {
            m68k.stopped &= ~AT_ILLEGAL;
            return 0;
        }
        if (m68k.stopped) return stopped_status();
    }
    return 1;
}

int main(int argc, char **argv)
{
    uint32_t org = 0x1000, sp = 0x10000;
    bool user = false, fast = false;
    // Counts instructions for run_stepped, but is passed to run_batched as a limit in CPU cycles.
    uint64_t max_insns = 100000000;
    std::vector<Dump> dumps;
    const char *file = nullptr;

    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        bool has_value = i + 1 < argc;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(usage_text, stdout);
            return 0;
        } else if (!std::strcmp(a, "--user")) {
            user = true;
        } else if (!std::strcmp(a, "--fast")) {
            fast = true;
        } else if (!std::strcmp(a, "--org") || !std::strcmp(a, "--sp")) {
            if (!has_value) return usage_error("%s needs a hex value", a);
            // The third character is enough to tell --org from --sp here, as only these two reach
            // this branch.
            uint32_t &dst = a[2] == 'o' ? org : sp;
            if (!parse_hex(argv[++i], dst)) return usage_error("bad hex value '%s'", argv[i]);
        } else if (!std::strcmp(a, "--max")) {
            if (!has_value) return usage_error("%s needs a count", a);
            char *end = nullptr;
            const char *s = argv[++i];
            errno = 0;
            max_insns = std::strtoull(s, &end, 10);
            // strtoull accepts a minus sign and wraps the value, so -1 would become
            // 18446744073709551615; the sign is refused explicitly.
            if (errno || !*s || *end || *s == '-') return usage_error("bad instruction count '%s'", s);
        } else if (!std::strcmp(a, "--dump")) {
            if (!has_value) return usage_error("%s needs ADDR:LEN", a);
            const char *s = argv[++i];
            const char *colon = std::strchr(s, ':');
            Dump d{};
            if (!colon) return usage_error("bad dump range '%s' (want ADDR:LEN in hex)", s);
            // parse_hex wants a terminated string, so the part before the colon is copied: 2000:40
            // becomes "2000", and the length is parsed in place as 0x40, 64 bytes.
            std::vector<char> addr(s, colon);
            addr.push_back(0);
            if (!parse_hex(addr.data(), d.address) || !parse_hex(colon + 1, d.length) || d.length > FLATMEM_SIZE)
                return usage_error("bad dump range '%s' (want ADDR:LEN in hex)", s);
            dumps.push_back(d);
        } else if (a[0] == '-' && a[1]) {
            return usage_error("unknown option '%s'", a);
        } else if (file) {
            return usage_error("more than one file ('%s')", a);
        } else {
            file = a;
        }
    }
    if (!file) return usage_error("%s", "no file given");
    // Wrapping org into the 16 MB keeps flatmem + org inside the array and leaves room for at
    // least one byte: 1001000 becomes 1000.
    org &= FLATMEM_SIZE - 1;

    std::FILE *f = std::fopen(file, "rb");
    if (!f) {
        std::fprintf(stderr, "m68k-run: %s: %s\n", file, std::strerror(errno));
        return 2;
    }
    m68k_init();
    // Must precede the fread below, since it clears the memory the program is loaded into.
    flatmem_reset();
    size_t room = FLATMEM_SIZE - org;
    size_t got = std::fread(flatmem + org, 1, room, f);
    bool read_error = std::ferror(f);
    // A file that fills the room exactly is fine, so one more byte is tried to see whether
    // anything is left.
    bool too_big = got == room && std::fgetc(f) != EOF;
    int saved_errno = errno;
    std::fclose(f);
    if (read_error) {
        std::fprintf(stderr, "m68k-run: %s: %s\n", file, std::strerror(saved_errno));
        return 2;
    }
    if (too_big) {
        std::fprintf(stderr, "m68k-run: %s: does not fit in memory above %06X\n", file, org);
        return 2;
    }

    // A7 names a different stack pointer in each mode, so the order matters: enter supervisor
    // mode, set its stack pointer if --user is given, drop to user mode, and only then store sp in
    // whichever A7 is active.
    m68k_set_reg(M68K_REG_SR, 0x2700);
    if (user) {
        m68k_set_reg(M68K_REG_SP, USER_ISP);
        m68k_set_reg(M68K_REG_SR, 0x0700);
    }
    m68k_set_reg(M68K_REG_SP, sp);
    m68k_set_reg(M68K_REG_PC, org);

    uint64_t insns = 0, cycles = 0;
    // run_batched never touches insns, which is why --fast prints INSNS=0.
    int status = fast ? run_batched(max_insns, cycles) : run_stepped(max_insns, org, insns, cycles);
    for (int r = 0; r < 16; r++)
        std::printf("%c%d=%08X%c", r < 8 ? 'D' : 'A', r & 7, m68k_get_reg(M68K_REG_D0 + r), (r & 7) == 7 ? '\n' : ' ');
    std::printf("PC=%08X SR=%04X CYCLES=%" PRIu64 " INSNS=%" PRIu64 "\n", m68k_get_reg(M68K_REG_PC),
                m68k_get_reg(M68K_REG_SR), cycles, insns);
    // Registers and dumps are printed whatever the status, so a run that hit its limit or an
    // exception can still be inspected.
    for (const Dump &d : dumps) print_dump(d);
    // Pushes out the buffered results before the limit message goes to stderr, keeping the two in
    // order when both go to one place.
    std::fflush(stdout);
    if (status == 1)
        std::fprintf(stderr, "m68k-run: %s limit (%" PRIu64 ") reached\n", fast ? "cycle" : "instruction", max_insns);
    return status;
}
