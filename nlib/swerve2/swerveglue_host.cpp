// The engine's time and assertion services in host builds (tools, host tests, fuzzers).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "nlib/swerve2/swerveglue.h"

u64 swerveglue_time() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return u64(t.tv_sec) * 1000 + u64(t.tv_nsec / 1000000);
}

void swerveglue_assert() {
    std::fprintf(stderr, "%s:119: Swerve\n", __FILE__);
    std::abort();
}
