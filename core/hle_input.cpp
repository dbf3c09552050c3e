// input.device. Events wait in 16 InputEvent slots at 0xC02F00, linked in
// the order they came; at the end of an interrupt the framework hands the
// queue to the handler chain, and when the chain has run the delivered events
// are dropped. Keys come from the keyboard interrupt, the mouse from the
// vertical blank; nothing is queued while the device has not been opened.
#include "hle_input.h"

#include "amiga.h"
#include "hle_exec.h"
#include "hle_kbd.h"

namespace {

constexpr uint32_t LVO_BEGIN_IO = 30;
constexpr uint32_t LVO_ABORT_IO = 36;

// Log keys of the input class: the full queue, and each ignored command as
// the command minus 0x1F000000.
constexpr uint32_t LOG_KEY_QUEUE_FULL = LOG_KEY_INPUT;
constexpr uint32_t LOG_KEY_IGNORED_COMMAND = 0u - 0x1F000000u;

uint32_t slot(uint32_t i)
{
    return HLE_INPUT_EVENTS + IE_SIZE * i;
}

uint16_t button_code(uint16_t button, bool down)
{
    return down ? button : (uint16_t)(button | IECODE_UP_PREFIX);
}

}  // namespace

// ---------------------------------------------------------------------------
// The device's vectors and commands.

int hle_input_device_call(Machine *m, uint32_t offset, HleDeviceIo io)
{
    CpuState *c = &m->cpu;
    switch (offset) {
    case LVO_BEGIN_IO: hle_device_begin_io(m, c->a[1], io); return 0;
    case LVO_ABORT_IO: c->d[0] = 0; return 0;
    default: return -1;
    }
}

int hle_in_call(Machine *m, uint32_t offset)
{
    return hle_input_device_call(m, offset, hle_input_io);
}

// Only the handler chain is modelled: thresholds, the repeat period and the
// game-port settings have nothing to act on, since the game port is read
// through the hardware.
int hle_input_io(Machine *m, uint32_t ioreq)
{
    hle_w8(m, ioreq + IO_ERROR, 0);
    uint16_t command = hle_r16(m, ioreq + IO_COMMAND);
    switch (command) {
    case IND_ADDHANDLER: hle_enqueue(m, HLE_INPUT_HANDLERS, hle_r32(m, ioreq + IO_DATA)); break;
    case IND_REMHANDLER: hle_remove(m, hle_r32(m, ioreq + IO_DATA)); break;
    case IND_CMD_RESET:
    case IND_SETTHRESH:
    case IND_SETPERIOD:
    case IND_SETMPORT:
    case IND_SETMTYPE:
    case IND_SETMTRIG:
        amiga_log_once(m, LOG_KEY_IGNORED_COMMAND + command, "input.device command %u accepted and ignored",
                       (unsigned)command);
        break;
    default:
        amiga_fatal(m, "input.device command %u is not implemented", (unsigned)command);
        break;
    }
    return m->fatal ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Events.

// Hot path (every key and every mouse movement): a handful of bus writes.
void hle_input_event(Machine *m, uint8_t ie_class, uint16_t code, int16_t x, int16_t y)
{
    InputState *in = &m->hle.input;
    if (in->queued >= INPUT_QUEUE_MAX) {
        amiga_log_once(m, LOG_KEY_QUEUE_FULL, "input.device event queue full; event dropped");
        return;
    }
    const PaulaState *p = &m->paula;
    uint16_t qualifier = in->qualifier;
    if (p->mouse_left) qualifier |= IEQUALIFIER_LEFTBUTTON;
    if (p->mouse_right) qualifier |= IEQUALIFIER_RBUTTON;
    if (ie_class == IECLASS_RAWMOUSE) qualifier |= IEQUALIFIER_RELATIVEMOUSE;
    const uint32_t at = slot(in->queued);
    hle_w32(m, at + IE_NEXTEVENT, 0);
    hle_w8(m, at + IE_CLASS, ie_class);
    hle_w8(m, at + IE_SUBCLASS, 0);
    hle_w16(m, at + IE_CODE, code);
    hle_w16(m, at + IE_QUALIFIER, qualifier);
    hle_w16(m, at + IE_X, (uint16_t)x);
    hle_w16(m, at + IE_Y, (uint16_t)y);
    hle_w32(m, at + IE_TIMESTAMP, 0);
    hle_w32(m, at + IE_TIMESTAMP + 4, 0);
    // The last event of a delivery under way stays the end of the list the
    // handlers are walking: what comes meanwhile waits for the next delivery
    // instead of reaching the handlers twice.
    if (in->queued > 0 && in->queued != in->taken) hle_w32(m, slot(in->queued - 1) + IE_NEXTEVENT, at);
    in->queued += 1;
}

// The keyboard sends the release flag after the seven code bits, and the
// line is active low: the byte is inverted and rotated right by one.
void hle_input_key(Machine *m, uint8_t serial)
{
    const uint8_t inverted = (uint8_t)~serial;
    const uint8_t code = (uint8_t)(inverted << 7 | inverted >> 1);
    hle_kbd_key(m, code);
    InputState *in = &m->hle.input;
    if (!in->input_open) return;
    const uint8_t key = code & 0x7F;
    if (key >= RAWKEY_QUALIFIER_FIRST && key <= RAWKEY_QUALIFIER_LAST) {
        // Caps lock too counts as held only while it is down.
        const uint16_t bit = (uint16_t)(1u << (key - RAWKEY_QUALIFIER_FIRST));
        in->qualifier = (uint16_t)(code & IECODE_UP_PREFIX ? in->qualifier & ~bit : in->qualifier | bit);
    }
    hle_input_event(m, IECLASS_RAWKEY, code, 0, 0);
}

// The counters are 8 bits wide, so the movement since the last blank is
// their difference taken as a signed byte. It rides on the first event of
// the blank: never lost, never reported twice.
void hle_input_vblank(Machine *m)
{
    InputState *in = &m->hle.input;
    if (!in->input_open) return;
    const PaulaState *p = &m->paula;
    const uint8_t x = (uint8_t)p->mouse_x, y = (uint8_t)p->mouse_y;
    const int16_t dx = (int8_t)(uint8_t)(x - in->last_x);
    const int16_t dy = (int8_t)(uint8_t)(y - in->last_y);
    in->last_x = x;
    in->last_y = y;
    const bool left = p->mouse_left != 0, right = p->mouse_right != 0;
    const bool left_changed = left != (in->last_left != 0);
    const bool right_changed = right != (in->last_right != 0);
    if (left_changed) {
        hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_LBUTTON, left), dx, dy);
        in->last_left = left;
        if (right_changed) hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_RBUTTON, right), 0, 0);
    } else if (right_changed) {
        hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_RBUTTON, right), dx, dy);
    } else if (dx != 0 || dy != 0) {
        hle_input_event(m, IECLASS_RAWMOUSE, IECODE_NOBUTTON, dx, dy);
    }
    if (right_changed) in->last_right = right;
}

// ---------------------------------------------------------------------------
// Delivery.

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
        uint32_t to = slot(i);
        uint32_t from = slot(i + taken);
        for (uint32_t b = 0; b < IE_SIZE; b++) hle_w8(m, to + b, hle_r8(m, from + b));
        hle_w32(m, to + IE_NEXTEVENT, i + 1 < left ? slot(i + 1) : 0);
    }
    in->queued = left;
    in->taken = 0;
}
