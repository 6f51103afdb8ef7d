// The collector's state shared by its parts.
#pragma once

#include "jvm/runtime/objhandle.h"

// The reference roots read at start: the static fields lock and pending of
// java/lang/ref/Reference (the system process's copies) and the end of the discovered list.
struct GcReferenceRoots {
    u32* lock_slot;
    u32* pending_slot;
    ObjHandle* sentinel;
};
extern GcReferenceRoots gc_references;
