// keyboard.device.
#include "hle_kbd.h"

void hle_kbd_build(Machine *m)
{
    hle_make_library(m, HLE_ID_KEYBOARD);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_KEYBOARD_BASE);
}
