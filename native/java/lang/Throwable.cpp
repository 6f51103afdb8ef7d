// java.lang.Throwable natives (stack convention): recording the stack on which a Throwable is
// made, and the StackTraceElement of one recorded frame.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exec/stacktrace.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/utf8.h"
#include "native/stub_preamble.h"

namespace {

enum : u32 { kThrowablePcs = 0, kThrowableFrames = 1 };
enum : u32 {
    kElementClass = 0,
    kElementMethod = 1,
    kElementFile = 2,
    kElementLine = 3,
    kElementOffset = 4
};

// A decimal number at text (digits only), or -1.
s32 decimal(const char* text, const char* end) {
    if (text >= end) return -1;
    s32 value = 0;
    for (; text < end; text++) {
        if (*text < '0' || *text > '9' || value > 214748363) return -1;
        value = value * 10 + (*text - '0');
    }
    return value;
}

ObjHandle* string_of(const char* start, const char* end) {
    char buffer[256];
    u32 n = u32(end - start);
    memcpy(buffer, start, n);
    buffer[n] = 0;
    return vm_newStringFromBytes(buffer, n);
}

// A class initialiser's line: "\tat class.method(file:line)", "(file#offset)" or "(...)".
bool fill_from_line(ObjHandle* element, const ObjHandle* line) {
    char text[256];
    vm_stringToBytes(line, text, sizeof text);
    u32* e = native_fields(element);
    const char* open = strrchr(text, '(');
    if (!open || strlen(text) < 4 || open < text + 4) return false;
    const char* name_start = text + 4;
    const char* dot = nullptr;
    for (const char* c = name_start; c < open; c++)
        if (*c == '.') dot = c;
    if (!dot) return false;
    ObjHandle* clazz = string_of(name_start, dot);
    ObjHandle* method = clazz ? string_of(dot + 1, open) : nullptr;
    if (!method) return false;
    e[kElementClass] = ptr_word(clazz);
    e[kElementMethod] = ptr_word(method);
    const char* close = strchr(open, ')');
    if (!close) close = open + strlen(open);
    const char* colon = strchr(open, ':');
    const char* hash = strchr(open, '#');
    e[kElementLine] = u32(-1);
    e[kElementOffset] = 0;
    if (colon && colon < close) {
        ObjHandle* file = string_of(open + 1, colon);
        if (!file) return false;
        e[kElementFile] = ptr_word(file);
        e[kElementLine] = u32(decimal(colon + 1, close));
    } else if (hash && hash < close) {
        ObjHandle* file = string_of(open + 1, hash);
        if (!file) return false;
        e[kElementFile] = ptr_word(file);
        e[kElementOffset] = u32(decimal(hash + 1, close));
    }
    return true;
}

bool fill_from_class(ObjHandle* element, ObjHandle* clazz, u32 pc) {
    u32* e = native_fields(element);
    const VmClass* c = class_of_handle(clazz);
    if (c->source_file) {
        ObjHandle* file = vm_newStringFromUtf8(word_ptr<const char>(c->source_file));
        if (!file) return false;
        e[kElementFile] = ptr_word(file);
    }
    char dotted[256];
    vm_slashesToDots(class_name(clazz), dotted, sizeof dotted);
    ObjHandle* name = vm_newStringFromUtf8(dotted);
    if (!name) return false;
    e[kElementClass] = ptr_word(name);
    VmMethod* m = vm_methodOfPc(clazz, pc);
    ObjHandle* method = vm_newStringFromUtf8(m ? word_ptr<const char>(m->name) : "[unknown]");
    if (!method) return false;
    e[kElementMethod] = ptr_word(method);
    e[kElementLine] = u32(-1);
    if (m) {
        u32 offset = (pc - m->code) & 0xFFFF;
        s32 line = vm_lineNumberForPc(m, offset);
        e[kElementLine] = u32(line);
        if (line == -1) e[kElementOffset] = offset ? offset : 0x10000;
    }
    return true;
}

// Every inconsistency answers null instead of raising: an exception this native raised on the way
// (a missing class, no memory) is dropped, but never a stop sent by another thread.
ObjHandle* answer_null() {
    if (!(vm_exception_word & kThreadDeathPending)) vm_clearException();
    return nullptr;
}

} // namespace

NATIVE_METHOD("java/lang/Throwable", "fillInStackTrace", "()Ljava/lang/Throwable;",
              throwable_fillInStackTrace) {
    return native_returnObject(p, stacktrace_fill(native_object(p[0]), vm_currentEnv()));
}

NATIVE_METHOD("java/lang/Throwable", "getStackTraceElement", "(I)Ljava/lang/StackTraceElement;",
              throwable_getStackTraceElement) {
    const u32* self = native_fields(native_object(p[0]));
    const ObjHandle* pcs = native_object(self[kThrowablePcs]);
    const ObjHandle* frames = native_object(self[kThrowableFrames]);
    u32 index = p[1];
    if (!pcs || !frames || index >= handle_array_length(frames) ||
        index >= handle_array_length(pcs))
        return native_returnObject(p, nullptr);
    ObjHandle* element_class =
        vm_findClass("java/lang/StackTraceElement", true, true, nullptr, true, nullptr);
    ObjHandle* element = element_class ? gc_newObject(element_class) : nullptr;
    if (!element) return native_returnObject(p, answer_null());
    ObjHandle* d = native_object(native_fields(frames)[index]);
    u32 pc = native_fields(pcs)[index];
    bool ok;
    if (!d)
        ok = false;
    else if (instance_class(d) == vm_classClass)
        ok = fill_from_class(element, d, pc);
    else
        ok = fill_from_line(element, d);
    return native_returnObject(p, ok ? element : answer_null());
}
