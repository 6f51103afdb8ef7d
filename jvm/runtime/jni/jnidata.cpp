// JNI access to data: fields, strings and arrays in place (objects never move), classes and
// their relations.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/utf8.h"
#include "ruda/port/mem/heap.h"

namespace {

u32* field_word(jobject object, jfieldID f) {
    return word_ptr<u32>(jni_handle(object)->data + f->position);
}

template <typename T> T from_word(u32 w);
template <> jboolean from_word(u32 w) {
    return w != 0;
}
template <> jbyte from_word(u32 w) {
    return s8(w);
}
template <> jchar from_word(u32 w) {
    return u16(w);
}
template <> jshort from_word(u32 w) {
    return s16(w);
}
template <> jint from_word(u32 w) {
    return s32(w);
}
template <> jfloat from_word(u32 w) {
    jfloat f;
    memcpy(&f, &w, 4);
    return f;
}

template <typename T> u32 to_word(T v);
template <> u32 to_word(jboolean v) {
    return u8(v);
}
template <> u32 to_word(jbyte v) {
    return u32(s32(v));
}
template <> u32 to_word(jchar v) {
    return v;
}
template <> u32 to_word(jshort v) {
    return u32(s32(v));
}
template <> u32 to_word(jint v) {
    return u32(v);
}
template <> u32 to_word(jfloat v) {
    u32 w;
    memcpy(&w, &v, 4);
    return w;
}

template <typename T> T read_field(JNIEnv*, const u32* at) {
    if constexpr (sizeof(T) == 8) {
        T v;
        memcpy(&v, at, 8);
        return v;
    } else {
        return from_word<T>(*at);
    }
}

template <typename T> void write_field(u32* at, T v) {
    if constexpr (sizeof(T) == 8)
        memcpy(at, &v, 8);
    else
        *at = to_word<T>(v);
}

u32 count_of(const ObjHandle* string) {
    return object_data(string)[2];
}

bool region_ok(jsize start, jsize length, u32 count) {
    return start >= 0 && length >= 0 && u64(u32(start)) + u32(length) <= count;
}

u32 element_shift(const ObjHandle* array) {
    u32 type = array_type(array);
    return type == kTypeObject ? 2 : (type & 3);
}

ObjHandle* string_of(jstring s) {
    return jni_handle(s);
}

} // namespace

// --- fields ----------------------------------------------------------------------------------

#define JNI_FIELDS(Type, T)                                                                        \
    T jni_Get##Type##Field(JNIEnv* env, jobject o, jfieldID f) {                                   \
        return read_field<T>(env, field_word(o, f));                                               \
    }                                                                                              \
    void jni_Set##Type##Field(JNIEnv*, jobject o, jfieldID f, T v) {                               \
        write_field<T>(field_word(o, f), v);                                                       \
    }                                                                                              \
    T jni_GetStatic##Type##Field(JNIEnv* env, jclass, jfieldID f) {                                \
        u32* at = vm_staticFieldAddress(f);                                                        \
        return at ? read_field<T>(env, at) : T();                                                  \
    }                                                                                              \
    void jni_SetStatic##Type##Field(JNIEnv*, jclass, jfieldID f, T v) {                            \
        if (u32* at = vm_staticFieldAddress(f)) write_field<T>(at, v);                             \
    }

JNI_FIELDS(Boolean, jboolean)
JNI_FIELDS(Byte, jbyte)
JNI_FIELDS(Char, jchar)
JNI_FIELDS(Short, jshort)
JNI_FIELDS(Int, jint)
JNI_FIELDS(Long, jlong)
JNI_FIELDS(Float, jfloat)
JNI_FIELDS(Double, jdouble)
#undef JNI_FIELDS

jobject jni_GetObjectField(JNIEnv* env, jobject o, jfieldID f) {
    return jni_newLocal(env, word_ptr<ObjHandle>(*field_word(o, f)));
}
void jni_SetObjectField(JNIEnv*, jobject o, jfieldID f, jobject v) {
    *field_word(o, f) = ptr_word(jni_handle(v));
}
jobject jni_GetStaticObjectField(JNIEnv* env, jclass, jfieldID f) {
    u32* at = vm_staticFieldAddress(f);
    return at ? jni_newLocal(env, word_ptr<ObjHandle>(*at)) : nullptr;
}
void jni_SetStaticObjectField(JNIEnv*, jclass, jfieldID f, jobject v) {
    if (u32* at = vm_staticFieldAddress(f)) *at = ptr_word(jni_handle(v));
}

// --- strings ---------------------------------------------------------------------------------

jstring jni_NewString(JNIEnv* env, const jchar* chars, jsize n) {
    if (n < 0) n = 0;
    ObjHandle* string = vm_newStringFromBytes(nullptr, 0);
    if (!string) return nullptr;
    ObjHandle* array = gc_newArray(kTypeChar, u32(n));
    if (!array) return static_cast<jstring>(vm_throwOutOfMemoryError());
    if (n) memcpy(object_data(array), chars, size_t(n) * 2);
    object_data(string)[0] = ptr_word(array);
    object_data(string)[1] = 0;
    object_data(string)[2] = u32(n);
    return static_cast<jstring>(jni_newLocal(env, string));
}

jsize jni_GetStringLength(JNIEnv*, jstring s) {
    return jsize(count_of(string_of(s)));
}

const jchar* jni_GetStringChars(JNIEnv*, jstring s, jboolean* copy) {
    if (copy) *copy = JNI_FALSE;
    u32 count;
    return vm_stringChars(string_of(s), &count);
}

void jni_ReleaseStringChars(JNIEnv*, jstring, const jchar*) {}

jstring jni_NewStringUTF(JNIEnv* env, const char* utf) {
    ObjHandle* string = vm_newStringFromUtf8(utf);
    return string ? static_cast<jstring>(jni_newLocal(env, string)) : nullptr;
}

jsize jni_GetStringUTFLength(JNIEnv*, jstring s) {
    u32 count;
    const u16* chars = vm_stringChars(string_of(s), &count);
    return jsize(vm_utf8Length(chars, count) - 1);
}

const char* jni_GetStringUTFChars(JNIEnv*, jstring s, jboolean* copy) {
    u32 count;
    const u16* chars = vm_stringChars(string_of(s), &count);
    u32 size = vm_utf8Length(chars, count);
    auto* buffer = static_cast<char*>(emalloc(size));
    if (is_error_ptr(buffer)) return static_cast<const char*>(vm_throwOutOfMemoryError());
    vm_charsToUtf8(chars, count, buffer, size);
    if (copy) *copy = JNI_TRUE;
    return buffer;
}

void jni_ReleaseStringUTFChars(JNIEnv*, jstring, const char* utf) {
    if (utf) efree(const_cast<char*>(utf));
}

void jni_GetStringRegion(JNIEnv* env, jstring s, jsize start, jsize n, jchar* buf) {
    u32 count;
    const u16* chars = vm_stringChars(string_of(s), &count);
    if (!region_ok(start, n, count)) {
        vm_throwByClassName(env, "java/lang/StringIndexOutOfBoundsException", nullptr);
        return;
    }
    if (n) memcpy(buf, chars + start, size_t(n) * 2);
}

void jni_GetStringUTFRegion(JNIEnv* env, jstring s, jsize start, jsize n, char* buf) {
    u32 count;
    const u16* chars = vm_stringChars(string_of(s), &count);
    if (!region_ok(start, n, count)) {
        vm_throwByClassName(env, "java/lang/StringIndexOutOfBoundsException", nullptr);
        return;
    }
    vm_charsToUtf8(chars + start, u32(n), buf, vm_utf8Length(chars + start, u32(n)));
}

const jchar* jni_GetStringCritical(JNIEnv* env, jstring s, jboolean* copy) {
    return jni_GetStringChars(env, s, copy);
}

void jni_ReleaseStringCritical(JNIEnv*, jstring, const jchar*) {}

// --- arrays ----------------------------------------------------------------------------------

jsize jni_GetArrayLength(JNIEnv*, jarray a) {
    return jsize(handle_array_length(jni_handle(a)));
}

jobjectArray jni_NewObjectArray(JNIEnv* env, jsize n, jclass element, jobject initial) {
    ObjHandle* element_class = jni_handle(element);
    ObjHandle* value = jni_handle(initial);
    if (value && !vm_isInstanceOf(value, element_class)) {
        vm_throwArrayStoreException();
        return nullptr;
    }
    ObjHandle* array = gc_newObjectArray(element_class, n);
    if (!array) return static_cast<jobjectArray>(vm_throwOutOfMemoryError());
    for (jsize i = 0; i < n; i++)
        object_data(array)[i] = ptr_word(value);
    return static_cast<jobjectArray>(jni_newLocal(env, array));
}

jobject jni_GetObjectArrayElement(JNIEnv* env, jobjectArray a, jsize i) {
    ObjHandle* array = jni_handle(a);
    if (i < 0 || u32(i) >= handle_array_length(array)) {
        vm_throwArrayIndexOutOfBoundsAt(i);
        return nullptr;
    }
    return jni_newLocal(env, word_ptr<ObjHandle>(object_data(array)[i]));
}

void jni_SetObjectArrayElement(JNIEnv*, jobjectArray a, jsize i, jobject v) {
    ObjHandle* array = jni_handle(a);
    ObjHandle* value = jni_handle(v);
    if (i < 0 || u32(i) >= handle_array_length(array)) {
        vm_throwArrayIndexOutOfBoundsAt(i);
        return;
    }
    if (value && !vm_isInstanceOf(value, array_element_class(array))) {
        vm_throwArrayStoreException();
        return;
    }
    object_data(array)[i] = ptr_word(value);
}

namespace {

jarray new_array(JNIEnv* env, u32 type, jsize n) {
    ObjHandle* array = n >= 0 ? gc_newArray(type, u32(n)) : nullptr;
    if (!array) return static_cast<jarray>(vm_throwOutOfMemoryError());
    return static_cast<jarray>(jni_newLocal(env, array));
}

} // namespace

#define JNI_NEW_ARRAY(Type, A, code)                                                               \
    A jni_New##Type##Array(JNIEnv* env, jsize n) {                                                 \
        return static_cast<A>(new_array(env, code, n));                                            \
    }
JNI_NEW_ARRAY(Boolean, jbooleanArray, kTypeBoolean)
JNI_NEW_ARRAY(Byte, jbyteArray, kTypeByte)
JNI_NEW_ARRAY(Char, jcharArray, kTypeChar)
JNI_NEW_ARRAY(Short, jshortArray, kTypeShort)
JNI_NEW_ARRAY(Int, jintArray, kTypeInt)
JNI_NEW_ARRAY(Long, jlongArray, kTypeLong)
JNI_NEW_ARRAY(Float, jfloatArray, kTypeFloat)
JNI_NEW_ARRAY(Double, jdoubleArray, kTypeDouble)
#undef JNI_NEW_ARRAY

void* jni_GetArrayElements(JNIEnv*, jarray a, jboolean* copy) {
    if (copy) *copy = JNI_FALSE;
    return object_data(jni_handle(a));
}

void jni_ReleaseArrayElements(JNIEnv*, jarray, void*, jint) {}

void jni_GetArrayRegion(JNIEnv* env, jarray a, jsize start, jsize n, void* buf) {
    ObjHandle* array = jni_handle(a);
    if (!region_ok(start, n, handle_array_length(array))) {
        vm_throwByClassName(env, "java/lang/ArrayIndexOutOfBoundsException", nullptr);
        return;
    }
    u32 shift = element_shift(array);
    if (n) memcpy(buf, object_data<u8>(array) + (u32(start) << shift), u32(n) << shift);
}

void jni_SetArrayRegion(JNIEnv* env, jarray a, jsize start, jsize n, const void* buf) {
    ObjHandle* array = jni_handle(a);
    if (!region_ok(start, n, handle_array_length(array))) {
        vm_throwByClassName(env, "java/lang/ArrayIndexOutOfBoundsException", nullptr);
        return;
    }
    u32 shift = element_shift(array);
    if (n) memcpy(object_data<u8>(array) + (u32(start) << shift), buf, u32(n) << shift);
}

void* jni_GetPrimitiveArrayCritical(JNIEnv* env, jarray a, jboolean* copy) {
    return jni_GetArrayElements(env, a, copy);
}

void jni_ReleasePrimitiveArrayCritical(JNIEnv*, jarray, void*, jint) {}

// --- classes ---------------------------------------------------------------------------------

jclass jni_GetObjectClass(JNIEnv* env, jobject o) {
    ObjHandle* clazz = getClass(jni_handle(o));
    return clazz ? static_cast<jclass>(jni_newLocal(env, clazz)) : nullptr;
}

jboolean jni_IsInstanceOf(JNIEnv*, jobject o, jclass c) {
    ObjHandle* object = jni_handle(o);
    return !object || vm_isInstanceOf(object, jni_handle(c));
}

jclass jni_GetSuperclass(JNIEnv* env, jclass c) {
    VmClass* k = class_of_handle(jni_handle(c));
    if ((k->access & kAccInterface) || (k->state & kClassPrimitive)) return nullptr;
    return static_cast<jclass>(jni_newLocal(env, word_ptr<ObjHandle>(k->superclass)));
}

jboolean jni_IsAssignableFrom(JNIEnv*, jclass from, jclass to) {
    return vm_isAssignable(jni_handle(from), jni_handle(to));
}
