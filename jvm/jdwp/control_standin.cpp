// Provisional thread control, step control and event handler of the debugger agent, until they
// exist: the thread-control monitor on which a thread suspended by the debugger waits until it is
// resumed, suspend and resume of all the debuggee's threads, initialisations and resets that
// have nothing to do yet, the ThreadReference commands that list threads and frames, and event
// requests that are numbered but never reported. Agent threads are accepted without a list.
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"
#include "jvm/jdwp/commands.h"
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

// The thread commands a debugger needs to list threads and their stacks: Name, Suspend, Resume,
// Status, ThreadGroup, Frames, FrameCount and SuspendCount; the others answer NOT_IMPLEMENTED.
void threadControl_command(u8 command, InStream* in, OutStream* out) {
    if (command == 0 || command > 12 || (command >= 8 && command <= 11))
        return outstream_setError(out, kJdwpNotImplemented);
    JRef thread = jdwp_threadOfId(instream_readId(in), out);
    if (!thread) return;
    ExecEnv* env = jdwp_threadEnv(thread);
    switch (command) {
    case 1: { // Name
        JvmdiThreadInfo info{};
        if (u32 e = GetThreadInfo(thread, &info)) return outstream_setError(out, e);
        outstream_putString(out, info.name);
        jdwp_free(info.name);
        return;
    }
    case 2: // Suspend
        if (u32 e = SuspendThread(thread); e && e != kJdwpThreadSuspended)
            outstream_setError(out, e);
        return;
    case 3: // Resume
        if (u32 e = ResumeThread(thread)) outstream_setError(out, e);
        return;
    case 4: { // Status
        s32 status;
        u32 suspended;
        if (u32 e = GetThreadStatus(thread, &status, &suspended)) return outstream_setError(out, e);
        outstream_putInt(out, status);
        outstream_putInt(out, s32(suspended & kSuspendStatusSuspended));
        return;
    }
    case 5: { // ThreadGroup
        JvmdiThreadInfo info{};
        if (u32 e = GetThreadInfo(thread, &info)) return outstream_setError(out, e);
        jdwp_free(info.name);
        u32 group = ptr_word(ref_handle(info.thread_group));
        // A thread of the debuggee's process without a group of its own belongs to the process.
        if (!group && jdwp_debuggeeGroup) group = jproc_words(jdwp_debuggeeGroup)[kGroupJProc];
        outstream_putObjectId(out, group);
        return;
    }
    case 6:   // Frames
    case 7: { // FrameCount
        if (!(env->flags & kEnvDebuggerRequest)) return outstream_setError(out, kJdwpThreadNotSuspended);
        s32 count = 0;
        if (u32 e = GetFrameCount(thread, &count)) return outstream_setError(out, e);
        if (command == 7) return outstream_putInt(out, count), void();
        s32 first = instream_readInt(in), length = instream_readInt(in);
        if (in->error) return outstream_setError(out, in->error);
        if (first < 0 || first > count) return outstream_setError(out, 503);
        if (length == -1) length = count - first;
        if (length < 0 || length > count - first) return outstream_setError(out, 504);
        outstream_putInt(out, length);
        JavaFrame* f = nullptr;
        if (count && GetCurrentFrame(thread, &f)) return outstream_setError(out, kJdwpInternal);
        for (s32 i = 0; i < first + length && f; i++) {
            if (i >= first) {
                JRef clazz = nullptr;
                VmMethod* method = nullptr;
                s64 location = -1;
                GetFrameLocation(f, &clazz, &method, &location);
                outstream_putObjectId(out, ptr_word(f));
                outstream_putLocation(out, clazz, method, location);
            }
            JavaFrame* caller = nullptr;
            if (GetCallerFrame(f, &caller)) caller = nullptr;
            f = caller;
        }
        return;
    }
    case 12: // SuspendCount
        outstream_putInt(out, (env->flags & kEnvDebuggerRequest) ? 1 : 0);
        return;
    }
}

// Event requests are taken and given IDs but nothing is reported yet (a debugger attaching sets
// its own first requests); Clear and ClearAllBreakpoints succeed.
void eventRequest_command(u8 command, InStream* in, OutStream* out) {
    static s32 next_request;
    if (command == 1) {
        u8 kind = instream_readByte(in);
        if (in->error) return;
        if (kind == 0 || kind >= kEventKinds) return outstream_setError(out, kJdwpInvalidEventType);
        outstream_putInt(out, ++next_request);
    } else if (command != 2 && command != 3) {
        outstream_setError(out, kJdwpNotImplemented);
    }
}

// No reporting copy of the JNI table yet: natives use the VM's own.
u32* jdwp_wrapJniTable() {
    return nullptr;
}
