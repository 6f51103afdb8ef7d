// The media kit on kernel threads: the leave trap, the per-thread scheduler with its active
// objects (priority order, timers, cross-thread completion, cancellation, leaves out of Run).
#include <gtest/gtest.h>

#include "kits/mediakit/kit_clock.h"
#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_log.h"
#include "kits/mediakit/kit_sched.h"
#include "ruda/port/errors/eh.h"
#include "ruda/port/time/timeconv.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

volatile u32 g_inner_done, g_outer_left;

void leave_deep(s32 code) {
    kit_leave(code);
}

u32 other_thread_leaves(u32) {
    s32 got = kit_trap_do([] { leave_deep(-12); });
    KCHECK(got == -12);
    g_inner_done = 1;
    return 0;
}

TEST(MediaKit, LeavesReachTheInnermostTrapOfTheirOwnThread) {
    RunResult r = run_kernel([] {
        boot();
        KCHECK(kit_trap_do([] {}) == 0);
        KCHECK(kit_trap_do([] { leave_deep(101); }) == 101);
        KCHECK(kit_trap_do([] { kit_leave(0); }) == KIT_LEAVE_FAILED);
        // Nested: the inner trap takes the leave, the outer one sees a normal return.
        s32 inner = 0;
        s32 outer = kit_trap_do([&] { inner = kit_trap_do([] { leave_deep(100); }); });
        KCHECK(inner == 100 && outer == 0);
        // A leave in another thread, inside this thread's trap, stays in that thread.
        s32 mine = kit_trap_do([] {
            spawn(other_thread_leaves, 0, 12);
            thr_yield();
        });
        KCHECK(mine == 0 && g_inner_done == 1);
        // A kernel exception inside a trap passes to the kernel frame outside it.
        EhFrame frame;
        if (u32 code = u32(setjmp(&frame.jb))) {
            KCHECK(code == 0x80118000u);
        } else {
            eh_push(&frame);
            kit_trap_do([] { eh_raise_code(0x80118000u); });
            KCHECK(false);
        }
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A test object that records the order of Runs.
char g_order[16];
volatile u32 g_runs;

class Recorder : public KitTimerActive {
public:
    Recorder(s32 priority, char tag, s32 leave = 0)
        : KitTimerActive(priority, "Recorder"), tag_(tag), leave_(leave) {}
    void Run() override {
        g_order[g_runs++] = tag_;
        seen = Status();
        if (leave_) kit_leave(leave_);
    }
    s32 RunError(s32 code) override {
        error = code;
        return 0;
    }
    s32 seen = 99, error = 0;

private:
    char tag_;
    s32 leave_;
};

class Stopper : public KitActive {
public:
    Stopper() : KitActive(-5, "Stopper") {}
    void Run() override { kit_sched_stop(kit_sched_current()); }
};

Recorder* volatile g_remote;

u32 completer(u32) {
    oscl_thread_sleep(7);
    g_remote->CompleteFromThread(42);
    return 0;
}

TEST(MediaKit, SchedulerRunsReadyObjectsByPriorityTimersAndRemoteCompletions) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(kit_sched_current() == nullptr);
        KitScheduler* s = kit_sched_install("engine");
        KCHECK(s && kit_sched_current() == s && kit_sched_install("again") == nullptr);
        Recorder* low = new Recorder(1, 'l');
        Recorder* high = new Recorder(9, 'h');
        Recorder* mid = new Recorder(5, 'm', 100);
        Recorder* later = new Recorder(20, 't');
        Recorder* remote = new Recorder(3, 'r');
        for (KitActive* a : {static_cast<KitActive*>(low), static_cast<KitActive*>(high),
                             static_cast<KitActive*>(mid), static_cast<KitActive*>(later),
                             static_cast<KitActive*>(remote)})
            KCHECK(a->AddToScheduler());
        // Ready at once, run highest priority first; the timer 15 ms later despite priority 20;
        // the remote one when another thread completes it; mid leaves into its RunError.
        low->After(0);
        mid->After(0);
        high->After(0);
        later->After(15);
        remote->SetBusy();
        g_remote = remote;
        spawn(completer, 0, 11);
        Stopper* stop = new Stopper;
        stop->AddToScheduler();
        u64 t0 = time_now_ms();
        kit_sched_run(s, true); // only what is ready now
        KCHECK(g_runs == 3 && g_order[0] == 'h' && g_order[1] == 'm' && g_order[2] == 'l');
        KCHECK(mid->error == 100 && high->seen == 0);
        // The timer fires at 15 ms; the stopper is made ready after both have run.
        struct Arm : KitTimerActive {
            Stopper* stop;
            Arm(Stopper* s) : KitTimerActive(-9, "Arm"), stop(s) {}
            void Run() override {
                if (g_runs < 5) {
                    After(1);
                    return;
                }
                stop->SetBusy();
                stop->Complete(0);
            }
        };
        Arm* arm = new Arm(stop);
        arm->AddToScheduler();
        arm->After(1);
        kit_sched_run(s);
        u64 took = time_now_ms() - t0;
        KCHECK(g_runs == 5 && g_order[3] == 'r' && g_order[4] == 't');
        KCHECK(remote->seen == 42 && took >= 15);
        // Cancel completes a pending request with -1 and never runs it; a completion after it
        // changes nothing.
        remote->SetBusy();
        remote->Cancel();
        KCHECK(!remote->IsBusy() && remote->Status() == KIT_REQUEST_CANCELLED);
        remote->CompleteFromThread(1);
        later->After(5);
        later->Cancel();
        kit_sched_run(s, true);
        KCHECK(g_runs == 5);
        // RunIfNotReady does nothing while a request is outstanding.
        low->After(0);
        low->RunIfNotReady(0);
        kit_sched_run(s, true);
        KCHECK(g_runs == 6);
        for (KitActive* a : {static_cast<KitActive*>(low), static_cast<KitActive*>(high),
                             static_cast<KitActive*>(mid), static_cast<KitActive*>(later),
                             static_cast<KitActive*>(remote), static_cast<KitActive*>(stop),
                             static_cast<KitActive*>(arm)})
            delete a; // each leaves the scheduler
        KCHECK(s->first == nullptr);
        kit_sched_uninstall();
        KCHECK(kit_sched_current() == nullptr && oscl_tls_registry_find() == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaKit, PlaybackClockRunsHoldsAndStops) {
    RunResult r = run_kernel([] {
        boot(true);
        KitClock c;
        kit_clock_init(&c);
        KCHECK(kit_clock_now(&c) == 0 && !kit_clock_pause(&c));
        kit_clock_set(&c, 1000);
        KCHECK(kit_clock_start(&c) && !kit_clock_start(&c));
        oscl_thread_sleep(20);
        u64 at = kit_clock_now(&c);
        KCHECK(at >= 1020 && at < 1030);
        KCHECK(kit_clock_pause(&c));
        oscl_thread_sleep(20);
        KCHECK(kit_clock_now(&c) == kit_clock_now(&c) && kit_clock_now(&c) < 1030);
        kit_clock_stop(&c);
        KCHECK(kit_clock_now(&c) == 0 && c.state == KIT_CLOCK_STOPPED);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaKit, LoggerWritesLinesAtOrAboveItsLevelToStandardOutput) {
    RunResult r = run_kernel([] {
        boot();
        u32 before = kit_log_lines();
        kit_log(KIT_LOG_DEBUG, "engine", "dropped %d", 1);
        kit_log(KIT_LOG_WARNING, "engine", "late by %d ms", 40);
        kit_log_set_level(KIT_LOG_DEBUG);
        kit_log(KIT_LOG_DEBUG, nullptr, "kept %s", "now");
        KCHECK(kit_log_lines() == before + 2);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("dropped"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("media warning engine: late by 40 ms"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("media debug -: kept now"), std::string::npos) << r.output;
}

} // namespace
