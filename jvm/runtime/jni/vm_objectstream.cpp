// The allocations of object deserialisation: an instance of one class built by the no-argument
// constructor of a superclass, and arrays by array class.
#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"

using namespace vmiface;

namespace {

VmMethod* no_argument_constructor(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = c->method_count; i-- > 0;) {
        VmMethod* m = &class_methods(c)[i];
        if (word_ptr<const char>(m->name) == vm_names.init &&
            word_ptr<const char>(m->signature) == vm_names.void_signature)
            return m;
    }
    return nullptr;
}

} // namespace

JRef vm_allocNewObject(ExecEnv* env, JRef clazz_ref, JRef constructor_ref) {
    env = env_of(env);
    ObjHandle* clazz = required(clazz_ref);
    ObjHandle* constructor_class = clazz ? required(constructor_ref) : nullptr;
    if (!constructor_class) return nullptr;
    VmClass* c = class_of_handle(clazz);
    // The constructor runs on the new object, so its class must be the object's class or one of
    // its superclasses: another class's constructor would write outside the object's fields.
    if ((c->access & (kAccInterface | kAccAbstract)) || clazz == vm_classClass ||
        is_primitive_class(clazz) || is_array_class(clazz) ||
        (constructor_class != clazz && !vm_isSuperclassOf(constructor_class, clazz))) {
        vm_throwInstantiationException(class_name(clazz));
        return nullptr;
    }
    if (!vm_initClassIfNeeded(clazz)) return nullptr;
    VmMethod* constructor = no_argument_constructor(constructor_class);
    if (!constructor) {
        vm_throwNoSuchMethodError("<init>");
        return nullptr;
    }
    u16 access = constructor->access;
    bool usable = (access & kAccPublic) ||
                  (constructor_class != clazz &&
                   (((access & kAccProtected) && vm_isSuperclassOf(constructor_class, clazz)) ||
                    (!(access & kAccPrivate) && vm_isSamePackage(constructor_class, clazz))));
    if (!usable) {
        vm_throwIllegalAccessException("<init>");
        return nullptr;
    }
    ObjHandle* object = gc_newObject(clazz);
    if (!object) return static_cast<JRef>(vm_throwOutOfMemoryError());
    JRef result = local(env, object);
    u64 ignored;
    if (!call_method(env, object, constructor, nullptr, &ignored)) return nullptr;
    return result;
}

JRef vm_allocNewArray(ExecEnv* env, JRef clazz_ref, s32 length) {
    env = env_of(env);
    ObjHandle* clazz = required(clazz_ref);
    if (!clazz) return nullptr;
    const char* name = class_name(clazz);
    if (name[0] != '[') {
        vm_throwByClassName(nullptr, "java/io/InvalidClassException", "%s", name);
        return nullptr;
    }
    if (length < 0) {
        vm_throwNegativeArraySizeException();
        return nullptr;
    }
    static const char kLetters[] = "ZCFDBSIJ";
    const char* letter = name[1] ? strchr(kLetters, name[1]) : nullptr;
    ObjHandle* array;
    if (letter) {
        array = gc_newArray(u32(letter - kLetters) + kTypeBoolean, u32(length));
    } else if ((name[1] == 'L' && name[2]) || name[1] == '[') {
        ObjHandle* loader = class_loader(clazz);
        ObjHandle* domain = word_ptr<ObjHandle>(class_of_handle(clazz)->protection_domain);
        ObjHandle* element;
        if (name[1] == '[') {
            element = vm_findClass(name + 1, true, false, loader, true, domain);
        } else {
            u32 n = u32(strlen(name + 2));
            char stack[128];
            char* buffer = n < sizeof stack ? stack : static_cast<char*>(emalloc(n));
            if (!buffer || is_error_ptr(buffer))
                return static_cast<JRef>(vm_throwOutOfMemoryError());
            memcpy(buffer, name + 2, n - 1); // without the ';'
            buffer[n - 1] = 0;
            element = vm_findClass(buffer, true, false, loader, true, domain);
            if (buffer != stack) efree(buffer);
        }
        if (!element) return nullptr;
        array = gc_newObjectArray(element, length);
    } else {
        vm_throwByClassName(nullptr, "java/io/InvalidClassException", "Unknown signature");
        return nullptr;
    }
    if (!array) return static_cast<JRef>(vm_throwOutOfMemoryError());
    return local(env, array);
}
