// The invocation interface: the one JavaVM record, its creation (once per system run) and the
// environment of the calling thread.
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/group.h"

u32 jni_InvokeInterface[jni_invoke_slot::Count];
JavaVM jni_javaVM;

namespace {

constexpr const char* kSource = "jvm/runtime/jni";

// 0 until the VM was created once, then 1 for the rest of the run.
u32 created;

jint destroy(JavaVM*) {
    panic(kSource, __LINE__, "%s(): not supported", "jni_DestroyJavaVM");
}
jint attach(JavaVM*, void**, void*) {
    panic(kSource, __LINE__, "%s(): not supported", "jni_AttachCurrentThread");
}
jint detach(JavaVM*) {
    panic(kSource, __LINE__, "%s(): not supported", "jni_DetachCurrentThread");
}
jint get_env(JavaVM*, void** penv, jint version) {
    if (version != JNI_VERSION_1_1 && version != JNI_VERSION_1_2) {
        *penv = nullptr;
        return JNI_EVERSION;
    }
    *penv = vm_currentEnv();
    return JNI_OK;
}

bool vm_group_debuggable() {
    return vm_group && (jproc_words(vm_group)[kGroupFlags] & 1);
}

} // namespace

void jni_initInvokeInterface() {
    jni_InvokeInterface[jni_invoke_slot::DestroyJavaVM] = fn_word(destroy);
    jni_InvokeInterface[jni_invoke_slot::AttachCurrentThread] = fn_word(attach);
    jni_InvokeInterface[jni_invoke_slot::DetachCurrentThread] = fn_word(detach);
    jni_InvokeInterface[jni_invoke_slot::GetEnv] = fn_word(get_env);
    jni_javaVM.functions = ptr_word(jni_InvokeInterface);
}

jint jni_CreateJavaVM(JavaVM** vm, JNIEnv** env) {
    if (created) return JNI_EEXIST;
    if (javai_initializeJavaVM() != 0) {
        *vm = nullptr;
        *env = nullptr;
        return JNI_ERR;
    }
    created = 1;
    *vm = &jni_javaVM;
    *env = jni_env(vm_currentEnv());
    if (debugger_enabled && vm_group_debuggable()) {
        jvmdi_notifyVmInit();
        jvmdi_notifyThreadStart(word_ptr<ObjHandle>(vm_currentEnv()->thread));
    }
    return JNI_OK;
}

jint jni_GetCreatedJavaVMs(JavaVM** buffer, jsize length, jsize* count) {
    if (!created) {
        if (count) *count = 0;
        return JNI_OK;
    }
    if (count) *count = 1;
    if (length > 0) buffer[0] = &jni_javaVM;
    return JNI_OK;
}
