// Services of the virtual machine that the natives call and that the VM's own issues build (the
// collector, calls from native code); until they land, native/vm_standin.cpp stands in for them
// under these names.
#pragma once

#include "jvm/runtime/objhandle.h"

// The references the collector cleared, linked through their third instance word (the last one
// links to itself); 0 when none.
extern u32 vm_pendingReferences;

// A multi-dimensional array of the array class whose first count dimensions (sizes, none
// negative) are all allocated; null with an exception pending.
ObjHandle* vm_newMultiArrayOfClass(u32 count, ObjHandle* array_class, const s32* sizes);
