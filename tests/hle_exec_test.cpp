// exec.library: guest programs on a machine built by hle_build for memory,
// lists, Wait, message ports, SetFunction, semaphores, supervisor switches,
// RawDoFmt and WaitIO; host-driven calls for OpenLibrary (built in, stub,
// listed, loaded from a segment), OpenDevice and the smaller vectors; and
// every fatal message.
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "hle.h"
#include "hle_exec.h"
#include "m68k.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Base address that exec's own offsets count from: a vector lies below it, so AllocMem's slot is
// EXEC - 198, and the fields the tests read lie above it, such as the interrupt nest count at
// 0x126 and LibList at 0x17A.
constexpr uint32_t EXEC = 0xC0032A;
constexpr uint32_t GFX = 0xC05434;
constexpr uint32_t TASK = 0xC01570;         // the boot Task, ThisTask
constexpr uint32_t MEMHEADER = 0x400;
// Where the first allocation on a fresh machine lands. Several expectations repeat the number as
// the literal 0x59E8 or as offsets from it, so a change to what hle_build places below this
// address has to be carried through those too.
constexpr uint32_t FIRST_FREE = 0x59E8;
constexpr uint32_t TOTAL = 0x200000 - 0x59E8;  // 0x1FA618
// Result i is the longword at 0x3000 + 4 * i. The area lies below FIRST_FREE, so blocks that a
// guest allocates cannot overlap what it records.
constexpr uint32_t RESULTS = 0x3000;        // what the guests record
// The guest stores 1 here as its last act. run() stops on any nonzero value but then insists on
// exactly 1.
constexpr uint32_t DONE = 0x3FFC;
// By offset: 0 the version passed to Open, 4 its A6, 8 to 16 the init routine's base, segment list
// and ExecBase, 20 the next-data pointer of a nested RawDoFmt. Other guests use the same address
// for purposes of their own, such as the mode word of the Wait guest.
constexpr uint32_t SEEN = 0x3800;           // what hle_exec_lib's routines record
// finish() compares the PC with this address before each step, so nothing at it is executed. It
// also shows up in the fatal messages that name the caller, as 0x004FF0.
constexpr uint32_t RET = 0x4FF0;            // host-driven calls return here
// Slow RAM is not on the chip free list, so structures built here leave the expected chunks and
// the free count alone.
constexpr uint32_t DATA = 0xC40000;         // the tests' own data, in slow RAM

// Task, MsgPort and IORequest fields the tests look at.
constexpr uint32_t TC_SIGALLOC_ = 18, TC_SIGWAIT_ = 22, TC_SIGRECVD_ = 26;

// A global, because log_fn is a plain function pointer that is handed the line and nothing else.
// Each new Exec empties it, so its contents belong to the machine made last.
std::vector<std::string> log_lines;
// Copies the text into a std::string, so the caller's buffer may be reused as soon as this
// returns.
void capture(const char *line)
{
    log_lines.push_back(line);
}

// A machine with the operating system built and the CPU as the boot leaves
// it: supervisor mode on the system stack, the user stack in other_sp.
struct Exec : MachineHarness {
    Exec()
    {
        hle_build(m);
        // 0x2700 is supervisor mode with interrupt mask 7. The system stack starts at 0xC80000,
        // just past the end of slow RAM, so the first push lands at 0xC7FFFC; tests that put data
        // at the top of slow RAM have to move A7 first.
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = 0xC80000;
        m->cpu.other_sp = 0xC014B2;
        m->log_fn = capture;
        // The build is done by now, so a test sees just the lines that its own calls produce and
        // may compare the count exactly.
        log_lines.clear();
    }

    // Some tests follow this with run(), while others load the program just for its routines,
    // whose addresses they take from entry().
    void guest(const uint8_t *blob, uint32_t size) { load(ORG, blob, size); }

    // Runs frames until the guest program has set DONE.
    void run(int frames = 12)
    {
        // The fatal flag ends the loop early, and it is asserted before DONE so that the machine's
        // own message is reported instead of a bare "did not finish". A failed ASSERT here leaves
        // run() but not the test that called it, whose result checks then still execute.
        for (int i = 0; i < frames && !long_at(DONE) && !m->fatal; i++) amiga_run_frame(m);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        ASSERT_EQ(long_at(DONE), 1u) << "the guest did not finish";
    }
    uint32_t r(int i) { return long_at(RESULTS + 4 * i); }
    // The table starts at ORG + 4 because the BRA.W that jumps over it is four bytes long. Entry
    // 3, for example, is the longword at ORG + 16.
    uint32_t entry(int i) { return long_at(ORG + 4 + 4 * i); }  // the guest's table after its first BRA.W

    // Runs the dispatcher and the 68000 code it calls, one step at a time,
    // until the PC reaches RET. false when it does not (parked, stopped, or
    // too long).
    bool finish(int limit = 100000)
    {
        // Each pass is either one dispatch or one step of the interpreter, so limit bounds the two
        // together. The fatal check comes first: a call that failed but still left the PC at RET
        // must count as a failure.
        for (int i = 0; i < limit; i++) {
            if (m->fatal) return false;
            // The address bus has 24 bits, so the top byte of the PC is masked off before the
            // comparison.
            if ((m->cpu.pc & 0xFFFFFF) == RET) return true;
            if (hle_in_trap_range(m->cpu.pc)) {
                // A nonzero return means that the handler has nothing more to do for now, as when
                // Wait parks. The PC then stays in the trap range, and a test can call
                // hle_dispatch again to poll the same wait step.
                if (hle_dispatch(m)) return false;
            } else {
                interp_run(m, 1, UINT64_MAX);
            }
        }
        return false;
    }
    // A JSR from RET to exec's vector -lvo with A6 = ExecBase; the caller
    // sets the other registers.
    bool call(uint32_t lvo)
    {
        // Goes straight to the trap address, without reading the jump table, so a vector patched
        // in memory is not seen here. AllocMem, offset 198, is entered at 0xF000C6. The return
        // address is pushed as a JSR would push it, because the handler's return pops it.
        m->cpu.a[6] = EXEC;
        m->cpu.a[7] -= 4;
        put32(m->cpu.a[7], RET);
        m->cpu.pc = 0xF00000 + lvo;
        return finish();
    }
    // A host routine that ends like a library handler (0: return to the
    // caller) run as if called from RET.
    bool host(const std::function<int()> &routine)
    {
        // Builds the same stack as call(), since hle_rts needs a return address to pop. With a
        // nonzero result the routine has chosen where execution goes on, and finish() follows it
        // through any 68000 code until RET. A6 is not set here; the caller has to do it.
        m->cpu.a[7] -= 4;
        put32(m->cpu.a[7], RET);
        m->cpu.pc = 0xF0F438;  // anywhere in the trap range
        if (routine() == 0) hle_rts(m);
        return finish();
    }

    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void put16(uint32_t a, uint16_t v) { mem_write16(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
    // Returns the address it was given, so a string can be written and loaded into a register in
    // one expression.
    uint32_t text(uint32_t a, const char *s) { return hle_string(m, a, s); }
    std::string string_at(uint32_t a)
    {
        std::string s;
        // The limit keeps a missing NUL from running on through memory. It leaves room for the
        // longest text the tests read back, 1023 characters.
        for (int i = 0; i < 2048 && byte_at(a + i); i++) s += (char)byte_at(a + i);
        return s;
    }

    // The nodes of an exec list, checking every back link on the way.
    std::vector<uint32_t> list(uint32_t l)
    {
        // An exec list header holds the first node at +0, a zero at +4 and the last node at +8.
        // The zero doubles as the next field of an end marker at l + 4, so an empty list holds l +
        // 4, 0, l.
        std::vector<uint32_t> nodes;
        EXPECT_EQ(long_at(l + 4), 0u);
        uint32_t prev = l, n = long_at(l);
        // The walk ends at the node whose next field is zero. If a damaged list loops, the bound
        // of 64 ends the walk instead, and the check that n is l + 4 then fails.
        for (int i = 0; i < 64 && long_at(n) != 0; i++) {
            EXPECT_EQ(long_at(n + 4), prev) << std::hex << n;
            nodes.push_back(n);
            prev = n;
            n = long_at(n);
        }
        EXPECT_EQ(n, l + 4);
        // The last node must be the one the header names. For an empty list prev is still l, which
        // is what the field holds then.
        EXPECT_EQ(long_at(l + 8), prev);
        return nodes;
    }

    // The chip MemHeader's free chunks as {address, bytes}.
    std::vector<std::pair<uint32_t, uint32_t>> chunks()
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        // mh_First is at +16, and a free chunk starts with its next pointer and its size. The
        // order is kept as found, so comparisons also check that chunks are sorted and that
        // neighbours were joined.
        for (uint32_t c = long_at(MEMHEADER + 16); c && out.size() < 64; c = long_at(c))
            out.push_back({c, long_at(c + 4)});
        return out;
    }
    // mh_Free is a count kept apart from the chunk list, so it can disagree with the list; tests
    // compare both.
    uint32_t mh_free() { return long_at(MEMHEADER + 28); }
};

using Chunks = std::vector<std::pair<uint32_t, uint32_t>>;
// The free list of a fresh machine. Getting back to it shows that nothing leaked and that all
// freed pieces were joined into one chunk.
const Chunks whole = {{FIRST_FREE, TOTAL}};

struct Expect {
    int index;
    uint32_t value;
    const char *what;
};

// Uses EXPECT, so one wrong row does not hide the rows after it, and prints the slot number with
// its description.
void expect_results(Exec &h, const std::vector<Expect> &rows)
{
    for (const Expect &e : rows) EXPECT_EQ(h.r(e.index), e.value) << "r" << e.index << ": " << e.what;
}

// ---------------------------------------------------------------------------
// Memory.

TEST(ExecMemory, GuestAllocatesClearsAndCoalesces)
{
    Exec h;
    h.guest(guest_hle_exec_memory, guest_hle_exec_memory_size);
    h.run();
    const uint32_t T = TOTAL;
    // A takes 104 bytes. X, Y and Z take 16, 24 and 32 bytes from 0x59E8, so the rest starts at
    // 0x5A30; freeing them in the order X, Z, Y covers joining nothing, the chunk behind, and both
    // sides. AllocVec returns its block plus 4, with the size 24 stored in front. AllocAbs(16,
    // 0x40005) covers up to 0x40015, which widens to 0x40000 through 0x40018, 24 bytes.
    expect_results(h, {
        {0, T, "AvailMem"}, {1, T, "AvailMem largest"},
        {2, 0x59E8, "A"}, {3, T - 104, "after A"}, {4, T - 104, "largest after A"},
        {5, 0x59E8, "B, A's place"}, {6, 0xFFFFFFFF, "B not cleared"},
        {7, 0x59E8, "C"}, {8, 0, "C cleared"},
        {9, 0x59E8, "X"}, {10, 0x59F8, "Y"}, {11, 0x5A10, "Z"},
        // X freed: a chunk of its own before the rest at 0x5A30.
        {12, 0x200000 - 0x5A30 + 16, "after X"}, {13, 0x200000 - 0x5A30, "largest after X"},
        // Z freed: it joins the rest.
        {14, 0x200000 - 0x5A10 + 16, "after Z"}, {15, 0x200000 - 0x5A10, "largest after Z"},
        // Y freed: all one chunk again.
        {16, T, "after Y"}, {17, T, "largest after Y"},
        {18, 0x59E8, "P"}, {19, 0x59F0, "Q"}, {20, 0x59F8, "R"},
        {21, 0x200000 - 0x5A00 + 8, "after P"}, {22, 0x200000 - 0x5A00, "largest after P"},
        {23, 0x200000 - 0x5A00 + 16, "after Q"}, {24, 0x200000 - 0x5A00, "largest after Q: P and Q"},
        {25, T, "after R"}, {26, T, "largest after R"},
        {27, 0, "MEMF_FAST"}, {28, 0, "size 0"},
        {29, 0x59EC, "AllocVec"}, {30, 24, "AllocVec's size"}, {31, T, "after FreeVec"}, {32, T, "largest"},
        {33, 0x40000, "AllocAbs(16, 0x40005)"}, {34, T - 24, "after AllocAbs"},
        {35, 0x200000 - 0x40018, "largest after AllocAbs"},
        {36, 0, "AllocAbs inside a taken range"}, {37, 0, "AllocAbs below the MemHeader"},
        {38, T, "after FreeMem"}, {39, T, "largest"},
    });
    EXPECT_EQ(h.chunks(), whole);
    EXPECT_EQ(h.mh_free(), T);
}

// One call with its registers. The offsets used are 198 AllocMem, 204 AllocAbs, 210 FreeMem and
// 216 AvailMem.
struct MemStep {
    uint32_t lvo;
    // D0 is the size and D1 the attributes, where 0x20000 asks AvailMem for the largest chunk. A1
    // is the address for AllocAbs and FreeMem. A register that a call does not use is set to 0.
    uint32_t d0, d1, a1;
    uint32_t result;  // D0 afterwards (FreeMem: not checked)
};

// The steps run in order on one machine, and each case gets a fresh one, so addresses start again
// at 0x59E8.
struct MemCase {
    const char *what;
    std::vector<MemStep> steps;
    Chunks after;
};

TEST(ExecMemory, HostCallsRoundAndKeepTheFreeListInOrder)
{
    const uint32_t T = TOTAL;
    // Adding 7 to 0xFFFFFFF9 wraps to 0, so the rounding must fail and not turn into a tiny
    // request. In the odd FreeMem, 3 bytes at 0x59EF end at 0x59F2; the start rounds down to
    // 0x59E8 and the end up to 0x59F8, which frees 16 of the 32 bytes and leaves 0x59F8 to 0x5A08
    // taken.
    const MemCase cases[] = {
        {"size 1 takes 8", {{198, 1, 0, 0, 0x59E8}}, {{0x59F0, T - 8}}},
        {"size 9 takes 16", {{198, 9, 0, 0, 0x59E8}}, {{0x59F8, T - 16}}},
        {"MEMF_PUBLIC and other attributes are not requirements", {{198, 8, 0x0701, 0, 0x59E8}}, {{0x59F0, T - 8}}},
        {"a size that would round past 4 GB", {{198, 0xFFFFFFF9, 0, 0, 0}}, whole},
        {"more than there is", {{198, T + 1, 0, 0, 0}}, whole},
        {"everything, then nothing is left",
         {{198, T, 0, 0, 0x59E8}, {198, 8, 0, 0, 0}, {216, 0, 0, 0, 0}, {216, 0, 0x20000, 0, 0}},
         {}},
        {"everything freed into an empty free list", {{198, T, 0, 0, 0x59E8}, {210, T, 0, 0x59E8, 0}}, whole},
        {"AllocAbs at the chunk's start", {{204, 8, 0, 0x59E8, 0x59E8}}, {{0x59F0, T - 8}}},
        {"AllocAbs up to the chunk's end", {{204, 16, 0, 0x1FFFF0, 0x1FFFF0}}, {{0x59E8, T - 16}}},
        {"AllocAbs at address 0", {{204, 8, 0, 0, 0}}, whole},
        {"AllocAbs past the end of memory", {{204, 16, 0, 0x1FFFF8, 0}}, whole},
        {"FreeMem of an odd range frees the 8-byte units it touches",
         {{198, 32, 0, 0, 0x59E8}, {210, 3, 0, 0x59EF, 0}},
         {{0x59E8, 16}, {0x5A08, T - 32}}},
        {"FreeMem of size 0 does nothing", {{198, 8, 0, 0, 0x59E8}, {210, 0, 0, 0x59E8, 0}}, {{0x59F0, T - 8}}},
    };
    for (const MemCase &c : cases) {
        SCOPED_TRACE(c.what);
        Exec h;
        for (const MemStep &s : c.steps) {
            h.m->cpu.d[0] = s.d0;
            h.m->cpu.d[1] = s.d1;
            h.m->cpu.a[1] = s.a1;
            ASSERT_TRUE(h.call(s.lvo)) << h.m->fatal_msg;
            if (s.lvo != 210) {
                EXPECT_EQ(h.m->cpu.d[0], s.result) << "LVO " << s.lvo;
            }
        }
        EXPECT_EQ(h.chunks(), c.after);
        // The expected free count is derived from the expected chunks, so a row cannot state the
        // two inconsistently.
        uint32_t sum = 0;
        for (auto &ch : c.after) sum += ch.second;
        EXPECT_EQ(h.mh_free(), sum);
    }
}

TEST(ExecMemory, FreeEntryFreesEachEntryAndTheMemList)
{
    Exec h;
    // Two blocks and the MemList itself (16 + 3 entries x 8 = 40 bytes).
    uint32_t a = hle_alloc(h.m, 16, 0, 0), b = hle_alloc(h.m, 24, 0, 0), ml = hle_alloc(h.m, 40, 0, 0);
    ASSERT_EQ(a, 0x59E8u);
    ASSERT_EQ(b, 0x59F8u);
    ASSERT_EQ(ml, 0x5A10u);
    // The count at +14 covers the skipped entry as well. The MemList's own size follows from it,
    // so counting two entries would free 32 bytes of the 40 and the free list would not become
    // whole again.
    h.put16(ml + 14, 3);
    h.put32(ml + 16, a), h.put32(ml + 20, 16);
    h.put32(ml + 24, 0), h.put32(ml + 28, 8);    // no address: skipped
    h.put32(ml + 32, b), h.put32(ml + 36, 24);
    h.m->cpu.a[0] = ml;
    ASSERT_TRUE(h.call(228));
    EXPECT_EQ(h.chunks(), whole);
}

TEST(ExecMemory, CopyMemCopiesForwardByteByByte)
{
    Exec h;
    // Overlapping upwards: the first bytes repeat.
    h.text(0x5000, "abcdef");
    // The third byte read is the one the first step has just written: a and b go to 0x5002 and
    // 0x5003, and are then read again from there. A copy that handled overlap the way memmove does
    // would give "ababcd".
    h.m->cpu.a[0] = 0x5000, h.m->cpu.a[1] = 0x5002, h.m->cpu.d[0] = 4;
    ASSERT_TRUE(h.call(624));
    EXPECT_EQ(h.string_at(0x5000), "ababab");
    // From the end of slow RAM: what lies beyond reads as 0.
    h.m->cpu.a[7] = 0xC7F000;
    // A7 was moved down first because call() would otherwise push its return address at 0xC7FFFC
    // to 0xC7FFFF, over these two source bytes.
    h.put16(0xC7FFFE, 0x7879);
    // Filled with ones so that the two zero bytes expected at the end must really have been
    // written.
    h.put32(0x5100, 0xFFFFFFFF);
    h.m->cpu.a[0] = 0xC7FFFE, h.m->cpu.a[1] = 0x5100, h.m->cpu.d[0] = 4;
    ASSERT_TRUE(h.call(630));
    EXPECT_EQ(h.long_at(0x5100), 0x78790000u);
}

TEST(ExecMemory, CopyMemLongerThanTheAddressSpaceStopsTheMachine)
{
    // Byte by byte, 4 GB would take the host minutes; nothing is copied.
    struct Case {
        int lvo;
        uint32_t length;
        const char *message;
    } cases[] = {
        {624, 0x01000001, "exec CopyMem: 16777217 bytes is more than the 16 MB address space"},
        {630, 0xFFFFFFFF, "exec CopyMemQuick: 4294967295 bytes is more than the 16 MB address space"},
    };
    // The first length is one byte more than 16 MB, 16777216, and so the smallest that is refused.
    // The source text is checked afterwards because an overlapping copy that had started would
    // have changed it.
    for (const Case &c : cases) {
        Exec h;
        h.text(0x5000, "abcdef");
        h.m->cpu.a[0] = 0x5000, h.m->cpu.a[1] = 0x5002, h.m->cpu.d[0] = c.length;
        EXPECT_FALSE(h.call(c.lvo));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        EXPECT_EQ(h.string_at(0x5000), "abcdef");
    }
}

TEST(ExecMemory, LongCallsTakeEmulatedTime)
{
    // A guest copying 64 KB over and over gets through about two copies a
    // frame, not thousands held inside each frame.
    Exec h;
    // Hand-assembled so that the call goes through the jump table in memory: the displacement
    // 0xFD90 is -624, CopyMem's offset. D7 counts the copies that have returned.
    h.words(MachineHarness::ORG, {
        0x41F9, 0x0001, 0x0000,  // loop: LEA $10000,A0
        0x43F9, 0x0002, 0x0000,  //       LEA $20000,A1
        0x203C, 0x0001, 0x0000,  //       MOVE.L #$10000,D0
        0x4EAE, 0xFD90,          //       JSR CopyMem(A6)
        0x5287,                  //       ADDQ.L #1,D7
        0x60E6,                  //       BRA loop
    });
    h.m->cpu.a[6] = EXEC;
    for (int i = 0; i < 3; i++) amiga_run_frame(h.m);  // the first ends at once
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    // The bounds are loose on purpose: at about two copies a frame the count lies between them,
    // while a copy that took no emulated time would pass the upper bound by far.
    EXPECT_GE(h.m->cpu.d[7], 2u);
    EXPECT_LE(h.m->cpu.d[7], 6u);
    // Clearing and walking take time too.
    uint64_t before = h.m->cycles;
    h.m->cpu.d[0] = 0x10000, h.m->cpu.d[1] = 0x10000;  // MEMF_CLEAR
    ASSERT_TRUE(h.call(198));
    // The lower bound is one cycle for each of the 0x10000 bytes cleared.
    EXPECT_GE(h.m->cycles - before, 0x10000u);
}

TEST(ExecMemory, CreateIORequestAndCreateMsgPort)
{
    Exec h;
    // CreateIORequest takes the reply port in A0 and the size in D0. The size is stored as the
    // message length, which deleting the request relies on later.
    h.m->cpu.a[0] = 0x5000, h.m->cpu.d[0] = 48;
    ASSERT_TRUE(h.call(654));
    EXPECT_EQ(h.m->cpu.d[0], 0x59E8u);
    EXPECT_EQ(h.long_at(0x59E8 + 14), 0x5000u);  // mn_ReplyPort
    EXPECT_EQ(h.word_at(0x59E8 + 18), 48u);      // mn_Length
    // Without a reply port there is no request and D0 is 0. The port created further down lands
    // directly after the first request, which shows that this call took no memory.
    h.m->cpu.a[0] = 0, h.m->cpu.d[0] = 48;
    ASSERT_TRUE(h.call(654));
    EXPECT_EQ(h.m->cpu.d[0], 0u);

    // No signal left: no port, and its memory goes back.
    h.put32(TASK + TC_SIGALLOC_, 0xFFFFFFFF);
    uint32_t before = h.mh_free();
    ASSERT_TRUE(h.call(666));
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.mh_free(), before);

    // Leaves bit 31 as the one free signal, so the port must get exactly that one.
    h.put32(TASK + TC_SIGALLOC_, 0x7FFFFFFF);
    ASSERT_TRUE(h.call(666));
    uint32_t port = h.m->cpu.d[0];
    // Directly after the 48-byte request, so neither of the two failed calls above left a block
    // behind.
    EXPECT_EQ(port, 0x59E8u + 48);
    EXPECT_EQ(h.byte_at(port + 8), 4);            // NT_MSGPORT
    EXPECT_EQ(h.byte_at(port + 14), 0);           // PA_SIGNAL
    EXPECT_EQ(h.byte_at(port + 15), 31);          // mp_SigBit
    EXPECT_EQ(h.long_at(port + 16), TASK);        // mp_SigTask
    EXPECT_EQ(h.byte_at(port + 20 + 12), 5);      // message list of NT_MESSAGE
    EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{});
}

// ---------------------------------------------------------------------------
// Lists.

TEST(ExecList, GuestListOperations)
{
    Exec h;
    h.guest(guest_hle_exec_lists, guest_hle_exec_lists_size);
    h.run();
    uint32_t n[5], e[7];
    // The table gives the five nodes of the first list and then the seven of the priority list.
    // Enqueue places a node behind those of equal priority: e1 and e4 both have 5 and keep that
    // order, as do e0 and e2 with 0. The name lookups "E3" and "e" fail because the comparison is
    // case-sensitive and needs the whole name.
    for (int i = 0; i < 5; i++) n[i] = h.entry(i);
    for (int i = 0; i < 7; i++) e[i] = h.entry(5 + i);
    // A was built as n4 n0 n1 n3 n2; n0 removed, then the head and the tail.
    EXPECT_EQ(h.list(0x3800), (std::vector<uint32_t>{n[1], n[3]}));
    expect_results(h, {{0, n[4], "RemHead"}, {1, n[2], "RemTail"}, {2, 0, "RemHead empty"}, {3, 0, "RemTail empty"}});
    // Priorities 0, 5, 0, -3, 5, 127, -128 in that order.
    EXPECT_EQ(h.list(0x3810), (std::vector<uint32_t>{e[5], e[1], e[4], e[0], e[2], e[3], e[6]}));
    // "dup" is e4, e0 and e6 in list order; e2 has no name.
    expect_results(h, {{4, e[4], "dup 1"}, {5, e[0], "dup 2"}, {6, e[6], "dup 3"}, {7, 0, "no more dup"},
                       {8, e[3], "e3"}, {9, 0, "E3"}, {10, 0, "e"}});
}

// ---------------------------------------------------------------------------
// Signals and Wait.

TEST(ExecWait, WokenBySignalFromAServerOrASoftwareInterrupt)
{
    for (uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode ? "software interrupt" : "server");
        Exec h;
        h.guest(guest_hle_exec_wait, guest_hle_exec_wait_size);
        // The guest reads the mode from 0x3800, so it has to be stored before the first frame
        // runs.
        h.put32(0x3800, mode);
        h.run();
        // Signals are handed out from the top, 31 before 30. A Wait whose signal has already
        // arrived returns at once and clears that bit, which is why the next result is 0.
        expect_results(h, {
            {0, 31, "AllocSignal"}, {1, 30, "AllocSignal"},
            {2, 0x40000000, "Wait on a received signal"}, {3, 0, "it is taken"},
            {4, 0x80000000, "the signal that ended the wait"},
            {5, 3, "server runs: the third signalled"},
            {6, mode, "software interrupt runs"},
        });
        EXPECT_EQ(h.long_at(TASK + TC_SIGWAIT_), 0u);
        EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0u);
        // The low sixteen bits are the system's signals, allocated from the start; the top two are
        // the ones the guest took.
        EXPECT_EQ(h.long_at(TASK + TC_SIGALLOC_), 0xC000FFFFu);
        EXPECT_EQ(h.m->hle.frame_depth, 0u);
        EXPECT_EQ(h.m->hle.soft_count, 0u);
        // While queued, the node's type is 11. If it were not set back to 2 when its code runs, a
        // later Cause could not tell that it may be queued again.
        EXPECT_EQ(h.byte_at(h.entry(0) + 8), 2);  // the software interrupt is NT_INTERRUPT again
        EXPECT_FALSE(hle_in_trap_range(h.m->cpu.pc));
    }
}

TEST(ExecWait, WaitStepEndsOnlyWhenItsConditionHolds)
{
    Exec h;
    // Wait refuses signals that are not allocated, so bit 31 is marked as taken by hand instead of
    // through AllocSignal.
    h.put32(TASK + TC_SIGALLOC_, 0x8000FFFF);
    // This is the interrupt nest count, and 0xFF is -1, meaning enabled. With 0 here Wait is
    // fatal, because no interrupt could arrive to end it.
    h.put8(EXEC + 0x126, 0xFF);
    // Wait(bit 31) parks.
    h.m->cpu.d[0] = 0x80000000;
    // call() gives false because the dispatcher reports a parked task. The PC is left on the wait
    // step's trap address, and the return address is still on the stack for when the wait ends.
    EXPECT_FALSE(h.call(318));
    EXPECT_EQ(h.m->cpu.pc, 0xF0F428u);
    EXPECT_EQ(h.long_at(TASK + TC_SIGWAIT_), 0x80000000u);
    EXPECT_EQ(hle_dispatch(h.m), 1);
    // Another signal does not end it.
    h.put32(TASK + TC_SIGRECVD_, 0x00010000);
    EXPECT_EQ(hle_dispatch(h.m), 1);
    h.put32(TASK + TC_SIGRECVD_, 0x80010000);
    // The received bits 0x80010000 are masked with the awaited 0x80000000. The result goes to D0,
    // and just those bits are cleared, so 0x00010000 stays pending for a later Wait.
    EXPECT_EQ(hle_dispatch(h.m), 0);
    EXPECT_EQ(h.m->cpu.pc, RET);
    EXPECT_EQ(h.m->cpu.d[0], 0x80000000u);
    EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0x00010000u);
    EXPECT_EQ(h.long_at(TASK + TC_SIGWAIT_), 0u);
}

TEST(ExecWait, WaitPortSignalledWithAnEmptyListWaitsOn)
{
    Exec h;
    const uint32_t port = DATA;
    // In a MsgPort, +15 is the signal bit, +16 the task to signal and +20 the message list.
    h.put8(port + 15, 31);
    h.put32(port + 16, TASK);
    hle_new_list(h.m, port + 20, 5);
    h.put32(TASK + TC_SIGALLOC_, 0x8000FFFF);
    h.m->cpu.a[0] = port;
    EXPECT_FALSE(h.call(384));
    // The signal alone (the message was taken meanwhile) is used up.
    h.put32(TASK + TC_SIGRECVD_, 0x80000000);
    // The wait step clears the stale signal and then looks at the list again. Returning on the
    // signal alone would hand the caller a message that does not exist.
    EXPECT_EQ(hle_dispatch(h.m), 1);
    EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0u);
    EXPECT_EQ(hle_dispatch(h.m), 1);
    // A message: D0 is the message, left on the port.
    h.put8(DATA + 0x100 + 8, 7);
    // Adds the message to the list and signals the port's task, so one dispatch is enough to end
    // the wait.
    hle_put_msg(h.m, port, DATA + 0x100);
    EXPECT_EQ(hle_dispatch(h.m), 0);
    EXPECT_EQ(h.m->cpu.pc, RET);
    EXPECT_EQ(h.m->cpu.d[0], DATA + 0x100);
    // WaitPort does not unlink the message; the caller still has to fetch it with GetMsg.
    EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{DATA + 0x100});
    EXPECT_EQ(h.m->hle.wait_port, 0u);
}

struct SignalStep {
    uint32_t lvo;  // 330 AllocSignal, 336 FreeSignal
    uint32_t d0;
    uint32_t result;  // AllocSignal's D0
    uint32_t allocated;
};

TEST(ExecWait, AllocSignalAndFreeSignal)
{
    Exec h;
    // All bits are set as received, so the final check can tell which ones AllocSignal cleared:
    // bits 31, 30 and 16, which leaves 0x3FFEFFFF.
    h.put32(TASK + TC_SIGRECVD_, 0xFFFFFFFF);
    // The steps build on each other, and the last column is the allocation mask after each.
    // Freeing signal 32 must be ignored and not reduced to 32 & 31 = 0, which would release a
    // signal of the system; the mask staying at 0x4001FFFF shows it.
    const SignalStep steps[] = {
        {330, 0xFFFFFFFF, 31, 0x8000FFFF},
        {330, 0xFF, 30, 0xC000FFFF},          // the low byte, sign-extended: -1
        {330, 30, 0xFFFFFFFF, 0xC000FFFF},    // taken
        {330, 5, 0xFFFFFFFF, 0xC000FFFF},     // the system's
        {330, 0x110, 16, 0xC001FFFF},         // low byte 0x10
        {330, 40, 0xFFFFFFFF, 0xC001FFFF},    // no such signal
        {336, 31, 0, 0x4001FFFF},
        {336, 32, 0, 0x4001FFFF},             // no such signal
        {330, 0xFFFFFFFF, 31, 0xC001FFFF},
    };
    for (const SignalStep &s : steps) {
        SCOPED_TRACE(testing::Message() << s.lvo << " " << s.d0);
        h.m->cpu.d[0] = s.d0;
        ASSERT_TRUE(h.call(s.lvo));
        if (s.lvo == 330) {
            EXPECT_EQ(h.m->cpu.d[0], s.result);
        }
        EXPECT_EQ(h.long_at(TASK + TC_SIGALLOC_), s.allocated);
    }
    // Each signal handed out starts clear.
    EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0x3FFEFFFFu);
}

TEST(ExecWait, TaskCalls)
{
    Exec h;
    h.m->cpu.a[1] = 0;
    ASSERT_TRUE(h.call(294));  // FindTask(0)
    EXPECT_EQ(h.m->cpu.d[0], TASK);
    // The priority is the low byte of D0: 0x1FE gives 0xFE, which is -2. The next call returns
    // that old priority sign-extended to a full longword, 0xFFFFFFFE.
    h.m->cpu.a[1] = TASK, h.m->cpu.d[0] = 0x1FE;
    ASSERT_TRUE(h.call(300));  // SetTaskPri
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.byte_at(TASK + 9), 0xFE);
    h.m->cpu.a[1] = TASK, h.m->cpu.d[0] = 3;
    ASSERT_TRUE(h.call(300));
    EXPECT_EQ(h.m->cpu.d[0], 0xFFFFFFFEu);
    h.put32(TASK + TC_SIGRECVD_, 0x21);
    // SetSignal(new, mask) replaces only the masked bits: 0x21 without 0x11 is 0x20, and 0x30
    // within 0x11 is 0x10, together 0x30. D0 is the value from before the change.
    h.m->cpu.d[0] = 0x30, h.m->cpu.d[1] = 0x11;
    ASSERT_TRUE(h.call(306));  // SetSignal
    EXPECT_EQ(h.m->cpu.d[0], 0x21u);
    EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0x30u);
    h.m->cpu.a[1] = TASK, h.m->cpu.d[0] = 0x100;
    // Signal adds bits and clears none: 0x30 with 0x100 gives 0x130.
    ASSERT_TRUE(h.call(324));  // Signal
    EXPECT_EQ(h.long_at(TASK + TC_SIGRECVD_), 0x130u);
}

// ---------------------------------------------------------------------------
// Messages and ports.

TEST(ExecPorts, MessageRoundTripWithReplyMsg)
{
    Exec h;
    h.guest(guest_hle_exec_ports, guest_hle_exec_ports_size);
    h.run();
    const uint32_t msg = h.entry(0), msg2 = h.entry(1), pub = h.entry(2);
    // The second port follows 40 bytes after the first, since a 34-byte MsgPort rounds up to 40.
    // Port B's signal is still set at the end of the exchange because PutMsg raises it and the
    // guest fetches that message without waiting.
    expect_results(h, {
        {0, 0x59E8, "port A"}, {1, 0x5A10, "port B"},
        {2, 5, "NT_MESSAGE once sent"}, {3, msg, "WaitPort(A)"}, {4, 7, "NT_REPLYMSG once replied"},
        {5, 42, "the answer"}, {6, msg, "GetMsg(A)"}, {7, 0, "GetMsg(A) again"},
        {8, 0x40000000, "port B's signal, never waited for"},
        {9, msg2, "WaitPort with a message there"}, {10, msg2, "GetMsg"},
        {11, pub, "FindPort"}, {12, 0, "FindPort after RemPort"},
    });
    EXPECT_EQ(h.byte_at(0x59E8 + 15), 31);
    EXPECT_EQ(h.byte_at(0x5A10 + 15), 30);
    EXPECT_EQ(h.long_at(0x3808), 1u);  // answered once
    EXPECT_EQ(h.byte_at(pub + 8), 4);  // AddPort made it a MsgPort
    // The public port list at 0x188 must be empty again after RemPort.
    EXPECT_EQ(h.list(EXEC + 0x188), std::vector<uint32_t>{});
}

TEST(ExecPorts, ReplyMsgWithoutAReplyPortFreesTheMessage)
{
    Exec h;
    const uint32_t msg = DATA;
    // Type 5 marks a message on its way. The reply port at +14 stays 0, so ReplyMsg has nowhere to
    // send it and just changes the type.
    h.put8(msg + 8, 5);
    h.m->cpu.a[1] = msg;
    ASSERT_TRUE(h.call(378));
    EXPECT_EQ(h.byte_at(msg + 8), 6);  // NT_FREEMSG
}

// ---------------------------------------------------------------------------
// SetFunction.

TEST(ExecSetFunction, PatchedVectorReaches68000Code)
{
    Exec h;
    h.guest(guest_hle_exec_setfunction, guest_hle_exec_setfunction_size);
    h.run();
    // The first result is 0xF00000 + 198, the slot's original JMP target, and 6 is the flag bits 4
    // and 2 together. The patch passes the call on to the old target, so the 64-byte block still
    // comes from exec at 0x59E8 and the next one follows at 0x5A28.
    expect_results(h, {
        {0, 0xF000C6, "old target: exec's trap address"}, {1, 6, "lib_Flags: SUMUSED and CHANGED"},
        {2, 0x59E8, "AllocMem through the patch"}, {3, 1, "patch calls"}, {4, 64, "size seen by the patch"},
        {5, h.entry(0), "the patch, handed back"}, {6, 0x5A28, "AllocMem straight to exec"},
        {7, 1, "patch calls afterwards"},
    });
    // After the guest has put the old function back, the slot must be a JMP opcode followed by the
    // original address.
    EXPECT_EQ(h.word_at(EXEC - 198), 0x4EF9u);
    EXPECT_EQ(h.long_at(EXEC - 196), 0xF000C6u);
    // The counters are indexed by library and by vector number, here 198 / 6 = 33.
    EXPECT_EQ(h.m->hle.lvo_calls[0][33], 2u);  // AllocMem reached exec both times
}

// ---------------------------------------------------------------------------
// Semaphores.

TEST(ExecSemaphore, ObtainedTwiceByTheOneTaskAndReleased)
{
    Exec h;
    h.guest(guest_hle_exec_semaphore, guest_hle_exec_semaphore_size);
    h.run();
    const uint32_t sem = h.entry(0), named = h.entry(1);
    // The queue count runs one below the nest count in each group of results: -1 when free, 0 when
    // held once, 4 when held five times. With one task, obtaining again just nests, and the owner
    // is cleared by the last release.
    expect_results(h, {
        {0, 0, "nest after init"}, {1, 0, "owner after init"}, {2, 0xFFFFFFFF, "queue after init"},
        {3, 1, "nest"}, {4, TASK, "owner"}, {5, 0, "queue"},
        {6, 2, "nest, obtained twice"}, {7, TASK, "owner"}, {8, 1, "queue"},
        {9, 1, "AttemptSemaphore"}, {10, 1, "AttemptSemaphoreShared"},
        {11, 5, "nest"}, {12, TASK, "owner"}, {13, 4, "queue"},
        {14, 1, "nest after four releases"}, {15, TASK, "owner"}, {16, 0, "queue"},
        {17, 0, "nest after the last"}, {18, 0, "free"}, {19, 0xFFFFFFFF, "queue"},
        {20, named, "FindSemaphore"}, {21, 0, "FindSemaphore after RemSemaphore"},
    });
    // InitSemaphore: bytes 9-45 cleared, the type and an empty wait queue.
    EXPECT_EQ(h.long_at(sem), 0xAAAAAAAAu);
    // The guest filled the structure with 0xAA beforehand. The node's link pointers before +8 must
    // keep that filling, while the type becomes 15.
    EXPECT_EQ(h.byte_at(sem + 8), 15);
    EXPECT_EQ(h.byte_at(sem + 9), 0);
    EXPECT_EQ(h.long_at(sem + 10), 0u);
    // These three longwords are an empty list whose header is at sem + 16: head to the zero field,
    // the zero, and the last-node pointer back to the header.
    EXPECT_EQ(h.long_at(sem + 16), sem + 20);
    EXPECT_EQ(h.long_at(sem + 20), 0u);
    EXPECT_EQ(h.long_at(sem + 24), sem + 16);
    for (uint32_t a = 28; a < 40; a++) EXPECT_EQ(h.byte_at(sem + a), 0) << a;
    // AddSemaphore kept what its caller set.
    EXPECT_EQ(h.byte_at(named + 8), 15);
    // The priority, like the name below, belongs to the caller; clearing it as InitSemaphore does
    // would lose it.
    EXPECT_EQ(h.byte_at(named + 9), 5);
    EXPECT_EQ(h.string_at(h.long_at(named + 10)), "embercove.sem");
    EXPECT_EQ(h.list(EXEC + 0x214), std::vector<uint32_t>{});
}

// ---------------------------------------------------------------------------
// Supervisor, SuperState, UserState.

TEST(ExecSupervisor, StackSwitching)
{
    Exec h;
    h.guest(guest_hle_exec_super, guest_hle_exec_super_size);
    h.run();
    // Supervisor pushes an 8-byte exception frame: the SR word, the PC longword and the format
    // word 0x0020. From user mode it goes on the system stack, giving 0xC80000 - 8; from
    // supervisor mode it goes on whatever stack is in use, here the user one. SuperState changes
    // the mode but keeps A7, and returns the old supervisor stack pointer, which UserState needs
    // back.
    expect_results(h, {
        {0, 0x3F00, "user stack"},
        {1, 0x2000, "SR inside Supervisor"}, {2, 0xC80000 - 8, "supervisor stack with the frame"},
        {3, 0x0000, "stacked SR: user mode"}, {4, h.entry(0), "stacked PC: after the call"},
        {5, 0x0020, "format word"}, {6, 0x3F00, "user stack inside"},
        {7, 0x3F00, "user stack after RTE"},
        {8, 0xC80000, "SuperState: the old supervisor stack"}, {9, 0x2000, "SR after SuperState"},
        {10, 0x3F00, "the stack goes on"}, {11, 0x3F00, "and is the user stack too"},
        {12, 0, "SuperState in supervisor mode"},
        {13, 0x3F00 - 8, "Supervisor from supervisor mode: the frame on the stack in use"},
        {14, 0x2000, "still supervisor"},
        {15, 0x3F00, "UserState: the user stack"},
        {16, 0xC80000 - 8, "the supervisor stack is the old one again"},
    });
    EXPECT_EQ(h.m->cpu.sr & 0x2000, 0);
    // Back in user mode A7 is the user stack and other_sp the supervisor stack, the reverse of the
    // state in which Exec starts the CPU.
    EXPECT_EQ(h.m->cpu.a[7], 0x3F00u);
    EXPECT_EQ(h.m->cpu.other_sp, 0xC80000u);
}

// ---------------------------------------------------------------------------
// RawDoFmt.

std::vector<uint8_t> w16(uint16_t v)
{
    // High byte first, as the 68000 reads it from memory.
    return {(uint8_t)(v >> 8), (uint8_t)v};
}

std::vector<uint8_t> w32(uint32_t v)
{
    return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

// Joins argument blocks without padding, as RawDoFmt reads them: a word takes two bytes and a
// longword four. The row with w32, w32 and w16 therefore has 10 bytes of data, and D0 must end up
// 10 past its start.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t STR_ABCDEF = DATA + 0x100;
constexpr uint32_t STR_AB = DATA + 0x110;
constexpr uint32_t STR_ABC = DATA + 0x120;
// %b takes the address divided by 4, so the string must start on a multiple of 4: 0xC40200 is
// passed as 0x310080.
constexpr uint32_t BSTR_HELLO = DATA + 0x200;  // BCPL "hello", longword-aligned

// expected is the text without the closing NUL, which the test accounts for separately. The size
// of data also fixes where the returned next-data pointer must be.
struct FmtRow {
    const char *format;
    std::vector<uint8_t> data;
    std::string expected;
};

TEST(ExecFmt, FormatsWidthsPaddingAndTheOutputRoutine)
{
    // In "%l%%d" the l is dropped, "%l%" gives one percent sign and the rest is a plain %d. Zero
    // padding goes between the sign and the digits, and has no effect on strings or when the field
    // is left-aligned.
    const std::vector<FmtRow> rows = {
        {"hello", {}, "hello"},
        {"", {}, ""},
        {"%d", w16(0xFFD6), "-42"},
        {"%d", w16(0x8000), "-32768"},
        {"%ld", w32((uint32_t)-123456), "-123456"},
        {"%ld", w32(0x80000000), "-2147483648"},
        {"%u", w16(0xFFFF), "65535"},
        {"%lu", w32(0xFFFFFFFF), "4294967295"},
        {"%x", w16(0xBEEF), "beef"},
        {"%X", w16(0xBEEF), "BEEF"},
        {"%x", w16(0), "0"},
        {"%lx", w32(0xDEADBEEF), "deadbeef"},
        {"%lX", w32(0x00C0FFEE), "C0FFEE"},
        {"%c", w16(0x0041), "A"},
        {"%lc", w32(0x00000042), "B"},
        {"%s", w32(STR_ABCDEF), "abcdef"},
        {"%ls", w32(STR_ABCDEF), "abcdef"},
        {"%.3s", w32(STR_ABCDEF), "abc"},
        {"%b", w32(BSTR_HELLO >> 2), "hello"},
        {"%.2b", w32(BSTR_HELLO >> 2), "he"},
        {"100%%", {}, "100%"},
        {"%l%%d", w16(7), "%7"},
        {"%5ld", w32(42), "   42"},
        {"%3d", w16(12345), "12345"},
        {"%5d", w16(0xFFD6), "  -42"},
        {"%05d", w16(0xFFD6), "-0042"},
        {"%04x", w16(0x2A), "002a"},
        {"%-5d|", w16(0xFFD6), "-42  |"},
        {"%-05d|", w16(7), "7    |"},
        {"%-3c|", w16('x'), "x  |"},
        {"%-4s|", w32(STR_AB), "ab  |"},
        {"%6s", w32(STR_ABC), "   abc"},
        {"%06s", w32(STR_ABC), "   abc"},
        {"%8.3s|", w32(STR_ABCDEF), "     abc|"},
        {"%-8.3s|", w32(STR_ABCDEF), "abc     |"},
        {"%7b", w32(BSTR_HELLO >> 2), "  hello"},
        {"%5ld|%-4s|%04x", w32(42) + w32(STR_AB) + w16(0x1F), "   42|ab  |001f"},
        {"%d %ld %s %c!", w16(1) + w32(2) + w32(STR_AB) + w16('z'), "1 2 ab z!"},
        {"%2000s", w32(STR_ABC), std::string(1023, ' ')},  // only 1023 characters are kept
    };
    Exec h;
    h.guest(guest_hle_exec_fmt, guest_hle_exec_fmt_size);
    h.text(STR_ABCDEF, "abcdef");
    h.text(STR_AB, "ab");
    h.text(STR_ABC, "abc");
    // A BCPL string starts with its length byte and has no terminator.
    h.put8(BSTR_HELLO, 5);
    for (int i = 0; i < 5; i++) h.put8(BSTR_HELLO + 1 + i, (uint8_t)"hello"[i]);
    std::vector<uint32_t> datas, outs;
    uint32_t calls = 0;
    // The strides must hold the largest item: formats and arguments get 64 bytes each, outputs
    // 0x500 bytes, enough for 1023 characters, the NUL and the guard bytes behind it.
    for (size_t i = 0; i < rows.size(); i++) {
        uint32_t format = DATA + 0x1000 + 0x40 * (uint32_t)i;
        uint32_t data = DATA + 0x2000 + 0x40 * (uint32_t)i;
        uint32_t out = DATA + 0x4000 + 0x500 * (uint32_t)i;
        h.text(format, rows[i].format);
        for (size_t k = 0; k < rows[i].data.size(); k++) h.put8(data + (uint32_t)k, rows[i].data[k]);
        // The filling exposes any byte put out after the NUL, which is checked below.
        for (uint32_t k = 0; k < 0x500; k++) h.put8(out + k, 0xEE);
        // One 20-byte row for each format. The host fills in the first three longwords, and the
        // guest writes the D0 and A3 it got back into the last two.
        uint32_t row = 0x4000 + 20 * (uint32_t)i;
        h.put32(row, format);
        h.put32(row + 4, data);
        h.put32(row + 8, out);
        datas.push_back(data);
        outs.push_back(out);
        // The output routine is called once for each character and once more for the NUL.
        calls += (uint32_t)rows[i].expected.size() + 1;
    }
    // A zero format pointer ends the guest's table, so it has to be written after the last row.
    h.put32(0x4000 + 20 * (uint32_t)rows.size(), 0);
    // Needs more frames than the default, as each character is a separate call into 68000 code.
    h.run(40);
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].format);
        uint32_t row = 0x4000 + 20 * (uint32_t)i;
        EXPECT_EQ(h.string_at(outs[i]), rows[i].expected);
        // The NUL went out too, and nothing after it.
        uint32_t end = outs[i] + (uint32_t)rows[i].expected.size();
        EXPECT_EQ(h.byte_at(end), 0);
        EXPECT_EQ(h.byte_at(end + 1), 0xEE);
        EXPECT_EQ(h.long_at(row + 12), datas[i] + (uint32_t)rows[i].data.size()) << "D0: the next data";
        EXPECT_EQ(h.long_at(row + 16), outs[i]) << "A3 as the caller had it";
    }
    EXPECT_EQ(h.long_at(0x3800), calls);
    EXPECT_EQ(h.mh_free(), TOTAL);  // every text block was freed
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
}

TEST(ExecFmt, OutputRoutineMayFormatAgain)
{
    Exec h;
    h.guest(guest_hle_exec_lib, guest_hle_exec_lib_size);
    // The output routine, entry 3 of this guest, makes a RawDoFmt call of its own with the format
    // and data placed at these fixed addresses, and its text lands at 0x3A00. The outer call must
    // keep its own position, text block and registers meanwhile.
    h.text(0x3900, "in%d");
    h.put16(0x3980, 7);
    h.text(DATA, "a*b");
    h.m->cpu.a[0] = DATA;
    h.m->cpu.a[1] = DATA + 0x40;
    h.m->cpu.a[2] = h.entry(3);
    h.m->cpu.a[3] = DATA + 0x100;
    ASSERT_TRUE(h.call(522)) << h.m->fatal_msg;
    EXPECT_EQ(h.string_at(DATA + 0x100), "a*b");
    EXPECT_EQ(h.string_at(0x3A00), "in7");
    EXPECT_EQ(h.long_at(SEEN + 20), 0x3982u);  // the inner call's next data
    EXPECT_EQ(h.m->cpu.d[0], DATA + 0x40);
    EXPECT_EQ(h.m->cpu.a[3], DATA + 0x100);
    // Both calls must have given up their continuation frames and their text blocks. One left over
    // for each nested call would go unnoticed until the memory or the frames ran out.
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    EXPECT_EQ(h.mh_free(), TOTAL);
}

TEST(ExecFmt, HostFormatterGivesTheBlockLengthAndNextData)
{
    Exec h;
    h.text(DATA, "%d-%s");
    h.put16(DATA + 0x40, 12);
    h.put32(DATA + 0x42, h.text(DATA + 0x80, "xy"));
    uint32_t length = 0, next = 0;
    uint32_t block = hle_fmt(h.m, DATA, DATA + 0x40, &length, &next);
    EXPECT_EQ(block, FIRST_FREE);
    EXPECT_EQ(h.string_at(block), "12-xy");
    // The length counts the NUL: five characters and one. The next data is 2 bytes for the word
    // and 4 for the string pointer beyond DATA + 0x40.
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(next, DATA + 0x46);
    // Unlike a RawDoFmt call, hle_fmt leaves the block allocated for its caller to free; 6 bytes
    // round up to 8.
    EXPECT_EQ(h.mh_free(), TOTAL - 8);
}

// ---------------------------------------------------------------------------
// Device I/O.

TEST(ExecIo, WaitIOParksUntilTheReply)
{
    Exec h;
    h.guest(guest_hle_exec_waitio, guest_hle_exec_waitio_size);
    h.run();
    const uint32_t io = h.entry(0);
    // io_Error is a signed byte that WaitIO extends to all of D0: 0xFD comes back as 0xFFFFFFFD,
    // which is -3. WaitIO also takes the request off the reply port, so the port is empty without
    // a GetMsg.
    expect_results(h, {
        {0, 0, "CheckIO while pending"}, {1, 0xFFFFFFFD, "WaitIO: io_Error"}, {2, 2, "server runs"},
        {3, io, "CheckIO once replied"}, {4, 0, "the reply port is empty"},
        {5, 0xFFFFFFFB, "WaitIO on a replied request"},
    });
    EXPECT_EQ(h.m->hle.wait_io, 0u);
}

TEST(ExecIo, WaitIOWaitsForTheReplyNotJustTheSignal)
{
    Exec h;
    const uint32_t port = DATA, io = DATA + 0x100, other = DATA + 0x200;
    h.put8(port + 15, 31);
    h.put32(port + 16, TASK);
    hle_new_list(h.m, port + 20, 5);
    h.put32(TASK + TC_SIGALLOC_, 0x8000FFFF);
    // In an IORequest, +8 is the type, +14 the reply port, +20 the device, +24 the unit, +30 the
    // flags and +31 the error.
    h.put32(io + 14, port);
    h.put8(io + 8, 5);
    h.m->cpu.a[1] = io;
    EXPECT_FALSE(h.call(474));
    EXPECT_EQ(h.m->hle.wait_io, io);
    // Another message on the reply port signals the task: still waiting.
    h.put8(other + 8, 5);
    hle_put_msg(h.m, port, other);
    EXPECT_EQ(hle_dispatch(h.m), 1);
    // Dispatched twice because the first pass may do no more than use up the signal; the second
    // shows that the request is still being waited for.
    EXPECT_EQ(hle_dispatch(h.m), 1);
    // The reply ends it and takes the request off the port.
    h.put8(io + 31, 0x14);
    hle_reply_msg(h.m, io);
    EXPECT_EQ(h.byte_at(io + 8), 7);
    EXPECT_EQ(hle_dispatch(h.m), 0);
    EXPECT_EQ(h.m->cpu.pc, RET);
    EXPECT_EQ(h.m->cpu.d[0], 0x14u);
    // Just the awaited request is taken off the port. The unrelated message stays for whoever
    // reads the port next.
    EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{other});
    EXPECT_EQ(h.m->hle.wait_io, 0u);
}

TEST(ExecIo, QuickRequestsAreNeverLookedForOnThePort)
{
    Exec h;
    const uint32_t port = DATA, io = DATA + 0x100;
    hle_new_list(h.m, port + 20, 5);
    h.put32(io + 14, port);
    h.put8(io + 8, 7);
    h.put8(io + 30, 1);  // IOF_QUICK
    h.put8(io + 31, 0xFF);
    // Linked on purpose although a quick request would not be: if WaitIO tried to remove it, the
    // list check below would find it gone.
    hle_add_tail(h.m, port + 20, io);  // on the port all the same
    h.m->cpu.a[1] = io;
    ASSERT_TRUE(h.call(474));
    EXPECT_EQ(h.m->cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{io});
    // CheckIO: IOF_QUICK, NT_REPLYMSG, or neither.
    const struct {
        // The three pairs show that either sign of completion is enough for CheckIO, which returns
        // the request's address when done and 0 otherwise. A1 still holds the request from the
        // WaitIO call.
        uint8_t type, flags;
        bool done;
    } checks[] = {{5, 1, true}, {7, 0, true}, {5, 0, false}};
    for (const auto &c : checks) {
        h.put8(io + 8, c.type);
        h.put8(io + 30, c.flags);
        ASSERT_TRUE(h.call(468));
        EXPECT_EQ(h.m->cpu.d[0], c.done ? io : 0u) << (int)c.type << " " << (int)c.flags;
    }
    // AbortIO of a request no device holds: D0 = 0, nothing changes.
    h.put32(io + 20, 0xC07444);
    // A nonzero start value, so that the 0 afterwards must have been set by AbortIO.
    h.m->cpu.d[0] = 0x1234;
    ASSERT_TRUE(h.call(480));
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{io});
    // CloseDevice does nothing.
    ASSERT_TRUE(h.call(450));
}

struct DeviceRow {
    const char *name;
    uint32_t unit;
    uint32_t base;
    uint32_t io_unit;
};

TEST(ExecIo, OpenDeviceFillsTheRequest)
{
    // Each trackdisk unit has a structure of its own, whose address goes into io_Unit, whereas
    // timer.device stores the unit number itself, so unit 4 reads back as 4.
    const DeviceRow rows[] = {
        {"trackdisk.device", 0, 0xC02A24, 0xC02A80}, {"trackdisk.device", 1, 0xC02A24, 0xC02AC0},
        {"trackdisk.device", 2, 0xC02A24, 0xC02B80}, {"trackdisk.device", 3, 0xC02A24, 0xC02BC0},
        {"input.device", 0, 0xC02E24, 0},
        {"timer.device", 0, 0xC07444, 0}, {"timer.device", 4, 0xC07444, 4},
        {"keyboard.device", 0, 0xC07624, 0},
    };
    for (const DeviceRow &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " " << row.unit);
        Exec h;
        h.m->paula.mouse_x = 0x1234;
        h.m->paula.mouse_y = 0x56;
        h.m->paula.mouse_left = 1;
        const uint32_t io = DATA + 0x100;
        // Junk in the unit and error fields, so that the values expected afterwards, zeros
        // included, must have been written by OpenDevice.
        h.put32(io + 24, 0x55555555);
        h.put8(io + 31, 0x55);
        h.m->cpu.a[0] = h.text(DATA, row.name);
        h.m->cpu.d[0] = row.unit;
        h.m->cpu.a[1] = io;
        uint16_t opened = h.word_at(row.base + 32);
        ASSERT_TRUE(h.call(444)) << h.m->fatal_msg;
        EXPECT_EQ(h.m->cpu.d[0], 0u);
        EXPECT_EQ(h.long_at(io + 20), row.base);
        EXPECT_EQ(h.long_at(io + 24), row.io_unit);
        EXPECT_EQ(h.byte_at(io + 31), 0);
        EXPECT_EQ(h.word_at(row.base + 32), opened + 1);
        // Opening input.device records the mouse state as the starting point for later movement,
        // just the low byte of each counter, so 0x1234 becomes 0x34. Opening another device must
        // leave that record at zero.
        bool input = row.base == 0xC02E24;
        EXPECT_EQ(h.m->hle.input.input_open, input ? 1u : 0u);
        EXPECT_EQ(h.m->hle.input.last_x, input ? 0x34 : 0);
        EXPECT_EQ(h.m->hle.input.last_y, input ? 0x56 : 0);
        EXPECT_EQ(h.m->hle.input.last_left, input ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Libraries and resources.

struct OpenRow {
    const char *name;
    uint32_t version;
    uint32_t lvo;  // 552 OpenLibrary, 408 OldOpenLibrary
    // Selects the built-in dos.library. With it false the same name is treated as unknown and ends
    // up as a stub library, which the next test uses.
    bool dos_up;
    uint32_t base;  // 0: refused
    uint32_t library;
};

TEST(ExecLibrary, BuiltinLibrariesOpenWithoutACall)
{
    // The pairs 39 and 40 sit on either side of the version limit. The comparison is unsigned:
    // 0xFFFFFFFF is a very high version and is refused, not a -1 that anything would satisfy.
    const OpenRow rows[] = {
        {"exec.library", 0, 552, false, EXEC, EXEC},
        {"exec.library", 39, 552, false, EXEC, EXEC},
        {"exec.library", 40, 552, false, 0, EXEC},
        {"graphics.library", 39, 552, false, GFX, GFX},
        {"graphics.library", 40, 552, false, 0, GFX},
        {"graphics.library", 0xFFFFFFFF, 552, false, 0, GFX},
        {"graphics.library", 40, 408, false, GFX, GFX},  // OldOpenLibrary asks for version 0
        {"utility.library", 39, 552, false, 0xC06D28, 0xC06D28},
        {"intuition.library", 36, 552, false, 0xC05B3C, 0xC05B3C},
        {"expansion.library", 0, 552, false, 0xC034A4, 0xC034A4},
        {"layers.library", 33, 552, false, 0xC068D8, 0xC068D8},
        {"dos.library", 36, 552, true, 0xC06414, 0xC06414},
    };
    for (const OpenRow &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " " << row.version << " " << row.lvo);
        Exec h;
        h.m->hle.dos.dos_up = row.dos_up;
        uint16_t opened = h.word_at(row.library + 32);
        h.m->cpu.a[1] = h.text(DATA, row.name);
        h.m->cpu.d[0] = row.version;
        ASSERT_TRUE(h.call(row.lvo)) << h.m->fatal_msg;
        EXPECT_EQ(h.m->cpu.d[0], row.base);
        // A refused open must not raise the count, or the library would look in use with no one to
        // close it.
        EXPECT_EQ(h.word_at(row.library + 32), opened + (row.base ? 1 : 0));
        EXPECT_EQ(h.m->cpu.a[6], EXEC);
        EXPECT_TRUE(log_lines.empty());
    }
}

TEST(ExecLibrary, UnknownLibrariesBecomeStubLibraries)
{
    Exec h;
    h.m->cpu.a[1] = h.text(DATA, "dos.library");
    h.m->cpu.d[0] = 0;
    ASSERT_TRUE(h.call(552));
    // 4190 bytes: 4092 of jump table, the Library, 64 for the name.
    const uint32_t base = FIRST_FREE + 4092;
    EXPECT_EQ(h.m->cpu.d[0], base);
    EXPECT_EQ(h.byte_at(base + 8), 9);
    EXPECT_EQ(h.long_at(base + 10), base + 34);
    EXPECT_EQ(h.string_at(base + 34), "dos.library");
    EXPECT_EQ(h.word_at(base + 16), 4092u);
    EXPECT_EQ(h.word_at(base + 18), 34u);
    EXPECT_EQ(h.word_at(base + 32), 1u);
    // The stub's id forms the upper digits of each target: library 9, offset 30 gives 0xF0901E.
    // The three offsets are the first slot, one in the middle and the last.
    for (uint32_t n : {6u, 30u, 4092u}) {
        EXPECT_EQ(h.word_at(base - n), 0x4EF9u) << n;
        EXPECT_EQ(h.long_at(base - n + 2), 0xF09000 + n) << n;
    }
    EXPECT_NE(h.word_at(base - 4098), 0x4EF9u);
    // One stub library exists on a freshly built machine, so this is the second and has index 1.
    EXPECT_EQ(h.m->hle.stub_count, 2u);
    EXPECT_EQ(h.m->hle.stub_libs[1], base);
    std::vector<uint32_t> libs = h.list(EXEC + 0x17A);
    ASSERT_FALSE(libs.empty());
    EXPECT_EQ(libs.back(), base);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_EQ(log_lines[0], "OpenLibrary(\"dos.library\"): not emulated; stub library 9, every call is fatal");

    // Opened again: the same stub, whatever the version; no new line.
    h.m->cpu.a[1] = DATA;
    h.m->cpu.d[0] = 99;
    ASSERT_TRUE(h.call(552));
    EXPECT_EQ(h.m->cpu.d[0], base);
    EXPECT_EQ(h.word_at(base + 32), 2u);
    EXPECT_EQ(log_lines.size(), 1u);

    // Another name: the next id.
    h.m->cpu.a[1] = h.text(DATA + 0x40, "mathffp.library");
    ASSERT_TRUE(h.call(408));
    // The next block starts 4192 bytes on, since 4190 rounds up to a multiple of 8.
    EXPECT_EQ(h.m->cpu.d[0], base + 4192);
    EXPECT_EQ(log_lines.back(), "OpenLibrary(\"mathffp.library\"): not emulated; stub library 10, every call is fatal");

    // A call through the stub stops the machine and names it.
    h.m->cpu.a[6] = base;
    h.m->cpu.a[7] -= 4;
    h.put32(h.m->cpu.a[7], RET);
    // Enters through the jump table in memory and not at the trap address, so the JMP written into
    // the slot is executed as well. The message takes the caller's address from the return address
    // pushed above.
    h.m->cpu.pc = base - 30;
    EXPECT_FALSE(h.finish());
    EXPECT_STREQ(h.m->fatal_msg, "dos.library LVO -30 (0x01E) is not implemented, called from 0x004FF0");
}

TEST(ExecLibrary, LibraryOnLibListOpensThroughItsOpenVector)
{
    Exec h;
    h.guest(guest_hle_exec_lib, guest_hle_exec_lib_size);
    const uint32_t base = DATA + 0x1000;
    // Open is the first vector, at base - 6: a JMP opcode and then the target at base - 4. No
    // other slot is filled in.
    h.put16(base - 6, 0x4EF9);
    h.put32(base - 4, h.entry(0));
    h.put8(base + 8, 9);
    h.put32(base + 10, h.text(DATA + 0x1100, "mine.library"));
    h.put16(base + 20, 3);
    // Linked onto LibList by hand, which is how a library that a guest adds itself would be found.
    // It is not one of the built-in ones, so OpenLibrary has to call its Open.
    hle_add_tail(h.m, EXEC + 0x17A, base);
    h.m->cpu.a[1] = h.text(DATA, "mine.library");
    h.m->cpu.d[0] = 2;
    ASSERT_TRUE(h.call(552)) << h.m->fatal_msg;
    EXPECT_EQ(h.m->cpu.d[0], base);
    EXPECT_EQ(h.long_at(SEEN), 2u);         // Open got the version
    EXPECT_EQ(h.long_at(SEEN + 4), base);   // and A6 = the library
    EXPECT_EQ(h.m->cpu.a[6], EXEC);         // the caller's A6 again
    EXPECT_EQ(h.word_at(base + 32), 1u);
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    // A version the library does not have: no Open call.
    h.put32(SEEN, 0);
    // Asks for version 4 of a library that says 3. SEEN was cleared, so a stray Open call would
    // show up there.
    h.m->cpu.a[1] = DATA;
    h.m->cpu.d[0] = 4;
    ASSERT_TRUE(h.call(552));
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    EXPECT_EQ(h.long_at(SEEN), 0u);
    EXPECT_EQ(h.word_at(base + 32), 1u);
    // CloseLibrary counts it down; CloseLibrary(0) is allowed.
    h.m->cpu.a[1] = base;
    // The slot for Close at base - 12 was never filled in, so the count has to be lowered by
    // CloseLibrary itself.
    ASSERT_TRUE(h.call(414));
    EXPECT_EQ(h.word_at(base + 32), 0u);
    h.m->cpu.a[1] = 0;
    ASSERT_TRUE(h.call(414));
}

// A library file's first hunk as LoadSeg leaves it: the segment block at
// SEG (size, next segment), the hunk's data at SEG + 8.
constexpr uint32_t SEG = DATA + 0x8000;
constexpr uint32_t SEG_DATA = SEG + 8;
// A segment list is a BCPL pointer to the next-segment field, not to the start of the block:
// 0xC48004 / 4 = 0x312001.
constexpr uint32_t SEGLIST = (SEG + 4) >> 2;
// The search for the ROMTag is bounded by the size stored in the segment block, 8 + 0x200, so the
// block's first longword must agree with this.
constexpr uint32_t SEG_LENGTH = 0x200;

// The tests fill this in by position, as in {false, 0x80, false, 0xE0}, so the order of the fields
// matters and a new one belongs at the end.
struct LibImage {
    bool relative = false;   // vector table of 16-bit offsets
    uint8_t flags = 0x80;    // RTF_AUTOINIT
    bool tag_cut = false;    // the only ROMTag does not fit before the hunk's end
    // In an InitStruct command the top two bits choose the destination form, the next two the
    // size, and the low four the count less one. 0xE0 means a 24-bit offset, bytes, once; 0x30 has
    // the invalid size 3.
    uint8_t first_command = 0xE0;
    uint32_t data_size = 0x30;
    int routine = 1;         // the lib guest's entry: 1 init_ok, 2 init_fail, 0 none
};

// The ROMTag at +0x10 (after a 0x4AFC word that is no ROMTag), the auto-init
// table at +0x40, the vectors at +0x60, InitStruct's table at +0x80, the
// names at +0x100 and +0x120, and for the offset form an Open routine of its
// own at +0x1C0.
void build_library(Exec &h, const LibImage &img)
{
    const uint32_t d = SEG_DATA;
    h.put32(SEG, 8 + SEG_LENGTH);
    h.put32(SEG + 4, 0);
    // A decoy: the magic word is there but the longword after it is not its own address, so the
    // search must go on to the real tag.
    h.put16(d, 0x4AFC);
    h.put32(d + 2, 0);
    // A ROMTag is 26 bytes long, so one that starts 24 bytes before the end has its last two bytes
    // outside the hunk.
    const uint32_t tag = img.tag_cut ? d + SEG_LENGTH - 24 : d + 0x10;
    h.put16(tag, 0x4AFC);
    // A tag counts as real only when this field points back at the tag itself.
    h.put32(tag + 2, tag);
    h.put32(tag + 6, tag + 26);
    h.put8(tag + 10, img.flags);
    h.put8(tag + 11, 7);   // rt_Version
    h.put8(tag + 12, 9);   // rt_Type
    h.put32(tag + 14, h.text(d + 0x100, "test.library"));
    h.put32(tag + 18, h.text(d + 0x120, "test 7.1"));
    h.put32(tag + 22, d + 0x40);
    // The auto-init table: size of the data part, vector table, InitStruct table and init routine,
    // where 0 means that there is none.
    h.put32(d + 0x40, img.data_size);
    h.put32(d + 0x44, d + 0x60);
    h.put32(d + 0x48, d + 0x80);
    h.put32(d + 0x4C, img.routine ? h.entry(img.routine) : 0);
    if (img.relative) {
        // The leading 0xFFFF selects the offset form and the last one ends it. Offsets count from
        // the table itself: 0x60 + 0x160 = 0x1C0 is the Open routine below, and the other two are
        // just addresses to be checked.
        const uint16_t words[] = {0xFFFF, 0x160, 0x168, 0x170, 0xFFFF};
        for (int i = 0; i < 5; i++) h.put16(d + 0x60 + 2 * i, words[i]);
        h.words(d + 0x1C0, {0x200E, 0x526E, 0x0020, 0x4E75});  // move.l a6,d0; addq.w #1,32(a6); rts
    } else {
        // Absolute targets up to the closing -1. Only the first, the guest's Open, is called; the
        // others just have to turn up in the jump table.
        const uint32_t longs[] = {h.entry(0), 0xF0F438, 0x12344, 0xFFFFFFFF};
        for (int i = 0; i < 4; i++) h.put32(d + 0x60 + 4 * i, longs[i]);
    }
    // base+8 := 9 (24-bit offset); base+14 := 6 (8-bit offset); base+0x22 :=
    // 0x1234; then two longs; then 0x7E four times.
    const uint8_t commands[] = {img.first_command, 0x00, 0x00, 0x08, 0x09, 0x00, 0xA0, 0x0E, 0x06, 0x00,
                                0x90, 0x22, 0x12, 0x34, 0x01, 0x00, 0xAA, 0xBB, 0xCC, 0xDD,
                                0x11, 0x22, 0x33, 0x44, 0x63, 0x7E, 0x00};
    for (uint32_t i = 0; i < sizeof commands; i++) h.put8(d + 0x80 + i, commands[i]);
}

// OpenLibrary("test.library", version) after LoadSeg brought in the segment.
bool open_loaded(Exec &h, uint32_t version)
{
    h.m->cpu.a[1] = h.text(DATA, "test.library");
    h.m->cpu.d[0] = version;
    // host() leaves A6 alone, unlike call(), so ExecBase is set here; the test later expects it
    // back unchanged.
    h.m->cpu.a[6] = EXEC;
    return h.host([&] { return hle_exec_open_loaded(h.m, SEGLIST); });
}

TEST(ExecLibrary, LoadedLibraryIsBuiltFromItsRomTag)
{
    struct Case {
        const char *what;
        LibImage img;
        uint32_t version;
        bool opened;  // Open was called and D0 is the base
    };
    const Case cases[] = {
        {"absolute vectors", {}, 5, true},
        {"offset vectors", {true}, 5, true},
        {"no init routine", {false, 0x80, false, 0xE0, 0x30, 0}, 5, true},
        {"a version the library does not have", {}, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Exec h;
        h.guest(guest_hle_exec_lib, guest_hle_exec_lib_size);
        build_library(h, c.img);
        ASSERT_TRUE(open_loaded(h, c.version)) << h.m->fatal_msg;
        // 3 vectors and 0x30 bytes: 66 bytes, 72 taken.
        const uint32_t base = FIRST_FREE + 18;
        // The base is 18 bytes into the block, behind three 6-byte slots. When version 8 is asked
        // of version 7, D0 is 0, but the library has been built by then and stays in memory and on
        // LibList, which the checks below apply to that case too.
        EXPECT_EQ(h.m->cpu.d[0], c.opened ? base : 0u);
        EXPECT_EQ(h.m->cpu.a[6], EXEC);
        EXPECT_EQ(h.mh_free(), TOTAL - 72);
        const uint32_t d = SEG_DATA;
        const uint32_t targets[3] = {c.img.relative ? d + 0x1C0 : h.entry(0), c.img.relative ? d + 0x1C8 : 0xF0F438,
                                     c.img.relative ? d + 0x1D0 : 0x12344};
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(h.word_at(base - 6 * (k + 1)), 0x4EF9u) << k;
            EXPECT_EQ(h.long_at(base - 6 * (k + 1) + 2), targets[k]) << k;
        }
        // InitStruct, then the ROMTag's values where it left zeros.
        EXPECT_EQ(h.byte_at(base + 8), 9);
        // Name, sizes, version and id string come from the ROMTag because the InitStruct table
        // left them at zero. The priority 6 at +14 comes from the table and must survive this
        // step.
        EXPECT_EQ(h.long_at(base + 10), d + 0x100);
        EXPECT_EQ(h.byte_at(base + 14), 6);
        EXPECT_EQ(h.word_at(base + 16), 18u);
        EXPECT_EQ(h.word_at(base + 18), 0x30u);
        EXPECT_EQ(h.word_at(base + 20), 7u);
        EXPECT_EQ(h.long_at(base + 24), d + 0x120);
        EXPECT_EQ(h.word_at(base + 0x22), 0x1234u);
        EXPECT_EQ(h.long_at(base + 0x24), 0xAABBCCDDu);
        EXPECT_EQ(h.long_at(base + 0x28), 0x11223344u);
        EXPECT_EQ(h.long_at(base + 0x2C), 0x7E7E7E7Eu);
        EXPECT_EQ(h.word_at(base + 32), c.opened ? 1u : 0u);
        // The init routine got the base, the segment list and ExecBase.
        if (c.img.routine) {
            EXPECT_EQ(h.long_at(SEEN + 8), base);
            EXPECT_EQ(h.long_at(SEEN + 12), SEGLIST);
            EXPECT_EQ(h.long_at(SEEN + 16), EXEC);
        }
        // The Open vector of the guest got the version and the base.
        if (c.opened && !c.img.relative) {
            EXPECT_EQ(h.long_at(SEEN), c.version);
            EXPECT_EQ(h.long_at(SEEN + 4), base);
        }
        std::vector<uint32_t> libs = h.list(EXEC + 0x17A);
        ASSERT_FALSE(libs.empty());
        EXPECT_EQ(libs.back(), base);
        ASSERT_EQ(log_lines.size(), 1u);
        EXPECT_EQ(log_lines[0], "OpenLibrary(\"test.library\"): loaded from LIBS:, version 7");
        EXPECT_EQ(h.m->hle.frame_depth, 0u);
    }
}

TEST(ExecLibrary, ResourcesAndResidents)
{
    Exec h;
    const struct {
        const char *name;
        uint32_t resource;
    } rows[] = {{"potgo.resource", 0xC07014}, {"ciaa.resource", 0xC07098}, {"ciab.resource", 0xC07158},
                {"disk.resource", 0xC07824}};
    for (const auto &row : rows) {
        h.m->cpu.a[1] = h.text(DATA, row.name);
        ASSERT_TRUE(h.call(498));
        EXPECT_EQ(h.m->cpu.d[0], row.resource) << row.name;
    }
    h.m->cpu.a[1] = h.text(DATA, "dos.library");
    ASSERT_TRUE(h.call(96));
    EXPECT_EQ(h.m->cpu.d[0], 0xC03700u);
}

// ---------------------------------------------------------------------------
// Interrupts and processor state.

TEST(ExecInterrupts, DisableEnableForbidPermit)
{
    Exec h;
    // 0xC020 sets the master bit 0x4000 and the vertical blank bit 0x0020. The second is there to
    // show that Disable touches only the master bit.
    custom_write(h.m, INTENA, 0xC020, 0);
    struct Step {
        uint32_t lvo;
        int8_t id_nest, td_nest;
        bool master;
    };
    // Both counts start at -1. Two Disable calls give 0 and 1, so the first Enable, back to 0,
    // must leave interrupts off and the second turns them on. Forbid and Permit move their own
    // count and leave the master bit as it is.
    const Step steps[] = {
        {120, 0, -1, false}, {120, 1, -1, false}, {126, 0, -1, false}, {126, -1, -1, true},
        {132, -1, 0, true}, {132, -1, 1, true}, {138, -1, 0, true}, {138, -1, -1, true},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(h.call(s.lvo));
        EXPECT_EQ((int8_t)h.byte_at(EXEC + 0x126), s.id_nest) << s.lvo;
        EXPECT_EQ((int8_t)h.byte_at(EXEC + 0x127), s.td_nest) << s.lvo;
        EXPECT_EQ((h.m->paula.intena & 0x4000) != 0, s.master) << s.lvo;
        EXPECT_EQ(h.m->paula.intena & 0x0020, 0x0020) << s.lvo;
    }
}

TEST(ExecInterrupts, SetIntVectorAndServers)
{
    Exec h;
    const uint32_t node = DATA, other = DATA + 0x40;
    h.put8(node + 8, 2);
    h.put32(node + 14, 0x1111);
    h.put32(node + 18, 0x2222);
    // Only the low four bits of the number count, so 0x16 is interrupt 6.
    h.m->cpu.d[0] = 0x16;  // 6: BLIT
    h.m->cpu.a[1] = node;
    ASSERT_TRUE(h.call(162));
    EXPECT_EQ(h.m->cpu.d[0], 0u);
    // The vector table starts at 0x54 with 12 bytes for each interrupt: data, code and node.
    const uint32_t iv = EXEC + 0x54 + 12 * 6;
    EXPECT_EQ(h.long_at(iv), 0x1111u);
    EXPECT_EQ(h.long_at(iv + 4), 0x2222u);
    EXPECT_EQ(h.long_at(iv + 8), node);
    h.m->cpu.d[0] = 6, h.m->cpu.a[1] = 0;
    ASSERT_TRUE(h.call(162));
    // Returns the node that was installed before. With no new node all three fields are cleared,
    // so no stale code address is left to be called.
    EXPECT_EQ(h.m->cpu.d[0], node);
    EXPECT_EQ(h.long_at(iv), 0u);
    EXPECT_EQ(h.long_at(iv + 4), 0u);
    EXPECT_EQ(h.long_at(iv + 8), 0u);

    // COPER's chain is empty: adding enables the interrupt, removing the
    // last server disables it.
    h.m->cpu.d[0] = 4, h.m->cpu.a[1] = node;
    ASSERT_TRUE(h.call(168));
    EXPECT_EQ(h.list(0xC02B10), std::vector<uint32_t>{node});
    EXPECT_EQ(h.m->paula.intena, 0x0010);
    h.put8(other + 8, 2);
    h.put8(other + 9, 5);
    h.m->cpu.d[0] = 4, h.m->cpu.a[1] = other;
    ASSERT_TRUE(h.call(168));
    // Priority 5 goes ahead of the node added first, which has priority 0.
    EXPECT_EQ(h.list(0xC02B10), (std::vector<uint32_t>{other, node}));
    h.m->cpu.d[0] = 4, h.m->cpu.a[1] = node;
    ASSERT_TRUE(h.call(174));
    // One server is left, so the interrupt must stay enabled; disabling it on each removal would
    // silence the remaining one.
    EXPECT_EQ(h.m->paula.intena, 0x0010);
    h.m->cpu.d[0] = 4, h.m->cpu.a[1] = other;
    ASSERT_TRUE(h.call(174));
    EXPECT_EQ(h.m->paula.intena, 0x0000);
    EXPECT_EQ(h.list(0xC02B10), std::vector<uint32_t>{});
}

TEST(ExecInterrupts, CauseQueuesOnce)
{
    Exec h;
    const uint32_t node = DATA;
    h.put8(node + 8, 2);
    // The second Cause finds the type already set to 11, which marks a node as queued, and adds
    // nothing. Queuing it twice would run its code twice and use up another of the 16 places.
    for (int i = 0; i < 2; i++) {
        h.m->cpu.a[1] = node;
        ASSERT_TRUE(h.call(180));
        EXPECT_EQ(h.m->hle.soft_count, 1u);
        EXPECT_EQ(h.m->hle.soft_pending[0], node);
        EXPECT_EQ(h.byte_at(node + 8), 11);
        EXPECT_EQ(h.m->paula.intreq & 0x0004, 0x0004);
    }
}

TEST(ExecInterrupts, CacheControl)
{
    Exec h;
    struct Step {
        uint32_t bits, mask, old, after;
    };
    // The 68EC020 keeps only the enable and freeze bits.
    const Step steps[] = {{1, 3, 0, 1}, {0xFF, 0, 1, 1}, {0x0E, 0x0E, 1, 3}, {0, 0xFFFFFFFF, 3, 0}};
    // The new value is the old one outside the mask combined with the bits inside it, and of that
    // the low two bits are kept. In the third step 1 combined with 0x0E is 0x0F, which is stored
    // as 3.
    for (const Step &s : steps) {
        h.m->cpu.d[0] = s.bits, h.m->cpu.d[1] = s.mask;
        ASSERT_TRUE(h.call(648));
        EXPECT_EQ(h.m->cpu.d[0], s.old);
        EXPECT_EQ(h.m->cpu.cacr, s.after);
    }
    ASSERT_TRUE(h.call(636));
    ASSERT_TRUE(h.call(642));
}

// ---------------------------------------------------------------------------
// Failures.

struct FatalRow {
    const char *message;
    uint32_t lvo;
    std::function<void(Exec &)> setup;
};

TEST(ExecFailure, EveryFatalMessage)
{
    // Puts the string at DATA + 0x700, clear of the structures the rows build from DATA upwards,
    // and loads its address into the chosen address register.
    auto name = [](Exec &h, uint32_t reg_index, const char *text) {
        h.m->cpu.a[reg_index] = h.text(DATA + 0x700, text);
    };
    auto open_device = [&](const char *device, uint32_t unit) {
        // Captures by copy because the returned function runs long after open_device has ended;
        // references to its parameters would dangle. The same goes for fmt.
        return [=](Exec &h) {
            name(h, 0, device);
            h.m->cpu.d[0] = unit;
            h.m->cpu.a[1] = DATA + 0x100;
        };
    };
    auto fmt = [](const char *format) {
        return [=](Exec &h) {
            h.m->cpu.a[0] = h.text(DATA, format);
            h.m->cpu.a[1] = DATA + 0x40;
            // RET serves as the output routine. If a character went out before the error, finish()
            // would see the PC at RET and report success, so the rows that fail also show that the
            // whole text is formatted before any of it is put out.
            h.m->cpu.a[2] = RET;
            h.m->cpu.a[3] = DATA + 0x100;
        };
    };
    const FatalRow rows[] = {
        {"Wait(0x80000000) on signals that are not allocated", 318, [](Exec &h) { h.m->cpu.d[0] = 0x80000000; }},
        {"Wait(0x80000000) with interrupts disabled", 318,
         [](Exec &h) {
             // Allocated here so that the first check passes and the one for disabled interrupts
             // is reached.
             h.put32(TASK + TC_SIGALLOC_, 0x8000FFFF);
             h.put8(EXEC + 0x126, 0);
             h.m->cpu.d[0] = 0x80000000;
         }},
        {"Wait(0x00000000) on signals that are not allocated", 384,  // WaitPort, signal bit 40
         [](Exec &h) {
             // Signal bit 40 does not exist, so the mask works out as 0, and an empty mask is
             // refused like an unallocated signal.
             h.put8(DATA + 15, 40);
             hle_new_list(h.m, DATA + 20, 5);
             h.m->cpu.a[0] = DATA;
         }},
        {"I/O on device 0xC034A4, which this runtime does not provide", 456,
         [](Exec &h) {
             h.put32(DATA + 20, 0xC034A4);  // expansion.library, a stub: no device code
             h.m->cpu.a[1] = DATA;
         }},
        {"I/O on device 0x123456, which this runtime does not provide", 462,
         [](Exec &h) {
             h.put32(DATA + 20, 0x123456);
             h.m->cpu.a[1] = DATA;
         }},
        {"FreeMem(0x000100, 8) outside every MemHeader", 210,
         [](Exec &h) { h.m->cpu.a[1] = 0x100, h.m->cpu.d[0] = 8; }},
        {"FreeMem(0x200000, 8) outside every MemHeader", 210,
         [](Exec &h) { h.m->cpu.a[1] = 0x200003, h.m->cpu.d[0] = 5; }},
        {"WaitIO(0xC40000) on a request with no reply port", 474,
         [](Exec &h) {
             h.put8(DATA + 8, 5);
             h.m->cpu.a[1] = DATA;
         }},
        {"exec RawDoFmt: format type 'i' is not implemented", 522, fmt("%i")},
        {"exec RawDoFmt: format type 'q' is not implemented", 522, fmt("ab%-08.3lq")},
        {"exec RawDoFmt: no memory for 6 characters", 522,
         [&](Exec &h) {
             fmt("hello")(h);
             // With no first chunk each allocation fails. The 6 characters in the message are
             // "hello" and its NUL.
             h.put32(MEMHEADER + 16, 0);
         }},
        {"exec RawDoFmt with no putChProc is not implemented", 522,
         [&](Exec &h) {
             fmt("hello")(h);
             h.m->cpu.a[2] = 0;
         }},
        {"exec OpenResource(\"nope.resource\"): the HLE has no such resource", 498,
         [&](Exec &h) { name(h, 1, "nope.resource"); }},
        {"exec SetFunction: library 0xC0032A offset 0 is not a JMP slot", 420,
         [](Exec &h) { h.m->cpu.a[1] = EXEC, h.m->cpu.a[0] = 0; }},
        {"exec SetFunction: library 0xC0032A offset -3 is not a JMP slot", 420,
         [](Exec &h) { h.m->cpu.a[1] = EXEC, h.m->cpu.a[0] = 0xFFFFFFFD; }},
        {"exec SetFunction: library 0xC40100 offset -6 is not a JMP slot", 420,  // a JMP to 0
         [](Exec &h) {
             // The slot has the right opcode, but the target after it is 0, which is refused as
             // well. The offset is taken as a signed word, so 0xFFFA means -6, which is DATA +
             // 0xFA.
             h.put16(DATA + 0xFA, 0x4EF9);
             h.m->cpu.a[1] = DATA + 0x100, h.m->cpu.a[0] = 0xFFFA;
         }},
        {"exec: semaphore 0xC40000 is held by task 0x123456; only one task runs", 564,
         [](Exec &h) {
             // The owner field is at +40. A holder other than the one running task could not
             // release the semaphore, so waiting for it would not end.
             h.put32(DATA + 40, 0x123456);
             h.m->cpu.a[0] = DATA;
         }},
        {"AddIntServer on interrupt 6, which has no server list", 168,
         [](Exec &h) { h.m->cpu.d[0] = 6, h.m->cpu.a[1] = DATA; }},
        {"RemIntServer on interrupt 2, which has no server list", 174,
         [](Exec &h) { h.m->cpu.d[0] = 0x12, h.m->cpu.a[1] = DATA; }},
        {"more than 16 software interrupts pending", 180,
         [](Exec &h) {
             // Fills all 16 places with different nodes; the same node again would not be queued.
             // The seventeenth is left for the call under test.
             for (uint32_t i = 0; i < 16; i++) {
                 h.put8(DATA + 0x40 * i + 8, 2);
                 h.m->cpu.a[1] = DATA + 0x40 * i;
                 ASSERT_TRUE(h.call(180));
             }
             h.m->cpu.a[1] = DATA + 0x400;
         }},
        {"FindTask by name is not implemented", 294, [&](Exec &h) { name(h, 1, "x"); }},
        {"FindResident(\"graphics.library\") is not implemented", 96,
         [&](Exec &h) { name(h, 1, "graphics.library"); }},
        {"exec Alert(0x80000003)", 108, [](Exec &h) { h.m->cpu.d[7] = 0x80000003; }},
        {"OpenLibrary(\"g.library\"): all 7 stub libraries are in use", 552,
         [&](Exec &h) {
             // Six new stubs and the one the machine starts with make seven, so the next name
             // finds no place.
             for (const char *lib : {"a.library", "b.library", "c.library", "d.library", "e.library", "f.library"}) {
                 name(h, 1, lib);
                 ASSERT_TRUE(h.call(552));
             }
             name(h, 1, "g.library");
         }},
        {"OpenLibrary(\"a.library\"): no memory for a stub library", 552,
         [&](Exec &h) {
             h.put32(MEMHEADER + 16, 0);
             name(h, 1, "a.library");
         }},
        {"OpenDevice(\"trackdisk.device\", unit 4) is not implemented", 444, open_device("trackdisk.device", 4)},
        {"OpenDevice(\"input.device\", unit 1) is not implemented", 444, open_device("input.device", 1)},
        {"OpenDevice(\"timer.device\", unit 5) is not implemented", 444, open_device("timer.device", 5)},
        {"OpenDevice(\"keyboard.device\", unit 1) is not implemented", 444, open_device("keyboard.device", 1)},
        {"OpenDevice(\"Audio.device\", unit 0) is not implemented", 444, open_device("Audio.device", 0)},
        {"OpenDevice(\"Trackdisk.device\", unit 0) is not implemented", 444, open_device("Trackdisk.device", 0)},
        {"OpenDevice(\"serial.device\", unit 4294967295) is not implemented", 444,
         open_device("serial.device", 0xFFFFFFFF)},
        {"free list of MemHeader 0x000400 does not end within 262144 chunks", 198,
         [](Exec &h) {
             // The chunk is smaller than the 16 bytes asked for, so the search does not stop at it
             // and goes round the loop.
             h.put32(FIRST_FREE, FIRST_FREE);  // the chunk is its own successor
             h.put32(FIRST_FREE + 4, 8);
             h.m->cpu.d[0] = 16;
         }},
        // Each pass over the looping MemHeader list would walk the looping
        // free list again: 2^36 steps unless the first stop ends the call.
        {"free list of MemHeader 0x000400 does not end within 262144 chunks", 198,
         [](Exec &h) {
             h.put32(MEMHEADER, MEMHEADER);
             h.put32(FIRST_FREE, FIRST_FREE);
             h.put32(FIRST_FREE + 4, 8);
             h.m->cpu.d[0] = 16;
         }},
        // Three names that match the one looked for up to their 1.5 MB end.
        {"an operating-system call took more than 4194304 steps through guest memory", 276,
         [](Exec &h) {
             // The name looked for starts one byte into the stored one, so the two differ at the
             // final B, after 1572863 characters. Two nodes stay below 4194304 steps and the third
             // goes over, which shows that the limit covers the whole call and not each
             // comparison.
             const uint32_t run = 0x10000, length = 0x180000;
             std::memset(h.m->chip + run, 'A', length);
             h.put8(run + length - 1, 'B');
             h.put8(run + length, 0);
             h.put32(DATA, DATA + 0x40);
             for (uint32_t n = DATA + 0x40; n <= DATA + 0x80; n += 0x20) {
                 // The last node points at DATA + 4, the header's zero field, so the list itself
                 // is sound and the step limit is what stops the search.
                 h.put32(n, n == DATA + 0x80 ? DATA + 4 : n + 0x20);
                 h.put32(n + 10, run);
             }
             h.m->cpu.a[0] = DATA;
             h.m->cpu.a[1] = run + 1;
         }},
        {"exec: a cleared block of 4294967280 bytes is more than the 16 MB address space", 198,
         [](Exec &h) {
             // The huge chunk size lets the allocation succeed, so that the limit on clearing is
             // reached.
             h.put32(FIRST_FREE + 4, 0xFFFFFFF8);  // a corrupt chunk
             h.m->cpu.d[0] = 0xFFFFFFF0, h.m->cpu.d[1] = 0x10000;  // MEMF_CLEAR
         }},
        {"exec list at 0xC40000 does not end within 262144 nodes", 276,
         [](Exec &h) {
             h.put32(DATA, DATA + 0x40);
             h.put32(DATA + 0x40, DATA + 0x40);  // loops on itself
             h.m->cpu.a[0] = DATA;
             h.m->cpu.a[1] = h.text(DATA + 0x80, "x");
         }},
    };
    for (const FatalRow &row : rows) {
        SCOPED_TRACE(row.message);
        Exec h;
        row.setup(h);
        // Catches a setup that has already stopped the machine, which would otherwise pass for the
        // failure being tested.
        ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_FALSE(h.call(row.lvo));
        EXPECT_STREQ(h.m->fatal_msg, row.message);
    }
}

TEST(ExecFailure, LoadedLibraryFailures)
{
    struct Case {
        LibImage img;
        const char *message;
    };
    // In order: the tag that does not fit, no RTF_AUTOINIT flag, the invalid size code 3, a 3 MB
    // data part that the 2 MB of chip memory cannot hold, and the guest's failing init routine.
    // The base in the last message is 0x59E8 + 18.
    const Case cases[] = {
        {{false, 0x80, true}, "OpenLibrary(\"test.library\"): LIBS:test.library has no ROMTag in its first hunk"},
        {{false, 0x00}, "OpenLibrary(\"test.library\"): a ROMTag without RTF_AUTOINIT is not implemented"},
        {{false, 0x80, false, 0x30}, "InitStruct: source size 3 (exec would Alert)"},
        {{false, 0x80, false, 0xE0, 0x300000}, "OpenLibrary(\"test.library\"): no memory for the library"},
        {{false, 0x80, false, 0xE0, 0x30, 2}, "OpenLibrary: the init routine of the library at 0x0059FA failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Exec h;
        h.guest(guest_hle_exec_lib, guest_hle_exec_lib_size);
        build_library(h, c.img);
        // Version 0 accepts any library, so the version check cannot be what fails.
        EXPECT_FALSE(open_loaded(h, 0));
        EXPECT_STREQ(h.m->fatal_msg, c.message);
    }
}

// The vectors exec does not provide, by the magnitude of their offsets.
std::vector<uint32_t> not_implemented()
{
    std::vector<uint32_t> lvos = {102, 114, 144, 186, 192, 222, 282, 288, 312, 342, 348, 396, 402, 426, 432,
                                  438, 486, 492, 582, 588, 612, 618, 660, 672};
    // Both ends of each range are included, in steps of one 6-byte slot. A vector that gets a
    // handler must be taken out of this list, or the test below fails for it.
    for (uint32_t n = 6; n <= 24; n += 6) lvos.push_back(n);
    for (uint32_t n = 36; n <= 90; n += 6) lvos.push_back(n);
    for (uint32_t n = 504; n <= 516; n += 6) lvos.push_back(n);
    for (uint32_t n = 528; n <= 546; n += 6) lvos.push_back(n);
    for (uint32_t n = 696; n <= 714; n += 6) lvos.push_back(n);
    for (uint32_t n = 726; n <= 810; n += 6) lvos.push_back(n);
    return lvos;
}

TEST(ExecFailure, VectorsNotProvided)
{
    std::vector<uint32_t> missing = not_implemented();
    Exec h;
    for (uint32_t lvo = 6; lvo <= 810; lvo += 6) {
        bool expected_missing = false;
        for (uint32_t n : missing) expected_missing |= n == lvo;
        // Registers that make every provided vector return harmlessly.
        h.m->fatal = 0;
        h.m->fatal_msg[0] = 0;
        for (uint32_t &d : h.m->cpu.d) d = 0;
        for (int i = 0; i < 6; i++) h.m->cpu.a[i] = DATA + 0x1000;
        h.m->cpu.a[7] = 0x7000;
        h.put32(0x7000, RET);
        h.m->cpu.pc = 0xF00000 + lvo;
        // A single dispatch and not call(), since some of the provided vectors park or go on in
        // 68000 code, and only the first reaction matters here.
        hle_dispatch(h.m);
        char message[128];
        snprintf(message, sizeof message, "exec.library LVO -%u (0x%03X) is not implemented, called from 0x004FF0",
                 lvo, lvo);
        if (expected_missing) {
            EXPECT_STREQ(h.m->fatal_msg, message);
        } else {
            // A provided vector may still stop the machine with a message of its own, as Alert
            // does; it just must not report itself as not implemented.
            EXPECT_STRNE(h.m->fatal_msg, message);
        }
    }
}

}  // namespace
