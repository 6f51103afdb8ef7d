// java.lang.ClassLoader natives (JNI convention; the receiver is the loader): defining classes
// from bytes, finding loaded and boot classes, the caller's loader and whole resources of the
// class archive.
#include <cstring>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/veltra/vrep.h"
#include "native/java/lang/class_names.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

namespace {

// The text returned for the resource "veltra_founders", which no archive holds.
const char kFounders[] = "The Veltra handset system was written by its engineers:\n"
                         "the kernel and storage team\n"
                         "the virtual machine team\n"
                         "the drivers and graphics team\n";

JniRef new_bytes(ExecEnv* env, const void* data, u32 length) {
    ObjHandle* array = gc_newArray(kTypeByte, length);
    if (!array) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    memcpy(object_data<u8>(array), data, length);
    return jni_newLocalRef(env, array);
}

} // namespace

extern "C" JniRef classloader_defineClass0(ExecEnv* env, JniRef self, JniRef name, JniRef data,
                                           s32 offset, s32 length, JniRef domain) {
    ObjHandle* bytes = jni_handle(data);
    if (!bytes) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    if (offset < 0 || length < 0 || u32(offset) + u32(length) > handle_array_length(bytes)) {
        vm_throwArrayIndexOutOfBounds(nullptr);
        return nullptr;
    }
    void* copy = emalloc_nogc(length ? u32(length) : 1);
    if (!copy || is_error_ptr(copy)) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    memcpy(copy, object_data<u8>(bytes) + offset, u32(length));
    ClassNameBuffer buffer;
    ObjHandle* s = jni_handle(name);
    ObjHandle* clazz = nullptr;
    if (!s || buffer.take(s, 0)) {
        if (s) vm_dotsToSlashes(buffer.text());
        // Defined and registered with its loader; linked when it is first resolved (linking
        // here would load the superclass through the loader while the loader is defining).
        const u8* start = static_cast<const u8*>(copy);
        clazz =
            vm_defineClass(start, start + length, jni_handle(self), s ? buffer.text() : nullptr);
        if (clazz) class_of_handle(clazz)->protection_domain = ptr_word(jni_handle(domain));
    }
    efree(copy);
    return jni_newLocalRef(env, clazz);
}
NATIVE_JNI("java/lang/ClassLoader", "defineClass0",
           "(Ljava/lang/String;[BIILjava/security/ProtectionDomain;)Ljava/lang/Class;",
           classloader_defineClass0);

extern "C" void classloader_resolveClass0(ExecEnv*, JniRef, JniRef clazz) {
    ObjHandle* c = jni_handle(clazz);
    if (!c)
        vm_throwNullPointerException(nullptr);
    else
        vm_initClassIfNeeded(c);
}
NATIVE_JNI("java/lang/ClassLoader", "resolveClass0", "(Ljava/lang/Class;)V",
           classloader_resolveClass0);

extern "C" JniRef classloader_findBootstrapClass(ExecEnv* env, JniRef, JniRef name) {
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwClassNotFoundException(nullptr);
        return nullptr;
    }
    ClassNameBuffer buffer;
    if (!buffer.take(s, 7)) return nullptr;
    char* text = buffer.text();
    vm_dotsToSlashes(text);
    if (!vm_checkClassNameSyntax(text, false)) {
        vm_throwClassNotFoundException(text);
        return nullptr;
    }
    u32 n = buffer.length();
    memcpy(text + n, ".class", 7);
    bool present = vrep_hasEntry(text);
    text[n] = 0;
    if (!present) return nullptr;
    return jni_newLocalRef(env, vm_findClass(text, false, false, nullptr, false, nullptr));
}
NATIVE_JNI("java/lang/ClassLoader", "findBootstrapClass", "(Ljava/lang/String;)Ljava/lang/Class;",
           classloader_findBootstrapClass);

extern "C" JniRef classloader_findLoadedClass(ExecEnv* env, JniRef self, JniRef name) {
    ObjHandle* s = jni_handle(name);
    if (!s) return nullptr;
    ClassNameBuffer buffer;
    if (!buffer.take(s, 0)) return nullptr;
    return jni_newLocalRef(env, vm_findLoadedClass(jni_handle(self), buffer.text()));
}
NATIVE_JNI("java/lang/ClassLoader", "findLoadedClass", "(Ljava/lang/String;)Ljava/lang/Class;",
           classloader_findLoadedClass);

extern "C" JniRef classloader_getCallerClassLoader(ExecEnv* env, JniRef) {
    ObjHandle* caller = vm_getCallerClass(env, 2);
    return caller ? jni_newLocalRef(env, class_loader(caller)) : nullptr;
}
NATIVE_JNI("java/lang/ClassLoader", "getCallerClassLoader", "()Ljava/lang/ClassLoader;",
           classloader_getCallerClassLoader);

extern "C" JniRef classloader_getBootResource(ExecEnv* env, JniRef, JniRef name) {
    ObjHandle* s = jni_handle(name);
    if (!s) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    ClassNameBuffer buffer;
    if (!buffer.take(s, 0)) {
        vm_clearException(); // a name whose text cannot be had gives null
        return nullptr;
    }
    VrepMember member;
    ErrorCode code = vrep_openFile(buffer.text(), &member);
    if (!code) {
        JniRef result = new_bytes(env, member.buffer, member.length);
        efree(member.buffer);
        return result;
    }
    if (((code >> 16) & 0xFF) == 0x11) return static_cast<JniRef>(vm_throwOutOfMemoryError());
    if (!strcmp(buffer.text(), "veltra_founders"))
        return new_bytes(env, kFounders, sizeof kFounders - 1);
    return nullptr;
}
NATIVE_JNI("java/lang/ClassLoader", "getBootResource", "(Ljava/lang/String;)[B",
           classloader_getBootResource);
