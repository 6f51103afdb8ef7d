// Calls from native code into Java. A call pushes a local frame, puts the receiver and the
// arguments on its operand stack and runs the interpreter on four bytes of transient code (an
// invoke of constant-pool entry 1, then return) whose constant pool holds only the method: the
// method is invoked exactly as from bytecode, through its invoker, and its result is left on top
// of the local frame's operand stack.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/interpreter.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/names.h"

namespace {

inline ObjHandle* method_class(const VmMethod* m) {
    return word_ptr<ObjHandle>(m->clazz);
}

// The class searched for an instance method of the receiver: java/lang/Object's for an array.
ObjHandle* receiver_class(ObjHandle* receiver) {
    return handle_is_array(receiver) ? vm_objectClass : instance_class(receiver);
}

VmMethod* find_by_name(ObjHandle* receiver, const char* name, const char* signature,
                       bool is_static) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmMethod* method = nullptr;
    if (key[0] && key[1] && receiver) {
        ObjHandle* clazz = is_static ? receiver : receiver_class(receiver);
        method = vm_findMethod(clazz, key[0], key[1], name[0] != '<');
    }
    if (!method) vm_throwNoSuchMethodError(name);
    return method;
}

// The result kind of a descriptor: 'V', 'J' or 'D' for two words, anything else one word.
char result_char(const VmMethod* method) {
    const char* s = strchr(word_ptr<const char>(method->signature), ')');
    return s ? s[1] : 'V';
}

// Pushes the arguments onto the local frame's operand stack; false with an exception pending.
using Pusher = bool (*)(JavaFrame* frame, const char* signature, void* source);

bool push_from_va_list(JavaFrame* frame, const char* signature, void* source) {
    va_list& args = *static_cast<va_list*>(source);
    u32* at = word_ptr<u32>(frame->top);
    for (const char* s = signature + 1; *s != ')'; s++) {
        switch (*s) {
        case 'B':
        case 'C':
        case 'I':
        case 'S':
        case 'Z':
            *at++ = u32(va_arg(args, int));
            break;
        case 'L':
            *at++ = ptr_word(va_arg(args, ObjHandle*));
            s = strchr(s, ';');
            if (!s) goto invalid;
            break;
        case '[':
            *at++ = ptr_word(va_arg(args, ObjHandle*));
            while (*s == '[')
                s++;
            if (*s == 'L' && !(s = strchr(s, ';'))) goto invalid;
            if (!*s) goto invalid;
            break;
        case 'J': {
            s64 v = va_arg(args, s64);
            memcpy(at, &v, 8);
            at += 2;
            break;
        }
        case 'D': {
            double v = va_arg(args, double);
            memcpy(at, &v, 8);
            at += 2;
            break;
        }
        case 'F': {
            float v = float(va_arg(args, double));
            memcpy(at++, &v, 4);
            break;
        }
        default:
            goto invalid;
        }
    }
    frame->top = ptr_word(at);
    return true;
invalid:
    vm_throwByClassName(nullptr, "java/lang/InternalError", "Invalid method signature:%s\n",
                        signature);
    return false;
}

struct Words {
    const u32* words;
    u32 count;
};

bool push_words(JavaFrame* frame, const char*, void* source) {
    auto* w = static_cast<Words*>(source);
    u32* at = word_ptr<u32>(frame->top);
    for (u32 i = 0; i < w->count; i++)
        *at++ = w->words[i];
    frame->top = ptr_word(at);
    return true;
}

// The call itself; *ok tells whether the method returned normally.
u64 call(ExecEnv* env, ObjHandle* receiver, VmMethod* method, bool is_static, Pusher push,
         void* source, bool* ok) {
    *ok = false;
    if (!method->invoker) vm_setInvoker(method);
    u32 words = method->argument_words < 2 ? 2 : method->argument_words;
    NativeFrame* local = vm_pushLocalFrame(env, words);
    if (!local) return 0;
    if (!is_static) {
        *word_ptr<u32>(local->frame.top) = ptr_word(receiver);
        local->frame.top += 4;
    }
    if (!push(&local->frame, word_ptr<const char>(method->signature), source)) {
        vm_popLocalFrame(env, nullptr);
        return 0;
    }
    u8 code[4] = {u8(is_static ? 0xd9 : 0xd7), 0, 1, 0xb1};
    u8 tags[2] = {kPoolResolved, kPoolResolved | kPoolMethodref};
    u32 pool[2] = {ptr_word(tags), ptr_word(method)};
    local->frame.pool = ptr_word(pool);
    u64 result = 0;
    // Through the interpreter's entry word once the VM's start has set it.
    u8 (*entry)(const u8*) = vm_interpreterEntry ? vm_interpreterEntry : vm_interpret;
    if (entry(code) && !vm_exception_word) {
        *ok = true;
        u32* top = word_ptr<u32>(local->frame.top);
        char kind = result_char(method);
        if (kind == 'J' || kind == 'D')
            result = u64(top[-2]) | u64(top[-1]) << 32;
        else if (kind != 'V')
            result = top[-1];
    }
    // The interpreter left the local frame when its transient code returned or was unwound.
    env->current_frame = local->frame.previous;
    return result;
}

// The environment of a call, with its Java stack; null when the call cannot be made.
ExecEnv* call_env(ExecEnv* env) {
    if (vm_exceptionPending()) return nullptr;
    if (!env) env = vm_currentEnv();
    if (!env->stack_base && !InitializeExecEnv(env, env->thread)) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    return env;
}

u64 invoke_words(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                 VmMethod* method, bool is_static, const u32* args) {
    if (!(env = call_env(env))) return 0;
    if (!method && !(method = find_by_name(receiver, name, signature, is_static))) return 0;
    Words w{args, u32(method->argument_words - !is_static)};
    if (!args) w.count = 0;
    bool ok;
    u64 result = call(env, receiver, method, is_static, push_words, &w, &ok);
    return ok ? result : 0;
}

// The class of the innermost frame that runs a method, or null.
ObjHandle* calling_class(ExecEnv* env) {
    for (JavaFrame* f = env_frame(env); f; f = word_ptr<JavaFrame>(f->previous))
        if (f->method) return method_class(word_ptr<VmMethod>(f->method));
    return nullptr;
}

bool is_instance_of_class(const ObjHandle* object, const char* name) {
    return object && !handle_is_array(object) && object->method_table &&
           !strcmp(class_name(instance_class(object)), name);
}

} // namespace

u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, va_list args) {
    if (!(env = call_env(env))) return 0;
    if (!method && !(method = find_by_name(receiver, name, signature, is_static))) return 0;
    va_list copy;
    va_copy(copy, args);
    bool ok;
    u64 result = call(env, receiver, method, is_static, push_from_va_list, &copy, &ok);
    va_end(copy);
    return ok ? u32(result) : 0;
}

u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, const u32* args) {
    return u32(invoke_words(env, receiver, name, signature, method, is_static, args));
}

u64 vm_invokeMethodWide(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                        VmMethod* method, bool is_static, const u32* args) {
    return invoke_words(env, receiver, name, signature, method, is_static, args);
}

u32 vm_invokeMethodWithBlock(ExecEnv* env, ObjHandle* receiver, const char* name,
                             const char* signature, VmMethod* method, bool is_static, ...) {
    va_list args;
    va_start(args, is_static);
    u32 result = vm_invokeMethod(env, receiver, name, signature, method, is_static, args);
    va_end(args);
    return result;
}

u32 vm_callMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    u32 result = vm_invokeMethod(env, receiver, name, signature, nullptr, false, args);
    va_end(args);
    return result;
}

u32 vm_callStaticMethod(ExecEnv* env, ObjHandle* clazz, const char* name, const char* signature,
                        ...) {
    va_list args;
    va_start(args, signature);
    u32 result = vm_invokeMethod(env, clazz, name, signature, nullptr, true, args);
    va_end(args);
    return result;
}

ObjHandle* vm_newInstanceByName(ExecEnv* env, ObjHandle* clazz, const char* name,
                                const char* argument_part, ...) {
    bool checks = env != kSkipAccessChecks;
    if (!checks || !env) env = vm_currentEnv();
    ObjHandle* caller = calling_class(env);
    if (!clazz) {
        // The lookup of a class must not see a superclass chain walk of this thread.
        u32 walk_flags = env->flags & kEnvResolving, walk_class = env->resolving_class;
        env->flags &= ~kEnvResolving;
        env->resolving_class = 0;
        clazz = vm_findClass(
            name, false, false, caller ? class_loader(caller) : nullptr, false,
            caller ? word_ptr<ObjHandle>(class_of_handle(caller)->protection_domain) : nullptr);
        env->flags |= walk_flags;
        env->resolving_class = walk_class;
        if (!clazz) {
            if (vm_exceptionPending() &&
                is_instance_of_class(vm_pendingException(), "java/lang/ClassNotFoundException"))
                vm_clearException();
            if (!vm_exceptionPending())
                vm_throwByClassName(nullptr, "java/lang/NoClassDefFoundError", "%s", name);
            return nullptr;
        }
    }
    VmClass* c = class_of_handle(clazz);
    if (c->access & (kAccInterface | kAccAbstract)) {
        vm_throwInstantiationException(class_name(clazz));
        return nullptr;
    }
    if (checks && !vm_isClassAccessible(caller, clazz, false)) {
        vm_throwIllegalAccessException(class_name(clazz));
        return nullptr;
    }
    if (!vm_initClassIfNeeded(clazz)) return nullptr;
    u32 part = u32(strlen(argument_part));
    VmMethod* constructor = nullptr;
    for (u32 i = c->method_count; i-- > 0;) {
        VmMethod* m = &class_methods(c)[i];
        const char* signature = word_ptr<const char>(m->signature);
        if (m->name == ptr_word(vm_names.init) && !strncmp(signature, argument_part, part) &&
            signature[part] == 'V') {
            constructor = m;
            break;
        }
    }
    if (!constructor) {
        vm_throwNoSuchMethodError("<init>");
        return nullptr;
    }
    if (checks && !vm_isMemberAccessibleSimple(caller, clazz, constructor->access, false)) {
        vm_throwIllegalAccessException(class_name(clazz));
        return nullptr;
    }
    ObjHandle* object = gc_newObject(clazz);
    if (!object) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return nullptr;
    }
    va_list args;
    va_start(args, argument_part);
    vm_invokeMethod(env, object, nullptr, nullptr, constructor, false, args);
    va_end(args);
    return vm_exceptionPending() ? nullptr : object;
}

ObjHandle* vm_addClassToLoader(ExecEnv* env, ObjHandle* clazz) {
    ObjHandle* loader = class_loader(clazz);
    if (!loader) return clazz;
    static VmMethod* add_class;
    if (!add_class) {
        ObjHandle* cl = vm_findClass("java/lang/ClassLoader", false, false, nullptr, true, nullptr);
        const char* key[2];
        util_lookupNameAndType("addClass", "(Ljava/lang/Class;)V", key);
        add_class = cl && key[0] && key[1] ? vm_findMethod(cl, key[0], key[1], true) : nullptr;
        if (!add_class) {
            if (!vm_exceptionPending()) vm_throwNoSuchMethodError("addClass");
            return nullptr;
        }
    }
    u32 argument = ptr_word(clazz);
    vm_invokeMethod(env, loader, nullptr, nullptr, add_class, false, &argument);
    return vm_exceptionPending() ? nullptr : clazz;
}
