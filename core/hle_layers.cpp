// layers.library. Layers are made by intuition for its windows; the one
// vector a game reaches here installs a clip Region in a Layer, which the
// drawing calls of graphics then honour. Every other vector reports itself
// as not implemented.
#include "hle_layers.h"

#include "amiga.h"

namespace {

enum : uint32_t {
    LVO_INSTALL_CLIP_REGION = 174,
};

// The Layer's previous ClipRegion is returned. Without a Layer there is
// nothing to install into: 0, and low memory stays as it is.
uint32_t install_clip_region(Machine *m, uint32_t layer, uint32_t region)
{
    if (!layer) return 0;
    uint32_t old = hle_r32(m, layer + LR_CLIPREGION);
    hle_w32(m, layer + LR_CLIPREGION, region);
    return old;
}

}  // namespace

int hle_layers_call(Machine *m, uint32_t offset)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    case LVO_INSTALL_CLIP_REGION: c->d[0] = install_clip_region(m, c->a[0], c->a[1]); return 0;
    default: return -1;
    }
}

void hle_layers_build(Machine *m)
{
    hle_make_library(m, HLE_ID_LAYERS);
}
