// EventRequest Set, Clear and ClearAllBreakpoints driven with command data made here: the IDs
// they hand out, the modifiers they refuse (and with which code), and the class patterns.
#include "jvm/jdwp/commands.h"
#include "jvm/jdwp/eventhandler.h"
#include "jvm/jdwp/invoker.h"
#include "jvm/jdwp/threadcontrol.h"
#include "tests/jdwp/agent_fixture.h"
#include "tests/jvm/java/vm_java.h"

namespace {

using namespace jdwptest;

struct Data {
    std::vector<u8> b;
    Data& u8_(u32 v) {
        b.push_back(u8(v));
        return *this;
    }
    Data& i32(u32 v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(u8(v >> s));
        return *this;
    }
    Data& i64(u64 v) { return i32(u32(v >> 32)).i32(u32(v)); }
    Data& str(const char* s, u32 claimed = ~0u) {
        u32 n = u32(strlen(s));
        i32(claimed == ~0u ? n : claimed);
        for (u32 i = 0; i < n; i++)
            b.push_back(u8(s[i]));
        return *this;
    }
};

// The error Set answers for the data, and the request ID when there is none.
u32 set(const Data& d, s32* id = nullptr) {
    InStream in;
    instream_init(&in, d.b.data(), u32(d.b.size()));
    OutStream out;
    outstream_initReply(&out, 1);
    eventRequest_command(1, &in, &out);
    u32 e = out.error;
    if (!e && id) {
        const u8* p = out.packet.first.data;
        *id = s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
    }
    outstream_destroy(&out);
    return e;
}

u32 clear(u8 kind, s32 id) {
    Data d;
    d.u8_(kind).i32(u32(id));
    InStream in;
    instream_init(&in, d.b.data(), u32(d.b.size()));
    OutStream out;
    outstream_initReply(&out, 1);
    eventRequest_command(2, &in, &out);
    u32 e = out.error;
    outstream_destroy(&out);
    return e;
}

Data header(u8 kind, u8 policy, u32 count) {
    Data d;
    d.u8_(kind).u8_(policy).i32(count);
    return d;
}

int body() {
    vmjava::create_vm();
    start_agent();
    jdwp_localFrame(vm_currentEnv(), 16);
    // The first request of a connection gets ID 2, then they count up.
    s32 id = 0;
    KCHECK(set(header(kEventClassPrepare, 0, 1).u8_(kModClassMatch).str("java.lang.*"), &id) == 0);
    KCHECK(id == 2);
    KCHECK(set(header(kEventClassPrepare, 2, 2)
                   .u8_(kModClassExclude)
                   .str("*Test")
                   .u8_(kModCount)
                   .i32(3),
               &id) == 0);
    KCHECK(id == 3);
    KCHECK(clear(kEventClassPrepare, 2) == 0 && clear(kEventClassPrepare, 999) == 0);
    KCHECK(clear(kEventClassPrepare, 3) == 0);

    u32 thread = ptr_word(g_thread);
    u32 clazz = ptr_word(vm_findClass("java/lang/Thread", false, true, nullptr, true, nullptr));
    struct Case {
        const char* what;
        Data data;
        u32 error;
    } cases[] = {
        {"unknown modifier kind", header(kEventClassPrepare, 0, 1).u8_(12).i32(0), 103},
        {"modifier kind 0", header(kEventClassPrepare, 0, 1).u8_(0), 103},
        {"pattern longer than the data",
         header(kEventClassPrepare, 0, 1).u8_(kModClassMatch).str("java", 1000), 103},
        {"more modifiers than the data", header(kEventClassPrepare, 0, 3).u8_(kModCount).i32(1),
         103},
        {"a negative modifier count", header(kEventClassPrepare, 0, 0xFFFFFFFF), 103},
        {"thread 0", header(kEventThreadStart, 0, 1).u8_(kModThreadOnly).i32(0), 10},
        {"a class as the thread", header(kEventThreadStart, 0, 1).u8_(kModThreadOnly).i32(clazz),
         10},
        {"a thread as the class", header(kEventClassPrepare, 0, 1).u8_(kModClassOnly).i32(thread),
         21},
        {"a bad method",
         header(kEventBreakpoint, 0, 1).u8_(kModLocationOnly).u8_(1).i32(clazz).i32(4).i64(0), 23},
        {"a breakpoint without a location", header(kEventBreakpoint, 0, 1).u8_(kModCount).i32(1),
         103},
        {"a step on another kind",
         header(kEventMethodEntry, 0, 1).u8_(kModStep).i32(thread).i32(1).i32(0), 103},
        {"a bad step depth", header(kEventSingleStep, 0, 1).u8_(kModStep).i32(thread).i32(1).i32(7),
         103},
        {"a count of 0", header(kEventClassPrepare, 0, 1).u8_(kModCount).i32(0), 103},
        {"a kind that cannot be requested", header(kEventFramePop, 0, 0), 102},
        {"kind 200", header(200, 0, 0), 102},
        {"policy 3", header(kEventClassPrepare, 3, 0), 103},
        {"a short header", Data().u8_(kEventClassPrepare), 103},
    };
    for (Case& c : cases) {
        u32 e = set(c.data);
        if (e != c.error) sim::testing::fail("%s: error %u, not %u", c.what, e, c.error);
    }
    // Nothing refused was kept: the next ID follows the last one handed out.
    KCHECK(set(header(kEventClassPrepare, 0, 0), &id) == 0 && id == 4);

    struct Match {
        const char* pattern;
        const char* name;
        bool match;
    } matches[] = {
        {"java.lang.*", "java.lang.String", true},
        {"java.lang.*", "java.langx", false},
        {"java.lang.*", "java.lang.", true},
        {"*Test", "p.StepTest", true},
        {"*Test", "Test", true},
        {"*Test", "p.Tests", false},
        {"p.Steps", "p.Steps", true},
        {"p.Steps", "p.Steps2", false},
        {"*", "anything", true},
        {"", "", true},
    };
    for (const Match& m : matches)
        if (eventFilter_patternMatches(m.pattern, m.name) != m.match)
            sim::testing::fail("%s against %s", m.pattern, m.name);
    jdwp_popFrame(vm_currentEnv());
    return 0;
}

// Stop and interrupt aimed at a thread while it reports an event wait for the end of its
// report; suspensions of a thread that has not started are counted for its start; an
// invocation needs a thread that an event suspended and no other invocation pending on it.
int control_body() {
    vmjava::create_vm();
    start_agent();
    ExecEnv* env = vm_currentEnv();
    jdwp_localFrame(env, 16);
    JRef self = thread_ref();
    Bag* bag = threadControl_onEventHandlerEntry(1, kEventBreakpoint, self);
    KCHECK(bag);
    ObjHandle* error_class =
        vm_findClass("java/lang/IllegalStateException", false, true, nullptr, true, nullptr);
    KCHECK(error_class);
    u32 thrown = ptr_word(vm_newInstanceByName(kSkipAccessChecks, error_class, nullptr, "()"));
    KCHECK(thrown);
    KCHECK(threadControl_stop(self, &thrown) == 0);
    KCHECK(threadControl_interrupt(self) == 0);
    KCHECK(!vm_exceptionPending() && !(env->flags & kThreadInterrupted));
    threadControl_onEventHandlerExit(kEventBreakpoint, self, bag);
    KCHECK(vm_exceptionPending() && ptr_word(vm_pendingException()) == thrown);
    KCHECK(env->flags & kThreadInterrupted);
    vm_clearException();
    env->flags &= ~kThreadInterrupted;

    // A Thread not started: suspended twice and resumed once, it keeps one suspension.
    ObjHandle* thread_class = vm_findClass("java/lang/Thread", false, true, nullptr, true, nullptr);
    u32 later = ptr_word(gc_newObject(thread_class));
    KCHECK(later);
    s32 count = -1;
    KCHECK(threadControl_suspendThread(&later) == 0 && threadControl_suspendThread(&later) == 0);
    KCHECK(threadControl_suspendCount(&later, &count) == 0 && count == 2);
    KCHECK(threadControl_resumeThread(&later) == 0);
    KCHECK(threadControl_suspendCount(&later, &count) == 0 && count == 1);
    jdwp_threadControlLock();
    ThreadNode* node = threadControl_find(later);
    KCHECK(node && (node->flags & kNodeSuspendOnStart) && !(node->flags & kNodeSuspended));
    jdwp_threadControlUnlock();
    KCHECK(threadControl_resumeThread(&later) == 0);
    KCHECK(threadControl_suspendCount(&later, &count) == 0 && count == 0);
    // The agent's own threads are never counted; the eleventh cannot be added.
    for (u32 i = 0; i < 10; i++) {
        u32 t = ptr_word(gc_newObject(thread_class));
        u32 e = threadControl_addAgentThread(&t);
        if (e && e != kJdwpOutOfMemory) sim::testing::fail("agent thread %u: %u", i, e);
    }
    u32 eleventh = ptr_word(gc_newObject(thread_class));
    KCHECK(threadControl_addAgentThread(&eleventh) == kJdwpOutOfMemory);

    // An invocation names a thread that an event suspended; one at a time per thread.
    ObjHandle* integer = vm_findClass("java/lang/Integer", false, true, nullptr, true, nullptr);
    KCHECK(integer);
    VmMethod* to_string = method_of(integer, "toString", "(I)Ljava/lang/String;");
    Data call;
    call.i32(ptr_word(integer)).i32(ptr_word(g_thread)).i32(ptr_word(to_string)).i32(1);
    call.u8_('I').i32(7).i32(0);
    auto invoke = [&](const Data& d) {
        InStream in;
        instream_init(&in, d.b.data(), u32(d.b.size()));
        OutStream out;
        outstream_initReply(&out, 1);
        invoker_command(3, 3, &in, &out);
        u32 e = out.error;
        outstream_destroy(&out);
        return e;
    };
    jdwp_threadControlLock();
    node = threadControl_find(ptr_word(g_thread));
    KCHECK(node);
    jdwp_threadControlUnlock();
    KCHECK(invoke(call) == kJdwpInvalidThread);
    invoker_noteEventSuspension(self);
    node->invoke.pending = 1;
    KCHECK(invoke(call) == 502);
    node->invoke.pending = 0;
    KCHECK(invoke(call) == 0);
    // Still available after its call: the thread stays suspended by its event.
    KCHECK(node->invoke.available && !node->invoke.pending);
    invoker_noteResumption(self);
    KCHECK(invoke(call) == kJdwpInvalidThread);
    jdwp_popFrame(env);
    return 0;
}

TEST(ThreadControl, DeferredStopSuspensionBeforeStartAndInvokeRequests) {
    sim::testing::RunOptions options;
    options.virtual_ticks_per_call = 650;
    sim::testing::RunResult r = vmjava::run("rt", control_body, options);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(EventRequests, IdsRefusedModifiersAndPatterns) {
    sim::testing::RunOptions options;
    options.virtual_ticks_per_call = 650;
    sim::testing::RunResult r = vmjava::run("rt", body, options);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
