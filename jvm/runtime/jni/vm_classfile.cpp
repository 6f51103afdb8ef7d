// Class-file and constant-pool introspection for the class library's bytecode checks: pool
// types, counts, a method's code, exception tables, declared exceptions, flags and sizes, and the
// names behind Class and member entries, resolved or not.
#include <cstring>

#include "jvm/runtime/jni/vm_poolquery.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/print/print.h"

using namespace vmiface;

namespace {

constexpr u16 kMemberMask = 0xfff;

const VmClass* class_at(JRef ref) {
    ObjHandle* clazz = required(ref);
    return clazz ? class_of_handle(clazz) : nullptr;
}

const VmMethod* method_at(JRef ref, s32 index) {
    const VmClass* c = class_at(ref);
    if (!c || index < 0 || u32(index) >= c->method_count) return nullptr;
    return &class_methods(c)[index];
}

// Detected misuse by a native stops the system as the JNI FatalError does.
[[noreturn]] void illegal_constant(ExecEnv* env, const char* operation) {
    char message[96];
    ksnprintf(message, sizeof message, "%s: illegal constant", operation);
    panic("jvm/runtime/jni", 0, "%s: env=%p msg=%s\n", "jni_FatalError", env, message);
}

const char* member_part(ExecEnv* env, JRef ref, s32 index, bool field, u32 part,
                        const char* operation) {
    const VmClass* c = class_at(ref);
    if (!c) return nullptr;
    u32 tags = field ? pool_tag_bit(kPoolFieldref)
                     : pool_tag_bit(kPoolMethodref) | pool_tag_bit(kPoolInterfaceMethodref);
    const char* names[3];
    if (index < 0 || !vm_poolMemberAt(c, u32(index), tags, &names[0], &names[1], &names[2]))
        illegal_constant(env, operation);
    return names[part];
}

s32 member_modifiers(ExecEnv* env, JRef ref, s32 index, JRef declaring_ref, bool field,
                     const char* operation) {
    const VmClass* c = class_at(ref);
    ObjHandle* declaring = c ? required(declaring_ref) : nullptr;
    if (!declaring) return -1;
    u8 tag = index > 0 ? vm_poolTagAt(c, u32(index)) : 0;
    bool member =
        field ? tag == kPoolFieldref : (tag == kPoolMethodref || tag == kPoolInterfaceMethodref);
    if (!member) illegal_constant(env, operation);
    u32 word = class_pool(c)[index];
    if (pool_tags(class_pool(c))[index] & kPoolResolved)
        return (field ? word_ptr<VmField>(word)->access : word_ptr<VmMethod>(word)->access) &
               kMemberMask;
    const char *owner, *name, *signature;
    u32 tags = pool_tag_bit(tag);
    if (!vm_poolMemberAt(c, u32(index), tags, &owner, &name, &signature)) return -1;
    const VmClass* d = class_of_handle(declaring);
    if (field) {
        for (u32 i = 0; i < d->field_count; i++)
            if (word_ptr<const char>(class_fields(d)[i].name) == name &&
                word_ptr<const char>(class_fields(d)[i].signature) == signature)
                return class_fields(d)[i].access & kMemberMask;
    } else {
        for (u32 i = 0; i < d->method_count; i++)
            if (word_ptr<const char>(class_methods(d)[i].name) == name &&
                word_ptr<const char>(class_methods(d)[i].signature) == signature)
                return class_methods(d)[i].access & kMemberMask;
    }
    return -1;
}

} // namespace

void vm_getClassCPTypes(ExecEnv*, JRef ref, u8* types) {
    const VmClass* c = class_at(ref);
    if (!c) return;
    const u8* tags = pool_tags(class_pool(c));
    for (u32 i = 0; i < c->constant_count; i++)
        types[i] = tags[i] & 0x7F;
}

s32 vm_getClassCPEntriesCount(ExecEnv*, JRef ref) {
    const VmClass* c = class_at(ref);
    return c ? c->constant_count : 0;
}

s32 vm_getClassFieldsCount(ExecEnv*, JRef ref) {
    const VmClass* c = class_at(ref);
    return c ? c->field_count : 0;
}

s32 vm_getClassMethodsCount(ExecEnv*, JRef ref) {
    const VmClass* c = class_at(ref);
    return c ? c->method_count : 0;
}

void vm_getMethodByteCode(ExecEnv*, JRef ref, s32 method, u8* code) {
    const VmMethod* m = method_at(ref, method);
    if (m && m->code_length && !(m->access & kAccNative))
        memcpy(code, word_ptr<const u8>(m->code), m->code_length);
}

s32 vm_getMethodByteCodeLength(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m && !(m->access & kAccNative) ? m->code_length : 0;
}

s32 vm_getMethodExceptionTableLength(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->handler_count : 0;
}

void vm_getMethodExceptionTableEntry(ExecEnv*, JRef ref, s32 method, s32 entry, s32 record[4]) {
    const VmMethod* m = method_at(ref, method);
    if (!m || entry < 0 || u32(entry) >= m->handler_count) return;
    const VmHandler& h = word_ptr<const VmHandler>(m->handlers)[entry];
    record[0] = h.start_pc;
    record[1] = h.end_pc;
    record[2] = h.handler_pc;
    record[3] = h.catch_type;
}

s32 vm_getMethodExceptionsCount(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->thrown_count : 0;
}

void vm_getMethodExceptionIndexes(ExecEnv*, JRef ref, s32 method, u16* indexes) {
    const VmMethod* m = method_at(ref, method);
    if (m && m->thrown_count) memcpy(indexes, word_ptr<const u16>(m->thrown), m->thrown_count * 2u);
}

s32 vm_getMethodModifiers(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->access & kMemberMask : 0;
}

s32 vm_getFieldModifiers(ExecEnv*, JRef ref, s32 field) {
    const VmClass* c = class_at(ref);
    if (!c || field < 0 || u32(field) >= c->field_count) return 0;
    return class_fields(c)[field].access & kMemberMask;
}

s32 vm_getMethodArgsSize(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->argument_words : 0;
}

s32 vm_getMethodMaxStack(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->max_stack : 0;
}

s32 vm_getMethodLocalsCount(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? m->max_locals : 0;
}

bool vm_isConstructor(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m && word_ptr<const char>(m->name) == vm_names.init;
}

const char* vm_getMethodNameUtf(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? word_ptr<const char>(m->name) : nullptr;
}

const char* vm_getMethodSignatureUtf(ExecEnv*, JRef ref, s32 method) {
    const VmMethod* m = method_at(ref, method);
    return m ? word_ptr<const char>(m->signature) : nullptr;
}

const char* vm_getCPClassNameUTF(ExecEnv*, JRef ref, s32 index) {
    const VmClass* c = class_at(ref);
    return c && index > 0 ? vm_poolClassNameAt(c, u32(index)) : nullptr;
}

const char* JVM_GetCPFieldNameUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, true, 1, "JVM_GetCPFieldNameUTF");
}
const char* JVM_GetCPFieldSignatureUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, true, 2, "JVM_GetCPFieldSignatureUTF");
}
const char* JVM_GetCPFieldClassNameUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, true, 0, "JVM_GetCPFieldClassNameUTF");
}
const char* JVM_GetCPMethodNameUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, false, 1, "JVM_GetCPMethodNameUTF");
}
const char* JVM_GetCPMethodSignatureUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, false, 2, "JVM_GetCPMethodSignatureUTF");
}
const char* JVM_GetCPMethodClassNameUTF(ExecEnv* env, JRef ref, s32 index) {
    return member_part(env, ref, index, false, 0, "JVM_GetCPMethodClassNameUTF");
}

s32 JVM_GetCPFieldModifiers(ExecEnv* env, JRef ref, s32 index, JRef declaring) {
    return member_modifiers(env, ref, index, declaring, true, "JVM_GetCPFieldModifiers");
}
s32 JVM_GetCPMethodModifiers(ExecEnv* env, JRef ref, s32 index, JRef declaring) {
    return member_modifiers(env, ref, index, declaring, false, "JVM_GetCPMethodModifiers");
}
