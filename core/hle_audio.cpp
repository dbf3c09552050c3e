// audio.device. The vectors and the channel interrupts are not implemented
// yet: every call reports itself as not implemented.
#include "hle_audio.h"

int hle_audio_call(Machine *, uint32_t)
{
    return -1;
}

void hle_audio_build(Machine *m)
{
    hle_make_library(m, HLE_ID_AUDIO);
    hle_add_tail(m, HLE_EXEC_BASE + EB_DEVICELIST, HLE_AUDIO_BASE);
}

void hle_audio_interrupt(Machine *, int) {}
