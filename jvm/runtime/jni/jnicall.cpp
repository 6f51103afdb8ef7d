// Calls from JNI into Java: the call engine, the argument pushers, the Call functions, object
// creation and the method and field lookups behind GetMethodID and GetFieldID.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/interpreter.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/util/names.h"

namespace {

ObjHandle* method_class(const VmMethod* m) {
    return word_ptr<ObjHandle>(m->clazz);
}

// The class of an object for dispatch and checks: java/lang/Object for an array.
ObjHandle* dispatch_class(ObjHandle* object) {
    return handle_is_array(object) ? vm_objectClass : instance_class(object);
}

u32* method_table_of(ObjHandle* object) {
    return word_ptr<u32>(class_of_handle(dispatch_class(object))->method_table);
}

// The method a request runs on the receiver: the method itself for static, nonvirtual, private
// and constructor calls, else the receiver's implementation; null for an interface method the
// receiver's class does not implement.
VmMethod* target_of(VmMethod* m, ObjHandle* receiver, u32 kind) {
    if (kind != kCallVirtual || (m->access & kAccPrivate) || m->name == ptr_word(vm_names.init))
        return m;
    u32* table = method_table_of(receiver);
    if (class_is_interface(method_class(m))) {
        auto* itable = word_ptr<VmInterfaceTable>(
            class_of_handle(word_ptr<ObjHandle>(table[0]))->interface_table);
        for (u32 e = itable ? itable->count : 0; e-- > 0;)
            if (itable->entries[e].interface_class == m->clazz && itable->entries[e].slots)
                return word_ptr<VmMethod>(
                    table[1 + word_ptr<u32>(itable->entries[e].slots)[m->slot]]);
        return nullptr;
    }
    if (!m->slot) return m;
    return word_ptr<VmMethod>(table[1 + m->slot]);
}

u32* push(JavaFrame* frame, u32 word) {
    u32* top = word_ptr<u32>(frame->top);
    *top = word;
    frame->top += 4;
    return top;
}

void push_pair(JavaFrame* frame, const void* value) {
    u32 words[2];
    memcpy(words, value, 8);
    push(frame, words[0]);
    push(frame, words[1]);
}

const char* terse_of(const VmMethod* m) {
    return word_ptr<const char>(m->terse_signature);
}

// The method found by interned name and signature among the class's own methods, from the last
// to the first.
VmMethod* own_method(ObjHandle* clazz, const char* name, const char* signature) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = c->method_count; i-- > 0;) {
        VmMethod* m = &class_methods(c)[i];
        if (m->name == ptr_word(name) && m->signature == ptr_word(signature)) return m;
    }
    return nullptr;
}

VmField* own_field(ObjHandle* clazz, const char* name, const char* signature) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = c->field_count; i-- > 0;) {
        VmField* f = &class_fields(c)[i];
        if (f->name == ptr_word(name) && f->signature == ptr_word(signature)) return f;
    }
    return nullptr;
}

ObjHandle* superclass_of(ObjHandle* clazz) {
    return word_ptr<ObjHandle>(class_of_handle(clazz)->superclass);
}

VmInterfaceTable* interfaces_of(ObjHandle* clazz) {
    return word_ptr<VmInterfaceTable>(class_of_handle(clazz)->interface_table);
}

bool ready(ObjHandle* clazz) {
    return (class_of_handle(clazz)->state & kClassInitialised) || vm_initClassIfNeeded(clazz);
}

} // namespace

// --- argument pushers ------------------------------------------------------------------------

const char* vm_pushArgsFromVaList(JNIEnv*, const char* terse, JavaFrame* frame,
                                  const void* va_list_pointer) {
    va_list& ap = *static_cast<va_list*>(const_cast<void*>(va_list_pointer));
    for (;; terse++) {
        switch (u8(*terse)) {
        case kTerseObject:
            push(frame, ptr_word(jni_handle(va_arg(ap, jobject))));
            break;
        case kTerseLong: {
            jlong v = va_arg(ap, jlong);
            push_pair(frame, &v);
            break;
        }
        case kTerseDouble: {
            jdouble v = va_arg(ap, jdouble);
            push_pair(frame, &v);
            break;
        }
        case kTerseFloat: {
            jfloat v = jfloat(va_arg(ap, jdouble));
            u32 word;
            memcpy(&word, &v, 4);
            push(frame, word);
            break;
        }
        case kTerseBoolean:
            push(frame, u8(va_arg(ap, int)));
            break;
        case kTerseByte:
            push(frame, u32(s32(s8(va_arg(ap, int)))));
            break;
        case kTerseShort:
            push(frame, u32(s32(s16(va_arg(ap, int)))));
            break;
        case kTerseChar:
            push(frame, u16(va_arg(ap, int)));
            break;
        case kTerseInt:
            push(frame, u32(va_arg(ap, int)));
            break;
        default:
            return terse + 1;
        }
    }
}

const char* vm_pushArgsFromArray(JNIEnv*, const char* terse, JavaFrame* frame,
                                 const void* jvalues) {
    const jvalue* a = static_cast<const jvalue*>(jvalues);
    for (;; terse++, a++) {
        switch (u8(*terse)) {
        case kTerseObject:
            push(frame, ptr_word(jni_handle(a->l)));
            break;
        case kTerseLong:
            push_pair(frame, &a->j);
            break;
        case kTerseDouble:
            push_pair(frame, &a->d);
            break;
        case kTerseFloat: {
            u32 word;
            memcpy(&word, &a->f, 4);
            push(frame, word);
            break;
        }
        case kTerseBoolean:
            push(frame, a->z);
            break;
        case kTerseByte:
            push(frame, u32(s32(a->b)));
            break;
        case kTerseShort:
            push(frame, u32(s32(a->s)));
            break;
        case kTerseChar:
            push(frame, a->c);
            break;
        case kTerseInt:
            push(frame, u32(a->i));
            break;
        default:
            return terse + 1;
        }
    }
}

// --- the call engine -------------------------------------------------------------------------

jvalue* jni_invokeMethod(jvalue* result, JNIEnv* env, jobject receiver, jmethodID method,
                         ArgPusher pusher, const void* arguments, u32 request) {
    result->j = 0;
    u32 kind = request & 0xF00;
    ObjHandle* object = jni_handle(receiver);
    if (kind == kCallStatic) {
        if (!(method->access & kAccStatic))
            jni_fatal(env, "Try to invoke an instance method as a static method");
        if (!object || !vm_isAssignable(object, method_class(method)))
            jni_fatal(env, "Wrong class passed to a static method");
        object = method_class(method);
    } else {
        if (!object) jni_fatal(env, "Null object passed to a non-static method");
        if (method->access & kAccStatic)
            jni_fatal(env, "Try to invoke a static method as a non-static method");
        if (!vm_isAssignable(dispatch_class(object), method_class(method)))
            jni_fatal(env, "Wrong method ID used to invoke a Java method");
    }
    if (env->PushLocalFrame(method->argument_words < 2 ? 2 : method->argument_words) != JNI_OK)
        return result;
    JavaFrame* frame = env_frame(env);
    u32* args = word_ptr<u32>(frame->top);
    if (kind != kCallStatic) push(frame, ptr_word(object));
    va_list copy;
    const void* list = arguments;
    bool variadic = pusher == vm_pushArgsFromVaList;
    if (variadic) {
        va_copy(copy, *static_cast<va_list*>(const_cast<void*>(arguments)));
        list = &copy;
    }
    const char* result_code = pusher(env, terse_of(method), frame, list);
    if (variadic) va_end(copy);
    if (u8(*result_code) != (request & 0xFF))
        jni_fatal(env, "Native code expects wrong return type from Java callback");

    VmMethod* target = target_of(method, object, kind);
    vm_clearException();
    u8 ok;
    if (!target) {
        vm_throwByClassName(env, "java/lang/IncompatibleClassChangeError", "%s",
                            class_name(method_class(method)));
        ok = false;
    } else {
        if (!target->invoker) vm_setInvoker(target);
        ok = word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(target->invoker)(object, target,
                                                                                 args, env);
        if (ok && env->current_frame != ptr_word(frame))
            ok = vm_interpret(word_ptr<const u8>(env_frame(env)->resume_pc));
        env->current_frame = ptr_word(frame);
    }
    if (!ok || vm_exceptionPending()) {
        env->PopLocalFrame(nullptr);
        return result;
    }
    u32* top = word_ptr<u32>(frame->top);
    ObjHandle* returned = nullptr;
    switch (u8(*result_code)) {
    case kTerseObject:
        returned = word_ptr<ObjHandle>(top[-1]);
        break;
    case kTerseLong:
    case kTerseDouble:
        memcpy(&result->j, top - 2, 8);
        break;
    case kTerseBoolean:
        result->z = top[-1] != 0;
        break;
    case kTerseByte:
        result->b = s8(top[-1]);
        break;
    case kTerseChar:
        result->c = u16(top[-1]);
        break;
    case kTerseShort:
        result->s = s16(top[-1]);
        break;
    case kTerseInt:
    case kTerseFloat:
        memcpy(&result->i, top - 1, 4);
        break;
    default:
        break;
    }
    env->current_frame = frame->previous;
    if (returned) result->l = jni_newLocal(env, returned);
    return result;
}

// --- the Call functions ----------------------------------------------------------------------

namespace {

template <typename R> R value_of(const jvalue& v);
template <> jobject value_of(const jvalue& v) {
    return v.l;
}
template <> jboolean value_of(const jvalue& v) {
    return v.z;
}
template <> jbyte value_of(const jvalue& v) {
    return v.b;
}
template <> jchar value_of(const jvalue& v) {
    return v.c;
}
template <> jshort value_of(const jvalue& v) {
    return v.s;
}
template <> jint value_of(const jvalue& v) {
    return v.i;
}
template <> jlong value_of(const jvalue& v) {
    return v.j;
}
template <> jfloat value_of(const jvalue& v) {
    return v.f;
}
template <> jdouble value_of(const jvalue& v) {
    return v.d;
}

template <typename R>
R call_v(JNIEnv* env, jobject receiver, jmethodID m, va_list ap, u32 request) {
    jvalue result;
    va_list copy;
    va_copy(copy, ap);
    jni_invokeMethod(&result, env, receiver, m, vm_pushArgsFromVaList, &copy, request);
    va_end(copy);
    return value_of<R>(result);
}

template <typename R>
R call_a(JNIEnv* env, jobject receiver, jmethodID m, const jvalue* a, u32 request) {
    jvalue result;
    jni_invokeMethod(&result, env, receiver, m, vm_pushArgsFromArray, a, request);
    return value_of<R>(result);
}

} // namespace

#define JNI_CALLS(Type, R, code)                                                                   \
    R jni_Call##Type##Method(JNIEnv* env, jobject o, jmethodID m, ...) {                           \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = call_v<R>(env, o, m, ap, kCallVirtual | code);                                       \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R jni_Call##Type##MethodV(JNIEnv* env, jobject o, jmethodID m, va_list ap) {                   \
        return call_v<R>(env, o, m, ap, kCallVirtual | code);                                      \
    }                                                                                              \
    R jni_Call##Type##MethodA(JNIEnv* env, jobject o, jmethodID m, const jvalue* a) {              \
        return call_a<R>(env, o, m, a, kCallVirtual | code);                                       \
    }                                                                                              \
    R jni_CallNonvirtual##Type##Method(JNIEnv* env, jobject o, jclass, jmethodID m, ...) {         \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = call_v<R>(env, o, m, ap, kCallNonvirtual | code);                                    \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R jni_CallNonvirtual##Type##MethodV(JNIEnv* env, jobject o, jclass, jmethodID m, va_list ap) { \
        return call_v<R>(env, o, m, ap, kCallNonvirtual | code);                                   \
    }                                                                                              \
    R jni_CallNonvirtual##Type##MethodA(JNIEnv* env, jobject o, jclass, jmethodID m,               \
                                        const jvalue* a) {                                         \
        return call_a<R>(env, o, m, a, kCallNonvirtual | code);                                    \
    }                                                                                              \
    R jni_CallStatic##Type##Method(JNIEnv* env, jclass c, jmethodID m, ...) {                      \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = call_v<R>(env, c, m, ap, kCallStatic | code);                                        \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R jni_CallStatic##Type##MethodV(JNIEnv* env, jclass c, jmethodID m, va_list ap) {              \
        return call_v<R>(env, c, m, ap, kCallStatic | code);                                       \
    }                                                                                              \
    R jni_CallStatic##Type##MethodA(JNIEnv* env, jclass c, jmethodID m, const jvalue* a) {         \
        return call_a<R>(env, c, m, a, kCallStatic | code);                                        \
    }

JNI_CALLS(Object, jobject, kTerseObject)
JNI_CALLS(Boolean, jboolean, kTerseBoolean)
JNI_CALLS(Byte, jbyte, kTerseByte)
JNI_CALLS(Char, jchar, kTerseChar)
JNI_CALLS(Short, jshort, kTerseShort)
JNI_CALLS(Int, jint, kTerseInt)
JNI_CALLS(Long, jlong, kTerseLong)
JNI_CALLS(Float, jfloat, kTerseFloat)
JNI_CALLS(Double, jdouble, kTerseDouble)
#undef JNI_CALLS

namespace {

void call_void_v(JNIEnv* env, jobject receiver, jmethodID m, va_list ap, u32 request) {
    jvalue result;
    va_list copy;
    va_copy(copy, ap);
    jni_invokeMethod(&result, env, receiver, m, vm_pushArgsFromVaList, &copy, request);
    va_end(copy);
}

} // namespace

void jni_CallVoidMethod(JNIEnv* env, jobject o, jmethodID m, ...) {
    va_list ap;
    va_start(ap, m);
    call_void_v(env, o, m, ap, kCallVirtual | kTerseVoid);
    va_end(ap);
}
void jni_CallVoidMethodV(JNIEnv* env, jobject o, jmethodID m, va_list ap) {
    call_void_v(env, o, m, ap, kCallVirtual | kTerseVoid);
}
void jni_CallVoidMethodA(JNIEnv* env, jobject o, jmethodID m, const jvalue* a) {
    jvalue result;
    jni_invokeMethod(&result, env, o, m, vm_pushArgsFromArray, a, kCallVirtual | kTerseVoid);
}
void jni_CallNonvirtualVoidMethod(JNIEnv* env, jobject o, jclass, jmethodID m, ...) {
    va_list ap;
    va_start(ap, m);
    call_void_v(env, o, m, ap, kCallNonvirtual | kTerseVoid);
    va_end(ap);
}
void jni_CallNonvirtualVoidMethodV(JNIEnv* env, jobject o, jclass, jmethodID m, va_list ap) {
    call_void_v(env, o, m, ap, kCallNonvirtual | kTerseVoid);
}
void jni_CallNonvirtualVoidMethodA(JNIEnv* env, jobject o, jclass, jmethodID m, const jvalue* a) {
    jvalue result;
    jni_invokeMethod(&result, env, o, m, vm_pushArgsFromArray, a, kCallNonvirtual | kTerseVoid);
}
void jni_CallStaticVoidMethod(JNIEnv* env, jclass c, jmethodID m, ...) {
    va_list ap;
    va_start(ap, m);
    call_void_v(env, c, m, ap, kCallStatic | kTerseVoid);
    va_end(ap);
}
void jni_CallStaticVoidMethodV(JNIEnv* env, jclass c, jmethodID m, va_list ap) {
    call_void_v(env, c, m, ap, kCallStatic | kTerseVoid);
}
void jni_CallStaticVoidMethodA(JNIEnv* env, jclass c, jmethodID m, const jvalue* a) {
    jvalue result;
    jni_invokeMethod(&result, env, c, m, vm_pushArgsFromArray, a, kCallStatic | kTerseVoid);
}

// --- objects ---------------------------------------------------------------------------------

jobject jni_AllocObject(JNIEnv* env, jclass ref) {
    ObjHandle* clazz = jni_handle(ref);
    if (class_of_handle(clazz)->access & (kAccInterface | kAccAbstract)) {
        vm_throwByClassName(env, "java/lang/InstantiationException", "%s", class_name(clazz));
        return nullptr;
    }
    if (!ready(clazz)) return nullptr;
    ObjHandle* object = gc_newObject(clazz);
    if (!object) return static_cast<jobject>(vm_throwOutOfMemoryError());
    return jni_newLocal(env, object);
}

namespace {

jobject new_object(JNIEnv* env, jclass ref, jmethodID m, ArgPusher pusher, const void* args) {
    if (m->name != ptr_word(vm_names.init)) jni_fatal(env, "a non-constructor passed to NewObject");
    if (method_class(m) != jni_handle(ref)) jni_fatal(env, "wrong method ID passed to NewObject");
    jobject object = jni_AllocObject(env, ref);
    if (!object) return nullptr;
    jvalue result;
    jni_invokeMethod(&result, env, object, m, pusher, args, kCallVirtual | kTerseVoid);
    if (vm_exceptionPending()) {
        env->DeleteLocalRef(object);
        return nullptr;
    }
    return object;
}

} // namespace

jobject jni_NewObjectV(JNIEnv* env, jclass c, jmethodID m, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    jobject r = new_object(env, c, m, vm_pushArgsFromVaList, &copy);
    va_end(copy);
    return r;
}
jobject jni_NewObject(JNIEnv* env, jclass c, jmethodID m, ...) {
    va_list ap;
    va_start(ap, m);
    jobject r = jni_NewObjectV(env, c, m, ap);
    va_end(ap);
    return r;
}
jobject jni_NewObjectA(JNIEnv* env, jclass c, jmethodID m, const jvalue* a) {
    return new_object(env, c, m, vm_pushArgsFromArray, a);
}

// --- method and field IDs --------------------------------------------------------------------

VmMethod* vm_findMethod(ObjHandle* clazz, const char* name, const char* signature,
                        bool search_superclasses) {
    for (ObjHandle* k = clazz; k; k = search_superclasses ? superclass_of(k) : nullptr)
        if (VmMethod* m = own_method(k, name, signature)) return m;
    if (!search_superclasses) return nullptr;
    VmInterfaceTable* table = interfaces_of(clazz);
    for (u32 e = 0; table && e < table->count; e++)
        if (VmMethod* m =
                own_method(word_ptr<ObjHandle>(table->entries[e].interface_class), name, signature))
            return m;
    return nullptr;
}

VmField* vm_lookupField(ObjHandle* clazz, const char* name, const char* signature,
                        bool search_interfaces) {
    for (ObjHandle* k = clazz; k; k = superclass_of(k))
        if (VmField* f = own_field(k, name, signature)) return f;
    if (!search_interfaces) return nullptr;
    VmInterfaceTable* table = interfaces_of(clazz);
    for (u32 e = 0; table && e < table->count; e++)
        if (VmField* f =
                own_field(word_ptr<ObjHandle>(table->entries[e].interface_class), name, signature))
            return f;
    return nullptr;
}

jmethodID vm_getMethodID(JNIEnv* env, jclass ref, const char* name, const char* signature,
                         bool is_static) {
    ObjHandle* clazz = jni_handle(ref);
    if (!clazz || !ready(clazz)) return nullptr;
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmMethod* m = key[0] && key[1] ? vm_findMethod(clazz, key[0], key[1], name[0] != '<') : nullptr;
    if (!m || bool(m->access & kAccStatic) != is_static) {
        vm_throwByClassName(env, "java/lang/NoSuchMethodError", "%s", name);
        return nullptr;
    }
    return m;
}

jfieldID vm_getFieldID(JNIEnv* env, jclass ref, const char* name, const char* signature,
                       bool is_static) {
    ObjHandle* clazz = jni_handle(ref);
    if (!clazz || !ready(clazz)) return nullptr;
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmField* f = key[0] && key[1] ? vm_lookupField(clazz, key[0], key[1], is_static) : nullptr;
    if (!f || bool(f->access & kAccStatic) != is_static) {
        vm_throwByClassName(env, "java/lang/NoSuchFieldError", "%s", name);
        return nullptr;
    }
    return f;
}

jmethodID jni_GetMethodID(JNIEnv* env, jclass c, const char* name, const char* signature) {
    return vm_getMethodID(env, c, name, signature, false);
}
jmethodID jni_GetStaticMethodID(JNIEnv* env, jclass c, const char* name, const char* signature) {
    return vm_getMethodID(env, c, name, signature, true);
}
jfieldID jni_GetFieldID(JNIEnv* env, jclass c, const char* name, const char* signature) {
    return vm_getFieldID(env, c, name, signature, false);
}
jfieldID jni_GetStaticFieldID(JNIEnv* env, jclass c, const char* name, const char* signature) {
    return vm_getFieldID(env, c, name, signature, true);
}
