// How each of mediakit's modes ends once its kernel run is over.
#pragma once

#include <cstdio>

#include "sim/testing/harness.h"

namespace mediakit {

// The run's console output to standard error unless it ended with an exit code from 0 to
// last_reported (which the mode reports itself), its errors always; then the tool's exit code:
// 124 when the run ran out of time, else the run's.
inline int finish_run(const sim::testing::RunResult& r, int last_reported) {
    if (r.exit_code < 0 || r.exit_code > last_reported)
        fwrite(r.output.data(), 1, r.output.size(), stderr);
    fwrite(r.errors.data(), 1, r.errors.size(), stderr);
    fflush(nullptr);
    if (r.timed_out) return 124;
    return r.exit_code;
}

} // namespace mediakit
