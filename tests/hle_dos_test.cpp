// dos.library: guest programs running as the Initial CLI's Process on disks
// built with the ADF builder (TW1, OFS, in DF0 and TW2, FFS, in DF1). Paths
// through devices, volumes, assigns and the current directory; reads across
// data and extension blocks; Seek; Examine, locks and CurrentDir; NIL: and
// the console; the open-file limit; Delay and DateStamp; the volume
// requester through a patched EasyRequestArgs; MatchFirst; the drive
// handlers' packets; the shape DOS leaves in memory; and every fatal message.
#include "adf_builder.h"
#include "guest_blobs.h"
#include "hle.h"
#include "hle_disk.h"
#include "hle_dos.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Library bases and the RootNode at the fixed places where the built system puts them. The checks
// compare guest registers and list nodes with these numbers, so a change to the system's memory
// layout has to be repeated here.
constexpr uint32_t EXEC = 0xC0032A;
constexpr uint32_t INTUITION = 0xC05B3C;
constexpr uint32_t DOSBASE = 0xC06414;
constexpr uint32_t ROOTNODE = 0xC03860;

// The areas the guests share with the test (hle_dos_lvo.i).
constexpr uint32_t RESULTS = 0x3000;
// PATH has 512 bytes before PATH2 begins, enough for the 256-character names of the error cases.
// PATH2 has 256 bytes, so names put there must be shorter.
constexpr uint32_t PATH = 0x3800;
constexpr uint32_t PATH2 = 0x3A00;
// Room for 64 longs before SAVE begins. The largest user is the Seek test with a count and 15
// pairs, 31 longs.
constexpr uint32_t PARAMS = 0x3B00;
constexpr uint32_t SAVE = 0x3C00;
constexpr uint32_t DONE = 0x3FFC;
constexpr uint32_t BUF = 0x4000;
constexpr uint32_t FAKE = 0x5000;    // structures the test makes itself
constexpr uint32_t IDLE = 0x0F00;    // a BRA to itself, where the CPU waits
// BUF has just 4096 bytes before FAKE, too few for the reads of 36000 and 40000 bytes, so file
// data goes here instead.
constexpr uint32_t LONGBUF = 0xC40000;  // slow RAM, outside the free memory

constexpr uint32_t ROOT = 880;

std::vector<std::string> log_lines;
void capture(const char *line)
{
    log_lines.push_back(line);
}

// File contents that differ from block to block, so a misplaced block shows.
Bytes content(size_t size, int seed)
{
    Bytes out(size);
    // 512 * 7 is a multiple of 256, so without the second term the data would repeat every 512
    // bytes. The 13 added per 512 bytes tells the stretches apart, and the seed tells the files
    // apart.
    for (size_t i = 0; i < size; i++) out[i] = (uint8_t)(i * 7 + (i >> 9) * 13 + seed);
    return out;
}

Bytes text_bytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Reading the images the test built, on the test's own terms.

uint32_t get32(const Bytes &image, uint32_t block, uint32_t offset)
{
    // Disk longs are big-endian whatever the host is, so they are put together byte by byte. put32
    // is the exact reverse.
    const uint8_t *p = image.data() + block * 512 + offset;
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void put32(Bytes &image, uint32_t block, uint32_t offset, uint32_t value)
{
    uint8_t *p = image.data() + block * 512 + offset;
    p[0] = (uint8_t)(value >> 24), p[1] = (uint8_t)(value >> 16), p[2] = (uint8_t)(value >> 8), p[3] = (uint8_t)value;
}

char upper(char c)
{
    // Folds ASCII letters alone, which is enough for the names on the test disks. The name hash
    // and the comparison both go through here and must fold alike, or a lookup would search the
    // wrong chain.
    return c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
}

bool same_name(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string block_name(const Bytes &image, uint32_t block)
{
    // The name is a length byte at offset 432 followed by that many characters, with no
    // terminating zero.
    const uint8_t *p = image.data() + block * 512 + 432;
    return std::string((const char *)p + 1, p[0]);
}

// The header block of a '/'-separated path from the root ("" is the root),
// found through the hash tables and chains; 0 when there is none.
uint32_t header(const Bytes &image, const std::string &path)
{
    uint32_t block = ROOT;
    size_t start = 0;
    while (block && start < path.size()) {
        // find returns npos for the last component; min turns that into the path's length. start
        // then becomes size + 1 and ends the loop.
        size_t slash = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, slash - start);
        uint32_t h = (uint32_t)name.size();
        // The hash starts from the name's length and takes in the upper-case characters. For "c"
        // that is 1 * 13 + 67 = 80, and 80 % 72 is slot 8, at offset 24 + 32 = 56 of the directory
        // block.
        for (char c : name) h = (h * 13 + (uint8_t)upper(c)) & 0x7FF;
        // A slot leads to the first header of its chain, and offset 496 of a header to the next
        // one with the same hash. A 0 in either place ends the search, and the function then
        // returns 0.
        block = get32(image, block, 24 + 4 * (h % 72));
        while (block && !same_name(block_name(image, block), name)) block = get32(image, block, 496);
        start = slash + 1;
    }
    return block;
}

// ---------------------------------------------------------------------------
// The disks.

struct Volume {
    Bytes image;
    // The expected contents, keyed by the exact spelling used to make the file. Lookups here are
    // case-sensitive, unlike those on the disk.
    std::map<std::string, Bytes> files;  // by the path they were made with
};

// Days, minutes and ticks of 1/50 second. The three dates differ from one another in their fields,
// so a date taken from the wrong block or a swapped field shows up in the Examine checks.
constexpr AdfDate ENTRY_DATE = {4000, 100, 50};
constexpr AdfDate BOOT_DATE = {5000, 600, 0};
constexpr AdfDate TW2_DATE = {4500, 1, 2};
constexpr uint32_t README_PROTECTION = 0x0000000F;
const char README_COMMENT[] = "read me first";
// An OFS data block carries 488 bytes, so 36000 bytes need 73.8, that is 74 blocks. FFS uses the
// full 512: 40000 bytes need 79 blocks. Both exceed the 72 pointers of a file header, so reading
// them needs an extension block.
constexpr size_t OFS_BIG = 36000;  // 74 data blocks: 72 in the header, 2 through an extension
constexpr size_t FFS_BIG = 40000;  // 79 data blocks

void add(AdfBuilder &b, Volume &v, const std::string &path, const Bytes &data)
{
    // A failed ASSERT leaves just this helper; tw1 and tw2 would go on without the file. Its name
    // then stays out of v.files as well.
    ASSERT_EQ(adf_add_file(&b, path.c_str(), data.data(), data.size()), 0) << adf_error(&b);
    v.files[path] = data;
}

// TW1, the boot disk (OFS): s/Startup-Sequence, c/List, data/file1000,
// data/sub/Deep, empty, lines, readme (with a comment and protection bits),
// big, the directory libs and a file called devs. Every entry carries
// ENTRY_DATE, the root the boot date.
Volume tw1(AdfDate boot = BOOT_DATE)
{
    Volume v;
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, "TW1", false), 0);
    EXPECT_EQ(adf_set_date(&b, ENTRY_DATE), 0);
    add(b, v, "s/Startup-Sequence", text_bytes("; nothing runs\n"));
    add(b, v, "c/List", content(100, 1));
    add(b, v, "data/file1000", content(1000, 2));
    add(b, v, "data/sub/Deep", content(50, 3));
    add(b, v, "empty", {});
    add(b, v, "lines", text_bytes("ab\ncd\nlast"));
    add(b, v, "readme", content(30, 4));
    add(b, v, "big", content(OFS_BIG, 5));
    add(b, v, "devs", content(5, 6));
    EXPECT_EQ(adf_mkdir(&b, "libs"), 0);
    // The boot date is set last: the entries made before keep ENTRY_DATE, and the root ends up
    // with this one. DateStamp counts on from it.
    EXPECT_EQ(adf_set_date(&b, boot), 0);
    v.image = b.image;
    // The builder leaves protection bits and comments empty.
    const uint32_t readme = header(v.image, "readme");
    // Offset 320 of a file header holds the protection bits. The comment begins at 328 with its
    // length byte, here 13, and its characters follow from 329 without a terminating zero.
    put32(v.image, readme, 320, README_PROTECTION);
    v.image[readme * 512 + 328] = (uint8_t)(sizeof README_COMMENT - 1);
    std::copy(README_COMMENT, README_COMMENT + sizeof README_COMMENT - 1, v.image.begin() + readme * 512 + 329);
    return v;
}

// TW2 (FFS): big and x.
Volume tw2()
{
    Volume v;
    AdfBuilder b;
    // The last argument chooses FFS, so DF1 exercises blocks of 512 data bytes beside the 488 of
    // DF0. Both disks hold a file named "big" with different contents, so reading from the wrong
    // drive is noticed.
    EXPECT_EQ(adf_init(&b, "TW2", true), 0);
    EXPECT_EQ(adf_set_date(&b, TW2_DATE), 0);
    add(b, v, "big", content(FFS_BIG, 7));
    add(b, v, "x", content(20, 8));
    v.image = b.image;
    return v;
}

// An empty volume of the given name.
Volume blank(const char *name)
{
    AdfBuilder b;
    EXPECT_EQ(adf_init(&b, name, false), 0);
    return Volume{b.image, {}};
}

// ---------------------------------------------------------------------------
// The machine.

struct DosNode {
    uint32_t address;
    uint32_t type;
    std::string name;
    uint32_t task;
    uint32_t lock;  // BPTR
};

// Roles 0 and 1 in DF0 and DF1, the system built and booted as far as the
// bootblock; the CPU in user mode on the boot's user stack, waiting at IDLE.
struct Dos : MachineHarness {
    // Like Td's images, these buffers are handed to the machine as bare pointers and must stay in
    // place as long as it is used. They also remain the reference from which the tests compute the
    // expected blocks and bytes.
    Volume df0, df1;

    explicit Dos(Volume a = tw1(), Volume b = tw2()) : df0(std::move(a)), df1(std::move(b))
    {
        m->log_fn = capture;
        log_lines.clear();
        amiga_attach(m, 0, df0.image.data(), 0);
        amiga_attach(m, 1, df1.image.data(), 0);
        amiga_insert(m, 0, 0);
        amiga_insert(m, 1, 1);
        hle_build(m);
        // The bootblock is not run; this state stands in for it. With booted set, later insertions
        // and ejections count as disk changes. sr = 0 selects user mode, so a[7] is the user stack
        // and other_sp the supervisor's.
        m->booted = 1;
        m->cpu.sr = 0;
        m->cpu.a[7] = HLE_USER_STACK;
        m->cpu.other_sp = HLE_SSP_TOP;
        // 0x60FE is a short branch with displacement -2, back to itself. Frames can pass before a
        // guest is loaded without the CPU running into whatever lies in memory.
        words(IDLE, {0x60FE});
        m->cpu.pc = IDLE;
    }

    void frames(int n)
    {
        // A fatal stop ends the loop early, so fewer than n frames may pass. The caller has to
        // look at m->fatal.
        for (int i = 0; i < n && !m->fatal; i++) amiga_run_frame(m);
    }
    // DOS starts after `before` frames; `after` frames pass before a guest.
    void start(int before = 0, int after = 0)
    {
        // Frames before hle_dos_start raise frame_count but not DOS's clock, while those after it
        // count as time. DosTime relies on that difference. The ASSERTs return from start() alone,
        // so a caller goes on after a failure here.
        frames(before);
        ASSERT_EQ(hle_dos_start(m), 0) << m->fatal_msg;
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        frames(after);
    }
    void guest(const uint8_t *blob, uint32_t size)
    {
        // Loading moves the program counter but runs nothing. Tests can therefore fill PATH,
        // PARAMS and BUF after guest() and before run().
        load(ORG, blob, size);
        m->cpu.pc = ORG;
    }
    // Runs frames until the guest has set DONE.
    void run(int limit = 20)
    {
        // The guest is polled once per frame, so it may run on for the rest of the frame in which
        // it sets DONE. The limit turns a hanging guest into a failed test.
        for (int i = 0; i < limit && !long_at(DONE) && !m->fatal; i++) amiga_run_frame(m);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        ASSERT_EQ(long_at(DONE), 1u) << "the guest did not finish";
    }
    // Runs frames until the machine stops; its message.
    std::string run_fatal(int limit = 20)
    {
        for (int i = 0; i < limit && !long_at(DONE) && !m->fatal; i++) amiga_run_frame(m);
        // A guest that finishes or hangs gives the placeholder text, which matches no expected
        // message and makes the failure readable.
        return m->fatal ? m->fatal_msg : "(no fatal error)";
    }

    uint32_t r(int i) { return long_at(RESULTS + 4 * i); }
    // A guest blob carries a table of longs after its first 4 bytes. DosPackets reads entry 0 from
    // it, the address of the message the guest sends.
    uint32_t entry(int i) { return long_at(ORG + 4 + 4 * i); }
    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void params(std::initializer_list<uint32_t> values)
    {
        // Stores the values as consecutive longs from PARAMS on. There is no bound check: more
        // than 64 would run into SAVE.
        uint32_t a = PARAMS;
        for (uint32_t v : values) put32(a, v), a += 4;
    }
    uint32_t text(uint32_t a, const std::string &s) { return hle_string(m, a, s.c_str()); }
    std::string string_at(uint32_t a, size_t limit = 1024)
    {
        std::string s;
        // The limit matters when the field has a fixed size or when no zero was written: reading
        // stops there instead of running through memory.
        for (size_t i = 0; i < limit && mem_read8(m, a + i); i++) s += (char)mem_read8(m, a + i);
        return s;
    }
    std::string bstr_at(uint32_t bptr)
    {
        // A BPTR is an address divided by 4, and a BSTR begins with its length byte. BPTR 0x1400,
        // for instance, leads to 0x5000, with the text from 0x5001 on.
        uint32_t a = bptr << 2;
        std::string s;
        for (uint32_t i = 0; i < mem_read8(m, a); i++) s += (char)mem_read8(m, a + 1 + i);
        return s;
    }
    Bytes bytes_at(uint32_t a, size_t n)
    {
        Bytes out(n);
        for (size_t i = 0; i < n; i++) out[i] = mem_read8(m, a + i);
        return out;
    }

    uint32_t process() { return long_at(EXEC + EB_THISTASK); }
    uint32_t pr(uint32_t field) { return long_at(process() + field); }

    // The DosInfo's device list, in list order.
    std::vector<DosNode> dos_list()
    {
        std::vector<DosNode> nodes;
        const uint32_t info = long_at(ROOTNODE + RN_INFO) << 2;
        // The links are BPTRs, and 0 ends the list. The cap of 64 nodes keeps a damaged list that
        // loops from hanging the test.
        for (uint32_t n = long_at(info + DI_DEVINFO) << 2; n && nodes.size() < 64; n = long_at(n + DOL_NEXT) << 2)
            nodes.push_back({n, long_at(n + DOL_TYPE), bstr_at(long_at(n + DOL_NAME)), long_at(n + DOL_TASK),
                             long_at(n + DOL_LOCK)});
        return nodes;
    }
    // The node of that type and name; address 0 when there is none.
    DosNode node(uint32_t type, const std::string &name)
    {
        for (const DosNode &n : dos_list())
            if (n.type == type && n.name == name) return n;
        return DosNode{0, 0, "", 0, 0};
    }
    uint32_t port(const char *drive)
    {
        const DosNode n = node(DLT_DEVICE, drive);
        // A missing drive gives a value that is neither 0 nor a plausible port, so a comparison
        // with an empty result slot cannot pass by accident.
        return n.address ? n.task : 0xDEADBEEF;
    }
    // The name of the volume node a lock's fl_Volume leads to; "" when it
    // is no volume node.
    std::string lock_volume(uint32_t lock)
    {
        uint32_t n = long_at((lock << 2) + FL_VOLUME) << 2;
        // The type is checked as well, because fl_Volume must lead to a volume node; a device or
        // assign node of the same name would give "".
        if (!n || long_at(n + DOL_TYPE) != DLT_VOLUME) return "";
        return bstr_at(long_at(n + DOL_NAME));
    }
    size_t log_count(const std::string &line)
    {
        return (size_t)std::count(log_lines.begin(), log_lines.end(), line);
    }
};

struct Expect {
    int index;
    uint32_t value;
    const char *what;
};

void expect_results(Dos &h, const std::vector<Expect> &rows)
{
    // EXPECT and not ASSERT, so one run of a guest reports all its wrong results together. The
    // text in each row names the call behind the slot number.
    for (const Expect &e : rows) EXPECT_EQ(h.r(e.index), e.value) << "r" << e.index << ": " << e.what;
}

// DOS truth is -1, not 1. The same value serves below as the failure result of Seek and as the
// end-of-file result of FGetC.
constexpr uint32_t TRUE_ = 0xFFFFFFFF;
constexpr uint32_t NONE = 0xFFFFFFFF;  // no Seek before the read

// ---------------------------------------------------------------------------
// The shape of a booted DOS.

TEST(DosBoot, LibraryDeviceListAndTheInitialCli)
{
    Dos h;
    h.start();
    ASSERT_EQ(h.m->hle.dos.dos_up, 1);

    // dos.library has joined LibList.
    bool listed = false;
    // In an exec list the tail is recognised by its zero successor, so the loop needs long_at(n)
    // to be nonzero before it takes n for a real node.
    for (uint32_t n = h.long_at(EXEC + EB_LIBLIST); n && h.long_at(n); n = h.long_at(n)) listed |= n == DOSBASE;
    EXPECT_TRUE(listed);

    // DF0-DF3 with a handler port each, the assigns that exist on the boot
    // disk as directories, and the two volumes.
    std::map<std::string, DosNode> devices, assigns, volumes;
    for (const DosNode &n : h.dos_list()) {
        if (n.type == DLT_DEVICE) devices[n.name] = n;
        else if (n.type == DLT_DIRECTORY) assigns[n.name] = n;
        else if (n.type == DLT_VOLUME) volumes[n.name] = n;
        else ADD_FAILURE() << "node " << n.name << " of type " << n.type;
    }
    ASSERT_EQ(devices.size(), 4u);
    std::vector<uint32_t> ports;
    for (int i = 0; i < 4; i++) {
        const std::string name = "DF" + std::to_string(i);
        ASSERT_EQ(devices.count(name), 1u) << name;
        const uint32_t port = devices[name].task;
        ports.push_back(port);
        EXPECT_EQ(h.m->hle.dos.handler_ports[i], port) << name;
        EXPECT_EQ(mem_read8(h.m, port + LN_TYPE), NT_MSGPORT) << name;
        // Value 2 means that an arriving message signals nobody. There is no handler task behind
        // these ports: packets are answered by the runtime, as DosPackets shows.
        EXPECT_EQ(mem_read8(h.m, port + MP_FLAGS), 2) << name << ": PA_IGNORE";
        EXPECT_EQ(h.long_at(port + MP_MSGLIST + LH_HEAD), port + MP_MSGLIST + LH_TAIL) << name;
        EXPECT_EQ(mem_read8(h.m, port + MP_MSGLIST + LH_TYPE), NT_MESSAGE) << name;
    }
    std::sort(ports.begin(), ports.end());
    // unique removes neighbours that are equal, so the ports have to be sorted first.
    EXPECT_EQ(std::unique(ports.begin(), ports.end()), ports.end()) << "each drive has a port of its own";

    // Names on the left, directories on the boot disk on the right; "" is the root. DEVS is
    // missing because "devs" on TW1 is a file, and L and FONTS because there is no such entry.
    const std::map<std::string, std::string> expected_assigns = {{"SYS", ""}, {"C", "c"}, {"S", "s"}, {"LIBS", "libs"}};
    EXPECT_EQ(assigns.size(), expected_assigns.size()) << "no L, DEVS (a file) or FONTS";
    for (const auto &[name, path] : expected_assigns) {
        SCOPED_TRACE(name);
        ASSERT_EQ(assigns.count(name), 1u);
        const uint32_t lock = assigns[name].lock << 2;
        EXPECT_EQ(h.long_at(lock + FL_KEY), header(h.df0.image, path));
        EXPECT_EQ(h.long_at(lock + FL_ACCESS), (uint32_t)SHARED_LOCK);
        EXPECT_EQ(h.lock_volume(assigns[name].lock), "TW1");
    }
    EXPECT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes.count("TW1"), 1u);
    EXPECT_EQ(volumes.count("TW2"), 1u);

    // ThisTask is the Initial CLI's Process.
    const uint32_t p = h.process();
    EXPECT_EQ(mem_read8(h.m, p + LN_TYPE), NT_PROCESS);
    // The lower 16 signals are reserved for the system. The message port uses signal 8 from among
    // them.
    EXPECT_EQ(h.long_at(p + TC_SIGALLOC), 0x0000FFFFu);
    EXPECT_EQ(mem_read8(h.m, p + PR_MSGPORT + LN_TYPE), NT_MSGPORT);
    EXPECT_EQ(mem_read8(h.m, p + PR_MSGPORT + MP_SIGBIT), 8);
    EXPECT_EQ(h.long_at(p + PR_MSGPORT + MP_SIGTASK), p);
    EXPECT_EQ(mem_read8(h.m, p + PR_MSGPORT + MP_MSGLIST + LH_TYPE), NT_MESSAGE);
    EXPECT_EQ(h.long_at(p + PR_TASKNUM), 1u);
    EXPECT_EQ(h.long_at(p + PR_WINDOWPTR), 0u);
    const uint32_t dir = h.pr(PR_CURRENTDIR);
    ASSERT_NE(dir, 0u);
    EXPECT_EQ(h.long_at((dir << 2) + FL_KEY), ROOT);
    EXPECT_EQ(h.long_at((dir << 2) + FL_ACCESS), (uint32_t)SHARED_LOCK);
    EXPECT_EQ(h.lock_volume(dir), "TW1");

    // The console handle is the CLI's input and output.
    const uint32_t console = h.pr(PR_COS);
    ASSERT_NE(console, 0u);
    EXPECT_EQ(h.pr(PR_CIS), console);
    // The port field of the console handle is -1, which no real port has, and its argument field
    // holds handle number 1. Copying that number into a home-made handle is not enough to be
    // accepted, as the cases of WhatDosDoesNotDoStopsTheMachine show.
    EXPECT_EQ(h.long_at((console << 2) + FH_PORT), 0xFFFFFFFFu);
    EXPECT_EQ(h.long_at((console << 2) + FH_ARGS), 1u);
    const uint32_t cli = h.pr(PR_CLI) << 2;
    ASSERT_NE(cli, 0u);
    // The command name is a BPTR into a buffer that belongs to the CLI structure itself, so the
    // address of that buffer is divided by 4 for the comparison.
    EXPECT_EQ(h.long_at(cli + CLI_COMMANDNAME), (cli + CLI_NAME_BUFFER) >> 2);
    // Counted in longs: 1000 means a stack of 4000 bytes.
    EXPECT_EQ(h.long_at(cli + CLI_DEFAULTSTACK), 1000u);
    for (uint32_t field : {CLI_STANDARDINPUT, CLI_CURRENTINPUT, CLI_STANDARDOUTPUT, CLI_CURRENTOUTPUT})
        EXPECT_EQ(h.long_at(cli + field), console) << "CLI field " << field;

    // The RootNode's task array: one task, the CLI's message port.
    const uint32_t tasks = h.long_at(ROOTNODE + RN_TASKARRAY) << 2;
    ASSERT_NE(tasks, 0u);
    // The first long of the array is the number of slots. The slot holds the address of the
    // process's message port, not of the process.
    EXPECT_EQ(h.long_at(tasks), 1u);
    EXPECT_EQ(h.long_at(tasks + 4), p + PR_MSGPORT);
}

// A volume of an unsupported type stops the start even in DF1, which is not booted from. An erased
// disk and an empty DF0 end in the same message.
TEST(DosBoot, DisksDosCannotBootFromStopTheMachine)
{
    struct Case {
        const char *what;
        std::function<void(Volume &, Volume &)> spoil;
        bool df0_empty;
        const char *message;
    } cases[] = {
        {"DOS\\2 in DF1", [](Volume &, Volume &b) { b.image[3] = 2; }, false,
         "dos: DF1 holds a DOS\\2 volume; only DOS\\0 (OFS) and DOS\\1 (FFS) are implemented"},
        {"DOS\\7 in DF0", [](Volume &a, Volume &) { a.image[3] = 7; }, false,
         "dos: DF0 holds a DOS\\7 volume; only DOS\\0 (OFS) and DOS\\1 (FFS) are implemented"},
        {"no volume in DF0", [](Volume &a, Volume &) { std::fill(a.image.begin(), a.image.end(), 0); }, false,
         "dos: the disk in DF0 holds no OFS volume to boot from"},
        {"DF0 empty", [](Volume &, Volume &) {}, true, "dos: the disk in DF0 holds no OFS volume to boot from"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Volume a = tw1(), b = tw2();
        // The disks are changed before Dos is made, because its constructor inserts them. Byte 3
        // of an image is the type digit that follows "DOS".
        c.spoil(a, b);
        Dos h(std::move(a), std::move(b));
        if (c.df0_empty) amiga_insert(h.m, 0, -1);
        // hle_dos_start is called directly, since the helper start() asserts that it succeeds.
        EXPECT_EQ(hle_dos_start(h.m), -1);
        EXPECT_STREQ(h.m->fatal_msg, c.message);
    }
}

TEST(DosBoot, EveryVolumeSeenStaysKnownUpToEight)
{
    Dos h;
    h.start();
    // TW1 and TW2 are known; DF2 takes six more disks in turn, then a ninth
    // volume is one too many.
    std::vector<Volume> disks;
    // The seven disks are made before the first is attached, so the vector no longer grows once
    // the machine holds a pointer into it. V3 to V8 fill the places 3 to 8, and V9 is the one too
    // many.
    for (int i = 3; i <= 9; i++) disks.push_back(blank(("V" + std::to_string(i)).c_str()));
    for (int i = 0; i < 6; i++) {
        amiga_attach(h.m, 2, disks[i].image.data(), 0);
        amiga_insert(h.m, 2, 2);
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    }
    int count = 0;
    for (const DosNode &n : h.dos_list()) count += n.type == DLT_VOLUME;
    EXPECT_EQ(count, 8);
    EXPECT_NE(h.node(DLT_VOLUME, "V3").address, 0u) << "V3 left DF2 but stays known";
    // The limit counts volumes seen, not volumes present: three disks are in drives at this point,
    // but the nodes of V3 to V7 still take their places.
    amiga_attach(h.m, 2, disks[6].image.data(), 0);
    amiga_insert(h.m, 2, 2);
    EXPECT_STREQ(h.m->fatal_msg, "dos: more than 8 volumes");
}

// ---------------------------------------------------------------------------
// Paths and reads.

struct PathCase {
    const char *dir;   // made current first, "" for none
    std::string path;
    const char *file;  // "<drive>:<path made>" of the file it opens, or nullptr
    uint32_t error;    // IoErr when it opens nothing
};

// Opens `path` (after CurrentDir(dir)) and reads `length` bytes from
// `offset` into LONGBUF; pr_WindowPtr -1, so nothing asks for a volume.
// Returns the CLI's current directory as DOS started.
uint32_t open_and_read(Dos &h, const char *dir, const std::string &path, uint32_t offset, uint32_t length)
{
    // The result slots as the callers read them: 0 the directory's lock, 1 what CurrentDir
    // returned, 2 the handle from Open, 3 IoErr, 4 Seek, 5 the bytes read, 6 the count of one more
    // read of a single byte, 7 D1 after Open, 8 Close.
    h.start();
    // Saved before the guest runs, because the guest may change the current directory and
    // CurrentDir has to hand back exactly this lock.
    const uint32_t boot_dir = h.pr(PR_CURRENTDIR);
    h.guest(guest_hle_dos_open, guest_hle_dos_open_size);
    h.text(PATH2, dir);
    h.text(PATH, path);
    h.params({offset, length, LONGBUF, 0xFFFFFFFF});
    h.run();
    return boot_dir;
}

const Bytes &file_of(Dos &h, const std::string &which, int *drive)
{
    *drive = which[0] - '0';
    // In "1:big" the digit is the drive and the name starts after the colon. at() throws for a
    // name that was not made with that spelling. The result refers into h, so h must outlive it.
    return (*drive ? h.df1 : h.df0).files.at(which.substr(2));
}

TEST(DosPaths, OpenFindsFilesThroughDevicesVolumesAssignsAndTheCurrentDirectory)
{
    // AmigaDOS names on these disks hold at most 30 characters, so neither can exist. They must
    // still end in an ordinary "not found" and not in a fatal stop, in a file name as well as in a
    // device name.
    const std::string a31(31, 'a'), a32(32, 'a');
    const PathCase cases[] = {
        {"", "DF0:s/startup-sequence", "0:s/Startup-Sequence", 0},
        {"", "df0:S/STARTUP-SEQUENCE", "0:s/Startup-Sequence", 0},
        {"", "TW1:c/list", "0:c/List", 0},
        {"", "tw1:Data/Sub/deep", "0:data/sub/Deep", 0},
        {"", "SYS:data/file1000", "0:data/file1000", 0},
        {"", "sys:lines", "0:lines", 0},
        {"", "C:List", "0:c/List", 0},
        {"", "c:list", "0:c/List", 0},
        {"", "S:Startup-Sequence", "0:s/Startup-Sequence", 0},
        {"", "PROGDIR:c/list", "0:c/List", 0},  // no home directory: DF0's root
        {"", "DF1:big", "1:big", 0},
        {"", "TW2:x", "1:x", 0},
        // Relative to the current directory.
        {"", "lines", "0:lines", 0},
        {"", "data/sub/deep", "0:data/sub/Deep", 0},
        {"DF0:data", "file1000", "0:data/file1000", 0},
        {"DF0:data", "sub/deep", "0:data/sub/Deep", 0},
        {"DF0:data", "/lines", "0:lines", 0},
        {"DF0:data/sub", "//lines", "0:lines", 0},
        {"DF0:data/sub", "/file1000", "0:data/file1000", 0},
        {"DF0:data", ":c/list", "0:c/List", 0},
        {"TW2:", ":x", "1:x", 0},  // the root of the current directory's volume
        {"DF1:", "big", "1:big", 0},
        // Directories are no files.
        {"", "DF0:c", nullptr, ERROR_OBJECT_WRONG_TYPE},
        {"", "DF0:", nullptr, ERROR_OBJECT_WRONG_TYPE},
        {"", "SYS:", nullptr, ERROR_OBJECT_WRONG_TYPE},
        {"", ":", nullptr, ERROR_OBJECT_WRONG_TYPE},
        {"DF0:data", "", nullptr, ERROR_OBJECT_WRONG_TYPE},
        {"DF0:data/sub", "/", nullptr, ERROR_OBJECT_WRONG_TYPE},
        // Nothing there.
        {"", "DF0:nothing", nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", "DF0:data/nothing/deep", nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", "LIBS:x", nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", "/lines", nullptr, ERROR_OBJECT_NOT_FOUND},  // the root has no parent
        {"", "DF0:" + a31, nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", "DF0:" + a32, nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", "DF0:" + a32 + "/lines", nullptr, ERROR_OBJECT_NOT_FOUND},
        {"", a32 + ":x", nullptr, ERROR_OBJECT_NOT_FOUND},  // a device name that long is no device
        {"", "DF0:" + std::string(251, 'b'), nullptr, ERROR_OBJECT_NOT_FOUND},  // 255 characters are allowed
        // No such volume or device, or an empty drive.
        {"", "TW3:x", nullptr, ERROR_DEVICE_NOT_MOUNTED},
        {"", "DEVS:x", nullptr, ERROR_DEVICE_NOT_MOUNTED},
        {"", "DF2:x", nullptr, ERROR_DEVICE_NOT_MOUNTED},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " | " + c.path);
        Dos h;
        // One machine per path: a current directory or an open file left by one row cannot
        // influence the next.
        const uint32_t boot_dir = open_and_read(h, c.dir, c.path, NONE, 64);
        if (*c.dir) {
            EXPECT_NE(h.r(0), 0u) << "Lock of the directory";
            EXPECT_EQ(h.r(1), boot_dir) << "CurrentDir hands back the CLI's lock";
        }
        // Failing rows end here. Result 2 must be 0 and IoErr must tell a directory, a missing
        // entry and an unknown or empty device apart.
        if (!c.file) {
            EXPECT_EQ(h.r(2), 0u);
            EXPECT_EQ(h.r(3), c.error);
            continue;
        }
        int drive;
        const Bytes &want = file_of(h, c.file, &drive);
        ASSERT_NE(h.r(2), 0u) << "IoErr " << h.r(3);
        EXPECT_EQ(h.r(7), h.r(2)) << "D1 = D0";
        // A file shorter than the 64 bytes asked for is read to its end: "lines" gives 10. Result
        // 6 shows where the position then stands, as one more byte arrives just when the file is
        // longer than 64.
        const size_t n = std::min<size_t>(64, want.size());
        EXPECT_EQ(h.r(5), n);
        EXPECT_EQ(h.bytes_at(LONGBUF, n), Bytes(want.begin(), want.begin() + n));
        EXPECT_EQ(h.r(6), want.size() > 64 ? 1u : 0u);
        EXPECT_EQ(h.r(8), TRUE_) << "Close";
        // The log repeats the path as the program wrote it, not the resolved one, so "C:List"
        // stays "C:List". The drive and the size come from the file that was found.
        const std::string line = "dos: Open(\"" + c.path + "\") DF" + std::to_string(drive) + " " +
                                 std::to_string(want.size()) + " bytes";
        EXPECT_EQ(h.log_count(line), 1u) << line;
    }
}

// The offsets are chosen at block borders. 72 * 488 - 50 puts 50 bytes into the last block the OFS
// header lists and 50 into the first one from the extension. With FFS, 72 * 512 - 4 splits 100
// bytes into 4 and 96.
TEST(DosPaths, ReadCopiesAcrossDataAndExtensionBlocks)
{
    struct Case {
        const char *path;
        const char *file;
        uint32_t offset, length;
    } cases[] = {
        {"DF0:data/file1000", "0:data/file1000", 480, 520},  // 8 + 488 + 24 bytes of three OFS blocks
        {"DF0:data/file1000", "0:data/file1000", 480, 600},  // short: the file ends
        {"DF0:data/file1000", "0:data/file1000", 0, 1000},
        {"DF0:data/file1000", "0:data/file1000", 999, 1},
        {"DF0:data/file1000", "0:data/file1000", 1000, 10},  // at the end: nothing
        {"DF0:empty", "0:empty", NONE, 10},
        {"DF0:big", "0:big", 0, OFS_BIG},                    // through the extension block
        {"DF0:big", "0:big", 72 * 488 - 50, 100},            // from the header's last block into the extension's first
        {"DF1:big", "1:big", 0, FFS_BIG},
        {"DF1:big", "1:big", 72 * 512 - 4, 100},
        {"TW2:big", "1:big", FFS_BIG - 10, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " from " << c.offset << " for " << c.length);
        Dos h;
        open_and_read(h, "", c.path, c.offset, c.length);
        int drive;
        const Bytes &want = file_of(h, c.file, &drive);
        ASSERT_NE(h.r(2), 0u);
        // Without a Seek the read starts at 0, the position after Open.
        const uint32_t from = c.offset == NONE ? 0 : c.offset;
        if (c.offset != NONE) {
            EXPECT_EQ(h.r(4), 0u) << "Seek hands back the old position";
        }
        // A read is cut at the end of the file: 600 bytes from 480 of 1000 give 520, and 10 bytes
        // from 1000 give 0.
        const uint32_t n = std::min<uint32_t>(c.length, (uint32_t)want.size() - from);
        EXPECT_EQ(h.r(5), n);
        EXPECT_EQ(h.bytes_at(LONGBUF, n), Bytes(want.begin() + from, want.begin() + from + n));
        EXPECT_EQ(h.r(6), from + n < want.size() ? 1u : 0u) << "the next byte";
    }
}

// The rows depend on their order, since one open file is used throughout and two bytes are read
// after each Seek. Row 0 goes to 100 and reads to 102, so row 1 gets 102 back as the old position.
// A failed Seek leaves the position alone: row 7 stays at 2, and its read moves on to 4, which row
// 8 then reports.
TEST(DosPaths, SeekFromEachOriginAndItsLimits)
{
    struct Row {
        int32_t position, mode;
        uint32_t result, error, after;  // Seek's D0, IoErr, the position afterwards
    } rows[] = {
        {100, OFFSET_BEGINNING, 0, 0, 100},
        {-2, OFFSET_CURRENT, 102, 0, 100},
        {-10, OFFSET_END, 102, 0, 990},
        {0, OFFSET_END, 992, 0, 1000},  // exactly the end
        {1, OFFSET_END, TRUE_, ERROR_SEEK_ERROR, 1000},
        {1001, OFFSET_BEGINNING, TRUE_, ERROR_SEEK_ERROR, 1000},
        {0, OFFSET_BEGINNING, 1000, 0, 0},
        {-3, OFFSET_CURRENT, TRUE_, ERROR_SEEK_ERROR, 2},  // before the start
        {5, 2, TRUE_, ERROR_SEEK_ERROR, 4},                // no such mode
        {1000, OFFSET_BEGINNING, 6, 0, 1000},
        {-1000, OFFSET_CURRENT, 1000, 0, 0},
        {-1001, OFFSET_END, TRUE_, ERROR_SEEK_ERROR, 2},
        {-1000, OFFSET_END, 4, 0, 0},
        {999, OFFSET_BEGINNING, 2, 0, 999},
        {-1, OFFSET_CURRENT, 1000, 0, 999},
    };
    Dos h;
    h.start();
    h.guest(guest_hle_dos_seek, guest_hle_dos_seek_size);
    h.text(PATH, "DF0:data/file1000");
    // The guest expects the number of rows first and then a position and a mode for each, 8 bytes
    // per row.
    h.put32(PARAMS, std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        h.put32(PARAMS + 4 + 8 * i, (uint32_t)rows[i].position);
        h.put32(PARAMS + 8 + 8 * i, (uint32_t)rows[i].mode);
    }
    h.run();
    const Bytes &data = h.df0.files.at("data/file1000");
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row &row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": Seek(" << row.position << ", " << row.mode << ")");
        // The guest stores five longs per row: Seek's result, IoErr, the position, the number of
        // bytes read and the two bytes themselves.
        const int base = 5 * (int)i;
        EXPECT_EQ(h.r(base), row.result);
        EXPECT_EQ(h.r(base + 1), row.error);
        EXPECT_EQ(h.r(base + 2), row.after);
        // Then two bytes are read from there.
        const uint32_t n = std::min<uint32_t>(2, 1000 - row.after);
        EXPECT_EQ(h.r(base + 3), n);
        // The guest's word holds 0xAAAA before the read. Bytes that were not delivered keep 0xAA:
        // at 999 the high byte is data and the low byte stays, at 1000 both stay.
        uint32_t word = 0xAAAA;
        if (n >= 1) word = (word & 0x00FF) | (uint32_t)data[row.after] << 8;
        if (n == 2) word = (word & 0xFF00) | data[row.after + 1];
        EXPECT_EQ(h.r(base + 4), word);
    }
}

// ---------------------------------------------------------------------------
// Examine, locks and the current directory.

struct FibExpect {
    uint32_t key;
    // 1 is the root, 2 a directory and -3 a file. The field is signed, so expect_fib converts it
    // to compare it with the long in memory.
    int32_t type;
    std::string name;
    uint32_t size, blocks, protection;
    AdfDate date;
    std::string comment;
};

void expect_fib(Dos &h, uint32_t fib, const FibExpect &e)
{
    EXPECT_EQ(h.long_at(fib + FIB_DISKKEY), e.key);
    EXPECT_EQ(h.long_at(fib + FIB_DIRENTRYTYPE), (uint32_t)e.type);
    EXPECT_EQ(h.long_at(fib + FIB_ENTRYTYPE), (uint32_t)e.type);
    // The limits are the sizes of the fields in the FileInfoBlock, 108 bytes for the name and 80
    // for the comment. A missing terminator gives a wrong string instead of a walk into the next
    // field.
    EXPECT_EQ(h.string_at(fib + FIB_FILENAME, 108), e.name);
    EXPECT_EQ(h.long_at(fib + FIB_PROTECTION), e.protection);
    EXPECT_EQ(h.long_at(fib + FIB_SIZE), e.size);
    EXPECT_EQ(h.long_at(fib + FIB_NUMBLOCKS), e.blocks);
    EXPECT_EQ(h.long_at(fib + FIB_DATE + DS_DAYS), e.date.days);
    EXPECT_EQ(h.long_at(fib + FIB_DATE + DS_MINUTE), e.date.minutes);
    EXPECT_EQ(h.long_at(fib + FIB_DATE + DS_TICK), e.date.ticks);
    EXPECT_EQ(h.string_at(fib + FIB_COMMENT, 80), e.comment);
}

TEST(DosExamine, EntriesLocksAndTheCurrentDirectory)
{
    Dos h;
    h.start();
    const uint32_t boot_dir = h.pr(PR_CURRENTDIR);
    // Leftovers the clearing of each FileInfoBlock must remove.
    std::fill(mem_ram(h.m, BUF), mem_ram(h.m, BUF + 6 * FIB_BYTES), 0xAA);
    h.guest(guest_hle_dos_examine, guest_hle_dos_examine_size);
    h.run();
    const Bytes &img = h.df0.image;
    const uint32_t file = header(img, "data/file1000"), data = header(img, "data");
    // Slots holding locks are compared below, by what they point at. Memory is compared with the
    // guest's own earlier reading in r11, since the free amount depends on the system that was
    // built.
    expect_results(h, {
        {0, TRUE_, "Examine(0)"}, {2, TRUE_, "Examine(file)"}, {4, TRUE_, "Examine(dir)"},
        {6, TRUE_, "Examine(readme)"}, {8, 0, "DupLock(0)"}, {10, TRUE_, "Examine(TW2:)"},
        {13, h.r(11), "AvailMem after Lock and UnLock"},
        {14, boot_dir, "CurrentDir hands back the CLI's lock"}, {15, h.r(3), "and then the one it was given"},
        {17, TRUE_, "ExamineFH"},
    });
    // The guest has to put the first directory back; a lock of its own left here would mean that
    // the second CurrentDir did not take effect.
    EXPECT_EQ(h.pr(PR_CURRENTDIR), boot_dir);

    const uint32_t FIB = BUF;
    SCOPED_TRACE("FileInfoBlocks");
    const FibExpect root = {ROOT, 1, "TW1", 0, 0, 0, BOOT_DATE, ""};
    // 1000 bytes need three OFS blocks, as two hold 976. The same expectation is used for two
    // FileInfoBlocks, because Examine of a lock and ExamineFH of an open file must describe the
    // file alike.
    const FibExpect file1000 = {file, -3, "file1000", 1000, 3, 0, ENTRY_DATE, ""};
    expect_fib(h, FIB, root);
    expect_fib(h, FIB + FIB_BYTES, file1000);
    // Directories, the root among them, report size 0 and 0 blocks.
    expect_fib(h, FIB + 2 * FIB_BYTES, {data, 2, "data", 0, 0, 0, ENTRY_DATE, ""});
    expect_fib(h, FIB + 3 * FIB_BYTES,
               {header(img, "readme"), -3, "readme", 30, 1, README_PROTECTION, ENTRY_DATE, README_COMMENT});
    expect_fib(h, FIB + 4 * FIB_BYTES, file1000);
    expect_fib(h, FIB + 5 * FIB_BYTES, {ROOT, 1, "TW2", 0, 0, 0, TW2_DATE, ""});

    // The locks: key, access, no task, and the volume they are on.
    struct LockExpect {
        int index;
        uint32_t key;
        int32_t access;
        const char *volume;
    } locks[] = {
        {1, file, SHARED_LOCK, "TW1"},
        {3, data, EXCLUSIVE_LOCK, "TW1"},
        {5, header(img, "readme"), SHARED_LOCK, "TW1"},
        {7, data, EXCLUSIVE_LOCK, "TW1"},  // DupLock of r3
        {9, ROOT, SHARED_LOCK, "TW2"},
    };
    for (const LockExpect &l : locks) {
        SCOPED_TRACE(testing::Message() << "lock r" << l.index);
        // The guest receives locks as BPTRs, hence the shift before the fields are read. The
        // duplicate in r7 is exclusive like its source r3, but is a separate structure.
        const uint32_t lock = h.r(l.index);
        ASSERT_NE(lock, 0u);
        EXPECT_EQ(h.long_at((lock << 2) + FL_KEY), l.key);
        EXPECT_EQ(h.long_at((lock << 2) + FL_ACCESS), (uint32_t)l.access);
        EXPECT_EQ(h.long_at((lock << 2) + FL_TASK), 0u);
        EXPECT_EQ(h.lock_volume(lock), l.volume);
    }
    EXPECT_NE(h.r(7), h.r(3)) << "DupLock makes a new lock";
    EXPECT_NE(h.r(12), 0u) << "Lock(\"C:\")";
}

// ---------------------------------------------------------------------------
// NIL:, text files and the console.

TEST(DosStreams, NilTextFilesAndConsoleOutput)
{
    Dos h;
    h.start();
    const std::string longtext = [] {
        std::string s;
        for (int i = 0; i < 300; i++) s += (char)('a' + i % 26);
        return s;
    }();
    h.guest(guest_hle_dos_console, guest_hle_dos_console_size);
    // The text is copied straight into guest memory, without a terminating zero: Write gets a
    // length and must not depend on one.
    std::copy(longtext.begin(), longtext.end(), mem_ram(h.m, BUF + 0x200));
    h.run();
    EXPECT_NE(h.r(0), 0u) << "Open(\"NIL:\")";
    EXPECT_NE(h.r(7), 0u) << "Open(\"nil:\")";
    EXPECT_NE(h.r(8), 0u) << "Open(\"DF0:lines\")";
    // UnGetC moves the position back and does not store the character: it returns the 'z' it was
    // given, but the next FGetC reads 'a' from the file again. At the end of the file the step
    // back gives the 't' of "last", and at position 0 there is nothing to step back over, so 'a'
    // comes again.
    expect_results(h, {
        {1, 0, "Read(NIL:)"}, {2, 7, "Write(NIL:)"}, {3, TRUE_, "FGetC(NIL:)"}, {4, 0, "FGets(NIL:)"},
        {5, 0, "FGets(NIL:) leaves an empty string"}, {6, 0, "IsInteractive(NIL:)"},
        {9, 'a', "FGetC"}, {10, 'z', "UnGetC hands back its D2"}, {11, 'a', "FGetC after UnGetC"},
        {12, BUF, "FGets(64)"}, {13, BUF + 0x40, "FGets(3)"}, {14, BUF + 0x80, "FGets(64)"},
        {15, 0, "FGets(1)"}, {16, BUF + 0x100, "FGets(64) up to the end"}, {17, 0, "FGets at the end"},
        {18, TRUE_, "FGetC at the end"}, {19, 't', "FGetC after UnGetC at the end"},
        {20, 'a', "FGetC after UnGetC at position 0"}, {21, 0, "IsInteractive(file)"},
        {22, h.pr(PR_COS), "Output()"}, {23, h.pr(PR_CIS), "Input()"}, {24, TRUE_, "IsInteractive(Output())"},
        {25, 0, "FPuts"}, {26, 0, "PutStr"}, {27, 10, "WriteChars"}, {28, 19, "VPrintf's characters"},
        {29, 300, "Write"}, {30, '#', "FPutC"}, {31, 3, "FWrite's blocks"}, {32, TRUE_, "Flush"},
        {33, TRUE_, "Close(Output())"},
    });
    // 'a' was already taken by FGetC, so the first line is "b" and its newline. FGets(3) has room
    // for two characters and the zero, gives "cd" and leaves the newline to the next call.
    // FGets(1) has room for the zero alone. The last line has no newline and ends with the file.
    EXPECT_EQ(h.string_at(BUF), "b\n");
    EXPECT_EQ(h.string_at(BUF + 0x40), "cd");
    EXPECT_EQ(h.string_at(BUF + 0x80), "\n");
    EXPECT_EQ(h.string_at(BUF + 0xC0), "");
    EXPECT_EQ(h.string_at(BUF + 0x100), "last");

    // Other log lines, such as those of Open, are left out, while the order of the console lines
    // is kept.
    std::vector<std::string> console;
    for (const std::string &line : log_lines)
        if (line.rfind("dos: console: ", 0) == 0) console.push_back(line);
    // The 300 characters of Write appear cut to 255 in the log, although Write reports 300.
    // Newlines are not part of the logged lines.
    const std::vector<std::string> expected = {
        "dos: console: fputs to the console",
        "dos: console: putstr to the console",
        "dos: console: writechars",
        "dos: console: vprintf 42 and text",
        "dos: console: " + longtext.substr(0, 255),
        "dos: console: #",
        "dos: console: abcdef",
        "dos: console: still open",
    };
    EXPECT_EQ(console, expected);
}

TEST(DosStreams, TheSixteenthOpenFileStopsTheMachine)
{
    Dos h;
    h.start();
    h.guest(guest_hle_dos_files, guest_hle_dos_files_size);
    // The first 20 files are closed again, more than the table holds, which shows that Close frees
    // its place. After that 15 stay open, and the next Open is fatal instead of failing with an
    // error.
    EXPECT_EQ(h.run_fatal(), "dos: more than 15 files open");
    EXPECT_EQ(h.r(0), 20u) << "opened and closed";
    EXPECT_EQ(h.r(1), 15u) << "open at once";
}

// ---------------------------------------------------------------------------
// Delay and DateStamp.

TEST(DosTime, DelayWaitsItsFramesAndDateStampCountsThemFromTheBootDate)
{
    struct Case {
        AdfDate boot;
        int before, after;  // frames before DOS starts, and after it before the guest
    } cases[] = {
        // A fresh machine's first frame ends almost at once, so every case
        // lets at least one frame pass before the guest: it then starts at
        // the beginning of a frame.
        {BOOT_DATE, 1, 0},
        {BOOT_DATE, 7, 13},
        {{5000, 1439, 2980}, 3, 13},  // 2993, then day 5001, minute 0, tick 43
        {{77, 5, 2990}, 0, 13},       // minute 6, tick 3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "boot " << c.boot.days << "/" << c.boot.minutes << "/" << c.boot.ticks
                                        << ", " << c.before << " and " << c.after << " frames");
        Dos h(tw1(c.boot));
        // The frames before DOS starts must not show in its clock. The frames after it must, even
        // though no program runs yet.
        h.start(c.before, c.after);
        h.guest(guest_hle_dos_time, guest_hle_dos_time_size);
        // Frame by frame, noting the frame count at the start of the frame
        // in which the guest reached each phase.
        uint32_t reached[4] = {0, 0, 0, 0};
        for (int i = 0; i < 80 && !h.long_at(DONE) && !h.m->fatal; i++) {
            // The count is taken before the frame runs, so a phase is dated by the frame in which
            // it was reached.
            const uint32_t frame = h.m->frame_count;
            amiga_run_frame(h.m);
            const uint32_t phase = h.r(0);
            // A guest can pass several phases within one frame. All of those not noted before get
            // this frame's number, which is what makes reached[1] and reached[2] equal when Delay
            // does not wait.
            for (uint32_t p = 1; p <= phase && p < 4; p++)
                if (!reached[p]) reached[p] = frame + 1;  // + 1: 0 stays "not yet"
        }
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        ASSERT_EQ(h.long_at(DONE), 1u);
        EXPECT_EQ(reached[2], reached[1]) << "Delay(0) and Delay(-1) return at once";
        EXPECT_EQ(reached[3] - reached[2], 50u) << "Delay(50)";

        // One tick is a frame of 1/50 second: 3000 make a minute and 1440 * 3000 = 4320000 a day.
        // 5000 days are 21.6 thousand million ticks, so the sum needs 64 bits.
        const uint64_t boot = (uint64_t)c.boot.days * 4320000 + c.boot.minutes * 3000 + c.boot.ticks;
        // Adding in ticks makes the carries come out by themselves: minute 5, tick 2990 plus 13
        // frames is minute 6, tick 3. The second stamp lies 50 ticks later, the length of the
        // Delay.
        const uint64_t first = boot + (uint64_t)c.after, second = first + 50;
        EXPECT_EQ(h.r(1), RESULTS + 8) << "DateStamp hands back its argument";
        // The first DateStamp was stored from RESULTS + 8, which is r2 to r4, and the second
        // follows in r5 to r7.
        for (const auto &[index, ticks] : {std::pair{2, first}, std::pair{5, second}}) {
            SCOPED_TRACE(testing::Message() << "ticks " << ticks);
            EXPECT_EQ(h.r(index), ticks / 4320000) << "days";
            EXPECT_EQ(h.r(index + 1), ticks / 3000 % 1440) << "minute";
            EXPECT_EQ(h.r(index + 2), ticks % 3000) << "tick";
        }
        // timer.device's clock is the same time, once the guest is done.
        const uint64_t now = boot + (h.m->frame_count - (uint32_t)c.before);
        uint32_t seconds = 0, micros = 0;
        hle_dos_time(h.m, &seconds, &micros);
        EXPECT_EQ(seconds, now / 50);
        // A tick is 20000 microseconds. The remainder after whole seconds lies between 0 and 49,
        // so the value stays below 1000000.
        EXPECT_EQ(micros, now % 50 * 20000);
    }
}

// ---------------------------------------------------------------------------
// The volume requester.

TEST(DosRequester, AVolumeInNoDriveIsAskedForThroughEasyRequestArgs)
{
    Dos h;
    h.start();
    // The disk leaves after DOS has seen it. An unknown volume such as TW3 simply fails, but a
    // known one that is in no drive can be asked for.
    amiga_insert(h.m, 1, -1);  // TW2 is known, but in no drive
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    h.guest(guest_hle_dos_request, guest_hle_dos_request_size);
    // A handshake in guest memory: the guest sets WANT once it needs the disk, and waits for GO
    // until the test has inserted it.
    const uint32_t WANT = SAVE + 4, GO = SAVE + 8;
    bool inserted = false;
    // run() cannot be used here, because the test has to step in between two frames. The disk is
    // inserted a single time, whatever WANT holds later.
    for (int i = 0; i < 30 && !h.long_at(DONE) && !h.m->fatal; i++) {
        amiga_run_frame(h.m);
        if (h.long_at(WANT) && !inserted) {
            amiga_insert(h.m, 1, 1);
            h.put32(GO, 1);
            inserted = true;
        }
    }
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    ASSERT_EQ(h.long_at(DONE), 1u);
    // With pr_WindowPtr -1 the Lock fails at once and no requester appears. With Cancel it fails
    // after one. Retry without the disk brings another, and the third ends with the disk in place,
    // which gives the count of 3 in r10.
    expect_results(h, {
        {0, 0xF00000 + HLE_ID_INTUITION * 0x1000 + 588, "EasyRequestArgs's old target"},
        {1, 0, "Lock with pr_WindowPtr -1"}, {2, ERROR_DEVICE_NOT_MOUNTED, "its IoErr"}, {3, 0, "no requester"},
        {4, 0, "Lock, Cancel"}, {5, ERROR_DEVICE_NOT_MOUNTED, "its IoErr"},
        {6, 0x12345678, "A2 kept"}, {7, 0x9ABCDEF0, "A3 kept"}, {8, 1, "one requester"},
        {10, 3, "Retry without the disk asks again"},
    });
    // The successful Lock has to find the file on the disk that came back, so its key is compared
    // with the header block in DF1's image.
    const uint32_t lock = h.r(9);
    ASSERT_NE(lock, 0u) << "the Lock once the disk is back";
    EXPECT_EQ(h.long_at((lock << 2) + FL_KEY), header(h.df1.image, "x"));
    EXPECT_EQ(h.lock_volume(lock), "TW2");

    // What EasyRequestArgs got, the last time.
    EXPECT_EQ(h.long_at(SAVE + 12), 0u) << "A0: pr_WindowPtr";
    // The EasyStruct has five longs, 20 bytes: size, flags, title, text and gadgets. The strings
    // were copied to SAVE by the patch, so they can be checked after the call is over.
    EXPECT_EQ(h.long_at(SAVE + 16), 20u) << "es_StructSize";
    EXPECT_EQ(h.long_at(SAVE + 20), 0u) << "es_Flags";
    EXPECT_EQ(h.long_at(SAVE + 24), 0x8000u) << "IDCMP_DISKINSERTED at A2";
    EXPECT_EQ(h.long_at(SAVE + 28), INTUITION) << "A6";
    EXPECT_EQ(h.string_at(SAVE + 0x40), "System Request");
    EXPECT_EQ(h.string_at(SAVE + 0x80), "Please insert volume\n%s\nin any drive");
    EXPECT_EQ(h.string_at(SAVE + 0xC0), "Retry|Cancel");
    EXPECT_EQ(h.string_at(SAVE + 0x100), "TW2");
    // The log line is written per requester, so its count must agree with r10. The Lock with
    // pr_WindowPtr -1 adds none.
    EXPECT_EQ(h.log_count("dos: LVO -84 asks for volume \"TW2\" through EasyRequestArgs"), 3u);
    // DOS called into guest code for the requester. A depth of 0 shows that each such call was
    // left again, also after Retry and Cancel.
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
}

// ---------------------------------------------------------------------------
// MatchFirst, DeviceProc and handler packets.

TEST(DosMatch, PlainNamesMatchOnceAndMatchEndFreesEverything)
{
    Dos h;
    h.start();
    h.guest(guest_hle_dos_match, guest_hle_dos_match_size);
    h.run();
    const Bytes &img = h.df0.image;
    const uint32_t file = header(img, "data/file1000"), data = header(img, "data");
    // A name without wildcards matches once, so MatchNext reports the end directly. The chain has
    // one link, which makes ap_Last equal to ap_Base. MatchEnd clears both and gives the memory
    // back: AvailMem is again what it was in r0.
    expect_results(h, {
        {1, 0, "MatchFirst"}, {2, ERROR_NO_MORE_ENTRIES, "MatchNext"}, {3, ERROR_NO_MORE_ENTRIES, "its IoErr"},
        {5, h.r(4), "ap_Last = ap_Base"}, {6, 0, "ap_Base after MatchEnd"}, {7, 0, "ap_Last after MatchEnd"},
        {8, h.r(0), "AvailMem after MatchEnd"},
        {9, ERROR_OBJECT_NOT_FOUND, "MatchFirst of a missing name"}, {10, ERROR_OBJECT_NOT_FOUND, "its IoErr"},
        {11, 0, "MatchFirst at the root"}, {12, ROOT, "its AChain's lock is on the root"},
    });
    EXPECT_NE(h.r(4), 0u);
    const FibExpect entry = {file, -3, "file1000", 1000, 3, 0, ENTRY_DATE, ""};
    {
        SCOPED_TRACE("ap_Info");
        expect_fib(h, BUF + AP_INFO, entry);
    }
    EXPECT_EQ(h.string_at(BUF + AP_BUF), "DF0:data/file1000");
    {
        SCOPED_TRACE("an_Info");
        // MatchEnd frees the AChain, so the guest copied it and the FileLock to SAVE beforehand.
        // Following the original pointers at this point would read freed memory.
        expect_fib(h, SAVE + AN_INFO, entry);
    }
    const uint32_t lock = SAVE + 0x120;  // the copy of an_Lock's FileLock
    EXPECT_NE(h.long_at(SAVE + AN_LOCK), 0u);
    // The lock of a match is on the directory that holds the file, not on the file, so a program
    // can make it current and open the file by its plain name.
    EXPECT_EQ(h.long_at(lock + FL_KEY), data) << "the AChain's lock is on the parent";
    EXPECT_EQ(h.long_at(lock + FL_ACCESS), (uint32_t)SHARED_LOCK);
}

TEST(DosPackets, DeviceProcAndAnInhibitPacket)
{
    Dos h;
    h.start();
    h.guest(guest_hle_dos_packet, guest_hle_dos_packet_size);
    h.run();
    const uint32_t reply = h.r(0), df0 = h.port("DF0"), msg = h.entry(0);
    ASSERT_NE(reply, 0u);
    // DeviceProc leads from a volume name to the drive the disk is in, so "TW2:big" gives DF1's
    // port. DF3 has a port although it is empty.
    expect_results(h, {
        {1, df0, "DeviceProc(\"DF0:\")"}, {2, h.port("DF1"), "DeviceProc(\"df1:\")"},
        {3, h.port("DF1"), "DeviceProc(\"TW2:big\")"}, {4, h.port("DF3"), "DeviceProc(\"DF3:\"), an empty drive"},
    });
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k ? "un-inhibit" : "inhibit");
        // Six results per packet, so the inhibit packet fills r5 to r10 and the second one r11 to
        // r16.
        const int b = 5 + 6 * k;
        expect_results(h, {
            {b, NT_REPLYMSG, "ln_Type"}, {b + 1, msg, "GetMsg of the reply port"}, {b + 2, TRUE_, "dp_Res1"},
            {b + 3, 0, "dp_Res2"}, {b + 4, df0, "dp_Port"}, {b + 5, 0, "nothing else on the reply port"},
        });
    }
    // The second search starts at the first line found, so the test also fails if the two messages
    // come in the wrong order.
    auto inhibited = std::find(log_lines.begin(), log_lines.end(), "dos: DF0 inhibited");
    ASSERT_NE(inhibited, log_lines.end());
    EXPECT_NE(std::find(inhibited, log_lines.end(), "dos: DF0 no longer inhibited"), log_lines.end());
    // The packet was answered and not queued: a head that points at the tail field means an empty
    // list.
    EXPECT_EQ(h.long_at(df0 + MP_MSGLIST + LH_HEAD), df0 + MP_MSGLIST + LH_TAIL) << "nothing stays on DF0's port";
}

// ---------------------------------------------------------------------------
// Single calls: results and fatal messages.

struct CallCase {
    const char *what;
    std::function<void(Dos &)> setup;  // writes PARAMS and what they point at
    const char *message;               // the fatal message, or a prefix of it with `prefix`
    bool prefix;
};

// PARAMS for hle_dos_call: base, LVO, D1-D4, A0, A1, pr_WindowPtr.
void call(Dos &h, uint32_t base, int32_t lvo, uint32_t d1, uint32_t d2 = 0, uint32_t d3 = 0, uint32_t d4 = 0,
          uint32_t a0 = 0, uint32_t a1 = 0)
{
    // The LVO is negative and goes through a cast, as PARAMS holds unsigned longs. The last value,
    // pr_WindowPtr -1, keeps a missing volume from opening a requester, which would leave the
    // guest waiting.
    h.params({base, (uint32_t)lvo, d1, d2, d3, d4, a0, a1, 0xFFFFFFFF});
}

// A FileHandle the guest might have made itself, at FAKE.
uint32_t fake_handle(Dos &h, uint32_t args)
{
    // Just the number field is filled in. The returned BPTR is 0x1400, and the messages show it as
    // the address 0x005000. The runtime must compare more than the number, as number 1 belongs to
    // the console.
    h.put32(FAKE + FH_ARGS, args);
    return FAKE >> 2;
}

TEST(DosCalls, ResultsOfSingleCalls)
{
    Dos h;
    h.start();
    h.guest(guest_hle_dos_call, guest_hle_dos_call_size);
    const uint32_t console = h.pr(PR_COS);
    // The result must be the handle the CLI already has, not a new one, and D1 must repeat D0.
    call(h, DOSBASE, -30, h.text(PATH, "*"), MODE_OLDFILE);
    h.run();
    EXPECT_EQ(h.r(0), console) << "Open(\"*\") is the console";
    EXPECT_EQ(h.r(1), console) << "D1 = D0";

    // MODE_NEWFILE writes no disk on the console or NIL:, as programs open them.
    for (const char *name : {"*", "NIL:", "nil:"}) {
        SCOPED_TRACE(name);
        Dos g;
        g.start();
        g.guest(guest_hle_dos_call, guest_hle_dos_call_size);
        call(g, DOSBASE, -30, g.text(PATH, name), MODE_NEWFILE);
        g.run();
        EXPECT_EQ(g.m->fatal_msg[0], 0) << g.m->fatal_msg;
        EXPECT_NE(g.r(0), 0u);
    }

    struct Case {
        const char *what;
        int32_t lvo;
        const char *name;
        uint32_t d0, result2;
    } cases[] = {
        {"Lock of a missing file", -84, "DF0:nothing", 0, ERROR_OBJECT_NOT_FOUND},
        {"DeviceProc of an unknown volume", -174, "TW3:x", 0, ERROR_DEVICE_NOT_MOUNTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dos g;
        g.start();
        g.guest(guest_hle_dos_call, guest_hle_dos_call_size);
        // Both calls get SHARED_LOCK in D2. Lock takes it as the access mode, while DeviceProc has
        // just the one argument in D1.
        call(g, DOSBASE, c.lvo, g.text(PATH, c.name), (uint32_t)SHARED_LOCK);
        g.run();
        EXPECT_EQ(g.r(0), c.d0);
        EXPECT_EQ(g.r(2), c.result2);
    }
}

TEST(DosCalls, WhatDosDoesNotDoStopsTheMachine)
{
    // "DF0:" and 252 letters make 256 characters, one more than the longest name that
    // OpenFindsFilesThroughDevicesVolumesAssignsAndTheCurrentDirectory still accepts as merely
    // missing.
    const std::string long_name = "DF0:" + std::string(252, 'a');  // 256 characters
    const CallCase cases[] = {
        {"Open of a 256-character name", [&](Dos &h) { call(h, DOSBASE, -30, h.text(PATH, long_name), MODE_OLDFILE); },
         "dos: a name longer than 255 characters", false},
        {"Lock of a 256-character name",
         [&](Dos &h) { call(h, DOSBASE, -84, h.text(PATH, long_name), (uint32_t)SHARED_LOCK); },
         "dos: a name longer than 255 characters", false},
        {"DeviceProc of a 256-character name", [&](Dos &h) { call(h, DOSBASE, -174, h.text(PATH, long_name)); },
         "dos: a name longer than 255 characters", false},
        {"MatchFirst of a 256-character name", [&](Dos &h) { call(h, DOSBASE, -822, h.text(PATH, long_name), BUF); },
         "dos: a name longer than 255 characters", false},
        {"Open for writing", [](Dos &h) { call(h, DOSBASE, -30, h.text(PATH, "DF0:lines"), MODE_NEWFILE); },
         "dos: writing files is not implemented (Open(\"DF0:lines\", MODE_NEWFILE))", false},
        {"Open in mode 1003", [](Dos &h) { call(h, DOSBASE, -30, h.text(PATH, "DF0:lines"), 1003); },
         "dos: Open(\"DF0:lines\") in mode 1003 is not implemented", false},
        {"Write to a file",
         [](Dos &h) {
             // A file handle does not exist before the guest runs. D1 is therefore left at 0 and
             // the name goes to PATH2, which the guest opens itself, putting the handle into D1.
             // The ExamineFH case for NIL: and the Read case below work the same way.
             h.text(PATH2, "DF0:lines");
             call(h, DOSBASE, -48, 0, BUF, 4);
         },
         "dos: writing files is not implemented (Write)", false},
        {"MatchFirst with #?", [](Dos &h) { call(h, DOSBASE, -822, h.text(PATH, "DF0:#?"), BUF); },
         "dos: MatchFirst(\"DF0:#?\"): wildcards are not implemented", false},
        {"MatchFirst with (a|b)", [](Dos &h) { call(h, DOSBASE, -822, h.text(PATH, "data/(a|b)"), BUF); },
         "dos: MatchFirst(\"data/(a|b)\"): wildcards are not implemented", false},
        {"IsInteractive of a handle claiming the console's number",
         [](Dos &h) { call(h, DOSBASE, -216, fake_handle(h, 1)); },
         "dos: 0x005000 is not a FileHandle this runtime opened", false},
        {"Read of a handle with no number", [](Dos &h) { call(h, DOSBASE, -42, fake_handle(h, 0), BUF, 4); },
         "dos: 0x005000 is not a FileHandle this runtime opened", false},
        {"Close of a handle whose number is not in use", [](Dos &h) { call(h, DOSBASE, -36, fake_handle(h, 7)); },
         "dos: 0x005000 is not a FileHandle this runtime opened", false},
        {"Read of the console", [](Dos &h) { call(h, DOSBASE, -42, h.pr(PR_CIS), BUF, 4); },
         "dos: reading the console is not implemented", false},
        {"FGetC on the console", [](Dos &h) { call(h, DOSBASE, -306, h.pr(PR_CIS)); },
         "dos: FGetC on the console is not implemented", false},
        {"FGets on the console", [](Dos &h) { call(h, DOSBASE, -336, h.pr(PR_CIS), BUF, 10); },
         "dos: FGets on the console is not implemented", false},
        {"Seek on the console", [](Dos &h) { call(h, DOSBASE, -66, h.pr(PR_COS), 0, OFFSET_BEGINNING); },
         "dos: Seek on the console is not implemented", false},
        {"ExamineFH of the console", [](Dos &h) { call(h, DOSBASE, -390, h.pr(PR_COS), BUF); },
         "dos ExamineFH of a handle on no disk file is not implemented", false},
        {"ExamineFH of NIL:",
         [](Dos &h) {
             h.text(PATH2, "NIL:");
             call(h, DOSBASE, -390, 0, BUF);
         },
         "dos ExamineFH of a handle on no disk file is not implemented", false},
        {"Read into a buffer that runs out of chip RAM",
         [](Dos &h) {
             h.text(PATH2, "DF0:lines");
             // 16 of the 32 bytes lie below 0x200000 and the rest beyond it. The start address
             // alone would pass a check, so the whole range has to be looked at.
             call(h, DOSBASE, -42, 0, 0x1FFFF0, 32);
         },
         "dos: a buffer of 32 bytes at 0x1FFFF0 is not wholly in RAM", false},
        {"DeviceProc without a device", [](Dos &h) { call(h, DOSBASE, -174, h.text(PATH, "lines")); },
         "dos: DeviceProc(\"lines\") without a device name is not implemented", false},
        {"DeviceProc of an assign", [](Dos &h) { call(h, DOSBASE, -174, h.text(PATH, "C:list")); },
         "dos: DeviceProc(\"C:\") of an assign is not implemented", false},
        {"Examine of a lock on a block that is no header",
         [](Dos &h) {
             // The lock is made by hand with a real volume node, so that Examine gets as far as
             // reading the block, and block 2 is what it stumbles over.
             h.put32(FAKE + FL_KEY, 2);
             h.put32(FAKE + FL_ACCESS, (uint32_t)SHARED_LOCK);
             h.put32(FAKE + FL_VOLUME, h.node(DLT_VOLUME, "TW1").address >> 2);
             call(h, DOSBASE, -102, FAKE >> 2, BUF);
         },
         "dos: Examine of block 2, which is not a header", false},
        {"a relative path from a volume that has left its drive",
         [](Dos &h) {
             h.put32(FAKE + FL_KEY, ROOT);
             h.put32(FAKE + FL_ACCESS, (uint32_t)SHARED_LOCK);
             h.put32(FAKE + FL_VOLUME, h.node(DLT_VOLUME, "TW2").address >> 2);
             // The forged lock replaces the CLI's current directory, so the relative name "x" is
             // looked up from TW2's root. The disk is ejected after DOS has started; otherwise
             // there would be no volume node for the lock to name.
             h.put32(h.process() + PR_CURRENTDIR, FAKE >> 2);
             amiga_insert(h.m, 1, -1);
             call(h, DOSBASE, -30, h.text(PATH, "x"), MODE_OLDFILE);
         },
         "dos: a lock's volume is in no drive", false},
        {"a packet other than ACTION_INHIBIT",
         [](Dos &h) {
             const uint32_t msg = FAKE, packet = FAKE + 0x20;
             // Message and packet point at each other: ln_Name leads to the packet and the
             // packet's first long back to the message. The packet starts 0x20 bytes on, clear of
             // the 20-byte message.
             h.put32(msg + LN_NAME, packet);
             h.put32(packet, msg);
             h.put32(packet + DP_TYPE, 8);
             // Sent with exec's PutMsg (LVO -366), the port in A0 and the message in A1, so the
             // stop has to come from the delivery to a handler port and not from a dos.library
             // call.
             call(h, EXEC, -366, 0, 0, 0, 0, h.port("DF0"), msg);
         },
         "dos: packet type 8 to DF0's handler is not implemented", false},
        {"FRead", [](Dos &h) { call(h, DOSBASE, -324, h.pr(PR_CIS), BUF, 1, 1); },
         "dos.library LVO -324 (0x144) is not implemented, called from 0x", true},
    };
    for (const CallCase &c : cases) {
        SCOPED_TRACE(c.what);
        Dos h;
        h.start();
        h.guest(guest_hle_dos_call, guest_hle_dos_call_size);
        // The setup runs after start() and guest(), because several cases need the process, the
        // device list or the console handle, which exist once DOS is up. The guest itself first
        // runs in run_fatal().
        c.setup(h);
        const std::string message = h.run_fatal();
        if (c.prefix) {
            // The FRead message ends with the address of the call, which depends on the guest
            // program, so the text is compared up to that address.
            EXPECT_EQ(message.substr(0, strlen(c.message)), c.message) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

}  // namespace
