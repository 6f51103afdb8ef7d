// The ReferenceType, ClassType, Method and ThreadGroupReference command sets, answered from the
// VM's class, method and thread-group records once their IDs are checked.
#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "jvm/runtime/util/javastring.h"

namespace {

// The access bits JDWP knows (the VM keeps its own above them).
constexpr u16 kModifierBits = 0x0FFF;

void put_members(OutStream* out, JRef clazz, bool methods) {
    const VmClass* c = class_of_handle(ref_handle(clazz));
    u32 n = methods ? c->method_count : c->field_count;
    outstream_putInt(out, s32(n));
    for (u32 i = 0; i < n; i++) {
        u32 id, name, signature;
        u16 access;
        if (methods) {
            const VmMethod* m = &class_methods(c)[i];
            id = ptr_word(m), name = m->name, signature = m->signature, access = m->access;
        } else {
            const VmField* f = &class_fields(c)[i];
            id = ptr_word(f), name = f->name, signature = f->signature, access = f->access;
        }
        outstream_putObjectId(out, id);
        outstream_putString(out, word_ptr<const char>(name));
        outstream_putString(out, word_ptr<const char>(signature));
        outstream_putInt(out, access & kModifierBits);
    }
}

void put_interfaces(OutStream* out, JRef clazz) {
    const VmClass* c = class_of_handle(ref_handle(clazz));
    const u16* indexes = word_ptr<const u16>(c->interfaces);
    u32* pool = class_pool(c);
    u32 n = 0;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) outstream_putInt(out, s32(n));
        for (u32 i = 0; indexes && i < c->interface_count; i++) {
            u16 at = indexes[i];
            if (at >= c->constant_count || !(pool_tags(pool)[at] & kPoolResolved)) continue;
            if (pass == 0) n++;
            else outstream_putObjectId(out, pool[at]);
        }
    }
}

} // namespace

void do_cmdset_referencetype(u8 command, InStream* in, OutStream* out) {
    if (command == 0 || command > 10 || command == 8 || command == 9)
        return outstream_setError(out, kJdwpNotImplemented);
    JRef clazz = jdwp_classOfId(instream_readId(in), out);
    if (!clazz) return;
    const VmClass* c = class_of_handle(ref_handle(clazz));
    switch (command) {
    case 1: { // Signature
        char* signature = nullptr;
        if (u32 e = GetClassSignature(clazz, &signature)) return outstream_setError(out, e);
        outstream_putString(out, signature);
        jdwp_free(signature);
        return;
    }
    case 2: // ClassLoader
        outstream_putObjectId(out, c->loader);
        return;
    case 3: // Modifiers
        outstream_putInt(out, c->access & kModifierBits);
        return;
    case 4: // Fields
    case 5: // Methods
        return put_members(out, clazz, command == 5);
    case 6: // GetValues (statics)
        return jdwp_writeFieldValues(nullptr, in, out);
    case 7: // SourceFile
        if (!c->source_file) return outstream_setError(out, kJdwpAbsentInformation);
        outstream_putString(out, word_ptr<const char>(c->source_file));
        return;
    case 10: // Interfaces
        return put_interfaces(out, clazz);
    }
}

void do_cmdset_classtype(u8 command, InStream* in, OutStream* out) {
    if (command == 1) {
        InStream peek = *in;
        JRef clazz = jdwp_classOfId(instream_readId(&peek), out);
        if (clazz) outstream_putObjectId(out, class_of_handle(ref_handle(clazz))->superclass);
        return;
    }
    if (command == 2) return jdwp_classTypeTable.handlers[1](in, out);
    if (command == 3 || command == 4) return invoker_command(3, command, in, out);
    outstream_setError(out, kJdwpNotImplemented);
}

void do_cmdset_method(u8 command, InStream* in, OutStream* out) {
    if (command != 1 && command != 2 && command != 4)
        return outstream_setError(out, kJdwpNotImplemented);
    JRef clazz = jdwp_classOfId(instream_readId(in), out);
    VmMethod* m = clazz ? jdwp_methodOfId(clazz, instream_readId(in), out) : nullptr;
    if (!m) return;
    if (command == 4) { // IsObsolete
        outstream_putBoolean(out, 0);
        return;
    }
    if (command == 1) { // LineTable
        if (m->access & kAccNative) return outstream_setError(out, 511);
        outstream_putLong(out, 0);
        outstream_putLong(out, s64(m->code_length) - 1);
        auto* lines = word_ptr<VmLineNumber>(m->line_numbers);
        u32 n = lines ? m->line_number_count : 0;
        outstream_putInt(out, s32(n));
        for (u32 i = 0; i < n; i++) {
            outstream_putLong(out, lines[i].start_pc);
            outstream_putInt(out, lines[i].line);
        }
        return;
    }
    // VariableTable
    if (m->access & kAccNative) return outstream_setError(out, 511);
    const VmClass* c = class_of_handle(ref_handle(clazz));
    auto* vars = word_ptr<VmLocalVariable>(m->local_variables);
    u32 n = vars ? m->local_variable_count : 0;
    if (!vars) return outstream_setError(out, kJdwpAbsentInformation);
    u32* pool = class_pool(c);
    auto utf8 = [&](u16 index) -> const char* {
        if (!index || index >= c->constant_count || (pool_tags(pool)[index] & 0x7F) != kPoolUtf8)
            return "";
        return word_ptr<const char>(pool[index]);
    };
    outstream_putInt(out, m->argument_words);
    outstream_putInt(out, s32(n));
    for (u32 i = 0; i < n; i++) {
        outstream_putLong(out, vars[i].start_pc);
        outstream_putString(out, utf8(vars[i].name_index));
        outstream_putString(out, utf8(vars[i].descriptor_index));
        outstream_putInt(out, vars[i].length);
        outstream_putInt(out, vars[i].slot);
    }
}

namespace {

// A field of java/lang/ThreadGroup by name, read from the group object.
u32 group_field(ObjHandle* group, const char* name, const char* signature) {
    const VmClass* c = class_of_handle(ref_handle(jdwp_wellKnown.thread_group_class));
    for (u32 i = 0; i < c->field_count; i++) {
        const VmField& f = class_fields(c)[i];
        if (!(f.access & kAccStatic) && !strcmp(word_ptr<const char>(f.name), name) &&
            !strcmp(word_ptr<const char>(f.signature), signature)) {
            u32 w;
            memcpy(&w, object_data<u8>(group) + f.position, 4);
            return w;
        }
    }
    return 0;
}

// The Java thread objects (agent threads excepted) of the kernel group g and those below it;
// how many there are (only the first cap are stored).
u32 debuggee_threads(ThreadGroup* g, u32* out, u32 cap) {
    u32 n = 0;
    for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
         t = word_ptr<KernelThread>(t->group_link)) {
        auto* env = word_ptr<ExecEnv>(t->vm_env);
        if (!env || !env->thread || jvmdi_isAgentThread(env->thread)) continue;
        if (n < cap) out[n] = env->thread;
        n++;
    }
    for (auto* c = word_ptr<ThreadGroup>(g->first_child); c;
         c = word_ptr<ThreadGroup>(c->next_sibling))
        n += debuggee_threads(c, out ? out + (n < cap ? n : cap) : nullptr, n < cap ? cap - n : 0);
    return n;
}

u32 parent_of(u32 group) {
    return group_field(word_ptr<ObjHandle>(group), "parent", "Ljava/lang/ThreadGroup;");
}

// The process objects of the kernel groups below g whose parent is the group object.
u32 child_processes(ThreadGroup* g, u32 group, u32* out, u32 cap) {
    u32 n = 0;
    for (auto* c = word_ptr<ThreadGroup>(g->first_child); c;
         c = word_ptr<ThreadGroup>(c->next_sibling)) {
        u32 process = jproc_words(c)[kGroupJProc];
        if (process && process != group && parent_of(process) == group) {
            if (n < cap) out[n] = process;
            n++;
        }
        n += child_processes(c, group, out ? out + (n < cap ? n : cap) : nullptr,
                             n < cap ? cap - n : 0);
    }
    return n;
}

// The group's threads (those whose Thread names it) and its child groups: the processes below
// it and the groups the debuggee's threads are in, or in below it, whose parent it is; each
// once. The debuggee's threads are the source: a group object keeps no list of its own.
void put_children(OutStream* out, u32 group) {
    ThreadGroup* root = jdwp_debuggeeGroup;
    u32 nthreads = root ? debuggee_threads(root, nullptr, 0) : 0;
    u32 nprocesses = root ? child_processes(root, group, nullptr, 0) : 0;
    u32 size = (2 * nthreads + nprocesses) * 4;
    u32* threads = size ? static_cast<u32*>(jdwp_alloc(size)) : nullptr;
    if (size && !threads) return outstream_setError(out, kJdwpOutOfMemory);
    u32* groups = threads ? threads + nthreads : nullptr;
    // Threads may have come meanwhile: only those there is room for.
    u32 found = root ? debuggee_threads(root, threads, nthreads) : 0;
    nthreads = found < nthreads ? found : nthreads;
    found = root ? child_processes(root, group, groups, nprocesses) : 0;
    u32 ngroups = found < nprocesses ? found : nprocesses;
    u32 mine = 0;
    for (u32 i = 0; i < nthreads; i++) {
        u32 g = thread_words(word_ptr<ObjHandle>(threads[i]))[kThreadWordGroup];
        if (g == group) mine++;
        // The ancestor of the thread's group whose parent is this group, if any.
        for (u32 depth = 0; g && g != group && depth < 64; depth++) {
            u32 up = parent_of(g);
            if (up == group) {
                bool seen = false;
                for (u32 k = 0; k < ngroups && !seen; k++)
                    seen = groups[k] == g;
                if (!seen) groups[ngroups++] = g;
                break;
            }
            g = up;
        }
    }
    outstream_putInt(out, s32(mine));
    for (u32 i = 0; i < nthreads; i++)
        if (thread_words(word_ptr<ObjHandle>(threads[i]))[kThreadWordGroup] == group)
            outstream_putObjectId(out, threads[i]);
    outstream_putInt(out, s32(ngroups));
    for (u32 k = 0; k < ngroups; k++)
        outstream_putObjectId(out, groups[k]);
    jdwp_free(threads);
}

} // namespace

void do_cmdset_threadgroup(u8 command, InStream* in, OutStream* out) {
    JRef group = jdwp_objectOfId(instream_readId(in), out);
    if (!group) return;
    ObjHandle* g = ref_handle(group);
    if (!jdwp_isInstanceOf(g, jdwp_wellKnown.thread_group_class))
        return outstream_setError(out, kJdwpInvalidThreadGroup);
    switch (command) {
    case 1: { // Name
        auto* name = word_ptr<ObjHandle>(group_field(g, "name", "Ljava/lang/String;"));
        if (!name || !jdwp_isInstanceOf(name, jdwp_wellKnown.string_class))
            return outstream_setError(out, kJdwpInvalidObject);
        u32 n = 0;
        const u16* chars = vm_stringChars(name, &n);
        char* text = static_cast<char*>(jdwp_alloc(n + 1));
        if (!text) return outstream_setError(out, kJdwpOutOfMemory);
        for (u32 i = 0; i < n; i++)
            text[i] = char(chars[i]);
        outstream_putBytesCounted(out, text, n);
        jdwp_free(text);
        return;
    }
    case 2: // Parent
        outstream_putObjectId(out, group_field(g, "parent", "Ljava/lang/ThreadGroup;"));
        return;
    case 3: // Children
        return put_children(out, ptr_word(g));
    default:
        outstream_setError(out, kJdwpNotImplemented);
    }
}
