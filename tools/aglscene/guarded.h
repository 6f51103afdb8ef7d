// A scene command run under the engine's exception frame.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_exceptions.h"

// Runs body; the value the engine threw (-1 when it threw none), or 0 when nothing was thrown.
template <typename Body> int32_t aglscene_guarded(Body&& body) {
    volatile int32_t thrown = 0;
    NQ_TRY(frame) {
        body();
    }
    NQ_CATCH(frame) {
        thrown = frame.fValue ? frame.fValue : -1;
    }
    NQ_END_TRY
    return thrown;
}
