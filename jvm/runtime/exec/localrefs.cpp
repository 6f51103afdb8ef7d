// Local frames and local references. A local frame is a method-less native frame placed above
// the current frame's operand stack; its local references are slots pushed on its own operand
// stack, and deleted slots are reused through the frame's free list (linked through the slots).
#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jni_internal.h"

namespace {

// The first word above everything the frame may be using: for a frame that runs a Java method,
// its whole operand area; for a native or local frame, its operand-stack top.
u32 frame_end(const JavaFrame* frame) {
    auto* method = word_ptr<const VmMethod>(frame->method);
    if (method && !(method->access & kAccNative)) {
        u32 full = ptr_word(frame + 1) + method->max_stack * 4u;
        if (full > frame->top) return full;
    }
    return frame->top;
}

} // namespace

NativeFrame* vm_pushLocalFrame(ExecEnv* env, u32 capacity) {
    JavaFrame* current = env_frame(env);
    auto* frame = word_ptr<NativeFrame>(frame_end(current));
    if (ptr_word(frame + 1) + capacity * 4 >= env->stack_base - 8 + kJavaStackUsable) {
        vm_throwStackOverflowError();
        return nullptr;
    }
    memset(frame, 0, sizeof *frame);
    frame->frame.top = ptr_word(frame + 1);
    frame->frame.previous = ptr_word(current);
    env->current_frame = ptr_word(frame);
    return frame;
}

u32* vm_popLocalFrame(ExecEnv* env, ObjHandle* result) {
    JavaFrame* frame = env_frame(env);
    env->current_frame = frame->previous;
    return result ? vm_newLocalRef(env, result) : nullptr;
}

u32* vm_newLocalRef(ExecEnv* env, ObjHandle* handle) {
    if (!handle) return nullptr;
    u32* slot = reinterpret_cast<u32*>(jni_newLocal(jni_env(env ? env : vm_currentEnv()), handle));
    if (!slot) vm_throwStackOverflowError();
    return slot;
}

// The freed slot holds the next free one with bit 0 set (never a handle), as JNI's own deletion
// leaves it.
void vm_deleteLocalRef(NativeFrame* frame, u32* reference) {
    if (!reference) return;
    *reference = frame->free_list | 1;
    frame->free_list = ptr_word(reference);
}
