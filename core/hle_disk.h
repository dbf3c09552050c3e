// trackdisk.device (library id 2): the floppies as ADF images.
#pragma once

#include "hle.h"

// The device's vectors (handler convention of HleCall).
int hle_td_call(Machine *m, uint32_t offset);
