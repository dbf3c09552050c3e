// Paula's audio DMA. The channel engine arrives with the audio work; these are
// the entry points the custom-register bus and the scheduler call.
#include "paula.h"

#include "amiga.h"

void paula_audio_write(Machine *, int, int, uint16_t) {}
void paula_dmacon_changed(Machine *, uint16_t) {}
void paula_audio_run(Machine *, uint64_t) {}
