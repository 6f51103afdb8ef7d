// Event generation: the hooks the VM calls, the per-kind and per-thread enabling, and the one
// event hook through which every event reaches the agent.
#include <cstring>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/interpreter.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"

JvmdiState jvmdi;

namespace {

// A JNI local frame of n references around one report; none on a thread without a Java stack
// (its references are then null).
struct ReportFrame {
    ExecEnv* env;
    bool framed;
    ReportFrame(ExecEnv* e, u32 n) : env(e), framed(e && e->stack_base) {
        if (framed) jdwp_localFrame(env, n);
    }
    ~ReportFrame() {
        if (framed) jdwp_popFrame(env);
    }
    JRef ref(ObjHandle* h) const {
        return framed && h ? vm_newLocalRef(env, h) : nullptr;
    }
    JRef ref(u32 word) const {
        return ref(word_ptr<ObjHandle>(word));
    }
};

inline bool hooked() {
    return jvmdi.hook != nullptr;
}

void deliver(ExecEnv* env, JvmdiEvent* event) {
    if (JvmdiEventHook hook = jvmdi.hook) hook(env, event);
}

// Class, method and location of the frame's current instruction.
void fill_location(const ReportFrame& r, JvmdiEvent* e, JavaFrame* frame, const u8* pc) {
    frame = jvmdi_methodFrame(frame);
    if (!frame) return;
    auto* method = word_ptr<VmMethod>(frame->method);
    e->method = method;
    e->clazz = r.ref(method->clazz);
    e->location = jvmdi_location(method, pc ? pc : word_ptr<u8>(frame->last_pc));
}

JavaFrame* current_frame(ExecEnv* env) {
    return env ? env_frame(env) : nullptr;
}

bool suppressed_kind(u32 kind) {
    return jvmdi.events_suppressed &&
           (kind == kEventException || kind == kEventClassPrepare || kind == kEventClassUnload ||
            kind == kEventClassLoad || kind == kEventExceptionCatch);
}

// Drops the record's enables from the kind words.
void release_enables(JvmdiThreadRecord* rec) {
    for (u32 k = 0; k < kEventKinds; k++)
        if (rec->enabled[k] && (jvmdi.kind_words[k] & kKindThreadCount)) jvmdi.kind_words[k]--;
}

void class_event(u32 kind, ObjHandle* clazz, bool report_lock) {
    if (!hooked() || suppressed_kind(kind) || !jvmdi_enabled(kind)) return;
    ExecEnv* env = vm_currentEnv();
    if (report_lock) debugMonitorEnter(&jvmdi.report_lock);
    {
        ReportFrame r(env, 11);
        JvmdiEvent e{};
        e.kind = kind;
        e.thread = r.ref(jvmdi_currentThread());
        e.clazz = r.ref(clazz);
        deliver(env, &e);
    }
    if (report_lock) debugMonitorExit(&jvmdi.report_lock);
}

} // namespace

u32 jvmdi_currentThread() {
    ExecEnv* env = vm_currentEnv();
    return env ? env->thread : 0;
}

JvmdiThreadRecord* jvmdi_findRecord(u32 thread) {
    for (JvmdiThreadRecord* r = jvmdi.threads; r; r = r->next)
        if (r->thread == thread) return r;
    return nullptr;
}

bool jvmdi_enabled(u32 kind) {
    u32 word = jvmdi.kind_words[kind];
    if (!word) return false;
    if (word & kKindAllThreads) return true;
    u32 thread = jvmdi_currentThread();
    if (!thread) return false;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    JvmdiThreadRecord* rec = jvmdi_findRecord(thread);
    bool on = rec && rec->enabled[kind];
    debugMonitorExit(&jvmdi.breakpoint_lock);
    return on;
}

s64 jvmdi_location(const VmMethod* method, const u8* pc) {
    if (!method || (method->access & kAccNative) || !pc) return -1;
    return s64(pc - word_ptr<u8>(method->code));
}

JavaFrame* jvmdi_methodFrame(JavaFrame* frame) {
    while (frame && !frame->method)
        frame = word_ptr<JavaFrame>(frame->previous);
    return frame;
}

// --- Agent-side operations ------------------------------------------------------------------

u32 SetEventHook(JvmdiEventHook hook) {
    jvmdi.hook = hook;
    return 0;
}

u32 SetEventNotificationMode(u32 mode, u32 kind, JRef thread) {
    if (kind >= kEventKinds) return kJdwpInvalidEventType;
    if (thread && (kind == kEventVmDeath || kind == kEventVmInit || kind == kEventClassUnload ||
                   kind == kEventThreadStart))
        return kJdwpInvalidThread;
    bool on = mode == 1;
    if (kind == kEventSingleStep) {
        // Per thread only: the thread's single-step flag, and its enable like any other kind's
        // (so that the generator's kind word lets the steps through).
        if (!jdwp_threadEnv(thread)) return kJdwpInvalidThread;
        u32* stepping = &thread_words(ref_handle(thread))[kThreadSteppingWord];
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        JvmdiThreadRecord* rec = jvmdi_findRecord(*thread);
        if (rec) {
            if (on && !*stepping) jvmdi.stepping_threads++;
            if (!on && *stepping) jvmdi.stepping_threads--;
            *stepping = on;
            if (on && !rec->enabled[kind]) jvmdi.kind_words[kind]++;
            if (!on && rec->enabled[kind]) jvmdi.kind_words[kind]--;
            rec->enabled[kind] = on;
            debugger_step_flags[0] = jvmdi.stepping_threads ? 1 : 0;
        }
        debugMonitorExit(&jvmdi.breakpoint_lock);
        return rec ? 0u : u32(kJdwpInvalidThread);
    }
    if (!thread) {
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        u32& word = jvmdi.kind_words[kind];
        word = on ? word | kKindAllThreads : word & ~kKindAllThreads;
        debugMonitorExit(&jvmdi.breakpoint_lock);
        return 0;
    }
    if (!jdwp_threadEnv(thread)) return kJdwpInvalidThread;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    JvmdiThreadRecord* rec = jvmdi_findRecord(*thread);
    u32 result = kJdwpInvalidThread;
    if (rec) {
        if (on && !rec->enabled[kind]) jvmdi.kind_words[kind]++;
        if (!on && rec->enabled[kind]) jvmdi.kind_words[kind]--;
        rec->enabled[kind] = on;
        result = 0;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    return result;
}

void jvmdi_suppressEvents() {
    jvmdi.events_suppressed = 1;
    if (jvmdi.breakpoints) bag_setFlag(jvmdi.breakpoints, 0);
}

void jvmdi_resumeEvents() {
    jvmdi.events_suppressed = 0;
    if (jvmdi.breakpoints) bag_setFlag(jvmdi.breakpoints, 1);
}

bool jvmdi_eventsSuppressed() {
    return jvmdi.events_suppressed;
}

// --- Hooks ----------------------------------------------------------------------------------

void jvmdi_notifyThreadStart(ObjHandle* thread) {
    if (!jvmdi_initialised || !thread) return;
    u32 handle = ptr_word(thread);
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    if (!jvmdi_findRecord(handle)) {
        auto* rec = static_cast<JvmdiThreadRecord*>(jdwp_allocZeroed(sizeof(JvmdiThreadRecord)));
        if (!rec) {
            debugMonitorExit(&jvmdi.breakpoint_lock);
            JDWP_FATAL("internal allocation error in JVMDI", kJdwpOutOfMemory);
        }
        rec->thread = handle;
        rec->next = jvmdi.threads;
        jvmdi.threads = rec;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    if (!hooked() || !jvmdi_enabled(kEventThreadStart)) return;
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 1);
    JvmdiEvent e{};
    e.kind = kEventThreadStart;
    e.thread = r.ref(thread);
    deliver(env, &e);
}

void jvmdi_notifyThreadEnd(ObjHandle* thread) {
    if (!jvmdi_initialised || !thread) return;
    u32 handle = ptr_word(thread);
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    bool known = jvmdi_findRecord(handle) != nullptr;
    debugMonitorExit(&jvmdi.breakpoint_lock);
    // A thread that started before the agent was initialised has no record: nothing to report
    // or remove.
    if (!known) return;
    if (hooked() && jvmdi_enabled(kEventThreadEnd)) {
        ExecEnv* env = vm_currentEnv();
        debugMonitorEnter(&jvmdi.report_lock);
        {
            ReportFrame r(env, 11);
            JvmdiEvent e{};
            e.kind = kEventThreadEnd;
            e.thread = r.ref(thread);
            deliver(env, &e);
        }
        debugMonitorExit(&jvmdi.report_lock);
    }
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    for (JvmdiThreadRecord** at = &jvmdi.threads; *at; at = &(*at)->next) {
        if ((*at)->thread != handle) continue;
        JvmdiThreadRecord* rec = *at;
        *at = rec->next;
        release_enables(rec);
        u32* stepping = &thread_words(thread)[kThreadSteppingWord];
        if (*stepping) {
            *stepping = 0;
            jvmdi.stepping_threads--;
            debugger_step_flags[0] = jvmdi.stepping_threads ? 1 : 0;
        }
        jdwp_free(rec);
        break;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
}

void jvmdi_notifySingleStep(const u8* pc) {
    if (!hooked() || !jvmdi_enabled(kEventSingleStep)) return;
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 11);
    JvmdiEvent e{};
    e.kind = kEventSingleStep;
    e.thread = r.ref(env->thread);
    fill_location(r, &e, current_frame(env), pc);
    deliver(env, &e);
}

void jvmdi_notifyBreakpoint(ExecEnv* env, const u8* pc) {
    if (!hooked() || !jvmdi_enabled(kEventBreakpoint)) return;
    debugMonitorEnter(&jdwp_startMonitor);
    {
        ReportFrame r(env, 12);
        JvmdiEvent e{};
        e.kind = kEventBreakpoint;
        e.thread = r.ref(env->thread);
        fill_location(r, &e, current_frame(env), pc);
        deliver(env, &e);
    }
    debugMonitorExit(&jdwp_startMonitor);
}

void jvmdi_notifyException(const u8* pc, ObjHandle* exception) {
    if (!hooked() || suppressed_kind(kEventException) || !jvmdi_enabled(kEventException)) return;
    if (!exception || !vm_currentProcessDebugged()) return;
    ExecEnv* env = vm_currentEnv();
    u32 thread = env ? env->thread : 0;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    JvmdiThreadRecord* rec = thread ? jvmdi_findRecord(thread) : nullptr;
    bool again = rec && rec->last_exception == ptr_word(exception);
    if (rec) {
        rec->last_exception = ptr_word(exception);
        rec->catch_pending = 1;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    if (again) return;
    ReportFrame r(env, 15);
    JvmdiEvent e{};
    e.kind = kEventException;
    e.thread = r.ref(thread);
    fill_location(r, &e, current_frame(env), pc);
    e.u.exception.exception = r.ref(exception);
    // The catch: the first frame outwards whose method has a handler for it at its pc. The
    // search leaves the exception pending as it was.
    u32 saved = env->exception, word = vm_exception_word;
    const u8* at = pc;
    for (JavaFrame* f = jvmdi_methodFrame(current_frame(env)); f;
         f = jvmdi_methodFrame(word_ptr<JavaFrame>(f->previous))) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!at) at = word_ptr<u8>(f->last_pc);
        env->exception = ptr_word(exception);
        u8* handler = (m->access & kAccNative) ? nullptr : vm_findExceptionHandler(f, at);
        at = nullptr;
        if (handler) {
            e.u.exception.catch_class = r.ref(m->clazz);
            e.u.exception.catch_method = m;
            e.u.exception.catch_location = jvmdi_location(m, handler);
            break;
        }
    }
    env->exception = saved;
    vm_exception_word = word;
    deliver(env, &e);
}

// A handler entered (exception given), or a native call that returned without one pending (none
// given): the exception last reported for the thread is caught. The object stays remembered, so
// that the same object thrown again (a finally block's rethrow) is not reported a second time.
void jvmdi_notifyExceptionCatch(const u8* pc, ObjHandle* exception) {
    if (!hooked()) return;
    ExecEnv* env = vm_currentEnv();
    u32 thread = env ? env->thread : 0;
    u32 pending = 0;
    if (thread && jvmdi.kind_words[kEventException]) {
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        JvmdiThreadRecord* rec = jvmdi_findRecord(thread);
        if (rec && rec->catch_pending) pending = rec->last_exception;
        if (rec) rec->catch_pending = 0;
        debugMonitorExit(&jvmdi.breakpoint_lock);
    }
    if (suppressed_kind(kEventExceptionCatch) || !jvmdi_enabled(kEventExceptionCatch)) return;
    if (!exception && !pending) return;
    ReportFrame r(env, 12);
    JvmdiEvent e{};
    e.kind = kEventExceptionCatch;
    e.thread = r.ref(thread);
    fill_location(r, &e, current_frame(env), pc);
    e.u.exception.exception = r.ref(exception ? exception : word_ptr<ObjHandle>(pending));
    deliver(env, &e);
}

namespace {

bool watched(Bag* bag, VmField* field) {
    if (!bag || !bag_size(bag)) return false;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    bool found = bag_find(bag, ptr_word(field)) != nullptr;
    debugMonitorExit(&jvmdi.breakpoint_lock);
    return found;
}

void field_event(u32 kind, ObjHandle* object, VmField* field, u64 value) {
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 13);
    JvmdiEvent e{};
    e.kind = kind;
    e.thread = r.ref(env ? env->thread : 0);
    fill_location(r, &e, current_frame(env), nullptr);
    e.u.field.field_class = r.ref(field->clazz);
    e.u.field.object = r.ref(object);
    e.u.field.field = field;
    if (kind == kEventFieldModification) {
        char type = *word_ptr<const char>(field->signature);
        e.u.field.signature_type = u8(type);
        // An object or array value travels as a local reference.
        e.u.field.new_value =
            (type == 'L' || type == '[') ? ptr_word(r.ref(u32(value))) : value;
    }
    deliver(env, &e);
}

} // namespace

void jvmdi_notifyFieldAccess(ObjHandle* object, VmField* field) {
    if (!hooked() || !jvmdi_enabled(kEventFieldAccess) || !watched(jvmdi.access_watches, field))
        return;
    field_event(kEventFieldAccess, object, field, 0);
}

void jvmdi_notifyFieldModification(ObjHandle* object, VmField* field, u64 value) {
    if (!hooked() || !jvmdi_enabled(kEventFieldModification) ||
        !watched(jvmdi.modification_watches, field))
        return;
    field_event(kEventFieldModification, object, field, value);
}

void jvmdi_notifyClassLoad(ObjHandle* clazz) {
    class_event(kEventClassLoad, clazz, false);
}

void jvmdi_notifyClassPrepare(ObjHandle* clazz) {
    class_event(kEventClassPrepare, clazz, true);
}

void jvmdi_notifyClassUnload(ObjHandle* clazz) {
    class_event(kEventClassUnload, clazz, false);
}

void jvmdi_notifyMethodEntry(const VmMethod* native_method) {
    if (!hooked() || !jvmdi_enabled(kEventMethodEntry)) return;
    jvmdi_reportFrameEvent(kEventMethodEntry, nullptr, native_method);
}

void jvmdi_notifyVmInit() {
    if (!hooked() || !jvmdi_enabled(kEventVmInit)) return;
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 10);
    JvmdiEvent e{};
    e.kind = kEventVmInit;
    deliver(env, &e);
}

void jvmdi_notifyVmDeath() {
    if (!hooked() || !jvmdi_enabled(kEventVmDeath)) return;
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 11);
    JvmdiEvent e{};
    e.kind = kEventVmDeath;
    deliver(env, &e);
}

// Reports a frame event (FRAME_POP, METHOD_ENTRY, METHOD_EXIT) of the frame (null: the current
// one), or of a native method, which has no frame (location -1).
void jvmdi_reportFrameEvent(u32 kind, JavaFrame* frame, const VmMethod* native_method) {
    ExecEnv* env = vm_currentEnv();
    ReportFrame r(env, 11);
    JvmdiEvent e{};
    e.kind = kind;
    e.thread = r.ref(env ? env->thread : 0);
    if (native_method) {
        e.method = const_cast<VmMethod*>(native_method);
        e.clazz = r.ref(native_method->clazz);
        e.location = -1;
    } else {
        if (!frame) frame = jvmdi_methodFrame(current_frame(env));
        fill_location(r, &e, frame, nullptr);
        // A method just entered has run no instruction yet: it stands at its first.
        if (kind == kEventMethodEntry && e.location < 0 && e.method &&
            !(e.method->access & kAccNative))
            e.location = 0;
        e.u.frame.frame = frame;
    }
    deliver(env, &e);
}

// No reporting copy of the JNI table: natives use the VM's own, and their field accesses are
// not reported.
u32* jdwp_wrapJniTable() {
    return nullptr;
}
