// keyboard.device. The matrix follows every key the keyboard interrupt
// brings, whether or not anyone has opened the device; reading it is the only
// command with an effect. Reset handlers are accepted and never called: the
// machine is never reset from its keyboard.
#include "hle_kbd.h"

#include "amiga.h"
#include "hle_con.h"
#include "hle_input.h"

void hle_kbd_build(Machine *m)
{
    hle_make_library(m, HLE_ID_KEYBOARD);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_KEYBOARD_BASE);
}

int hle_kbd_call(Machine *m, uint32_t offset)
{
    return hle_input_device_call(m, offset, hle_kbd_io);
}

int hle_kbd_io(Machine *m, uint32_t ioreq)
{
    hle_w8(m, ioreq + IO_ERROR, 0);
    uint16_t command = hle_r16(m, ioreq + IO_COMMAND);
    switch (command) {
    case KBD_READMATRIX: {
        uint32_t length = hle_r32(m, ioreq + IO_LENGTH);
        uint32_t n = length < KBD_MATRIX_BYTES ? length : KBD_MATRIX_BYTES;
        uint32_t data = hle_r32(m, ioreq + IO_DATA);
        for (uint32_t i = 0; i < n; i++) hle_w8(m, data + i, m->hle.matrix[i]);
        hle_w32(m, ioreq + IO_ACTUAL, n);
        return 1;
    }
    case KBD_ADDRESETHANDLER:
    case KBD_REMRESETHANDLER:
    case KBD_RESETHANDLERDONE: return 1;
    default:
        amiga_fatal(m, "keyboard.device command %u is not implemented", (unsigned)command);
        return -1;
    }
}

// Hot path (every key): one byte of the matrix, then the console.
void hle_kbd_key(Machine *m, uint8_t code)
{
    uint8_t &byte = m->hle.matrix[(code & 0x7F) >> 3];
    const uint8_t bit = (uint8_t)(1u << (code & 7));
    byte = (uint8_t)(code & 0x80 ? byte & ~bit : byte | bit);
    hle_con_key(m, code);
}
