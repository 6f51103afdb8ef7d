// A test image: on its first boot it leaves a mark in SDRAM, the updater's reboot marker at
// 0x10800000 and a time in the real-time clock, and resets the handset; on the next boot it
// reports whether the mark survived and what the clock says (the launcher, as the boot code,
// reports the reboot marker).
#include <cstdio>

#include "ruda/omap/debug/dbgchan.h"
#include "ruda/port/board/board.h"
#include "sim/devices/devices.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

constexpr uint32_t kMarkAddress = 0x13F00000u;
constexpr uint32_t kMark = 0x5EE0B007u;
constexpr uint32_t kRebootMarkerAddress = 0x10800000u, kRebootMarker = 0x5555555Fu;
constexpr uint64_t kClock = 1767225600; // 2026-01-01 00:00:00

void say(const char* s) {
    for (; *s; s++) dbgchan_putc(*s);
}

void entry(uint32_t, uint32_t) {
    volatile uint32_t* mark = reinterpret_cast<volatile uint32_t*>(uintptr_t(kMarkAddress));
    if (mark[0] == kMark) {
        char buf[64];
        snprintf(buf, sizeof buf, "memory survived reset %u\nclock %llu\n", unsigned(mark[1]),
                 (unsigned long long)sim::rtc_model_seconds());
        say(buf);
        mark[0] = 0;
        sim::halt(0, nullptr);
    }
    mark[0] = kMark;
    mark[1] = 42;
    *reinterpret_cast<volatile uint32_t*>(uintptr_t(kRebootMarkerAddress)) = kRebootMarker;
    sim::rtc_model_set_seconds(kClock);
    say("first boot\n");
    board_reboot();
}

}  // namespace

int main(int argc, char** argv) {
    return sim::launch(argc, argv, {entry, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
}
