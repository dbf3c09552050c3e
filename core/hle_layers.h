// layers.library (library id 6): only InstallClipRegion exists.
#pragma once

#include "hle.h"

// Layer: its bounds in screen (bitmap) coordinates, inclusive, and the clip
// Region drawing through it is limited to.
inline constexpr uint32_t LR_MINX = 16;
inline constexpr uint32_t LR_MINY = 18;
inline constexpr uint32_t LR_MAXX = 20;
inline constexpr uint32_t LR_MAXY = 22;
inline constexpr uint32_t LR_CLIPREGION = 126;

// The library's vectors (handler convention of HleCall).
int hle_layers_call(Machine *m, uint32_t offset);
// The library base and its jump table.
void hle_layers_build(Machine *m);
