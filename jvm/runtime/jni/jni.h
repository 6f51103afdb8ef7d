// The JNI 1.2 interface of the virtual machine. A JNIEnv is the calling thread's ExecEnv: its
// first word points to the current function table of 229 word slots (0-3 reserved). References
// are addresses of words that hold object handles (slots of a native frame, or of the global
// area); method and field IDs are the VM's method and field blocks. Natives call the table
// through the member functions of JNIEnv, so that a replaced table (the debugger's) is used.
#pragma once

#include <cstdarg>

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/vmclass.h"

using jint = s32;
using jlong = s64;
using jbyte = s8;
using jboolean = u8;
using jchar = u16;
using jshort = s16;
using jfloat = float;
using jdouble = double;
using jsize = jint;

class _jobject {};
class _jclass : public _jobject {};
class _jthrowable : public _jobject {};
class _jstring : public _jobject {};
class _jarray : public _jobject {};
class _jobjectArray : public _jarray {};
class _jbooleanArray : public _jarray {};
class _jbyteArray : public _jarray {};
class _jcharArray : public _jarray {};
class _jshortArray : public _jarray {};
class _jintArray : public _jarray {};
class _jlongArray : public _jarray {};
class _jfloatArray : public _jarray {};
class _jdoubleArray : public _jarray {};
using jobject = _jobject*;
using jclass = _jclass*;
using jthrowable = _jthrowable*;
using jstring = _jstring*;
using jarray = _jarray*;
using jobjectArray = _jobjectArray*;
using jbooleanArray = _jbooleanArray*;
using jbyteArray = _jbyteArray*;
using jcharArray = _jcharArray*;
using jshortArray = _jshortArray*;
using jintArray = _jintArray*;
using jlongArray = _jlongArray*;
using jfloatArray = _jfloatArray*;
using jdoubleArray = _jdoubleArray*;
using jweak = jobject;
using jmethodID = VmMethod*;
using jfieldID = VmField*;

union jvalue {
    jboolean z;
    jbyte b;
    jchar c;
    jshort s;
    jint i;
    jlong j;
    jfloat f;
    jdouble d;
    jobject l;
};
static_assert(sizeof(jvalue) == 8);

struct JNINativeMethod {
    char* name;
    char* signature;
    void* fnPtr;
};

constexpr jint JNI_OK = 0;
constexpr jint JNI_ERR = -1;
constexpr jint JNI_EDETACHED = -2;
constexpr jint JNI_EVERSION = -3;
constexpr jint JNI_ENOMEM = -4;
constexpr jint JNI_EEXIST = -5;
constexpr jint JNI_EINVAL = -6;
constexpr jboolean JNI_FALSE = 0;
constexpr jboolean JNI_TRUE = 1;
constexpr jint JNI_COMMIT = 1;
constexpr jint JNI_ABORT = 2;
constexpr jint JNI_VERSION_1_1 = 0x00010001;
constexpr jint JNI_VERSION_1_2 = 0x00010002;

// Slots of the function table.
namespace jni_slot {
enum : u32 {
    GetVersion = 4,
    DefineClass,
    FindClass,
    FromReflectedMethod,
    FromReflectedField,
    ToReflectedMethod,
    GetSuperclass,
    IsAssignableFrom,
    ToReflectedField,
    Throw,
    ThrowNew,
    ExceptionOccurred,
    ExceptionDescribe,
    ExceptionClear,
    FatalError,
    PushLocalFrame,
    PopLocalFrame,
    NewGlobalRef,
    DeleteGlobalRef,
    DeleteLocalRef,
    IsSameObject,
    NewLocalRef,
    EnsureLocalCapacity,
    AllocObject,
    NewObject,
    NewObjectV,
    NewObjectA,
    GetObjectClass,
    IsInstanceOf,
    GetMethodID,
    CallMethods = 34,           // 10 types x {plain, V, A}: Object ... Void
    CallNonvirtualMethods = 64, // the same
    GetFieldID = 94,
    GetFields = 95, // 9 types: Object ... Double
    SetFields = 104,
    GetStaticMethodID = 113,
    CallStaticMethods = 114,
    GetStaticFieldID = 144,
    GetStaticFields = 145,
    SetStaticFields = 154,
    NewString = 163,
    GetStringLength,
    GetStringChars,
    ReleaseStringChars,
    NewStringUTF,
    GetStringUTFLength,
    GetStringUTFChars,
    ReleaseStringUTFChars,
    GetArrayLength,
    NewObjectArray,
    GetObjectArrayElement,
    SetObjectArrayElement,
    NewArrays = 175,            // 8 types: Boolean ... Double
    GetArrayElements = 183,     // 8 slots, one function
    ReleaseArrayElements = 191, // 8 slots, one function
    GetArrayRegions = 199,      // 8 slots, one function
    SetArrayRegions = 207,      // 8 slots, one function
    RegisterNatives = 215,
    UnregisterNatives,
    MonitorEnter,
    MonitorExit,
    GetJavaVM,
    GetStringRegion,
    GetStringUTFRegion,
    GetPrimitiveArrayCritical,
    ReleasePrimitiveArrayCritical,
    GetStringCritical,
    ReleaseStringCritical,
    NewWeakGlobalRef,
    DeleteWeakGlobalRef,
    ExceptionCheck,
    Count = 229,
};
// Index of a type in the typed families: the call families count Object (0) to Void (9), the
// field families Object to Double, the array families Boolean (slot offset 0) to Double.
constexpr u32 TObject = 0, TBoolean = 1, TByte = 2, TChar = 3, TShort = 4, TInt = 5, TLong = 6,
              TFloat = 7, TDouble = 8, TVoid = 9;
} // namespace jni_slot

struct JavaVM_;
using JavaVM = JavaVM_;

struct JNIEnv_;
using JNIEnv = JNIEnv_;

// The table entry of a slot as a function of type F.
template <typename F> inline F* jni_entry(const JNIEnv* env, u32 slot);

#define JNI_F(slot, R, ...) jni_entry<R(JNIEnv*, ##__VA_ARGS__)>(this, slot)

// Typed families of the table, one member each per type.
#define JNI_CALL_FAMILY(Type, R, index)                                                            \
    R Call##Type##Method(jobject o, jmethodID m, ...) {                                            \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = Call##Type##MethodV(o, m, ap);                                                       \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R Call##Type##MethodV(jobject o, jmethodID m, va_list ap) {                                    \
        return JNI_F(jni_slot::CallMethods + 3 * index + 1, R, jobject, jmethodID,                 \
                     va_list)(this, o, m, ap);                                                     \
    }                                                                                              \
    R Call##Type##MethodA(jobject o, jmethodID m, const jvalue* a) {                               \
        return JNI_F(jni_slot::CallMethods + 3 * index + 2, R, jobject, jmethodID,                 \
                     const jvalue*)(this, o, m, a);                                                \
    }                                                                                              \
    R CallNonvirtual##Type##Method(jobject o, jclass c, jmethodID m, ...) {                        \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = CallNonvirtual##Type##MethodV(o, c, m, ap);                                          \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R CallNonvirtual##Type##MethodV(jobject o, jclass c, jmethodID m, va_list ap) {                \
        return JNI_F(jni_slot::CallNonvirtualMethods + 3 * index + 1, R, jobject, jclass,          \
                     jmethodID, va_list)(this, o, c, m, ap);                                       \
    }                                                                                              \
    R CallNonvirtual##Type##MethodA(jobject o, jclass c, jmethodID m, const jvalue* a) {           \
        return JNI_F(jni_slot::CallNonvirtualMethods + 3 * index + 2, R, jobject, jclass,          \
                     jmethodID, const jvalue*)(this, o, c, m, a);                                  \
    }                                                                                              \
    R CallStatic##Type##Method(jclass c, jmethodID m, ...) {                                       \
        va_list ap;                                                                                \
        va_start(ap, m);                                                                           \
        R r = CallStatic##Type##MethodV(c, m, ap);                                                 \
        va_end(ap);                                                                                \
        return r;                                                                                  \
    }                                                                                              \
    R CallStatic##Type##MethodV(jclass c, jmethodID m, va_list ap) {                               \
        return JNI_F(jni_slot::CallStaticMethods + 3 * index + 1, R, jclass, jmethodID,            \
                     va_list)(this, c, m, ap);                                                     \
    }                                                                                              \
    R CallStatic##Type##MethodA(jclass c, jmethodID m, const jvalue* a) {                          \
        return JNI_F(jni_slot::CallStaticMethods + 3 * index + 2, R, jclass, jmethodID,            \
                     const jvalue*)(this, c, m, a);                                                \
    }

#define JNI_FIELD_FAMILY(Type, T, index)                                                           \
    T Get##Type##Field(jobject o, jfieldID f) {                                                    \
        return JNI_F(jni_slot::GetFields + index, T, jobject, jfieldID)(this, o, f);               \
    }                                                                                              \
    void Set##Type##Field(jobject o, jfieldID f, T v) {                                            \
        JNI_F(jni_slot::SetFields + index, void, jobject, jfieldID, T)(this, o, f, v);             \
    }                                                                                              \
    T GetStatic##Type##Field(jclass c, jfieldID f) {                                               \
        return JNI_F(jni_slot::GetStaticFields + index, T, jclass, jfieldID)(this, c, f);          \
    }                                                                                              \
    void SetStatic##Type##Field(jclass c, jfieldID f, T v) {                                       \
        JNI_F(jni_slot::SetStaticFields + index, void, jclass, jfieldID, T)(this, c, f, v);        \
    }

#define JNI_ARRAY_FAMILY(Type, T, A, index)                                                        \
    A New##Type##Array(jsize n) {                                                                  \
        return JNI_F(jni_slot::NewArrays + index - 1, A, jsize)(this, n);                          \
    }                                                                                              \
    T* Get##Type##ArrayElements(A a, jboolean* copy) {                                             \
        return static_cast<T*>(JNI_F(jni_slot::GetArrayElements + index - 1, void*, jarray,        \
                                     jboolean*)(this, a, copy));                                   \
    }                                                                                              \
    void Release##Type##ArrayElements(A a, T* e, jint mode) {                                      \
        JNI_F(jni_slot::ReleaseArrayElements + index - 1, void, jarray, void*, jint)               \
        (this, a, e, mode);                                                                        \
    }                                                                                              \
    void Get##Type##ArrayRegion(A a, jsize start, jsize n, T* buf) {                               \
        JNI_F(jni_slot::GetArrayRegions + index - 1, void, jarray, jsize, jsize, void*)            \
        (this, a, start, n, buf);                                                                  \
    }                                                                                              \
    void Set##Type##ArrayRegion(A a, jsize start, jsize n, const T* buf) {                         \
        JNI_F(jni_slot::SetArrayRegions + index - 1, void, jarray, jsize, jsize, const void*)      \
        (this, a, start, n, buf);                                                                  \
    }

struct JNIEnv_ : ExecEnv {
    jint GetVersion() { return JNI_F(jni_slot::GetVersion, jint)(this); }
    jclass DefineClass(const char* name, jobject loader, const jbyte* bytes, jsize length) {
        return JNI_F(jni_slot::DefineClass, jclass, const char*, jobject, const jbyte*,
                     jsize)(this, name, loader, bytes, length);
    }
    jclass FindClass(const char* name) {
        return JNI_F(jni_slot::FindClass, jclass, const char*)(this, name);
    }
    jmethodID FromReflectedMethod(jobject method) {
        return JNI_F(jni_slot::FromReflectedMethod, jmethodID, jobject)(this, method);
    }
    jfieldID FromReflectedField(jobject field) {
        return JNI_F(jni_slot::FromReflectedField, jfieldID, jobject)(this, field);
    }
    jobject ToReflectedMethod(jclass c, jmethodID m, jboolean is_static) {
        return JNI_F(jni_slot::ToReflectedMethod, jobject, jclass, jmethodID, jboolean)(this, c, m,
                                                                                        is_static);
    }
    jclass GetSuperclass(jclass c) {
        return JNI_F(jni_slot::GetSuperclass, jclass, jclass)(this, c);
    }
    jboolean IsAssignableFrom(jclass from, jclass to) {
        return JNI_F(jni_slot::IsAssignableFrom, jboolean, jclass, jclass)(this, from, to);
    }
    jobject ToReflectedField(jclass c, jfieldID f, jboolean is_static) {
        return JNI_F(jni_slot::ToReflectedField, jobject, jclass, jfieldID, jboolean)(this, c, f,
                                                                                      is_static);
    }
    jint Throw(jthrowable t) { return JNI_F(jni_slot::Throw, jint, jthrowable)(this, t); }
    jint ThrowNew(jclass c, const char* message) {
        return JNI_F(jni_slot::ThrowNew, jint, jclass, const char*)(this, c, message);
    }
    jthrowable ExceptionOccurred() { return JNI_F(jni_slot::ExceptionOccurred, jthrowable)(this); }
    void ExceptionDescribe() { JNI_F(jni_slot::ExceptionDescribe, void)(this); }
    void ExceptionClear() { JNI_F(jni_slot::ExceptionClear, void)(this); }
    void FatalError(const char* message) {
        JNI_F(jni_slot::FatalError, void, const char*)(this, message);
    }
    jint PushLocalFrame(jint capacity) {
        return JNI_F(jni_slot::PushLocalFrame, jint, jint)(this, capacity);
    }
    jobject PopLocalFrame(jobject result) {
        return JNI_F(jni_slot::PopLocalFrame, jobject, jobject)(this, result);
    }
    jobject NewGlobalRef(jobject o) {
        return JNI_F(jni_slot::NewGlobalRef, jobject, jobject)(this, o);
    }
    void DeleteGlobalRef(jobject o) { JNI_F(jni_slot::DeleteGlobalRef, void, jobject)(this, o); }
    void DeleteLocalRef(jobject o) { JNI_F(jni_slot::DeleteLocalRef, void, jobject)(this, o); }
    jboolean IsSameObject(jobject a, jobject b) {
        return JNI_F(jni_slot::IsSameObject, jboolean, jobject, jobject)(this, a, b);
    }
    jobject NewLocalRef(jobject o) {
        return JNI_F(jni_slot::NewLocalRef, jobject, jobject)(this, o);
    }
    jint EnsureLocalCapacity(jint n) {
        return JNI_F(jni_slot::EnsureLocalCapacity, jint, jint)(this, n);
    }
    jobject AllocObject(jclass c) { return JNI_F(jni_slot::AllocObject, jobject, jclass)(this, c); }
    jobject NewObject(jclass c, jmethodID m, ...) {
        va_list ap;
        va_start(ap, m);
        jobject r = NewObjectV(c, m, ap);
        va_end(ap);
        return r;
    }
    jobject NewObjectV(jclass c, jmethodID m, va_list ap) {
        return JNI_F(jni_slot::NewObjectV, jobject, jclass, jmethodID, va_list)(this, c, m, ap);
    }
    jobject NewObjectA(jclass c, jmethodID m, const jvalue* a) {
        return JNI_F(jni_slot::NewObjectA, jobject, jclass, jmethodID, const jvalue*)(this, c, m,
                                                                                      a);
    }
    jclass GetObjectClass(jobject o) {
        return JNI_F(jni_slot::GetObjectClass, jclass, jobject)(this, o);
    }
    jboolean IsInstanceOf(jobject o, jclass c) {
        return JNI_F(jni_slot::IsInstanceOf, jboolean, jobject, jclass)(this, o, c);
    }
    jmethodID GetMethodID(jclass c, const char* name, const char* signature) {
        return JNI_F(jni_slot::GetMethodID, jmethodID, jclass, const char*,
                     const char*)(this, c, name, signature);
    }
    jmethodID GetStaticMethodID(jclass c, const char* name, const char* signature) {
        return JNI_F(jni_slot::GetStaticMethodID, jmethodID, jclass, const char*,
                     const char*)(this, c, name, signature);
    }
    jfieldID GetFieldID(jclass c, const char* name, const char* signature) {
        return JNI_F(jni_slot::GetFieldID, jfieldID, jclass, const char*,
                     const char*)(this, c, name, signature);
    }
    jfieldID GetStaticFieldID(jclass c, const char* name, const char* signature) {
        return JNI_F(jni_slot::GetStaticFieldID, jfieldID, jclass, const char*,
                     const char*)(this, c, name, signature);
    }

    JNI_CALL_FAMILY(Object, jobject, jni_slot::TObject)
    JNI_CALL_FAMILY(Boolean, jboolean, jni_slot::TBoolean)
    JNI_CALL_FAMILY(Byte, jbyte, jni_slot::TByte)
    JNI_CALL_FAMILY(Char, jchar, jni_slot::TChar)
    JNI_CALL_FAMILY(Short, jshort, jni_slot::TShort)
    JNI_CALL_FAMILY(Int, jint, jni_slot::TInt)
    JNI_CALL_FAMILY(Long, jlong, jni_slot::TLong)
    JNI_CALL_FAMILY(Float, jfloat, jni_slot::TFloat)
    JNI_CALL_FAMILY(Double, jdouble, jni_slot::TDouble)

    void CallVoidMethod(jobject o, jmethodID m, ...) {
        va_list ap;
        va_start(ap, m);
        CallVoidMethodV(o, m, ap);
        va_end(ap);
    }
    void CallVoidMethodV(jobject o, jmethodID m, va_list ap) {
        JNI_F(jni_slot::CallMethods + 28, void, jobject, jmethodID, va_list)(this, o, m, ap);
    }
    void CallVoidMethodA(jobject o, jmethodID m, const jvalue* a) {
        JNI_F(jni_slot::CallMethods + 29, void, jobject, jmethodID, const jvalue*)(this, o, m, a);
    }
    void CallNonvirtualVoidMethod(jobject o, jclass c, jmethodID m, ...) {
        va_list ap;
        va_start(ap, m);
        CallNonvirtualVoidMethodV(o, c, m, ap);
        va_end(ap);
    }
    void CallNonvirtualVoidMethodV(jobject o, jclass c, jmethodID m, va_list ap) {
        JNI_F(jni_slot::CallNonvirtualMethods + 28, void, jobject, jclass, jmethodID, va_list)
        (this, o, c, m, ap);
    }
    void CallNonvirtualVoidMethodA(jobject o, jclass c, jmethodID m, const jvalue* a) {
        JNI_F(jni_slot::CallNonvirtualMethods + 29, void, jobject, jclass, jmethodID, const jvalue*)
        (this, o, c, m, a);
    }
    void CallStaticVoidMethod(jclass c, jmethodID m, ...) {
        va_list ap;
        va_start(ap, m);
        CallStaticVoidMethodV(c, m, ap);
        va_end(ap);
    }
    void CallStaticVoidMethodV(jclass c, jmethodID m, va_list ap) {
        JNI_F(jni_slot::CallStaticMethods + 28, void, jclass, jmethodID, va_list)(this, c, m, ap);
    }
    void CallStaticVoidMethodA(jclass c, jmethodID m, const jvalue* a) {
        JNI_F(jni_slot::CallStaticMethods + 29, void, jclass, jmethodID, const jvalue*)
        (this, c, m, a);
    }

    JNI_FIELD_FAMILY(Object, jobject, jni_slot::TObject)
    JNI_FIELD_FAMILY(Boolean, jboolean, jni_slot::TBoolean)
    JNI_FIELD_FAMILY(Byte, jbyte, jni_slot::TByte)
    JNI_FIELD_FAMILY(Char, jchar, jni_slot::TChar)
    JNI_FIELD_FAMILY(Short, jshort, jni_slot::TShort)
    JNI_FIELD_FAMILY(Int, jint, jni_slot::TInt)
    JNI_FIELD_FAMILY(Long, jlong, jni_slot::TLong)
    JNI_FIELD_FAMILY(Float, jfloat, jni_slot::TFloat)
    JNI_FIELD_FAMILY(Double, jdouble, jni_slot::TDouble)

    jstring NewString(const jchar* chars, jsize n) {
        return JNI_F(jni_slot::NewString, jstring, const jchar*, jsize)(this, chars, n);
    }
    jsize GetStringLength(jstring s) {
        return JNI_F(jni_slot::GetStringLength, jsize, jstring)(this, s);
    }
    const jchar* GetStringChars(jstring s, jboolean* copy) {
        return JNI_F(jni_slot::GetStringChars, const jchar*, jstring, jboolean*)(this, s, copy);
    }
    void ReleaseStringChars(jstring s, const jchar* chars) {
        JNI_F(jni_slot::ReleaseStringChars, void, jstring, const jchar*)(this, s, chars);
    }
    jstring NewStringUTF(const char* utf) {
        return JNI_F(jni_slot::NewStringUTF, jstring, const char*)(this, utf);
    }
    jsize GetStringUTFLength(jstring s) {
        return JNI_F(jni_slot::GetStringUTFLength, jsize, jstring)(this, s);
    }
    const char* GetStringUTFChars(jstring s, jboolean* copy) {
        return JNI_F(jni_slot::GetStringUTFChars, const char*, jstring, jboolean*)(this, s, copy);
    }
    void ReleaseStringUTFChars(jstring s, const char* utf) {
        JNI_F(jni_slot::ReleaseStringUTFChars, void, jstring, const char*)(this, s, utf);
    }
    jsize GetArrayLength(jarray a) {
        return JNI_F(jni_slot::GetArrayLength, jsize, jarray)(this, a);
    }
    jobjectArray NewObjectArray(jsize n, jclass element, jobject initial) {
        return JNI_F(jni_slot::NewObjectArray, jobjectArray, jsize, jclass,
                     jobject)(this, n, element, initial);
    }
    jobject GetObjectArrayElement(jobjectArray a, jsize i) {
        return JNI_F(jni_slot::GetObjectArrayElement, jobject, jobjectArray, jsize)(this, a, i);
    }
    void SetObjectArrayElement(jobjectArray a, jsize i, jobject v) {
        JNI_F(jni_slot::SetObjectArrayElement, void, jobjectArray, jsize, jobject)(this, a, i, v);
    }

    JNI_ARRAY_FAMILY(Boolean, jboolean, jbooleanArray, jni_slot::TBoolean)
    JNI_ARRAY_FAMILY(Byte, jbyte, jbyteArray, jni_slot::TByte)
    JNI_ARRAY_FAMILY(Char, jchar, jcharArray, jni_slot::TChar)
    JNI_ARRAY_FAMILY(Short, jshort, jshortArray, jni_slot::TShort)
    JNI_ARRAY_FAMILY(Int, jint, jintArray, jni_slot::TInt)
    JNI_ARRAY_FAMILY(Long, jlong, jlongArray, jni_slot::TLong)
    JNI_ARRAY_FAMILY(Float, jfloat, jfloatArray, jni_slot::TFloat)
    JNI_ARRAY_FAMILY(Double, jdouble, jdoubleArray, jni_slot::TDouble)

    jint RegisterNatives(jclass c, const JNINativeMethod* methods, jint n) {
        return JNI_F(jni_slot::RegisterNatives, jint, jclass, const JNINativeMethod*,
                     jint)(this, c, methods, n);
    }
    jint UnregisterNatives(jclass c) {
        return JNI_F(jni_slot::UnregisterNatives, jint, jclass)(this, c);
    }
    jint MonitorEnter(jobject o) { return JNI_F(jni_slot::MonitorEnter, jint, jobject)(this, o); }
    jint MonitorExit(jobject o) { return JNI_F(jni_slot::MonitorExit, jint, jobject)(this, o); }
    jint GetJavaVM(JavaVM** vm) { return JNI_F(jni_slot::GetJavaVM, jint, JavaVM**)(this, vm); }
    void GetStringRegion(jstring s, jsize start, jsize n, jchar* buf) {
        JNI_F(jni_slot::GetStringRegion, void, jstring, jsize, jsize, jchar*)
        (this, s, start, n, buf);
    }
    void GetStringUTFRegion(jstring s, jsize start, jsize n, char* buf) {
        JNI_F(jni_slot::GetStringUTFRegion, void, jstring, jsize, jsize, char*)
        (this, s, start, n, buf);
    }
    void* GetPrimitiveArrayCritical(jarray a, jboolean* copy) {
        return JNI_F(jni_slot::GetPrimitiveArrayCritical, void*, jarray, jboolean*)(this, a, copy);
    }
    void ReleasePrimitiveArrayCritical(jarray a, void* elements, jint mode) {
        JNI_F(jni_slot::ReleasePrimitiveArrayCritical, void, jarray, void*, jint)
        (this, a, elements, mode);
    }
    const jchar* GetStringCritical(jstring s, jboolean* copy) {
        return JNI_F(jni_slot::GetStringCritical, const jchar*, jstring, jboolean*)(this, s, copy);
    }
    void ReleaseStringCritical(jstring s, const jchar* chars) {
        JNI_F(jni_slot::ReleaseStringCritical, void, jstring, const jchar*)(this, s, chars);
    }
    jweak NewWeakGlobalRef(jobject o) {
        return JNI_F(jni_slot::NewWeakGlobalRef, jweak, jobject)(this, o);
    }
    void DeleteWeakGlobalRef(jweak o) {
        JNI_F(jni_slot::DeleteWeakGlobalRef, void, jweak)(this, o);
    }
    jboolean ExceptionCheck() { return JNI_F(jni_slot::ExceptionCheck, jboolean)(this); }
};
static_assert(sizeof(JNIEnv_) == sizeof(ExecEnv));

#undef JNI_CALL_FAMILY
#undef JNI_FIELD_FAMILY
#undef JNI_ARRAY_FAMILY
#undef JNI_F

template <typename F> inline F* jni_entry(const JNIEnv* env, u32 slot) {
    return word_fn<F>(word_ptr<const u32>(env->jni_functions)[slot]);
}

// The invocation interface: 7 word slots, 0-2 reserved.
namespace jni_invoke_slot {
enum : u32 { DestroyJavaVM = 3, AttachCurrentThread, DetachCurrentThread, GetEnv, Count };
}

struct JavaVM_ {
    u32 functions;

    jint DestroyJavaVM() { return entry<jint(JavaVM*)>(jni_invoke_slot::DestroyJavaVM)(this); }
    jint AttachCurrentThread(void** penv, void* args) {
        return entry<jint(JavaVM*, void**, void*)>(jni_invoke_slot::AttachCurrentThread)(this, penv,
                                                                                         args);
    }
    jint DetachCurrentThread() {
        return entry<jint(JavaVM*)>(jni_invoke_slot::DetachCurrentThread)(this);
    }
    jint GetEnv(void** penv, jint version) {
        return entry<jint(JavaVM*, void**, jint)>(jni_invoke_slot::GetEnv)(this, penv, version);
    }

  private:
    template <typename F> F* entry(u32 slot) const {
        return word_fn<F>(word_ptr<const u32>(functions)[slot]);
    }
};

inline JNIEnv* jni_env(ExecEnv* env) {
    return static_cast<JNIEnv*>(env);
}

// The handle behind a reference (null for null).
inline ObjHandle* jni_handle(jobject ref) {
    return ref ? word_ptr<ObjHandle>(*reinterpret_cast<const u32*>(ref)) : nullptr;
}
template <typename T = jobject> inline T jni_ref(u32* slot) {
    return reinterpret_cast<T>(slot);
}
