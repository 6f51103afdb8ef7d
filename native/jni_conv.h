// The JNI convention as the natives see it. A JNI native is (environment, reference to the
// receiver or to the class of a static method, the declared arguments): int, short, byte,
// boolean and char as s32, s16, s8, u8 and u16, long as s64, float and double as themselves,
// objects as references. A reference is the address of a 32-bit slot holding the object's
// handle, null for a null object; objects it returns must be local references of its frame.
#pragma once

#include "jvm/runtime/jni/jniref.h"

using JniRef = JRef;

inline ObjHandle* jni_handle(JniRef ref) {
    return ref_handle(ref);
}
// A local reference to object in the running native's frame (null for null).
inline JniRef jni_newLocalRef(ExecEnv* env, ObjHandle* object) {
    return object ? vm_newLocalRef(env, object) : nullptr;
}
