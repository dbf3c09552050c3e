// keyboard.device (library id 20): the key matrix, one bit per raw key code,
// kept by the keyboard interrupt.
#pragma once

#include "hle.h"

// keyboard.device commands (io_Command).
inline constexpr uint16_t KBD_READMATRIX = 10;
inline constexpr uint16_t KBD_ADDRESETHANDLER = 11;
inline constexpr uint16_t KBD_REMRESETHANDLER = 12;
inline constexpr uint16_t KBD_RESETHANDLERDONE = 13;

// The matrix: bit (code & 7) of byte code >> 3, set while the key is down.
inline constexpr uint32_t KBD_MATRIX_BYTES = sizeof(HleState::matrix);
static_assert(KBD_MATRIX_BYTES * 8 == 128, "one bit for each of the 128 raw key codes");

// The device base and its jump table, added to DeviceList.
void hle_kbd_build(Machine *m);
// The device's vectors (handler convention of HleCall), reached through
// hle_res_call: BeginIO and AbortIO.
int hle_kbd_call(Machine *m, uint32_t offset);
// The command interpreter (HleDeviceIo): 1 = done, negative = the request
// stopped the machine.
int hle_kbd_io(Machine *m, uint32_t ioreq);
// A key from the keyboard interrupt (raw code, bit 7 set on release): the
// matrix follows it, then the console sees it.
void hle_kbd_key(Machine *m, uint8_t code);
