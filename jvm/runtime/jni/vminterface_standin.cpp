// Stand-ins for the neighbours the VM interface calls, until they land: local references (the
// calls from native code into Java) and the collector's rate-limited collection.
// - vm_newLocalRef pushes a new slot on the current frame's operand stack; it neither reuses the
//   slots of deleted references nor checks the frame's room beyond the stack area's usable end.
// - gc_idleCollect does nothing: there is no collector yet.
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/jni/vminterface.h"

JRef vm_newLocalRef(ExecEnv* env, ObjHandle* handle) {
    if (!handle) return nullptr;
    if (!env) env = vm_currentEnv();
    JavaFrame* frame = env_frame(env);
    u32* slot = word_ptr<u32>(frame->top);
    if (ptr_word(slot + 1) >= env->stack_base - 8 + kJavaStackUsable) {
        vm_throwStackOverflowError();
        return nullptr;
    }
    *slot = ptr_word(handle);
    frame->top += 4;
    return slot;
}

void gc_idleCollect(s32) {}
