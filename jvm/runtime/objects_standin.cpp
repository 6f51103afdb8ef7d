// Provisional collector and process-debugged query, until they exist. Both sit behind their own
// names (heap/heapspace.h, jthread.h) and are replaced in place when they land: every process
// counts as debugged; a collection frees nothing (so allocation only grows the handle space).
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jthread.h"

bool vm_currentProcessDebugged() {
    return true;
}

void gc_collect(bool) {}
