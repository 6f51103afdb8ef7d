// What the benchmark programs share: the short mode that CTest runs them in
// (HANDSET_BENCH_QUICK set), which shrinks batches and repetitions so that a run only shows that
// the program still works.
#pragma once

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
