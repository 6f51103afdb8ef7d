// Event requests: the chains of handler nodes by event kind, their installation (enables,
// breakpoints, field watches) and removal, the one event hook every event of the VM reaches,
// and the EventRequest commands.
#include "jvm/jdwp/eventhandler.h"

#include "jvm/jdwp/classtrack.h"
#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/stepcontrol.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/jdwp/transport.h"
#include "jvm/runtime/debugagent.h"

namespace {

struct Handlers {
    HandlerNode* chains[kEventKinds];
    u32 request_id;
    volatile Monitor lock;
    u32 event_count;
    u32 pending_unloads;
} handlers;

JRef node_thread(HandlerNode* node) {
    if (Filter* f = eventFilter_find(node, kModThreadOnly)) return f->u.thread;
    return nullptr;
}

// Another node of the kind already enables the kind for the thread (0: all threads).
bool enabled_by_another(HandlerNode* node, u32 thread) {
    for (HandlerNode* n = handlers.chains[node->kind]; n; n = n->next) {
        if (n == node) continue;
        JRef t = node_thread(n);
        if (!t || (thread && ptr_word(ref_handle(t)) == thread)) return true;
    }
    return false;
}

bool same_location(HandlerNode* a, Filter* where) {
    Filter* f = eventFilter_find(a, kModLocationOnly);
    return f && f->u.location.method == where->u.location.method &&
           f->u.location.location == where->u.location.location;
}

bool breakpoint_elsewhere(HandlerNode* node, Filter* where) {
    for (HandlerNode* n = handlers.chains[kEventBreakpoint]; n; n = n->next)
        if (n != node && same_location(n, where)) return true;
    return false;
}

Bag* watches_of(u8 kind) {
    return kind == kEventFieldAccess ? jvmdi.access_watches : jvmdi.modification_watches;
}

bool field_watched_elsewhere(HandlerNode* node, VmField* field) {
    for (HandlerNode* n = handlers.chains[node->kind]; n; n = n->next) {
        Filter* f = n == node ? nullptr : eventFilter_find(n, kModFieldOnly);
        if (f && f->u.field.field == field) return true;
    }
    return false;
}

void set_watch(HandlerNode* node, bool on) {
    Filter* f = eventFilter_find(node, kModFieldOnly);
    Bag* bag = watches_of(node->kind);
    if (!f || !bag || field_watched_elsewhere(node, f->u.field.field)) return;
    debugMonitorEnter(&jvmdi.breakpoint_lock);
    if (on) {
        if (auto* w = static_cast<JvmdiWatch*>(bag_add(bag))) {
            w->field = ptr_word(f->u.field.field);
            w->clazz = ptr_word(ref_handle(f->u.field.clazz));
        }
    } else if (void* w = bag_find(bag, ptr_word(f->u.field.field))) {
        bag_delete(bag, w);
    }
    debugger_step_flags[node->kind == kEventFieldAccess ? 2 : 1] = bag_size(bag) ? 1 : 0;
    debugMonitorExit(&jvmdi.breakpoint_lock);
}

// Undoes what the node enabled; the caller holds the lock and has unlinked nothing yet.
void undo_enables(HandlerNode* node) {
    if (node->kind == kEventBreakpoint) {
        Filter* where = eventFilter_find(node, kModLocationOnly);
        if (where && !breakpoint_elsewhere(node, where))
            ClearBreakpoint(where->u.location.clazz, where->u.location.method,
                            where->u.location.location);
    }
    if (node->kind == kEventFieldAccess || node->kind == kEventFieldModification)
        set_watch(node, false);
    if (node->kind != kEventSingleStep && node->kind != kEventThreadStart &&
        node->kind != kEventThreadEnd && node->kind != kEventVmDeath &&
        node->kind != kEventClassPrepare) {
        JRef t = node_thread(node);
        if (!enabled_by_another(node, t ? ptr_word(ref_handle(t)) : 0))
            threadControl_setEventMode(0, node->kind, t);
    }
}

void unlink_node(HandlerNode* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        handlers.chains[node->kind] = node->next;
    if (node->next) node->next->previous = node->previous;
    node->next = node->previous = nullptr;
}

// Removes and frees the node; the caller holds the lock.
void free_locked(HandlerNode* node) {
    undo_enables(node);
    unlink_node(node);
    if (Filter* step = eventFilter_find(node, kModStep)) stepControl_endStep(step->u.step.thread);
    eventHandler_discard(node);
}

// --- The event hook --------------------------------------------------------------------------

u32 handle_of(JRef r) {
    return ptr_word(ref_handle(r));
}

// Class unloads found by class tracking, reported to the CLASS_UNLOAD chain.
void report_unloads() {
    Bag* unloaded = classTrack_processUnloads();
    if (!unloaded) return;
    Bag* bag = eventHelper_createBag();
    eventHandler_lock();
    for (u32 i = 0; bag && i < bag_size(unloaded); i++) {
        char* signature = *reinterpret_cast<char**>(unloaded->items + i * unloaded->item_size);
        char name[256];
        u32 n = 0;
        for (const char* s = signature + (signature[0] == 'L'); *s && *s != ';' && n < 255; s++)
            name[n++] = *s == '/' ? '.' : *s;
        name[n] = 0;
        for (HandlerNode* node = handlers.chains[kEventClassUnload]; node;) {
            HandlerNode* next = node->next;
            bool pass = true, expired = false;
            for (u32 k = 0; k < node->filter_count && pass; k++) {
                Filter& f = node->filters[k];
                if (f.modifier == kModCount) {
                    pass = --f.u.count <= 0;
                    expired = pass;
                } else if (f.modifier == kModClassMatch) {
                    pass = eventFilter_patternMatches(f.u.pattern, name);
                } else if (f.modifier == kModClassExclude) {
                    pass = !eventFilter_patternMatches(f.u.pattern, name);
                } else {
                    JDWP_FATAL("Invalid filter modifier", kJdwpIllegalArgument);
                }
            }
            if (pass) eventHelper_recordClassUnload(node->id, jdwp_strdup(signature), bag);
            if (expired) free_locked(node);
            node = next;
        }
        jdwp_free(signature);
    }
    eventHandler_unlock();
    if (bag && bag_size(bag)) eventHelper_reportEvents(bag);
    if (bag) eventHelper_destroyBag(bag);
    bag_destroy(unloaded);
}

void run_chain(ExecEnv* env, JvmdiEvent* event, u8 kind, Bag* bag) {
    for (HandlerNode* node = handlers.chains[kind]; node;) {
        HandlerNode* next = node->next;
        bool expired = false;
        if (eventFilter_passes(env, event, node, &expired)) node->handler(event, node, bag);
        if (expired) free_locked(node);
        node = next;
    }
}

void event_hook(ExecEnv* env, JvmdiEvent* event) {
    if (event->kind == kEventClassUnload) {
        handlers.pending_unloads++;
        return;
    }
    u32 saved = env ? env->exception : 0;
    if (env) env->exception = 0;
    if (++handlers.event_count % 500 == 0 || handlers.pending_unloads) {
        handlers.pending_unloads = 0;
        report_unloads();
    }
    JRef thread = event->thread;
    Bag* bag = thread ? threadControl_onEventHandlerEntry(0, event->kind, thread)
                      : eventHelper_createBag();
    if (bag) {
        ThreadNode* node = thread ? threadControl_current() : nullptr;
        eventHandler_lock();
        bool skip = false;
        if (event->kind == kEventBreakpoint && node && node->colocated_method == event->method &&
            node->colocated_location == event->location) {
            // Reported already with the step that stopped here.
            skip = true;
        }
        if (node) node->colocated_method = nullptr;
        if (!skip) run_chain(env, event, u8(event->kind), bag);
        if ((event->kind == kEventSingleStep || event->kind == kEventMethodEntry) &&
            bag_size(bag) && node) {
            // A step that stops where a breakpoint is requested: one report of both.
            JvmdiEvent at = *event;
            at.kind = kEventBreakpoint;
            u32 before = bag_size(bag);
            run_chain(env, &at, kEventBreakpoint, bag);
            if (bag_size(bag) != before) {
                node->colocated_method = event->method;
                node->colocated_location = event->location;
            }
        }
        eventHandler_unlock();
        if (bag_size(bag)) eventHelper_reportEvents(bag);
    }
    if (event->kind == kEventVmDeath) jdwp_agent.vm_dead = 1;
    if (env) env->exception = saved;
    if (thread)
        threadControl_onEventHandlerExit(event->kind, thread, bag);
    else if (bag)
        eventHelper_destroyBag(bag);
}

} // namespace

HandlerNode* eventHandler_alloc(u32 count, u8 kind, u8 suspend_policy) {
    if (count > 10000) return nullptr;
    u32 size = sizeof(HandlerNode) + (count ? count - 1 : 0) * sizeof(Filter);
    auto* node = static_cast<HandlerNode*>(jdwp_allocZeroed(size));
    if (!node) return nullptr;
    node->kind = kind;
    node->suspend_policy = suspend_policy;
    node->filter_count = count;
    for (u32 i = 0; i < count; i++)
        node->filters[i].modifier = kModUnset;
    return node;
}

void eventHandler_discard(HandlerNode* node) {
    if (!node) return;
    eventFilter_release(node);
    jdwp_free(node);
}

void eventHandler_lock() {
    debugMonitorEnter(&handlers.lock);
}

void eventHandler_unlock() {
    debugMonitorExit(&handlers.lock);
}

HandlerNode* eventHandler_chain(u8 kind) {
    return handlers.chains[kind];
}

u32 eventHandler_install(HandlerNode* node, EventHandlerFunction handler, bool external) {
    node->handler = handler;
    eventHandler_lock();
    u32 e = 0;
    if (node->kind == kEventBreakpoint) {
        Filter* where = eventFilter_find(node, kModLocationOnly);
        if (!where)
            e = kJdwpInternal;
        else if (!breakpoint_elsewhere(node, where))
            e = SetBreakpoint(where->u.location.clazz, where->u.location.method,
                              where->u.location.location);
    }
    if (!e && node->kind != kEventSingleStep && node->kind != kEventThreadStart &&
        node->kind != kEventThreadEnd) {
        JRef t = node_thread(node);
        if (!enabled_by_another(node, t ? handle_of(t) : 0))
            e = threadControl_setEventMode(1, node->kind, t);
    }
    if (!e && (node->kind == kEventFieldAccess || node->kind == kEventFieldModification))
        set_watch(node, true);
    if (e && node->kind == kEventBreakpoint) {
        Filter* where = eventFilter_find(node, kModLocationOnly);
        if (where && !breakpoint_elsewhere(node, where))
            ClearBreakpoint(where->u.location.clazz, where->u.location.method,
                            where->u.location.location);
    }
    if (!e) {
        node->id = external ? ++handlers.request_id : 0;
        node->next = handlers.chains[node->kind];
        node->previous = nullptr;
        if (node->next) node->next->previous = node;
        handlers.chains[node->kind] = node;
    }
    eventHandler_unlock();
    return e;
}

HandlerNode* eventHandler_createInternal(u8 kind, EventHandlerFunction handler, JRef thread,
                                         JRef clazz, VmMethod* method, s64 location) {
    u32 count = (thread ? 1 : 0) + (method ? 1 : 0);
    HandlerNode* node = eventHandler_alloc(count, kind, kPolicyNone);
    if (!node) return nullptr;
    u32 i = 0;
    if (thread) {
        node->filters[i].modifier = kModThreadOnly;
        node->filters[i++].u.thread = vm_newGlobalRef(ref_handle(thread));
    }
    if (method) {
        node->filters[i].modifier = kModLocationOnly;
        node->filters[i].u.location.clazz = vm_newGlobalRef(ref_handle(clazz));
        node->filters[i].u.location.method = method;
        node->filters[i].u.location.location = location;
    }
    if (eventHandler_install(node, handler, false)) {
        eventHandler_discard(node);
        return nullptr;
    }
    return node;
}

void eventHandler_free(HandlerNode* node) {
    if (!node) return;
    eventHandler_lock();
    free_locked(node);
    eventHandler_unlock();
}

void eventHandler_initialize(u32) {
    static bool made;
    if (!made) {
        mon_init(&handlers.lock);
        made = true;
    }
    eventHandler_lock();
    handlers.request_id = 1;
    // The agent's own nodes of an earlier initialisation go with what they enabled.
    for (u32 kind = 0; kind < kEventKinds; kind++)
        while (HandlerNode* node = handlers.chains[kind])
            free_locked(node);
    eventHandler_unlock();
    if (SetEventNotificationMode(1, kEventThreadStart, nullptr))
        JDWP_FATAL("Unable to enable thread start events", kJdwpInternal);
    if (SetEventNotificationMode(1, kEventThreadEnd, nullptr))
        JDWP_FATAL("Unable to enable thread end events", kJdwpInternal);
    if (SetEventHook(event_hook)) JDWP_FATAL("Unable to set event hook", kJdwpInternal);
    threadControl_onHook();
    eventHelper_initialize();
    standardHandlers_install();
}

void eventHandler_reset() {
    eventHandler_lock();
    for (u32 kind = 0; kind < kEventKinds; kind++)
        while (HandlerNode* node = handlers.chains[kind])
            free_locked(node);
    eventHandler_unlock();
    eventHelper_initialize();
}

// --- EventRequest commands --------------------------------------------------------------------

void eventRequest_command(u8 command, InStream* in, OutStream* out) {
    if (command == 1) { // Set
        u8 kind = instream_readByte(in);
        u8 policy = instream_readByte(in);
        s32 count = instream_readInt(in);
        if (in->error) return outstream_setError(out, in->error);
        EventHandlerFunction handler = kind < kEventKinds ? standardHandlers_of(kind) : nullptr;
        if (!handler) return outstream_setError(out, kJdwpInvalidEventType);
        if (policy > kPolicyAll || count < 0) return outstream_setError(out, kJdwpIllegalArgument);
        // Every modifier takes at least its kind byte.
        if (u32(count) > instream_left(in)) return outstream_setError(out, kJdwpIllegalArgument);
        HandlerNode* node = eventHandler_alloc(u32(count), kind, policy);
        if (!node) return outstream_setError(out, kJdwpOutOfMemory);
        u32 e = eventFilter_read(node, in, out);
        if (!e && kind == kEventBreakpoint && !eventFilter_find(node, kModLocationOnly))
            e = kJdwpIllegalArgument;
        if (!e) e = eventHandler_install(node, handler, true);
        if (!e) {
            if (Filter* step = eventFilter_find(node, kModStep)) {
                e = stepControl_beginStep(step->u.step.thread, step->u.step.size,
                                          step->u.step.depth, node);
                if (e) {
                    eventHandler_free(node);
                    return outstream_setError(out, e);
                }
            }
            out->error = 0;
            outstream_putInt(out, s32(node->id));
            return;
        }
        eventHandler_discard(node);
        out->error = 0;
        return outstream_setError(out, e);
    }
    if (command == 2) { // Clear
        u8 kind = instream_readByte(in);
        u32 id = u32(instream_readInt(in));
        if (in->error || kind >= kEventKinds) return;
        eventHandler_lock();
        for (HandlerNode* node = handlers.chains[kind]; node; node = node->next)
            if (node->id == id && id) {
                free_locked(node);
                break;
            }
        eventHandler_unlock();
        return;
    }
    if (command == 3) { // ClearAllBreakpoints
        eventHandler_lock();
        for (HandlerNode* node = handlers.chains[kEventBreakpoint]; node;) {
            HandlerNode* next = node->next;
            if (node->id) free_locked(node);
            node = next;
        }
        eventHandler_unlock();
        return;
    }
    outstream_setError(out, kJdwpNotImplemented);
}
