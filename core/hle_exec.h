// exec.library (library id 0) for a machine with one task: memory from the
// chip MemHeader, lists, signals and Wait, message ports, device I/O,
// libraries and resources, semaphores, interrupts, supervisor switches,
// SetFunction and RawDoFmt. The memory, signal, message and I/O routines are
// shared with the other libraries and devices.
#pragma once

#include "hle.h"

// Memory requirement bits.
inline constexpr uint32_t MEMF_PUBLIC = 1;
inline constexpr uint32_t MEMF_CHIP = 2;
inline constexpr uint32_t MEMF_FAST = 4;
inline constexpr uint32_t MEMF_CLEAR = 0x10000;
inline constexpr uint32_t MEMF_LARGEST = 0x20000;

// io_Flags: the request was done at once and is never put on the reply port.
inline constexpr uint8_t IOF_QUICK = 1;

// lib_Flags: a vector has been changed by SetFunction.
inline constexpr uint8_t LIBF_CHANGED = 2;

// A device's command interpreter as exec's DoIO, SendIO and BeginIO reach it:
// 1 = the request is done (exec replies it unless IOF_QUICK is set), 0 = the
// device queued it and replies it itself later (hle_reply_msg), negative =
// the request stopped the machine.
using HleDeviceIo = int (*)(Machine *m, uint32_t ioreq);
// A device's AbortIO.
using HleDeviceAbort = void (*)(Machine *m, uint32_t ioreq);

// The library's vectors (handler convention of HleCall).
int hle_exec_call(Machine *m, uint32_t offset);
// The chip MemHeader at 0x400 with its one free chunk, enqueued on MemList.
void hle_mem_init(Machine *m);

// AllocMem (location 0) or AllocAbs (location != 0): the block, or 0.
uint32_t hle_alloc(Machine *m, uint32_t size, uint32_t flags, uint32_t location);
// FreeMem: the block goes back into its MemHeader's free list, merged with
// the chunks it touches.
void hle_free(Machine *m, uint32_t address, uint32_t size);

// AllocSignal for the running task: -1 (or any negative number) takes the
// highest free signal; the signal's number, or -1 when none could be had.
int32_t hle_exec_alloc_signal(Machine *m, int32_t number);
// FreeSignal; numbers above 31 are ignored.
void hle_exec_free_signal(Machine *m, uint32_t number);

// ReplyMsg: onto the reply port as NT_REPLYMSG, or NT_FREEMSG without one.
void hle_reply_msg(Machine *m, uint32_t message);
// Hands a request to the device named by io_Device: -1 = no device of this
// runtime serves it (fatal), 0 = queued, the device replies later, 1 = done
// (replied to its port unless IOF_QUICK is set).
int hle_begin_io(Machine *m, uint32_t ioreq);
// A device's own BeginIO vector: the request to `io`; a request done at
// once is marked NT_REPLYMSG and put on its reply port, if it has one,
// unless IOF_QUICK is set.
void hle_device_begin_io(Machine *m, uint32_t ioreq, HleDeviceIo io);
// A finished request: taken off its reply port when it was put there; the
// result is io_Error, sign-extended.
int32_t hle_exec_io_done(Machine *m, uint32_t ioreq);
// WaitIO: 0 = done with D0 = io_Error, 1 = parked until the reply arrives.
int hle_wait_io(Machine *m, uint32_t ioreq);
// Wait on signals, a port's first message (port) or a request's reply
// (ioreq): 0 = done at once with D0 set, 1 = parked at HLE_ENTRY_WAIT.
int hle_wait(Machine *m, uint32_t mask, uint32_t port, uint32_t ioreq);
// HLE_ENTRY_WAIT, run at every step while a Wait is parked: 1 = still
// waiting, 0 = done (the PC is set).
int hle_exec_wait_step(Machine *m);

// RawDoFmt's formatter: the text of `format` with the arguments at `data`,
// in a new block of emulated memory (MEMF_PUBLIC) of *length bytes, the NUL
// included; *next_data is the data pointer after the last argument used.
// 0 when the machine has stopped (an unknown type, no memory).
uint32_t hle_fmt(Machine *m, uint32_t format, uint32_t data, uint32_t *length, uint32_t *next_data);

// Continuations of HLE_FRAME_LIBINIT and HLE_FRAME_FORMAT: negative = not
// available, 0 = done (the dispatcher returns to the caller), positive = the
// PC is set.
int hle_exec_lib_continue(Machine *m, const HleFrame *frame);
int hle_exec_fmt_continue(Machine *m, const HleFrame *frame);

// The rest of OpenLibrary (A1 = name, D0 = version, A6 = the caller's) once
// LIBS:name has been loaded as `seglist`: the ROMTag of the first hunk, the
// auto-init tables, the init routine, LibList and the Open vector. Result as
// hle_exec_call's.
int hle_exec_open_loaded(Machine *m, uint32_t seglist);
