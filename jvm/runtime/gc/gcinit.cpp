// Start of the collector and of reference handling.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

GcReferenceRoots gc_references;

void gc_initialize() {
    // The handle space and mark bits were placed at start, with privilege (vm_format_install).
    if (!gc_handleSpaceReady()) panic("jvm/runtime/gc", __LINE__, "out of memory");
    gc_startNativeFinalizer();
    heap_gc_hook = gc_memoryPressure;
}

void gc_initReferences() {
    ObjHandle* reference = vm_wellKnownClass("java/lang/ref/Reference");
    VmClass* c = reference ? class_of_handle(reference) : nullptr;
    for (u32 i = 0; c && i < c->field_count; i++) {
        VmField* f = &class_fields(c)[i];
        if (!(f->access & kAccStatic)) continue;
        const char* name = word_ptr<const char>(f->name);
        if (!__builtin_strcmp(name, "lock"))
            gc_references.lock_slot = vm_staticFieldAddress(f);
        else if (!__builtin_strcmp(name, "pending"))
            gc_references.pending_slot = vm_staticFieldAddress(f);
    }
    if (!gc_references.lock_slot)
        kprintf("GC: getStaticField failed: %s %s\n", "lock", "Ljava/lang/Object;");
    if (!gc_references.pending_slot)
        kprintf("GC: getStaticField failed: %s %s\n", "pending", "Ljava/lang/ref/Reference;");
    ObjHandle* object = vm_objectClass ? gc_newObject(vm_objectClass) : nullptr;
    if (!object) kprintf("GC: Failed to allocate refEnd object\n");
    gc_references.sentinel = object;
}
