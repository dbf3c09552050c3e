// Fuzzes the 68EC020 interpreter alone: random code in a flat memory, every
// vector pointing at a handler that steps over the opcode word and returns,
// run for a bounded number of instructions in supervisor and then in user
// mode; the disassembler lists the same code.
//
// Input: 64 bytes of initial D0-D7/A0-A7 (big-endian; A7 is replaced by the
// mode's stack), a byte whose bits 0-2 are the interrupt mask and bit 3
// the trace bit T1, then the code, placed at 0x1000.
//
// The memory is 256 KB seen at every address (bits 0-17): a 24-bit bus over
// the whole 16 MB would need 16 MB cleared for every run. Most pages are
// handed to the interpreter directly; one page in eight goes through the
// memory callbacks, so both paths and the edges between them run.
#include "m68k.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t RAM_SIZE = 0x40000;
constexpr uint32_t RAM_MASK = RAM_SIZE - 1;
constexpr uint32_t CODE_AT = 0x1000;
constexpr uint32_t HANDLER = 0x0800;
constexpr uint32_t SUPER_STACK = 0x3F000;
constexpr uint32_t USER_STACK = 0x3E000;
constexpr uint32_t CODE_MAX = 0x8000;
constexpr uint32_t INSNS_MAX = 4096;
constexpr int LISTED_MAX = 64;

uint8_t ram[RAM_SIZE];

uint32_t byte_at(uint32_t a) { return ram[a & RAM_MASK]; }
void set_byte(uint32_t a, uint32_t v) { ram[a & RAM_MASK] = (uint8_t)v; }
uint32_t word_at(uint32_t a) { return byte_at(a) << 8 | byte_at(a + 1); }
void set_word(uint32_t a, uint32_t v)
{
    set_byte(a, v >> 8);
    set_byte(a + 1, v);
}

void map_pages()
{
    for (unsigned page = 0; page < 256; page++)
        m68k_map_page(page, page % 8 == 7 ? nullptr : ram + (page << 16 & RAM_MASK));
}

void put_long(uint32_t a, uint32_t v)
{
    set_word(a, v >> 16);
    set_word(a + 2, v);
}

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// One run from a fresh memory and CPU.
void run(const uint8_t *regs, uint8_t flags, const uint8_t *code, size_t code_size, bool user)
{
    std::memset(ram, 0, sizeof ram);
    std::memcpy(ram + CODE_AT, code, code_size);
    // The handler: ADDQ.L #2,2(SP); RTE. Every vector leads there.
    static const uint8_t handler[] = {0x54, 0xAF, 0x00, 0x02, 0x4E, 0x73};
    std::memcpy(ram + HANDLER, handler, sizeof handler);
    for (uint32_t v = 0; v < 256; v++) put_long(v * 4, HANDLER);
    put_long(0, SUPER_STACK);
    put_long(4, CODE_AT);

    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_pulse_reset();
    m68k_clear_reset_cycles();
    for (int r = 0; r < 15; r++) m68k_set_reg(M68K_REG_D0 + r, be32(regs + 4 * r));
    uint32_t sr = (uint32_t)(flags & 7) << 8 | (flags & 8 ? 0x8000 : 0) | (user ? 0 : 0x2000);
    m68k_set_reg(M68K_REG_SR, sr);
    m68k_set_reg(M68K_REG_USP, USER_STACK);
    m68k_set_reg(M68K_REG_ISP, SUPER_STACK);
    m68k_set_reg(M68K_REG_PC, CODE_AT);
    uint32_t done = 0;
    while (done < INSNS_MAX && !m68k_get_stopped()) {
        uint32_t executed = 0;
        m68k_run(1 << 20, INSNS_MAX - done, &executed);
        if (executed == 0) break;
        done += executed;
    }
}

}  // namespace

unsigned m68k_read_memory_8(unsigned a) { return byte_at(a); }
unsigned m68k_read_memory_16(unsigned a) { return word_at(a); }
unsigned m68k_read_memory_32(unsigned a) { return word_at(a) << 16 | word_at(a + 2); }
void m68k_write_memory_8(unsigned a, unsigned v) { set_byte(a, v); }
void m68k_write_memory_16(unsigned a, unsigned v) { set_word(a, v); }
void m68k_write_memory_32(unsigned a, unsigned v) { put_long(a, v); }
unsigned m68k_read_disassembler_8(unsigned a) { return byte_at(a); }
unsigned m68k_read_disassembler_16(unsigned a) { return word_at(a); }
unsigned m68k_read_disassembler_32(unsigned a) { return word_at(a) << 16 | word_at(a + 2); }

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    m68k_init();
    map_pages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 65) return 0;
    const uint8_t *code = data + 65;
    size_t code_size = size - 65 < CODE_MAX ? size - 65 : CODE_MAX;
    run(data, data[64], code, code_size, false);
    run(data, data[64], code, code_size, true);

    // The listing of the code as it was given.
    std::memset(ram, 0, sizeof ram);
    std::memcpy(ram + CODE_AT, code, code_size);
    char text[256];
    uint32_t pc = CODE_AT;
    for (int i = 0; i < LISTED_MAX && pc < CODE_AT + code_size; i++) {
        unsigned len = m68k_disassemble(text, sizeof text, pc);
        if (len == 0 || len > 22 || std::memchr(text, 0, sizeof text) == nullptr) __builtin_trap();
        pc += len;
    }
    return 0;
}
