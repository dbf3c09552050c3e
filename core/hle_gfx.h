// graphics.library (library id 1): views, copper lists, colours, sprites and
// the vertical-blank work of the display.
#pragma once

#include "hle.h"

// ---------------------------------------------------------------------------
// The display structures in emulated memory, by structure.

// View (18 bytes).
inline constexpr uint32_t V_VIEWPORT = 0;
inline constexpr uint32_t V_LOFCPRLIST = 4;
inline constexpr uint32_t V_SHFCPRLIST = 8;
inline constexpr uint32_t V_DYOFFSET = 12;
inline constexpr uint32_t V_DXOFFSET = 14;
inline constexpr uint32_t V_MODES = 16;
inline constexpr uint32_t VIEW_SIZE = 18;
inline constexpr int16_t VIEW_DYOFFSET_DEFAULT = 44;   // the top line of a standard PAL display
inline constexpr int16_t VIEW_DXOFFSET_DEFAULT = 129;  // its left edge in low-resolution pixels

// ViewPort (40 bytes).
inline constexpr uint32_t VP_NEXT = 0;
inline constexpr uint32_t VP_COLORMAP = 4;
inline constexpr uint32_t VP_DSPINS = 8;
inline constexpr uint32_t VP_UCOPINS = 20;
inline constexpr uint32_t VP_DWIDTH = 24;
inline constexpr uint32_t VP_DHEIGHT = 26;
inline constexpr uint32_t VP_DXOFFSET = 28;
inline constexpr uint32_t VP_DYOFFSET = 30;
inline constexpr uint32_t VP_MODES = 32;
inline constexpr uint32_t VP_SPRITEPRIORITIES = 34;
inline constexpr uint32_t VP_RASINFO = 36;
inline constexpr uint32_t VIEWPORT_SIZE = 40;
inline constexpr uint8_t VP_SPRITEPRIORITIES_DEFAULT = 0x24;

// ViewPort modes.
inline constexpr uint16_t MODE_HIRES = 0x8000;
inline constexpr uint16_t MODE_SPRITES = 0x4000;
inline constexpr uint16_t MODE_HAM = 0x0800;
inline constexpr uint16_t MODE_DUALPF = 0x0400;
inline constexpr uint16_t MODE_EXTRA_HALFBRITE = 0x0080;
inline constexpr uint16_t MODE_LACE = 0x0004;

// RasInfo.
inline constexpr uint32_t RI_NEXT = 0;
inline constexpr uint32_t RI_BITMAP = 4;
inline constexpr uint32_t RI_RXOFFSET = 8;
inline constexpr uint32_t RI_RYOFFSET = 10;

// BitMap (40 bytes).
inline constexpr uint32_t BM_BYTESPERROW = 0;
inline constexpr uint32_t BM_ROWS = 2;
inline constexpr uint32_t BM_FLAGS = 4;
inline constexpr uint32_t BM_DEPTH = 5;
inline constexpr uint32_t BM_PAD = 6;
inline constexpr uint32_t BM_PLANES = 8;
inline constexpr uint32_t BM_PLANES_MAX = 8;

// ColorMap as this system makes it (8 bytes).
inline constexpr uint32_t CM_FLAGS = 0;
inline constexpr uint32_t CM_TYPE = 1;
inline constexpr uint32_t CM_COUNT = 2;
inline constexpr uint32_t CM_COLORTABLE = 4;
inline constexpr uint32_t COLORMAP_SIZE = 8;

// CopList (34 bytes). For a ViewPort's DspIns, CopLStart is its instruction
// buffer, Count the instructions in it and CopPtr where MrgCop put them.
inline constexpr uint32_t CL_NEXT = 0;
inline constexpr uint32_t CL_COPINS = 12;
inline constexpr uint32_t CL_COPPTR = 16;
inline constexpr uint32_t CL_COPLSTART = 20;
inline constexpr uint32_t CL_COUNT = 28;
inline constexpr uint32_t CL_MAXCOUNT = 30;
inline constexpr uint32_t COPLIST_SIZE = 34;

// cprlist (12 bytes): the hardware copper list of a View.
inline constexpr uint32_t CPR_START = 4;
inline constexpr uint32_t CPR_MAXCOUNT = 8;
inline constexpr uint32_t CPRLIST_SIZE = 12;

// UCopList.
inline constexpr uint32_t UCL_NEXT = 0;
inline constexpr uint32_t UCL_FIRSTCOPLIST = 4;
inline constexpr uint32_t UCL_COPLIST = 8;

// CopIns (6 bytes): OpCode, then DestAddr/DestData or VWaitPos/HWaitPos.
inline constexpr uint32_t CI_OPCODE = 0;
inline constexpr uint32_t CI_DESTADDR = 2;
inline constexpr uint32_t CI_DESTDATA = 4;
inline constexpr uint32_t CI_VWAITPOS = 2;
inline constexpr uint32_t CI_HWAITPOS = 4;
inline constexpr uint32_t COPINS_SIZE = 6;
inline constexpr uint16_t COPPER_MOVE = 0;
inline constexpr uint16_t COPPER_WAIT = 1;

// SimpleSprite.
inline constexpr uint32_t SSP_POSCTLDATA = 0;
inline constexpr uint32_t SSP_HEIGHT = 4;
inline constexpr uint32_t SSP_X = 6;
inline constexpr uint32_t SSP_Y = 8;
inline constexpr uint32_t SSP_NUM = 10;

// RastPort (100 bytes), the fields InitRastPort sets.
inline constexpr uint32_t RP_MASK = 24;
inline constexpr uint32_t RP_FGPEN = 25;
inline constexpr uint32_t RP_AOLPEN = 27;
inline constexpr uint32_t RP_DRAWMODE = 28;
inline constexpr uint32_t RP_LINEPTRN = 34;
inline constexpr uint32_t RP_FONT = 52;
inline constexpr uint8_t JAM2 = 1;

// GfxBase fields besides those set at boot.
inline constexpr uint32_t GB_SPRITERESERVED = 0xA6;
inline constexpr uint32_t GB_MEMTYPE = 0xED;

// A ViewPort's copper list holds at most this many instructions.
inline constexpr uint32_t GFX_VPORT_INS_MAX = 128;
inline constexpr uint32_t GFX_VPORT_BUFFER = GFX_VPORT_INS_MAX * 4;
inline constexpr int GFX_SPRITES = 8;
inline constexpr uint32_t GFX_COLOURS_LOADED = 32;  // colour registers a ViewPort's list loads

// ---------------------------------------------------------------------------

// The library's vectors (handler convention of HleCall).
int hle_gfx_call(Machine *m, uint32_t offset);
// The first vertical-blank hook of the graphics VERTB server: points COP2LC
// at the loaded View's copper list.
void hle_gfx_vblank(Machine *m);

// The routines behind the vectors, for intuition and the console.
// MakeVPort: the ViewPort's copper instructions into its DspIns.
void hle_gfx_make_vport(Machine *m, uint32_t view, uint32_t viewport);
// MrgCop: the ViewPorts' instructions joined into the View's hardware list.
void hle_gfx_mrgcop(Machine *m, uint32_t view);
// LoadView: the View's list runs from the next vertical blank.
void hle_gfx_load_view(Machine *m, uint32_t view);
void hle_gfx_init_view(Machine *m, uint32_t view);
void hle_gfx_init_vport(Machine *m, uint32_t viewport);
void hle_gfx_init_rastport(Machine *m, uint32_t rastport);
// GetColorMap: the ColorMap, or 0 when memory ran out.
uint32_t hle_gfx_color_map(Machine *m, uint32_t entries);
void hle_gfx_free_color_map(Machine *m, uint32_t colormap);
// AllocRaster: one plane of chip memory, or 0.
uint32_t hle_gfx_alloc_raster(Machine *m, uint32_t width, uint32_t height);
void hle_gfx_free_raster(Machine *m, uint32_t planes, uint32_t width, uint32_t height);
void hle_gfx_free_vport_coplists(Machine *m, uint32_t viewport);
