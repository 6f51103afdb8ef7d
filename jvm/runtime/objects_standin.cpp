// Provisional Java heap, exception raising, invokers and the execution-side services that class
// loading and linking call, until the collector's heap, the exception machinery, the interpreter
// and its invokers, class initialisation, the verifier and Java threads exist. Everything here
// sits behind their own names (gc.h, exceptions.h, invokers.h, javacall.h, verifier.h, jthread.h)
// and is replaced in place when they land:
// - objects: a kernel-heap handle and a zero-filled kernel-heap block per object (monitor word,
//   then the data); nothing is ever collected; Strings are interned in a plain list;
// - exceptions: an instance of the named class with its message (Throwable's word 2), pending in
//   the environment;
// - invokers: natives are bound and called with the invoker's own four arguments; abstract and
//   stub methods raise their errors; a method with bytecode runs only through the Java runner a
//   test installs (standin_setJavaRunner), else it raises InternalError;
// - class initialisation links the class and its superclasses and marks them initialised without
//   running static initialisers; the verifier accepts every class; deferral only counts.
#include "jvm/runtime/objects_standin.h"

#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/verifier.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/lock.h"
#include "ruda/port/heap.h"
#include "ruda/port/print.h"

namespace {

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ObjHandle* bind_handle(u32 info, void* data) {
    auto* h = static_cast<ObjHandle*>(emalloc(sizeof(ObjHandle)));
    if (failed(h)) return nullptr;
    h->data = ptr_word(data);
    h->method_table = info;
    return h;
}

// Zero-filled storage of size bytes behind a monitor word; null when there is none.
void* new_storage(u32 size) {
    auto* block = static_cast<u32*>(emallocz(size + 4));
    if (failed(block)) return nullptr;
    return block + 1;
}

StandinJavaRunner java_runner;

struct InternedString {
    InternedString* next;
    ObjHandle* string;
};
InternedString* interned_strings;
LockWord intern_lock;

bool same_chars(ObjHandle* a, ObjHandle* b) {
    u32 n1, n2;
    const u16* c1 = vm_stringChars(a, &n1);
    const u16* c2 = vm_stringChars(b, &n2);
    return n1 == n2 && (n1 == 0 || memcmp(c1, c2, n1 * 2) == 0);
}

u8 run_java(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv*) {
    if (!java_runner) {
        vm_throwByClassName(nullptr, "java/lang/InternalError", "no interpreter to run %s.%s%s",
                            class_name(word_ptr<ObjHandle>(method->clazz)),
                            word_ptr<const char>(method->name),
                            word_ptr<const char>(method->signature));
        return 0;
    }
    u32 result = 0;
    java_runner(receiver, method, args, &result);
    args[0] = result;
    return !vm_exceptionPending();
}

u8 call_native(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(method->code)(receiver, method, args,
                                                                            env);
}

} // namespace

ObjHandle* gc_newObject(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    void* data = new_storage(c->instance_size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(c->method_table, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newArray(u32 type, u32 length) {
    if (length >= kMaxArrayLength || type < kTypeObject || type > kTypeLong || type == 3)
        return nullptr;
    u32 size = type == kTypeObject ? (length + 1) * 4 : length << (type & 3);
    void* data = new_storage(size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(length << 5 | type, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newObjectArray(ObjHandle* element_class, s32 length) {
    if (length < 0) return nullptr;
    ObjHandle* h = gc_newArray(kTypeObject, u32(length));
    if (h) object_data(h)[length] = ptr_word(element_class);
    return h;
}

ObjHandle* gc_newClassBlock() {
    void* data = new_storage(kClassBlockSize);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(0, data);
    if (!h) {
        efree(static_cast<u32*>(data) - 1);
        return nullptr;
    }
    class_of_handle(h)->self = ptr_word(h);
    if (vm_classClass) h->method_table = class_of_handle(vm_classClass)->method_table;
    return h;
}

void vm_setPendingException(ExecEnv* env, ObjHandle* exception) {
    if (!env) env = vm_currentEnv();
    if (vm_exception_word & kThreadDeathPending) return;
    bool death =
        exception && !strcmp(class_name(instance_class(exception)), "java/lang/ThreadDeath");
    vm_exception_word = death ? kThreadDeathPending : kExceptionPending;
    if (env) env->exception = ptr_word(exception);
}

void vm_throwByClassName(ExecEnv* env, const char* class_name, const char* format, ...) {
    if (vm_exceptionPending()) return;
    // The lookup of an exception class is never part of a superclass chain walk.
    ExecEnv* self = vm_currentEnv();
    u32 walk_flags = self ? self->flags & 0x10 : 0;
    u32 walk_name = self ? self->resolving_class : 0;
    if (self) {
        self->flags &= ~0x10u;
        self->resolving_class = 0;
    }
    ObjHandle* clazz = vm_findClass(class_name, true, false, nullptr, true, nullptr);
    if (self) {
        self->flags |= walk_flags;
        self->resolving_class = walk_name;
    }
    if (!clazz) return; // NoClassDefFoundError is pending instead
    ObjHandle* exception = gc_newObject(clazz);
    if (exception && format) {
        char message[256];
        va_list ap;
        va_start(ap, format);
        kvsnprintf(message, sizeof message, format, ap);
        va_end(ap);
        ObjHandle* text = vm_newStringFromUtf8(message);
        if (vm_exceptionPending()) return; // OutOfMemoryError took its place
        object_data(exception)[2] = ptr_word(text);
    }
    vm_setPendingException(env, exception);
}

u8 vm_invokeNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeSynchronizedNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args,
                                     ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeSynchronizedJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
VmInvoker vm_lookupJNIInvoker(const char*) {
    return nullptr;
}

void vm_setInvoker(VmMethod* method) {
    VmInvoker invoker = (method->access & kAccNative)     ? vm_bindNative
                        : (method->access & kAccAbstract) ? vm_invokeAbstractMethod
                                                          : run_java;
    method->invoker = fn_word(invoker);
}

u8 vm_invokeAbstractMethod(ObjHandle*, VmMethod* method, u32*, ExecEnv*) {
    const char* name = word_ptr<const char>(method->name);
    const char* owner = class_name(word_ptr<ObjHandle>(method->clazz));
    if ((method->access & kAccStub) && name[0] == '+')
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessError", "%s.%s", owner, name + 1);
    else
        vm_throwByClassName(nullptr, "java/lang/AbstractMethodError", "%s.%s", owner, name);
    return 0;
}

u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, const u32* args) {
    if (vm_exceptionPending()) return 0;
    if (!method) {
        const char* key[2];
        util_lookupNameAndType(name, signature, key);
        ObjHandle* clazz = is_static ? receiver : instance_class(receiver);
        method = vm_findMethodInChain(clazz, key[0], key[1]);
        if (!method) {
            vm_throwByClassName(nullptr, "java/lang/NoSuchMethodError", "%s", name);
            return 0;
        }
    }
    u32 words[64] = {};
    u32 count = method->argument_words - (method->access & kAccStatic ? 0 : 1);
    if (count > 64) count = 64;
    for (u32 i = 0; i < count; i++)
        words[i] = args[i];
    if (!method->invoker) vm_setInvoker(method);
    word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(method->invoker)(
        receiver, method, words, env ? env : vm_currentEnv());
    return vm_exceptionPending() ? 0 : words[0];
}

void standin_setJavaRunner(StandinJavaRunner runner) {
    java_runner = runner;
}

bool vm_initClassIfNeeded(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassInitialised) return true;
    if (c->state & kClassErroneous) {
        vm_throwNoClassDefFoundError(class_name(clazz));
        return false;
    }
    if (!vm_ensureClassLinked(clazz)) return false;
    if (c->superclass && !vm_initClassIfNeeded(word_ptr<ObjHandle>(c->superclass))) return false;
    c->state |= kClassInitialised;
    return true;
}

bool vm_verifyClass(ObjHandle*) {
    return true;
}

bool vm_deferAsync(ExecEnv* env) {
    if (env) env->defer_count++;
    return vm_exceptionPending();
}

bool vm_allowAsync(ExecEnv* env) {
    if (env && env->defer_count) env->defer_count--;
    return vm_exceptionPending();
}

ObjHandle* vm_internString(ObjHandle* string) {
    lock_acquire(&intern_lock);
    for (InternedString* s = interned_strings; s; s = s->next)
        if (same_chars(s->string, string)) {
            lock_release(&intern_lock);
            return s->string;
        }
    auto* entry = static_cast<InternedString*>(emalloc(sizeof(InternedString)));
    if (failed(entry)) {
        lock_release(&intern_lock);
        return nullptr;
    }
    *entry = {interned_strings, string};
    interned_strings = entry;
    lock_release(&intern_lock);
    return string;
}
