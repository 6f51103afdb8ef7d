// The kernel of the updater and the loader (images/kernel): a fault on code stops with the pager
// placeholder's panic, frames are never lent, vmem_init says nothing of paging; the clock is read
// and written directly (control 0x81, status bits 6 and 7 cleared with bit 6 kept, no system
// call 0x4e), its thread follows the clock on interrupt 0x39, and the time of day goes back
// into the clock before a reset.
#include <gtest/gtest.h>

#include <string>

#include "images/kernel/small_kernel.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/time/timeconv.h"
#include "sim/devices/devices.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

// The test enters its kernels through the harness, never through the entry code: a start routine
// of its own keeps the system image's (and with it that image's clock) out of the link, as the
// updater's does.
extern "C" [[noreturn]] void __start(u32, u32) {
    for (;;) {
    }
}

namespace {

constexpr u32 kStart = 1767225600; // 2026-01-01 00:00:00
constexpr s64 kTps = 6500000;

// The debug channel's output with its line ends as "\n".
std::string text(const RunResult& r) {
    std::string s;
    for (char c : r.output)
        if (c != '\r') s += c;
    return s;
}

TEST(SmallKernel, CodeFaultStopsWithThePlaceholdersPanic) {
    RunResult r = run_kernel([] {
        kt::boot();
        KCHECK(vmip_borrowMemory(4096) == 0x80110000u);
        KCHECK(!vmip_frame_release(0x10500000u) && !vmip_in_region(0x10500000u));
        // A jump to memory that nothing maps: the fetch faults.
        auto* nowhere = reinterpret_cast<void (*)()>(uptr(0x30000000u));
        nowhere();
        return 1;
    });
    EXPECT_NE(text(r).find("At: ruda/arm/vmipaging-dummy:38:\n SYSTEM MALFUNCTION:\n  =>  "
                            "LOADER/UPDATER KERNEL SHOULDN'T BE CALLING handle_ipagefault "
                            "(build config error?)"),
              std::string::npos)
        << r.output << r.errors;
    EXPECT_EQ(r.output.find("ipaging saves"), std::string::npos) << r.output;
    EXPECT_NE(r.exit_code, 1);
}

// The clock as a power-on leaves it: the power-up and alarm flags set, the time kStart.
void start_clock() {
    sim::rtc_model_set_seconds(kStart);
    sim::rtc_model_alarm_power_on();
    kt::boot(true);
}

TEST(SmallKernel, ClockStartsWithDirectAccess) {
    RunResult r = run_kernel([] {
        start_clock();
        u32 slot = swi_table[SLOT_RTC_ACCESS];
        rtc_direct_init();
        sim::RtcState s = sim::rtc_model_state();
        KCHECK(s.control == 0x81 && (s.status & 0xC0) == 0 && rtc_alarm_flag == 0x40);
        KCHECK(swi_table[SLOT_RTC_ACCESS] == slot); // no system call of its own
        KCHECK(rtc_get_seconds() == kStart);
        rtc_set_seconds(kStart + 100);
        KCHECK(sim::rtc_model_seconds() == kStart + 100);
        // The thread took the build's time as its start and the every-second interrupt.
        sleep_ticks(1);
        KCHECK(sim::rtc_model_state().enables & RTC_ENABLE_SECOND);
        s64 built = s64(rtc_build_seconds) * kTps - s64(ticks_now());
        KCHECK(epoch_base_ticks - built < 100 && built - epoch_base_ticks < 100);
        // At the next clock second the clock's time is taken (it is far from the build's).
        sleep_ticks(u64(kTps) + u64(kTps) / 10);
        KCHECK(time_raw_ms() / 1000 == kStart + 101);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(SmallKernel, EpochBaseFollowsTheClockAndGoesBackBeforeAReset) {
    RunResult r = run_kernel([] {
        start_clock();
        struct Case {
            s64 off;      // the kernel's base less the clock's, in ticks
            s64 after;    // the same after one clock second
        } cases[] = {{6501, 0}, {-6501, 0}, {6500, 3250}, {-1000, -500}, {0, 0}};
        for (const Case& c : cases) {
            s64 clock = s64(kStart) * kTps - s64(ticks_now());
            epoch_base_ticks = clock + c.off;
            rtc_direct_second(kStart);
            s64 got = epoch_base_ticks - (s64(kStart) * kTps - s64(ticks_now()));
            KCHECK(got - c.after < 10 && c.after - got < 10);
        }
        // The updater's time of day, an hour from the clock's, is the clock's after the write.
        epoch_base_ticks = s64(kStart + 3600) * kTps - s64(ticks_now());
        rtc_before_reset();
        KCHECK(sim::rtc_model_seconds() == kStart + 3600);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
