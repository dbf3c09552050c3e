// Fuzzes the whole machine with guest code: a booted machine whose chip RAM
// at 0x1000, exception vectors and custom/CIA register writes come from the
// input, run for three frames.
//
// Input:
//   byte 0: bit 0 user mode (else supervisor), bits 1-3 the interrupt mask,
//     bit 4 the processor exceptions (vectors 2-23 and the 16 TRAPs) go to a
//     handler at 0x800 that steps over the opcode word and returns, so that
//     code goes on past them, instead of to the system's handlers, which stop
//     the machine.
//     bit 5 the disk images are writable (trackdisk writes reach them; they
//     are put back after the input), else read-only.
//   byte 1: n, then n vectors (n & 63): a vector number byte and the 32-bit
//     big-endian address stored for it.
//   then: n, then n register writes (n & 63) of 4 bytes each: a control byte
//     (bits 0-1 the frame before which it is written, 3 = the first; bit 7 a
//     CIA, bit 6 CIA-B), the register (custom: byte x 2, CIA: low 4 bits) and
//     a 16-bit big-endian value (a CIA takes its low byte).
//   the rest: code placed at 0x1000 (at most CODE_MAX bytes), where the CPU
//     starts with the supervisor stack at 0x80000, the user stack at 0x7F000,
//     and A1 and A6 as a boot block gets them (the boot IORequest, ExecBase).
// The input's vectors are stored after those of bit 4.
// Afterwards the guard zones around the record, read-only disk images and
// the unused global machine record must be unchanged.
#include "fuzz_common.h"
#include "guest_blobs.h"
#include "hle.h"
#include "mem.h"

namespace {

using fuzz::Bytes;

constexpr uint32_t SKIP_HANDLER = 0x800;
constexpr uint32_t CODE_AT = 0x1000;
constexpr size_t CODE_MAX = 0x10000;
constexpr uint32_t SUPER_STACK = 0x80000;
constexpr uint32_t USER_STACK = 0x7F000;
constexpr int FRAMES = 3;
constexpr int WRITES_MAX = 63;

fuzz::IdleMachine *idle[2];  // read-only disks, writable disks

struct Write {
    uint8_t control;
    uint8_t reg;
    uint16_t value;
};

void write_register(Machine *m, const Write &w)
{
    if (w.control & 0x80) {
        // CIA-A answers at odd addresses 0xBFE001 + reg * 0x100, CIA-B at even 0xBFD000 + reg * 0x100.
        uint32_t at = (w.control & 0x40) ? 0xBFD000 : 0xBFE001;
        mem_write8(m, at + (uint32_t)(w.reg & 15) * 0x100, (uint8_t)w.value);
    } else {
        mem_write16(m, 0xDFF000 + (uint32_t)w.reg * 2, w.value);
    }
}

bool all_zero(const void *p, size_t n)
{
    static const uint8_t zeros[65536] = {};
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i += sizeof zeros)
        if (std::memcmp(b + i, zeros, n - i < sizeof zeros ? n - i : sizeof zeros) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    idle[0] = new fuzz::IdleMachine(guest_fuzz_idle, guest_fuzz_idle_size, false);
    idle[1] = new fuzz::IdleMachine(guest_fuzz_idle, guest_fuzz_idle_size, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    size_t i = 0;
    const uint8_t flags = data[i++];
    const bool writable = flags & 32;
    fuzz::IdleMachine *base = idle[writable];
    Machine *m = base->box.m;
    base->pristine.restore(m);

    if (flags & 16) {
        // ADDQ.L #2,2(SP); RTE
        static const uint8_t skip[] = {0x54, 0xAF, 0x00, 0x02, 0x4E, 0x73};
        std::memcpy(mem_ram(m, SKIP_HANDLER), skip, sizeof skip);
        for (uint32_t v = 2; v < 24; v++) mem_write32(m, v * 4, SKIP_HANDLER);
        for (uint32_t v = 32; v < 48; v++) mem_write32(m, v * 4, SKIP_HANDLER);
    }
    int vectors = data[i++] & 63;
    for (int v = 0; v < vectors && i + 5 <= size; v++, i += 5) {
        uint32_t address = (uint32_t)data[i + 1] << 24 | (uint32_t)data[i + 2] << 16 | data[i + 3] << 8 | data[i + 4];
        mem_write32(m, (uint32_t)data[i] * 4, address);
    }
    Write writes[WRITES_MAX];
    int write_count = 0;
    if (i < size) {
        int n = data[i++] & 63;
        for (; write_count < n && i + 4 <= size; write_count++, i += 4)
            writes[write_count] = {data[i], data[i + 1], (uint16_t)(data[i + 2] << 8 | data[i + 3])};
    }
    size_t code = size - i < CODE_MAX ? size - i : CODE_MAX;
    std::memcpy(mem_ram(m, CODE_AT), data + i, code);

    CpuState *c = &m->cpu;
    bool user = flags & 1;
    c->sr = (uint16_t)((user ? 0 : 0x2000) | ((flags >> 1) & 7) << 8);
    c->a[7] = user ? USER_STACK : SUPER_STACK;
    c->other_sp = user ? SUPER_STACK : USER_STACK;
    c->a[1] = HLE_BOOT_IOREQ;
    c->a[6] = HLE_EXEC_BASE;
    c->pc = CODE_AT;
    c->stopped = 0;

    for (int frame = 0; frame < FRAMES && !m->fatal; frame++) {
        for (int w = 0; w < write_count; w++)
            if ((writes[w].control & 3) % FRAMES == frame) write_register(m, writes[w]);
        amiga_run_frame(m);
    }

    if (!base->box.guards_intact()) fuzz::die("machine", "a write outside the machine record");
    bool changed = fuzz::put_back(base->disk1, base->disk1_copy);
    changed = fuzz::put_back(base->disk2, base->disk2_copy) || changed;
    if (changed && !writable) fuzz::die("machine", "a read-only disk image changed");
    if (!all_zero(&machine, sizeof machine)) fuzz::die("machine", "the global machine record changed");
    return 0;
}
