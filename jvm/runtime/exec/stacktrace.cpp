// Stack traces: recording the frames of the running thread, line numbers and the frame text.
#include "jvm/runtime/exec/stacktrace.h"

#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/print.h"

namespace {

constexpr u32 kThrowableTrace = 0, kThrowableDepth = 1, kThrowableMessage = 2, kThrowableCause = 3;

// Whether the frame runs a constructor of the exception (its own class or a superclass).
bool is_own_constructor(const VmMethod* m, ObjHandle* exception) {
    if (m->name != ptr_word(vm_names.init)) return false;
    ObjHandle* declaring = word_ptr<ObjHandle>(m->clazz);
    ObjHandle* clazz = instance_class(exception);
    return declaring == clazz || vm_isSuperclassOf(declaring, clazz);
}

// Appends text to [*at, end - 1).
void put(char** at, char* end, const char* text) {
    while (*text && *at < end - 1)
        *(*at)++ = *text++;
}

void put_dotted(char** at, char* end, const char* name) {
    while (*name && *at < end - 1) {
        *(*at)++ = *name == '/' ? '.' : *name;
        name++;
    }
}

void put_number(char** at, char* end, s32 n) {
    char digits[16];
    ksnprintf(digits, sizeof digits, "%d", n);
    put(at, end, digits);
}

} // namespace

void vm_fillInStackTrace(ObjHandle* exception) {
    ExecEnv* env = vm_currentEnv();
    if (!env || !env->current_frame || handle_is_array(exception)) return;
    JavaFrame* first = env_frame(env);
    while (first &&
           (!first->method || is_own_constructor(word_ptr<VmMethod>(first->method), exception)))
        first = word_ptr<JavaFrame>(first->previous);
    u32 depth = 0;
    for (JavaFrame* f = first; f; f = word_ptr<JavaFrame>(f->previous))
        if (f->method) depth++;
    ObjHandle* trace = gc_newArray(kTypeInt, depth * 2);
    if (!trace) return;
    u32* words = object_data(trace);
    u32 n = 0;
    for (JavaFrame* f = first; f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!m) continue;
        words[n++] = ptr_word(m);
        words[n++] = (m->access & kAccNative) || !f->last_pc ? 0 : f->last_pc - m->code;
    }
    object_data(exception)[kThrowableTrace] = ptr_word(trace);
    object_data(exception)[kThrowableDepth] = depth;
}

s32 vm_lineNumberForPc(const VmMethod* method, u32 pc) {
    auto* lines = word_ptr<const VmLineNumber>(method->line_numbers);
    u32 count = method->line_number_count;
    if (!lines || !count || pc < lines[0].start_pc) return -1;
    if (pc >= lines[count - 1].start_pc) return lines[count - 1].line;
    u32 low = 0, high = count - 1;
    while (low < high) {
        u32 mid = (low + high + 1) / 2;
        if (lines[mid].start_pc <= pc)
            low = mid;
        else
            high = mid - 1;
    }
    return lines[low].line;
}

char* vm_formatStackFrame(u32 pc, const VmMethod* method, char* buffer, char* end) {
    char* at = buffer;
    if (method && method->clazz) {
        VmClass* c = class_of_handle(word_ptr<ObjHandle>(method->clazz));
        put_dotted(&at, end, word_ptr<const char>(c->name));
        put(&at, end, ".");
        put(&at, end, word_ptr<const char>(method->name));
        if (method->access & kAccNative) {
            put(&at, end, "(Native Method)");
        } else {
            put(&at, end, "(");
            const char* file = word_ptr<const char>(c->source_file);
            if (file) {
                const char* slash = strrchr(file, '/');
                put(&at, end, slash ? slash + 1 : file);
            } else {
                put(&at, end, "[unknown]");
            }
            put(&at, end, ":");
            s32 line = vm_lineNumberForPc(method, pc);
            if (line < 0) {
                put(&at, end, "pc=");
                put_number(&at, end, s32(pc));
            } else {
                put_number(&at, end, line);
            }
            put(&at, end, ")");
        }
    }
    *at = 0;
    return at;
}

void vm_writeStackTrace(ObjHandle* exception, void (*write)(const char* text, u32 length)) {
    char line[512];
    for (u32 level = 0; exception && level < 16; level++) {
        char* at = line;
        char* end = line + sizeof line;
        if (level) put(&at, end, "Caused by: ");
        put_dotted(&at, end, class_name(instance_class(exception)));
        auto* message = word_ptr<ObjHandle>(object_data(exception)[kThrowableMessage]);
        if (message) {
            put(&at, end, ": ");
            vm_stringToUtf8(message, at, u32(end - 1 - at));
            at += strlen(at);
        }
        put(&at, end, "\n");
        write(line, u32(at - line));
        auto* trace = word_ptr<ObjHandle>(object_data(exception)[kThrowableTrace]);
        u32 depth = object_data(exception)[kThrowableDepth];
        for (u32 i = 0; trace && i < depth; i++) {
            u32* words = object_data(trace);
            at = line;
            put(&at, end, "\tat ");
            at = vm_formatStackFrame(words[2 * i + 1], word_ptr<VmMethod>(words[2 * i]), at,
                                     end - 1);
            put(&at, end, "\n");
            write(line, u32(at - line));
        }
        auto* cause = word_ptr<ObjHandle>(object_data(exception)[kThrowableCause]);
        exception = cause == exception ? nullptr : cause;
    }
}
