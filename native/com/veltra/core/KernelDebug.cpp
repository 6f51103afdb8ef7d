// The stops of com.veltra.core.KernelDebug (JNI, static): panic with a message from Java, and
// kprint_str and write, which Java must never reach.
#include "jvm/runtime/jni/jni.h"
#include "native/stub_preamble.h"
#include "ruda/arm/crash/panic.h"

namespace {

// The source the crash report names for a stop asked for by Java.
constexpr const char* kSource = "native/com/veltra/core/registerNatives";

} // namespace

// The message is the reason as text: a '%' in it is printed, never taken as a format.
extern "C" void kdebug_panic(ExecEnv* env, JniRef, JniRef message) {
    if (!jni_handle(message)) {
        vm_throwNullPointerException("str");
        return;
    }
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    const char* text = jni->GetStringUTFChars(reinterpret_cast<jstring>(message), nullptr);
    if (!text) {
        vm_throwOutOfMemoryError();
        return;
    }
    panic(kSource, __LINE__, "%s", text);
}
NATIVE_JNI("com/veltra/core/KernelDebug", "panic", "(Ljava/lang/String;)V", kdebug_panic);

extern "C" void kdebug_kprint_str(ExecEnv*, JniRef, JniRef) {
    panic(kSource, __LINE__, "KernelDebug.kprint_str called from Java!");
}
NATIVE_JNI("com/veltra/core/KernelDebug", "kprint_str", "(Ljava/lang/String;)V", kdebug_kprint_str);

extern "C" void kdebug_write(ExecEnv*, JniRef, s32) {
    panic(kSource, __LINE__, "KernelDebug.write called from Java!");
}
NATIVE_JNI("com/veltra/core/KernelDebug", "write", "(I)V", kdebug_write);
