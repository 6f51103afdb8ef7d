// Start of the collector and of reference handling.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/print.h"

GcReferenceRoots gc_references;

void gc_initialize() {}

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
