// intuition.library. IntuitionBase holds the ViewLord, the View that the
// screens are shown through; intuition's input handler sits at 0xC03A60 until
// the first screen puts it on input.device's chain. The library's vectors
// are not implemented yet and every call reports itself as not implemented.
#include "hle_intuition.h"

#include "amiga.h"

inline constexpr uint32_t IB_VIEWLORD = 0x22;
inline constexpr uint32_t V_DYOFFSET = 12;
inline constexpr uint32_t V_DXOFFSET = 14;
inline constexpr uint32_t VIEW_SIZE = 18;
inline constexpr int8_t INPUT_HANDLER_PRI = 50;

int hle_int_call(Machine *, uint32_t)
{
    return -1;
}

void hle_int_build(Machine *m)
{
    // The ViewLord starts as InitView leaves a View.
    uint32_t view = HLE_INTUITION_BASE + IB_VIEWLORD;
    for (uint32_t i = 0; i < VIEW_SIZE; i += 2) hle_w16(m, view + i, 0);
    hle_w16(m, view + V_DYOFFSET, 44);
    hle_w16(m, view + V_DXOFFSET, 129);
    const uint32_t node = HLE_INTUITION_HANDLER;
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    hle_w8(m, node + LN_PRI, (uint8_t)INPUT_HANDLER_PRI);
    hle_w32(m, node + IS_CODE, HLE_INTERNAL_BASE + HLE_ENTRY_INTUITION_INPUT);
}

// Every event is passed on unchanged.
void hle_int_input(Machine *m)
{
    m->cpu.d[0] = m->cpu.a[0];
}

void hle_int_vblank(Machine *) {}
