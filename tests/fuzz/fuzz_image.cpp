// Fuzzes the user's image files: the input is a file offered to the disk
// roles as the command line offers it (sdl_disks_offer: read, unpacked as a
// plain ADF, a gzip stream or a ZIP archive by its extension, identified,
// taken into a role or refused), from a file in /dev/shm.
//
// Input: a selector byte, then the file's bytes. Selector bits 0-2 choose the
// file name's extension (.adf .adz .gz .zip .ADF .Zip .txt, none), bit 3 the
// mode (1 = a remembered path), bit 4 offers the file a second time in the
// other mode. The dump table is the fuzz seeds' own: the images fuzz_seeds
// builds are known dumps of two release sets and one refused dump, so the
// seeds reach the quality and set rules.
#include "disks.h"
#include "fuzz_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

constexpr const char *EXTENSIONS[8] = {".adf", ".adz", ".gz", ".zip", ".ADF", ".Zip", ".txt", ""};
std::string folder;
GameDump dumps[fuzz::SEED_DISKS];
bool verbose;  // FUZZ_VERBOSE set: the reports go to standard error

void report(int error, const char *text)
{
    if (std::strlen(text) >= 1400) fuzz::die("image", "report text too long");
    if (verbose) std::fprintf(stderr, "%s %s\n", error ? "error:" : "info: ", text);
}

void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) fuzz::die(path.c_str(), "cannot write");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    folder = "/dev/shm/embercove-fuzz-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0700);
    for (int i = 0; i < fuzz::SEED_DISKS; i++) {
        fuzz::Bytes disk = fuzz::seed_disk(i);
        dumps[i] = fuzz::seed_dump(i, amiga_crc32(disk.data(), disk.size()));
    }
    std::atexit([] {
        for (const char *ext : EXTENSIONS) unlink((folder + "/disk" + ext).c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    std::string path = folder + "/disk" + EXTENSIONS[selector & 7];
    write_file(path, data + 1, size - 1);

    if (sdl_disks_init_game(&game_def, dumps, fuzz::SEED_DISKS, "") != 0) fuzz::die("image", "game definition");
    int mode = (selector >> 3) & 1;
    sdl_disks_offer(path.c_str(), mode, report);
    if (selector & 16) sdl_disks_offer(path.c_str(), mode ^ 1, report);

    char missing[256];
    sdl_disks_missing(missing, sizeof missing);
    int32_t drives[GAME_DRIVES];
    sdl_disks_boot_drives(drives);
    for (int32_t role : drives)
        if (role >= (int32_t)game_def.disk_count || (role >= 0 && !sdl_roles[role].data && sdl_disks_ready()))
            fuzz::die("image", "boot drive without an image");
    unlink(path.c_str());
    // Every buffer is freed again: an input that allocates more than it frees
    // is then a real leak, and libFuzzer does not rerun every input to check.
    sdl_disks_release();
    return 0;
}
