// Thread control: counted suspensions, suspension before a thread's start and under
// VirtualMachine Suspend, the node of a thread that reports an event with what is deferred to
// the end of its report, the agent threads, and the thread-control monitor the interpreter waits
// on.
#include "jvm/jdwp/threadcontrol.h"

#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/stepcontrol.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

volatile Monitor jdwp_threadControlMonitor;

namespace {

constexpr u32 kAgentThreads = 10;

struct DeferredMode {
    u32 mode, kind, handle;
    DeferredMode* next;
};

struct ThreadLists {
    ThreadNode* running;
    ThreadNode* other;
    s32 suspend_all_count;
    DeferredMode* deferred;
    u32 agent_threads[kAgentThreads];
    u32 agent_count;
    volatile Monitor agent_lock;
} lists;

void lock() {
    debugMonitorEnter(&jdwp_threadControlMonitor);
}

void unlock() {
    debugMonitorExit(&jdwp_threadControlMonitor);
}

ThreadNode* find_in(ThreadNode* list, u32 handle) {
    for (; list; list = list->next)
        if (list->handle == handle) return list;
    return nullptr;
}

void unlink(ThreadNode** list, ThreadNode* node) {
    for (ThreadNode** at = list; *at; at = &(*at)->next)
        if (*at == node) {
            *at = node->next;
            node->next = nullptr;
            return;
        }
}

ThreadNode* create_node(ThreadNode** list, JRef thread) {
    auto* node = static_cast<ThreadNode*>(jdwp_allocZeroed(sizeof(ThreadNode)));
    if (!node) return nullptr;
    node->handle = ptr_word(ref_handle(thread));
    node->thread = vm_newGlobalRef(ref_handle(thread));
    if (!node->thread) {
        jdwp_free(node);
        return nullptr;
    }
    node->current_event = -1;
    if (threadControl_isAgentThread(node->handle) || jvmdi_isAgentThread(node->handle))
        node->flags |= kNodeAgent;
    else if (lists.suspend_all_count > 0) {
        // Created under VirtualMachine Suspend: suspended as soon as it can be.
        node->suspend_count = lists.suspend_all_count;
        node->flags |= kNodeSuspendOnStart;
    }
    node->next = *list;
    *list = node;
    return node;
}

void free_node(ThreadNode* node) {
    stepControl_clear(node);
    if (node->event_bag) eventHelper_destroyBag(node->event_bag);
    if (node->deferred_stop) vm_deleteGlobalRef(node->deferred_stop);
    vm_deleteGlobalRef(node->thread);
    jdwp_free(node);
}

// The node of the thread in either list, created in the other list when missing.
ThreadNode* find_or_create(JRef thread) {
    u32 handle = ptr_word(ref_handle(thread));
    ThreadNode* node = find_in(lists.running, handle);
    if (!node) node = find_in(lists.other, handle);
    if (!node) node = create_node(&lists.other, thread);
    if (!node) JDWP_FATAL("Unable to create thread table entry", kJdwpOutOfMemory);
    return node;
}

// One suspension more; the caller holds the monitor.
u32 suspend_node(ThreadNode* node) {
    if (node->flags & kNodeAgent) return 0;
    if ((node->flags & kNodeSuspendOnStart) || node->suspend_count > 0) {
        node->suspend_count++;
        return 0;
    }
    node->suspend_count = 1;
    node->flags |= kNodeSuspended;
    u32 e = SuspendThread(node->thread);
    if (e == kJdwpThreadSuspended) e = 0;
    if (e == kJdwpInvalidThread && !(node->flags & kNodeStarted)) {
        // Not started yet: suspended at its start.
        node->flags = (node->flags & ~kNodeSuspended) | kNodeSuspendOnStart;
        e = 0;
    }
    if (e) {
        node->flags &= ~kNodeSuspended;
        node->suspend_count = 0;
    }
    return e;
}

// One suspension less; the caller holds the monitor.
u32 resume_node(ThreadNode* node) {
    if ((node->flags & kNodeAgent) || node->suspend_count == 0) return 0;
    node->suspend_count--;
    u32 e = 0;
    if (node->suspend_count == 0) {
        if ((node->flags & kNodeSuspended) && !(node->flags & kNodeSuspendOnStart)) {
            e = ResumeThread(node->thread);
            node->flags &= ~kNodeSuspended;
            invoker_noteResumption(node->thread);
            if (e == kJdwpInvalidThread && !(node->flags & kNodeStarted)) e = 0;
        }
        node->flags &= ~kNodeSuspendOnStart;
    }
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    return e;
}

// Calls fn for every live Java thread of the debuggee's group and the groups below it, agent
// threads excepted.
void for_group_threads(ThreadGroup* g, void (*fn)(JRef, void*), void* argument, bool siblings) {
    for (; g; g = siblings ? word_ptr<ThreadGroup>(g->next_sibling) : nullptr) {
        for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
             t = word_ptr<KernelThread>(t->group_link)) {
            auto* env = word_ptr<ExecEnv>(t->vm_env);
            if (!env || !env->thread || jvmdi_isAgentThread(env->thread)) continue;
            if (threadControl_isAgentThread(env->thread)) continue;
            u32 slot = env->thread;
            fn(&slot, argument);
        }
        for_group_threads(word_ptr<ThreadGroup>(g->first_child), fn, argument, true);
        if (!siblings) break;
    }
}

void for_debuggee(void (*fn)(JRef, void*), void* argument) {
    if (jdwp_debuggeeGroup) for_group_threads(jdwp_debuggeeGroup, fn, argument, false);
}

void apply_deferred_modes(u32 handle, JRef thread) {
    for (DeferredMode** at = &lists.deferred; *at;) {
        DeferredMode* d = *at;
        if (d->handle != handle) {
            at = &d->next;
            continue;
        }
        *at = d->next;
        SetEventNotificationMode(d->mode, d->kind, thread);
        jdwp_free(d);
    }
}

// The deferred suspension of a node marked for its start; the caller holds the monitor.
void suspend_started(ThreadNode* node) {
    if (!(node->flags & kNodeSuspendOnStart)) return;
    node->flags &= ~kNodeSuspendOnStart;
    if (node->suspend_count <= 0) return;
    node->flags |= kNodeSuspended;
    if (SuspendThread(node->thread) == kJdwpInvalidThread) node->flags &= ~kNodeSuspended;
}

// The node of a running thread: found on the running list, moved there from the list of threads
// not started yet, or made; null when no node can be made.
ThreadNode* running_node(JRef thread) {
    u32 handle = ptr_word(ref_handle(thread));
    ThreadNode* node = find_in(lists.running, handle);
    if (node) return node;
    node = find_in(lists.other, handle);
    if (!node) return create_node(&lists.running, thread);
    unlink(&lists.other, node);
    node->next = lists.running;
    lists.running = node;
    return node;
}

} // namespace

void threadControl_initialize() {
    mon_init(&jdwp_threadControlMonitor);
    mon_init(&lists.agent_lock);
}

void jdwp_threadControlLock() {
    lock();
}

void jdwp_threadControlUnlock() {
    unlock();
}

// The caller holds the thread-control monitor: waits there while the thread is suspended.
void jdwp_handlePendingRequest() {
    ExecEnv* env = vm_currentEnv();
    while (env && (env->flags & kEnvDebuggerRequest))
        debugMonitorWait(&jdwp_threadControlMonitor);
}

void threadControl_selfSuspend() {
    lock();
    jdwp_handlePendingRequest();
    unlock();
}

ThreadNode* threadControl_find(u32 handle) {
    ThreadNode* node = find_in(lists.running, handle);
    return node ? node : find_in(lists.other, handle);
}

ThreadNode* threadControl_current() {
    u32 thread = jvmdi_currentThread();
    if (!thread) return nullptr;
    lock();
    ThreadNode* node = threadControl_find(thread);
    unlock();
    return node;
}

bool threadControl_reporting() {
    ThreadNode* node = threadControl_current();
    return node && node->current_event >= 0;
}

u32 threadControl_addAgentThread(JRef thread) {
    debugMonitorEnter(&lists.agent_lock);
    u32 e = kJdwpOutOfMemory;
    if (lists.agent_count < kAgentThreads) {
        lists.agent_threads[lists.agent_count++] = ptr_word(ref_handle(thread));
        e = 0;
    }
    debugMonitorExit(&lists.agent_lock);
    return e;
}

bool threadControl_isAgentThread(u32 handle) {
    if (!handle) return false;
    debugMonitorEnter(&lists.agent_lock);
    bool agent = false;
    for (u32 i = 0; i < lists.agent_count && !agent; i++)
        agent = lists.agent_threads[i] == handle;
    debugMonitorExit(&lists.agent_lock);
    return agent;
}

void threadControl_onHook() {
    lock();
    for_debuggee(
        [](JRef thread, void*) {
            ThreadNode* node = running_node(thread);
            if (!node)
                JDWP_FATAL("threadControl_onHook: *** Not enough memory to create thread list",
                           kJdwpOutOfMemory);
            node->flags |= kNodeStarted;
        },
        nullptr);
    unlock();
}

u32 threadControl_suspendThread(JRef thread) {
    lock();
    ThreadNode* node = find_or_create(thread);
    u32 e = suspend_node(node);
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    unlock();
    return e;
}

u32 threadControl_resumeThread(JRef thread) {
    lock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    u32 e = node ? resume_node(node) : 0;
    unlock();
    return e;
}

u32 threadControl_suspendCount(JRef thread, s32* count) {
    lock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    *count = node ? node->suspend_count : 0;
    unlock();
    return 0;
}

u32 threadControl_suspendAll() {
    lock();
    static u32 first_error;
    first_error = 0;
    for_debuggee(
        [](JRef thread, void*) {
            ThreadNode* node = find_or_create(thread);
            u32 e = suspend_node(node);
            if (e && !first_error) first_error = e;
        },
        nullptr);
    lists.suspend_all_count++;
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    unlock();
    return first_error;
}

u32 threadControl_resumeAll() {
    lock();
    u32 first = 0;
    for (ThreadNode* n = lists.running; n; n = n->next)
        if (u32 e = resume_node(n); e && !first) first = e;
    for (ThreadNode** at = &lists.other; *at;) {
        ThreadNode* n = *at;
        if (u32 e = resume_node(n); e && !first) first = e;
        if (n->suspend_count == 0 && !n->step.pending && !n->invoke.pending) {
            *at = n->next;
            free_node(n);
        } else {
            at = &n->next;
        }
    }
    if (lists.suspend_all_count > 0) lists.suspend_all_count--;
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    unlock();
    return first;
}

void threadControl_suspendSelf() {
    ExecEnv* env = vm_currentEnv();
    if (!env || !env->thread) return;
    u32 slot = env->thread;
    threadControl_suspendThread(&slot);
}

void threadControl_suspendOnStart(JRef thread) {
    lock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    if (node) suspend_started(node);
    unlock();
}

Bag* threadControl_onEventHandlerEntry(u8, u32 kind, JRef thread) {
    lock();
    ThreadNode* node = running_node(thread);
    if (!node) {
        unlock();
        return eventHelper_createBag();
    }
    if (kind == kEventThreadStart) {
        node->flags |= kNodeStarted;
        apply_deferred_modes(node->handle, node->thread);
    }
    Bag* bag;
    if (node->current_event >= 0) {
        // An event inside the report of another (a class prepared by a handler): a bag of its
        // own, dropped at its exit.
        bag = eventHelper_createBag();
    } else {
        node->current_event = s32(kind);
        if (!node->event_bag) node->event_bag = eventHelper_createBag();
        bag = node->event_bag;
    }
    if (kind != kEventThreadStart && kind != kEventThreadEnd) suspend_started(node);
    unlock();
    return bag;
}

void threadControl_onEventHandlerExit(u32 kind, JRef thread, Bag* bag) {
    if (kind == kEventThreadEnd) stepControl_endStep(thread);
    lock();
    u32 handle = ptr_word(ref_handle(thread));
    ThreadNode* node = threadControl_find(handle);
    if (node && bag != node->event_bag) {
        eventHelper_destroyBag(bag);
        unlock();
        return;
    }
    if (!node) {
        if (bag) eventHelper_destroyBag(bag);
        unlock();
        return;
    }
    if (kind == kEventThreadEnd) {
        unlink(&lists.running, node);
        unlink(&lists.other, node);
        free_node(node);
        unlock();
        return;
    }
    // A thread that started under VirtualMachine Suspend stops before its first instruction.
    if (kind == kEventThreadStart) suspend_started(node);
    if (bag) bag_deleteAll(bag);
    node->current_event = -1;
    bool interrupt = node->flags & kNodeInterruptDeferred;
    node->flags &= ~kNodeInterruptDeferred;
    JRef stop = node->deferred_stop;
    node->deferred_stop = nullptr;
    unlock();
    if (interrupt) InterruptThread(thread);
    if (stop) {
        StopThread(thread, stop);
        vm_deleteGlobalRef(stop);
    }
}

u32 threadControl_stop(JRef thread, JRef exception) {
    lock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    if (node && node->current_event >= 0) {
        if (node->deferred_stop) vm_deleteGlobalRef(node->deferred_stop);
        node->deferred_stop = vm_newGlobalRef(ref_handle(exception));
        unlock();
        return node->deferred_stop || !exception ? 0u : u32(kJdwpOutOfMemory);
    }
    unlock();
    return StopThread(thread, exception);
}

u32 threadControl_interrupt(JRef thread) {
    lock();
    ThreadNode* node = threadControl_find(ptr_word(ref_handle(thread)));
    if (node && node->current_event >= 0) {
        node->flags |= kNodeInterruptDeferred;
        unlock();
        return 0;
    }
    unlock();
    return InterruptThread(thread);
}

u32 threadControl_setEventMode(u32 mode, u32 kind, JRef thread) {
    if (!thread) return SetEventNotificationMode(mode, kind, nullptr);
    u32 e = SetEventNotificationMode(mode, kind, thread);
    if (e != kJdwpInvalidThread) return e;
    // A thread that has not started: its enable waits for the start.
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env || (env->flags & kThreadAlive)) return e;
    auto* d = static_cast<DeferredMode*>(jdwp_allocZeroed(sizeof(DeferredMode)));
    if (!d) return kJdwpOutOfMemory;
    d->mode = mode;
    d->kind = kind;
    d->handle = ptr_word(ref_handle(thread));
    lock();
    d->next = lists.deferred;
    lists.deferred = d;
    unlock();
    return 0;
}

void threadControl_reset() {
    lock();
    ThreadNode* both[] = {lists.running, lists.other};
    for (ThreadNode* list : both)
        for (ThreadNode* n = list; n; n = n->next) {
            if (n->suspend_count > 0) {
                n->suspend_count = 1;
                n->flags &= ~kNodeSuspendOnStart;
                resume_node(n);
            }
            stepControl_clear(n);
            n->invoke.available = 0;
        }
    lists.suspend_all_count = 0;
    while (DeferredMode* d = lists.deferred) {
        lists.deferred = d->next;
        jdwp_free(d);
    }
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    unlock();
}
