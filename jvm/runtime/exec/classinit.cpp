// Class initialisation: one thread runs the static initialiser under the class's monitor
// protocol while others wait; a failure leaves the class erroneous for good.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u16 kClassNeedsNoInit = 0x0100;

VmMethod* own_clinit(VmClass* c) {
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (m->name == ptr_word(vm_names.clinit) &&
            m->signature == ptr_word(vm_names.void_signature))
            return m;
    }
    return nullptr;
}

bool instance_of_name(ObjHandle* object, const char* name) {
    ObjHandle* clazz = vm_findClass(name, false, false, nullptr, true, nullptr);
    return clazz && vm_isInstanceOf(object, clazz);
}

// Replaces the pending exception E of a failed initialiser by ExceptionInInitializerError(E),
// unless E is an Error.
void wrap_initialiser_exception(ObjHandle* clazz) {
    ExecEnv* env = vm_currentEnv();
    auto* thrown = word_ptr<ObjHandle>(env->exception);
    if (!thrown) return; // an asynchronous exception stays as it is
    vm_clearException();
    if (instance_of_name(thrown, "java/lang/Error")) {
        vm_setPendingException(env, thrown);
        return;
    }
    ObjHandle* wrapper_class =
        vm_findClass("java/lang/ExceptionInInitializerError", true, false, nullptr, true, nullptr);
    ObjHandle* wrapper = wrapper_class ? gc_newObject(wrapper_class) : nullptr;
    if (!wrapper) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return;
    }
    u32 argument = ptr_word(thrown);
    vm_invokeMethod(env, wrapper, "<init>", "(Ljava/lang/Throwable;)V", nullptr, false, &argument);
    if (vm_exceptionPending()) {
        auto* failure = word_ptr<ObjHandle>(env->exception);
        if (failure &&
            !strcmp(class_name(instance_class(failure)), "java/lang/IllegalAccessException")) {
            vm_clearException();
            vm_throwByClassName(env, "java/lang/Error",
                                "%s occurred during initialization of class %s",
                                class_name(instance_class(thrown)), class_name(clazz));
        }
        return;
    }
    vm_setPendingException(env, wrapper);
}

void finish(ObjHandle* clazz, u16 state) {
    VmClass* c = class_of_handle(clazz);
    mon_enter(object_monitor(clazz));
    c->initialising_thread = 0;
    // Every Java process starts from the initialised values of the per-process statics.
    if (state == kClassInitialised && c->static_size) {
        u32* current = vm_processStatics(clazz);
        if (current && current != word_ptr<u32>(c->statics))
            memcpy(word_ptr<u32>(c->statics), current, c->static_size);
    }
    c->state |= state;
    mon_notify(object_monitor(clazz), 1);
    mon_exit(object_monitor(clazz));
}

} // namespace

bool vm_initializeClass(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    ExecEnv* self = vm_currentEnv();
    volatile Monitor* monitor = object_monitor(clazz);
    mon_enter(monitor);
    while (c->initialising_thread && c->initialising_thread != ptr_word(self))
        mon_wait(monitor, -1);
    if (c->initialising_thread == ptr_word(self) || (c->state & kClassInitialised)) {
        mon_exit(monitor);
        return true;
    }
    if (c->state & kClassErroneous) {
        mon_exit(monitor);
        vm_throwNoClassDefFoundError(class_name(clazz));
        return false;
    }
    c->initialising_thread = ptr_word(self);
    mon_exit(monitor);

    if (!(c->access & kAccInterface) && c->superclass) {
        auto* super = word_ptr<ObjHandle>(c->superclass);
        VmClass* s = class_of_handle(super);
        if (!(s->state & kClassInitialised)) {
            if (class_name(super)[0] == '[' || (s->state & kClassNeedsNoInit))
                s->state |= kClassInitialised;
            else
                vm_initializeClass(super);
        }
    }
    if (!vm_exceptionPending()) {
        if (VmMethod* clinit = own_clinit(c)) {
            vm_invokeMethod(self, clazz, nullptr, nullptr, clinit, true, nullptr);
            if (c->clinit_block) {
                efree(word_ptr<void>(c->clinit_block));
                c->clinit_block = 0;
            }
            clinit->invoker = fn_word(vm_invokeAbstractMethod);
            clinit->code = 0;
            if (vm_exceptionPending()) wrap_initialiser_exception(clazz);
        }
    }
    if (vm_exceptionPending()) {
        finish(clazz, kClassErroneous);
        return false;
    }
    finish(clazz, kClassInitialised);
    return true;
}

bool vm_initClassIfNeeded(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassInitialised) return true;
    ExecEnv* env = vm_currentEnv();
    u32 walk_flags = env ? env->flags & 0x10 : 0;
    u32 walk_name = env ? env->resolving_class : 0;
    if (env) {
        env->flags &= ~0x10u;
        env->resolving_class = 0;
    }
    if (vm_ensureClassLinked(clazz)) {
        if (class_name(clazz)[0] == '[' || (c->state & kClassNeedsNoInit))
            c->state |= kClassInitialised;
        else {
            // A deferral that finds an exception pending did not count: nothing to leave.
            if (!vm_deferAsync(env)) {
                vm_initializeClass(clazz);
                vm_allowAsync(env);
            }
        }
    }
    if (env) {
        env->flags |= walk_flags;
        env->resolving_class = walk_name;
    }
    return !vm_exceptionPending();
}
