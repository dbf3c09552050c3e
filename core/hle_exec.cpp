// exec.library. Memory comes from one chip MemHeader; everything below its
// first free chunk (vectors, the system copper list, the bootblock buffer)
// is never handed out. The library's vectors are not implemented yet: every
// call reports itself as not implemented.
#include "hle_exec.h"

#include "amiga.h"

int hle_exec_call(Machine *, uint32_t)
{
    return -1;
}

void hle_mem_init(Machine *m)
{
    const uint32_t mh = HLE_CHIP_MEMHEADER;
    const uint32_t free_bytes = AMIGA_CHIP_SIZE - HLE_FREE_START;
    hle_w8(m, mh + LN_TYPE, NT_MEMORY);
    hle_w8(m, mh + LN_PRI, (uint8_t)-10);
    hle_w16(m, mh + MH_ATTRIBUTES, 0x0703);  // MEMF_PUBLIC | MEMF_CHIP | MEMF_LOCAL | 24-bit DMA | kick
    hle_w32(m, mh + MH_FIRST, HLE_FREE_START);
    hle_w32(m, mh + MH_LOWER, HLE_COPINIT);
    hle_w32(m, mh + MH_UPPER, AMIGA_CHIP_SIZE);
    hle_w32(m, mh + MH_FREE, free_bytes);
    hle_w32(m, HLE_FREE_START + MC_NEXT, 0);
    hle_w32(m, HLE_FREE_START + MC_BYTES, free_bytes);
    hle_enqueue(m, HLE_EXEC_BASE + EB_MEMLIST, mh);
}

int hle_exec_wait_step(Machine *)
{
    return -1;
}

int hle_exec_lib_continue(Machine *, const HleFrame *)
{
    return -1;
}

int hle_exec_fmt_continue(Machine *, const HleFrame *)
{
    return -1;
}
