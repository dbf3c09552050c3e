// input.device (library id 3): the input event stream and its handler chain.
#pragma once

#include "hle.h"

// The queue's InputEvent slots at HLE_INPUT_EVENTS.
inline constexpr uint32_t INPUT_QUEUE_MAX = 16;

// The device's vectors (handler convention of HleCall).
int hle_in_call(Machine *m, uint32_t offset);
// Vertical-blank hook: mouse movement and buttons become events.
void hle_input_vblank(Machine *m);
// The keyboard interrupt with CIA-A's serial data byte.
void hle_input_key(Machine *m, uint8_t serial);
// True when events are queued and the handler list is not empty.
int hle_input_pending(Machine *m);
// After a delivery: drops the delivered events, keeps those queued meanwhile.
void hle_input_take(Machine *m);
