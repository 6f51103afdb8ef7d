// The JNI function table and the few functions that only it holds: the version, class lookup
// and definition, reflection conversions and the JavaVM record.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jni/reflection.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"

// Declared by the families of the other JNI files.
#define JNI_DECLARE_CALLS(Type, R)                                                                 \
    R jni_Call##Type##Method(JNIEnv*, jobject, jmethodID, ...);                                    \
    R jni_Call##Type##MethodV(JNIEnv*, jobject, jmethodID, va_list);                               \
    R jni_Call##Type##MethodA(JNIEnv*, jobject, jmethodID, const jvalue*);                         \
    R jni_CallNonvirtual##Type##Method(JNIEnv*, jobject, jclass, jmethodID, ...);                  \
    R jni_CallNonvirtual##Type##MethodV(JNIEnv*, jobject, jclass, jmethodID, va_list);             \
    R jni_CallNonvirtual##Type##MethodA(JNIEnv*, jobject, jclass, jmethodID, const jvalue*);       \
    R jni_CallStatic##Type##Method(JNIEnv*, jclass, jmethodID, ...);                               \
    R jni_CallStatic##Type##MethodV(JNIEnv*, jclass, jmethodID, va_list);                          \
    R jni_CallStatic##Type##MethodA(JNIEnv*, jclass, jmethodID, const jvalue*);
#define JNI_DECLARE_FIELDS(Type, T)                                                                \
    T jni_Get##Type##Field(JNIEnv*, jobject, jfieldID);                                            \
    void jni_Set##Type##Field(JNIEnv*, jobject, jfieldID, T);                                      \
    T jni_GetStatic##Type##Field(JNIEnv*, jclass, jfieldID);                                       \
    void jni_SetStatic##Type##Field(JNIEnv*, jclass, jfieldID, T);
#define JNI_DECLARE_ARRAY(Type, A) A jni_New##Type##Array(JNIEnv*, jsize);

JNI_DECLARE_CALLS(Object, jobject)
JNI_DECLARE_CALLS(Boolean, jboolean)
JNI_DECLARE_CALLS(Byte, jbyte)
JNI_DECLARE_CALLS(Char, jchar)
JNI_DECLARE_CALLS(Short, jshort)
JNI_DECLARE_CALLS(Int, jint)
JNI_DECLARE_CALLS(Long, jlong)
JNI_DECLARE_CALLS(Float, jfloat)
JNI_DECLARE_CALLS(Double, jdouble)
JNI_DECLARE_CALLS(Void, void)
JNI_DECLARE_FIELDS(Object, jobject)
JNI_DECLARE_FIELDS(Boolean, jboolean)
JNI_DECLARE_FIELDS(Byte, jbyte)
JNI_DECLARE_FIELDS(Char, jchar)
JNI_DECLARE_FIELDS(Short, jshort)
JNI_DECLARE_FIELDS(Int, jint)
JNI_DECLARE_FIELDS(Long, jlong)
JNI_DECLARE_FIELDS(Float, jfloat)
JNI_DECLARE_FIELDS(Double, jdouble)
JNI_DECLARE_ARRAY(Boolean, jbooleanArray)
JNI_DECLARE_ARRAY(Byte, jbyteArray)
JNI_DECLARE_ARRAY(Char, jcharArray)
JNI_DECLARE_ARRAY(Short, jshortArray)
JNI_DECLARE_ARRAY(Int, jintArray)
JNI_DECLARE_ARRAY(Long, jlongArray)
JNI_DECLARE_ARRAY(Float, jfloatArray)
JNI_DECLARE_ARRAY(Double, jdoubleArray)

jint jni_PushLocalFrame(JNIEnv*, jint);
jobject jni_PopLocalFrame(JNIEnv*, jobject);
jobject jni_NewGlobalRef(JNIEnv*, jobject);
void jni_DeleteGlobalRef(JNIEnv*, jobject);
void jni_DeleteLocalRef(JNIEnv*, jobject);
jboolean jni_IsSameObject(JNIEnv*, jobject, jobject);
jobject jni_NewLocalRef(JNIEnv*, jobject);
jint jni_EnsureLocalCapacity(JNIEnv*, jint);
jint jni_Throw(JNIEnv*, jthrowable);
jint jni_ThrowNew(JNIEnv*, jclass, const char*);
jthrowable jni_ExceptionOccurred(JNIEnv*);
void jni_ExceptionDescribe(JNIEnv*);
void jni_ExceptionClear(JNIEnv*);
jboolean jni_ExceptionCheck(JNIEnv*);
void jni_FatalError(JNIEnv*, const char*);
jint jni_MonitorEnter(JNIEnv*, jobject);
jint jni_MonitorExit(JNIEnv*, jobject);
jint jni_RegisterNatives(JNIEnv*, jclass, const JNINativeMethod*, jint);
jint jni_UnregisterNatives(JNIEnv*, jclass);
jweak jni_NewWeakGlobalRef(JNIEnv*, jobject);
void jni_DeleteWeakGlobalRef(JNIEnv*, jweak);
jobject jni_AllocObject(JNIEnv*, jclass);
jobject jni_NewObject(JNIEnv*, jclass, jmethodID, ...);
jobject jni_NewObjectV(JNIEnv*, jclass, jmethodID, va_list);
jobject jni_NewObjectA(JNIEnv*, jclass, jmethodID, const jvalue*);
jmethodID jni_GetMethodID(JNIEnv*, jclass, const char*, const char*);
jmethodID jni_GetStaticMethodID(JNIEnv*, jclass, const char*, const char*);
jfieldID jni_GetFieldID(JNIEnv*, jclass, const char*, const char*);
jfieldID jni_GetStaticFieldID(JNIEnv*, jclass, const char*, const char*);
jstring jni_NewString(JNIEnv*, const jchar*, jsize);
jsize jni_GetStringLength(JNIEnv*, jstring);
const jchar* jni_GetStringChars(JNIEnv*, jstring, jboolean*);
void jni_ReleaseStringChars(JNIEnv*, jstring, const jchar*);
jstring jni_NewStringUTF(JNIEnv*, const char*);
jsize jni_GetStringUTFLength(JNIEnv*, jstring);
const char* jni_GetStringUTFChars(JNIEnv*, jstring, jboolean*);
void jni_ReleaseStringUTFChars(JNIEnv*, jstring, const char*);
void jni_GetStringRegion(JNIEnv*, jstring, jsize, jsize, jchar*);
void jni_GetStringUTFRegion(JNIEnv*, jstring, jsize, jsize, char*);
const jchar* jni_GetStringCritical(JNIEnv*, jstring, jboolean*);
void jni_ReleaseStringCritical(JNIEnv*, jstring, const jchar*);
jsize jni_GetArrayLength(JNIEnv*, jarray);
jobjectArray jni_NewObjectArray(JNIEnv*, jsize, jclass, jobject);
jobject jni_GetObjectArrayElement(JNIEnv*, jobjectArray, jsize);
void jni_SetObjectArrayElement(JNIEnv*, jobjectArray, jsize, jobject);
void* jni_GetArrayElements(JNIEnv*, jarray, jboolean*);
void jni_ReleaseArrayElements(JNIEnv*, jarray, void*, jint);
void jni_GetArrayRegion(JNIEnv*, jarray, jsize, jsize, void*);
void jni_SetArrayRegion(JNIEnv*, jarray, jsize, jsize, const void*);
void* jni_GetPrimitiveArrayCritical(JNIEnv*, jarray, jboolean*);
void jni_ReleasePrimitiveArrayCritical(JNIEnv*, jarray, void*, jint);
jclass jni_GetObjectClass(JNIEnv*, jobject);
jboolean jni_IsInstanceOf(JNIEnv*, jobject, jclass);
jclass jni_GetSuperclass(JNIEnv*, jclass);
jboolean jni_IsAssignableFrom(JNIEnv*, jclass, jclass);
jint jni_GetJavaVM(JNIEnv*, JavaVM**);

u32 jni_NativeInterface[jni_slot::Count];
u32* jni_currentFunctions = jni_NativeInterface;

namespace {

// The system class loader, asked once (a global reference keeps it).
jobject system_loader;
bool system_loader_asked;

ObjHandle* loader_for_find(JNIEnv* env, ObjHandle** domain, bool* failed) {
    *failed = false;
    *domain = nullptr;
    JavaFrame* f = env_frame(env);
    while (f && !f->method)
        f = word_ptr<JavaFrame>(f->previous);
    if (f) {
        auto* clazz = word_ptr<ObjHandle>(word_ptr<VmMethod>(f->method)->clazz);
        if (!class_loader(clazz) &&
            !strcmp(class_name(clazz), "java/lang/ClassLoader$NativeLibrary")) {
            jmethodID from = env->GetStaticMethodID(static_cast<jclass>(jni_newLocal(env, clazz)),
                                                    "getFromClass", "()Ljava/lang/Class;");
            jobject named = from ? env->CallStaticObjectMethod(
                                       static_cast<jclass>(jni_newLocal(env, clazz)), from)
                                 : nullptr;
            if (vm_exceptionPending()) {
                *failed = true;
                return nullptr;
            }
            if (ObjHandle* c = jni_handle(named)) clazz = c;
        }
        *domain = word_ptr<ObjHandle>(class_of_handle(clazz)->protection_domain);
        return class_loader(clazz);
    }
    if (!system_loader_asked) {
        ObjHandle* loader_class =
            vm_findClass("java/lang/ClassLoader", true, true, nullptr, true, nullptr);
        jclass ref = loader_class ? static_cast<jclass>(jni_newLocal(env, loader_class)) : nullptr;
        jmethodID get =
            ref ? env->GetStaticMethodID(ref, "getSystemClassLoader", "()Ljava/lang/ClassLoader;")
                : nullptr;
        jobject loader = get ? env->CallStaticObjectMethod(ref, get) : nullptr;
        if (vm_exceptionPending()) {
            *failed = true;
            return nullptr;
        }
        if (loader) system_loader = env->NewGlobalRef(loader);
        system_loader_asked = true;
    }
    return jni_handle(system_loader);
}

} // namespace

jint jni_GetVersion(JNIEnv*) {
    return JNI_VERSION_1_2;
}

jclass jni_FindClass(JNIEnv* env, const char* name) {
    ObjHandle* domain;
    bool failed;
    ObjHandle* loader = loader_for_find(env, &domain, &failed);
    if (failed) return nullptr;
    u32 length = u32(strlen(name));
    char stack[128];
    char* slashes = length < sizeof stack ? stack : static_cast<char*>(emalloc(length + 1));
    if (is_error_ptr(slashes)) return static_cast<jclass>(vm_throwOutOfMemoryError());
    for (u32 i = 0; i <= length; i++)
        slashes[i] = name[i] == '.' ? '/' : name[i];
    ObjHandle* clazz = vm_findClass(slashes, true, false, loader, true, domain);
    if (slashes != stack) efree(slashes);
    return clazz ? static_cast<jclass>(jni_newLocal(env, clazz)) : nullptr;
}

jclass jni_DefineClass(JNIEnv* env, const char* name, jobject loader, const jbyte* bytes,
                       jsize length) {
    return vm_defineClassFromBytes(env, name, loader, bytes, length, nullptr);
}

jmethodID jni_FromReflectedMethod(JNIEnv*, jobject method) {
    return vm_methodFromReflect(jni_handle(method));
}

jfieldID jni_FromReflectedField(JNIEnv*, jobject field) {
    return vm_fieldFromReflect(jni_handle(field));
}

jobject jni_ToReflectedMethod(JNIEnv* env, jclass, jmethodID method, jboolean) {
    ObjHandle* object = method->name == ptr_word(vm_names.init) ? vm_newReflectConstructor(method)
                                                                : vm_newReflectMethod(method);
    return jni_newLocal(env, object);
}

jobject jni_ToReflectedField(JNIEnv* env, jclass, jfieldID field, jboolean) {
    return jni_newLocal(env, vm_newReflectField(field));
}

u32* jni_functionTable() {
    jni_initTables();
    return jni_currentFunctions;
}

jint jni_GetJavaVM(JNIEnv*, JavaVM** vm) {
    *vm = &jni_javaVM;
    return 0;
}

void jni_initTables() {
    u32* t = jni_NativeInterface;
    if (t[jni_slot::GetVersion]) return;
    using namespace jni_slot;
    t[GetVersion] = fn_word(jni_GetVersion);
    t[DefineClass] = fn_word(jni_DefineClass);
    t[FindClass] = fn_word(jni_FindClass);
    t[FromReflectedMethod] = fn_word(jni_FromReflectedMethod);
    t[FromReflectedField] = fn_word(jni_FromReflectedField);
    t[ToReflectedMethod] = fn_word(jni_ToReflectedMethod);
    t[GetSuperclass] = fn_word(jni_GetSuperclass);
    t[IsAssignableFrom] = fn_word(jni_IsAssignableFrom);
    t[ToReflectedField] = fn_word(jni_ToReflectedField);
    t[Throw] = fn_word(jni_Throw);
    t[ThrowNew] = fn_word(jni_ThrowNew);
    t[ExceptionOccurred] = fn_word(jni_ExceptionOccurred);
    t[ExceptionDescribe] = fn_word(jni_ExceptionDescribe);
    t[ExceptionClear] = fn_word(jni_ExceptionClear);
    t[FatalError] = fn_word(jni_FatalError);
    t[PushLocalFrame] = fn_word(jni_PushLocalFrame);
    t[PopLocalFrame] = fn_word(jni_PopLocalFrame);
    t[NewGlobalRef] = fn_word(jni_NewGlobalRef);
    t[DeleteGlobalRef] = fn_word(jni_DeleteGlobalRef);
    t[DeleteLocalRef] = fn_word(jni_DeleteLocalRef);
    t[IsSameObject] = fn_word(jni_IsSameObject);
    t[NewLocalRef] = fn_word(jni_NewLocalRef);
    t[EnsureLocalCapacity] = fn_word(jni_EnsureLocalCapacity);
    t[AllocObject] = fn_word(jni_AllocObject);
    t[NewObject] = fn_word(jni_NewObject);
    t[NewObjectV] = fn_word(jni_NewObjectV);
    t[NewObjectA] = fn_word(jni_NewObjectA);
    t[GetObjectClass] = fn_word(jni_GetObjectClass);
    t[IsInstanceOf] = fn_word(jni_IsInstanceOf);
    t[GetMethodID] = fn_word(jni_GetMethodID);
#define JNI_CALL_SLOTS(Type, index)                                                                \
    t[CallMethods + 3 * index] = fn_word(jni_Call##Type##Method);                                  \
    t[CallMethods + 3 * index + 1] = fn_word(jni_Call##Type##MethodV);                             \
    t[CallMethods + 3 * index + 2] = fn_word(jni_Call##Type##MethodA);                             \
    t[CallNonvirtualMethods + 3 * index] = fn_word(jni_CallNonvirtual##Type##Method);              \
    t[CallNonvirtualMethods + 3 * index + 1] = fn_word(jni_CallNonvirtual##Type##MethodV);         \
    t[CallNonvirtualMethods + 3 * index + 2] = fn_word(jni_CallNonvirtual##Type##MethodA);         \
    t[CallStaticMethods + 3 * index] = fn_word(jni_CallStatic##Type##Method);                      \
    t[CallStaticMethods + 3 * index + 1] = fn_word(jni_CallStatic##Type##MethodV);                 \
    t[CallStaticMethods + 3 * index + 2] = fn_word(jni_CallStatic##Type##MethodA);
#define JNI_FIELD_SLOTS(Type, index)                                                               \
    t[GetFields + index] = fn_word(jni_Get##Type##Field);                                          \
    t[SetFields + index] = fn_word(jni_Set##Type##Field);                                          \
    t[GetStaticFields + index] = fn_word(jni_GetStatic##Type##Field);                              \
    t[SetStaticFields + index] = fn_word(jni_SetStatic##Type##Field);
#define JNI_ARRAY_SLOTS(Type, index)                                                               \
    t[NewArrays + index - 1] = fn_word(jni_New##Type##Array);                                      \
    t[GetArrayElements + index - 1] = fn_word(jni_GetArrayElements);                               \
    t[ReleaseArrayElements + index - 1] = fn_word(jni_ReleaseArrayElements);                       \
    t[GetArrayRegions + index - 1] = fn_word(jni_GetArrayRegion);                                  \
    t[SetArrayRegions + index - 1] = fn_word(jni_SetArrayRegion);
    JNI_CALL_SLOTS(Object, TObject)
    JNI_CALL_SLOTS(Boolean, TBoolean)
    JNI_CALL_SLOTS(Byte, TByte)
    JNI_CALL_SLOTS(Char, TChar)
    JNI_CALL_SLOTS(Short, TShort)
    JNI_CALL_SLOTS(Int, TInt)
    JNI_CALL_SLOTS(Long, TLong)
    JNI_CALL_SLOTS(Float, TFloat)
    JNI_CALL_SLOTS(Double, TDouble)
    JNI_CALL_SLOTS(Void, TVoid)
    JNI_FIELD_SLOTS(Object, TObject)
    JNI_FIELD_SLOTS(Boolean, TBoolean)
    JNI_FIELD_SLOTS(Byte, TByte)
    JNI_FIELD_SLOTS(Char, TChar)
    JNI_FIELD_SLOTS(Short, TShort)
    JNI_FIELD_SLOTS(Int, TInt)
    JNI_FIELD_SLOTS(Long, TLong)
    JNI_FIELD_SLOTS(Float, TFloat)
    JNI_FIELD_SLOTS(Double, TDouble)
    JNI_ARRAY_SLOTS(Boolean, TBoolean)
    JNI_ARRAY_SLOTS(Byte, TByte)
    JNI_ARRAY_SLOTS(Char, TChar)
    JNI_ARRAY_SLOTS(Short, TShort)
    JNI_ARRAY_SLOTS(Int, TInt)
    JNI_ARRAY_SLOTS(Long, TLong)
    JNI_ARRAY_SLOTS(Float, TFloat)
    JNI_ARRAY_SLOTS(Double, TDouble)
#undef JNI_CALL_SLOTS
#undef JNI_FIELD_SLOTS
#undef JNI_ARRAY_SLOTS
    t[GetFieldID] = fn_word(jni_GetFieldID);
    t[GetStaticMethodID] = fn_word(jni_GetStaticMethodID);
    t[GetStaticFieldID] = fn_word(jni_GetStaticFieldID);
    t[jni_slot::NewString] = fn_word(jni_NewString);
    t[GetStringLength] = fn_word(jni_GetStringLength);
    t[GetStringChars] = fn_word(jni_GetStringChars);
    t[ReleaseStringChars] = fn_word(jni_ReleaseStringChars);
    t[NewStringUTF] = fn_word(jni_NewStringUTF);
    t[GetStringUTFLength] = fn_word(jni_GetStringUTFLength);
    t[GetStringUTFChars] = fn_word(jni_GetStringUTFChars);
    t[ReleaseStringUTFChars] = fn_word(jni_ReleaseStringUTFChars);
    t[GetArrayLength] = fn_word(jni_GetArrayLength);
    t[NewObjectArray] = fn_word(jni_NewObjectArray);
    t[GetObjectArrayElement] = fn_word(jni_GetObjectArrayElement);
    t[SetObjectArrayElement] = fn_word(jni_SetObjectArrayElement);
    t[RegisterNatives] = fn_word(jni_RegisterNatives);
    t[UnregisterNatives] = fn_word(jni_UnregisterNatives);
    t[MonitorEnter] = fn_word(jni_MonitorEnter);
    t[MonitorExit] = fn_word(jni_MonitorExit);
    t[GetJavaVM] = fn_word(jni_GetJavaVM);
    t[GetStringRegion] = fn_word(jni_GetStringRegion);
    t[GetStringUTFRegion] = fn_word(jni_GetStringUTFRegion);
    t[GetPrimitiveArrayCritical] = fn_word(jni_GetPrimitiveArrayCritical);
    t[ReleasePrimitiveArrayCritical] = fn_word(jni_ReleasePrimitiveArrayCritical);
    t[GetStringCritical] = fn_word(jni_GetStringCritical);
    t[ReleaseStringCritical] = fn_word(jni_ReleaseStringCritical);
    t[NewWeakGlobalRef] = fn_word(jni_NewWeakGlobalRef);
    t[DeleteWeakGlobalRef] = fn_word(jni_DeleteWeakGlobalRef);
    t[ExceptionCheck] = fn_word(jni_ExceptionCheck);
    jni_initInvokeInterface();
}
