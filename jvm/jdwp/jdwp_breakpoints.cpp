// Breakpoints (the table and opcode 0xCA), frame-pop requests and the agent's initialisation.
#include "jvm/jdwp/classtrack.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jthread.h"
#include "ruda/port/print/print.h"

u32 jvmdi_initialised;

void jvmdi_notifyBreakpoint(ExecEnv* env, const u8* pc);

namespace {

// Common checks of the breakpoint operations; the address of the instruction in *pc.
u32 check_location(VmMethod* method, s64 location, u8** pc) {
    if (!jvmdi_initialised) return kJdwpAccessDenied;
    if (!jvmdi_currentThread()) return kJdwpUnattachedThread;
    if (!jdwp_isMethod(method) || (method->access & kAccNative) || !method->code ||
        !method->code_length)
        return kJdwpInvalidMethodId;
    if (location < 0 || location >= method->code_length) return kJdwpInvalidLocation;
    *pc = word_ptr<u8>(method->code) + location;
    return 0;
}

} // namespace

u8 jvmdi_originalOpcode(const u8* pc, u32 report) {
    ExecEnv* env = vm_currentEnv();
    if (report && jvmdi.breakpoints && bag_getFlag(jvmdi.breakpoints) && env &&
        vm_currentProcessDebugged())
        jvmdi_notifyBreakpoint(env, pc);
    if (jvmdi.breakpoints) {
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        auto* b = static_cast<JvmdiBreakpoint*>(bag_find(jvmdi.breakpoints, ptr_word(pc)));
        u8 op = b ? b->opcode : 0;
        debugMonitorExit(&jvmdi.breakpoint_lock);
        if (b) return op;
    }
    // Cleared while it was being reported: the instruction stands as it was.
    if (*pc != kBreakpointOpcode) return *pc;
    vm_throwInternalError("Phantom breakpoint");
    return 0xFF;
}

void jvmdi_setOriginalOpcode(const u8* pc, u8 opcode) {
    JvmdiBreakpoint* b = nullptr;
    if (jvmdi.breakpoints) {
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        b = static_cast<JvmdiBreakpoint*>(bag_find(jvmdi.breakpoints, ptr_word(pc)));
        if (b) b->opcode = opcode;
        debugMonitorExit(&jvmdi.breakpoint_lock);
    }
    if (!b) vm_throwInternalError("Phantom breakpoint");
}

u32 SetBreakpoint(JRef, VmMethod* method, s64 location) {
    u8* pc;
    if (u32 error = check_location(method, location, &pc)) return error;
    u32 result = 0;
    vm_lockCode();
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    if (bag_find(jvmdi.breakpoints, ptr_word(pc))) {
        result = kJdwpDuplicate;
    } else if (auto* b = static_cast<JvmdiBreakpoint*>(bag_add(jvmdi.breakpoints))) {
        *b = {ptr_word(pc), *pc, ptr_word(method)};
        __atomic_store_n(pc, kBreakpointOpcode, __ATOMIC_RELEASE);
    } else {
        result = kJdwpOutOfMemory;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    vm_unlockCode();
    return result;
}

u32 ClearBreakpoint(JRef, VmMethod* method, s64 location) {
    u8* pc;
    if (u32 error = check_location(method, location, &pc)) return error;
    u32 result = 0;
    vm_lockCode();
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    if (auto* b = static_cast<JvmdiBreakpoint*>(bag_find(jvmdi.breakpoints, ptr_word(pc)))) {
        __atomic_store_n(pc, b->opcode, __ATOMIC_RELEASE);
        bag_delete(jvmdi.breakpoints, b);
    } else {
        result = kJdwpNotFound;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    vm_unlockCode();
    return result;
}

// Frames carry no mark word of their own: a frame is marked for a frame pop while the frame-pop
// bag holds an entry for it.
u32 NotifyFramePop(JavaFrame* frame) {
    if (!jvmdi_initialised) return kJdwpAccessDenied;
    if (!jvmdi_currentThread()) return kJdwpUnattachedThread;
    if (!jdwp_isFrame(frame) || !frame->method) return kJdwpInvalidFrameId;
    auto* method = word_ptr<VmMethod>(frame->method);
    if ((method->access & kAccNative) || !frame->last_pc) return kJdwpOpaqueFrame;
    u32 result = 0;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    if (bag_find(jvmdi.frame_pops, ptr_word(frame))) {
        result = kJdwpDuplicate;
    } else if (auto* p = static_cast<JvmdiFramePop*>(bag_add(jvmdi.frame_pops))) {
        *p = {ptr_word(frame), frame->method};
    } else {
        result = kJdwpOutOfMemory;
    }
    debugMonitorExit(&jvmdi.breakpoint_lock);
    return result;
}

void jvmdi_notifyFramePop(const VmMethod* native_method) {
    if (!jvmdi.hook) return;
    // A native method has no frame, so no frame-pop request: only its exit.
    if (native_method) {
        if (jvmdi_enabled(kEventMethodExit))
            jvmdi_reportFrameEvent(kEventMethodExit, nullptr, native_method);
        return;
    }
    ExecEnv* env = vm_currentEnv();
    JavaFrame* frame = env ? env_frame(env) : nullptr;
    if (!frame) return;
    bool marked = false;
    if (jvmdi.frame_pops && bag_size(jvmdi.frame_pops)) {
        debugMonitorEnter(&jvmdi.breakpoint_lock);
        auto* p = static_cast<JvmdiFramePop*>(bag_find(jvmdi.frame_pops, ptr_word(frame)));
        // An entry for a frame at this address that a later method reuses is no mark of it.
        if (p && p->mark == frame->method) marked = true;
        if (p) bag_delete(jvmdi.frame_pops, p);
        debugMonitorExit(&jvmdi.breakpoint_lock);
    }
    if (marked && jvmdi_enabled(kEventFramePop))
        jvmdi_reportFrameEvent(kEventFramePop, frame, nullptr);
    if (jvmdi_enabled(kEventMethodExit)) jvmdi_reportFrameEvent(kEventMethodExit, frame, nullptr);
}

u32 initializeJDWP() {
    debugMonitorEnter(&jdwp_initMonitor);
    // A second entry while another thread initialises (waiting for the debuggee's group) waits
    // for its end; one on the initialising thread itself is the agent's own fault.
    while (jvmdi.init_counter && jvmdi.init_thread != jvmdi_currentThread())
        debugMonitorWait(&jdwp_initMonitor);
    if (jvmdi_initialised) {
        debugMonitorExit(&jdwp_initMonitor);
        return 0;
    }
    if (jvmdi.init_counter++ != 0) {
        static char text[64];
        ksnprintf(text, sizeof text, "%s: counter=%d\n", "initializeJDWP",
                  int(jvmdi.init_counter));
        JDWP_FATAL(text, 0);
    }
    jvmdi.init_thread = jvmdi_currentThread();
    mon_init(&jvmdi.report_lock);
    classTrack_seed();
    u32 result = 0;
    Bag** bags[] = {&jvmdi.breakpoints, &jvmdi.frame_pops, &jvmdi.modification_watches,
                    &jvmdi.access_watches};
    u32 sizes[] = {sizeof(JvmdiBreakpoint), sizeof(JvmdiFramePop), sizeof(JvmdiWatch),
                   sizeof(JvmdiWatch)};
    for (u32 i = 0; i < 4; i++) {
        if (!*bags[i]) *bags[i] = bag_create(sizes[i], 4);
        if (!*bags[i]) result = kJdwpOutOfMemory;
    }
    if (result) {
        jvmdi.init_counter = 0;
        debugMonitorNotifyAll(&jdwp_initMonitor);
        debugMonitorExit(&jdwp_initMonitor);
        return result;
    }
    mon_init(&jvmdi.breakpoint_lock);
    static const u32 kEnabledKinds[] = {
        kEventThreadStart, kEventThreadEnd,         kEventClassLoad,  kEventClassPrepare,
        kEventClassUnload, kEventFieldAccess,       kEventFieldModification,
        kEventBreakpoint,  kEventFramePop,          kEventException,  kEventUserDefined};
    for (u32 kind : kEnabledKinds)
        jvmdi.kind_words[kind] |= kKindAllThreads;
    // Nothing is delivered until a debugger connects.
    jvmdi_suppressEvents();
    debugger_enabled = 1;
    jdwp_utilInit();
    threadControl_initialize();
    stepControl_initialize();
    classTrack_initialize();
    jdwp_readSystemProperties();
    while (!jdwp_debuggeeGroup)
        debugMonitorWait(&jdwp_initMonitor);
    eventHandler_initialize(0);
    jvmdi_initialised = 1;
    jvmdi.init_counter = 0;
    debugMonitorNotifyAll(&jdwp_initMonitor);
    debugMonitorExit(&jdwp_initMonitor);
    return 0;
}
