// Writes the program's icon and desktop entry for an installation:
//   desktop-files ICON.png ENTRY.desktop /absolute/path/of/the/program
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "desktop.h"

int main(int argc, char **argv)
{
    if (argc != 4 || argv[3][0] != '/') {
        std::fprintf(stderr, "usage: desktop-files ICON.png ENTRY.desktop /absolute/path/of/the/program\n");
        return 2;
    }
    if (!sdl_desktop_write_icon(argv[1])) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (!sdl_desktop_write_entry(argv[2], argv[3])) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
