// sun.reflect.Reflection natives (JNI convention, static): classes of the calling stack and a
// class's stored access flags.
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"

extern "C" JniRef reflection_getCallerClass(ExecEnv* env, JniRef, s32 depth) {
    return vm_getCallerClassRef(env, depth);
}
NATIVE_JNI("sun/reflect/Reflection", "getCallerClass", "(I)Ljava/lang/Class;",
           reflection_getCallerClass);

extern "C" s32 reflection_getClassAccessFlags(ExecEnv* env, JniRef, JniRef clazz) {
    return vm_classGetRawModifiers(env, clazz);
}
NATIVE_JNI("sun/reflect/Reflection", "getClassAccessFlags", "(Ljava/lang/Class;)I",
           reflection_getClassAccessFlags);
