// Video output: geometry, the GL objects and the two ways of drawing.
#include "video.h"

#include <SDL3/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

#include "amiga.h"
#include "settings.h"
#include "video_shaders.h"

namespace {

// Works out which part of the machine's picture is shown and where it lies in the window, then
// uploads that part to a texture and draws it as one quad. Views are in lores pixels while the
// picture has two pixels per lores pixel each way, hence the doubling at uploads. sdl_video_init
// needs a current GL context and fixes the view and texture sizes; each draw then recomputes the
// window rectangle, so resizing needs no new objects. The plain path uploads the picture directly,
// the CRT path a reduced copy, and a failed CRT shader falls back to plain.
constexpr int FRAME_X0 = 120;  // beam position of the picture's first lores pixel
constexpr int FRAME_Y0 = 25;   // and of its first line
// In the picture's own coordinates, so FRAME_X0 and FRAME_Y0 are already taken off: its corner is
// beam position (120, 42).
constexpr SdlRect DEFAULT_VIEW = {0, 17, 320, 256};
constexpr int LOG_MAX = 1024;

GLuint video_program, video_crt_program, video_vao, video_vbo, video_texture, video_crt_texture;
uint32_t video_crt_pixels[SDL_VIDEO_FRAME_W * SDL_VIDEO_FRAME_H];
// Uploads take their sizes from this copy, so it must not change while the textures live.
SdlRect video_view_rect;  // the view the textures were made for

// Position (x, y) and texture coordinate (u, v) of the quad's corners, the
// texture's first row at the top.
constexpr float QUAD[16] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};

// Whether a shader compiled or a program linked; if not, its log is printed
// ("video: %s shader: %s", "video: %s link: %s").
bool built(GLuint object, GLenum status, PFNGLGETSHADERIVPROC get, PFNGLGETSHADERINFOLOGPROC log, const char *stage,
           const char *name)
{
    // Shaders and programs have separate query calls in GL; passing them in lets one routine serve
    // both.
    GLint ok = 0;
    get(object, status, &ok);
    if (ok) return true;
    char text[LOG_MAX] = "";
    log(object, LOG_MAX, nullptr, text);
    std::fprintf(stderr, "video: %s %s: %s\n", name, stage, text);
    return false;
}

// The source is joined from count texts. With lengths null each text ends at its zero byte.
// Returns 0 on failure, which link accepts as a missing shader.
GLuint compile(GLenum kind, const char *name, const char *const *texts, const GLint *lengths, int count)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, count, texts, lengths);
    glCompileShader(shader);
    if (built(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader", name)) return shader;
    glDeleteShader(shader);
    return 0;
}

// Takes over both shaders and deletes them on every path, so callers keep only the program. A 0
// for either gives 0 back.
GLuint link(const char *name, GLuint vertex, GLuint fragment)
{
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Still attached, the shaders are only marked here; GL frees them when the program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (built(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "link", name)) return program;
    glDeleteProgram(program);
    return 0;
}

GLuint plain_program()
{
    const char *vertex[] = {video_vertex_shader}, *fragment[] = {video_plain_shader};
    return link("frame", compile(GL_VERTEX_SHADER, "vertex", vertex, nullptr, 1),
                compile(GL_FRAGMENT_SHADER, "fragment", fragment, nullptr, 1));
}

GLuint crt_program(const SdlRect &view)
{
    const char *vertex[] = {video_vertex_shader};
    // GLSL wants the version line ahead of the code, so it is passed as a separate first text. Its
    // length of -1 means it ends at a zero byte, while the shader's text comes with an explicit
    // length.
    const char *fragment[] = {"#version 330 core\n", video_crt_shader};
    const GLint lengths[] = {-1, static_cast<GLint>(video_crt_shader_length)};
    GLuint program = link("crt-vale", compile(GL_VERTEX_SHADER, "crt-vale vertex", vertex, nullptr, 1),
                          compile(GL_FRAGMENT_SHADER, "crt-vale fragment", fragment, lengths, 2));
    if (!program) return 0;
    // glUniform calls act on the program in use. The values stay with the program, so drawing need
    // not set them again, but SourceSize is tied to the view given here.
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "SourceSize"), static_cast<float>(view.w), static_cast<float>(view.h));
    glUniform1i(glGetUniformLocation(program, "Source"), 0);
    glUseProgram(0);
    return program;
}

GLuint texture(int w, int h)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // With no mipmaps uploaded, the default minifying filter would leave the texture incomplete;
    // nearest also keeps pixels sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Samples outside the picture give the border colour, black by default, instead of smearing
    // the edge pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Reserves storage only; draws fill it. The format reads each 32-bit word as 0xAARRGGBB
    // whatever the byte order of the host.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    return t;
}

// Whole multiples: the largest that fits, at least 1, at most `most`.
int whole_multiple(const SdlRect &view, int pixel_w, int pixel_h, int most)
{
    // The tighter direction decides. A 320 x 256 view in 1920 x 1080 gives 1080 / 256 = 4 and 1920
    // / 320 = 6, so 4. A `most` of 0 sets no limit.
    int k = pixel_h / view.h < pixel_w / view.w ? pixel_h / view.h : pixel_w / view.w;
    if (most > 0 && k > most) k = most;
    return k < 1 ? 1 : k;
}

// The view's lores pixels, each the average of its 2 x 2 block of the
// picture per colour channel, rounded: the CRT shader's source.
void reduce(const Machine *m, const SdlRect &view)
{
    for (int y = 0; y < view.h; y++) {
        const uint32_t *top = &m->frame[2 * (view.y + y)][2 * view.x];
        // One picture row further down, so top and bottom cover one lores line.
        const uint32_t *bottom = top + FRAME_WIDTH;
        uint32_t *out = &video_crt_pixels[y * view.w];
        for (int x = 0; x < view.w; x++) {
            uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            uint32_t pixel = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF) + (c >> shift & 0xFF) + (d >> shift & 0xFF);
                // Adding 2 rounds to nearest: 255, 255, 0 and 0 sum to 510, and 512 / 4 = 128.
                // Four times 255 gives 1022 / 4 = 255, so no channel spills into the next. The top
                // byte stays 0.
                pixel |= ((sum + 2) / 4) << shift;
            }
            out[x] = pixel;
        }
    }
}

}  // namespace

int sdl_video_view_def(const GameDef *def, SdlRect *view)
{
    // A width of 0 means the game names no view. Otherwise its view is in beam positions and is
    // moved to the picture's origin.
    if (def->view.w == 0) *view = DEFAULT_VIEW;
    else *view = SdlRect{def->view.x - FRAME_X0, def->view.y - FRAME_Y0, def->view.w, def->view.h};
    // The size is compared with the room left after x and y rather than adding them, which could
    // overflow. The view is filled in even when the result is -1.
    bool inside = view->x >= 0 && view->y >= 0 && view->w > 0 && view->h > 0 &&
                  view->w <= SDL_VIDEO_FRAME_W - view->x && view->h <= SDL_VIDEO_FRAME_H - view->y;
    return inside ? 0 : -1;
}

int sdl_video_view(SdlRect *view)
{
    return sdl_video_view_def(&game_def, view);
}

int sdl_video_rect_for(const SdlRect &view, int pixel_w, int pixel_h, int scale_float, int forced,
                       SdlVideoRect *out)
{
    *out = SdlVideoRect{0, 0, 0, 0, pixel_w, pixel_h, view.x, view.y, view.w, view.h};
    // A window without area has no place for a picture; the caller gets -1 and an empty rectangle.
    if (pixel_w <= 0 || pixel_h <= 0) return -1;
    if (!forced && scale_float) {
        // Compares the two shapes by cross-multiplying, which avoids fractions; 64 bits keep the
        // products from overflowing. For 1920 x 1080 and 320 x 256, 491,520 > 345,600: the window
        // is wider, so the height is filled and the width is 320 * 1080 / 256 = 1350.
        if (static_cast<int64_t>(pixel_w) * view.h > static_cast<int64_t>(pixel_h) * view.w) {
            out->h = pixel_h;
            out->w = static_cast<int>(static_cast<int64_t>(view.w) * pixel_h / view.h);
        } else {
            out->w = pixel_w;
            out->h = static_cast<int>(static_cast<int64_t>(view.h) * pixel_w / view.w);
        }
    } else {
        // A forced multiple wins over the float setting, but acts as an upper limit: forcing 6
        // where 4 fits gives 4.
        int k = whole_multiple(view, pixel_w, pixel_h, forced);
        out->w = view.w * k;
        out->h = view.h * k;
    }
    // Centred. At the smallest multiple the picture may exceed the window, and the offsets turn
    // negative: 300 pixels for a 320-wide view give -10, cutting both sides evenly.
    out->x = (pixel_w - out->w) / 2;
    out->y = (pixel_h - out->h) / 2;
    return 0;
}

int sdl_video_rect(SDL_Window *window, SdlVideoRect *out)
{
    SdlRect view;
    int bad = sdl_video_view(&view);
    int w = 0, h = 0;
    // Pixels, not window coordinates, because the GL viewport counts pixels and the two differ on
    // scaled displays.
    SDL_GetWindowSizeInPixels(window, &w, &h);
    int result = sdl_video_rect_for(view, w, h, sdl_setting(SDL_SETTING_SCALE), sdl_scale_forced(), out);
    return bad ? -1 : result;
}

int sdl_video_init()
{
    int version = epoxy_gl_version();
    // The version comes as ten times the major number plus the minor, so 3.3 is 33.
    if (version < 33) {
        std::fprintf(stderr, "video: OpenGL 3.3 needed, the context has %d.%d\n", version / 10, version % 10);
        return -1;
    }
    sdl_video_view(&video_view_rect);
    const SdlRect &view = video_view_rect;
    video_program = plain_program();
    if (!video_program) return -1;
    glUseProgram(video_program);
    glUniform1i(glGetUniformLocation(video_program, "frame"), 0);
    glUseProgram(0);
    video_crt_program = crt_program(view);
    // Not fatal: the program stays 0, and sdl_video_draw takes the plain path whatever the setting
    // says.
    if (!video_crt_program) std::fprintf(stderr, "video: the setting crt draws the plain picture\n");

    glGenVertexArrays(1, &video_vao);
    glBindVertexArray(video_vao);
    glGenBuffers(1, &video_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, video_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof QUAD, QUAD, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each corner is four floats: position at byte 0, texture coordinate at byte 8, 16 bytes to
    // the next. The vertex array remembers this layout and the buffer, so a draw binds just the
    // array.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void *>(2 * sizeof(float)));
    glBindVertexArray(0);

    // GL keeps errors until they are read; emptying them first means the check below speaks for
    // the textures alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    video_texture = texture(2 * view.w, 2 * view.h);
    video_crt_texture = texture(view.w, view.h);
    if (glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "video: the frame texture\n");
        return -1;
    }
    return 0;
}

int sdl_video_crt_available()
{
    return video_crt_program != 0;
}

void sdl_video_draw(SDL_Window *window, const Machine *m)
{
    SdlVideoRect r;
    // Returns before any GL call when there is no valid rectangle, leaving the window's contents
    // alone.
    if (sdl_video_rect(window, &r) != 0) return;
    const SdlRect &view = video_view_rect;
    bool crt = video_crt_program && sdl_setting(SDL_SETTING_CRT);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    // glClear obeys the scissor but not the viewport, so a scissor left on would keep parts of the
    // bars around the picture from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, r.window_w, r.window_h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts y from the bottom, the rectangle from the top. In a 1081-high window with h 1024,
    // y is 28 and the viewport starts at 1081 - 28 - 1024 = 29.
    glViewport(r.x, r.window_h - r.y - r.h, r.w, r.h);

    glActiveTexture(GL_TEXTURE0);
    if (crt) {
        reduce(m, view);
        glBindTexture(GL_TEXTURE_2D, video_crt_texture);
        // The reduced rows are packed view.w apart, unlike the picture's rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, view.w);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, view.w, view.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        video_crt_pixels);
        glUseProgram(video_crt_program);
    } else {
        // Straight from the picture: the row length skips the rest of each row.
        glBindTexture(GL_TEXTURE_2D, video_texture);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, FRAME_WIDTH);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2 * view.w, 2 * view.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        &m->frame[2 * view.y][2 * view.x]);
        glUseProgram(video_program);
    }
    // Back to GL's default, as a row length left set would skew later uploads elsewhere in this
    // context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindVertexArray(video_vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Needs the GL context still current. GL ignores the name 0 in these deletes, so it also works
// after an init that stopped early.
void sdl_video_quit()
{
    GLuint textures[2] = {video_texture, video_crt_texture};
    glDeleteTextures(2, textures);
    glDeleteBuffers(1, &video_vbo);
    glDeleteVertexArrays(1, &video_vao);
    if (video_program) glDeleteProgram(video_program);
    if (video_crt_program) glDeleteProgram(video_crt_program);
    // Zeroed so that sdl_video_crt_available reports 0 and a second call deletes nothing.
    video_program = video_crt_program = video_vao = video_vbo = video_texture = video_crt_texture = 0;
}
