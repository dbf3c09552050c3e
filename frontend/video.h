// Video output of a window run: the machine's picture cut to the game's view,
// scaled to the window (whole multiples, or as large as the shape allows),
// letterboxed in black and drawn plainly or through the CRT shader. Also the
// geometry the window run maps the host mouse with.
#pragma once

#include "game.h"
#include "png.h"

struct Machine;
struct SDL_Window;

// Where the view lands in the window: the drawn rectangle (window pixels,
// origin top left), the window's size in pixels and the view (frame
// coordinates: lores pixels and lines of the stored picture).
struct SdlVideoRect {
    int x, y, w, h;
    int window_w, window_h;
    int view_x, view_y, view_w, view_h;
};

// The frame picture in lores pixels and lines.
inline constexpr int SDL_VIDEO_FRAME_W = 335;
inline constexpr int SDL_VIDEO_FRAME_H = 288;

// The game's view in frame coordinates; 0, or -1 when it lies outside the
// frame (the rectangle is filled in either case).
int sdl_video_view(SdlRect *view);
int sdl_video_view_def(const GameDef *def, SdlRect *view);
// The draw rectangle for the window and the scale settings; 0, or -1 when
// the view lies outside the frame or the window has no pixels.
int sdl_video_rect(SDL_Window *window, SdlVideoRect *out);
// The same for a window of pixel_w x pixel_h: `scale_float` the scale
// setting, `forced` the --scale value (0 for none).
int sdl_video_rect_for(const SdlRect &view, int pixel_w, int pixel_h, int scale_float, int forced,
                       SdlVideoRect *out);

// Needs a current OpenGL 3.3 core context. 0, or -1 with the message on
// standard error.
int sdl_video_init();
void sdl_video_draw(SDL_Window *window, const Machine *m);
void sdl_video_quit();
// Whether the CRT program could be built (the crt setting has no effect
// otherwise).
int sdl_video_crt_available();
