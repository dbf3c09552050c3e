// Screenshots: the game picture as a 24-bit RGB PNG, one pixel per lores
// pixel and PAL line, written without a compression library (stored deflate
// blocks, our own Adler-32 and CRC-32).
#pragma once

#include <cstddef>
#include <cstdint>

struct Machine;
struct RunOptions;

// A capture rectangle in frame coordinates: x, y of the top-left pixel,
// width and height.
struct SdlRect {
    int x;
    int y;
    int w;
    int h;
};

// The static work buffers hold the raw image of the whole frame picture,
// 335 x 288 lores pixels: per row a filter byte and three bytes per pixel.
// A rectangle whose raw image is larger is refused.
inline constexpr size_t SDL_PNG_RAW_MAX = (3 * 335 + 1) * 288;  // 289,728 bytes
inline constexpr size_t SDL_PNG_BLOCK_MAX = 65535;             // bytes per stored deflate block
// The whole file: signature, IHDR, one IDAT with the zlib stream (header,
// a 5-byte header per block, the raw image, Adler-32), IEND.
inline constexpr size_t SDL_PNG_ZLIB_MAX =
    2 + SDL_PNG_RAW_MAX + 5 * ((SDL_PNG_RAW_MAX + SDL_PNG_BLOCK_MAX - 1) / SDL_PNG_BLOCK_MAX) + 4;
inline constexpr size_t SDL_PNG_FILE_MAX = 8 + (12 + 13) + (12 + SDL_PNG_ZLIB_MAX) + 12;  // 289,816 bytes
// A shot's path, "<shot_dir>/<name>.png", has at most 1,279 characters.
inline constexpr size_t SDL_SHOT_PATH_MAX = 1279;
// Room for an F12 name, "frame-%06u" with any frame counter.
inline constexpr size_t SDL_SHOT_NAME_MAX = 17;

// What a script's shot captures: x 0, y 17, 320 x 256.
extern const SdlRect sdl_capture;

// Creates the shot folder (an existing one is fine), writes
// "<shot_dir>/<name>.png" from the global machine and prints "shot %s (frame
// %u, %d colours)" on standard output, or "cannot write %s" on standard error.
// 0 or -1.
int sdl_shot(const RunOptions *options, const char *name, const SdlRect *rect);
// Writes the rectangle of the machine's picture to `path` as a PNG, replacing
// an older file only after a complete write. 0, or -1 when the rectangle is
// empty or larger than the buffers hold, or the file cannot be written.
int sdl_png_write(const char *path, Machine *m, const SdlRect *rect);
// The F12 name for a frame counter: "frame-%06u".
void sdl_shot_name(char *buffer, size_t size, uint32_t frame);
