// The desktop entry: where it goes, what it starts (the path quoted and
// escaped as desktop entries want it), and that removing takes exactly the
// two files it wrote.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "desktop.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(Desktop, EntryStartsTheProgramByItsQuotedPath)
{
    TempDir d;
    ASSERT_TRUE(sdl_desktop_write_entry(d.at("e.desktop").c_str(), "/opt/my games/a$b\"c`d\\e%f"));
    std::string text = file_text(d.at("e.desktop"));
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\nName=Tiltworks AGA\n", 0), 0u) << text;
    // Two layers of escaping stack up. Quoting puts one backslash before a dollar sign, double
    // quote, backtick or backslash, and the entry's string rules then double every backslash. So $
    // is written with two backslashes before it, and a lone backslash becomes four. A percent sign
    // is doubled, because a single one starts a field code.
    EXPECT_NE(text.find("\nExec=\"/opt/my games/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e%%f\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=embercove-tiltworksaga\n"), std::string::npos);
}

TEST(Desktop, InstallAndRemoveUnderTheDataFolder)
{
    TempDir d;
    // Points the data folder into the temporary directory before the first desktop call, so the
    // test neither reads nor changes the real one.
    setenv("XDG_DATA_HOME", d.at("data").c_str(), 1);
    const std::string entry = d.at("data/applications/embercove-tiltworksaga.desktop");
    const std::string icon = d.at("data/icons/hicolor/64x64/apps/embercove-tiltworksaga.png");
    EXPECT_EQ(sdl_desktop_installed(), 0);
    char message[1200];
    ASSERT_EQ(sdl_desktop_install(message, sizeof message), 0) << message;
    EXPECT_EQ(std::string(message), "Added to the desktop: " + entry + " and its icon " + icon);
    EXPECT_EQ(sdl_desktop_installed(), 1);
    std::string text = file_text(entry);
    // The path is compared unescaped, so this holds only while the test binary's own path has no
    // character that needs escaping.
    EXPECT_NE(text.find("\nExec=\"" + fs::canonical("/proc/self/exe").string() + "\"\n"), std::string::npos) << text;
    EXPECT_EQ(file_bytes(icon).size() > 8 && file_text(icon).rfind("\x89PNG\r\n\x1a\n", 0) == 0, true);

    put_file(d.at("data/applications/other.desktop"), "kept");
    ASSERT_EQ(sdl_desktop_remove(message, sizeof message), 0) << message;
    EXPECT_EQ(std::string(message), "Removed from the desktop: " + entry + " and " + icon);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_TRUE(fs::exists(d.at("data/applications/other.desktop")));
    EXPECT_EQ(sdl_desktop_installed(), 0);
    // Removing has to be repeatable: with both files already gone the call still returns 0.
    EXPECT_EQ(sdl_desktop_remove(message, sizeof message), 0) << "nothing left to remove is no error";

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", d.at("home").c_str(), 1);
    char e[1100], i[1100];
    // One size is passed for both buffers, so the two arrays must be equally long.
    ASSERT_EQ(sdl_desktop_paths(e, i, sizeof e), 0);
    EXPECT_EQ(std::string(e), d.at("home/.local/share/applications/embercove-tiltworksaga.desktop"));
}

}  // namespace
