// java.lang.reflect.Proxy's class definer (JNI convention, static): the generated class bytes
// are copied out of the Java array and defined under the loader through the JNI interface.
#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/jni/jni.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr s32 kStackName = 128;

} // namespace

extern "C" JniRef proxy_defineClass0(ExecEnv* env, JniRef, JniRef loader, JniRef name,
                                     JniRef data, s32 offset, s32 length) {
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    if (!jni_handle(data)) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    if (length < 0) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return nullptr;
    }
    auto* bytes = static_cast<jbyte*>(emalloc_nogc(length ? u32(length) : 1));
    if (!bytes || is_error_ptr(bytes)) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    jni->GetByteArrayRegion(reinterpret_cast<jbyteArray>(data), offset, length, bytes);
    JniRef result = nullptr;
    if (!jni->ExceptionOccurred()) {
        char on_stack[kStackName];
        char* text = nullptr;
        bool ok = true;
        if (jni_handle(name)) {
            jsize utf = jni->GetStringUTFLength(reinterpret_cast<jstring>(name));
            jsize count = jni->GetStringLength(reinterpret_cast<jstring>(name));
            text = on_stack;
            if (utf >= kStackName) {
                text = static_cast<char*>(emalloc_nogc(u32(utf) + 1));
                if (!text || is_error_ptr(text)) {
                    vm_throwOutOfMemoryError();
                    text = nullptr;
                    ok = false;
                }
            }
            if (ok) {
                jni->GetStringUTFRegion(reinterpret_cast<jstring>(name), 0, count, text);
                text[utf] = 0;
                vm_dotsToSlashes(text);
            }
        }
        if (ok) result = reinterpret_cast<JniRef>(
                jni->DefineClass(text, reinterpret_cast<jobject>(loader), bytes, length));
        if (text && text != on_stack) efree(text);
    }
    efree(bytes);
    return result;
}
NATIVE_JNI("java/lang/reflect/Proxy", "defineClass0",
           "(Ljava/lang/ClassLoader;Ljava/lang/String;[BII)Ljava/lang/Class;", proxy_defineClass0);
