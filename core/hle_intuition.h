// intuition.library (library id 4): custom screens shown through graphics,
// one borderless window per screen, IDCMP messages fed from the input
// handler chain, and the Remember allocator.
#pragma once

#include "hle.h"

// IntuitionBase (lib_PosSize 80).
inline constexpr uint32_t IB_VIEWLORD = 0x22;      // an embedded View
inline constexpr uint32_t IB_ACTIVEWINDOW = 0x34;
inline constexpr uint32_t IB_ACTIVESCREEN = 0x38;
inline constexpr uint32_t IB_FIRSTSCREEN = 0x3C;

// NewScreen.
inline constexpr uint32_t NS_LEFTEDGE = 0;
inline constexpr uint32_t NS_TOPEDGE = 2;
inline constexpr uint32_t NS_WIDTH = 4;
inline constexpr uint32_t NS_HEIGHT = 6;
inline constexpr uint32_t NS_DEPTH = 8;
inline constexpr uint32_t NS_DETAILPEN = 10;
inline constexpr uint32_t NS_BLOCKPEN = 11;
inline constexpr uint32_t NS_VIEWMODES = 12;
inline constexpr uint32_t NS_TYPE = 14;
inline constexpr uint32_t NS_FONT = 16;
inline constexpr uint32_t NS_DEFAULTTITLE = 20;
inline constexpr uint32_t NS_GADGETS = 24;
inline constexpr uint32_t NS_CUSTOMBITMAP = 28;

// Screen (346 bytes as allocated here).
inline constexpr uint32_t SC_NEXTSCREEN = 0;
inline constexpr uint32_t SC_FIRSTWINDOW = 4;
inline constexpr uint32_t SC_LEFTEDGE = 8;
inline constexpr uint32_t SC_TOPEDGE = 10;
inline constexpr uint32_t SC_WIDTH = 12;
inline constexpr uint32_t SC_HEIGHT = 14;
inline constexpr uint32_t SC_MOUSEY = 16;
inline constexpr uint32_t SC_MOUSEX = 18;
inline constexpr uint32_t SC_FLAGS = 20;
inline constexpr uint32_t SC_TITLE = 22;
inline constexpr uint32_t SC_DEFAULTTITLE = 26;
inline constexpr uint32_t SC_FONT = 40;
inline constexpr uint32_t SC_VIEWPORT = 44;        // embedded ViewPort
inline constexpr uint32_t SC_RASTPORT = 84;        // embedded RastPort
inline constexpr uint32_t SC_BITMAP = 184;         // embedded BitMap
inline constexpr uint32_t SC_LAYERINFO = 224;      // embedded Layer_Info, left zero
inline constexpr uint32_t SC_DETAILPEN = 330;
inline constexpr uint32_t SC_BLOCKPEN = 331;
inline constexpr uint32_t SCREEN_SIZE = 346;

// Screen types and flags (NewScreen Type, Screen Flags).
inline constexpr uint16_t SCREENTYPE = 0x000F;
inline constexpr uint16_t CUSTOMSCREEN = 0x000F;
inline constexpr uint16_t SHOWTITLE = 0x0010;
inline constexpr uint16_t CUSTOMBITMAP = 0x0040;

// NewWindow.
inline constexpr uint32_t NW_LEFTEDGE = 0;
inline constexpr uint32_t NW_TOPEDGE = 2;
inline constexpr uint32_t NW_WIDTH = 4;
inline constexpr uint32_t NW_HEIGHT = 6;
inline constexpr uint32_t NW_DETAILPEN = 8;
inline constexpr uint32_t NW_BLOCKPEN = 9;
inline constexpr uint32_t NW_IDCMPFLAGS = 10;
inline constexpr uint32_t NW_FLAGS = 14;
inline constexpr uint32_t NW_FIRSTGADGET = 18;
inline constexpr uint32_t NW_TITLE = 26;
inline constexpr uint32_t NW_SCREEN = 30;
inline constexpr uint32_t NW_MINWIDTH = 38;        // MinWidth, MinHeight, MaxWidth, MaxHeight
inline constexpr uint32_t NW_TYPE = 46;

// Window (136 bytes as allocated here). Every border width is 0.
inline constexpr uint32_t WD_NEXTWINDOW = 0;
inline constexpr uint32_t WD_LEFTEDGE = 4;
inline constexpr uint32_t WD_TOPEDGE = 6;
inline constexpr uint32_t WD_WIDTH = 8;
inline constexpr uint32_t WD_HEIGHT = 10;
inline constexpr uint32_t WD_MOUSEY = 12;
inline constexpr uint32_t WD_MOUSEX = 14;
inline constexpr uint32_t WD_MINWIDTH = 16;        // MinWidth, MinHeight, MaxWidth, MaxHeight
inline constexpr uint32_t WD_SIZES = 8;            // the four size limits' bytes
inline constexpr uint32_t WD_FLAGS = 24;
inline constexpr uint32_t WD_TITLE = 32;
inline constexpr uint32_t WD_WSCREEN = 46;
inline constexpr uint32_t WD_RPORT = 50;
inline constexpr uint32_t WD_POINTER = 74;
inline constexpr uint32_t WD_PTRHEIGHT = 78;
inline constexpr uint32_t WD_PTRWIDTH = 79;
inline constexpr uint32_t WD_XOFFSET = 80;
inline constexpr uint32_t WD_YOFFSET = 81;
inline constexpr uint32_t WD_IDCMPFLAGS = 82;
inline constexpr uint32_t WD_USERPORT = 86;
inline constexpr uint32_t WD_WINDOWPORT = 90;
inline constexpr uint32_t WD_DETAILPEN = 98;
inline constexpr uint32_t WD_BLOCKPEN = 99;
inline constexpr uint32_t WD_GZZWIDTH = 112;
inline constexpr uint32_t WD_GZZHEIGHT = 114;
inline constexpr uint32_t WD_WLAYER = 124;
inline constexpr uint32_t WINDOW_SIZE = 136;

// Window flags.
inline constexpr uint32_t WFLG_SYSGADGETS = 0x000F;  // sizing, dragging, depth and close gadgets
inline constexpr uint32_t WFLG_REFRESHBITS = 0x00C0;
inline constexpr uint32_t WFLG_SUPER_BITMAP = 0x0080;
inline constexpr uint32_t WFLG_REPORTMOUSE = 0x0200;
inline constexpr uint32_t WFLG_BORDERLESS = 0x0800;
inline constexpr uint32_t WFLG_ACTIVATE = 0x1000;
inline constexpr uint32_t WFLG_WINDOWACTIVE = 0x2000;

// IntuiMessage (52 bytes): a Message, then the event.
inline constexpr uint32_t IM_CLASS = 20;
inline constexpr uint32_t IM_CODE = 24;
inline constexpr uint32_t IM_QUALIFIER = 26;
inline constexpr uint32_t IM_IADDRESS = 28;
inline constexpr uint32_t IM_MOUSEX = 32;
inline constexpr uint32_t IM_MOUSEY = 34;
inline constexpr uint32_t IM_SECONDS = 36;
inline constexpr uint32_t IM_MICROS = 40;
inline constexpr uint32_t IM_IDCMPWINDOW = 44;
inline constexpr uint32_t INTUIMESSAGE_SIZE = 52;

// IDCMP classes made here.
inline constexpr uint32_t IDCMP_MOUSEBUTTONS = 0x00000008;
inline constexpr uint32_t IDCMP_MOUSEMOVE = 0x00000010;
inline constexpr uint32_t IDCMP_RAWKEY = 0x00000400;
inline constexpr uint32_t IDCMP_INTUITICKS = 0x00400000;

// Remember (12 bytes).
inline constexpr uint32_t RM_NEXTREMEMBER = 0;
inline constexpr uint32_t RM_REMEMBERSIZE = 4;
inline constexpr uint32_t RM_MEMORY = 8;
inline constexpr uint32_t REMEMBER_SIZE = 12;

// The library's vectors (handler convention of HleCall).
int hle_int_call(Machine *m, uint32_t offset);
// IntuitionBase's ViewLord and intuition's input handler node.
void hle_int_build(Machine *m);
// Intuition's input handler (A0 = the event list; D0 = the list passed on):
// the active window's IDCMP messages.
void hle_int_input(Machine *m);
// Vertical-blank hook: INTUITICKS for the active window.
void hle_int_vblank(Machine *m);

// Sends an IntuiMessage of the window's current mouse position to its
// UserPort: the message, or 0 when the machine has stopped.
uint32_t int_message(Machine *m, uint32_t window, uint32_t im_class, uint16_t code, uint16_t qualifier);
// ModifyIDCMP: the window's IDCMP flags, its UserPort made or taken away;
// 0, or -1 when the machine has stopped.
int int_set_idcmp(Machine *m, uint32_t window, uint32_t flags);
// RethinkDisplay: every screen's ViewPort into the ViewLord, front to back,
// and the View loaded.
void int_rethink(Machine *m);
