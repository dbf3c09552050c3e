// Desktop integration on Linux: the window's icon (our own drawing) and an
// XDG desktop entry with that icon under the user's data folder, so that the
// game can be started from the desktop's application menu.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Window;

inline constexpr int SDL_ICON_SIZE = 64;

// The icon: a floppy disk, drawn pixel by pixel, 0xAARRGGBB.
void sdl_desktop_icon_pixels(uint32_t pixels[SDL_ICON_SIZE * SDL_ICON_SIZE]);
void sdl_desktop_window_icon(SDL_Window *window);
// The icon as a PNG file and the desktop entry starting `program` (an
// absolute path), each written atomically; false on failure (errno says why).
bool sdl_desktop_write_icon(const char *path);
bool sdl_desktop_write_entry(const char *path, const char *program);
// 1: this platform can add a desktop entry.
int sdl_desktop_offered();
// 1 when both the entry and its icon exist.
int sdl_desktop_installed();
// Writes the entry (starting this program by its absolute path) and the
// icon, each atomically; 0, or -1. The message says what was written, or why not.
int sdl_desktop_install(char *message, size_t size);
// Removes exactly those two files; 0, or -1 with the message.
int sdl_desktop_remove(char *message, size_t size);
// The two files' paths under the data folder ($XDG_DATA_HOME, else
// ~/.local/share); 0, or -1 when there is no such folder.
int sdl_desktop_paths(char *entry, char *icon, size_t size);
