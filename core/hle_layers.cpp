// layers.library. The vectors are not implemented yet: every call reports
// itself as not implemented.
#include "hle_layers.h"

int hle_layers_call(Machine *, uint32_t)
{
    return -1;
}

void hle_layers_build(Machine *m)
{
    hle_make_library(m, HLE_ID_LAYERS);
}
