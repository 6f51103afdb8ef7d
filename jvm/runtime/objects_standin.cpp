// Provisional thread deferral and collector, until they exist. Everything here sits behind their
// own names (jthread.h, heap/heapspace.h) and is replaced in place when they land: deferral only
// counts; every process counts as debugged; a collection frees nothing (so allocation only grows
// the handle space).
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jthread.h"

bool vm_deferAsync(ExecEnv* env) {
    if (env) env->defer_count++;
    return vm_exceptionPending();
}

bool vm_allowAsync(ExecEnv* env) {
    if (env && env->defer_count) env->defer_count--;
    return vm_exceptionPending();
}

bool vm_currentProcessDebugged() {
    return true;
}

void gc_collect(bool) {}
