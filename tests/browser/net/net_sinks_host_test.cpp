// NetStart and NetStop in their order, the WAP sink's routing of device and stack events, the
// request-manager sink's configuration and network-reset handling, and posts while the sinks
// are gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/auth_store.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/engine/framework/request/response/retry_after.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/cache/cache_probe.h"
#include "tests/browser/net/net_layer_fixture.h"
#include "tests/browser/net/recording_proxy.h"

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

// The second step of the start installs the credential store's default: "auth:enabled" reads
// "1" where it was missing (a stored "0" stays) and the last answer's mark goes, before the
// crypto provider starts.
TEST_F(NetLife, TheCredentialDefaultIsInstalledByItsOwnStep) {
    static std::string seen;
    for (const char* stored : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(stored ? stored : "missing");
        if (stored)
            NqConfigSetString("auth:enabled", stored);
        else
            NqConfigDelete("auth:enabled");
        NqConfigSetString("auth:entry.lastentry", "3");
        seen.clear();
        NetSetStepObserver([](const char* name) {
            if (strcmp(name, "NetCryptoStart") != 0) return;
            char value[8] = "-";
            int32_t length = sizeof value;
            if (!NqConfigGetStringBuf("auth:enabled", value, &length)) strcpy(value, "-");
            seen = std::string(value) +
                   (NqConfigGetType("auth:entry.lastentry") == kNqConfigUndefined ? " unmarked"
                                                                                  : " marked");
        });
        NetStart();
        NetSetStepObserver(nullptr);
        EXPECT_EQ(seen, std::string(stored ? stored : "1") + " unmarked");
        NetStop();
    }
}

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
    EXPECT_EQ(calls(), "");
    // The WAP stack's start made the two push agents: the device's push port and WAP push's.
    EXPECT_NE(NagsPushAgent(kNagsPushType), nullptr);
    EXPECT_NE(NagsPushAgent(kNagsWapPushType), nullptr);
    EXPECT_EQ(NagsCount(), 0);           // no pull agent before a request
    EXPECT_FALSE(ProxyModuleStopping()); // the proxy module runs
    // The reassembly store with its sizes, all slots free; the WAP stack with its adapters.
    EXPECT_EQ(WapBufCacheInstance()->baseSize, 44);
    EXPECT_EQ(WapBufCacheInstance()->segmentSize, 170);
    EXPECT_EQ(WapBufCacheCount(WapBufCacheInstance(), 0), kWapBufCacheSlots);
    EXPECT_TRUE(WdpStackStarted());
    // The network agents run: both push agents listen (the sequence port and 2948).
    EXPECT_NE(NagsPushAgent(kNagsPushType), nullptr);
    EXPECT_NE(NagsPushAgent(kNagsWapPushType), nullptr);
    // The first of two segments of a datagram over SMS waits in the store; stopping frees it.
    const uint8_t segment[] = {11, 5, 4, 0x0B, 0x84, 0x23, 0xF0, 0, 3, 7, 2, 1, 'a', 'b'};
    WdpAddress centre{};
    WdpAdapterArrived(WdpAdapterFind(2), 0, &centre, WNetFromBytes(0, segment, sizeof segment), 0);
    EXPECT_EQ(WapBufCacheCount(WapBufCacheInstance(), 1), 1);
    EXPECT_EQ(WNetLiveCount(), 1);
    NetStop();
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(NagsPushAgent(kNagsPushType), nullptr);
    EXPECT_EQ(NagsPushAgent(kNagsWapPushType), nullptr);
    // The proxy module stopped: its maps and proxies went with the stop, so a start after it
    // builds them anew instead of reading those of an ended run.
    EXPECT_TRUE(ProxyModuleStopping());
    EXPECT_FALSE(WdpStackStarted());
    EXPECT_EQ(WNetLiveCount(), 0) << "the reassembly's buffer lost";
    NetSetStepObserver(nullptr);
    EXPECT_EQ(steps(),
              (std::vector<std::string>{"NetTimerInit", "AuthInstallDefault", "NetCryptoStart",
                                        "WapBufferCacheCreate", "NetWapStart", "NetinetStart",
                                        "ProxyModuleStart", "ReqManSinkStart", "ReqManSinkStop",
                                        "NetinetStop", "NetWapStop", "ProxyModuleStop",
                                        "WapBufCacheStop", "NetTimerStop", "NqNetConfigRelease"}));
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
        {8, 0, true, ""},  // the agents' sessions renewed (none here)
        {10, 3, true, ""}, // the agents on the access point fail their requests
        {17, 5, true, ""}, // a bearer up: the cache's marks (DeviceEvents... below)
        {44, 0x00070002, true, ""},
        {19, 0x00010004, true, ""}, // the agents on the bearer torn down
        {45, 0x00030001, true, ""},
        {71, 0, true, ""}, // no "data": a null handle, no agent's step
        {72, 0, true, ""}, // no "data": no reply to hand on
        {76, 9, true, ""}, // the cache's clock (no cache runs here)
        {80, 0, true, ""},            // no session: nothing to abort
        {3005, 0x02010B84, true, ""}, // the adapter's stacks told (none here)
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

// A bearer that comes up (17) or changes (44), posted as the device posts it, reaches the
// request manager through the WAP sink: every cache entry loses its mark, and the entries stay.
// A socket event and a push suspension change nothing of the cache.
TEST_F(NetSinks, DeviceEventsReachTheirSinksThroughTheLegacyRouting) {
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    const char* const urls[] = {"http://a.test/1", "http://a.test/2"};
    auto mark_all = [&] {
        for (const char* url : urls) {
            ASSERT_TRUE(cache.has(url) || cache.store(url));
            MarkCacheHandle(NqCacheGlobal()->find(url), true);
        }
    };
    auto marks = [&] {
        std::string m;
        for (const char* url : urls)
            m += GetCacheMark(NqCacheGlobal()->find(url)) ? "m" : "-";
        return m;
    };
    mark_all();
    EXPECT_EQ(NqEvent_PostLegacy(21, 7), 0);
    EXPECT_EQ(NqEvent_PostLegacy(27, 0), 0);
    drain();
    EXPECT_EQ(marks(), "mm");
    for (int32_t value : {0, 0x00050001}) {
        SCOPED_TRACE(value);
        mark_all();
        EXPECT_EQ(NqEvent_PostLegacy(value ? 44 : 17, value), 0);
        drain();
        EXPECT_EQ(marks(), "--");
        for (const char* url : urls)
            EXPECT_TRUE(cache.has(url)) << url;
    }
    EXPECT_EQ(calls(), "");
}

// The network's time (76) sets the cache's clock: a time two minutes back empties the cache
// of its removable entries, one a minute ahead keeps the fresh entries.
TEST_F(NetSinks, TheNetworksTimeMovesTheCachesClock) {
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    const uint32_t now = 1700000000; // the network's time before the entry is stored
    bool handled = false;
    deliver(76, now, &handled);
    ASSERT_TRUE(cache.store("http://a.test/kept"));
    deliver(76, now + 60, &handled);
    EXPECT_TRUE(handled);
    EXPECT_LE(CacheClockNow() - (now + 60), 2u); // a slow machine's seconds may pass
    EXPECT_TRUE(cache.has("http://a.test/kept"));
    deliver(76, now - 120, &handled);
    EXPECT_LE(CacheClockNow() - (now - 120), 2u);
    EXPECT_FALSE(cache.has("http://a.test/kept"));
}

TEST_F(NetSinks, PostedStepsCarryTheirData) {
    NqMID* session = NqMidNew(12);
    EXPECT_TRUE(WapSinkPostNagsStep(session));
    EXPECT_TRUE(WapSinkPostStackAbort(session));
    EXPECT_TRUE(WapSinkPostWspError(0x1234, 7));
    EXPECT_TRUE(WapSinkPostCall(call_with, 42, 3));
    NqMidUnref(session); // the events hold it
    drain();
    // The session block is no agent's, and 0x1234 no running action: both are dropped.
    EXPECT_EQ(calls(), "");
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
        ASSERT_TRUE(NqConfigSetString("auth:entry..0.netloc", "a.test"));
        ASSERT_TRUE(NqConfigSetString("auth:enabled", c.value));
        drain();
        EXPECT_EQ(calls(), "");
        EXPECT_EQ(NqConfigGetType("auth:entry..0.netloc"),
                  c.deletes ? kNqConfigUndefined : kNqConfigString);
    }
}

TEST_F(NetSinks, NetworkResetClearsWhatItsBitsName) {
    struct {
        uint16_t bits;
        const char* calls;
    } cases[] = {
        {0x9, ""},  // the cache, credentials and the Retry-After hosts go, cookies stay (below)
        {0x4, ""},  // the cookies go (below)
        {0x20, ""}, // every proxy's stored challenge goes (below)
        {0x2, ""},
    };
    CacheProbe cache;
    ASSERT_TRUE(cache.running());
    NqNetProxyInstance* proxy = recording_proxy_new(3);
    ASSERT_NE(proxy, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        int32_t cleared = recording_proxy_challenges_cleared(proxy);
        ASSERT_TRUE(cache.store("http://page.test/") && cache.store("http://saved.test/", true));
        ASSERT_TRUE(NqConfigSetBinary("cookie:example_com..0.cookie", "x", 1));
        ASSERT_TRUE(NqConfigSetString("auth:entry..0.netloc", "a.test"));
        ASSERT_EQ(RetryAfterRecord("http://busy.test/", "60"), 60);
        NqSysNotifyEvent n(NqSysNotifyEvent::kNetworkReset_ChangeBit, 0);
        n.SetNetworkReset(c.bits);
        NqSysEvents_Broadcast(&n);
        drain();
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(NqConfigGetType("cookie:example_com..0.cookie"),
                  c.bits & 0x4 ? kNqConfigUndefined : kNqConfigData);
        EXPECT_EQ(NqConfigGetType("auth:entry..0.netloc"),
                  c.bits & 0x8 ? kNqConfigUndefined : kNqConfigString);
        EXPECT_EQ(RetryAfterCheck("http://busy.test/"), !(c.bits & 0x1));
        EXPECT_EQ(cache.has("http://page.test/"), !(c.bits & 0x1));
        EXPECT_TRUE(cache.has("http://saved.test/")); // a saved page stays
        EXPECT_EQ(recording_proxy_challenges_cleared(proxy) - cleared, c.bits & 0x20 ? 1 : 0);
        RetryAfterListClear();
    }
    ProxyRelease(proxy);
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

// Event 3004 (bearer 0, the local port) makes the adapter fetch the waiting datagram from the
// device's channel and hand it to the stack bound to that port.
std::vector<std::string> g_datagrams;

void keep_datagram(WapStackInstance*, NqMID* primitive, void*) {
    WapPrimitive* p = WapPrimitiveLock(primitive);
    if (p->code == kWapPrimDatagram && p->buffer) {
        NqMID* h = word_ptr<NqMID>(p->buffer);
        TWNetBuf* b = WNetLock(h);
        g_datagrams.emplace_back(reinterpret_cast<const char*>(WNetData(b)), b->actualDataLen);
        WNetUnlock(h);
    }
    WapPrimitiveFree(primitive);
}

TEST_F(NetSinks, AWaitingDatagramReachesItsStackThroughTheWapSink) {
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    getsockname(peer, reinterpret_cast<sockaddr*>(&a), &n);
    IPv4HostAddress ip{{127, 0, 0, 1}, ntohs(a.sin_port)};
    WdpAddress server{};
    IP2WDP(&ip, &server);
    // The stack's channel on a free port: sending opens it.
    WapStackInstance* si = nullptr;
    uint16_t local = 0;
    for (uint16_t port = uint16_t(20000 + getpid() % 20000); !si && port < 65000; port += 97) {
        si = WapClStackCreate(WdpAdapterFind(0), port, &server, ip.port);
        if (si && WapStackSendDown(si->first, WNetFromBytes(0, "hello", 5)) != kWapSuccess) {
            WapStackFree(si);
            si = nullptr;
        }
        local = port;
    }
    ASSERT_TRUE(si);
    WapStackSetOwner(si, keep_datagram, nullptr);
    char got[16];
    sockaddr_in from{};
    n = sizeof from;
    ASSERT_EQ(recvfrom(peer, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &n), 5);
    ASSERT_EQ(sendto(peer, "answer", 6, 0, reinterpret_cast<sockaddr*>(&from), n), 6);
    g_datagrams.clear();
    WdpAdapterDatagramWaiting(0, 0, local);
    EXPECT_TRUE(g_datagrams.empty()) << "fetched on the framework thread only";
    drain();
    EXPECT_EQ(g_datagrams, std::vector<std::string>{"answer"});
    WapStackFree(si);
    close(peer);
}

} // namespace
