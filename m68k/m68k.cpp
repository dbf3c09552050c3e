// The 68EC020 interpreter: state, opcode table, the execute loop, the status
// register, exceptions and the extension-word addressing shared by all groups.
#include "m68k_internal.h"

#include <cstdio>
#include <cstring>

M68kState m68k;
M68kTables m68k_tables;
unsigned m68k_table_conflicts;

// Fetch-effective-address and calculate-effective-address costs per kind
// (cache case): Dn An (An) (An)+ -(An) (d16,An) (d8,An,Xn) .W .L (d16,PC) (d8,PC,Xn) #.
const uint8_t m68k_fea_cycles[EA_KINDS] = {0, 0, 3, 4, 3, 3, 4, 3, 3, 3, 4, 0};
const uint8_t m68k_cea_cycles[EA_KINDS] = {0, 0, 2, 2, 2, 2, 3, 2, 2, 2, 3, 0};

// Exception processing in CPU cycles by vector. Interrupt autovectors (24-31)
// take 30 on the 68020; the rest follow the same table's cache-case figures.
static uint8_t exception_cycles[256];

static void init_exception_cycles()
{
    for (unsigned v = 0; v < 256; v++) exception_cycles[v] = 20;
    exception_cycles[0] = 0;      // reset: counted separately
    exception_cycles[2] = 50;     // bus error
    exception_cycles[3] = 50;     // address error
    exception_cycles[5] = 38;     // zero divide
    exception_cycles[6] = 40;     // CHK, CHK2
    exception_cycles[9] = 25;     // trace
    exception_cycles[14] = 25;    // format error
    for (unsigned v = 15; v < 32; v++) exception_cycles[v] = 30;  // interrupts, spurious
}

static const int8_t ea_kind_table[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,   // Dn
    1, 1, 1, 1, 1, 1, 1, 1,   // An
    2, 2, 2, 2, 2, 2, 2, 2,   // (An)
    3, 3, 3, 3, 3, 3, 3, 3,   // (An)+
    4, 4, 4, 4, 4, 4, 4, 4,   // -(An)
    5, 5, 5, 5, 5, 5, 5, 5,   // (d16,An)
    6, 6, 6, 6, 6, 6, 6, 6,   // (d8,An,Xn)
    7, 8, 9, 10, 11, -1, -1, -1,  // mode 7
};

int m68k_ea_kind(unsigned ea6) { return ea_kind_table[ea6 & 63]; }

uint32_t m68k_rd8_slow(uint32_t a) { return m68k_read_memory_8(a) & 0xFF; }
uint32_t m68k_rd16_slow(uint32_t a) { return m68k_read_memory_16(a) & 0xFFFF; }
uint32_t m68k_rd32_slow(uint32_t a) { return m68k_read_memory_32(a); }
void m68k_wr8_slow(uint32_t a, uint32_t v) { m68k_write_memory_8(a, v & 0xFF); }
void m68k_wr16_slow(uint32_t a, uint32_t v) { m68k_write_memory_16(a, v & 0xFFFF); }
void m68k_wr32_slow(uint32_t a, uint32_t v) { m68k_write_memory_32(a, v); }

uint32_t m68k_fetch16_slow()
{
    uint32_t v = rd16(m68k.pc);
    m68k.pc += 2;
    return v;
}

uint32_t m68k_fetch32_slow()
{
    uint32_t v = rd32(m68k.pc);
    m68k.pc += 4;
    return v;
}

// Full format: optional base and index, word or long base displacement,
// memory indirection before or after indexing, word or long outer
// displacement.
uint32_t m68k_index_address_full(uint32_t base, uint32_t ext)
{
    uint32_t index = m68k.dar[(ext >> 12) & 15];
    if (!(ext & 0x800)) index = (uint32_t)(int16_t)index;
    index <<= (ext >> 9) & 3;

    if (ext & 0x80) base = 0;
    bool index_suppressed = ext & 0x40;
    if (index_suppressed) index = 0;
    uint32_t bd = 0;
    switch ((ext >> 4) & 3) {
    case 0: m68k_set_ea_fault(); break;
    case 1: break;
    case 2: bd = (uint32_t)(int16_t)fetch16(); break;
    default: bd = fetch32(); break;
    }
    unsigned sel = ext & 7;
    if ((ext & 8) || (sel == 4) || (index_suppressed && sel > 3)) m68k_set_ea_fault();
    if (sel == 0) return base + bd + index;
    uint32_t od = 0;
    if ((sel & 3) == 2) od = (uint32_t)(int16_t)fetch16();
    else if ((sel & 3) == 3) od = fetch32();
    if (sel & 4) return rd32(base + bd) + index + od;  // post-indexed
    return rd32(base + bd + index) + od;              // pre-indexed
}

// ---------------------------------------------------------------------------
// Status register and stack pointers.

static uint32_t &sp_slot()
{
    if (!m68k.s) return m68k.usp;
    return m68k.m ? m68k.msp : m68k.isp;
}

uint32_t m68k_get_sr()
{
    return m68k.t1 << 15 | m68k.t0 << 14 | m68k.s << 13 | m68k.m << 12 | m68k.imask << 8 | m68k_get_ccr();
}

void m68k_set_ccr(uint32_t ccr)
{
    m68k.x = (ccr >> 4) & 1;
    set_flag_n((ccr >> 3) & 1);
    set_flag_z((ccr >> 2) & 1);
    set_flag_v((ccr >> 1) & 1);
    m68k.c = ccr & 1;
}

void m68k_set_sr(uint32_t sr)
{
    m68k.code_tag = CODE_TAG_NONE;  // T1 may change
    sp_slot() = m68k.dar[15];
    m68k.t1 = (sr >> 15) & 1;
    m68k.t0 = (sr >> 14) & 1;
    m68k.s = (sr >> 13) & 1;
    m68k.m = (sr >> 12) & 1;
    m68k.imask = (sr >> 8) & 7;
    if (m68k.imask < m68k.mask_watch) m68k_stop(M68K_SLICE_END);
    m68k_set_ccr(sr);
    m68k.dar[15] = sp_slot();
}

// ---------------------------------------------------------------------------
// Exceptions.

static void jump_vector(unsigned vector)
{
    m68k.pc = rd32(m68k.vbr + vector * 4);
    m68k.cycles += exception_cycles[vector];
}

// Enters supervisor mode with tracing off and returns the old status register.
static uint32_t enter_supervisor()
{
    uint32_t old = m68k_get_sr();
    m68k_set_sr((old & ~0xC000u) | 0x2000u);
    return old;
}

void m68k_exception_format0(unsigned vector, uint32_t stacked_pc)
{
    uint32_t old = enter_supervisor();
    push16(vector * 4);
    push32(stacked_pc);
    push16(old);
    jump_vector(vector);
}

void m68k_exception_format2(unsigned vector, uint32_t stacked_pc, uint32_t insn_address)
{
    uint32_t old = enter_supervisor();
    push32(insn_address);
    push16(0x2000 | vector * 4);
    push32(stacked_pc);
    push16(old);
    jump_vector(vector);
}

void m68k_illegal(uint32_t)
{
    m68k.no_trace = 1;
    m68k_exception_format0(VEC_ILLEGAL, m68k.ppc);
}

void m68k_privilege_violation()
{
    m68k.no_trace = 1;
    m68k_exception_format0(VEC_PRIVILEGE, m68k.ppc);
}

void m68k_line_a(uint32_t)
{
    m68k.no_trace = 1;
    m68k_exception_format0(VEC_LINE_A, m68k.ppc);
}

void m68k_line_f(uint32_t)
{
    m68k.no_trace = 1;
    m68k_exception_format0(VEC_LINE_F, m68k.ppc);
}

// An instruction fetch from an odd address: a short bus-cycle fault frame
// (format $A, 16 words) with the fault address. A handler address that is odd
// as well is a double fault: the CPU halts.
static void address_error(uint32_t address)
{
    uint32_t old = enter_supervisor();
    push32(0);                    // internal registers
    push32(0);                    // data output buffer
    push32(0);                    // internal registers
    push32(address);              // fault address
    push16(0);                    // instruction pipe stage B
    push16(0);                    // instruction pipe stage C
    push16(0x4046);                // special status: fault on stage B, read, supervisor program space
    push16(0);                    // internal register
    push16(0xA000 | VEC_ADDRESS_ERROR * 4);
    push32(address);
    push16(old);
    jump_vector(VEC_ADDRESS_ERROR);
    if (m68k.pc & 1) m68k_stop(M68K_HALTED);
}

// ---------------------------------------------------------------------------
// Opcode table.

static bool is_default_handler(unsigned op, M68kHandler h)
{
    if ((op & 0xF000) == 0xA000) return h == m68k_line_a;
    if ((op & 0xF000) == 0xF000) return h == m68k_line_f;
    return h == m68k_illegal;
}

void m68k_set_op(unsigned op, M68kHandler h, unsigned cycles)
{
    op &= 0xFFFF;
    M68kHandler old = m68k_handlers[op];
    if (!is_default_handler(op, old) && old != h) {
        m68k_table_conflicts++;
        std::fprintf(stderr, "m68k: opcode %04X registered twice\n", op);
    }
    m68k_handlers[op] = h;
    m68k_cycle_table[op] = (uint8_t)(cycles > 255 ? 255 : cycles);
}

static void build_table()
{
    for (unsigned op = 0; op < 65536; op++) {
        if ((op & 0xF000) == 0xA000) m68k_handlers[op] = m68k_line_a;
        else if ((op & 0xF000) == 0xF000) m68k_handlers[op] = m68k_line_f;
        else m68k_handlers[op] = m68k_illegal;
        m68k_cycle_table[op] = 4;
    }
    m68k_table_conflicts = 0;
    m68k_register_move();
    m68k_register_arith();
    m68k_register_logic();
    m68k_register_flow();
}

// ---------------------------------------------------------------------------
// Interface.

void m68k_init()
{
    static bool built = false;
    uint8_t *pages[256];
    for (unsigned i = 0; i < 256; i++) pages[i] = m68k.page[i];
    m68k = M68kState{};
    m68k.watch_first = 1;  // no page watched
    for (unsigned i = 0; i < 256; i++) m68k_map_page(i, pages[i]);
    m68k.cpu_type = M68K_CPU_TYPE_68EC020;
    m68k.code_tag = CODE_TAG_NONE;
    m68k.zres = 1;  // all condition codes clear
    if (!built) {
        init_exception_cycles();
        build_table();
        built = true;
    }
}

void m68k_set_cpu_type(unsigned type) { m68k.cpu_type = type; }

void m68k_pulse_reset()
{
    m68k.stopped = 0;
    m68k.vbr = 0;
    m68k.cacr = 0;
    m68k.s = 1;
    m68k.m = 0;
    m68k.t1 = m68k.t0 = 0;
    m68k.imask = 7;
    m68k.isp = rd32(0);
    m68k.dar[15] = m68k.isp;
    m68k.pc = rd32(4);
    m68k.ppc = m68k.pc;
    m68k.code_tag = CODE_TAG_NONE;
    m68k.reset_cycles = 256;
}

// A reserved extension-word encoding found while decoding the instruction:
// it is an illegal instruction, taken with PC back at its start.
[[gnu::noinline, gnu::cold]] static void ea_fault_illegal()
{
    m68k.ea_fault = 0;
    m68k.pc = m68k.ppc;
    m68k_illegal(m68k.ir);
}

// One instruction with everything checked: an odd PC, an unmapped code page,
// trace (T1 set when it started) and reserved extension words. Returns its
// base cycles; the handler's extra cycles and any exception's go to
// m68k.cycles.
[[gnu::noinline, gnu::cold]] static int step_checked()
{
    uint32_t pc = m68k.pc;
    m68k.ppc = pc;
    if (pc & 1) {
        address_error(pc);
        return 0;
    }
    uint32_t traced = m68k.t1;
    m68k.no_trace = 0;
    uint32_t op = fetch16();
    m68k.ir = op;
    m68k_handlers[op](op);
    if (m68k.ea_fault) ea_fault_illegal();
    if (traced && !m68k.no_trace) m68k_exception_format2(VEC_TRACE, m68k.pc, m68k.ppc);
    return m68k_cycle_table[op];
}

// Points the code page cache at PC's page when instructions can run through
// it: PC even, its page mapped, tracing off.
static bool refill_code_cache()
{
    uint32_t pc = m68k.pc;
    const uint8_t *page = m68k.page[(pc >> 16) & 0xFF];
    if (!page || (pc & 1) || m68k.t1) return false;
    m68k.code_tag = pc & 0xFFFF0000;
    m68k.code_base = page;
    return true;
}

// The hot loop. Each rare case costs one predictable test: before the
// instruction the code page cache compare (another page, an odd PC, tracing),
// after it the budget test, which events (stopped, a slice end, a reserved
// extension word) also fail through EVENT_CYCLES. The cycle budget left is
// counted down in a register; handlers add their extra time to m68k.cycles,
// which the budget test compares against. The code page base only changes in
// refill_code_cache, so it is kept in a register too. Slice is false for
// m68k_execute, which needs none of a slice's book-keeping (instruction
// count, cycle mark, stop range). The slice's count is left in
// m68k.slice_insns: an out pointer would be kept live through the loop.
template <bool Slice>
M68K_INLINE int run_loop(int budget, uint32_t max_insns)
{
    if constexpr (Slice) {
        m68k.slice_insns = 0;
        m68k.stopped &= ~M68K_SLICE_END;  // a request left from outside a slice
    }
    if (m68k.stopped) return budget;
    m68k.event = 0;
    m68k.cycles = m68k.reset_cycles;
    m68k.reset_cycles = 0;
    if constexpr (Slice) {
        m68k.slice_start = budget - (int)m68k.cycles;
        m68k.slice_insns = max_insns;  // read back at the end: one register less in the loop
    }
    int64_t left = budget;  // budget less the base cycles used
    uint32_t insns_left = max_insns;
    const uint8_t *code = m68k.code_base;
    for (;;) {
        uint32_t pc = m68k.pc;
        if constexpr (Slice) m68k.slice_mark = (int)(m68k.cycles - left);
        if ((pc & 0xFFFF0001) == m68k.code_tag) [[likely]] {
            const uint8_t *p = code + (pc & 0xFFFF);
            uint32_t op = (uint32_t)p[0] << 8 | p[1];
            m68k.pc = pc + 2;
            m68k.ppc = pc;
            m68k.ir = op;
            left -= m68k_cycle_table[op];
            m68k_handlers[op](op);
        } else if (refill_code_cache()) {
            code = m68k.code_base;
            continue;
        } else if (Slice && (pc & 0xFFFFFF) - m68k.stop_lo < m68k.stop_size) {  // the 24-bit bus
            break;
        } else {
            left -= step_checked();
        }
        if (left > m68k.cycles) [[likely]] {
            if (!Slice || --insns_left != 0) [[likely]] continue;
            break;
        }
        if (m68k.event) {
            m68k.event = 0;
            m68k.cycles -= EVENT_CYCLES;
            if (m68k.ea_fault) ea_fault_illegal();
            if (m68k.event) {  // raised again by the exception
                m68k.event = 0;
                m68k.cycles -= EVENT_CYCLES;
            }
            if (m68k.stopped) {
                m68k.stopped &= ~M68K_SLICE_END;
                --insns_left;
                break;
            }
        }
        if (Slice && --insns_left == 0) break;
        if (left <= m68k.cycles) break;
    }
    if constexpr (Slice) m68k.slice_insns -= insns_left;
    m68k.cycles += budget - left;
    return (int)m68k.cycles;
}

int m68k_execute(int budget) { return run_loop<false>(budget, 0); }

int m68k_run(int budget, uint32_t max_insns, uint32_t *executed)
{
    int cycles = run_loop<true>(budget, max_insns);
    *executed = m68k.slice_insns;
    return cycles;
}

void m68k_end_slice() { m68k_stop(M68K_SLICE_END); }
void m68k_set_mask_watch(unsigned level) { m68k.mask_watch = level; }
void m68k_set_stop_range(uint32_t lo, uint32_t hi)
{
    m68k.stop_lo = lo;
    m68k.stop_size = hi - lo;
}
int m68k_slice_cycles() { return m68k.slice_start + m68k.slice_mark; }

void m68k_get_data_address(uint32_t d[8], uint32_t a[7])
{
    std::memcpy(d, m68k.dar, 8 * sizeof *d);
    std::memcpy(a, m68k.dar + 8, 7 * sizeof *a);
}

void m68k_set_data_address(const uint32_t d[8], const uint32_t a[7])
{
    std::memcpy(m68k.dar, d, 8 * sizeof *d);
    std::memcpy(m68k.dar + 8, a, 7 * sizeof *a);
}

uint32_t m68k_get_reg(int reg)
{
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7) return m68k.dar[reg];
    switch (reg) {
    case M68K_REG_PC: return m68k.pc;
    case M68K_REG_SR: return m68k_get_sr();
    case M68K_REG_SP: return m68k.dar[15];
    case M68K_REG_USP: return !m68k.s ? m68k.dar[15] : m68k.usp;
    case M68K_REG_ISP: return (m68k.s && !m68k.m) ? m68k.dar[15] : m68k.isp;
    case M68K_REG_MSP: return (m68k.s && m68k.m) ? m68k.dar[15] : m68k.msp;
    case M68K_REG_SFC: return m68k.sfc;
    case M68K_REG_DFC: return m68k.dfc;
    case M68K_REG_VBR: return m68k.vbr;
    case M68K_REG_CACR: return m68k.cacr;
    case M68K_REG_CAAR: return m68k.caar;
    case M68K_REG_PPC: return m68k.ppc;
    case M68K_REG_IR: return m68k.ir;
    case M68K_REG_CPU_TYPE: return m68k.cpu_type;
    default: return 0;
    }
}

void m68k_set_reg(int reg, uint32_t value)
{
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7) {
        m68k.dar[reg] = value;
        return;
    }
    switch (reg) {
    case M68K_REG_PC: m68k.pc = value; break;
    case M68K_REG_SR: m68k_set_sr(value); break;
    case M68K_REG_SP: m68k.dar[15] = value; break;
    case M68K_REG_USP:
        if (!m68k.s) m68k.dar[15] = value;
        else m68k.usp = value;
        break;
    case M68K_REG_ISP:
        if (m68k.s && !m68k.m) m68k.dar[15] = value;
        else m68k.isp = value;
        break;
    case M68K_REG_MSP:
        if (m68k.s && m68k.m) m68k.dar[15] = value;
        else m68k.msp = value;
        break;
    case M68K_REG_SFC: m68k.sfc = value & 7; break;
    case M68K_REG_DFC: m68k.dfc = value & 7; break;
    case M68K_REG_VBR: m68k.vbr = value; break;
    case M68K_REG_CACR: m68k.cacr = value; break;
    case M68K_REG_CAAR: m68k.caar = value; break;
    case M68K_REG_PPC: m68k.ppc = value; break;
    case M68K_REG_IR: m68k.ir = value & 0xFFFF; break;
    default: break;
    }
}

unsigned m68k_get_stopped() { return m68k.stopped & ~M68K_SLICE_END; }
uint32_t m68k_get_pc() { return m68k.pc; }
unsigned m68k_get_interrupt_mask() { return m68k.imask; }
void m68k_set_stopped(unsigned stopped)
{
    m68k.stopped = stopped;
    if (stopped) m68k_raise_event();
}
unsigned m68k_current_opcode() { return m68k.ir; }
unsigned m68k_base_cycles(unsigned opcode) { return m68k_cycle_table[opcode & 0xFFFF]; }
unsigned m68k_reset_cycles() { return m68k.reset_cycles; }
void m68k_clear_reset_cycles() { m68k.reset_cycles = 0; }
unsigned m68k_exception_cycles(unsigned vector) { return exception_cycles[vector & 255]; }

// The write map's entry for 4 KB page p: the mapped RAM unless watched.
static uint8_t *write_entry(unsigned p)
{
    uint8_t *host = m68k.page[p >> (16 - WRITE_PAGE_SHIFT)];
    if (!host || (p >= m68k.watch_first && p <= m68k.watch_last)) return nullptr;
    return host + ((p << WRITE_PAGE_SHIFT) & 0xFFFF);
}

void m68k_map_page(unsigned page, uint8_t *host)
{
    page &= 255;
    m68k.page[page] = host;
    constexpr unsigned PER_PAGE = 1u << (16 - WRITE_PAGE_SHIFT);
    for (unsigned p = page * PER_PAGE; p < (page + 1) * PER_PAGE; p++) m68k.write_page[p] = write_entry(p);
    m68k.code_tag = CODE_TAG_NONE;
}

void m68k_watch_writes(uint32_t lo, uint32_t hi)
{
    unsigned first = 1, last = 0;
    if (lo < hi) {
        first = (lo & ADDRESS_MASK) >> WRITE_PAGE_SHIFT;
        last = ((hi - 1) & ADDRESS_MASK) >> WRITE_PAGE_SHIFT;
    }
    if (first == m68k.watch_first && last == m68k.watch_last) return;
    unsigned old_first = m68k.watch_first, old_last = m68k.watch_last;
    m68k.watch_first = first;
    m68k.watch_last = last;
    for (unsigned p = old_first; p <= old_last && p < WRITE_PAGES; p++) m68k.write_page[p] = write_entry(p);
    for (unsigned p = first; p <= last && p < WRITE_PAGES; p++) m68k.write_page[p] = nullptr;
}
