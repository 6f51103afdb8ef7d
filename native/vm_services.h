// Services of the virtual machine that the natives call.
#pragma once

#include "jvm/runtime/objhandle.h"

// A multi-dimensional array of the array class whose first count dimensions (sizes, none
// negative) are all allocated; null with an exception pending.
ObjHandle* vm_newMultiArrayOfClass(u32 count, ObjHandle* array_class, const s32* sizes);
