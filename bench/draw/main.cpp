// Drawing benchmark: full-screen operations on a 320 x 256 bitmap of five
// planes in chip RAM, each a call into graphics.library's vector through the
// dispatcher, as a program's JSR would reach it.
//
//   draw-bench [operations]
//
// For each operation it prints how many whole-screen calls the host makes in
// the time of one PAL frame (20 ms of processor time: steadier than the wall
// clock on a shared machine), which says how far drawing could go before it
// held a real-time run back, and how many fit in one emulated frame by the
// emulated time each call is charged, which is what a program sees; and a
// checksum of the planes.
#include "amiga.h"
#include "hle.h"
#include "interp.h"
#include "mem.h"
#include "sched.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr uint32_t RET = 0x4FF0;
constexpr uint32_t RP = 0xC40000, BM = 0xC40100, BM2 = 0xC40140, LAYER = 0xC40200, REGION = 0xC40300,
                   RR = 0xC40340;
constexpr uint32_t PLANES = 0x20000, PLANES2 = 0x40000, PLANE_SIZE = 40 * 256;
constexpr int DEPTH = 5;

void put8(Machine *m, uint32_t a, uint8_t v) { mem_write8(m, a, v); }
void put16(Machine *m, uint32_t a, uint16_t v) { mem_write16(m, a, v); }
void put32(Machine *m, uint32_t a, uint32_t v) { mem_write32(m, a, v); }

void bitmap(Machine *m, uint32_t at, uint32_t planes)
{
    put16(m, at + 0, 40);
    put16(m, at + 2, 256);
    put8(m, at + 5, DEPTH);
    for (uint32_t p = 0; p < DEPTH; p++) put32(m, at + 8 + 4 * p, planes + PLANE_SIZE * p);
}

void set_up(Machine *m)
{
    amiga_init(m);
    interp_init(m);
    hle_build(m);
    m->cpu.sr = 0x2700;
    m->cpu.a[7] = 0xC80000;
    bitmap(m, BM, PLANES);
    bitmap(m, BM2, PLANES2);
    uint32_t x = 0x2468ACE1;
    for (uint32_t a = 0; a < DEPTH * PLANE_SIZE; a++) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        m->chip[PLANES + a] = (uint8_t)x;
        m->chip[PLANES2 + a] = (uint8_t)(x >> 8);
    }
    put32(m, RP + 4, BM);
    put8(m, RP + 24, 0xFF);  // Mask
    put16(m, RP + 34, 0xFFFF);
    // A Layer over the whole screen with a clip Region of two rectangles.
    put16(m, LAYER + 20, 319);
    put16(m, LAYER + 22, 255);
    put32(m, REGION + 8, RR);
    put32(m, RR, RR + 16);
    put16(m, RR + 12, 199), put16(m, RR + 14, 255);
    put16(m, RR + 16 + 8, 150), put16(m, RR + 16 + 12, 319), put16(m, RR + 16 + 14, 199);
}

// One call of graphics' vector -lvo with the registers given; false if it
// did not return at once.
bool call(Machine *m, uint32_t lvo, const uint32_t d[8], uint32_t a0, uint32_t a1)
{
    for (int i = 0; i < 8; i++) m->cpu.d[i] = d[i];
    m->cpu.a[0] = a0;
    m->cpu.a[1] = a1;
    m->cpu.a[6] = 0xC05434;
    m->cpu.a[7] -= 4;
    mem_write32(m, m->cpu.a[7], RET);
    m->cpu.pc = 0xF01000 + lvo;
    hle_dispatch(m);
    return !m->fatal && m->cpu.pc == RET;
}

uint32_t checksum(const Machine *m)
{
    return amiga_crc32(&m->chip[PLANES], DEPTH * PLANE_SIZE);
}

struct Op {
    const char *name;
    uint32_t lvo;
    uint32_t d[8];
    uint32_t a0, a1;
    bool layer;    // drawn through the Layer and its clip Region
    uint8_t mode;  // the RastPort's DrawMode
};

void run(Machine *m, const Op &op, int count)
{
    set_up(m);
    put32(m, RP, op.layer ? LAYER : 0);
    put32(m, LAYER + 126, op.layer ? REGION : 0);
    put8(m, RP + 28, op.mode);
    uint64_t units = m->cycles;
    std::clock_t t0 = std::clock();
    for (int i = 0; i < count; i++) {
        put8(m, RP + 25, (uint8_t)i);  // FgPen
        if (!call(m, op.lvo, op.d, op.a0, op.a1)) {
            std::printf("%s: stopped: %s\n", op.name, m->fatal_msg);
            std::exit(1);
        }
    }
    double seconds = (double)(std::clock() - t0) / CLOCKS_PER_SEC;
    double per_frame = count / seconds / 50.0;
    double charged = (double)(m->cycles - units) / count;
    std::printf("%-44s %8.1f per frame of host time  %5.2f per emulated frame  planes %08X\n", op.name, per_frame,
                (double)SCHED_FRAME_UNITS / charged, checksum(m));
}

}  // namespace

int main(int argc, char **argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    auto owner = std::make_unique<Machine>();
    Machine *m = owner.get();
    const Op ops[] = {
        {"RectFill, whole screen", 306, {0, 0, 319, 255}, 0, RP, false, 1},
        {"RectFill, whole screen, COMPLEMENT", 306, {0, 0, 319, 255}, 0, RP, false, 2},
        {"RectFill, 3 to 316, through a clip region", 306, {3, 0, 316, 255}, 0, RP, true, 1},
        {"BltBitMap, whole screen, copy", 30, {0, 0, 0, 0, 320, 256, 0xC0, 0xFF}, BM2, BM, false, 1},
        {"BltBitMap, whole screen, 3 pixels right", 30, {0, 0, 3, 0, 317, 256, 0xC0, 0xFF}, BM2, BM, false, 1},
        {"BltBitMap, whole screen, onto itself 5 left", 30, {5, 0, 0, 0, 315, 256, 0x60, 0xFF}, BM, BM, false, 1},
        {"BltBitMapRastPort, whole screen, copy", 606, {0, 0, 0, 0, 320, 256, 0xC0, 0}, BM2, RP, false, 1},
    };
    std::printf("5 planes of 320 x 256 in chip RAM; %d calls each (BltBitMapRastPort a 20th)\n", count);
    for (const Op &op : ops) run(m, op, op.lvo == 606 ? count / 20 : count);
    return 0;
}
