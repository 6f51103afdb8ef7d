// Natives of java.lang.Package, java.lang.SecurityManager and java.util.ResourceBundle (JNI
// convention): the boot loader's packages and the classes of the calling stack.
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/class_names.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kManagerInitialized = 1; // SecurityManager instance word: the initialized flag

bool initialized(JniRef manager) {
    if (native_fields(jni_handle(manager))[kManagerInitialized] & 0xFF) return true;
    vm_throwByClassName(nullptr, "java/lang/SecurityException", "%s",
                        "security manager not initialized.");
    return false;
}

} // namespace

extern "C" JniRef package_getSystemPackage0(ExecEnv* env, JniRef, JniRef name) {
    ObjHandle* s = jni_handle(name);
    if (!s) return nullptr;
    ClassNameBuffer buffer;
    if (!buffer.take(s, 1)) return nullptr;
    char* text = buffer.text();
    for (char* c = text; *c; c++)
        if (*c == '.') *c = '/';
    // the package table keys end with their '/'
    u32 n = buffer.length();
    if (n && text[n - 1] != '/') {
        text[n] = '/';
        text[n + 1] = 0;
    }
    const char* location = vm_getSystemPackage(text);
    return location ? jni_newLocalRef(env, vm_newStringFromUtf8(location)) : nullptr;
}
NATIVE_JNI("java/lang/Package", "getSystemPackage0", "(Ljava/lang/String;)Ljava/lang/String;",
           package_getSystemPackage0);

extern "C" JniRef package_getSystemPackages0(ExecEnv* env, JniRef) {
    return jni_newLocalRef(env, vm_getSystemPackages());
}
NATIVE_JNI("java/lang/Package", "getSystemPackages0", "()[Ljava/lang/String;",
           package_getSystemPackages0);

extern "C" JniRef securitymanager_getClassContext(ExecEnv* env, JniRef self) {
    return initialized(self) ? vm_getClassContext(env) : nullptr;
}
NATIVE_JNI("java/lang/SecurityManager", "getClassContext", "()[Ljava/lang/Class;",
           securitymanager_getClassContext);

extern "C" JniRef securitymanager_currentClassLoader0(ExecEnv* env, JniRef self) {
    return initialized(self) ? vm_currentClassLoader(env) : nullptr;
}
NATIVE_JNI("java/lang/SecurityManager", "currentClassLoader0", "()Ljava/lang/ClassLoader;",
           securitymanager_currentClassLoader0);

extern "C" JniRef securitymanager_currentLoadedClass0(ExecEnv* env, JniRef self) {
    return initialized(self) ? vm_currentLoadedClass(env) : nullptr;
}
NATIVE_JNI("java/lang/SecurityManager", "currentLoadedClass0", "()Ljava/lang/Class;",
           securitymanager_currentLoadedClass0);

extern "C" s32 securitymanager_classDepth(ExecEnv* env, JniRef self, JniRef name) {
    return initialized(self) ? vm_classDepth(env, name) : -1;
}
NATIVE_JNI("java/lang/SecurityManager", "classDepth", "(Ljava/lang/String;)I",
           securitymanager_classDepth);

extern "C" s32 securitymanager_classLoaderDepth0(ExecEnv* env, JniRef self) {
    return initialized(self) ? vm_classLoaderDepth(env) : -1;
}
NATIVE_JNI("java/lang/SecurityManager", "classLoaderDepth0", "()I",
           securitymanager_classLoaderDepth0);

extern "C" JniRef resourcebundle_getClassContext(ExecEnv* env, JniRef) {
    return vm_getClassContext(env);
}
NATIVE_JNI("java/util/ResourceBundle", "getClassContext", "()[Ljava/lang/Class;",
           resourcebundle_getClassContext);
