// Class, method and field operations of the debug interface, monitors, capabilities and the
// interface's allocator.
#include <cstring>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/javacall.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"

namespace {

u32 checked_preconditions() {
    if (!jvmdi_initialised) return kJdwpAccessDenied;
    if (!jvmdi_currentThread()) return kJdwpUnattachedThread;
    return 0;
}

bool listed(const VmClass* c) {
    return (c->state & kClassResolved) && !(c->state & kClassErroneous);
}

// A heap array of new local references to the classes the filter keeps; two passes.
struct Collect {
    ObjHandle* loader;
    bool by_loader;
    u32 count;
    JRef* out;
};

u32 visit_loader_class(const char*, ObjHandle* clazz, void* argument, u32) {
    auto* c = static_cast<Collect*>(argument);
    if (c->out) c->out[c->count] = vm_newLocalRef(nullptr, clazz);
    c->count++;
    return 0;
}

char* copy_of(const char* text) {
    return jdwp_strdup(text ? text : "");
}

} // namespace

u32 GetLoadedClasses(s32* count, JRef** classes) {
    if (u32 error = checked_preconditions()) return error;
    if (!count || !classes) return kJdwpNullPointer;
    lock_acquire(&vm_classTableLock);
    u32 n;
    ObjHandle* const* all = vm_allClasses(&n);
    u32 kept = 0;
    for (u32 i = 0; i < n; i++)
        if (all[i] && listed(class_of_handle(all[i]))) kept++;
    JRef* out = static_cast<JRef*>(jdwp_alloc(kept * sizeof(JRef)));
    u32 result = out ? 0u : u32(kJdwpOutOfMemory);
    if (out) {
        kept = 0;
        for (u32 i = 0; i < n; i++)
            if (all[i] && listed(class_of_handle(all[i])))
                out[kept++] = vm_newLocalRef(nullptr, all[i]);
    }
    lock_release(&vm_classTableLock);
    if (result) return result;
    *count = s32(kept);
    *classes = out;
    return 0;
}

u32 GetClassLoaderClasses(JRef loader, s32* count, JRef** classes) {
    if (u32 error = checked_preconditions()) return error;
    if (!count || !classes) return kJdwpNullPointer;
    if (loader && !jdwp_isObjectOf(loader, nullptr)) return kJdwpInvalidObject;
    Collect c{ref_handle(loader), true, 0, nullptr};
    lock_acquire(&vm_classTableLock);
    vm_forEachClassOfLoader(c.loader, visit_loader_class, &c);
    u32 n = c.count;
    c.out = static_cast<JRef*>(jdwp_alloc(n * sizeof(JRef)));
    if (c.out) {
        c.count = 0;
        vm_forEachClassOfLoader(c.loader, visit_loader_class, &c);
    }
    lock_release(&vm_classTableLock);
    if (!c.out) return kJdwpOutOfMemory;
    *count = s32(c.count);
    *classes = c.out;
    return 0;
}

u32 GetClassSignature(JRef clazz, char** signature) {
    if (!signature) return kJdwpNullPointer;
    if (!jdwp_isClassObject(clazz)) return kJdwpInvalidClass;
    const char* name = class_name(ref_handle(clazz));
    u32 n = u32(strlen(name));
    bool array = name[0] == '[';
    char* s = static_cast<char*>(jdwp_alloc(n + 3));
    if (!s) return kJdwpOutOfMemory;
    if (array) {
        memcpy(s, name, n + 1);
    } else {
        s[0] = 'L';
        memcpy(s + 1, name, n);
        s[n + 1] = ';';
        s[n + 2] = 0;
    }
    *signature = s;
    return 0;
}

u32 GetClassStatus(JRef clazz, u32* status) {
    if (!status) return kJdwpNullPointer;
    if (!jdwp_isClassObject(clazz)) return kJdwpInvalidClass;
    u16 state = class_of_handle(ref_handle(clazz))->state;
    u32 s = 0;
    if (state & kClassVerified) s |= kClassStatusVerified;
    constexpr u16 kPrepared = kClassLaidOut | kClassMethodTableBuilt | kClassInterfaceTableBuilt;
    if ((state & kPrepared) == kPrepared) s |= kClassStatusPrepared;
    if (state & kClassInitialised) s |= kClassStatusInitialized;
    if (state & kClassErroneous) s |= kClassStatusError;
    *status = s;
    return 0;
}

u32 GetFieldName(JRef, VmField* field, char** name, char** signature) {
    if (u32 error = checked_preconditions()) return error;
    if (!jdwp_isField(field)) return kJdwpInvalidFieldId;
    if (!name || !signature) return kJdwpNullPointer;
    *name = copy_of(word_ptr<const char>(field->name));
    *signature = copy_of(word_ptr<const char>(field->signature));
    if (!*name || !*signature) {
        jdwp_free(*name);
        jdwp_free(*signature);
        return kJdwpOutOfMemory;
    }
    return 0;
}

u32 GetMethodName(JRef, VmMethod* method, char** name, char** signature) {
    if (u32 error = checked_preconditions()) return error;
    if (!jdwp_isMethod(method)) return kJdwpInvalidMethodId;
    if (!name || !signature) return kJdwpNullPointer;
    *name = copy_of(word_ptr<const char>(method->name));
    *signature = copy_of(word_ptr<const char>(method->signature));
    if (!*name || !*signature) {
        jdwp_free(*name);
        jdwp_free(*signature);
        return kJdwpOutOfMemory;
    }
    return 0;
}

u32 GetLineNumberTable(JRef, VmMethod* method, s32* count, JvmdiLineEntry** table) {
    if (!jdwp_isMethod(method)) return kJdwpInvalidMethodId;
    if (!count || !table) return kJdwpNullPointer;
    if (!method->line_numbers || !method->line_number_count) return kJdwpAbsentInformation;
    u32 n = method->line_number_count;
    auto* out = static_cast<JvmdiLineEntry*>(jdwp_alloc(n * sizeof(JvmdiLineEntry)));
    if (!out) return kJdwpOutOfMemory;
    auto* lines = word_ptr<VmLineNumber>(method->line_numbers);
    for (u32 i = 0; i < n; i++)
        out[i] = {lines[i].start_pc, lines[i].line};
    *count = s32(n);
    *table = out;
    return 0;
}

u32 GetMethodLocation(JRef, VmMethod* method, s64* start, s64* end) {
    if (!jdwp_isMethod(method)) return kJdwpInvalidMethodId;
    if (!start || !end) return kJdwpNullPointer;
    *start = 0;
    *end = s64(method->code_length) - 1;
    return 0;
}

u32 GetMonitorInfo(volatile u32* monitor, JvmdiMonitorInfo* info) {
    if (!monitor || !info) return kJdwpNullPointer;
    auto java_thread = [](u32 kernel_thread) -> u32 {
        auto* t = word_ptr<KernelThread>(kernel_thread);
        auto* env = t ? word_ptr<ExecEnv>(t->vm_env) : nullptr;
        return env ? env->thread : 0;
    };
    u32 owner = java_thread(mon_owner(monitor));
    info->owner = owner ? vm_newLocalRef(nullptr, word_ptr<ObjHandle>(owner)) : nullptr;
    info->entry_count = s32(mon_count(monitor));
    u32 n = 0;
    for (auto* t = word_ptr<KernelThread>(mon_wait_set(monitor)); t;
         t = word_ptr<KernelThread>(t->mon_next))
        n++;
    info->waiters = static_cast<JRef*>(jdwp_alloc(u32(n ? n : 1) * u32(sizeof(JRef))));
    if (!info->waiters) return kJdwpOutOfMemory;
    u32 k = 0;
    for (auto* t = word_ptr<KernelThread>(mon_wait_set(monitor)); t && k < n;
         t = word_ptr<KernelThread>(t->mon_next))
        if (u32 thread = java_thread(ptr_word(t)))
            info->waiters[k++] = vm_newLocalRef(nullptr, word_ptr<ObjHandle>(thread));
    info->waiter_count = s32(k);
    return 0;
}

u32 GetCapabilities(JvmdiCapabilities* c) {
    if (!c) return kJdwpNullPointer;
    *c = {};
    c->can_watch_field_modification = 1;
    c->can_watch_field_access = 1;
    c->can_get_bytecodes = 1;
    c->can_get_owned_monitor_info = 1;
    c->can_get_current_contended_monitor = 1;
    c->can_get_monitor_info = 1;
    return 0;
}

u32 Allocate(s64 size, void** pointer) {
    if (!pointer) return kJdwpNullPointer;
    if (size < 0 || size > 0x7FFFFFFF) return kJdwpOutOfMemory;
    void* p = jdwp_alloc(u32(size));
    if (!p) return kJdwpOutOfMemory;
    *pointer = p;
    return 0;
}

u32 Deallocate(void* pointer) {
    if (!pointer) return kJdwpNullPointer;
    jdwp_free(pointer);
    return 0;
}
