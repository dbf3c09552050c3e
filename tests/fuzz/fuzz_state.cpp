// Fuzzes state_load on a booted machine, and the frames after a load.
//
// Input: a mode byte, then the rest.
//   mode bit 0 clear (raw): the rest is the buffer given to state_load.
//   mode bit 0 set (patch): the rest is a list of patches applied to a valid
//     state of the base machine; each is a section byte (0-22 a section's
//     bytes, 23 the whole file, taken modulo 24), a 24-bit little-endian
//     offset (modulo that section's or the file's length), a length byte
//     ((b & 15) + 1) and that many bytes (as far as the input goes).
//   mode bit 1: the base machine: 0 idle (a boot block that waits for ever),
//     1 the demo disks after 150 frames.
//   mode bit 2: one byte less than the state (truncated); bit 3: one more.
//   mode bit 4: instead of bit 1's base, a machine saved inside a library
//     call (RawDoFmt waiting on its output routine), its continuation frame
//     pending.
// A state that loads runs two frames. Afterwards the guard zones around the
// record must be intact. The disks are attached writable: a read-only image
// would be checked by its CRC-32 at every load, which costs more than the
// rest of a run, and the images are put back after every input.
#include "fuzz_common.h"
#include "guest_blobs.h"
#include "state.h"

#include <cstddef>

namespace {

using fuzz::Bytes;

struct Base {
    fuzz::GuardedMachine box;
    fuzz::Pristine pristine;
    Bytes disk1, disk2, disk1_copy, disk2_copy;
    Bytes state;  // STATE_SIZE bytes and one spare
    size_t sections[STATE_SECTIONS + 1][2];  // offset and length of each section's bytes; the last is the file
};

Base *bases[3];

void prepare(Base *b, int frames)
{
    Machine *m = b->box.m;
    fuzz::boot(m, b->disk1, b->disk2, true);
    fuzz::run_frames(m, frames);
    if (m->fatal) fuzz::die("base machine", m->fatal_msg);
    b->pristine.take(m);
    b->disk1_copy = b->disk1;
    b->disk2_copy = b->disk2;
    b->state.resize(STATE_SIZE + 1);
    if (state_save(m, b->state.data()) != STATE_SIZE) fuzz::die("base state", "unexpected size");
    // Section bounds from the file's own headers.
    size_t pos = STATE_HEADER_SIZE;
    for (int i = 0; i < STATE_SECTIONS; i++) {
        const uint8_t *h = &b->state[pos];
        size_t len = (size_t)h[12] | (size_t)h[13] << 8 | (size_t)h[14] << 16 | (size_t)h[15] << 24;
        b->sections[i][0] = pos + 16;
        b->sections[i][1] = len;
        pos += 16 + len;
    }
    b->sections[STATE_SECTIONS][0] = 0;
    b->sections[STATE_SECTIONS][1] = STATE_SIZE;
}

// One applied patch, to be undone after the input.
struct Undo {
    size_t at;
    uint8_t len;
    uint8_t old[16];
};
constexpr int PATCHES_MAX = 512;
Undo undo[PATCHES_MAX];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    bases[0] = new Base;
    bases[0]->disk1 = fuzz::make_disk("TW1", guest_fuzz_idle, guest_fuzz_idle_size);
    bases[0]->disk2 = fuzz::make_disk("TW2", nullptr, 0);
    prepare(bases[0], 5);

    bases[1] = new Base;
    bases[1]->disk1 = fuzz::read_file(DEMO_DIR "/TW1.adf");
    bases[1]->disk2 = fuzz::read_file(DEMO_DIR "/TW2.adf");
    if (bases[1]->disk1.size() != AMIGA_ADF_SIZE || bases[1]->disk2.size() != AMIGA_ADF_SIZE)
        fuzz::die(DEMO_DIR, "the demo disks are missing (build the demo_disks target)");
    prepare(bases[1], 150);

    bases[2] = new Base;
    bases[2]->disk1 = fuzz::make_disk("TW1", guest_fuzz_format_wait, guest_fuzz_format_wait_size);
    bases[2]->disk2 = fuzz::make_disk("TW2", nullptr, 0);
    prepare(bases[2], 5);
    if (bases[2]->box.m->hle.frame_depth == 0) fuzz::die("base state", "not inside a library call");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    Base *b = bases[mode & 16 ? 2 : (mode >> 1) & 1];
    Machine *m = b->box.m;
    b->pristine.restore(m);

    const char *result;
    if (!(mode & 1)) {
        result = state_load(m, data + 1, size - 1);
    } else {
        int patches = 0;
        size_t i = 1;
        while (i + 5 <= size && patches < PATCHES_MAX) {
            const size_t *section = b->sections[data[i] % (STATE_SECTIONS + 1)];
            size_t offset = ((size_t)data[i + 1] | (size_t)data[i + 2] << 8 | (size_t)data[i + 3] << 16) % section[1];
            size_t at = section[0] + offset;
            uint8_t len = (uint8_t)((data[i + 4] & 15) + 1);
            i += 5;
            if (len > size - i) len = (uint8_t)(size - i);
            if (len > STATE_SIZE - at) len = (uint8_t)(STATE_SIZE - at);
            Undo &u = undo[patches++];
            u.at = at;
            u.len = len;
            std::memcpy(u.old, &b->state[at], len);
            std::memcpy(&b->state[at], data + i, len);
            i += len;
        }
        size_t length = STATE_SIZE;
        if (mode & 4) length -= 1;
        if (mode & 8) length += 1;  // the spare byte
        result = state_load(m, b->state.data(), length);
        while (patches > 0) {
            const Undo &u = undo[--patches];
            std::memcpy(&b->state[u.at], u.old, u.len);
        }
    }
    if (!result) fuzz::run_frames(m, 2);

    if (!b->box.guards_intact()) fuzz::die("state", "a write outside the machine record");
    fuzz::put_back(b->disk1, b->disk1_copy);
    fuzz::put_back(b->disk2, b->disk2_copy);
    return 0;
}
