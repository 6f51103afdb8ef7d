// Multi-dimensional arrays (multianewarray and java.lang.reflect.Array): one object array per
// level with its element class, primitive arrays at the last level of a primitive element type.
// The arrays made so far stay reachable through a local reference while the next ones are made.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr char kTypeChars[] = "ZCFDBSIJ"; // type codes 4 to 11

ObjHandle* make_level(u32 depth, ObjHandle* const* classes, const s32* sizes, u32 type) {
    s32 n = sizes[0];
    ObjHandle* array = classes[0] ? gc_newObjectArray(classes[0], n) : gc_newArray(type, u32(n));
    if (!array) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    if (depth == 1 || !classes[0]) return array;
    ExecEnv* env = vm_currentEnv();
    u32* kept = vm_newLocalRef(env, array);
    for (s32 i = 0; i < n; i++) {
        ObjHandle* sub = make_level(depth - 1, classes + 1, sizes + 1, type);
        if (!sub) return nullptr;
        object_data(word_ptr<ObjHandle>(*kept))[i] = ptr_word(sub);
    }
    array = word_ptr<ObjHandle>(*kept);
    vm_deleteLocalRef(word_ptr<NativeFrame>(env->current_frame), kept);
    return array;
}

// The class of the elements named by an element descriptor: an array descriptor as it stands,
// "Lname;" by the name between L and ';'.
ObjHandle* element_class(const char* element, ObjHandle* loader) {
    if (*element == '[') return vm_findClass(element, false, false, loader, true, nullptr);
    u32 length = u32(strlen(element));
    char stack[128];
    char* name = length < sizeof stack ? stack : static_cast<char*>(emalloc_nogc(length));
    if (!name || is_error_ptr(name)) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    memcpy(name, element + 1, length - 2);
    name[length - 2] = 0;
    ObjHandle* clazz = vm_findClass(name, false, false, loader, true, nullptr);
    if (name != stack) efree(name);
    return clazz;
}

} // namespace

ObjHandle* vm_newMultiArray(u32 depth, ObjHandle* const* classes, const s32* sizes, u32 type) {
    for (u32 i = 0; i < depth; i++)
        if (sizes[i] < 0) return static_cast<ObjHandle*>(vm_throwNegativeArraySizeException());
    ExecEnv* env = vm_currentEnv();
    if (depth > 1 && !vm_pushLocalFrame(env, depth)) return nullptr;
    ObjHandle* array = make_level(depth, classes, sizes, type);
    if (depth > 1) vm_popLocalFrame(env, nullptr);
    return array;
}

ObjHandle* vm_newMultiArrayOfClass(u32 depth, ObjHandle* array_class, const s32* sizes) {
    // The element class of every level: the class named by dropping one more '['.
    ObjHandle* classes[256];
    if (depth == 0 || depth > 255) {
        vm_throwInternalError("bad array dimensions");
        return nullptr;
    }
    const char* name = class_name(array_class);
    ObjHandle* loader = class_loader(array_class);
    u32 type = 0;
    for (u32 level = 0; level < depth; level++) {
        const char* element = name + level + 1;
        if (name[level] != '[') {
            vm_throwInternalError("bad array dimensions");
            return nullptr;
        }
        if (*element != '[' && *element != 'L') {
            const char* code = strchr(kTypeChars, *element);
            if (!code || !*element || level + 1 != depth) {
                vm_throwInternalError("bad array dimensions");
                return nullptr;
            }
            classes[level] = nullptr;
            type = u32(code - kTypeChars) + kTypeBoolean;
            continue;
        }
        classes[level] = element_class(element, loader);
        if (!classes[level]) return nullptr;
    }
    return vm_newMultiArray(depth, classes, sizes, type);
}
