// The debug interface in a kernel test of the VM: the agent initialised on the running thread (a
// Thread object of its own, the running group as the debuggee's, debuggable), a debugger
// "connected" (events delivered) and an event hook that records every event with the handles
// behind its references.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "tests/jvm/test_loader.h"

namespace jdwptest {

struct Seen {
    u32 kind;
    u32 thread, clazz;
    VmMethod* method;
    s64 location;
    u32 exception, catch_class;
    VmMethod* catch_method;
    s64 catch_location;
    JavaFrame* frame;
    VmField* field;
    u32 object;
    u8 signature_type;
    u64 value;
};

inline std::vector<Seen> seen;

inline u32 handle(JRef r) {
    return ptr_word(ref_handle(r));
}

inline void record(ExecEnv*, JvmdiEvent* e) {
    Seen s{};
    s.kind = e->kind;
    s.thread = handle(e->thread);
    s.clazz = handle(e->clazz);
    s.method = e->method;
    s.location = e->location;
    if (e->kind == kEventException || e->kind == kEventExceptionCatch) {
        s.exception = handle(e->u.exception.exception);
        s.catch_class = handle(e->u.exception.catch_class);
        s.catch_method = e->u.exception.catch_method;
        s.catch_location = e->u.exception.catch_location;
    } else if (e->kind == kEventFieldAccess || e->kind == kEventFieldModification) {
        s.field = e->u.field.field;
        s.object = handle(e->u.field.object);
        s.signature_type = e->u.field.signature_type;
        s.value = e->u.field.new_value;
        if (s.signature_type == 'L' || s.signature_type == '[')
            s.value = handle(word_ptr<u32>(u32(s.value)));
    } else if (e->kind == kEventFramePop || e->kind == kEventMethodEntry ||
               e->kind == kEventMethodExit) {
        s.frame = e->u.frame.frame;
    }
    seen.push_back(s);
}

inline u32 count(u32 kind) {
    u32 n = 0;
    for (const Seen& s : seen)
        n += s.kind == kind;
    return n;
}

inline const Seen* last(u32 kind) {
    for (size_t i = seen.size(); i-- > 0;)
        if (seen[i].kind == kind) return &seen[i];
    return nullptr;
}

inline ObjHandle* g_thread;
inline u32 g_thread_slot; // a reference to the running thread's Thread

inline JRef thread_ref() {
    return &g_thread_slot;
}

// Initialises the agent as a debuggable process's first thread would, and connects.
inline void start_agent() {
    if (!vmtest::test_env.stack_base) KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
    ObjHandle* thread_class = vm_findClass("java/lang/Thread", false, true, nullptr, true, nullptr);
    KCHECK(thread_class);
    g_thread = gc_newObject(thread_class);
    KCHECK(g_thread);
    g_thread_slot = ptr_word(g_thread);
    // From here on the running thread's environment is its Thread's, as for any Java thread.
    ExecEnv* env = thread_env(g_thread);
    KCHECK(InitializeExecEnv(env, ptr_word(g_thread)));
    env->flags |= kThreadAlive;
    env->kernel_thread = ptr_word(thr_current());
    thr_current()->vm_env = ptr_word(env);
    vm_current_env = ptr_word(env);
    thread_words(g_thread)[kThreadWordPriority] = 5;
    jproc_words(group_current())[kGroupFlags] |= 1;
    jdwp_debuggeeGroup = group_current();
    KCHECK(initializeJDWP() == 0);
    KCHECK(jvmdi_initialised && debugger_enabled);
    SetEventHook(record);
    jvmdi_notifyThreadStart(g_thread);
    jvmdi_resumeEvents();
    seen.clear();
}

// The test classes of programs/ through a loader of their directory, linked.
inline vmtest::DirLoader* test_loader() {
    static vmtest::DirLoader* l;
    if (!l || !vmtest::dir_loader_of(l->object)) l = vmtest::new_dir_loader(JDWP_CLASSES);
    return l;
}
inline ObjHandle* test_class(const char* name) {
    return vmtest::load_linked(name, test_loader());
}

inline VmMethod* method_of(ObjHandle* c, const char* name, const char* signature) {
    VmClass* k = class_of_handle(c);
    for (u32 i = 0; i < k->method_count; i++) {
        VmMethod* m = &class_methods(k)[i];
        if (!strcmp(word_ptr<const char>(m->name), name) &&
            !strcmp(word_ptr<const char>(m->signature), signature))
            return m;
    }
    sim::testing::fail("no method %s%s", name, signature);
    return nullptr;
}

} // namespace jdwptest
