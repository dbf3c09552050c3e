// The picture's geometry: the view rectangle and its checks, and the draw
// rectangle for a table of windows under both scale rules and a forced
// scale. Then the picture itself, drawn into a real OpenGL 3.3 window (run
// under Xvfb) and read back pixel by pixel: plain at 3x, letterboxed after a
// resize, and through the CRT shader.
#include <SDL3/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "amiga.h"
#include "settings.h"
#include "video.h"

namespace {

GameDef with_view(int x, int y, int w, int h)
{
    GameDef def = game_def;
    def.view = GameView{x, y, w, h};
    return def;
}

TEST(VideoView, FromTheDefinitionAndItsChecks)
{
    const struct {
        const char *what;
        GameView view;
        SdlRect expect;
        int result;
    } cases[] = {
        {"this game", {129, 40, 320, 262}, {9, 15, 320, 262}, 0},
        {"no view: the default", {0, 0, 0, 0}, {0, 17, 320, 256}, 0},
        {"touching the right edge", {135, 25, 320, 100}, {15, 0, 320, 100}, 0},
        {"one column past it", {136, 25, 320, 100}, {16, 0, 320, 100}, -1},
        {"touching the bottom", {120, 25, 100, 288}, {0, 0, 100, 288}, 0},
        {"one line past it", {120, 26, 100, 288}, {0, 1, 100, 288}, -1},
        {"left of the picture", {119, 25, 100, 100}, {-1, 0, 100, 100}, -1},
        {"no lines", {120, 25, 100, -1}, {0, 0, 100, -1}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GameDef def = with_view(c.view.x, c.view.y, c.view.w, c.view.h);
        SdlRect r{};
        EXPECT_EQ(sdl_video_view_def(&def, &r), c.result);
        EXPECT_EQ(r.x, c.expect.x);
        EXPECT_EQ(r.y, c.expect.y);
        EXPECT_EQ(r.w, c.expect.w);
        EXPECT_EQ(r.h, c.expect.h);
    }
}

// Drawn rectangles worked out by hand: k = the whole multiple, centring
// rounds towards zero, float fills the side the window's shape allows.
TEST(VideoRect, WindowsByScaleRule)
{
    const SdlRect game{9, 15, 320, 262}, standard{0, 17, 320, 256};
    enum { INTEGER, FLOAT };
    const struct {
        SdlRect view;
        int w, h, rule, forced;
        int x, y, dw, dh;
    } cases[] = {
        {game, 960, 786, INTEGER, 0, 0, 0, 960, 786},
        {game, 960, 786, FLOAT, 0, 0, 0, 960, 786},
        {game, 960, 786, FLOAT, 2, 160, 131, 640, 524},  // a forced scale wins over float
        {game, 1280, 1024, INTEGER, 0, 160, 119, 960, 786},
        {game, 1280, 1024, FLOAT, 0, 15, 0, 1250, 1024},
        {game, 1280, 1024, INTEGER, 2, 320, 250, 640, 524},
        {game, 600, 400, INTEGER, 0, 140, 69, 320, 262},
        {game, 600, 400, FLOAT, 0, 56, 0, 488, 400},
        {game, 600, 400, INTEGER, 2, 140, 69, 320, 262},  // too small for 2x: 1x, centred
        {game, 200, 100, INTEGER, 0, -60, -81, 320, 262},  // never below 1x
        {game, 200, 100, FLOAT, 0, 39, 0, 122, 100},
        {game, 320, 1000, FLOAT, 0, 0, 369, 320, 262},
        {game, 320, 1000, INTEGER, 0, 0, 369, 320, 262},
        {standard, 640, 512, FLOAT, 0, 0, 0, 640, 512},   // the view's shape: edge to edge
        {standard, 800, 512, FLOAT, 0, 80, 0, 640, 512},  // wider: equal bars
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rule " << c.rule << " forced " << c.forced);
        SdlVideoRect r;
        ASSERT_EQ(sdl_video_rect_for(c.view, c.w, c.h, c.rule == FLOAT, c.forced, &r), 0);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.w, c.dw);
        EXPECT_EQ(r.h, c.dh);
        EXPECT_EQ(r.window_w, c.w);
        EXPECT_EQ(r.window_h, c.h);
        EXPECT_EQ(r.view_x, c.view.x);
        EXPECT_EQ(r.view_w, c.view.w);
    }
    SdlVideoRect r;
    EXPECT_EQ(sdl_video_rect_for(game, 0, 786, 1, 0, &r), -1);
    EXPECT_EQ(sdl_video_rect_for(game, 960, 0, 0, 0, &r), -1);
}

// A colour for every lores pixel of the picture, different from its neighbours.
uint32_t pattern(int x, int y)
{
    return (static_cast<uint32_t>(x) * 0x030507u + static_cast<uint32_t>(y) * 0x0B0D11u + 0x204060u) & 0xFFFFFF;
}

struct Window {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();

    Window(int w, int h)
    {
        amiga_init(m.get());
        for (int y = 0; y < FRAME_HEIGHT; y++)
            for (int x = 0; x < FRAME_WIDTH; x++) m->frame[y][x] = pattern(x / 2, y / 2);
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("video test", w, h, SDL_WINDOW_OPENGL);
        if (window) context = SDL_GL_CreateContext(window);
    }
    ~Window()
    {
        sdl_video_quit();
        if (context) SDL_GL_DestroyContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Waits for the X server to carry the new size to the GL surface.
    void resize(int w, int h)
    {
        SDL_SetWindowSize(window, w, h);
        SDL_SyncWindow(window);
        for (int i = 0; i < 50; i++) {
            SDL_PumpEvents();
            SDL_GL_SwapWindow(window);
            SDL_Delay(10);
        }
    }

    // The window's pixels as 0x00RRGGBB, top row first.
    std::vector<uint32_t> draw(int *w, int *h)
    {
        sdl_video_draw(window, m.get());
        glFinish();
        SDL_GetWindowSizeInPixels(window, w, h);
        std::vector<uint8_t> rgba(static_cast<size_t>(*w) * *h * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, *w, *h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> out(static_cast<size_t>(*w) * *h);
        for (int y = 0; y < *h; y++)
            for (int x = 0; x < *w; x++) {
                const uint8_t *p = &rgba[(static_cast<size_t>(*h - 1 - y) * *w + x) * 4];
                out[static_cast<size_t>(y) * *w + x] = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
            }
        return out;
    }
};

double mean_brightness(const std::vector<uint32_t> &pixels)
{
    double sum = 0;
    for (uint32_t p : pixels) sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    return sum / (3.0 * static_cast<double>(pixels.size()));
}

TEST(VideoWindow, PlainAtThreeTimesLetterboxedAndCrt)
{
    Window win(960, 786);
    ASSERT_NE(win.context, nullptr) << SDL_GetError();
    sdl_scale_force(3);
    sdl_setting_override(SDL_SETTING_CRT, 0);
    ASSERT_EQ(sdl_video_init(), 0);
    SdlRect view;
    ASSERT_EQ(sdl_video_view(&view), 0);

    int w = 0, h = 0;
    std::vector<uint32_t> plain = win.draw(&w, &h);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 786);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (plain[static_cast<size_t>(y) * w + x] != pattern(view.x + x / 3, view.y + y / 3) && wrong++ < 5)
                ADD_FAILURE() << "window pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);

    // Another shape: still 3x, centred between black bars.
    win.resize(1200, 786);
    std::vector<uint32_t> wide = win.draw(&w, &h);
    ASSERT_EQ(w, 1200);
    const int left = (1200 - 960) / 2;
    wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool inside = x >= left && x < left + 960;
            uint32_t expect = inside ? pattern(view.x + (x - left) / 3, view.y + y / 3) : 0;
            if (wide[static_cast<size_t>(y) * w + x] != expect && wrong++ < 5)
                ADD_FAILURE() << "window pixel " << x << "," << y << (inside ? "" : " (bar)");
        }
    EXPECT_EQ(wrong, 0);

    win.resize(960, 786);
    ASSERT_TRUE(sdl_video_crt_available());
    sdl_setting_override(SDL_SETTING_CRT, 1);
    std::vector<uint32_t> crt = win.draw(&w, &h);
    sdl_setting_override(SDL_SETTING_CRT, 0);
    ASSERT_EQ(crt.size(), plain.size());
    EXPECT_NE(crt, plain);
    EXPECT_GE(mean_brightness(crt), 0.5 * mean_brightness(plain));
}

}  // namespace
