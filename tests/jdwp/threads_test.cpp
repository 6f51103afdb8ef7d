// Thread operations on the threads of a created VM: statuses while sleeping, waiting and blocked,
// cooperative suspension, thread information, agent threads, and threads that began before the
// agent.
#include "jvm/jdwp/transport.h"
#include "jvm/runtime/jni/jni.h"
#include "tests/jdwp/agent_fixture.h"
#include "tests/jvm/java/vm_java.h"

namespace {

using namespace jdwptest;

ObjHandle* g_sleeper;

ObjHandle* start_kind(s32 kind) {
    u32 t = vm_callStaticMethod(nullptr, g_sleeper, "start", "(I)Ljava/lang/Thread;", kind);
    KCHECK(t && !vm_exceptionPending());
    return word_ptr<ObjHandle>(t);
}

u32* static_word(const char* name) {
    VmField* f = vmtest::field_named(g_sleeper, name);
    u32* at = vm_staticFieldAddress(f);
    KCHECK(at);
    return at;
}

s32 status_of(ObjHandle* thread, u32* suspend = nullptr) {
    u32 slot = ptr_word(thread), s2;
    s32 status;
    KCHECK(GetThreadStatus(&slot, &status, suspend ? suspend : &s2) == 0);
    return status;
}

u32 g_agent_priority, g_agent_frames, g_agent_ran;
void agent_procedure(void* argument) {
    g_agent_priority = u32(thr_current()->priority);
    JavaFrame* frame;
    g_agent_frames = GetCurrentFrame(&vm_currentEnv()->thread, &frame);
    g_agent_ran = ptr_word(argument);
}

int body() {
    vmjava::create_vm();
    ExecEnv* env = vm_currentEnv();
    jproc_words(group_current())[kGroupFlags] |= 1;
    g_sleeper = vmtest::load_linked("d/Sleeper", vmtest::new_dir_loader(JDWP_CLASSES));
    KCHECK(vm_initClassIfNeeded(g_sleeper));
    // A thread that began before the agent: it ends without a record.
    ObjHandle* early = start_kind(1);
    vm_sleepMillis(30);
    jdwp_debuggeeGroup = group_current();
    KCHECK(initializeJDWP() == 0);
    SetEventHook(record);
    jvmdi_notifyThreadStart(word_ptr<ObjHandle>(env->thread));
    jvmdi_resumeEvents();
    seen.clear();
    // Sleeping, waiting on a monitor, blocked entering one.
    ObjHandle* sleeping = start_kind(0);
    ObjHandle* waiting = start_kind(1);
    auto* lock = word_ptr<ObjHandle>(*static_word("lock"));
    mon_enter(object_monitor(lock));
    ObjHandle* blocked = start_kind(2);
    vm_sleepMillis(50);
    u32 suspend = 9;
    KCHECK(status_of(sleeping, &suspend) == kThreadStatusSleeping && suspend == 0);
    KCHECK(status_of(waiting) == kThreadStatusWait);
    KCHECK(status_of(blocked) == kThreadStatusMonitor);
    KCHECK(status_of(early) == kThreadStatusWait);
    KCHECK(status_of(word_ptr<ObjHandle>(env->thread)) == kThreadStatusRunning);
    mon_exit(object_monitor(lock));
    // The blocked one ends; the early waiter too, when notified (no record: skipped).
    auto* gate = word_ptr<ObjHandle>(*static_word("gate"));
    mon_enter(object_monitor(gate));
    mon_notify(object_monitor(gate), 1);
    mon_exit(object_monitor(gate));
    vm_sleepMillis(50);
    KCHECK(status_of(blocked) == kThreadStatusZombie);
    KCHECK(status_of(early) == kThreadStatusZombie && status_of(waiting) == kThreadStatusZombie);
    // Started after the agent: THREAD_START and THREAD_END each reported (blocked and
    // waiting ended); the early one's end is not.
    KCHECK(count(kEventThreadStart) == 3 && count(kEventThreadEnd) == 2);
    for (const Seen& s : seen)
        KCHECK(s.thread != ptr_word(early) ||
               (s.kind != kEventThreadStart && s.kind != kEventThreadEnd));
    u32 null_status = 0;
    s32 st;
    KCHECK(GetThreadStatus(nullptr, &st, &null_status) == 0 && st == kThreadStatusUnknown);
    KCHECK(GetThreadStatus(nullptr, nullptr, &null_status) == kJdwpNullPointer);
    u32 junk = 0x12345670;
    KCHECK(GetThreadStatus(&junk, &st, &null_status) == kJdwpInvalidThread);
    KCHECK(SuspendThread(&junk) == kJdwpInvalidThread);

    // Cooperative suspension: the spinner stops at its next instruction and goes on when
    // resumed.
    ObjHandle* spinner = word_ptr<ObjHandle>(
        vm_callStaticMethod(nullptr, g_sleeper, "startSpinner", "()Ljava/lang/Thread;"));
    KCHECK(spinner);
    u32 spinner_slot = ptr_word(spinner);
    u32* spins = static_word("spins");
    vm_sleepMillis(30);
    KCHECK(*spins > 0);
    KCHECK(SuspendThread(&spinner_slot) == 0);
    KCHECK(SuspendThread(&spinner_slot) == kJdwpThreadSuspended);
    vm_sleepMillis(30);
    u32 stopped_at = *spins;
    vm_sleepMillis(50);
    KCHECK(*spins == stopped_at);
    // Its wait in the thread-control monitor is the suspension, not a wait of the program.
    KCHECK(status_of(spinner, &suspend) == kThreadStatusRunning && (suspend & 1));
    s32 frames;
    KCHECK(GetFrameCount(&spinner_slot, &frames) == 0 && frames >= 1);
    JavaFrame* top;
    KCHECK(GetCurrentFrame(&spinner_slot, &top) == 0);
    JRef clazz;
    VmMethod* method;
    s64 location;
    KCHECK(GetFrameLocation(top, &clazz, &method, &location) == 0);
    KCHECK(!strcmp(word_ptr<const char>(method->name), "run") && location >= 0);
    KCHECK(!strcmp(class_name(ref_handle(clazz)), "d/Sleeper$Spinner"));
    KCHECK(ResumeThread(&spinner_slot) == 0);
    vm_sleepMillis(30);
    KCHECK(*spins != stopped_at);
    // Lists: null entries and the current thread answer 10.
    JRef list[3] = {&spinner_slot, nullptr, &env->thread};
    u32 results[3];
    KCHECK(SuspendThreadList(3, list, results) == 0);
    KCHECK(results[0] == 0 && results[1] == kJdwpInvalidThread && results[2] == kJdwpInvalidThread);
    KCHECK(SuspendThreadList(0, list, results) == kJdwpInternal);
    KCHECK(ResumeThreadList(3, list, results) == 0 && results[0] == 0 && results[1] == 10);
    *static_word("spin") = 0;
    vm_sleepMillis(30);

    // Information of the main thread.
    JvmdiThreadInfo info;
    KCHECK(GetThreadInfo(&env->thread, &info) == 0);
    KCHECK(!strcmp(info.name, "Init") && info.priority == 5 && !info.is_daemon &&
           info.thread_group);
    Deallocate(info.name);
    KCHECK(GetThreadInfo(nullptr, &info) == kJdwpNullPointer);

    // Agent threads: priority 5 runs at 10, 11 is refused; only transition frames: 31.
    KCHECK(RunDebugThread(&env->thread, nullptr, nullptr, 5) == kJdwpNullPointer);
    KCHECK(RunDebugThread(nullptr, agent_procedure, nullptr, 5) == kJdwpInvalidThread);
    ObjHandle* thread_class = vm_findClass("java/lang/Thread", false, true, nullptr, true, nullptr);
    u32 fresh = ptr_word(gc_newObject(thread_class));
    KCHECK(RunDebugThread(&fresh, agent_procedure, nullptr, 11) == kJdwpInvalidPriority);
    KCHECK(RunDebugThread(&fresh, agent_procedure, reinterpret_cast<void*>(0x55), 5) == 0);
    vm_sleepMillis(30);
    KCHECK(g_agent_ran == 0x55 && g_agent_priority == 10 && g_agent_frames == kJdwpNoMoreFrames);
    g_agent_ran = 0;
    KCHECK(jdwp_spawnThread("JDWP Helper", agent_procedure, reinterpret_cast<void*>(0x66)) == 0);
    vm_sleepMillis(30);
    KCHECK(g_agent_ran == 0x66 && g_agent_priority == 10);

    // A debuggable process's debugger thread may first run after the process ended and its
    // group went: it must start from what it was given, not from the group's words. The group
    // here names no port, so the thread gives the agent back at once; its words are spoilt
    // before it runs.
    ThreadGroup* process = group_create(group_current());
    KCHECK(process && !is_error_ptr(process));
    u32* words = jproc_words(process);
    words[kGroupJProc] = 0;
    words[kGroupDebugPort] = 0;
    KernelThread* self = thr_current();
    s32 priority = self->priority;
    thr_set_priority(self, 20);
    jdwp_startDebuggerThread(process);
    KCHECK(jdwp_agent.present == 1);
    words[kGroupJProc] = 0xf4100000u;
    words[kGroupDebugPort] = 0xf4100000u;
    thr_set_priority(self, priority);
    for (u32 i = 0; i < 200 && jdwp_agent.present; i++)
        vm_sleepMillis(10);
    KCHECK(jdwp_agent.present == 0);
    vm_clearException();
    return 0;
}

TEST(Threads, StatusesSuspensionInformationAndAgentThreads) {
    sim::testing::RunOptions options;
    options.virtual_ticks_per_call = 650;
    sim::testing::RunResult r = vmjava::run("rt", body, options);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
