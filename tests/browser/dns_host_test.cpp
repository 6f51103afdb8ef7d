// The engine's name queries over a scripted device resolver: addresses at once, pending answers,
// busy refusals and the restart of waiting queries, cancellation in each state, and names
// answered from the configuration store with and without a delay.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/net/nq_dns.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/event_fixture.h"

namespace {

struct Script {
    uint8_t status;
    std::vector<uint32_t> addresses; // status 3
    int32_t handle;                  // status 2
};
std::map<std::string, std::vector<Script>> g_script; // per name, one entry per call
std::vector<std::string> g_asked;                    // names, in order
std::vector<int32_t> g_cancelled;                    // handles

struct Done {
    DnsQuery* query;
    bool success;
    std::vector<uint32_t> addresses;
};
std::vector<Done> g_done;

void record(DnsQuery* query, bool success) {
    g_done.push_back({query, success, {query->fAddrs, query->fAddrs + query->fNumAddrs}});
}

void start(DnsQuery* q, const char* name, uint8_t room) {
    *q = DnsQuery{};
    q->fHostname = name;
    q->fCallback = record;
    q->fNumAddrs = room;
    DnsQueryStart(q);
}

uint32_t g_now;
uint32_t test_clock() {
    return g_now;
}

class DnsSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqTimer_SetClock(test_clock);
        g_now = 5000;
        g_script.clear();
        g_asked.clear();
        g_cancelled.clear();
        g_done.clear();
        NqConfigAdminStart();
        NetTimerInit();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        EXPECT_EQ(DnsPendingCount(), 0);
        drain();
        NqTimer_SetClock(nullptr);
        NetTimerStop();
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    uint32_t asserts() const { return DevAssertCount() - asserts_; }
    uint32_t asserts_ = 0;
};

TEST(InetAddrParse, DottedQuadsOnly) {
    struct {
        const char* text;
        int32_t ok;
        uint32_t address;
    } cases[] = {{"10.0.0.1", 1, 0x0A000001},
                 {"255.255.255.255", 1, 0xFFFFFFFF},
                 {"001.2.3.4", 1, 0x01020304},
                 {"256.1.1.1", 0, 0},
                 {"1.2.3", 0, 0},
                 {"1.2.3.4.5", 0, 0},
                 {"1..2.3", 0, 0},
                 {"1234.1.1.1", 0, 0},
                 {"1.2.3.4 ", 0, 0},
                 {"", 0, 0},
                 {".1.2.3", 0, 0},
                 {"a.b.c.d", 0, 0}};
    for (auto& c : cases) {
        uint32_t got = 0x5A5A5A5A;
        EXPECT_EQ(InetAddrParse(c.text, &got), c.ok) << c.text;
        EXPECT_EQ(got, c.ok ? c.address : 0x5A5A5A5Au) << c.text;
    }
    EXPECT_EQ(InetAddrParse(nullptr, nullptr), 0);
}

TEST_F(DnsSuite, ResolverAnswersAtOnceOrFails) {
    g_script["two.example"] = {{3, {0x0A000001, 0x0A000002, 0x0A000003}, 0}};
    g_script["gone.example"] = {{0, {}, 0}};
    g_script["odd.example"] = {{9, {}, 0}};
    DnsQuery literal, two, gone, odd;
    start(&literal, "10.20.30.40", 4);
    start(&two, "two.example", 2);
    start(&gone, "gone.example", 4);
    EXPECT_EQ(asserts(), 0u);
    start(&odd, "odd.example", 4);
    EXPECT_EQ(asserts(), 1u); // an answer the resolver never gives
    EXPECT_EQ(g_asked, (std::vector<std::string>{"two.example", "gone.example", "odd.example"}));
    ASSERT_EQ(g_done.size(), 4u);
    EXPECT_TRUE(g_done[0].query == &literal && g_done[0].success);
    EXPECT_EQ(g_done[0].addresses, (std::vector<uint32_t>{0x0A141E28}));
    EXPECT_TRUE(g_done[1].query == &two && g_done[1].success);
    EXPECT_EQ(g_done[1].addresses, (std::vector<uint32_t>{0x0A000001, 0x0A000002}));
    EXPECT_TRUE(g_done[2].query == &gone && !g_done[2].success && gone.fNumAddrs == 0);
    EXPECT_TRUE(g_done[3].query == &odd && !g_done[3].success);
    EXPECT_EQ(literal.fProgress, 1);
}

TEST_F(DnsSuite, PendingAnswersAreMatchedByHandle) {
    g_script["a.example"] = {{2, {}, 41}};
    g_script["b.example"] = {{2, {}, 42}};
    DnsQuery a, b;
    start(&a, "a.example", 2);
    start(&b, "b.example", 4);
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(a.fState, 1);
    EXPECT_EQ(a.fHandle, 41u);
    const uint32_t three[] = {0x0A000007, 0x0A000008, 0x0A000009};
    DnsResult(99, three, 3); // nobody's: dropped after the assertion
    EXPECT_EQ(asserts(), 1u);
    EXPECT_TRUE(g_done.empty());
    DnsResult(42, three, 3);
    DnsResult(41, three, 3); // cut to the room of 2
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_TRUE(g_done[0].query == &b && g_done[0].success);
    EXPECT_EQ(g_done[0].addresses, (std::vector<uint32_t>(three, three + 3)));
    EXPECT_TRUE(g_done[1].query == &a && g_done[1].success);
    EXPECT_EQ(g_done[1].addresses, (std::vector<uint32_t>(three, three + 2)));
    // An answer without addresses fails the query; a repeated answer finds nobody.
    g_script["c.example"] = {{2, {}, 43}};
    DnsQuery c;
    start(&c, "c.example", 4);
    DnsResult(43, nullptr, 0);
    DnsResult(43, three, 1);
    ASSERT_EQ(g_done.size(), 3u);
    EXPECT_TRUE(g_done[2].query == &c && !g_done[2].success && c.fNumAddrs == 0);
    EXPECT_EQ(asserts(), 2u);
}

TEST_F(DnsSuite, BusyQueriesWaitForAnotherToComplete) {
    g_script["first.example"] = {{2, {}, 7}};
    g_script["busy.example"] = {{1, {}, 0}, {3, {0x0A0000B0}, 0}};
    g_script["later.example"] = {{3, {0x0A0000C0}, 0}};
    DnsQuery first, busy, later;
    start(&first, "first.example", 4);
    start(&busy, "busy.example", 4);
    EXPECT_EQ(busy.fState, 0);
    start(&later, "later.example", 4); // resolved at once, though one waits
    // Completing "later" started the waiting one again, which was busy no more and completed
    // (its callback first: the next query starts before the completed one's callback).
    EXPECT_EQ(g_asked, (std::vector<std::string>{"first.example", "busy.example", "later.example",
                                                 "busy.example"}));
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_TRUE(g_done[0].query == &busy && g_done[0].success);
    EXPECT_EQ(g_done[0].addresses, (std::vector<uint32_t>{0x0A0000B0}));
    EXPECT_TRUE(g_done[1].query == &later && g_done[1].success);
    EXPECT_EQ(g_done[1].addresses, (std::vector<uint32_t>{0x0A0000C0}));
    const uint32_t one = 0x0A0000A0;
    DnsResult(7, &one, 1);
    ASSERT_EQ(g_done.size(), 3u);
    EXPECT_EQ(g_done[2].query, &first);
    // A lone busy query has nobody to restart it: it fails rather than wait for ever.
    g_script["alone.example"] = {{1, {}, 0}};
    DnsQuery alone;
    start(&alone, "alone.example", 4);
    ASSERT_EQ(g_done.size(), 4u);
    EXPECT_TRUE(g_done[3].query == &alone && !g_done[3].success);
}

TEST_F(DnsSuite, CancelledQueriesCallNobody) {
    g_script["working.example"] = {{2, {}, 11}};
    g_script["waiting.example"] = {{1, {}, 0}};
    DnsQuery working, waiting;
    start(&working, "working.example", 4);
    start(&waiting, "waiting.example", 4);
    DnsQueryCancel(&waiting); // state 0: only removed
    EXPECT_TRUE(g_cancelled.empty());
    EXPECT_EQ(waiting.fProgress, 0);
    DnsQueryCancel(&working); // state 1: the resolver is told
    EXPECT_EQ(g_cancelled, (std::vector<int32_t>{11}));
    DnsQueryCancel(&working); // no longer listed
    EXPECT_EQ(g_cancelled.size(), 1u);
    const uint32_t one = 0x0A000001;
    DnsResult(11, &one, 1); // a late answer finds nobody
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(g_asked.size(), 2u); // the cancelled waiting query was not restarted
}

TEST_F(DnsSuite, TestNamesFromTheConfigurationStore) {
    struct {
        const char* name;
        const char* list; // nil: no key
        uint8_t room;
        bool success;
        std::vector<uint32_t> want;
    } cases[] = {
        {"three.mmc.handset.test", "10.0.0.1, 10.0.0.2 ,10.0.0.3", 1, true, {0x0A000001}},
        {"three.mmc.handset.test",
         "10.0.0.1, 10.0.0.2 ,10.0.0.3",
         4,
         true,
         {0x0A000001, 0x0A000002, 0x0A000003}},
        {"skip.mmc.handset.test", " 300.1.1.1, 1.2.3 ,10.0.0.9", 4, true, {0x0A000009}},
        {"stop.mmc.handset.test", "10.0.0.1; 10.0.0.2", 4, true, {0x0A000001}},
        {"none.mmc.handset.test", "x10.0.0.1", 4, false, {}},
        {"empty.mmc.handset.test", "", 4, false, {}},
        {"absent.mmc.handset.test", nullptr, 4, false, {}},
        {"a.mmc.handset.test", "10.0.0.1", 4, false, {}}, // 18 characters: the resolver's
    };
    g_script["a.mmc.handset.test"] = {{0, {}, 0}};
    for (auto& c : cases) {
        std::string label(c.name, std::string(c.name).find('.'));
        NqConfigAdminStart(); // afresh
        if (c.list) NqConfigSetString(("net:dns." + label + ".address").c_str(), c.list);
        g_done.clear();
        DnsQuery q;
        start(&q, c.name, c.room);
        ASSERT_EQ(g_done.size(), 1u) << c.name;
        EXPECT_EQ(g_done[0].success, c.success) << c.name;
        EXPECT_EQ(g_done[0].addresses, c.want) << c.name;
    }
    EXPECT_EQ(g_asked, (std::vector<std::string>{"a.mmc.handset.test"}));
}

TEST_F(DnsSuite, ConfiguredDelaysRunOnTheNetworkTimer) {
    NqConfigSetString("net:dns.slow.address", "10.1.1.1");
    NqConfigSetString("net:dns.slow.delay", "250");
    NqConfigSetString("net:dns.slowfail.delay", "100");
    NqConfigSetString("net:dns.dropped.address", "10.1.1.2");
    NqConfigSetString("net:dns.dropped.delay", "50");
    DnsQuery slow, fail, dropped;
    start(&slow, "slow.mmc.handset.test", 2);
    start(&fail, "slowfail.mmc.handset.test", 2);
    start(&dropped, "dropped.mmc.handset.test", 2);
    EXPECT_EQ(slow.fState, 2);
    EXPECT_EQ(NqTimer_Count(), 3);
    DnsQueryCancel(&dropped);
    EXPECT_EQ(NqTimer_Count(), 2);
    g_now += 249;
    NqTimer_FireDue();
    drain();
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_TRUE(g_done[0].query == &fail && !g_done[0].success);
    g_now += 1;
    NqTimer_FireDue();
    drain();
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_TRUE(g_done[1].query == &slow && g_done[1].success);
    EXPECT_EQ(g_done[1].addresses, (std::vector<uint32_t>{0x0A010101}));
    EXPECT_TRUE(g_asked.empty());
    // A resolver answer carrying a timer's number does not complete a delayed query.
    start(&slow, "slow.mmc.handset.test", 2);
    const uint32_t other = 0x0B000001;
    DnsResult(slow.fHandle, &other, 1);
    EXPECT_EQ(g_done.size(), 2u);
    EXPECT_EQ(asserts(), 1u);
    DnsQueryCancel(&slow);
}

} // namespace

// The scripted device resolver.
uint8_t DevDnsGetAddressesByName(const char* name, int32_t, int32_t* id, uint32_t* addresses,
                                 uint8_t* count) {
    g_asked.push_back(name);
    auto& steps = g_script[name];
    if (steps.empty()) return 0;
    Script s = steps.front();
    steps.erase(steps.begin());
    if (s.status == 2) *id = s.handle;
    if (s.status == 3) {
        uint8_t n = 0;
        for (uint32_t a : s.addresses)
            if (n < *count) addresses[n++] = a;
        *count = n;
    }
    return s.status;
}

void DevDnsCancelResolve(int32_t id) {
    g_cancelled.push_back(id);
}
