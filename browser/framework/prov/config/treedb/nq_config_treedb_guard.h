// The tree database passes the failures of its record store (a write the file layer refused,
// a damaged chain, memory running out) up as suite exceptions; the configuration store answers
// with a status instead. NqConfigTreeGuarded runs one database call under a try frame: false
// when it threw. The body holds no stack objects of its own, so nothing is skipped by the jump.
#pragma once

#include "browser/framework/core/nq_exceptions.h"

template <typename F> bool NqConfigTreeGuarded(F body) {
    volatile bool ok = true;
    NQ_TRY(frame) {
        body();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}
