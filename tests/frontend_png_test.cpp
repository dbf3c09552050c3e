// Screenshots: the PNG writer, read back by Python's zlib as the independent
// reader, and the shot command's messages and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "amiga.h"
#include "cli.h"
#include "png.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

PngImage decode(const TempDir &d, const std::string &png) { return png_decode(d.p.string(), png); }

// Row 1, column 0 gives 0x010307 and row 0, column 1 gives 0x1F0B05, so a picture with rows and
// columns swapped does not match. The mask keeps the colour to the 24 bits a shot stores.
uint32_t pattern(int row, int col, uint32_t seed)
{
    return (static_cast<uint32_t>(row) * 0x010307u + static_cast<uint32_t>(col) * 0x1F0B05u + seed) & 0xFFFFFF;
}

// Both rows of a line pair are filled, with different colours, so a writer that takes the wrong
// field fails the comparison.
void fill(uint32_t seed, uint8_t field)
{
    for (int r = 0; r < FRAME_HEIGHT; r++)
        for (int c = 0; c < FRAME_WIDTH; c++) machine.frame[r][c] = pattern(r, c, seed);
    machine.denise.capture_field = field;
}

// A shot pixel (column c, row r) comes from lores position rect.x + c and
// frame line rect.y + r: frame row 2 * line + field, column 2 * position;
// black outside the frame picture.
Bytes expected(const SdlRect &rect, uint32_t seed, int field)
{
    Bytes b;
    for (int r = 0; r < rect.h; r++)
        for (int c = 0; c < rect.w; c++) {
            // For the rectangle {9, 15, 320, 262} and field 1 the first pixel comes from row 2 *
            // 15 + 1 = 31, column 2 * 9 = 18.
            int row = 2 * (rect.y + r) + field, col = 2 * (rect.x + c);
            // pattern gives a colour for any position, so the bounds have to be tested here. The
            // case of 16,384 lines asks for rows up to 2 * 16,383 + 1 = 32,767.
            uint32_t v = row < FRAME_HEIGHT && col < FRAME_WIDTH ? pattern(row, col, seed) : 0;
            // Red, green, blue, the byte order of an 8-bit RGB PNG.
            b.insert(b.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
    return b;
}

TEST(Png, WrittenImagesReadBackWithZlib)
{
    struct Case {
        SdlRect rect;
        uint8_t field;
        // The stored deflate blocks as "last flag:length", with 65,535 bytes as the most a block
        // can hold. A line takes 3 * w + 1 bytes, one of them the PNG filter byte. The first case
        // has 256 * 961 = 246,016 bytes: three full blocks and a last one of 49,411.
        const char *blocks;
    } cases[] = {
        {{0, 17, 320, 256}, 0, "0:65535,0:65535,0:65535,1:49411"},             // a script shot
        {{9, 15, 320, 262}, 1, "0:65535,0:65535,0:65535,1:55177"},             // this game's view, odd field
        {{0, 0, 335, 288}, 1, "0:65535,0:65535,0:65535,0:65535,1:27588"},      // the whole picture, the limit
        {{5, 20, 1, 1}, 0, "1:4"},                                             // one pixel
        {{0, 0, 28, 771}, 0, "1:65535"},                                       // exactly one full block
        {{334, 0, 1, 16384}, 1, "0:65535,1:1"},                                // one byte more
    };
    TempDir d;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h);
        // The seed comes from the size, 320 * 7 + 256 = 2,496 in the first case, and differs
        // between the cases. As they share one file name, a picture left over from the case before
        // would not pass. The call to expected below must use the same seed.
        fill(static_cast<uint32_t>(c.rect.w * 7 + c.rect.h), c.field);
        std::string png = d.at("shot.png");
        ASSERT_EQ(sdl_png_write(png.c_str(), &machine, &c.rect), 0);
        PngImage r = decode(d, png);
        // After width and height come the other IHDR fields, 8 bits per sample and colour type 2
        // (RGB) first, then the two zlib header bytes.
        EXPECT_EQ(r.summary, "IHDR,IDAT,IEND " + std::to_string(c.rect.w) + " " + std::to_string(c.rect.h) +
                                 " 8 2 0 0 0 7801 " + c.blocks + "\n");
        EXPECT_TRUE(r.rgb == expected(c.rect, static_cast<uint32_t>(c.rect.w * 7 + c.rect.h), c.field));
    }
}

// The refusal has to come before the file is replaced: the older contents must still be there
// after each call.
TEST(Png, RectanglesTheBuffersCannotHoldAreRefused)
{
    TempDir d;
    std::string png = d.at("old.png");
    put_file(png, "older shot");
    // 336 and 289 are one more than the largest picture, 335 x 288. The limit is not on the height
    // alone, since 1 x 16,384 is written above. The 0x7FFFFFFF sides would overflow a size worked
    // out in 32 bits: 4 * 0x7FFFFFFF wraps to -4, which is below any limit.
    const SdlRect bad[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, -1, 10}, {0, 0, 10, -5},
                           {0, 0, 336, 288}, {0, 0, 335, 289}, {0, 0, 0x7FFFFFFF, 1}, {0, 0, 1, 0x7FFFFFFF}};
    for (const SdlRect &rect : bad) {
        SCOPED_TRACE(testing::Message() << rect.w << "x" << rect.h);
        EXPECT_EQ(sdl_png_write(png.c_str(), &machine, &rect), -1);
        Bytes b = file_bytes(png);
        EXPECT_EQ(std::string(b.begin(), b.end()), "older shot");
    }
}

// The number of distinct colours in the script's 320 x 256 capture area.
int colours()
{
    std::set<uint32_t> seen;
    // Row 34 is 2 * 17, the first line of sdl_capture, and the field picks the row of the pair, as
    // the shot does.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) seen.insert(machine.frame[34 + 2 * y + machine.denise.capture_field][2 * x]);
    return static_cast<int>(seen.size());
}

// Bands 100 frame columns wide. The capture area reads columns 0 to 638, so it meets bands 0 to 6
// and colours() returns 7.
void stripes(uint32_t base)
{
    for (int r = 0; r < FRAME_HEIGHT; r++)
        for (int c = 0; c < FRAME_WIDTH; c++) machine.frame[r][c] = base + static_cast<uint32_t>(c / 100);
    machine.denise.capture_field = 0;
}

TEST(Png, ShotWritesAndOverwritesTheNamedFile)
{
    TempDir d;
    RunOptions o{};
    // Nothing in this test creates the shots folder, so the first shot has to make it.
    std::snprintf(o.shot_dir, sizeof o.shot_dir, "%s", d.at("shots").c_str());
    std::string path = d.at("shots") + "/frame-000042.png";
    machine.frame_count = 42;
    char name[SDL_SHOT_NAME_MAX];
    sdl_shot_name(name, sizeof name, machine.frame_count);
    // The first pass creates the file and the second replaces it. The two bases give different
    // pictures, so a file that was not overwritten fails the comparison.
    for (uint32_t base : {0x102030u, 0xA0B0C0u}) {
        SCOPED_TRACE(base);
        stripes(base);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(sdl_shot(&o, name, &sdl_capture), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "shot " + path + " (frame 42, " + std::to_string(colours()) + " colours)\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        PngImage r = decode(d, path);
        ASSERT_FALSE(r.rgb.empty()) << r.summary;
        Bytes want;  // pixel column c is frame column 2c
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 320; x++) {
                // Shot column 50 is frame column 100, where the second band starts, so a band is
                // 50 pixels wide in the PNG.
                uint32_t v = base + static_cast<uint32_t>(2 * x / 100);
                want.insert(want.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
            }
        EXPECT_TRUE(r.rgb == want);
        // The temporary file must be gone once the shot is in place.
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

TEST(Png, ShotFailuresNameThePath)
{
    TempDir d;
    // A plain file stands where a parent folder is needed, so "file/shots" cannot be created,
    // whatever rights the test runs with.
    put_file(d.at("file"), "");
    RunOptions o{};
    std::snprintf(o.shot_dir, sizeof o.shot_dir, "%s", d.at("file/shots").c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_shot(&o, "a", &sdl_capture), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + d.at("file/shots") + "/a.png\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A path of more than 1,279 characters is refused by name, though its
    // folder exists. (A path of exactly 1,279 cannot be written on Linux:
    // its file name would be longer than a name may be.)
    std::string dir = d.p.string();
    while (dir.size() + 201 <= SDL_PATH_MAX - 1) dir += "/" + std::string(200, 'd');
    // The slash and the filler bring the path to SDL_PATH_MAX - 1 characters. It is built from
    // several folders because Linux limits a single name to 255 bytes.
    dir += "/" + std::string(SDL_PATH_MAX - 2 - dir.size(), 'd');
    ASSERT_EQ(dir.size(), size_t(SDL_PATH_MAX - 1));
    fs::create_directories(dir);
    std::snprintf(o.shot_dir, sizeof o.shot_dir, "%s", dir.c_str());
    // Folder, slash, name and ".png" add up to 1,280 characters, one more than is accepted: the 5
    // stands for the slash and the extension.
    std::string name(1280 - dir.size() - 5, 'n');
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_shot(&o, name.c_str(), &sdl_capture), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + dir + "/" + name + ".png\n");

    // A script's name stays inside the shot folder.
    fs::create_directories(d.at("shots/sub"));
    std::snprintf(o.shot_dir, sizeof o.shot_dir, "%s", d.at("shots").c_str());
    // The sub folder exists, so "sub/x" can fail only for its slash. The backslash is refused on
    // Linux too, where it is an ordinary character in a name.
    for (const char *escape : {"../out", "sub/x", "..\\out"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(sdl_shot(&o, escape, &sdl_capture), -1) << escape;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), d.at("shots").insert(0, "cannot write ") + "/" + escape + ".png\n");
    }
    EXPECT_FALSE(fs::exists(d.at("out.png")));
    EXPECT_FALSE(fs::exists(d.at("shots/sub/x.png")));
}

// The number is padded to six digits and longer ones are written in full. The largest 32-bit frame
// gives 16 characters, which with the closing zero must fit in SDL_SHOT_NAME_MAX.
TEST(Png, FrameNames)
{
    const struct {
        uint32_t frame;
        const char *name;
    } cases[] = {{0, "frame-000000"}, {42, "frame-000042"}, {1234567, "frame-1234567"},
                 {4294967295u, "frame-4294967295"}};
    for (const auto &c : cases) {
        char name[SDL_SHOT_NAME_MAX];
        sdl_shot_name(name, sizeof name, c.frame);
        EXPECT_STREQ(name, c.name);
    }
}

// colours() and the shot test above use this rectangle as plain numbers (row 34, 320 x 256), so a
// change here has to be made there too.
TEST(Png, ScriptCaptureRectangle)
{
    EXPECT_EQ(sdl_capture.x, 0);
    EXPECT_EQ(sdl_capture.y, 17);
    EXPECT_EQ(sdl_capture.w, 320);
    EXPECT_EQ(sdl_capture.h, 256);
}

}  // namespace
