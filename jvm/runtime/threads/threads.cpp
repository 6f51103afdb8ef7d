// Java threads on kernel threads and Java processes on kernel thread groups: the main thread and
// the system process at VM start, thread start, the thread body and its end, and the end of a
// process group.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/vmem/vmem_stack.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/mmgr.h"

volatile Monitor vm_vmMonitor;
ThreadGroup* vm_group;

namespace {

constexpr const char* kSource = "jvm/runtime/threads";

bool debuggable(ThreadGroup* group) {
    return group && (jproc_words(group)[kGroupFlags] & 1);
}

bool debugged(ThreadGroup* group) {
    return debugger_enabled && debuggable(group);
}

// The thread starts a Java process (the first thread of its group).
bool is_process_thread(ObjHandle* thread) {
    return !strcmp(class_name(instance_class(thread)), "com/veltra/jproc/JProcThread");
}

ObjHandle* boot_class(const char* name) {
    return vm_findClass(name, true, true, nullptr, true, nullptr);
}

void wake_all(ObjHandle* object) {
    if (!object) return;
    mon_enter(object_monitor(object));
    mon_notify(object_monitor(object), 1);
    mon_exit(object_monitor(object));
}

// The Java stack of an environment that does not belong to the running thread.
void release_stack(ExecEnv* env) {
    if (env->stack_base) vmem_stack_trim(env->stack_base - 8, STACK_KIND_JAVA, 0, 0);
    env->stack_base = 0;
    env->current_frame = 0;
}

// A process group whose first thread could not be started.
void discard_process(ThreadGroup* group) {
    u32* words = jproc_words(group);
    auto* statics = word_ptr<JProcStatics>(words[kGroupStatics]);
    auto* name = word_ptr<char>(words[kGroupNameCopy]);
    group_destroy(group);
    if (name) efree(name);
    vm_freeJProcStatics(statics);
}

// A new process group for a JProcThread, with its statics, name, devices and end callback; null
// when the memory manager refuses it or nothing can be had.
ThreadGroup* new_process_group(ObjHandle* thread) {
    if (!mmgr_can_start_jproc()) return nullptr;
    JProcStatics* statics = vm_newJProcStatics();
    if (!statics) return nullptr;
    ThreadGroup* group = group_create(vm_group ? vm_group : group_current());
    if (is_error_ptr(group)) {
        vm_freeJProcStatics(statics);
        return nullptr;
    }
    u32* words = jproc_words(group);
    u32* t = thread_words(thread);
    words[kGroupStatics] = ptr_word(statics);
    t[kThreadWordInheritable] = t[kThreadWordContextLoader] = t[kThreadWordLocals] = 0;
    auto* process = word_ptr<ObjHandle>(t[kThreadWordProcess]);
    words[kGroupJProc] = ptr_word(process);
    // A process made with debugger options is debuggable from its start.
    if (process && object_data(process)[kJProcWordOptions]) words[kGroupFlags] |= 1;
    auto* name_string = process ? word_ptr<ObjHandle>(object_data(process)[1]) : nullptr;
    char* name = name_string ? vm_stringToNewBytes(name_string) : nullptr;
    if (name && is_error_ptr(name)) name = nullptr;
    words[kGroupNameCopy] = ptr_word(name);
    group->name = ptr_word(name);
    for (int which = 0; which < 3; which++)
        group_set_std_device(group, which, group_std_device(which));
    group_set_end_callback(group, vm_jprocGroupEnded, ptr_word(group));
    for (u32& word : group->vm_stats) word = 0;
    group->vm_stats[kStatStartMillis] = u32(ticks_now() / TICKS_PER_MS);
    return group;
}

} // namespace

void vm_countStat(ThreadGroup* group, ProcessStat which, u32 amount) {
    if (!group) group = group_current();
    if (group) __atomic_fetch_add(&group->vm_stats[which], amount, __ATOMIC_RELAXED);
}

void vm_countAllocationLocked(u32 bytes) {
    ThreadGroup* group = group_current();
    if (!group) return;
    group->vm_stats[kStatObjects]++;
    group->vm_stats[kStatBytes] += bytes;
}

bool vm_currentProcessDebugged() {
    return debuggable(group_current());
}

ObjHandle* InitializeClassThread(ExecEnv* env) {
    ObjHandle* thread_class = vm_wellKnownClass("java/lang/Thread");
    ObjHandle* thread = thread_class ? gc_newObject(thread_class) : nullptr;
    if (!thread) return nullptr;
    thread_words(thread)[kThreadWordPriority] = 5;
    env->thread = ptr_word(thread);

    ObjHandle* jproc_class = boot_class("com/veltra/jproc/JProc");
    u32 system = jproc_class ? vm_invokeMethod(env, jproc_class, "newSystemJProc",
                                               "()Ljava/lang/Object;", nullptr, true, nullptr)
                             : 0;
    if (!system) panic(kSource, __LINE__, "Failed to create system JProc");
    env->flags |= kThreadAlive;
    env->kernel_thread = ptr_word(thr_current());
    if (vm_group) {
        jproc_words(vm_group)[kGroupJProc] = system;
        object_data(word_ptr<ObjHandle>(system))[kJProcWordRecord] = ptr_word(vm_group);
    }

    u32 args[3] = {system, 0, ptr_word(vm_newStringFromUtf8("Init"))};
    vm_invokeMethod(env, thread, "init",
                    "(Ljava/lang/ThreadGroup;Ljava/lang/Runnable;Ljava/lang/String;)V", nullptr,
                    false, args);

    ObjHandle* reference = vm_wellKnownClass("java/lang/ref/Reference");
    u32 handler = reference ? vm_invokeMethod(env, reference, "StartReferenceHandler",
                                              "()Ljava/lang/Thread;", nullptr, true, nullptr)
                            : 0;
    KernelThread* handler_thread =
        handler ? word_ptr<KernelThread>(thread_env(word_ptr<ObjHandle>(handler))->kernel_thread)
                : nullptr;
    if (!handler_thread) panic(kSource, __LINE__, "Failed to create the reference handler");
    thr_set_priority(handler_thread, kReferenceHandlerPriority);
    return thread;
}

u32 vm_startThread(ObjHandle* thread, s32 kernel_priority) {
    ThreadGroup* group = group_current();
    ThreadGroup* process = nullptr;
    if (is_process_thread(thread)) {
        process = new_process_group(thread);
        if (!process) return 1;
        group = process;
    }
    // The Java stack first: a kernel thread that never ran cannot be reclaimed, so nothing that
    // can fail comes after it.
    ExecEnv* env = thread_env(thread);
    if (!InitializeExecEnv(env, ptr_word(thread))) {
        if (process) discard_process(process);
        return 1;
    }
    env->exception = env->async_exception = env->loading_context = 0;
    env->defer_count = env->deferred_stop = env->resolving_class = 0;
    KernelThread* t = thr_create(group, vm_threadBody, 0);
    if (is_error_ptr(t)) {
        release_stack(env);
        if (process) discard_process(process);
        return 1;
    }
    mon_enter(&vm_vmMonitor);
    env->flags |= kThreadAlive;
    mon_exit(&vm_vmMonitor);
    env->kernel_thread = ptr_word(t);
    t->vm_env = ptr_word(env);
    t->vm_flags = 0;
    thr_set_priority(t, kernel_priority);
    vm_countStat(group, kStatThreadsStarted);
    u32 live = __atomic_add_fetch(&group->vm_stats[kStatThreadsLive], 1, __ATOMIC_RELAXED);
    if (live > group->vm_stats[kStatThreadsPeak]) group->vm_stats[kStatThreadsPeak] = live;
    return 0;
}

void vm_yieldToHigherPriority() {
    KernelThread* self = thr_current();
    if (self && thr_highest_priority() > self->priority) thr_yield();
}

u32 vm_threadBody(u32) {
    ExecEnv* env = vm_currentEnv();
    auto* thread = word_ptr<ObjHandle>(env->thread);
    // The first thread of a debuggable process reports its start once its agent is up
    // (JProc.init0).
    if (debugged(group_current()) && !is_process_thread(thread)) jvmdi_notifyThreadStart(thread);
    if (!(env->flags & kThreadFinished))
        vm_invokeMethod(env, thread, "run", "()V", nullptr, false, nullptr);
    vm_finishThread();
    return 0;
}

void vm_finishThread() {
    ExecEnv* env = vm_currentEnv();
    auto* thread = word_ptr<ObjHandle>(env->thread);
    bool counted = !vm_deferAsync(env);
    auto* group = word_ptr<ObjHandle>(thread_words(thread)[kThreadWordGroup]);
    if (vm_exceptionPending() && group) {
        vm_countStat(nullptr, kStatUncaught);
        ObjHandle* exception = vm_pendingException();
        if (!exception && env->async_exception) exception = vm_materializeAsyncException();
        env->async_exception = 0;
        vm_clearException();
        u32 args[2] = {ptr_word(thread), ptr_word(exception)};
        vm_invokeMethod(env, group, "uncaughtException",
                        "(Ljava/lang/Thread;Ljava/lang/Throwable;)V", nullptr, false, args);
    }
    mon_enter(&vm_vmMonitor);
    env->flags |= kThreadFinished;
    mon_exit(&vm_vmMonitor);
    if (group) {
        vm_clearException();
        vm_invokeMethod(env, thread, "exit", "()V", nullptr, false, nullptr);
    }
    if (counted) vm_allowAsync(env);
    if (debugged(group_current())) jvmdi_notifyThreadEnd(thread);
    mon_enter(&vm_vmMonitor);
    env->flags &= ~kThreadAlive;
    mon_exit(&vm_vmMonitor);
    vm_clearException();
    wake_all(word_ptr<ObjHandle>(thread_words(thread)[kThreadWordJoinLock]));
    wake_all(thread);
    vm_freeJavaStack();
    vm_countStat(nullptr, kStatThreadsEnded);
    __atomic_fetch_sub(&group_current()->vm_stats[kStatThreadsLive], 1, __ATOMIC_RELAXED);
    mmgr_note_thread_end();
}

void vm_jprocGroupEnded(u32 group_word) {
    auto* group = word_ptr<ThreadGroup>(group_word);
    if (debugged(group)) jdwp_processEnded(group);
    // The process object outlives its group: it no longer names the record.
    auto* process = word_ptr<ObjHandle>(jproc_words(group)[kGroupJProc]);
    if (process && object_data(process)[kJProcWordRecord] == group_word)
        object_data(process)[kJProcWordRecord] = 0;
    discard_process(group);
}
