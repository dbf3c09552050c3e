// graphics.library. GfxBase, the system copper list and the vertical-blank
// server are part of the boot image; the library's vectors are not
// implemented yet and every call reports itself as not implemented.
#include "hle_gfx.h"

int hle_gfx_call(Machine *, uint32_t)
{
    return -1;
}

void hle_gfx_vblank(Machine *) {}
