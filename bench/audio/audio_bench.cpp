// Paula's audio engine on its own: colour clocks per second of host time, as a
// multiple of the PAL colour clock (3,546,895 per second). The clocks come in
// line segments of 227, as the scheduler gives them to an idle CPU, or in
// segments of a few clocks, as it gives them before every CPU instruction.
// Each case is run several times and the best run counts, so that other work
// on the host does not decide the figure.
//
//   audio_bench [emulated seconds per run, default 20] [runs, default 5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "amiga.h"
#include "custom.h"
#include "custom_regs.h"
#include "paula.h"

namespace {

constexpr uint64_t LINE_CC = 227;
constexpr uint32_t SAMPLES = 0x20000;

struct Case {
    const char *label;
    unsigned channels;    // DMACON channel bits
    uint16_t per[4];
    uint64_t segment;     // colour clocks per paula_audio_run call
};

double run_case(Machine *m, const Case &c, uint64_t seconds, uint32_t *frames)
{
    amiga_init(m);
    std::mt19937 rng(1);
    for (uint32_t a = SAMPLES; a < SAMPLES + 0x8000; a++) m->chip[a] = (uint8_t)rng();
    for (int ch = 0; ch < PAULA_CHANNELS; ch++) {
        uint32_t lc = SAMPLES + 0x2000 * (uint32_t)ch;
        custom_write(m, aud_reg(ch, AUD_LCH), (uint16_t)(lc >> 16), 0);
        custom_write(m, aud_reg(ch, AUD_LCL), (uint16_t)lc, 0);
        custom_write(m, aud_reg(ch, AUD_LEN), (uint16_t)(1000 + 700 * ch), 0);
        custom_write(m, aud_reg(ch, AUD_PER), c.per[ch], 0);
        custom_write(m, aud_reg(ch, AUD_VOL), (uint16_t)(40 + 8 * ch), 0);
    }
    custom_write(m, DMACON, (uint16_t)(0x8200 | c.channels), 0);

    uint64_t total = seconds * PAULA_COLOUR_CLOCK;
    auto start = std::chrono::steady_clock::now();
    uint64_t done = 0;
    while (done < total) {
        paula_audio_run(m, c.segment);
        m->paula.intreq = 0;  // the interrupt handler's part
        done += c.segment;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *frames = m->paula.out_count;
    return (double)done / wall;
}

}  // namespace

int main(int argc, char **argv)
{
    uint64_t seconds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds == 0) seconds = 1;
    if (runs < 1) runs = 1;
    std::unique_ptr<Machine> holder{new Machine};
    const Case cases[] = {
        {"four channels playing (PER 428, 320, 214, 160)", 0xF, {428, 320, 214, 160}, LINE_CC},
        {"four channels at the shortest period (PER 113)", 0xF, {113, 113, 113, 113}, LINE_CC},
        {"four channels playing, 2-clock segments (per instruction)", 0xF, {428, 320, 214, 160}, 2},
        {"four channels playing, 8-clock segments", 0xF, {428, 320, 214, 160}, 8},
        {"all channels idle", 0x0, {428, 320, 214, 160}, LINE_CC},
    };
    std::printf("audio engine, best of %d runs of %llu emulated seconds\n", runs, (unsigned long long)seconds);
    for (const Case &c : cases) {
        uint32_t frames = 0;
        double rate = 0;
        for (int r = 0; r < runs; r++) {
            double this_run = run_case(holder.get(), c, seconds, &frames);
            if (this_run > rate) rate = this_run;
        }
        std::printf("  %-58s %8.1f M colour clocks/s = %7.1f x real time (%u output frames)\n", c.label,
                    rate / 1e6, rate / PAULA_COLOUR_CLOCK, frames);
    }
    return 0;
}
