// java.lang.Thread natives (stack convention). A started thread's Thread object begins with its
// execution environment (ExecEnv), so the natives reach the thread's state from the reference;
// state changes are made inside the VM's thread-state monitor.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jthread.h"
#include "native/java/lang/object_monitor.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sched/thread.h"

namespace {

constexpr u32 kEnvDeathRequested = 0x2;

ExecEnv* env_of(const ObjHandle* thread) {
    return native_fields<ExecEnv>(thread);
}
bool alive(const ExecEnv* env) {
    return env->flags & kThreadAlive;
}

// The VM monitor that serialises changes of every Java thread's state.
struct ThreadStateLock {
    ThreadStateLock() { mon_enter(&vm_vmMonitor); }
    ~ThreadStateLock() { mon_exit(&vm_vmMonitor); }
};

bool is_thread_death(ObjHandle* throwable) {
    ObjHandle* death = vm_findClass("java/lang/ThreadDeath", false, true, nullptr, false, nullptr);
    if (!death) {
        vm_clearException();
        return false;
    }
    return vm_isInstanceOf(throwable, death);
}

} // namespace

NATIVE_METHOD("java/lang/Thread", "currentThread", "()Ljava/lang/Thread;", thread_currentThread) {
    ExecEnv* env = vm_currentEnv();
    return native_return(p, env ? env->thread : 0);
}

NATIVE_METHOD("java/lang/Thread", "yield", "()V", thread_yield) {
    thr_yield();
    return p;
}

NATIVE_METHOD("java/lang/Thread", "sleep", "(J)V", thread_sleep) {
    s64 ms = native_long(p);
    if (ms < 0)
        vm_throwIllegalArgumentException("timeout value is negative");
    else
        vm_sleepMillis(ms);
    return p;
}

NATIVE_METHOD("java/lang/Thread", "start0", "()V", thread_start0) {
    ObjHandle* self = native_object(p[0]);
    s32 priority = s32(native_fields(self)[kThreadWordPriority]);
    if (vm_startThread(self, priority + kJavaPriorityOffset))
        vm_throwOutOfMemoryError();
    else
        vm_yieldToHigherPriority();
    return p;
}

NATIVE_METHOD("java/lang/Thread", "countStackFrames", "()I", thread_countStackFrames) {
    const ExecEnv* env = env_of(native_object(p[0]));
    s32 n = 0;
    if (alive(env)) {
        for (auto* f = word_ptr<JavaFrame>(env->current_frame); f;
             f = word_ptr<JavaFrame>(f->previous)) {
            auto* m = word_ptr<VmMethod>(f->method);
            if (m && !(m->access & kAccNative)) n++;
        }
    }
    return native_return(p, u32(n));
}

NATIVE_METHOD("java/lang/Thread", "setPriority0", "(I)V", thread_setPriority0) {
    ExecEnv* env = env_of(native_object(p[0]));
    s32 priority = s32(p[1]);
    {
        ThreadStateLock lock;
        if (alive(env))
            thr_set_priority(word_ptr<KernelThread>(env->kernel_thread),
                             priority + kJavaPriorityOffset);
    }
    vm_yieldToHigherPriority();
    return p;
}

NATIVE_METHOD("java/lang/Thread", "stop0", "(Ljava/lang/Throwable;)V", thread_stop0) {
    ObjHandle* self = native_object(p[0]);
    ObjHandle* throwable = native_object(p[1]);
    if (!throwable) {
        vm_throwNullPointerException("nothing to throw!");
        return p;
    }
    bool death = is_thread_death(throwable);
    ExecEnv* env = env_of(self);
    ThreadStateLock lock;
    if (!alive(env) || (env->flags & kEnvDeathRequested)) return p;
    if (env->defer_count) {
        env->deferred_stop = ptr_word(throwable);
        return p;
    }
    if (death) env->flags |= kEnvDeathRequested;
    vm_stopThread(self, throwable);
    return p;
}

NATIVE_METHOD("java/lang/Thread", "interrupt0", "()V", thread_interrupt0) {
    ExecEnv* env = env_of(native_object(p[0]));
    {
        ThreadStateLock lock;
        if (!alive(env)) return p;
        if (env->defer_count) {
            env->flags |= kEnvInterruptDeferred;
        } else {
            env->flags |= kEnvInterrupted;
            thr_interrupt(word_ptr<KernelThread>(env->kernel_thread));
        }
    }
    vm_yieldToHigherPriority();
    return p;
}

NATIVE_METHOD("java/lang/Thread", "holdsLock", "(Ljava/lang/Object;)Z", thread_holdsLock) {
    ObjHandle* object = native_object(p[0]);
    if (!object) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    return native_return(p, mon_is_owner(object_monitor(object)) ? 1 : 0);
}
