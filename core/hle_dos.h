// dos.library (library id 5): files, locks, the program loader's entry and
// the Initial CLI.
#pragma once

#include "hle.h"

// The library's vectors (handler convention of HleCall).
int hle_dos_call(Machine *m, uint32_t offset);
// DOSBase, the dos.library ROMTag and the RootNode. DOSBase joins LibList
// only when DOS boots.
void hle_dos_build(Machine *m);
// HLE_ENTRY_DOS_BOOT (the ROMTag's init routine) and HLE_ENTRY_CLI_RETURN (a
// command program returned). Negative = not available; 0 = return to the
// caller; positive = the PC is set.
int hle_dos_boot(Machine *m);
int hle_dos_cli_return(Machine *m);
// Continuations of HLE_FRAME_REQUEST and HLE_FRAME_RUN, same results.
int hle_dos_request_done(Machine *m, const HleFrame *frame);
int hle_dos_run_done(Machine *m, const HleFrame *frame);
