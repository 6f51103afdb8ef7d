#include "jvm/runtime/util/classof.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/vmclass.h"
#include "ruda/port/mem/heap.h"

namespace {

// Box class names by type code 4 to 11.
const char* const kBoxNames[] = {
    "java/lang/Boolean", "java/lang/Character", "java/lang/Float",   "java/lang/Double",
    "java/lang/Byte",    "java/lang/Short",     "java/lang/Integer", "java/lang/Long",
};
const char* const kPrimitiveArrayNames[] = {"[Z", "[C", "[F", "[D", "[B", "[S", "[I", "[J"};

bool is_primitive_code(u32 type) {
    return type >= kTypeBoolean && type <= kTypeLong;
}

ObjHandle* array_class(ObjHandle* array) {
    u32 type = array_type(array);
    if (is_primitive_code(type))
        return vm_findClass(kPrimitiveArrayNames[type - kTypeBoolean], true, false, nullptr, true,
                            nullptr);
    if (type != kTypeObject) {
        vm_throwInternalError("Illegal object type in getClass");
        return nullptr;
    }
    ObjHandle* element = array_element_class(array);
    const VmClass* e = class_of_handle(element);
    const char* name = word_ptr<const char>(e->name);
    u32 length = u32(strlen(name));
    bool nested = name[0] == '[';
    u32 needed = length + (nested ? 2 : 4);
    char stack_buffer[255];
    char* buffer = stack_buffer;
    if (needed > sizeof stack_buffer) {
        buffer = static_cast<char*>(emalloc(needed));
        if (!buffer || is_error_ptr(buffer))
            return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    }
    char* p = buffer;
    *p++ = '[';
    if (!nested) *p++ = 'L';
    memcpy(p, name, length);
    p += length;
    if (!nested) *p++ = ';';
    *p = 0;
    ObjHandle* clazz = vm_findClass(buffer, true, false, word_ptr<ObjHandle>(e->loader), true,
                                    word_ptr<ObjHandle>(e->protection_domain));
    if (buffer != stack_buffer) efree(buffer);
    return clazz;
}

// The package part of a class name (before its last '/'), with array names reduced to their
// element class; false for an array of primitives.
bool package_of(const char* name, const char** start, u32* length) {
    if (name[0] == '[') {
        while (*name == '[')
            name++;
        if (*name != 'L') return false;
        name++;
    }
    const char* slash = strrchr(name, '/');
    *start = name;
    *length = slash ? u32(slash - name) : 0;
    return true;
}

} // namespace

ObjHandle* getClass(ObjHandle* object) {
    if (!object) {
        vm_throwNullPointerException(nullptr);
        return nullptr;
    }
    if (handle_is_array(object)) return array_class(object);
    return instance_class(object);
}

ObjHandle* vm_boxPrimitive(const u32* value, u32 type) {
    if (!is_primitive_code(type)) return nullptr;
    ObjHandle* clazz =
        vm_findClass(kBoxNames[type - kTypeBoolean], true, false, nullptr, true, nullptr);
    if (!clazz) return nullptr;
    ObjHandle* box = gc_newObject(clazz);
    if (!box) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    u32* words = object_data(box);
    switch (type) {
    case kTypeBoolean:
        words[0] = value[0] & 0xFF;
        break;
    case kTypeChar:
        words[0] = value[0] & 0xFFFF;
        break;
    case kTypeByte:
        words[0] = u32(s32(s8(value[0])));
        break;
    case kTypeShort:
        words[0] = u32(s32(s16(value[0])));
        break;
    case kTypeLong:
    case kTypeDouble:
        words[0] = value[0];
        words[1] = value[1];
        break;
    default:
        words[0] = value[0];
        break;
    }
    return box;
}

u32 vm_unboxPrimitive(ObjHandle* box, void* out) {
    if (!box) {
        vm_throwNullPointerException(nullptr);
        return 1;
    }
    u32 type = handle_is_array(box) ? 0 : class_of_handle(instance_class(box))->type_code;
    if (!is_primitive_code(type)) {
        vm_throwIllegalArgumentException("unwrapping conversion failed");
        return 1;
    }
    const u32* words = object_data(box);
    switch (type) {
    case kTypeBoolean:
        *static_cast<u8*>(out) = words[0] ? 1 : 0;
        break;
    case kTypeByte:
        *static_cast<u8*>(out) = u8(words[0]);
        break;
    case kTypeChar:
    case kTypeShort:
        *static_cast<u16*>(out) = u16(words[0]);
        break;
    case kTypeLong:
    case kTypeDouble:
        static_cast<u32*>(out)[0] = words[0];
        static_cast<u32*>(out)[1] = words[1];
        break;
    default:
        *static_cast<u32*>(out) = words[0];
        break;
    }
    return type;
}

bool vm_isSamePackage(ObjHandle* class1, ObjHandle* class2) {
    const VmClass* a = class_of_handle(class1);
    const VmClass* b = class_of_handle(class2);
    if (a->loader != b->loader) return false;
    const char *name1, *name2;
    u32 length1, length2;
    if (!package_of(word_ptr<const char>(a->name), &name1, &length1) ||
        !package_of(word_ptr<const char>(b->name), &name2, &length2))
        return false;
    return length1 == length2 && memcmp(name1, name2, length1) == 0;
}
