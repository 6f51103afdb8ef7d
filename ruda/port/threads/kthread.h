// Start a kernel service thread at a priority. Before the scheduler runs (no current thread)
// nothing is started: the caller's service is then driven directly by whoever runs the kernel.
#pragma once

#include "ruda/arm/sched/thread.h"

inline KernelThread* kernel_thread_start(ThreadEntry body, s32 priority) {
    if (!thr_current()) return nullptr;
    KernelThread* t = thr_create(nullptr, body, 0);
    if (is_error_ptr(t)) return t;
    thr_set_priority(t, priority);
    return t;
}
