// exec.library (library id 0): memory, lists, signals, ports, device I/O,
// libraries, interrupts and formatting for a machine with one task.
#pragma once

#include "hle.h"

// The library's vectors (handler convention of HleCall).
int hle_exec_call(Machine *m, uint32_t offset);
// The chip MemHeader at 0x400 with its one free chunk, enqueued on MemList.
void hle_mem_init(Machine *m);
// HLE_ENTRY_WAIT, run at every step while a Wait is parked: 1 = still
// waiting, 0 = done (the PC is set), negative = not available.
int hle_exec_wait_step(Machine *m);
// Continuations of HLE_FRAME_LIBINIT and HLE_FRAME_FORMAT: negative = not
// available, 0 = done (the dispatcher returns to the caller), positive = the
// PC is set.
int hle_exec_lib_continue(Machine *m, const HleFrame *frame);
int hle_exec_fmt_continue(Machine *m, const HleFrame *frame);
