// Until the class library's language natives exist: the few natives of java/lang/Thread,
// java/lang/Object, java/lang/System, java/lang/Class, java/lang/Throwable and the console
// stream that starting the VM, its reference handler, Init.main and plain Java code (strings,
// exceptions) need, in the stack convention.
#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/mon.h"
#include "ruda/arm/sem.h"
#include "ruda/arm/thread.h"
#include "ruda/port/print.h"

namespace {

ObjHandle* object_at(const u32* args) {
    return word_ptr<ObjHandle>(args[0]);
}

KernelThread* kernel_thread_of(ObjHandle* thread) {
    return word_ptr<KernelThread>(thread_env(thread)->kernel_thread);
}

s64 long_at(const u32* args) {
    return s64(u64(args[0]) | u64(args[1]) << 32);
}

} // namespace

extern "C" {

u8 standin_thread_current(ObjHandle*, VmMethod*, u32* args, ExecEnv* env) {
    args[0] = env->thread;
    return true;
}

u8 standin_thread_start(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* thread = object_at(args);
    if (thread_env(thread)->flags & (kThreadAlive | kThreadFinished)) {
        vm_throwByClassName(nullptr, "java/lang/IllegalThreadStateException", nullptr);
        return false;
    }
    s32 priority = s32(thread_words(thread)[kThreadWordPriority]);
    if (vm_startThread(thread, priority + kJavaPriorityOffset) != 0) {
        vm_throwOutOfMemoryError();
        return false;
    }
    return true;
}

u8 standin_thread_yield(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    thr_yield();
    return true;
}

u8 standin_thread_sleep(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    s64 millis = long_at(args);
    if (millis < 0) {
        vm_throwIllegalArgumentException("timeout value is negative");
        return false;
    }
    vm_sleepMillis(millis);
    return !vm_exceptionPending();
}

u8 standin_thread_set_priority(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* thread = object_at(args);
    if (thread_env(thread)->flags & kThreadAlive)
        thr_set_priority(kernel_thread_of(thread), s32(args[1]) + kJavaPriorityOffset);
    return true;
}

u8 standin_thread_interrupt(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* thread = object_at(args);
    ExecEnv* target = thread_env(thread);
    mon_enter(&vm_vmMonitor);
    if (target->defer_count) {
        target->flags |= kThreadInterruptDeferred;
    } else {
        target->flags |= kThreadInterrupted;
        if ((target->flags & kThreadAlive) && kernel_thread_of(thread))
            thr_interrupt(kernel_thread_of(thread));
    }
    mon_exit(&vm_vmMonitor);
    return true;
}

u8 standin_thread_is_alive(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = (thread_env(object_at(args))->flags & kThreadAlive) ? 1 : 0;
    return true;
}

u8 standin_thread_stop(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* thread = object_at(args);
    auto* throwable = word_ptr<ObjHandle>(args[1]);
    if (!throwable) {
        vm_throwNullPointerException("nothing to throw!");
        return false;
    }
    ExecEnv* target = thread_env(thread);
    mon_enter(&vm_vmMonitor);
    if ((target->flags & kThreadAlive) && !(target->flags & kThreadFinished)) {
        ObjHandle* death = vm_wellKnownClass("java/lang/ThreadDeath");
        if (death && !handle_is_array(throwable) &&
            vm_isAssignable(instance_class(throwable), death))
            target->flags |= kThreadFinished;
        if (target->defer_count)
            target->deferred_stop = ptr_word(throwable);
        else
            vm_stopThread(thread, throwable);
    }
    mon_exit(&vm_vmMonitor);
    return !vm_exceptionPending();
}

u8 standin_object_wait(ObjHandle*, VmMethod*, u32* args, ExecEnv* env) {
    ObjHandle* object = object_at(args);
    s64 millis = long_at(args + 1);
    if (millis < 0) {
        vm_throwIllegalArgumentException("timeout value is negative");
        return false;
    }
    s32 timeout = millis == 0 ? -1 : millis > 0x7FFFFFFF ? 0x7FFFFFFF : s32(millis);
    u32 r = mon_wait(object_monitor(object), timeout);
    if (r == ERR_NOT_OWNER) {
        vm_throwByClassName(nullptr, "java/lang/IllegalMonitorStateException",
                            "current thread not owner");
        return false;
    }
    mon_enter(&vm_vmMonitor);
    bool interrupted = env->flags & kThreadInterrupted;
    env->flags &= ~kThreadInterrupted;
    mon_exit(&vm_vmMonitor);
    if (r == ERR_INTERRUPTED && interrupted) {
        vm_throwByClassName(nullptr, "java/lang/InterruptedException", "operation interrupted");
        return false;
    }
    return !vm_exceptionPending();
}

u8 standin_object_notify(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    if (mon_notify(object_monitor(object_at(args)), 0) == ERR_NOT_OWNER) {
        vm_throwByClassName(nullptr, "java/lang/IllegalMonitorStateException",
                            "current thread not owner");
        return false;
    }
    return true;
}

u8 standin_object_notify_all(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    if (mon_notify(object_monitor(object_at(args)), 1) == ERR_NOT_OWNER) {
        vm_throwByClassName(nullptr, "java/lang/IllegalMonitorStateException",
                            "current thread not owner");
        return false;
    }
    return true;
}

u8 standin_console_write(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    stdio_printf("%c", int(args[1] & 0xFF));
    return true;
}

u8 standin_arraycopy(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    auto* from = word_ptr<ObjHandle>(args[0]);
    auto* to = word_ptr<ObjHandle>(args[2]);
    s32 from_index = s32(args[1]), to_index = s32(args[3]), n = s32(args[4]);
    if (!from || !to) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (!handle_is_array(from) || !handle_is_array(to) || array_type(from) != array_type(to)) {
        vm_throwArrayStoreException();
        return false;
    }
    if (from_index < 0 || to_index < 0 || n < 0 ||
        u32(from_index) + u32(n) > handle_array_length(from) ||
        u32(to_index) + u32(n) > handle_array_length(to)) {
        vm_throwByClassName(nullptr, "java/lang/ArrayIndexOutOfBoundsException", nullptr);
        return false;
    }
    u32 shift = array_type(from) == kTypeObject ? 2 : (array_type(from) & 3);
    memmove(object_data<u8>(to) + (u32(to_index) << shift),
            object_data<u8>(from) + (u32(from_index) << shift), u32(n) << shift);
    return true;
}

u8 standin_identity_hash(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = args[0] >> 3;
    return true;
}

u8 standin_get_class(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* clazz = getClass(object_at(args));
    args[0] = ptr_word(clazz);
    return clazz != nullptr;
}

u8 standin_class_name(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[256];
    ksnprintf(name, sizeof name, "%s", class_name(object_at(args)));
    for (char* c = name; *c; c++)
        if (*c == '/') *c = '.';
    args[0] = ptr_word(vm_newStringFromUtf8(name));
    return !vm_exceptionPending();
}

u8 standin_fill_in_stack_trace(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    vm_fillInStackTrace(object_at(args));
    return true;
}

u8 standin_print_stack_trace(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    vm_writeStackTrace(object_at(args), [](const char* text, u32 length) {
        stdio_printf("%.*s", int(length), text);
    });
    return true;
}

} // extern "C"
