// utility.library (library id 21): tag lists, 32-bit multiply and divide,
// case-insensitive compares.
#pragma once

#include "hle.h"

// Tag values with a meaning of their own to NextTagItem.
inline constexpr uint32_t TAG_DONE = 0;
inline constexpr uint32_t TAG_IGNORE = 1;
inline constexpr uint32_t TAG_MORE = 2;
inline constexpr uint32_t TAG_SKIP = 3;

// TagItem (8 bytes).
inline constexpr uint32_t TI_TAG = 0;
inline constexpr uint32_t TI_DATA = 4;
inline constexpr uint32_t TI_SIZE = 8;

// The library's vectors (handler convention of HleCall), reached through
// hle_res_call.
int hle_utility_call(Machine *m, uint32_t offset);
// The library base and its jump table, added to LibList.
void hle_utility_build(Machine *m);
