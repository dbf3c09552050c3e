// Booting through the CLI with the real program, headless: a self-made boot
// disk (TW1) whose standard boot block returns to dos, and whose
// Startup-Sequence (tests/guest/cli_startup_sequence.txt) has a comment, a
// blank line, quoted arguments with a ";" inside the quotes, a >NIL:
// redirection, a RUN and a command called with a path. The commands
// (tests/guest/cli_*.s) run in order, read their arguments with ReadArgs,
// start one another with RunCommand, load an overlay node and open a
// library from LIBS:; the last one keeps running. What they saw is read
// back from their result area in the chip-RAM dump, what the CLI did from
// the log. Variants of the disk end the CLI in each of its fatal ways.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adf_builder.h"
#include "temp_dir.h"
#include "test_files.h"

namespace {

const std::string DISKS = CLI_DISK_DIR;
const std::string GUESTS = GUEST_DIR;

// The result area the commands fill (tests/guest/cli_boot.i).
constexpr uint32_t RES = 0x70000;
constexpr uint32_t R_ALLOCABS = RES + 0x000;
constexpr uint32_t R_ARGS_D0 = RES + 0x010, R_ARGS_D2 = RES + 0x014, R_ARGS_STACK = RES + 0x018,
                   R_ARGS_RETURN = RES + 0x01c, R_ARGS_RDARGS = RES + 0x020, R_ARGS_COUNT = RES + 0x024,
                   R_ARGS_QUIET = RES + 0x028, R_ARGS_MORE = RES + 0x02c, R_ARGS_FREED = RES + 0x030,
                   R_ARGS_IOERR = RES + 0x034;
constexpr uint32_t R_ECHO_COUNT = RES + 0x040, R_ECHO_INTER = RES + 0x044;
constexpr uint32_t R_CALLER_SEG = RES + 0x060, R_CALLER_RC = RES + 0x064, R_CALLER_D7 = RES + 0x068,
                   R_CALLER_SP = RES + 0x06c;
constexpr uint32_t R_CALLEE_D0 = RES + 0x080, R_CALLEE_D2 = RES + 0x084, R_CALLEE_STACK = RES + 0x088,
                   R_CALLEE_ARGSTR = RES + 0x08c, R_CALLEE_A0D1 = RES + 0x090;
constexpr uint32_t R_OVL_FH = RES + 0x0a0, R_OVL_TABLE = RES + 0x0a4, R_OVL_HTAB = RES + 0x0a8,
                   R_OVL_ZERO = RES + 0x0ac, R_OVL_NODES = RES + 0x0b0, R_OVL_SEG = RES + 0x0b4,
                   R_OVL_HUNK = RES + 0x0b8, R_OVL_VALUE = RES + 0x0bc;
constexpr uint32_t R_LIB_BASE = RES + 0x0c0, R_LIB_VERSION = RES + 0x0c4, R_LIB_OPENCNT = RES + 0x0c8,
                   R_LIB_FIRST = RES + 0x0cc, R_LIB_SECOND = RES + 0x0d0, R_LIB_NEWER = RES + 0x0d4,
                   R_LIB_CLOSED = RES + 0x0d8;
constexpr uint32_t R_BEAT = RES + 0x0e0;
constexpr uint32_t R_ARGS_FIRST = RES + 0x100, R_ARGS_SECOND = RES + 0x120, R_ARGS_MORE0 = RES + 0x140,
                   R_ARGS_MORE1 = RES + 0x160, R_ECHO_TEXT = RES + 0x180, R_LIB_NAME = RES + 0x200,
                   R_LIB_ID = RES + 0x220;

constexpr uint32_t CLI_RETURN = 0xF0F420;  // where a command started by the CLI returns to

struct Outcome {
    int code = -1;
    std::string out, err, chip;

    uint32_t at(uint32_t address) const
    {
        if (chip.size() < address + 4) return 0xDEADDEAD;
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = v << 8 | static_cast<uint8_t>(chip[address + i]);
        return v;
    }
    std::string text(uint32_t address) const
    {
        if (chip.size() < address + 32) return "<no dump>";
        return std::string(chip.c_str() + address);
    }
    // The log lines that begin with one of the prefixes, in order.
    std::vector<std::string> log(std::initializer_list<const char *> prefixes) const
    {
        std::vector<std::string> found;
        for (const std::string &l : lines(out))
            for (const char *p : prefixes)
                if (starts(l, p)) {
                    found.push_back(l);
                    break;
                }
        return found;
    }
};

Outcome boot_headless(const std::string &tw1, int frames)
{
    TempDir d;
    const std::string cmd = "'" TILTWORKSAGA_BIN "' --headless --frames " + std::to_string(frames) + " --pref '" +
                            d.at("pref") + "' --dump '" + d.at("chip.bin") + "' '" + tw1 + "' '" + DISKS +
                            "/TW2.adf' >'" + d.at("out") + "' 2>'" + d.at("err") + "' </dev/null";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = file_text(d.at("out"));
    r.err = file_text(d.at("err"));
    r.chip = file_text(d.at("chip.bin"));
    return r;
}

uintmax_t file_size(const std::string &name)
{
    return std::filesystem::file_size(GUESTS + "/" + name);
}

std::string loadseg(const std::string &path, const std::string &file)
{
    return "dos: LoadSeg(\"" + path + "\") DF0 " + std::to_string(file_size(file)) + " bytes";
}

// The commands' argument line for Args as the CLI must pass it: the rest of
// the script line after the name, without the comment and the blanks before
// it, and a newline.
const std::string ARGS_LINE = "\"two words\" \"semi;colon\" count=42 quiet x y\n";

constexpr int FRAMES = 150;

class CliBoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { boot = new Outcome(boot_headless(DISKS + "/TW1.adf", FRAMES)); }
    static void TearDownTestSuite() { delete boot; }
    static Outcome *boot;
};
Outcome *CliBoot::boot = nullptr;

TEST_F(CliBoot, RunsTheScriptInOrderAndStaysInTheLastCommand)
{
    const Outcome &r = *boot;
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const std::string &l : lines(r.err)) EXPECT_TRUE(starts(l, "ACCESS ")) << l;
    EXPECT_NE(r.out.find("frames " + std::to_string(FRAMES) + ","), std::string::npos) << r.out;

    const std::string echo = loadseg("C:Echo", "cli_echo.hunk");
    const std::vector<std::string> expected = {
        "dos: booted from DF0 (TW1); running S:Startup-Sequence",
        loadseg("C:Args", "cli_args.hunk"),
        "CLI: command returned 5",
        echo,
        "dos: console: shown on the console",
        "CLI: command returned 0",
        echo,  // >NIL:, so nothing on the console
        "CLI: command returned 0",
        "CLI: RUN Echo \"started by run\"",
        echo,
        "dos: console: started by run",
        "CLI: command returned 0",
        loadseg("TW1:bin/Caller", "cli_caller.hunk"),
        loadseg("C:Callee", "cli_callee.hunk"),
        "CLI: command returned 0",
        loadseg("C:Overlaid", "cli_overlaid.hunk"),
        "CLI: command returned 0",
        loadseg("C:UseLib", "cli_uselib.hunk"),
        loadseg("LIBS:tally.library", "cli_lib.hunk"),
        "OpenLibrary(\"tally.library\"): loaded from LIBS:, version 3",
        "CLI: command returned 0",
        loadseg("C:Forever", "cli_forever.hunk"),
    };
    EXPECT_EQ(r.log({"dos: ", "CLI: ", "OpenLibrary("}), expected) << r.out;
    EXPECT_EQ(r.out.find("kept from the log"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("never reached"), std::string::npos) << r.out;

    // Calls made through the libraries' vectors: the CLI's own loading is no
    // LoadSeg call; Delay is Forever's, once per heartbeat.
    const std::vector<std::string> calls = {
        "  exec -96: 1 calls",     // FindResident, from the boot block
        "  exec -552: 2 calls",    // OpenLibrary
        "  dos -150: 2 calls",     // LoadSeg: Caller's and the overlay manager's
        "  dos -504: 1 calls",     // RunCommand
        "  dos -798: 5 calls",     // ReadArgs: Args, three Echos, Callee
        "  dos -858: 5 calls",     // FreeArgs
        "  dos -198: " + std::to_string(r.at(R_BEAT)) + " calls",
    };
    for (const std::string &c : calls) EXPECT_NE(r.out.find(c + "\n"), std::string::npos) << c << "\n" << r.out;
}

TEST_F(CliBoot, ArgumentsReachTheCommandThroughReadArgs)
{
    const Outcome &r = *boot;
    ASSERT_EQ(r.chip.size(), 2097152u);
    EXPECT_EQ(r.at(R_ALLOCABS), RES);
    // The registers and stack the CLI starts a command with.
    EXPECT_EQ(r.at(R_ARGS_D0), ARGS_LINE.size());
    EXPECT_EQ(r.at(R_ARGS_D2), 4000u);
    EXPECT_EQ(r.at(R_ARGS_STACK), 4000u);
    EXPECT_EQ(r.at(R_ARGS_RETURN), CLI_RETURN);
    // FIRST/A,SECOND,N=COUNT/K/N,QUIET/S,MORE/M
    EXPECT_NE(r.at(R_ARGS_RDARGS), 0u) << "IoErr " << r.at(R_ARGS_IOERR);
    EXPECT_EQ(r.text(R_ARGS_FIRST), "two words");
    EXPECT_EQ(r.text(R_ARGS_SECOND), "semi;colon");
    EXPECT_EQ(r.at(R_ARGS_COUNT), 42u);
    EXPECT_EQ(r.at(R_ARGS_QUIET), 0xFFFFFFFFu);
    EXPECT_EQ(r.at(R_ARGS_MORE), 2u);
    EXPECT_EQ(r.text(R_ARGS_MORE0), "x");
    EXPECT_EQ(r.text(R_ARGS_MORE1), "y");
    EXPECT_EQ(r.at(R_ARGS_FREED), 0u) << "FreeArgs clears RDA_DAList";

    // Echo ran three times: on the console, into NIL:, and through RUN.
    EXPECT_EQ(r.at(R_ECHO_COUNT), 3u);
    const char *texts[] = {"shown on the console", "kept from the log", "started by run"};
    const uint32_t interactive[] = {0xFFFFFFFF, 0, 0xFFFFFFFF};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(r.text(R_ECHO_TEXT + 32 * i), texts[i]) << i;
        EXPECT_EQ(r.at(R_ECHO_INTER + 4 * i), interactive[i]) << "IsInteractive(Output()) in run " << i;
    }
}

TEST_F(CliBoot, RunCommandStartsALoadedProgramAndReturnsItsCode)
{
    const Outcome &r = *boot;
    ASSERT_EQ(r.chip.size(), 2097152u);
    EXPECT_NE(r.at(R_CALLER_SEG), 0u);
    EXPECT_EQ(r.at(R_CALLER_RC), 42u) << "Callee returns twice its argument 21 (1000 + IoErr on failure)";
    EXPECT_EQ(r.at(R_CALLER_D7), 0x600D5EEDu);
    EXPECT_EQ(r.at(R_CALLER_SP), 0u);
    // The callee's registers: the argument line "21\n", a stack of 4002
    // bytes rounded up to 4004, its size above the return address.
    EXPECT_EQ(r.at(R_CALLEE_D0), 3u);
    EXPECT_EQ(r.at(R_CALLEE_D2), 4004u);
    EXPECT_EQ(r.at(R_CALLEE_STACK), 4004u);
    EXPECT_EQ(r.at(R_CALLEE_A0D1), 0u) << "A0 = D1 = the argument line";
    EXPECT_EQ(r.at(R_CALLEE_ARGSTR), 0u) << "GetArgStr gives the argument line";
}

TEST_F(CliBoot, OverlayManagerLoadsItsNode)
{
    const Outcome &r = *boot;
    ASSERT_EQ(r.chip.size(), 2097152u);
    EXPECT_NE(r.at(R_OVL_FH), 0u);
    EXPECT_NE(r.at(R_OVL_FH), 0xFFFFFFFFu);
    EXPECT_NE(r.at(R_OVL_TABLE), 0u);
    EXPECT_NE(r.at(R_OVL_TABLE), 0xFFFFFFFFu);
    EXPECT_NE(r.at(R_OVL_HTAB), 0u);
    EXPECT_NE(r.at(R_OVL_HTAB), 0xFFFFFFFFu);
    EXPECT_EQ(r.at(R_OVL_ZERO), 0u);
    EXPECT_EQ(r.at(R_OVL_NODES), 1u) << "the overlay table as the file holds it";
    EXPECT_NE(r.at(R_OVL_SEG), 0u);
    EXPECT_EQ(r.at(R_OVL_HUNK), r.at(R_OVL_SEG)) << "the node's first hunk in the shared hunk table";
    EXPECT_EQ(r.at(R_OVL_VALUE), 0x4F564C59u) << "the node's code read its data hunk";
}

TEST_F(CliBoot, LibraryOpensFromLibs)
{
    const Outcome &r = *boot;
    ASSERT_EQ(r.chip.size(), 2097152u);
    EXPECT_NE(r.at(R_LIB_BASE), 0u);
    EXPECT_EQ(r.at(R_LIB_VERSION), 3u);
    EXPECT_EQ(r.at(R_LIB_OPENCNT), 1u) << "its Open vector ran once";
    EXPECT_EQ(r.text(R_LIB_NAME), "tally.library");
    EXPECT_EQ(r.text(R_LIB_ID), "tally 3.1 (test kit)");
    EXPECT_EQ(r.at(R_LIB_FIRST), 1042u) << "30 + 12 + the init routine's 1000";
    EXPECT_EQ(r.at(R_LIB_SECOND), 997u);
    EXPECT_EQ(r.at(R_LIB_NEWER), 0u);
    EXPECT_EQ(r.at(R_LIB_CLOSED), 0u);
}

// The last command never returns: its heartbeat goes on one beat a frame.
TEST_F(CliBoot, LastCommandKeepsRunning)
{
    const Outcome &r = *boot;
    ASSERT_EQ(r.chip.size(), 2097152u);
    const uint32_t beats = r.at(R_BEAT);
    EXPECT_GE(beats, 20u);
    EXPECT_LT(beats, static_cast<uint32_t>(FRAMES));
    Outcome longer = boot_headless(DISKS + "/TW1.adf", FRAMES + 50);
    EXPECT_EQ(longer.code, 0) << longer.err;
    EXPECT_EQ(longer.at(R_BEAT), beats + 50);
}

// ---------------------------------------------------------------------------
// The CLI's fatal ends, on variants of the disk built here from the same
// programs: the boot block, Echo, and a script of the case's own.

std::vector<uint8_t> guest(const std::string &name)
{
    std::vector<uint8_t> bytes = file_bytes(GUESTS + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Writes a TW1 disk with the boot block, C:Echo and, unless it is none, the script.
std::string variant_disk(const TempDir &d, const std::optional<std::string> &script)
{
    AdfBuilder b;
    const std::vector<uint8_t> boot = guest("cli_bootblock.bb"), echo = guest("cli_echo.hunk");
    EXPECT_EQ(adf_init(&b, "TW1", false), 0);
    EXPECT_EQ(adf_set_boot_block(&b, boot.data(), boot.size()), 0) << adf_error(&b);
    EXPECT_EQ(adf_add_file(&b, "c/Echo", echo.data(), echo.size()), 0) << adf_error(&b);
    if (script) {
        EXPECT_EQ(adf_add_file(&b, "s/Startup-Sequence", reinterpret_cast<const uint8_t *>(script->data()),
                               script->size()),
                  0)
            << adf_error(&b);
    } else {
        EXPECT_EQ(adf_mkdir(&b, "s"), 0) << adf_error(&b);
    }
    const std::string path = d.at("TW1.adf");
    EXPECT_TRUE(write_file(path, b.image.data(), b.image.size()));
    return path;
}

TEST(CliBootFatal, EachFatalEndOfTheCli)
{
    struct Case {
        const char *what;
        std::optional<std::string> script;
        std::vector<std::string> cli;  // the CLI's log lines before the end
        std::string fatal;             // the message, or its beginning when it ends in "..."
    } cases[] = {
        {"the last command returns", "Echo last\n", {"CLI: command returned 0"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"a script with no command", "; a comment\n\n  \t\n", {},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"no script", std::nullopt, {}, "CLI: DF0 has no S:Startup-Sequence"},
        {"RUN, then ENDCLI",
         "Run Echo x\nEndCLI\nEcho not run\n",
         {"CLI: RUN Echo x", "CLI: ENDCLI; the Initial CLI's window closes", "CLI: command returned 0"},
         "CLI: the command RUN started has returned; ENDCLI had ended the Initial CLI"},
        {"ENDCLI on its own", "Echo first\nendcli\n", {"CLI: command returned 0",
                                                       "CLI: ENDCLI; the Initial CLI's window closes"},
         "CLI: ENDCLI ended the Initial CLI; no other process runs"},
        {"RUN with nothing after it", "Run\n", {}, "CLI: RUN with no command"},
        {"an unknown command", "Nosuch one\n", {}, "CLI: unknown command Nosuch"},
        {"a redirection to a file", "Echo >ram:x hello\n", {},
         "CLI: redirection >ram:x is not implemented; only NIL: is"},
        {"an input redirection from a file", "Echo <df0:s hello\n", {},
         "CLI: redirection <df0:s is not implemented; only NIL: is"},
        {"an unmatched quote", "\"c:Echo open\n", {}, "CLI: unmatched quote: ..."},
    };
    for (const Case &c : cases) {
        TempDir d;
        Outcome r = boot_headless(variant_disk(d, c.script), 300);
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.log({"CLI: "}), c.cli) << c.what << "\n" << r.out;
        std::string fatal = c.fatal;
        bool prefix = fatal.size() > 3 && fatal.compare(fatal.size() - 3, 3, "...") == 0;
        if (prefix) fatal.resize(fatal.size() - 3);
        const size_t at = r.err.find("fatal: " + fatal + (prefix ? "" : "\n"));
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("fatal: "), at) << c.what << ": one fatal report\n" << r.err;
    }
}

}  // namespace
