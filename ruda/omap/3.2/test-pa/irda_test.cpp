// The Self Test "IRDA" menu: the 12-byte test frame sent eleven times, or looked for among the
// frames received within 2 s.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u64 kMs = 6500;
constexpr u32 kFrameBytes = 12, kSends = 11, kReads = 20;

void test_frame(u8* frame) {
    for (u32 i = 0; i < kFrameBytes; i++)
        frame[i] = u8(0xA5 + i);
}

// Powers the port on for the test; false when it was on already (its user keeps it).
bool power_on() {
    return irda_poweron() != -1;
}

void irda_transmit() {
    con_clear();
    con_printat(1, 1, "IRDA transmitting...");
    con_flush();
    u8 frame[kFrameBytes];
    test_frame(frame);
    bool powered = power_on();
    for (u32 i = 0; i < kSends; i++) {
        sleep_ticks(500 * kMs);
        irda_writeframe(frame, kFrameBytes);
    }
    sleep_ticks(100 * kMs);
    if (powered) irda_poweroff();
    con_printat(1, 2, "IRDA transmit done!");
    selftest_wait();
}

void irda_receive() {
    con_clear();
    con_printat(1, 1, "IRDA receiving...");
    con_flush();
    u8 want[kFrameBytes];
    test_frame(want);
    static u8 frame[IRDA_SLOT_BYTES];
    bool powered = power_on();
    bool ok = false;
    for (u32 i = 0; i < kReads && !ok; i++) {
        sleep_ticks(100 * kMs);
        // Only a frame that is there: the read itself would wait for one.
        while (!ok && irda_counters().queued) {
            u32 n = irda_readframe(frame);
            ok = n == kFrameBytes && memcmp(frame, want, kFrameBytes) == 0;
        }
    }
    if (powered) irda_poweroff();
    con_printat(1, 2, ok ? "IRDA rx succeeded!" : "IRDA rx failed!");
    selftest_wait();
}

} // namespace

void irda_test_menu() {
    if (burn_mode) {
        irda_transmit();
        return;
    }
    static const char* const kEntries[] = {"Start Transmitting", "Start Receiving",
                                           "Back to Self-test Menu"};
    for (;;) {
        con_clear();
        s32 chosen = con_dialog("IRDA Test Menu", nullptr, kEntries, 3);
        if (chosen == 0)
            irda_transmit();
        else if (chosen == 1)
            irda_receive();
        else if (chosen == 2)
            return;
        if (chosen >= 0) con_dialog_set_default(chosen);
    }
}
