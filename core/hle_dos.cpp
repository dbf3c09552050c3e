// dos.library. The library exists once the init routine of its ROMTag has
// run; before that only the base, the ROMTag that a bootblock finds with
// FindResident and the RootNode are in memory. The vectors, DOS boot and the
// CLI are not implemented yet: every call reports itself as not implemented.
#include "hle_dos.h"

int hle_dos_call(Machine *, uint32_t)
{
    return -1;
}

void hle_dos_build(Machine *m)
{
    hle_make_library(m, HLE_ID_DOS);
    const uint32_t tag = HLE_DOS_ROMTAG;
    hle_w16(m, tag + RT_MATCHWORD, RTC_MATCHWORD);
    hle_w32(m, tag + RT_MATCHTAG, tag);
    hle_w32(m, tag + RT_ENDSKIP, tag + RT_SIZE);
    hle_w8(m, tag + RT_TYPE, NT_LIBRARY);
    hle_w32(m, tag + RT_NAME, hle_r32(m, HLE_DOS_BASE + LN_NAME));
    hle_w32(m, tag + RT_INIT, HLE_INTERNAL_BASE + HLE_ENTRY_DOS_BOOT);
    hle_w32(m, HLE_DOS_ROOTNODE + RN_INFO, HLE_DOS_INFO >> 2);  // a BPTR
}

int hle_dos_boot(Machine *)
{
    return -1;
}

int hle_dos_cli_return(Machine *)
{
    return -1;
}

int hle_dos_request_done(Machine *, const HleFrame *)
{
    return -1;
}

int hle_dos_run_done(Machine *, const HleFrame *)
{
    return -1;
}

uint32_t hle_dos_process(Machine *m)
{
    return hle_r32(m, HLE_EXEC_BASE + EB_THISTASK);
}
