// The VirtualMachine command set, and the checks that turn the IDs of command data into the
// VM's records.
#include <cstring>

#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi_internal.h"
#include "jvm/jdwp/properties.h"
#include "jvm/jdwp/transport.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/print/print.h"

// --- ID checks --------------------------------------------------------------------------------

JRef jdwp_classOfId(u32 id, OutStream* out) {
    u32 slot = id;
    if (!id || !gc_isHandleAddress(id) || !jdwp_isClassObject(&slot)) {
        outstream_setError(out, kJdwpInvalidClass);
        return nullptr;
    }
    return jdwp_ref(word_ptr<ObjHandle>(id));
}

JRef jdwp_objectOfId(u32 id, OutStream* out, bool allow_null) {
    if (!id && allow_null) return nullptr;
    u32 slot = id;
    if (!id || !jdwp_isObjectOf(&slot, nullptr)) {
        outstream_setError(out, kJdwpInvalidObject);
        return nullptr;
    }
    return jdwp_ref(word_ptr<ObjHandle>(id));
}

VmMethod* jdwp_methodOfId(JRef clazz, u32 id, OutStream* out) {
    auto* m = word_ptr<VmMethod>(id);
    if (!id || !jdwp_isMethod(m) || (clazz && m->clazz != ptr_word(ref_handle(clazz)))) {
        outstream_setError(out, kJdwpInvalidMethodId);
        return nullptr;
    }
    return m;
}

VmField* jdwp_fieldOfId(u32 id, OutStream* out) {
    auto* f = word_ptr<VmField>(id);
    if (!id || !jdwp_isField(f)) {
        outstream_setError(out, kJdwpInvalidFieldId);
        return nullptr;
    }
    return f;
}

JRef jdwp_threadOfId(u32 id, OutStream* out) {
    u32 slot = id;
    if (!id || !gc_isHandleAddress(id) || !jdwp_threadEnv(&slot)) {
        outstream_setError(out, kJdwpInvalidThread);
        return nullptr;
    }
    return jdwp_ref(word_ptr<ObjHandle>(id));
}

JavaFrame* jdwp_frameOfId(JRef thread, u32 id, OutStream* out) {
    ExecEnv* env = jdwp_threadEnv(thread);
    if (!env) {
        outstream_setError(out, kJdwpInvalidThread);
        return nullptr;
    }
    if (!(env->flags & kEnvDebuggerRequest)) {
        outstream_setError(out, kJdwpThreadNotSuspended);
        return nullptr;
    }
    if (env->stack_base)
        for (JavaFrame* f = jvmdi_methodFrame(env_frame(env)); f;
             f = jvmdi_methodFrame(word_ptr<JavaFrame>(f->previous)))
            if (ptr_word(f) == id) return f;
    outstream_setError(out, kJdwpInvalidFrameId);
    return nullptr;
}

// --- VirtualMachine ---------------------------------------------------------------------------

namespace {

bool listed(ObjHandle* clazz, u32 status) {
    return (status & kClassStatusPrepared) || class_name(clazz)[0] == '[';
}

void classes(InStream* in, OutStream* out, bool by_signature) {
    char* wanted = by_signature ? instream_readString(in) : nullptr;
    if (by_signature && !wanted) {
        outstream_setError(out, in->error);
        return;
    }
    s32 count = 0;
    JRef* all = nullptr;
    u32 error = GetLoadedClasses(&count, &all);
    if (error) {
        jdwp_free(wanted);
        outstream_setError(out, error);
        return;
    }
    // Two passes: the count first.
    for (int pass = 0; pass < 2 && !outstream_error(out); pass++) {
        s32 kept = 0;
        for (s32 i = 0; i < count; i++) {
            u32 status = 0;
            char* signature = nullptr;
            if (GetClassStatus(all[i], &status) || !listed(ref_handle(all[i]), status)) continue;
            if (GetClassSignature(all[i], &signature)) {
                outstream_setError(out, kJdwpOutOfMemory);
                break;
            }
            bool take = !wanted || !strcmp(signature, wanted);
            if (take && pass == 1) {
                outstream_putByte(out, jdwp_refTypeTag(ref_handle(all[i])));
                outstream_putObjectRef(out, all[i]);
                if (!by_signature) outstream_putString(out, signature);
                outstream_putInt(out, s32(status));
            }
            kept += take;
            jdwp_free(signature);
        }
        if (pass == 0) outstream_putInt(out, kept);
    }
    jdwp_free(all);
    jdwp_free(wanted);
}

// Is the group g, or below it, the debuggee's.
bool in_tree(ThreadGroup* g, ThreadGroup* wanted) {
    for (; g; g = word_ptr<ThreadGroup>(g->next_sibling)) {
        if (g == wanted || in_tree(word_ptr<ThreadGroup>(g->first_child), wanted)) return true;
    }
    return false;
}

u32 group_threads(ThreadGroup* g, OutStream* out, bool write) {
    u32 n = 0;
    for (auto* t = word_ptr<KernelThread>(g->first_thread); t;
         t = word_ptr<KernelThread>(t->group_link)) {
        auto* env = word_ptr<ExecEnv>(t->vm_env);
        if (!env || !env->thread || jvmdi_isAgentThread(env->thread)) continue;
        n++;
        if (write) outstream_putObjectId(out, env->thread);
    }
    for (auto* c = word_ptr<ThreadGroup>(g->first_child); c;
         c = word_ptr<ThreadGroup>(c->next_sibling))
        n += group_threads(c, out, write);
    return n;
}

void all_threads(ThreadGroup* group, OutStream* out) {
    ThreadGroup* root = vm_group ? vm_group : group;
    if (!group || !root || (root != group && !in_tree(word_ptr<ThreadGroup>(root->first_child), group))) {
        outstream_putInt(out, 0);
        return;
    }
    outstream_putInt(out, s32(group_threads(group, out, false)));
    group_threads(group, out, true);
}

void put_path(OutStream* out, const char* list, char separator) {
    if (!list) list = "";
    s32 n = 1;
    for (const char* p = list; *p; p++)
        n += *p == separator;
    outstream_putInt(out, n);
    const char* start = list;
    for (;;) {
        const char* end = strchr(start, separator);
        u32 length = end ? u32(end - start) : u32(strlen(start));
        outstream_putBytesCounted(out, start, length);
        if (!end) break;
        start = end + 1;
    }
}

} // namespace

void do_cmdset_vm(ThreadGroup* group, u8 command, InStream* in, OutStream* out) {
    bool dead = jdwp_agent.vm_dead;
    switch (command) {
    case 1: // Version
        if (dead) return outstream_setError(out, kJdwpVmDead);
        outstream_putString(out, "Veltra-XE   ");
        outstream_putInt(out, 1);
        outstream_putInt(out, 1);
        outstream_putString(out, " 1.2");
        outstream_putString(out, "VM version");
        return;
    case 2: // ClassesBySignature
    case 3: // AllClasses
        if (dead) return outstream_setError(out, kJdwpVmDead);
        return classes(in, out, command == 2);
    case 4: // AllThreads
        return all_threads(group, out);
    case 5: { // TopLevelThreadGroups
        outstream_putInt(out, 1);
        outstream_putObjectId(out, group ? jproc_words(group)[kGroupJProc] : 0);
        return;
    }
    case 6: // Dispose
        jdwp_resetAfterReply = 1;
        return;
    case 7: // IDSizes
        for (int i = 0; i < 5; i++)
            outstream_putInt(out, 4);
        return;
    case 8: // Suspend
        if (u32 e = threadControl_suspendAll()) outstream_setError(out, e);
        return;
    case 9: // Resume
        if (u32 e = threadControl_resumeAll()) outstream_setError(out, e);
        return;
    case 10: { // Exit: the debuggee keeps running
        s32 code = instream_readInt(in);
        outstream_putInt(out, code);
        jdwp_resetAfterReply = 1;
        return;
    }
    case 11: { // CreateString
        char* text = instream_readString(in);
        if (!text) return outstream_setError(out, in->error == 103 ? 103u : u32(kJdwpOutOfMemory));
        ObjHandle* s = vm_newStringFromUtf8(text);
        jdwp_free(text);
        if (!s || vm_exceptionPending()) {
            vm_clearException();
            return outstream_setError(out, kJdwpOutOfMemory);
        }
        outstream_putObjectId(out, ptr_word(s));
        return;
    }
    case 12: { // Capabilities
        const u8 values[] = {0, 0, 0, 0, 0, 0, 1};
        for (u8 v : values)
            outstream_putBoolean(out, v);
        return;
    }
    case 13: // ClassPaths
        outstream_putString(out, jdwp_properties.base_dir ? jdwp_properties.base_dir : "");
        put_path(out, jdwp_properties.class_path, jdwp_properties.path_separator);
        put_path(out, jdwp_properties.boot_class_path, jdwp_properties.path_separator);
        return;
    case 15: // HoldEvents
    case 16: // ReleaseEvents
        eventHelper_hold(command == 15);
        return;
    default:
        kprintf("Unhandled JDWP VM Packet: id %d cmd %d\n", int(out->packet.id), int(command));
        outstream_setError(out, kJdwpNotImplemented);
    }
}
