// JNI references as the VM interface for the class library takes and answers them: the address
// of a slot that holds an object handle; the null reference is null. Objects never move, so the
// handle behind a reference stays valid while the slot lives.
#pragma once

#include "jvm/runtime/objhandle.h"

using JRef = ObjHandle**;

inline ObjHandle* ref_handle(JRef ref) {
    return ref ? *ref : nullptr;
}
