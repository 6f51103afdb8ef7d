// A test image for repeated resets: each boot reports its number and the host descriptors it
// holds on the debug channel, waits RESET_CYCLE_PAUSE_MS milliseconds (default 0) and resets the
// handset; the fourth boot halts a moment after its report.
#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruda/omap/debug/dbgchan.h"
#include "ruda/port/board/board.h"
#include "sim/sim.h"

extern "C" char __executable_start[], etext[], _end[];

namespace {

constexpr uint32_t kMarkAddress = 0x13F00000u;
constexpr uint32_t kMark = 0x5EE0C1C1u;
constexpr uint32_t kBoots = 4;

void say(const char* s) {
    for (; *s; s++) dbgchan_putc(*s);
}

// "boot N fds: 0 1 2 ...": the open descriptors, but for the one that lists them.
void report(uint32_t boot) {
    char line[512];
    int at = snprintf(line, sizeof line, "boot %u fds:", unsigned(boot));
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || atoi(e->d_name) == dirfd(d)) continue;
            if (at < int(sizeof line) - 16) at += snprintf(line + at, sizeof line - size_t(at), " %s", e->d_name);
        }
        closedir(d);
    }
    snprintf(line + at, sizeof line - size_t(at), "\n");
    say(line);
}

void entry(uint32_t, uint32_t) {
    volatile uint32_t* mark = reinterpret_cast<volatile uint32_t*>(uintptr_t(kMarkAddress));
    uint32_t boot = mark[0] == kMark ? mark[1] + 1 : 1;
    mark[0] = kMark;
    mark[1] = boot;
    report(boot);
    if (boot == kBoots) {
        // A pty drops what its reader has not read yet when the image ends: give it time.
        timespec linger{0, 300 * 1000000};
        nanosleep(&linger, nullptr);
        mark[0] = 0;
        sim::halt(0, nullptr);
    }
    if (const char* p = getenv("RESET_CYCLE_PAUSE_MS")) {
        long ms = atol(p);
        timespec ts{ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&ts, nullptr);
    }
    board_reboot();
}

}  // namespace

int main(int argc, char** argv) {
    return sim::launch(argc, argv, {entry, uintptr_t(__executable_start), uintptr_t(etext), uintptr_t(_end)});
}
