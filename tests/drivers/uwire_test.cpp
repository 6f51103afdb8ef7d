// The uWire bus driver over the controller model: the chip select's clock divider and edges,
// words written with their command bits (one and two bytes per word), the chip select held for
// each transfer, words read back, a device that never answers, the transfer priority, suspend.
#include <gtest/gtest.h>

#include <string>

#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/uwire/uwire.h"
#include "sim/control.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

std::string ask(const std::string& line) {
    return sim::control_command(line);
}

// A field of "uwire status" (csr, sr1, sr2, sr3, transfers, unselected).
u32 status(const char* name) {
    std::string s = ask("uwire status");
    size_t at = s.find(std::string(" ") + name + " ");
    if (at == std::string::npos) fail("no %s in %s", name, s.c_str());
    return u32(strtoul(s.c_str() + at + strlen(name) + 2, nullptr, 0));
}

void start() {
    kt::boot(true);
    uwire_init();
}

TEST(Uwire, ClockDividersAndEdges) {
    RunResult r = run_kernel([] {
        start();
        struct Case {
            u32 clock;
            u8 cs, read_edge, write_edge, level;
            const char* reg;
            u32 shift, field;
        } cases[] = {
            {1625000, 0, 1, 0, 1, "sr1", 0, 1 | 4 | 1 << 3}, // 6.5 MHz >> 2 exactly
            {1000000, 3, 0, 0, 0, "sr2", 6, 2 << 3},         // nearer 812.5 kHz than 1.625 MHz
            {3000000, 1, 0, 1, 0, "sr1", 6, 2 | 0 << 3},     // nearer 3.25 MHz
            {0, 2, 1, 1, 1, "sr2", 0, 7},                    // no clock: the fastest, no hang
        };
        for (const Case& c : cases) {
            UwireConfig cfg = {c.clock, c.cs, 8, 8, 8, c.level, 0, c.read_edge, c.write_edge};
            KCHECK(uwire_configure(&cfg) == 1);
            u32 got = status(c.reg) >> c.shift & 0x3F;
            if (got != c.field)
                fail("clock %u cs %u: field %#x, expected %#x", c.clock, c.cs, got, c.field);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(Uwire, WordsWrittenAndRead) {
    RunResult r = run_kernel([] {
        start();
        s32 priority = thr_current()->priority;
        // Two bytes per word (little-endian), nine bits each.
        UwireConfig wide = {1625000, 1, 9, 9, 9, 0, 0, 0, 0};
        uwire_configure(&wide);
        const u8 words[4] = {0x34, 0x01, 0x78, 0x00};
        u32 unselected = status("unselected");
        KCHECK(uwire_write(&wide, 0, words, 4) == 1);
        KCHECK(ask("uwire words 1") == "ok 0x134 0x78");
        KCHECK(status("unselected") == unselected + 2);
        KCHECK(thr_current()->priority == priority);
        // One byte per word with a command bit above it, the chip select held for the transfer.
        UwireConfig narrow = {1625000, 2, 9, 8, 8, 0, 1, 0, 0};
        uwire_configure(&narrow);
        const u8 bytes[3] = {0x55, 0x00, 0xFF};
        unselected = status("unselected");
        KCHECK(uwire_write(&narrow, 0x100, bytes, 3) == 1);
        KCHECK(ask("uwire words 2") == "ok 0x155 0x100 0x1ff");
        KCHECK(status("unselected") == unselected);
        KCHECK((status("csr") & 0x1000) == 0); // released afterwards
        // Reads: nine bits into two bytes each, eight bits into one.
        KCHECK(ask("uwire answer 1 0x1A5 0x0C3") == "ok");
        u8 in[4] = {};
        KCHECK(uwire_read(&wide, in, 4) == 1);
        KCHECK(in[0] == 0xA5 && in[1] == 0x01 && in[2] == 0xC3 && in[3] == 0x00);
        KCHECK(ask("uwire answer 2 0x5A 0x3C") == "ok");
        KCHECK(uwire_read(&narrow, in, 2) == 1 && in[0] == 0x5A && in[1] == 0x3C);
        // A device that never answers: the read gives up.
        KCHECK(ask("uwire mute 2 1") == "ok");
        KCHECK(uwire_read(&narrow, in, 1) == 0);
        KCHECK(thr_current()->priority == priority);
        // Suspend stops the clock (SR3 bit 0); resume gives it back.
        u32 sr3 = status("sr3");
        KCHECK(sr3 & 1);
        uwire_suspend(0);
        KCHECK((status("sr3") & 1) == 0);
        uwire_resume(0);
        KCHECK(status("sr3") == sr3);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
