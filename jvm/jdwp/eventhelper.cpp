// Event reports: the entries the handlers of one event record in its bag, the one Event
// Composite packet made of them on the event's own thread, and the suspension its strongest
// suspend policy asks for. The standard handlers that record the entries are here too.
#include <cstring>

#include "jvm/jdwp/classtrack.h"
#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/outstream.h"
#include "jvm/jdwp/threadcontrol.h"

namespace {

enum : u8 {
    kEntryEvent = 11,
    kEntryClassUnload = 12,
    kEntryFrameEvent = 13,
};

struct ReportEntry {
    u8 type;
    u8 policy;
    u8 kind;
    u32 id;
    JvmdiEvent event;
    char* signature; // class unload
    JRef thread;     // frame event
    JRef clazz;
    VmMethod* method;
    s64 location;
};

struct Flags {
    u8 hold;
    u8 block;
    u32 packet_id;
} flags;

ReportEntry* entry_at(Bag* bag, u32 i) {
    return reinterpret_cast<ReportEntry*>(bag->items + i * bag->item_size);
}

ReportEntry* add(Bag* bag) {
    auto* e = static_cast<ReportEntry*>(bag_add(bag));
    if (!e) JDWP_FATAL("Allocation failure", kJdwpOutOfMemory);
    return e;
}

JRef entry_thread(const ReportEntry* e) {
    if (e->type == kEntryEvent) return e->event.thread;
    if (e->type == kEntryFrameEvent) return e->thread;
    return nullptr;
}

void put_class(OutStream* out, JRef clazz) {
    ObjHandle* c = ref_handle(clazz);
    outstream_putByte(out, c ? jdwp_refTypeTag(c) : u8(1));
    outstream_putObjectId(out, ptr_word(c));
}

void put_event(OutStream* out, const ReportEntry* entry) {
    const JvmdiEvent& e = entry->event;
    outstream_putByte(out, u8(e.kind));
    outstream_putInt(out, s32(entry->id));
    switch (e.kind) {
    case kEventSingleStep:
    case kEventBreakpoint:
        outstream_putObjectRef(out, e.thread);
        outstream_putLocation(out, e.clazz, e.method, e.location);
        return;
    case kEventException:
        outstream_putObjectRef(out, e.thread);
        outstream_putLocation(out, e.clazz, e.method, e.location);
        outstream_putValue(out, 'L', ptr_word(ref_handle(e.u.exception.exception)));
        if (e.u.exception.catch_method)
            outstream_putLocation(out, e.u.exception.catch_class, e.u.exception.catch_method,
                                  e.u.exception.catch_location);
        else
            outstream_putByte(out, 1), outstream_putZeros(out, 16);
        return;
    case kEventThreadStart:
    case kEventThreadEnd:
        outstream_putObjectRef(out, e.thread);
        return;
    case kEventClassPrepare:
    case kEventClassLoad: {
        outstream_putObjectRef(out, e.thread);
        put_class(out, e.clazz);
        char* signature = nullptr;
        if (u32 error = GetClassSignature(e.clazz, &signature))
            return outstream_setError(out, error);
        outstream_putString(out, signature);
        jdwp_free(signature);
        u32 status = 0;
        GetClassStatus(e.clazz, &status);
        outstream_putInt(out, s32(status));
        return;
    }
    case kEventFieldAccess:
    case kEventFieldModification:
        outstream_putObjectRef(out, e.thread);
        outstream_putLocation(out, e.clazz, e.method, e.location);
        put_class(out, e.u.field.field_class);
        outstream_putObjectId(out, ptr_word(e.u.field.field));
        outstream_putValue(out, 'L', ptr_word(ref_handle(e.u.field.object)));
        if (e.kind == kEventFieldModification) {
            u64 value = e.u.field.new_value;
            u8 type = e.u.field.signature_type;
            if (type == 'L' || type == '[') value = ptr_word(ref_handle(word_ptr<u32>(u32(value))));
            outstream_putValue(out, type, value);
        }
        return;
    case kEventVmDeath:
        return;
    }
    JDWP_FATAL("Reporting invalid JVMDI event kind", kJdwpInternal);
}

// --- Standard handlers ------------------------------------------------------------------------

void record_standard(JvmdiEvent* event, HandlerNode* node, Bag* bag) {
    eventHelper_recordEvent(event, node->id, node->suspend_policy, bag);
}

void record_nothing(JvmdiEvent*, HandlerNode*, Bag*) {}

void record_class_prepare(JvmdiEvent* event, HandlerNode* node, Bag* bag) {
    u32 thread = ptr_word(ref_handle(event->thread));
    if (thread && (threadControl_isAgentThread(thread) || jvmdi_isAgentThread(thread))) {
        // Caused by the agent itself: told without the thread, and everything stops.
        JvmdiEvent copy = *event;
        copy.thread = nullptr;
        u8 policy =
            node->suspend_policy == kPolicyEventThread ? u8(kPolicyAll) : node->suspend_policy;
        eventHelper_recordEvent(&copy, node->id, policy, bag);
        return;
    }
    eventHelper_recordEvent(event, node->id, node->suspend_policy, bag);
}

void record_frame_event(JvmdiEvent* event, HandlerNode* node, Bag* bag) {
    eventHelper_recordFrameEvent(node->suspend_policy, u8(event->kind), node->id, event->thread,
                                 event->clazz, event->method, event->method ? event->location : -1,
                                 bag);
}

void track_class_prepare(JvmdiEvent* event, HandlerNode*, Bag*) {
    classTrack_addPreparedClass(event->clazz);
}

} // namespace

EventHandlerFunction standardHandlers_of(u8 kind) {
    switch (kind) {
    case kEventSingleStep:
    case kEventBreakpoint:
    case kEventException:
    case kEventThreadStart:
    case kEventThreadEnd:
    case kEventFieldAccess:
    case kEventFieldModification:
    case kEventVmDeath:
        return record_standard;
    case kEventUserDefined:
    case kEventClassUnload: // told by class tracking, never through the hook
        return record_nothing;
    case kEventClassPrepare:
        return record_class_prepare;
    case kEventMethodEntry:
    case kEventMethodExit:
        return record_frame_event;
    }
    return nullptr;
}

void standardHandlers_install() {
    HandlerNode* death = eventHandler_alloc(0, kEventVmDeath, kPolicyNone);
    if (!death || eventHandler_install(death, record_standard, false))
        JDWP_FATAL("Unable to install VM Death event handler", kJdwpInternal);
    HandlerNode* prepare = eventHandler_alloc(0, kEventClassPrepare, kPolicyNone);
    if (!prepare || eventHandler_install(prepare, track_class_prepare, false))
        JDWP_FATAL("Unable to install Class Prepare tracking event handler", kJdwpInternal);
}

Bag* eventHelper_createBag() {
    return bag_create(sizeof(ReportEntry), 5);
}

void eventHelper_destroyBag(Bag* bag) {
    if (!bag) return;
    for (u32 i = 0; i < bag_size(bag); i++)
        if (entry_at(bag, i)->type == kEntryClassUnload) jdwp_free(entry_at(bag, i)->signature);
    bag_destroy(bag);
}

void eventHelper_recordEvent(const JvmdiEvent* event, u32 id, u8 policy, Bag* bag) {
    ReportEntry* e = add(bag);
    e->type = kEntryEvent;
    e->policy = policy;
    e->kind = u8(event->kind);
    e->id = id;
    e->event = *event;
}

void eventHelper_recordClassUnload(u32 id, char* signature, Bag* bag) {
    ReportEntry* e = add(bag);
    e->type = kEntryClassUnload;
    e->kind = kEventClassUnload;
    e->id = id;
    e->signature = signature;
}

void eventHelper_recordFrameEvent(u8 policy, u8 kind, u32 id, JRef thread, JRef clazz,
                                  VmMethod* method, s64 location, Bag* bag) {
    ReportEntry* e = add(bag);
    e->type = kEntryFrameEvent;
    e->policy = policy;
    e->kind = kind;
    e->id = id;
    e->thread = thread;
    e->clazz = clazz;
    e->method = method;
    e->location = location;
}

void eventHelper_initialize() {
    flags.hold = 0;
    flags.block = 0;
}

void eventHelper_hold(u32 on) {
    flags.hold = on ? 1 : 0;
}

bool eventHelper_held() {
    return flags.hold;
}

u32 eventHelper_nextPacketId() {
    return __atomic_fetch_add(&flags.packet_id, 1, __ATOMIC_RELAXED);
}

void eventHelper_reportVmStart(JRef thread) {
    OutStream out;
    outstream_initCommand(&out, eventHelper_nextPacketId(), 0, 64, 100);
    outstream_putByte(&out, kPolicyAll);
    outstream_putInt(&out, 1);
    outstream_putByte(&out, kEventVmInit);
    outstream_putInt(&out, 0);
    outstream_putObjectRef(&out, thread);
    outstream_sendIfGood(&out);
    outstream_destroy(&out);
}

void eventHelper_reportVmDeath() {
    OutStream out;
    outstream_initCommand(&out, eventHelper_nextPacketId(), 0, 64, 100);
    outstream_putByte(&out, kPolicyNone);
    outstream_putInt(&out, 1);
    outstream_putByte(&out, kEventVmDeath);
    outstream_putInt(&out, 0);
    outstream_sendIfGood(&out);
    outstream_destroy(&out);
}

void eventHelper_reportEvents(Bag* bag) {
    u32 n = bag_size(bag);
    u8 policy = kPolicyNone;
    for (u32 i = 0; i < n; i++)
        if (entry_at(bag, i)->policy > policy) policy = entry_at(bag, i)->policy;
    if (policy == kPolicyAll) flags.block = 1;
    JRef thread = nullptr;
    u8 thread_kind = 0;
    for (u32 i = 0; i < n && !thread; i++)
        if ((thread = entry_thread(entry_at(bag, i)))) thread_kind = entry_at(bag, i)->kind;
    bool suspends_thread =
        thread && thread_kind != kEventThreadStart && thread_kind != kEventThreadEnd;
    bool held = false;
    if (policy != kPolicyNone) {
        if (!thread) {
            threadControl_suspendAll();
        } else {
            // Kept until the suspension is done, so that a Resume cannot overtake it.
            jdwp_threadControlLock();
            held = true;
        }
    }
    OutStream out;
    outstream_initCommand(&out, eventHelper_nextPacketId(), 0, 64, 100);
    outstream_putByte(&out, policy);
    outstream_putInt(&out, s32(n));
    for (u32 i = 0; i < n; i++) {
        ReportEntry* e = entry_at(bag, i);
        if (e->type == kEntryEvent) {
            put_event(&out, e);
        } else if (e->type == kEntryClassUnload) {
            outstream_putByte(&out, kEventClassUnload);
            outstream_putInt(&out, s32(e->id));
            outstream_putString(&out, e->signature);
        } else {
            outstream_putByte(&out, e->kind);
            outstream_putInt(&out, s32(e->id));
            outstream_putObjectRef(&out, e->thread);
            outstream_putLocation(&out, e->clazz, e->method, e->location);
        }
    }
    outstream_sendIfGood(&out);
    outstream_destroy(&out);
    if (held) {
        if (suspends_thread) {
            invoker_noteEventSuspension(thread);
            if (policy == kPolicyAll)
                threadControl_suspendAll();
            else
                threadControl_suspendThread(thread);
        }
        jdwp_threadControlUnlock();
    }
    for (u32 i = 0; i < n; i++)
        if (entry_at(bag, i)->type == kEntryClassUnload) jdwp_free(entry_at(bag, i)->signature);
    bag_deleteAll(bag);
    flags.block = 0;
}
