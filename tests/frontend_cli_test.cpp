// The command line, the headless run and the exit codes: option parsing
// through the library, whole runs through the real program.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "adf_builder.h"
#include "amiga.h"
#include "cli.h"
#include "guest_blobs.h"
#include "png_reader.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs the program with the arguments (each single-quoted for the shell),
// after an optional environment prefix.
Result run(const std::vector<std::string> &args, const std::string &env = "")
{
    TempDir d;
    std::string cmd = env + "'" TILTWORKSAGA_BIN "'";
    for (const std::string &a : args) cmd += " '" + a + "'";
    cmd += " >'" + d.at("out") + "' 2>'" + d.at("err") + "' </dev/null";
    int status = std::system(cmd.c_str());
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(d.at("out")), file_text(d.at("err"))};
    return r;
}

const char kUsage[] =
    "usage: tiltworksaga [-h | --help] [--headless] [--frames N] [--script FILE] [--shot-dir DIR]\n"
    "          [--state PATH] [--pref DIR] [--dump FILE] [--no-sprites] [--no-crt] [--scale N]\n"
    "          <image>...\nRun 'tiltworksaga --help' for what each argument does.\n";

// The help text's lines that carry something: what the game definition puts
// in (title, identifier, disk labels, menu key, quick-state keys), the option
// texts that have been wrong before, and the ending without a newline.
void expect_help(const std::string &out)
{
    const char *const lines[] = {
        "    Disk 1, Disk 2, Disk 3, Disk 4\n",
        "  (F11), and the paths are remembered in <pref>settings.ini.\n",
        "                   SDL picks for Embercove/tiltworksaga\n",
        "  --dump FILE      write chip RAM (2 MB) to FILE at exit\n",
        "  --scale N        window: open at N times the game's view, N from 1 to 32,\n",
        "  F11              menu (disks, settings and hacks); pauses the game\n",
        "  F12              screenshot into the shot directory\n",
        "  PageDown         fast forward while held (Controls page)\n",
        "  PageUp           rewind while held, up to 30 seconds (Controls page)\n",
        "  --record FILE    window: write the session's input to FILE as a script\n",
    };
    EXPECT_EQ(out.rfind("Tiltworks AGA, Embercove\n\nusage: tiltworksaga [options] [image...]\n", 0), 0u) << out;
    for (const char *line : lines) EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("F5 / F9"), std::string::npos) << "the game keeps F5 and F9";
    const std::string end = "\nExit codes\n  0 normal end, 1 fatal runtime error, 2 usage, image or script error,\n"
                            "  3 script timeout";
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        EXPECT_LE(nl - start, 80u) << out.substr(start, nl - start);
}

constexpr const char *HELP = "<the help text>";

TEST(Cli, Help)
{
    Result r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    expect_help(r.out);
    EXPECT_EQ(r.err, "");
}

// Command lines and what the program answers. "@" in an argument stands for
// a fresh preference folder; "missing" is the no-images message.
TEST(Cli, CommandLinesAndExitCodes)
{
    const std::string missing = "Tiltworks AGA is missing: Disk 1, Disk 2\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char *out;  // exact standard output, HELP, or null: not checked
        std::string err;  // exact standard error
    } cases[] = {
        {{"--help", "--scale"}, 0, HELP, ""},        // help is acted on before the missing value
        {{"-h", "--bogus"}, 0, HELP, ""},
        {{"--headless", "-h"}, 0, HELP, ""},
        {{"--scale"}, 2, "", kUsage},
        {{"--scale", "0"}, 2, "", kUsage},
        {{"--scale", "33"}, 2, "", kUsage},
        {{"--scale", "3x"}, 2, "", kUsage},
        {{"--scale", ""}, 2, "", kUsage},
        {{"--frames"}, 2, "", kUsage},
        {{"--bogus", "--pref", "@"}, 2, "", kUsage},
        {{"--pref", "@", "--"}, 2, "", kUsage},
        {{"--headless", "--pref", "@"}, 2, nullptr, missing},
        {{"--headless", "--pref", "@", "--frames", "abc"}, 2, nullptr, missing},
        {{"--headless", "--pref", "@", "--script", "/nonexistent/s.txt"}, 2, "",
         "cannot read /nonexistent/s.txt\n"},
        {{"--record"}, 2, "", kUsage},
        {{"--record", "@/r.txt", "--headless"}, 2, "", kUsage},
        {{"--headless", "--record", "@/r.txt"}, 2, "", kUsage},
        {{"--script", "@/s.txt", "--record", "@/r.txt"}, 2, "", kUsage},
        {{"--record", "@/r.txt", "-h"}, 0, HELP, ""},
    };
    for (const Case &c : cases) {
        TempDir pref;
        std::vector<std::string> args = c.args;
        std::string line;
        for (std::string &a : args) {
            if (a == "@") a = pref.p.string();
            else if (a.rfind("@/", 0) == 0) a = pref.p.string() + a.substr(1);
            line += a + " ";
        }
        Result r = run(args);
        EXPECT_EQ(r.code, c.code) << line;
        if (c.out == HELP) {
            expect_help(r.out);
        } else if (c.out) {
            EXPECT_EQ(r.out, c.out) << line;
        }
        EXPECT_EQ(r.err, c.err) << line;
    }
}

// Without --headless the window run starts; with no display to open it on
// it ends at SDL's set-up, after the command line was accepted.
TEST(Cli, WindowRunWithoutADisplay)
{
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"--scale", "32"}}) {
        TempDir pref;
        std::vector<std::string> line = args;
        line.insert(line.end(), {"--pref", pref.p.string()});
        Result r = run(line, "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEO_DRIVER=x11 ");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("SDL_Init: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A settings file that cannot be read ends the window run before anything
// opens, with exit code 2 and the file named.
TEST(Cli, WindowRunWithAnUnreadableSettingsFile)
{
    TempDir pref;
    std::filesystem::create_directories(pref.at("settings.ini"));  // a folder where the file should be
    Result r = run({"--pref", pref.p.string()}, "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("cannot read " + pref.at("settings.ini") + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Cli, SingleMinusArgumentsAreImagesAndSeventeenAreTooMany)
{
    TempDir pref;
    // "-x" is an image path: offering it fails (no such file), not the parse.
    Result r = run({"--headless", "--pref", pref.p.string(), "-x"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("-x"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;

    std::vector<std::string> args = {"--headless", "--pref", pref.p.string()};
    for (int i = 0; i < 16; i++) args.push_back(pref.at("none" + std::to_string(i) + ".adf"));
    r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;  // sixteen are accepted
    args.push_back(pref.at("none16.adf"));
    r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, kUsage);
}

TEST(Cli, ParsingKeepsValuesAndOrder)
{
    const char *argv[] = {"x", "a.adf", "--frames", "abc", "--script", "--headless", "-", "--dump", "-h",
                          "--state", "s", "--shot-dir", "d", "--no-sprites", "--no-crt", "--scale", "7"};
    RunOptions o;
    CliArgs a;
    ASSERT_EQ(sdl_parse_args(17, const_cast<char **>(argv), &o, &a), 0);
    EXPECT_EQ(a.help, 0);
    EXPECT_EQ(o.frames, 0);  // no number: no limit
    EXPECT_STREQ(o.script, "--headless");  // a value is the next argument, whatever it looks like
    EXPECT_EQ(o.headless, 0);
    EXPECT_STREQ(o.dump_path, "-h");
    EXPECT_STREQ(o.state_path, "s");
    EXPECT_STREQ(o.shot_dir, "d");
    EXPECT_EQ(o.no_sprites, 1);
    EXPECT_EQ(o.no_crt, 1);
    EXPECT_EQ(o.scale, 7);
    ASSERT_EQ(a.image_count, 2);
    EXPECT_STREQ(a.images[0], "a.adf");
    EXPECT_STREQ(a.images[1], "-");

    const char *frames[] = {"x", "--frames", "250"};
    ASSERT_EQ(sdl_parse_args(3, const_cast<char **>(frames), &o, &a), 0);
    EXPECT_EQ(o.frames, 250);
}

TEST(Cli, PreferenceFolderEndsInOneSeparator)
{
    struct {
        const char *given;
        const char *pref;
    } cases[] = {
        {"/tmp/p", "/tmp/p/"}, {"/tmp/p/", "/tmp/p/"}, {"C:\\p\\", "C:\\p\\"}, {"", ""}, {"p", "p/"},
    };
    for (const auto &c : cases) {
        sdl_set_pref(c.given);
        EXPECT_STREQ(sdl_pref, c.pref) << c.given;
    }
    // A separator is added only to paths shorter than 1,023 characters.
    std::string path1022(1022, 'a'), path1023(1023, 'a');
    sdl_set_pref(path1022.c_str());
    EXPECT_EQ(std::string(sdl_pref), path1022 + "/");
    sdl_set_pref(path1023.c_str());
    EXPECT_EQ(std::string(sdl_pref), path1023);
}

TEST(Cli, DefaultPreferenceFolderIsCreatedInTheUsersDataFolder)
{
    TempDir home;
    Result r = run({"--headless"}, "env -u XDG_DATA_HOME HOME='" + home.p.string() + "' ");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Tiltworks AGA is missing: Disk 1, Disk 2\n");
    EXPECT_TRUE(fs::is_directory(home.p / ".local/share/Embercove/tiltworksaga"));
}

// Dirty writable buffers go to "<pref><role id>.adf", once; a failed write is
// reported and not retried.
TEST(Cli, FlushWritesDirtyDisksOnce)
{
    TempDir d;
    static uint8_t buffer[901120];
    for (size_t i = 0; i < sizeof buffer; i++) buffer[i] = static_cast<uint8_t>(i * 7);
    amiga_init(&machine);
    machine.roles[1].data = buffer;
    machine.roles[1].writable = buffer;
    machine.roles[1].dirty = 1;
    machine.roles[0].data = buffer;  // read-only: never written
    sdl_set_pref(d.p.string().c_str());
    sdl_flush_disks();
    EXPECT_EQ(machine.roles[1].dirty, 0);
    EXPECT_EQ(file_bytes(d.at("disk2.adf")), Bytes(buffer, buffer + sizeof buffer));
    EXPECT_FALSE(fs::exists(d.at("disk1.adf")));

    sdl_set_pref(d.at("missing").c_str());
    machine.roles[1].dirty = 1;
    testing::internal::CaptureStderr();
    sdl_flush_disks();
    sdl_flush_disks();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write " + d.at("missing/disk2.adf") + "\n");
    EXPECT_EQ(machine.roles[1].dirty, 0);
    amiga_init(&machine);
}

// A self-made game disk: a small OFS volume with an optional boot block.
Bytes disk(const char *volume, const Bytes &boot)
{
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, volume, false), 0) << adf_error(&b);
    const char file_text[] = "x";
    EXPECT_EQ(adf_add_file(&b, "f", reinterpret_cast<const uint8_t *>(file_text), 1), 0);
    if (!boot.empty()) {
        EXPECT_EQ(adf_set_boot_code(&b, boot.data(), boot.size()), 0) << adf_error(&b);
    }
    return b.image;
}

const Bytes kMarkerBoot = {
    0x70, 0x2A,                                      // moveq #42,d0
    0x4E, 0xAE, 0xFF, 0x7C,                          // jsr -132(a6)  Forbid
    0x23, 0xFC, 0x45, 0x4D, 0x42, 0x52, 0x00, 0x06, 0x00, 0x00,  // move.l #'EMBR',$60000
    0x60, 0xFE,                                      // bra.s *
};

TEST(Cli, ScriptFileIsCutAt65535Bytes)
{
    TempDir d;
    Bytes script(70000);
    for (size_t i = 0; i < script.size(); i++) script[i] = static_cast<uint8_t>('a' + i % 26);
    put_file(d.at("s.txt"), script);
    ASSERT_EQ(sdl_read_script(d.at("s.txt").c_str()), 65535);
    EXPECT_EQ(std::memcmp(sdl_script_text, script.data(), 65535), 0);
    EXPECT_EQ(sdl_script_text[65535], '\0');

    // The program runs it: its first line, cut to 127 characters, is no
    // directive.
    put_file(d.at("tw1.adf"), disk("TW1", {}));
    put_file(d.at("tw2.adf"), disk("TW2", {}));
    Result r = run({"--headless", "--pref", d.at("pref"), "--script", d.at("s.txt"), d.at("tw1.adf"), d.at("tw2.adf")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "script error: line 1: unknown directive: " + std::string(script.begin(), script.begin() + 127) + "\n");
}

// TW1 boots a boot block that calls Forbid, writes "EMBR" to 0x60000 and
// loops; 100 frames later the run ends with exit 0.
TEST(Cli, HeadlessRunOfOwnDisks)
{
    TempDir d;
    put_file(d.at("tw1.adf"), disk("TW1", kMarkerBoot));
    put_file(d.at("tw2.adf"), disk("TW2", {}));
    Result r = run({d.at("tw2.adf"), "--headless", "--pref", d.at("pref"), "--frames", "100", "--dump", d.at("chip.bin"),
                    d.at("tw1.adf")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames 100, instructions "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  exec -132: 1 calls\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "ACCESS 1 1\n");  // the boot block's read
    Bytes chip = file_bytes(d.at("chip.bin"));
    ASSERT_EQ(chip.size(), 2097152u);
    EXPECT_EQ(chip[0x60000], 'E');
    EXPECT_EQ(chip[0x60001], 'M');
    EXPECT_EQ(chip[0x60002], 'B');
    EXPECT_EQ(chip[0x60003], 'R');
    EXPECT_TRUE(fs::is_directory(d.at("pref")));  // created

    // A dump that cannot be written is reported and leaves the exit code alone.
    r = run({"--headless", "--pref", d.at("pref"), "--frames", "2", "--dump", d.at("no/such/dir/chip.bin"),
             d.at("tw1.adf"), d.at("tw2.adf")});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("cannot write " + d.at("no/such/dir/chip.bin") + "\n"), std::string::npos) << r.err;
}

// A script drives a self-made disk whose copper list paints two colours:
// screenshots read back by Python's zlib, a state saved and loaded again, and
// the script's exit codes.
TEST(Cli, ScriptShotsAndStates)
{
    TempDir d;
    put_file(d.at("tw1.adf"), disk("TW1", Bytes(guest_cli_colours, guest_cli_colours + guest_cli_colours_size)));
    put_file(d.at("tw2.adf"), disk("TW2", {}));
    auto script = [&](const std::string &text) {
        put_file(d.at("s.txt"), Bytes(text.begin(), text.end()));
        return run({"--headless", "--pref", d.at("pref"), "--script", d.at("s.txt"), d.at("tw1.adf"), d.at("tw2.adf")});
    };
    Result r = script("wait 5\nshot a\nstate save\nwait 20\nshot b\nstate load\nwait 20\nshot c\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string shots = d.at("pref/shots/"), state = d.at("pref/state.sav");
    EXPECT_NE(r.out.find("shot " + shots + "a.png (frame 5, 2 colours)\nstate saved to " + state + " (frame 5)\nshot " +
                         shots + "b.png (frame 25, 2 colours)\nstate loaded from " + state + " (frame 5)\nshot " +
                         shots + "c.png (frame 25, 2 colours)\nframes 25, "),
              std::string::npos)
        << r.out;
    PngImage a = png_decode(d.p.string(), shots + "a.png");
    ASSERT_EQ(a.summary.substr(0, 31), "IHDR,IDAT,IEND 320 256 8 2 0 0 ") << a.summary;
    ASSERT_EQ(a.rgb.size(), 320u * 256 * 3);
    // Shot row r shows beam line 42 + r: line 0x90 is row 102.
    auto pixel = [](const PngImage &p, int x, int y) {
        const uint8_t *q = &p.rgb[(static_cast<size_t>(y) * 320 + x) * 3];
        return static_cast<uint32_t>(q[0] << 16 | q[1] << 8 | q[2]);
    };
    EXPECT_EQ(pixel(a, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(a, 160, 101), 0xFF0000u);
    EXPECT_EQ(pixel(a, 160, 102), 0x00FF00u);
    EXPECT_EQ(pixel(a, 319, 255), 0x00FF00u);
    // The state written after frame 5 brings the machine back: frame 25 looks
    // the same both times, and the state file has the size of every state.
    EXPECT_EQ(file_bytes(shots + "b.png"), file_bytes(shots + "c.png"));
    EXPECT_EQ(file_bytes(state).size(), 4265124u);

    r = script("until colours 2\nuntil colours 3 10 # never\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err.substr(r.err.find("script")), "script timeout: line 2: 3 colours never reached in 10 frames (2 on screen)\n");

    r = script("wait 2\nkey Return\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.substr(r.err.find("script")), "script error: line 2: unknown key: key Return\n");

    // The frame limit ends a run whose script still waits, normally.
    put_file(d.at("s.txt"), Bytes{'w', 'a', 'i', 't', ' ', '9', '9', '\n'});
    r = run({"--headless", "--frames", "3", "--pref", d.at("pref"), "--script", d.at("s.txt"), d.at("tw1.adf"),
             d.at("tw2.adf")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames 3, "), std::string::npos) << r.out;

    // A state file that is not one is refused: exit 2 with the path and why.
    put_file(state, Bytes(43, 0));
    r = script("state load\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(state + ": not an Embercove state\n"), std::string::npos) << r.err;
}

// A boot block that calls a vector exec does not provide stops the machine in
// the first frame: exit 1, the fatal report with the registers, then the
// statistics as after any run.
TEST(Cli, FatalBootReportsRegisters)
{
    TempDir d;
    const Bytes boot = {
        0x70, 0x2A,              // moveq #42,d0
        0x7E, 0xFF,              // moveq #-1,d7
        0x4E, 0xAE, 0xFF, 0xFA,  // jsr -6(a6)
        0x60, 0xFE,              // bra.s *
    };
    put_file(d.at("tw1.adf"), disk("TW1", boot));
    put_file(d.at("tw2.adf"), disk("TW2", {}));
    Result r = run({"--headless", "--pref", d.at("pref"), "--frames", "5", d.at("tw1.adf"), d.at("tw2.adf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("tw1.adf: Disk 1, unknown dump\ntw2.adf: Disk 2, unknown dump\n"
                          "Unknown dump of Disk 1: running anyway; some hacks may stay inactive\n"
                          "Unknown dump of Disk 2: running anyway; some hacks may stay inactive\n"
                          "frames 1, ",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\n  exec -6: 1 calls\n"), std::string::npos) << r.out;
    size_t at = r.err.find("fatal: exec.library LVO -6 (0x006) is not implemented, called from 0x00156C\n  PC ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  frame 1\n  D 0000002A 00000000 00000000 00000000 00000000 00000000 00000000 FFFFFFFF\n  A ",
                         at),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("fatal:", at + 1), std::string::npos);  // printed once
}

// A gzip file through zlib's file API.
void put_gzip(const std::string &path, const Bytes &data)
{
    gzFile g = gzopen(path.c_str(), "wb9");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(gzwrite(g, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    EXPECT_EQ(gzclose(g), Z_OK);
}

// A ZIP through libzip, members in the given order, deflated or stored.
void put_zip(const std::string &path, const std::vector<std::pair<std::string, const Bytes *>> &members,
             bool store = false)
{
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &m : members) {
        zip_source_t *src = zip_source_buffer(z, m.second->data(), m.second->size(), 0);
        zip_int64_t at = zip_file_add(z, m.first.c_str(), src, 0);
        EXPECT_GE(at, 0);
        if (store) {
            EXPECT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0), 0);
        }
    }
    EXPECT_EQ(zip_close(z), 0);
}

// Sets the image's last four bytes so that its CRC-32 is `target`: the CRC
// register is run backwards from the target over four zero bytes, which
// gives the register before them XORed with the bytes that are needed.
void forge_crc(Bytes &b, uint32_t target)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    size_t n = b.size() - 4;
    uint32_t before = ~static_cast<uint32_t>(::crc32(0, b.data(), static_cast<uInt>(n)));
    uint32_t reg = ~target;
    for (int k = 0; k < 4; k++) {
        uint32_t i = 0;
        while ((table[i] >> 24) != (reg >> 24)) i++;  // the top byte names the table entry
        reg = ((reg ^ table[i]) << 8) | i;
    }
    reg ^= before;
    for (int k = 0; k < 4; k++) b[n + k] = static_cast<uint8_t>(reg >> (8 * k));
    ASSERT_EQ(static_cast<uint32_t>(::crc32(0, b.data(), static_cast<uInt>(b.size()))), target);
}

// Packed images boot like plain ones: TW1 gzipped beside a plain TW2, and one
// ZIP holding both.
TEST(Cli, HeadlessRunOfPackedDisks)
{
    TempDir d;
    Bytes tw1 = disk("TW1", kMarkerBoot), tw2 = disk("TW2", {});
    put_gzip(d.at("tw1.adz"), tw1);
    put_file(d.at("tw2.adf"), tw2);
    put_zip(d.at("both.zip"), {{"tw2.adf", &tw2}, {"tw1.adf", &tw1}});
    struct Case {
        std::vector<std::string> images;
        std::string taken;
    } cases[] = {
        {{d.at("tw1.adz"), d.at("tw2.adf")}, "tw1.adz: Disk 1, unknown dump\ntw2.adf: Disk 2, unknown dump\n"},
        {{d.at("both.zip")}, "both.zip:tw2.adf: Disk 2, unknown dump\nboth.zip:tw1.adf: Disk 1, unknown dump\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.images[0]);
        std::vector<std::string> args = {"--headless", "--pref", d.at("pref"), "--frames", "20"};
        args.insert(args.end(), c.images.begin(), c.images.end());
        Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.taken, 0), 0u) << r.out;
        EXPECT_NE(r.out.find("frames 20, instructions "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n  exec -132: 1 calls\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "ACCESS 1 1\n");
    }
}

// An unreadable ZIP member and a disk of another release set are image
// errors: exit 2 before anything boots, the good images still reported.
TEST(Cli, HeadlessRefusesBadMembersAndMixedSets)
{
    TempDir d;
    Bytes tw1 = disk("TW1", kMarkerBoot), tw2 = disk("TW2", {});
    put_zip(d.at("bad.zip"), {{"tw1.adf", &tw1}, {"tw2.adf", &tw2}}, true);
    Bytes z = file_bytes(d.at("bad.zip"));
    ASSERT_GT(z.size(), 30u);
    // The first member's stored data follows its 30-byte local header, name
    // and extra field; one byte in its middle is flipped, so only its CRC-32
    // tells.
    uint32_t packed = z[18] | z[19] << 8 | z[20] << 16 | static_cast<uint32_t>(z[21]) << 24;
    size_t name = z[26] | z[27] << 8, extra = z[28] | z[29] << 8;
    z[30 + name + extra + packed / 2] ^= 0x55;
    put_file(d.at("bad.zip"), z);

    // Disk 1 of the four-disk release and Disk 2 of the MLT repack, by CRC.
    Bytes four1 = tw1, mlt2 = tw2;
    forge_crc(four1, 0x708FC612);
    forge_crc(mlt2, 0x8527B454);
    put_file(d.at("four1.adf"), four1);
    put_file(d.at("mlt2.adf"), mlt2);

    struct Case {
        std::vector<std::string> images;
        std::string out, err;
    } cases[] = {
        {{d.at("bad.zip")},
         "bad.zip:tw2.adf: Disk 2, unknown dump\n",
         "bad.zip:tw1.adf: not a readable ZIP member (CRC error)\n"},
        {{d.at("four1.adf"), d.at("mlt2.adf")},
         "four1.adf: Disk 1, known dump\n",
         "mlt2.adf: refused, it does not go with Disk 1, Tiltworks (1993)(Harrowgate)(AGA)(Disk 1 of 4)[cr QRV]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.images[0]);
        std::vector<std::string> args = {"--headless", "--pref", d.at("pref"), "--frames", "20"};
        args.insert(args.end(), c.images.begin(), c.images.end());
        Result r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
