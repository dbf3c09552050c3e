// Menu benchmark: what drawing the in-game menu adds to a frame. A window
// like the window run's (960 x 786, OpenGL 3.3 core) shows the demo's
// picture, and frames are drawn as the window run draws them (picture, menu,
// swap) with the machine standing still, in turn with the menu closed (it
// draws nothing), with the welcome panel only, and with the panel open on
// its About, Disks and Settings pages.
//
//   menu-bench --disks TW1.adf TW2.adf [--frames N] [--rounds R]
//
// Run it on a display (bench_menu runs it on a private Xvfb screen). Each
// round draws N frames of every mode, one mode after the other, so that a
// drifting machine speed touches all modes alike. Per mode it prints the
// median wall time of a frame (glFinish before the clock is read, so the GL
// driver's work is in it) and the median processor time of the whole process
// per frame (the software GL driver's threads included), each also as a
// multiple of the closed menu's; and the machine's own frame for scale.
#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "amiga.h"
#include "cli.h"
#include "disks.h"
#include "menu.h"
#include "menu_model.h"
#include "settings.h"
#include "video.h"

namespace {

struct Mode {
    const char *name;
    bool welcome;
    const char *page;  // null: the panel is closed
};

const Mode MODES[] = {
    {"closed", false, nullptr},       {"welcome panel", true, nullptr}, {"open: About", false, "about"},
    {"open: Disks", false, "disks"},  {"open: Settings", false, "settings"},
};

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void quiet(int, const char *) {}
void quiet_message(const char *) {}

void set_mode(const Mode &mode)
{
    menu.model.welcome_on = mode.welcome;
    sdl_menu_show(mode.page != nullptr);
    if (mode.page) menu_event::show_page(mode.page);
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<const char *> disks;
    int frames = 200, rounds = 5;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--disks") == 0)
            while (i + 1 < argc && argv[i + 1][0] != '-') disks.push_back(argv[++i]);
    }
    if (disks.empty() || frames < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: menu-bench --disks TW1.adf TW2.adf [--frames N] [--rounds R]\n");
        return 2;
    }

    char pref[] = "/tmp/embercove-menu-bench-XXXXXX";
    if (!mkdtemp(pref)) return 1;
    sdl_set_pref(pref);
    amiga_init(&machine);
    std::string settings = std::string(sdl_pref) + "settings.ini";
    if (sdl_disks_init(sdl_pref) != 0 || sdl_settings_load(settings.c_str()) != 0) return 1;
    for (const char *disk : disks) sdl_disks_offer(disk, 0, quiet);
    if (!sdl_disks_ready()) {
        std::fprintf(stderr, "menu-bench: the disks do not start the game\n");
        return 1;
    }

    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *window = SDL_CreateWindow("menu-bench", 960, 786, SDL_WINDOW_OPENGL);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl || !SDL_GL_MakeCurrent(window, gl)) {
        std::fprintf(stderr, "menu-bench: no OpenGL 3.3 window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    if (sdl_video_init() != 0 || sdl_menu_init(window, &machine) != 0) return 1;
    if (sdl_boot(quiet_message) != 0) return 1;
    sdl_booted = 1;
    sdl_menu_refresh(1);

    // The demo's picture, and the machine's own frame time for scale.
    std::vector<double> machine_ms;
    for (int i = 0; i < 300; i++) {
        uint64_t t0 = SDL_GetTicksNS();
        if (amiga_run_frame(&machine) != 0) return 1;
        if (i >= 200) machine_ms.push_back(static_cast<double>(SDL_GetTicksNS() - t0) / 1e6);
    }
    // Nothing of the boot shows: no banner, no note, no disk light.
    menu.model.banner_on = false;
    menu.model.notes.clear();

    constexpr int MODE_COUNT = sizeof MODES / sizeof MODES[0];
    std::vector<double> wall[MODE_COUNT], cpu[MODE_COUNT];
    for (int round = 0; round < rounds; round++)
        for (int m = 0; m < MODE_COUNT; m++) {
            set_mode(MODES[m]);
            for (int f = 0; f < frames + 5; f++) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                }
                double c0 = cpu_seconds();
                uint64_t t0 = SDL_GetTicksNS();
                sdl_video_draw(window, &machine);
                sdl_menu_render(window);
                SDL_GL_SwapWindow(window);
                glFinish();
                if (f < 5) continue;  // the first frames of a mode lay out its page
                wall[m].push_back(static_cast<double>(SDL_GetTicksNS() - t0) / 1e6);
                cpu[m].push_back((cpu_seconds() - c0) * 1e3);
            }
        }

    std::printf("menu frames: %d rounds of %d frames per mode, 960 x 786 window\n", rounds, frames);
    double closed_wall = median(wall[0]), closed_cpu = median(cpu[0]);
    for (int m = 0; m < MODE_COUNT; m++) {
        double w = median(wall[m]), c = median(cpu[m]);
        std::printf("  %-16s frame %.3f ms (x%.2f), processor %.3f ms (x%.2f)\n", MODES[m].name, w,
                    closed_wall > 0 ? w / closed_wall : 0, c, closed_cpu > 0 ? c / closed_cpu : 0);
    }
    std::printf("  for scale: the machine's own frame %.3f ms; a PAL frame is 20.032 ms\n", median(machine_ms));

    sdl_menu_quit();
    sdl_video_quit();
    SDL_GL_DestroyContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    sdl_disks_release();
    std::filesystem::remove_all(pref);
    return 0;
}
