// The heap dump: while a dump collection marks, every root and every object it reaches is printed
// on the thread group's standard output with its kind, its handle and the handle it was reached
// from (0 for a root), and each Java process with its name.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "ruda/port/print/print.h"

bool gc_dumping;

namespace {

const char* const kKinds[] = {
    "HANDLE:",          "CLASS_STATIC:", "CONSTANT_POOL:", "JAVA_FRAME:", "LOCAL_VAR:",   "JPROC:",
    "JPROC_CLASS_REF:", "THREAD: ",      "NATIVE_FRAME:",  "REFERENCE:",  "STICKY_CLASS:"};
const char* const kElementNames[] = {"boolean", "char",  "float", "double",
                                     "byte",    "short", "int",   "long"}; // codes 4 to 11

} // namespace

void gc_dumpLine(GcKind kind, u32 handle, u32 referrer) {
    auto* h = word_ptr<ObjHandle>(handle);
    const char* what = kKinds[kind];
    u32 info = h->method_table;
    if (info & 0x1F) {
        u32 type = info & 0x1F, length = info >> 5;
        const char* element = type >= kTypeBoolean && type <= kTypeLong
                                  ? kElementNames[type - kTypeBoolean]
                                  : class_name(array_element_class(h));
        u32 size = type == kTypeObject ? length * 4 : length << (type & 3);
        stdio_printf("%s\t%ux\t%ux\t%s[%d]\t%d\n", what, handle, referrer, element, int(length),
                     int(size));
        return;
    }
    auto* clazz = info ? word_ptr<ObjHandle>(word_ptr<u32>(info)[0]) : nullptr;
    if (!clazz || clazz == vm_classClass) {
        const char* name = word_ptr<const char>(class_of_handle(h)->name);
        stdio_printf("%s\t%ux\t%ux\t%s%s\t%d\n", what, handle, referrer,
                     name && name[0] == '[' ? "Array:" : "Class:", name ? name : "?",
                     int(kClassBlockSize));
        return;
    }
    const char* name = class_name(clazz);
    int size = class_of_handle(clazz)->instance_size;
    if (!strcmp(name, "java/lang/String"))
        stdio_printf("%s\t%ux\t%ux\t%s%s\t%d\t%S\n", what, handle, referrer, "", name, size,
                     static_cast<void*>(h));
    else
        stdio_printf("%s\t%ux\t%ux\t%s%s\t%d\n", what, handle, referrer, "", name, size);
}

void gc_dumpProcess(u32 jproc, u32 referrer) {
    auto* process = word_ptr<ObjHandle>(jproc);
    // The process's name is its thread group's name, instance word 1.
    stdio_printf("JPROC:\t%ux\t%ux\t%S\t0\n", jproc, referrer,
                 word_ptr<void>(object_data(process)[1]));
}
