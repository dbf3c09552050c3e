// Shared by the fuzz targets and the seed writer: a Machine record between
// guard zones (a write outside the record changes them), the self-made disks
// a machine boots from, and a booted machine kept as a pristine copy that is
// put back before every input.
#pragma once

#include "adf_builder.h"
#include "amiga.h"
#include "boot.h"
#include "game_dumps.h"
#include "hle_disk.h"
#include "interp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

constexpr size_t GUARD_SIZE = 65536;
constexpr uint8_t GUARD_BYTE = 0xA5;

[[noreturn]] inline void die(const char *what, const char *why)
{
    std::fprintf(stderr, "fuzz set-up: %s: %s\n", what, why);
    std::abort();
}

// A zeroed Machine (amiga_init) with GUARD_SIZE bytes of a known pattern on
// each side. Never freed: it lives as long as the fuzzing process.
struct GuardedMachine {
    uint8_t *block;
    Machine *m;

    GuardedMachine()
    {
        block = static_cast<uint8_t *>(std::aligned_alloc(64, (2 * GUARD_SIZE + sizeof(Machine) + 63) & ~size_t{63}));
        if (!block) die("machine", "out of memory");
        std::memset(block, GUARD_BYTE, GUARD_SIZE);
        std::memset(block + GUARD_SIZE + sizeof(Machine), GUARD_BYTE, GUARD_SIZE);
        m = amiga_init(new (block + GUARD_SIZE) Machine);
    }

    bool guards_intact() const
    {
        static const std::vector<uint8_t> pattern(GUARD_SIZE, GUARD_BYTE);
        return std::memcmp(block, pattern.data(), GUARD_SIZE) == 0 &&
               std::memcmp(block + GUARD_SIZE + sizeof(Machine), pattern.data(), GUARD_SIZE) == 0;
    }
};

// An OFS volume named `name`, bootable with `bootblock` (1,024 bytes) when
// one is given.
inline Bytes make_disk(const char *name, const uint8_t *bootblock, size_t size)
{
    AdfBuilder b;
    if (adf_init(&b, name, false) != 0) die(name, adf_error(&b));
    if (bootblock && adf_set_boot_block(&b, bootblock, size) != 0) die(name, adf_error(&b));
    return b.image;
}

// The disks the image seeds are made of, and the rows fuzz_image's dump table
// gives them: two release sets of disk 1, a disk 2 of set A, a disk 3 of no
// set, a refused disk 4, and a TW2 volume the table files under a role the
// game does not have.
constexpr int SEED_DISKS = 6;

inline Bytes seed_disk(int i)
{
    static const char *const names[SEED_DISKS] = {"TW1", "TW2", "TW1", "TW3", "TW4", "TW2"};
    AdfBuilder b;
    if (adf_init(&b, names[i], i == 2) != 0) die(names[i], adf_error(&b));
    std::string text = "seed disk " + std::to_string(i) + "\n";
    if (adf_add_file(&b, "s/startup-sequence", reinterpret_cast<const uint8_t *>(text.data()), text.size()) != 0)
        die(names[i], adf_error(&b));
    Bytes big(20000 + 512 * i);
    for (size_t k = 0; k < big.size(); k++) big[k] = (uint8_t)(k * 7 + i);
    if (adf_add_file(&b, "data/big", big.data(), big.size()) != 0) die(names[i], adf_error(&b));
    return b.image;
}

inline GameDump seed_dump(int i, uint32_t crc)
{
    static const GameDump rows[SEED_DISKS] = {
        {0, "disk1", "A", GAME_DUMP_VERIFIED, "Seed disk 1 (set A)"},
        {0, "disk2", "A", GAME_DUMP_KNOWN, "Seed disk 2 (set A)"},
        {0, "disk1", "B", GAME_DUMP_VERIFIED, "Seed disk 1 (set B)"},
        {0, "disk3", nullptr, GAME_DUMP_KNOWN, "Seed disk 3"},
        {0, "disk4", nullptr, GAME_DUMP_REFUSED, "this dump of disk 4 is refused"},
        {0, "disk9", nullptr, GAME_DUMP_KNOWN, "Seed disk of no role"},
    };
    GameDump row = rows[i];
    row.crc = crc;
    return row;
}

// Attaches the images as roles 0 and 1 (read-only unless said otherwise),
// puts them in DF0 and DF1 and boots.
inline void boot(Machine *m, Bytes &disk1, Bytes &disk2, bool writable = false)
{
    amiga_attach(m, 0, disk1.data(), writable);
    amiga_attach(m, 1, disk2.data(), writable);
    amiga_insert(m, 0, 0);
    amiga_insert(m, 1, 1);
    if (amiga_boot(m) != 0) die("boot", m->fatal_msg);
}

// Runs up to n frames, stopping at a fatal error.
inline void run_frames(Machine *m, int n)
{
    for (int i = 0; i < n && !m->fatal; i++) amiga_run_frame(m);
}

// Copies an image back over what a machine wrote to it, in place: the
// machine holds its address. True when it had changed.
inline bool put_back(Bytes &disk, const Bytes &copy)
{
    if (disk == copy) return false;
    std::memcpy(disk.data(), copy.data(), copy.size());
    return true;
}

// A copy of a machine to put back before every input. The interpreter is
// bound to the restored record again, as a state load leaves it.
struct Pristine {
    std::unique_ptr<Machine> copy = std::make_unique<Machine>();

    void take(const Machine *m) { std::memcpy(copy.get(), m, sizeof(Machine)); }
    void restore(Machine *m) const
    {
        std::memcpy(m, copy.get(), sizeof(Machine));
        interp_init(m);
    }
};

// A machine booted from `bootblock` on TW1 with a blank TW2 in DF1, two
// frames in, kept as a pristine copy; the disks' copies tell what the
// machine wrote to them.
struct IdleMachine {
    GuardedMachine box;
    Pristine pristine;
    Bytes disk1, disk2, disk1_copy, disk2_copy;

    IdleMachine(const uint8_t *bootblock, size_t size, bool writable)
        : disk1(make_disk("TW1", bootblock, size)), disk2(make_disk("TW2", nullptr, 0)), disk1_copy(disk1),
          disk2_copy(disk2)
    {
        boot(box.m, disk1, disk2, writable);
        run_frames(box.m, 2);
        if (box.m->fatal) die("machine", box.m->fatal_msg);
        pristine.take(box.m);
    }
};

// Reads a whole file; empty when it cannot be read.
inline Bytes read_file(const char *path)
{
    Bytes out;
    FILE *f = std::fopen(path, "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

}  // namespace fuzz
