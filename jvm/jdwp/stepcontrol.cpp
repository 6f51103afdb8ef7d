// Step control: INTO, OVER and OUT by LINE or MIN. The thread single-steps only where the step
// can end; a called method that the step does not stop in runs at full speed, and a frame pop or
// a catch turns single stepping back on.
#include "jvm/jdwp/stepcontrol.h"

#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/threadcontrol.h"

namespace {

enum : s32 {
    kStepMin = 0,
    kStepLine = 1,
    kStepInto = 1,
    kStepOver = 2,
    kStepOut = 3,
};

ThreadNode* node_of(JRef thread) {
    jdwp_threadControlLock();
    ThreadNode* node = thread ? threadControl_find(ptr_word(ref_handle(thread))) : nullptr;
    jdwp_threadControlUnlock();
    return node;
}

s32 frame_count(JRef thread) {
    s32 n = 0;
    if (GetFrameCount(thread, &n)) JDWP_FATAL("Unexpected error", kJdwpInternal);
    return n;
}

void stepping(JRef thread, bool on) {
    SetEventNotificationMode(on ? 1 : 0, kEventSingleStep, thread);
}

void free_lines(StepState* s) {
    if (s->lines) jdwp_free(s->lines);
    s->lines = nullptr;
    s->line_count = 0;
}

s32 line_of(const StepState* s, s64 location) {
    s32 line = -1;
    s64 best = -1;
    for (s32 i = 0; i < s->line_count; i++)
        if (s->lines[i].start_location <= location && s->lines[i].start_location > best) {
            best = s->lines[i].start_location;
            line = s->lines[i].line;
        }
    return line;
}

bool has_lines(JRef clazz, VmMethod* method) {
    if (!method || (method->access & kAccNative)) return false;
    s32 n = 0;
    JvmdiLineEntry* table = nullptr;
    if (GetLineNumberTable(clazz, method, &n, &table)) return false;
    jdwp_free(table);
    return n > 0;
}

// The state from where the thread stands; 0 or an unexpected error.
u32 init_state(ThreadNode* node) {
    StepState* s = &node->step;
    JRef thread = node->thread;
    s->from_line = -1;
    s->frame_exited = 0;
    s->from_native = 0;
    free_lines(s);
    s->from_stack_depth = frame_count(thread);
    JavaFrame* frame = nullptr;
    u32 e = GetCurrentFrame(thread, &frame);
    if (e == kJdwpNoMoreFrames || e == kJdwpInvalidThread) {
        s->from_native = 1;
        return 0;
    }
    if (e) return e;
    e = NotifyFramePop(frame);
    if (e == kJdwpOpaqueFrame)
        s->from_native = 1;
    else if (e && e != kJdwpDuplicate)
        return e;
    JRef clazz = nullptr;
    VmMethod* method = nullptr;
    s64 location = -1;
    if (GetFrameLocation(frame, &clazz, &method, &location))
        JDWP_FATAL("Unable to get frame location", kJdwpInternal);
    if (method && (method->access & kAccNative)) s->from_native = 1;
    if (s->size == kStepLine && location >= 0 &&
        GetLineNumberTable(clazz, method, &s->line_count, &s->lines) == 0 && s->line_count > 0)
        s->from_line = line_of(s, location);
    return 0;
}

void catch_handler(JvmdiEvent* event, HandlerNode*, Bag*);
void frame_pop_handler(JvmdiEvent* event, HandlerNode*, Bag*);
void method_entry_handler(JvmdiEvent* event, HandlerNode*, Bag*);

void free_method_entry(StepState* s) {
    if (s->method_enter_handler) eventHandler_free(s->method_enter_handler);
    s->method_enter_handler = nullptr;
}

void free_handlers(StepState* s) {
    if (s->catch_handler) eventHandler_free(s->catch_handler);
    if (s->frame_pop_handler) eventHandler_free(s->frame_pop_handler);
    s->catch_handler = s->frame_pop_handler = nullptr;
    free_method_entry(s);
}

// Starts stepping after the state is made; 0 or OUT_OF_MEMORY.
u32 start_stepping(ThreadNode* node) {
    StepState* s = &node->step;
    if (s->depth == kStepInto || s->from_stack_depth > 0) {
        if (!s->catch_handler)
            s->catch_handler = eventHandler_createInternal(kEventExceptionCatch, catch_handler,
                                                           node->thread, nullptr, nullptr, 0);
        if (!s->frame_pop_handler)
            s->frame_pop_handler = eventHandler_createInternal(kEventFramePop, frame_pop_handler,
                                                               node->thread, nullptr, nullptr, 0);
        if (!s->catch_handler || !s->frame_pop_handler) {
            free_handlers(s);
            return kJdwpOutOfMemory;
        }
    }
    bool on = s->depth == kStepInto ||
              (s->depth == kStepOver && s->from_stack_depth > 0 && !s->from_native) ||
              (s->depth == kStepOut && s->from_native && s->from_stack_depth > 0);
    if (on) stepping(node->thread, true);
    return 0;
}

ThreadNode* event_node(JvmdiEvent* event) {
    ThreadNode* node = node_of(event->thread);
    return node && node->step.pending ? node : nullptr;
}

void frame_pop_handler(JvmdiEvent* event, HandlerNode*, Bag*) {
    ThreadNode* node = event_node(event);
    if (!node) return;
    StepState* s = &node->step;
    // The popping frame is still on the stack.
    s32 after = frame_count(node->thread) - 1;
    if (after < s->from_stack_depth) s->frame_exited = 1;
    if (s->depth == kStepOver || (s->depth == kStepOut && after < s->from_stack_depth)) {
        stepping(node->thread, true);
    } else if (s->method_enter_handler && after <= s->from_stack_depth) {
        stepping(node->thread, true);
        free_method_entry(s);
    }
}

void catch_handler(JvmdiEvent* event, HandlerNode*, Bag*) {
    ThreadNode* node = event_node(event);
    if (!node) return;
    StepState* s = &node->step;
    s32 count = frame_count(node->thread);
    if (count < s->from_stack_depth) s->frame_exited = 1;
    bool on = (s->depth == kStepOver && count <= s->from_stack_depth) ||
              (s->depth != kStepOver && count < s->from_stack_depth);
    if (s->method_enter_handler && count <= s->from_stack_depth) {
        on = true;
        free_method_entry(s);
    }
    if (on) stepping(node->thread, true);
}

void method_entry_handler(JvmdiEvent* event, HandlerNode*, Bag*) {
    ThreadNode* node = event_node(event);
    if (!node || !node->step.method_enter_handler) return;
    StepState* s = &node->step;
    if ((s->size == kStepMin || has_lines(event->clazz, event->method)) &&
        eventFilter_classPasses(s->request, event->clazz)) {
        stepping(node->thread, true);
        free_method_entry(s);
    }
}

void end_locked(ThreadNode* node) {
    StepState* s = &node->step;
    if (!s->pending) return;
    stepping(node->thread, false);
    free_handlers(s);
    free_lines(s);
    s->pending = 0;
    s->request = nullptr;
}

} // namespace

void stepControl_initialize() {}

u32 stepControl_beginStep(JRef thread, s32 size, s32 depth, HandlerNode* request) {
    ThreadNode* node = node_of(thread);
    if (!node || !(node->flags & kNodeStarted)) return kJdwpInvalidThread;
    eventHandler_lock();
    // Held still while the step is set up.
    threadControl_suspendThread(node->thread);
    end_locked(node);
    StepState* s = &node->step;
    s->size = size;
    s->depth = depth;
    s->request = request;
    u32 e = init_state(node);
    if (!e) e = start_stepping(node);
    if (!e)
        s->pending = 1;
    else {
        stepping(node->thread, false);
        free_handlers(s);
        free_lines(s);
        s->request = nullptr;
        if (e != kJdwpOutOfMemory) e = kJdwpInternal;
    }
    threadControl_resumeThread(node->thread);
    eventHandler_unlock();
    return e;
}

void stepControl_endStep(JRef thread) {
    ThreadNode* node = node_of(thread);
    if (!node) return;
    eventHandler_lock();
    end_locked(node);
    eventHandler_unlock();
}

void stepControl_reset(JRef thread) {
    ThreadNode* node = node_of(thread);
    if (!node) return;
    eventHandler_lock();
    if (node->step.pending) {
        init_state(node);
        start_stepping(node);
    }
    eventHandler_unlock();
}

void stepControl_clear(ThreadNode* node) {
    free_lines(&node->step);
}

bool stepControl_handleStep(ExecEnv*, JvmdiEvent* event, HandlerNode* request) {
    ThreadNode* node = event_node(event);
    if (!node || node->step.request != request) return false;
    StepState* s = &node->step;
    eventHandler_lock();
    bool complete = false;
    s32 count = frame_count(node->thread);
    if (s->frame_exited || count < s->from_stack_depth) {
        complete = true;
    } else if (count == s->from_stack_depth) {
        complete = s->from_line == -1 || line_of(s, event->location) != s->from_line;
    } else if (s->depth == kStepInto &&
               (s->size == kStepMin || has_lines(event->clazz, event->method)) &&
               eventFilter_classPasses(request, event->clazz)) {
        complete = true;
    } else {
        // Inside a called method the step does not stop in: it runs until it returns, or until
        // a method the step may stop in is entered.
        stepping(node->thread, false);
        if (s->depth == kStepInto && !s->method_enter_handler) {
            s->method_enter_handler = eventHandler_createInternal(
                kEventMethodEntry, method_entry_handler, node->thread, nullptr, nullptr, 0);
            // Without it the step stops at the next line the thread returns to.
        }
        JavaFrame* frame = nullptr;
        if (GetCurrentFrame(node->thread, &frame) == 0) NotifyFramePop(frame);
    }
    if (complete) {
        free_method_entry(s);
        init_state(node);
        start_stepping(node);
    }
    eventHandler_unlock();
    return complete;
}
