// Save states and reset. One table, `state_fields`, lists the saved fields of
// the Machine record in file order; saving writes them behind their section
// headers, loading checks the whole buffer and then copies them back, and the
// reset clears them. A state is outside input: after the structural checks
// every saved value that indexes host memory or bounds a loop is checked
// against its limit before anything in the machine changes.
#include "state.h"

#include <cstddef>
#include <cstring>

#include "amiga.h"
#include "boot.h"
#include "game.h"
#include "hle_disk.h"
#include "hle_input.h"
#include "sched.h"

namespace {

constexpr uint8_t STATE_MAGIC[8] = {'E', 'C', 'S', 'T', 'A', 'T', 'E', 0};
constexpr size_t STATE_NAME_SIZE = 12;  // zero-padded section name
constexpr size_t STATE_SECTION_HEADER = 16;
constexpr size_t STATE_CRC_OFFSET = 12;  // eight u32 image CRCs, by role

constexpr const char *NOT_A_STATE = "not an Embercove state";
constexpr const char *OTHER_FORMAT = "written in another state format";
constexpr const char *OTHER_DISKS = "state was saved with different disk images";
constexpr const char *TRUNCATED = "truncated or oversized";

// The sections, in file order.
enum Section {
    S_CHIP, S_SLOW, S_CPU, S_CYCLES, S_INSNS, S_DONE, S_FRAME_COUNT, S_COPPER, S_DENISE, S_BLIT, S_PAULA,
    S_CIA_A, S_CIA_B, S_FLOPPY, S_HLE, S_DRIVE_ROLE, S_LOADS, S_LOAD_COUNT, S_LOAD_READS, S_KEYS, S_KEY_HEAD,
    S_KEY_TAIL, S_FRAME,
};

// Each section's bytes in the buffer being loaded, by Section.
using SectionBytes = const uint8_t *const *;

// A field's value as it lies in a section of the buffer.
template <class T>
T saved(SectionBytes at, Section s, size_t offset = 0)
{
    T value;
    std::memcpy(&value, at[s] + offset, sizeof value);
    return value;
}

// The odd CPU cycle carried into the next instruction is no field of the
// saved sections, yet a state without it would not replay exactly: it rides
// in the CPU block's tail padding, 0 or 1.
constexpr size_t CPU_CARRY_OFFSET = offsetof(CpuState, halted) + 1;
static_assert(CPU_CARRY_OFFSET < sizeof(CpuState), "the CPU block has padding at its end");

// Limits of the saved values. The CPU time stays far from wrapping (2^62
// units are some 20,000 years); the chips never lag the CPU, or run ahead of
// it, by more than an instruction, and a gap of over a frame would make the
// scheduler catch up for as long as it says.
constexpr uint64_t TIME_LIMIT = uint64_t{1} << 62;
constexpr int32_t COPPER_X_LIMIT = (int32_t)SCHED_LINE_UNITS;  // cop_x is reset to 0 at every line start
constexpr uint32_t CON_COLUMNS_MAX = 80;  // the 640 x 256 Workbench screen in 8 x 8 cells
constexpr uint32_t CON_LINES_MAX = 32;
constexpr uint8_t REQ_NONE_PRESSED = 255;

// Saved values that need no check here, because every use bounds them itself
// or only compares them: the CPU registers (every access goes through the
// 24-bit bus); the display's render_x, due_x, line, fetch_x, scroll_base and
// capture_field; the sprites' state, armed, vstart and vstop; every chip-RAM
// pointer (each DMA path masks it with 0x1FFFFE); paula's out_count (taken
// modulo the ring), phase, period_left and rate_acc; the CIAs' eclock_rest
// (turned into ticks in one step); the continuation frames' kinds (an unknown
// kind is fatal) and their ICR words (masked); the CIA resources' owners; the
// load log's entries; and the counters insns, frame_count, load_reads and
// td_change_count. Some values checked below are bounded at their uses as
// well (fetch_words, the heads' cylinders, frame_depth, soft_count,
// stub_count, the input queue): they count or index entries of fixed arrays,
// so a larger one cannot come from this build, and with the check no user has
// to bound them again.

bool cpu_ok(SectionBytes at)
{
    return at[S_CPU][CPU_CARRY_OFFSET] <= 1;
}

bool cycles_ok(SectionBytes at)
{
    return saved<uint64_t>(at, S_CYCLES) < TIME_LIMIT;
}

bool done_ok(SectionBytes at)
{
    uint64_t cycles = saved<uint64_t>(at, S_CYCLES), done = saved<uint64_t>(at, S_DONE);
    uint64_t gap = cycles > done ? cycles - done : done - cycles;
    return done < TIME_LIMIT && gap <= SCHED_FRAME_UNITS;
}

// A negative position would run the copper loop for 2^31 slots.
bool copper_ok(SectionBytes at)
{
    int32_t x = saved<int32_t>(at, S_COPPER, offsetof(CopperState, cop_x));
    return x >= 0 && x <= COPPER_X_LIMIT;
}

bool denise_ok(SectionBytes at)
{
    return saved<uint32_t>(at, S_DENISE, offsetof(DeniseState, fetch_words)) <= (uint32_t)DENISE_FETCH_WORDS;
}

// The colour clocks carried between catch-ups: more than one would be run
// as audio at the next catch-up.
bool paula_ok(SectionBytes at)
{
    return saved<uint64_t>(at, S_PAULA, offsetof(PaulaState, cc_carry)) <= 1;
}

bool floppy_ok(SectionBytes at)
{
    for (int drive = 0; drive < DISK_DRIVES; drive++)
        if (saved<uint8_t>(at, S_FLOPPY, offsetof(FloppyState, cyl) + (size_t)drive) >= DISK_CYLINDERS) return false;
    return true;
}

template <size_t N>
bool terminated(const char (&name)[N])
{
    return std::memchr(name, 0, N) != nullptr;
}

bool dos_ok(const DosState &d)
{
    if (d.assign_count > (uint32_t)DOS_ASSIGNS_MAX || d.volume_count > (uint32_t)DOS_VOLUMES_MAX) return false;
    if (d.script_drive >= HLE_DRIVES) return false;
    for (const DosHandle &f : d.handles)
        if (f.used && (f.kind < DOS_KIND_CON || f.kind >= HLE_DRIVES)) return false;
    for (const DosAssign &a : d.assigns)
        if (!terminated(a.name) || a.drive >= HLE_DRIVES) return false;
    for (const auto &name : d.volume_names)
        if (!terminated(name)) return false;
    for (const DosVolume &v : d.volumes)
        if (!terminated(v.name)) return false;
    return terminated(d.requested_volume);
}

bool console_ok(const ConsoleState &c)
{
    return c.csi_count <= (uint32_t)CON_CSI_PARAMS && c.line_len <= (uint32_t)CON_LINE_MAX &&
           c.req_gadgets <= REQ_GADGETS_MAX && (c.req_pressed == REQ_NONE_PRESSED || c.req_pressed < REQ_GADGETS_MAX) &&
           c.columns <= CON_COLUMNS_MAX && c.lines <= CON_LINES_MAX;
}

// The counts of the operating system's fixed tables, drive numbers that
// index per-drive arrays, and the names it reads as C strings.
bool hle_ok(SectionBytes at)
{
    HleState h;
    std::memcpy(&h, at[S_HLE], sizeof h);
    if (h.frame_depth > (uint32_t)HLE_FRAMES_MAX || h.soft_count > (uint32_t)HLE_SOFT_MAX ||
        h.stub_count > (uint32_t)HLE_STUB_MAX || h.timer_count > (uint32_t)HLE_TIMER_MAX)
        return false;
    if (h.input.queued > INPUT_QUEUE_MAX || h.input.taken > h.input.queued) return false;
    for (const AudioChannel &c : h.audio.channels)
        if (c.count > AUDIO_WRITES_MAX) return false;
    return dos_ok(h.dos) && console_ok(h.con);
}

// Exactly what amiga_insert can leave in a drive: empty, or one of the game's
// roles in one of its drives.
bool drive_role_ok(SectionBytes at)
{
    const int roles = (int)game_def.disk_count < AMIGA_ROLES ? (int)game_def.disk_count : AMIGA_ROLES;
    for (int drive = 0; drive < AMIGA_DRIVES; drive++) {
        int role = saved<int8_t>(at, S_DRIVE_ROLE, (size_t)drive);
        if (role == -1) continue;
        if (role < 0 || role >= roles || drive >= (int)game_def.drive_count) return false;
    }
    return true;
}

bool load_count_ok(SectionBytes at)
{
    return saved<uint32_t>(at, S_LOAD_COUNT) <= (uint32_t)AMIGA_LOADS_MAX;
}

// CIA-A reads keys[key_head] directly; key_tail is where the next key goes.
bool key_head_ok(SectionBytes at)
{
    return saved<uint32_t>(at, S_KEY_HEAD) < (uint32_t)AMIGA_KEY_RING;
}

bool key_tail_ok(SectionBytes at)
{
    return saved<uint32_t>(at, S_KEY_TAIL) < (uint32_t)AMIGA_KEY_RING;
}

struct StateField {
    const char *name;
    size_t offset;  // in Machine
    size_t length;
    const char *mismatch;  // the message when the section does not fit this build
    const char *impossible;  // the message when it fits but holds a value this build never writes
    bool (*valid)(SectionBytes at);  // the section's values are safe to load; null: any value is
};

#define STATE_FIELD(field, check)                              \
    {#field, offsetof(Machine, field), sizeof(Machine::field), \
     "the " #field " section does not match this build", "the " #field " section holds an impossible value", check}

constexpr StateField state_fields[STATE_SECTIONS] = {
    STATE_FIELD(chip, nullptr),
    STATE_FIELD(slow, nullptr),
    STATE_FIELD(cpu, cpu_ok),
    STATE_FIELD(cycles, cycles_ok),
    STATE_FIELD(insns, nullptr),
    STATE_FIELD(done, done_ok),
    STATE_FIELD(frame_count, nullptr),
    STATE_FIELD(copper, copper_ok),
    STATE_FIELD(denise, denise_ok),
    STATE_FIELD(blit, nullptr),
    STATE_FIELD(paula, paula_ok),
    STATE_FIELD(cia_a, nullptr),
    STATE_FIELD(cia_b, nullptr),
    STATE_FIELD(floppy, floppy_ok),
    STATE_FIELD(hle, hle_ok),
    STATE_FIELD(drive_role, drive_role_ok),
    STATE_FIELD(loads, nullptr),
    STATE_FIELD(load_count, load_count_ok),
    STATE_FIELD(load_reads, nullptr),
    STATE_FIELD(keys, nullptr),
    STATE_FIELD(key_head, key_head_ok),
    STATE_FIELD(key_tail, key_tail_ok),
    STATE_FIELD(frame, nullptr),
};

#undef STATE_FIELD

// The checks find their sections by Section.
constexpr bool section_is(Section s, size_t offset)
{
    return state_fields[s].offset == offset;
}
static_assert(section_is(S_CPU, offsetof(Machine, cpu)) && section_is(S_CYCLES, offsetof(Machine, cycles)) && section_is(S_DONE, offsetof(Machine, done)) &&
              section_is(S_COPPER, offsetof(Machine, copper)) && section_is(S_DENISE, offsetof(Machine, denise)) &&
              section_is(S_PAULA, offsetof(Machine, paula)) && section_is(S_FLOPPY, offsetof(Machine, floppy)) &&
              section_is(S_HLE, offsetof(Machine, hle)) && section_is(S_DRIVE_ROLE, offsetof(Machine, drive_role)) &&
              section_is(S_LOAD_COUNT, offsetof(Machine, load_count)) &&
              section_is(S_KEY_HEAD, offsetof(Machine, key_head)) &&
              section_is(S_KEY_TAIL, offsetof(Machine, key_tail)) && S_FRAME + 1 == STATE_SECTIONS);

constexpr size_t sections_size()
{
    size_t total = 0;
    for (const StateField &f : state_fields) total += STATE_SECTION_HEADER + f.length;
    return total;
}
static_assert(STATE_HEADER_SIZE + sections_size() == STATE_SIZE, "save-state size");

void put_le32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t get_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Read-only images identify the state; writable ones may change freely.
// A read-only image never changes, so its check value is the one taken when
// it was attached.
uint32_t image_crc(const Machine *m, int role)
{
    return m->roles[role].crc;
}

bool name_matches(const uint8_t *stored, const char *name)
{
    char padded[STATE_NAME_SIZE] = {};
    std::memcpy(padded, name, std::strlen(name));
    return std::memcmp(stored, padded, STATE_NAME_SIZE) == 0;
}

uint8_t *field_bytes(Machine *m, const StateField &f)
{
    return reinterpret_cast<uint8_t *>(m) + f.offset;
}

using CallCounts = decltype(HleState::lvo_calls);

}  // namespace

size_t state_save(const Machine *m, uint8_t *buffer)
{
    std::memcpy(buffer, STATE_MAGIC, sizeof STATE_MAGIC);
    put_le32(buffer + sizeof STATE_MAGIC, STATE_VERSION);
    for (int role = 0; role < AMIGA_ROLES; role++) put_le32(buffer + STATE_CRC_OFFSET + 4 * role, image_crc(m, role));
    uint8_t *p = buffer + STATE_HEADER_SIZE;
    for (const StateField &f : state_fields) {
        std::memset(p, 0, STATE_NAME_SIZE);
        std::memcpy(p, f.name, std::strlen(f.name));
        put_le32(p + STATE_NAME_SIZE, (uint32_t)f.length);
        p += STATE_SECTION_HEADER;
        std::memcpy(p, reinterpret_cast<const uint8_t *>(m) + f.offset, f.length);
        if (f.offset == offsetof(Machine, cpu)) p[CPU_CARRY_OFFSET] = m->half_cycle;
        p += f.length;
    }
    return (size_t)(p - buffer);
}

const char *state_load(Machine *m, const uint8_t *buffer, size_t length)
{
    if (length < STATE_HEADER_SIZE || std::memcmp(buffer, STATE_MAGIC, sizeof STATE_MAGIC) != 0) return NOT_A_STATE;
    if (get_le32(buffer + sizeof STATE_MAGIC) != STATE_VERSION) return OTHER_FORMAT;
    for (int role = 0; role < AMIGA_ROLES; role++)
        if (get_le32(buffer + STATE_CRC_OFFSET + 4 * role) != image_crc(m, role)) return OTHER_DISKS;

    const uint8_t *at[STATE_SECTIONS];
    size_t pos = STATE_HEADER_SIZE;
    for (int i = 0; i < STATE_SECTIONS; i++) {
        const StateField &f = state_fields[i];
        if (length - pos < STATE_SECTION_HEADER) return TRUNCATED;
        if (!name_matches(buffer + pos, f.name) || get_le32(buffer + pos + STATE_NAME_SIZE) != f.length)
            return f.mismatch;
        pos += STATE_SECTION_HEADER;
        if (length - pos < f.length) return TRUNCATED;
        at[i] = buffer + pos;
        pos += f.length;
    }
    if (pos != length) return TRUNCATED;
    for (const StateField &f : state_fields)
        if (f.valid && !f.valid(at)) return f.impossible;

    // Everything checked: only now does the machine change. The call
    // counters are statistics of the running program and stay.
    CallCounts calls;
    std::memcpy(calls, m->hle.lvo_calls, sizeof calls);
    for (int i = 0; i < STATE_SECTIONS; i++)
        std::memcpy(field_bytes(m, state_fields[i]), at[i], state_fields[i].length);
    std::memcpy(m->hle.lvo_calls, calls, sizeof calls);
    m->half_cycle = at[S_CPU][CPU_CARRY_OFFSET];
    field_bytes(m, state_fields[S_CPU])[CPU_CARRY_OFFSET] = 0;
    // The interpreter takes the whole CPU from the record at its next run.
    return nullptr;
}

int amiga_reset(Machine *m)
{
    int8_t roles[AMIGA_DRIVES];
    std::memcpy(roles, m->drive_role, sizeof roles);
    CallCounts calls;
    std::memcpy(calls, m->hle.lvo_calls, sizeof calls);
    for (const StateField &f : state_fields) std::memset(field_bytes(m, f), 0, f.length);
    std::memcpy(m->hle.lvo_calls, calls, sizeof calls);
    m->half_cycle = 0;
    m->booted = 0;
    for (int drive = 0; drive < AMIGA_DRIVES; drive++) amiga_insert(m, drive, roles[drive]);
    if (m->fatal) return -1;
    return amiga_boot(m);
}
