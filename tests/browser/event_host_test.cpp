// The event record: types by name, parameters of every kind with their ownership, copies and
// equality, typed events, posting and sending, the queues and the system process.
#include <gtest/gtest.h>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/devlayer_standin.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "tests/browser/event_fixture.h"

namespace {

class Counted : public NqRefCnt {
  public:
    ~Counted() override { destroyed++; }
    static int destroyed;
};
int Counted::destroyed;

// --- types ------------------------------------------------------------------------------------

TEST_F(EventSuite, BuiltInAndCustomTypesByName) {
    struct {
        const char* name;
        int id;
    } cases[] = {{"app", 0}, {"click", 3}, {"data-source", 7}, {"hook", 9}, {"key", 11},
                 {"key-up", 12}, {"sys-notify", 20}, {"timer", 22}, {"file", 27}};
    for (auto& c : cases) {
        uint16_t id = 999;
        EXPECT_TRUE(NqEvent::LookupType(c.name, &id)) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
        NqString n;
        EXPECT_TRUE(NqEvent::GetTypeName(uint16_t(c.id), &n));
        EXPECT_STREQ(n.text(), c.name);
    }
    NqString n;
    EXPECT_FALSE(NqEvent::GetTypeName(8, &n));   // no type 8
    EXPECT_FALSE(NqEvent::GetTypeName(31, &n));  // private types have no names
    EXPECT_FALSE(NqEvent::GetTypeName(256, &n)); // not registered

    uint16_t id = 0;
    EXPECT_FALSE(NqEvent::RegisterCustomType("key", &id)); // built-in
    EXPECT_TRUE(NqEvent::RegisterCustomType("my-type", &id));
    EXPECT_EQ(id, 256);
    EXPECT_FALSE(NqEvent::RegisterCustomType("my-type", &id)); // twice
    EXPECT_TRUE(NqEvent::RegisterCustomType("other", &id));
    EXPECT_EQ(id, 257);
    uint16_t found = 0;
    EXPECT_TRUE(NqEvent::LookupType("my-type", &found));
    EXPECT_EQ(found, 256);
    EXPECT_TRUE(NqEvent::GetTypeName(257, &n));
    EXPECT_STREQ(n.text(), "other");
    EXPECT_TRUE(NqEvent::UnregisterCustomType("my-type"));
    EXPECT_FALSE(NqEvent::LookupType("my-type", &found));
    EXPECT_FALSE(NqEvent::GetTypeName(256, &n));
    EXPECT_FALSE(NqEvent::LookupType("nothing", &found));

    // Names longer than the table holds are refused, not cut.
    char longName[kNqEventTypeNameMax + 2];
    memset(longName, 'x', sizeof longName - 1);
    longName[sizeof longName - 1] = 0;
    EXPECT_FALSE(NqEvent::RegisterCustomType(longName, &id));
    EXPECT_EQ(new_asserts(), 1u);
    longName[kNqEventTypeNameMax] = 0; // exactly the longest
    EXPECT_TRUE(NqEvent::RegisterCustomType(longName, &id));
    EXPECT_EQ(id, 258);
    EXPECT_FALSE(NqEvent::RegisterCustomType("", &id));
    new_asserts();
}

TEST_F(EventSuite, TypesAreUnknownBeforeTheModuleStarts) {
    NqEvent_Stop();
    uint16_t id;
    EXPECT_FALSE(NqEvent::LookupType("key", &id));
    EXPECT_FALSE(NqEvent::RegisterCustomType("late", &id));
    NqEvent_Start();
    EXPECT_TRUE(NqEvent::LookupType("key", &id));
}

// --- parameters -------------------------------------------------------------------------------

TEST_F(EventSuite, ParametersOfEveryKindAndTheirOwnership) {
    Counted* obj = new Counted;
    NqMID* mid = NqMidNew(16);
    Counted::destroyed = 0;
    {
        NqEvent e(kCustom_NqEvent, 0);
        e.addBool("b", true);
        e.addInt("i", -5);
        e.addScalar("s", 0x18000);
        int32_t arr[3] = {1 << 16, 2 << 16, 3 << 16};
        e.addScalarArray("sa", 3, arr);
        e.addString("str", "hello");
        e.addString("nil", nullptr); // nothing
        e.addRefCnt("ref", obj);
        e.addMid("mid", mid);
        e.addEvent("ev", new NqEvent(kKey_NqEvent, 7));
        NqMetaData* m = new NqMetaData();
        m->addInt("inner", 9);
        e.addMetaData("md", m);
        int marker;
        e.addPtr("ptr", &marker);
        EXPECT_EQ(obj->RefCount(), 2);
        EXPECT_EQ(NqMidGetRefs(mid), 2);

        bool b = false;
        int32_t i = 0, s = 0, count = 0;
        const int32_t* values = nullptr;
        EXPECT_TRUE(e.findBool("b", &b) && b && e.hasBool("b", true) && !e.hasBool("b", false));
        EXPECT_TRUE(e.findInt("i", &i) && i == -5 && e.hasInt("i", -5));
        EXPECT_TRUE(e.findScalar("s", &s) && s == 0x18000);
        EXPECT_TRUE(e.findScalar("sa", &s, &count, &values));
        EXPECT_EQ(count, 3);
        EXPECT_EQ(values[2], 3 << 16);
        EXPECT_STREQ(e.findString("str"), "hello");
        EXPECT_FALSE(e.hasString("nil", nullptr) || e.findString("nil"));
        int32_t len = 0;
        EXPECT_STREQ(e.findStringLen("str", &len), "hello");
        EXPECT_EQ(len, 5);
        NqString ns;
        EXPECT_TRUE(e.findStringAsNqString("str", &ns) && ns.equalsCString("hello"));
        EXPECT_EQ(e.findRefCnt("ref"), obj);
        EXPECT_EQ(e.findMid("mid"), mid);
        ASSERT_NE(e.findEvent("ev"), nullptr);
        EXPECT_EQ(e.findEvent("ev")->getSinkID(), 7u);
        ASSERT_NE(e.findMetaData("md"), nullptr);
        EXPECT_TRUE(e.findMetaData("md")->findInt("inner", &i) && i == 9);
        void* p = nullptr;
        EXPECT_TRUE(e.findPtr("ptr", &p) && p == &marker && e.hasPtr("ptr"));

        // A kind's find does not answer for a pointer of another kind.
        EXPECT_EQ(e.findRefCnt("mid"), nullptr);
        EXPECT_EQ(e.findMid("ref"), nullptr);
        EXPECT_EQ(e.findEvent("md"), nullptr);
        EXPECT_EQ(e.findMetaData("ptr"), nullptr);

        // Iteration names each entry's kind.
        int kinds[9] = {};
        NqEvent::ParamIterator it(e);
        NqEvent::ParamKind k;
        int entries = 0;
        while (it.Next(&k)) {
            kinds[k]++;
            entries++;
        }
        EXPECT_EQ(entries, 10);
        EXPECT_EQ(kinds[NqEvent::kBoolParam], 1);
        EXPECT_EQ(kinds[NqEvent::kEventParam], 1);
        EXPECT_EQ(kinds[NqEvent::kIntParam], 1);
        EXPECT_EQ(kinds[NqEvent::kMetaDataParam], 1);
        EXPECT_EQ(kinds[NqEvent::kMidParam], 1);
        EXPECT_EQ(kinds[NqEvent::kPtrParam], 1);
        EXPECT_EQ(kinds[NqEvent::kRefCntParam], 1);
        EXPECT_EQ(kinds[NqEvent::kScalarParam], 2);
        EXPECT_EQ(kinds[NqEvent::kStringParam], 1);

        // Copies hold references of their own; parameters are deep-copied.
        NqEvent* c = new NqEvent(e);
        EXPECT_EQ(obj->RefCount(), 3);
        EXPECT_EQ(NqMidGetRefs(mid), 3);
        EXPECT_NE(c->findEvent("ev"), e.findEvent("ev"));
        EXPECT_TRUE(c->findEvent("ev")->Equals(*e.findEvent("ev")));
        EXPECT_NE(c->findMetaData("md"), e.findMetaData("md"));
        delete c;
        EXPECT_EQ(obj->RefCount(), 2);
        EXPECT_EQ(NqMidGetRefs(mid), 2);

        // Detaching hands the value and its reference over; the event no longer releases it.
        NqRefCnt* r = e.detachRefCnt("ref");
        EXPECT_EQ(r, obj);
        EXPECT_EQ(obj->RefCount(), 2);
        EXPECT_EQ(e.findRefCnt("ref"), nullptr);
        r->Release();
        NqMID* dm = e.detachMid("mid");
        EXPECT_EQ(dm, mid);
        NqMidUnref(dm);
        NqEvent* de = e.detachEvent("ev");
        ASSERT_NE(de, nullptr);
        delete de;
        delete e.detachMetaData("md");
        EXPECT_EQ(e.detachPtr("ptr"), &marker);

        // Replacing and removing.
        e.addInt("i", 6);
        EXPECT_TRUE(e.hasInt("i", 6));
        e.addRefCnt("ref", obj);
        EXPECT_EQ(obj->RefCount(), 2);
        e.addRefCnt("ref", obj); // replaces: the old entry's reference goes
        EXPECT_EQ(obj->RefCount(), 2);
        EXPECT_TRUE(e.removeParam("ref", NqEvent::kRefCntParam));
        EXPECT_EQ(obj->RefCount(), 1);
        EXPECT_TRUE(e.removeParam("i", NqEvent::kIntParam));
        EXPECT_FALSE(e.removeParam("i", NqEvent::kIntParam));
        EXPECT_FALSE(e.hasInt("i", 6));
        e.addRefCnt("nil", nullptr); // refused
        e.addEvent("nil", nullptr);
        EXPECT_EQ(new_asserts(), 2u);
    }
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    obj->Release();
    EXPECT_EQ(Counted::destroyed, 1);
    NqMidUnref(mid);
}

TEST_F(EventSuite, CopyAndEquality) {
    NqEvent a(kCmd_NqEvent, 5);
    a.setFast32(7);
    a.setFast16(2);
    NqEvent b(a);
    EXPECT_TRUE(a.Equals(b));
    b.setFast16(3);
    EXPECT_FALSE(a.Equals(b));
    b.setFast16(2);
    a.addInt("x", 1);
    EXPECT_FALSE(a.Equals(b));
    b.addInt("x", 1);
    EXPECT_TRUE(a.Equals(b));
    b.addInt("x", 2);
    EXPECT_FALSE(a.Equals(b));
    a.removeParam("x", NqEvent::kIntParam);
    b.removeParam("x", NqEvent::kIntParam);
    NqEvent c(kCmd_NqEvent, 5);
    c.setFast32(7);
    c.setFast16(2);
    EXPECT_TRUE(a.Equals(c)); // an emptied list equals none
    EXPECT_FALSE(NqEvent(kCmd_NqEvent, 6).Equals(NqEvent(kCmd_NqEvent, 5)));
    EXPECT_FALSE(NqEvent(kKey_NqEvent, 5).Equals(NqEvent(kCmd_NqEvent, 5)));
}

TEST_F(EventSuite, BusyEventReportsItsDestruction) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
    e->addBool(kNqEventBusyParam, false);
    delete e;
    EXPECT_EQ(new_asserts(), 0u);
    e = new NqEvent(kCustom_NqEvent, 0);
    e->addBool(kNqEventBusyParam, true);
    delete e;
    EXPECT_EQ(new_asserts(), 1u);
}

// --- typed events -----------------------------------------------------------------------------

TEST_F(EventSuite, TypedEventsReadTheirFields) {
    NqAppEvent quit(NqAppEvent::kRequestQuit, 1);
    EXPECT_TRUE(quit.getQuitBit0());
    EXPECT_FALSE(quit.getQuitBit1());
    quit.setQuitBit1(true);
    quit.setQuitBit0(false);
    EXPECT_EQ(quit.getFast32(), 2u);
    NqAppEvent* resumable = NqAppEvent::MakeResumable(&quit);
    ASSERT_NE(resumable, nullptr);
    EXPECT_TRUE(resumable->Equals(quit));
    delete resumable;
    NqAppEvent resume(NqAppEvent::kResume, 1);
    EXPECT_EQ(resume.getFast32(), 0u);
    EXPECT_EQ(NqAppEvent::MakeResumable(&resume), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
    NqAppEvent bad(5, 1);
    EXPECT_EQ(new_asserts(), 1u);

    NqKeyEvent key(53, 9, 1, 0xA5, 300);
    EXPECT_EQ(key.getFast32(), 1u | 0xA5u << 8 | 300u << 16);
    EXPECT_EQ(key.getPressState(), 1);
    EXPECT_EQ(key.getFlags(), 0xA5);
    EXPECT_EQ(key.getRepeatCount(), 300);
    NqKeyUpEvent up(53, 9);
    EXPECT_EQ(NqBaseKeyEvent::Cast(&key), &key);
    EXPECT_EQ(NqBaseKeyEvent::Cast(&up), &up);
    EXPECT_EQ(NqKeyEvent::Cast(&up), nullptr);
    EXPECT_EQ(NqBaseKeyEvent::GetKey(&up), 53);
    EXPECT_EQ(NqBaseKeyEvent::GetKey(&quit), 0);
    EXPECT_EQ(NqKeyEvent::GetRepeatCount(&up), 0);

    NqClickEvent click(NqClickEvent::kDblClick, 10 << 16, 20 << 16, 3);
    int32_t x, y;
    EXPECT_TRUE(NqClickEvent::GetPoint(&click, &x, &y));
    EXPECT_EQ(x, 10 << 16);
    EXPECT_EQ(y, 20 << 16);
    EXPECT_FALSE(NqClickEvent::GetPoint(&key, &x, &y));
    NqClickEvent badClick(4, 0, 0, 3);
    EXPECT_EQ(new_asserts(), 1u);

    NqCameraEvent cam("/photos/a.jpg", 2);
    EXPECT_STREQ(NqCameraEvent::GetFile(&cam), "/photos/a.jpg");
    EXPECT_EQ(NqCameraEvent::GetFile(&key), nullptr);
    NqCmdEvent cmd(77, 4, 1);
    EXPECT_EQ(NqCmdEvent::GetCommand(&cmd), 77u);
    EXPECT_EQ(cmd.getArgument(), 4);
    EXPECT_EQ(NqCmdEvent::GetCommand(&cam), 0u);
    NqUnicodeEvent uni(0x263A, 1);
    EXPECT_EQ(NqUnicodeEvent::GetChar(&uni), 0x263Au);
    NqAppStatusEvent st(12, 1);
    EXPECT_EQ(NqAppStatusEvent::GetStatus(&st), 12u);
    EXPECT_EQ(NqAppStatusEvent::GetStatus(&uni), 0u);
}

// --- posting, sending and the queues ----------------------------------------------------------

TEST_F(EventSuite, PostDispatchesInOrderAndReportsResults) {
    LogSink* s = new LogSink(true);
    LogSink* ignoring = new LogSink(false);
    ASSERT_TRUE(DevLoopCreateSemaphores());
    NqEvent::Post(numbered(kCustom_NqEvent, s->getSinkID(), 1));
    NqEvent::Post(numbered(kCustom_NqEvent, s->getSinkID(), 2));
    NqEvent::Post(numbered(kCustom_NqEvent, ignoring->getSinkID(), 3));
    NqEvent::Post(numbered(kCustom_NqEvent, 0, 4)); // no target
    EXPECT_EQ(gMsgCount, 4);
    // Every post woke the loop; the wakes collapse into one pass.
    EXPECT_EQ(DevHostSemaphoreCount(gDevWakeSem), 1);
    DevLoopExit();
    EXPECT_EQ(drain(), 4);
    EXPECT_EQ(gMsgCount, 0);
    ASSERT_EQ(deliveries().size(), 3u);
    EXPECT_EQ(deliveries()[0].fast32, 1u);
    EXPECT_EQ(deliveries()[1].fast32, 2u);
    std::vector<std::pair<uint32_t, int32_t>> want = {{1, 0}, {2, 0}, {3, 1}, {4, 2}};
    EXPECT_EQ(results(), want);
    // An empty queue dispatches nothing and leaves the count alone.
    EXPECT_EQ(NqEvent_DispatchOne(), 0);
    EXPECT_EQ(gMsgCount, 0);

    // A sink that died before its event was dispatched: result 2.
    NqEvent::Post(numbered(kCustom_NqEvent, s->getSinkID(), 5));
    s->Release();
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(results().back(), std::make_pair(5u, 2));
    ignoring->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(EventSuite, PostToAContextWithoutQueueReportsTwoAndFrees) {
    uint32_t target = 7u << 27 | 1;
    ASSERT_TRUE(DevLoopCreateSemaphores());
    NqEvent* e = numbered(kCustom_NqEvent, target, 9);
    e->addRefCnt("keep", new Counted);
    Counted::destroyed = 0;
    NqRefCnt* obj = e->findRefCnt("keep");
    obj->Release(); // the event holds the only reference now
    NqEvent::Post(e);
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{9, 2}}));
    EXPECT_EQ(Counted::destroyed, 1); // freed with its parameters
    EXPECT_EQ(gMsgCount, 0);
    EXPECT_EQ(DevHostSemaphoreCount(gDevWakeSem), 0); // a refused post wakes nothing
    DevLoopExit();
    // An event on the stack is refused.
    NqEvent local(kCustom_NqEvent, 0);
    NqEvent::Post(&local);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(gMsgCount, 0);
}

TEST_F(EventSuite, SendDeliversAtOnceAndKeepsTheEvent) {
    LogSink* s = new LogSink(true);
    LogSink* n = new LogSink(false);
    NqEvent e(kCmd_NqEvent, s->getSinkID());
    EXPECT_EQ(NqEvent::Send(&e), 0);
    EXPECT_EQ(NqEvent::SendTo(&e, n->getSinkID()), 1);
    EXPECT_EQ(NqEvent::SendTo(&e, 0), 2);
    EXPECT_EQ(NqEvent::SendTo(&e, 12345), 2); // no such sink
    EXPECT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(new_asserts(), 0u);
    s->Release();
    n->Release();
}

TEST_F(EventSuite, DestroyingAQueueWithThreeEventsReportsThemAndLowersTheCount) {
    NqEventQ* q = new NqEventQ(5);
    int32_t before = gMsgCount;
    for (uint32_t i = 1; i <= 3; i++)
        NqEvent::Post(numbered(kCustom_NqEvent, 5u << 27 | 100, i));
    EXPECT_EQ(gMsgCount, before + 3);
    delete q;
    EXPECT_EQ(gMsgCount, before);
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 2}, {2, 2}, {3, 2}}));
    // The slot is free again, and posts to it fail.
    NqEvent::Post(numbered(kCustom_NqEvent, 5u << 27 | 100, 4));
    EXPECT_EQ(results().back(), std::make_pair(4u, 2));
    EXPECT_EQ(NqEventQ::Get(5), nullptr);
}

// A queue is read without its lock when empty: a take then answers nothing (also in the
// caller's variable), and events appended after it is emptied, one at a time or all at once,
// come out once each and in order.
TEST_F(EventSuite, AnEmptiedQueueAnswersNothingAndSeesTheNextEvents) {
    NqEventQueue q;
    int32_t before = gMsgCount;
    NqEvent* got = numbered(kCustom_NqEvent, 0, 99);
    NqEvent* stale = got;
    EXPECT_FALSE(q.Take(&got));
    EXPECT_EQ(got, nullptr);
    delete stale;
    EXPECT_EQ(q.TakeAll(), nullptr);
    EXPECT_EQ(gMsgCount, before);
    for (uint32_t round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        NqEvent* a = numbered(kCustom_NqEvent, 0, 2 * round + 1);
        NqEvent* b = numbered(kCustom_NqEvent, 0, 2 * round + 2);
        q.Append(a);
        q.Append(b);
        EXPECT_EQ(gMsgCount, before + 2);
        if (round == 1) {
            results().clear();
            NqEventQueue::DiscardList(q.TakeAll());
            EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{3, 2}, {4, 2}}));
        } else {
            ASSERT_TRUE(q.Take(&got));
            EXPECT_EQ(got, a);
            ASSERT_TRUE(q.Take(&got));
            EXPECT_EQ(got, b);
            delete a;
            delete b;
        }
        got = nullptr;
        EXPECT_FALSE(q.Take(&got));
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(q.TakeAll(), nullptr);
        EXPECT_EQ(gMsgCount, before);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(EventSuite, FlushDiscardsOneContextOnly) {
    NqEventQ* q = new NqEventQ(2);
    NqEvent::Post(numbered(kCustom_NqEvent, 2u << 27 | 1, 1));
    NqEvent::Post(numbered(kCustom_NqEvent, 0, 2));
    NqEventQ::Flush(2);
    EXPECT_EQ(gMsgCount, 1);
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 2}}));
    EXPECT_TRUE(q->queue().FindIf([](const NqEvent*, void*) { return true; }, nullptr) == false);
    EXPECT_EQ(drain(), 1);
    delete q;
}

TEST_F(EventSuite, DestroyingAQueueWithLiveSinksIsReported) {
    NqEventQ* q = new NqEventQ(4);
    NqSetCurrAppCtx(4);
    LogSink* s = new LogSink;
    NqSetCurrAppCtx(0);
    delete q;
    EXPECT_EQ(new_asserts(), 1u);
    // The sink's later removal finds no list: reported, nothing corrupted.
    s->Release();
    EXPECT_EQ(new_asserts(), 1u);
}

TEST_F(EventSuite, ThrowingHandlerIsReportedAndTheLoopGoesOn) {
    LogSink* s = new LogSink(true);
    s->throws_ = true;
    NqEvent::Post(numbered(kCustom_NqEvent, s->getSinkID(), 1));
    NqEvent::Post(numbered(kCustom_NqEvent, s->getSinkID(), 2));
    gDevResetPending = 1;
    EXPECT_EQ(drain(), 2);
    EXPECT_EQ(gDevResetPending, 0); // the debug-stop hook dropped the pending reset
    EXPECT_EQ(deliveries().size(), 2u);
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(NqExceptions_GetTopFrame(), 0u);
    s->Release();
}

NqEventSink* g_rpc_sink;
int g_rpc_calls;
void rpc_proc(NqEventSink* sink, NqEvent*) {
    g_rpc_sink = sink;
    g_rpc_calls++;
}

TEST_F(EventSuite, ProcedureCallsRunAgainstALiveTarget) {
    LogSink* s = new LogSink;
    g_rpc_calls = 0;
    NqEvent* e = new NqRPCEvent(rpc_proc, s->getSinkID());
    e->setFast32(1);
    NqEvent::SetPostResultProc(e, record_result);
    NqEvent::Post(e);
    e = new NqRPCEvent(rpc_proc, 999);
    e->setFast32(2);
    NqEvent::SetPostResultProc(e, record_result);
    NqEvent::Post(e);
    drain();
    EXPECT_EQ(g_rpc_calls, 1);
    EXPECT_EQ(g_rpc_sink, s);
    EXPECT_TRUE(deliveries().empty()); // not handed to the sink itself
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {2, 0}}));
    NqEvent other(kCmd_NqEvent, s->getSinkID());
    EXPECT_FALSE(NqEvent::RunRPC(&other));
    s->Release();
}

// A procedure event's parameters live and end with it, on the heap or on the stack, past the
// space kept inside it; a copy holds its own and runs the same procedure once the original is
// gone.
NqRefCnt* g_rpc_held;
void rpc_held_proc(NqEventSink* sink, NqEvent* e) {
    g_rpc_sink = sink;
    g_rpc_calls++;
    g_rpc_held = e->findRefCnt("held");
}

TEST_F(EventSuite, AProcedureEventsParametersEndWithIt) {
    LogSink* s = new LogSink;
    uint32_t asserts = DevAssertCount();
    for (bool onStack : {false, true}) {
        for (int32_t extra : {0, 20}) { // extra integers: the list spills to heap blocks
            SCOPED_TRACE(testing::Message() << (onStack ? "stack" : "heap") << " " << extra);
            Counted* held = new Counted;
            Counted::destroyed = 0;
            g_rpc_calls = 0;
            g_rpc_held = nullptr;
            NqRPCEvent stackEvent(rpc_held_proc, s->getSinkID());
            NqEvent* e = onStack ? &stackEvent : new NqRPCEvent(rpc_held_proc, s->getSinkID());
            e->addRefCnt("held", held);
            NqEvent* response = new NqEvent(kCmd_NqEvent, 0);
            e->addEvent("response", response);
            for (int32_t i = 0; i < extra; i++)
                e->addInt(("n" + std::to_string(i)).c_str(), i);
            EXPECT_EQ(held->RefCount(), 2);
            NqEvent* copy = new NqEvent(*e);
            EXPECT_EQ(held->RefCount(), 3);
            EXPECT_TRUE(NqEvent::RunRPC(e));
            EXPECT_EQ(g_rpc_held, held);
            if (!onStack) delete e;
            EXPECT_EQ(held->RefCount(), onStack ? 3 : 2);
            g_rpc_held = nullptr;
            EXPECT_TRUE(NqEvent::RunRPC(copy));
            EXPECT_EQ(g_rpc_calls, 2);
            EXPECT_EQ(g_rpc_sink, s);
            EXPECT_EQ(g_rpc_held, held);
            int32_t v = -1;
            EXPECT_TRUE(copy->findInt(("n" + std::to_string(extra - 1)).c_str(), &v) || !extra);
            EXPECT_EQ(v, extra ? extra - 1 : -1);
            EXPECT_NE(copy->findEvent("response"), response); // a copy of its own
            delete copy;
            EXPECT_EQ(held->RefCount(), onStack ? 2 : 1);
            if (onStack) {
                stackEvent.~NqRPCEvent(); // ends here; the scope's end does nothing more
                ::new (&stackEvent) NqRPCEvent(nullptr, 0);
                EXPECT_EQ(held->RefCount(), 1);
            }
            EXPECT_EQ(Counted::destroyed, 0);
            held->Release();
            EXPECT_EQ(Counted::destroyed, 1);
            EXPECT_EQ(DevAssertCount(), asserts) << DevAssertLast().expression;
        }
    }
    s->Release();
}

TEST_F(EventSuite, ReceiversHoldFiveSinkIds) {
    for (int32_t i = 0; i < kReceiverCount; i++)
        NqEvent::SetReceiver(i, uint32_t(100 + i));
    for (int32_t i = 0; i < kReceiverCount; i++)
        EXPECT_EQ(NqEvent::GetReceiver(i), uint32_t(100 + i));
    NqEvent::SetReceiver(5, 1);
    EXPECT_EQ(NqEvent::GetReceiver(5), 0u);
    EXPECT_EQ(new_asserts(), 2u);
    NqEvent_Stop();
    NqEvent_Start();
    EXPECT_EQ(NqEvent::GetReceiver(0), 0u); // cleared at start
}

// --- the system process -----------------------------------------------------------------------

std::vector<std::pair<int, int>> g_proc_log; // (user, message or -type)
int32_t proc(NqEvent* e, void* user) {
    int u = int(reinterpret_cast<intptr_t>(user));
    g_proc_log.push_back(
        {u, e->getType() == kSystemProcess_NqEventPriv ? e->getFast16() : -int(e->getType())});
    return u == 1 ? 0 : 1;
}

TEST_F(EventSuite, SystemProcessSeesRegisteredThenEventsThenFinal) {
    g_proc_log.clear();
    EXPECT_EQ(NqSystemProcess::Register(nullptr, nullptr), 0u);
    uint32_t a = NqSystemProcess::Register(proc, reinterpret_cast<void*>(1));
    uint32_t b = NqSystemProcess::Register(proc, reinterpret_cast<void*>(2));
    EXPECT_EQ(NqEventSink::IDToAppCtx(a), 0);
    EXPECT_NE(a, b);
    NqEvent::Post(numbered(kCmd_NqEvent, a, 10));
    NqEvent::Post(numbered(kCmd_NqEvent, b, 11));
    NqSystemProcess::Unregister(a);
    NqEvent::Post(numbered(kCmd_NqEvent, a, 12)); // after its final call
    drain();
    std::vector<std::pair<int, int>> want = {
        {1, 0}, {2, 0}, {1, -kCmd_NqEvent}, {2, -kCmd_NqEvent}, {1, 1}};
    EXPECT_EQ(g_proc_log, want);
    // The procedure's result is the post result; an id without procedure gives 2.
    EXPECT_EQ(results(), (std::vector<std::pair<uint32_t, int32_t>>{{10, 0}, {11, 1}, {12, 2}}));
    // Terminate gives every remaining procedure its final call.
    g_proc_log.clear();
    NqSystemProcess::Terminate();
    EXPECT_EQ(g_proc_log, (std::vector<std::pair<int, int>>{{2, 1}}));
    NqSystemProcess_Start();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
