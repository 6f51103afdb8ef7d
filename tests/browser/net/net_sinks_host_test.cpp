// NetStart and NetStop in their order, the WAP sink's routing of device and stack events, the
// request-manager sink's configuration and network-reset handling, and posts while the sinks
// are gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

std::vector<std::string>& steps() {
    static std::vector<std::string> s;
    return s;
}
void record_step(const char* name) {
    steps().push_back(name);
}

std::string g_called;
void call_with(uintptr_t value) {
    g_called = std::to_string(value);
}

class NetSinks : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        steps().clear();
        NetStart();
        calls();
    }
    void TearDown() override {
        NetStop();
        NetSuite::TearDown();
    }
    // A custom event to the WAP sink, delivered: whether it was handled, and the calls.
    std::string deliver(int32_t code, uint32_t payload, bool* handled = nullptr) {
        NqEvent e(kCustom_NqEvent, gWapSink->getSinkID());
        e.setFast16(uint16_t(code));
        e.setFast32(payload);
        bool h = gWapSink->HandleEvent(&e);
        if (handled) *handled = h;
        return calls();
    }
};

class NetLife : public NetSuite {};

TEST_F(NetLife, StartAndStopRunTheirStepsInOrder) {
    steps().clear();
    NetSetStepObserver(record_step);
    NetStart();
    EXPECT_NE(gWapSink, nullptr);
    EXPECT_NE(gInetSink, nullptr);
    EXPECT_NE(gReqManSink, nullptr);
    EXPECT_NE(gNetTimer, nullptr);
    EXPECT_EQ(NqEvent::GetReceiver(kWdpSms_Receiver), gWapSink->getSinkID());
    EXPECT_EQ(NqEvent::GetReceiver(kInternet_Receiver), gInetSink->getSinkID());
    EXPECT_EQ(NqEvent::GetReceiver(kNetworkEvent_Receiver), gReqManSink->getSinkID());
    EXPECT_EQ(calls(), "AuthInstallDefault;NetCryptoStart;WapBufferCacheCreate 44 170;"
                       "NetStackStart;SocketsStart;NapProxiesStart;");
    NetStop();
    EXPECT_EQ(calls(), "SocketsStop;NetStackStop;NapProxiesStop;");
    NetSetStepObserver(nullptr);
    EXPECT_EQ(steps(),
              (std::vector<std::string>{"NetTimerInit", "AuthInstallDefault", "NetCryptoStart",
                                        "WapBufferCacheCreate", "NetStackStart", "SocketsStart",
                                        "NapProxiesStart", "ReqManSinkStart", "ReqManSinkStop",
                                        "SocketsStop", "NetStackStop", "NapProxiesStop",
                                        "NetTimerStop", "NqNetConfigRelease"}));
    EXPECT_EQ(gWapSink, nullptr);
    EXPECT_EQ(gInetSink, nullptr);
    EXPECT_EQ(gReqManSink, nullptr);
    EXPECT_EQ(gNetTimer, nullptr);
    EXPECT_EQ(NqEvent::GetReceiver(kWdpSms_Receiver), 0u);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(NetSinks, TheWapSinkRoutesEachCode) {
    struct {
        int32_t code;
        uint32_t payload;
        bool handled;
        const char* calls;
    } cases[] = {
        {6, 0, false, ""}, // the proxies refreshed, reported as not handled
        {79, 0, true, ""},
        {8, 0, true, "NetStackLocaleChanged;"},
        {10, 3, true, "NetStackBearerError 3;SocketsHandleNetEvent 10 3;"},
        {17, 5, true,
         "NetStackBearerStatusChanged;SocketsHandleNetEvent 17 5;NapProxiesRefresh -1 -1;"
         "CacheClearMarks;PushBearerChanged;bearerchanged;"},
        {44, 0x00070002, true,
         "NetStackBearerStatusChanged;SocketsHandleNetEvent 44 458754;NapProxiesRefresh 2 7;"
         "CacheClearMarks;PushBearerChanged;bearerchanged;"},
        {19, 0x00010004, true, "NetStackCloseBearer 4;SocketsHandleNetEvent 19 65540;"},
        {45, 0x00030001, true, "NetStackBearerGoingDown 1 3;SocketsHandleNetEvent 45 196609;"},
        {71, 0, true, "NagsRunStep 0;"}, // no "data": a null handle
        {72, 0, true, "RequestWspReply null;"},
        {76, 9, true, "CacheSetClock 9;"},
        {80, 0, true, ""}, // no session: nothing to abort
        {3004, 0x02010B84, true, "WdpAdapterReceivePending 1 2 2948;"},
        {3005, 0x02010B84, true, "WdpAdapterSendPending 1 2 2948;"},
        {74, 1, false, ""},
        {78, 0, false, ""},
        {99, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        bool handled = !c.handled;
        EXPECT_EQ(deliver(c.code, c.payload, &handled), c.calls);
        EXPECT_EQ(handled, c.handled);
    }
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(NetSinks, DeviceEventsReachTheirSinksThroughTheLegacyRouting) {
    EXPECT_EQ(NqEvent_PostLegacy(17, 0), 0);
    EXPECT_EQ(NqEvent_PostLegacy(44, 0x00050001), 0);
    EXPECT_EQ(NqEvent_PostLegacy(21, 7), 0);
    EXPECT_EQ(NqEvent_PostLegacy(27, 0), 0);
    drain();
    EXPECT_EQ(calls(),
              "NetStackBearerStatusChanged;SocketsHandleNetEvent 17 0;NapProxiesRefresh -1 -1;"
              "CacheClearMarks;PushBearerChanged;bearerchanged;NetStackBearerStatusChanged;"
              "SocketsHandleNetEvent 44 327681;NapProxiesRefresh 1 5;CacheClearMarks;"
              "PushBearerChanged;bearerchanged;"
              "SocketsHandleNetEvent 21 7;PushWmlStop;");
}

TEST_F(NetSinks, PostedStepsCarryTheirData) {
    NqMID* session = NqMidNew(12);
    EXPECT_TRUE(WapSinkPostNagsStep(session));
    EXPECT_TRUE(WapSinkPostStackAbort(session));
    EXPECT_TRUE(WapSinkPostWspError(0x1234, 7));
    EXPECT_TRUE(WapSinkPostCall(call_with, 42, 3));
    NqMidUnref(session); // the events hold it
    drain();
    EXPECT_EQ(calls(), "NagsRunStep 12;NetStackClose 12 1 1;RequestWspFailure 7;");
    EXPECT_EQ(g_called, "42"); // kind 3: the integer itself
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

TEST_F(NetSinks, AuthEnabledOffDeletesTheStoredEntriesAndOnKeepsThem) {
    struct {
        const char* value;
        bool deletes;
    } cases[] = {{"1", false}, {"0", true}, {"10", false}, {"0x", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(NqConfigSetString("auth:enabled", c.value));
        drain();
        // The store may tell the sink more than once of one write; each time deletes alike.
        std::string log = calls();
        if (c.deletes) {
            EXPECT_NE(log, "");
            for (size_t at = 0; at < log.size(); at += strlen("AuthEntriesDeleteAll;"))
                EXPECT_EQ(log.compare(at, strlen("AuthEntriesDeleteAll;"), "AuthEntriesDeleteAll;"),
                          0)
                    << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

TEST_F(NetSinks, NetworkResetClearsWhatItsBitsName) {
    struct {
        uint16_t bits;
        const char* calls;
    } cases[] = {
        {0x9, "ClearCache;RetryAfterListClear;AuthEntriesDeleteAll;"}, // cookies kept
        {0x4, "CookiesDeleteAll;"},
        {0x20, "NapProxiesResetAll;"},
        {0x2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
        n.SetNetworkReset(c.bits);
        NqSysEvents_Broadcast(&n);
        drain();
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(NetSinks, PostsToSinksThatAreGoneAreRefusedAndFreed) {
    NqMID* block = NqMidNew(8);
    NetStop();
    EXPECT_FALSE(WapSinkPostPush(block));
    EXPECT_FALSE(WapSinkPostDatagramWaiting(1, 2, 3));
    EXPECT_FALSE(ReqManPostEvent(6, nullptr));
    EXPECT_FALSE(InetSinkPostCall(nullptr, nullptr));
    EXPECT_EQ(NqMidGetRefs(block), 1); // the refused event gave its reference back
    EXPECT_EQ(drain(), 0);
    NqMidUnref(block);
    NetStart();
    calls();
}

} // namespace
