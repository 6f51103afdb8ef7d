// Application contexts and the container list: the 31 contexts handed out lowest first, a
// factory that fails, the close path giving the context back, newest-first searches, the
// dispatch pass and exceptions that escape an application.
#include "tests/browser/apps/apps_fixture.h"

namespace {

class Contexts : public AppsSuite {};

NqApplication* throwing_factory() {
    NqThrow(kNqExceptionType, 1);
}
NqApplication* nil_factory() {
    return nullptr;
}
// An application is made in the new context and then the factory throws; the test gives the
// abandoned application back at its end (it holds the skin and so the system resources).
std::vector<NqApplication*>& half_built() {
    static std::vector<NqApplication*> apps;
    return apps;
}
NqApplication* half_factory() {
    half_built().push_back(new RecApp("half"));
    NqThrow("XYZ", 3);
}

TEST_F(Contexts, ThirtyOneApplicationsTakeEveryContextAndAThirtySecondGetsNone) {
    std::vector<uint32_t> ids;
    for (int i = 1; i <= 31; i++) {
        next_app_name() = "many";
        uint32_t id = NqAppContainer::Create("many", rec_factory);
        ASSERT_NE(id, 0u) << i;
        EXPECT_EQ(NqEventSink::IDToAppCtx(id), i) << "lowest free context first";
        EXPECT_EQ(NqGetCurrAppCtx(), i) << "the new context stays current";
        ids.push_back(id);
    }
    EXPECT_EQ(NqAppCtx_IdMap(), 0xFFFFFFFFu);
    EXPECT_EQ(NqAppContainer::Create("many", rec_factory), 0u);
    EXPECT_EQ(NqAppCtx_IdMap(), 0xFFFFFFFFu);
    EXPECT_EQ(NqGetCurrAppCtx(), 31) << "a refused creation leaves the current context";
    EXPECT_EQ(NqAppContainerList::CountByName("many"), 31);
    NqSetCurrAppCtx(0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Contexts, AFactoryThatFailsGivesEverythingBack) {
    struct Case {
        const char* what;
        NqApplicationFactory factory;
    } cases[] = {{"throws", throwing_factory}, {"nil", nil_factory}, {"half built", half_factory}};
    uint32_t other = create("other"); // context 1 stays taken
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NqSetCurrAppCtx(1);
        EXPECT_EQ(NqAppContainer::Create("bad", c.factory), 0u);
        EXPECT_EQ(NqAppCtx_IdMap(), 3u);
        EXPECT_EQ(NqGetCurrAppCtx(), 0);
        EXPECT_EQ(NqEventQ::Get(2), nullptr) << "the queue went";
        EXPECT_EQ(NqAppCtx_GetApp(2), nullptr);
        EXPECT_EQ(NqAppContainerList::Count(), 1);
    }
    EXPECT_EQ(NqAppContainerList::FindByName("other"), other);
    for (NqApplication* app : half_built())
        app->Release();
    half_built().clear();
    new_asserts(); // the half-built application's sink is reported when its queue goes
}

TEST_F(Contexts, AClosedContextIsTheNextOneHandedOut) {
    uint32_t a = create("a"), b = create("b"), c = create("c");
    EXPECT_EQ(NqAppCtx_IdMap(), 0xFu);
    NqEvent::PostTo(new NqEvent(kACClose_EventType, b), b);
    run();
    EXPECT_EQ(NqAppCtx_IdMap(), 0xBu);
    EXPECT_EQ(NqEventQ::Get(2), nullptr);
    EXPECT_EQ(NqAppContainerList::ACToAppID(b), 0u);
    EXPECT_EQ(NqEventSink::LookupAnyContext(b), nullptr);
    uint32_t d = create("d");
    EXPECT_EQ(NqEventSink::IDToAppCtx(d), 2);
    EXPECT_NE(d, b);
    EXPECT_EQ(NqAppContainerList::Count(), 3);
    (void)a;
    (void)c;
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Contexts, SearchesFindTheNewestOfAName) {
    uint32_t first = create("twin"), other = create("solo"), second = create("twin");
    EXPECT_EQ(NqAppContainerList::FindByName("twin"), second);
    EXPECT_EQ(NqAppContainerList::CountByName("twin"), 2);
    EXPECT_EQ(NqAppContainerList::CountByName("Twin"), 0) << "names compare byte for byte";
    EXPECT_STREQ(NqAppContainerList::ACToAppName(other), "solo");
    EXPECT_EQ(NqAppContainerList::FindByName("none"), 0u);
    uint32_t app = NqAppContainerList::ACToAppID(first);
    ASSERT_NE(app, 0u);
    EXPECT_EQ(NqEventSink::IDToAppCtx(app), NqEventSink::IDToAppCtx(first));
    NqEvent::PostTo(new NqEvent(kACClose_EventType, second), second);
    run();
    EXPECT_EQ(NqAppContainerList::FindByName("twin"), first);
    EXPECT_EQ(NqAppContainerList::CountByName("twin"), 1);
}

// A full list is searched in more than one piece: every place answers its own name, the newer
// of two twins on either side of a piece boundary wins, and a pass reaches the oldest and the
// newest container.
TEST_F(Contexts, SearchesAndPassesReachEveryPlaceOfAFullList) {
    static char names[31][16];
    std::vector<uint32_t> ids;
    for (int i = 0; i < 31; i++) {
        snprintf(names[i], sizeof names[i], "n%02d", i);
        if (i == 5 || i == 20) snprintf(names[i], sizeof names[i], "twin");
        ids.push_back(create(names[i]));
        ASSERT_NE(ids.back(), 0u) << i;
    }
    for (int i = 0; i < 31; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(NqAppContainerList::ACToAppName(ids[i]), names[i]);
        uint32_t app = NqAppContainerList::ACToAppID(ids[i]);
        EXPECT_NE(app, 0u);
        EXPECT_EQ(NqEventSink::IDToAppCtx(app), NqEventSink::IDToAppCtx(ids[i]));
        if (i != 5 && i != 20) {
            EXPECT_EQ(NqAppContainerList::FindByName(names[i]), ids[i]);
        }
    }
    EXPECT_EQ(NqAppContainerList::FindByName("twin"), ids[20]);
    EXPECT_EQ(NqAppContainerList::CountByName("twin"), 2);
    EXPECT_EQ(NqAppContainerList::ACToAppName(ids[30] + 1), nullptr);
    run();
    app_seen().clear();
    for (int i : {0, 15, 16, 30})
        post_custom(ids[i], uint32_t(i));
    EXPECT_EQ(NqAppContainerList::DispatchAll(), 4);
    EXPECT_EQ(app_seen(), (std::vector<std::string>{"n30 30", "n16 16", "n15 15", "n00 0"}));
    NqEvent::PostTo(new NqEvent(kACClose_EventType, ids[20]), ids[20]);
    run();
    EXPECT_EQ(NqAppContainerList::FindByName("twin"), ids[5]);
    EXPECT_EQ(NqAppContainerList::CountByName("twin"), 1);
    NqSetCurrAppCtx(0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Contexts, APassGivesEachContainerOneEventNewestFirst) {
    uint32_t a = create("A"), b = create("B"), c = create("C");
    run(); // what the containers posted themselves while they were built
    EXPECT_EQ(NqAppContainerList::DispatchAll(), 0) << "nothing queued";
    for (uint32_t ac : {a, b, c})
        for (uint32_t v : {1u, 2u})
            post_custom(ac, v);
    EXPECT_EQ(NqAppContainerList::DispatchAll(), 3);
    EXPECT_EQ(app_seen(), (std::vector<std::string>{"C 1", "B 1", "A 1"}));
    for (uint32_t ac : {a, b, c}) {
        NqEventQ* q = NqEventQ::Get(NqEventSink::IDToAppCtx(ac));
        ASSERT_NE(q, nullptr);
        int32_t left = 0;
        q->queue().FindIf(
            [](const NqEvent*, void* n) { return ++*static_cast<int32_t*>(n), false; }, &left);
        EXPECT_EQ(left, 1);
    }
    EXPECT_EQ(NqAppContainerList::DispatchAll(), 3);
    EXPECT_EQ(NqAppContainerList::DispatchAll(), 0);
    EXPECT_EQ(app_seen().size(), 6u);
    EXPECT_EQ(app_seen()[3], "C 2");
}

// A pass delivers whatever waits in a container's queue, one event alone as well, with the
// system queue empty or not; an event that waits only in the system queue is left to it.
TEST_F(Contexts, APassFindsASingleEventWhereverTheOthersWait) {
    uint32_t a = create("A"), b = create("B");
    run();
    ASSERT_EQ(gMsgCount, 0);
    struct Case {
        const char* what;
        bool system;             // an event waits in the system queue
        std::vector<uint32_t> to; // one event for each of these containers
        int32_t delivered;
    };
    const Case cases[] = {
        {"nothing", false, {}, 0},
        {"one for a container", false, {a}, 1},
        {"one for the newer container", false, {b}, 1},
        {"the system queue's only", true, {}, 0},
        {"one for a container beside the system queue's", true, {a}, 1},
        {"one for each container", false, {a, b}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app_seen().clear();
        if (c.system) {
            ASSERT_TRUE(NqEventQ::Post(0, new NqEvent(kCustom_NqEvent, 0)));
        }
        for (uint32_t ac : c.to)
            post_custom(ac, 7);
        EXPECT_EQ(gMsgCount, int32_t(c.to.size()) + (c.system ? 1 : 0));
        EXPECT_EQ(NqAppContainerList::DispatchAll(), c.delivered);
        EXPECT_EQ(app_seen().size(), c.to.size());
        EXPECT_EQ(gMsgCount, c.system ? 1 : 0) << "the system queue's event stays there";
        EXPECT_EQ(NqAppContainerList::DispatchAll(), 0);
        NqEvent_FlushSystemQueue();
        EXPECT_EQ(gMsgCount, 0);
    }
    NqSetCurrAppCtx(0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// A pass run by a delivery (a modal loop) after the list changed walks the list as it is now,
// and the pass that made the delivery goes on over the containers it walked itself.
TEST_F(Contexts, APassInsideADeliveryLeavesTheOuterPassItsOwnContainers) {
    uint32_t a = create("A"), b = create("B"), c = create("C");
    run();
    app_seen().clear();
    static int32_t nested;
    nested = -1;
    custom_hook() = [](uint32_t value) {
        if (value != 77) return;
        int32_t ctx = NqGetCurrAppCtx();
        create("D");
        NqSetCurrAppCtx(ctx);
        nested = NqAppContainerList::DispatchAll();
    };
    post_custom(c, 77);
    for (uint32_t ac : {b, a})
        for (uint32_t v : {1u, 2u})
            post_custom(ac, v);
    int32_t outer = NqAppContainerList::DispatchAll();
    custom_hook() = nullptr;
    // The inner pass: D's own start, B and A; the outer one: C, then B and A again.
    EXPECT_EQ(app_seen(), (std::vector<std::string>{"C 77", "B 1", "A 1", "B 2", "A 2"}));
    EXPECT_EQ(outer, 3);
    EXPECT_GE(nested, 2);
    run();
    EXPECT_NE(NqAppContainerList::FindByName("D"), 0u);
    NqSetCurrAppCtx(0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Contexts, BroadcastPostsACopyToEveryContainerOldestFirst) {
    uint32_t a = create("A"), b = create("B");
    NqEvent probe(kCustom_NqEvent, 0);
    probe.setFast32(9);
    NqAppContainerList::Broadcast(&probe);
    for (uint32_t ac : {a, b}) {
        NqEventQ* q = NqEventQ::Get(NqEventSink::IDToAppCtx(ac));
        struct Seen {
            uint32_t target;
            bool found;
        } seen = {ac, false};
        q->queue().FindIf(
            [](const NqEvent* e, void* u) {
                auto* s = static_cast<Seen*>(u);
                s->found = e->getSinkID() == s->target && e->getFast32() == 9;
                return s->found;
            },
            &seen);
        EXPECT_TRUE(seen.found);
    }
    EXPECT_EQ(probe.getSinkID(), 0u) << "the caller's event is untouched";
    run();
}

// An exception that the application does not accept ends its container at once, with the
// queue and the context: 40 such ends in a row still leave a context for every launch.
TEST_F(Contexts, AnUnacceptedExceptionEndsTheContainerAndGivesItsContextBack) {
    for (int i = 0; i < 40; i++) {
        uint32_t ac = create("fragile");
        ASSERT_NE(ac, 0u) << "launch " << i << ": a context leaked";
        post_custom(ac, kThrowFatal);
        post_custom(ac, 5); // never delivered: the queue goes with the context
        run();
        EXPECT_EQ(NqAppContainerList::Count(), 0) << i;
        EXPECT_EQ(NqAppCtx_IdMap(), 1u) << i;
        EXPECT_EQ(NqEventQ::Get(1), nullptr) << i;
    }
    EXPECT_EQ(app_seen().size(), 40u);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Contexts, AnAcceptedExceptionKeepsTheContainerAndTheOthersRun) {
    uint32_t sturdy = create("sturdy"), other = create("other");
    post_custom(sturdy, kThrowAccepted);
    post_custom(sturdy, 7);
    post_custom(other, 8);
    run();
    EXPECT_EQ(app_seen(), (std::vector<std::string>{
                              "other 8", "sturdy " + std::to_string(kThrowAccepted), "sturdy 7"}));
    EXPECT_EQ(NqAppContainerList::Count(), 2);
    (void)other;
}

} // namespace
