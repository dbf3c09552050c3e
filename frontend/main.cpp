// Program entry. SDL supplies the platform entry and calls main with the
// arguments; everything else lives in the front-end library.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "cli.h"

int main(int argc, char **argv)
{
    return sdl_run(argc, argv);
}
