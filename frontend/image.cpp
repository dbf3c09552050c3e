// Image containers. Gzip streams are inflated with zlib, which checks the
// header, the CRC-32 and the size in the trailer; ZIP archives are read from
// memory with libzip. Output is never allowed past one byte more than an image,
// so a small archive that claims or inflates to more is refused early.
#include "image.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "path.h"

uint64_t sdl_image_inflated = 0;

namespace {

constexpr size_t LIMIT = SDL_ADF_SIZE + 1;  // reading stops here: anything that reaches it is too big
constexpr const char *NOT_ADF = "not an 880 KB double-density ADF";
constexpr const char *NOT_GZIP = "not a readable gzip stream";

bool ends_with(const char *name, const char *ext)
{
    size_t n = std::strlen(name), e = std::strlen(ext);
    return n >= e && strcasecmp(name + n - e, ext) == 0;
}

// 0 plain ADF, 1 gzip, -1 other.
int image_kind(const char *name)
{
    if (ends_with(name, ".adf")) return 0;
    if (ends_with(name, ".adz") || ends_with(name, ".gz")) return 1;
    return -1;
}

void set_image(SdlImage *img, const char *name)
{
    std::snprintf(img->name, sizeof img->name, "%s", name);
    img->data = nullptr;
    img->error[0] = 0;
}

// One ZIP member, read whole into a buffer of at most LIMIT bytes; *got is the
// count read. Null with img->error set on failure.
uint8_t *read_member(zip_t *za, zip_uint64_t index, size_t *got, SdlImage *img)
{
    zip_file_t *f = zip_fopen_index(za, index, 0);
    if (!f) {
        std::snprintf(img->error, sizeof img->error, "not a readable ZIP member (%s)", zip_strerror(za));
        return nullptr;
    }
    uint8_t *buf = static_cast<uint8_t *>(std::malloc(LIMIT));
    if (!buf) {
        zip_fclose(f);
        std::snprintf(img->error, sizeof img->error, "out of memory");
        return nullptr;
    }
    size_t n = 0;
    while (n < LIMIT) {
        zip_int64_t r = zip_fread(f, buf + n, LIMIT - n);
        if (r < 0) {
            std::snprintf(img->error, sizeof img->error, "not a readable ZIP member (%s)", zip_file_strerror(f));
            zip_fclose(f);
            std::free(buf);
            return nullptr;
        }
        if (r == 0) break;
        n += static_cast<size_t>(r);
        sdl_image_inflated += static_cast<uint64_t>(r);
    }
    zip_fclose(f);
    *got = n;
    return buf;
}

void inconsistent(SdlImage *img)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, ZIP_ER_INCONS);
    std::snprintf(img->error, sizeof img->error, "not a readable ZIP member (%s)", zip_error_strerror(&ze));
    zip_error_fini(&ze);
}

int expand_zip(const char *file_name, uint8_t *bytes, size_t size, SdlImage *images, char *err, size_t err_size)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t *src = zip_source_buffer_create(bytes, size, 0, &ze);
    zip_t *za = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
    if (!za) {
        std::snprintf(err, err_size, "not a readable ZIP (%s)", zip_error_strerror(&ze));
        if (src) zip_source_free(src);
        zip_error_fini(&ze);
        return -1;
    }
    zip_error_fini(&ze);

    int count = 0;
    zip_int64_t entries = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < entries; i++) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
        size_t len = std::strlen(st.name);
        if (len == 0 || sdl_path_separator(st.name[len - 1])) continue;  // a directory
        int kind = image_kind(st.name);
        if (kind < 0) continue;
        if (count == SDL_IMAGE_MAX) {
            sdl_image_free(images, count);
            std::snprintf(err, err_size, "more than %d images", SDL_IMAGE_MAX);
            zip_discard(za);
            return -1;
        }
        SdlImage *img = &images[count++];
        char name[256];
        std::snprintf(name, sizeof name, "%s:%.200s", file_name, st.name);
        set_image(img, name);
        if (kind == 0 && (!(st.valid & ZIP_STAT_SIZE) || st.size != SDL_ADF_SIZE)) {
            std::snprintf(img->error, sizeof img->error, "%s", NOT_ADF);
            continue;
        }
        size_t got = 0;
        uint8_t *data = read_member(za, static_cast<zip_uint64_t>(i), &got, img);
        if (!data) continue;
        if (kind == 0) {
            if (got != SDL_ADF_SIZE) {
                // The member's data disagrees with its stated size.
                inconsistent(img);
                std::free(data);
            } else {
                img->data = data;
            }
            continue;
        }
        if (got == LIMIT) {
            inconsistent(img);  // far more than any compressed image
        } else {
            img->data = sdl_image_gunzip(data, got, img->error, sizeof img->error);
        }
        std::free(data);
    }
    zip_discard(za);
    if (count == 0) {
        std::snprintf(err, err_size, "holds no .adf, .adz or .gz");
        return -1;
    }
    return count;
}

}  // namespace

uint8_t *sdl_image_gunzip(const uint8_t *bytes, size_t size, char *err, size_t err_size)
{
    if (size < 18 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != 0x08) {
        std::snprintf(err, err_size, "%s", NOT_GZIP);
        return nullptr;
    }
    const uint8_t *t = bytes + size - 4;
    uint32_t isize = t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24;
    if (isize != SDL_ADF_SIZE) {
        std::snprintf(err, err_size, "%s", NOT_ADF);
        return nullptr;
    }
    uint8_t *out = static_cast<uint8_t *>(std::malloc(LIMIT));
    if (!out) {
        std::snprintf(err, err_size, "out of memory");
        return nullptr;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {  // 16: gzip wrapper only
        std::free(out);
        std::snprintf(err, err_size, "out of memory");
        return nullptr;
    }
    zs.next_in = const_cast<Bytef *>(bytes);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(LIMIT);
    int rc;
    do {
        rc = inflate(&zs, Z_NO_FLUSH);
    } while (rc == Z_OK && zs.avail_out > 0);
    sdl_image_inflated += zs.total_out;
    // One member that ends exactly at the end of the file, with the trailer's
    // CRC-32 and size checked by zlib, and exactly one image of output.
    bool ok = rc == Z_STREAM_END && zs.avail_in == 0 && zs.total_out == SDL_ADF_SIZE;
    inflateEnd(&zs);
    if (!ok) {
        std::free(out);
        std::snprintf(err, err_size, "%s", NOT_GZIP);
        return nullptr;
    }
    return out;
}

void sdl_image_free(SdlImage *images, int count)
{
    for (int i = 0; i < count; i++) {
        std::free(images[i].data);
        images[i].data = nullptr;
    }
}

int sdl_image_expand(const char *file_name, uint8_t *bytes, size_t size, SdlImage images[SDL_IMAGE_MAX], char *err,
                     size_t err_size)
{
    int kind = image_kind(file_name);
    if (kind == 0) {
        set_image(&images[0], file_name);
        if (size == SDL_ADF_SIZE) {
            images[0].data = bytes;  // the file is the image
            return 1;
        }
        std::snprintf(images[0].error, sizeof images[0].error, "%s", NOT_ADF);
        std::free(bytes);
        return 1;
    }
    if (kind == 1) {
        set_image(&images[0], file_name);
        images[0].data = sdl_image_gunzip(bytes, size, images[0].error, sizeof images[0].error);
        std::free(bytes);
        return 1;
    }
    if (ends_with(file_name, ".zip")) {
        int n = expand_zip(file_name, bytes, size, images, err, err_size);
        std::free(bytes);
        return n;
    }
    std::snprintf(err, err_size, "not an ADF, ADZ, GZ or ZIP");
    std::free(bytes);
    return -1;
}
