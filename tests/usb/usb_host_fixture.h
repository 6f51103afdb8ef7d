// The host side of the USB tests: a host thread beside the kernel, the two taking turns by a
// step number. A failed host check records its line and sets the step to -1, which ends every
// wait on either side.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ruda/port/time/timer.h"
#include "sim/testing/harness.h"

inline std::atomic<int> g_step{0};
inline std::string g_host_error;

#define HCHECK(cond)                                                                               \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            g_host_error = std::string("host: line ") + std::to_string(__LINE__) + ": " #cond;     \
            g_step = -1;                                                                           \
            return;                                                                                \
        }                                                                                          \
    } while (0)

// The host waits for the kernel's step (false once a check failed), the kernel for the host's.
inline bool host_wait(int want) {
    while (g_step.load() != want) {
        if (g_step.load() < 0) return false;
        usleep(1000);
    }
    return true;
}
#define HWAIT(n) HCHECK(host_wait(n))

// On a failed host check the kernel side fails with the host's line and what detail() adds.
template <typename Detail> void wait_kernel(int step, Detail detail) {
    while (g_step.load() != step) {
        if (g_step.load() < 0) ::sim::testing::fail("%s%s", g_host_error.c_str(), detail().c_str());
        sleep_ticks(TICKS_PER_MS);
    }
}
inline void wait_kernel(int step) {
    wait_kernel(step, [] { return std::string(); });
}

// A host thread that polls: until the step is reached or a check failed.
inline void wait_step(int want) {
    while (g_step.load() != want && g_step.load() >= 0)
        usleep(1000);
}

// The kernel side: until cond holds, at most ms milliseconds, then checks it.
template <typename F> void wait_until(F cond, int ms = 3000) {
    for (int i = 0; i < ms && !cond(); i++)
        sleep_ticks(TICKS_PER_MS);
    KCHECK(cond());
}

// The USB tests run in wall time: the host's threads are real ones.
inline ::sim::testing::RunOptions wall() {
    ::sim::testing::RunOptions o;
    o.virtual_time = false;
    o.timeout_s = 90;
    return o;
}

// The text of a string descriptor (UTF-16LE after its two header bytes), one byte a character.
inline std::string text_of(const std::vector<uint8_t>& d) {
    std::string s;
    for (size_t i = 2; i + 1 < d.size(); i += 2)
        s += char(d[i]);
    return s;
}
