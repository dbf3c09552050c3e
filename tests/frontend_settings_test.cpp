// The settings file: reading it line by line without trimming, writing it
// back unchanged, the five front-end settings and the game's hacks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "amiga.h"
#include "settings.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::pair<std::string, std::string>>;

// The file as stored, or "<absent>" when there is none.
std::string stored(const std::string &path)
{
    return fs::exists(path) ? file_text(path) : "<absent>";
}

// The pairs come in stored order, so a comparison with this checks the order of the keys as well
// as their values.
Table table()
{
    Table t;
    for (int i = 0; i < settings_count; i++) t.emplace_back(settings_table[i].key, settings_table[i].value);
    return t;
}

TEST(Settings, ReadingTheFile)
{
    TempDir d;
    // Both are longer than the table can hold: 63 characters of a key and 1,023 of a value are
    // kept.
    std::string long_key(70, 'k'), long_value(1100, 'v');
    struct Case {
        const char *what;
        std::string text;
        Table expect;
    } cases[] = {
        {"LF", "scale=integer\ncrt=1\n", {{"scale", "integer"}, {"crt", "1"}}},
        {"CRLF", "scale=integer\r\ncrt=1\r\n", {{"scale", "integer"}, {"crt", "1"}}},
        {"no last line feed", "scale=integer\ncrt=1", {{"scale", "integer"}, {"crt", "1"}}},
        {"empty file", "", {}},
        {"comments, blank lines, lines without a key",
         "# crt=1\n\n\r\nno equals sign\n=orphan\n#\nstereo=original\n",
         {{"stereo", "original"}}},
        {"blanks are kept", "scale = float\n", {{"scale ", " float"}}},
        {"a repeated key keeps its first place and last value", "a=1\nb=2\na=3\n", {{"a", "3"}, {"b", "2"}}},
        {"split at the first equals sign, empty values", "bind=a=b\nempty=\n", {{"bind", "a=b"}, {"empty", ""}}},
        {"long keys and values are cut", long_key + "=" + long_value + "\n",
         {{std::string(63, 'k'), std::string(1023, 'v')}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put_file(d.at("settings.ini"), c.text);
        // A load must start from an empty table. Otherwise the keys of the case before would show
        // up in the next one, first of all in the empty file.
        ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
        EXPECT_EQ(table(), c.expect);
        // The path is kept by the load, because sdl_settings_save takes no argument and writes
        // back to it.
        EXPECT_EQ(std::string(settings_path), d.at("settings.ini"));
    }

    // A missing file is a fresh start; one that cannot be read stops the run.
    ASSERT_EQ(sdl_settings_load(d.at("absent.ini").c_str()), 0);
    EXPECT_TRUE(table().empty());
    // A folder exists but cannot be read as a file, which tells a read error from a missing file.
    fs::create_directory(d.at("folder.ini"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_settings_load(d.at("folder.ini").c_str()), -1);
    std::string err = testing::internal::GetCapturedStderr();
    // Searching from position 0 asks for this text at the very start. The reason after the colon
    // is left open.
    EXPECT_EQ(err.rfind("cannot read " + d.at("folder.ini") + ": ", 0), 0u) << err;
    EXPECT_TRUE(table().empty());
}

TEST(Settings, SixtyFourKeysAtMost)
{
    TempDir d;
    std::string text;
    // Keys k0 to k69: the first 64 fill the table up to k63, and the other six, k64 to k69, are
    // dropped with one message apiece.
    for (int i = 0; i < 70; i++) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    put_file(d.at("settings.ini"), text);
    testing::internal::CaptureStderr();
    ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string six;
    for (int i = 0; i < 6; i++) six += "settings.ini: more than 64 keys\n";
    EXPECT_EQ(err, six);
    ASSERT_EQ(settings_count, 64);
    EXPECT_STREQ(settings_table[63].key, "k63");
    EXPECT_EQ(sdl_settings_get("k64"), nullptr);
    // A known key can still change.
    EXPECT_EQ(sdl_settings_set("k3", "x"), 1);
    EXPECT_STREQ(sdl_settings_get("k3"), "x");
}

TEST(Settings, WritingKeepsUnknownKeysAndOrder)
{
    TempDir d;
    put_file(d.at("settings.ini"), "# a comment\r\nzeta=1\r\nscale=integer\r\nfuture.key= spaced \r\n");
    ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
    // One character more than the 1,023 a value can hold. A set refuses it, whereas the load cuts
    // such a value.
    std::string too_long(1024, 'x');
    struct Set {
        const char *key, *value;
        // 1 when the table was altered, 0 when the value was already there or was refused. An
        // empty value is not the same as no key: the first "new" counts as a change, the second
        // does not.
        int changed;
    } sets[] = {
        {"scale", "integer", 0}, {"scale", "float", 1}, {"new", "", 1}, {"new", "", 0}, {"disk.disk1", "/a b/c.zip", 1},
        // Values that would not read back as themselves are refused.
        {"disk.disk2", "/evil\ncrt=1", 0}, {"disk.disk2", "/ends/in\r", 0}, {"a=b", "1", 0}, {"#c", "1", 0},
        {"", "1", 0}, {"k\n", "1", 0}, {"k", too_long.c_str(), 0},
    };
    // The order matters, since each set works on the table the ones before it left. Of the refused
    // ones, a line feed would put a second line "crt=1" into the file, a closing carriage return
    // would be lost as part of a CRLF, "a=b" would be split after the a, and "#c" would be read as
    // a comment.
    for (const Set &s : sets) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(sdl_settings_set(s.key, s.value), s.changed);
    }
    ASSERT_EQ(sdl_settings_save(), 0);
    // Comments and carriage returns are not kept. A changed key stays in its place, new ones go to
    // the end, and the blanks around a value survive.
    const char *expect = "zeta=1\nscale=float\nfuture.key= spaced \nnew=\ndisk.disk1=/a b/c.zip\n";
    EXPECT_EQ(stored(d.at("settings.ini")), expect);
    ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
    EXPECT_EQ(table(), (Table{{"zeta", "1"}, {"scale", "float"}, {"future.key", " spaced "}, {"new", ""},
                              {"disk.disk1", "/a b/c.zip"}}));

    // A failed save reports and leaves the old file whole.
    ASSERT_EQ(mkdir(d.at("settings.ini.tmp").c_str(), 0700), 0);
    // The folder made above holds the name of the temporary file, so the save cannot open it. The
    // settings file itself must not have been touched by then.
    sdl_settings_set("zeta", "2");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl_settings_save(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + d.at("settings.ini") + "\n");
    EXPECT_EQ(stored(d.at("settings.ini")), expect);
    EXPECT_STREQ(sdl_settings_get("zeta"), "2");  // the value in memory stays
}

// The list ends with a null pointer. These tables live as long as the program, since the GameDef
// from hack_def keeps pointers to them after it is returned.
const char *const speed_choices[] = {"slow", "fast", "ludicrous", nullptr};
const GameHack turbo = {{"turbo", "Turbo", "", GAME_SETTING_ONOFF, 0, nullptr}, nullptr, 0, nullptr};
// The default is choice 1, "fast", so a hack left at its default can be told from one set to zero.
const GameHack speed = {{"speed", "Speed", "", GAME_SETTING_CHOICE, 1, speed_choices}, nullptr, 0, nullptr};
const GameHack *const hacks[] = {&turbo, &speed};

// A copy of the real game definition in which the settings are replaced by the two hacks. The
// count must match the array.
GameDef hack_def()
{
    GameDef def = game_def;
    def.settings = hacks;
    def.setting_count = 2;
    return def;
}

TEST(Settings, ApplyReadsSettingsAndHacks)
{
    TempDir d;
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    GameDef def = hack_def();
    struct Case {
        const char *what;
        std::string text;
        int hacks_allowed;
        // Indexed by setting row: 1 is the scale (0 integer, 1 float), 3 the CRT, 4 the stereo
        // mode (0 original, 1 modern). The "all set" case moves each of the five away from its
        // default.
        std::vector<int> values;       // the five settings
        std::vector<uint32_t> hack;    // turbo, speed
        // The messages follow the order of the settings, not of the file: stereo stands first in
        // the text of the bad values but is reported after scale and crt, and the hacks come last.
        std::string err;
    } cases[] = {
        {"defaults", "", 1, {0, 1, 0, 0, 1}, {0, 1}, ""},
        {"all set", "mouse_capture=1\nscale=integer\nfullscreen=1\ncrt=1\nstereo=original\nhack.turbo=1\nhack.speed=ludicrous\n",
         1, {1, 0, 1, 1, 0}, {1, 2}, ""},
        {"hacks not allowed (a script runs)", "crt=1\nhack.turbo=1\nhack.speed=slow\n", 0, {0, 1, 0, 1, 1}, {0, 1}, ""},
        {"values are case-sensitive and exact", "stereo=Modern\ncrt=2\nscale=float \nhack.speed=Fast\n", 1,
         {0, 1, 0, 0, 1}, {0, 1},
         "settings.ini: ignoring scale=float \nsettings.ini: ignoring crt=2\nsettings.ini: ignoring stereo=Modern\n"
         "settings.ini: ignoring hack.speed=Fast\n"},
        {"CRLF", "crt=1\r\nstereo=original\r\n", 1, {0, 1, 0, 1, 0}, {0, 1}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hack values live in the machine, not in the settings table, so a load does not reset
        // them. Without these two lines the case that allows no hacks would start from the 1 and 2
        // set by the case before it and could not show that the file was passed over.
        game_hack_set_def(&def, m, 0, 0);
        game_hack_set_def(&def, m, 1, 1);
        put_file(d.at("settings.ini"), c.text);
        ASSERT_EQ(sdl_settings_load(d.at("settings.ini").c_str()), 0);
        testing::internal::CaptureStderr();
        // The capture is set up after the load, so the expected messages are those of the apply
        // step alone.
        sdl_settings_apply_def(&def, m, c.hacks_allowed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        std::vector<int> values;
        for (int i = 0; i < SDL_SETTING_COUNT; i++) values.push_back(sdl_setting(i));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(sdl_hack_value(m, 0), c.hack[0]);
        EXPECT_EQ(sdl_hack_value(m, 1), c.hack[1]);
    }
    // A bad value stays in the file until it is overwritten.
    EXPECT_STREQ(sdl_settings_get("stereo"), "original");
    put_file(d.at("settings.ini"), "stereo=Modern\n");
    sdl_settings_load(d.at("settings.ini").c_str());
    testing::internal::CaptureStderr();
    sdl_settings_apply_def(&def, m, 1);
    testing::internal::GetCapturedStderr();
    // Applying falls back to the default for the running program and leaves the table alone, so a
    // later save writes the unknown value back.
    EXPECT_STREQ(sdl_settings_get("stereo"), "Modern");
}

TEST(Settings, ChoosingSavesOnlyChanges)
{
    TempDir d;
    auto owner = std::make_unique<Machine>();
    Machine *m = amiga_init(owner.get());
    GameDef def = hack_def();
    std::string ini = d.at("settings.ini");
    ASSERT_EQ(sdl_settings_load(ini.c_str()), 0);
    // There is no file yet, so this sets the defaults the first steps expect: CRT 0, scale 1,
    // turbo 0, speed 1.
    sdl_settings_apply_def(&def, m, 1);

    // --no-crt and --scale change only the current values.
    sdl_setting_override(SDL_SETTING_CRT, 0);
    // A forced scale is held apart from the setting: sdl_scale_forced gives 3 while the scale
    // setting stays at 1.
    sdl_scale_force(3);
    struct Step {
        // is_hack picks the list that row counts in, the settings for 0 and the game's hacks for
        // 1. In the refused steps at the top, row or value is out of range, and neither the file
        // nor a value may change.
        int is_hack, row, value;
        std::string file;  // after the choice; "<absent>" when never written
        int crt, scale, forced;
        uint32_t turbo, speed;
    } steps[] = {
        {0, 5, 0, "<absent>", 0, 1, 3, 0, 1},   // no such setting
        {0, -1, 0, "<absent>", 0, 1, 3, 0, 1},
        {0, 3, 2, "<absent>", 0, 1, 3, 0, 1},   // on/off takes 0 or 1
        {0, 1, 2, "<absent>", 0, 1, 3, 0, 1},   // two scale choices
        {0, 4, -1, "<absent>", 0, 1, 3, 0, 1},
        {1, 2, 0, "<absent>", 0, 1, 3, 0, 1},   // the game has two hacks
        {1, 1, 3, "<absent>", 0, 1, 3, 0, 1},
        {0, 3, 1, "crt=1\n", 1, 1, 3, 0, 1},   // the CRT chosen on despite --no-crt
        {0, 1, 1, "crt=1\nscale=float\n", 1, 1, 0, 0, 1},  // any scale choice ends the forced scale
        {1, 1, 2, "crt=1\nscale=float\nhack.speed=ludicrous\n", 1, 1, 0, 0, 2},
        {1, 0, 1, "crt=1\nscale=float\nhack.speed=ludicrous\nhack.turbo=1\n", 1, 1, 0, 1, 2},
        {0, 3, 0, "crt=0\nscale=float\nhack.speed=ludicrous\nhack.turbo=1\n", 0, 1, 0, 1, 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "hack " << s.is_hack << " row " << s.row << " value " << s.value);
        // A choice is compared with what is stored, not with the current value: float is already
        // in force when it is chosen, yet "scale=float" is written because the table had no such
        // key. The last step turns the CRT off again and its line keeps its place.
        sdl_settings_choose_def(&def, m, s.is_hack, s.row, s.value);
        EXPECT_EQ(stored(ini), s.file);
        EXPECT_EQ(sdl_setting(SDL_SETTING_CRT), s.crt);
        EXPECT_EQ(sdl_setting(SDL_SETTING_SCALE), s.scale);
        EXPECT_EQ(sdl_scale_forced(), s.forced);
        EXPECT_EQ(sdl_hack_value(m, 0), s.turbo);
        EXPECT_EQ(sdl_hack_value(m, 1), s.speed);
    }
    // Choosing the stored value does not write the file again.
    std::remove(ini.c_str());
    // With the file gone, any write would bring it back. Both values, scale 1 and turbo 1, are
    // what the steps above stored.
    sdl_settings_choose_def(&def, m, 0, SDL_SETTING_SCALE, 1);
    sdl_settings_choose_def(&def, m, 1, 0, 1);
    EXPECT_EQ(stored(ini), "<absent>");

    // The next run starts with what was chosen.
    sdl_settings_choose_def(&def, m, 0, SDL_SETTING_CRT, 1);
    ASSERT_EQ(sdl_settings_load(ini.c_str()), 0);
    // Applying the file replaces an override made before it: the CRT is 1 again below. An override
    // that is to last has to come after the settings are applied.
    sdl_setting_override(SDL_SETTING_CRT, 0);
    sdl_settings_apply_def(&def, m, 1);
    EXPECT_EQ(sdl_setting(SDL_SETTING_CRT), 1);
    EXPECT_EQ(sdl_hack_value(m, 1), 2u);
}

}  // namespace
