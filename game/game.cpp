// Tiltworks AGA: four disks, played with the keyboard, booting from disk 1's
// startup script with disk 2 in DF1.
//
// The hack mechanism is generic: Tiltworks AGA defines no hacks, so for it
// no hook bit is ever set, no hook replaces an instruction and no per-frame
// action runs.
#include "game.h"

#include <cstring>
#include <iterator>

#include "amiga.h"
#include "interp.h"

namespace {

// An AmigaDOS root block sits at block 880 and holds the volume name as a
// length byte and its characters at byte 432 of the block.
constexpr size_t ROOT_NAME_OFFSET = 880 * 512 + 432;  // 0x6E1B0

// The game's disks carry no other mark than their volume names, which are
// compared byte for byte: length 3, then "TW" and the disk's digit.
int identify_volume(const uint8_t *bytes, size_t length, char digit)
{
    if (length != AMIGA_ADF_SIZE || std::memcmp(bytes, "DOS", 3) != 0) return 0;
    const uint8_t *name = bytes + ROOT_NAME_OFFSET;
    return name[0] == 3 && name[1] == 'T' && name[2] == 'W' && name[3] == digit;
}

}  // namespace

int tiltworksaga_identify_disk1(const uint8_t *bytes, size_t length) { return identify_volume(bytes, length, '1'); }
int tiltworksaga_identify_disk2(const uint8_t *bytes, size_t length) { return identify_volume(bytes, length, '2'); }
int tiltworksaga_identify_disk3(const uint8_t *bytes, size_t length) { return identify_volume(bytes, length, '3'); }
int tiltworksaga_identify_disk4(const uint8_t *bytes, size_t length) { return identify_volume(bytes, length, '4'); }

constexpr GameDisk tiltworksaga_disks[4] = {
    {"disk1", "Disk 1", 0, tiltworksaga_identify_disk1},
    {"disk2", "Disk 2", 0, tiltworksaga_identify_disk2},
    {"disk3", "Disk 3", 0, tiltworksaga_identify_disk3},
    {"disk4", "Disk 4", 0, tiltworksaga_identify_disk4},
};

constexpr int32_t tiltworksaga_drives_all[GAME_DRIVES] = {0, 1, 2, 3};

// A test program may bring a game definition of its own: it defines
// EMBERCOVE_OTHER_GAME_DEF and game_def, and compiles this file with it.
#ifndef EMBERCOVE_OTHER_GAME_DEF
constexpr GameDef game_def = {
    "tiltworksaga",
    "Tiltworks AGA",
    tiltworksaga_disks,
    std::size(tiltworksaga_disks),
    {0, 1, -1, -1},
    &tiltworksaga_drives_all,
    4,
    0,                   // the game draws no pointer
    {129, 40, 320, 262},
    0,                   // keyboard only
    nullptr,             // no hacks
    0,
    nullptr,
    68,                  // F11
    1,                   // F5 and F9 are the game's keys
    nullptr,
    0,
    nullptr,
    0,
    1,
};

// The machine holds at most 8 roles and 16 hack values; every drive names a
// role of the game or none.
static_assert(game_def.disk_count >= 1 && game_def.disk_count <= AMIGA_ROLES);
static_assert(game_def.setting_count <= AMIGA_HACKS_MAX);
static_assert(game_def.drive_count >= 1 && game_def.drive_count <= GAME_DRIVES);
static constexpr bool drives_name_roles(const GameDef &g)
{
    for (int i = 0; i < GAME_DRIVES; i++) {
        int32_t a = g.drives[i];
        int32_t b = g.drives_optional ? (*g.drives_optional)[i] : -1;
        if (a < -1 || a >= (int32_t)g.disk_count || b < -1 || b >= (int32_t)g.disk_count) return false;
    }
    return true;
}
static_assert(drives_name_roles(game_def));
#endif

const GameDisk *game_disk(const GameDef *def, int role)
{
    if (role < 0 || (uint32_t)role >= def->disk_count) return nullptr;
    return &def->disks[role];
}

static bool has_image(uint32_t present, int32_t role) { return role >= 0 && role < 32 && (present >> role & 1); }

void game_boot_drives(const GameDef *def, uint32_t present, int32_t out[GAME_DRIVES])
{
    const int32_t *pick = def->drives;
    if (def->drives_optional) {
        const int32_t *all = *def->drives_optional;
        bool complete = true;
        for (int i = 0; i < GAME_DRIVES; i++)
            if (all[i] >= 0 && !has_image(present, all[i])) complete = false;
        if (complete) pick = all;
    }
    for (int i = 0; i < GAME_DRIVES; i++) out[i] = pick[i];
}

uint32_t game_missing_roles(const GameDef *def, uint32_t present)
{
    uint32_t missing = 0;
    for (int i = 0; i < GAME_DRIVES; i++) {
        int32_t role = def->drives[i];
        if (role >= 0 && role < 32 && !has_image(present, role)) missing |= 1u << role;
    }
    return missing;
}

namespace {

// The settings a definition really has: at most the machine's 16 slots.
uint32_t hack_count(const GameDef *def)
{
    if (!def->settings) return 0;
    return def->setting_count < (uint32_t)AMIGA_HACKS_MAX ? def->setting_count : (uint32_t)AMIGA_HACKS_MAX;
}

uint32_t choice_count(const GameSetting *s)
{
    uint32_t n = 0;
    if (s->choices)
        while (s->choices[n]) n++;
    return n;
}

// The hook bitmap is rebuilt from every hack that is on, so turning one off
// clears its bits at once.
void hooks_rebuild(const GameDef *def, Machine *m)
{
    std::memset(m->hook_bits, 0, sizeof m->hook_bits);
    m->hook_count = 0;
    for (uint32_t i = 0; i < hack_count(def); i++) {
        const GameHack *h = def->settings[i];
        if (!m->hack_value[i] || !h->hooks) continue;
        for (uint32_t k = 0; k < h->hook_count; k++) {
            uint32_t pc = h->hooks[k].pc;
            int64_t bit = pc <= AMIGA_ADDRESS_MASK ? interp_hook_bit(pc) : -1;
            if (bit < 0) {
                amiga_fatal(m, "hack %s: hook pc 0x%06X is not an even RAM address", h->key, pc);
                continue;
            }
            m->hook_bits[bit / 32] |= 1u << (bit % 32);
            m->hook_count++;
        }
    }
}

}  // namespace

int game_hack_set_def(const GameDef *def, Machine *m, int index, uint32_t value)
{
    if (index < 0 || (uint32_t)index >= hack_count(def)) return -1;
    const GameHack *h = def->settings[index];
    if (h->kind == GAME_SETTING_ONOFF) {
        if (value > 1) return -1;
    } else if (value >= choice_count(h)) {
        return -1;  // also a choice hack without choices
    }
    m->hack_value[index] = value;
    hooks_rebuild(def, m);
    return 0;
}

bool game_anchor_ok(const Machine *m, const GameAnchor *a)
{
    if (!a || a->len == 0) return false;
    uint64_t first = a->addr, last = (uint64_t)a->addr + a->len - 1;
    const uint8_t *bytes;
    if (last < AMIGA_CHIP_SIZE) bytes = m->chip + first;
    else if (first >= AMIGA_SLOW_BASE && last < AMIGA_SLOW_BASE + AMIGA_SLOW_SIZE)
        bytes = m->slow + (first - AMIGA_SLOW_BASE);
    else return false;
    return amiga_crc32(bytes, a->len) == a->crc;
}

int game_hook_run_def(const GameDef *def, Machine *m, uint32_t pc)
{
    for (uint32_t i = 0; i < hack_count(def); i++) {
        const GameHack *h = def->settings[i];
        uint32_t value = m->hack_value[i];
        if (!value || !h->hooks) continue;
        for (uint32_t k = 0; k < h->hook_count; k++) {
            const GameHook &hook = h->hooks[k];
            if (hook.pc != pc) continue;
            if (!game_anchor_ok(m, hook.anchor)) {
                if (m->hack_state[i] != GAME_HACK_ACTIVE) m->hack_state[i] = GAME_HACK_MISMATCH;
                continue;
            }
            m->hack_state[i] = GAME_HACK_ACTIVE;
            if (hook.fn && hook.fn(m, value)) {
                m->insns++;
                return 1;
            }
        }
    }
    return 0;
}

void game_hacks_frame_def(const GameDef *def, Machine *m)
{
    for (uint32_t i = 0; i < hack_count(def); i++) {
        const GameHack *h = def->settings[i];
        if (m->hack_value[i] && h->frame_fn) h->frame_fn(m);
    }
}

int game_system_cursor_def(const GameDef *def, const Machine *m)
{
    if (!def->cursor_setting) return 0;
    for (uint32_t i = 0; i < hack_count(def); i++)
        if (static_cast<const GameSetting *>(def->settings[i]) == def->cursor_setting) return m->hack_value[i] != 0;
    return 0;
}

int game_hack_set(Machine *m, int index, uint32_t value) { return game_hack_set_def(&game_def, m, index, value); }
int game_hook_run(Machine *m, uint32_t pc) { return game_hook_run_def(&game_def, m, pc); }
void game_hacks_frame(Machine *m) { game_hacks_frame_def(&game_def, m); }
int game_system_cursor(const Machine *m) { return game_system_cursor_def(&game_def, m); }
