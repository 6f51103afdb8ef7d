// Privileged actions and access control contexts: vm_doPrivileged marks its caller's frame with
// a record for as long as the action runs, and the stack's context collects the protection
// domains of the frames down to the innermost marked frame.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/names.h"

using namespace vmiface;

namespace {

constexpr u32 kLocalDomains = 12;

// Remembered for the system run (the classes are permanent; the empty context is never freed).
ObjHandle* context_class;
ObjHandle* domain_class;
ObjHandle* empty_context;

// The words of java/security/AccessControlContext the VM fills.
enum : u32 { kContextDomains = 0, kContextPrivileged = 1, kContextPrivilegedContext = 2 };
// java/lang/Thread: the inherited access control context.
constexpr u32 kThreadInheritedContext = 21;

JavaFrame* previous(const JavaFrame* f) {
    return word_ptr<JavaFrame>(f->previous);
}
ObjHandle* class_of_frame(const JavaFrame* f) {
    return word_ptr<ObjHandle>(word_ptr<VmMethod>(f->method)->clazz);
}
ObjHandle* domain_of(ObjHandle* clazz) {
    return word_ptr<ObjHandle>(class_of_handle(clazz)->protection_domain);
}

VmMethod* own_run_method(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (word_ptr<const char>(m->name) == vm_names.run &&
            word_ptr<const char>(m->signature) == vm_names.object_signature &&
            !(m->access & kAccStatic))
            return m;
    }
    return nullptr;
}

// A checked exception of the action becomes the pending PrivilegedActionException wrapping it.
void wrap_checked_exception(ExecEnv* env) {
    ObjHandle* thrown = vm_pendingException();
    if (!thrown) return;
    ObjHandle* exception = vm_findClass("java/lang/Exception", false, true, nullptr, true, nullptr);
    ObjHandle* runtime =
        vm_findClass("java/lang/RuntimeException", false, true, nullptr, true, nullptr);
    if (!exception || !runtime) return;
    if (!vm_isInstanceOf(thrown, exception) || vm_isInstanceOf(thrown, runtime)) return;
    vm_clearException();
    ObjHandle* wrapper_class =
        vm_findClass("java/security/PrivilegedActionException", true, true, nullptr, true, nullptr);
    if (!wrapper_class) return;
    ObjHandle* wrapper = gc_newObject(wrapper_class);
    if (!wrapper) {
        vm_throwOutOfMemoryError();
        return;
    }
    const char* key[2];
    util_lookupNameAndType("<init>", "(Ljava/lang/Exception;)V", key);
    VmClass* c = class_of_handle(wrapper_class);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (word_ptr<const char>(m->name) != key[0] || word_ptr<const char>(m->signature) != key[1])
            continue;
        u32 argument = ptr_word(thrown);
        u64 ignored;
        if (!call_method(env, wrapper, m, &argument, &ignored)) return;
        vm_setPendingException(env, wrapper);
        return;
    }
    vm_throwNoSuchMethodError("<init>");
}

bool remember_classes(ExecEnv* env) {
    if (!context_class) {
        ObjHandle* caller = vm_getCallerClass(env, 0);
        ObjHandle* loader = caller ? class_loader(caller) : nullptr;
        context_class = vm_findClass("java/security/AccessControlContext", true, false, loader,
                                     true, caller ? domain_of(caller) : nullptr);
        if (!context_class) return false;
    }
    if (!domain_class) {
        domain_class =
            vm_findClass("java/security/ProtectionDomain", false, true, nullptr, true, nullptr);
        if (!domain_class) return false;
    }
    return true;
}

ObjHandle* new_context(ObjHandle* domains, bool privileged, ObjHandle* privileged_context) {
    ObjHandle* context = gc_newObject(context_class);
    if (!context) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    object_data(context)[kContextDomains] = ptr_word(domains);
    object_data(context)[kContextPrivileged] = privileged;
    object_data(context)[kContextPrivilegedContext] = ptr_word(privileged_context);
    return context;
}

// One walk of the stack: calls take(domain) for every domain that differs from the previous one,
// down to and including the frame of the innermost privileged record.
template <typename Take>
void walk_domains(ExecEnv* env, bool* privileged, ObjHandle** record_context, Take take) {
    auto* record = word_ptr<const PrivilegedRecord>(env->privileged);
    ObjHandle* last = nullptr;
    *privileged = false;
    *record_context = nullptr;
    for (JavaFrame* f = env_frame(env); f; f = previous(f)) {
        if (!f->method) continue;
        bool marked = record && word_ptr<JavaFrame>(record->frame) == f;
        ObjHandle* domain =
            marked ? domain_of(word_ptr<ObjHandle>(record->clazz)) : domain_of(class_of_frame(f));
        if (domain && domain != last) {
            take(domain);
            last = domain;
        }
        if (marked) {
            *privileged = true;
            *record_context = word_ptr<ObjHandle>(record->context);
            return;
        }
    }
}

} // namespace

JRef vm_doPrivileged(ExecEnv* env, JRef, JRef action_ref, JRef context_ref) {
    env = env_of(env);
    ObjHandle* action = required(action_ref);
    if (!action) return nullptr;
    JavaFrame* caller = vm_getCallerFrame(env_frame(env), 1);
    VmMethod* run = handle_is_array(action) ? nullptr : own_run_method(instance_class(action));
    if (!run) {
        vm_throwInternalError("No run method");
        return nullptr;
    }
    PrivilegedRecord record{};
    if (caller) {
        record = {ptr_word(caller), word_ptr<VmMethod>(caller->method)->clazz, env->privileged,
                  ptr_word(ref_handle(context_ref))};
        env->privileged = ptr_word(&record);
    }
    u64 result = 0;
    bool ok = call_method(env, action, run, nullptr, &result);
    if (!ok) wrap_checked_exception(env);
    if (caller) env->privileged = record.previous;
    if (!ok) return nullptr;
    return local(env, word_ptr<ObjHandle>(u32(result)));
}

JRef vm_getStackAccessControlContext(ExecEnv* env) {
    env = env_of(env);
    ObjHandle* first[kLocalDomains];
    u32 count = 0;
    bool privileged;
    ObjHandle* record_context;
    walk_domains(env, &privileged, &record_context, [&](ObjHandle* domain) {
        if (count < kLocalDomains) first[count] = domain;
        count++;
    });
    if (!remember_classes(env)) return nullptr;
    if (count) {
        ObjHandle* domains = new_array_of(domain_class, count);
        if (!domains) return nullptr;
        if (count <= kLocalDomains) {
            for (u32 i = 0; i < count; i++)
                object_data(domains)[i] = ptr_word(first[i]);
        } else {
            u32 at = 0;
            walk_domains(env, &privileged, &record_context, [&](ObjHandle* domain) {
                if (at < count) object_data(domains)[at++] = ptr_word(domain);
            });
        }
        return local(env, new_context(domains, privileged, record_context));
    }
    if (privileged && !record_context) return nullptr;
    if (!record_context) {
        if (!empty_context) empty_context = new_context(nullptr, false, nullptr);
        return local(env, empty_context);
    }
    return local(env, new_context(nullptr, true, record_context));
}

JRef vm_getInheritedAccessControlContext(ExecEnv* env) {
    env = env_of(env);
    auto* thread = word_ptr<ObjHandle>(env->thread);
    if (!thread) return nullptr;
    return local(env, word_ptr<ObjHandle>(object_data(thread)[kThreadInheritedContext]));
}
