// The game's disks: identifying the user's images as the game's disk roles,
// one image per role from one release set, the kept writable roles in the
// preference folder, and the drive assignment at boot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game.h"
#include "game_dumps.h"
#include "image.h"

struct Machine;

// Report callback: error flag (0 = information), text.
typedef void (*SdlReport)(int error, const char *text);
// Message callback: one line of text for the user.
typedef void (*SdlMessage)(const char *text);

inline constexpr int SDL_ROLE_MAX = 8;

struct SdlRole {
    uint8_t *data;     // SDL_ADF_SIZE bytes, owned; null until an image is accepted
    int quality;       // 0 none, 1 unknown, 2 known, 3 verified
    char name[256];    // the dump's name from the table, or the image's own name
    const char *set;   // the table's release set name, or null
    char path[1024];   // the file the image came from; for a kept role its file in the preference folder
    int attached;      // the machine has been given this buffer
};

// The outcome of identifying one image.
struct SdlIdent {
    int role;               // -1 for none
    int quality;
    const char *dump_name;  // or null
    const char *set;        // or null
    char error[192];
};

extern SdlRole sdl_roles[SDL_ROLE_MAX];

// Checks the game definition and loads the kept writable roles from the
// preference folder (which ends in a separator, or is empty); 0 or -1 with
// the message on standard error.
int sdl_disks_init(const char *pref);
// The same for a given game and dump table (the program passes game_def and
// sdl_dumps); tests use their own.
int sdl_disks_init_game(const GameDef *def, const GameDump *dumps, uint32_t dump_count, const char *pref);
// Frees every role's image and forgets the game.
void sdl_disks_release();

// Offers a file at start-up (mode 0, command line) or from the remembered
// paths (mode 1); no machine is involved. Returns the number of images taken.
int sdl_disks_offer(const char *path, int mode, SdlReport report);
// Opens a file while the window runs: an image always replaces its role's
// image, and disks of another release set are taken out. Sets *replaced when
// a disk the machine already had was replaced or taken out. The number of
// images taken.
int sdl_disks_open(Machine *m, const char *path, int *replaced, SdlReport report);
// Stores each supplied role's file path in the settings ("disk.<role id>")
// and saves them when one changed.
void sdl_disks_remember();
// Offers the remembered path of every supplied role that has no image yet
// (mode 1), each path once.
void sdl_disks_offer_remembered(SdlReport report);

// Replaces the file at `path` with `size` bytes: written to "<path>.tmp" in
// the same folder and renamed over the old file only after a complete write,
// so a failed or interrupted write never leaves a half-written file. 0 or -1.
int sdl_write_file_atomic(const char *path, const uint8_t *bytes, size_t size);

// Copies a user's image file into a kept role: its file in the preference
// folder and its buffer. 0, or -1 (reported, except for a role that is not a
// kept role of the game).
int sdl_disks_import(int role, const char *path, SdlReport report);

// Identifies an image against the current game and its dump table.
void sdl_image_identify(const SdlImage *image, SdlIdent *result);
// The same against any game and table.
void sdl_image_identify_in(const GameDef *def, const GameDump *dumps, uint32_t dump_count, const uint8_t *data,
                           SdlIdent *result);

// Nonzero when every role of the default drive assignment has an image.
int sdl_disks_ready();
// The roles for DF0-DF3 at boot.
void sdl_disks_boot_drives(int32_t out[GAME_DRIVES]);
// The labels of the default assignment's roles that have no image, in role
// order, joined by ", "; empty when none.
void sdl_disks_missing(char *buffer, size_t size);

// Gives the machine every role's image it does not hold yet (kept roles
// writable); an unknown dump is announced through the callback.
void sdl_disks_attach(Machine *m, SdlMessage message);
// Puts a role's disk into a drive of the booted machine, or empties the drive
// (role -1); a drive that held the role gets this drive's old disk. Each
// changed drive is announced through the callback.
void sdl_disks_insert(Machine *m, int drive, int role, SdlMessage message);
// Told of every disk that sdl_disks_insert puts into or takes out of a drive
// (role -1), after the machine has it: a recording of the session follows.
using SdlInsertHook = void (*)(int drive, int role);
void sdl_disks_on_insert(SdlInsertHook hook);
