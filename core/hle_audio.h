// audio.device (library id 7): channel allocation and sample playback.
#pragma once

#include "hle.h"

// The device's vectors (handler convention of HleCall).
int hle_audio_call(Machine *m, uint32_t offset);
// The device base and its jump table, added to DeviceList.
void hle_audio_build(Machine *m);
// HLE_ENTRY_AUDIO_INT: the audio interrupt of a channel (0-3).
void hle_audio_interrupt(Machine *m, int channel);
