// Proxy wrappers: one per proxy instance, the finders' criteria given to the request layer's
// selection, five listeners at most, and state events only while someone listens. Nothing is
// configured: the selection answers its shell groups, one per set of criteria.
#include <gtest/gtest.h>

#include <vector>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/framework/net/nq_net_proxy.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/net/nq_network_event.h"
#include "tests/browser/net/net_layer_fixture.h"

namespace {

// Each proxy event: the state it carries and the wrapper.
class StateSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        const NqNetworkEvent* n = NqNetworkEvent::Checked(e);
        if (!n || n->getNetType() != NqNetworkEvent::kNetTypeProxy) return false;
        states.push_back(n->getStatus());
        proxy = n->getProxy();
        return true;
    }
    std::vector<int32_t> states;
    NqRefCnt* proxy = nullptr;
};

class NetProxy : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        NetTimerInit(); // a released proxy waits on the network timer
        ProxyModuleStart();
    }
    void TearDown() override {
        ProxyModuleStop();
        NetTimerStop();
        NetSuite::TearDown();
    }
};

TEST_F(NetProxy, TwoFindsOfOneProxyAnswerOneWrapperWithTwoReferences) {
    NqNetProxy* a = NqNetProxy::GetByType(0, "p7");
    NqNetProxy* b = NqNetProxy::GetByName("w2", "p7");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    NqNetProxyInstance* w2 = a->instance();
    EXPECT_EQ(ProxyGetRefCount(w2), 1); // the second lookup's reference dropped
    EXPECT_EQ(NqNetProxy::WrapperCount(), 1);
    NqNetProxy* other = NqNetProxy::GetByName("w2", "p8"); // another provider, another proxy
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(NqNetProxy::WrapperCount(), 2);
    other->Release();
    b->Release();
    EXPECT_EQ(ProxyGetRefCount(w2), 1);
    EXPECT_EQ(w2->fDestroyTimer, 0u);
    a->Release(); // the wrapper's reference was the last: the proxy waits to be destroyed
    EXPECT_EQ(NqNetProxy::WrapperCount(), 0);
    EXPECT_NE(w2->fDestroyTimer, 0u);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// The module's start forgets the wrappers of an earlier run: a find makes a new wrapper, and the
// forgotten one's release leaves the new one listed.
TEST_F(NetProxy, TheModulesStartForgetsTheWrappersOfAnEarlierRun) {
    NqNetProxy* earlier = NqNetProxy::GetByType(0, "p7");
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(NqNetProxy::WrapperCount(), 1);
    NqNetProxy::ModuleStart();
    EXPECT_EQ(NqNetProxy::WrapperCount(), 0);
    NqNetProxy* now = NqNetProxy::GetByType(0, "p7");
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, earlier);
    EXPECT_EQ(now->instance(), earlier->instance());
    EXPECT_EQ(NqNetProxy::WrapperCount(), 1);
    earlier->Release();
    EXPECT_EQ(NqNetProxy::WrapperCount(), 1);
    EXPECT_EQ(NqNetProxy::GetByName("w2", "p7"), now);
    now->Release();
    now->Release();
    EXPECT_EQ(NqNetProxy::WrapperCount(), 0);
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

// Each finder answers the proxy that the selection gives for the finder's criteria.
TEST_F(NetProxy, FindersAskTheRequestLayerWithTheirCriteria) {
    struct {
        const char* what;
        NqNetProxy* (*find)();
        NqNetProxyInstance* (*direct)();
    } cases[] = {
        {"port", [] { return NqNetProxy::GetForPort(9201, nullptr); },
         [] {
             return ProxyFind(kApp_ProxyCriteria, "9201", nullptr, kPort_ProxyCriteria, 9201,
                              kEnd_ProxyCriteria);
         }},
        {"port and host", [] { return NqNetProxy::GetForPort(9201, "gw.test"); },
         [] {
             return ProxyFind(kApp_ProxyCriteria, "9201", nullptr, kUrl_ProxyCriteria,
                              "socket://gw.test:9201", kPort_ProxyCriteria, 9201,
                              kEnd_ProxyCriteria);
         }},
        {"id and provider", [] { return NqNetProxy::GetForHost("9201", "p3", 0, nullptr); },
         [] { return ProxyFind(kApp_ProxyCriteria, "9201", "p3", kEnd_ProxyCriteria); }},
        {"type and URL", [] { return NqNetProxy::GetByTypeAndUrl(4, "p1", "http://a/"); },
         [] {
             return ProxyFind(kApp_ProxyCriteria, "w8002", "p1", kUrl_ProxyCriteria,
                              "http://a/", kEnd_ProxyCriteria);
         }},
        {"URL", [] { return NqNetProxy::GetForUrl("http://a/"); },
         [] { return ProxyFindByUrl("http://a/"); }},
    };
    std::vector<NqNetProxyInstance*> seen; // each held till the end: a freed slot is reused
    std::vector<NqNetProxy*> wrappers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NqNetProxy* p = c.find();
        ASSERT_NE(p, nullptr);
        NqNetProxyInstance* direct = c.direct();
        EXPECT_EQ(p->instance(), direct);
        for (NqNetProxyInstance* s : seen)
            EXPECT_NE(s, direct); // each set of criteria its own proxy
        seen.push_back(direct);
        wrappers.push_back(p);
    }
    for (NqNetProxyInstance* s : seen)
        ProxyRelease(s);
    for (NqNetProxy* w : wrappers)
        w->Release();
    EXPECT_EQ(NqNetProxy::WrapperCount(), 0);
    EXPECT_EQ(NqNetProxy::GetByType(5, nullptr), nullptr);
    EXPECT_EQ(new_asserts(), 1u) << DevAssertLast().expression;
    EXPECT_STREQ(DevAssertLast().expression, "invalid proxy type");
}

TEST_F(NetProxy, ASixthListenerIsRefusedAndStateEventsFollowTheListeners) {
    NqNetProxy* p = NqNetProxy::GetByType(1, nullptr);
    ASSERT_NE(p, nullptr);
    NqNetProxyInstance* inst = p->instance();
    StateSink sinks[6];
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(p->addListener(sinks[i].getSinkID()));
    EXPECT_FALSE(p->addListener(sinks[5].getSinkID()));
    ProxyStatusChanged(inst, 2);
    ProxyStatusChanged(inst, 2); // no change: no event
    drain();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(sinks[i].states, std::vector<int32_t>{2});
    EXPECT_EQ(sinks[0].proxy, p);
    EXPECT_TRUE(sinks[5].states.empty());
    for (int i = 0; i < 5; i++)
        p->removeListener(sinks[i].getSinkID());
    EXPECT_EQ(inst->fCallbacks, nullptr); // the wrapper no longer listens to the proxy
    ProxyStatusChanged(inst, 3); // nobody listens
    drain();
    EXPECT_EQ(sinks[0].states, std::vector<int32_t>{2});
    // Listening again, the wrapper learns the proxy's state of now (a group without members
    // activates: 3), then the next change.
    EXPECT_TRUE(p->addListener(sinks[0].getSinkID()));
    ProxyStatusChanged(inst, 4);
    drain();
    EXPECT_EQ(sinks[0].states, (std::vector<int32_t>{2, 3, 4}));
    p->removeListener(sinks[0].getSinkID());
    p->Release();
    EXPECT_EQ(new_asserts(), 0u) << DevAssertLast().expression;
}

} // namespace
