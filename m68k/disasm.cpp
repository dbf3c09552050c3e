// The 68020 disassembler, for fatal-error reports and debugging.
//
// Output follows the MIT syntax that GNU objdump prints for the 68020
// (`movel %d0,%a0@+`, `lea %pc@(0x1016),%a0`), number formats included, so
// listings can be compared with objdump's directly. Words that are not
// 68020 integer instructions (line A, line F, undefined encodings) print as
// `.short 0xXXXX`. Line F is the coprocessor interface: the 68EC020 has no
// coprocessor and every F-line word takes the line-F exception, so unlike
// objdump (which decodes 68881 and 68851 instructions there) nothing in line F
// is decoded. Memory is read only through m68k_read_disassembler_*.
#include "m68k_internal.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Effective-address kinds, one bit each, in the order of the 6-bit EA field.
enum : unsigned {
    K_DN = 1 << 0, K_AN = 1 << 1, K_AI = 1 << 2, K_PI = 1 << 3, K_PD = 1 << 4, K_DI = 1 << 5,
    K_IX = 1 << 6, K_AW = 1 << 7, K_AL = 1 << 8, K_PCDI = 1 << 9, K_PCIX = 1 << 10, K_IMM = 1 << 11,
};
constexpr unsigned K_ALL = 0xFFF;
constexpr unsigned K_DATA = K_ALL & ~K_AN;
constexpr unsigned K_MEM = K_ALL & ~(K_DN | K_AN);
// Control modes name a fixed memory address, so registers, the stepping modes (An)+ and -(An), and
// immediates are left out.
constexpr unsigned K_CTRL = K_AI | K_DI | K_IX | K_AW | K_AL | K_PCDI | K_PCIX;
// Alterable modes can be written to, so the PC-relative modes and immediates are missing. The
// masks below narrow this set, and K_CALT is its overlap with the control modes.
constexpr unsigned K_ALT = K_DN | K_AN | K_AI | K_PI | K_PD | K_DI | K_IX | K_AW | K_AL;
constexpr unsigned K_DALT = K_ALT & ~K_AN;
constexpr unsigned K_MALT = K_ALT & ~(K_DN | K_AN);
constexpr unsigned K_CALT = K_CTRL & K_ALT;

// Modes 0 to 6 give the bit of the mode itself; mode 7 is split by its register field, so mode 7
// with register 2 gives bit 9, K_PCDI. Registers 5 to 7 of mode 7 give 0, which matches no mask,
// so a test against any set of kinds rejects them.
unsigned ea_kind(unsigned mode, unsigned reg)
{
    if (mode < 7) return 1u << mode;
    return reg <= 4 ? 1u << (7 + reg) : 0;
}

// The names hold a literal percent sign, so they must go to Text::put as arguments for %s and
// never as the format itself.
const char *const dreg_name[8] = {"%d0", "%d1", "%d2", "%d3", "%d4", "%d5", "%d6", "%d7"};
const char *const areg_name[8] = {"%a0", "%a1", "%a2", "%a3", "%a4", "%a5", "%fp", "%sp"};
// Takes a 4-bit register number whose top bit picks the address registers, the layout of the high
// nibble of many extension words: 0x1 is %d1 and 0xF is %sp.
const char *reg_name(unsigned r) { return r < 8 ? dreg_name[r] : areg_name[r & 7]; }

const char *const cc_name[16] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
                                 "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
// Indexed by the size code 0 byte, 1 word, 2 long. Size field 3 marks other instructions, which
// the decoders branch off before they index here.
const char size_suffix[4] = {'b', 'w', 'l', '?'};

// A bounded text buffer.
struct Text {
    // n is the text length without the terminator and stays at or below 159, so s is a terminated
    // string after each put.
    char s[160];
    unsigned n = 0;
    Text() { s[0] = 0; }
    void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (n >= sizeof s - 1) return;
        va_list ap;
        va_start(ap, fmt);
        int k = std::vsnprintf(s + n, sizeof s - n, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted to write, not what fitted, so the sum is clamped.
        // With n = 150 and a 20-character piece, 170 does not fit in 160 bytes: 9 characters are
        // stored and n becomes 159, after which further puts return at once.
        if (k > 0) n = n + (unsigned)k < sizeof s ? n + (unsigned)k : (unsigned)sizeof s - 1;
    }
};

struct Dis {
    // Only the addresses passed to the read functions are masked to 24 bits; pc itself runs on
    // unmasked, so the distance from the start address stays the instruction's length.
    uint32_t pc;  // address of the next word to read
    Text t;

    // Every read moves pc on. The decoders must therefore fetch extension words in the order they
    // lie in memory, and a PC-relative base has to be saved before its word is read.
    uint32_t w16()
    {
        uint32_t v = m68k_read_disassembler_16(pc & 0xFFFFFF) & 0xFFFF;
        pc += 2;
        return v;
    }
    uint32_t w32()
    {
        uint32_t v = m68k_read_disassembler_32(pc & 0xFFFFFF);
        pc += 4;
        return v;
    }
};

// Signed immediate of size sz (0 byte, 1 word, 2 long) as objdump prints it.
void put_imm(Dis &d, Text &o, unsigned sz)
{
    // A byte immediate still occupies a whole word, of which only the low byte counts: the word
    // 0x00FF prints as #-1.
    if (sz == 0) o.put("#%d", (int)(int8_t)d.w16());
    else if (sz == 1) o.put("#%d", (int)(int16_t)d.w16());
    else o.put("#%d", (int32_t)d.w32());
}

// Displacements inside indexed modes print as 64-bit hex of the sign-extended value.
void put_hex64(Text &o, int32_t v) { o.put("%llx", (unsigned long long)(long long)v); }

// Bits 15-12 of the extension word name the index register, bit 11 chooses its long or word form
// and bits 10-9 hold the scale as a power of two. For 0x1C00 that is register 1, long, scale code
// 2, printed as ",%d1:l:4"; scale 1 is not printed.
void put_index(Text &o, unsigned ext)
{
    o.put(",%s:%c", reg_name(ext >> 12), ext & 0x800 ? 'l' : 'w');
    unsigned scale = (ext >> 9) & 3;
    if (scale) o.put(":%u", 1u << scale);
}

// The indexed modes (brief and full extension word), based on An or the PC.
void put_indexed(Dis &d, Text &o, unsigned reg, bool pc_based)
{
    // PC-relative displacements count from the address of the extension word, not from the opcode
    // or the next instruction, so it is kept before w16 moves pc on.
    uint32_t ext_at = d.pc;
    unsigned ext = d.w16();
    // Bit 8 clear means the brief format: an 8-bit signed displacement and an index in a single
    // word, with no further words to read.
    if (!(ext & 0x100)) {
        int32_t disp = (int8_t)ext;
        if (pc_based) o.put("%%pc@(0x%x", (unsigned)(ext_at + disp));
        else {
            o.put("%s@(", areg_name[reg]);
            // A displacement byte of 0xFE is -2 and prints as fffffffffffffffe.
            put_hex64(o, disp);
        }
        put_index(o, ext);
        o.put(")");
        return;
    }
    bool base_suppressed = ext & 0x80, index_suppressed = ext & 0x40;
    // bd_size gives the size of the base displacement. iis says whether the operand goes through a
    // pointer in memory, whether the index is added before or after that fetch, and how large the
    // outer displacement is.
    unsigned bd_size = (ext >> 4) & 3, iis = ext & 7;
    int32_t bd = 0;
    // Sizes 2 and 3 are followed by a word or a long; the other codes read nothing and leave the
    // displacement at 0.
    if (bd_size == 2) bd = (int16_t)d.w16();
    else if (bd_size == 3) bd = (int32_t)d.w32();
    if (pc_based) o.put(base_suppressed ? "%%zpc@(" : "%%pc@(");
    else if (!base_suppressed) o.put("%s@(", areg_name[reg]);
    else o.put("@(");
    // With the PC suppressed there is no base to add, so the displacement prints as it stands
    // instead of as a target address.
    if (pc_based && !base_suppressed) o.put("0x%x", (unsigned)(ext_at + bd));
    else put_hex64(o, bd);
    bool post = iis & 4;
    // The index prints inside the first brackets unless it is added after the memory fetch; then
    // it waits for the second pair. On %a0, extension 0x1926 with base displacement 0x10 and outer
    // displacement 4 gives "%a0@(10)@(4,%d1:l)".
    if (!index_suppressed && !(iis && post)) put_index(o, ext);
    o.put(")");
    if (!iis) return;
    int32_t od = 0;
    // The outer displacement follows the base displacement in memory, so it may only be read now.
    // Its size code is coded like bd_size.
    if ((iis & 3) == 2) od = (int16_t)d.w16();
    else if ((iis & 3) == 3) od = (int32_t)d.w32();
    o.put("@(");
    put_hex64(o, od);
    if (!index_suppressed && post) put_index(o, ext);
    o.put(")");
}

// Formats the effective address (mode, reg); sz is the operand size for
// immediates. Extension words are read in instruction-stream order.
void put_ea(Dis &d, Text &o, unsigned mode, unsigned reg, unsigned sz)
{
    // Modes 0 to 6 return from this switch, so the one below sees only mode 7, where reg selects
    // the form. Registers 5 to 7 would print nothing; callers test the field with ok or ea_kind
    // first.
    switch (mode) {
    case 0: o.put("%s", dreg_name[reg]); return;
    case 1: o.put("%s", areg_name[reg]); return;
    case 2: o.put("%s@", areg_name[reg]); return;
    case 3: o.put("%s@+", areg_name[reg]); return;
    case 4: o.put("%s@-", areg_name[reg]); return;
    case 5: o.put("%s@(%d)", areg_name[reg], (int)(int16_t)d.w16()); return;
    case 6: put_indexed(d, o, reg, false); return;
    }
    switch (reg) {
    // An absolute short address is sign-extended, so the word 0xF000 prints as 0xfffff000.
    case 0: o.put("0x%x", (unsigned)(int32_t)(int16_t)d.w16()); return;
    case 1: o.put("0x%x", (unsigned)d.w32()); return;
    case 2: {
        // Saved first because w16 changes d.pc within the same expression. For an instruction at
        // 0x1000 whose displacement word 0x14 lies at 0x1002, the target is 0x1016.
        uint32_t at = d.pc;
        o.put("%%pc@(0x%x)", (unsigned)(at + (int32_t)(int16_t)d.w16()));
        return;
    }
    case 3: put_indexed(d, o, 0, true); return;
    case 4: put_imm(d, o, sz); return;
    }
}

// Appends the EA field of op (low six bits) to the instruction text.
void ea_low(Dis &d, unsigned op, unsigned sz) { put_ea(d, d.t, (op >> 3) & 7, op & 7, sz); }
// Tests the low six bits of op against a set of kinds without reading memory, so decoders can call
// it before or after fetching extension words.
bool ok(unsigned op, unsigned kinds) { return ea_kind((op >> 3) & 7, op & 7) & kinds; }

// Register list of MOVEM; bit 0 is D0 (or A7 for the predecrement form).
void put_reglist(Text &o, unsigned mask, bool reversed)
{
    // The predecrement form numbers the registers backwards, so the mask is mirrored to let one
    // loop print both: 0xC000 becomes 0x0003 and prints as %d0-%d1.
    if (reversed) {
        unsigned r = 0;
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) r |= 1u << (15 - i);
        mask = r;
    }
    // An empty list still needs an operand, so it prints as an immediate zero.
    if (!mask) {
        o.put("#0");
        return;
    }
    bool first = true;
    for (unsigned i = 0; i < 16;) {
        if (!(mask & (1u << i))) {
            i++;
            continue;
        }
        // Extends j to the last register of a run of set bits. The run may cross from data to
        // address registers: mask 0x0180 prints as %d7-%a0.
        unsigned j = i;
        while (j + 1 < 16 && (mask & (1u << (j + 1)))) j++;
        o.put("%s%s", first ? "" : "/", reg_name(i));
        if (j > i) o.put("-%s", reg_name(j));
        first = false;
        i = j + 1;
    }
}

// Returns null for a selector it does not list, which put_control_reg then prints in hex. The list
// reaches beyond the 68020's own registers, so a name here does not mean the CPU has it.
const char *control_reg_name(unsigned c)
{
    switch (c) {
    case 0x000: return "%sfc";
    case 0x001: return "%dfc";
    case 0x002: return "%cacr";
    case 0x003: return "%tc";
    case 0x004: return "%itt0";
    case 0x005: return "%itt1";
    case 0x006: return "%dtt0";
    case 0x007: return "%dtt1";
    case 0x008: return "%buscr";
    case 0x009: return "%rgpiobar";
    case 0x00c: return "%acr4";
    case 0x00d: return "%acr5";
    case 0x00e: return "%acr6";
    case 0x00f: return "%acr7";
    case 0x800: return "%usp";
    case 0x801: return "%vbr";
    case 0x802: return "%caar";
    case 0x803: return "%msp";
    case 0x804: return "%isp";
    case 0x805: return "%mmusr";
    case 0x806: return "%urp";
    case 0x807: return "%srp";
    case 0x808: return "%pcr";
    case 0x80f: return "%pc";
    case 0xc04: return "%rambar0";
    case 0xc05: return "%rambar1";
    case 0xc0e: return "%mbar0";
    case 0xc0f: return "%mbar1";
    case 0xffe: return "%cac";
    case 0xfff: return "%mbo";
    }
    return nullptr;
}

void put_control_reg(Text &o, unsigned c)
{
    if (const char *n = control_reg_name(c)) o.put("%s", n);
    else o.put("0x%x", c);
}

// Each group decoder returns false when the word is not an instruction.

bool dis_line0(Dis &d, unsigned op)
{
    unsigned reg9 = (op >> 9) & 7, sz = (op >> 6) & 3, mode = (op >> 3) & 7;
    Text &t = d.t;
    // Bit 8 set means the bit number is in a data register, or MOVEP. MOVEP takes the encodings
    // with an address register operand, which bit operations cannot use, so it is tested first.
    if (op & 0x100) {
        if (mode == 1) {  // MOVEP
            int16_t disp;
            unsigned ar = op & 7;
            char s = op & 0x40 ? 'l' : 'w';
            disp = (int16_t)d.w16();
            if (op & 0x80) t.put("movep%c %s,%s@(%d)", s, dreg_name[reg9], areg_name[ar], disp);
            else t.put("movep%c %s@(%d),%s", s, areg_name[ar], disp, dreg_name[reg9]);
            return true;
        }
        static const char *const names[4] = {"btst", "bchg", "bclr", "bset"};
        // btst only reads its operand and so also accepts PC-relative and immediate ones; the
        // other three write it back and need an alterable operand.
        if (!ok(op, sz == 0 ? K_DATA : K_DALT)) return false;
        t.put("%s %s,", names[sz], dreg_name[reg9]);
        ea_low(d, op, 0);
        return true;
    }
    if (reg9 == 4) {  // static bit operations
        static const char *const names[4] = {"btst", "bchg", "bclr", "bset"};
        if (!ok(op, sz == 0 ? K_DATA & ~K_IMM : K_DALT)) return false;
        // The bit number's word comes before the operand's extension words, so it must be read
        // before ea_low.
        t.put("%s #%d,", names[sz], (int)(int8_t)d.w16());
        ea_low(d, op, 0);
        return true;
    }
    // Size 3 is no operand size in this line. It marks separate instructions, told apart by the
    // register field.
    if (sz == 3) {
        if (reg9 <= 2) {  // CMP2 / CHK2
            if (!ok(op, K_CTRL)) return false;
            unsigned ext = d.w16();
            if (ext & 0x7FF) return false;
            t.put("%s%c ", ext & 0x800 ? "chk2" : "cmp2", size_suffix[reg9]);
            ea_low(d, op, 0);
            t.put(",%s", reg_name(ext >> 12));
            return true;
        }
        if (reg9 == 3) {
            if (mode <= 1) {
                // The lowest mode bit selects data or address register, so the four low bits
                // together form a register number for reg_name: 9 is %a1.
                t.put("rtm %s", reg_name(op & 15));
                return true;
            }
            if (!ok(op, K_CTRL)) return false;
            unsigned ext = d.w16();
            t.put("callm #%d,", (int)(int8_t)ext);
            ea_low(d, op, 0);
            return true;
        }
        if (reg9 >= 5) {
            unsigned csz = reg9 - 4;  // 1 byte, 2 word, 3 long
            // CAS2 uses the bit pattern of an immediate operand, which the memory test for CAS
            // below would reject, so it has to be recognised first. It has no byte size.
            if ((op & 0x3F) == 0x3C && csz >= 2) {  // CAS2
                unsigned e1 = d.w16(), e2 = d.w16();
                if (e1 & 0x0E38) return false;  // objdump checks only the first word's reserved bits
                t.put("cas2%c %s,%s,%s,%s,", csz == 2 ? 'w' : 'l', dreg_name[e1 & 7], dreg_name[e2 & 7],
                      dreg_name[(e1 >> 6) & 7], dreg_name[(e2 >> 6) & 7]);
                // Bit 15 decides both the syntax and, as the top bit of the number given to
                // reg_name, whether an address or a data register is named.
                t.put(e1 & 0x8000 ? "%s@," : "@(%s),", reg_name(e1 >> 12));
                t.put(e2 & 0x8000 ? "%s@" : "@(%s)", reg_name(e2 >> 12));
                return true;
            }
            if (!ok(op, K_MALT)) return false;
            unsigned ext = d.w16();
            // Only the fields for the two data registers, bits 8-6 and 2-0, may be set; other bits
            // make the word no instruction.
            if (ext & 0xFE38) return false;
            t.put("cas%c %s,%s,", size_suffix[csz - 1], dreg_name[ext & 7], dreg_name[(ext >> 6) & 7]);
            ea_low(d, op, 0);
            return true;
        }
        return false;
    }
    if (reg9 == 7) {  // MOVES
        if (!ok(op, K_MALT)) return false;
        unsigned ext = d.w16();
        if (ext & 0x7FF) return false;
        t.put("moves%c ", size_suffix[sz]);
        // Bit 11 gives the direction: set, the register is the source and prints first; clear, it
        // is the destination.
        if (ext & 0x800) {
            t.put("%s,", reg_name(ext >> 12));
            ea_low(d, op, sz);
        } else {
            ea_low(d, op, sz);
            t.put(",%s", reg_name(ext >> 12));
        }
        return true;
    }
    // Entries 4 and 7 are null because the bit operations and MOVES have already returned for
    // those register fields.
    static const char *const imm_names[8] = {"ori", "andi", "subi", "addi", nullptr, "eori", "cmpi", nullptr};
    const char *name = imm_names[reg9];
    if (!name) return false;
    // The immediate pattern as a destination stands for the condition codes or the status
    // register. This must precede the operand test below, which refuses immediates.
    if ((op & 0x3F) == 0x3C && (reg9 == 0 || reg9 == 1 || reg9 == 5)) {  // to CCR / SR
        if (sz == 0) {
            t.put("%sb ", name);
            put_imm(d, t, 0);
            t.put(",%%ccr");
            return true;
        }
        if (sz == 1) {
            t.put("%sw ", name);
            put_imm(d, t, 1);
            t.put(",%%sr");
            return true;
        }
        return false;
    }
    // cmpi does not write its operand, so it may also be PC-relative, unlike the others.
    if (!ok(op, reg9 == 6 ? K_DATA & ~K_IMM : K_DALT)) return false;
    t.put("%s%c ", name, size_suffix[sz]);
    put_imm(d, t, sz);
    t.put(",");
    ea_low(d, op, sz);
    return true;
}

bool dis_move(Dis &d, unsigned op)
{
    static const unsigned sizes[4] = {3, 0, 2, 1};
    unsigned sz = sizes[op >> 12];
    // The destination has its register above its mode, the reverse of the source field. 0x2200
    // thus has destination mode 0, register 1, and prints as "movel %d0,%d1".
    unsigned dmode = (op >> 6) & 7, dreg = (op >> 9) & 7;
    if (!ok(op, sz == 0 ? K_ALL & ~K_AN : K_ALL)) return false;
    if (dmode == 1) {
        if (sz == 0) return false;
        d.t.put("movea%c ", size_suffix[sz]);
    } else {
        if (!(ea_kind(dmode, dreg) & K_DALT)) return false;
        d.t.put("move%c ", size_suffix[sz]);
    }
    // The source's extension words lie before the destination's, so the source must be formatted
    // first.
    ea_low(d, op, sz);
    d.t.put(",");
    put_ea(d, d.t, dmode, dreg, sz);
    return true;
}

// MOVEM (48xx registers to memory, 4Cxx memory to registers); the mask
// word precedes the EA's extension words.
bool dis_movem(Dis &d, unsigned op)
{
    Text &t = d.t;
    bool to_regs = op & 0x400;
    // The mask is read and text is put before the operand is checked. A false return is still
    // harmless, because m68k_disassemble drops both the text and the words read.
    unsigned mask = d.w16();
    t.put("movem%c ", op & 0x40 ? 'l' : 'w');
    if (to_regs) {
        if (!ok(op, K_CTRL | K_PI)) return false;
        ea_low(d, op, 0);
        t.put(",");
        put_reglist(t, mask, false);
    } else {
        if (!ok(op, K_CALT | K_PD)) return false;
        put_reglist(t, mask, ((op >> 3) & 7) == 4);
        t.put(",");
        ea_low(d, op, 0);
    }
    return true;
}

// MULS.L/MULU.L (4C0x) and DIVS.L/DIVU.L (4C4x). objdump names the 32-bit
// dividend forms divsll/divull (always with both registers) and the 64-bit
// ones divsl/divul.
bool dis_muldiv_long(Dis &d, unsigned op)
{
    Text &t = d.t;
    if (!ok(op, K_DATA)) return false;
    unsigned ext = d.w16();
    // Bits outside the two register fields, the sign bit and the 64-bit flag must be zero.
    if (ext & 0x83F8) return false;
    unsigned dl = (ext >> 12) & 7, dh = ext & 7;
    bool is_signed = ext & 0x800, quad = ext & 0x400;
    if (!(op & 0x40)) {
        t.put("mul%cl ", is_signed ? 's' : 'u');
        ea_low(d, op, 2);
        if (quad) t.put(",%s,%s", dreg_name[dh], dreg_name[dl]);
        else t.put(",%s", dreg_name[dl]);
    } else {
        // The suffix follows the 64-bit flag: extension 0x1001 has it clear and is unsigned,
        // giving divull with %d1 printed twice, as remainder and quotient register.
        t.put("div%cl%s ", is_signed ? 's' : 'u', quad ? "" : "l");
        ea_low(d, op, 2);
        t.put(",%s,%s", dreg_name[dh], dreg_name[dl]);
    }
    return true;
}

bool dis_line4(Dis &d, unsigned op)
{
    Text &t = d.t;
    unsigned reg9 = (op >> 9) & 7, sz = (op >> 6) & 3, mode = (op >> 3) & 7, reg = op & 7;
    if (op & 0x100) {
        // This has the bit pattern of LEA with a data register operand. LEA refuses such operands,
        // so the test must come before it.
        if ((op & 0xFFF8) == 0x49C0) {
            t.put("extbl %s", dreg_name[reg]);
            return true;
        }
        if (sz == 3) {  // LEA
            if (!ok(op, K_CTRL)) return false;
            t.put("lea ");
            ea_low(d, op, 2);
            t.put(",%s", areg_name[reg9]);
            return true;
        }
        // CHK codes its size differently from most of this line: 2 is word and 0 is long, hence
        // the mapping for the suffix and for immediates.
        if (sz == 2 || sz == 0) {  // CHK.L / CHK.W
            if (!ok(op, K_DATA)) return false;
            t.put("chk%c ", sz == 2 ? 'w' : 'l');
            ea_low(d, op, sz == 2 ? 1 : 2);
            t.put(",%s", dreg_name[reg9]);
            return true;
        }
        return false;
    }
    switch (reg9) {
    case 0:
    case 1:
    case 2:
    case 3: {
        static const char *const names[4] = {"negx", "clr", "neg", "not"};
        // Size 3 turns these four into moves from or to the status register and the condition
        // codes.
        if (sz == 3) {
            if (reg9 == 0 || reg9 == 1) {
                if (!ok(op, K_DALT)) return false;
                t.put("movew %s,", reg9 == 0 ? "%sr" : "%ccr");
                ea_low(d, op, 1);
            } else {
                if (!ok(op, K_DATA)) return false;
                t.put("movew ");
                ea_low(d, op, 1);
                t.put(",%s", reg9 == 2 ? "%ccr" : "%sr");
            }
            return true;
        }
        if (!ok(op, K_DALT)) return false;
        t.put("%s%c ", names[reg9], size_suffix[sz]);
        ea_low(d, op, sz);
        return true;
    }
    case 4:
        if (sz == 0) {
            // An address register is not a valid nbcd operand; that pattern is the long form of
            // LINK.
            if (mode == 1) {
                t.put("linkl %s,", areg_name[reg]);
                put_imm(d, t, 2);
                return true;
            }
            if (!ok(op, K_DALT)) return false;
            t.put("nbcd ");
            ea_low(d, op, 0);
            return true;
        }
        if (sz == 1) {
            if (mode == 0) {
                t.put("swap %s", dreg_name[reg]);
                return true;
            }
            if (mode == 1) {
                t.put("bkpt %u", reg);
                return true;
            }
            if (!ok(op, K_CTRL)) return false;
            t.put("pea ");
            ea_low(d, op, 2);
            return true;
        }
        // MOVEM cannot work on a data register, so mode 0 here is the sign extension and must be
        // split off first.
        if (mode == 0) {
            t.put("ext%c %s", sz == 2 ? 'w' : 'l', dreg_name[reg]);
            return true;
        }
        return dis_movem(d, op);
    case 6:
        return sz < 2 ? dis_muldiv_long(d, op) : dis_movem(d, op);
    case 5:
        if (sz == 3) {
            // Both opcodes lie in the TAS range with operand fields that TAS does not accept, so
            // they are matched whole before the operand check.
            if (op == 0x4AFC) {
                t.put("illegal");
                return true;
            }
            if (op == 0x4AFD) {  // objdump's SVR4 switch-table marker
                t.put("swbegl ");
                put_imm(d, t, 2);
                return true;
            }
            if (!ok(op, K_DALT)) return false;
            t.put("tas ");
            ea_low(d, op, 0);
            return true;
        }
        if (!ok(op, sz == 0 ? K_ALL & ~K_AN : K_ALL)) return false;
        t.put("tst%c ", size_suffix[sz]);
        ea_low(d, op, sz);
        return true;
    case 7:
        if (sz == 1) {
            switch (mode) {
            case 0:
            // The trap number has four bits and spills into the lowest mode bit, so modes 0 and 1
            // together cover traps 0 to 15.
            case 1: t.put("trap #%u", op & 15); return true;
            case 2:
                t.put("linkw %s,", areg_name[reg]);
                put_imm(d, t, 1);
                return true;
            case 3: t.put("unlk %s", areg_name[reg]); return true;
            case 4: t.put("movel %s,%%usp", areg_name[reg]); return true;
            case 5: t.put("movel %%usp,%s", areg_name[reg]); return true;
            case 6: {
                static const char *const names[8] = {"reset", "nop", "stop", "rte", "rtd", "rts", "trapv", "rtr"};
                t.put("%s", names[reg]);
                // stop and rtd are the two names in this row followed by a word; printing it
                // through put_imm also counts it in the length.
                if (reg == 2 || reg == 4) {
                    t.put(" ");
                    put_imm(d, t, 1);
                }
                return true;
            }
            case 7:
                // The two opcodes differ only in direction: register 2 copies a control register
                // to a general one, register 3 the other way.
                if (reg == 2 || reg == 3) {
                    unsigned ext = d.w16();
                    t.put("movec ");
                    if (reg == 2) {
                        put_control_reg(t, ext & 0xFFF);
                        t.put(",%s", reg_name(ext >> 12));
                    } else {
                        t.put("%s,", reg_name(ext >> 12));
                        put_control_reg(t, ext & 0xFFF);
                    }
                    return true;
                }
                return false;
            }
            return false;
        }
        if (sz >= 2) {
            if (!ok(op, K_CTRL)) return false;
            t.put("%s ", sz == 2 ? "jsr" : "jmp");
            ea_low(d, op, 0);
            return true;
        }
        return false;
    }
    return false;
}

bool dis_line5(Dis &d, unsigned op)
{
    Text &t = d.t;
    unsigned sz = (op >> 6) & 3, mode = (op >> 3) & 7, reg = op & 7;
    // Size 3 holds the condition-code instructions. DBcc and TRAPcc use operand patterns that Scc
    // cannot write to, so both are tested before Scc.
    if (sz == 3) {
        const char *cc = cc_name[(op >> 8) & 15];
        if (mode == 1) {
            // The loop target counts from the displacement word's own address, so that address is
            // kept before the read.
            uint32_t at = d.pc;
            int32_t disp = (int16_t)d.w16();
            t.put("db%s %s,0x%x", cc, dreg_name[reg], (unsigned)(at + disp));
            return true;
        }
        if (mode == 7 && reg >= 2 && reg <= 4) {
            if (reg == 4) t.put("trap%s", cc);
            else {
                t.put("trap%s%c ", cc, reg == 2 ? 'w' : 'l');
                put_imm(d, t, reg == 2 ? 1 : 2);
            }
            return true;
        }
        if (!ok(op, K_DALT)) return false;
        t.put("s%s ", cc);
        ea_low(d, op, 0);
        return true;
    }
    // objdump accepts SUBQ.B to an address register, though ADDQ.B not.
    if (!ok(op, sz == 0 && !(op & 0x100) ? K_DALT : K_ALT)) return false;
    // The 3-bit field holds 1 to 7 directly, and 0 stands for 8.
    unsigned q = (op >> 9) & 7;
    t.put("%sq%c #%u,", op & 0x100 ? "sub" : "add", size_suffix[sz], q ? q : 8);
    ea_low(d, op, sz);
    return true;
}

bool dis_branch(Dis &d, unsigned op)
{
    unsigned c = (op >> 8) & 15;
    const char *name = c == 0 ? "bra" : c == 1 ? "bsr" : nullptr;
    // All three forms count from the address after the opcode, even when a longer displacement
    // follows. At 0x1000, the opcode 0x66FE has displacement -2 and prints as "bnes 0x1000".
    uint32_t base = d.pc;
    int32_t disp = (int8_t)op;
    char s = 's';
    // A displacement byte of 0 announces a word and 0xFF a long, so neither value can be a short
    // branch.
    if (disp == 0) {
        disp = (int16_t)d.w16();
        s = 'w';
    } else if (disp == -1) {
        disp = (int32_t)d.w32();
        s = 'l';
    }
    if (name) d.t.put("%s%c 0x%x", name, s, (unsigned)(base + disp));
    else d.t.put("b%s%c 0x%x", cc_name[c], s, (unsigned)(base + disp));
    return true;
}

// OR/SUB/CMP-EOR/AND/ADD with their line-specific extras.
bool dis_arith(Dis &d, unsigned op)
{
    Text &t = d.t;
    unsigned line = op >> 12, reg9 = (op >> 9) & 7, opm = (op >> 6) & 7, mode = (op >> 3) & 7, reg = op & 7;
    const char *name = line == 8 ? "or" : line == 9 ? "sub" : line == 11 ? "cmp" : line == 12 ? "and" : "add";
    // These two codes are no size and direction pair: they mark word multiply and divide, or
    // arithmetic on an address register.
    if (opm == 3 || opm == 7) {
        if (line == 8 || line == 12) {  // DIVx.W / MULx.W
            if (!ok(op, K_DATA)) return false;
            t.put("%s%cw ", line == 8 ? "div" : "mul", opm == 7 ? 's' : 'u');
            ea_low(d, op, 1);
            t.put(",%s", dreg_name[reg9]);
            return true;
        }
        // SUBA / CMPA / ADDA
        if (!ok(op, K_ALL)) return false;
        unsigned sz = opm == 3 ? 1 : 2;
        t.put("%sa%c ", name, size_suffix[sz]);
        ea_low(d, op, sz);
        t.put(",%s", areg_name[reg9]);
        return true;
    }
    unsigned sz = opm & 3;
    if (!(opm & 4)) {  // <ea>,Dn
        bool logic = line == 8 || line == 12;
        // Logical operations never take an address register as source, and byte size excludes it
        // for the arithmetic ones as well.
        if (!ok(op, logic || sz == 0 ? K_DATA : K_ALL)) return false;
        t.put("%s%c ", name, size_suffix[sz]);
        ea_low(d, op, sz);
        t.put(",%s", dreg_name[reg9]);
        return true;
    }
    // With a register as the source, a destination in mode 0 or 1 is not the plain memory form.
    // Those patterns are reused for the instructions below, so they must be sorted out before the
    // memory test.
    if (mode <= 1) {
        if (line == 11) {
            if (mode == 0) {  // EOR Dn,Dn
                t.put("eor%c %s,%s", size_suffix[sz], dreg_name[reg9], dreg_name[reg]);
                return true;
            }
            t.put("cmpm%c %s@+,%s@+", size_suffix[sz], areg_name[reg], areg_name[reg9]);
            return true;
        }
        if (line == 8 || line == 12) {
            if (sz == 0) {
                const char *n = line == 8 ? "sbcd" : "abcd";
                if (mode == 0) t.put("%s %s,%s", n, dreg_name[reg], dreg_name[reg9]);
                else t.put("%s %s@-,%s@-", n, areg_name[reg], areg_name[reg9]);
                return true;
            }
            if (line == 8) {  // PACK / UNPK
                const char *n = sz == 1 ? "pack" : "unpk";
                if (mode == 0) t.put("%s %s,%s,", n, dreg_name[reg], dreg_name[reg9]);
                else t.put("%s %s@-,%s@-,", n, areg_name[reg], areg_name[reg9]);
                put_imm(d, t, 1);
                return true;
            }
            // EXG
            if (opm == 5 && mode == 0) t.put("exg %s,%s", dreg_name[reg9], dreg_name[reg]);
            else if (opm == 5) t.put("exg %s,%s", areg_name[reg9], areg_name[reg]);
            else if (opm == 6 && mode == 1) t.put("exg %s,%s", dreg_name[reg9], areg_name[reg]);
            else return false;
            return true;
        }
        // ADDX / SUBX
        if (mode == 0) t.put("%sx%c %s,%s", name, size_suffix[sz], dreg_name[reg], dreg_name[reg9]);
        else t.put("%sx%c %s@-,%s@-", name, size_suffix[sz], areg_name[reg], areg_name[reg9]);
        return true;
    }
    if (!ok(op, K_MALT)) return false;
    // Line B is compare when the register is the destination but exclusive or in this direction,
    // so the name is replaced.
    t.put("%s%c %s,", line == 11 ? "eor" : name, size_suffix[sz], dreg_name[reg9]);
    ea_low(d, op, sz);
    return true;
}

bool dis_shift(Dis &d, unsigned op)
{
    Text &t = d.t;
    // Stems only; the direction letter and size are appended, so "ro", 'l' and 'w' make rolw.
    static const char *const names[4] = {"as", "ls", "rox", "ro"};
    unsigned sz = (op >> 6) & 3;
    char dir = op & 0x100 ? 'l' : 'r';
    if (sz == 3) {
        if (op & 0x800) {  // bit fields
            static const char *const bf[8] = {"bftst", "bfextu", "bfchg", "bfexts", "bfclr", "bfffo", "bfset", "bfins"};
            unsigned kind = (op >> 8) & 7;
            // Kinds that leave the field unchanged also accept PC-relative operands; the others
            // need a place they can write.
            bool read_only = kind == 0 || kind == 1 || kind == 3 || kind == 5;
            if (!ok(op, read_only ? K_CTRL | K_DN : K_CALT | K_DN)) return false;
            bool has_reg = kind == 1 || kind == 3 || kind == 5 || kind == 7;
            unsigned ext = d.w16();
            // Bit 15 must be zero, and bits 14-12 too when the kind names no data register.
            if (ext & (has_reg ? 0x8000 : 0xF000)) return false;
            if (kind == 7) t.put("%s %s,", bf[kind], dreg_name[(ext >> 12) & 7]);
            else t.put("%s ", bf[kind]);
            ea_low(d, op, 0);
            // Bit 11 for the offset and bit 5 for the width choose between a data register and a
            // literal number held in the same place.
            if (ext & 0x800) t.put(",%s", dreg_name[(ext >> 6) & 7]);
            else t.put(",%u", (ext >> 6) & 31);
            if (ext & 0x20) t.put(",%s", dreg_name[ext & 7]);
            else t.put(",%u", ext & 31);
            // bfins uses its register as the source and has printed it first; for the others it is
            // the result and comes last.
            if (has_reg && kind != 7) t.put(",%s", dreg_name[(ext >> 12) & 7]);
            return true;
        }
        if (!ok(op, K_MALT)) return false;
        // The memory form keeps the shift type in bits 10-9, while the register form below has it
        // in bits 4-3, its upper bits being the count.
        t.put("%s%cw ", names[(op >> 9) & 3], dir);
        ea_low(d, op, 1);
        return true;
    }
    unsigned cnt = (op >> 9) & 7;
    t.put("%s%c%c ", names[(op >> 3) & 3], dir, size_suffix[sz]);
    // Bit 5 makes the count field a register number; otherwise it is a literal in which 0 means 8.
    // 0xE148 prints as "lslw #8,%d0".
    if (op & 0x20) t.put("%s,", dreg_name[cnt]);
    else t.put("#%u,", cnt ? cnt : 8);
    t.put("%s", dreg_name[op & 7]);
    return true;
}

bool dis_one(Dis &d, unsigned op)
{
    switch (op >> 12) {
    case 0x0: return dis_line0(d, op);
    case 0x1:
    case 0x2:
    case 0x3: return dis_move(d, op);
    case 0x4: return dis_line4(d, op);
    case 0x5: return dis_line5(d, op);
    case 0x6: return dis_branch(d, op);
    case 0x7:
        if (op & 0x100) return false;
        d.t.put("moveq #%d,%s", (int)(int8_t)op, dreg_name[(op >> 9) & 7]);
        return true;
    case 0x8:
    case 0x9:
    case 0xB:
    case 0xC:
    case 0xD: return dis_arith(d, op);
    case 0xE: return dis_shift(d, op);
    }
    return false;  // line A, line F
}

}  // namespace

// Writes the text of the instruction at pc and returns its length in bytes, so a listing can step
// on by adding the result. The length does not depend on size, even when the text is cut short.
unsigned m68k_disassemble(char *out, unsigned size, uint32_t pc)
{
    Dis d;
    d.pc = pc + 2;
    unsigned op = m68k_read_disassembler_16(pc & 0xFFFFFF) & 0xFFFF;
    unsigned len;
    if (dis_one(d, op)) {
        len = d.pc - pc;
    } else {
        // A decoder may fail after it has put text and read extension words. Starting with a fresh
        // Text and a fixed length of 2 discards both, so the next word is decoded on its own.
        d.t = Text();
        d.t.put(".short 0x%04x", op);
        len = 2;
    }
    // With size 0 nothing is written to out; otherwise one byte is held back so that the text is
    // always terminated.
    if (size) {
        unsigned n = d.t.n < size - 1 ? d.t.n : size - 1;
        for (unsigned i = 0; i < n; i++) out[i] = d.t.s[i];
        out[n] = 0;
    }
    return len;
}
