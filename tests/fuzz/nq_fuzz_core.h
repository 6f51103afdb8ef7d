// What a fuzz target over the suite's core needs of it: the trap that a word-range fault and a
// failed check end in, and the core started once (the init objects to level 1001, the
// exceptions, the memory manager). Included by one file of each target.
#pragma once

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace nq_fuzz {

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

inline void start_core() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

} // namespace nq_fuzz
