// Disk images: containers unpacked, images identified into the game's roles,
// release sets kept apart, bad archives refused without being inflated whole.
#include <gtest/gtest.h>
#include <zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adf_builder.h"
#include "amiga.h"
#include "disks.h"
#include "hle_disk.h"
#include "image.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Builds an image in memory with one file, "f". The volume name decides which disk the image is
// taken for, while the file text changes only its CRC. So adf("TW1") and adf("TW1", "other") are
// two different dumps of Disk 1. The checks are EXPECT because the fatal ASSERT forms cannot be
// used in a function that returns a value.
Bytes adf(const char *volume, const char *file_text = "x")
{
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, volume, false), 0) << adf_error(&b);
    EXPECT_EQ(adf_add_file(&b, "f", reinterpret_cast<const uint8_t *>(file_text), std::strlen(file_text)), 0);
    return b.image;
}

// The dump tables are filled from this at run time, so their rows match the built images without
// fixed checksums in the source.
uint32_t crc(const Bytes &b) { return static_cast<uint32_t>(::crc32(0, b.data(), static_cast<uInt>(b.size()))); }

// RememberedPaths deletes the settings file and then compares with "", so an absent file has to
// read as empty here.
std::string text_of(const std::string &path)
{
    Bytes b = file_bytes(path);
    return std::string(b.begin(), b.end());
}

// Gzip through zlib's file API.
Bytes gzip(const Bytes &data, const TempDir &d)
{
    std::string path = d.at("tmp.gz");
    gzFile g = gzopen(path.c_str(), "wb9");
    EXPECT_EQ(gzwrite(g, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    // Closing flushes the last compressed block and writes the 8-byte trailer, CRC-32 and then
    // length. The file must not be read back before this, and several tests edit that trailer.
    gzclose(g);
    Bytes b = file_bytes(path);
    std::remove(path.c_str());
    return b;
}

// A ZIP through libzip's writing API (members deflated).
Bytes zip(const std::vector<std::pair<std::string, Bytes>> &members, const TempDir &d)
{
    std::string path = d.at("tmp.zip");
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto &m : members) {
        // A name ending in a slash becomes a folder entry and its bytes are ignored, which is why
        // callers pass {} for it.
        if (!m.first.empty() && m.first.back() == '/') {
            zip_dir_add(z, m.first.c_str(), 0);
            continue;
        }
        // With the last argument 0, libzip neither copies nor frees the buffer, and it reads it
        // only in zip_close. The member bytes must therefore outlive the loop, so the loop takes
        // references; a copy per pass would be gone by then.
        zip_source_t *s = zip_source_buffer(z, m.second.data(), m.second.size(), 0);
        EXPECT_GE(zip_file_add(z, m.first.c_str(), s, 0), 0);
    }
    // Nothing is written to the path until this call, so the file can only be read back
    // afterwards.
    EXPECT_EQ(zip_close(z), 0);
    Bytes b = file_bytes(path);
    std::remove(path.c_str());
    return b;
}

// The report callback carries no user pointer, so its results go to a global. Tests clear it
// before each case, otherwise the comparison would include the lines of the case before.
std::vector<std::pair<int, std::string>> reports;
void collect(int error, const char *text) { reports.emplace_back(error, text); }

using Reports = std::vector<std::pair<int, std::string>>;

// Stores a value lowest byte first, as the gzip trailer holds its length. For example 901119 is
// 0x000DBFFF and is written as FF BF 0D 00.
void le32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives each test its own folder and the real game definition with no dump table, so a recognised
// image is reported as an unknown dump. The roles are global state. Tests that need another
// definition or table release them and start again, and TearDown releases whatever is left.
class Disks : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override
    {
        reports.clear();
        ASSERT_EQ(sdl_disks_init_game(&game_def, nullptr, 0, dir.at("").c_str()), 0);
    }
    void TearDown() override { sdl_disks_release(); }
    // Writes the bytes under the given name and offers that file, so the extension in the name
    // selects how it is unpacked. Mode 0 is a disk given at start-up and mode 1 a remembered path,
    // for which conflicts are not errors. The result is the number of images taken.
    int offer(const std::string &name, const Bytes &b, int mode = 0)
    {
        put_file(dir.at(name), b);
        return sdl_disks_offer(dir.at(name).c_str(), mode, collect);
    }
};

TEST_F(Disks, ContainersFillTheirRoles)
{
    Bytes tw1 = adf("TW1"), tw2 = adf("TW2");
    struct Case {
        const char *file;
        Bytes bytes;
        int taken;
        Reports expect;
        int role;  // the first role filled, and its image
        const Bytes *image;
    } cases[] = {
        {"a.adf", tw1, 1, {{0, "a.adf: Disk 1, unknown dump"}}, 0, &tw1},
        {"A.ADZ", gzip(tw1, dir), 1, {{0, "A.ADZ: Disk 1, unknown dump"}}, 0, &tw1},
        {"a.gz", gzip(tw2, dir), 1, {{0, "a.gz: Disk 2, unknown dump"}}, 1, &tw2},
        {"both.zip",
         zip({{"disks/", {}}, {"disks/tw1.adf", tw1}, {"readme.txt", {1, 2}}, {"disks/tw2.adz", gzip(tw2, dir)}}, dir),
         2,
         {{0, "both.zip:disks/tw1.adf: Disk 1, unknown dump"}, {0, "both.zip:disks/tw2.adz: Disk 2, unknown dump"}},
         0,
         &tw1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts with empty roles. Otherwise A.ADZ would meet the Disk 1 that a.adf had
        // just filled, and its result would depend on the order of the table.
        sdl_disks_release();
        ASSERT_EQ(sdl_disks_init_game(&game_def, nullptr, 0, dir.at("").c_str()), 0);
        reports.clear();
        EXPECT_EQ(offer(c.file, c.bytes), c.taken);
        EXPECT_EQ(reports, c.expect);
        ASSERT_NE(sdl_roles[c.role].data, nullptr);
        EXPECT_EQ(0, std::memcmp(sdl_roles[c.role].data, c.image->data(), c.image->size()));
        EXPECT_EQ(sdl_roles[c.role].quality, 1);
        // The path is the file on disk, even for a ZIP member. Only the name carries the member,
        // as checked for Disk 2 below.
        EXPECT_EQ(std::string(sdl_roles[c.role].path), dir.at(c.file));
    }
    // The ZIP filled both roles of the basic boot.
    EXPECT_TRUE(sdl_disks_ready());
    EXPECT_EQ(0, std::memcmp(sdl_roles[1].data, tw2.data(), tw2.size()));
    EXPECT_EQ(std::string(sdl_roles[1].name), "both.zip:disks/tw2.adz");
}

TEST_F(Disks, RelativePathsJoinTheCurrentFolder)
{
    put_file(dir.at("rel.adf"), adf("TW1"));
    fs::path was = fs::current_path();
    fs::current_path(dir.p);
    // This is EXPECT and not ASSERT so that a failure still reaches the line that restores the
    // current folder, which the whole process shares.
    EXPECT_EQ(sdl_disks_offer("rel.adf", 0, collect), 1);
    fs::current_path(was);
    EXPECT_EQ(std::string(sdl_roles[0].path), dir.at("rel.adf"));
    EXPECT_EQ(reports, (Reports{{0, "rel.adf: Disk 1, unknown dump"}}));
}

TEST_F(Disks, BootDrivesAndMissing)
{
    char buf[64];
    int32_t drives[4];
    sdl_disks_missing(buf, sizeof buf);
    EXPECT_STREQ(buf, "Disk 1, Disk 2");
    EXPECT_FALSE(sdl_disks_ready());
    offer("2.adf", adf("TW2"));
    sdl_disks_missing(buf, sizeof buf);
    EXPECT_STREQ(buf, "Disk 1");
    offer("1.adf", adf("TW1"));
    sdl_disks_missing(buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(sdl_disks_ready());
    sdl_disks_boot_drives(drives);
    // Only Disk 1 and Disk 2 are needed to boot. DF2 and DF3 stay at -1, empty, until images for
    // Disk 3 and Disk 4 arrive, and having none does not make the game unready.
    EXPECT_EQ(std::vector<int32_t>(drives, drives + 4), (std::vector<int32_t>{0, 1, -1, -1}));
    offer("3.adf", adf("TW3"));
    offer("4.adf", adf("TW4"));
    sdl_disks_boot_drives(drives);
    EXPECT_EQ(std::vector<int32_t>(drives, drives + 4), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Disks, BadFilesAreReportedAndLeftAlone)
{
    Bytes tw1 = adf("TW1");
    Bytes gz = gzip(tw1, dir);
    Bytes gz_corrupt = gz;
    gz_corrupt[gz.size() / 2] ^= 0x55;
    // The kept trailer still gives the length as 901120, so the length alone cannot give this file
    // away. The early end has to be noticed while inflating.
    Bytes gz_cut(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    gz_cut.insert(gz_cut.end(), gz.end() - 8, gz.end());  // the trailer kept: the data ends early
    Bytes gz_size = gz;
    // Only the length field changes, to one byte less than an image. The expected report is then
    // about the size and not about an unreadable stream.
    le32(gz_size, gz.size() - 4, 901119);
    Bytes gz_trailing = gz;
    // A second copy of the trailer goes in before the last one. The file still ends in a length of
    // 901120, but eight bytes now follow the finished gzip member.
    gz_trailing.insert(gz_trailing.end() - 8, gz.end() - 8, gz.end());  // bytes after the member
    Bytes zip_ok = zip({{"tw1.adf", tw1}}, dir);
    // A ZIP without a comment ends in a 22-byte end record. Cutting 30 bytes removes it entirely,
    // so libzip does not recognise the file as an archive.
    Bytes zip_cut(zip_ok.begin(), zip_ok.end() - 30);
    Bytes zip_corrupt = zip_ok;
    // The middle of the file lies in the member's compressed data and not in the directory at the
    // end. The archive opens, and the damage shows only when the member is read.
    zip_corrupt[zip_ok.size() / 2] ^= 0x55;
    // One 512-byte sector short: 1760 sectors make 901120 bytes, and this image has 900608.
    Bytes tw1_wrong_size(tw1.begin(), tw1.end() - 512);
    // A gzip header takes 10 bytes and the trailer 8, so 17 bytes cannot hold both. The tiny.gz
    // case cuts a real stream to the same length.
    Bytes tiny(17, 0);
    std::vector<std::pair<std::string, Bytes>> many;
    // Seventeen images are one over the limit of 16. Each is a single byte long, yet the only
    // report expected is the one about the count, so the archive is refused as a whole before its
    // members are judged one by one.
    for (int i = 0; i < 17; i++) many.push_back({"d" + std::to_string(i) + ".adf", {1}});
    struct Case {
        const char *file;
        Bytes bytes;
        Reports expect;
    } cases[] = {
        {"short.adf", tw1_wrong_size, {{1, "short.adf: not an 880 KB double-density ADF"}}},
        {"c.adz", gz_corrupt, {{1, "c.adz: not a readable gzip stream"}}},
        {"t.adz", gz_cut, {{1, "t.adz: not a readable gzip stream"}}},
        {"tiny.gz", Bytes(gz.begin(), gz.begin() + 17), {{1, "tiny.gz: not a readable gzip stream"}}},
        {"size.gz", gz_size, {{1, "size.gz: not an 880 KB double-density ADF"}}},
        {"two.gz", gz_trailing, {{1, "two.gz: not a readable gzip stream"}}},
        {"plain.gz", tw1, {{1, "plain.gz: not a readable gzip stream"}}},
        {"cut.zip", zip_cut, {{1, "cut.zip: not a readable ZIP (Not a zip archive)"}}},
        {"bad.zip", zip_corrupt, {{1, "bad.zip:tw1.adf: not a readable ZIP member (CRC error)"}}},
        {"many.zip", zip(many, dir), {{1, "many.zip: more than 16 images"}}},
        {"none.zip", zip({{"a/", {}}, {"a.txt", {1}}}, dir), {{1, "none.zip: holds no .adf, .adz or .gz"}}},
        {"s.zip", zip({{"s.adf", tw1_wrong_size}}, dir), {{1, "s.zip:s.adf: not an 880 KB double-density ADF"}}},
        {"x.dms", tw1, {{1, "x.dms: not an ADF, ADZ, GZ or ZIP"}}},
        {"tiny.adf", tiny, {{1, "tiny.adf: not an 880 KB double-density ADF"}}},
        {"other.adf", adf("TW5"), {{1, "other.adf: not a disk of Tiltworks AGA"}}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.file);
        reports.clear();
        EXPECT_EQ(offer(c.file, c.bytes), 0);
        EXPECT_EQ(reports, c.expect);
        EXPECT_EQ(file_bytes(dir.at(c.file)), c.bytes);  // the user's file is untouched
    }
    reports.clear();
    EXPECT_EQ(sdl_disks_offer(dir.at("absent.adf").c_str(), 0, collect), 0);
    EXPECT_EQ(reports, (Reports{{1, "cannot read " + dir.at("absent.adf")}}));
    reports.clear();
    EXPECT_EQ(sdl_disks_offer(dir.at("").c_str(), 0, collect), 0);  // a folder
    EXPECT_EQ(reports, (Reports{{1, "cannot read " + dir.at("")}}));
    reports.clear();
    std::string long_path(1100, 'a');
    EXPECT_EQ(sdl_disks_offer(long_path.c_str(), 0, collect), 0);
    // The report quotes only the first 200 characters of the 1100-character path.
    EXPECT_EQ(reports, (Reports{{1, std::string(200, 'a') + ": path too long"}}));
    // After every refusal above no role may hold an image, not even in part.
    for (int r = 0; r < 4; r++) EXPECT_EQ(sdl_roles[r].data, nullptr);
}

TEST_F(Disks, BombsStopAtOneBytePastAnImage)
{
    Bytes zeros(4 << 20, 0);  // 4 MB of zeros: a few KB compressed
    Bytes gz = gzip(zeros, dir);
    Bytes gz_forged = gz;
    le32(gz_forged, gz.size() - 4, 901120);  // the trailer claims an image
    Bytes zip_gz = zip({{"bomb.gz", zeros}}, dir);      // a "gzip" member of 4 MB
    Bytes zip_adf = zip({{"bomb.adf", zeros}}, dir);    // an ADF member of 4 MB
    // Checks the bombs themselves: if the 4 MB did not shrink to under 10000 bytes, the cases
    // would no longer show a small file growing large.
    ASSERT_LT(gz.size(), 10000u);
    ASSERT_LT(zip_gz.size(), 10000u);
    struct Case {
        const char *file;
        Bytes bytes;
        // The most bytes that may be inflated before the refusal. It is 0 where the gzip trailer
        // or the ZIP directory already declares 4194304 bytes, which no image has. It is 901121
        // where reading has to start: one byte past 901120 is enough to prove the data too long.
        uint64_t max_inflated;
        Reports expect;
    } cases[] = {
        {"b.gz", gz, 0, {{1, "b.gz: not an 880 KB double-density ADF"}}},
        {"f.gz", gz_forged, 901121, {{1, "f.gz: not a readable gzip stream"}}},
        {"g.zip", zip_gz, 901121, {{1, "g.zip:bomb.gz: not a readable ZIP member (Zip archive inconsistent)"}}},
        {"a.zip", zip_adf, 0, {{1, "a.zip:bomb.adf: not an 880 KB double-density ADF"}}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.file);
        reports.clear();
        // The counter runs on through the whole process, so each case measures the difference and
        // not the value itself.
        uint64_t before = sdl_image_inflated;
        EXPECT_EQ(offer(c.file, c.bytes), 0);
        EXPECT_EQ(reports, c.expect);
        EXPECT_LE(sdl_image_inflated - before, c.max_inflated);
    }
}

// A dump table made for the test: the CRC-32 (zlib's) of images built here.
TEST_F(Disks, DumpTableAndReleaseSets)
{
    Bytes tw1 = adf("TW1"), tw1b = adf("TW1", "other"), tw2 = adf("TW2"), tw2m = adf("TW2", "mlt");
    Bytes tw3 = adf("TW3"), tw4 = adf("TW4");
    const GameDump *launcher = nullptr;
    // Takes a refused row from the real dump table; with no break, the last one wins. Its role,
    // set, kind and name are reused below with the CRC of an image built here, so the expected
    // message follows the real table if that row is reworded.
    for (uint32_t i = 0; i < sdl_dump_count; i++)
        if (sdl_dumps[i].kind == GAME_DUMP_REFUSED) launcher = &sdl_dumps[i];
    ASSERT_NE(launcher, nullptr);
    // Two rows per disk give a verified and a known dump of Disk 1, and two versions of Disk 2
    // from different sets. The last row names a role the game does not have, which must turn into
    // an error and not into a match.
    const GameDump table[] = {
        {crc(tw1), "disk1", "four", GAME_DUMP_VERIFIED, "One (four)"},
        {crc(tw1b), "disk1", "four", GAME_DUMP_KNOWN, "One b (four)"},
        {crc(tw2), "disk2", "four", GAME_DUMP_KNOWN, "Two (four)"},
        {crc(tw2m), "disk2", "mlt", GAME_DUMP_VERIFIED, "Two (mlt)"},
        {crc(tw3), launcher->role, launcher->set, launcher->kind, launcher->name},
        {crc(tw4), "save", nullptr, GAME_DUMP_KNOWN, "Nope"},
    };
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&game_def, table, std::size(table), dir.at("").c_str()), 0);

    // Identification alone.
    struct Ident {
        const Bytes *image;
        // Quality ranks the match: 3 for a verified dump, 2 for a known one, 1 for an image that
        // is not in the table. A refused image has role -1 and quality 0, with the reason in the
        // error text, which is empty otherwise.
        int role, quality;
        const char *name, *set, *error;
    } idents[] = {
        {&tw1, 0, 3, "One (four)", "four", ""},
        {&tw1b, 0, 2, "One b (four)", "four", ""},
        {&tw2m, 1, 3, "Two (mlt)", "mlt", ""},
        {&tw3, -1, 0, nullptr, nullptr, launcher->name},
        {&tw4, -1, 0, nullptr, nullptr, "dumps.txt names save, which is not a read-only role of Tiltworks AGA"},
    };
    for (const Ident &c : idents) {
        SdlIdent r;
        // Works on the image bytes and fills only the result, so no role is taken before the steps
        // below.
        sdl_image_identify_in(&game_def, table, std::size(table), c.image->data(), &r);
        EXPECT_EQ(r.role, c.role);
        EXPECT_EQ(r.quality, c.quality);
        EXPECT_EQ(r.dump_name, c.name);
        EXPECT_EQ(r.set, c.set);
        EXPECT_STREQ(r.error, c.error);
    }

    // Offering, in order, at start-up.
    struct Step {
        const char *file;
        const Bytes *bytes;
        // The mode changes how a conflict is told, not how it is decided. The same image is an
        // error in mode 0 (mlt.adf) and plain information in mode 1 (mlt2.adf).
        int mode, taken;
        Reports expect;
    } steps[] = {
        {"one.adf", &tw1, 0, 1, {{0, "one.adf: Disk 1, verified dump"}}},
        {"oneb.adf", &tw1b, 0, 0, {{0, "oneb.adf: ignored, Disk 1 already has a verified dump"}}},
        {"mlt.adf", &tw2m, 0, 0, {{1, "mlt.adf: refused, it does not go with Disk 1, One (four)"}}},
        {"mlt2.adf", &tw2m, 1, 0, {{0, "mlt2.adf: not used, it does not go with Disk 1, One (four)"}}},
        {"launcher.adf", &tw3, 0, 0, {{1, std::string("launcher.adf: ") + launcher->name}}},
        {"two.adf", &tw2, 0, 1, {{0, "two.adf: Disk 2, known dump"}}},
        {"two_again.adf", &tw2, 1, 0, {}},  // remembered path, role filled: silent
    };
    // The roles carry over from step to step, so the order matters. The first disk settles the set
    // as "four"; that is why the verified Disk 2 of set "mlt" is turned away and the merely known
    // one of "four" is taken later. The set counts before the quality.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.file);
        reports.clear();
        EXPECT_EQ(offer(s.file, *s.bytes, s.mode), s.taken);
        EXPECT_EQ(reports, s.expect);
    }
    EXPECT_STREQ(sdl_roles[0].name, "One (four)");
    EXPECT_STREQ(sdl_roles[0].set, "four");
    EXPECT_EQ(sdl_roles[0].quality, 3);
    EXPECT_EQ(std::string(sdl_roles[0].path), dir.at("one.adf"));
    EXPECT_EQ(0, std::memcmp(sdl_roles[1].data, tw2.data(), tw2.size()));
}

// The third value marks a kept role: a writable disk that the program stores itself, in the
// preference folder, under the role's id, here save.adf.
const GameDisk kept_disks[] = {
    {"game", "Game", 0, tiltworksaga_identify_disk1},
    {"save", "Save disk", 1, tiltworksaga_identify_disk2},
};

// Copies the real definition and replaces its disks and drives with two roles in DF0 and DF1. The
// parameters let a test make it invalid: a count of 5 or 0 is out of range, and a role in DF3 with
// only two drives is beyond the count.
GameDef kept_def(uint32_t drive_count, int32_t d3)
{
    GameDef def = game_def;
    def.disks = kept_disks;
    def.disk_count = 2;
    def.drives[0] = 0;
    def.drives[1] = 1;
    def.drives[2] = -1;
    def.drives[3] = d3;
    def.drives_optional = nullptr;
    def.drive_count = drive_count;
    return def;
}

TEST_F(Disks, KeptRoles)
{
    GameDef def = kept_def(2, -1);
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&def, nullptr, 0, dir.at("").c_str()), 0);
    ASSERT_NE(sdl_roles[1].data, nullptr);  // always present, blank
    // With no save.adf in the folder the kept disk starts as 901120 zero bytes, so it is never
    // listed among the missing disks.
    EXPECT_EQ(Bytes(sdl_roles[1].data, sdl_roles[1].data + 901120), Bytes(901120, 0));
    EXPECT_EQ(std::string(sdl_roles[1].path), dir.at("save.adf"));
    char buf[32];
    sdl_disks_missing(buf, sizeof buf);
    EXPECT_STREQ(buf, "Game");
    // A TW2 image would pass the kept role's content test; kept roles are never identified.
    reports.clear();
    EXPECT_EQ(offer("tw2.adf", adf("TW2")), 0);
    EXPECT_EQ(reports, (Reports{{1, "tw2.adf: not a disk of Tiltworks AGA"}}));

    Bytes saved(901120, 0xA5);
    put_file(dir.at("save.adf"), saved);
    // Starting again now finds save.adf, so its content replaces the blank image.
    ASSERT_EQ(sdl_disks_init_game(&def, nullptr, 0, dir.at("").c_str()), 0);
    EXPECT_EQ(Bytes(sdl_roles[1].data, sdl_roles[1].data + 901120), saved);

    // Each row breaks one thing. The first three come with a valid save, so the definition is the
    // only possible cause; the last two have a valid definition and a save of the wrong size, one
    // byte too long or far too short.
    struct Bad {
        GameDef def;
        Bytes save;
        std::string err;
    } bad[] = {
        {kept_def(5, -1), saved, "game_def.drive_count 5 is not 1-4\n"},
        {kept_def(0, -1), saved, "game_def.drive_count 0 is not 1-4\n"},
        {kept_def(2, 0), saved, "game_def.drives[3] is beyond drive_count 2\n"},
        {kept_def(2, -1), Bytes(901121, 0), dir.at("save.adf") + ": not an 880 KB double-density ADF\n"},
        {kept_def(2, -1), Bytes(100, 0), dir.at("save.adf") + ": not an 880 KB double-density ADF\n"},
    };
    // DF3 names a role although there are only two drives. The optional drives have to keep to the
    // drive count just as the fixed ones do.
    int32_t optional[4] = {0, 1, -1, 1};
    GameDef opt = kept_def(2, -1);
    opt.drives_optional = &optional;
    for (Bad &b : bad) {
        put_file(dir.at("save.adf"), b.save);
        // Only one stderr capture can be active at a time, so each pass has to collect its own
        // before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(sdl_disks_init_game(&b.def, nullptr, 0, dir.at("").c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), b.err);
    }
    testing::internal::CaptureStderr();
    // The save.adf on disk is still the 100-byte one from the last row above, yet only the drive
    // error is expected. The definition is checked before the save is looked at.
    EXPECT_EQ(sdl_disks_init_game(&opt, nullptr, 0, dir.at("").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "game_def.drives_optional[3] is beyond drive_count 2\n");
}

TEST_F(Disks, ImportIntoKeptRole)
{
    GameDef def = kept_def(2, -1);
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&def, nullptr, 0, dir.at("").c_str()), 0);
    Bytes mine(901120, 0x5A);
    put_file(dir.at("mine.adf"), mine);
    put_file(dir.at("short.adf"), Bytes(1000, 0x5A));
    put_file(dir.at("tw1.adf"), adf("TW1"));
    // The successful import comes last because the cases before it expect the kept disk to be
    // still blank. An image recognised as one of the game's own disks is refused, so Disk 1 cannot
    // overwrite the save.
    struct Case {
        int role;
        std::string path;
        int result;
        Reports expect;
    } cases[] = {
        {0, dir.at("mine.adf"), -1, {}},  // not a kept role: silent
        {7, dir.at("mine.adf"), -1, {}},
        {1, dir.at("absent.adf"), -1, {{1, "cannot read " + dir.at("absent.adf")}}},
        {1, dir.at("short.adf"), -1, {{1, "short.adf: not an 880 KB double-density ADF"}}},
        {1, dir.at("tw1.adf"), -1, {{1, "tw1.adf: refused, it is Game"}}},
        {1, dir.at("mine.adf"), 0, {{0, "mine.adf: copied into Save disk (" + dir.at("save.adf") + ")"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        reports.clear();
        EXPECT_EQ(sdl_disks_import(c.role, c.path.c_str(), collect), c.result);
        EXPECT_EQ(reports, c.expect);
        Bytes now(sdl_roles[1].data, sdl_roles[1].data + 901120);
        // Looks at the kept buffer after failures too: a refused file must leave all 901120 bytes
        // as they were.
        EXPECT_EQ(now, c.result == 0 ? mine : Bytes(901120, 0));
    }
    EXPECT_EQ(file_bytes(dir.at("save.adf")), mine);

    // A write that fails leaves the kept file as it was: the new image goes to
    // a temporary file first (here one that cannot be created).
    Bytes other(901120, 0x33);
    put_file(dir.at("other.adf"), other);
    // A folder under the temporary file's name blocks its creation whatever rights the test runs
    // with, which taking away write permission would not do for root.
    ASSERT_EQ(mkdir(dir.at("save.adf.tmp").c_str(), 0700), 0);
    reports.clear();
    EXPECT_EQ(sdl_disks_import(1, dir.at("other.adf").c_str(), collect), -1);
    EXPECT_EQ(reports, (Reports{{1, "cannot write " + dir.at("save.adf")}}));
    EXPECT_EQ(file_bytes(dir.at("save.adf")), mine);
    rmdir(dir.at("save.adf.tmp").c_str());

    // A preference folder that cannot be written: the buffer stays as it was.
    ASSERT_EQ(sdl_disks_init_game(&def, nullptr, 0, dir.at("gone/").c_str()), 0);
    reports.clear();
    // The folder "gone" is never created, so the write fails. The buffer checked below must then
    // still be blank and not hold the image that could not be stored.
    EXPECT_EQ(sdl_disks_import(1, dir.at("mine.adf").c_str(), collect), -1);
    EXPECT_EQ(reports, (Reports{{1, "cannot write " + dir.at("gone/save.adf")}}));
    EXPECT_EQ(Bytes(sdl_roles[1].data, sdl_roles[1].data + 901120), Bytes(901120, 0));
}

std::vector<std::string> messages;
void message(const char *text) { messages.emplace_back(text); }

TEST_F(Disks, AttachGivesEachImageOnceAndNamesUnknownDumps)
{
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    Bytes tw1 = adf("TW1"), tw1k = adf("TW1", "known");
    // The set is null, so this dump belongs to no release set. Being listed is enough to keep the
    // unknown-dump message away.
    const GameDump table[] = {{crc(tw1k), "game", nullptr, GAME_DUMP_KNOWN, "Game (known)"}};
    GameDef def = kept_def(2, -1);
    struct Case {
        const Bytes *image;
        std::vector<std::string> expect;  // the kept save disk never gets a message
    } cases[] = {
        {&tw1, {"Unknown dump of Game: running anyway; some hacks may stay inactive"}},
        {&tw1k, {}},
    };
    for (const Case &c : cases) {
        sdl_disks_release();
        ASSERT_EQ(sdl_disks_init_game(&def, table, std::size(table), dir.at("").c_str()), 0);
        // One machine serves both cases. Its role pointers still refer to the buffers just
        // released, so they are cleared before new ones are attached.
        std::memset(m->roles, 0, sizeof m->roles);
        ASSERT_EQ(offer("g.adf", *c.image), 1);
        messages.clear();
        sdl_disks_attach(m, message);
        EXPECT_EQ(messages, c.expect);
        EXPECT_EQ(m->roles[0].data, sdl_roles[0].data);
        EXPECT_EQ(m->roles[0].writable, nullptr);
        EXPECT_EQ(m->roles[1].data, sdl_roles[1].data);
        // A kept role gets the same buffer for reading and for writing, so what the game writes
        // lands directly in the role's image. The game disk above gets no writable pointer.
        EXPECT_EQ(m->roles[1].writable, sdl_roles[1].data);
        EXPECT_EQ(m->roles[2].data, nullptr);
        EXPECT_EQ(sdl_roles[0].attached + sdl_roles[1].attached, 2);
        messages.clear();
        sdl_disks_attach(m, message);  // nothing left to give
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(Disks, InsertMovesSwapsAndEmptiesDrives)
{
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    ASSERT_EQ(offer("1.adf", adf("TW1")), 1);
    ASSERT_EQ(offer("2.adf", adf("TW2")), 1);
    sdl_disks_attach(m, message);
    // Start position: Disk 1 in DF0, Disk 2 in DF1, and -1, empty, in DF2 and DF3.
    for (int d = 0; d < 4; d++) amiga_insert(m, d, d < 2 ? d : -1);
    messages.clear();
    sdl_disks_insert(m, 2, 0, message);  // before the first boot: nothing
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(m->drive_role[2], -1);
    m->booted = 1;

    struct Step {
        // Roles count from 0, so role 0 is Disk 1, and -1 asks for the drive to be emptied. Drives
        // outside 0-3, unknown roles and roles without an image change nothing and give no
        // message.
        int drive, role;
        std::vector<std::string> expect;
        // The four drives after the step, each step starting from the result of the one before.
        // When the wanted disk sits in another drive, that drive receives what the target held. In
        // the second step Disk 1 moves from DF2 to DF1 and Disk 2 goes the other way.
        int8_t drives[4];
    } steps[] = {
        {2, 0, {"DF0: empty", "DF2: Disk 1"}, {-1, 1, 0, -1}},   // DF0 held it and was the empty one
        {1, 0, {"DF2: Disk 2", "DF1: Disk 1"}, {-1, 0, 1, -1}},  // a swap, the other drive first
        {1, 0, {}, {-1, 0, 1, -1}},                              // already there
        {3, 2, {}, {-1, 0, 1, -1}},                              // Disk 3 has no image
        {4, 0, {}, {-1, 0, 1, -1}},
        {-1, 0, {}, {-1, 0, 1, -1}},
        {0, 4, {}, {-1, 0, 1, -1}},                              // not a role of the game
        {0, -2, {}, {-1, 0, 1, -1}},
        {1, -1, {"DF1: empty"}, {-1, -1, 1, -1}},
        {1, -1, {}, {-1, -1, 1, -1}},                            // already empty
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "DF" << s.drive << " role " << s.role);
        messages.clear();
        sdl_disks_insert(m, s.drive, s.role, message);
        EXPECT_EQ(messages, s.expect);
        EXPECT_EQ(0, std::memcmp(m->drive_role, s.drives, 4));
    }
    // Every change reached the game as a disk change.
    const uint32_t changes[4] = {1, 2, 2, 0};
    // DF0 was emptied once. DF1 received Disk 1 and was then emptied, and DF2 received Disk 1 and
    // then Disk 2, so both count two. DF3 never changed. The steps without effect and the inserts
    // before the boot are not counted.
    for (int d = 0; d < 4; d++) EXPECT_EQ(m->hle.td_change_count[d], changes[d]) << "DF" << d;
    EXPECT_FALSE(m->fatal);
}

// A release set "four" of four disks and one other disk 2 from set "mlt".
struct SetTable {
    // The images must be declared before the rows: members are initialised in the order of their
    // declaration, and the rows take their CRCs from these images.
    Bytes tw1 = adf("TW1"), tw1b = adf("TW1", "other"), tw2 = adf("TW2"), tw2m = adf("TW2", "mlt");
    Bytes tw3 = adf("TW3"), tw4 = adf("TW4");
    GameDump rows[6] = {
        {crc(tw1), "disk1", "four", GAME_DUMP_VERIFIED, "One (four)"},
        {crc(tw1b), "disk1", "four", GAME_DUMP_KNOWN, "One b (four)"},
        {crc(tw2), "disk2", "four", GAME_DUMP_KNOWN, "Two (four)"},
        {crc(tw2m), "disk2", "mlt", GAME_DUMP_VERIFIED, "Two (mlt)"},
        {crc(tw3), "disk3", "four", GAME_DUMP_KNOWN, "Three (four)"},
        {crc(tw4), "disk4", "four", GAME_DUMP_KNOWN, "Four (four)"},
    };
};

TEST_F(Disks, OpeningInTheWindowReplacesAndTakesOut)
{
    SetTable t;
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&game_def, t.rows, std::size(t.rows), dir.at("").c_str()), 0);
    // The file does not exist yet. Loading it still succeeds and sets the path that later saves
    // write to.
    ASSERT_EQ(sdl_settings_load(dir.at("settings.ini").c_str()), 0);
    ASSERT_EQ(offer("one.adf", t.tw1), 1);
    ASSERT_EQ(offer("two.adf", t.tw2), 1);
    sdl_disks_remember();
    EXPECT_EQ(text_of(dir.at("settings.ini")),
              "disk.disk1=" + dir.at("one.adf") + "\ndisk.disk2=" + dir.at("two.adf") + "\n");
    sdl_disks_attach(m, message);
    amiga_insert(m, 0, 0);
    amiga_insert(m, 1, 1);
    m->booted = 1;
    // These files are only written and not offered, because an offer would apply the start-up
    // rules and could fill roles before the steps run.
    put_file(dir.at("oneb.adf"), t.tw1b);
    put_file(dir.at("mlt.adf"), t.tw2m);
    put_file(dir.at("three.adf"), t.tw3);

    struct Step {
        const char *file;
        // Replaced is 1 when a disk the machine already had was exchanged or taken out, and 0 when
        // the new image only filled an empty role, as three.adf does.
        int taken, replaced;
        Reports expect;
        int8_t drives[2];
        const Bytes *roles[3];  // the images of Disk 1-3 afterwards (null: none)
    } steps[] = {
        // No quality comparison in the window: the known dump replaces the verified one.
        {"oneb.adf", 1, 1, {{0, "oneb.adf: Disk 1, known dump"}}, {0, 1}, {&t.tw1b, &t.tw2, nullptr}},
        // A disk that was not attached yet changes nothing the machine has.
        {"three.adf", 1, 0, {{0, "three.adf: Disk 3, known dump"}}, {0, 1}, {&t.tw1b, &t.tw2, &t.tw3}},
        // Another set: every disk of the old one goes, then the new disk replaces Disk 2.
        {"mlt.adf", 1, 1,
         {{0, "One b (four): Disk 1 taken out, it does not go with mlt.adf"},
          {0, "Three (four): Disk 3 taken out, it does not go with mlt.adf"},
          {0, "mlt.adf: Disk 2, verified dump"}},
         {-1, 1}, {nullptr, &t.tw2m, nullptr}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.file);
        reports.clear();
        // Reset for each step, so a value left by the step before cannot pass for this one's.
        int replaced = 0;
        EXPECT_EQ(sdl_disks_open(m, dir.at(s.file).c_str(), &replaced, collect), s.taken);
        EXPECT_EQ(replaced, s.replaced);
        EXPECT_EQ(reports, s.expect);
        EXPECT_EQ(0, std::memcmp(m->drive_role, s.drives, 2));
        for (int r = 0; r < 3; r++) {
            // A disk that was taken out must be gone on both sides, or the machine would go on
            // reading a buffer the role no longer holds. Its drive becomes empty too, as DF0 does
            // in the last step.
            if (!s.roles[r]) {
                EXPECT_EQ(sdl_roles[r].data, nullptr) << r;
                EXPECT_EQ(m->roles[r].data, nullptr) << r;
                continue;
            }
            ASSERT_NE(sdl_roles[r].data, nullptr) << r;
            EXPECT_EQ(Bytes(sdl_roles[r].data, sdl_roles[r].data + 901120), *s.roles[r]) << r;
            // An attached role hands the machine its new buffer at once.
            EXPECT_EQ(m->roles[r].data, sdl_roles[r].attached ? sdl_roles[r].data : nullptr) << r;
        }
    }
    EXPECT_FALSE(m->fatal);
    // Disk 1's remembered path was cleared and saved; Disk 3 had none.
    EXPECT_EQ(text_of(dir.at("settings.ini")), "disk.disk1=\ndisk.disk2=" + dir.at("two.adf") + "\n");
    // Opening a disk saved only the cleared path of the one taken out. The path of the new Disk 2
    // reaches the settings file through this call, while Disk 1, now without an image, keeps its
    // empty entry.
    sdl_disks_remember();
    EXPECT_EQ(text_of(dir.at("settings.ini")), "disk.disk1=\ndisk.disk2=" + dir.at("mlt.adf") + "\n");
}

TEST_F(Disks, RememberedPaths)
{
    SetTable t;
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&game_def, t.rows, std::size(t.rows), dir.at("").c_str()), 0);
    ASSERT_EQ(sdl_settings_load(dir.at("settings.ini").c_str()), 0);
    // One ZIP fills the four roles and is remembered under four keys.
    ASSERT_EQ(offer("all.zip", zip({{"1.adf", t.tw1}, {"2.adf", t.tw2}, {"3.adf", t.tw3}, {"4.adf", t.tw4}}, dir)), 4);
    sdl_disks_remember();
    std::string zip_path = dir.at("all.zip");
    std::string four_keys = "disk.disk1=" + zip_path + "\ndisk.disk2=" + zip_path + "\ndisk.disk3=" + zip_path +
                            "\ndisk.disk4=" + zip_path + "\n";
    EXPECT_EQ(text_of(dir.at("settings.ini")), four_keys);
    // Nothing changed: the file is not written again.
    std::remove(dir.at("settings.ini").c_str());
    sdl_disks_remember();
    // The file was deleted first, so even a rewrite with the same content would show up here.
    EXPECT_EQ(text_of(dir.at("settings.ini")), "");

    // The next start reads the archive once.
    put_file(dir.at("settings.ini"), Bytes(four_keys.begin(), four_keys.end()));
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&game_def, t.rows, std::size(t.rows), dir.at("").c_str()), 0);
    ASSERT_EQ(sdl_settings_load(dir.at("settings.ini").c_str()), 0);
    reports.clear();
    uint64_t before = sdl_image_inflated;
    sdl_disks_offer_remembered(collect);
    // Four images of 901120 bytes are 3604480 bytes, each unpacked once. Reading the archive again
    // for each of its four keys would count four times as much.
    EXPECT_EQ(sdl_image_inflated - before, 4u * 901120);
    EXPECT_EQ(reports, (Reports{{0, "all.zip:1.adf: Disk 1, verified dump"},
                                {0, "all.zip:2.adf: Disk 2, known dump"},
                                {0, "all.zip:3.adf: Disk 3, known dump"},
                                {0, "all.zip:4.adf: Disk 4, known dump"}}));

    // A remembered path that conflicts is information, "not used"; roles that
    // have an image or an empty path are not offered.
    put_file(dir.at("one.adf"), t.tw1);
    put_file(dir.at("mlt.adf"), t.tw2m);
    sdl_disks_release();
    ASSERT_EQ(sdl_disks_init_game(&game_def, t.rows, std::size(t.rows), dir.at("").c_str()), 0);
    // Loading a file that does not exist drops the four keys read before, so only the values set
    // below count.
    ASSERT_EQ(sdl_settings_load(dir.at("absent.ini").c_str()), 0);
    sdl_settings_set("disk.disk1", dir.at("one.adf").c_str());
    sdl_settings_set("disk.disk2", dir.at("mlt.adf").c_str());
    sdl_settings_set("disk.disk3", "");
    // Disk 4's key repeats the path of Disk 1. By then Disk 1 is filled from that file, and the
    // repeated path must add no further report.
    sdl_settings_set("disk.disk4", dir.at("one.adf").c_str());
    reports.clear();
    sdl_disks_offer_remembered(collect);
    EXPECT_EQ(reports, (Reports{{0, "one.adf: Disk 1, verified dump"},
                                {0, "mlt.adf: not used, it does not go with Disk 1, One (four)"}}));
    EXPECT_EQ(sdl_roles[1].data, nullptr);
}

}  // namespace
