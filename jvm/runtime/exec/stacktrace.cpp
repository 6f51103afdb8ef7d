// Stack traces: recording the frames of the running thread, line numbers and the frame text.
#include "jvm/runtime/exec/stacktrace.h"

#include <cstring>

#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/print/print.h"

namespace {

// Throwable words: 0 the int[] of recorded program counters, 1 the Object[] of frame
// descriptions (the method's class, or a preformatted "\tat " line for a class initialiser),
// 2 the detail message, 3 the cause, 4 the cached StackTraceElement[].
constexpr u32 kThrowablePcs = 0, kThrowableFrames = 1, kThrowableMessage = 2, kThrowableCause = 3,
              kThrowableElements = 4;

bool named(const VmMethod* m, const char* name) {
    return !strcmp(word_ptr<const char>(m->name), name);
}

// The program counter a frame records: a native method's code address, else the frame's last
// instruction, or the code address when none was executed yet.
u32 frame_pc(const JavaFrame* f, const VmMethod* m) {
    if ((m->access & kAccNative) || !f->last_pc) return m->code;
    return f->last_pc;
}

// The entry frame of a Java process's main thread: nothing below it is recorded.
bool is_process_entry(const VmMethod* m, ObjHandle* jproc_thread) {
    return jproc_thread && word_ptr<ObjHandle>(m->clazz) == jproc_thread && named(m, "execmain");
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

ObjHandle* stacktrace_fill(ObjHandle* exception, ExecEnv* env) {
    if (!env || !exception || handle_is_array(exception)) return exception;
    JavaFrame* first = env_frame(env);
    if (first && first->method) {
        auto* m = word_ptr<VmMethod>(first->method);
        if ((m->access & kAccNative) && named(m, "fillInStackTrace") &&
            !strcmp(class_name(word_ptr<ObjHandle>(m->clazz)), "java/lang/Throwable"))
            first = word_ptr<JavaFrame>(first->previous);
    }
    // Leave out the constructors that are making this exception.
    while (first &&
           (!first->method || (word_ptr<VmMethod>(first->method)->name == ptr_word(vm_names.init) &&
                               word_ptr<u32>(first->locals)[0] == ptr_word(exception))))
        first = word_ptr<JavaFrame>(first->previous);
    const char* entry_name = util_lookupUtf8("com/veltra/jproc/JProcThread");
    ObjHandle* jproc_thread = entry_name ? vm_lookupLoadedClass(entry_name, nullptr) : nullptr;
    u32 depth = 0;
    for (JavaFrame* f = first; f; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!m) continue;
        if (is_process_entry(m, jproc_thread)) break;
        depth++;
    }
    if (!depth) return exception;
    ObjHandle* frames = gc_newObjectArray(vm_objectClass, s32(depth));
    ObjHandle* pcs = frames ? gc_newArray(kTypeInt, depth) : nullptr;
    if (!pcs) return exception;
    u32 n = 0;
    for (JavaFrame* f = first; n < depth; f = word_ptr<JavaFrame>(f->previous)) {
        auto* m = word_ptr<VmMethod>(f->method);
        if (!m) continue;
        u32 pc = frame_pc(f, m);
        object_data(pcs)[n] = pc;
        if (m->name == ptr_word(vm_names.clinit)) {
            char line[256] = "\tat ";
            vm_formatStackFrame(pc - m->code, m, line + 4, line + sizeof line);
            ObjHandle* text = vm_newStringFromUtf8(line);
            if (!text) return nullptr;
            object_data(frames)[n] = ptr_word(text);
        } else {
            object_data(frames)[n] = m->clazz;
        }
        n++;
    }
    object_data(exception)[kThrowablePcs] = ptr_word(pcs);
    object_data(exception)[kThrowableFrames] = ptr_word(frames);
    object_data(exception)[kThrowableElements] = 0;
    return exception;
}

void vm_fillInStackTrace(ObjHandle* exception) {
    stacktrace_fill(exception, vm_currentEnv());
}

ObjHandle* vm_fillInStackTraceOfThread(ObjHandle* exception, ObjHandle* thread) {
    if (!thread) return nullptr;
    auto* env = object_data<ExecEnv>(thread);
    if (!(env->flags & 1)) return exception;
    return stacktrace_fill(exception, env);
}

VmMethod* vm_methodOfPc(ObjHandle* clazz, u32 pc) {
    VmClass* c = class_of_handle(clazz);
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (!m->code) continue;
        if (m->access & kAccNative) {
            if (m->code == pc) return m;
        } else if (m->code <= pc && pc < m->code + m->code_length) {
            return m;
        }
    }
    return nullptr;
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
        auto* pcs = word_ptr<ObjHandle>(object_data(exception)[kThrowablePcs]);
        auto* frames = word_ptr<ObjHandle>(object_data(exception)[kThrowableFrames]);
        u32 depth = pcs && frames ? handle_array_length(frames) : 0;
        if (pcs && handle_array_length(pcs) < depth) depth = handle_array_length(pcs);
        for (u32 i = 0; i < depth; i++) {
            auto* d = word_ptr<ObjHandle>(object_data(frames)[i]);
            u32 pc = object_data(pcs)[i];
            at = line;
            if (d && instance_class(d) == vm_classClass) {
                put(&at, end, "\tat ");
                VmMethod* m = vm_methodOfPc(d, pc);
                if (m) {
                    at = vm_formatStackFrame(pc - m->code, m, at, end - 1);
                } else {
                    put_dotted(&at, end, class_name(d));
                    put(&at, end, ".[unknown]");
                }
            } else if (d) {
                vm_stringToUtf8(d, at, u32(end - 1 - at));
                at += strlen(at);
            }
            put(&at, end, "\n");
            write(line, u32(at - line));
        }
        auto* cause = word_ptr<ObjHandle>(object_data(exception)[kThrowableCause]);
        exception = cause == exception ? nullptr : cause;
    }
}
