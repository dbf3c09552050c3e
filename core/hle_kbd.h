// keyboard.device (library id 20): the key matrix.
#pragma once

#include "hle.h"

// The device base and its jump table, added to DeviceList. The device has no
// callable vectors: calls reach hle_res_call and are not implemented.
void hle_kbd_build(Machine *m);
