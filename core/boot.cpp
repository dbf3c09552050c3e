// Booting. There is no Kickstart: amiga_boot lays out the operating system,
// puts the CIAs, the custom chips and the CPU where the ROM's boot code
// leaves them, loads the first two sectors of DF0 the way trackdisk would
// and jumps into them. The bootblock's checksum is not tested: whatever the
// block holds runs. When it returns, its A0 is where the system goes on,
// normally the dos.library ROMTag's init routine.
#include "boot.h"

#include "amiga.h"
#include "cia.h"
#include "custom.h"
#include "custom_regs.h"
#include "game.h"
#include "hle.h"
#include "hle_disk.h"
#include "hle_exec.h"
#include "interp.h"
#include "mem.h"

namespace {

constexpr uint32_t BOOT_SIZE = 1024;          // the two sectors the ROM reads
constexpr uint32_t BOOT_CODE = HLE_BOOTBLOCK + 12;  // after "DOS\0", checksum, root block
constexpr uint32_t BOOT_BUFFER_SIZE = 1160;   // what exec gets back when the bootblock returns

// The TOD counters as the ROM's boot leaves them for the bootblock, and as
// they stand once the bootblock has returned.
constexpr uint32_t TOD_BOOT_A = 100, TOD_BOOT_B = 107;
constexpr uint32_t TOD_RETURN_A = 122, TOD_RETURN_B = 62;

// The CIA registers as the ROM leaves them: CIA-A with the overlay and LED
// lines as outputs, the keyboard's timer B and serial interrupts enabled;
// CIA-B driving all drive lines high (nothing selected) with only the TOD
// alarm enabled and the index pulse's FLAG already seen.
void cia_defaults(Machine *m, uint32_t tod_a, uint32_t tod_b)
{
    CiaState *a = &m->cia_a;
    a->pra = 0xC0;
    a->ddra = 0x03;
    a->ta_latch = a->ta_count = 0xFFFF;
    a->tb_latch = a->tb_count = 0x02CB;
    a->crb = CIA_CR_ONESHOT;
    a->sdr = 0x3E;
    a->tod = tod_a;
    a->icr_mask = CIA_ICR_TB | CIA_ICR_SP;

    CiaState *b = &m->cia_b;
    b->pra = 0xFF;
    b->prb = 0xFF;
    b->ddra = 0xC0;
    b->ddrb = 0xFF;
    b->ta_latch = b->ta_count = 0xFFFF;
    b->tb_latch = b->tb_count = 0xFFFF;
    b->crb = CIA_CRB_ALARM;
    b->tod = tod_b;
    b->icr_flags = CIA_ICR_FLG;
    b->icr_mask = CIA_ICR_ALRM;
}

const uint8_t *boot_image(Machine *m)
{
    int role = m->drive_role[0];
    if (role < 0 || role >= AMIGA_ROLES) return nullptr;
    return m->roles[role].data;
}

}  // namespace

int amiga_boot(Machine *m)
{
    const uint8_t *image = boot_image(m);
    interp_init(m);
    hle_build(m);
    cia_defaults(m, TOD_BOOT_A, TOD_BOOT_B);

    // Interrupts and DMA as the ROM leaves them, taken over without side
    // effects; the AGA colour and sprite banks go through the bus so the
    // display sees them.
    m->paula.intena = INTF_INTEN | INTF_EXTER | INTF_VERTB | INTF_PORTS | INTF_SOFT;
    m->paula.intreq = INTF_DSKSYNC;
    m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN | DMAF_BLTEN | DMAF_DSKEN;
    custom_write(m, BPLCON3, 0x0C00, 0);
    custom_write(m, BPLCON4, 0x0011, 0);

    // User mode with all interrupts open, as the bootblock is entered; the
    // rest of the CPU (VBR, CACR, a halt) as a reset leaves it.
    CpuState *c = &m->cpu;
    *c = CpuState{};
    c->z = 1;
    c->a[6] = HLE_EXEC_BASE;
    c->a[7] = HLE_USER_STACK;
    c->other_sp = HLE_SSP_TOP;
    c->a[1] = HLE_BOOT_IOREQ;

    if (game_def.setting_count > (uint32_t)AMIGA_HACKS_MAX)
        amiga_fatal(m, "game_def has %u hacks; the runtime holds %d", game_def.setting_count, AMIGA_HACKS_MAX);
    if (!image) {
        amiga_fatal(m, "DF0 is empty: nothing to boot");
        return -1;
    }

    m->disk_accesses += 1;
    m->loads[0] = LoadEntry{0, 0, BOOT_SIZE, HLE_BOOTBLOCK};
    m->load_count = 1;
    m->load_reads = 1;
    mem_dma_load(m, HLE_BOOTBLOCK, image, BOOT_SIZE);

    // The boot IORequest as the ROM's read of the two sectors left it.
    const uint32_t io = HLE_BOOT_IOREQ;
    hle_w16(m, io + IO_COMMAND, TD_CMD_READ);
    hle_w32(m, io + IO_ACTUAL, BOOT_SIZE);
    hle_w32(m, io + IO_LENGTH, BOOT_SIZE);
    hle_w32(m, io + IO_DATA, HLE_BOOTBLOCK);
    hle_w32(m, io + IO_OFFSET, 0);

    hle_w32(m, HLE_USER_STACK, HLE_INTERNAL_BASE + HLE_ENTRY_BOOT_RETURN);
    c->pc = BOOT_CODE;
    m->booted = 1;
    return m->fatal ? -1 : 0;
}

int boot_return(Machine *m)
{
    CpuState *c = &m->cpu;
    if (c->d[0] != 0) {
        amiga_fatal(m, "bootblock returned d0 = 0x%08X", c->d[0]);
        return 1;
    }
    hle_free(m, HLE_BOOTBLOCK, BOOT_BUFFER_SIZE);
    m->paula.dmacon |= DMAF_BPLEN;
    c->a[6] = HLE_EXEC_BASE;
    c->pc = c->a[0];
    cia_defaults(m, TOD_RETURN_A, TOD_RETURN_B);
    return 1;
}
