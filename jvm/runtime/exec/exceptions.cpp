// Raising Java exceptions: by class name with a formatted message, pending objects, asynchronous
// exceptions (stack overflow, thread death) and the preallocated exceptions that stand in when
// an exception cannot be created.
#include "jvm/runtime/exceptions.h"

#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/vm_entry.h"
#include "ruda/arm/vmem/vmem_stack.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

ObjHandle* preallocated[3];

bool is_thread_death(ObjHandle* exception) {
    return exception && !strcmp(class_name(instance_class(exception)), "java/lang/ThreadDeath");
}

// The boot loader's class, looked up outside any superclass chain walk of the thread.
ObjHandle* exception_class(ExecEnv* self, const char* name) {
    u32 walk_flags = self ? self->flags & 0x10 : 0;
    u32 walk_name = self ? self->resolving_class : 0;
    if (self) {
        self->flags &= ~0x10u;
        self->resolving_class = 0;
    }
    ObjHandle* clazz = vm_findClass(name, true, false, nullptr, true, nullptr);
    if (self) {
        self->flags |= walk_flags;
        self->resolving_class = walk_name;
    }
    return clazz;
}

} // namespace

void vm_setPendingException(ExecEnv* env, ObjHandle* exception) {
    if (!env) env = vm_currentEnv();
    if (vm_exception_word & kThreadDeathPending) return;
    vm_exception_word = is_thread_death(exception) ? kThreadDeathPending : kExceptionPending;
    if (env) env->exception = ptr_word(exception);
    vm_countStat(nullptr, kStatExceptions);
}

void vm_throwException(ObjHandle* exception) {
    if (!exception) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    vm_setPendingException(nullptr, exception);
}

void vm_throwByClassName(ExecEnv* env, const char* name, const char* format, ...) {
    if (vm_exceptionPending()) return;
    ObjHandle* clazz = exception_class(vm_currentEnv(), name);
    if (!clazz) {
        if (!vm_exceptionPending() && preallocated[1]) vm_setPendingException(env, preallocated[1]);
        return;
    }
    ObjHandle* exception = gc_newObject(clazz);
    if (!exception) {
        if (preallocated[2]) vm_setPendingException(env, preallocated[2]);
        return;
    }
    if (format) {
        auto* message = static_cast<char*>(emalloc_nogc(256));
        if (message && !is_error_ptr(message)) {
            va_list ap;
            va_start(ap, format);
            kvsnprintf(message, 256, format, ap);
            va_end(ap);
            ObjHandle* text = vm_newStringFromUtf8(message);
            efree(message);
            if (vm_exceptionPending()) return; // OutOfMemoryError took its place
            object_data(exception)[2] = ptr_word(text);
        }
    }
    vm_fillInStackTrace(exception);
    vm_setPendingException(env, exception);
}

ObjHandle* vm_materializeAsyncException() {
    ExecEnv* env = vm_currentEnv();
    auto* clazz = word_ptr<ObjHandle>(env->async_exception);
    ObjHandle* exception = clazz ? gc_newObject(clazz) : nullptr;
    if (exception)
        vm_fillInStackTrace(exception);
    else
        exception = preallocated[2];
    env->exception = ptr_word(exception);
    return exception;
}

void vm_afterAsyncExceptionCaught() {
    ExecEnv* env = vm_currentEnv();
    ObjHandle* clazz = word_ptr<ObjHandle>(env->async_exception);
    if (clazz && !strcmp(class_name(clazz), "java/lang/StackOverflowError") && env->stack_base)
        vmem_stack_trim(env->stack_base - 8, STACK_KIND_JAVA, env_frame(env)->top, 2);
    env->async_exception = 0;
}

bool vm_preallocateExceptions() {
    static const char* const kNames[3] = {nullptr, "java/lang/NoClassDefFoundError",
                                          "java/lang/OutOfMemoryError"};
    for (u32 i = 1; i < 3; i++) {
        if (preallocated[i]) continue;
        ObjHandle* clazz = vm_findClass(kNames[i], true, true, nullptr, true, nullptr);
        if (!clazz || !(preallocated[i] = gc_newObject(clazz))) return false;
    }
    // The classes the kernel's fault handler posts for a Java stack's guard pages.
    ObjHandle* overflow =
        vm_findClass("java/lang/StackOverflowError", true, true, nullptr, true, nullptr);
    ObjHandle* death = vm_findClass("java/lang/ThreadDeath", true, true, nullptr, true, nullptr);
    if (!overflow || !death) return false;
    vm_faultClasses[0] = overflow;
    vm_faultClasses[1] = death;
    return true;
}

ObjHandle* vm_getPreallocatedException(u32 index) {
    return index == 1 || index == 2 ? preallocated[index] : nullptr;
}
