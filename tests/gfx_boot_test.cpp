// graphics.library end to end: the graphics guests (tests/guest/hle_gfx_*.s)
// as the command a self-made boot disk's Startup-Sequence runs, in the real
// program, headless, under a script that takes a screenshot. The screenshot
// must show what the guest's own bitmaps and palettes say, read back from
// the chip-RAM dump; a refused display mode ends the run with its message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adf_builder.h"
#include "gfx_picture.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using namespace gfx_picture;

const std::string GUESTS = GUEST_DIR;

uint32_t be32(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// A guest command with its description table replaced. The table's place is
// the long after the program's first BRA.W, as an offset into its one code
// hunk (HUNK_HEADER: no names, table size, first and last hunk, the sizes;
// then HUNK_CODE and its size).
std::vector<uint8_t> with_views(std::vector<uint8_t> hunk, const std::vector<Desc> &views)
{
    EXPECT_EQ(be32(hunk, 0), 0x3F3u);
    const size_t hunks = be32(hunk, 12) - be32(hunk, 16) + 1;
    const size_t code = 20 + 4 * hunks + 8;
    EXPECT_EQ(be32(hunk, code - 8) & 0x3FFFFFFF, 0x3E9u);
    const size_t at = code + be32(hunk, code + 4);
    const std::vector<uint8_t> bytes = table(views);
    EXPECT_LE(at + bytes.size(), hunk.size());
    std::copy(bytes.begin(), bytes.end(), hunk.begin() + (long)at);
    return hunk;
}

struct Outcome {
    int code = -1;
    std::string out, err;
    std::vector<uint8_t> chip;
    Picture shot;

    uint8_t at(uint32_t address) const { return address < chip.size() ? chip[address] : 0; }
    uint32_t long_at(uint32_t address) const
    {
        return (uint32_t)at(address) << 24 | (uint32_t)at(address + 1) << 16 | (uint32_t)at(address + 2) << 8 |
               at(address + 3);
    }
};

// Boots TW1, whose Startup-Sequence runs `show`, with an empty TW2 in DF1,
// for at most 400 frames under `script`.
Outcome boot_show(const std::vector<uint8_t> &show, const std::string &script)
{
    TempDir d;
    AdfBuilder b;
    const std::vector<uint8_t> boot = file_bytes(GUESTS + "/gfx_boot_bootblock.bb");
    const std::string sequence = "Show\n";
    EXPECT_EQ(adf_init(&b, "TW1", false), 0);
    EXPECT_EQ(adf_set_boot_block(&b, boot.data(), boot.size()), 0) << adf_error(&b);
    EXPECT_EQ(adf_add_file(&b, "c/Show", show.data(), show.size()), 0) << adf_error(&b);
    EXPECT_EQ(adf_add_file(&b, "s/Startup-Sequence", reinterpret_cast<const uint8_t *>(sequence.data()),
                           sequence.size()),
              0);
    EXPECT_TRUE(write_file(d.at("TW1.adf"), b.image.data(), b.image.size()));
    AdfBuilder empty;
    EXPECT_EQ(adf_init(&empty, "TW2", false), 0);
    EXPECT_TRUE(write_file(d.at("TW2.adf"), empty.image.data(), empty.image.size()));
    EXPECT_TRUE(write_file(d.at("s.txt"), script.data(), script.size()));

    const std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --frames 400 --pref '" + d.at("pref") +
                            "' --script '" + d.at("s.txt") + "' --dump '" + d.at("chip.bin") + "' '" +
                            d.at("TW1.adf") + "' '" + d.at("TW2.adf") + "' >'" + d.at("out") + "' 2>'" +
                            d.at("err") + "' </dev/null";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = file_text(d.at("out"));
    r.err = file_text(d.at("err"));
    r.chip = file_bytes(d.at("chip.bin"));
    const std::string png = d.at("pref/shots/a.png");
    if (!file_bytes(png).empty()) {
        PngImage image = png_decode(d.p.string(), png);
        EXPECT_EQ(image.rgb.size(), 320u * 256 * 3) << image.summary;
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
            r.shot.push_back((uint32_t)image.rgb[i] << 16 | (uint32_t)image.rgb[i + 1] << 8 | image.rgb[i + 2]);
    }
    return r;
}

TEST(GfxBoot, ScreenshotsShowTheGuestsBitmaps)
{
    const std::vector<uint8_t> display = file_bytes(GUESTS + "/gfx_boot_display.hunk");
    const std::vector<uint8_t> ucop = file_bytes(GUESTS + "/gfx_boot_ucop.hunk");
    ASSERT_FALSE(display.empty());
    ASSERT_FALSE(ucop.empty());
    struct Case {
        const char *what;
        std::vector<uint8_t> show;
        std::vector<RegChange> changes;
    } cases[] = {
        {"five planes through MakeVPort, MrgCop and LoadView", display, {}},
        {"two ViewPorts stacked", with_views(display, stacked()), {}},
        {"extra-half-brite", with_views(display, halfbrite()), {}},
        {"a user copper list", ucop, ucop_changes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Outcome r = boot_show(c.show, "wait 150\nshot a\n");
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.long_at(R_ALLOCABS), RES);
        EXPECT_EQ(r.long_at(R_READY), 1u);
        EXPECT_GE(r.long_at(R_FRAMES), 2u) << "the View has not been shown for a whole frame";
        expect_same(r.shot, expected([&](uint32_t a) { return r.at(a); }, c.changes));
    }
}

TEST(GfxBoot, RefusedModesEndTheRunWithTheirMessage)
{
    const std::vector<uint8_t> display = file_bytes(GUESTS + "/gfx_boot_display.hunk");
    for (const Refusal &c : refused_modes) {
        SCOPED_TRACE(c.message);
        Outcome r = boot_show(with_views(display, with_modes(c.modes, c.depth)), "wait 150\n");
        EXPECT_EQ(r.code, 1);
        const size_t at = r.err.find(std::string("fatal: ") + c.message + "\n");
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("fatal: "), at) << "one fatal report\n" << r.err;
    }
}

}  // namespace
