// The natives of com.veltra.os.Memory (stack convention, static): collections and heap dumps, the
// kernel heap's trace hook and dump, another thread's stack, the heap statistics, and the object
// whose fields are the kernel's memory counters themselves.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "native/stub_preamble.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

// com.veltra.os.Memory declares one int field for each word of the record, in its order.
static_assert(sizeof(VmStats) == 27 * 4, "com.veltra.os.Memory follows the record's words");

namespace {

// One object over the counters for the whole run, kept in the image's data where the
// collector's scan sees it: an object given up would be collected, and the collector would free
// its data, which is the kernel's own record and no heap block.
ObjHandle* memory_object;

} // namespace

NATIVE_METHOD("com/veltra/os/Memory", "gc", "()V", memory_gc) {
    gc_collectGarbage(0);
    return p;
}

NATIVE_METHOD("com/veltra/os/Memory", "gcClearingSoftReferences", "()V", memory_gcClearingSoft) {
    gc_collectGarbage(1);
    return p;
}

NATIVE_METHOD("com/veltra/os/Memory", "dumpHeap", "()V", memory_dumpHeap) {
    gc_dumpHeap(0);
    return p;
}

// The kernel heap keeps no allocation trace in this build; the hook says so.
NATIVE_METHOD("com/veltra/os/Memory", "traceMalloc", "(Z)V", memory_traceMalloc) {
    stdio_printf("malloc trace requires special build.\n");
    return p;
}

NATIVE_METHOD("com/veltra/os/Memory", "dumpMalloc", "()V", memory_dumpMalloc) {
    heap_dump();
    // Under the heap lock, so that no collection frees an object while it is printed.
    lock_acquire(&gc_heapLock);
    gc_forEachHandle([](ObjHandle* h) {
        if (h->data) gc_printObject(h);
    });
    lock_release(&gc_heapLock);
    return p;
}

NATIVE_METHOD("com/veltra/os/Memory", "fillInStackTrace",
              "(Ljava/lang/Throwable;Ljava/lang/Thread;)Ljava/lang/Throwable;",
              memory_fillInStackTrace) {
    return native_returnObject(
        p, vm_fillInStackTraceOfThread(native_object(p[0]), native_object(p[1])));
}

NATIVE_METHOD("com/veltra/os/Memory", "heapStatistics", "()[Lcom/veltra/os/memTableStat;",
              memory_heapStatistics) {
    return native_returnObject(p, gc_heapStatistics());
}

NATIVE_METHOD("com/veltra/os/Memory", "createInstance", "()Lcom/veltra/os/Memory;",
              memory_createInstance) {
    ObjHandle* clazz = vm_findClass("com/veltra/os/Memory", true, true, nullptr, true, nullptr);
    if (!clazz) return native_returnObject(p, nullptr);
    if (!memory_object) {
        memory_object =
            gc_allocHandleLocked(class_of_handle(clazz)->method_table, &vm_stats_object.stats);
        if (!memory_object) {
            vm_throwOutOfMemoryError();
            return native_returnObject(p, nullptr);
        }
    }
    return native_returnObject(p, memory_object);
}

// A word that older callers read without meaning: always 0.
NATIVE_METHOD("com/veltra/os/Memory", "reservedWord", "()I", memory_reservedWord) {
    return native_return(p, 0);
}

// Calls kept for older programs; they do nothing.
NATIVE_METHOD("com/veltra/os/Memory", "reserved1", "()V", memory_reserved1) {
    return p;
}
NATIVE_METHOD("com/veltra/os/Memory", "reserved2", "()V", memory_reserved2) {
    return p;
}
NATIVE_METHOD("com/veltra/os/Memory", "reserved3", "()V", memory_reserved3) {
    return p;
}
NATIVE_METHOD("com/veltra/os/Memory", "reserved4", "()V", memory_reserved4) {
    return p;
}
