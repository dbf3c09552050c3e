// The console's own 8 x 8 font: 96 glyphs for the characters 0x20 to 0x7F,
// 8 bytes each, one byte per row from the top, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

inline constexpr int FONT8_FIRST = 0x20;
inline constexpr int FONT8_GLYPHS = 96;
inline constexpr int FONT8_BOX = 95;  // the hollow box, for every character outside 0x20..0x7F

extern const uint8_t hle_font8[FONT8_GLYPHS][8];

// The glyph that shows character `ch`.
inline const uint8_t *hle_font8_glyph(uint8_t ch)
{
    int index = ch >= FONT8_FIRST && ch < FONT8_FIRST + FONT8_GLYPHS ? ch - FONT8_FIRST : FONT8_BOX;
    return hle_font8[index];
}
