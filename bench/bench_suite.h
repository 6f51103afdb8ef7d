// The start of the browser suite that its benchmark programs run in their kernel: the kernel's
// boot, the suite's heap of 2048 KB with 512 handles, the initialisation levels up to 1001, the
// exception frames and the memory manager.
#pragma once

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "tests/threads/kernel_fixture.h"

inline void bench_suite_boot() {
    kt::boot();
    NqHeapConfigure(2048, 512);
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}
