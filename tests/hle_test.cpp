// The operating-system framework: the boot image read back field by field,
// the trap-range dispatcher (library calls, exceptions, internal entries),
// interrupt dispatch through IntVects and server chains, software
// interrupts, the CIA servers, the input hand-off, continuations, timed
// waits, the memory and list helpers, and every fatal message.
#include "custom.h"
#include "custom_regs.h"
#include "guest_blobs.h"
#include "hle.h"
#include "hle_input.h"
#include "machine_harness.h"
#include "sched.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t EXEC = 0xC0032A;
constexpr uint32_t GFX = 0xC05434;
constexpr uint32_t CONTINUE = 0xF0F40C;

// A machine with the operating system built and the CPU as the boot leaves
// it: supervisor mode on the system stack, the user stack in other_sp.
struct Booted : MachineHarness {
    Booted()
    {
        hle_build(m);
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = 0xC80000;
        m->cpu.other_sp = 0xC014B2;
    }

    void guest(const uint8_t *blob, uint32_t size) { load(ORG, blob, size); }

    // Runs the chips past the start of frame 1 and drops its VERTB, for tests
    // that drive the dispatcher by hand and let the clock move.
    void settle()
    {
        sched_catch_up(m, 1);
        custom_write(m, INTREQ, 0x7FFF, 0);
    }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }

    // An Interrupt node: ln_Type NT_INTERRUPT, priority, is_Data, is_Code.
    void node(uint32_t at, int8_t pri, uint32_t data, uint32_t code)
    {
        put8(at + 8, 2);
        put8(at + 9, (uint8_t)pri);
        put32(at + 14, data);
        put32(at + 18, code);
    }

    void frames(int n)
    {
        for (int i = 0; i < n; i++) ASSERT_EQ(amiga_run_frame(m), 0) << m->fatal_msg;
    }

    // One step of the frame loop without its timing: an interrupt above the
    // mask is entered, a trap-range PC is dispatched, anything else runs one
    // instruction.
    void step()
    {
        int ipl = custom_ipl(m);
        if (ipl > ((m->cpu.sr >> 8) & 7)) interp_interrupt(m, ipl);
        else if (hle_in_trap_range(m->cpu.pc)) hle_dispatch(m);
        else interp_run(m, 1, UINT64_MAX);
    }

    // Dispatches trap-range PCs until the PC leaves the range (or fails).
    void dispatch_out(int limit = 64)
    {
        for (int i = 0; i < limit && hle_in_trap_range(m->cpu.pc) && !m->fatal; i++) hle_dispatch(m);
    }

    // Sets the six registers an interrupt preserves to recognisable values.
    void mark_registers()
    {
        m->cpu.d[0] = 0x11111111;
        m->cpu.d[1] = 0x22222222;
        m->cpu.a[0] = 0x33333333;
        m->cpu.a[1] = 0x44444444;
        m->cpu.a[5] = 0x55555555;
        m->cpu.a[6] = 0x66666666;
    }

    void expect_marked_registers()
    {
        EXPECT_EQ(m->cpu.d[0], 0x11111111u);
        EXPECT_EQ(m->cpu.d[1], 0x22222222u);
        EXPECT_EQ(m->cpu.a[0], 0x33333333u);
        EXPECT_EQ(m->cpu.a[1], 0x44444444u);
        EXPECT_EQ(m->cpu.a[5], 0x55555555u);
        EXPECT_EQ(m->cpu.a[6], 0x66666666u);
    }

    // The nodes of an exec list, checking every back link on the way.
    std::vector<uint32_t> list(uint32_t l)
    {
        std::vector<uint32_t> nodes;
        EXPECT_EQ(long_at(l + 4), 0u) << std::hex << l;
        uint32_t prev = l, n = long_at(l);
        for (int i = 0; i < 64 && long_at(n) != 0; i++) {
            EXPECT_EQ(long_at(n + 4), prev) << std::hex << n;
            nodes.push_back(n);
            prev = n;
            n = long_at(n);
        }
        EXPECT_EQ(n, l + 4) << std::hex << l;
        EXPECT_EQ(long_at(l + 8), prev) << std::hex << l;
        return nodes;
    }

    std::string string_at(uint32_t a)
    {
        std::string s;
        for (int i = 0; i < 256 && byte_at(a + i); i++) s += (char)byte_at(a + i);
        return s;
    }
};

// ---------------------------------------------------------------------------
// The boot image.

struct LibraryRow {
    const char *name;
    uint32_t id;
    uint32_t base;
    uint32_t name_at;
    uint8_t type;
    uint16_t negsize, possize, version, revision;
    uint32_t vectors;
};

const LibraryRow library_rows[] = {
    {"exec.library", 0, 0xC0032A, 0xC02C00, 9, 810, 632, 39, 47, 135},
    {"graphics.library", 1, 0xC05434, 0xC02C20, 9, 1076, 497, 39, 89, 179},
    {"trackdisk.device", 2, 0xC02A24, 0xC02C40, 3, 36, 64, 0, 0, 6},
    {"input.device", 3, 0xC02E24, 0xC02C60, 3, 36, 34, 0, 0, 6},
    {"intuition.library", 4, 0xC05B3C, 0xC02C80, 9, 828, 80, 39, 2084, 138},
    {"dos.library", 5, 0xC06414, 0xC02CC0, 9, 1044, 54, 39, 23, 174},
    {"layers.library", 6, 0xC068D8, 0xC04A20, 9, 216, 34, 39, 61, 36},
    {"audio.device", 7, 0xC03924, 0xC04A00, 3, 36, 34, 34, 0, 6},
    {"expansion.library", 8, 0xC034A4, 0xC02CA0, 9, 164, 390, 39, 7, 27},
    {"potgo.resource", 16, 0xC07014, 0xC07300, 8, 20, 42, 37, 0, 3},
    {"ciaa.resource", 17, 0xC07098, 0xC07320, 8, 24, 136, 0, 0, 4},
    {"ciab.resource", 18, 0xC07158, 0xC07340, 8, 24, 136, 0, 0, 4},
    {"timer.device", 19, 0xC07444, 0xC07360, 3, 68, 34, 39, 4, 11},
    {"keyboard.device", 20, 0xC07624, 0xC07380, 3, 36, 34, 37, 12, 6},
    {"utility.library", 21, 0xC06D28, 0xC073C0, 9, 296, 52, 39, 10, 49},
    {"disk.resource", 22, 0xC07824, 0xC073A0, 8, 36, 148, 0, 0, 6},
};

TEST(HleBuild, EveryLibraryHasItsHeaderNameAndJumpTable)
{
    Booted h;
    for (const LibraryRow &lib : library_rows) {
        SCOPED_TRACE(lib.name);
        EXPECT_EQ(h.byte_at(lib.base + 8), lib.type);
        EXPECT_EQ(h.long_at(lib.base + 10), lib.name_at);
        EXPECT_EQ(h.string_at(lib.name_at), lib.name);
        EXPECT_EQ(h.word_at(lib.base + 16), lib.negsize);
        EXPECT_EQ(h.word_at(lib.base + 18), lib.possize);
        EXPECT_EQ(h.word_at(lib.base + 20), lib.version);
        EXPECT_EQ(h.word_at(lib.base + 22), lib.revision);
        for (uint32_t k = 1; k <= lib.vectors; k++) {
            uint32_t entry = lib.base - 6 * k;
            ASSERT_EQ(h.word_at(entry), 0x4EF9u) << "vector " << k;
            ASSERT_EQ(h.long_at(entry + 2), 0xF00000 + lib.id * 0x1000 + 6 * k) << "vector " << k;
        }
        // No entry beyond the table.
        uint32_t beyond = lib.base - 6 * (lib.vectors + 1);
        if (beyond >= 0xC00000) {
            EXPECT_NE(h.long_at(beyond + 2), 0xF00000 + lib.id * 0x1000 + 6 * (lib.vectors + 1));
        }
    }
    EXPECT_EQ(h.byte_at(EXEC + 14), 4);      // lib_Flags
    EXPECT_EQ(h.word_at(EXEC + 32), 2u);     // lib_OpenCnt
    EXPECT_EQ(h.m->hle.stub_libs[0], 0xC034A4u);
    EXPECT_EQ(h.m->hle.stub_count, 1u);
}

struct Field {
    uint32_t address;
    int size;  // bytes
    uint32_t value;
    const char *what;
};

const Field boot_fields[] = {
    {0x000000, 4, 0, "address 0"},
    {0x000004, 4, 0xC0032A, "ExecBase pointer"},
    // ExecBase.
    {EXEC + 0x26, 4, 0xFF3FFCD5, "ChkBase"},
    {EXEC + 0x36, 4, 0xC80000, "SysStkUpper"},
    {EXEC + 0x3A, 4, 0xC7E800, "SysStkLower"},
    {EXEC + 0x3E, 4, 0x200000, "MaxLocMem"},
    {EXEC + 0x4E, 4, 0, "MaxExtMem"},
    {EXEC + 0x52, 2, 0x1A3C, "ChkSum"},
    {EXEC + 0x114, 4, 0xC01570, "ThisTask"},
    {EXEC + 0x120, 2, 16, "Quantum"},
    {EXEC + 0x126, 1, 0xFF, "IDNestCnt"},
    {EXEC + 0x127, 1, 0xFF, "TDNestCnt"},
    {EXEC + 0x128, 2, 0x0003, "AttnFlags"},
    {EXEC + 0x13C, 4, 0xFFFF, "TaskSigAlloc"},
    {EXEC + 0x140, 2, 0x8000, "TaskTrapAlloc"},
    {EXEC + 0x212, 1, 50, "VBlankFrequency"},
    {EXEC + 0x213, 1, 50, "PowerSupplyFrequency"},
    // The chip MemHeader and its one chunk.
    {0x000408, 1, 10, "MemHeader ln_Type"},
    {0x000409, 1, 0xF6, "MemHeader ln_Pri"},
    {0x00040E, 2, 0x0703, "mh_Attributes"},
    {0x000410, 4, 0x59E8, "mh_First"},
    {0x000414, 4, 0x420, "mh_Lower"},
    {0x000418, 4, 0x200000, "mh_Upper"},
    {0x00041C, 4, 0x1FA618, "mh_Free"},
    {0x0059E8, 4, 0, "mc_Next"},
    {0x0059EC, 4, 0x1FA618, "mc_Bytes"},
    // The null sprite.
    {0x000478, 2, 0xFE00, "null sprite 0"},
    {0x00047A, 2, 0xFF00, "null sprite 1"},
    {0x00047C, 4, 0, "null sprite 2-3"},
    // GfxBase.
    {GFX + 0x22, 4, 0, "ActiView"},
    {GFX + 0x26, 4, 0x420, "copinit"},
    {GFX + 0x32, 4, 0, "LOFlist"},
    {GFX + 0xCE, 2, 20, "DisplayFlags"},
    {GFX + 0xD4, 2, 0, "MaxDisplayRow"},
    {GFX + 0xD6, 2, 455, "MaxDisplayColumn"},
    {GFX + 0xD8, 2, 256, "NormalDisplayRows"},
    {GFX + 0xDA, 2, 640, "NormalDisplayColumns"},
    {GFX + 0xDC, 2, 1226, "NormalDPMX"},
    {GFX + 0xDE, 2, 1299, "NormalDPMY"},
    {GFX + 0xE8, 2, 16285, "MicrosPerLine"},
    {GFX + 0xEA, 2, 93, "MinDisplayColumn"},
    {GFX + 0xEC, 1, 0x13, "ChipRevBits0"},
    {GFX + 0x4A + 8, 1, 2, "vbsrv ln_Type"},
    {GFX + 0x4A + 9, 1, 10, "vbsrv ln_Pri"},
    {GFX + 0x4A + 14, 4, GFX, "vbsrv is_Data"},
    {GFX + 0x4A + 18, 4, 0xF0F410, "vbsrv is_Code"},
    // The CIA servers.
    {0xC02D48, 1, 2, "CIA-A server ln_Type"},
    {0xC02D52, 4, 0xF0F414, "CIA-A server is_Code"},
    {0xC02D68, 1, 2, "CIA-B server ln_Type"},
    {0xC02D72, 4, 0xF0F418, "CIA-B server is_Code"},
    // The boot Task, reply port and IORequest.
    {0xC01578, 1, 1, "boot Task ln_Type"},
    {0xC0157F, 1, 2, "boot Task tc_State"},
    {0xC01582, 4, 0xFFFF, "boot Task tc_SigAlloc"},
    {0xC02D08, 1, 4, "boot port ln_Type"},
    {0xC02D0E, 1, 0, "boot port mp_Flags"},
    {0xC02D0F, 1, 0, "boot port mp_SigBit"},
    {0xC02D10, 4, 0xC01570, "boot port mp_SigTask"},
    {0xC014EA, 1, 7, "boot IORequest ln_Type"},
    {0xC014F0, 4, 0xC02D00, "boot IORequest mn_ReplyPort"},
    {0xC014F4, 2, 56, "boot IORequest mn_Length"},
    {0xC014F6, 4, 0xC02A24, "boot IORequest io_Device"},
    {0xC014FA, 4, 0xC02A80, "boot IORequest io_Unit"},
    // trackdisk units: MsgPorts with a change counter at +60.
    {0xC02A88, 1, 4, "unit 0 ln_Type"},
    {0xC02ABC, 4, 0, "unit 0 changes"},
    {0xC02AC8, 1, 4, "unit 1 ln_Type"},
    {0xC02AFC, 4, 0, "unit 1 changes"},
    {0xC02B88, 1, 4, "unit 2 ln_Type"},
    {0xC02BBC, 4, 0, "unit 2 changes"},
    {0xC02BC8, 1, 4, "unit 3 ln_Type"},
    {0xC02BFC, 4, 0, "unit 3 changes"},
    // The dos ROMTag and RootNode.
    {0xC03700, 2, 0x4AFC, "rt_MatchWord"},
    {0xC03702, 4, 0xC03700, "rt_MatchTag"},
    {0xC03706, 4, 0xC0371A, "rt_EndSkip"},
    {0xC0370C, 1, 9, "rt_Type"},
    {0xC0370E, 4, 0xC02CC0, "rt_Name"},
    {0xC03716, 4, 0xF0F41C, "rt_Init"},
    {0xC03878, 4, 0x300E20, "rn_Info"},
    // Intuition's input handler and its ViewLord.
    {0xC03A68, 1, 2, "intuition handler ln_Type"},
    {0xC03A69, 1, 50, "intuition handler ln_Pri"},
    {0xC03A72, 4, 0xF0F42C, "intuition handler is_Code"},
    {0xC05B3C + 0x22 + 12, 2, 44, "ViewLord DyOffset"},
    {0xC05B3C + 0x22 + 14, 2, 129, "ViewLord DxOffset"},
    // The ICR owner nodes.
    {0xC07708, 1, 2, "keyboard ICR node ln_Type"},
    {0xC0770A, 4, 0xC07380, "keyboard ICR node ln_Name"},
    {0xC0770E, 4, 0xC07624, "keyboard ICR node is_Data"},
    {0xC07712, 4, 0xF0F434, "keyboard ICR node is_Code"},
    {0xC0772A, 4, 0xC07360, "timer ICR node ln_Name"},
    {0xC0772E, 4, 0xC07444, "timer ICR node is_Data"},
    {0xC07732, 4, 0xF0F438, "timer ICR node is_Code"},
    {0xC0774A, 4, 0xC02C20, "graphics ICR node ln_Name"},
    {0xC0774E, 4, GFX, "graphics ICR node is_Data"},
    {0xC07752, 4, 0xF0F438, "graphics ICR node is_Code"},
    {0xC0776A, 4, 0xC073A0, "disk ICR node ln_Name"},
    {0xC0776E, 4, 0, "disk ICR node is_Data"},
    {0xC07772, 4, 0xF0F438, "disk ICR node is_Code"},
    // disk.resource.
    {0xC07824 + 38, 1, 0x0F, "dr_Flags"},
    {0xC07824 + 40, 4, EXEC, "dr_SysLib"},
    {0xC07824 + 44, 4, 0xC07158, "dr_CiaResource"},
};

TEST(HleBuild, BootImageFields)
{
    Booted h;
    for (const Field &f : boot_fields) {
        uint32_t got = f.size == 1 ? h.byte_at(f.address) : f.size == 2 ? h.word_at(f.address) : h.long_at(f.address);
        EXPECT_EQ(got, f.value) << f.what;
    }
    // The 24 words from SoftVer through MaxExtMem and ChkSum sum to 0xFFFF.
    uint32_t sum = 0;
    for (uint32_t a = EXEC + 0x22; a <= EXEC + 0x52; a += 2) sum += h.word_at(a);
    EXPECT_EQ(sum & 0xFFFF, 0xFFFFu);
    for (uint32_t offset = 8; offset <= 0xFC; offset += 4) EXPECT_EQ(h.long_at(offset), 0xF0F000 + offset) << offset;
    EXPECT_EQ(h.m->hle.icr_owner[0][0], 0xC07720u);
    EXPECT_EQ(h.m->hle.icr_owner[0][1], 0xC07720u);
    EXPECT_EQ(h.m->hle.icr_owner[0][2], 0xC07720u);
    EXPECT_EQ(h.m->hle.icr_owner[0][3], 0xC07700u);
    EXPECT_EQ(h.m->hle.icr_owner[0][4], 0u);
    EXPECT_EQ(h.m->hle.icr_owner[1][0], 0u);
    EXPECT_EQ(h.m->hle.icr_owner[1][1], 0u);
    EXPECT_EQ(h.m->hle.icr_owner[1][2], 0xC07740u);
    EXPECT_EQ(h.m->hle.icr_owner[1][3], 0u);
    EXPECT_EQ(h.m->hle.icr_owner[1][4], 0xC07760u);
}

TEST(HleBuild, IntVects)
{
    Booted h;
    struct Vector { uint32_t data, code; };
    const Vector expected[16] = {
        {0, 0}, {0, 0}, {0, 0},
        {0xC02B00, 0xF0F404},  // PORTS
        {0xC02B10, 0xF0F404},  // COPER
        {0xC02B20, 0xF0F404},  // VERTB
        {GFX, 0},              // BLIT
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {0xC02B30, 0xF0F404},  // EXTER
        {0, 0},
        {0xC02B40, 0xF0F404},  // NMI
    };
    for (uint32_t n = 0; n < 16; n++) {
        uint32_t iv = EXEC + 0x54 + 12 * n;
        EXPECT_EQ(h.long_at(iv), expected[n].data) << n;
        EXPECT_EQ(h.long_at(iv + 4), expected[n].code) << n;
        EXPECT_EQ(h.long_at(iv + 8), 0u) << n;
    }
}

TEST(HleBuild, SystemListsHoldTheirNodesInOrder)
{
    Booted h;
    struct ListRow {
        uint32_t list;
        uint8_t type;
        std::vector<uint32_t> nodes;
        const char *what;
    };
    const ListRow rows[] = {
        {EXEC + 0x142, 10, {0x400}, "MemList"},
        {EXEC + 0x150, 8, {0xC07014, 0xC07098, 0xC07158, 0xC07824}, "ResourceList"},
        {EXEC + 0x15E, 3, {0xC02E24, 0xC02A24, 0xC03924, 0xC07444, 0xC07624}, "DeviceList"},
        {EXEC + 0x16C, 2, {}, "IntrList"},
        {EXEC + 0x17A, 9, {0xC0032A, 0xC034A4, 0xC05434, 0xC068D8, 0xC05B3C, 0xC06D28}, "LibList"},
        {EXEC + 0x188, 4, {}, "PortList"},
        {EXEC + 0x196, 1, {}, "TaskReady"},
        {EXEC + 0x1A4, 1, {}, "TaskWait"},
        {EXEC + 0x214, 15, {}, "SemaphoreList"},
        {0xC02B00, 2, {0xC02D40}, "PORTS servers"},
        {0xC02B10, 2, {}, "COPER servers"},
        {0xC02B20, 2, {GFX + 0x4A}, "VERTB servers"},
        {0xC02B30, 2, {0xC02D60}, "EXTER servers"},
        {0xC02B40, 2, {}, "NMI servers"},
        {0xC02E70, 2, {}, "input handlers"},
        {0xC02D00 + 20, 5, {}, "boot port messages"},
        {0xC02A80 + 20, 5, {}, "unit 0 messages"},
        {0xC02AC0 + 20, 5, {}, "unit 1 messages"},
        {0xC02B80 + 20, 5, {}, "unit 2 messages"},
        {0xC02BC0 + 20, 5, {}, "unit 3 messages"},
        {0xC07824 + 64, 5, {}, "disk.resource waiting"},
    };
    for (const ListRow &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(h.byte_at(row.list + 12), row.type);
        EXPECT_EQ(h.list(row.list), row.nodes);
    }
}

TEST(HleBuild, SystemCopperList)
{
    Booted h;
    const uint16_t words[44] = {
        0x00E0, 0x0000, 0x00E2, 0x0000,                  // BPL1PTH, BPL1PTL := 0
        0x0120, 0x0000, 0x0122, 0x0C80,                  // sprite 0 at 0xC80
        0x0124, 0x0000, 0x0126, 0x0478, 0x0128, 0x0000, 0x012A, 0x0478,
        0x012C, 0x0000, 0x012E, 0x0478, 0x0130, 0x0000, 0x0132, 0x0478,
        0x0134, 0x0000, 0x0136, 0x0478, 0x0138, 0x0000, 0x013A, 0x0478,
        0x013C, 0x0000, 0x013E, 0x0478,                  // sprites 1-7 on the null sprite
        0x0C01, 0xFFFE,                                  // WAIT line 12
        0x008A, 0x0000,                                  // COPJMP2
        0xFFFE, 0xFFFF,                                  // at 0x470
        0xFFFF, 0xFFFE,                                  // END at 0x474
    };
    for (uint32_t i = 0; i < 44; i++) EXPECT_EQ(h.word_at(0x420 + 2 * i), words[i]) << i;
    EXPECT_EQ(h.m->copper.cop1lc, 0x420u);
    EXPECT_EQ(h.m->copper.cop2lc, 0x474u);
}

// ---------------------------------------------------------------------------
// Library calls.

TEST(HleCall, GuestCallsThroughAJumpTableAndParksAtWaitTof)
{
    Booted h;
    h.guest(guest_hle_wait, guest_hle_wait_size);
    hle_jump_table(h.m, 0x3000, 0x438, HLE_ID_INTERNAL);
    h.node(0x3100, 0, 0, h.long_at(0x1004));
    hle_enqueue(h.m, 0xC02B20, 0x3100);
    h.m->hle.tof_target = 4;
    // The first call ends as frame 1 begins, with the CPU at the NOP entry.
    h.frames(1);
    EXPECT_EQ(h.m->cpu.pc, 0xF0F438u);
    EXPECT_EQ(h.long_at(0x2000), 0u);
    // Then the NOP call returns and the WaitTOF call parks at its entry; the
    // VERTB interrupts taken meanwhile return to the entry.
    for (uint32_t f = 2; f <= 4; f++) {
        h.frames(1);
        EXPECT_TRUE(hle_in_trap_range(h.m->cpu.pc)) << f;
        EXPECT_EQ(h.long_at(0x2000), 1u) << f;
    }
    EXPECT_EQ(h.long_at(0x2004), 2u);       // VERTBs of frames 2 and 3 served
    EXPECT_EQ(h.long_at(0x2008), 0xF0F408u);  // each interrupted the parked entry
    // Frame 4's VERTB was taken as the last call ended: the next one finishes
    // its servers, comes back to the entry and returns from the call.
    h.frames(1);
    EXPECT_EQ(h.long_at(0x2000), 2u);
    EXPECT_EQ(h.long_at(0x2004), 3u);
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    EXPECT_EQ(h.m->cpu.a[7], 0xC014B2u);  // user stack back where it was
}

TEST(HleCall, UnimplementedVectorOfAGuestCallIsFatal)
{
    Booted h;
    h.guest(guest_hle_alloc, guest_hle_alloc_size);
    for (int i = 0; i < 3 && !h.m->fatal; i++) amiga_run_frame(h.m);
    char expected[128];
    snprintf(expected, sizeof expected, "exec.library LVO -708 (0x2C4) is not implemented, called from 0x%06X",
             h.long_at(0x2000));
    EXPECT_STREQ(h.m->fatal_msg, expected);
    EXPECT_EQ(h.m->hle.lvo_calls[0][118], 1u);
}

TEST(HleCall, FailedCallsNameTheLibraryAndAreCounted)
{
    Booted h;
    // A stub library in slot 1 (id 9) with its own name.
    h.put8(0x3000 + 8, 9);
    hle_string(h.m, 0x3100, "stubby.library");
    h.put32(0x3000 + 10, 0x3100);
    h.m->hle.stub_libs[1] = 0x3000;
    h.m->hle.stub_count = 2;
    struct Case {
        uint32_t pc;
        const char *message;
        int counted_id;  // -1: not counted
        uint32_t counted_index;
    };
    const Case cases[] = {
        {0xF00006, "exec.library LVO -6 (0x006) is not implemented, called from 0x012346", 0, 1},
        {0xF00018, "exec.library LVO -24 (0x018) is not implemented, called from 0x012346", 0, 4},
        {0xF02018, "trackdisk.device LVO -24 (0x018) is not implemented, called from 0x012346", 2, 4},
        {0xF0106C, "graphics.library LVO -108 (0x06C) is not implemented, called from 0x012346", 1, 18},
        {0xF075FA, "audio.device LVO -1530 (0x5FA) is not implemented, called from 0x012346", 7, 255},
        {0xF01600, "graphics.library LVO -1536 (0x600) is not implemented, called from 0x012346", -1, 0},
        {0xF0506C, "dos.library LVO -108 (0x06C) is not implemented, called from 0x012346", 5, 18},
        {0xF0801E, "expansion.library LVO -30 (0x01E) is not implemented, called from 0x012346", -1, 0},
        {0xF0901E, "stubby.library LVO -30 (0x01E) is not implemented, called from 0x012346", -1, 0},
        {0xF0A006, "unknown library LVO -6 (0x006) is not implemented, called from 0x012346", -1, 0},
        {0xF1001E, "potgo.resource LVO -30 (0x01E) is not implemented, called from 0x012346", -1, 0},
        {0xF13018, "timer.device LVO -24 (0x018) is not implemented, called from 0x012346", -1, 0},
        {0xF14006, "keyboard.device LVO -6 (0x006) is not implemented, called from 0x012346", -1, 0},
        {0xF16006, "disk.resource LVO -6 (0x006) is not implemented, called from 0x012346", -1, 0},
        {0xF17006, "unknown library LVO -6 (0x006) is not implemented, called from 0x012346", -1, 0},
        {0xFFF1F006, "unknown library LVO -6 (0x006) is not implemented, called from 0x012346", -1, 0},
    };
    h.put32(0x70000, 0xFF012346);  // the upper byte of the return address is not printed
    for (const Case &c : cases) {
        h.m->fatal = 0;
        h.m->fatal_msg[0] = 0;
        uint32_t before = c.counted_id >= 0 ? h.m->hle.lvo_calls[c.counted_id][c.counted_index] : 0;
        h.m->cpu.pc = c.pc;
        h.m->cpu.a[7] = 0x70000;
        EXPECT_EQ(hle_dispatch(h.m), 0);
        EXPECT_STREQ(h.m->fatal_msg, c.message);
        if (c.counted_id >= 0) {
            EXPECT_EQ(h.m->hle.lvo_calls[c.counted_id][c.counted_index], before + 1) << c.message;
        }
    }
    // Only those: every counter of the table sums to the counted cases.
    uint32_t total = 0;
    for (auto &row : h.m->hle.lvo_calls)
        for (uint32_t n : row) total += n;
    EXPECT_EQ(total, 6u);
}

// ---------------------------------------------------------------------------
// Interrupts.

TEST(HleInterrupt, VertbWithOnlyTheGraphicsServer)
{
    Booted h;
    h.settle();
    custom_write(h.m, INTENA, 0xC020, 0);
    custom_write(h.m, INTREQ, 0x8020, 0);
    // Interrupted in user mode at 0x5000 with the Z flag clear.
    h.m->cpu.sr = 0x0000;
    h.m->cpu.z = 0;
    h.m->cpu.a[7] = 0x7000;
    h.m->cpu.other_sp = 0xC80000;
    h.m->cpu.pc = 0x5000;
    h.mark_registers();
    interp_interrupt(h.m, 3);
    ASSERT_EQ(h.m->cpu.pc, 0xF0F06Cu);

    hle_dispatch(h.m);  // the level-3 autovector: the VERTB chain's first server
    EXPECT_EQ(h.m->cpu.pc, 0xF0F410u);
    EXPECT_EQ(h.m->hle.frame_depth, 1u);
    EXPECT_EQ(h.m->hle.frames[0].kind, (uint32_t)HLE_FRAME_SERVER);
    EXPECT_EQ(h.m->hle.frames[0].detail, 5u);
    EXPECT_EQ(h.long_at(h.m->cpu.a[7]), CONTINUE);
    EXPECT_EQ(h.m->cpu.a[1], GFX);
    EXPECT_EQ(h.m->cpu.a[5], 0xF0F410u);
    EXPECT_EQ(h.m->cpu.a[0], 0xDFF000u);
    EXPECT_EQ(h.m->cpu.a[6], EXEC);
    EXPECT_EQ(h.m->cpu.d[1], 0x0020u);

    hle_dispatch(h.m);  // the graphics server: hooks, Z set, RTS
    EXPECT_EQ(h.m->cpu.pc, CONTINUE);
    EXPECT_EQ(h.m->cpu.z, 1);

    hle_dispatch(h.m);  // no further server: VERTB cleared, exception left
    EXPECT_EQ(h.m->paula.intreq & 0x20, 0);
    EXPECT_EQ(h.m->cpu.pc, 0x5000u);
    EXPECT_EQ(h.m->cpu.sr, 0x0000);
    EXPECT_EQ(h.m->cpu.z, 0);
    EXPECT_EQ(h.m->cpu.a[7], 0x7000u);
    EXPECT_EQ(h.m->cpu.other_sp, 0xC80000u);
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    h.expect_marked_registers();
    EXPECT_EQ(h.m->fatal, 0u);
}

TEST(HleInterrupt, BitServedWithinALevel)
{
    struct Case {
        int level;
        uint16_t intena;  // set bits (master enable included where wanted)
        uint16_t intreq;
        uint32_t called;  // PC after one dispatch; 0 = the exception returned at once
        uint16_t after;   // INTREQ once the exception has returned
    };
    const Case cases[] = {
        {1, 0x7FFF, 0x0003, 0, 0x0001},         // DSKBLK before TBE; no handler: cleared
        {1, 0x7FFF, 0x0001, 0, 0x0000},
        {1, 0x7FFF, 0x0004, 0, 0x0000},         // SOFTINT with nothing queued
        {1, 0x7FFF, 0x0007, 0, 0x0003},         // SOFTINT first
        {2, 0x7FFF, 0x0008, 0xF0F414, 0x0000},  // PORTS: the CIA-A server
        {3, 0x7FFF, 0x0050, 0, 0x0010},         // BLIT before COPER; BLIT has no code
        {3, 0x7FFF, 0x0010, 0, 0x0000},         // COPER: empty chain
        {3, 0x7FFF, 0x0030, 0xF0F410, 0x0010},  // VERTB before COPER; COPER waits
        {4, 0x7FFF, 0x0780, 0, 0x0380},         // AUD3 first
        {5, 0x7FFF, 0x1800, 0, 0x0800},         // DSKSYNC before RBF
        {6, 0x7FFF, 0x2000, 0xF0F418, 0x0000},  // EXTER: the CIA-B server
        {3, 0x7FFF, 0x0001, 0, 0x0001},         // nothing of this level pending
        {3, 0x3FFF, 0x0020, 0, 0x0020},         // master enable off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " intreq " << std::hex << c.intreq);
        Booted h;
        h.settle();
        custom_write(h.m, INTENA, (uint16_t)(0x8000 | c.intena), 0);
        custom_write(h.m, INTREQ, (uint16_t)(0x8000 | c.intreq), 0);
        h.m->cpu.sr = 0x2000;
        h.m->cpu.pc = 0x5000;
        uint32_t sp = h.m->cpu.a[7];
        interp_interrupt(h.m, c.level);
        hle_dispatch(h.m);
        EXPECT_EQ(h.m->cpu.pc, c.called ? c.called : 0x5000u);
        h.dispatch_out();
        EXPECT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
        EXPECT_EQ(h.m->cpu.pc, 0x5000u);
        EXPECT_EQ(h.m->cpu.a[7], sp);
        EXPECT_EQ(h.m->cpu.sr, 0x2000);
        EXPECT_EQ(h.m->paula.intreq, c.after);
        EXPECT_EQ(h.m->hle.frame_depth, 0u);
    }
}

TEST(HleInterrupt, VectorHandlerOfItsOwnKeepsItsIntreqBit)
{
    Booted h;
    h.settle();
    // IntVects[6] (BLIT) given a handler at 0x6000 (an RTS) with its data.
    h.words(0x6000, {0x4E75});
    h.put32(EXEC + 0x54 + 12 * 6, 0xABCD);
    h.put32(EXEC + 0x54 + 12 * 6 + 4, 0x6000);
    custom_write(h.m, INTENA, 0xC040, 0);
    custom_write(h.m, INTREQ, 0x8040, 0);
    h.m->cpu.pc = 0x5000;
    h.mark_registers();
    interp_interrupt(h.m, 3);
    hle_dispatch(h.m);
    EXPECT_EQ(h.m->cpu.pc, 0x6000u);
    EXPECT_EQ(h.m->cpu.a[1], 0xABCDu);
    EXPECT_EQ(h.m->cpu.a[5], 0x6000u);
    EXPECT_EQ(h.m->hle.frames[0].kind, (uint32_t)HLE_FRAME_INTERRUPT);
    interp_run(h.m, 1, UINT64_MAX);  // the handler's RTS
    h.dispatch_out();
    EXPECT_EQ(h.m->cpu.pc, 0x5000u);
    EXPECT_EQ(h.m->paula.intreq, 0x0040);  // the handler did not clear it
    h.expect_marked_registers();
}

TEST(HleInterrupt, ServersInRamRunEveryFrameInPriorityOrder)
{
    Booted h;
    h.guest(guest_hle_servers, guest_hle_servers_size);
    uint32_t chained = h.long_at(0x1004), last = h.long_at(0x1008);
    // Records at 0x3100 + 0x20 k; nodes at 0x3000 + 0x20 k.
    h.node(0x3000, 20, 0x3100, chained);  // before graphics
    h.node(0x3020, 10, 0x3120, chained);  // after graphics: equal priority, added later
    h.node(0x3040, -5, 0x3140, last);     // ends the chain
    h.node(0x3060, -10, 0x3160, chained); // never reached
    for (uint32_t n : {0x3000u, 0x3020u, 0x3040u, 0x3060u}) hle_enqueue(h.m, 0xC02B20, n);
    EXPECT_EQ(h.list(0xC02B20), (std::vector<uint32_t>{0x3000, GFX + 0x4A, 0x3020, 0x3040, 0x3060}));

    h.frames(6);
    uint32_t passes = h.long_at(0x2004);
    h.frames(1);
    EXPECT_GT(h.long_at(0x2004), passes);  // the interrupted loop goes on
    EXPECT_EQ(h.long_at(0x2008), 0u);      // with its registers intact
    // The VERTBs of frames 2-6 (frame 7's waits for the next call).
    uint32_t runs = h.long_at(0x3104);
    EXPECT_EQ(runs, 5u);
    EXPECT_EQ(h.long_at(0x3124), runs);
    EXPECT_EQ(h.long_at(0x3144), runs);
    EXPECT_EQ(h.long_at(0x3164), 0u);
    EXPECT_EQ(h.long_at(0x3100), 3 * runs - 2);
    EXPECT_EQ(h.long_at(0x3120), 3 * runs - 1);
    EXPECT_EQ(h.long_at(0x3140), 3 * runs);
    for (uint32_t rec : {0x3100u, 0x3120u, 0x3140u}) {
        EXPECT_EQ(h.long_at(rec + 8), 0xDFF000u);
        EXPECT_EQ(h.long_at(rec + 16), EXEC);
        EXPECT_EQ(h.long_at(rec + 20), 0x0020u);  // INTENA & INTREQ
    }
    EXPECT_EQ(h.long_at(0x3100 + 12), chained);
    EXPECT_EQ(h.long_at(0x3140 + 12), last);
}

TEST(HleInterrupt, SoftwareInterruptsRunBeforeTheExceptionReturns)
{
    Booted h;
    h.guest(guest_hle_softint, guest_hle_softint_size);
    uint32_t soft = h.long_at(0x1004);
    h.node(0x3000, 0, 0x3100, soft);
    h.node(0x3020, 0, 0x3120, soft);
    custom_write(h.m, INTENA, 0xC004, 0);
    // Caused before the run: A.
    h.put8(0x3000 + 8, 11);
    h.m->hle.soft_pending[0] = 0x3000;
    h.m->hle.soft_count = 1;
    custom_write(h.m, INTREQ, 0x8004, 0);
    bool caused = false;
    for (int i = 0; i < 200 && !h.m->fatal; i++) {
        h.step();
        // A, while it runs, causes B.
        if (!caused && h.long_at(0x3100) != 0) {
            h.put8(0x3020 + 8, 11);
            h.m->hle.soft_pending[h.m->hle.soft_count++] = 0x3020;
            custom_write(h.m, INTREQ, 0x8004, 0);
            caused = true;
        }
    }
    ASSERT_EQ(h.m->fatal, 0u) << h.m->fatal_msg;
    EXPECT_EQ(h.long_at(0x3100), 1u);  // A first
    EXPECT_EQ(h.long_at(0x3120), 2u);  // then B,
    EXPECT_EQ(h.long_at(0x3104), h.long_at(0x3124));  // with no pass of the loop between them
    EXPECT_GT(h.long_at(0x2000), h.long_at(0x3124));  // and the loop went on afterwards
    EXPECT_EQ(h.byte_at(0x3000 + 8), 2);  // NT_INTERRUPT again
    EXPECT_EQ(h.byte_at(0x3020 + 8), 2);
    EXPECT_EQ(h.m->hle.soft_count, 0u);
    EXPECT_EQ(h.m->paula.intreq & 0x0004, 0);
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    EXPECT_EQ(h.m->cpu.sr & 0x2000, 0);
}

TEST(HleInterrupt, CiaServerCallsTheOwnerOfTheBit)
{
    struct Case {
        bool own;        // the game owns CIA-A timer A; otherwise timer.device's node does
        bool expect_runs;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.own);
        Booted h;
        h.guest(guest_hle_cia, guest_hle_cia_size);
        h.node(0x3000, 0, 0x12345678, h.long_at(0x1004));
        if (c.own) h.m->hle.icr_owner[0][0] = 0x3000;
        h.frames(4);
        uint32_t count = h.long_at(0x2000);
        // 10 ms timer: two interrupts a frame.
        if (c.expect_runs) {
            EXPECT_GE(count, 5u);
            EXPECT_EQ(h.long_at(0x2004), 0x12345678u);
        } else {
            EXPECT_EQ(count, 0u);
        }
        EXPECT_GT(h.long_at(0x2008), 1000u);  // the loop runs
        EXPECT_EQ(h.long_at(0x200C), 0u);     // with its registers
        EXPECT_EQ(h.m->hle.frame_depth, 0u);
    }
}

TEST(HleInterrupt, CiaServerServesEachPendingBitLowestFirst)
{
    Booted h;
    h.settle();
    // Owners of CIA-A timer A and B (an RTS each); the serial port stays with
    // keyboard.device, which the host serves itself.
    h.words(0x6000, {0x4E75});
    h.words(0x6100, {0x4E75});
    h.node(0x3000, 0, 0xAAAA, 0x6000);
    h.node(0x3020, 0, 0xBBBB, 0x6100);
    h.m->hle.icr_owner[0][0] = 0x3000;
    h.m->hle.icr_owner[0][1] = 0x3020;
    h.m->cia_a.icr_mask = 0x0B;
    h.m->cia_a.icr_flags = 0x0F;  // the alarm is pending but masked
    // Called as a server: its return address on the stack.
    h.m->cpu.a[7] = 0x7000;
    h.put32(0x7000, 0x4000);
    h.m->cpu.pc = 0xF0F414;
    h.m->cpu.z = 0;
    hle_dispatch(h.m);
    EXPECT_EQ(h.m->cia_a.icr_flags, 0);  // the ICR read took them
    EXPECT_EQ(h.m->cpu.pc, 0x6000u);
    EXPECT_EQ(h.m->cpu.a[1], 0xAAAAu);
    EXPECT_EQ(h.m->hle.frames[0].kind, (uint32_t)HLE_FRAME_ICR);
    EXPECT_EQ(h.m->hle.frames[0].detail, 0x0Au);  // TB and SP still to serve
    interp_run(h.m, 1, UINT64_MAX);
    hle_dispatch(h.m);
    EXPECT_EQ(h.m->cpu.pc, 0x6100u);
    EXPECT_EQ(h.m->cpu.a[1], 0xBBBBu);
    interp_run(h.m, 1, UINT64_MAX);
    hle_dispatch(h.m);  // the serial port needs no call: Z set and back to the chain
    EXPECT_EQ(h.m->cpu.pc, 0x4000u);
    EXPECT_EQ(h.m->cpu.a[7], 0x7004u);
    EXPECT_EQ(h.m->cpu.z, 1);
    EXPECT_EQ(h.m->hle.frame_depth, 0u);
    EXPECT_EQ(h.m->fatal, 0u);
}

TEST(HleInterrupt, InputEventsGoToTheHandlersBeforeTheExceptionReturns)
{
    for (uint32_t pass_on : {1u, 0u}) {
        SCOPED_TRACE(pass_on);
        Booted h;
        h.guest(guest_hle_input, guest_hle_input_size);
        h.put32(0x2000, pass_on);
        h.node(0x3000, 0, 0x3100, h.long_at(0x1008));   // second
        h.node(0x3020, 10, 0x3120, h.long_at(0x1004));  // first: higher priority
        hle_enqueue(h.m, 0xC02E70, 0x3000);
        hle_enqueue(h.m, 0xC02E70, 0x3020);
        h.m->hle.input.queued = 2;
        h.frames(4);
        EXPECT_EQ(h.long_at(0x3120), 1u);  // delivered once
        EXPECT_EQ(h.long_at(0x3124), 0xC02F00u);
        EXPECT_EQ(h.long_at(0x3128), 0x3120u);
        EXPECT_EQ(h.word_at(0x312C) & 0x2700, 0x2300);  // still inside the level-3 exception
        EXPECT_EQ(h.long_at(0x3100), pass_on);
        if (pass_on) {
            EXPECT_EQ(h.long_at(0x3104), 0xC02F00u);
        }
        EXPECT_EQ(h.m->hle.input.queued, 0u);
        EXPECT_EQ(h.m->hle.input.taken, 0u);
        EXPECT_EQ(h.long_at(0x2008), 0u);  // the loop's registers came back
        EXPECT_GT(h.long_at(0x2004), 1000u);
    }
}

TEST(HleInterrupt, InputTakeKeepsEventsQueuedDuringTheDelivery)
{
    Booted h;
    for (uint32_t i = 0; i < 3; i++) {
        h.put32(0xC02F00 + 22 * i, i < 2 ? 0xC02F00 + 22 * (i + 1) : 0);
        h.put8(0xC02F00 + 22 * i + 4, (uint8_t)(i + 1));  // ie_Class marks the slot
    }
    h.m->hle.input.queued = 3;
    h.m->hle.input.taken = 1;
    hle_input_take(h.m);
    EXPECT_EQ(h.m->hle.input.queued, 2u);
    EXPECT_EQ(h.m->hle.input.taken, 0u);
    EXPECT_EQ(h.byte_at(0xC02F00 + 4), 2);
    EXPECT_EQ(h.long_at(0xC02F00), 0xC02F00u + 22);
    EXPECT_EQ(h.byte_at(0xC02F00 + 22 + 4), 3);
    EXPECT_EQ(h.long_at(0xC02F00 + 22), 0u);
}

// ---------------------------------------------------------------------------
// Waits, continuations and failures.

TEST(HleWait, TimedWaitsParkUntilTheirFrame)
{
    struct Case {
        uint32_t entry;
        uint32_t frame_count;
        uint32_t target;
        int parked;
    };
    const Case cases[] = {
        {0xF0F408, 5, 6, 1}, {0xF0F408, 5, 5, 0}, {0xF0F408, 7, 5, 0},
        {0xF0F408, 0xFFFFFFFF, 0, 1},  // across the counter's wrap
        {0xF0F424, 5, 6, 1}, {0xF0F424, 6, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry << " " << c.frame_count << " " << c.target);
        Booted h;
        h.m->frame_count = c.frame_count;
        h.m->hle.tof_target = c.entry == 0xF0F408 ? c.target : 0;
        h.m->hle.dos.delay_target = c.entry == 0xF0F424 ? c.target : 0;
        h.m->cpu.a[7] = 0x7000;
        h.put32(0x7000, 0x4000);
        h.m->cpu.pc = c.entry;
        EXPECT_EQ(hle_dispatch(h.m), c.parked);
        EXPECT_EQ(h.m->cpu.pc, c.parked ? c.entry : 0x4000u);
        EXPECT_EQ(h.m->cpu.a[7], c.parked ? 0x7000u : 0x7004u);
    }
}

TEST(HleWait, NopEntryReturnsAndIgnoresTheUpperAddressByte)
{
    Booted h;
    h.m->cpu.a[7] = 0x7000;
    h.put32(0x7000, 0x4000);
    h.m->cpu.pc = 0xFFF0F438;
    EXPECT_EQ(hle_dispatch(h.m), 0);
    EXPECT_EQ(h.m->cpu.pc, 0x4000u);
    EXPECT_EQ(h.m->fatal, 0u);
}

TEST(HleContinuation, CallPushesTheFrameAndTheReturnEntry)
{
    Booted h;
    h.m->cpu.a[7] = 0x7000;
    HleFrame f = {HLE_FRAME_ICR, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(hle_call(h.m, &f, 0x6000), 0);
    EXPECT_EQ(h.m->cpu.pc, 0x6000u);
    EXPECT_EQ(h.m->cpu.a[7], 0x6FFCu);
    EXPECT_EQ(h.long_at(0x6FFC), CONTINUE);
    ASSERT_EQ(h.m->hle.frame_depth, 1u);
    EXPECT_EQ(memcmp(&h.m->hle.frames[0], &f, sizeof f), 0);
}

TEST(HleContinuation, NinthNestedCallIsFatal)
{
    Booted h;
    h.m->cpu.a[7] = 0x7000;
    HleFrame f = {HLE_FRAME_FORMAT, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) ASSERT_EQ(hle_call(h.m, &f, 0x6000), 0);
    EXPECT_EQ(h.m->fatal, 0u);
    EXPECT_EQ(hle_call(h.m, &f, 0x6100), -1);
    EXPECT_STREQ(h.m->fatal_msg, "HLE continuation stack overflow");
    EXPECT_EQ(h.m->hle.frame_depth, 8u);
    EXPECT_EQ(h.m->cpu.a[7], 0x7000u - 32);
}

TEST(HleFailure, MessagesOfTheFramework)
{
    struct Case {
        uint32_t pc;
        uint32_t push_kind;  // a frame of this kind is pushed first; ~0 = none
        uint16_t format;     // level-3 frame's format word for the RTE case
        const char *message;
    };
    const Case cases[] = {
        {0xF0F40C, ~0u, 0, "HLE continuation reached with nothing to continue"},
        {0xF0F40C, 9, 0, "bad HLE frame kind 9"},
        {0xF0F40C, 0xFFFFFFFF - 1, 0, "bad HLE frame kind -2"},
        {0xF0F404, ~0u, 0, "jump to internal HLE entry 0x404"},
        {0xF0F444, ~0u, 0, "jump to internal HLE entry 0x444"},
        {0xF0F402, ~0u, 0, "jump to internal HLE entry 0x402"},
        {0xF0FFFC, ~0u, 0, "jump to internal HLE entry 0xFFC"},
        {0xF0F010, ~0u, 0, "unhandled exception 4, stacked SR 0x2715 PC 0x012346"},
        {0xF0F07C, ~0u, 0, "unhandled exception 31, stacked SR 0x2715 PC 0x012346"},
        {0xF0F060, ~0u, 0, "unhandled exception 24, stacked SR 0x2715 PC 0x012346"},
        {0xF0F06C, ~0u, 0x2000, "RTE from a format 2 stack frame is not implemented"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Booted h;
        // A stacked exception frame: SR 0x2715, PC 0xFF012346, format word.
        h.m->cpu.a[7] = 0x7000 - 8;
        h.words(0x7000 - 8, {0x2715, 0xFF01, 0x2346, (uint16_t)(c.format | 0x6C)});
        if (c.push_kind != ~0u) {
            HleFrame f = {c.push_kind, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            hle_call(h.m, &f, 0);
            h.m->cpu.a[7] += 4;
        }
        h.m->cpu.pc = c.pc;
        EXPECT_EQ(hle_dispatch(h.m), 0);
        EXPECT_STREQ(h.m->fatal_msg, c.message);
    }
}

TEST(HleFailure, RteFromAnotherFormatStillReturns)
{
    Booted h;
    h.m->cpu.a[7] = 0x7000 - 8;
    h.words(0x7000 - 8, {0x0015, 0x0001, 0x2346, 0x206C});  // user mode, format 2
    h.m->cpu.other_sp = 0x9000;
    h.m->cpu.pc = 0xF0F06C;  // level 3 with nothing pending: straight back
    hle_dispatch(h.m);
    EXPECT_EQ(h.m->cpu.pc, 0x12346u);
    EXPECT_EQ(h.m->cpu.sr, 0x0000);
    EXPECT_EQ(h.m->cpu.x, 1);
    EXPECT_EQ(h.m->cpu.z, 1);
    EXPECT_EQ(h.m->cpu.c, 1);
    EXPECT_EQ(h.m->cpu.a[7], 0x9000u);      // the user stack
    EXPECT_EQ(h.m->cpu.other_sp, 0x7000u);  // the supervisor stack, popped
}

TEST(HleFailure, GuestExceptionIntoTheTrapRange)
{
    Booted h;
    h.guest(guest_hle_illegal, guest_hle_illegal_size);
    for (int i = 0; i < 3 && !h.m->fatal; i++) amiga_run_frame(h.m);
    EXPECT_STREQ(h.m->fatal_msg, "unhandled exception 4, stacked SR 0x2704 PC 0x001002");
}

// ---------------------------------------------------------------------------
// Memory and list helpers.

TEST(HleMemory, AccessGoesThroughTheBus)
{
    Booted h;
    hle_w16(h.m, 0xDFF09A, 0xC020);
    EXPECT_EQ(h.m->paula.intena, 0x4020);
    hle_w32(h.m, 0xC10000, 0x12345678);
    EXPECT_EQ(hle_r8(h.m, 0xC10000), 0x12);
    EXPECT_EQ(hle_r16(h.m, 0xC10002), 0x5678);
    EXPECT_EQ(hle_r32(h.m, 0xF00000), 0u);  // the trap range reads as 0
    EXPECT_EQ(hle_r32(h.m, 0xC7FFFE), 0u);  // the last word of slow RAM, then nothing
}

TEST(HleMemory, Strings)
{
    Booted h;
    EXPECT_EQ(hle_string(h.m, 0x3000, "abc"), 0x3000u);
    EXPECT_EQ(h.string_at(0x3000), "abc");
    EXPECT_EQ(hle_strcmp(h.m, 0x3000, "abc"), 0);
    EXPECT_EQ(hle_strcmp(h.m, 0x3000, "ab"), 1);
    EXPECT_EQ(hle_strcmp(h.m, 0x3000, "abcd"), 1);
    EXPECT_EQ(hle_strcmp(h.m, 0x3000, "ABC"), 1);
    std::string longer(100, 'x');
    hle_string(h.m, 0x3100, longer.c_str());
    char buffer[64];
    memset(buffer, '?', sizeof buffer);
    hle_name(h.m, 0x3100, buffer);
    EXPECT_EQ(std::string(buffer), std::string(63, 'x'));
    hle_name(h.m, 0x3000, buffer);
    EXPECT_STREQ(buffer, "abc");
    // A name running off the end of RAM stops at the unmapped zero.
    hle_string(h.m, 0xC7FFFD, "");
    for (uint32_t a = 0xC7FFFD; a <= 0xC7FFFF; a++) h.put8(a, 'y');
    hle_name(h.m, 0xC7FFFD, buffer);
    EXPECT_STREQ(buffer, "yyy");
}

TEST(HleList, EnqueueKeepsPriorityOrderAndFifoAmongEquals)
{
    Booted h;
    hle_new_list(h.m, 0x3000, 2);
    EXPECT_EQ(h.list(0x3000), std::vector<uint32_t>{});
    const int8_t pri[] = {0, 5, 0, -3, 5};
    for (int i = 0; i < 5; i++) {
        h.put8(0x3100 + 0x20 * i + 9, (uint8_t)pri[i]);
        hle_enqueue(h.m, 0x3000, 0x3100 + 0x20 * i);
    }
    EXPECT_EQ(h.list(0x3000), (std::vector<uint32_t>{0x3120, 0x3180, 0x3100, 0x3140, 0x3160}));
    hle_remove(h.m, 0x3100);
    EXPECT_EQ(h.list(0x3000), (std::vector<uint32_t>{0x3120, 0x3180, 0x3140, 0x3160}));
    EXPECT_EQ(hle_rem_head(h.m, 0x3000), 0x3120u);
    hle_add_tail(h.m, 0x3000, 0x3100);
    EXPECT_EQ(h.list(0x3000), (std::vector<uint32_t>{0x3180, 0x3140, 0x3160, 0x3100}));
    for (uint32_t n : {0x3180u, 0x3140u, 0x3160u, 0x3100u}) EXPECT_EQ(hle_rem_head(h.m, 0x3000), n);
    EXPECT_EQ(hle_rem_head(h.m, 0x3000), 0u);
    EXPECT_EQ(h.list(0x3000), std::vector<uint32_t>{});
}

TEST(HleList, EnqueueOnAListThatLoopsIsFatal)
{
    Booted h;
    hle_new_list(h.m, 0x3000, 2);
    h.put8(0x3100 + 9, 10);
    hle_enqueue(h.m, 0x3000, 0x3100);
    h.put32(0x3100, 0x3100);  // the node is its own successor
    h.put8(0x3200 + 9, 0);
    hle_enqueue(h.m, 0x3000, 0x3200);
    EXPECT_STREQ(h.m->fatal_msg, "exec list at 0x003000 does not end within 262144 nodes");
}

TEST(HleList, PutMsgSignalsTheTaskWhenThePortSaysSo)
{
    struct Case {
        uint8_t flags;
        uint32_t task;
        uint8_t sigbit;
        uint32_t received;
    };
    const Case cases[] = {
        {0, 0x3200, 5, 0x21},      // PA_SIGNAL: bit 5 joins bit 0
        {0x80, 0x3200, 31, 0x80000001},  // only the action bits count
        {1, 0x3200, 5, 0x01},      // PA_SOFTINT
        {2, 0x3200, 5, 0x01},      // PA_IGNORE
        {0, 0, 5, 0x01},           // no task
        {0, 0x3200, 40, 0x01},     // a signal that does not exist
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.flags << " " << (int)c.sigbit);
        Booted h;
        const uint32_t port = 0x3000, msg = 0x3100, task = 0x3200;
        h.put8(port + 14, c.flags);
        h.put8(port + 15, c.sigbit);
        h.put32(port + 16, c.task);
        hle_new_list(h.m, port + 20, 5);
        h.put32(task + 26, 0x01);
        h.put8(msg + 8, 7);
        hle_put_msg(h.m, port, msg);
        EXPECT_EQ(h.list(port + 20), std::vector<uint32_t>{msg});
        EXPECT_EQ(h.long_at(task + 26), c.received);
        EXPECT_EQ(h.byte_at(msg + 8), 7);
    }
}

}  // namespace
