// Times between the Java media classes (microseconds) and the handles (milliseconds): -1 stays
// -1 both ways, other times are multiplied in 64 bits; a Java time that is not positive is 0 ms.
#pragma once

#include "native/native_args.h"

inline s64 media_us(s64 ms) {
    return ms == -1 ? -1 : ms * 1000;
}
inline s64 media_ms(s64 us) {
    if (us == -1) return -1;
    return us > 0 ? us / 1000 : 0;
}
// Element 0 of a long[] (nothing for null or an empty array).
inline void media_store_time(u32 array, s64 us) {
    ObjHandle* a = native_object(array);
    if (!a || handle_array_length(a) < 1) return;
    u32* e = native_fields(a);
    e[0] = u32(u64(us));
    e[1] = u32(u64(us) >> 32);
}
