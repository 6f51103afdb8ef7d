// Until the VM interface for classes and reflection exists: definition from bytes builds and
// links the class; member blocks are found at a reflection object's slot (word 2); making
// reflection objects raises InternalError.
#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jni/reflection.h"

jclass vm_defineClassFromBytes(JNIEnv* env, const char* name, jobject loader, const jbyte* bytes,
                               jsize length, jobject) {
    if (!bytes || length < 0) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    const u8* start = reinterpret_cast<const u8*>(bytes);
    ObjHandle* clazz = vm_defineClass(start, start + length, jni_handle(loader), name);
    if (!clazz || !vm_ensureClassLinked(clazz)) return nullptr;
    return static_cast<jclass>(jni_newLocal(env, clazz));
}

ObjHandle* vm_newReflectField(VmField*) {
    vm_throwInternalError("reflection is not available");
    return nullptr;
}
ObjHandle* vm_newReflectMethod(VmMethod*) {
    vm_throwInternalError("reflection is not available");
    return nullptr;
}
ObjHandle* vm_newReflectConstructor(VmMethod*) {
    vm_throwInternalError("reflection is not available");
    return nullptr;
}

VmField* vm_fieldFromReflect(ObjHandle* field) {
    if (!field) return nullptr;
    VmClass* c = class_of_handle(word_ptr<ObjHandle>(object_data(field)[1]));
    u32 slot = object_data(field)[2];
    return slot < c->field_count ? &class_fields(c)[slot] : nullptr;
}

VmMethod* vm_methodFromReflect(ObjHandle* method) {
    if (!method) return nullptr;
    VmClass* c = class_of_handle(word_ptr<ObjHandle>(object_data(method)[1]));
    u32 slot = object_data(method)[2];
    return slot < c->method_count ? &class_methods(c)[slot] : nullptr;
}
