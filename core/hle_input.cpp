// input.device. Events wait in 16 InputEvent slots at 0xC02F00; at the end of
// an interrupt the framework hands the queue to the handler chain, and when
// the chain has run the delivered events are dropped. The device's vectors,
// the keyboard interrupt and the mouse at the vertical blank are not
// implemented yet.
#include "hle_input.h"

#include "amiga.h"

inline constexpr uint32_t IE_NEXTEVENT = 0;
inline constexpr uint32_t IE_SIZE = 22;

int hle_in_call(Machine *, uint32_t)
{
    return -1;
}

void hle_input_vblank(Machine *) {}

void hle_input_key(Machine *, uint8_t) {}

int hle_input_pending(Machine *m)
{
    uint32_t first = hle_r32(m, HLE_INPUT_HANDLERS + LH_HEAD);
    return m->hle.input.queued > 0 && hle_r32(m, first + LN_SUCC) != 0;
}

// The events queued while the handlers ran move to the front slots, relinked.
void hle_input_take(Machine *m)
{
    InputState *in = &m->hle.input;
    uint32_t queued = in->queued < INPUT_QUEUE_MAX ? in->queued : INPUT_QUEUE_MAX;
    uint32_t taken = in->taken < queued ? in->taken : queued;
    uint32_t left = queued - taken;
    for (uint32_t i = 0; i < left; i++) {
        uint32_t to = HLE_INPUT_EVENTS + IE_SIZE * i;
        uint32_t from = HLE_INPUT_EVENTS + IE_SIZE * (i + taken);
        for (uint32_t b = 0; b < IE_SIZE; b++) hle_w8(m, to + b, hle_r8(m, from + b));
        hle_w32(m, to + IE_NEXTEVENT, i + 1 < left ? to + IE_SIZE : 0);
    }
    in->queued = left;
    in->taken = 0;
}
