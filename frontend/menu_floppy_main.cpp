// Draws the menu's disk-light picture, a 3.5" floppy seen from its label
// side, 128 x 128 pixels, and writes it as an RGBA PNG:
//   menu_floppy OUT.png
// Each pixel is the average of 4 x 4 samples, so the edges are smooth.
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 128;
constexpr int SAMPLES = 4;

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba rgb(uint32_t c)
{
    return {static_cast<float>(c >> 16 & 0xFF), static_cast<float>(c >> 8 & 0xFF), static_cast<float>(c & 0xFF), 255};
}

constexpr Rgba CLEAR = {0, 0, 0, 0};
constexpr Rgba EDGE = rgb(0x0E1734), BODY = rgb(0x1C2C5C), BODY_LIGHT = rgb(0x26397A);
constexpr Rgba SHUTTER = rgb(0xB8BEC8), SHUTTER_LIGHT = rgb(0xD6DAE0), SLOT = rgb(0x5A606C);
constexpr Rgba LABEL = rgb(0xF4F0E6), STRIPE_A = rgb(0xE0523A), STRIPE_B = rgb(0xF2B233), RULE = rgb(0xC8C2B4);
constexpr Rgba HOLE = rgb(0x0A0F22);

// Inside a rectangle with rounded corners of radius r.
bool in_round_rect(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    float cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
    float cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool in_rect(float x, float y, float x0, float y0, float x1, float y1)
{
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The disk's outline: a rounded square with its top right corner cut off.
bool in_disk(float x, float y, float inset)
{
    return in_round_rect(x, y, 4 + inset, 4 + inset, 124 - inset, 124 - inset, 7 - inset) &&
           (x - 110) - (y - 4) <= 14 - inset * 1.41f;
}

// The colour at one sample point, shapes painted back to front.
Rgba sample(float x, float y)
{
    if (!in_disk(x, y, 0)) return CLEAR;
    Rgba c = in_disk(x, y, 2) ? (y < 50 ? BODY_LIGHT : BODY) : EDGE;
    if (in_round_rect(x, y, 30, 4, 92, 48, 2)) c = y < 7 ? SHUTTER_LIGHT : SHUTTER;
    if (in_round_rect(x, y, 68, 11, 82, 41, 2)) c = SLOT;
    if (in_round_rect(x, y, 18, 58, 110, 124, 4)) {
        c = LABEL;
        if (in_rect(x, y, 18, 64, 110, 71)) c = STRIPE_A;
        if (in_rect(x, y, 18, 74, 110, 81)) c = STRIPE_B;
        for (float rule : {93.0f, 103.0f, 113.0f})
            if (in_rect(x, y, 26, rule, 102, rule + 1.5f)) c = RULE;
    }
    if (in_rect(x, y, 9, 109, 15, 117) || in_rect(x, y, 113, 109, 119, 117)) c = HOLE;
    return c;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: menu_floppy OUT.png\n");
        return 2;
    }
    std::vector<uint8_t> pixels(SIZE * SIZE * 4);
    for (int py = 0; py < SIZE; py++)
        for (int px = 0; px < SIZE; px++) {
            Rgba sum = CLEAR;
            for (int sy = 0; sy < SAMPLES; sy++)
                for (int sx = 0; sx < SAMPLES; sx++) {
                    Rgba s = sample(px + (sx + 0.5f) / SAMPLES, py + (sy + 0.5f) / SAMPLES);
                    // Colours are summed weighted by their coverage, so the
                    // transparent samples at an edge do not darken it.
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            uint8_t *out = &pixels[(py * SIZE + px) * 4];
            float alpha = sum.a / (SAMPLES * SAMPLES);
            out[0] = static_cast<uint8_t>(sum.a > 0 ? std::lround(sum.r / sum.a) : 0);
            out[1] = static_cast<uint8_t>(sum.a > 0 ? std::lround(sum.g / sum.a) : 0);
            out[2] = static_cast<uint8_t>(sum.a > 0 ? std::lround(sum.b / sum.a) : 0);
            out[3] = static_cast<uint8_t>(std::lround(alpha));
        }
    if (!stbi_write_png(argv[1], SIZE, SIZE, 4, pixels.data(), SIZE * 4)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
