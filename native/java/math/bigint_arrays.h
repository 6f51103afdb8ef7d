// Int arrays as the big integer natives use them.
#pragma once

#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "native/native_args.h"

inline u32* ints(ObjHandle* a) {
    return native_fields<u32>(a);
}
inline u32 ints_length(const ObjHandle* a) {
    return handle_array_length(a);
}
// A new zeroed int array, or null with OutOfMemoryError pending.
inline ObjHandle* new_ints(u32 n) {
    ObjHandle* a = gc_newArray(kTypeInt, n);
    if (!a) vm_throwOutOfMemoryError();
    return a;
}
inline void copy_ints(u32* to, const u32* from, u32 n) {
    memmove(to, from, n * sizeof(u32));
}
