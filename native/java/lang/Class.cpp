// java.lang.Class natives (JNI convention; the receiver is the Class object, whose instance data
// is the class block): thin natives over the VM's class interface. Names arrive dotted and go to
// the VM in internal form.
#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/class_names.h"
#include "native/stub_preamble.h"

namespace {

ObjHandle* self_class(JniRef self) {
    return jni_handle(self);
}

// A class that a loader defined is resolved when first used, so its superclass word is still
// empty before that; questions about its ancestry resolve it first. False with an exception
// pending when the superclass chain cannot be resolved.
bool ancestry_known(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if ((c->state & (kClassResolved | kClassPrimitive)) || class_name(clazz)[0] == '[') return true;
    return vm_resolveClass(clazz) == 0 || !vm_exceptionPending();
}

} // namespace

extern "C" JniRef class_forName0(ExecEnv* env, JniRef, JniRef name, u8 initialize, JniRef loader) {
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    ClassNameBuffer buffer;
    if (!buffer.take(s, 0)) return nullptr;
    char* text = buffer.text();
    if (vm_dotsToSlashes(text)) {
        ClassNameBuffer given;
        if (given.take(s, 0)) vm_throwClassNotFoundException(given.text());
        return nullptr;
    }
    if (!vm_checkClassNameSyntax(text, true)) {
        vm_throwClassNotFoundException(text);
        return nullptr;
    }
    return vm_findClassFromLoader(env, text, initialize != 0, loader, false);
}
NATIVE_JNI("java/lang/Class", "forName0",
           "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", class_forName0);

extern "C" JniRef class_newInstance0(ExecEnv* env, JniRef self) {
    return vm_classNewInstance(env, self);
}
NATIVE_JNI("java/lang/Class", "newInstance0", "()Ljava/lang/Object;", class_newInstance0);

extern "C" u8 class_isInstance(ExecEnv*, JniRef self, JniRef object) {
    ObjHandle* o = jni_handle(object);
    return o && vm_isInstanceOf(o, self_class(self));
}
NATIVE_JNI("java/lang/Class", "isInstance", "(Ljava/lang/Object;)Z", class_isInstance);

extern "C" u8 class_isAssignableFrom(ExecEnv* env, JniRef self, JniRef other) {
    if (!jni_handle(other)) {
        vm_throwNullPointerException(nullptr);
        return 0;
    }
    if (!ancestry_known(jni_handle(other))) return 0;
    return vm_isAssignableFrom(env, other, self);
}
NATIVE_JNI("java/lang/Class", "isAssignableFrom", "(Ljava/lang/Class;)Z", class_isAssignableFrom);

extern "C" u8 class_isInterface(ExecEnv* env, JniRef self) {
    return vm_classIsInterface(env, self);
}
NATIVE_JNI("java/lang/Class", "isInterface", "()Z", class_isInterface);

extern "C" u8 class_isArray(ExecEnv*, JniRef self) {
    return class_name(self_class(self))[0] == '[';
}
NATIVE_JNI("java/lang/Class", "isArray", "()Z", class_isArray);

extern "C" u8 class_isPrimitive(ExecEnv*, JniRef self) {
    return (class_of_handle(self_class(self))->state & kClassPrimitive) != 0;
}
NATIVE_JNI("java/lang/Class", "isPrimitive", "()Z", class_isPrimitive);

extern "C" JniRef class_getName(ExecEnv* env, JniRef self) {
    return vm_classGetName(env, self);
}
NATIVE_JNI("java/lang/Class", "getName", "()Ljava/lang/String;", class_getName);

extern "C" JniRef class_getClassLoader0(ExecEnv* env, JniRef self) {
    return vm_classGetClassLoader(env, self);
}
NATIVE_JNI("java/lang/Class", "getClassLoader0", "()Ljava/lang/ClassLoader;",
           class_getClassLoader0);

extern "C" JniRef class_getSuperclass(ExecEnv* env, JniRef self) {
    ObjHandle* clazz = self_class(self);
    VmClass* c = class_of_handle(clazz);
    if ((c->access & kAccInterface) || (c->state & kClassPrimitive)) return nullptr;
    if (class_name(clazz)[0] == '[') return jni_newLocalRef(env, vm_objectClass);
    if (!ancestry_known(clazz)) return nullptr;
    return jni_newLocalRef(env, word_ptr<ObjHandle>(c->superclass));
}
NATIVE_JNI("java/lang/Class", "getSuperclass", "()Ljava/lang/Class;", class_getSuperclass);

extern "C" JniRef class_getInterfaces(ExecEnv* env, JniRef self) {
    return vm_classGetInterfaces(env, self);
}
NATIVE_JNI("java/lang/Class", "getInterfaces", "()[Ljava/lang/Class;", class_getInterfaces);

extern "C" JniRef class_getComponentType(ExecEnv* env, JniRef self) {
    return vm_classGetComponentType(env, self);
}
NATIVE_JNI("java/lang/Class", "getComponentType", "()Ljava/lang/Class;", class_getComponentType);

extern "C" s32 class_getModifiers(ExecEnv* env, JniRef self) {
    return vm_classGetModifiers(env, self);
}
NATIVE_JNI("java/lang/Class", "getModifiers", "()I", class_getModifiers);

extern "C" JniRef class_getSigners(ExecEnv* env, JniRef self) {
    return vm_classGetSigners(env, self);
}
NATIVE_JNI("java/lang/Class", "getSigners", "()[Ljava/lang/Object;", class_getSigners);

extern "C" void class_setSigners(ExecEnv* env, JniRef self, JniRef signers) {
    vm_classSetSigners(env, self, signers);
}
NATIVE_JNI("java/lang/Class", "setSigners", "([Ljava/lang/Object;)V", class_setSigners);

extern "C" JniRef class_getDeclaringClass(ExecEnv* env, JniRef self) {
    return vm_classGetDeclaringClass(env, self);
}
NATIVE_JNI("java/lang/Class", "getDeclaringClass", "()Ljava/lang/Class;", class_getDeclaringClass);

extern "C" JniRef class_getProtectionDomain0(ExecEnv* env, JniRef self) {
    return vm_classGetProtectionDomain(env, self);
}
NATIVE_JNI("java/lang/Class", "getProtectionDomain0", "()Ljava/security/ProtectionDomain;",
           class_getProtectionDomain0);

extern "C" void class_setProtectionDomain0(ExecEnv* env, JniRef self, JniRef domain) {
    vm_classSetProtectionDomain(env, self, domain);
}
NATIVE_JNI("java/lang/Class", "setProtectionDomain0", "(Ljava/security/ProtectionDomain;)V",
           class_setProtectionDomain0);

extern "C" JniRef class_getPrimitiveClass(ExecEnv* env, JniRef, JniRef name) {
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    char text[16];
    u32 count;
    vm_stringChars(s, &count);
    if (count >= sizeof text) return nullptr; // no primitive type has so long a name
    vm_stringToUtf8(s, text, sizeof text);
    return jni_newLocalRef(env, vm_findPrimitiveClass(text));
}
NATIVE_JNI("java/lang/Class", "getPrimitiveClass", "(Ljava/lang/String;)Ljava/lang/Class;",
           class_getPrimitiveClass);

extern "C" JniRef class_getFields0(ExecEnv* env, JniRef self, s32 which) {
    return vm_classGetFields(env, self, which);
}
NATIVE_JNI("java/lang/Class", "getFields0", "(I)[Ljava/lang/reflect/Field;", class_getFields0);

extern "C" JniRef class_getMethods0(ExecEnv* env, JniRef self, s32 which) {
    return vm_classGetMethods(env, self, which);
}
NATIVE_JNI("java/lang/Class", "getMethods0", "(I)[Ljava/lang/reflect/Method;", class_getMethods0);

extern "C" JniRef class_getConstructors0(ExecEnv* env, JniRef self, s32 which) {
    return vm_classGetConstructors(env, self, which);
}
NATIVE_JNI("java/lang/Class", "getConstructors0", "(I)[Ljava/lang/reflect/Constructor;",
           class_getConstructors0);

extern "C" JniRef class_getField0(ExecEnv* env, JniRef self, JniRef name, s32 which) {
    if (!jni_handle(name)) {
        vm_throwNoSuchFieldException(nullptr);
        return nullptr;
    }
    return vm_classGetField(env, self, name, which);
}
NATIVE_JNI("java/lang/Class", "getField0", "(Ljava/lang/String;I)Ljava/lang/reflect/Field;",
           class_getField0);

extern "C" JniRef class_getMethod0(ExecEnv* env, JniRef self, JniRef name, JniRef types,
                                   s32 which) {
    return vm_classGetMethod(env, self, name, types, which);
}
NATIVE_JNI("java/lang/Class", "getMethod0",
           "(Ljava/lang/String;[Ljava/lang/Class;I)Ljava/lang/reflect/Method;", class_getMethod0);

extern "C" JniRef class_getConstructor0(ExecEnv* env, JniRef self, JniRef types, s32 which) {
    return vm_classGetConstructor(env, self, types, which);
}
NATIVE_JNI("java/lang/Class", "getConstructor0",
           "([Ljava/lang/Class;I)Ljava/lang/reflect/Constructor;", class_getConstructor0);

extern "C" JniRef class_getDeclaredClasses0(ExecEnv* env, JniRef self) {
    return vm_classGetDeclaredClasses(env, self);
}
NATIVE_JNI("java/lang/Class", "getDeclaredClasses0", "()[Ljava/lang/Class;",
           class_getDeclaredClasses0);
