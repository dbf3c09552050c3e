// Internals shared by the interpreter's source files: the CPU state, memory
// access, effective addresses, condition codes, exceptions and the opcode
// table. Instruction groups live in ops_*.cpp and register their handlers
// into the table from m68k_register_* functions.
//
// Hot path: every instruction goes through the 65,536-entry handler table;
// handlers are templates specialised by operand size and addressing mode so
// that the common cases compile to straight-line code.
#pragma once

#include "m68k.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// Write map pages: 4 KB, so that a watched range costs the callbacks for
// little more than itself.
constexpr unsigned WRITE_PAGE_SHIFT = 12;
constexpr uint32_t WRITE_PAGE_MASK = (1u << WRITE_PAGE_SHIFT) - 1;
constexpr unsigned WRITE_PAGES = 1u << (24 - WRITE_PAGE_SHIFT);

struct M68kState {
    uint32_t dar[16];            // D0-D7, A0-A7; A7 is the active stack pointer
    uint32_t pc;                 // next word to fetch
    uint32_t ppc;                // address of the current instruction
    uint32_t ir;                 // current opcode
    uint32_t usp, isp, msp;      // stack pointer slots; the active one lives in dar[15]
    uint32_t vbr, sfc, dfc, cacr, caar;
    uint32_t t1, t0, s, m;       // status register system bits, 0 or 1
    uint32_t imask;              // interrupt mask 0..7
    // Condition codes. X and C are 0 or 1. N, Z and V are kept in the raw form
    // the instructions produce them in, so that setting them costs no
    // normalising: N is bit 31 of nres, Z is set when zres is 0, V is bit 31
    // of vres. Use flag_n()/set_flag_n() etc. to read or set them as 0/1.
    uint32_t x, nres, zres, vres, c;
    uint32_t stopped;            // M68K_STOPPED / M68K_HALTED bits
    uint32_t ea_fault;           // a reserved extension-word encoding was decoded
    uint32_t event;              // EVENT_CYCLES are in cycles (m68k_raise_event)
    // CPU cycles used in the current m68k_execute call. 64 bits so that an
    // event's EVENT_CYCLES end any budget an int can hold.
    int64_t cycles;
    // Slices (m68k_run): cycles of the finished instructions are slice_start
    // + slice_mark, the mark being stored as each instruction begins.
    int slice_start;
    int slice_mark;
    uint32_t slice_insns;        // instructions run by the last slice
    uint32_t mask_watch;         // a mask set below this ends the slice (0: never)
    uint32_t stop_lo, stop_size; // PCs in [stop_lo, stop_lo + stop_size) end the slice before running
    uint32_t reset_cycles;       // pending reset time, cleared by the machine
    uint32_t no_trace;           // the current instruction ended in an exception that suppresses tracing
    uint32_t change_of_flow;     // the current instruction changed the flow (T0 tracing)
    uint32_t cpu_type;
    // The mapped RAM page that instructions are being fetched from: while
    // (pc & 0xFFFF0001) equals code_tag, the word at pc is at code_base +
    // (pc & 0xFFFF). An even tag is only set while tracing is off, so one
    // compare covers the page, an odd PC and T1; CODE_TAG_NONE matches no PC.
    uint32_t code_tag;
    const uint8_t *code_base;
    uint8_t *page[256];          // host RAM for each 64 KB page, or null for the callbacks
    // Writes go through this map of 4 KB pages: the mapped RAM, less the
    // watched pages (m68k_watch_writes), whose writes take the callbacks.
    uint8_t *write_page[WRITE_PAGES];
    unsigned watch_first, watch_last;  // the watched 4 KB pages; none while first > last
};

constexpr uint32_t CODE_TAG_NONE = 2;

extern M68kState m68k;

// Something the execute loop has to look at after the current instruction
// (stopped, halted, the slice ended, a reserved extension word) is flagged by
// adding EVENT_CYCLES to m68k.cycles: the loop's budget test after every
// instruction then fails, and its slow path takes them out again. So the hot
// path has one test, not one for the budget and one for these.
constexpr int64_t EVENT_CYCLES = int64_t(1) << 40;

inline void m68k_raise_event()
{
    if (m68k.event) return;
    m68k.event = 1;
    m68k.cycles += EVENT_CYCLES;
}

// Sets bits of the stopped word (stopped, halted, slice end).
inline void m68k_stop(uint32_t bits)
{
    m68k.stopped |= bits;
    m68k_raise_event();
}

// A reserved extension-word encoding: the instruction is illegal.
inline void m68k_set_ea_fault()
{
    m68k.ea_fault = 1;
    m68k_raise_event();
}

using M68kHandler = void (*)(uint32_t op);

// Memory and operand helpers are on every instruction's path: always inline.
#define M68K_INLINE inline __attribute__((always_inline))

// ---------------------------------------------------------------------------
// Registers

inline uint32_t &dreg(unsigned r) { return m68k.dar[r]; }
inline uint32_t &areg(unsigned r) { return m68k.dar[8 + r]; }

// ---------------------------------------------------------------------------
// Sizes: S is the operand size in bytes (1, 2 or 4).

template <int S> constexpr uint32_t size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t size_msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> constexpr int size_bits = S * 8;

template <int S> inline int32_t sext(uint32_t v)
{
    if constexpr (S == 1) return (int8_t)v;
    else if constexpr (S == 2) return (int16_t)v;
    else return (int32_t)v;
}

// Writes the low S bytes of a data register, keeping the rest.
template <int S> inline void write_dreg(unsigned r, uint32_t v)
{
    if constexpr (S == 4) m68k.dar[r] = v;
    else m68k.dar[r] = (m68k.dar[r] & ~size_mask<S>) | (v & size_mask<S>);
}

// ---------------------------------------------------------------------------
// Memory. Addresses leave the CPU masked to 24 bits. Mapped RAM pages are
// accessed directly; odd word and long accesses, an access that would cross
// the end of a page, and any access to an unmapped page go through the
// callbacks (the machine reports odd accesses and decodes page edges).

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

// The callbacks, called through cold out-of-line functions so that the
// handlers' fast paths are laid out straight through.
[[gnu::cold]] uint32_t m68k_rd8_slow(uint32_t a);
[[gnu::cold]] uint32_t m68k_rd16_slow(uint32_t a);
[[gnu::cold]] uint32_t m68k_rd32_slow(uint32_t a);
[[gnu::cold]] void m68k_wr8_slow(uint32_t a, uint32_t v);
[[gnu::cold]] void m68k_wr16_slow(uint32_t a, uint32_t v);
[[gnu::cold]] void m68k_wr32_slow(uint32_t a, uint32_t v);

M68K_INLINE uint32_t rd8(uint32_t a)
{
    a &= ADDRESS_MASK;
    if (const uint8_t *p = m68k.page[a >> 16]) return p[a & 0xFFFF];
    return m68k_rd8_slow(a);
}

M68K_INLINE uint32_t rd16(uint32_t a)
{
    a &= ADDRESS_MASK;
    const uint8_t *p = m68k.page[a >> 16];
    if (p && !(a & 1)) {
        p += a & 0xFFFF;
        return (uint32_t)p[0] << 8 | p[1];
    }
    return m68k_rd16_slow(a);
}

M68K_INLINE uint32_t rd32(uint32_t a)
{
    a &= ADDRESS_MASK;
    const uint8_t *p = m68k.page[a >> 16];
    if (p && !(a & 1) && (a & 0xFFFF) <= 0xFFFC) {
        p += a & 0xFFFF;
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }
    return m68k_rd32_slow(a);
}

M68K_INLINE void wr8(uint32_t a, uint32_t v)
{
    a &= ADDRESS_MASK;
    if (uint8_t *p = m68k.write_page[a >> WRITE_PAGE_SHIFT]) {
        p[a & WRITE_PAGE_MASK] = (uint8_t)v;
        return;
    }
    m68k_wr8_slow(a, v);
}

M68K_INLINE void wr16(uint32_t a, uint32_t v)
{
    a &= ADDRESS_MASK;
    uint8_t *p = m68k.write_page[a >> WRITE_PAGE_SHIFT];
    if (p && !(a & 1)) {
        p += a & WRITE_PAGE_MASK;
        p[0] = (uint8_t)(v >> 8);
        p[1] = (uint8_t)v;
        return;
    }
    m68k_wr16_slow(a, v);
}

M68K_INLINE void wr32(uint32_t a, uint32_t v)
{
    a &= ADDRESS_MASK;
    uint8_t *p = m68k.write_page[a >> WRITE_PAGE_SHIFT];
    if (p && !(a & 1) && (a & WRITE_PAGE_MASK) <= WRITE_PAGE_MASK - 3) {
        p += a & WRITE_PAGE_MASK;
        p[0] = (uint8_t)(v >> 24);
        p[1] = (uint8_t)(v >> 16);
        p[2] = (uint8_t)(v >> 8);
        p[3] = (uint8_t)v;
        return;
    }
    m68k_wr32_slow(a, v);
}

template <int S> M68K_INLINE uint32_t rd(uint32_t a)
{
    if constexpr (S == 1) return rd8(a);
    else if constexpr (S == 2) return rd16(a);
    else return rd32(a);
}

template <int S> M68K_INLINE void wr(uint32_t a, uint32_t v)
{
    if constexpr (S == 1) wr8(a, v);
    else if constexpr (S == 2) wr16(a, v);
    else wr32(a, v);
}

// Instruction stream: through the code page cache when PC is on that page,
// else out of line (so that the handlers' fast paths keep nothing live across
// a call).
[[gnu::cold]] uint32_t m68k_fetch16_slow();
[[gnu::cold]] uint32_t m68k_fetch32_slow();

M68K_INLINE uint32_t fetch16()
{
    uint32_t pc = m68k.pc;
    if ((pc & 0xFFFF0001) != m68k.code_tag) [[unlikely]] return m68k_fetch16_slow();
    const uint8_t *p = m68k.code_base + (pc & 0xFFFF);
    m68k.pc = pc + 2;
    return (uint32_t)p[0] << 8 | p[1];
}

M68K_INLINE uint32_t fetch32()
{
    uint32_t pc = m68k.pc;
    if ((pc & 0xFFFF0001) != m68k.code_tag || (pc & 0xFFFF) > 0xFFFC) [[unlikely]] return m68k_fetch32_slow();
    const uint8_t *p = m68k.code_base + (pc & 0xFFFF);
    m68k.pc = pc + 4;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Stack.
inline void push16(uint32_t v) { m68k.dar[15] -= 2; wr16(m68k.dar[15], v); }
inline void push32(uint32_t v) { m68k.dar[15] -= 4; wr32(m68k.dar[15], v); }
inline uint32_t pop16() { uint32_t v = rd16(m68k.dar[15]); m68k.dar[15] += 2; return v; }
inline uint32_t pop32() { uint32_t v = rd32(m68k.dar[15]); m68k.dar[15] += 4; return v; }

// ---------------------------------------------------------------------------
// Effective addresses. The 6-bit mode/register field is classified into one of
// twelve kinds; handlers are instantiated per kind.

enum EaKind : int {
    EA_DN = 0,   // Dn
    EA_AN,       // An
    EA_AI,       // (An)
    EA_PI,       // (An)+
    EA_PD,       // -(An)
    EA_DI,       // (d16,An)
    EA_IX,       // (d8,An,Xn) and the full extension-word forms
    EA_AW,       // (xxx).W
    EA_AL,       // (xxx).L
    EA_PCDI,     // (d16,PC)
    EA_PCIX,     // (d8,PC,Xn) and the full forms
    EA_IMM,      // #imm
    EA_KINDS
};

// Sets of kinds, as bit masks over EaKind.
constexpr unsigned EAM_ALL = (1u << EA_KINDS) - 1;
constexpr unsigned EAM_DATA = EAM_ALL & ~(1u << EA_AN);
constexpr unsigned EAM_MEMORY = EAM_DATA & ~(1u << EA_DN);
constexpr unsigned EAM_CONTROL = (1u << EA_AI) | (1u << EA_DI) | (1u << EA_IX) | (1u << EA_AW) |
                                 (1u << EA_AL) | (1u << EA_PCDI) | (1u << EA_PCIX);
constexpr unsigned EAM_ALTERABLE = EAM_ALL & ~((1u << EA_PCDI) | (1u << EA_PCIX) | (1u << EA_IMM));
constexpr unsigned EAM_DATA_ALT = EAM_DATA & EAM_ALTERABLE;
constexpr unsigned EAM_MEMORY_ALT = EAM_MEMORY & EAM_ALTERABLE;
constexpr unsigned EAM_CONTROL_ALT = EAM_CONTROL & EAM_ALTERABLE;

// Kind of a 6-bit mode/register field, -1 for the unused mode-7 encodings.
int m68k_ea_kind(unsigned ea6);

// Address from the full-format extension word ext (already fetched) with the
// given base register value. Reserved encodings set m68k.ea_fault.
uint32_t m68k_index_address_full(uint32_t base, uint32_t ext);

// Address from a brief or full extension word at PC with the given base
// register value (An, or the extension word's own address for PC forms). The
// brief format, d8 + base + scaled index, is the common one and inline.
M68K_INLINE uint32_t m68k_index_address(uint32_t base)
{
    uint32_t ext = fetch16();
    if (ext & 0x100) [[unlikely]] return m68k_index_address_full(base, ext);
    uint32_t index = m68k.dar[ext >> 12];
    if (!(ext & 0x800)) index = (uint32_t)(int16_t)index;
    return base + (uint32_t)(int8_t)ext + (index << ((ext >> 9) & 3));
}

// Computes the operand address of a memory kind, with the (An)+ / -(An) side
// effects. Byte accesses through A7 move it by 2 to keep the stack even.
template <int K, int S> M68K_INLINE uint32_t ea_address(unsigned reg)
{
    static_assert(K >= EA_AI && K <= EA_PCIX, "not a memory kind");
    if constexpr (K == EA_AI) {
        return m68k.dar[8 + reg];
    } else if constexpr (K == EA_PI) {
        uint32_t a = m68k.dar[8 + reg];
        m68k.dar[8 + reg] = a + ((S == 1 && reg == 7) ? 2 : S);
        return a;
    } else if constexpr (K == EA_PD) {
        uint32_t a = m68k.dar[8 + reg] - ((S == 1 && reg == 7) ? 2 : S);
        m68k.dar[8 + reg] = a;
        return a;
    } else if constexpr (K == EA_DI) {
        uint32_t base = m68k.dar[8 + reg];
        return base + (uint32_t)(int16_t)fetch16();
    } else if constexpr (K == EA_IX) {
        return m68k_index_address(m68k.dar[8 + reg]);
    } else if constexpr (K == EA_AW) {
        return (uint32_t)(int16_t)fetch16();
    } else if constexpr (K == EA_AL) {
        return fetch32();
    } else if constexpr (K == EA_PCDI) {
        uint32_t base = m68k.pc;
        return base + (uint32_t)(int16_t)fetch16();
    } else {
        return m68k_index_address(m68k.pc);
    }
}

// Control addressing (LEA, PEA, JMP, JSR, MOVEM, bit fields ...): the address
// without size-dependent side effects.
template <int K> M68K_INLINE uint32_t ea_control_address(unsigned reg) { return ea_address<K, 4>(reg); }

// Reads an operand of size S (zero-extended).
template <int K, int S> M68K_INLINE uint32_t ea_read(unsigned reg)
{
    if constexpr (K == EA_DN) {
        return m68k.dar[reg] & size_mask<S>;
    } else if constexpr (K == EA_AN) {
        return m68k.dar[8 + reg] & size_mask<S>;
    } else if constexpr (K == EA_IMM) {
        if constexpr (S == 1) return fetch16() & 0xFF;
        else if constexpr (S == 2) return fetch16();
        else return fetch32();
    } else {
        return rd<S>(ea_address<K, S>(reg));
    }
}

// An operand that is read and then written (or only written): the address is
// computed once, at construction. Writing An stores all 32 bits.
template <int K, int S> struct EaOperand {
    uint32_t addr;
    unsigned reg;

    M68K_INLINE explicit EaOperand(unsigned r) : addr(0), reg(r)
    {
        if constexpr (K >= EA_AI && K <= EA_PCIX) addr = ea_address<K, S>(r);
    }

    M68K_INLINE uint32_t read() const
    {
        if constexpr (K == EA_DN) return m68k.dar[reg] & size_mask<S>;
        else if constexpr (K == EA_AN) return m68k.dar[8 + reg] & size_mask<S>;
        else return rd<S>(addr);
    }

    M68K_INLINE void write(uint32_t v) const
    {
        if constexpr (K == EA_DN) write_dreg<S>(reg, v);
        else if constexpr (K == EA_AN) m68k.dar[8 + reg] = v;
        else wr<S>(addr, v);
    }
};

// Writes an operand of size S (MOVE's destination and similar write-only uses).
template <int K, int S> M68K_INLINE void ea_write(unsigned reg, uint32_t v)
{
    EaOperand<K, S>(reg).write(v);
}

// ---------------------------------------------------------------------------
// Condition codes.

inline uint32_t flag_n() { return m68k.nres >> 31; }
inline uint32_t flag_z() { return m68k.zres == 0; }
inline uint32_t flag_v() { return m68k.vres >> 31; }
inline void set_flag_n(uint32_t b) { m68k.nres = b << 31; }
inline void set_flag_z(uint32_t b) { m68k.zres = !b; }
inline void set_flag_v(uint32_t b) { m68k.vres = b << 31; }

// N and Z from a result of size S: the result shifted so that its sign is
// bit 31, and the result itself.
template <int S> M68K_INLINE void flags_nz(uint32_t r)
{
    m68k.nres = r << (32 - size_bits<S>);
    m68k.zres = r & size_mask<S>;
}

// N and Z from the result, V and C cleared (MOVE, AND, OR, EOR, NOT, TST ...).
template <int S> M68K_INLINE void flags_logic(uint32_t r)
{
    flags_nz<S>(r);
    m68k.vres = 0;
    m68k.c = 0;
}

// V as bit 31 from t, whose bit 8S-1 is the overflow: (src ^ r) & (dst ^ r)
// for an addition, (src ^ dst) & (r ^ dst) for a subtraction.
template <int S> M68K_INLINE uint32_t overflow_bit(uint32_t t) { return t << (32 - size_bits<S>); }

// Sum or difference of size S and its carry or borrow out. Longs use the
// host's carry flag; bytes and words fit a 32-bit sum with the carry above.
template <int S> M68K_INLINE uint32_t add_carry(uint32_t src, uint32_t dst, uint32_t carry_in, uint32_t &carry)
{
    if constexpr (S == 4) {
        uint32_t t, r;
        carry = __builtin_add_overflow(dst, src, &t);
        carry |= __builtin_add_overflow(t, carry_in, &r);
        return r;
    } else {
        uint32_t wide = (src & size_mask<S>) + (dst & size_mask<S>) + carry_in;
        carry = (wide >> size_bits<S>) & 1;
        return wide & size_mask<S>;
    }
}

template <int S> M68K_INLINE uint32_t sub_borrow(uint32_t src, uint32_t dst, uint32_t borrow_in, uint32_t &borrow)
{
    if constexpr (S == 4) {
        uint32_t t, r;
        borrow = __builtin_sub_overflow(dst, src, &t);
        borrow |= __builtin_sub_overflow(t, borrow_in, &r);
        return r;
    } else {
        uint32_t wide = (dst & size_mask<S>) - (src & size_mask<S>) - borrow_in;
        borrow = (wide >> size_bits<S>) & 1;
        return wide & size_mask<S>;
    }
}

// dst + src + carry_in with all five flags (X = C). Returns the masked result.
template <int S> M68K_INLINE uint32_t alu_add(uint32_t src, uint32_t dst, uint32_t carry_in = 0)
{
    uint32_t c;
    uint32_t r = add_carry<S>(src, dst, carry_in, c);
    m68k.c = m68k.x = c;
    m68k.vres = overflow_bit<S>((src ^ r) & (dst ^ r));
    flags_nz<S>(r);
    return r;
}

// dst - src - borrow_in with all five flags (X = C). Returns the masked result.
template <int S> M68K_INLINE uint32_t alu_sub(uint32_t src, uint32_t dst, uint32_t borrow_in = 0)
{
    uint32_t c;
    uint32_t r = sub_borrow<S>(src, dst, borrow_in, c);
    m68k.c = m68k.x = c;
    m68k.vres = overflow_bit<S>((src ^ dst) & (r ^ dst));
    flags_nz<S>(r);
    return r;
}

// dst - src for CMP: N, Z, V, C; X unchanged.
template <int S> M68K_INLINE void alu_cmp(uint32_t src, uint32_t dst)
{
    uint32_t c;
    uint32_t r = sub_borrow<S>(src, dst, 0, c);
    m68k.c = c;
    m68k.vres = overflow_bit<S>((src ^ dst) & (r ^ dst));
    flags_nz<S>(r);
}

// The sixteen conditions of Bcc, DBcc, Scc and TRAPcc. N = V when bit 31 of
// nres ^ vres is clear.
template <unsigned CC> M68K_INLINE bool m68k_cond()
{
    const int32_t n_eq_v = (int32_t)(m68k.nres ^ m68k.vres);
    if constexpr (CC == 0) return true;                                    // T
    else if constexpr (CC == 1) return false;                              // F
    else if constexpr (CC == 2) return !m68k.c && m68k.zres != 0;          // HI
    else if constexpr (CC == 3) return m68k.c || m68k.zres == 0;           // LS
    else if constexpr (CC == 4) return !m68k.c;                            // CC
    else if constexpr (CC == 5) return m68k.c;                             // CS
    else if constexpr (CC == 6) return m68k.zres != 0;                     // NE
    else if constexpr (CC == 7) return m68k.zres == 0;                     // EQ
    else if constexpr (CC == 8) return (int32_t)m68k.vres >= 0;            // VC
    else if constexpr (CC == 9) return (int32_t)m68k.vres < 0;             // VS
    else if constexpr (CC == 10) return (int32_t)m68k.nres >= 0;           // PL
    else if constexpr (CC == 11) return (int32_t)m68k.nres < 0;            // MI
    else if constexpr (CC == 12) return n_eq_v >= 0;                       // GE
    else if constexpr (CC == 13) return n_eq_v < 0;                        // LT
    else if constexpr (CC == 14) return m68k.zres != 0 && n_eq_v >= 0;     // GT
    else return m68k.zres == 0 || n_eq_v < 0;                              // LE
}

// ---------------------------------------------------------------------------
// Status register.

uint32_t m68k_get_sr();
// Sets the whole status register, switching stack pointers when S or M change.
void m68k_set_sr(uint32_t sr);
inline uint32_t m68k_get_ccr() { return m68k.x << 4 | flag_n() << 3 | flag_z() << 2 | flag_v() << 1 | m68k.c; }
void m68k_set_ccr(uint32_t ccr);

// ---------------------------------------------------------------------------
// Exceptions. Each pushes the 68020 frame on the supervisor stack, enters
// supervisor mode with tracing off, loads PC from VBR + vector * 4 and adds the
// exception's cycles.

enum : unsigned {
    VEC_ADDRESS_ERROR = 3,
    VEC_ILLEGAL = 4,
    VEC_ZERO_DIVIDE = 5,
    VEC_CHK = 6,
    VEC_TRAPV = 7,
    VEC_PRIVILEGE = 8,
    VEC_TRACE = 9,
    VEC_LINE_A = 10,
    VEC_LINE_F = 11,
    VEC_FORMAT_ERROR = 14,
    VEC_TRAP_BASE = 32,
};

// Format 0: SR, PC, format/vector word.
void m68k_exception_format0(unsigned vector, uint32_t stacked_pc);
// Format 2: as format 0 plus the address of the instruction that caused it
// (CHK, CHK2, TRAPcc, TRAPV, zero divide, trace).
void m68k_exception_format2(unsigned vector, uint32_t stacked_pc, uint32_t insn_address);

// Common cases. Illegal, line A/F and privilege violations stack the address
// of the offending instruction and suppress tracing.
void m68k_illegal(uint32_t op);
void m68k_privilege_violation();
void m68k_line_a(uint32_t op);
void m68k_line_f(uint32_t op);
// TRAP-like exceptions (format 2) stack the address of the next instruction.
inline void m68k_trap_format2(unsigned vector) { m68k_exception_format2(vector, m68k.pc, m68k.ppc); }

// ---------------------------------------------------------------------------
// Opcode table and registration.

// The handlers and base cycles per opcode, in one object so that the execute
// loop reaches both from one base register.
struct M68kTables {
    M68kHandler handlers[65536];
    uint8_t cycles[65536];
};
extern M68kTables m68k_tables;
inline constexpr M68kHandler (&m68k_handlers)[65536] = m68k_tables.handlers;
inline constexpr uint8_t (&m68k_cycle_table)[65536] = m68k_tables.cycles;

// 68020 timings follow the "cache case" column of the 68020 instruction
// timing tables (instruction in the cache, operands not), with effective-
// address costs from the fetch-effective-address (FEA) and
// calculate-effective-address (CEA) tables added per kind.
extern const uint8_t m68k_fea_cycles[EA_KINDS];  // fetch an operand
extern const uint8_t m68k_cea_cycles[EA_KINDS];  // calculate the address only

// Sets one opcode. Two different handlers for one opcode are an internal error
// counted in m68k_table_conflicts (and reported on standard error).
void m68k_set_op(unsigned op, M68kHandler h, unsigned cycles);
extern unsigned m68k_table_conflicts;

// Registers make(integral_constant<int, K>) for every 6-bit EA field of a kind
// in the compile-time set Allowed, at base | ea, with cycles base + cost[kind]
// (cost may be null). Only kinds in Allowed are instantiated.
template <unsigned Allowed, typename Make, int... K>
inline void m68k_set_ea_ops_impl(unsigned base, Make make, unsigned cycles, const uint8_t *cost,
                                 std::integer_sequence<int, K...>)
{
    M68kHandler hs[EA_KINDS] = {[&]() -> M68kHandler {
        if constexpr (((Allowed >> K) & 1) != 0) return make(std::integral_constant<int, K>{});
        else return nullptr;
    }()...};
    for (unsigned ea = 0; ea < 64; ea++) {
        int k = m68k_ea_kind(ea);
        if (k >= 0 && ((Allowed >> k) & 1)) m68k_set_op(base | ea, hs[k], cycles + (cost ? cost[k] : 0));
    }
}

template <unsigned Allowed, typename Make>
inline void m68k_set_ea_ops(unsigned base, Make make, unsigned cycles, const uint8_t *cost)
{
    m68k_set_ea_ops_impl<Allowed>(base, make, cycles, cost, std::make_integer_sequence<int, EA_KINDS>{});
}

// Calls f(integral_constant<int, K>) for every kind K in the compile-time set.
template <unsigned Set, typename F, int... K> inline void m68k_for_kinds_impl(F f, std::integer_sequence<int, K...>)
{
    (
        [&] {
            if constexpr (((Set >> K) & 1) != 0) f(std::integral_constant<int, K>{});
        }(),
        ...);
}

template <unsigned Set, typename F> inline void m68k_for_kinds(F f)
{
    m68k_for_kinds_impl<Set>(f, std::make_integer_sequence<int, EA_KINDS>{});
}

// Calls f(integral_constant<int, S>) for S = 1, 2, 4 with the size field value
// 0, 1, 2 (the common 2-bit size encoding in bits 7-6).
template <typename F> inline void m68k_for_sizes(F f)
{
    f(std::integral_constant<int, 1>{}, 0u);
    f(std::integral_constant<int, 2>{}, 1u);
    f(std::integral_constant<int, 4>{}, 2u);
}

// Instruction groups, each in its own file.
void m68k_register_move();    // ops_move.cpp: data movement
void m68k_register_arith();   // ops_arith.cpp: integer arithmetic, BCD, compare, CAS, CHK
void m68k_register_logic();   // ops_logic.cpp: logic, shifts, bits and bit fields
void m68k_register_flow();    // ops_flow.cpp: branches, traps, system control
