// Reading the user's image files: plain ADF, gzip-compressed ADF (.adz, .gz)
// and ZIP archives holding any of them, unpacked in memory into 880 KB images.
#pragma once

#include <cstddef>
#include <cstdint>

// Every image is an 880 KB double-density ADF: 80 cylinders x 2 heads x 11
// sectors x 512 bytes.
inline constexpr size_t SDL_ADF_SIZE = 901120;
// At most this many images come out of one file.
inline constexpr int SDL_IMAGE_MAX = 16;

// One image taken out of a file; data is null when it could not be read, and
// error then says why.
struct SdlImage {
    char name[256];
    uint8_t *data;  // SDL_ADF_SIZE bytes from malloc, or null
    char error[128];
};

// Unpacks a file's bytes (from malloc; always taken over and freed) named
// file_name into images[0..count). Returns the count, or -1 with the reason in
// err. The extension decides the container, without regard to case.
int sdl_image_expand(const char *file_name, uint8_t *bytes, size_t size, SdlImage images[SDL_IMAGE_MAX], char *err,
                     size_t err_size);

// Frees the data of images[0..count).
void sdl_image_free(SdlImage *images, int count);

// Inflates one gzip stream of an ADF into a new 901,120-byte buffer; null with
// the reason in err. Never produces more than SDL_ADF_SIZE + 1 bytes.
uint8_t *sdl_image_gunzip(const uint8_t *bytes, size_t size, char *err, size_t err_size);

// Bytes produced by decompression since start-up (gzip streams and ZIP
// members together); lets tests check that a bomb is not inflated whole.
extern uint64_t sdl_image_inflated;
