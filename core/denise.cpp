// The display. The renderer arrives with the display work; these are the
// entry points the custom-register bus and the scheduler call.
#include "denise.h"

#include "amiga.h"

void denise_write(Machine *, uint32_t, uint16_t) {}
void denise_render_to(Machine *, int) {}
void denise_begin_frame(Machine *) {}
void denise_begin_line(Machine *, int) {}
void denise_end_line(Machine *) {}
bool denise_copper_blocked(Machine *, int) { return false; }
