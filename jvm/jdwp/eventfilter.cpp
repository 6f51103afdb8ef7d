// The modifiers of event requests: read from an EventRequest Set with every ID checked, and
// evaluated against each event in the order they were given.
#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/eventparse.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/stepcontrol.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"

namespace {

JRef global(JRef local) {
    return local ? vm_newGlobalRef(ref_handle(local)) : nullptr;
}

u32 handle_of(JRef r) {
    return ptr_word(ref_handle(r));
}

// The filter made of a modifier; the first error, with nothing kept.
u32 make_filter(const RawModifier& m, Filter* f, OutStream* out) {
    f->modifier = m.kind;
    switch (m.kind) {
    case kModCount:
        f->u.count = m.value[0];
        if (m.value[0] <= 0) return kJdwpIllegalArgument;
        return 0;
    case kModConditional:
        f->u.expression = m.value[0];
        return 0;
    case kModThreadOnly:
    case kModStep: {
        JRef t = jdwp_threadOfId(m.id[0], out);
        if (!t) return out->error;
        if (threadControl_isAgentThread(handle_of(t)) || jvmdi_isAgentThread(handle_of(t)))
            return kJdwpInvalidThread;
        if (m.kind == kModStep) {
            if (m.value[0] < 0 || m.value[0] > 1 || m.value[1] < 0 || m.value[1] > 2)
                return kJdwpIllegalArgument;
            f->u.step.thread = global(t);
            f->u.step.size = m.value[0];
            f->u.step.depth = m.value[1] + 1;
        } else {
            f->u.thread = global(t);
        }
        return 0;
    }
    case kModClassOnly: {
        JRef c = jdwp_classOfId(m.id[0], out);
        if (!c) return kJdwpInvalidClass;
        f->u.clazz = global(c);
        return 0;
    }
    case kModClassMatch:
    case kModClassExclude:
        f->u.pattern = m.pattern;
        return 0;
    case kModLocationOnly: {
        JRef c = jdwp_classOfId(m.id[0], out);
        VmMethod* method = c ? jdwp_methodOfId(c, m.id[1], out) : nullptr;
        if (!method) return out->error;
        s64 start = 0, end = -1;
        if (!(method->access & kAccNative)) GetMethodLocation(c, method, &start, &end);
        if (m.index < start || m.index > end) return kJdwpInvalidLocation;
        f->u.location.clazz = global(c);
        f->u.location.method = method;
        f->u.location.location = m.index;
        return 0;
    }
    case kModExceptionOnly: {
        JRef c = nullptr;
        if (m.id[0] && !(c = jdwp_classOfId(m.id[0], out))) return kJdwpInvalidClass;
        f->u.exception.clazz = global(c);
        f->u.exception.caught = m.flag[0];
        f->u.exception.uncaught = m.flag[1];
        return 0;
    }
    case kModFieldOnly: {
        JRef c = jdwp_classOfId(m.id[0], out);
        VmField* field = c ? jdwp_fieldOfId(m.id[1], out) : nullptr;
        if (!field) return out->error;
        f->u.field.clazz = global(c);
        f->u.field.field = field;
        return 0;
    }
    case kModInstanceOnly: {
        JRef o = jdwp_objectOfId(m.id[0], out);
        if (!o) return kJdwpInvalidObject;
        f->u.object = global(o);
        return 0;
    }
    }
    return kJdwpIllegalArgument;
}

// The class's dotted name in buffer (cut to its size).
const char* dotted_name(JRef clazz, char* buffer, u32 size) {
    if (!jdwp_isClassObject(clazz)) return "";
    ObjHandle* h = ref_handle(clazz);
    const char* name = class_name(h);
    u32 i = 0;
    for (; name[i] && i + 1 < size; i++)
        buffer[i] = name[i] == '/' ? '.' : name[i];
    buffer[i] = 0;
    return buffer;
}

bool same(JRef a, JRef b) {
    return handle_of(a) == handle_of(b);
}

// The event's "this": the field event's object, else the receiver of the frame's method.
u32 this_object(ExecEnv* env, JvmdiEvent* e) {
    if (e->kind == kEventFieldAccess || e->kind == kEventFieldModification)
        return handle_of(e->u.field.object);
    if (!e->method || (e->method->access & (kAccStatic | kAccNative)) || !env) return 0;
    JavaFrame* f =
        e->kind == kEventFramePop || e->kind == kEventMethodEntry || e->kind == kEventMethodExit
            ? e->u.frame.frame
            : jvmdi_methodFrame(env_frame(env));
    if (!f || word_ptr<VmMethod>(f->method) != e->method) return 0;
    return word_ptr<u32>(f->locals)[0];
}

} // namespace

bool eventFilter_patternMatches(const char* pattern, const char* name) {
    u32 p = u32(strlen(pattern)), n = u32(strlen(name));
    if (p && pattern[0] == '*') return n >= p - 1 && !strcmp(name + n - (p - 1), pattern + 1);
    if (p && pattern[p - 1] == '*') return !strncmp(name, pattern, p - 1);
    return !strcmp(pattern, name);
}

bool eventFilter_classPasses(HandlerNode* node, JRef clazz) {
    char name[256];
    for (u32 i = 0; i < node->filter_count; i++) {
        Filter& f = node->filters[i];
        switch (f.modifier) {
        case kModClassOnly:
            if (!clazz || !vm_isSubclassOf(ref_handle(clazz), ref_handle(f.u.clazz))) return false;
            break;
        case kModClassMatch:
            if (!eventFilter_patternMatches(f.u.pattern, dotted_name(clazz, name, sizeof name)))
                return false;
            break;
        case kModClassExclude:
            if (eventFilter_patternMatches(f.u.pattern, dotted_name(clazz, name, sizeof name)))
                return false;
            break;
        }
    }
    return true;
}

Filter* eventFilter_find(HandlerNode* node, u8 modifier) {
    for (u32 i = 0; i < node->filter_count; i++)
        if (node->filters[i].modifier == modifier) return &node->filters[i];
    return nullptr;
}

u32 eventFilter_read(HandlerNode* node, InStream* in, OutStream* out) {
    for (u32 i = 0; i < node->filter_count; i++) {
        RawModifier m;
        if (u32 e = eventRequest_readModifier(in, &m)) return e;
        if (u32 e = make_filter(m, &node->filters[i], out)) {
            if (m.kind == kModClassMatch || m.kind == kModClassExclude) jdwp_free(m.pattern);
            node->filters[i].modifier = kModUnset;
            return e;
        }
        // A step only on a step request; a Step modifier for another kind is refused.
        if (m.kind == kModStep && node->kind != kEventSingleStep) return kJdwpIllegalArgument;
    }
    return 0;
}

void eventFilter_release(HandlerNode* node) {
    for (u32 i = 0; i < node->filter_count; i++) {
        Filter& f = node->filters[i];
        switch (f.modifier) {
        case kModThreadOnly:
        case kModClassOnly:
        case kModInstanceOnly:
            if (f.u.thread) vm_deleteGlobalRef(f.u.thread);
            break;
        case kModStep:
            if (f.u.step.thread) vm_deleteGlobalRef(f.u.step.thread);
            break;
        case kModClassMatch:
        case kModClassExclude:
            jdwp_free(f.u.pattern);
            break;
        case kModLocationOnly:
            if (f.u.location.clazz) vm_deleteGlobalRef(f.u.location.clazz);
            break;
        case kModExceptionOnly:
            if (f.u.exception.clazz) vm_deleteGlobalRef(f.u.exception.clazz);
            break;
        case kModFieldOnly:
            if (f.u.field.clazz) vm_deleteGlobalRef(f.u.field.clazz);
            break;
        }
        f.modifier = kModUnset;
    }
}

bool eventFilter_passes(ExecEnv* env, JvmdiEvent* e, HandlerNode* node, bool* expired) {
    u32 thread = handle_of(e->thread);
    bool class_event =
        e->kind == kEventClassPrepare || e->kind == kEventClassUnload || e->kind == kEventClassLoad;
    if (!class_event && thread &&
        (threadControl_isAgentThread(thread) || jvmdi_isAgentThread(thread)))
        return false;
    char name[256];
    for (u32 i = 0; i < node->filter_count; i++) {
        Filter& f = node->filters[i];
        switch (f.modifier) {
        case kModCount:
            if (--f.u.count > 0) return false;
            *expired = true;
            break;
        case kModConditional:
            break;
        case kModThreadOnly:
            if (thread != handle_of(f.u.thread)) return false;
            break;
        case kModClassOnly:
            if (!e->clazz || !vm_isSubclassOf(ref_handle(e->clazz), ref_handle(f.u.clazz)))
                return false;
            break;
        case kModClassMatch:
            if (!eventFilter_patternMatches(f.u.pattern, dotted_name(e->clazz, name, sizeof name)))
                return false;
            break;
        case kModClassExclude:
            if (eventFilter_patternMatches(f.u.pattern, dotted_name(e->clazz, name, sizeof name)))
                return false;
            break;
        case kModLocationOnly:
            if (e->method != f.u.location.method || e->location != f.u.location.location ||
                !same(e->clazz, f.u.location.clazz))
                return false;
            break;
        case kModExceptionOnly: {
            bool caught = e->u.exception.catch_method != nullptr;
            if (caught ? !f.u.exception.caught : !f.u.exception.uncaught) return false;
            if (f.u.exception.clazz &&
                !jdwp_isInstanceOf(ref_handle(e->u.exception.exception), f.u.exception.clazz))
                return false;
            break;
        }
        case kModFieldOnly:
            if (e->u.field.field != f.u.field.field) return false;
            break;
        case kModStep:
            if (thread != handle_of(f.u.step.thread)) return false;
            if (!stepControl_handleStep(env, e, node)) return false;
            break;
        case kModInstanceOnly: {
            u32 self = this_object(env, e);
            if (self && self != handle_of(f.u.object)) return false;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}
