// graphics.library (library id 1): views, copper lists, colours, sprites and
// the vertical-blank work of the display.
#pragma once

#include "hle.h"

// The library's vectors (handler convention of HleCall).
int hle_gfx_call(Machine *m, uint32_t offset);
// The first vertical-blank hook of the graphics VERTB server.
void hle_gfx_vblank(Machine *m);
