// The resources, and the dispatcher they share with timer.device,
// keyboard.device and utility.library (library ids 16-31). potgo.resource
// hands out the pot bits and merges what it writes to POTGO. The CIA
// resources keep, per CIA, the Interrupt that owns each of the five ICR
// bits, and change the CIA's mask and flags as its ICR register does; the
// system owns the keyboard's serial port, timer.device's timers and alarm,
// graphics' CIA-B alarm and the disk index. disk.resource has no vectors a
// program may call.
#include "hle_res.h"

#include "amiga.h"
#include "cia.h"
#include "custom_regs.h"
#include "hle_input.h"
#include "hle_kbd.h"
#include "hle_timer.h"
#include "hle_utility.h"
#include "interp.h"
#include "sched.h"

// DiscResource fields.
inline constexpr uint32_t DR_FLAGS = 38;
inline constexpr uint32_t DR_SYSLIB = 40;
inline constexpr uint32_t DR_CIARESOURCE = 44;
inline constexpr uint32_t DR_WAITING = 64;
inline constexpr uint8_t DR_ALLOC_ALL = 0x0F;  // trackdisk owns all four units

inline constexpr int ICR_BITS = 5;

namespace {

enum : uint32_t {
    LVO_ALLOC_POT_BITS = 6,
    LVO_FREE_POT_BITS = 12,
    LVO_WRITE_POTGO = 18,
};

enum : uint32_t {
    LVO_ADD_ICR_VECTOR = 6,
    LVO_REM_ICR_VECTOR = 12,
    LVO_ABLE_ICR = 18,
    LVO_SET_ICR = 24,
};

constexpr uint32_t ICR_BIT_FIELD = 7;     // the bit number of AddICRVector and RemICRVector
constexpr uint8_t ICR_ABLE_BITS = 0x7F;   // AbleICR writes only when one of these is set
constexpr uint32_t CIAA_ICR = 0xBFED01;
constexpr uint32_t CIAB_ICR = 0xBFDD00;

int potgo_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    HleState *h = &m->hle;
    switch (offset) {
    case LVO_ALLOC_POT_BITS: {
        const uint16_t got = (uint16_t)(c->d[0] & ~h->potgo_bits);
        h->potgo_bits = (uint16_t)(h->potgo_bits | got);
        c->d[0] = got;
        return 0;
    }
    case LVO_FREE_POT_BITS: h->potgo_bits = (uint16_t)(h->potgo_bits & ~c->d[0]); return 0;
    case LVO_WRITE_POTGO: {
        const uint16_t mask = (uint16_t)c->d[1];
        h->potgo_value = (uint16_t)((h->potgo_value & ~mask) | (c->d[0] & mask));
        hle_w16(m, HLE_CUSTOM + POTGO, h->potgo_value);
        return 0;
    }
    default: return -1;
    }
}

uint32_t icr_register(int cia)
{
    return cia == CIA_B ? CIAB_ICR : CIAA_ICR;
}

// The ICR bit of AddICRVector and RemICRVector (D0's low three bits), or -1
// with the machine stopped when the ICR has no such bit.
int icr_bit(Machine *m, uint32_t id)
{
    const uint32_t bit = m->cpu.d[0] & ICR_BIT_FIELD;
    if (bit < (uint32_t)ICR_BITS) return (int)bit;
    char name[64];
    amiga_fatal(m, "%s: ICR bit %u does not exist", hle_library_name(m, id, name), bit);
    return -1;
}

// A newly owned bit is enabled in the CIA's mask, a given-up one disabled,
// through the ICR register as a program would write it.
void add_icr_vector(Machine *m, uint32_t id, int cia)
{
    const int bit = icr_bit(m, id);
    if (bit < 0) return;
    uint32_t *owner = &m->hle.icr_owner[cia][bit];
    if (*owner) {
        m->cpu.d[0] = *owner;
        return;
    }
    *owner = m->cpu.a[1] & AMIGA_ADDRESS_MASK;
    hle_w8(m, icr_register(cia), (uint8_t)(CIA_ICR_SETCLR | 1u << bit));
    m->cpu.d[0] = 0;
}

void rem_icr_vector(Machine *m, uint32_t id, int cia)
{
    const int bit = icr_bit(m, id);
    if (bit < 0) return;
    uint32_t *owner = &m->hle.icr_owner[cia][bit];
    if (*owner != (m->cpu.a[1] & AMIGA_ADDRESS_MASK)) return;
    hle_w8(m, icr_register(cia), (uint8_t)(1u << bit));
    *owner = 0;
}

void able_icr(Machine *m, int cia)
{
    const uint8_t mask = (uint8_t)m->cpu.d[0];
    m->cpu.d[0] = (cia == CIA_B ? m->cia_b : m->cia_a).icr_mask;
    if (mask & ICR_ABLE_BITS) hle_w8(m, icr_register(cia), mask);
}

// The CIA has no register that sets its flags, so SetICR changes them
// itself, with the chips brought up to now so that the old flags hold every
// underflow so far. A flag set under an enabled mask bit raises the CIA's
// interrupt as the chip's own would.
void set_icr(Machine *m, int cia)
{
    sched_catch_up(m, amiga_now(m));
    CiaState *chip = cia == CIA_B ? &m->cia_b : &m->cia_a;
    const uint8_t value = (uint8_t)m->cpu.d[0], bits = value & CIA_ICR_ALL;
    m->cpu.d[0] = chip->icr_flags & CIA_ICR_ALL;
    if (!bits) return;
    if (value & CIA_ICR_SETCLR) chip->icr_flags = (uint8_t)(chip->icr_flags | bits);
    else chip->icr_flags = (uint8_t)(chip->icr_flags & ~bits);
    cia_reassert(m);
}

int cia_call(Machine *m, uint32_t id, uint32_t offset)
{
    const int cia = id == HLE_ID_CIAB ? CIA_B : CIA_A;
    switch (offset) {
    case LVO_ADD_ICR_VECTOR: add_icr_vector(m, id, cia); return 0;
    case LVO_REM_ICR_VECTOR: rem_icr_vector(m, id, cia); return 0;
    case LVO_ABLE_ICR: able_icr(m, cia); return 0;
    case LVO_SET_ICR: set_icr(m, cia); return 0;
    default: return -1;
    }
}

}  // namespace

int hle_res_call(Machine *m, uint32_t id, uint32_t offset)
{
    if (id == HLE_ID_POTGO) return potgo_call(m, offset);
    if (id == HLE_ID_CIAA || id == HLE_ID_CIAB) return cia_call(m, id, offset);
    if (id == HLE_ID_UTILITY) return hle_utility_call(m, offset);
    if (id == HLE_ID_TIMER) return hle_timer_call(m, offset);
    if (id == HLE_ID_KEYBOARD) return hle_kbd_call(m, offset);
    return -1;
}

static void build_resource(Machine *m, uint32_t id, uint32_t base)
{
    hle_make_library(m, id);
    hle_add_tail(m, HLE_EXEC_BASE + EB_RESOURCELIST, base);
}

static void build_icr_owner(Machine *m, uint32_t node, uint32_t name, uint32_t is_data, uint32_t entry)
{
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    hle_w32(m, node + LN_NAME, name);
    hle_w32(m, node + IS_DATA, is_data);
    hle_w32(m, node + IS_CODE, HLE_INTERNAL_BASE + entry);
}

void hle_res_build(Machine *m)
{
    build_resource(m, HLE_ID_POTGO, HLE_POTGO_BASE);
    build_resource(m, HLE_ID_CIAA, HLE_CIAA_BASE);
    build_resource(m, HLE_ID_CIAB, HLE_CIAB_BASE);
    build_resource(m, HLE_ID_DISK, HLE_DISK_BASE);
    hle_w8(m, HLE_DISK_BASE + DR_FLAGS, DR_ALLOC_ALL);
    hle_w32(m, HLE_DISK_BASE + DR_SYSLIB, HLE_EXEC_BASE);
    hle_w32(m, HLE_DISK_BASE + DR_CIARESOURCE, HLE_CIAB_BASE);
    hle_new_list(m, HLE_DISK_BASE + DR_WAITING, NT_MESSAGE);
    hle_timer_build(m);
    hle_kbd_build(m);
    hle_utility_build(m);

    const uint32_t keyboard = HLE_ICR_NODES, timer = HLE_ICR_NODES + 0x20;
    const uint32_t graphics = HLE_ICR_NODES + 0x40, disk = HLE_ICR_NODES + 0x60;
    build_icr_owner(m, keyboard, hle_r32(m, HLE_KEYBOARD_BASE + LN_NAME), HLE_KEYBOARD_BASE, HLE_ENTRY_KEYBOARD);
    build_icr_owner(m, timer, hle_r32(m, HLE_TIMER_BASE + LN_NAME), HLE_TIMER_BASE, HLE_ENTRY_NOP);
    build_icr_owner(m, graphics, hle_r32(m, HLE_GFX_BASE + LN_NAME), HLE_GFX_BASE, HLE_ENTRY_NOP);
    build_icr_owner(m, disk, hle_r32(m, HLE_DISK_BASE + LN_NAME), 0, HLE_ENTRY_NOP);
    uint32_t (*owner)[ICR_BITS] = m->hle.icr_owner;
    owner[0][0] = owner[0][1] = owner[0][2] = timer;
    owner[0][3] = keyboard;
    owner[1][2] = graphics;
    owner[1][4] = disk;
}

uint32_t hle_res_icr_next(Machine *m, int cia, uint32_t *bits)
{
    const uint32_t keyboard = HLE_INTERNAL_BASE + HLE_ENTRY_KEYBOARD;
    const uint32_t nop = HLE_INTERNAL_BASE + HLE_ENTRY_NOP;
    for (int bit = 0; bit < ICR_BITS; bit++) {
        if (!(*bits & (1u << bit))) continue;
        *bits &= ~(1u << bit);
        uint32_t owner = m->hle.icr_owner[cia & 1][bit];
        if (!owner) continue;
        uint32_t code = hle_r32(m, owner + IS_CODE);
        if (code == keyboard) hle_input_key(m, m->cia_a.sdr);
        else if (code != nop) return owner;
    }
    *bits = 0;
    return 0;
}
