// The interpreter's and the invokers' calls of the debugger hooks as the debug interface reports
// them: method entries and exits, single stepping, field watches, exceptions, and breakpoints
// whose underlying instruction is quickened under them.
#include <cstring>
#include <string>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exec/inline.h"
#include "tests/jdwp/agent_fixture.h"

namespace {

using namespace jdwptest;

// The running thread's process (its group) debuggable or not: the hooks are called only for
// debugged processes.
void serve_debugger(bool on) {
    u32* flags = &jproc_words(group_current())[kGroupFlags];
    *flags = on ? *flags | 1 : *flags & ~1u;
}

using vmtest::run;
using vmtest::test_env;

std::vector<Bytes> code(ClassFileWriter& w, u16 stack, u16 locals, Bytes bytes) {
    return {w.attribute("Code", w.code(stack, locals, bytes))};
}

Bytes ref(u16 index) {
    return {u8(index >> 8), u8(index)};
}

// t/Dbg: a field of every type with a setter each, a getter, statics, and calls.
ObjHandle* debugged_class() {
    ClassFileWriter w;
    w.named("t/Dbg");
    const char* types[] = {"B", "C", "S", "Z", "I", "J", "D", "F", "Ljava/lang/Object;"};
    const u8 loads[] = {0x1b, 0x1b, 0x1b, 0x1b, 0x1b, 0x1f, 0x27, 0x23, 0x2b};
    for (u32 i = 0; i < 9; i++) {
        std::string name = std::string("f") + char('0' + i);
        w.fields.push_back(w.member(0, name, types[i]));
        u16 field = w.member_ref(9, "t/Dbg", name, types[i]);
        std::string descriptor = std::string("(Lt/Dbg;") + types[i] + ")V";
        w.methods.push_back(
            w.member(0x09, "set" + name, descriptor,
                     code(w, 4, 4, Bytes{0x2a, loads[i], 0xb5} + ref(field) + Bytes{0xb1})));
    }
    w.fields.push_back(w.member(0x08, "s", "I"));
    u16 x = w.member_ref(9, "t/Dbg", "f4", "I");
    u16 s = w.member_ref(9, "t/Dbg", "s", "I");
    w.methods.push_back(w.member(0x09, "get", "(Lt/Dbg;)I",
                                 code(w, 1, 1, Bytes{0x2a, 0xb4} + ref(x) + Bytes{0xac})));
    w.methods.push_back(
        w.member(0x09, "sget", "()I", code(w, 1, 0, Bytes{0xb2} + ref(s) + Bytes{0xac})));
    w.methods.push_back(
        w.member(0x09, "sput", "(I)V", code(w, 1, 1, Bytes{0x1a, 0xb3} + ref(s) + Bytes{0xb1})));
    u16 get = w.member_ref(10, "t/Dbg", "get", "(Lt/Dbg;)I");
    w.methods.push_back(w.member(0x09, "call", "(Lt/Dbg;)I",
                                 code(w, 1, 1, Bytes{0x2a, 0xb8} + ref(get) + Bytes{0xac})));
    ObjHandle* c = vmtest::define(w.bytes(), nullptr, "t/Dbg");
    KCHECK(c && vm_ensureClassLinked(c));
    return c;
}

VmMethod* method_of(ObjHandle* c, const char* name, const char* signature) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    VmMethod* m = vm_findMethod(c, key[0], key[1], false);
    KCHECK(m);
    return m;
}

void reset() {
    seen.clear();
}

TEST(DebuggerHooks, EntriesExitsExceptionsAndCallsLeftAsTheyStand) {
    run([] {
        start_agent();
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        VmMethod* call = method_of(c, "call", "(Lt/Dbg;)I");
        VmMethod* get = method_of(c, "get", "(Lt/Dbg;)I");
        KCHECK(SetEventNotificationMode(1, kEventMethodEntry, nullptr) == 0);
        KCHECK(SetEventNotificationMode(1, kEventMethodExit, nullptr) == 0);
        serve_debugger(true);
        reset();
        KCHECK(vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o) == 0);
        // call and get entered and left (the transient frame of the native call is no method),
        // each with its own frame, the inner one first out.
        KCHECK(count(kEventMethodEntry) == 2 && count(kEventMethodExit) == 2);
        KCHECK(seen[0].kind == kEventMethodEntry && seen[0].method == call);
        KCHECK(seen[1].kind == kEventMethodEntry && seen[1].method == get);
        KCHECK(seen[2].kind == kEventMethodExit && seen[2].method == get);
        KCHECK(seen[3].kind == kEventMethodExit && seen[3].method == call);
        KCHECK(seen[0].frame == seen[3].frame && seen[1].frame == seen[2].frame);
        KCHECK(seen[0].thread == ptr_word(g_thread) && seen[0].clazz == ptr_word(c));
        // While a debugger is served calls are made from the resolved method, never rewritten.
        KCHECK(word_ptr<u8>(call->code)[1] == 0xb8);
        KCHECK(vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o) == 0);
        KCHECK(word_ptr<u8>(call->code)[1] == 0xb8 && count(kEventMethodEntry) == 4);
        // A NullPointerException thrown in get and unwound through call is reported once, at
        // the getfield, with no catch; each frame it leaves is left.
        reset();
        vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", nullptr);
        KCHECK(vm_exceptionPending() && count(kEventException) == 1);
        KCHECK(count(kEventExceptionCatch) == 0 && count(kEventMethodExit) == 2);
        const Seen* e = last(kEventException);
        KCHECK(e->method == get && e->location == 1 && !e->catch_class && !e->catch_method);
        KCHECK(e->exception == ptr_word(vm_pendingException()));
        vm_clearException();
        // Disabled kinds are not reported; a process not debugged calls no hook.
        KCHECK(SetEventNotificationMode(0, kEventMethodEntry, nullptr) == 0);
        reset();
        vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o);
        KCHECK(count(kEventMethodEntry) == 0 && count(kEventMethodExit) == 2);
        serve_debugger(false);
        reset();
        vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o);
        KCHECK(seen.empty());
    });
}

TEST(DebuggerHooks, SingleStepsOnlyTheSteppingThread) {
    run([] {
        start_agent();
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        VmMethod* get = method_of(c, "get", "(Lt/Dbg;)I");
        serve_debugger(true);
        // Single stepping is per thread only.
        KCHECK(SetEventNotificationMode(1, kEventSingleStep, nullptr) == kJdwpInvalidThread);
        KCHECK(SetEventNotificationMode(1, kEventSingleStep, thread_ref()) == 0);
        KCHECK(debugger_step_flags[0] == 1 && object_data(g_thread)[kThreadSteppingWord]);
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        // aload_0, getfield, the quick form it became, ireturn; the transient code is not
        // stepped. Each step names its instruction.
        KCHECK(count(kEventSingleStep) == 4);
        s64 expected[] = {0, 1, 1, 4};
        for (u32 i = 0; i < 4; i++)
            KCHECK(seen[i].method == get && seen[i].location == expected[i]);
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(count(kEventSingleStep) == 3);
        // Off again: no step, and the VM-wide byte is clear.
        KCHECK(SetEventNotificationMode(0, kEventSingleStep, thread_ref()) == 0);
        KCHECK(debugger_step_flags[0] == 0 && !object_data(g_thread)[kThreadSteppingWord]);
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(count(kEventSingleStep) == 0);
        serve_debugger(false);
    });
}

TEST(DebuggerHooks, FieldWatchesSeeTheValueByTheFieldsType) {
    run([] {
        start_agent();
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        vm_rewritingSwitch = 1; // field accesses take the wide forms, which are watched
        serve_debugger(true);
        // Without watches nothing is reported, although both kinds are enabled from the start.
        debugger_step_flags[1] = debugger_step_flags[2] = 1;
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(seen.empty());
        // Watches of every field (the interface has no operation that adds one: the test fills
        // the bags itself).
        VmClass* k = class_of_handle(c);
        for (u32 i = 0; i < k->field_count; i++) {
            auto* m = static_cast<JvmdiWatch*>(bag_add(jvmdi.modification_watches));
            auto* a = static_cast<JvmdiWatch*>(bag_add(jvmdi.access_watches));
            *m = *a = {ptr_word(&class_fields(k)[i]), ptr_word(c)};
        }
        struct Case {
            const char* setter;
            const char* signature;
            u64 argument;
            u64 reported;
        } cases[] = {
            {"setf0", "(Lt/Dbg;B)V", 0xFFFFFF81, 0x81},
            {"setf1", "(Lt/Dbg;C)V", 0x1FFFF, 0xFFFF},
            {"setf2", "(Lt/Dbg;S)V", 0xFFFF8000, 0x8000},
            {"setf3", "(Lt/Dbg;Z)V", 5, 1},
            {"setf4", "(Lt/Dbg;I)V", 0xFFFFFFFE, 0xFFFFFFFE},
            {"setf5", "(Lt/Dbg;J)V", 0x123456789ABCDEFull, 0x123456789ABCDEFull},
            {"setf6", "(Lt/Dbg;D)V", 0x4000000000000000ull, 0x4000000000000000ull},
            {"setf7", "(Lt/Dbg;F)V", 0x3F800000, 0x3F800000},
            {"setf8", "(Lt/Dbg;Ljava/lang/Object;)V", ptr_word(o), ptr_word(o)},
        };
        for (u32 i = 0; i < 9; i++) {
            const Case& k2 = cases[i];
            u32 args[3] = {ptr_word(o), u32(k2.argument), u32(k2.argument >> 32)};
            reset();
            vm_invokeMethod(nullptr, c, k2.setter, k2.signature, nullptr, true, args);
            KCHECK(!vm_exceptionPending());
            const Seen* m = last(kEventFieldModification);
            if (count(kEventFieldModification) != 1 || m->value != k2.reported ||
                m->object != ptr_word(o) || m->field != &class_fields(k)[i] ||
                m->signature_type != u8(word_ptr<const char>(class_fields(k)[i].signature)[0]))
                sim::testing::fail("%s: %u reports, value %llx", k2.setter,
                                   count(kEventFieldModification),
                                   static_cast<unsigned long long>(m ? m->value : 0));
        }
        // Reads of fields and statics, and writes of statics (no object).
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(count(kEventFieldAccess) == 1 && last(kEventFieldAccess)->object == ptr_word(o));
        reset();
        vm_callStaticMethod(nullptr, c, "sput", "(I)V", 9);
        vm_callStaticMethod(nullptr, c, "sget", "()I");
        KCHECK(count(kEventFieldModification) == 1 && count(kEventFieldAccess) == 1);
        KCHECK(last(kEventFieldModification)->object == 0 &&
               last(kEventFieldModification)->value == 9);
        // The kind disabled: no report although the field is watched.
        KCHECK(SetEventNotificationMode(0, kEventFieldModification, nullptr) == 0);
        reset();
        vm_callStaticMethod(nullptr, c, "sput", "(I)V", 10);
        KCHECK(count(kEventFieldModification) == 0);
        bag_deleteAll(jvmdi.modification_watches);
        bag_deleteAll(jvmdi.access_watches);
        debugger_step_flags[1] = debugger_step_flags[2] = 0;
        serve_debugger(false);
        vm_rewritingSwitch = 0;
    });
}

TEST(DebuggerHooks, BreakpointsStayWhileTheirInstructionIsQuickened) {
    run([] {
        start_agent();
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        object_data(o)[class_fields(class_of_handle(c))[4].position / 4] = 33;
        VmMethod* get = method_of(c, "get", "(Lt/Dbg;)I");
        u8* getfield = word_ptr<u8>(get->code) + 1;
        serve_debugger(true);
        KCHECK(*getfield == 0xb4 && SetBreakpoint(nullptr, get, 1) == 0);
        KCHECK(vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o) == 33);
        // Reported once (not again by the quickening), at its location.
        KCHECK(count(kEventBreakpoint) == 1 && last(kEventBreakpoint)->method == get &&
               last(kEventBreakpoint)->location == 1);
        // The breakpoint is still there; its record now names the quick form.
        KCHECK(*getfield == 0xca && jvmdi_originalOpcode(getfield, 0) == 0xce);
        KCHECK(vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o) == 33);
        KCHECK(count(kEventBreakpoint) == 2);
        // Cleared: the quick form stands where the breakpoint was.
        KCHECK(ClearBreakpoint(nullptr, get, 1) == 0 && *getfield == 0xce);
        KCHECK(vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o) == 33);
        KCHECK(count(kEventBreakpoint) == 2);
        // A breakpoint byte without a record.
        VmMethod* sget = method_of(c, "sget", "()I");
        word_ptr<u8>(sget->code)[0] = 0xca;
        vm_callStaticMethod(nullptr, c, "sget", "()I");
        ObjHandle* e = vm_pendingException();
        KCHECK(e && !strcmp(class_name(instance_class(e)), "java/lang/InternalError"));
        vm_clearException();
        serve_debugger(false);
    });
}

} // namespace
