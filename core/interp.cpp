// CPU glue. The record's `cpu` block is authoritative between runs; the
// interpreter holds the registers only inside interp_run. One CPU cycle is
// half a scheduler unit; an odd cycle is carried to the next instruction.
#include "interp.h"

#include <cstdio>

#include "amiga.h"
#include "custom.h"
#include "mem.h"
#include "sched.h"

#include "m68k.h"

// The machine the interpreter runs on: its memory callbacks reach this one.
static Machine *interp_m;

uint16_t interp_full_sr(const Machine *m)
{
    const CpuState *c = &m->cpu;
    return (uint16_t)((c->sr & CPU_SR_SYSTEM) | c->x << 4 | c->n << 3 | c->z << 2 | c->v << 1 | c->c);
}

void interp_register_report(const Machine *m, char *out, size_t size)
{
    const CpuState *c = &m->cpu;
    std::snprintf(out, size,
             "  PC %06X SR %04X  frame %u\n"
             "  D %08X %08X %08X %08X %08X %08X %08X %08X\n"
             "  A %08X %08X %08X %08X %08X %08X %08X %08X\n",
             c->pc, interp_full_sr(m), m->frame_count, c->d[0], c->d[1], c->d[2], c->d[3], c->d[4], c->d[5],
             c->d[6], c->d[7], c->a[0], c->a[1], c->a[2], c->a[3], c->a[4], c->a[5], c->a[6], c->a[7]);
}

int interp_mask(const Machine *m)
{
    return (m->cpu.sr & CPU_SR_IMASK) >> CPU_SR_IMASK_SHIFT;
}

// The three stack pointers by name, from the record's a[7], other_sp and
// msp as the status register's S and M bits place them.
enum StackPointer { SP_USER, SP_INTERRUPT, SP_MASTER, SP_COUNT };

static void stacks_split(const CpuState *c, uint32_t sp[SP_COUNT])
{
    bool super = (c->sr & CPU_SR_S) != 0, master = (c->sr & CPU_SR_M) != 0;
    sp[SP_USER] = super ? c->other_sp : c->a[7];
    sp[master ? SP_MASTER : SP_INTERRUPT] = super ? c->a[7] : c->other_sp;
    sp[master ? SP_INTERRUPT : SP_MASTER] = c->msp;
}

static void stacks_join(CpuState *c, const uint32_t sp[SP_COUNT])
{
    bool super = (c->sr & CPU_SR_S) != 0, master = (c->sr & CPU_SR_M) != 0;
    uint32_t system = sp[master ? SP_MASTER : SP_INTERRUPT];
    c->a[7] = super ? system : sp[SP_USER];
    c->other_sp = super ? sp[SP_USER] : system;
    c->msp = sp[master ? SP_INTERRUPT : SP_MASTER];
}

static void set_flags(CpuState *c, uint32_t sr)
{
    c->x = (sr >> 4) & 1;
    c->n = (sr >> 3) & 1;
    c->z = (sr >> 2) & 1;
    c->v = (sr >> 1) & 1;
    c->c = sr & 1;
}

void interp_set_sr(Machine *m, uint16_t sr)
{
    CpuState *c = &m->cpu;
    uint32_t sp[SP_COUNT];
    stacks_split(c, sp);
    c->sr = sr & CPU_SR_SYSTEM;
    set_flags(c, sr);
    stacks_join(c, sp);
}

// RAM has no side effects, so the interpreter reads and writes it directly.
static void map_ram(Machine *m)
{
    interp_m = m;
    for (unsigned page = 0; page < 256; page++) m68k_map_page(page, mem_ram(m, page << 16));
}

void interp_bind(Machine *m)
{
    if (m != interp_m) map_ram(m);
}

void interp_init(Machine *m)
{
    m68k_init();
    map_ram(m);  // before the reset, which reads the vectors
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_set_stop_range(HLE_TRAP_BASE, HLE_TRAP_LIMIT + 1);
    m68k_pulse_reset();
    m68k_clear_reset_cycles();
}

// The status register goes first: it decides which stack pointer the
// interpreter keeps as A7.
static void transfer_in(Machine *m)
{
    const CpuState *c = &m->cpu;
    m68k_set_reg(M68K_REG_SR, interp_full_sr(m));
    uint32_t sp[SP_COUNT];
    stacks_split(c, sp);
    m68k_set_reg(M68K_REG_USP, sp[SP_USER]);
    m68k_set_reg(M68K_REG_ISP, sp[SP_INTERRUPT]);
    m68k_set_reg(M68K_REG_MSP, sp[SP_MASTER]);
    m68k_set_data_address(c->d, c->a);
    m68k_set_reg(M68K_REG_PC, c->pc);
    m68k_set_reg(M68K_REG_VBR, c->vbr);
    m68k_set_reg(M68K_REG_CACR, c->cacr);
    m68k_set_reg(M68K_REG_SFC, c->sfc);
    m68k_set_reg(M68K_REG_DFC, c->dfc);
    m68k_set_stopped((c->stopped ? M68K_STOPPED : 0) | (c->halted ? M68K_HALTED : 0));
}

static void transfer_out(Machine *m)
{
    CpuState *c = &m->cpu;
    uint32_t sr = m68k_get_reg(M68K_REG_SR);
    c->sr = (uint16_t)(sr & CPU_SR_SYSTEM);
    set_flags(c, sr);
    m68k_get_data_address(c->d, c->a);
    uint32_t sp[SP_COUNT] = {m68k_get_reg(M68K_REG_USP), m68k_get_reg(M68K_REG_ISP), m68k_get_reg(M68K_REG_MSP)};
    stacks_join(c, sp);
    c->pc = m68k_get_reg(M68K_REG_PC);
    c->vbr = m68k_get_reg(M68K_REG_VBR);
    c->cacr = m68k_get_reg(M68K_REG_CACR);
    c->sfc = (uint8_t)m68k_get_reg(M68K_REG_SFC);
    c->dfc = (uint8_t)m68k_get_reg(M68K_REG_DFC);
    unsigned stopped = m68k_get_stopped();
    c->stopped = (stopped & M68K_STOPPED) != 0;
    c->halted = (stopped & M68K_HALTED) != 0;
}

int64_t interp_hook_bit(uint32_t pc)
{
    pc &= AMIGA_ADDRESS_MASK;
    if (pc & 1) return -1;
    if (pc < AMIGA_CHIP_SIZE) return pc / 2;
    if (pc >= AMIGA_SLOW_BASE && pc < AMIGA_SLOW_BASE + AMIGA_SLOW_SIZE) return (pc - AMIGA_SLOW_BASE + AMIGA_CHIP_SIZE) / 2;
    return -1;
}

bool interp_hooked(const Machine *m, uint32_t pc)
{
    int64_t bit = interp_hook_bit(pc);
    return bit >= 0 && (m->hook_bits[bit / 32] >> (bit % 32)) & 1;
}

// Hot path. Every stop condition holds at instruction boundaries, so
// interrupts, hooks and trap-range entries are exact. The chips are brought
// up to date only when the CPU reaches their next event (sched_horizon) or
// after it accessed a chip register: in between they can change nothing the
// CPU sees, so the interrupt level stays as it was, and the instructions up
// to there run as one slice of the interpreter, which itself stops at the
// trap range, at a register access and when the mask falls below a waiting
// interrupt. With hooks marked, or an interrupt about to be taken, it steps.
int interp_run(Machine *m, uint32_t count, uint64_t limit)
{
    interp_bind(m);
    transfer_in(m);
    uint64_t sync_at = 0;
    int ipl = 0;
    for (uint32_t i = 0; i < count;) {
        if (m->cycles >= limit || m->fatal) break;
        uint32_t pc = m68k_get_pc();
        if (hle_in_trap_range(pc)) break;
        if (i > 0 && m->hook_count != 0 && interp_hooked(m, pc)) break;
        if (m->cycles >= sync_at || m->resync) {
            m->resync = 0;
            sched_catch_up(m, m->cycles);
            sync_at = sched_horizon(m);
            m->horizon = sync_at;
            // The write callbacks test the watched range themselves.
            m68k_watch_writes(m->watch_lo, m->watch_hi);
            ipl = custom_ipl(m);
        }
        int mask = (int)m68k_get_interrupt_mask();
        if (interp_interrupt_due(ipl, mask, m->cpu.ipl_seen)) break;
        m->cpu.ipl_seen = (uint8_t)ipl;

        uint64_t end = sync_at < limit ? sync_at : limit;
        int budget = 1;
        uint32_t most = 1;
        if (ipl <= mask && m->hook_count == 0 && end > m->cycles) {
            budget = (int)(2 * (end - m->cycles) - m->half_cycle);
            most = count - i;
            m68k_set_mask_watch((unsigned)ipl);
        }
        m->in_step = 1;
        uint32_t executed;
        int cycles = m68k_run(budget, most, &executed);
        m->in_step = 0;
        m68k_set_mask_watch(0);
        m->insns += executed;
        i += executed;

        uint32_t t = (uint32_t)cycles + m->half_cycle;
        m->cycles += t / 2;
        m->half_cycle = (uint8_t)(t % 2);
        if (m68k_get_stopped() || executed == 0) break;
    }
    m->horizon = 0;
    transfer_out(m);
    return m->cpu.stopped;
}

// Inside a slice the finished instructions' cycles are not yet in `cycles`.
uint64_t amiga_now(Machine *m)
{
    if (!m->in_step) return m->cycles;
    return m->cycles + ((uint32_t)m68k_slice_cycles() + m->half_cycle) / 2 +
           m68k_base_cycles(m68k_current_opcode()) / 2;
}

// Pushes an exception frame of four words: SR, PC, format and vector offset.
static void push_frame(Machine *m, uint16_t sr, uint32_t pc, uint16_t format_vector)
{
    CpuState *c = &m->cpu;
    c->a[7] -= 2;
    mem_write16(m, c->a[7], format_vector);
    c->a[7] -= 4;
    mem_write32(m, c->a[7], pc);
    c->a[7] -= 2;
    mem_write16(m, c->a[7], sr);
}

// Exception processing clears both trace bits. With M set the 68020 stacks
// the frame on the master stack, then clears M and stacks a throwaway frame
// (format 1, the same SR with S set) on the interrupt stack, where the
// handler runs.
void interp_interrupt(Machine *m, int ipl)
{
    CpuState *c = &m->cpu;
    if (c->halted) return;
    uint16_t old = interp_full_sr(m);
    uint16_t sr = (uint16_t)((old & ~(CPU_SR_T1 | CPU_SR_T0 | CPU_SR_IMASK)) | CPU_SR_S | ipl << CPU_SR_IMASK_SHIFT);
    interp_set_sr(m, sr);
    uint32_t vector = 24 + (uint32_t)ipl;
    push_frame(m, old, c->pc, (uint16_t)(vector * 4));
    if (sr & CPU_SR_M) {
        interp_set_sr(m, (uint16_t)(sr & ~CPU_SR_M));
        push_frame(m, (uint16_t)(old | CPU_SR_S), c->pc, (uint16_t)(0x1000 | vector * 4));
    }
    c->pc = mem_read32(m, c->vbr + vector * 4);
    c->stopped = 0;
    c->ipl_seen = (uint8_t)ipl;
    m->cycles += m68k_exception_cycles(vector) / 2;
}

// Memory callbacks of the interpreter: the CPU's view of the bus. RAM is
// mapped into the interpreter directly; everything else comes here, and a
// register access (or a fatal error) ends the running slice.
static void after_access()
{
    if (interp_m->resync || interp_m->fatal) m68k_end_slice();
}

// A write into chip RAM the copper is yet to read in this slice: the chips
// first run up to the start of the writing instruction, where the CPU would
// have stopped for each copper fetch before it, so every fetch before the
// write reads the old word and every later one the new word.
static void before_write(unsigned a, unsigned size)
{
    Machine *m = interp_m;
    if (a >= m->watch_hi || a + size <= m->watch_lo) return;
    uint64_t start = m->cycles;
    if (m->in_step) start += ((uint32_t)m68k_slice_cycles() + m->half_cycle) / 2;
    sched_catch_up(m, start);
    m->resync = 1;
}

unsigned m68k_read_memory_8(unsigned a)
{
    unsigned v = mem_read8(interp_m, a);
    after_access();
    return v;
}
unsigned m68k_read_memory_16(unsigned a)
{
    unsigned v = mem_read16(interp_m, a);
    after_access();
    return v;
}
unsigned m68k_read_memory_32(unsigned a)
{
    unsigned v = mem_read32(interp_m, a);
    after_access();
    return v;
}
void m68k_write_memory_8(unsigned a, unsigned v)
{
    before_write(a, 1);
    mem_write8(interp_m, a, (uint8_t)v);
    after_access();
}
void m68k_write_memory_16(unsigned a, unsigned v)
{
    before_write(a, 2);
    mem_write16(interp_m, a, (uint16_t)v);
    after_access();
}
void m68k_write_memory_32(unsigned a, unsigned v)
{
    before_write(a, 4);
    mem_write32(interp_m, a, v);
    after_access();
}

// Listing reads: RAM only, no side effects, 0 elsewhere.
static unsigned listing_byte(unsigned a)
{
    const uint8_t *p = mem_ram(interp_m, a);
    return p ? *p : 0;
}

static unsigned listing_word(unsigned a)
{
    const uint8_t *p = mem_ram(interp_m, a);
    const uint8_t *q = mem_ram(interp_m, a + 1);
    return p && q ? (unsigned)(*p << 8 | *q) : 0;
}

unsigned m68k_read_disassembler_8(unsigned a) { return listing_byte(a); }
unsigned m68k_read_disassembler_16(unsigned a) { return listing_word(a); }
unsigned m68k_read_disassembler_32(unsigned a) { return listing_word(a) << 16 | listing_word(a + 2); }
