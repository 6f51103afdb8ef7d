// Proxy wrappers: one per proxy instance, the finders' lookups, five listeners at most, and
// state events only while someone listens.
#include <gtest/gtest.h>

#include <vector>

#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_proxy.h"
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

class NetProxy : public NetSuite {};

TEST_F(NetProxy, TwoFindsOfOneProxyAnswerOneWrapperWithTwoReferences) {
    NqNetProxyInstance* w2 = net_services_proxy("w2");
    int32_t base = net_services_proxy_refs(w2);
    NqNetProxy* a = NqNetProxy::GetByType(0, 7);
    NqNetProxy* b = NqNetProxy::GetByName("w2", 7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(net_services_proxy_refs(w2), base + 1); // the second lookup's reference dropped
    EXPECT_EQ(NqNetProxy::WrapperCount(), 1);
    EXPECT_EQ(calls(), "ProxyFindByName w2 7;ProxyFindByName w2 7;");
    b->Release();
    a->Release();
    EXPECT_EQ(NqNetProxy::WrapperCount(), 0);
    EXPECT_EQ(net_services_proxy_refs(w2), base);
    EXPECT_EQ(NqNetProxy::GetByName("none", 0), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetProxy, FindersAskTheRequestLayerWithTheirCriteria) {
    net_services_proxy("9201");
    struct {
        NqNetProxy* (*find)();
        const char* calls;
    } cases[] = {
        {[] { return NqNetProxy::GetForPort(9201, nullptr); }, "ProxyFind 9201 0 - 9201;"},
        {[] { return NqNetProxy::GetForPort(9201, "gw.test"); },
         "ProxyFind 9201 0 socket://gw.test:9201 9201;"},
        {[] { return NqNetProxy::GetForHost("9201", 3, 0, nullptr); }, "ProxyFind 9201 3 - 0;"},
        {[] { return NqNetProxy::GetByTypeAndUrl(4, 1, "http://a/"); },
         "ProxyFind w8002 1 http://a/ 0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        NqNetProxy* p = c.find();
        EXPECT_EQ(calls(), c.calls);
        if (p) p->Release();
    }
    EXPECT_EQ(NqNetProxy::GetByType(5, 0), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(DevAssertLast().expression, "invalid proxy type");
}

TEST_F(NetProxy, ASixthListenerIsRefusedAndStateEventsFollowTheListeners) {
    NqNetProxyInstance* inst = net_services_proxy("w4");
    NqNetProxy* p = NqNetProxy::GetByType(1, 0);
    ASSERT_NE(p, nullptr);
    StateSink sinks[6];
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(p->addListener(sinks[i].getSinkID()));
    EXPECT_FALSE(p->addListener(sinks[5].getSinkID()));
    net_services_set_proxy_state(inst, 2);
    net_services_set_proxy_state(inst, 2); // no change: no event
    drain();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(sinks[i].states, std::vector<int32_t>{2});
    EXPECT_EQ(sinks[0].proxy, p);
    EXPECT_TRUE(sinks[5].states.empty());
    for (int i = 0; i < 5; i++)
        p->removeListener(sinks[i].getSinkID());
    net_services_set_proxy_state(inst, 3); // nobody listens
    drain();
    EXPECT_EQ(sinks[0].states, std::vector<int32_t>{2});
    EXPECT_TRUE(p->addListener(sinks[0].getSinkID()));
    net_services_set_proxy_state(inst, 4);
    drain();
    EXPECT_EQ(sinks[0].states, (std::vector<int32_t>{2, 4}));
    p->removeListener(sinks[0].getSinkID());
    p->Release();
    net_services_set_proxy_state(inst, 0);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
