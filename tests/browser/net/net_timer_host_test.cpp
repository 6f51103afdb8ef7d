// The network timer: callbacks after their delay, equal delays in post order, cancels before
// and after firing, a cancel from another timer's callback, and refusals without the timer.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/net/nq_net_timer.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

std::string g_fired;
uint32_t g_victim;

void fire(void* data) {
    g_fired += static_cast<const char*>(data);
    g_fired += ' ';
}

void cancel_victim(void* data) {
    fire(data);
    NetTimerCancel(g_victim);
}

void start_another(void* data) {
    fire(data);
    NetTimerStart(10, fire, const_cast<char*>("late"));
}

class NetTimer : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        g_fired.clear();
        NetTimerInit();
    }
    void TearDown() override {
        NetTimerStop();
        EXPECT_EQ(gNetTimer, nullptr);
        NetSuite::TearDown();
    }
};

TEST_F(NetTimer, CallbacksRunAfterTheirDelayAndEqualDelaysInPostOrder) {
    NetTimerStart(50, fire, const_cast<char*>("c"));
    NetTimerStart(20, fire, const_cast<char*>("a"));
    NetTimerStart(20, fire, const_cast<char*>("b"));
    NetTimerStart(0, fire, const_cast<char*>("now")); // never inside the caller
    EXPECT_EQ(g_fired, "");
    EXPECT_EQ(NetTimerCount(), 4);
    wait(1);
    EXPECT_EQ(g_fired, "now ");
    wait(18);
    EXPECT_EQ(g_fired, "now ");
    wait(1);
    EXPECT_EQ(g_fired, "now a b ");
    wait(30);
    EXPECT_EQ(g_fired, "now a b c ");
    EXPECT_EQ(NetTimerCount(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetTimer, CancelBeforeAndAfterFiringAndFromAnotherCallback) {
    uint32_t first = NetTimerStart(10, cancel_victim, const_cast<char*>("first"));
    g_victim = NetTimerStart(20, fire, const_cast<char*>("victim"));
    uint32_t gone = NetTimerStart(15, fire, const_cast<char*>("gone"));
    EXPECT_NE(first, 0u);
    EXPECT_EQ(NetTimerRemaining(gone), 15u);
    NetTimerCancel(gone);
    EXPECT_EQ(NetTimerRemaining(gone), 0u);
    wait(10);
    EXPECT_EQ(g_fired, "first ");
    wait(20);
    EXPECT_EQ(g_fired, "first "); // the victim was cancelled by the first callback
    NetTimerCancel(first);        // long fired: ignored
    NetTimerCancel(0);
    EXPECT_EQ(NetTimerCount(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetTimer, ACallbackMayStartATimer) {
    NetTimerStart(5, start_another, const_cast<char*>("early"));
    wait(5);
    wait(10);
    EXPECT_EQ(g_fired, "early late ");
}

TEST_F(NetTimer, StopCancelsWhatWaitsAndStartsAreRefusedAfterwards) {
    NetTimerStart(5, fire, const_cast<char*>("never"));
    NetTimerStop();
    wait(10);
    EXPECT_EQ(g_fired, "");
    EXPECT_EQ(NetTimerStart(5, fire, nullptr), 0u);
    EXPECT_EQ(new_asserts(), 1u); // "gNetTimer"
    NetTimerInit();
    EXPECT_EQ(NetTimerStart(5, nullptr, nullptr), 0u);
    EXPECT_EQ(new_asserts(), 1u); // "callback != NULL"
}

} // namespace
