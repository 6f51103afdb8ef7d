// Java stack areas, the base native frame of each, native frames and the code lock.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/execenv.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/vmem/vmem_stack.h"
#include "ruda/port/errors/errors.h"

namespace {

LockWord code_lock;

} // namespace


u32 vm_newJavaStack() {
    u32 slot = vmem_stack_alloc(STACK_KIND_JAVA, 2);
    return is_error(slot) ? 0 : slot + 8;
}

void vm_initFrames(ExecEnv* env) {
    env->jni_functions = ptr_word(jni_functionTable());
    auto* base = word_ptr<NativeFrame>(env->stack_base);
    memset(base, 0, sizeof *base);
    base->frame.top = ptr_word(base + 1);
    env->current_frame = ptr_word(base);
}

bool InitializeExecEnv(ExecEnv* env, u32 thread_object) {
    env->thread = thread_object;
    env->stack_base = vm_newJavaStack();
    if (!env->stack_base) return false;
    vm_initFrames(env);
    return true;
}

void vm_freeJavaStack() {
    auto* env = word_ptr<ExecEnv>(vm_current_env);
    vm_current_env = 0;
    if (!env) return;
    u32 base = env->stack_base;
    env->torn_down = 0;
    env->stack_base = 0;
    env->current_frame = 0;
    env->kernel_thread = 0;
    if (base) vmem_stack_trim(base - 8, STACK_KIND_JAVA, 0, 0);
}

NativeFrame* vm_pushNativeFrame(ExecEnv* env, JavaFrame* caller, u32 argument_words,
                                VmMethod* method) {
    auto* frame = word_ptr<NativeFrame>(caller->top);
    memset(frame, 0, sizeof *frame);
    frame->frame.top = ptr_word(frame + 1);
    frame->frame.previous = ptr_word(caller);
    frame->frame.method = ptr_word(method);
    caller->top -= argument_words * 4;
    env->current_frame = ptr_word(frame);
    return frame;
}

void vm_lockCode() {
    lock_acquire(&code_lock);
}
void vm_unlockCode() {
    lock_release(&code_lock);
}

bool InitializeInterpreter() {
    code_lock = 0;
    vm_linkLock = 0;
    vm_classTableLock = 0;
    vm_initBootLoaderMonitor();
    return vm_initGlobalRefFrame();
}
