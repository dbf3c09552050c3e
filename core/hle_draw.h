// graphics.library's drawing: pens and draw modes on a RastPort (a BitMap,
// optionally seen through a Layer and its clip Region), lines, pixels,
// rectangle fills, bitmap copies, clip regions, user copper lists and text
// in a font the game supplies. graphics' handler passes every offset it does
// not serve itself here.
#pragma once

#include "hle.h"
#include "hle_gfx.h"

// RastPort, the fields drawing reads besides those InitRastPort sets.
inline constexpr uint32_t RP_LAYER = 0;
inline constexpr uint32_t RP_BITMAP = 4;
inline constexpr uint32_t RP_AREAPTRN = 8;
inline constexpr uint32_t RP_BGPEN = 26;
inline constexpr uint32_t RP_CP_X = 36;
inline constexpr uint32_t RP_CP_Y = 38;
inline constexpr uint32_t RP_ALGOSTYLE = 56;
inline constexpr uint32_t RP_TXHEIGHT = 58;
inline constexpr uint32_t RP_TXWIDTH = 60;
inline constexpr uint32_t RP_TXBASELINE = 62;
inline constexpr uint32_t RP_TXSPACING = 64;

// Draw modes (JAM2 is with InitRastPort's fields).
inline constexpr uint8_t JAM1 = 0;
inline constexpr uint8_t COMPLEMENT = 2;
inline constexpr uint8_t INVERSVID = 4;
inline constexpr uint8_t DRAWMODE_JAM_BITS = 3;  // JAM1, JAM2 or COMPLEMENT
inline constexpr uint16_t LINEPTRN_SOLID = 0xFFFF;

// Region (12 bytes): bounds, then the first RegionRectangle.
inline constexpr uint32_t RG_MINX = 0;
inline constexpr uint32_t RG_MINY = 2;
inline constexpr uint32_t RG_MAXX = 4;
inline constexpr uint32_t RG_MAXY = 6;
inline constexpr uint32_t RG_RECTANGLE = 8;
inline constexpr uint32_t REGION_SIZE = 12;

// RegionRectangle (16 bytes): bounds relative to the Region's MinX, MinY.
inline constexpr uint32_t RR_NEXT = 0;
inline constexpr uint32_t RR_PREV = 4;
inline constexpr uint32_t RR_MINX = 8;
inline constexpr uint32_t RR_MINY = 10;
inline constexpr uint32_t RR_MAXX = 12;
inline constexpr uint32_t RR_MAXY = 14;
inline constexpr uint32_t REGIONRECTANGLE_SIZE = 16;

// Rectangle (8 bytes), the operand of the region calls.
inline constexpr uint32_t RECT_MINX = 0;
inline constexpr uint32_t RECT_MINY = 2;
inline constexpr uint32_t RECT_MAXX = 4;
inline constexpr uint32_t RECT_MAXY = 6;

// TextFont.
inline constexpr uint32_t TF_YSIZE = 20;
inline constexpr uint32_t TF_FLAGS = 23;
inline constexpr uint32_t TF_XSIZE = 24;
inline constexpr uint32_t TF_BASELINE = 26;
inline constexpr uint32_t TF_LOCHAR = 32;
inline constexpr uint32_t TF_HICHAR = 33;
inline constexpr uint32_t TF_CHARDATA = 34;
inline constexpr uint32_t TF_MODULO = 38;
inline constexpr uint32_t TF_CHARLOC = 40;    // per glyph: bit offset (high word), bit width (low word)
inline constexpr uint32_t TF_CHARSPACE = 44;  // per glyph an i16, or 0
inline constexpr uint32_t TF_CHARKERN = 48;   // per glyph an i16, or 0
inline constexpr uint8_t FPF_PROPORTIONAL = 0x20;

// A clip Region holds at most this many rectangles.
inline constexpr int DRAW_RECTS_MAX = 64;

// The drawing vectors (handler convention of HleCall; -1 for an offset that
// is not one of them).
int hle_draw_call(Machine *m, uint32_t offset);

// BltBitMap: the planes in `plane_mask` of the rectangle copied between two
// BitMaps in chip RAM through the minterm; the number of planes copied.
uint32_t hle_draw_blt_bitmap(Machine *m, uint32_t src, int16_t x_src, int16_t y_src, uint32_t dst, int16_t x_dst,
                             int16_t y_dst, int16_t width, int16_t height, uint8_t minterm, uint8_t plane_mask);
