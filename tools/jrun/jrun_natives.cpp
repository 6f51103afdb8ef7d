// The natives of programs run by jrun, in the stack convention: the arguments lie at args (the
// receiver first for an instance method), the result goes to args[0] (and args[1]).
#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print.h"
#include "tools/jrun/jrun_classpath.h"

namespace {

// The slash form of a class name given with dots.
void slash_name(ObjHandle* string, char* buffer, u32 size) {
    vm_stringToUtf8(string, buffer, size);
    for (char* c = buffer; *c; c++)
        if (*c == '.') *c = '/';
}

void write_error(const char* text, u32 length) {
    jrun_write(2, text, length);
}

} // namespace

extern "C" {

u8 jrun_console_write(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char c = char(args[1]);
    jrun_write(args[0] == 2 ? 2 : 1, &c, 1);
    return true;
}

u8 jrun_find_boot_class(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[256];
    slash_name(word_ptr<ObjHandle>(args[0]), name, sizeof name);
    ObjHandle* clazz = vm_findClass(name, false, false, nullptr, false, nullptr);
    if (!clazz) vm_clearException();
    args[0] = ptr_word(clazz);
    return true;
}

u8 jrun_read_class(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[256];
    slash_name(word_ptr<ObjHandle>(args[0]), name, sizeof name);
    u32 length = 0;
    const u8* bytes = jrun_findClassFile(name, &length);
    args[0] = 0;
    if (!bytes) return true;
    ObjHandle* array = gc_newArray(kTypeByte, length);
    if (!array) return vm_throwOutOfMemoryError() != nullptr;
    memcpy(object_data<u8>(array), bytes, length);
    args[0] = ptr_word(array);
    return true;
}

u8 jrun_define_class(ObjHandle*, VmMethod*, u32* args, ExecEnv* env) {
    auto* bytes = word_ptr<ObjHandle>(args[2]);
    s32 offset = s32(args[3]), length = s32(args[4]);
    if (!bytes) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (offset < 0 || length < 0 || u32(offset) + u32(length) > handle_array_length(bytes)) {
        vm_throwByClassName(nullptr, "java/lang/ArrayIndexOutOfBoundsException", nullptr);
        return false;
    }
    char name[256];
    slash_name(word_ptr<ObjHandle>(args[1]), name, sizeof name);
    const u8* start = object_data<u8>(bytes) + offset;
    // Built, linked (verified) and told to the loader, with the protection domain given.
    JRef clazz =
        vm_defineClassFromBytes(env, name, &args[0], start, length, args[5] ? &args[5] : nullptr);
    args[0] = ptr_word(ref_handle(clazz));
    return clazz != nullptr;
}

u8 jrun_find_loaded_class(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[256];
    slash_name(word_ptr<ObjHandle>(args[1]), name, sizeof name);
    args[0] = ptr_word(vm_findLoadedClass(word_ptr<ObjHandle>(args[0]), name));
    return true;
}

u8 jrun_arraycopy(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    auto* from = word_ptr<ObjHandle>(args[0]);
    auto* to = word_ptr<ObjHandle>(args[2]);
    s32 from_index = s32(args[1]), to_index = s32(args[3]), n = s32(args[4]);
    if (!from || !to) {
        vm_throwNullPointerException(nullptr);
        return false;
    }
    if (!handle_is_array(from) || !handle_is_array(to) || array_type(from) != array_type(to)) {
        vm_throwArrayStoreException();
        return false;
    }
    if (from_index < 0 || to_index < 0 || n < 0 ||
        u32(from_index) + u32(n) > handle_array_length(from) ||
        u32(to_index) + u32(n) > handle_array_length(to)) {
        vm_throwByClassName(nullptr, "java/lang/ArrayIndexOutOfBoundsException", nullptr);
        return false;
    }
    u32 shift = array_type(from) == kTypeObject ? 2 : (array_type(from) & 3);
    memmove(object_data<u8>(to) + (u32(to_index) << shift),
            object_data<u8>(from) + (u32(from_index) << shift), u32(n) << shift);
    return true;
}

u8 jrun_identity_hash(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = args[0] >> 3;
    return true;
}

u8 jrun_get_class(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    auto* object = word_ptr<ObjHandle>(args[0]);
    if (handle_is_array(object)) {
        args[0] = ptr_word(vm_objectClass);
        return true;
    }
    args[0] = ptr_word(instance_class(object));
    return true;
}

u8 jrun_class_name(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[256];
    ksnprintf(name, sizeof name, "%s", class_name(word_ptr<ObjHandle>(args[0])));
    for (char* c = name; *c; c++)
        if (*c == '/') *c = '.';
    args[0] = ptr_word(vm_newStringFromUtf8(name));
    return !vm_exceptionPending();
}

u8 jrun_fill_in_stack_trace(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    vm_fillInStackTrace(word_ptr<ObjHandle>(args[0]));
    return true;
}

u8 jrun_print_stack_trace(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    vm_writeStackTrace(word_ptr<ObjHandle>(args[0]), write_error);
    return true;
}

u8 jrun_intern(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    ObjHandle* s = vm_internString(word_ptr<ObjHandle>(args[0]));
    if (!s) return vm_throwOutOfMemoryError() != nullptr;
    args[0] = ptr_word(s);
    return true;
}

u8 jrun_same_word(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    return true;
}
u8 jrun_same_pair(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    return true;
}

} // extern "C"
