// Thread operations of the debug interface: status, cooperative suspension, stop, interrupt,
// information, agent threads, and the frames of a thread.
#include <cstring>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"

namespace {

constexpr u32 kStopRequested = 0x2;

KernelThread* kernel_thread_of(const ExecEnv* env) {
    return word_ptr<KernelThread>(env->kernel_thread);
}

bool alive(const ExecEnv* env) {
    return env->flags & kThreadAlive;
}

u32 checked_preconditions() {
    if (!jvmdi_initialised) return kJdwpAccessDenied;
    if (!jvmdi_currentThread()) return kJdwpUnattachedThread;
    return 0;
}

// The Thread's fields GetThreadInfo reads, looked up once.
struct InfoFields {
    VmField *name, *priority, *daemon, *group, *loader;
} info_fields;

VmField* thread_field(const char* name, const char* signature) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmField* f = key[0] && key[1] ? vm_lookupField(ref_handle(jdwp_wellKnown.thread_class), key[0],
                                                   key[1], false)
                                  : nullptr;
    if (!f) JDWP_FATAL("internal error in JDWP", 0);
    return f;
}

bool in_wait_set(volatile Monitor* m, KernelThread* t) {
    for (auto* w = word_ptr<KernelThread>(mon_wait_set(m)); w;
         w = word_ptr<KernelThread>(w->mon_next))
        if (w == t) return true;
    return false;
}

// A new agent thread's kernel entry: its environment is current; runs the procedure.
u32 agent_thread_body(u32 record_word) {
    auto* rec = word_ptr<JvmdiThreadRecord>(record_word);
    rec->procedure(rec->argument);
    return 0;
}

} // namespace

u32 GetThreadStatus(JRef thread, s32* status, u32* suspend_status) {
    if (!status || !suspend_status) return kJdwpNullPointer;
    *suspend_status = 0;
    if (!thread) {
        *status = kThreadStatusUnknown;
        return 0;
    }
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env) return kJdwpInvalidThread;
    KernelThread* t = alive(env) ? kernel_thread_of(env) : nullptr;
    if (!t) {
        *status = kThreadStatusZombie;
        return 0;
    }
    switch (t->state & ~0x4000u) {
    case THR_STARTING:
    case THR_RUNNING:
        *status = kThreadStatusRunning;
        break;
    case THR_SUSPENDED:
    case THR_GRP_SUSPENDED:
        *status = kThreadStatusRunning;
        *suspend_status = kSuspendStatusSuspended;
        break;
    case THR_SEMWAIT:
        // A monitor wait blocks on the thread's private semaphore; other semaphore waits
        // (sleep among them) are sleeping.
        *status = t->wait_sem ? kThreadStatusWait : kThreadStatusSleeping;
        break;
    case THR_LOCKWAIT:
    case THR_MONENTER:
        *status = kThreadStatusMonitor;
        break;
    case THR_MONWAIT:
        *status = kThreadStatusWait;
        break;
    default:
        *status = kThreadStatusZombie;
        break;
    }
    // Waiting in the thread-control monitor is the debugger's suspension, not the program's
    // wait: the thread counts as running.
    if (*status == kThreadStatusWait && in_wait_set(&jdwp_threadControlMonitor, t))
        *status = kThreadStatusRunning;
    if (env->flags & kEnvDebuggerRequest) *suspend_status |= kSuspendStatusSuspended;
    JavaFrame* top = jvmdi_methodFrame(env_frame(env));
    if (top && env->stack_base) {
        auto* m = word_ptr<VmMethod>(top->method);
        auto* pc = word_ptr<u8>(top->last_pc);
        if (!(m->access & kAccNative) && pc && *pc == kBreakpointOpcode)
            *suspend_status |= kSuspendStatusBreak;
    }
    return 0;
}

u32 SuspendThread(JRef thread) {
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env || !kernel_thread_of(env) || !alive(env)) return kJdwpInvalidThread;
    mon_enter(&vm_vmMonitor);
    u32 result = 0;
    if (env->flags & (u32(kEnvDebuggerRequest) | u32(kEnvNoSuspend)))
        result = kJdwpThreadSuspended;
    else
        env->flags |= kEnvDebuggerRequest;
    mon_exit(&vm_vmMonitor);
    // A thread reporting an event stops at its next instruction, once the report is sent.
    if (result == 0 && env == vm_currentEnv() && !threadControl_reporting())
        threadControl_selfSuspend();
    return result;
}

u32 SuspendThreadList(s32 count, const JRef* threads, u32* results) {
    if (!threads || !results || count <= 0) return kJdwpInternal;
    for (s32 i = 0; i < count; i++) {
        ExecEnv* env = threads[i] ? jdwp_threadEnv(threads[i]) : nullptr;
        if (!env || env == vm_currentEnv()) {
            results[i] = kJdwpInvalidThread;
            continue;
        }
        SuspendThread(threads[i]);
        results[i] = 0;
    }
    return 0;
}

u32 ResumeThread(JRef thread) {
    ExecEnv* env = jdwp_threadEnv(thread);
    debugMonitorEnter(&jdwp_threadControlMonitor);
    if (env) {
        mon_enter(&vm_vmMonitor);
        env->flags &= ~kEnvDebuggerRequest;
        mon_exit(&vm_vmMonitor);
    }
    debugMonitorNotifyAll(&jdwp_threadControlMonitor);
    debugMonitorExit(&jdwp_threadControlMonitor);
    return 0;
}

u32 ResumeThreadList(s32 count, const JRef* threads, u32* results) {
    if (!threads || !results || count <= 0) return kJdwpInternal;
    for (s32 i = 0; i < count; i++) {
        if (!threads[i] || !jdwp_threadEnv(threads[i])) {
            results[i] = kJdwpInvalidThread;
            continue;
        }
        ResumeThread(threads[i]);
        results[i] = 0;
    }
    return 0;
}

u32 StopThread(JRef thread, JRef exception) {
    if (u32 error = checked_preconditions()) return error;
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env) return kJdwpInvalidThread;
    if (exception && !jdwp_isObjectOf(exception, nullptr)) return kJdwpInvalidObject;
    ObjHandle* throwable = ref_handle(exception);
    ObjHandle* throwable_class = vm_wellKnownClass("java/lang/Throwable");
    if (!throwable || !throwable_class || !vm_isInstanceOfOrNull(throwable, throwable_class))
        return kJdwpInvalidObject;
    mon_enter(&vm_vmMonitor);
    bool act = alive(env) && !(env->flags & kStopRequested);
    if (act && env->defer_count) {
        // Inside a region that defers asynchronous stops: taken at its end.
        env->deferred_stop = ptr_word(throwable);
        act = false;
    }
    mon_exit(&vm_vmMonitor);
    if (act) vm_stopThread(ref_handle(thread), throwable);
    return 0;
}

u32 InterruptThread(JRef thread) {
    if (u32 error = checked_preconditions()) return error;
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env) return kJdwpInvalidThread;
    mon_enter(&vm_vmMonitor);
    if (alive(env)) {
        if (env->defer_count) {
            env->flags |= kThreadInterruptDeferred;
        } else {
            env->flags |= kThreadInterrupted;
            if (KernelThread* t = kernel_thread_of(env)) thr_interrupt(t);
        }
    }
    mon_exit(&vm_vmMonitor);
    return 0;
}

u32 GetThreadInfo(JRef thread, JvmdiThreadInfo* info) {
    if (!thread || !info) return kJdwpNullPointer;
    if (!jdwp_threadEnv(thread)) return kJdwpInvalidThread;
    InfoFields& f = info_fields;
    if (!f.name) {
        f.name = thread_field("name", "Ljava/lang/String;");
        f.priority = thread_field("priority", "I");
        f.daemon = thread_field("daemon", "Z");
        f.group = thread_field("group", "Ljava/lang/ThreadGroup;");
        f.loader = thread_field("contextClassLoader", "Ljava/lang/ClassLoader;");
    }
    ObjHandle* t = ref_handle(thread);
    auto* bytes = object_data<u8>(t);
    auto word = [&](VmField* field) {
        u32 w;
        memcpy(&w, bytes + field->position, 4);
        return w;
    };
    auto* name = word_ptr<ObjHandle>(word(f.name));
    u32 chars = 0;
    if (name) vm_stringChars(name, &chars);
    info->name = static_cast<char*>(jdwp_alloc(chars * 3 + 1));
    if (!info->name) return kJdwpOutOfMemory;
    vm_stringToUtf8(name, info->name, chars * 3 + 1);
    info->priority = s32(word(f.priority));
    info->is_daemon = bytes[f.daemon->position] != 0;
    info->thread_group = word(f.group) ? vm_newLocalRef(nullptr, word_ptr<ObjHandle>(word(f.group)))
                                       : nullptr;
    info->context_class_loader =
        word(f.loader) ? vm_newLocalRef(nullptr, word_ptr<ObjHandle>(word(f.loader))) : nullptr;
    return 0;
}

u32 RunDebugThread(JRef thread, JvmdiStartFunction procedure, void* argument, s32 priority) {
    if (!procedure) return kJdwpNullPointer;
    if (!thread || !jdwp_isObjectOf(thread, jdwp_wellKnown.thread_class))
        return kJdwpInvalidThread;
    if (priority < 1 || priority > 10) return kJdwpInvalidPriority;
    ObjHandle* t = ref_handle(thread);
    auto* rec = static_cast<JvmdiThreadRecord*>(jdwp_allocZeroed(sizeof(JvmdiThreadRecord)));
    if (!rec) return kJdwpOutOfMemory;
    rec->thread = ptr_word(t);
    rec->procedure = procedure;
    rec->argument = argument;
    ExecEnv* env = thread_env(t);
    if (!InitializeExecEnv(env, ptr_word(t))) {
        jdwp_free(rec);
        return kJdwpOutOfMemory;
    }
    KernelThread* k = thr_create(vm_group ? vm_group : group_current(), agent_thread_body,
                                 ptr_word(rec));
    if (!k || is_error_ptr(k)) {
        jdwp_free(rec);
        return kJdwpOutOfMemory;
    }
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    rec->next = jvmdi.threads;
    jvmdi.threads = rec;
    debugMonitorExit(&jvmdi.breakpoint_lock);
    mon_enter(&vm_vmMonitor);
    env->flags |= kThreadAlive;
    mon_exit(&vm_vmMonitor);
    env->kernel_thread = ptr_word(k);
    k->vm_env = ptr_word(env);
    k->vm_flags = 0;
    // Agent threads run at the debugger thread's priority whatever was asked.
    thr_set_priority(k, 10);
    return 0;
}

bool jvmdi_isAgentThread(u32 thread) {
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    JvmdiThreadRecord* rec = jvmdi_findRecord(thread);
    bool agent = rec && rec->procedure;
    debugMonitorExit(&jvmdi.breakpoint_lock);
    return agent;
}

u32 jdwp_spawnThread(const char* name, JvmdiStartFunction procedure, void* argument) {
    ExecEnv* env = vm_currentEnv();
    jdwp_localFrame(env, 2);
    u32 result = 0;
    ObjHandle* text = vm_newStringFromUtf8(name);
    ObjHandle* thread =
        text ? vm_newInstanceByName(kSkipAccessChecks, ref_handle(jdwp_wellKnown.thread_class),
                                    nullptr, "(Ljava/lang/ThreadGroup;Ljava/lang/String;)",
                                    static_cast<ObjHandle*>(nullptr), text)
             : nullptr;
    JRef ref = thread ? vm_newLocalRef(env, thread) : nullptr;
    if (!ref) {
        vm_clearException();
        result = kJdwpOutOfMemory;
    }
    if (!result) result = threadControl_addAgentThread(ref);
    if (!result) result = RunDebugThread(ref, procedure, argument, 10);
    jdwp_popFrame(env);
    return result;
}

// --- Frames ---------------------------------------------------------------------------------

u32 GetFrameCount(JRef thread, s32* count) {
    if (!count) return kJdwpNullPointer;
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env) return kJdwpInvalidThread;
    s32 n = 0;
    if (env->stack_base)
        for (JavaFrame* f = jvmdi_methodFrame(env_frame(env)); f;
             f = jvmdi_methodFrame(word_ptr<JavaFrame>(f->previous)))
            n++;
    *count = n;
    return 0;
}

u32 GetCurrentFrame(JRef thread, JavaFrame** frame) {
    if (!frame) return kJdwpNullPointer;
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env || !env->stack_base) return kJdwpInvalidThread;
    JavaFrame* f = jvmdi_methodFrame(env_frame(env));
    if (!f) return kJdwpNoMoreFrames;
    *frame = f;
    return 0;
}

u32 GetCallerFrame(JavaFrame* frame, JavaFrame** caller) {
    if (!frame || !caller) return kJdwpNullPointer;
    if (!jdwp_isFrame(frame)) return kJdwpInvalidFrameId;
    JavaFrame* f = jvmdi_methodFrame(word_ptr<JavaFrame>(frame->previous));
    if (!f) return kJdwpNoMoreFrames;
    *caller = f;
    return 0;
}

u32 GetFrameLocation(JavaFrame* frame, JRef* clazz, VmMethod** method, s64* location) {
    if (u32 error = checked_preconditions()) return error;
    if (!clazz || !method || !location) return kJdwpNullPointer;
    if (!jdwp_isFrame(frame) || !frame->method) return kJdwpInvalidFrameId;
    auto* m = word_ptr<VmMethod>(frame->method);
    *clazz = vm_newLocalRef(nullptr, word_ptr<ObjHandle>(m->clazz));
    *method = m;
    *location = jvmdi_location(m, word_ptr<u8>(frame->last_pc));
    return 0;
}
