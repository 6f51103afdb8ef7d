// The interpreter's debugger hooks, through the stand-in agent that counts them: method entries
// and frame pops, single stepping, a thread's pending request, field watches, exceptions and
// breakpoints whose underlying instruction is quickened under them.
#include <cstring>
#include <string>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exec/inline.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/sched/group.h"
#include "tests/jvm/vm_boot.h"

// The stand-in agent's counters and breakpoint table.
struct JvmdiStandinEvents {
    u32 method_entries, frame_pops, single_steps, exceptions, catches, field_accesses,
        field_modifications, requests;
    u32 last_pc, last_object, last_field;
    u64 last_value;
};
extern JvmdiStandinEvents jvmdi_standinEvents;
bool jvmdi_standinSetBreakpoint(u8* pc);

namespace {

// A debugger served, and the running thread's process (its group) debuggable: the hooks are
// called only for debugged processes.
void serve_debugger(bool on) {
    debugger_enabled = on;
    u32* flags = &jproc_words(group_current())[kGroupFlags];
    *flags = on ? *flags | 1 : *flags & ~1u;
}

using vmtest::run;
using vmtest::test_env;

JvmdiStandinEvents& events = jvmdi_standinEvents;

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
    memset(&events, 0, sizeof events);
}

TEST(DebuggerHooks, EntriesPopsExceptionsAndCallsLeftAsTheyStand) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        VmMethod* call = method_of(c, "call", "(Lt/Dbg;)I");
        serve_debugger(true);
        reset();
        KCHECK(vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o) == 0);
        // call and get entered and popped (the transient frame of the native call is no method).
        KCHECK(events.method_entries == 2 && events.frame_pops == 2);
        // While a debugger is served calls are made from the resolved method, never rewritten.
        KCHECK(word_ptr<u8>(call->code)[1] == 0xb8);
        KCHECK(vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o) == 0);
        KCHECK(word_ptr<u8>(call->code)[1] == 0xb8 && events.method_entries == 4);
        // A NullPointerException thrown in get and unwound through call is reported once, and
        // each frame it leaves is popped.
        reset();
        vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", nullptr);
        KCHECK(vm_exceptionPending() && events.exceptions == 1 && events.catches == 0);
        KCHECK(events.frame_pops == 2);
        vm_clearException();
        serve_debugger(false);
        reset();
        KCHECK(vm_callStaticMethod(nullptr, c, "call", "(Lt/Dbg;)I", o) == 0);
        KCHECK(events.method_entries == 0 && word_ptr<u8>(call->code)[1] != 0xb8);
    });
}

TEST(DebuggerHooks, SingleStepsAndPendingRequestsBeforeInstructions) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        ObjHandle* thread =
            gc_newObject(vm_findClass("java/lang/Thread", false, true, nullptr, true, nullptr));
        KCHECK(thread);
        test_env.thread = ptr_word(thread);
        serve_debugger(true);
        debugger_step_flags[0] = 1;
        object_data(thread)[16] = 1;
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        // aload_0, getfield, the quick form it became, ireturn; the transient code is not stepped.
        KCHECK(events.single_steps == 4);
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(events.single_steps == 3);
        // Not stepped while the thread's stepping word is clear.
        object_data(thread)[16] = 0;
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(events.single_steps == 0);
        debugger_step_flags[0] = 0;
        // A pending request is handled before the next instruction.
        reset();
        test_env.flags |= kEnvDebuggerRequest;
        KCHECK(vm_callStaticMethod(nullptr, c, "sget", "()I") == 0);
        KCHECK(events.requests == 1 && !(test_env.flags & kEnvDebuggerRequest));
        serve_debugger(false);
        test_env.thread = 0;
    });
}

TEST(DebuggerHooks, FieldWatchesSeeTheValueByTheFieldsType) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        vm_rewritingSwitch = 1; // field accesses take the wide forms, which are watched
        serve_debugger(true);
        debugger_step_flags[1] = 1;
        debugger_step_flags[2] = 1;
        struct Case {
            const char* setter;
            const char* signature;
            u64 argument;
            bool wide;
            u64 reported;
        } cases[] = {
            {"setf0", "(Lt/Dbg;B)V", 0xFFFFFF81, false, 0x81},
            {"setf1", "(Lt/Dbg;C)V", 0x1FFFF, false, 0xFFFF},
            {"setf2", "(Lt/Dbg;S)V", 0xFFFF8000, false, 0x8000},
            {"setf3", "(Lt/Dbg;Z)V", 5, false, 1},
            {"setf4", "(Lt/Dbg;I)V", 0xFFFFFFFE, false, 0xFFFFFFFE},
            {"setf5", "(Lt/Dbg;J)V", 0x123456789ABCDEFull, true, 0x123456789ABCDEFull},
            {"setf6", "(Lt/Dbg;D)V", 0x4000000000000000ull, true, 0x4000000000000000ull},
            {"setf7", "(Lt/Dbg;F)V", 0x3F800000, false, 0x3F800000},
            {"setf8", "(Lt/Dbg;Ljava/lang/Object;)V", ptr_word(o), false, ptr_word(o)},
        };
        for (const Case& k : cases) {
            u32 args[3] = {ptr_word(o), u32(k.argument), u32(k.argument >> 32)};
            reset();
            vm_invokeMethod(nullptr, c, k.setter, k.signature, nullptr, true, args);
            KCHECK(!vm_exceptionPending());
            if (events.field_modifications != 1 || events.last_value != k.reported ||
                events.last_object != ptr_word(o))
                sim::testing::fail("%s: %u reports, value %llx", k.setter,
                                   events.field_modifications,
                                   static_cast<unsigned long long>(events.last_value));
        }
        // Reads of fields and statics, and writes of statics (no object).
        reset();
        vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o);
        KCHECK(events.field_accesses == 1 && events.last_object == ptr_word(o));
        reset();
        vm_callStaticMethod(nullptr, c, "sput", "(I)V", 9);
        vm_callStaticMethod(nullptr, c, "sget", "()I");
        KCHECK(events.field_modifications == 1 && events.field_accesses == 1);
        KCHECK(events.last_object == 0 && events.last_value == 9);
        // Watches off: no report.
        debugger_step_flags[1] = debugger_step_flags[2] = 0;
        reset();
        vm_callStaticMethod(nullptr, c, "sput", "(I)V", 10);
        KCHECK(events.field_modifications == 0);
        serve_debugger(false);
        vm_rewritingSwitch = 0;
    });
}

TEST(DebuggerHooks, BreakpointsStayWhileTheirInstructionIsQuickened) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        ObjHandle* c = debugged_class();
        ObjHandle* o = gc_newObject(c);
        object_data(o)[class_fields(class_of_handle(c))[4].position / 4] = 33;
        VmMethod* get = method_of(c, "get", "(Lt/Dbg;)I");
        u8* getfield = word_ptr<u8>(get->code) + 1;
        KCHECK(*getfield == 0xb4 && jvmdi_standinSetBreakpoint(getfield));
        KCHECK(vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o) == 33);
        // The breakpoint is still there; its record now names the quick form.
        KCHECK(*getfield == 0xca && jvmdi_originalOpcode(getfield, 1) == 0xce);
        KCHECK(vm_callStaticMethod(nullptr, c, "get", "(Lt/Dbg;)I", o) == 33);
        // A breakpoint byte without a record.
        VmMethod* sget = method_of(c, "sget", "()I");
        word_ptr<u8>(sget->code)[0] = 0xca;
        vm_callStaticMethod(nullptr, c, "sget", "()I");
        ObjHandle* e = vm_pendingException();
        KCHECK(e && !strcmp(class_name(instance_class(e)), "java/lang/InternalError"));
        vm_clearException();
    });
}

} // namespace
