// Event sinks: ids by context, lookup limited to the current context, the delegate, listeners
// in their order with dead ones dropped, properties and owned objects.
#include <gtest/gtest.h>

#include "browser/framework/core/nq_refcnt.h"
#include "tests/browser/event_fixture.h"

namespace {

class Counted : public NqRefCnt {};

class Delegate : public NqEventDelegate {
  public:
    bool HandleDelegateEvent(NqEventSink*, NqEvent* e) override {
        seen++;
        return e->getFast32() == 1;
    }
    int seen = 0;
};

TEST_F(EventSuite, SinkIdsCarryTheirContext) {
    NqEventQ* q = new NqEventQ(3);
    NqSetCurrAppCtx(3);
    LogSink* s = new LogSink;
    EXPECT_EQ(s->getSinkID(), (3u << 27) + 1); // the first sink after the start
    EXPECT_EQ(NqEventSink::AppCtxOf(s), 3);
    EXPECT_EQ(NqEventSink::Lookup(s->getSinkID()), s);
    LogSink* t = new LogSink;
    EXPECT_EQ(t->getSinkID(), (3u << 27) + 2);
    NqSetCurrAppCtx(0);
    LogSink* z = new LogSink;
    EXPECT_EQ(z->getSinkID(), 3u);
    // Another context's id: refused by the plain lookup, found by the forced one.
    EXPECT_EQ(NqEventSink::Lookup(s->getSinkID()), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(NqEventSink::LookupAnyContext(s->getSinkID()), s);
    EXPECT_EQ(NqEventSink::Lookup(z->getSinkID()), z);
    EXPECT_EQ(NqEventSink::Lookup(0), nullptr);
    z->Release();
    EXPECT_EQ(NqEventSink::Lookup(3), nullptr);
    NqSetCurrAppCtx(3);
    // Posts to context 3 wait in its own queue, dispatched from there.
    NqEvent::Post(numbered(kCmd_NqEvent, s->getSinkID(), 1));
    NqEvent::Post(numbered(kCmd_NqEvent, t->getSinkID(), 2));
    NqSetCurrAppCtx(0);
    EXPECT_EQ(NqEvent_DispatchOne(), 0);
    EXPECT_EQ(NqEvent_DispatchFrom(q), 1);
    EXPECT_EQ(NqEvent_DispatchFrom(q), 1);
    EXPECT_EQ(NqGetCurrAppCtx(), 3);
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(deliveries()[0].sink, s->getSinkID());
    EXPECT_EQ(deliveries()[1].sink, t->getSinkID());
    s->Release();
    t->Release();
    NqSetCurrAppCtx(0);
    delete q;
    EXPECT_EQ(new_asserts(), 0u);
}

// A lookup answers only sinks on the list: the one found last answers again until it goes,
// and a sink made after it (its block possibly reused) answers only to its own id.
TEST_F(EventSuite, LookupFindsOnlyLiveSinks) {
    NqEventQ* q = new NqEventQ(2);
    NqSetCurrAppCtx(2);
    LogSink* a = new LogSink;
    LogSink* b = new LogSink;
    uint32_t ida = a->getSinkID(), idb = b->getSinkID();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(NqEventSink::Lookup(ida), a);
        EXPECT_EQ(NqEventSink::Lookup(idb), b);
    }
    EXPECT_EQ(NqEventSink::Lookup(ida), a);
    a->Release(); // the sink found last
    EXPECT_EQ(NqEventSink::Lookup(ida), nullptr);
    LogSink* c = new LogSink;
    EXPECT_EQ(NqEventSink::Lookup(ida), nullptr);
    EXPECT_EQ(NqEventSink::Lookup(c->getSinkID()), c);
    EXPECT_EQ(NqEventSink::Lookup(idb), b);
    b->Release();
    c->Release();
    EXPECT_EQ(NqEventSink::Lookup(idb), nullptr);
    NqSetCurrAppCtx(0);
    delete q;
    EXPECT_EQ(new_asserts(), 0u);
}

// Lookups that go round more sinks than are remembered as found still answer each its own;
// a sink that goes answers to no lookup, whether it was found just before or long ago, and the
// others and a sink made after it (its block possibly reused) answer as before.
TEST_F(EventSuite, LookupsOverManySinksAnswerEachItsOwnUntilItGoes) {
    NqEventQ* q = new NqEventQ(4);
    NqSetCurrAppCtx(4);
    constexpr int kSinks = 8;
    LogSink* sinks[kSinks];
    uint32_t ids[kSinks];
    for (int i = 0; i < kSinks; i++) {
        sinks[i] = new LogSink;
        ids[i] = sinks[i]->getSinkID();
    }
    for (int round = 0; round < 3; round++)
        for (int i : {0, 7, 1, 6, 2, 5, 0, 7, 3, 4})
            EXPECT_EQ(NqEventSink::Lookup(ids[i]), sinks[i]) << round << " " << i;
    // 3 and 4 were found last, 0 and 7 a little before, 1 long before.
    for (int gone : {4, 0, 1}) {
        sinks[gone]->Release();
        sinks[gone] = nullptr;
    }
    LogSink* later = new LogSink;
    for (int i = 0; i < kSinks; i++)
        EXPECT_EQ(NqEventSink::Lookup(ids[i]), sinks[i]) << i;
    EXPECT_EQ(NqEventSink::Lookup(later->getSinkID()), later);
    for (int i = kSinks - 1; i >= 0; i--)
        EXPECT_EQ(NqEventSink::Lookup(ids[i]), sinks[i]) << i;
    later->Release();
    EXPECT_EQ(NqEventSink::Lookup(ids[3]), sinks[3]);
    for (LogSink* s : sinks)
        if (s) s->Release();
    for (uint32_t id : ids)
        EXPECT_EQ(NqEventSink::Lookup(id), nullptr);
    NqSetCurrAppCtx(0);
    delete q;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(EventSuite, DelegateSeesEventsFirst) {
    LogSink* s = new LogSink(false);
    Delegate* d = new Delegate;
    NqEventSink::SetDelegate(s, d);
    EXPECT_EQ(d->RefCount(), 2);
    EXPECT_EQ(NqEventSink::GetDelegate(s), d);
    NqEvent used(kCmd_NqEvent, s->getSinkID());
    used.setFast32(1);
    NqEvent passed(kCmd_NqEvent, s->getSinkID());
    EXPECT_EQ(NqEventSink::Dispatch(s, &used), 0);
    EXPECT_TRUE(deliveries().empty());
    EXPECT_EQ(NqEventSink::Dispatch(s, &passed), 1); // the delegate declined, the sink too
    EXPECT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(d->seen, 2);
    NqEventSink::SetDelegate(s, nullptr);
    EXPECT_EQ(d->RefCount(), 1);
    NqEventSink::SetDelegate(s, d);
    s->Release(); // releases its delegate
    EXPECT_EQ(d->RefCount(), 1);
    d->Release();
}

TEST_F(EventSuite, ListenersKeepTheirOrderAndChangesAreTold) {
    LogSink* s = new LogSink;
    LogSink* a = new LogSink;
    LogSink* b = new LogSink;
    LogSink* c = new LogSink;
    NqEventSink::AddListener(s, a);
    NqEventSink::AddListener(s, a); // once only
    EXPECT_EQ(NqEventSink::ListenerCount(s), 1);
    NqEventSink::AddListener(s, b);
    NqEventSink::AddListener(s, b);
    EXPECT_EQ(NqEventSink::ListenerCount(s), 2);
    EXPECT_EQ(s->changes, (std::vector<int64_t>{a->getSinkID(), b->getSinkID()}));
    // The list reads B, A: copies are posted last first, so A gets its copy first.
    NqEvent e(kNotify_NqEvent, 0);
    e.setFast32(42);
    NqEventSink::PostToListeners(s, &e);
    EXPECT_EQ(gMsgCount, 2);
    drain();
    ASSERT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(deliveries()[0].sink, a->getSinkID());
    EXPECT_EQ(deliveries()[1].sink, b->getSinkID());
    EXPECT_EQ(deliveries()[0].fast32, 42u);
    deliveries().clear();
    // Send: the same order, synchronously.
    NqEventSink::AddListener(s, c);
    NqEventSink::SendToListeners(s, &e);
    ASSERT_EQ(deliveries().size(), 3u);
    EXPECT_EQ(deliveries()[0].sink, c->getSinkID());
    EXPECT_EQ(deliveries()[1].sink, a->getSinkID());
    EXPECT_EQ(deliveries()[2].sink, b->getSinkID());
    EXPECT_EQ(gMsgCount, 0);
    // Removing: the list shrinks, the last removal drops it.
    EXPECT_TRUE(NqEventSink::RemoveListener(s, a));
    EXPECT_FALSE(NqEventSink::RemoveListener(s, a));
    EXPECT_TRUE(NqEventSink::RemoveListener(s, b));
    EXPECT_TRUE(NqEventSink::RemoveListener(s, c));
    EXPECT_EQ(NqEventSink::ListenerCount(s), 0);
    EXPECT_EQ(s->changes.back(), -int64_t(c->getSinkID()));
    // A single listener removed leaves nothing either.
    NqEventSink::AddListenerID(s, 77);
    EXPECT_TRUE(NqEventSink::RemoveListenerID(s, 77));
    EXPECT_EQ(NqEventSink::ListenerCount(s), 0);
    NqEventSink::AddListenerID(s, 0); // ignored
    EXPECT_EQ(NqEventSink::ListenerCount(s), 0);
    EXPECT_EQ(new_asserts(), 0u);
    for (LogSink* x : {s, a, b, c})
        x->Release();
}

TEST_F(EventSuite, SendToListenersDropsDeadAndForeignListeners) {
    LogSink* s = new LogSink;
    LogSink* first = new LogSink;
    LogSink* second = new LogSink;
    NqEventSink::AddListener(s, first);
    NqEventSink::AddListener(s, second); // list: second, first
    NqEventSink::AddListenerID(s, 5u << 27 | 9); // another context: list second, first, 5:9
    second->Release();
    NqEvent e(kNotify_NqEvent, 0);
    NqEventSink::SendToListeners(s, &e);
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].sink, first->getSinkID());
    EXPECT_EQ(NqEventSink::ListenerCount(s), 1);
    EXPECT_EQ(new_asserts(), 1u); // the foreign one
    // A single listener that died is cleared by the next send.
    LogSink* only = new LogSink;
    LogSink* t = new LogSink;
    NqEventSink::AddListener(t, only);
    only->Release();
    NqEventSink::SendToListeners(t, &e);
    EXPECT_EQ(NqEventSink::ListenerCount(t), 0);
    // Posts to a dead listener are reported 2 when dispatched.
    NqEvent::SetPostResultProc(&e, record_result);
    e.setFast32(8);
    NqEventSink::PostToListeners(s, &e);
    first->Release();
    drain();
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{8, 2}}));
    s->Release();
    t->Release();
}

TEST_F(EventSuite, PropertiesAndOwnedObjects) {
    LogSink* s = new LogSink;
    int32_t v = 0;
    EXPECT_FALSE(s->GetProperty("width", &v));
    s->SetProperty("width", 120);
    s->SetProperty("height", 80);
    s->SetProperty("width", 121);
    EXPECT_TRUE(s->GetProperty("width", &v) && v == 121);
    EXPECT_TRUE(s->HasProperty("height", 80));
    EXPECT_FALSE(s->HasProperty("height", 81));
    EXPECT_TRUE(s->RemoveProperty("width"));
    EXPECT_FALSE(s->RemoveProperty("width"));
    EXPECT_TRUE(s->RemoveProperty("height")); // the dictionary goes with the last one
    EXPECT_FALSE(s->GetProperty("height", &v));
    s->SetProperty("kept", 1); // freed with the sink

    Counted* a = new Counted;
    Counted* b = new Counted;
    EXPECT_TRUE(s->AddOwned(a));
    EXPECT_FALSE(s->AddOwned(a));
    EXPECT_FALSE(s->AddOwned(nullptr));
    EXPECT_FALSE(s->AddOwned(s));
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_TRUE(s->AddOwned(b));
    EXPECT_TRUE(s->IsOwned(b));
    EXPECT_TRUE(s->RemoveOwned(b, false));
    EXPECT_FALSE(s->IsOwned(b));
    EXPECT_EQ(b->RefCount(), 2); // not released: the caller takes it
    b->Release();
    EXPECT_TRUE(s->RemoveOwned(a, true));
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_FALSE(s->RemoveOwned(a, true));
    s->AddOwned(a);
    s->AddOwned(b);
    s->Release(); // releases both
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
