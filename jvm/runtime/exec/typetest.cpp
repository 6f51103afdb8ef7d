// Type tests. An instance's class is word 0 of its method table; an array carries only its
// element type code and, for object arrays, the element class after its last element, so arrays
// are tested by their element.
#include "jvm/runtime/exec/typetest.h"

#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"

namespace {

constexpr char kTypeChars[] = "ZCFDBSIJ"; // type codes 4 to 11

bool is_array_class(ObjHandle* c) {
    return class_name(c)[0] == '[';
}

bool is_array_interface(ObjHandle* iface) {
    const char* name = class_name(iface);
    return !strcmp(name, "java/lang/Cloneable") || !strcmp(name, "java/io/Serializable");
}

// The component class of an array class whose elements are objects or arrays, or null with an
// exception pending.
ObjHandle* component_class(ObjHandle* array_class) {
    const char* name = class_name(array_class);
    u32* pool = class_pool(class_of_handle(array_class));
    if (name[1] == 'L' && pool[1] == 1) return word_ptr<ObjHandle>(pool[3]);
    ExecEnv* env = vm_currentEnv();
    u32 flags = env ? env->flags & 0x10 : 0;
    if (env) env->flags &= ~0x10u;
    ObjHandle* c = vm_findClass(name + 1, false, false, class_loader(array_class), true, nullptr);
    if (env) env->flags |= flags;
    return c;
}

// An array whose elements are the primitive code, or of class element (null for primitive),
// against the class to.
bool array_fits(char element_char, ObjHandle* element, ObjHandle* to) {
    if (!is_array_class(to))
        return class_is_interface(to) ? is_array_interface(to) : to == vm_objectClass;
    char to_char = class_name(to)[1];
    if (!element) return to_char == element_char;
    if (to_char != 'L' && to_char != '[') return false;
    ObjHandle* to_component = component_class(to);
    return to_component && vm_isAssignable(element, to_component);
}

} // namespace

bool vm_isAssignable(ObjHandle* from, ObjHandle* to) {
    if (from == to) return true;
    if (is_array_class(from)) {
        char c = class_name(from)[1];
        if (c != 'L' && c != '[') return array_fits(c, nullptr, to);
        ObjHandle* component = component_class(from);
        return component && array_fits(0, component, to);
    }
    if (class_is_interface(from) && !class_is_interface(to)) return to == vm_objectClass;
    return vm_isSubclassOf(from, to);
}

bool vm_isSubclassOf(ObjHandle* clazz, ObjHandle* target) {
    if (clazz == target) return true;
    VmClass* c = class_of_handle(clazz);
    if (c->subclass_cache == ptr_word(target)) return true;
    bool yes = class_is_interface(target) ? vm_implementsInterface(clazz, target)
                                          : vm_isSuperclassOf(target, clazz);
    if (yes) c->subclass_cache = ptr_word(target);
    return yes;
}

bool vm_implementsInterface(ObjHandle* clazz, ObjHandle* iface) {
    VmClass* c = class_of_handle(clazz);
    if (c->state & kClassLinked) {
        auto* table = word_ptr<VmInterfaceTable>(c->interface_table);
        for (u32 e = table ? table->count : 0; e-- > 0;)
            if (table->entries[e].interface_class == ptr_word(iface)) return true;
        return false;
    }
    // Not linked: the declared interfaces, resolved to class handles in the pool.
    for (ObjHandle* k = clazz; k; k = word_ptr<ObjHandle>(class_of_handle(k)->superclass)) {
        VmClass* kc = class_of_handle(k);
        const u16* indexes = word_ptr<const u16>(kc->interfaces);
        u32* pool = class_pool(kc);
        for (u32 i = 0; i < kc->interface_count; i++) {
            if (!(pool_tags(pool)[indexes[i]] & kPoolResolved)) continue;
            auto* declared = word_ptr<ObjHandle>(pool[indexes[i]]);
            if (declared == iface || vm_isSubclassOf(declared, iface)) return true;
        }
    }
    return false;
}

bool vm_isInstanceOf(ObjHandle* object, ObjHandle* clazz) {
    if (!handle_is_array(object)) return vm_isAssignable(instance_class(object), clazz);
    u32 type = array_type(object);
    if (type == kTypeObject) return array_fits(0, array_element_class(object), clazz);
    return array_fits(kTypeChars[type - kTypeBoolean], nullptr, clazz);
}

bool vm_isInstanceOfOrNull(ObjHandle* object, ObjHandle* clazz) {
    return !object || vm_isInstanceOf(object, clazz);
}
