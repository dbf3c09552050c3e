// The window run: settings, window, GL context, audio, the disks, then one
// loop iteration per PAL frame (events, input, the frame, its audio, the
// picture, pacing), and the menu's actions.
#pragma once

struct Machine;
struct RunOptions;
struct CliArgs;

// The frame period the loop keeps: 313 lines of 454 units at 7,093,790 units
// a second.
inline constexpr unsigned long long SDL_FRAME_NS = 20031887;

// Runs the window; the exit code once the loop has run (0 when the window
// was closed, a script's result, 1 for a fatal frame), or minus the exit
// code when the run ended during set-up, before the machine ran.
int sdl_window_run(Machine *m, const RunOptions *options, const CliArgs *args);
