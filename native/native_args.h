// Reading arguments from and writing results to the operand-stack words of a stack-convention
// native (also the layout of array elements and of two-word fields): every slot is 32 bits; a
// reference is its handle's address (0 for null); a long is its low word first; a double is
// kept in the host's own layout, which on this machine is also the low word first.
#pragma once

#include <cstring>

#include "jvm/runtime/objhandle.h"
#include "jvm/runtime/vmclass.h"

inline ObjHandle* native_object(u32 word) {
    return word_ptr<ObjHandle>(word);
}
inline s64 native_long(const u32* words) {
    return s64(u64(words[0]) | u64(words[1]) << 32);
}
inline double native_double(const u32* words) {
    double d;
    memcpy(&d, words, sizeof d);
    return d;
}
inline float native_float(u32 word) {
    float f;
    memcpy(&f, &word, sizeof f);
    return f;
}
inline u32 native_floatBits(float f) {
    u32 w;
    memcpy(&w, &f, sizeof w);
    return w;
}

inline u32* native_return(u32* p, u32 word) {
    p[0] = word;
    return p + 1;
}
inline u32* native_returnObject(u32* p, const ObjHandle* object) {
    return native_return(p, ptr_word(object));
}
inline u32* native_returnLong(u32* p, s64 value) {
    p[0] = u32(u64(value));
    p[1] = u32(u64(value) >> 32);
    return p + 2;
}
inline u32* native_returnDouble(u32* p, double value) {
    memcpy(p, &value, sizeof value);
    return p + 2;
}
inline u32* native_returnFloat(u32* p, float value) {
    return native_return(p, native_floatBits(value));
}

// Instance word index of an object's field area.
template <typename T = u32> inline T* native_fields(const ObjHandle* object) {
    return word_ptr<T>(object->data);
}

// Raises InternalError when a native's result does not end where its method's result type says
// (the VM takes the result from the words it expects, whatever the native returned).
void native_checkResult(const VmMethod* method, const u32* args, const u32* end);
