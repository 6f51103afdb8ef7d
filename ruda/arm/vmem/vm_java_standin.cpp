// The Java side of the fault handler in images and tests without the virtual machine: weak
// fall-backs that the VM's own definitions replace wherever it is linked. The environment words
// read and written are those of the running thread's ExecEnv; the two exception classes are
// words the test sets.
#include "jvm/vm_entry.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vm_java_standin.h"

u32 vm_standin_class_stack_overflow; // java/lang/StackOverflowError
u32 vm_standin_class_thread_death;   // java/lang/ThreadDeath

namespace {

constexpr u32 kEnvJavaStack = 1;
constexpr u32 kEnvPendingException = 4;
constexpr u32 kEnvPendingAsyncClass = 5;
constexpr u32 kExceptionPending = 4;

void post_async_exception(u32 cls) {
    if (!vm_current_env) return;
    u32* env = word_ptr<u32>(vm_current_env);
    env[kEnvPendingException] = 0;
    vm_exception_word |= kExceptionPending;
    env[kEnvPendingAsyncClass] = cls;
}

} // namespace

__attribute__((weak)) u32 vm_javaStackOfThread(KernelThread* t) {
    u32 env = t == thr_current() ? vm_current_env : t->vm_env;
    return env ? word_ptr<u32>(env)[kEnvJavaStack] : 0;
}

__attribute__((weak)) void vm_postStackOverflowError() {
    post_async_exception(vm_standin_class_stack_overflow);
}

__attribute__((weak)) void vm_postThreadDeath() {
    post_async_exception(vm_standin_class_thread_death);
}
