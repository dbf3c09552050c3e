// Desktop integration. The entry and the icon are named after the game's
// identifier; their folders are created when missing.
#include "desktop.h"

#include <SDL3/SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "disks.h"
#include "game.h"

namespace {

// Draws the game's icon from plain rectangles, gives it to the window, and adds or removes a
// desktop entry with that icon for the current user. One drawing serves both uses, as a surface
// for the window and as a PNG for the desktop. Install, removal and the installed check take their
// file names from sdl_desktop_paths, so they agree on the two files. Installing makes the folders
// first, then writes the icon and last the entry that names it.
constexpr uint32_t BODY = 0xFF1C2C5C, EDGE = 0xFF0E1734, SHUTTER = 0xFFB8BEC8, SLOT = 0xFF5A606C;
constexpr uint32_t LABEL = 0xFFF4F0E6, STRIPE_A = 0xFFE0523A, STRIPE_B = 0xFFF2B233, HOLE = 0xFF0A0F22;

// x1 and y1 lie one past the last pixel, so 4 to 60 covers 4 through 59. Nothing is clipped: the
// corners must stay within 0 to SDL_ICON_SIZE.
void fill(uint32_t *p, int x0, int y0, int x1, int y1, uint32_t colour)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) p[y * SDL_ICON_SIZE + x] = colour;
}

bool make_folders(const std::string &path)
{
    // Starts at 1 to pass over the root slash and makes each parent in turn, but not the last
    // part: /a/b/c.png gives /a and /a/b. A folder that exists already is no failure.
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; at++) {
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The program's own absolute path.
bool program_path(char *out, size_t size)
{
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    // readlink adds no NUL and cuts without notice, so a result that fills all of size - 1 is
    // taken as cut and refused.
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return false;
    out[n] = '\0';
    return true;
}

// A desktop entry's Exec value: the path quoted, with the characters that
// are special inside quotes escaped, and % doubled.
std::string exec_quoted(const char *path)
{
    std::string out = "\"";
    for (const char *p = path; *p; p++) {
        if (*p == '\\') out += "\\\\\\";  // escaped for the quotes, then for the string: four in all
        else if (*p == '"' || *p == '`' || *p == '$') out += "\\\\";
        else if (*p == '%') out += '%';
        out += *p;
    }
    return out + "\"";
}

// The PNG may arrive in several pieces, so each is appended to the string passed as context.
void png_bytes(void *context, void *data, int size)
{
    static_cast<std::string *>(context)->append(static_cast<const char *>(data), static_cast<size_t>(size));
}

}  // namespace

void sdl_desktop_icon_pixels(uint32_t pixels[SDL_ICON_SIZE * SDL_ICON_SIZE])
{
    uint32_t *p = pixels;
    fill(p, 0, 0, SDL_ICON_SIZE, SDL_ICON_SIZE, 0);  // transparent around the disk
    // Later fills cover earlier ones, so the order matters: BODY drawn one pixel inside EDGE
    // leaves a thin rim.
    fill(p, 4, 4, 60, 60, EDGE);
    fill(p, 5, 5, 59, 59, BODY);
    fill(p, 52, 5, 59, 12, 0);  // the cut corner
    fill(p, 52, 12, 53, 13, EDGE);
    fill(p, 16, 5, 46, 24, SHUTTER);
    fill(p, 36, 8, 42, 21, SLOT);
    fill(p, 11, 30, 53, 59, LABEL);
    fill(p, 11, 34, 53, 38, STRIPE_A);
    fill(p, 11, 40, 53, 44, STRIPE_B);
    fill(p, 8, 53, 10, 56, HOLE);
    fill(p, 54, 53, 56, 56, HOLE);
}

void sdl_desktop_window_icon(SDL_Window *window)
{
    static uint32_t pixels[SDL_ICON_SIZE * SDL_ICON_SIZE];
    sdl_desktop_icon_pixels(pixels);
    // The surface borrows the array and does not copy it, so the pixels must outlive it and are
    // not freed with it.
    SDL_Surface *icon = SDL_CreateSurfaceFrom(SDL_ICON_SIZE, SDL_ICON_SIZE, SDL_PIXELFORMAT_ARGB8888, pixels,
                                              SDL_ICON_SIZE * 4);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_DestroySurface(icon);
}

int sdl_desktop_offered()
{
    return 1;
}

int sdl_desktop_paths(char *entry, char *icon, size_t size)
{
    std::string data;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    // A relative or empty XDG_DATA_HOME is passed over and HOME is tried instead.
    if (xdg && xdg[0] == '/') data = xdg;
    else if (home && home[0] == '/') data = std::string(home) + "/.local/share";
    else return -1;
    std::snprintf(entry, size, "%s/applications/embercove-%s.desktop", data.c_str(), game_def.id);
    std::snprintf(icon, size, "%s/icons/hicolor/%dx%d/apps/embercove-%s.png", data.c_str(), SDL_ICON_SIZE,
                  SDL_ICON_SIZE, game_def.id);
    return 0;
}

int sdl_desktop_installed()
{
    char entry[1100], icon[1100];
    return sdl_desktop_paths(entry, icon, sizeof entry) == 0 && exists(entry) && exists(icon);
}

bool sdl_desktop_write_icon(const char *path)
{
    static uint32_t argb[SDL_ICON_SIZE * SDL_ICON_SIZE];
    static uint8_t rgba[SDL_ICON_SIZE * SDL_ICON_SIZE * 4];
    sdl_desktop_icon_pixels(argb);
    for (int i = 0; i < SDL_ICON_SIZE * SDL_ICON_SIZE; i++) {
        // The PNG writer takes bytes in the order red, green, blue, alpha. Shifting gives that on
        // any host: 0xFF1C2C5C becomes 1C 2C 5C FF.
        rgba[4 * i] = static_cast<uint8_t>(argb[i] >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(argb[i]);
        rgba[4 * i + 3] = static_cast<uint8_t>(argb[i] >> 24);
    }
    std::string png;
    stbi_write_png_to_func(png_bytes, &png, SDL_ICON_SIZE, SDL_ICON_SIZE, 4, rgba, SDL_ICON_SIZE * 4);
    // An empty string means the encoder delivered nothing, and no file is written then.
    return !png.empty() && sdl_write_file_atomic(path, reinterpret_cast<const uint8_t *>(png.data()), png.size()) == 0;
}

bool sdl_desktop_write_entry(const char *path, const char *program)
{
    // Icon is a bare name without folder or ending. The desktop looks it up in the icon theme, so
    // it must match the file name built in sdl_desktop_paths.
    std::string text = std::string("[Desktop Entry]\nType=Application\nName=") + game_def.title +
                       "\nComment=Play " + game_def.title + " from your own disk images\nExec=" +
                       exec_quoted(program) + "\nIcon=embercove-" + game_def.id +
                       "\nTerminal=false\nCategories=Game;\n";
    return sdl_write_file_atomic(path, reinterpret_cast<const uint8_t *>(text.data()), text.size()) == 0;
}

int sdl_desktop_install(char *message, size_t size)
{
    char entry[1100], icon[1100], program[1024];
    if (sdl_desktop_paths(entry, icon, sizeof entry) != 0) {
        std::snprintf(message, size, "No desktop entry: neither XDG_DATA_HOME nor HOME names a folder.");
        return -1;
    }
    if (!program_path(program, sizeof program)) {
        std::snprintf(message, size, "No desktop entry: this program's own path is unknown.");
        return -1;
    }
    // The chain stops at the first step that fails, so no entry is written when its icon could not
    // be.
    bool ok = make_folders(entry) && make_folders(icon) && sdl_desktop_write_icon(icon) &&
              sdl_desktop_write_entry(entry, program);
    if (!ok) {
        std::snprintf(message, size, "Could not write the desktop entry %.500s: %.200s", entry, std::strerror(errno));
        return -1;
    }
    std::snprintf(message, size, "Added to the desktop: %.500s and its icon %.500s", entry, icon);
    return 0;
}

int sdl_desktop_remove(char *message, size_t size)
{
    char entry[1100], icon[1100];
    if (sdl_desktop_paths(entry, icon, sizeof entry) != 0) {
        std::snprintf(message, size, "No desktop entry: neither XDG_DATA_HOME nor HOME names a folder.");
        return -1;
    }
    bool ok = true;
    // Both paths are tried even if the first fails. A file that is already gone counts as removed,
    // so removing twice in a row still returns 0.
    for (const char *path : {entry, icon})
        if (std::remove(path) != 0 && errno != ENOENT) ok = false;
    if (!ok) {
        std::snprintf(message, size, "Could not remove the desktop entry %.500s: %.200s", entry, std::strerror(errno));
        return -1;
    }
    std::snprintf(message, size, "Removed from the desktop: %.500s and %.500s", entry, icon);
    return 0;
}
