// The shader texts. The CRT stage is fixed-parameter GLSL 330 written for
// this program after the public crt-vale shader.
#include "video_shaders.h"

// Holds the GLSL sources as plain strings for a caller to compile at run time. The vertex stage
// passes positions through unchanged and hands a texture coordinate on as uv, which both fragment
// stages read under that same name. Either fragment stage can therefore be linked to it: one
// copies the picture, the other bends, blurs and masks it. The vertex inputs sit at fixed
// locations 0 and 1, so the vertex buffer layout has to follow those numbers.
const char video_vertex_shader[] = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 coordinate;
out vec2 uv;
void main()
{
    uv = coordinate;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Alpha is forced to 1, so whatever the texture holds there cannot reach the window. The sampler
// is called frame here but Source in the CRT stage, so uniform look-ups differ between the two
// programs.
const char video_plain_shader[] = R"(#version 330 core
in vec2 uv;
out vec4 colour;
uniform sampler2D frame;
void main()
{
    colour = vec4(texture(frame, uv).rgb, 1.0);
}
)";

// Starts without a version line, so one must be put in front before compiling. The warp leaves the
// centre alone and pushes corner (1, 1) to (1.031, 1.041), past the picture, where the border
// colour shows. Each row is divided by its horizontal weights but the vertical weights are not
// normalised: on a row's centre its weight is 1, halfway between two rows each gives 0.25, which
// makes the dark scan lines. The mask repeats every six window pixels: two red, two green, two
// blue.
const char video_crt_shader[] = R"(
// crt-vale, by Orrin Vale. Public domain: take it, use it and change it as
// you like.
//
// This is a fixed-parameter, fragment-only rework of the public crt-vale
// shader: shadow mask style 4 (the only mask it draws), brightBoost 1.3, the
// square shape in Gaus, gamma handled in linear space, and bloom always on.

in vec2 uv;
out vec4 colour;
uniform sampler2D Source;
uniform vec2 SourceSize;

const float hardScan = -8.0;
const float hardPix = -3.0;
const float warpX = 0.031;
const float warpY = 0.041;
const float maskDark = 0.5;
const float maskLight = 1.5;
const float brightBoost = 1.3;
const float hardBloomPix = -1.5;
const float hardBloomScan = -2.0;
const float bloomAmount = 0.15;

float ToLinear1(float c)
{
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

vec3 ToLinear(vec3 c)
{
    return vec3(ToLinear1(c.r), ToLinear1(c.g), ToLinear1(c.b));
}

float ToSrgb1(float c)
{
    return c < 0.0031308 ? c * 12.92 : 1.055 * pow(c, 0.41666) - 0.055;
}

vec3 ToSrgb(vec3 c)
{
    return vec3(ToSrgb1(c.r), ToSrgb1(c.g), ToSrgb1(c.b));
}

float Gaus(float d, float s)
{
    return exp2(s * d * d);
}

// The texel at an offset from the centre one, in linear light; the texture's
// border makes everything past the edges black.
vec3 Fetch(vec2 centre, float dx, float dy)
{
    return ToLinear(brightBoost * texture(Source, centre + vec2(dx, dy) / SourceSize).rgb);
}

// One row of texels; a short row (the outer ones) leaves its ends unread.
void Row(vec2 centre, float dy, bool short_row, out vec3 t[7])
{
    for (int i = 0; i < 7; i++) {
        bool end = i == 0 || i == 6;
        t[i] = short_row && end ? vec3(0.0) : Fetch(centre, float(i - 3), dy);
    }
}

vec3 Horz3(vec3 t[7], float px[5])
{
    return (t[2] * px[1] + t[3] * px[2] + t[4] * px[3]) / (px[1] + px[2] + px[3]);
}

vec3 Horz5(vec3 t[7], float px[5])
{
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int i = 0; i < 5; i++) {
        sum += t[i + 1] * px[i];
        weight += px[i];
    }
    return sum / weight;
}

vec3 Horz7(vec3 t[7], float bx[7])
{
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int i = 0; i < 7; i++) {
        sum += t[i] * bx[i];
        weight += bx[i];
    }
    return sum / weight;
}

// The shadow mask: red, green and blue stripes, shifted by three every
// second line.
vec3 Mask(vec2 position)
{
    vec2 q = floor(position * 1.000001 * vec2(1.0, 0.5));
    q.x += q.y * 3.0;
    float f = fract(q.x * 0.166666666);
    vec3 mask = vec3(maskDark);
    if (f < 0.333) mask.r = maskLight;
    else if (f < 0.666) mask.g = maskLight;
    else mask.b = maskLight;
    return mask;
}

void main()
{
    vec2 p = uv * 2.0 - 1.0;
    vec2 unwarped = p;
    p.x *= 1.0 + unwarped.y * unwarped.y * warpX;
    p.y *= 1.0 + unwarped.x * unwarped.x * warpY;
    vec2 pos = p * 0.5 + 0.5;

    vec2 texel = pos * SourceSize;
    vec2 cell = floor(texel);
    vec2 centre = (cell + 0.5) / SourceSize;
    vec2 dst = 0.5 - (texel - cell);

    float px[5];
    float bx[7];
    float sy[3];
    float by[5];
    for (int i = 0; i < 5; i++) px[i] = Gaus(dst.x + float(i) - 2.0, hardPix);
    for (int i = 0; i < 7; i++) bx[i] = Gaus(dst.x + float(i) - 3.0, hardBloomPix);
    for (int i = 0; i < 3; i++) sy[i] = Gaus(dst.y + float(i) - 1.0, hardScan);
    for (int i = 0; i < 5; i++) by[i] = Gaus(dst.y + float(i) - 2.0, hardBloomScan);

    // Rows -2..2, columns -3..3; the outer rows only feed the five-tap
    // filter, so their outer columns are never read: 31 texels.
    vec3 t0[7];
    vec3 t1[7];
    vec3 t2[7];
    vec3 t3[7];
    vec3 t4[7];
    Row(centre, -2.0, true, t0);
    Row(centre, -1.0, false, t1);
    Row(centre, 0.0, false, t2);
    Row(centre, 1.0, false, t3);
    Row(centre, 2.0, true, t4);

    vec3 c = Horz3(t1, px) * sy[0] + Horz5(t2, px) * sy[1] + Horz3(t3, px) * sy[2];
    c += bloomAmount * (Horz5(t0, px) * by[0] + Horz7(t1, bx) * by[1] + Horz7(t2, bx) * by[2] +
                        Horz7(t3, bx) * by[3] + Horz5(t4, px) * by[4]);
    c *= Mask(gl_FragCoord.xy);
    colour = vec4(ToSrgb(c), 1.0);
}
)";

// Taken here because the header declares the array without a size, so sizeof would not compile
// elsewhere. The minus one leaves out the closing zero byte.
const size_t video_crt_shader_length = sizeof video_crt_shader - 1;
