// What the benchmark programs share: the short mode that CTest runs them in
// (HANDSET_BENCH_QUICK set), which shrinks batches and repetitions so that a run only shows that
// the program still works.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdlib>

inline bool bench_quick() {
    static const bool quick = std::getenv("HANDSET_BENCH_QUICK") != nullptr;
    return quick;
}

// n normally, small in the short mode.
template <typename T> inline T bench_scale(T n, T small) {
    return bench_quick() ? small : n;
}

// The host's monotonic clock in nanoseconds, which the benchmark programs time their runs by.
inline uint64_t bench_now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}
