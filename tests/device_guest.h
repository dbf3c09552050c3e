// A machine booted as far as DOS for the device guests (hle_device_lvo.i):
// a TW1 boot disk in DF0, the system built, DOS started, interrupts and
// CIA-A's serial port enabled as the boot leaves them, and the guest at
// 0x1000 running as the Initial CLI's Process in user mode. The test talks
// to the guest through its mailbox.
#pragma once

#include "adf_builder.h"
#include "cia.h"
#include "custom_regs.h"
#include "hle.h"
#include "hle_disk.h"
#include "hle_dos.h"
#include "machine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// The guests' shared areas.
inline constexpr uint32_t MAILBOX = 0x2000;
inline constexpr uint32_t PARAMS = 0x2020;
inline constexpr uint32_t RESULT = 0x2040;
inline constexpr uint32_t PORT = 0x2080;
inline constexpr uint32_t READY = 0x2084;
inline constexpr uint32_t OPENED = 0x208C;
inline constexpr uint32_t NODE_A = 0x2100;
inline constexpr uint32_t NODE_B = 0x2120;
inline constexpr uint32_t IOREQ_IN = 0x2200;
inline constexpr uint32_t IOREQ_KB = 0x2240;
inline constexpr uint32_t MATRIX_LOG = 0x2400;
inline constexpr uint32_t LOG_A = 0x3000;
inline constexpr uint32_t LOG_B = 0x4000;
inline constexpr uint32_t BUF = 0x5000;

inline constexpr uint32_t DO_IO = 1;      // mailbox requests
inline constexpr uint32_t CALL_VECTOR = 2;
inline constexpr uint32_t ON_INPUT = 0;   // which request
inline constexpr uint32_t ON_KEYBOARD = 1;

inline std::vector<std::string> device_guest_log;
inline void device_guest_capture(const char *line)
{
    device_guest_log.push_back(line);
}

// keyboard.device's matrix with the given raw keys down: bit code % 8 of
// byte code / 8.
using Matrix = std::array<uint8_t, 16>;
inline Matrix matrix_of(std::initializer_list<uint8_t> down)
{
    Matrix mx{};
    for (uint8_t code : down) mx[code / 8] |= (uint8_t)(1 << (code % 8));
    return mx;
}

// What the guest's serve routine wrote.
struct MailResult {
    uint32_t d0, error, actual, type, flags, replied;
};

struct MailRequest {
    uint32_t how;        // DO_IO or CALL_VECTOR
    uint32_t which;      // ON_INPUT or ON_KEYBOARD
    uint32_t command;
    uint32_t flags = 0;  // io_Flags for a vector call
    uint32_t length = 0;
    uint32_t data = 0;
    int32_t vector = 0;  // for CALL_VECTOR: -30 BeginIO, -36 AbortIO, ...
};

struct DeviceGuest : MachineHarness {
    std::vector<uint8_t> image;

    DeviceGuest()
    {
        m->log_fn = device_guest_capture;
        device_guest_log.clear();
        AdfBuilder b;
        EXPECT_EQ(adf_init(&b, "TW1", false), 0);
        image = b.image;
        amiga_attach(m, 0, image.data(), 0);
        amiga_insert(m, 0, 0);
        hle_build(m);
        m->booted = 1;
        m->paula.intena = INTF_INTEN | INTF_EXTER | INTF_VERTB | INTF_PORTS | INTF_SOFT;
        m->cia_a.icr_mask = CIA_ICR_TB | CIA_ICR_SP;
        m->cpu.sr = 0;
        m->cpu.a[7] = HLE_USER_STACK;
        m->cpu.other_sp = HLE_SSP_TOP;
        EXPECT_EQ(hle_dos_start(m), 0) << m->fatal_msg;
    }

    void put32(uint32_t a, uint32_t v) { mem_write32(m, a, v); }
    uint8_t byte_at(uint32_t a) { return mem_read8(m, a); }

    void frames(int n)
    {
        for (int i = 0; i < n && !m->fatal; i++) amiga_run_frame(m);
    }

    // Loads the guest with its PARAMS and runs it until it serves the mailbox.
    void start(const uint8_t *blob, uint32_t size, std::initializer_list<uint32_t> params = {})
    {
        load(ORG, blob, size);
        uint32_t a = PARAMS;
        for (uint32_t v : params) put32(a, v), a += 4;
        m->cpu.pc = ORG;
        for (int i = 0; i < 10 && !long_at(READY) && !m->fatal; i++) amiga_run_frame(m);
        ASSERT_EQ(m->fatal, 0u) << m->fatal_msg;
        ASSERT_EQ(long_at(READY), 1u) << "the guest did not start";
    }

    // Posts a request and runs frames until the guest has served it or the
    // machine has stopped.
    MailResult mail(const MailRequest &r)
    {
        put32(MAILBOX + 4, r.which);
        put32(MAILBOX + 8, r.command);
        put32(MAILBOX + 12, r.flags);
        put32(MAILBOX + 16, r.length);
        put32(MAILBOX + 20, r.data);
        put32(MAILBOX + 24, (uint32_t)r.vector);
        put32(MAILBOX, r.how);
        for (int i = 0; i < 10 && long_at(MAILBOX) && !m->fatal; i++) amiga_run_frame(m);
        if (!m->fatal) {
            EXPECT_EQ(long_at(MAILBOX), 0u) << "the guest did not serve the request";
        }
        MailResult out;
        uint32_t *fields[] = {&out.d0, &out.error, &out.actual, &out.type, &out.flags, &out.replied};
        for (int i = 0; i < 6; i++) *fields[i] = long_at(RESULT + 4 * i);
        return out;
    }

    size_t log_count(const std::string &line)
    {
        return (size_t)std::count(device_guest_log.begin(), device_guest_log.end(), line);
    }
};
