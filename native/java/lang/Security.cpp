// Natives of java.lang.Package, java.lang.SecurityManager and java.util.ResourceBundle (JNI
// convention): the boot loader's packages and the classes of the calling stack.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/class_names.h"
#include "native/stub_preamble.h"

namespace {

constexpr u32 kManagerInitialized = 1; // SecurityManager instance word: the initialized flag

// The frames of the calling stack whose methods are Java code, innermost first (a native's own
// frame is not counted).
template <typename F> void for_each_java_frame(ExecEnv* env, F visit) {
    for (JavaFrame* f = env ? env_frame(env) : nullptr; f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!m || (m->access & kAccNative)) continue;
        if (!visit(word_ptr<ObjHandle>(m->clazz))) return;
    }
}

bool initialized(JniRef manager) {
    if (native_fields(jni_handle(manager))[kManagerInitialized] & 0xFF) return true;
    vm_throwByClassName(nullptr, "java/lang/SecurityException", "%s",
                        "security manager not initialized.");
    return false;
}

JniRef class_context(ExecEnv* env) {
    u32 n = 0;
    for_each_java_frame(env, [&](ObjHandle*) { return ++n != 0; });
    ObjHandle* array = gc_newObjectArray(vm_classClass, s32(n));
    if (!array) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    u32 i = 0;
    for_each_java_frame(env, [&](ObjHandle* c) {
        object_data(array)[i++] = ptr_word(c);
        return i < n;
    });
    return jni_newLocalRef(env, array);
}

// The class of the innermost Java frame whose class has a loader, and its depth; null and -1.
ObjHandle* loaded_class(ExecEnv* env, s32* depth) {
    ObjHandle* found = nullptr;
    s32 at = 0;
    *depth = -1;
    for_each_java_frame(env, [&](ObjHandle* c) {
        if (class_loader(c)) {
            found = c;
            *depth = at;
            return false;
        }
        at++;
        return true;
    });
    return found;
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
    return initialized(self) ? class_context(env) : nullptr;
}
NATIVE_JNI("java/lang/SecurityManager", "getClassContext", "()[Ljava/lang/Class;",
           securitymanager_getClassContext);

extern "C" JniRef securitymanager_currentClassLoader0(ExecEnv* env, JniRef self) {
    if (!initialized(self)) return nullptr;
    s32 depth;
    ObjHandle* c = loaded_class(env, &depth);
    return c ? jni_newLocalRef(env, class_loader(c)) : nullptr;
}
NATIVE_JNI("java/lang/SecurityManager", "currentClassLoader0", "()Ljava/lang/ClassLoader;",
           securitymanager_currentClassLoader0);

extern "C" JniRef securitymanager_currentLoadedClass0(ExecEnv* env, JniRef self) {
    if (!initialized(self)) return nullptr;
    s32 depth;
    return jni_newLocalRef(env, loaded_class(env, &depth));
}
NATIVE_JNI("java/lang/SecurityManager", "currentLoadedClass0", "()Ljava/lang/Class;",
           securitymanager_currentLoadedClass0);

extern "C" s32 securitymanager_classDepth(ExecEnv* env, JniRef self, JniRef name) {
    if (!initialized(self)) return -1;
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return -1;
    }
    ClassNameBuffer buffer;
    if (!buffer.take(s, 0)) return -1;
    for (char* c = buffer.text(); *c; c++)
        if (*c == '.') *c = '/';
    s32 depth = -1, at = 0;
    for_each_java_frame(env, [&](ObjHandle* c) {
        if (!strcmp(class_name(c), buffer.text())) {
            depth = at;
            return false;
        }
        at++;
        return true;
    });
    return depth;
}
NATIVE_JNI("java/lang/SecurityManager", "classDepth", "(Ljava/lang/String;)I",
           securitymanager_classDepth);

extern "C" s32 securitymanager_classLoaderDepth0(ExecEnv* env, JniRef self) {
    if (!initialized(self)) return -1;
    s32 depth;
    loaded_class(env, &depth);
    return depth;
}
NATIVE_JNI("java/lang/SecurityManager", "classLoaderDepth0", "()I",
           securitymanager_classLoaderDepth0);

extern "C" JniRef resourcebundle_getClassContext(ExecEnv* env, JniRef) {
    return class_context(env);
}
NATIVE_JNI("java/util/ResourceBundle", "getClassContext", "()[Ljava/lang/Class;",
           resourcebundle_getClassContext);
