// The agent's toolkit.
#include "jvm/jdwp/jdwp_util.h"

#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

JdwpWellKnown jdwp_wellKnown;
u32 jdwp_failAllocations;

namespace {

const struct {
    u32 code;
    const char* name;
} kErrorNames[] = {
    {10, "JDWP_ERROR_INVALID_THREAD"},      {11, "JDWP_ERROR_INVALID_THREAD_GROUP"},
    {12, "JDWP_ERROR_INVALID_PRIORITY"},    {13, "JDWP_ERROR_THREAD_NOT_SUSPENDED"},
    {14, "JDWP_ERROR_THREAD_SUSPENDED"},    {20, "JDWP_ERROR_INVALID_OBJECT"},
    {21, "JDWP_ERROR_INVALID_CLASS"},       {22, "JDWP_ERROR_CLASS_NOT_PREPARED"},
    {23, "JDWP_ERROR_INVALID_METHODID"},    {24, "JDWP_ERROR_INVALID_LOCATION"},
    {25, "JDWP_ERROR_INVALID_FIELDID"},     {30, "JDWP_ERROR_INVALID_FRAMEID"},
    {31, "JDWP_ERROR_NO_MORE_FRAMES"},      {32, "JDWP_ERROR_OPAQUE_FRAME"},
    {33, "JDWP_ERROR_NOT_CURRENT_FRAME"},   {34, "JDWP_ERROR_TYPE_MISMATCH"},
    {35, "JDWP_ERROR_INVALID_SLOT"},        {40, "JDWP_ERROR_DUPLICATE"},
    {41, "JDWP_ERROR_NOT_FOUND"},           {50, "JDWP_ERROR_INVALID_MONITOR"},
    {51, "JDWP_ERROR_NOT_MONITOR_OWNER"},   {52, "JDWP_ERROR_INTERRUPT"},
    {99, "JDWP_ERROR_NOT_IMPLEMENTED"},     {100, "JDWP_ERROR_NULL_POINTER"},
    {101, "JDWP_ERROR_ABSENT_INFORMATION"}, {110, "JDWP_ERROR_OUT_OF_MEMORY"},
    {111, "JDWP_ERROR_ACCESS_DENIED"},      {112, "JDWP_ERROR_VM_DEAD"},
    {113, "JDWP_ERROR_INTERNAL"},           {115, "JDWP_ERROR_UNATTACHED_THREAD"},
};

JRef global_class(const char* name, const char* message) {
    ObjHandle* c = vm_findClass(name, false, true, nullptr, true, nullptr);
    if (!c) JDWP_FATAL(message, 0);
    JRef ref = vm_newGlobalRef(c);
    if (!ref) JDWP_FATAL("Can't create global references", 0);
    return ref;
}

VmMethod* method_of(JRef clazz, const char* name, const char* signature, const char* message) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmMethod* m =
        key[0] && key[1] ? vm_findMethod(ref_handle(clazz), key[0], key[1], false) : nullptr;
    if (!m) JDWP_FATAL(message, 0);
    return m;
}

bool is_class_handle(u32 word) {
    if (!gc_isHandleAddress(word)) return false;
    auto* h = word_ptr<ObjHandle>(word);
    if (!h->data || handle_is_array(h)) return false;
    if (vm_classClass && h->method_table == class_of_handle(vm_classClass)->method_table)
        return class_of_handle(h)->self == word;
    return !h->method_table && class_of_handle(h)->self == word;
}

} // namespace

const char* jdwp_errorName(u32 error) {
    for (const auto& e : kErrorNames)
        if (e.code == error) return e.name;
    return "Unknown";
}

u32 jdwp_fatalText(char* buffer, u32 size, const char* file, const char* date, u32 line,
                   const char* message, u32 error) {
    const char* base = file;
    for (const char* p = file; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    if (error == 0)
        return ksnprintf(buffer, size, "JDWP \"%s\" (%s), line %d: %s\n", base, date, int(line),
                         message);
    return ksnprintf(buffer, size, "JDWP \"%s\" (%s), line %d: %s, error code = %d (%s)\n", base,
                     date, int(line), message, int(error), jdwp_errorName(error));
}

void jdwp_fatal(const char* file, const char* date, u32 line, const char* message, u32 error) {
    static char text[500];
    jdwp_fatalText(text, sizeof text, file, date, line, message, error);
    jni_fatal(jni_env(vm_currentEnv()), text);
}

void jdwp_localFrame(ExecEnv* env, u32 n) {
    u32 saved = env->exception, word = vm_exception_word;
    env->exception = 0;
    vm_exception_word = 0;
    if (!vm_pushLocalFrame(env, n)) JDWP_FATAL("Unable to allocate JNI local references", 0);
    env->exception = saved;
    vm_exception_word = word;
}

void jdwp_popFrame(ExecEnv* env) {
    vm_popLocalFrame(env, nullptr);
}

void jdwp_utilInit() {
    JdwpWellKnown& w = jdwp_wellKnown;
    if (w.class_class) return;
    w.class_class = global_class("java/lang/Class", "Can't find class java.lang.Class");
    w.thread_class = global_class("java/lang/Thread", "Can't find class java.lang.Thread");
    w.thread_group_class =
        global_class("java/lang/ThreadGroup", "Can't find class java.lang.ThreadGroup");
    w.class_loader_class =
        global_class("java/lang/ClassLoader", "Can't find class java.lang.ClassLoader");
    w.string_class = global_class("java/lang/String", "Can't find class java.lang.String");
    w.system_class = global_class("java/lang/System", "Can't find class java.lang.System");
    w.thread_init =
        method_of(w.thread_class, "<init>", "(Ljava/lang/ThreadGroup;Ljava/lang/String;)V",
                  "Can't find java.lang.Thread constructor");
    w.thread_current = method_of(w.thread_class, "currentThread", "()Ljava/lang/Thread;",
                                 "Can't find java.lang.Thread.currentThread method");
    w.thread_set_daemon = method_of(w.thread_class, "setDaemon", "(Z)V",
                                    "Can't find java.lang.Thread.setDaemon method");
    w.system_get_property =
        method_of(w.system_class, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;",
                  "Can't find java.lang.System.getProperty method");
}

bool jdwp_isInstanceOf(ObjHandle* object, JRef clazz) {
    return object && clazz && vm_isInstanceOf(object, ref_handle(clazz));
}

u8 jdwp_specificTag(ObjHandle* object) {
    const JdwpWellKnown& w = jdwp_wellKnown;
    if (!object) return 'L';
    if (jdwp_isInstanceOf(object, w.string_class)) return 's';
    if (jdwp_isInstanceOf(object, w.thread_class)) return 't';
    if (jdwp_isInstanceOf(object, w.thread_group_class)) return 'g';
    if (jdwp_isInstanceOf(object, w.class_loader_class)) return 'l';
    if (jdwp_isInstanceOf(object, w.class_class)) return 'c';
    if (handle_is_array(object)) return '[';
    return 'L';
}

u8 jdwp_refTypeTag(ObjHandle* clazz) {
    if (!clazz) return 1;
    if (class_name(clazz)[0] == '[') return 3;
    return class_is_interface(clazz) ? 2 : 1;
}

char* jdwp_getProperty(const char* name) {
    ExecEnv* env = vm_currentEnv();
    jdwp_localFrame(env, 2);
    char* result = nullptr;
    ObjHandle* key = vm_newStringFromUtf8(name);
    u32 value =
        key ? vm_invokeMethodWithBlock(env, ref_handle(jdwp_wellKnown.system_class), "getProperty",
                                       "(Ljava/lang/String;)Ljava/lang/String;",
                                       jdwp_wellKnown.system_get_property, true, key)
            : 0;
    if (vm_exceptionPending()) {
        vm_clearException();
    } else if (value) {
        auto* string = word_ptr<ObjHandle>(value);
        u32 count;
        vm_stringChars(string, &count);
        u32 size = count * 3 + 1;
        result = static_cast<char*>(jdwp_alloc(size));
        if (result) vm_stringToUtf8(string, result, size);
    }
    jdwp_popFrame(env);
    return result;
}

void* jdwp_alloc(u32 n) {
    if (jdwp_failAllocations) {
        jdwp_failAllocations--;
        return nullptr;
    }
    void* p = emalloc_nogc(n ? n : 1);
    return !p || is_error_ptr(p) ? nullptr : p;
}

void* jdwp_allocZeroed(u32 n) {
    void* p = jdwp_alloc(n);
    if (p) memset(p, 0, n);
    return p;
}

void* jdwp_realloc(void* block, u32 n) {
    if (jdwp_failAllocations) {
        jdwp_failAllocations--;
        return nullptr;
    }
    void* p = erealloc(block, n);
    return !p || is_error_ptr(p) ? nullptr : p;
}

void jdwp_free(void* block) {
    if (block) efree(block);
}

char* jdwp_strdup(const char* text) {
    u32 n = u32(strlen(text)) + 1;
    char* copy = static_cast<char*>(jdwp_alloc(n));
    if (copy) memcpy(copy, text, n);
    return copy;
}

void debugMonitorEnter(volatile Monitor* m) {
    mon_enter(m);
}
void debugMonitorExit(volatile Monitor* m) {
    mon_exit(m);
}
void debugMonitorWait(volatile Monitor* m) {
    mon_wait(m, -1);
}
void debugMonitorTimedWait(volatile Monitor* m, s32 millis) {
    mon_wait(m, millis);
}
void debugMonitorNotify(volatile Monitor* m) {
    mon_notify(m, 0);
}
void debugMonitorNotifyAll(volatile Monitor* m) {
    mon_notify(m, 1);
}

const char* jdwp_quotedName(ObjHandle* characters) {
    static char text[94];
    if (!characters) return "\"\"";
    u32 n = handle_array_length(characters);
    if (n > 90) n = 90;
    const u16* chars = object_data<u16>(characters);
    text[0] = '"';
    for (u32 i = 0; i < n; i++)
        text[1 + i] = char(chars[i]);
    text[1 + n] = '"';
    text[2 + n] = 0;
    return text;
}

void jdwp_classNameFromSignature(char* signature) {
    char* from = signature;
    if (*from == 'L') from++;
    char* to = signature;
    for (; *from && *from != ';'; from++)
        *to++ = *from == '/' ? '.' : *from;
    *to = 0;
}

bool jdwp_isClassObject(JRef clazz) {
    return clazz && is_class_handle(*clazz);
}

bool jdwp_isObjectOf(JRef object, JRef clazz) {
    if (!object || !gc_isHandleAddress(*object)) return false;
    auto* h = word_ptr<ObjHandle>(*object);
    if (!h->data) return false;
    return !clazz || jdwp_isInstanceOf(h, clazz);
}

ExecEnv* jdwp_threadEnv(JRef thread) {
    if (!jdwp_isObjectOf(thread, jdwp_wellKnown.thread_class)) return nullptr;
    ObjHandle* t = ref_handle(thread);
    if (!t) return nullptr;
    return thread_env(t);
}

namespace {

// The address lies on an element of an array of the VM's blocks of one of the loaded classes
// (their methods or fields); nothing is read at the address itself.
template <typename Block>
bool block_of_a_class(const Block* block, u32 (*array)(const VmClass*),
                      u16 (*count)(const VmClass*)) {
    if (!block || (ptr_word(block) & 3)) return false;
    bool found = false;
    lock_acquire(&vm_classTableLock);
    u32 n;
    ObjHandle* const* all = vm_allClasses(&n);
    for (u32 i = 0; i < n && !found; i++) {
        if (!all[i]) continue;
        const VmClass* c = class_of_handle(all[i]);
        uptr first = array(c), at = reinterpret_cast<uptr>(block);
        if (!first || at < first || at >= first + uptr(count(c)) * sizeof(Block)) continue;
        found = (at - first) % sizeof(Block) == 0;
    }
    lock_release(&vm_classTableLock);
    return found;
}

} // namespace

bool jdwp_isMethod(const VmMethod* method) {
    return block_of_a_class(
        method, [](const VmClass* c) { return c->methods; },
        [](const VmClass* c) { return c->method_count; });
}

bool jdwp_isField(const VmField* field) {
    return block_of_a_class(
        field, [](const VmClass* c) { return c->fields; },
        [](const VmClass* c) { return c->field_count; });
}

namespace {

bool frame_of_env(const ExecEnv* env, const JavaFrame* frame) {
    for (JavaFrame* f = env_frame(env); f; f = word_ptr<JavaFrame>(f->previous))
        if (f == frame) return true;
    return false;
}

bool frame_in_group(ThreadGroup* g, const JavaFrame* frame) {
    for (; g; g = word_ptr<ThreadGroup>(g->next_sibling)) {
        for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
             t = word_ptr<KernelThread>(t->group_link)) {
            auto* env = word_ptr<ExecEnv>(t->vm_env);
            if (env && env->stack_base && frame_of_env(env, frame)) return true;
        }
        if (frame_in_group(word_ptr<ThreadGroup>(g->first_child), frame)) return true;
    }
    return false;
}

} // namespace

bool jdwp_isFrame(const JavaFrame* frame) {
    if (!frame || (ptr_word(frame) & 3)) return false;
    ExecEnv* self = vm_currentEnv();
    if (self && self->stack_base && frame_of_env(self, frame)) return true;
    if (!vm_group) return false;
    // The VM group and the groups below it (its siblings are not Java processes).
    for (auto* t = word_ptr<KernelThread>(vm_group->first_thread); t;
         t = word_ptr<KernelThread>(t->group_link)) {
        auto* env = word_ptr<ExecEnv>(t->vm_env);
        if (env && env->stack_base && frame_of_env(env, frame)) return true;
    }
    return frame_in_group(word_ptr<ThreadGroup>(vm_group->first_child), frame);
}
