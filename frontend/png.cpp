// Screenshots as PNG files.
#include "png.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "amiga.h"
#include "cli.h"
#include "denise.h"
#include "script.h"

const SdlRect sdl_capture = {0, 17, 320, 256};

namespace {

// Work buffers, static so that a shot allocates nothing. sdl_png_z holds the
// whole file; the zlib stream is built in place as the IDAT chunk's data.
uint32_t sdl_crc_table[256];
uint8_t sdl_png_raw[SDL_PNG_RAW_MAX];
uint8_t sdl_png_z[SDL_PNG_FILE_MAX];

const uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

void crc_table_build()
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        sdl_crc_table[n] = c;
    }
}

uint32_t png_crc(const uint8_t *bytes, size_t length)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) c = sdl_crc_table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t png_adler(const uint8_t *bytes, size_t length)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < length; i++) {
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

uint8_t *put32(uint8_t *p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
    return p + 4;
}

// Finishes a chunk whose data already follows its length and type fields at
// `chunk`: stores the length and appends the CRC of type and data.
uint8_t *chunk_close(uint8_t *chunk, const char *type, size_t length)
{
    put32(chunk, static_cast<uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    return put32(chunk + 8 + length, png_crc(chunk + 4, 4 + length));
}

// The zlib stream of stored blocks for the raw image at `out`; its length.
size_t zlib_stored(uint8_t *out, const uint8_t *raw, size_t length)
{
    uint8_t *p = out;
    *p++ = 0x78;
    *p++ = 0x01;
    size_t done = 0;
    do {
        size_t n = length - done < SDL_PNG_BLOCK_MAX ? length - done : SDL_PNG_BLOCK_MAX;
        *p++ = done + n == length ? 1 : 0;  // BFINAL on the last block, BTYPE 0
        p[0] = static_cast<uint8_t>(n);
        p[1] = static_cast<uint8_t>(n >> 8);
        p[2] = static_cast<uint8_t>(~n);
        p[3] = static_cast<uint8_t>(~n >> 8);
        std::memcpy(p + 4, raw + done, n);
        p += 4 + n;
        done += n;
    } while (done < length);
    p = put32(p, png_adler(raw, length));
    return static_cast<size_t>(p - out);
}

}  // namespace

int sdl_png_write(const char *path, Machine *m, const SdlRect *rect)
{
    if (rect->w <= 0 || rect->h <= 0) return -1;
    size_t row_bytes = 3 * static_cast<size_t>(rect->w) + 1;
    if (row_bytes > SDL_PNG_RAW_MAX || row_bytes * static_cast<size_t>(rect->h) > SDL_PNG_RAW_MAX) return -1;
    size_t raw_size = row_bytes * static_cast<size_t>(rect->h);

    // The raw image: filter byte 0, then red, green, blue per pixel.
    uint8_t *r = sdl_png_raw;
    for (int y = 0; y < rect->h; y++) {
        *r++ = 0;
        for (int x = 0; x < rect->w; x++) {
            uint32_t rgb = denise_capture(m, rect->x + x, rect->y + y - 17);
            *r++ = static_cast<uint8_t>(rgb >> 16);
            *r++ = static_cast<uint8_t>(rgb >> 8);
            *r++ = static_cast<uint8_t>(rgb);
        }
    }

    crc_table_build();
    uint8_t *p = sdl_png_z;
    std::memcpy(p, png_signature, sizeof png_signature);
    p += sizeof png_signature;

    uint8_t *ihdr = p;
    uint8_t *d = put32(put32(ihdr + 8, static_cast<uint32_t>(rect->w)), static_cast<uint32_t>(rect->h));
    d[0] = 8;  // bit depth
    d[1] = 2;  // colour type RGB
    d[2] = 0;  // compression
    d[3] = 0;  // filter method
    d[4] = 0;  // no interlace
    p = chunk_close(ihdr, "IHDR", 13);

    uint8_t *idat = p;
    p = chunk_close(idat, "IDAT", zlib_stored(idat + 8, sdl_png_raw, raw_size));
    p = chunk_close(p, "IEND", 0);

    return sdl_write_file_atomic(path, sdl_png_z, static_cast<size_t>(p - sdl_png_z));
}

int sdl_shot(const RunOptions *options, const char *name, const SdlRect *rect)
{
    // An existing folder is fine; one that cannot be made shows as a file
    // that cannot be written.
    SDL_CreateDirectory(options->shot_dir);
    char path[SDL_SHOT_PATH_MAX + 1];
    int n = std::snprintf(path, sizeof path, "%s/%s.png", options->shot_dir, name);
    // A name comes from a script: it names a file in the shot folder and
    // may not lead out of it.
    bool escapes = std::strpbrk(name, "/\\") != nullptr;
    if (n < 0 || static_cast<size_t>(n) > SDL_SHOT_PATH_MAX || escapes) {
        std::fprintf(stderr, "cannot write %.1023s/%.255s.png\n", options->shot_dir, name);
        std::fflush(stderr);
        return -1;
    }
    if (sdl_png_write(path, &machine, rect) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        std::fflush(stderr);
        return -1;
    }
    std::printf("shot %s (frame %u, %d colours)\n", path, amiga_counters(&machine).frames, script_colours(&machine));
    std::fflush(stdout);
    return 0;
}

void sdl_shot_name(char *buffer, size_t size, uint32_t frame)
{
    std::snprintf(buffer, size, "frame-%06u", frame);
}
