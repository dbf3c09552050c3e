// Display benchmark: a 320 x 256 lores screen of eight planes (64-bit fetch,
// 256 colours), eight 16-pixel sprites down the whole screen, and COLOR00
// changed in the middle of every line, as a copper gradient would.
//
//   display-bench [frames]
//
// Three drives of the same frames: the display's entry points called directly
// (the display alone); the scheduler caught up once per colour change; and the
// scheduler caught up every 4 units, as the CPU's per-instruction catch-ups
// do. A fourth drive makes the changes with a real copper list. Each prints
// frames per second of processor time (steadier than the wall clock on a
// shared machine), the multiple of real time (50 frames/s) and a checksum of
// the last picture, which must agree between the first three drives.
#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "denise.h"
#include "sched.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr uint64_t LINE = SCHED_LINE_UNITS;
constexpr uint64_t FRAME = SCHED_FRAME_UNITS;
constexpr uint32_t PLANES = 0x20000;     // eight planes of 40 x 256 bytes
constexpr uint32_t PLANE_SIZE = 40 * 256;
constexpr uint32_t SPRITES = 0x60000;    // eight sprites, 0x800 bytes apart
constexpr int CHANGE_HPOS = 100;         // the colour changes at lores 201

uint32_t rng_state = 0x2468ACE1;
uint32_t rng()
{
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 17;
    rng_state ^= rng_state << 5;
    return rng_state;
}

void poke(Machine *m, uint32_t address, uint16_t value)
{
    m->chip[address] = (uint8_t)(value >> 8);
    m->chip[address + 1] = (uint8_t)value;
}

void write(Machine *m, uint32_t reg, uint16_t value) { custom_write(m, reg, value, 0); }

void set_up(Machine *m)
{
    rng_state = 0x2468ACE1;
    write(m, DMACON, 0x8000 | DMAF_DMAEN | DMAF_BPLEN | DMAF_SPREN);
    write(m, DIWSTRT, 0x2C81);
    write(m, DIWSTOP, 0x2CC1);
    write(m, DDFSTRT, 0x38);
    write(m, DDFSTOP, 0xB8);
    write(m, FMODE, 3);
    write(m, BPLCON0, 0x0210);
    write(m, BPLCON2, 0x0024);   // sprites in front
    write(m, BPLCON4, 0x0011);
    for (int bank = 0; bank < 8; bank++) {
        write(m, BPLCON3, (uint16_t)(bank << 13));
        for (uint32_t k = 0; k < 32; k++) write(m, COLOR00 + 2 * k, (uint16_t)(rng() & 0xFFF));
    }
    write(m, BPLCON3, 0);
    for (uint32_t a = 0; a < 8 * PLANE_SIZE; a++) m->chip[PLANES + a] = (uint8_t)rng();
    for (uint32_t n = 0; n < 8; n++) {
        uint32_t at = SPRITES + 0x800 * n;
        uint32_t h = 0x90 + 36 * n;
        poke(m, at, (uint16_t)(44 << 8 | (h >> 1)));
        poke(m, at + 2, (uint16_t)((300 & 0xFF) << 8 | 1 << 1 | (h & 1)));   // lines 44-299
        for (uint32_t r = 0; r < 256; r++) poke(m, at + 4 + 4 * r, (uint16_t)rng()), poke(m, at + 6 + 4 * r, (uint16_t)rng());
        poke(m, at + 4 + 4 * 256, 0);
        poke(m, at + 6 + 4 * 256, 0);
    }
}

// What a copper list does at the top of the frame: the DMA pointers.
void frame_pointers(Machine *m)
{
    for (int p = 0; p < 8; p++) {
        uint32_t a = PLANES + PLANE_SIZE * (uint32_t)p;
        write(m, bplpth(p), (uint16_t)(a >> 16));
        write(m, bplpth(p) + 2, (uint16_t)a);
    }
    for (int n = 0; n < 8; n++) {
        uint32_t a = SPRITES + 0x800 * (uint32_t)n;
        write(m, sprpth(n), (uint16_t)(a >> 16));
        write(m, sprpth(n) + 2, (uint16_t)a);
    }
}

uint16_t gradient(int frame, int line) { return (uint16_t)((line * 0x11 + frame * 0x101) & 0xFFF); }

// The display alone: its entry points in the order the scheduler calls them.
void run_direct(Machine *m, int frames)
{
    for (int f = 0; f < frames; f++) {
        denise_begin_frame(m);
        for (int line = 0; line < (int)SCHED_FRAME_LINES; line++) {
            denise_begin_line(m, line);
            if (line == 0) frame_pointers(m);
            denise_render_to(m, CHANGE_HPOS);
            denise_write(m, COLOR00, gradient(f, line));
            denise_end_line(m);
        }
    }
}

void run_to(Machine *m, uint64_t t, uint64_t step)
{
    while (m->cycles < t) {
        m->cycles = step && m->cycles + step < t ? m->cycles + step : t;
        sched_catch_up(m, m->cycles);
    }
}

void run_scheduled(Machine *m, int frames, uint64_t step)
{
    for (int f = 0; f < frames; f++) {
        uint64_t start = m->cycles / FRAME * FRAME;
        run_to(m, start + 2, step);
        frame_pointers(m);
        for (int line = 0; line < (int)SCHED_FRAME_LINES; line++) {
            run_to(m, start + (uint64_t)line * LINE + 2 * CHANGE_HPOS, step);
            write(m, COLOR00, gradient(f, line));
        }
        run_to(m, start + FRAME, step);
    }
}

// The same frames from a copper list: the pointers at the top, then a WAIT
// and a COLOR00 MOVE on every line (with the wait past line 255). The game's
// part is rewriting the colours in the list before each frame. The MOVEs land
// where the copper's timing puts them, a few pixels right of the others.
constexpr uint32_t COPPER_LIST = 0x70000;

uint32_t copper_list(Machine *m, int frame)
{
    uint32_t at = COPPER_LIST;
    auto put = [&](uint16_t a, uint16_t b) {
        poke(m, at, a);
        poke(m, at + 2, b);
        at += 4;
    };
    for (int p = 0; p < 8; p++) {
        uint32_t a = PLANES + PLANE_SIZE * (uint32_t)p;
        put((uint16_t)bplpth(p), (uint16_t)(a >> 16));
        put((uint16_t)(bplpth(p) + 2), (uint16_t)a);
    }
    for (int n = 0; n < 8; n++) {
        uint32_t a = SPRITES + 0x800 * (uint32_t)n;
        put((uint16_t)sprpth(n), (uint16_t)(a >> 16));
        put((uint16_t)(sprpth(n) + 2), (uint16_t)a);
    }
    for (int line = 1; line < (int)SCHED_FRAME_LINES; line++) {
        if (line == 256) put(0xFFDF, 0xFFFE);
        put((uint16_t)((line & 0xFF) << 8 | CHANGE_HPOS | 1), 0xFFFE);
        put((uint16_t)COLOR00, gradient(frame, line));
    }
    put(0xFFFF, 0xFFFE);
    return at - COPPER_LIST;
}

void run_copper(Machine *m, int frames, uint64_t step)
{
    if (!(m->paula.dmacon & DMAF_COPEN)) {
        write(m, COP1LCH, (uint16_t)(COPPER_LIST >> 16));
        write(m, COP1LCL, (uint16_t)COPPER_LIST);
        write(m, DMACON, 0x8000 | DMAF_COPEN);
    }
    for (int f = 0; f < frames; f++) {
        uint64_t start = m->cycles / FRAME * FRAME;
        copper_list(m, f);
        run_to(m, start + FRAME, step);
    }
}

uint32_t checksum(const Machine *m)
{
    return amiga_crc32(m->frame, sizeof(m->frame));
}

template <typename Run>
void measure(const char *name, int frames, Run run)
{
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    set_up(m);
    run(m, 2);   // warm up
    std::clock_t t0 = std::clock();
    run(m, frames);
    double seconds = (double)(std::clock() - t0) / CLOCKS_PER_SEC;
    double fps = frames / seconds;
    std::printf("%-37s %6.0f frames/s  %6.1f x real time  picture %08X\n", name, fps, fps / 50.0, checksum(m));
}

}  // namespace

int main(int argc, char **argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    if (frames <= 0) frames = 500;
    std::printf("8 lores planes (FMODE 3), 8 sprites, COLOR00 changed mid-line on every line; %d frames\n", frames);
    measure("display alone", frames, run_direct);
    measure("scheduler, caught up per change", frames, [](Machine *m, int n) { run_scheduled(m, n, 0); });
    measure("scheduler, caught up every 4 units", frames, [](Machine *m, int n) { run_scheduled(m, n, 4); });
    measure("copper list, caught up every 4 units", frames, [](Machine *m, int n) { run_copper(m, n, 4); });
    return 0;
}
