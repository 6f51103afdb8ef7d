// java.lang.Class natives (JNI convention; the receiver is the Class object, whose instance data
// is the class block). Names arrive dotted and go to the VM in internal form.
#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/runtime/util/utf8.h"
#include "native/java/lang/class_names.h"
#include "native/stub_preamble.h"
#include "native/vm_services.h"
#include "ruda/port/heap.h"

namespace {

ObjHandle* self_class(JniRef self) {
    return jni_handle(self);
}

bool is_array_class(const ObjHandle* clazz) {
    return class_name(clazz)[0] == '[';
}

bool is_primitive_class(const ObjHandle* clazz) {
    return class_of_handle(clazz)->state & kClassPrimitive;
}

// The no-argument constructor declared by the class, or null.
VmMethod* no_argument_constructor(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (m->name == ptr_word(vm_names.init) && m->signature == ptr_word(vm_names.void_signature))
            return m;
    }
    return nullptr;
}

bool may_call(const VmMethod* m, ObjHandle* clazz, ObjHandle* caller) {
    if (m->access & kAccPublic) return true;
    if (!caller) return false;
    if (m->access & kAccPrivate) return caller == clazz;
    return caller == clazz || vm_isSamePackage(caller, clazz);
}

} // namespace

ObjHandle* class_dottedName(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    if (c->name_string) return word_ptr<ObjHandle>(c->name_string);
    const char* name = class_name(clazz);
    u32 length = u32(strlen(name));
    char stack_buffer[kClassNameStackBytes + 1];
    char* buffer = stack_buffer;
    if (length > kClassNameStackBytes) {
        buffer = static_cast<char*>(emalloc_nogc(length + 1));
        if (!buffer || is_error_ptr(buffer))
            return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    }
    vm_slashesToDots(name, buffer, length + 1);
    ObjHandle* text = vm_newStringFromUtf8(buffer);
    if (buffer != stack_buffer) efree(buffer);
    if (text) c->name_string = ptr_word(text);
    return text;
}

ObjHandle* class_componentType(ObjHandle* clazz) {
    const char* name = class_name(clazz);
    if (name[0] != '[') return nullptr;
    static const char kCodes[] = "ZBCSIJFD";
    static const char* const kNames[] = {"boolean", "byte", "char",  "short",
                                         "int",     "long", "float", "double"};
    const char* at = strchr(kCodes, name[1]);
    if (name[1] && at) return vm_findPrimitiveClass(kNames[at - kCodes]);
    ObjHandle* loader = class_loader(clazz);
    if (name[1] == '[') return vm_findClass(name + 1, false, false, loader, true, nullptr);
    u32 n = u32(strlen(name + 2));
    if (n == 0) return nullptr;
    char stack_buffer[kClassNameStackBytes + 1];
    char* buffer = n <= kClassNameStackBytes ? stack_buffer : static_cast<char*>(emalloc_nogc(n));
    if (!buffer || is_error_ptr(buffer)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    memcpy(buffer, name + 2, n - 1); // without the ';'
    buffer[n - 1] = 0;
    ObjHandle* component = vm_findClass(buffer, false, false, loader, true, nullptr);
    if (buffer != stack_buffer) efree(buffer);
    return component;
}

extern "C" JniRef class_forName0(ExecEnv* env, JniRef, JniRef name, u8 initialize, JniRef loader) {
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    ClassNameBuffer buffer;
    if (!buffer.take(s, 0)) return nullptr;
    char* text = buffer.text();
    bool had_slash = vm_dotsToSlashes(text);
    ObjHandle* clazz = nullptr;
    if (had_slash) {
        ClassNameBuffer given;
        if (given.take(s, 0)) vm_throwClassNotFoundException(given.text());
    } else if (!vm_checkClassNameSyntax(text, true)) {
        vm_throwClassNotFoundException(text);
    } else {
        clazz = vm_findClass(text, initialize != 0, false, jni_handle(loader), false, nullptr);
    }
    return jni_newLocalRef(env, clazz);
}
NATIVE_JNI("java/lang/Class", "forName0",
           "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", class_forName0);

extern "C" JniRef class_newInstance0(ExecEnv* env, JniRef self) {
    ObjHandle* clazz = self_class(self);
    VmClass* c = class_of_handle(clazz);
    char dotted[256];
    vm_slashesToDots(class_name(clazz), dotted, sizeof dotted);
    VmMethod* init = nullptr;
    if (!(c->access & (kAccInterface | kAccAbstract)) && !is_array_class(clazz) &&
        !is_primitive_class(clazz))
        init = no_argument_constructor(clazz);
    if (!init) {
        vm_throwByClassName(nullptr, "java/lang/InstantiationException", "%s", dotted);
        return nullptr;
    }
    if (!may_call(init, clazz, jni_callerClass(env, 2))) {
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessException", "%s", dotted);
        return nullptr;
    }
    if (!vm_initClassIfNeeded(clazz)) return nullptr;
    ObjHandle* object = gc_newObject(clazz);
    if (!object) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    JniRef ref = jni_newLocalRef(env, object);
    if (!ref) return nullptr;
    vm_invokeMethod(env, object, nullptr, nullptr, init, false, nullptr);
    return vm_exceptionPending() ? nullptr : ref;
}
NATIVE_JNI("java/lang/Class", "newInstance0", "()Ljava/lang/Object;", class_newInstance0);

extern "C" u8 class_isInstance(ExecEnv*, JniRef self, JniRef object) {
    ObjHandle* o = jni_handle(object);
    return o && vm_isInstanceOf(o, self_class(self));
}
NATIVE_JNI("java/lang/Class", "isInstance", "(Ljava/lang/Object;)Z", class_isInstance);

extern "C" u8 class_isAssignableFrom(ExecEnv*, JniRef self, JniRef other) {
    ObjHandle* from = jni_handle(other);
    if (!from) {
        vm_throwNullPointerException(nullptr);
        return 0;
    }
    return vm_isAssignable(from, self_class(self));
}
NATIVE_JNI("java/lang/Class", "isAssignableFrom", "(Ljava/lang/Class;)Z", class_isAssignableFrom);

extern "C" u8 class_isInterface(ExecEnv*, JniRef self) {
    return (class_of_handle(self_class(self))->access & kAccInterface) != 0;
}
NATIVE_JNI("java/lang/Class", "isInterface", "()Z", class_isInterface);

extern "C" u8 class_isArray(ExecEnv*, JniRef self) {
    return is_array_class(self_class(self));
}
NATIVE_JNI("java/lang/Class", "isArray", "()Z", class_isArray);

extern "C" u8 class_isPrimitive(ExecEnv*, JniRef self) {
    return is_primitive_class(self_class(self));
}
NATIVE_JNI("java/lang/Class", "isPrimitive", "()Z", class_isPrimitive);

extern "C" JniRef class_getName(ExecEnv* env, JniRef self) {
    return jni_newLocalRef(env, class_dottedName(self_class(self)));
}
NATIVE_JNI("java/lang/Class", "getName", "()Ljava/lang/String;", class_getName);

extern "C" JniRef class_getClassLoader0(ExecEnv* env, JniRef self) {
    return jni_newLocalRef(env, class_loader(self_class(self)));
}
NATIVE_JNI("java/lang/Class", "getClassLoader0", "()Ljava/lang/ClassLoader;",
           class_getClassLoader0);

extern "C" JniRef class_getSuperclass(ExecEnv* env, JniRef self) {
    ObjHandle* clazz = self_class(self);
    VmClass* c = class_of_handle(clazz);
    if ((c->access & kAccInterface) || is_primitive_class(clazz)) return nullptr;
    if (is_array_class(clazz)) return jni_newLocalRef(env, vm_objectClass);
    return jni_newLocalRef(env, word_ptr<ObjHandle>(c->superclass));
}
NATIVE_JNI("java/lang/Class", "getSuperclass", "()Ljava/lang/Class;", class_getSuperclass);

extern "C" JniRef class_getInterfaces(ExecEnv* env, JniRef self) {
    ObjHandle* clazz = self_class(self);
    VmClass* c = class_of_handle(clazz);
    ObjHandle* cloneable = nullptr;
    ObjHandle* serializable = nullptr;
    u32 n = is_primitive_class(clazz) ? 0 : c->interface_count;
    if (is_array_class(clazz)) {
        cloneable = vm_findClass("java/lang/Cloneable", false, true, nullptr, true, nullptr);
        serializable = vm_findClass("java/io/Serializable", false, true, nullptr, true, nullptr);
        if (!cloneable || !serializable) return nullptr;
        n = 2;
    }
    ObjHandle* array = gc_newObjectArray(vm_classClass, s32(n));
    if (!array) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    if (cloneable) {
        object_data(array)[0] = ptr_word(cloneable);
        object_data(array)[1] = ptr_word(serializable);
    } else {
        for (u32 i = 0; i < n; i++)
            object_data(array)[i] = word_ptr<u32>(c->interfaces)[i];
    }
    return jni_newLocalRef(env, array);
}
NATIVE_JNI("java/lang/Class", "getInterfaces", "()[Ljava/lang/Class;", class_getInterfaces);

extern "C" JniRef class_getComponentType(ExecEnv* env, JniRef self) {
    return jni_newLocalRef(env, class_componentType(self_class(self)));
}
NATIVE_JNI("java/lang/Class", "getComponentType", "()Ljava/lang/Class;", class_getComponentType);

extern "C" s32 class_getModifiers(ExecEnv*, JniRef self) {
    return class_of_handle(self_class(self))->access & 0xfdf;
}
NATIVE_JNI("java/lang/Class", "getModifiers", "()I", class_getModifiers);

extern "C" JniRef class_getSigners(ExecEnv* env, JniRef self) {
    ObjHandle* signers = word_ptr<ObjHandle>(class_of_handle(self_class(self))->signers);
    if (!signers) return nullptr;
    u32 n = handle_array_length(signers);
    ObjHandle* copy = gc_newObjectArray(array_element_class(signers), s32(n));
    if (!copy) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    memcpy(object_data(copy), object_data(signers), n * 4);
    return jni_newLocalRef(env, copy);
}
NATIVE_JNI("java/lang/Class", "getSigners", "()[Ljava/lang/Object;", class_getSigners);

extern "C" void class_setSigners(ExecEnv*, JniRef self, JniRef signers) {
    class_of_handle(self_class(self))->signers = ptr_word(jni_handle(signers));
}
NATIVE_JNI("java/lang/Class", "setSigners", "([Ljava/lang/Object;)V", class_setSigners);

extern "C" JniRef class_getProtectionDomain0(ExecEnv* env, JniRef self) {
    return jni_newLocalRef(
        env, word_ptr<ObjHandle>(class_of_handle(self_class(self))->protection_domain));
}
NATIVE_JNI("java/lang/Class", "getProtectionDomain0", "()Ljava/security/ProtectionDomain;",
           class_getProtectionDomain0);

extern "C" void class_setProtectionDomain0(ExecEnv*, JniRef self, JniRef domain) {
    class_of_handle(self_class(self))->protection_domain = ptr_word(jni_handle(domain));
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
