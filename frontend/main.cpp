// Program entry. For now it only answers --help and --version; the headless and
// window runs arrive with the machine.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstring>

static void print_usage(FILE *out)
{
    std::fprintf(out,
                 "usage: tiltworksaga [options] [disk images...]\n"
                 "Plays Tiltworks AGA from your own floppy images (ADF, ADZ/GZ, ZIP).\n"
                 "\n"
                 "  --help       show this text\n"
                 "  --version    show the program and SDL versions\n"
                 "\n"
                 "The user's manual is docs/runtime.md.\n");
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            int v = SDL_GetVersion();
            std::printf("tiltworksaga 0.1 (SDL %d.%d.%d)\n", SDL_VERSIONNUM_MAJOR(v),
                        SDL_VERSIONNUM_MINOR(v), SDL_VERSIONNUM_MICRO(v));
            return 0;
        }
    }
    print_usage(stderr);
    return 2;
}
