// Sleeping, stopping and the regions in which stops and interrupts of a Java thread wait.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

// 365 days: a sleep this long or longer ends only by an interrupt.
constexpr s64 kForeverMillis = 31536000000LL;

bool is_thread_death(ObjHandle* exception) {
    ObjHandle* death = vm_wellKnownClass("java/lang/ThreadDeath");
    return death && exception && !handle_is_array(exception) &&
           vm_isAssignable(instance_class(exception), death);
}

KernelThread* kernel_thread_of(const ExecEnv* env) {
    return word_ptr<KernelThread>(env->kernel_thread);
}

bool runs_here(const ExecEnv* env) {
    return env == vm_currentEnv() || kernel_thread_of(env) == thr_current();
}

} // namespace

void vm_setPendingExceptionOf(ExecEnv* env, ObjHandle* exception) {
    if (runs_here(env)) {
        vm_setPendingException(env, exception);
        return;
    }
    KernelThread* t = kernel_thread_of(env);
    if (!t || (t->vm_flags & kThreadDeathPending)) return;
    env->exception = ptr_word(exception);
    t->vm_flags = is_thread_death(exception) ? kThreadDeathPending : kExceptionPending;
}

void vm_sleepMillis(s64 millis) {
    if (millis <= 0) {
        thr_yield();
    } else {
        Semaphore* sem = sem_create();
        if (is_error_ptr(sem)) {
            vm_throwOutOfMemoryError();
            return;
        }
        if (millis >= kForeverMillis) {
            sem_wait(sem);
        } else {
            KernelTimer* timer = timer_create(sem);
            if (is_error_ptr(timer)) {
                sem_destroy(sem);
                vm_throwOutOfMemoryError();
                return;
            }
            timer_start(timer, ticks_from_ms(u64(millis)));
            sem_wait(sem);
            timer_destroy(timer);
        }
        sem_destroy(sem);
    }
    ExecEnv* env = vm_currentEnv();
    if (!env) return;
    mon_enter(&vm_vmMonitor);
    bool interrupted = env->flags & kThreadInterrupted;
    env->flags &= ~kThreadInterrupted;
    mon_exit(&vm_vmMonitor);
    if (interrupted)
        vm_throwByClassName(nullptr, "java/lang/InterruptedException", "operation interrupted");
}

u32 vm_stopThread(ObjHandle* thread, ObjHandle* throwable) {
    ExecEnv* env = thread_env(thread);
    mon_enter(&vm_vmMonitor);
    if (!(env->flags & kThreadAlive)) {
        mon_exit(&vm_vmMonitor);
        return 0;
    }
    ObjHandle* throwable_class = vm_wellKnownClass("java/lang/Throwable");
    if (throwable && !handle_is_array(throwable) && throwable_class &&
        vm_isAssignable(instance_class(throwable), throwable_class)) {
        object_data(throwable)[0] = 0;
        object_data(throwable)[1] = 0;
    }
    vm_setPendingExceptionOf(env, throwable);
    // The running thread meets its exception at its next check; another one is taken out of a
    // blocking wait.
    if (!runs_here(env)) thr_interrupt(kernel_thread_of(env));
    mon_exit(&vm_vmMonitor);
    return 1;
}

bool vm_deferAsync(ExecEnv* env) {
    if (!env) env = vm_currentEnv();
    if (vm_exceptionPending()) return true;
    if (!env) return false;
    mon_enter(&vm_vmMonitor);
    env->defer_count++;
    if (env->thread && (env->flags & kThreadInterrupted)) env->flags |= kThreadInterruptDeferred;
    mon_exit(&vm_vmMonitor);
    return false;
}

bool vm_allowAsync(ExecEnv* env) {
    if (!env) env = vm_currentEnv();
    if (!env) return vm_exceptionPending();
    mon_enter(&vm_vmMonitor);
    if (env->defer_count) env->defer_count--;
    if (env->defer_count == 0) {
        auto* stop = word_ptr<ObjHandle>(env->deferred_stop);
        if (stop && env->thread) vm_stopThread(word_ptr<ObjHandle>(env->thread), stop);
        if (env->flags & kThreadInterruptDeferred) {
            env->flags |= kThreadInterrupted;
            if (KernelThread* t = kernel_thread_of(env)) thr_interrupt(t);
        }
        env->flags &= ~kThreadInterruptDeferred;
        env->deferred_stop = 0;
    }
    mon_exit(&vm_vmMonitor);
    return vm_exceptionPending();
}
