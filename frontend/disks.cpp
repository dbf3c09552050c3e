// Disk roles. Files are read with plain C stdio: nothing here needs SDL.
#include "disks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

#include "amiga.h"
#include "hle_disk.h"
#include "path.h"
#include "settings.h"

// Fills a table of disk roles from user files and hands the buffers to the emulated machine. An
// offered file is read, unpacked into images, identified by checksum against the dump table or by
// the game's own check, and then either moved into a role or freed. Initialisation must come
// first, since it sets the game and table that the other functions consult and loads the kept
// writable disks. Attaching passes the machine pointers to the same buffers held in the table, so
// a buffer is freed only after the machine has been given another one or none.
SdlRole sdl_roles[SDL_ROLE_MAX];

namespace {

// Set together by sdl_disks_init_game and borrowed, not copied, so the definition and table must
// outlive their use here. A null game makes role_count return 0, which turns the loops over roles
// into no-ops.
const GameDef *game = nullptr;
const GameDump *dumps = nullptr;
uint32_t dump_count = 0;

const char *quality_word(int q)
{
    return q == 3 ? "verified" : q == 2 ? "known" : "unknown";
}

// The count is capped at the size of sdl_roles, so a definition with 10 disks would use only roles
// 0 to 7 and no index can pass the array.
int role_count()
{
    if (!game) return 0;
    return game->disk_count < SDL_ROLE_MAX ? static_cast<int>(game->disk_count) : SDL_ROLE_MAX;
}

// A kept role is one the game may write to. It has no null check on game, so callers test game
// first or reach it from a loop that role_count bounds.
bool kept(int role)
{
    return game->disks[role].writable != 0;
}

// Bit r stands for role r, so images in roles 0 and 2 give 5. A kept role has a buffer from
// initialisation on, even when its file does not exist yet, and so counts as present.
uint32_t present_mask()
{
    uint32_t m = 0;
    for (int r = 0; r < role_count(); r++)
        if (sdl_roles[r].data) m |= 1u << r;
    return m;
}

// Zeroing the whole entry also resets attached, quality and set, so the role looks as if it had
// never been filled. The machine must have let go of the buffer before this runs.
void clear_role(SdlRole *r)
{
    std::free(r->data);
    std::memset(r, 0, sizeof *r);
}

// Reads a whole regular file into a new buffer; null when it cannot be opened
// or read (a folder or a device is not read).
uint8_t *read_file(const char *path, size_t *size)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    uint8_t *buf = nullptr;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        size_t len = static_cast<size_t>(st.st_size);
        // An empty file still gets a one-byte buffer, because malloc(0) may return null and that
        // would read as a failure.
        buf = static_cast<uint8_t *>(std::malloc(len > 0 ? len : 1));
        // The extra fgetc must hit the end of the file; a further byte means the file grew after
        // fstat, and the buffer would hold only part of it.
        if (buf && (std::fread(buf, 1, len, f) != len || std::fgetc(f) != EOF)) {
            std::free(buf);  // short, or it changed while being read
            buf = nullptr;
        }
        *size = len;
    }
    std::fclose(f);
    return buf;
}

// Joins a relative path to the current directory; false when it does not fit.
bool full_path(const char *path, char out[1024])
{
    size_t len = std::strlen(path);
    if (len > 1022) return false;
    // Setting bit 0x20 folds ASCII capitals to lower case, so both "C:" and "c:" count as a drive
    // prefix. The path[1] test is reached only when path[0] is a letter, so an empty string is not
    // read past its end.
    bool absolute = sdl_path_separator(path[0]) ||
                    (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':');
    char cwd[1024];
    int n;
    // When the current directory cannot be obtained, the relative path is used as it stands rather
    // than refused.
    if (absolute || !getcwd(cwd, sizeof cwd)) {
        n = std::snprintf(out, 1024, "%s", path);
    } else {
        size_t c = std::strlen(cwd);
        // The root directory already ends in a separator: "/" and "a.adf" give "/a.adf", not
        // "//a.adf".
        bool sep = c > 0 && sdl_path_separator(cwd[c - 1]);
        n = std::snprintf(out, 1024, "%s%s%s", cwd, sep ? "" : "/", path);
    }
    return n >= 0 && n < 1023;
}

}  // namespace

void sdl_disks_release()
{
    for (SdlRole &r : sdl_roles) clear_role(&r);
    game = nullptr;
    dumps = nullptr;
    dump_count = 0;
}

int sdl_disks_init(const char *pref)
{
    return sdl_disks_init_game(&game_def, sdl_dumps, sdl_dump_count, pref);
}

int sdl_disks_init_game(const GameDef *def, const GameDump *table, uint32_t count, const char *pref)
{
    // Releasing first frees the buffers of an earlier initialisation, and leaves game null if the
    // drive checks below fail.
    sdl_disks_release();
    if (def->drive_count < 1 || def->drive_count > GAME_DRIVES) {
        std::fprintf(stderr, "game_def.drive_count %d is not 1-%d\n", static_cast<int>(def->drive_count), GAME_DRIVES);
        return -1;
    }
    // Entries past drive_count must be -1 in both the default and the optional assignment. With a
    // drive_count of 2, a role in drives[2] would name a drive the game does not have, so start-up
    // stops with a message.
    for (int i = static_cast<int>(def->drive_count); i < GAME_DRIVES; i++) {
        if (def->drives[i] != -1) {
            std::fprintf(stderr, "game_def.drives%s[%d] is beyond drive_count %d\n", "", i,
                         static_cast<int>(def->drive_count));
            return -1;
        }
        if (def->drives_optional && (*def->drives_optional)[i] != -1) {
            std::fprintf(stderr, "game_def.drives%s[%d] is beyond drive_count %d\n", "_optional", i,
                         static_cast<int>(def->drive_count));
            return -1;
        }
    }
    // These must be set before the loop, since role_count and kept read them.
    game = def;
    dumps = table;
    dump_count = count;
    for (int r = 0; r < role_count(); r++) {
        if (!kept(r)) continue;
        SdlRole *role = &sdl_roles[r];
        // The buffer starts zeroed, so a kept disk with no file yet is blank but complete.
        role->data = static_cast<uint8_t *>(std::calloc(1, SDL_ADF_SIZE));
        if (!role->data) {
            std::fprintf(stderr, "out of memory\n");
            return -1;
        }
        std::snprintf(role->path, sizeof role->path, "%s%s.adf", pref, def->disks[r].id);
        std::snprintf(role->name, sizeof role->name, "%s", def->disks[r].label);
        FILE *f = std::fopen(role->path, "rb");
        if (!f) {
            // Only a file that does not exist is acceptable. Any other failure, such as missing
            // permission, stops start-up, so an existing disk that cannot be read is not mistaken
            // for a blank one.
            if (errno == ENOENT) continue;  // a blank disk the game may format
            std::fprintf(stderr, "cannot read %s\n", role->path);
            return -1;
        }
        size_t got = std::fread(role->data, 1, SDL_ADF_SIZE, f);
        // The file must hold exactly SDL_ADF_SIZE bytes: a short read fails the first test and one
        // extra byte fails the second. The ferror test separates a true end of file from a read
        // error, as fgetc returns EOF for both.
        bool at_end = got == SDL_ADF_SIZE && std::fgetc(f) == EOF && !std::ferror(f);
        std::fclose(f);
        if (!at_end) {
            std::fprintf(stderr, "%s: not an 880 KB double-density ADF\n", role->path);
            std::memset(role->data, 0, SDL_ADF_SIZE);
            return -1;
        }
    }
    return 0;
}

// The checksum table is asked first and its answer is final; the game's own identify check runs
// only for images the table does not list. On failure role stays -1 and error holds the text to
// show. The data must be SDL_ADF_SIZE bytes long.
void sdl_image_identify_in(const GameDef *def, const GameDump *table, uint32_t count, const uint8_t *data,
                           SdlIdent *result)
{
    result->role = -1;
    result->quality = 0;
    result->dump_name = nullptr;
    result->set = nullptr;
    result->error[0] = 0;
    uint32_t crc = amiga_crc32(data, SDL_ADF_SIZE);
    int roles = def->disk_count < SDL_ROLE_MAX ? static_cast<int>(def->disk_count) : SDL_ROLE_MAX;
    const GameDump *row = nullptr;
    for (uint32_t i = 0; i < count && !row; i++)
        if (table[i].crc == crc) row = &table[i];
    if (!row) {
        for (int r = 0; r < roles; r++) {
            const GameDisk &d = def->disks[r];
            // Writable roles are skipped, so an image is never identified as a kept disk. A match
            // here has quality 1 and no release set, because no table row vouches for it.
            if (!d.writable && d.identify && d.identify(data, SDL_ADF_SIZE)) {
                result->role = r;
                result->quality = 1;
                return;
            }
        }
        std::snprintf(result->error, sizeof result->error, "not a disk of %s", def->title);
        return;
    }
    // For a refused dump the row's name field serves as the message shown to the user.
    if (row->kind == GAME_DUMP_REFUSED) {
        std::snprintf(result->error, sizeof result->error, "%s", row->name);
        return;
    }
    for (int r = 0; r < roles; r++) {
        // The table names roles by id text, so the row is matched to an index here. A row whose id
        // fits no read-only role falls through to the error below.
        if (!def->disks[r].writable && std::strcmp(def->disks[r].id, row->role) == 0) {
            result->role = r;
            result->quality = row->kind == GAME_DUMP_VERIFIED ? 3 : 2;
            result->dump_name = row->name;
            result->set = row->set;
            return;
        }
    }
    std::snprintf(result->error, sizeof result->error, "dumps.txt names %s, which is not a read-only role of %s",
                  row->role, def->title);
}

void sdl_image_identify(const SdlImage *image, SdlIdent *result)
{
    sdl_image_identify_in(game, dumps, dump_count, image->data, result);
}

namespace {

// The remembered path of a role: the setting "disk.<role id>".
void remember_key(int role, char key[SDL_SETTING_KEY_MAX + 1])
{
    std::snprintf(key, SDL_SETTING_KEY_MAX + 1, "disk.%s", game->disks[role].id);
}

// Takes a role's image out because a disk of another release set arrived in
// the window: its remembered path is forgotten, the machine loses it.
void take_out(Machine *m, int r, const char *new_name, int *replaced, SdlReport report)
{
    SdlRole *o = &sdl_roles[r];
    char text[1400];
    std::snprintf(text, sizeof text, "%.200s: %s taken out, it does not go with %.200s", o->name,
                  game->disks[r].label, new_name);
    report(0, text);
    // Any attached disk taken out makes the window reboot the game.
    if (o->attached) *replaced = 1;
    char key[SDL_SETTING_KEY_MAX + 1];
    remember_key(r, key);
    const char *was = sdl_settings_get(key);
    // An empty value means no remembered path, and sdl_disks_offer_remembered skips it. Nothing is
    // saved when the setting was already absent or empty.
    if (was && was[0] && sdl_settings_set(key, "")) sdl_settings_save();
    if (o->attached) {
        // Each drive that holds the role is emptied before the image behind it is detached.
        for (int d = 0; d < static_cast<int>(game->drive_count); d++)
            if (amiga_drive_role(m, d) == r) amiga_insert(m, d, -1);
        amiga_attach(m, static_cast<unsigned>(r), nullptr, 0);
    }
    clear_role(o);
}

// Reads an offered file and unpacks its images; their count, or 0 when it
// could not be read (reported). `full` receives the path made absolute.
int read_images(const char *path, char full[1024], SdlImage images[SDL_IMAGE_MAX], SdlReport report)
{
    char text[1400];
    if (!full_path(path, full)) {
        std::snprintf(text, sizeof text, "%.200s: path too long", path);
        report(1, text);
        return 0;
    }
    const char *file_name = sdl_file_name(full);
    size_t size = 0;
    uint8_t *bytes = read_file(full, &size);
    if (!bytes) {
        std::snprintf(text, sizeof text, "cannot read %s", full);
        report(1, text);
        return 0;
    }
    char err[192];
    // sdl_image_expand takes over the buffer: it either frees it or makes it the data of the first
    // image. It must not be freed here on any path.
    int count = sdl_image_expand(file_name, bytes, size, images, err, sizeof err);
    if (count < 0) {
        std::snprintf(text, sizeof text, "%s: %s", file_name, err);
        report(1, text);
        return 0;
    }
    return count;
}

// The first role that holds a disk of another release set than the image
// (kept roles belong to every set); -1 for none, or when the image has no set.
int other_set_role(const SdlIdent *id)
{
    if (!id->set) return -1;
    for (int r = 0; r < role_count(); r++) {
        const SdlRole *o = &sdl_roles[r];
        if (r == id->role || !o->data || kept(r)) continue;
        // A held disk without a set, such as an unknown dump, also counts as a conflict when the
        // new image has a set. The reverse is not true: an image without a set conflicts with
        // nothing.
        if (!o->set || std::strcmp(o->set, id->set) != 0) return r;
    }
    return -1;
}

// Without the window the disks already there win: an image stays out when
// its role has one from a remembered path (mode 1, silently), when it goes
// with another set than the disks given, or when its dump is no better.
bool kept_out(const SdlIdent *id, const char *name, int mode, SdlReport report)
{
    const SdlRole *role = &sdl_roles[id->role];
    if (mode == 1 && role->data) return true;
    char text[1400];
    int other = other_set_role(id);
    if (other >= 0) {
        std::snprintf(text, sizeof text, "%.200s: %s, it does not go with %s, %.200s", name,
                      mode == 1 ? "not used" : "refused", game->disks[other].label, sdl_roles[other].name);
        report(mode == 1 ? 0 : 1, text);
        return true;
    }
    // Ties go to the disk already there. With a known dump (2) in the role, another known one is
    // ignored, while a verified one (3) goes on to replace it.
    if (role->data && role->quality >= id->quality) {
        std::snprintf(text, sizeof text, "%.255s: ignored, %s already has a %s dump", name,
                      game->disks[id->role].label, quality_word(role->quality));
        report(0, text);
        return true;
    }
    return false;
}

// Gives the image to its role, and to the machine when it holds the role.
void take_image(Machine *m, const SdlIdent *id, SdlImage *img, const char *full, int *replaced, SdlReport report)
{
    SdlRole *role = &sdl_roles[id->role];
    if (m && role->attached) {
        // The machine reads the new buffer from now on; the old one goes after.
        amiga_attach(m, static_cast<unsigned>(id->role), img->data, 0);
        *replaced = 1;
    }
    std::free(role->data);
    role->data = img->data;
    img->data = nullptr;
    role->quality = id->quality;
    role->set = id->set;
    std::snprintf(role->path, sizeof role->path, "%s", full);
    // An unlisted dump has no table name and is shown under its file name, or "archive:member"
    // when it came from a ZIP.
    std::snprintf(role->name, sizeof role->name, "%.255s", id->dump_name ? id->dump_name : img->name);
    char text[1400];
    std::snprintf(text, sizeof text, "%.255s: %s, %s dump", img->name, game->disks[id->role].label,
                  quality_word(id->quality));
    report(0, text);
}

// One image of an offered file: 1 when a role took it. In the window (with
// the machine) the new disk wins and every disk of another set goes.
int offer_image(Machine *m, SdlImage *img, const char *full, int mode, int *replaced, SdlReport report)
{
    char text[1400];
    if (!img->data) {
        std::snprintf(text, sizeof text, "%.255s: %s", img->name, img->error);
        report(1, text);
        return 0;
    }
    SdlIdent id;
    sdl_image_identify(img, &id);
    if (id.role < 0) {
        std::snprintf(text, sizeof text, "%.255s: %s", img->name, id.error);
        report(1, text);
        sdl_image_free(img, 1);
        return 0;
    }
    if (m) {
        // Each take_out clears one conflicting role, so the search finds the next one until it
        // returns -1. In the window there is no quality comparison, so even an unknown dump
        // replaces a verified one.
        for (int r = other_set_role(&id); r >= 0; r = other_set_role(&id)) take_out(m, r, img->name, replaced, report);
    } else if (kept_out(&id, img->name, mode, report)) {
        sdl_image_free(img, 1);
        return 0;
    }
    take_image(m, &id, img, full, replaced, report);
    return 1;
}

// Offering a file: at start-up and from remembered paths without a machine
// (mode 0 or 1), or opened in the window with the machine (mode 0).
int offer_file(Machine *m, const char *path, int mode, int *replaced, SdlReport report)
{
    if (!game) return 0;
    // The array is static and reused, so this function must not be entered again while it runs. By
    // the end each image's data has been moved to a role or freed, which leaves nothing to release
    // here.
    static SdlImage images[SDL_IMAGE_MAX];
    char full[1024];
    int count = read_images(path, full, images, report);
    int taken = 0;
    for (int i = 0; i < count; i++) taken += offer_image(m, &images[i], full, mode, replaced, report);
    return taken;
}

}  // namespace

int sdl_disks_offer(const char *path, int mode, SdlReport report)
{
    int replaced = 0;
    return offer_file(nullptr, path, mode, &replaced, report);
}

int sdl_disks_open(Machine *m, const char *path, int *replaced, SdlReport report)
{
    return offer_file(m, path, 0, replaced, report);
}

void sdl_disks_remember()
{
    if (!game) return;
    char key[SDL_SETTING_KEY_MAX + 1];
    bool changed = false;
    for (int r = 0; r < role_count(); r++) {
        // Kept roles are left out because their path is rebuilt from the preference folder at each
        // start. A role without an image keeps its stored path, so a file that is missing for one
        // run is not forgotten.
        if (kept(r) || !sdl_roles[r].data) continue;
        remember_key(r, key);
        if (sdl_settings_set(key, sdl_roles[r].path)) changed = true;
    }
    if (changed) sdl_settings_save();
}

void sdl_disks_offer_remembered(SdlReport report)
{
    if (!game) return;
    // A ZIP that holds several disks is remembered under each of their keys
    // and read once.
    char offered[SDL_ROLE_MAX][SDL_SETTING_VALUE_MAX + 1];
    int offered_count = 0;
    char key[SDL_SETTING_KEY_MAX + 1];
    for (int r = 0; r < role_count(); r++) {
        // Tested afresh for each role, because an earlier offer of a ZIP may already have filled
        // this one. The list of offered paths covers the other case, where the archive was read
        // but did not fill the role.
        if (kept(r) || sdl_roles[r].data) continue;
        remember_key(r, key);
        const char *path = sdl_settings_get(key);
        if (!path || !path[0]) continue;
        bool seen = false;
        for (int i = 0; i < offered_count && !seen; i++) seen = std::strcmp(offered[i], path) == 0;
        if (seen) continue;
        std::snprintf(offered[offered_count++], sizeof offered[0], "%s", path);
        sdl_disks_offer(path, 1, report);
    }
}

int sdl_write_file_atomic(const char *path, const uint8_t *bytes, size_t size)
{
    char tmp[PATH_MAX + 8];
    // A path that does not fit is refused before any file is opened, since a cut-off name could
    // point to some other file.
    if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= (int)sizeof tmp) return -1;
    FILE *f = std::fopen(tmp, "wb");
    if (!f) return -1;
    bool written = std::fwrite(bytes, 1, size, f) == size;
    // The call stands to the left of && so that it runs even after an earlier failure; in the same
    // way fclose below always releases the file.
    written = std::fflush(f) == 0 && written;
    // The data is forced to disk before the rename, so the new name does not come to stand for
    // contents that were never stored.
    written = fsync(fileno(f)) == 0 && written;
    written = std::fclose(f) == 0 && written;
    if (!written || std::rename(tmp, path) != 0) {
        std::remove(tmp);
        return -1;
    }
    return 0;
}

int sdl_disks_import(int role, const char *path, SdlReport report)
{
    if (!game || role < 0 || role >= role_count() || !kept(role) || !sdl_roles[role].data) return -1;
    char text[1400];
    const char *file_name = sdl_file_name(path);
    size_t size = 0;
    uint8_t *bytes = read_file(path, &size);
    if (!bytes) {
        std::snprintf(text, sizeof text, "cannot read %.1000s", path);
        report(1, text);
        return -1;
    }
    if (size != SDL_ADF_SIZE) {
        std::free(bytes);
        std::snprintf(text, sizeof text, "%.255s: not an 880 KB double-density ADF", file_name);
        report(1, text);
        return -1;
    }
    SdlIdent id;
    sdl_image_identify_in(game, dumps, dump_count, bytes, &id);
    // Any image recognised as one of the game's read-only disks is turned away, so it cannot
    // overwrite a kept disk by mistake. For an import, role -1 is the expected result and id.error
    // is not reported.
    if (id.role >= 0) {
        std::free(bytes);
        std::snprintf(text, sizeof text, "%.255s: refused, it is %s", file_name, game->disks[id.role].label);
        report(1, text);
        return -1;
    }
    SdlRole *r = &sdl_roles[role];
    // The file is written before the buffer changes, so after a failed write both still hold the
    // old disk.
    if (sdl_write_file_atomic(r->path, bytes, SDL_ADF_SIZE) != 0) {
        std::free(bytes);
        std::snprintf(text, sizeof text, "cannot write %.1000s", r->path);
        report(1, text);
        return -1;
    }
    // The bytes are copied into the existing buffer instead of swapping pointers, because an
    // attached machine goes on using that address.
    std::memcpy(r->data, bytes, SDL_ADF_SIZE);  // the machine's writable buffer when attached
    std::free(bytes);
    std::snprintf(text, sizeof text, "%.255s: copied into %s (%.800s)", file_name, game->disks[role].label, r->path);
    report(0, text);
    return 0;
}

int sdl_disks_ready()
{
    return game && game_missing_roles(game, present_mask()) == 0;
}

void sdl_disks_boot_drives(int32_t out[GAME_DRIVES])
{
    if (!game) {
        for (int i = 0; i < GAME_DRIVES; i++) out[i] = -1;
        return;
    }
    // The present roles are passed along, so the assignment depends on which images have been
    // supplied.
    game_boot_drives(game, present_mask(), out);
}

void sdl_disks_missing(char *buffer, size_t size)
{
    if (size == 0) return;
    buffer[0] = 0;
    if (!game) return;
    uint32_t missing = game_missing_roles(game, present_mask());
    size_t used = 0;
    for (int r = 0; r < role_count(); r++) {
        if (!(missing >> r & 1)) continue;
        int n = std::snprintf(buffer + used, size - used, "%s%s", used ? ", " : "", game->disks[r].label);
        // snprintf returns the length it wanted to write. When that does not fit, the text is
        // already cut and terminated, so the list ends there.
        if (n < 0 || static_cast<size_t>(n) >= size - used) return;
        used += static_cast<size_t>(n);
    }
}

void sdl_disks_attach(Machine *m, SdlMessage message)
{
    for (int r = 0; r < role_count(); r++) {
        SdlRole *role = &sdl_roles[r];
        // Skipping attached roles lets this be called again after more disks are opened, without
        // attaching or announcing the earlier ones twice.
        if (!role->data || role->attached) continue;
        amiga_attach(m, static_cast<unsigned>(r), role->data, kept(r) ? 1 : 0);
        role->attached = 1;
        if (!kept(r) && role->quality == 1) {
            char text[160];
            std::snprintf(text, sizeof text, "Unknown dump of %s: running anyway; some hacks may stay inactive",
                          game->disks[r].label);
            message(text);
        }
    }
}

namespace {

void report_drive(Machine *m, int drive, SdlMessage message)
{
    int role = amiga_drive_role(m, drive);
    char text[300];
    std::snprintf(text, sizeof text, "DF%d: %.255s", drive, role >= 0 ? game->disks[role].label : "empty");
    message(text);
}

SdlInsertHook insert_hook;

// The hook runs after the machine has changed, so it may ask for the new state. take_out calls
// amiga_insert directly, and its ejections do not reach the hook.
void insert(Machine *m, int drive, int role)
{
    amiga_insert(m, drive, role);
    if (insert_hook) insert_hook(drive, role);
}

}  // namespace

void sdl_disks_on_insert(SdlInsertHook hook)
{
    insert_hook = hook;
}

void sdl_disks_insert(Machine *m, int drive, int role, SdlMessage message)
{
    // Requests before the machine has booted, or for a drive the game does not have, are ignored
    // without a message.
    if (!game || !amiga_booted(m) || drive < 0 || drive >= static_cast<int>(game->drive_count)) return;
    if (role < -1 || role >= role_count()) return;
    int previous = amiga_drive_role(m, drive);
    if (role < 0) {
        if (previous < 0) return;
        insert(m, drive, -1);
        report_drive(m, drive, message);
        return;
    }
    // Inserting the disk a drive already holds does nothing, so no needless change is announced or
    // passed to the hook.
    if (!amiga_has_image(m, role) || previous == role) return;
    // With role 0 in DF0 and role 1 in DF1, putting role 1 into DF0 first gives DF1 role 0, then
    // DF0 role 1. If DF0 was empty, previous is -1 and DF1 is emptied, so the disk simply moves.
    for (int other = 0; other < static_cast<int>(game->drive_count); other++) {
        if (other == drive || amiga_drive_role(m, other) != role) continue;
        insert(m, other, previous);  // a swap: that drive takes this one's disk
        report_drive(m, other, message);
    }
    insert(m, drive, role);
    report_drive(m, drive, message);
}
