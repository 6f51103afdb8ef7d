// Local references of JNI natives. While the VM calls JNI natives through their stack adapters
// there is no native frame: a reference is a slot pushed on the operand stack of the caller's
// frame, above the native's arguments, which the invoker drops when it sets the caller's stack
// top after the call (calls into Java made meanwhile build their frames above the slots).
#include "native/jni_adapter.h"

#include "jvm/runtime/execenv.h"
#include "native/vm_services.h"

JniRef jni_newLocalRef(ExecEnv* env, ObjHandle* object) {
    if (!object) return nullptr;
    if (!env) env = vm_currentEnv();
    JavaFrame* frame = env ? env_frame(env) : nullptr;
    if (!frame) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    u32* slot = word_ptr<u32>(frame->top);
    if (ptr_word(slot + 1) >= env->stack_base - 8 + kJavaStackUsable) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    *slot = ptr_word(object);
    frame->top = ptr_word(slot + 1);
    return slot;
}

ObjHandle* jni_callerClass(ExecEnv* env, s32 depth) {
    return vm_getCallerClass(env, depth - 1);
}
