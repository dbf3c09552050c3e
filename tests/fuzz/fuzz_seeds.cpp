// Writes the fuzz targets' seed corpora from the project's own fixtures:
//   fuzz_seeds DIR   ->   DIR/<target>/seed-*
// fuzz_image: disks made with the ADF builder and the demo disks, plain,
//   gzip-compressed and in ZIP archives (made with zlib and libzip);
// fuzz_state: prefixes of a booted machine's state, and patch lists that
//   change the values each section's checks look at and the pending frame of
//   a machine saved inside a library call;
// fuzz_script: the demo's script and scripts of every directive;
// fuzz_cpu, fuzz_machine: the core tests' guest programs (assembled at 0x1000),
//   the code of the boot blocks, and the trackdisk and RawDoFmt programs of
//   tests/fuzz;
// fuzz_ofs: OFS and FFS volumes made with the ADF builder (nested
//   directories, names that share a hash slot, files with extension blocks,
//   an empty file), each with control bytes that select, read and patch;
// fuzz_args: the templates and lines of the ReadArgs tests, with the line
//   given as the command's, through an RDArgs, and through its CSource.
// fuzz_hunk: small hunk files of every block type the loader reads, an
//   overlay root followed by its node, and the kit's hunk executable.
// Seeds are rewritten on every call; the fuzzers' own finds beside them stay.
#include "fuzz_common.h"
#include "fuzz_seed_guests.h"
#include "guest_blobs.h"
#include "hle_hunk.h"
#include "state.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using fuzz::Bytes;

std::string root;

void put(const char *target, const std::string &name, const Bytes &bytes)
{
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/seed-" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fuzz::die(path.c_str(), "cannot write");
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// A gzip stream of the bytes; with a name, the header carries it (flag 8).
Bytes gzip(const Bytes &in, const char *name = nullptr)
{
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) fuzz::die("gzip", "init");
    gz_header header{};
    if (name) {
        header.name = reinterpret_cast<Bytef *>(const_cast<char *>(name));
        deflateSetHeader(&zs, &header);
    }
    Bytes out(deflateBound(&zs, (uLong)in.size()) + 64);
    zs.next_in = const_cast<Bytef *>(in.data());
    zs.avail_in = (uInt)in.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) fuzz::die("gzip", "deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

struct Member {
    std::string name;
    Bytes data;    // empty: a directory
    bool stored;   // else deflated
};

// A ZIP archive written by libzip (through a file, which libzip needs to commit).
// The file is named per process: runs started together share the corpus root.
Bytes zip(const std::vector<Member> &members)
{
    std::string path = root + "/.seed." + std::to_string(getpid()) + ".zip";
    int error = 0;
    zip_t *za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) fuzz::die("zip", "open");
    for (const Member &m : members) {
        if (m.data.empty()) {
            zip_dir_add(za, m.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t *src = zip_source_buffer(za, m.data.data(), m.data.size(), 0);
        zip_int64_t index = src ? zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) fuzz::die("zip", zip_strerror(za));
        zip_set_file_compression(za, (zip_uint64_t)index, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(za) != 0) fuzz::die("zip", "close");
    Bytes out = fuzz::read_file(path.c_str());
    unlink(path.c_str());
    return out;
}

// Selector bytes of fuzz_image: the extension index, mode and offer-twice bits.
enum : uint8_t { ADF = 0, ADZ = 1, GZ = 2, ZIP = 3, ADF_UPPER = 4, ZIP_MIXED = 5, TXT = 6, NONE = 7 };
constexpr uint8_t REMEMBERED = 8, TWICE = 16;

void image_seeds()
{
    Bytes disks[fuzz::SEED_DISKS];
    for (int i = 0; i < fuzz::SEED_DISKS; i++) disks[i] = fuzz::seed_disk(i);
    Bytes demo1 = fuzz::read_file(DEMO_DIR "/TW1.adf"), demo2 = fuzz::read_file(DEMO_DIR "/TW2.adf");
    if (demo1.size() != AMIGA_ADF_SIZE || demo2.size() != AMIGA_ADF_SIZE)
        fuzz::die(DEMO_DIR, "the demo disks are missing (build the demo_disks target)");
    auto sel = [](uint8_t s) { return Bytes{s}; };

    put("fuzz_image", "adf-disk1-a", cat({sel(ADF), disks[0]}));
    put("fuzz_image", "adf-short", cat({sel(ADF_UPPER), Bytes(disks[0].begin(), disks[0].begin() + 4096)}));
    put("fuzz_image", "txt", cat({sel(TXT), text("not an image\n")}));
    put("fuzz_image", "none", cat({sel(NONE), text("DOS")}));
    for (int i = 0; i < fuzz::SEED_DISKS; i++) {
        put("fuzz_image", "adz-seed" + std::to_string(i), cat({sel(ADZ), gzip(disks[i])}));
        put("fuzz_image", "gz-named-seed" + std::to_string(i),
            cat({sel(GZ | REMEMBERED), gzip(disks[i], "disk.adf")}));
    }
    put("fuzz_image", "gz-demo1", cat({sel(GZ), gzip(demo1)}));
    Bytes small = gzip(Bytes(1000, 0));
    put("fuzz_image", "gz-short-image", cat({sel(ADZ), small}));

    put("fuzz_image", "zip-set-a",
        cat({sel(ZIP), zip({{"disks/", {}, false},
                            {"disks/disk1.adf", disks[0], false},
                            {"disks/disk2.adz", gzip(disks[1]), true},
                            {"readme.txt", text("set A\n"), false}})}));
    put("fuzz_image", "zip-conflict",
        cat({sel(ZIP_MIXED | TWICE), zip({{"a.adf", disks[1], false}, {"b.ADF", disks[2], false},
                                          {"c.gz", gzip(disks[3]), false}, {"d.adf", disks[4], false},
                                          {"e.adf", disks[5], false}})}));
    put("fuzz_image", "zip-demo", cat({sel(ZIP | REMEMBERED), zip({{"TW1.adf", demo1, false}, {"TW2.adf", demo2, false}})}));
    put("fuzz_image", "zip-stored", cat({sel(ZIP), zip({{"stored.adf", disks[3], true}})}));
    put("fuzz_image", "zip-wrong-size", cat({sel(ZIP), zip({{"short.adf", Bytes(512, 7), false}})}));
    std::vector<Member> many;
    for (int i = 0; i < 17; i++) many.push_back({"disk" + std::to_string(i) + (i % 2 ? ".adf" : ".adz"), Bytes(8, (uint8_t)i), false});
    put("fuzz_image", "zip-17", cat({sel(ZIP), zip(many)}));
    put("fuzz_image", "zip-empty", cat({sel(ZIP), zip({{"notes.txt", text("nothing\n"), false}})}));
}

// fuzz_state patches: section byte, 24-bit offset, length byte ((b & 15) + 1), bytes.
Bytes patch(int section, uint32_t offset, const Bytes &bytes)
{
    Bytes p = {(uint8_t)section, (uint8_t)offset, (uint8_t)(offset >> 8), (uint8_t)(offset >> 16),
               (uint8_t)(bytes.size() - 1)};
    p.insert(p.end(), bytes.begin(), bytes.end());
    return p;
}

Bytes le32(uint32_t v)
{
    return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

Bytes le64(uint64_t v)
{
    Bytes b = le32((uint32_t)v), h = le32((uint32_t)(v >> 32));
    b.insert(b.end(), h.begin(), h.end());
    return b;
}

void state_seeds()
{
    // A booted idle machine's state, for the raw prefixes.
    fuzz::GuardedMachine box;
    Bytes disk1 = fuzz::make_disk("TW1", guest_fuzz_idle, guest_fuzz_idle_size);
    Bytes disk2 = fuzz::make_disk("TW2", nullptr, 0);
    fuzz::boot(box.m, disk1, disk2, true);
    fuzz::run_frames(box.m, 2);
    Bytes state(STATE_SIZE);
    state_save(box.m, state.data());
    for (size_t n : {size_t{8}, STATE_HEADER_SIZE, STATE_HEADER_SIZE + 16, STATE_HEADER_SIZE + 16 + 64})
        put("fuzz_state", "raw-" + std::to_string(n), cat({Bytes{0}, Bytes(state.begin(), state.begin() + (long)n)}));
    Bytes v2(state.begin(), state.begin() + STATE_HEADER_SIZE);
    v2[8] = 2;
    put("fuzz_state", "raw-version2", cat({Bytes{0}, v2}));

    // Patch lists: mode 1 idle, 3 demo, 17 inside a library call; 5 / 9 one
    // byte short / long.
    for (uint8_t mode : {1, 3, 5, 9, 17}) put("fuzz_state", "patch-none-" + std::to_string(mode), {mode});
    enum { CHIP, SLOW, CPU, CYCLES, INSNS, DONE, FRAME_COUNT, COPPER, DENISE, BLIT, PAULA, CIA_A, CIA_B, FLOPPY,
           HLE, DRIVE_ROLE, LOADS, LOAD_COUNT, LOAD_READS, KEYS, KEY_HEAD, KEY_TAIL, FRAME, FILE };
    const size_t dos = offsetof(HleState, dos), con = offsetof(HleState, con);
    struct Seed {
        const char *name;
        int section;
        size_t offset;
        Bytes bytes;
    };
    const Seed seeds[] = {
        {"cpu-carry", CPU, offsetof(CpuState, halted) + 1, {2}},
        {"cpu-pc", CPU, offsetof(CpuState, pc), {0x00, 0x10, 0x00, 0x00}},
        {"cpu-sr", CPU, offsetof(CpuState, sr), {0x00, 0x27}},
        {"cycles-wrap", CYCLES, 0, le64(~uint64_t{0} - 100)},
        {"done-ahead", DONE, 0, le64(1ull << 40)},
        {"copper-x", COPPER, offsetof(CopperState, cop_x), le32(0xFFFFFFFF)},
        {"denise-fetch", DENISE, offsetof(DeniseState, fetch_words), le32(65)},
        {"paula-carry", PAULA, offsetof(PaulaState, cc_carry), le64(2)},
        {"floppy-cyl", FLOPPY, offsetof(FloppyState, cyl), {80}},
        {"hle-frames", HLE, offsetof(HleState, frame_depth), le32(9)},
        {"hle-soft", HLE, offsetof(HleState, soft_count), le32(17)},
        {"hle-stubs", HLE, offsetof(HleState, stub_count), le32(8)},
        {"hle-timers", HLE, offsetof(HleState, timer_count), le32(17)},
        {"hle-input", HLE, offsetof(HleState, input) + offsetof(InputState, queued), le32(17)},
        {"hle-assigns", HLE, dos + offsetof(DosState, assign_count), le32(9)},
        {"hle-volume-name", HLE, dos + offsetof(DosState, volume_names), Bytes(16, 'A')},
        {"hle-csi", HLE, con + offsetof(ConsoleState, csi_count), le32(5)},
        {"hle-line", HLE, con + offsetof(ConsoleState, line_len), le32(129)},
        {"hle-req", HLE, con + offsetof(ConsoleState, req_gadgets), {9}},
        {"drive-role", DRIVE_ROLE, 0, {4}},
        {"load-count", LOAD_COUNT, 0, le32(4097)},
        {"key-head", KEY_HEAD, 0, le32(64)},
        {"key-tail", KEY_TAIL, 0, le32(63)},
        {"keys", KEYS, 0, {0x45, 0xC5, 0x40, 0xC0}},
        {"exec-base", SLOW, HLE_EXEC_BASE - AMIGA_SLOW_BASE, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"vectors", CHIP, 0x64, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00}},
        {"copper-list", CHIP, HLE_COPINIT, {0x01, 0x80, 0x0F, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"version", FILE, 8, {2}},
        {"section-name", FILE, STATE_HEADER_SIZE, {'x'}},
        {"image-crc", FILE, 12, {1, 2, 3, 4}},
    };
    for (const Seed &s : seeds) {
        put("fuzz_state", "patch-idle-" + std::string(s.name), cat({Bytes{1}, patch(s.section, (uint32_t)s.offset, s.bytes)}));
        put("fuzz_state", "patch-demo-" + std::string(s.name), cat({Bytes{3}, patch(s.section, (uint32_t)s.offset, s.bytes)}));
    }
    // Every section's first bytes.
    for (int section = 0; section <= FILE; section++)
        put("fuzz_state", "patch-section-" + std::to_string(section), cat({Bytes{1}, patch(section, 0, {0xFF, 0xFF})}));
    // The pending frame of the machine inside a library call: every kind, one
    // past them, its fields, and a deeper stack than was saved.
    const size_t frame = offsetof(HleState, frames);
    for (uint32_t kind = 0; kind <= 9; kind++)
        put("fuzz_state", "patch-call-kind-" + std::to_string(kind),
            cat({Bytes{17}, patch(HLE, (uint32_t)(frame + offsetof(HleFrame, kind)), le32(kind))}));
    put("fuzz_state", "patch-call-fields",
        cat({Bytes{17}, patch(HLE, (uint32_t)(frame + offsetof(HleFrame, param)), Bytes(12, 0xFF))}));
    put("fuzz_state", "patch-call-depth", cat({Bytes{17}, patch(HLE, offsetof(HleState, frame_depth), le32(2))}));
}

void script_seeds()
{
    Bytes show = fuzz::read_file(SOURCE_DIR "/demo/show.script");
    if (show.empty()) fuzz::die(SOURCE_DIR "/demo/show.script", "cannot read");
    put("fuzz_script", "show", show);
    const char *const scripts[] = {
        "wait 5\nshot a\n",
        "state save\nstate load\nshot x\nquit\nshot never\n",
        "key return\nkey space\nwait 2\nkey f10\nkey shift\n",
        "click 150 30\nshot after\nrclick\nbclick\nclick\n",
        "mouse 5 -3\nmouse -200 2147483647\n",
        "joy up+fire\nfire\nwait 3\njoy none\nwait 1\njoy left+right+down+fire2\n",
        "until colours 1\nuntil colours 16 3\n",
        "# head\n\n   \t\nwait 1\r\nwait x\r\n",
        "sprites off\nshot name\nsprites on\nsprites maybe\n",
        "disk df1 disk2\ndisk df0 disk1\ndisk df1 disk3\n",
        "disk df7 disk1\n",
        "hack speed on\n",
        "state load\n",
        "wait 2\nquit now please\nwait 9\n",
        "wait 1\n# two\n\nwait 2 3 # extra words after the count are ignored\njoy left+\n",
        "until colours\nuntil colors 3\nkey nothing\njoy\nstate\nshot\n",
    };
    int i = 0;
    for (const char *s : scripts) put("fuzz_script", "directives-" + std::to_string(i++), text(s));
}

// 68k code: the guest programs, and for fuzz_cpu registers that point into RAM.
void code_seeds()
{
    struct Guest {
        const char *name;
        const unsigned char *code;
        unsigned size;
    };
#define FUZZ_GUEST(name) {#name, guest_##name, guest_##name##_size},
    const Guest guests[] = {FUZZ_SEED_GUESTS(FUZZ_GUEST)};
#undef FUZZ_GUEST
    Bytes regs;
    for (int r = 0; r < 16; r++) {
        Bytes v = r < 8 ? Bytes{0, 0, 0, (uint8_t)(r * 17)} : Bytes{0, 0, (uint8_t)(0x20 + r), 0};
        regs.insert(regs.end(), v.begin(), v.end());
    }
    for (const Guest &g : guests) {
        Bytes code(g.code, g.code + g.size);
        if (code.size() == 1024 && code[0] == 'D' && code[1] == 'O' && code[2] == 'S')
            code.erase(code.begin(), code.begin() + 12);  // a boot block: its code
        put("fuzz_cpu", g.name, cat({regs, Bytes{0x07}, code}));
        // As the core tests run it (supervisor, interrupts masked), and as a
        // boot block runs (user mode) with the exceptions stepped over.
        put("fuzz_machine", g.name, cat({Bytes{0x0E, 0, 0}, code}));
        put("fuzz_machine", std::string(g.name) + "-user", cat({Bytes{0x11, 0, 0}, code}));
    }
    // Trackdisk commands on writable disks, so that writes reach the images.
    const Bytes trackdisk(guest_fuzz_trackdisk, guest_fuzz_trackdisk + guest_fuzz_trackdisk_size);
    put("fuzz_machine", "fuzz_trackdisk-writable", cat({Bytes{0x2E, 0, 0}, trackdisk}));
    put("fuzz_machine", "fuzz_trackdisk-writable-user", cat({Bytes{0x31, 0, 0}, trackdisk}));
    // A machine run in user mode whose level-3 vector comes from the input,
    // with the display and copper started by register writes.
    const Bytes loop = {0x52, 0x80, 0x60, 0xFC};  // ADDQ.L #1,D0; BRA.S *-2
    put("fuzz_machine", "user-vectors-writes",
        cat({Bytes{0x01, 1, 27, 0x00, 0x00, 0x10, 0x00, 3},
             Bytes{0x00, 0x96 / 2, 0x83, 0xC0, 0x01, 0x9A / 2, 0xC0, 0x20, 0x82, 0x0E, 0x00, 0x11}, loop}));
}

// A volume of every structure the reader follows.
Bytes ofs_volume(bool ffs)
{
    AdfBuilder b;
    if (adf_init(&b, ffs ? "FastVolume" : "OldVolume", ffs) != 0) fuzz::die("ofs volume", adf_error(&b));
    adf_set_date(&b, AdfDate{5000, 720, 25});
    auto add = [&](const char *path, size_t size) {
        Bytes data(size);
        for (size_t i = 0; i < size; i++) data[i] = (uint8_t)(i * 7 + (i >> 9));
        if (adf_add_file(&b, path, data.data(), size) != 0) fuzz::die(path, adf_error(&b));
    };
    add("s/startup-sequence", 20);
    add("a/b/c/deep", 1000);
    add("big", 150 * 512);  // two extension blocks on either file system
    add("empty", 0);
    for (const char *name : {"f0", "f47", "f154"}) add(name, 30);  // hash slot 0
    if (adf_mkdir(&b, "a/void") != 0) fuzz::die("a/void", adf_error(&b));
    return b.image;
}

// fuzz_ofs control bytes: fixed path, walked entry, case mask, read offset
// and length, a block and a name (the root and "s"), then four patches of
// block, offset and value.
Bytes ofs_control(uint8_t fixed, uint8_t walked, uint32_t offset, uint16_t length,
                  std::initializer_list<std::pair<uint32_t, uint32_t>> patches = {})
{
    Bytes c = {fixed, walked, 0x55, (uint8_t)(offset >> 24), (uint8_t)(offset >> 16), (uint8_t)(offset >> 8),
               (uint8_t)offset, (uint8_t)(length >> 8), (uint8_t)length, 0x03, 0x70, 's', 0, 0, 0, 0};
    for (const auto &[at, value] : patches) {
        const uint32_t block = at / 512, within = at % 512;
        Bytes p = {(uint8_t)(0x80 | block >> 8), (uint8_t)block, (uint8_t)(within >> 8), (uint8_t)within,
                   (uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
        c.insert(c.end(), p.begin(), p.end());
    }
    c.resize(48, 0);  // the patches left unused
    return c;
}

void ofs_seeds()
{
    const Bytes volumes[2] = {ofs_volume(false), ofs_volume(true)};
    const Bytes seeds[2] = {fuzz::seed_disk(0), fuzz::seed_disk(2)};
    for (int ffs = 0; ffs < 2; ffs++) {
        const std::string fs = ffs ? "ffs" : "ofs";
        const Bytes &v = volumes[ffs];
        put("fuzz_ofs", fs + "-plain", cat({v, ofs_control(0, 0, 0, 0)}));
        put("fuzz_ofs", fs + "-deep", cat({v, ofs_control(5, 3, 480, 1000)}));
        put("fuzz_ofs", fs + "-big", cat({v, ofs_control(8, 7, 72 * 512, 4096)}));
        // The directory "s" (block 882, the builder's first) chained to
        // itself, and the boot block's flags made international.
        put("fuzz_ofs", fs + "-loop", cat({v, ofs_control(0, 1, 0, 100, {{882 * 512 + 496, 882}})}));
        put("fuzz_ofs", fs + "-international", cat({v, ofs_control(0, 0, 0, 0, {{0, 0x444F5302}})}));
        put("fuzz_ofs", fs + "-seed-disk", cat({seeds[ffs], ofs_control(0, 2, 10000, 8192)}));
        put("fuzz_ofs", fs + "-cut", cat({Bytes(v.begin(), v.begin() + 881 * 512), ofs_control(0, 0, 0, 0)}));
    }
}

// fuzz_args: a source byte, the template, a NUL and the line.
void args_seeds()
{
    const std::pair<const char *, const char *> cases[] = {
        {"FILE/A,QUIET/S", "data QUIET\n"},
        {"FILE/A,QUIET/S", "QUIET\n"},
        {"FILES/M,TO/A", "a b c d\n"},
        {"FILES/M,TO/A,MODE/A", "a b c d\n"},
        {"FILES/M/K,TO/A", "FILES a b c\n"},
        {"N=NUMBER/N", "n=-12\n"},
        {"N=NUMBER/N", "n=1x\n"},
        {"NUMS/M/N", "1 -2 +3\n"},
        {"A", "\"say *\"hi*\"\"\n"},
        {"A", "\"a*Nb*Ec**d*x\"\n"},
        {"A,B", "\"x\"y\n"},
        {"FROM/K,TO", "x FROM y\n"},
        {"TO=DEST/K", "To=x\n"},
        {"TO/K", "TO= x\n"},
        {"ON/T", "ON OFF\n"},
        {"Q=QUIET/S,FILE", "f QUIET\n"},
        {"TEXT/F,TO/K", "hi there TO x\n"},
        {"CMD,REST/F", "run  a \"b c\" d\n"},
        {"NAME,N/N,FILES/M", "ab 5 x yz\n"},
        {"A", "\"abc*\"\n"},
        {"A/Kx,B", "\n"},
        {"FILE/A,QUIET/S", "?\n"},
        {"", "\n"},
    };
    int i = 0;
    for (const auto &[tpl, line] : cases) {
        const Bytes body = cat({text(tpl), Bytes{0}, text(line)});
        const std::string n = std::to_string(i++);
        put("fuzz_args", "command-" + n, cat({Bytes{0}, body}));
        put("fuzz_args", "rdargs-" + n, cat({Bytes{1}, body}));
        put("fuzz_args", "csource-" + n, cat({Bytes{2}, body}));
    }
    // A CSource read from its fifth character, and one of 64 words.
    put("fuzz_args", "csource-from-5", cat({Bytes{2 | 5 << 2}, text("A,B"), Bytes{0}, text("skip p q r\n")}));
    std::string words;
    for (int w = 0; w < 64; w++) words += (w ? " w" : "w") + std::to_string(w);
    put("fuzz_args", "words-64", cat({Bytes{0}, text("M/M,TO/A"), Bytes{0}, text(words + "\n")}));
}

// A hunk file from its longwords, big-endian.
Bytes longs(std::initializer_list<uint32_t> values)
{
    Bytes out;
    for (uint32_t v : values) out.insert(out.end(), {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v});
    return out;
}

void hunk_seeds()
{
    // Code, data and bss with relocations both ways, a symbol and debug data.
    put("fuzz_hunk", "three-hunks",
        longs({HUNK_HEADER, 0, 3, 0, 2, 4, 3, 5,
               HUNK_CODE, 4, 0x11111111, 4, 0x22222222, 0x10, HUNK_RELOC32, 1, 1, 4, 1, 2, 12, 0, HUNK_END,
               HUNK_DATA, 3, 0, 8, 0x33333333, HUNK_RELOC32, 2, 0, 0, 4, 0,
               HUNK_SYMBOL, 1, 0x41424344, 0x100, 2, 0x45464748, 0x494A4B4C, 0x200, 0, HUNK_END,
               HUNK_BSS, 5, HUNK_DEBUG, 2, 0xDEB00000, 0xDEB00001, HUNK_END}));
    // Empty hunks, hunks without HUNK_END, chip and fast memory bits, a
    // first slot above 0.
    put("fuzz_hunk", "empty-hunks",
        longs({HUNK_HEADER, 0, 5, 1, 4, 0, 0, HUNKF_CHIP | 2, 1,
               HUNK_CODE, 0, HUNK_BSS, 0, HUNK_DATA | HUNKF_CHIP, 2, 0xAAAA5555, 0, HUNK_RELOC32, 1, 3, 4, 0,
               HUNK_BSS, 1, HUNK_END}));
    put("fuzz_hunk", "fast", longs({HUNK_HEADER, 0, 1, 0, 0, HUNKF_FAST | 1, HUNK_CODE, 1, 0x4E75, HUNK_END}));
    // An overlay root of two hunks in a table of 4, then a node of two
    // hunks relocated against the root and itself, ending with HUNK_BREAK.
    const Bytes root = longs({HUNK_HEADER, 0, 4, 0, 1, 8, 1,
                              HUNK_CODE, 8, 0x4E714E71, 0, 0, 0, 0, 0, 4, 0, HUNK_RELOC32, 1, 1, 24, 0, HUNK_END,
                              HUNK_DATA, 1, 0x0DA7A000, HUNK_END,
                              HUNK_OVERLAY, 2, 0x100, 0x200, 0x300});
    const Bytes node = longs({HUNK_HEADER, 0, 4, 2, 3, 2, 3,
                              HUNK_CODE, 2, 0, 0x10, HUNK_RELOC32, 1, 0, 0, 1, 1, 4, 1, 3, 4, 0, HUNK_END,
                              HUNK_BSS, 3, HUNK_END, HUNK_BREAK});
    put("fuzz_hunk", "overlay-root", root);
    put("fuzz_hunk", "overlay-node", cat({root, node}));
    put("fuzz_hunk", "overlay-node-no-break", cat({root, Bytes(node.begin(), node.end() - 4)}));
    put("fuzz_hunk", "kit-hunks", Bytes(guest_fuzz_kit_hunks, guest_fuzz_kit_hunks + guest_fuzz_kit_hunks_size));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    root = argv[1];
    mkdir(root.c_str(), 0755);
    image_seeds();
    state_seeds();
    script_seeds();
    code_seeds();
    ofs_seeds();
    args_seeds();
    hunk_seeds();
    return 0;
}
