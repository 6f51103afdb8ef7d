// Object handles as the VM's utilities read them: two words, the object's data and, for an
// instance, its method table or, for an array, length << 5 | element type code.
#pragma once

#include "ruda/port/types.h"

struct ObjHandle {
    u32 data;
    u32 method_table;
};

inline bool handle_is_array(const ObjHandle* h) {
    return (h->method_table & 0x1F) != 0;
}
inline u32 handle_array_length(const ObjHandle* h) {
    return h->method_table >> 5;
}
