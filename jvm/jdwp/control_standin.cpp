// Provisional thread control, step control and event handler of the debugger agent, until they
// exist: the thread-control monitor on which a thread suspended by the debugger waits until it is
// resumed, suspend and resume of all the debuggee's threads, initialisations and resets that
// have nothing to do yet, and the ThreadReference and EventRequest sets answering
// NOT_IMPLEMENTED. Agent threads are accepted without a list.
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"
#include "jvm/jdwp/outstream.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

volatile Monitor jdwp_threadControlMonitor;

void threadControl_initialize() {
    mon_init(&jdwp_threadControlMonitor);
}

void jdwp_threadControlLock() {
    debugMonitorEnter(&jdwp_threadControlMonitor);
}

void jdwp_threadControlUnlock() {
    debugMonitorExit(&jdwp_threadControlMonitor);
}

// The caller holds the thread-control monitor: waits there while the thread is suspended.
void jdwp_handlePendingRequest() {
    ExecEnv* env = vm_currentEnv();
    while (env && (env->flags & kEnvDebuggerRequest))
        debugMonitorWait(&jdwp_threadControlMonitor);
}

void threadControl_selfSuspend() {
    jdwp_threadControlLock();
    jdwp_handlePendingRequest();
    jdwp_threadControlUnlock();
}

u32 threadControl_addAgentThread(JRef) {
    return 0;
}

void stepControl_initialize() {}

void eventHandler_initialize(u32) {}

namespace {

// Calls action for every live Java thread of the debuggee's group and the groups below it,
// agent threads excepted.
void for_each_debuggee_thread(ThreadGroup* g, u32 (*action)(JRef)) {
    for (; g; g = word_ptr<ThreadGroup>(g->next_sibling)) {
        for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
             t = word_ptr<KernelThread>(t->group_link)) {
            auto* env = word_ptr<ExecEnv>(t->vm_env);
            if (!env || !env->thread || jvmdi_isAgentThread(env->thread)) continue;
            u32 slot = env->thread;
            action(&slot);
        }
        for_each_debuggee_thread(word_ptr<ThreadGroup>(g->first_child), action);
    }
}

void for_debuggee(u32 (*action)(JRef)) {
    ThreadGroup* g = jdwp_debuggeeGroup;
    if (!g) return;
    // The group itself and those below it, never its siblings.
    for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
         t = word_ptr<KernelThread>(t->group_link)) {
        auto* env = word_ptr<ExecEnv>(t->vm_env);
        if (!env || !env->thread || jvmdi_isAgentThread(env->thread)) continue;
        u32 slot = env->thread;
        action(&slot);
    }
    for_each_debuggee_thread(word_ptr<ThreadGroup>(g->first_child), action);
}

} // namespace

u32 threadControl_suspendAll() {
    for_debuggee([](JRef t) -> u32 {
        if (jdwp_threadEnv(t) != vm_currentEnv()) SuspendThread(t);
        return 0;
    });
    return 0;
}

u32 threadControl_resumeAll() {
    for_debuggee(ResumeThread);
    return 0;
}

void threadControl_suspendSelf() {
    ExecEnv* env = vm_currentEnv();
    if (!env || !env->thread) return;
    u32 slot = env->thread;
    SuspendThread(&slot);
}

void threadControl_reset() {}

void eventHandler_reset() {}

void eventHelper_hold(u32) {}

void threadControl_command(u8, InStream*, OutStream* out) {
    outstream_setError(out, kJdwpNotImplemented);
}

void eventRequest_command(u8, InStream*, OutStream* out) {
    outstream_setError(out, kJdwpNotImplemented);
}

// No reporting copy of the JNI table yet: natives use the VM's own.
u32* jdwp_wrapJniTable() {
    return nullptr;
}
