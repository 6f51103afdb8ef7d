// The engine's timers driven by a clock the test sets, with the suite timer of the glue's
// stand-in: what fires, in which order, and what the suite timer is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/timers/net_timers.h"
#include "browser/engine/browser/timers/timers.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

namespace {

uint32_t gNow;
uint32_t gDay;
std::vector<std::string> gFired;

uint32_t clock_ms() {
    return gNow;
}
uint32_t clock_day() {
    return gDay;
}

void note(uint32_t argument, uint32_t extra) {
    gFired.push_back(std::to_string(argument) + (extra ? "/" + std::to_string(extra) : ""));
}

uint32_t gCancelOnFire;
void cancel_other(uint32_t argument, uint32_t) {
    gFired.push_back(std::to_string(argument));
    TimerCancel(gCancelOnFire);
    TimerStart(5, note, argument + 100); // a timer started while they fire
}

class Timers : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        gNow = 0xFFFF0000u;
        gDay = 0;
        gFired.clear();
        TimerSetClocks(clock_ms, clock_day);
        TimerInit();
        TimerReset();
        glue_standin_timer_scheduled(&fSchedules);
        fSetAt = gNow;
    }
    int32_t fSchedules = 0;
    uint32_t fSetAt = 0;
    void TearDown() override {
        TimerShutdown();
        EXPECT_EQ(glue_standin_timer_scheduled(), -1);
        TimerSetClocks(nullptr, nullptr);
        Suite::TearDown();
    }
    // The clock moves on a millisecond at a time; the suite timer fires when its delay has
    // passed since it was last scheduled.
    std::string run_for(uint32_t ms) {
        gFired.clear();
        for (uint32_t i = 0; i < ms; i++) {
            gNow++;
            int32_t count = 0;
            int32_t delay = glue_standin_timer_scheduled(&count);
            if (count != fSchedules) {
                fSchedules = count;
                fSetAt = gNow - 1;
            }
            if (delay >= 0 && gNow - fSetAt >= uint32_t(delay)) TimerFire();
        }
        std::string s;
        for (const std::string& f : gFired)
            s += f + " ";
        return s;
    }
};

TEST_F(Timers, DeadlinesOrderTheListAndEqualDelaysFireInStartOrder) {
    EXPECT_NE(TimerStart(30, note, 3), 0u);
    EXPECT_NE(TimerStart(10, note, 1), 0u);
    EXPECT_NE(TimerStart(30, note, 4), 0u);
    EXPECT_NE(TimerStart(20, note, 2), 0u);
    EXPECT_NE(TimerStart(0, note, 0), 0u); // after 1 ms
    EXPECT_EQ(glue_standin_timer_scheduled(), 1);
    EXPECT_EQ(TimerPending(), 5);
    EXPECT_EQ(run_for(1), "0 ");
    EXPECT_EQ(run_for(9), "1 ");
    EXPECT_EQ(run_for(25), "2 3 4 ");
    EXPECT_EQ(TimerPending(), 0);
}

TEST_F(Timers, CancelKeepsTheOthersDeadlinesAndRemainingTimesAddUp) {
    uint32_t a = TimerStart(100, note, 1);
    uint32_t b = TimerStart(250, note, 2);
    uint32_t c = TimerStart(400, note, 3);
    gNow += 40;
    EXPECT_EQ(TimerRemaining(a), 60u);
    EXPECT_EQ(TimerRemaining(b), 210u);
    EXPECT_EQ(TimerRemaining(c), 360u);
    EXPECT_EQ(TimerCancel(a), 0);
    EXPECT_EQ(glue_standin_timer_scheduled(), 210); // the second's deadline kept
    EXPECT_EQ(TimerRemaining(b), 210u);
    EXPECT_EQ(TimerCancel(b), 0);
    EXPECT_EQ(TimerRemaining(c), 360u);
    EXPECT_EQ(TimerCancel(b), -1);
    EXPECT_EQ(TimerCancel(0), 0);
    EXPECT_EQ(TimerRemaining(b), 0u);
    EXPECT_EQ(run_for(359), "");
    EXPECT_EQ(run_for(1), "3 ");
    EXPECT_EQ(glue_standin_timer_scheduled(), -1); // none pending: the suite timer goes
}

TEST_F(Timers, TheSlotsAndTheMarqueesHaveTheirLimits) {
    for (int i = 0; i < 10; i++)
        EXPECT_NE(TimerStartFunc(50, kTimerMarqueeA + i % 2, uint32_t(i)), 0u) << i;
    EXPECT_EQ(TimerStartFunc(50, kTimerMarqueeB, 10), 0u); // the 11th marquee
    EXPECT_EQ(TimerMaxMarquees(), 10);
    for (int i = 10; i < 35; i++)
        EXPECT_NE(TimerStart(60, note, uint32_t(i)), 0u) << i;
    EXPECT_EQ(TimerStart(60, note, 35), 0u); // the 36th
    EXPECT_EQ(TimerStartFunc(60, 1, 0), 0u); // entry 1 has no function
    EXPECT_EQ(run_for(60).size() > 0, true);
    EXPECT_EQ(TimerPending(), 0);
    // The marquees fired with the count left as their second argument, and were counted down.
    for (int i = 0; i < 10; i++)
        EXPECT_NE(TimerStartFunc(50, kTimerMarqueeA, uint32_t(i)), 0u) << i;
}

TEST_F(Timers, AFunctionThatStartsAndCancelsWhileTimersFireFindsTheListWhole) {
    TimerStart(10, cancel_other, 1);
    gCancelOnFire = TimerStart(10, note, 2);
    TimerStart(12, note, 3);
    EXPECT_EQ(run_for(10), "1 ");
    EXPECT_EQ(run_for(5), "3 101 ");
}

TEST_F(Timers, AClockThatWrappedSinceTheSuiteTimerWasSetStillGivesASmallTime) {
    gNow = 0xFFFFFFF0u;
    uint32_t a = TimerStart(40, note, 1);
    uint32_t b = TimerStart(80, note, 2);
    gNow += 30; // past 2^32: 0x0000000E
    EXPECT_EQ(TimerRemaining(a), 10u);
    EXPECT_EQ(TimerRemaining(b), 50u);
    TimerFire(); // early: asked again for the time left
    EXPECT_EQ(gFired.size(), 0u);
    EXPECT_EQ(glue_standin_timer_scheduled(), 10);
    EXPECT_EQ(run_for(10), "1 ");
    EXPECT_EQ(run_for(40), "2 ");
}

TEST_F(Timers, TheSecondClockRunsOnTheMillisecondsWithoutATimeOfDay) {
    BrowserClockSet(1000);
    gNow += 2500;
    EXPECT_EQ(BrowserClockSeconds(), 1002u);
    gNow += 0x10000; // across the wrap
    EXPECT_EQ(BrowserClockSeconds(), 1002u + (2500 + 0x10000) / 1000 - 2);
    gDay = 1700000000;
    EXPECT_EQ(BrowserClockSeconds(), 1700000000u);
}

TEST_F(Timers, TheScriptHeapKeepsItsHandleBigEndianBeforeTheBlock) {
    auto* p = static_cast<uint8_t*>(WmlsHeapAlloc(10));
    ASSERT_NE(p, nullptr);
    uint32_t w = uint32_t(p[-4]) << 24 | uint32_t(p[-3]) << 16 | uint32_t(p[-2]) << 8 | p[-1];
    auto* mid = reinterpret_cast<NqMID*>(uintptr_t(w));
    EXPECT_EQ(NqMidGetSize(mid), 14);
    EXPECT_EQ(static_cast<uint8_t*>(NqMidGetPtr(mid)) + 4, p);
    WmlsHeapFree(p);
    EXPECT_FALSE(NqMidIsValid(mid));
}

} // namespace

namespace {

std::vector<std::string> gNet;
struct NetCall {
    const char* name;
    uint32_t next; // an id to cancel when it runs, 0 none
};
void net_call(void* data) {
    auto* call = static_cast<NetCall*>(data);
    gNet.push_back(call->name);
    if (call->next) EngineNetTimerCancel(call->next);
}

// The network and request layers' entries (3, 12, 13, 15) run each callback once when due, in
// deadline order, with its data; a cancelled one never runs, also when cancelled by another
// that fires first; other indices and a missing callback start nothing; the records are
// limited and given back when they run; a reset forgets them.
TEST_F(Timers, TheNetworkEntriesRunTheirCallbacksOnce) {
    gNet.clear();
    NetCall tx{"tx", 0}, a{"net-a", 0}, b{"net-b", 0}, req{"req", 0}, gone{"gone", 0};
    EXPECT_NE(EngineNetTimerStart(kNetTimerRequest, 40, net_call, &req), 0u);
    EXPECT_NE(EngineNetTimerStart(kNetTimerNetworkB, 30, net_call, &b), 0u);
    uint32_t cancelled = EngineNetTimerStart(kNetTimerNetworkA, 20, net_call, &gone);
    EXPECT_NE(EngineNetTimerStart(kNetTimerTransaction, 10, net_call, &tx), 0u);
    a.next = cancelled;
    EXPECT_NE(EngineNetTimerStart(kNetTimerNetworkA, 15, net_call, &a), 0u);
    for (int32_t index : {0, 1, 2, 9, 14, 16, -1})
        EXPECT_EQ(EngineNetTimerStart(index, 5, net_call, &tx), 0u) << index;
    EXPECT_EQ(EngineNetTimerStart(kNetTimerTransaction, 5, nullptr, &tx), 0u);
    EXPECT_EQ(EngineNetTimerCount(), 5);
    run_for(50);
    EXPECT_EQ(gNet, (std::vector<std::string>{"tx", "net-a", "net-b", "req"}));
    EXPECT_EQ(EngineNetTimerCount(), 0);
    EXPECT_EQ(EngineNetTimerCancel(cancelled), -1);
    EXPECT_EQ(TimerPending(), 0);

    // The records' room, given back once one ran or was cancelled.
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < kNetTimerRoom; i++)
        ids.push_back(EngineNetTimerStart(kNetTimerRequest, 100 + i, net_call, &req));
    for (uint32_t id : ids)
        EXPECT_NE(id, 0u);
    EXPECT_EQ(EngineNetTimerStart(kNetTimerRequest, 5, net_call, &req), 0u);
    EXPECT_EQ(EngineNetTimerCancel(ids[3]), 0);
    EXPECT_EQ(EngineNetTimerCancel(ids[3]), -1);
    EXPECT_NE(EngineNetTimerStart(kNetTimerRequest, 5, net_call, &req), 0u);

    // A reset: nothing of before fires, a stale argument finds nothing.
    TimerReset();
    EXPECT_EQ(EngineNetTimerCount(), 0);
    gNet.clear();
    EngineNetTimerFired(kNetTimerRequest, 0);
    EngineNetTimerFired(kNetTimerRequest, 0xFFFFFFFFu);
    EXPECT_TRUE(gNet.empty());
}

} // namespace
