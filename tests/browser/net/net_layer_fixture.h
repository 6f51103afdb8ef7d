// The network layer on the event fixture with the configuration service started and the timers
// on a clock of the test's; the stand-ins' log read as a list of calls.
#pragma once

#include <string>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/event_fixture.h"

inline uint32_t& net_now() {
    static uint32_t now;
    return now;
}
inline uint32_t net_clock() {
    return net_now();
}

class NetSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqTimer_SetClock(net_clock);
        net_now() = 1000;
        NqSysEvents_Start();
        NqConfigAdminStart();
        engine_standin_reset_log();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        drain();
        NqTimer_SetClock(nullptr);
        NqConfigAdminStop();
        NqSysEvents_Stop();
        EventSuite::TearDown();
    }
    // Moves the clock on and delivers what became due.
    void wait(uint32_t ms) {
        net_now() += ms;
        NqTimer_FireDue();
        drain();
    }
    // The stand-ins' calls since the last look.
    std::string calls() {
        std::string s = engine_standin_log();
        engine_standin_reset_log();
        return s;
    }
};
