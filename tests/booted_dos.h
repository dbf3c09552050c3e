// A machine booted as far as DOS, for the tests of the resources, the small
// devices and utility.library: the operating system built, a boot volume
// (TW1, OFS, with an empty Startup-Sequence) in DF0, DOS started, and the
// interrupts and CIA masks as the boot leaves them. Guest programs load at
// 0x1000 and run in user mode as the Initial CLI's Process; they share the
// areas of tests/guest/hle_res_lvo.i with the test.
#pragma once

#include "adf_builder.h"
#include "cia.h"
#include "custom_regs.h"
#include "hle.h"
#include "hle_disk.h"
#include "hle_dos.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

struct BootedDos : MachineHarness {
    static constexpr uint32_t RESULTS = 0x3000;
    static constexpr uint32_t DONE = 0x3FFC;
    static constexpr uint32_t PARAMS = 0x4000;
    static constexpr uint32_t DATA = 0xC40000;  // the test's own structures, in slow RAM outside the free memory
    static constexpr uint32_t IDLE = 0x0F00;    // a BRA to itself, where the CPU waits between guests
    static constexpr uint32_t EXEC = HLE_EXEC_BASE;

    std::vector<uint8_t> image;

    explicit BootedDos(AdfDate date = AdfDate{5000, 600, 0})
    {
        AdfBuilder b;
        EXPECT_EQ(adf_init(&b, "TW1", false), 0);
        EXPECT_EQ(adf_set_date(&b, date), 0);
        static const char script[] = "; nothing runs\n";
        EXPECT_EQ(adf_add_file(&b, "s/Startup-Sequence", (const uint8_t *)script, sizeof script - 1), 0);
        image = b.image;
        amiga_attach(m, 0, image.data(), 0);
        amiga_insert(m, 0, 0);
        hle_build(m);
        m->booted = 1;
        m->paula.intena = INTF_INTEN | INTF_EXTER | INTF_VERTB | INTF_PORTS | INTF_SOFT;
        m->cia_a.icr_mask = CIA_ICR_TB | CIA_ICR_SP;
        m->cia_b.icr_mask = CIA_ICR_ALRM;
        m->cpu.sr = 0;
        m->cpu.a[7] = HLE_USER_STACK;
        m->cpu.other_sp = HLE_SSP_TOP;
        words(IDLE, {0x60FE});
        m->cpu.pc = IDLE;
        EXPECT_EQ(hle_dos_start(m), 0) << m->fatal_msg;
        // A fresh machine's first frame ends almost at once: after it the
        // machine stands at the start of a frame.
        frames(1);
    }

    void frames(int n)
    {
        for (int i = 0; i < n && !m->fatal; i++) amiga_run_frame(m);
    }
    void guest(const uint8_t *blob, uint32_t size)
    {
        load(ORG, blob, size);
        m->cpu.pc = ORG;
    }
    // Runs frames until the guest has set DONE.
    void run(int limit = 20)
    {
        for (int i = 0; i < limit && !long_at(DONE) && !m->fatal; i++) amiga_run_frame(m);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        ASSERT_EQ(long_at(DONE), 1u) << "the guest did not finish";
    }
    // Runs frames until the machine stops; its message.
    std::string run_fatal(int limit = 20)
    {
        for (int i = 0; i < limit && !long_at(DONE) && !m->fatal; i++) amiga_run_frame(m);
        return m->fatal ? m->fatal_msg : "(no fatal error)";
    }

    uint32_t r(int i) { return long_at(RESULTS + 4 * (uint32_t)i); }
    uint32_t entry(int i) { return long_at(ORG + 4 + 4 * (uint32_t)i); }  // the guest's table after its BRA.W
    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    void put16(uint32_t a, uint16_t v) { mem_write16(m, a, v); }
    void put8(uint32_t a, uint8_t v) { mem_write8(m, a, v); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }
    void params(std::initializer_list<uint32_t> values)
    {
        uint32_t a = PARAMS;
        for (uint32_t v : values) put32(a, v), a += 4;
    }
    uint32_t text(uint32_t a, const std::string &s) { return hle_string(m, a, s.c_str()); }
    uint32_t process() { return long_at(EXEC + EB_THISTASK); }

    // A message port in the test's own memory that signals the Process with
    // `bit`, which it marks allocated.
    uint32_t port(uint32_t at, uint8_t bit)
    {
        put8(at + LN_TYPE, NT_MSGPORT);
        put8(at + MP_FLAGS, PA_SIGNAL);
        put8(at + MP_SIGBIT, bit);
        put32(at + MP_SIGTASK, process());
        hle_new_list(m, at + MP_MSGLIST, NT_MESSAGE);
        put32(process() + TC_SIGALLOC, long_at(process() + TC_SIGALLOC) | 1u << bit);
        return at;
    }
    // The messages on a port, in order.
    std::vector<uint32_t> messages(uint32_t port)
    {
        std::vector<uint32_t> out;
        for (uint32_t n = long_at(port + MP_MSGLIST + LH_HEAD); long_at(n) && out.size() < 64; n = long_at(n))
            out.push_back(n);
        return out;
    }

    // A vector of library `id` run by the dispatcher as if JSRed to from
    // RET, with the registers as the test set them; false unless it
    // returned there at once.
    static constexpr uint32_t RET = 0x0F10;
    bool call(uint32_t id, uint32_t lvo)
    {
        words(RET, {0x60FE});
        m->cpu.a[7] -= 4;
        put32(m->cpu.a[7], RET);
        m->cpu.pc = HLE_TRAP_BASE + id * 0x1000 + lvo;
        hle_dispatch(m);
        return !m->fatal && m->cpu.pc == RET;
    }
};
