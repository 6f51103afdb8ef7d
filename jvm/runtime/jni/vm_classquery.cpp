// Class queries of the VM interface: names, interfaces, loader, signers, protection domain,
// component type, modifiers, member and declaring classes, new instances and assignability.
#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/vm_poolquery.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"

using namespace vmiface;

namespace {

constexpr u16 kModifierMask = 0xfdf;
constexpr s32 kPrimitiveModifiers = 1041; // public, final, abstract

// The class named by a Class entry of the class's pool, resolved (null with an exception pending).
ObjHandle* pool_class(ObjHandle* clazz, u32 index) {
    if (!vm_resolveClassEntry(clazz, index, false)) return nullptr;
    return word_ptr<ObjHandle>(class_pool(class_of_handle(clazz))[index]);
}

const VmInnerClass* inner_classes(const VmClass* c) {
    return word_ptr<const VmInnerClass>(c->inner_classes);
}

// Whether the Class entry names the class (by name, so that nothing is resolved).
bool names_class(const VmClass* c, u32 index, ObjHandle* clazz) {
    if (!index) return false;
    const char* name = vm_poolClassNameAt(c, index);
    return name && !strcmp(name, class_name(clazz));
}

// The entry of the class's own InnerClasses table that lists the class itself as inner class.
const VmInnerClass* own_entry(ObjHandle* clazz) {
    const VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->inner_class_count; i++)
        if (names_class(c, inner_classes(c)[i].inner_index, clazz)) return &inner_classes(c)[i];
    return nullptr;
}

// The member's table must name the member as inner class of outer.
bool tables_agree(ObjHandle* member, ObjHandle* outer) {
    const VmClass* m = class_of_handle(member);
    for (u32 i = 0; i < m->inner_class_count; i++) {
        const VmInnerClass& e = inner_classes(m)[i];
        if (names_class(m, e.inner_index, member) && names_class(m, e.outer_index, outer))
            return true;
    }
    vm_throwByClassName(nullptr, "java/lang/IncompatibleClassChangeError",
                        "%s and %s disagree on InnerClasses attribute", class_name(outer),
                        class_name(member));
    return false;
}

} // namespace

JRef vm_classGetName(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    VmClass* c = class_of_handle(clazz);
    if (!c->name_string) {
        const char* name = class_name(clazz);
        u32 length = u32(strlen(name));
        auto* copy = static_cast<char*>(emalloc(length + 1));
        if (!copy || is_error_ptr(copy)) return static_cast<JRef>(vm_throwOutOfMemoryError());
        dotted_name(name, copy, length + 1);
        ObjHandle* string = vm_newStringFromUtf8(copy);
        efree(copy);
        if (!string) return nullptr;
        ObjHandle* interned = vm_internString(string);
        if (!interned) return static_cast<JRef>(vm_throwOutOfMemoryError());
        c->name_string = ptr_word(interned);
    }
    return local(env, word_ptr<ObjHandle>(c->name_string));
}

const char* vm_classGetNameUtf(ExecEnv*, JRef ref) {
    ObjHandle* clazz = required(ref);
    return clazz ? class_name(clazz) : nullptr;
}

JRef vm_classGetInterfaces(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    if (is_array_class(clazz)) {
        ObjHandle* cloneable =
            vm_findClass("java/lang/Cloneable", false, true, nullptr, true, nullptr);
        ObjHandle* serializable =
            cloneable ? vm_findClass("java/io/Serializable", false, true, nullptr, true, nullptr)
                      : nullptr;
        ObjHandle* array = serializable ? new_array_of(vm_classClass, 2) : nullptr;
        if (!array) return nullptr;
        object_data(array)[0] = ptr_word(cloneable);
        object_data(array)[1] = ptr_word(serializable);
        return local(env, array);
    }
    VmClass* c = class_of_handle(clazz);
    ObjHandle* array = new_array_of(vm_classClass, c->interface_count);
    if (!array) return nullptr;
    const u16* indexes = word_ptr<const u16>(c->interfaces);
    for (u32 i = 0; i < c->interface_count; i++) {
        ObjHandle* iface = pool_class(clazz, indexes[i]);
        if (!iface) return nullptr;
        object_data(array)[i] = ptr_word(iface);
    }
    return local(env, array);
}

JRef vm_classGetClassLoader(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    return clazz ? local(env, class_loader(clazz)) : nullptr;
}

bool vm_classIsInterface(ExecEnv*, JRef ref) {
    ObjHandle* clazz = required(ref);
    return clazz && class_is_interface(clazz);
}

JRef vm_classGetSigners(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    auto* signers = word_ptr<ObjHandle>(class_of_handle(clazz)->signers);
    if (!signers) return nullptr;
    u32 n = handle_array_length(signers);
    ObjHandle* copy = new_array_of(array_element_class(signers), n);
    if (!copy) return nullptr;
    memcpy(object_data(copy), object_data(signers), n * 4);
    return local(env, copy);
}

void vm_classSetSigners(ExecEnv*, JRef ref, JRef signers) {
    ObjHandle* clazz = required(ref);
    if (clazz) class_of_handle(clazz)->signers = ptr_word(ref_handle(signers));
}

JRef vm_classGetProtectionDomain(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    return clazz ? local(env, word_ptr<ObjHandle>(class_of_handle(clazz)->protection_domain))
                 : nullptr;
}

void vm_classSetProtectionDomain(ExecEnv*, JRef ref, JRef domain) {
    ObjHandle* clazz = required(ref);
    if (clazz) class_of_handle(clazz)->protection_domain = ptr_word(ref_handle(domain));
}

JRef vm_classGetComponentType(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz || !is_array_class(clazz)) return nullptr;
    const char* position = class_name(clazz) + 1;
    return local(env, vm_classFromSignature(&position, clazz));
}

s32 vm_classGetModifiers(ExecEnv*, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return 0;
    if (const VmInnerClass* e = own_entry(clazz)) return e->flags & kModifierMask;
    return class_of_handle(clazz)->access & kModifierMask;
}

s32 vm_classGetRawModifiers(ExecEnv*, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return 0;
    if (is_primitive_class(clazz)) return kPrimitiveModifiers;
    return class_of_handle(clazz)->access & kModifierMask;
}

JRef vm_classGetDeclaringClass(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    const VmInnerClass* e = own_entry(clazz);
    if (!e || !e->outer_index) return nullptr;
    ObjHandle* outer = pool_class(clazz, e->outer_index);
    if (!outer) return nullptr;
    // The outer class's own table must list this class as its member too.
    const VmClass* o = class_of_handle(outer);
    for (u32 i = 0; i < o->inner_class_count; i++) {
        const VmInnerClass& oe = inner_classes(o)[i];
        if (names_class(o, oe.inner_index, clazz) && names_class(o, oe.outer_index, outer))
            return local(env, outer);
    }
    vm_throwByClassName(nullptr, "java/lang/IncompatibleClassChangeError",
                        "%s and %s disagree on InnerClasses attribute", class_name(outer),
                        class_name(clazz));
    return nullptr;
}

JRef vm_classGetDeclaredClasses(ExecEnv* env, JRef ref) {
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    const VmClass* c = class_of_handle(clazz);
    u32 n = 0;
    for (u32 i = 0; i < c->inner_class_count; i++) {
        const VmInnerClass& e = inner_classes(c)[i];
        if (names_class(c, e.outer_index, clazz) && !names_class(c, e.inner_index, clazz)) n++;
    }
    ObjHandle* array = new_array_of(vm_classClass, n);
    if (!array) return nullptr;
    u32 at = 0;
    for (u32 i = 0; i < c->inner_class_count; i++) {
        const VmInnerClass& e = inner_classes(c)[i];
        if (!names_class(c, e.outer_index, clazz) || names_class(c, e.inner_index, clazz)) continue;
        ObjHandle* member = pool_class(clazz, e.inner_index);
        if (!member || !tables_agree(member, clazz)) return nullptr;
        object_data(array)[at++] = ptr_word(member);
    }
    return local(env, array);
}

JRef vm_classNewInstance(ExecEnv* env, JRef ref) {
    env = env_of(env);
    ObjHandle* clazz = required(ref);
    if (!clazz) return nullptr;
    VmClass* c = class_of_handle(clazz);
    if (c->access & (kAccInterface | kAccAbstract)) {
        vm_throwInstantiationException(class_name(clazz));
        return nullptr;
    }
    if (!vm_initClassIfNeeded(clazz)) return nullptr;
    VmMethod* constructor = nullptr;
    for (u32 i = c->method_count; i-- > 0 && !constructor;) {
        VmMethod* m = &class_methods(c)[i];
        if (word_ptr<const char>(m->name) == vm_names.init &&
            word_ptr<const char>(m->signature) == vm_names.void_signature)
            constructor = m;
    }
    if (!constructor) {
        vm_throwInstantiationException(class_name(clazz));
        return nullptr;
    }
    ObjHandle* caller = vm_getCallerClass(env, 2);
    if (caller && (!vm_isClassAccessible(caller, clazz, false) ||
                   !vm_isMemberAccessibleSimple(caller, clazz, constructor->access, false))) {
        vm_throwIllegalAccessException(class_name(clazz));
        return nullptr;
    }
    ObjHandle* object = gc_newObject(clazz);
    if (!object) return static_cast<JRef>(vm_throwOutOfMemoryError());
    JRef result = local(env, object);
    u64 ignored;
    if (!call_method(env, object, constructor, nullptr, &ignored)) return nullptr;
    return result;
}

bool vm_isAssignableFrom(ExecEnv*, JRef from_ref, JRef to_ref) {
    ObjHandle* from = required(from_ref);
    ObjHandle* to = from ? required(to_ref) : nullptr;
    if (!from || !to) return false;
    if (is_primitive_class(from) || is_primitive_class(to)) return from == to;
    return vm_isAssignable(from, to);
}

bool vmiface::call_method(ExecEnv* env, ObjHandle* receiver, VmMethod* method, const u32* args,
                          u64* result) {
    bool is_static = method->access & kAccStatic;
    ObjHandle* target = is_static ? word_ptr<ObjHandle>(method->clazz) : receiver;
    *result = vm_invokeMethodWide(env_of(env), target, nullptr, nullptr, method, is_static, args);
    return !vm_exceptionPending();
}
