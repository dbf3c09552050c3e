// Floppy drives and disk DMA. The drives hang on CIA-B port B (motor,
// selects, side, direction, step) and answer on CIA-A port A (/RDY, /TK0,
// /WPRO, /CHNG). A DMA read moves the words of one track at once; they are
// synthesised in the standard AmigaDOS MFM format from the plain sector bytes
// of the drive's ADF image.
#include "disk.h"

#include <cstdio>

#include "amiga.h"
#include "game.h"
#include "cia.h"
#include "custom.h"
#include "custom_regs.h"
#include "interp.h"
#include "mem.h"

static constexpr uint32_t MFM_DATA = 0x55555555;   // data bits of an MFM long
static constexpr uint32_t MFM_CLOCK = 0xAAAAAAAA;  // clock bits
static constexpr uint16_t MFM_FILL = 0xAAAA;       // zero data after a zero bit
static constexpr uint16_t MFM_FILL_AFTER_ONE = 0x2AAA;  // no clock next to a one
static constexpr int LABEL_LONGS = 4;              // 16 zero bytes per sector header
static constexpr int DATA_LONGS = DISK_SECTOR_BYTES / 4;

// The levels on the drive control pins: inputs float high.
static uint8_t control_levels(const Machine *m)
{
    return (uint8_t)(~m->cia_b.ddrb | m->cia_b.prb);
}

static bool selected(uint8_t levels, int drive)
{
    return !(levels & (DISK_SEL0 << drive));
}

// The role number may come from a state file, so it is checked before it
// indexes.
RoleSlot *disk_drive_slot(Machine *m, int drive)
{
    int role = m->drive_role[drive];
    if (role < 0 || role >= AMIGA_ROLES || !m->roles[role].data) return nullptr;
    return &m->roles[role];
}

const char *disk_role_name(int role)
{
    const GameDisk *d = game_disk(&game_def, role);
    return d ? d->id : "none";
}

void disk_write_reg(Machine *m, uint32_t reg, uint16_t value, int)
{
    FloppyState *f = &m->floppy;
    switch (reg) {
    case DSKPTH:
    case DSKPTL: custom_set_pointer_half(&f->dskpt, reg, value); return;
    case DSKLEN:
        // Paula starts disk DMA only on the second of two writes with DMAEN
        // set, so a stray write cannot start a transfer.
        if ((value & DSKLEN_DMAEN) && (f->dsklen & DSKLEN_DMAEN)) {
            f->dsklen = (uint16_t)(value & ~DSKLEN_DMAEN);
            disk_dma(m, value);
        } else {
            f->dsklen = value;
        }
        return;
    case DSKSYNC: f->dsksync = value; return;
    default: return;
    }
}

void disk_prb_changed(Machine *m, uint8_t old_levels, uint8_t new_levels)
{
    FloppyState *f = &m->floppy;
    // A drive latches /MTR at the moment it is selected and keeps that
    // motor state until it is selected again.
    for (int n = 0; n < DISK_DRIVES; n++)
        if (!selected(old_levels, n) && selected(new_levels, n)) f->motor[n] = (new_levels & DISK_MTR) ? 0 : 1;

    // Every selected drive steps on the rising edge of /STEP. The step pulse
    // also resets the disk-change latch of a drive that holds a disk, even
    // when the head stands at its end stop.
    if ((old_levels & DISK_STEP) || !(new_levels & DISK_STEP)) return;
    for (int n = 0; n < DISK_DRIVES; n++) {
        if (!selected(new_levels, n)) continue;
        if (!(new_levels & DISK_DIR)) {
            if (f->cyl[n] < DISK_CYLINDERS - 1) f->cyl[n]++;
        } else {
            if (f->cyl[n] > 0) f->cyl[n]--;
        }
        if (disk_drive_slot(m, n)) f->changed[n] = 0;
    }
}

uint8_t disk_status(Machine *m)
{
    const FloppyState *f = &m->floppy;
    uint8_t levels = control_levels(m);
    uint8_t lines = DISK_STATUS_LINES;
    for (int n = 0; n < DISK_DRIVES; n++) {
        if (!selected(levels, n)) continue;
        const RoleSlot *disk = disk_drive_slot(m, n);
        uint8_t drive = DISK_STATUS_LINES;
        if (!f->motor[n] || disk) drive &= (uint8_t)~DISK_RDY;
        if (f->cyl[n] == 0) drive &= (uint8_t)~DISK_TK0;
        if (disk && !disk->writable) drive &= (uint8_t)~DISK_WPRO;
        if (f->changed[n]) drive &= (uint8_t)~DISK_CHNG;
        lines &= drive;
    }
    return lines;
}

void disk_line(Machine *m)
{
    FloppyState *f = &m->floppy;
    uint64_t period = m->done / DISK_REVOLUTION_UNITS;
    if (period == f->index_period) return;
    f->index_period = period;
    uint8_t levels = control_levels(m);
    for (int n = 0; n < DISK_DRIVES; n++)
        if (selected(levels, n) && f->motor[n] && disk_drive_slot(m, n)) {
            cia_flag(m);
            return;
        }
}

// One MFM long from up to 16 data bits at the even positions: a clock bit is
// 1 only between two zero data bits; the bit above the top clock is the last
// data bit written before.
static uint32_t mfm_long(uint32_t data, int last_bit)
{
    data &= MFM_DATA;
    uint32_t neighbours = data << 1 | data >> 1 | (uint32_t)last_bit << 31;
    return data | (~neighbours & MFM_CLOCK);
}

static uint16_t *put_long(uint16_t *out, uint32_t mfm)
{
    out[0] = (uint16_t)(mfm >> 16);
    out[1] = (uint16_t)mfm;
    return out + 2;
}

int put_odd_even(uint16_t *out, uint32_t value, int last_bit)
{
    uint32_t odd = mfm_long(value >> 1, last_bit);
    uint32_t even = mfm_long(value, (int)(odd & 1));
    put_long(put_long(out, odd), even);
    return (int)(even & 1);
}

static uint32_t be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// A block of longs: the odd bits of every long, then the even bits of every
// long. Returns the last data bit written.
static int put_block(uint16_t *out, const uint8_t *bytes, int longs, int last_bit)
{
    for (int shift = 1; shift >= 0; shift--)
        for (int i = 0; i < longs; i++) {
            uint32_t mfm = mfm_long(be32(bytes + 4 * i) >> shift, last_bit);
            out = put_long(out, mfm);
            last_bit = (int)(mfm & 1);
        }
    return last_bit;
}

// Zero data: all clock bits, except the first when a one precedes it.
static uint16_t *put_fill(uint16_t *out, int words, int last_bit)
{
    for (int i = 0; i < words; i++) out[i] = MFM_FILL;
    if (last_bit) out[0] = MFM_FILL_AFTER_ONE;
    return out + words;
}

// The AmigaDOS checksum of MFM data: the XOR of the odd and even halves of
// each long, data bits only.
static uint32_t odd_even_sum(uint32_t value)
{
    return ((value >> 1) ^ value) & MFM_DATA;
}

void disk_track_mfm(const uint8_t *bytes, int track, uint16_t *words)
{
    static const uint8_t label[4 * LABEL_LONGS] = {};
    uint16_t *w = words;
    int last = 0;  // the gap before sector 0 ends in zero data
    for (int i = 0; i < DISK_SECTORS; i++) {
        const uint8_t *data = bytes + DISK_SECTOR_BYTES * i;
        w = put_fill(w, 2, last);
        *w++ = DISK_SYNC_WORD;
        *w++ = DISK_SYNC_WORD;
        last = DISK_SYNC_WORD & 1;
        uint32_t info = 0xFF000000u | (uint32_t)track << 16 | (uint32_t)i << 8 | (uint32_t)(DISK_SECTORS - i);
        last = put_odd_even(w, info, last);
        w += 4;
        last = put_block(w, label, LABEL_LONGS, last);
        w += 4 * LABEL_LONGS;
        last = put_odd_even(w, odd_even_sum(info), last);  // the zero label adds nothing
        w += 4;
        uint32_t sum = 0;
        for (int k = 0; k < DATA_LONGS; k++) sum ^= odd_even_sum(be32(data + 4 * k));
        last = put_odd_even(w, sum, last);
        w += 4;
        last = put_block(w, data, DATA_LONGS, last);
        w += 4 * DATA_LONGS;
    }
    put_fill(w, DISK_GAP_WORDS, last);
}

// The highest selected drive (-1 for none); *count says how many are.
static int selected_drive(uint8_t levels, int *count)
{
    int drive = -1;
    *count = 0;
    for (int n = 0; n < DISK_DRIVES; n++)
        if (selected(levels, n)) {
            drive = n;
            *count += 1;
        }
    return drive;
}

// The drive a transfer reads from, or -1 with the machine stopped when it
// cannot run: a write, DMA off, not exactly one drive selected, an empty
// drive, its motor off or its head beyond the disk.
static int dma_drive(Machine *m, uint16_t dsklen, uint8_t levels)
{
    const FloppyState *f = &m->floppy;
    const PaulaState *p = &m->paula;
    if (dsklen & DSKLEN_WRITE) {
        amiga_fatal(m, "hardware disk DMA write (DSKLEN 0x%04X) is not implemented", dsklen);
        return -1;
    }
    if (!(p->dmacon & DMAF_DMAEN) || !(p->dmacon & DMAF_DSKEN)) {
        amiga_fatal(m, "disk DMA started with DMACON 0x%04X: DMAEN or DSKEN off", p->dmacon);
        return -1;
    }
    int count_selected;
    int n = selected_drive(levels, &count_selected);
    if (count_selected != 1) {
        amiga_fatal(m, "disk DMA with %d drives selected", count_selected);
        return -1;
    }
    if (!disk_drive_slot(m, n)) {
        amiga_fatal(m, "disk DMA from DF%d, which is empty", n);
        return -1;
    }
    if (!f->motor[n]) {
        amiga_fatal(m, "disk DMA from DF%d with its motor off", n);
        return -1;
    }
    // Stepping keeps the head on the disk; only a corrupt state can put it
    // beyond, and the image must not be read past its end.
    int cyl = f->cyl[n];
    if (cyl >= DISK_CYLINDERS) {
        amiga_fatal(m, "disk DMA from DF%d at cylinder %d, beyond the disk's %d", n, cyl, DISK_CYLINDERS);
        return -1;
    }
    return n;
}

// The track word the transfer starts at: the one under the head, which
// stands where the disk has turned to since time 0; with WORDSYNC the one
// after the next sync word, which raises DSKSYNC. -1 with the machine
// stopped when the track holds no sync word.
static int32_t dma_start(Machine *m, const uint16_t *words, int drive, int track)
{
    const FloppyState *f = &m->floppy;
    uint32_t pos = (uint32_t)(amiga_now(m) / DISK_WORD_UNITS % DISK_TRACK_WORDS);
    if (!(m->paula.adkcon & ADKF_WORDSYNC)) return (int32_t)pos;
    int j = 0;
    while (j < DISK_TRACK_WORDS && words[(pos + (uint32_t)j) % DISK_TRACK_WORDS] != f->dsksync) j++;
    if (j == DISK_TRACK_WORDS) {
        amiga_fatal(m, "disk DMA: DF%d track %d holds no sync word 0x%04X", drive, track, f->dsksync);
        return -1;
    }
    custom_set_intreq(m, INTF_DSKSYNC);
    return (int32_t)((pos + (uint32_t)j + 1) % DISK_TRACK_WORDS);
}

// Moves `count` track words from `pos` on (round the track) to DSKPT, and
// DSKPT past them.
static void dma_copy(Machine *m, const uint16_t *words, uint32_t pos, uint32_t count)
{
    FloppyState *f = &m->floppy;
    for (uint32_t i = 0; i < count; i++) {
        mem_chip_write16(m, f->dskpt + 2 * i, words[pos]);
        if (++pos == DISK_TRACK_WORDS) pos = 0;
    }
    f->dskpt = (f->dskpt + 2 * count) & MEM_CHIP_DMA_MASK;
}

void disk_dma(Machine *m, uint16_t dsklen)
{
    const FloppyState *f = &m->floppy;
    uint8_t levels = control_levels(m);
    int n = dma_drive(m, dsklen, levels);
    if (n < 0) return;
    if (!(m->paula.adkcon & ADKF_FAST))
        amiga_log_once(m, LOG_KEY_DISK_FAST, "disk DMA with ADKCON FAST clear; read as MFM");

    // The whole track is made for every transfer.
    if (!amiga_dma_burst(m, DISK_TRACK_WORDS + (dsklen & DSKLEN_WORDS), "disk DMA")) return;

    int cyl = f->cyl[n];
    int head = (levels & DISK_SIDE) ? 0 : 1;
    int track = 2 * cyl + head;
    uint16_t words[DISK_TRACK_WORDS];
    disk_track_mfm(disk_drive_slot(m, n)->data + DISK_CYLINDER_BYTES * (uint32_t)cyl + DISK_TRACK_BYTES * (uint32_t)head,
                   track, words);
    int32_t pos = dma_start(m, words, n, track);
    if (pos < 0) return;

    uint32_t count = dsklen & DSKLEN_WORDS;
    m->disk_accesses += 1;
    if (m->log_fn) {
        amiga_logf(m, "disk DMA: DF%d=%s cylinder %d head %d +%u words -> RAM 0x%06X", n,
                   disk_role_name(m->drive_role[n]), cyl, head, count, f->dskpt);
    }
    dma_copy(m, words, (uint32_t)pos, count);
    custom_set_intreq(m, INTF_DSKBLK);
}
