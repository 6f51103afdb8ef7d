// JNI references and local frames, exceptions, monitors and the fatal stop.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jni/jniref.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/crash/panic.h"

volatile Monitor jni_globalRefMonitor;

namespace {

constexpr const char* kSource = "jvm/runtime/jni";

NativeFrame* global_frame;

NativeFrame* native_frame(JNIEnv* env) {
    return word_ptr<NativeFrame>(env->current_frame);
}

// The first free word above a frame's operand stack for a new frame: after the whole operand
// area of a frame that runs bytecode, at the top of any other.
u32* frame_end(JavaFrame* frame) {
    auto* method = word_ptr<VmMethod>(frame->method);
    if (method && !(method->access & kAccNative)) {
        u32* full = frame_stack_base(frame) + method->max_stack;
        if (ptr_word(full) > frame->top) return full;
    }
    return word_ptr<u32>(frame->top);
}

// A slot of the frame: one from its free list, else a new word on its operand stack; null when
// the stack area has no room.
u32* take_slot(NativeFrame* frame, u32 area_end) {
    if (frame->free_list) {
        u32* slot = word_ptr<u32>(frame->free_list);
        frame->free_list = *slot & ~1u;
        return slot;
    }
    if (frame->frame.top + 4 > area_end) return nullptr;
    u32* slot = word_ptr<u32>(frame->frame.top);
    frame->frame.top += 4;
    return slot;
}

// A free slot holds the next free one with bit 0 set: never a handle, so a deleted reference that
// is used again is recognised.
void give_slot(NativeFrame* frame, u32* slot) {
    *slot = frame->free_list | 1;
    frame->free_list = ptr_word(slot);
}

// Both monitors are entered only when the thread does not hold them already.
struct GlobalRefGuard {
    bool entered;
    GlobalRefGuard() : entered(!mon_is_owner(&jni_globalRefMonitor)) {
        if (entered) mon_enter(&jni_globalRefMonitor);
    }
    ~GlobalRefGuard() {
        if (entered) mon_exit(&jni_globalRefMonitor);
    }
};

} // namespace

[[noreturn]] void jni_fatal(JNIEnv* env, const char* message) {
    panic(kSource, __LINE__, "%s: env=%p msg=%s\n", "jni_FatalError", static_cast<void*>(env),
          message);
}

ObjHandle* jni_checkedHandle(jobject ref) {
    u32 at = ptr_word(ref);
    ExecEnv* env = vm_currentEnv();
    if (env && env->stack_base && at >= env->stack_base - 8 &&
        at < env->stack_base - 8 + kJavaStackArea && at >= env_frame(env)->top)
        jni_fatal(jni_env(env), "reference to a popped local frame");
    u32 word = *reinterpret_cast<const u32*>(ref);
    if (word && !gc_isValidHandle(word) && word != gc_finalizingSubstitute)
        jni_fatal(jni_env(env), "reference holds no object");
    return word_ptr<ObjHandle>(word);
}

jobject jni_newLocal(JNIEnv* env, ObjHandle* handle) {
    if (!handle) return nullptr;
    NativeFrame* frame = native_frame(env);
    u32* slot = take_slot(frame, env->stack_base - 8 + kJavaStackUsable);
    if (!slot) {
        vm_throwStackOverflowError();
        return nullptr;
    }
    *slot = ptr_word(handle);
    return jni_ref(slot);
}

bool vm_initGlobalRefFrame() {
    if (global_frame) return true;
    mon_init(&jni_globalRefMonitor);
    u32 base = vm_newJavaStack();
    if (!base) return false;
    global_frame = word_ptr<NativeFrame>(base);
    memset(global_frame, 0, sizeof *global_frame);
    global_frame->frame.top = ptr_word(global_frame + 1);
    return true;
}

NativeFrame* jni_globalRefFrame() {
    return global_frame;
}

ObjHandle* jni_callerLoader(ExecEnv* env, ObjHandle** protection_domain) {
    if (protection_domain) *protection_domain = nullptr;
    for (JavaFrame* f = env_frame(env); f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* method = word_ptr<VmMethod>(f->method);
        if (!method) continue;
        auto* clazz = word_ptr<ObjHandle>(method->clazz);
        if (protection_domain)
            *protection_domain = word_ptr<ObjHandle>(class_of_handle(clazz)->protection_domain);
        return class_loader(clazz);
    }
    return nullptr;
}

// --- the table's functions -------------------------------------------------------------------

jint jni_PushLocalFrame(JNIEnv* env, jint) {
    JavaFrame* current = env_frame(env);
    auto* frame = reinterpret_cast<NativeFrame*>(frame_end(current));
    if (ptr_word(frame + 1) + 4 > env->stack_base - 8 + kJavaStackUsable) {
        vm_throwStackOverflowError();
        return JNI_ERR;
    }
    memset(frame, 0, sizeof *frame);
    frame->frame.top = ptr_word(frame + 1);
    frame->frame.previous = ptr_word(current);
    env->current_frame = ptr_word(frame);
    return JNI_OK;
}

jobject jni_PopLocalFrame(JNIEnv* env, jobject result) {
    ObjHandle* handle = jni_handle(result);
    env->current_frame = env_frame(env)->previous;
    return jni_newLocal(env, handle);
}

jobject jni_NewGlobalRef(JNIEnv*, jobject ref) {
    ObjHandle* handle = jni_handle(ref);
    if (!handle) return nullptr;
    GlobalRefGuard guard;
    if (!global_frame && !vm_initGlobalRefFrame()) return nullptr;
    u32* slot = take_slot(global_frame, ptr_word(global_frame) - 8 + kJavaStackUsable);
    if (!slot) return static_cast<jobject>(vm_throwOutOfMemoryError());
    *slot = ptr_word(handle);
    return jni_ref(slot);
}

void jni_DeleteGlobalRef(JNIEnv*, jobject ref) {
    if (!ref || !global_frame) return;
    GlobalRefGuard guard;
    give_slot(global_frame, reinterpret_cast<u32*>(ref));
}

JRef vm_newGlobalRef(ObjHandle* handle) {
    u32 word = ptr_word(handle);
    return reinterpret_cast<JRef>(jni_NewGlobalRef(nullptr, jni_ref(&word)));
}

void vm_deleteGlobalRef(JRef ref) {
    jni_DeleteGlobalRef(nullptr, jni_ref(ref));
}

void jni_DeleteLocalRef(JNIEnv* env, jobject ref) {
    if (ref) give_slot(native_frame(env), reinterpret_cast<u32*>(ref));
}

jboolean jni_IsSameObject(JNIEnv*, jobject a, jobject b) {
    return jni_handle(a) == jni_handle(b);
}

jobject jni_NewLocalRef(JNIEnv* env, jobject ref) {
    return jni_newLocal(env, jni_handle(ref));
}

jint jni_EnsureLocalCapacity(JNIEnv*, jint) {
    return 0;
}

jint jni_Throw(JNIEnv* env, jthrowable ref) {
    ObjHandle* object = jni_handle(ref);
    ObjHandle* throwable = vm_wellKnownClass("java/lang/Throwable");
    if (!object || handle_is_array(object) || !throwable ||
        !vm_isAssignable(instance_class(object), throwable))
        jni_fatal(env, "throw an object that is not an instance of java/lang/Throwable");
    vm_fillInStackTrace(object);
    vm_setPendingException(env, object);
    return 0;
}

jint jni_ThrowNew(JNIEnv* env, jclass clazz, const char* message) {
    jmethodID init = vm_getMethodID(env, clazz, "<init>", "(Ljava/lang/String;)V", false);
    if (!init) return -1;
    jobject text = nullptr;
    if (message) {
        text = jni_newLocal(env, vm_newStringFromUtf8(message));
        if (!text) return -1;
    }
    jobject object = env->NewObject(clazz, init, text);
    if (text) env->DeleteLocalRef(text);
    if (!object) return -1;
    jint result = env->Throw(static_cast<jthrowable>(object));
    env->DeleteLocalRef(object);
    return result;
}

jthrowable jni_ExceptionOccurred(JNIEnv* env) {
    if (!vm_exceptionPending()) return nullptr;
    if (!env->exception && env->async_exception) vm_materializeAsyncException();
    return static_cast<jthrowable>(jni_newLocal(env, word_ptr<ObjHandle>(env->exception)));
}

void jni_ExceptionDescribe(JNIEnv*) {}

// The exception object stays in word 4; only the thread's exception word is cleared.
void jni_ExceptionClear(JNIEnv*) {
    vm_exception_word = 0;
}

jboolean jni_ExceptionCheck(JNIEnv*) {
    return vm_exceptionPending();
}

void jni_FatalError(JNIEnv* env, const char* message) {
    jni_fatal(env, message);
}

jint jni_MonitorEnter(JNIEnv*, jobject ref) {
    if (ObjHandle* object = jni_handle(ref)) mon_enter(object_monitor(object));
    return 0;
}

jint jni_MonitorExit(JNIEnv*, jobject ref) {
    if (ObjHandle* object = jni_handle(ref)) mon_exit(object_monitor(object));
    return 0;
}

jint jni_RegisterNatives(JNIEnv*, jclass, const JNINativeMethod*, jint) {
    panic(kSource, __LINE__, "Not Supported");
}

jint jni_UnregisterNatives(JNIEnv*, jclass) {
    panic(kSource, __LINE__, "Not Supported");
}

jweak jni_NewWeakGlobalRef(JNIEnv*, jobject) {
    panic(kSource, __LINE__, "JNIWeakReferences not supported");
}

void jni_DeleteWeakGlobalRef(JNIEnv*, jweak) {
    panic(kSource, __LINE__, "JNIWeakReferences not supported");
}
