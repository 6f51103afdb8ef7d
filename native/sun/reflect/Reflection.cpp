// sun.reflect.Reflection natives (JNI convention, static): classes of the calling stack and a
// class's stored access flags.
#include "jvm/runtime/classresolver.h"
#include "native/stub_preamble.h"

extern "C" JniRef reflection_getCallerClass(ExecEnv* env, JniRef self, s32 depth) {
    // depth 0 is this native's own frame: its class
    ObjHandle* c = depth == 0  ? jni_handle(self)
                   : depth > 0 ? jni_callerClass(env, depth)
                               : nullptr;
    return jni_newLocalRef(env, c);
}
NATIVE_JNI("sun/reflect/Reflection", "getCallerClass", "(I)Ljava/lang/Class;",
           reflection_getCallerClass);

extern "C" s32 reflection_getClassAccessFlags(ExecEnv*, JniRef, JniRef clazz) {
    ObjHandle* c = jni_handle(clazz);
    if (!c) {
        vm_throwNullPointerException(nullptr);
        return 0;
    }
    const VmClass* k = class_of_handle(c);
    return (k->state & kClassPrimitive) ? 1041 : k->access;
}
NATIVE_JNI("sun/reflect/Reflection", "getClassAccessFlags", "(Ljava/lang/Class;)I",
           reflection_getClassAccessFlags);
