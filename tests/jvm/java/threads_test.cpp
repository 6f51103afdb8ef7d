// Java threads and processes as Java programs use them: each case runs a static method of
// t/Threads or t/Processes on the VM's main thread and reads back the lines it printed.
#include "tests/jvm/java/vm_java.h"

using namespace sim::testing;

namespace {

const char* g_class;
const char* g_method;

RunResult run_java(const char* clazz, const char* method) {
    g_class = clazz;
    g_method = method;
    return vmjava::run("full", [] {
        JNIEnv* env = vmjava::create_vm();
        if (!vmjava::call_static(env, g_class, g_method)) sim::testing::out("Java threw\n");
        sim::testing::out("Java done\n");
        return 0;
    });
}

void expect_lines(const RunResult& r, std::initializer_list<const char*> lines) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    vmjava::expect_in_order(r.output, lines);
    EXPECT_EQ(r.output.find("Java threw"), std::string::npos) << r.output;
}

TEST(JavaThreads, RunAtTheirPriorityPlusFiveAndJoin) {
    RunResult r = run_java("t/Threads", "startAndJoin");
    expect_lines(r, {"before start alive false", "kernel priority 6", "kernel priority 10",
                     "ran 7 alive falsefalsefalse", "this thread at 10", "Java done"});
}

TEST(JavaThreads, SleepYieldsRunsItsTimeAndRefusesNegativeTimes) {
    RunResult r = run_java("t/Threads", "sleeps");
    expect_lines(r, {"sleep 0 took 0, sleep 120 at least true",
                     "negative: timeout value is negative", "Java done"});
}

TEST(JavaThreads, InterruptEndsOnlyTheSleepItMeets) {
    RunResult r = run_java("t/Threads", "interrupts");
    expect_lines(r, {"year interrupted after short true: operation interrupted",
                     "year second sleep full true"});
    vmjava::expect_in_order(r.output, {"hour interrupted after short true: operation interrupted",
                                       "hour second sleep full true"});
    vmjava::expect_in_order(r.output,
                            {"brief slept out", "brief second sleep full true", "Java done"});
}

TEST(JavaThreads, AnInterruptDuringClassInitialisationWaitsForItsEnd) {
    RunResult r = run_java("t/Threads", "deferredInterrupt");
    expect_lines(r, {"initialiser slept true interrupted false",
                     "after the initialiser: interrupted at once true", "Java done"});
}

TEST(JavaThreads, MonitorsHandOverAndCountAcrossThreads) {
    RunResult r = run_java("t/Threads", "monitors");
    expect_lines(r, {"handed over 1275", "counted 2000",
                     "notify without the monitor: java.lang.IllegalMonitorStateException",
                     "Java done"});
}

TEST(JavaThreads, AnUncaughtExceptionGoesToTheGroupAndThreadExitStillRuns) {
    RunResult r = run_java("t/Threads", "uncaught");
    // A thread counts in its group from its start to its end, as in Java.
    expect_lines(r, {"group has 0", "uncaught in thrower: java.lang.IllegalStateException from run",
                     "group has 0, thread's group null", "Java done"});
}

TEST(JavaThreads, StopEndsASleepingThreadWithThreadDeath) {
    RunResult r = run_java("t/Threads", "stops");
    expect_lines(r,
                 {"stopped: reached 0 alive false", "stop null: nothing to throw!", "Java done"});
    EXPECT_EQ(r.output.find("ThreadDeath"), std::string::npos) << r.output;
}

TEST(JavaProcesses, KeepNonFinalStaticsApartAndEndWithTheirFinalizerThreads) {
    RunResult r = run_java("t/Processes", "twoProcesses");
    expect_lines(
        r, {"system: processes 0",
            "alpha: group alpha, process alpha, finalizer true, counter 100, owner null",
            "alpha helper: group alpha", "alpha: counter 101, common 1, owner alpha, processes 1",
            "beta: group beta, process beta, finalizer true, counter 100, owner null",
            "beta helper: group beta", "beta: counter 110, common 11, owner beta, processes 1",
            "system: counter 100, common 11, owner system, processes 0", "Java done"});
}

TEST(JavaProcesses, ARefusedProcessLeavesNoGroupBehind) {
    RunResult r = run_java("t/Processes", "refused");
    expect_lines(r, {"mmgr_can_start_jproc() : system resources depleted - operation failing",
                     "refused: java.lang.OutOfMemoryError, processes 0, alive false", "Java done"});
}

TEST(JavaProcesses, SystemStreamsAreEachProcesssOwn) {
    RunResult r = run_java("t/Processes", "ownStreams");
    expect_lines(r, {"system: quick form e6 02 00",
                     "gamma: inherited true, own true, sink \"into gamma's sink\"",
                     "system: kept true, err \"err of the system\", err back true", "Java done"});
}

TEST(JavaProcesses, StoppingAProcessEndsAllItsThreadsAndTheProcess) {
    RunResult r = run_java("t/Processes", "stopped");
    expect_lines(r, {"delta: processes 1, sleepers 3",
                     "delta: stopped 4, processes 0, main alive false, again 0",
                     "system: the system process cannot be stopped", "Java done"});
    EXPECT_EQ(vmjava::count(r.output, "unwound"), 3u) << r.output;
    EXPECT_EQ(r.output.find("woke"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("interrupted"), std::string::npos) << r.output;
}

} // namespace
