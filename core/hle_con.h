// The console on the Workbench screen and the system requester drawn on it.
#pragma once

#include "hle.h"

// The Workbench screen: 640 x 256 pixels in two high-resolution bitplanes,
// plane 1 directly after plane 0.
inline constexpr uint32_t CON_SCREEN_WIDTH = 640;
inline constexpr uint32_t CON_SCREEN_HEIGHT = 256;
inline constexpr uint32_t CON_ROW_BYTES = CON_SCREEN_WIDTH / 8;
inline constexpr uint32_t CON_PLANE_BYTES = CON_ROW_BYTES * CON_SCREEN_HEIGHT;
inline constexpr uint32_t CON_SCREEN_ALLOC = 2 * CON_PLANE_BYTES + 8;  // 8 for the alignment
inline constexpr uint32_t CON_COPLIST_BYTES = 256;  // then the View (18 bytes) and its cprlist (12)
inline constexpr uint32_t CON_VIEW_OFFSET = 256;
inline constexpr uint32_t CON_CPRLIST_OFFSET = 274;
inline constexpr uint32_t CON_COPLIST_ALLOC = 286;
inline constexpr uint32_t CON_POINTER_BYTES = 60;  // empty sprite, then sprite 0's pointer
inline constexpr uint32_t IDCMP_DISKINSERTED = 0x8000;

// EasyStruct.
inline constexpr uint32_t ES_TITLE = 8;
inline constexpr uint32_t ES_TEXTFORMAT = 12;
inline constexpr uint32_t ES_GADGETFORMAT = 16;

// Opens the Workbench screen if needed and the window of a "CON:x/y/w/h/title"
// name: 1, or 0 after a fatal error.
int hle_con_open(Machine *m, const char *name);
// Prints `length` bytes of emulated memory in the window (dropped without one).
void hle_con_write(Machine *m, uint32_t address, uint32_t length);
// The bytes delivered, or -1 when the caller must wait at HLE_ENTRY_CON_PARK.
int32_t hle_con_read(Machine *m, uint32_t address, uint32_t length);
// Closes the window: its rectangle becomes the background colour.
void hle_con_close(Machine *m);

// Vertical-blank hook: the requester's pointer and mouse button.
void hle_con_vblank(Machine *m);
// Every key of the keyboard interrupt (raw code, bit 7 set on release), after
// keyboard.device's matrix has taken it.
void hle_con_key(Machine *m, uint8_t code);
// Every disk inserted into a drive.
void hle_con_disk_inserted(Machine *m);
// HLE_ENTRY_CON_PARK and HLE_ENTRY_CON_REQUEST_PARK, run at every step while
// a reader or a requester waits: 1 = still waiting, 0 = done (the PC is set).
int hle_con_park(Machine *m);
int hle_con_request_park(Machine *m);

// EasyRequestArgs on the Workbench screen: 1 when the requester is shown (the
// caller parks at HLE_ENTRY_CON_REQUEST_PARK), 0 otherwise (D0 stays 0).
int hle_con_request(Machine *m, uint32_t window, uint32_t easy, uint32_t idcmp, uint32_t args);
// The requester's pointer in display coordinates (low-resolution pixels and
// lines): 1 while a requester waits for its answer, 0 otherwise.
int hle_con_pointer(Machine *m, int *x, int *y);

// The drawing of the Workbench screen, shared by the console and the
// requester. Colours: 0 grey background, 1 black, 2 white, 3 blue.
// Opens the screen once: 1 when it is open, 0 after a fatal error.
int con_workbench(Machine *m);
// Writes the screen's copper list and View (loading it is the caller's).
void con_view(Machine *m);
// A window frame over left..right, top..bottom (inclusive) with a right
// border `border` pixels wide and the title in its title bar.
void con_window(Machine *m, int left, int top, int right, int bottom, int border, const char *title);
void con_depth_image(Machine *m, int x, int y);
// A glyph of hle_font8: opaque (clear bits colour 0) or transparent.
void con_glyph(Machine *m, int x, int y, uint8_t ch, bool opaque);
