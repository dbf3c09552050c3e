// The in-game menu of the real program as a test drives it: what the menu
// shows (written by the program to the file EMBERCOVE_TEST_MENU names), its
// buttons clicked and keys typed with xdotool, dialog answers through the
// file EMBERCOVE_TEST_DIALOG names, and the program's output polled.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_files.h"
#include "window_harness.h"

namespace menu_harness {

using namespace window_harness;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool found() const { return w > 0 && h > 0; }
};

// What the menu shows, as the program last wrote it.
struct Layout {
    std::string text;

    // The first element of a kind ("button", "text", "panel", ...) with that name.
    Rect find(const std::string &kind, const std::string &name = "") const
    {
        std::string key = kind + "\t" + name + "\t";
        for (size_t at = 0; (at = text.find(key, at)) != std::string::npos; at++) {
            if (at != 0 && text[at - 1] != '\n') continue;
            Rect r;
            std::sscanf(text.c_str() + at + key.size(), "%d %d %d %d", &r.x, &r.y, &r.w, &r.h);
            return r;
        }
        return Rect{};
    }
    bool has(const std::string &kind, const std::string &name = "") const { return find(kind, name).found(); }
    int count(const std::string &kind, const std::string &name) const
    {
        int n = 0;
        std::string key = kind + "\t" + name + "\t";
        for (size_t at = 0; (at = text.find(key, at)) != std::string::npos; at++)
            if (at == 0 || text[at - 1] == '\n') n++;
        return n;
    }
    std::string page() const
    {
        size_t at = text.find("page\t");
        return at == std::string::npos ? "" : text.substr(at + 5, text.find('\n', at) - at - 5);
    }
};

// A menu in a running program: its layout file, its dialog answers and its window.
struct Menu {
    const TempDir &d;
    Program &p;
    std::string window;

    std::string layout_path() const { return d.at("layout"); }
    Layout layout() const { return Layout{file_text(layout_path())}; }

    template <class Wanted>
    Layout wait(Wanted wanted, const char *what, int seconds = 30)
    {
        Layout l;
        for (int i = 0; i < seconds * 20; i++) {
            l = layout();
            if (wanted(l)) return l;
            pause_ms(50);
        }
        ADD_FAILURE() << "the menu never showed " << what << "; it shows:\n" << l.text << file_text(p.err);
        return l;
    }
    Layout wait_page(const std::string &page)
    {
        return wait([&](const Layout &l) { return l.page() == page; }, page.c_str());
    }

    // Clicks the middle of a button the menu shows.
    void click(const std::string &button)
    {
        Rect r = wait([&](const Layout &l) { return l.has("button", button); }, button.c_str()).find("button", button);
        ASSERT_TRUE(r.found()) << button;
        std::string at = std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2);
        ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " " + at + " click 1").c_str()), 0);
    }
    void nav(const std::string &page_button, const std::string &page)
    {
        click("nav/" + page_button);
        wait_page(page);
    }
    void keys(const std::string &keys)
    {
        std::system(("xdotool windowfocus --sync " + window + " 2>/dev/null").c_str());
        ASSERT_EQ(std::system(("xdotool key --delay 150 " + keys).c_str()), 0);
    }
    void answer_dialog(const std::vector<std::string> &files)
    {
        std::string text;
        for (const std::string &f : files) text += f + "\n";
        put_file(d.at("dialog"), text);
    }
    bool panel_open() const { return layout().has("panel"); }

    // Saves what the window shows for a person to look at, when
    // MENU_TEST_SHOTS names a folder.
    void keep_shot(const std::string &name)
    {
        const char *dir = std::getenv("MENU_TEST_SHOTS");
        if (!dir) return;
        std::filesystem::copy_file(d.at("window.xwd"), std::string(dir) + "/" + name + ".xwd",
                                   std::filesystem::copy_options::overwrite_existing);
    }
};

inline std::vector<std::string> menu_env(const TempDir &d)
{
    return {"SDL_AUDIO_DRIVER=dummy", "EMBERCOVE_TEST_MENU=" + d.at("layout"), "EMBERCOVE_TEST_DIALOG=" + d.at("dialog"),
            "XDG_DATA_HOME=" + d.at("data")};
}

// Polls the program's standard output until it holds `needle` `times` times.
inline std::string wait_output(const Program &p, const std::string &needle, int times = 1, int seconds = 60)
{
    std::string out;
    for (int i = 0; i < seconds * 10; i++) {
        out = file_text(p.out);
        int n = 0;
        for (size_t at = 0; (at = out.find(needle, at)) != std::string::npos; at++) n++;
        if (n >= times) return out;
        pause_ms(100);
    }
    ADD_FAILURE() << "no " << times << " x \"" << needle << "\" in:\n" << out << file_text(p.err);
    return out;
}

}  // namespace menu_harness
