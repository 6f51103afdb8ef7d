// JNI references as the VM interface for the class library takes and answers them: the address
// of a slot (a word) that holds an object handle; the null reference is null. Objects never move,
// so the handle behind a reference stays valid while the slot lives.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/objhandle.h"

using JRef = u32*;

inline ObjHandle* ref_handle(JRef ref) {
    return ref ? word_ptr<ObjHandle>(*ref) : nullptr;
}

// A new global reference to the handle (a root of the collector until deleted); null for null,
// and null with OutOfMemoryError pending when the global area is full.
JRef vm_newGlobalRef(ObjHandle* handle);
void vm_deleteGlobalRef(JRef ref);
