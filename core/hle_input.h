// input.device (library id 3): the input event stream and its handler chain,
// fed by the keyboard interrupt and by the mouse at every vertical blank.
#pragma once

#include "hle.h"
#include "hle_exec.h"

// The queue's InputEvent slots at HLE_INPUT_EVENTS.
inline constexpr uint32_t INPUT_QUEUE_MAX = 16;

// InputEvent (22 bytes).
inline constexpr uint32_t IE_NEXTEVENT = 0;
inline constexpr uint32_t IE_CLASS = 4;
inline constexpr uint32_t IE_SUBCLASS = 5;
inline constexpr uint32_t IE_CODE = 6;
inline constexpr uint32_t IE_QUALIFIER = 8;
inline constexpr uint32_t IE_X = 10;
inline constexpr uint32_t IE_Y = 12;
inline constexpr uint32_t IE_TIMESTAMP = 14;  // seconds, then microseconds
inline constexpr uint32_t IE_SIZE = 22;

inline constexpr uint8_t IECLASS_RAWKEY = 1;
inline constexpr uint8_t IECLASS_RAWMOUSE = 2;

// ie_Code: bit 7 marks a release; the mouse buttons come as raw codes.
inline constexpr uint16_t IECODE_UP_PREFIX = 0x80;
inline constexpr uint16_t IECODE_LBUTTON = 0x68;
inline constexpr uint16_t IECODE_RBUTTON = 0x69;
inline constexpr uint16_t IECODE_NOBUTTON = 0xFF;

// ie_Qualifier: raw keys 0x60-0x67 own bits 0-7; the buttons and the mouse's
// relative movement are added to each event.
inline constexpr uint8_t RAWKEY_QUALIFIER_FIRST = 0x60;  // left shift
inline constexpr uint8_t RAWKEY_QUALIFIER_LAST = 0x67;   // right Amiga
inline constexpr uint16_t IEQUALIFIER_RBUTTON = 0x2000;
inline constexpr uint16_t IEQUALIFIER_LEFTBUTTON = 0x4000;
inline constexpr uint16_t IEQUALIFIER_RELATIVEMOUSE = 0x8000;

// input.device commands (io_Command).
inline constexpr uint16_t IND_CMD_RESET = 1;
inline constexpr uint16_t IND_ADDHANDLER = 9;
inline constexpr uint16_t IND_REMHANDLER = 10;
inline constexpr uint16_t IND_SETTHRESH = 12;
inline constexpr uint16_t IND_SETPERIOD = 13;
inline constexpr uint16_t IND_SETMPORT = 14;
inline constexpr uint16_t IND_SETMTYPE = 15;
inline constexpr uint16_t IND_SETMTRIG = 16;

// The device's vectors (handler convention of HleCall): BeginIO and AbortIO.
int hle_in_call(Machine *m, uint32_t offset);
// The command interpreter (HleDeviceIo): 1 = done, negative = the request
// stopped the machine.
int hle_input_io(Machine *m, uint32_t ioreq);
// BeginIO (LVO -30) and AbortIO (LVO -36) of a device that finishes every
// request at once through `io`: BeginIO replies the request unless IOF_QUICK
// is set, AbortIO has nothing to abort. Any other vector is not implemented.
int hle_input_device_call(Machine *m, uint32_t offset, HleDeviceIo io);

// Vertical-blank hook: mouse movement and buttons become events.
void hle_input_vblank(Machine *m);
// The keyboard interrupt with CIA-A's serial data byte.
void hle_input_key(Machine *m, uint8_t serial);
// Queues one event with the current qualifier; a full queue drops it.
void hle_input_event(Machine *m, uint8_t ie_class, uint16_t code, int16_t x, int16_t y);
// True when events are queued and the handler list is not empty.
int hle_input_pending(Machine *m);
// After a delivery: drops the delivered events, keeps those queued meanwhile.
void hle_input_take(Machine *m);
