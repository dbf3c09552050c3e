// The resources and the devices that share their dispatcher. The CIA
// resources keep, per CIA, the Interrupt that owns each of the five ICR bits;
// the system owns the keyboard's serial port, the timer.device's timers and
// alarm, graphics' CIA-B alarm and the disk index. The resources' vectors
// are not implemented yet: every call reports itself as not implemented.
#include "hle_res.h"

#include "amiga.h"
#include "hle_input.h"
#include "hle_kbd.h"
#include "hle_timer.h"
#include "hle_utility.h"

// DiscResource fields.
inline constexpr uint32_t DR_FLAGS = 38;
inline constexpr uint32_t DR_SYSLIB = 40;
inline constexpr uint32_t DR_CIARESOURCE = 44;
inline constexpr uint32_t DR_WAITING = 64;
inline constexpr uint8_t DR_ALLOC_ALL = 0x0F;  // trackdisk owns all four units

inline constexpr int ICR_BITS = 5;

int hle_res_call(Machine *m, uint32_t id, uint32_t offset)
{
    if (id == HLE_ID_TIMER) return hle_timer_call(m, offset);
    if (id == HLE_ID_UTILITY) return hle_utility_call(m, offset);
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
