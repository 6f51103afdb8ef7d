// The debugger's method calls: the arguments checked against the method's signature, the call
// made through the VM's call functions on the debugger thread, the value and the exception
// answered.
#include "jvm/jdwp/invoker.h"

#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/threadcontrol.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "ruda/port/print/print.h"

namespace {

constexpr s32 kInvokeNonvirtual = 2;
constexpr u32 kMaxArguments = 255;
constexpr u32 kJdwpAlreadyInvoking = 502;

volatile Monitor invoker_lock;
bool lock_made;

void lock() {
    if (!lock_made) {
        mon_init(&invoker_lock);
        lock_made = true;
    }
    debugMonitorEnter(&invoker_lock);
}

void unlock() {
    debugMonitorExit(&invoker_lock);
}

ThreadNode* node_of(JRef thread) {
    jdwp_threadControlLock();
    ThreadNode* node = thread ? threadControl_find(ptr_word(ref_handle(thread))) : nullptr;
    jdwp_threadControlUnlock();
    return node;
}

// The next parameter type of a method signature at *at: its first character, with *at past it.
char next_parameter(const char** at) {
    const char* s = *at;
    char c = *s;
    if (c == ')' || !c) return c;
    while (*s == '[')
        s++;
    if (*s == 'L') {
        while (*s && *s != ';')
            s++;
    }
    if (*s) s++;
    *at = s;
    return c;
}

bool primitive_tag(u8 tag) {
    return strchr("BCDFIJSZ", tag) != nullptr && tag;
}

// Checks one tagged argument against the parameter type.
u32 check_argument(char type, u8 tag, u64 value) {
    if (type == 'L' || type == '[') {
        if (!jdwp_isObjectTag(tag)) return kJdwpTypeMismatch;
        u32 id = u32(value);
        if (!id) return 0;
        u32 slot = id;
        if (!jdwp_isObjectOf(&slot, nullptr)) return kJdwpInvalidObject;
        if (type == '[' && !handle_is_array(word_ptr<ObjHandle>(id))) return kJdwpTypeMismatch;
        return 0;
    }
    if (!primitive_tag(tag) || u8(type) != tag) return kJdwpTypeMismatch;
    return 0;
}

u32 argument_words(const InvokeRequest& r, u32* words) {
    const char* at = strchr(r.signature, '(') + 1;
    u32 n = 0;
    for (u32 i = 0; i < r.argument_count; i++) {
        char type = next_parameter(&at);
        u64 v = r.arguments[i];
        if (type == 'L' || type == '[') v = ptr_word(ref_handle(word_ptr<u32>(u32(v))));
        words[n++] = u32(v);
        if (type == 'J' || type == 'D') words[n++] = u32(v >> 32);
    }
    return n;
}

void release(InvokeRequest& r) {
    if (r.arguments) {
        const char* at = r.signature ? strchr(r.signature, '(') : nullptr;
        if (at) at++;
        for (u32 i = 0; at && i < r.argument_count; i++) {
            char type = next_parameter(&at);
            if ((type == 'L' || type == '[') && r.arguments[i])
                vm_deleteGlobalRef(word_ptr<u32>(u32(r.arguments[i])));
        }
    }
    jdwp_free(r.arguments);
    jdwp_free(r.name);
    jdwp_free(r.signature);
    if (r.clazz) vm_deleteGlobalRef(r.clazz);
    if (r.object) vm_deleteGlobalRef(r.object);
    r.arguments = nullptr;
    r.name = r.signature = nullptr;
    r.clazz = r.object = nullptr;
}

// Runs the request on the calling thread.
void invoke(InvokeRequest& r) {
    ExecEnv* env = vm_currentEnv();
    jdwp_localFrame(env, 2);
    u32 saved = env->exception;
    env->exception = 0;
    u32 words[2 * kMaxArguments];
    argument_words(r, words);
    char result_type = strchr(r.signature, ')')[1];
    if (result_type < 'B' || result_type > 'Z') {
        static char text[120];
        ksnprintf(text, sizeof text, "Invalid method signature: %s", r.signature);
        JDWP_FATAL(text, kJdwpInternal);
    }
    ObjHandle* clazz = ref_handle(r.clazz);
    u64 result = 0;
    if (r.kind == 1) {
        ObjHandle* object = vm_initClassIfNeeded(clazz) ? gc_newObject(clazz) : nullptr;
        if (object) vm_invokeMethodWide(env, object, nullptr, nullptr, r.method, false, words);
        result = ptr_word(object);
    } else if (r.kind == 2) {
        if (vm_initClassIfNeeded(clazz))
            result = vm_invokeMethodWide(env, clazz, nullptr, nullptr, r.method, true, words);
    } else {
        ObjHandle* receiver = ref_handle(r.object);
        if (r.options & kInvokeNonvirtual)
            result = vm_invokeMethodWide(env, receiver, nullptr, nullptr, r.method, false, words);
        else
            result = vm_invokeMethodWide(env, receiver, r.name, r.signature, nullptr, false, words);
    }
    ObjHandle* thrown = vm_exceptionPending() ? vm_pendingException() : nullptr;
    if (thrown) {
        vm_clearException();
        r.exception = vm_newGlobalRef(thrown);
        result = r.kind == 1 ? 0 : result;
    }
    env->exception = saved;
    if (r.kind == 1 || result_type == 'L' || result_type == '[') {
        // Kept alive until the reply is written.
        JRef kept = result ? vm_newGlobalRef(word_ptr<ObjHandle>(u32(result))) : nullptr;
        result = ptr_word(kept);
    }
    r.result = result;
    jdwp_popFrame(env);
}

} // namespace

void invoker_noteEventSuspension(JRef thread) {
    if (ThreadNode* node = node_of(thread)) node->invoke.available = 1;
}

void invoker_noteResumption(JRef thread) {
    if (ThreadNode* node = node_of(thread))
        if (!node->invoke.pending) node->invoke.available = 0;
}

bool invoker_isPending(JRef thread) {
    ThreadNode* node = node_of(thread);
    return node && node->invoke.pending;
}

void invoker_detach(JRef thread) {
    if (ThreadNode* node = node_of(thread)) node->invoke.detached = 1;
}

u32 invoker_requestInvoke(u8 kind, s32 options, JRef thread, JRef clazz, VmMethod* method,
                          JRef object, u32 count, const u64* values) {
    const char* signature = word_ptr<const char>(method->signature);
    const char* at;
    ThreadNode* node = node_of(thread);
    lock();
    if (!node || !node->invoke.available) {
        unlock();
        return kJdwpInvalidThread;
    }
    InvokeRequest& r = node->invoke;
    if (r.pending) {
        unlock();
        return kJdwpAlreadyInvoking;
    }
    char* method_name = nullptr;
    char* method_signature = nullptr;
    if (GetMethodName(clazz, method, &method_name, &method_signature)) {
        unlock();
        return kJdwpInvalidMethodId;
    }
    r.kind = kind;
    r.options = options;
    r.method = method;
    r.name = method_name;
    r.signature = method_signature;
    r.argument_count = count;
    r.arguments = static_cast<u64*>(jdwp_allocZeroed((count ? count : 1) * sizeof(u64)));
    r.clazz = vm_newGlobalRef(ref_handle(clazz));
    r.object = object ? vm_newGlobalRef(ref_handle(object)) : nullptr;
    if (!r.arguments || !r.clazz || (object && !r.object)) {
        release(r);
        unlock();
        vm_clearException();
        return kJdwpOutOfMemory;
    }
    at = strchr(signature, '(') + 1;
    for (u32 i = 0; i < count; i++) {
        char type = next_parameter(&at);
        u64 v = values[i];
        if ((type == 'L' || type == '[') && v)
            v = ptr_word(vm_newGlobalRef(word_ptr<ObjHandle>(u32(v))));
        r.arguments[i] = v;
    }
    r.pending = 1;
    r.available = 0;
    unlock();
    return 0;
}

void invoker_invokeIfPending(JRef thread) {
    ThreadNode* node = node_of(thread);
    if (!node) return;
    InvokeRequest& r = node->invoke;
    lock();
    bool run = r.pending && !r.started;
    if (run) r.started = 1;
    unlock();
    if (run) invoke(r);
}

void invoker_completeInvoke(JRef thread, OutStream* out) {
    ThreadNode* node = node_of(thread);
    if (!node) return;
    InvokeRequest& r = node->invoke;
    lock();
    r.pending = 0;
    r.started = 0;
    r.available = 1;
    char result_type = r.kind == 1 ? 'L' : strchr(r.signature, ')')[1];
    if (!r.detached) {
        if (result_type == 'L' || result_type == '[') {
            JRef kept = word_ptr<u32>(u32(r.result));
            outstream_putValue(out, 'L', ptr_word(ref_handle(kept)));
        } else {
            outstream_putValue(out, u8(result_type), r.result);
        }
        outstream_putByte(out, 'L');
        outstream_putObjectId(out, ptr_word(ref_handle(r.exception)));
    }
    if ((result_type == 'L' || result_type == '[') && r.result)
        vm_deleteGlobalRef(word_ptr<u32>(u32(r.result)));
    if (r.exception) vm_deleteGlobalRef(r.exception);
    r.exception = nullptr;
    r.result = 0;
    r.detached = 0;
    release(r);
    unlock();
}

void invoker_command(u8 command_set, u8 command, InStream* in, OutStream* out) {
    u8 kind = command_set == 9 ? 3 : command == 4 ? 1 : 2;
    if (!((command_set == 9 && command == 6) ||
          (command_set == 3 && (command == 3 || command == 4))))
        return outstream_setError(out, kJdwpInternal);
    // ObjectReference: object, thread, class; ClassType: class, thread.
    JRef object = nullptr, clazz = nullptr;
    if (kind == 3 && !(object = jdwp_objectOfId(instream_readId(in), out))) return;
    if (kind != 3 && !(clazz = jdwp_classOfId(instream_readId(in), out))) return;
    JRef thread = jdwp_threadOfId(instream_readId(in), out);
    if (!thread) return;
    if (kind == 3 && !(clazz = jdwp_classOfId(instream_readId(in), out))) return;
    VmMethod* method = jdwp_methodOfId(nullptr, instream_readId(in), out);
    if (!method) return;
    u32 count = u32(instream_readInt(in));
    if (in->error) return outstream_setError(out, in->error);
    const char* signature = word_ptr<const char>(method->signature);
    const char* name = word_ptr<const char>(method->name);
    bool is_static = method->access & kAccStatic;
    bool is_init = !strcmp(name, "<init>");
    // The method must suit the command: a constructor for NewInstance, a static method for
    // ClassType InvokeMethod, an instance method of the object's class for ObjectReference's.
    if ((kind == 1 && !is_init) || (kind == 2 && !is_static) ||
        (kind == 3 && (is_static || is_init)))
        return outstream_setError(out, kJdwpInvalidMethodId);
    if (kind == 3 && !jdwp_isInstanceOf(ref_handle(object), clazz))
        return outstream_setError(out, kJdwpInvalidObject);
    if (kind == 1 && method->clazz != ptr_word(ref_handle(clazz)))
        return outstream_setError(out, kJdwpInvalidMethodId);
    // The arguments against the signature.
    const char* at = strchr(signature, '(') + 1;
    u32 expected = 0;
    for (const char* p = at; next_parameter(&p) != ')' && *p;)
        expected++;
    if (count > kMaxArguments || count != expected)
        return outstream_setError(out, kJdwpIllegalArgument);
    u64 values[kMaxArguments];
    for (u32 i = 0; i < count; i++) {
        u8 tag;
        if (!instream_readTagged(in, &tag, &values[i])) return outstream_setError(out, in->error);
        char type = next_parameter(&at);
        if (u32 e = check_argument(type, tag, values[i])) return outstream_setError(out, e);
    }
    s32 options = instream_readInt(in);
    if (in->error) return outstream_setError(out, in->error);
    if (u32 e = invoker_requestInvoke(kind, options, thread, clazz, method, object, count, values))
        return outstream_setError(out, e);
    invoker_invokeIfPending(thread);
    invoker_completeInvoke(thread, out);
}
