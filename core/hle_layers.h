// layers.library (library id 6).
#pragma once

#include "hle.h"

// The library's vectors (handler convention of HleCall).
int hle_layers_call(Machine *m, uint32_t offset);
// The library base and its jump table.
void hle_layers_build(Machine *m);
