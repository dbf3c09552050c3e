// The machine record's life cycle and the core's diagnostics: the log sink,
// the once-only log, the fatal latch and CRC-32.
#include "amiga.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

Machine machine;

Machine *amiga_init(Machine *m)
{
    memset(m, 0, sizeof *m);
    m->sprites_on = 1;
    for (int8_t &role : m->drive_role) role = -1;
    return m;
}

void amiga_attach(Machine *m, unsigned role, uint8_t *data, int writable)
{
    if (role >= (unsigned)AMIGA_ROLES) {
        amiga_fatal(m, "role %d: the runtime holds %d roles", (int)role, AMIGA_ROLES);
        return;
    }
    RoleSlot &slot = m->roles[role];
    slot.data = data;
    slot.writable = writable ? data : nullptr;
    slot.dirty = 0;
    slot.crc = data && !writable ? amiga_crc32(data, AMIGA_ADF_SIZE) : 0;
}

uint8_t *amiga_take_dirty(Machine *m, int role)
{
    if (role < 0 || role >= AMIGA_ROLES) return nullptr;
    RoleSlot &slot = m->roles[role];
    if (!slot.writable || !slot.dirty) return nullptr;
    slot.dirty = 0;
    return slot.writable;
}

AmigaCounters amiga_counters(const Machine *m)
{
    return AmigaCounters{m->frame_count, m->insns, m->cycles, m->load_reads, m->load_count, m->disk_accesses};
}

bool amiga_booted(const Machine *m)
{
    return m->booted != 0;
}

const char *amiga_fatal_text(const Machine *m)
{
    return m->fatal ? m->fatal_msg : nullptr;
}

int amiga_drive_role(const Machine *m, int drive)
{
    return drive >= 0 && drive < AMIGA_DRIVES ? m->drive_role[drive] : -1;
}

bool amiga_has_image(const Machine *m, int role)
{
    return role >= 0 && role < AMIGA_ROLES && m->roles[role].data;
}

const PaulaFrame *amiga_audio_out(const Machine *m, uint32_t *count)
{
    *count = m->paula.out_count;
    return m->paula.out_ring;
}

// The key ring keeps one slot free so that head == tail means empty; a key
// typed into a full ring is lost, as on a keyboard whose buffer overflowed.
// The positions are taken modulo the ring so that values restored from a
// save state cannot index outside it.
void amiga_key(Machine *m, int code, int released)
{
    uint32_t tail = m->key_tail % AMIGA_KEY_RING;
    uint32_t next = (tail + 1) % AMIGA_KEY_RING;
    if (next == m->key_head % AMIGA_KEY_RING) return;
    m->keys[tail] = (uint8_t)((released ? 0x80 : 0) | (code & 0x7F));
    m->key_tail = next;
}

// The counters are the mouse's 8-bit quadrature counters: they wrap.
void amiga_mouse(Machine *m, int dx, int dy, int left, int right)
{
    PaulaState *p = &m->paula;
    p->mouse_x = (uint16_t)((p->mouse_x + (unsigned)dx) & 0xFF);
    p->mouse_y = (uint16_t)((p->mouse_y + (unsigned)dy) & 0xFF);
    p->mouse_left = left != 0;
    p->mouse_right = right != 0;
}

// A stick cannot point both ways at once: opposite directions cancel.
void amiga_joystick(Machine *m, int port, uint8_t bits)
{
    constexpr uint8_t up_down = 0x03, left_right = 0x0C;
    if ((bits & up_down) == up_down) bits = (uint8_t)(bits & ~up_down);
    if ((bits & left_right) == left_right) bits = (uint8_t)(bits & ~left_right);
    m->paula.joy[port & 1] = bits;
}

static void log_line(Machine *m, const char *format, va_list args)
{
    char line[AMIGA_MSG_MAX];
    vsnprintf(line, sizeof line, format, args);
    m->log_fn(line);
}

void amiga_logf(Machine *m, const char *format, ...)
{
    if (!m->log_fn) return;
    va_list args;
    va_start(args, format);
    log_line(m, format, args);
    va_end(args);
}

// Keys are remembered while the table has room. Once it is full a new key
// cannot be remembered, so it reports every time: a flood of distinct
// problems stays visible rather than going silent.
bool amiga_log_key_new(Machine *m, uint32_t key)
{
    // Looked up through a hash index: code running wild through unmapped
    // memory calls this on every fetch, with the table full.
    constexpr uint32_t slots = 2 * AMIGA_LOG_KEYS;
    static_assert((slots & (slots - 1)) == 0 && AMIGA_LOG_KEYS < 256);
    uint32_t h = (key * 0x9E3779B1u) >> 24 & (slots - 1);
    for (uint32_t probe = 0; probe < slots; probe++, h = (h + 1) & (slots - 1)) {
        uint32_t at = m->log_index[h];
        if (at == 0 || at > m->log_key_count) break;
        if (m->log_keys[at - 1] == key) return false;
    }
    if (m->log_key_count < (uint32_t)AMIGA_LOG_KEYS) {
        m->log_keys[m->log_key_count++] = key;
        m->log_index[h] = (uint8_t)m->log_key_count;
    }
    return true;
}

void amiga_log_once(Machine *m, uint32_t key, const char *format, ...)
{
    if (!amiga_log_key_new(m, key) || !m->log_fn) return;
    va_list args;
    va_start(args, format);
    log_line(m, format, args);
    va_end(args);
}

// The first error is the cause; anything after it is likely a consequence.
void amiga_fatal(Machine *m, const char *format, ...)
{
    if (m->fatal) return;
    va_list args;
    va_start(args, format);
    vsnprintf(m->fatal_msg, sizeof m->fatal_msg, format, args);
    va_end(args);
    m->fatal = 1;
}

bool amiga_dma_burst(Machine *m, uint32_t words, const char *what)
{
    if (m->burst_frame != m->frame_count) {
        m->burst_frame = m->frame_count;
        m->burst_words = 0;
    }
    m->burst_words += words;
    if (m->burst_words <= AMIGA_FRAME_BURST_MAX) return true;
    amiga_fatal(m, "%s: more than %u words moved by DMA in one frame, far beyond the chip bus", what,
                AMIGA_FRAME_BURST_MAX);
    return false;
}

// The reflected CRC-32 (polynomial 0xEDB88320), eight bytes per step through
// eight tables: every image offered and every state saved or loaded runs it
// over whole 880 KB disks.
namespace {

struct Crc32Tables {
    uint32_t t[8][256];
};

constexpr Crc32Tables crc32_tables_make()
{
    Crc32Tables c{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        c.t[0][i] = crc;
    }
    for (uint32_t i = 0; i < 256; i++)
        for (int k = 1; k < 8; k++) c.t[k][i] = (c.t[k - 1][i] >> 8) ^ c.t[0][c.t[k - 1][i] & 0xFF];
    return c;
}

constexpr Crc32Tables crc32_tables = crc32_tables_make();

}  // namespace

uint32_t amiga_crc32(const void *bytes, size_t length)
{
    if (length == 0) return 0;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    const auto &t = crc32_tables.t;
    uint32_t crc = 0xFFFFFFFF;
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t lo = crc ^ (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
        uint32_t hi = (uint32_t)(p[4] | p[5] << 8 | p[6] << 16 | (uint32_t)p[7] << 24);
        crc = t[7][lo & 0xFF] ^ t[6][lo >> 8 & 0xFF] ^ t[5][lo >> 16 & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
              t[2][hi >> 8 & 0xFF] ^ t[1][hi >> 16 & 0xFF] ^ t[0][hi >> 24];
    }
    for (; length > 0; p++, length--) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return ~crc;
}
