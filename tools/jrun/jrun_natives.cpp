// The natives of programs run by jrun, in the stack convention: the arguments lie at args (the
// receiver first for an instance method), the result goes to args[0] (and args[1]).
#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/port/print/print.h"
#include "tools/jrun/jrun_classpath.h"

namespace {

// The slash form of a class name given with dots.
void slash_name(ObjHandle* string, char* buffer, u32 size) {
    vm_stringToUtf8(string, buffer, size);
    for (char* c = buffer; *c; c++)
        if (*c == '.') *c = '/';
}

} // namespace

extern "C" {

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

} // extern "C"
