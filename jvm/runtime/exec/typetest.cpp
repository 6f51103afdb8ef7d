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

bool implements(ObjHandle* clazz, ObjHandle* iface) {
    auto* table = word_ptr<VmInterfaceTable>(class_of_handle(clazz)->interface_table);
    for (u32 e = 0; table && e < table->count; e++)
        if (table->entries[e].interface_class == ptr_word(iface)) return true;
    return false;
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
    if (class_is_interface(to)) return implements(from, to);
    if (class_is_interface(from)) return to == vm_objectClass;
    return vm_isSuperclassOf(to, from);
}

bool vm_isInstanceOf(ObjHandle* object, ObjHandle* clazz) {
    if (!handle_is_array(object)) return vm_isAssignable(instance_class(object), clazz);
    u32 type = array_type(object);
    if (type == kTypeObject) return array_fits(0, array_element_class(object), clazz);
    return array_fits(kTypeChars[type - kTypeBoolean], nullptr, clazz);
}
