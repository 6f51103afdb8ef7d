// A test image: on its first boot it leaves a mark in SDRAM and resets the handset; on the next
// boot it reports whether the mark survived.
#include <cstdio>

#include "ruda/omap/debug/dbgchan.h"
#include "ruda/port/board/board.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

constexpr uint32_t kMarkAddress = 0x13F00000u;
constexpr uint32_t kMark = 0x5EE0B007u;

void say(const char* s) {
    for (; *s; s++) dbgchan_putc(*s);
}

void entry(uint32_t, uint32_t) {
    volatile uint32_t* mark = reinterpret_cast<volatile uint32_t*>(uintptr_t(kMarkAddress));
    if (mark[0] == kMark) {
        char buf[64];
        snprintf(buf, sizeof buf, "memory survived reset %u\n", unsigned(mark[1]));
        say(buf);
        mark[0] = 0;
        sim::halt(0, nullptr);
    }
    mark[0] = kMark;
    mark[1] = 42;
    say("first boot\n");
    board_reboot();
}

}  // namespace

int main(int argc, char** argv) {
    return sim::launch(argc, argv, {entry, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
}
