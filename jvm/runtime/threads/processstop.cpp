// Stopping a whole Java process: a ThreadDeath in every Java thread of the process's group and of
// the groups below it, posted as Thread.stop posts one (deferred while a thread is inside a
// deferred region), the calling thread's last. The process then ends with its last thread.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

namespace {

ThreadGroup* first_child_of(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    u32 child = g->first_child;
    group_record_close(saved);
    return word_ptr<ThreadGroup>(child);
}

ThreadGroup* next_sibling_of(ThreadGroup* g) {
    u32 saved = group_record_open(g);
    u32 next = g->next_sibling;
    group_record_close(saved);
    return word_ptr<ThreadGroup>(next);
}

// The process group (a child of the VM group, or deeper) whose JProc object is jproc.
ThreadGroup* find_process(ThreadGroup* g, ObjHandle* jproc) {
    for (ThreadGroup* c = first_child_of(g); c; c = next_sibling_of(c)) {
        u32 saved = group_record_open(c);
        bool match = jproc_words(c)[kGroupJProc] == ptr_word(jproc);
        group_record_close(saved);
        if (match) return c;
        if (ThreadGroup* below = find_process(c, jproc)) return below;
    }
    return nullptr;
}

bool below(ThreadGroup* g, u32 record) {
    for (ThreadGroup* c = first_child_of(g); c; c = next_sibling_of(c))
        if (ptr_word(c) == record || below(c, record)) return true;
    return false;
}

// The Thread objects of the Java threads of the group and its descendants, into out (at most
// room of them); answers how many there are. IRQs stay masked meanwhile, so that no thread
// joins or leaves a list being walked.
u32 collect_threads(ThreadGroup* g, u32* out, u32 room, u32 n) {
    u32 saved = group_record_open(g);
    for (u32 t = g->first_thread; t; t = word_ptr<KernelThread>(t)->group_link) {
        auto* thread = word_ptr<KernelThread>(t);
        u32 env = thread == thr_current() ? ptr_word(vm_currentEnv()) : thread->vm_env;
        u32 object = env ? word_ptr<ExecEnv>(env)->thread : 0;
        if (!object) continue;
        if (n < room) out[n] = object;
        n++;
    }
    u32 child = g->first_child;
    group_record_close(saved);
    for (ThreadGroup* c = word_ptr<ThreadGroup>(child); c; c = next_sibling_of(c))
        n = collect_threads(c, out, room, n);
    return n;
}

// Thread.stop's posting of a ThreadDeath: 1 when the thread was stopped (or will be, at the end
// of its deferred region), 0 when it is not alive or already being stopped.
u32 stop_one(ObjHandle* thread, ObjHandle* death) {
    ExecEnv* env = thread_env(thread);
    mon_enter(&vm_vmMonitor);
    u32 stopped = 0;
    if ((env->flags & kThreadAlive) && !(env->flags & kThreadFinished)) {
        if (env->defer_count) {
            env->deferred_stop = ptr_word(death);
        } else {
            env->flags |= kThreadFinished;
            vm_stopThread(thread, death);
        }
        stopped = 1;
    }
    mon_exit(&vm_vmMonitor);
    return stopped;
}

s32 out_of_memory() {
    if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
    return -1;
}

// The stop, in a local frame of the caller's whose references keep the ThreadDeath objects and
// the Thread objects found alive until every stop is posted.
s32 stop_process(ObjHandle* jproc, ExecEnv* env, ObjHandle* death_class) {
    for (u32 room = 8;; room *= 2) {
        ThreadGroup* group = find_process(vm_group, jproc);
        if (!group) return 0; // ended already, or not started
        // Everything is made before any stop is posted: nothing is allocated once one is.
        ObjHandle* deaths = gc_newObjectArray(death_class, s32(room));
        if (!deaths || (env && !vm_newLocalRef(env, deaths))) return out_of_memory();
        ObjHandle* found = gc_newObjectArray(vm_objectClass, s32(room));
        if (!found || (env && !vm_newLocalRef(env, found))) return out_of_memory();
        for (u32 i = 0; i < room; i++) {
            ObjHandle* death = gc_newObject(death_class);
            if (!death) return out_of_memory();
            object_data(deaths)[i] = ptr_word(death);
        }
        u32* threads = object_data(found);
        u32 psr = arm_irq_save();
        u32 count = collect_threads(group, threads, room, 0);
        arm_irq_restore(psr);
        if (count > room) continue;
        ExecEnv* self = vm_currentEnv();
        u32 own = self ? self->thread : 0;
        u32 stopped = 0;
        s32 self_at = -1;
        for (u32 i = 0; i < count; i++) {
            if (threads[i] == own) {
                self_at = s32(i);
                continue;
            }
            stopped += stop_one(word_ptr<ObjHandle>(threads[i]),
                                word_ptr<ObjHandle>(object_data(deaths)[i]));
        }
        if (self_at >= 0)
            stopped += stop_one(word_ptr<ObjHandle>(own),
                                word_ptr<ObjHandle>(object_data(deaths)[self_at]));
        return s32(stopped);
    }
}

} // namespace

ThreadGroup* vm_processGroup(ObjHandle* jproc) {
    if (!vm_group || !jproc) return nullptr;
    u32 saved = group_record_open(vm_group);
    bool system = jproc_words(vm_group)[kGroupJProc] == ptr_word(jproc);
    group_record_close(saved);
    return system ? vm_group : find_process(vm_group, jproc);
}

bool vm_isProcessGroup(u32 record) {
    return vm_group && record && (record == ptr_word(vm_group) || below(vm_group, record));
}

s32 vm_stopProcess(ObjHandle* jproc) {
    if (!vm_group || !jproc) return -1;
    u32 saved = group_record_open(vm_group);
    bool system = jproc_words(vm_group)[kGroupJProc] == ptr_word(jproc);
    group_record_close(saved);
    ObjHandle* death_class = vm_wellKnownClass("java/lang/ThreadDeath");
    if (system || !death_class) return -1;
    ExecEnv* env = vm_currentEnv();
    if (env && !vm_pushLocalFrame(env, 4)) return -1;
    s32 stopped = stop_process(jproc, env, death_class);
    if (env) vm_popLocalFrame(env, nullptr);
    return stopped;
}
