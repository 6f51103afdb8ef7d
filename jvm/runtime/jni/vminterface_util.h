// Helpers shared by the files of the VM interface for the class library.
#pragma once

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jniref.h"

namespace vmiface {

inline ExecEnv* env_of(ExecEnv* env) {
    return env ? env : vm_currentEnv();
}

// The handle behind a reference that must not be null (NullPointerException).
inline ObjHandle* required(JRef ref) {
    ObjHandle* h = ref_handle(ref);
    if (!h) vm_throwNullPointerException(nullptr);
    return h;
}

// A new local reference, or null with OutOfMemoryError pending when the handle is null because an
// allocation failed.
inline JRef local(ExecEnv* env, ObjHandle* handle) {
    return handle ? vm_newLocalRef(env_of(env), handle) : nullptr;
}

inline bool is_array_class(ObjHandle* clazz) {
    return class_name(clazz)[0] == '[';
}
inline bool is_primitive_class(ObjHandle* clazz) {
    return class_of_handle(clazz)->state & kClassPrimitive;
}

// An object array of length elements of the class, or null with OutOfMemoryError pending.
inline ObjHandle* new_array_of(ObjHandle* element_class, u32 length) {
    ObjHandle* array = gc_newObjectArray(element_class, s32(length));
    if (!array) vm_throwOutOfMemoryError();
    return array;
}

// The class name with '/' turned into '.' into a buffer (always NUL-terminated).
inline char* dotted_name(const char* name, char* buffer, u32 size) {
    u32 i = 0;
    for (; name[i] && i + 1 < size; i++)
        buffer[i] = name[i] == '/' ? '.' : name[i];
    buffer[i] = 0;
    return buffer;
}

// Runs the method (chosen by the caller) on the receiver or class with the argument words; true
// when no exception is pending afterwards; *result gets up to two result words.
bool call_method(ExecEnv* env, ObjHandle* receiver, VmMethod* method, const u32* args, u64* result);

} // namespace vmiface
