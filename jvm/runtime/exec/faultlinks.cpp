// What the kernel's fault handler asks of the VM: the Java stack of a thread, and the
// asynchronous exceptions that a fault in its guard pages becomes. Only environment words are
// touched here (no lookup, no allocation), as befits a fault handler; every link with the VM
// takes these in place of the kernel's fall-backs.
#include "jvm/runtime/exceptions.h"
#include "jvm/vm_entry.h"
#include "ruda/arm/sched/thread.h"

ObjHandle* vm_faultClasses[2];

void vm_postAsyncException(ObjHandle* clazz) {
    ExecEnv* env = vm_currentEnv();
    if (!env) return;
    env->exception = 0;
    vm_exception_word |= kExceptionPending;
    env->async_exception = ptr_word(clazz);
}

u32 vm_javaStackOfThread(KernelThread* t) {
    u32 env = t == thr_current() ? vm_current_env : t->vm_env;
    return env ? word_ptr<ExecEnv>(env)->stack_base : 0;
}

void vm_postStackOverflowError() {
    vm_postAsyncException(vm_faultClasses[0]);
}

void vm_postThreadDeath() {
    vm_postAsyncException(vm_faultClasses[1]);
}
